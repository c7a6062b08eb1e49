/*
 * Prunes facet intersection records in two passes. The first walks the facet lists and gathers the
 * records to drop; the second unhooks them from both facets and frees them. Freeing during the
 * first pass would destroy lists still being walked and records that a second facet still points
 * to.
 */
#include "geometry/puCutLimitUnit.h"

#include <unordered_set>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"

namespace {

// Strictly greater: with Direction (0, 0, 1) and UpperPoint at z = 5, an end at z = 5 gives 0 and
// is not beyond.
bool BeyondLimit(const TVector3d& E, const TVector3f& Direction, const TVector3f& UpperPoint) {
  return (E.X - UpperPoint.X) * Direction.X + (E.Y - UpperPoint.Y) * Direction.Y + (E.Z - UpperPoint.Z) * Direction.Z >
         0;
}

// Takes the record out of the facet's list without freeing it; an emptied
// list goes.
void ExtractFrom(TSysFacet* Facet, TpuFacetIntersect* Record) {
  if (!Facet) return;
  TpuFacetIntersectList* list = FacetIntersections(Facet);
  if (!list) return;
  list->Extract(Record);
  if (list->Count() != 0) return;
  list->OwnsObjects = false;
  delete list;
  Facet->SetTraceData(nullptr);
}

}  // namespace

void CutLimitIntersections(TSysModel& Model, const TVector3f& Direction, const TVector3f& /*LowerPoint*/,
                           const TVector3f& UpperPoint) {
  std::vector<TpuFacetIntersect*> dropped;
  std::unordered_set<TpuFacetIntersect*> seen;
  for (TSysFacet* f : Model.Facets) {
    const TpuFacetIntersectList* list = FacetIntersections(f);
    if (!list) continue;
    for (int32_t i = 0; i < list->Count(); ++i) {
      TpuFacetIntersect* r = list->GetItem(i);
      if (BeyondLimit(r->StartPoint, Direction, UpperPoint) || BeyondLimit(r->EndPoint, Direction, UpperPoint))
        continue;
      // A record can be met in the lists of both its facets; the set lets it be freed once.
      if (seen.insert(r).second) dropped.push_back(r);
    }
  }
  for (TpuFacetIntersect* r : dropped) {
    ExtractFrom(r->FacetA, r);
    if (r->FacetB != r->FacetA) ExtractFrom(r->FacetB, r);
    delete r;
  }
}
