/*
 * Alternates an edge-swap run with a curvature step until a pass flags no vertex or the passes run
 * out. The curvature step hangs fitted data on the vertices, marks the sharply curved ones with
 * their rings, works out the targets and only then moves anything. That data lives for one pass,
 * since the fit goes stale once positions change.
 */
#include "meshops/ijImplicitFairingComponentA.h"

#include <vector>

#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijMeshCurvatureUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TijImplicitFairingComponentA);

using namespace ijMeshCurvatureUnit;

namespace {

// Frees the pass's curvature data however the pass ends.
class TFairingDataGuard {
 public:
  explicit TFairingDataGuard(TSysVertexPtrList& AVertices) : vertices_(AVertices) {}
  ~TFairingDataGuard() { FreeCurvatureData(vertices_); }
  TFairingDataGuard(const TFairingDataGuard&) = delete;
  TFairingDataGuard& operator=(const TFairingDataGuard&) = delete;

 private:
  TSysVertexPtrList& vertices_;
};

// Vertices outside the listed facets have no data, and fixed ones carry a negative index; both
// fail here, as do rim vertices.
bool FreeInterior(const TijVertexData* D) { return D != nullptr && D->Index >= 0 && D->RingType == rtClosedFan; }

}  // namespace

int32_t TijImplicitFairingComponentA::Execute() {
  return RunGuarded([&] {
    TSysModel& m = PrepareOutputModel();
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    int32_t flagged = 1;
    for (int32_t pass = 1; pass <= Iterations && flagged > 0; ++pass) flagged = FairingPass(m);
    MessageText.clear();
  });
}

int32_t TijImplicitFairingComponentA::FairingPass(TSysModel& Model) {
  TijEdgeSwapComponentA swap;
  swap.OModel = &Model;
  swap.KeepBoundary = true;
  swap.OnlyEdgeSwapping = false;
  swap.Iterations = 2;
  swap.Level = 0.2f;
  swap.Selection = Selection;
  if (swap.Execute() != 0) throw Exception(swap.MessageText);
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(/*UsePool=*/true);

  TSysVertexPtrList vertices;
  TSysFacetPtrList facets;
  // Declared after the list it refers to, so it is destroyed first, and before the set-up, so a
  // throw halfway through is covered too.
  TFairingDataGuard guard(vertices);
  SetUpCurvatureData(&Model, vertices, facets, /*SelectedOnly=*/Selection);
  FitVertexCurvature(vertices);
  AccumulateVertexAreas(vertices, facets);

  TScopedMarks<TSysVertex> marks(wfMark40);
  // A mark left over from earlier work would make MarkOnce pass over the vertex, and it would
  // never reach Items.
  for (TSysVertex* v : vertices) v->Flags &= ~wfMark40;
  int32_t count = 0;
  for (TSysVertex* v : vertices) {
    const TijVertexData* d = VertexData(v);
    // Written as a negated comparison so that a NaN curvature is skipped rather than flagged.
    if (!FreeInterior(d) || !(d->Curvature > MaxCurvature)) continue;
    marks.MarkOnce(v);
    for (TSysVertex* r : d->Ring) marks.MarkOnce(r);
    ++count;
  }
  // The ring means come from the fit, made before any vertex moves.
  std::vector<std::pair<TSysVertex*, TVector3f>> moves;
  for (TSysVertex* v : marks.Items) {
    const TijVertexData* d = VertexData(v);
    if (!FreeInterior(d) || d->Ring.empty()) continue;
    // With Lambda 0.1, a coordinate of 1 and a ring mean of 2 give 0.1 * 2 + 0.9 * 1 = 1.1.
    moves.emplace_back(v, VectorAdd3f(VectorScale3f(d->RingMean, Lambda), VectorScale3f(v->Position(), 1 - Lambda)));
  }
  for (auto& [v, p] : moves) v->SetPosition(p);
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return count;
}
