/*
 * Ties the grid's generic marking to one bit of each segment's Flags, which CollectCell sets and
 * UnmarkList clears when a collection ends.
 */
#include "model/search/puLineSearchCubeUnit.h"

#include "model/core/puCollisionBaseComponentARecords.h"

namespace {

constexpr uint8_t kLineSearchCubeMark = 0x20;

}  // namespace

void TLineSearchCube::Insert(TpuFacetIntersect* Segment) {
  // A bit left set here would make CollectUnmarked pass over the segment.
  Segment->Flags = static_cast<uint8_t>(Segment->Flags & ~kLineSearchCubeMark);
  AddPoint(Segment->GetEndPoint(0), Segment);
  AddPoint(Segment->GetEndPoint(1), Segment);
}

bool TLineSearchCube::CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) {
  return CollectUnmarked(IX, IY, IZ, List, &TpuFacetIntersect::Flags, kLineSearchCubeMark);
}

void TLineSearchCube::UnmarkList(TList& List) { ClearMarks(List, &TpuFacetIntersect::Flags, kLineSearchCubeMark); }
