/*
 * Smooths a mesh by repeated passes over its vertices. Execute builds the vertex-facet links that
 * the neighbour walks need, then calls SmoothPass once per iteration. A pass gathers the moving
 * vertices and their targets in two parallel arrays, then tests, adjusts and applies them, and
 * last renews the facet normals that the next pass tests against.
 */
#include "meshops/wySmoothComponentA.h"

#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/ModelTailUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

WB_REGISTER_CLASS(TwySmoothComponentA);

namespace {

// A known tail is ignored without Selection, since vertices before it would then have to move too.
bool WorksOnTail(const TwySmoothComponentA& c) { return c.Tail.Known && c.Selection; }

// The facet normals of the facets that may have moved.
void UpdateFacetNormals(const TwySmoothComponentA& c, TSysModel& m) {
  for (TSysFacet* f = WorksOnTail(c) ? c.Tail.FirstFacet(m) : m.Facets.First; f != nullptr; f = TModelTail::Next(m, f))
    CalcFacetNormalPrecise(f, f->Normal);
}

void SmoothPass(const TwySmoothComponentA& c, TSysModel& m) {
  std::vector<TSysVertex*> moving;
  std::vector<TVector3f> targets;
  // With a tail, every selected vertex follows its vertex anchor.
  for (TSysVertex* v = WorksOnTail(c) ? c.Tail.FirstVertex(m) : m.Vertices.First; v != nullptr;
       v = TModelTail::Next(m, v)) {
    if (c.Selection && !(v->Flags & vfSelected)) continue;
    // Marking v first keeps it out of its own mean, and MarkOnce counts a neighbour once although
    // two facets around v may share it.
    TScopedMarks<TSysVertex> counted(wfMark40);
    counted.Mark(v);
    double sx = 0, sy = 0, sz = 0;
    int32_t n = 0;
    for (TSysFacet* f : FacetsOf(v))
      for (TSysVertex* w : f->Vertex)
        if (counted.MarkOnce(w)) {
          sx += w->X, sy += w->Y, sz += w->Z;
          ++n;
        }
    if (n == 0) continue;
    // With Level 0.625, four neighbours whose X sum to 8 and v at X = 0, the target is 0.625 / 4 *
    // 8 + 0.375 * 0 = 1.25.
    const double s = c.Weighted ? double{c.Level} * v->Value : double{c.Level};
    moving.push_back(v);
    targets.push_back({static_cast<float>(s / n * sx + (1 - s) * v->X), static_cast<float>(s / n * sy + (1 - s) * v->Y),
                       static_cast<float>(s / n * sz + (1 - s) * v->Z)});
  }
  const bool test = c.MaxNormalChange <= 179.0f;
  for (size_t i = 0; i < moving.size(); ++i) {
    TSysVertex* v = moving[i];
    TVector3f p = targets[i];
    if (test && (VertexNormalSpread(v) >= c.MaxNormalChange || VertexMoveNormalTurn(v, p) >= c.MaxNormalChange))
      continue;
    if (c.MeshOptimize) {
      TVector3f n;
      EstimateVertexNormalWeighted(v, vnwAngle, n);
      // The offset d of the target along the normal is taken off again: with normal (0, 0, 1), v
      // at Z = 1 and a target at Z = 1.5, d is 0.5 and Z returns to 1.
      const float d = VectorDot3f(n, p) - VectorDot3f(n, v->Position());
      p = VectorSub3f(p, VectorScale3f(n, d));
    }
    v->SetPosition(p);
  }
  // The normal test of the next pass, and every later user, reads them.
  UpdateFacetNormals(c, m);
}

}  // namespace

int32_t TwySmoothComponentA::Execute() {
  return RunGuarded([&] {
    TSysModel& m = PrepareOutputModel();
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    SetProgressPercent(0);
    // The first pass has no earlier pass to renew the normals its test needs.
    if (Iterations > 0 && MaxNormalChange <= 179.0f) UpdateFacetNormals(*this, m);
    for (int32_t i = 1; i <= Iterations; ++i) {
      SmoothPass(*this, m);
      SetProgressPercent(static_cast<float>(i) * 100.0f / static_cast<float>(Iterations));
    }
  });
}
