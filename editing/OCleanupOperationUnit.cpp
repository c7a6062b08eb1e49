/*
 * RunRow maps a row number to its mesh check, and both entry points walk the rows through it in
 * ascending order. Inspect counts and marks, repairing only what its settings and ApplyDeletions
 * permit; RunSilent runs just the ticked repairs. CleanupMarks works afterwards from the facet
 * colours and the counts, so it must see the model before anything recolours it.
 */
#include "editing/OCleanupOperationUnit.h"

#include "geometry/kuUtilUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace {

// Rows are 0-based in the code, while the comments count from 1: index 5 is the row called 6.
constexpr int32_t kFirstCheckRow = 5;  // rows 6 to 13 answer one number
constexpr int32_t kMostArrows = 500;
constexpr uint32_t kOCleanupOperationGrey = 0x808080;
constexpr uint8_t kPerFacetColours = 2;
constexpr TColor kArrowHead = 0x0000FF;

}  // namespace

// The checks come in two families. Rows 0 to 4 take a count-only flag, the inverse of Repair, and
// fill both Found and Removed; the others take Repair directly and return one number, so their
// Removed stays 0. Mark is not passed on for rows 0 to 4 or for the dents.
void TOCleanupOperation::RunRow(TSysModel& Model, int32_t Row, bool Repair, bool Mark, int32_t& Found,
                                int32_t& Removed) const {
  const TCleanupSettings& s = Settings;
  const bool countOnly = !Repair;
  Found = Removed = 0;
  switch (Row) {
    case 0:
      RemoveFacetsWithRepeatedVertex(&Model, countOnly, /*ContinueAfterFirst=*/true, Found, Removed);
      break;
    case 1:
      FixFacetOrientation(&Model, countOnly, true, Found, Removed);
      break;
    case 2:
      CollapseShortEdges(&Model, countOnly, true, s.EqualCoords, Found, Removed, /*SelectedOnly=*/false, 180);
      break;
    case 3:
      RemoveSliverFacets(&Model, countOnly, true, s.LineTriangles, Found, Removed, false, 180);
      break;
    case 4:
      RemoveFoldedFacets(&Model, countOnly, true, s.FoldingTriangles, Found, Removed, false);
      break;
    case 5:
      Found = CheckDuplicateFacets(&Model, Repair, Mark);
      break;
    case 6:
      Found = CheckComplexFacets(&Model, Repair, Mark);
      break;
    case 7:
      Found = CheckInvalidBoundaryEdges(&Model, Repair, Mark);
      break;
    case 8: {
      TSliverParams params;
      params.Filter = 0;
      params.LineParam = 0.99f;
      params.CreaseParam = 0.99f;
      params.Ratio = s.Slivers;
      Found = CleanSliverFacets(&Model, Repair, Mark, params);
      break;
    }
    case 9:
      Found = CheckPlanarSlivers(&Model, Repair, Mark, s.PlanarSlivers);
      break;
    case 10:
      Found = CheckSmallFacets(&Model, Repair, Mark, s.SmallFacets);
      break;
    case 11:
      Found = CheckSuperfluousVertices(&Model, Repair, Mark, s.Normals, s.SuperfluousFacets);
      break;
    default:
      Found = CheckDents(&Model, Repair);
  }
}

TCleanupCounts TOCleanupOperation::Inspect(TSysModel& Model, bool ApplyDeletions,
                                           const std::function<void(float)>& Progress) const {
  const TCleanupSettings& s = Settings;
  TCleanupCounts counts;
  // Wipes the marks of an earlier run, which CleanupMarks would otherwise take for current faults.
  for (TSysFacet* f : Model.Facets) f->SetColor(kOCleanupOperationGrey);
  for (int32_t row = 6; row <= 11; ++row)
    if (s.Colour[row]) Model.ColorFlags = kPerFacetColours;
  for (int32_t row = 0; row < kFirstCheckRow; ++row) {
    // A ticked row is still only counted until the user has applied.
    const bool repair = s.Delete[row] && ApplyDeletions;
    int32_t found = 0, removed = 0;
    RunRow(Model, row, repair, /*Mark=*/false, found, removed);
    // After a repair the count shows what is left: 7 found and 5 removed give 2, while a pure
    // count gives 7.
    counts[row] = repair ? found - removed : found;
    // Leaves the counts of all later rows empty rather than 0, so that "not reached" can be told
    // from "nothing found".
    if (row == 0 && *counts[0] != 0) return counts;
  }
  float progress = 0;
  for (int32_t row = kFirstCheckRow; row < kCleanupRows; ++row) {
    // Rows 5 and 6 wait for ApplyDeletions like the first loop; from row 7 on a tick alone changes
    // the mesh, even during an inspection.
    const bool repair = s.Delete[row] && (row > 6 || ApplyDeletions);
    int32_t found = 0, removed = 0;
    RunRow(Model, row, repair, s.Colour[row], found, removed);
    counts[row] = found;
    progress += 100.0f / 9.0f;
    // An empty function is allowed; calling it would throw.
    if (Progress) Progress(progress);
  }
  return counts;
}

