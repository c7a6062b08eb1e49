/*
 * Measures cloud vertices against the reference's facets and, in the same pass, sets or clears
 * their bit 0 or collects them for deletion. The deletions run after that loop, under a temporary
 * removal hook that records which vertices are already gone.
 */
#include "geometry/PointsFarFromModelUnit.h"

#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"

void MarkOrRemovePointsFarFromModel(TSysModel& Reference, TSysModel& Cloud, bool Mark, bool OnlyMarked, bool Remove,
                                    float Distance) {
  if (Reference.Facets.Count == 0 || Cloud.Vertices.Count == 0 || !(Mark || Remove)) return;
  TSearch3D search;
  if (search.BuildForFacets(Reference, /*SelectedOnly=*/false, nullptr, 0, 100) != 0) return;
  std::vector<TSysVertex*> far;
  for (TSysVertex* v : Cloud.Vertices) {
    if (OnlyMarked && (v->Flags & 1u) == 0) continue;
    TSysFacet* f = nullptr;
    const float d = search.FindClosestFacet(v->Position(), 10000000, f);
    if (f == nullptr || std::fabs(d) <= Distance) {
      v->Flags &= ~1u;
    } else if (Mark) {
      v->Flags |= 1u;
    } else {
      far.push_back(v);
    }
  }
  if (far.empty()) return;
  // A deleted vertex may take neighbours along that are still to come.
  if (Cloud.Facets.Count > 0 && !Cloud.LinksBuilt) Cloud.BuildVertexFacetLinks(/*UsePool=*/true);
  // Holds addresses for comparison only, so a collected vertex that went along with an earlier one
  // is skipped without being dereferenced.
  std::unordered_set<TSysVertex*> gone;
  TSysVertexEvent previous = Cloud.OnVertexRemoving;
  // Captured by reference, so previous must keep the earlier hook until the deletions end.
  Cloud.OnVertexRemoving = [&gone, &previous](TSysVertex* v) {
    gone.insert(v);
    if (previous) previous(v);
  };
  for (TSysVertex* v : far)
    if (gone.count(v) == 0) Cloud.DeleteVertex(v, /*DeleteIsolated=*/true);
  Cloud.OnVertexRemoving = std::move(previous);
}