void TOCleanupOperation::RunSilent(TSysModel& Model) const {
  for (int32_t row = 0; row < kCleanupRows; ++row) {
    if (!Settings.Delete[row]) continue;
    int32_t found = 0, removed = 0;
    RunRow(Model, row, /*Repair=*/true, /*Mark=*/false, found, removed);
    // Faults left over from the first repair end the run, because the later checks rely on three
    // different corners.
    if (row == 0 && found != removed) return;
  }
}

void CleanupMarks(const TSysModel& Model, const std::array<bool, kCleanupRows>& Colour, const TCleanupCounts& Counts,
                  bool BigShow, std::vector<TCleanupArrow>& Arrows, std::vector<TCleanupSphere>& Spheres) {
  struct TRowLook {
    int32_t Row;
    TColor Sphere, Shaft;
    float HeadLength, ShaftRadius;
  };
  // In the order they are drawn: slivers, equal coordinates, line and
  // folding triangles, bad configurations.
  static constexpr TRowLook kRows[] = {{8, 0xFF0000, 0xFF0000, 0.1f, 0.005f},
                                       {2, 0xFFFF00, 0xFFFF00, 0.1f, 0.005f},
                                       {3, 0x000080, 0x000080, 0.01f, 0.001f},
                                       {4, 0x000080, 0x000080, 0.01f, 0.001f},
                                       {1, 0x000080, 0x000080, 0.1f, 0.01f}};
  for (const TRowLook& look : kRows) {
    // The limit is on counted faults, not arrows: 499 facets are drawn and may give up to 1497
    // arrows, 500 give none. A row without a count is treated as 0 and passes.
    if (!Colour[look.Row] || Counts[look.Row].value_or(0) >= kMostArrows) continue;
    // Facets are recognised by colour alone. The markers of rows 1, 3 and 4 differ slightly
    // (0x000081, 0x000080, 0x000083) to keep the rows apart, although all three are drawn in
    // 0x000080.
    const uint32_t marker = kCleanupMarkerColours[look.Row];
    for (TSysFacet* f : Model.Facets) {
      if (f->GetColor() != marker) continue;
      const TSysRef<TSysVertex>* v = f->Vertex;
      if (!v[0] || !v[1] || !v[2]) continue;
      // Pushed before the sides are examined, so a facet of row 1 gets its sphere even if none of
      // its sides yields an arrow.
      if (BigShow) Spheres.push_back({v[0]->Position(), look.Sphere});
      for (int32_t i = 0; i < 3; ++i) {
        TSysVertex* a = v[i];
        TSysVertex* b = v[(i + 1) % 3];
        if (look.Row == 1) {
          // Only the sides that a neighbour runs through in the same
          // direction: there the winding disagrees.
          TNeighbourFacetRef n = FindNeighbourFacet(f, a, b);
          // A side without a neighbour has no winding to disagree with.
          if (!n || !n->Facet) continue;
          const TSysFacet* g = n->Facet;
          const int32_t at = g->IndexOfVertex(b);
          // Neighbours that agree run the shared side in opposite directions. For side 1-2 of
          // facet (1,2,3), neighbour (2,1,4) has 1 after 2 and is skipped; neighbour (1,2,4) has 4
          // after 2, so the side gets an arrow. An index above 2 means that the corner was not
          // found.
          if (at > 2 || g->Vertex[(at + 1) % 3] == a) continue;
        }
        Arrows.push_back({a->Position(), b->Position(), look.Shaft, kArrowHead, look.HeadLength, look.ShaftRadius});
      }
    }
  }
}
