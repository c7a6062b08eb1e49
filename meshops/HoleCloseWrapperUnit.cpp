#include "meshops/HoleCloseWrapperUnit.h"

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/qeUtilUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/qeCloseHolesComponentC.h"
#include "meshops/qeExtendHolesComponentA.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// The positions of a loop, kept apart from the mesh: a component run may
// delete the loop's vertices.
using TLoopPositions = std::vector<TVector3f>;

std::vector<TLoopPositions> CopyLoops(const TSysBoundaryList& Loops) {
  std::vector<TLoopPositions> copies;
  for (TSysEdgeVertexPtrList* loop : Loops) {
    TLoopPositions& c = copies.emplace_back();
    for (TSysVertex* v : *loop) c.push_back(v->Position());
  }
  return copies;
}

// The model's loop nearest, on average, to the positions.
TSysEdgeVertexPtrList* NearestModelLoop(TSysModel* Model, const TLoopPositions& Positions) {
  if (Positions.empty()) return nullptr;
  std::vector<std::unique_ptr<TSysVertex>> vertices;
  TSysEdgeVertexPtrList probe;
  probe.SetCircular(true);
  for (const TVector3f& p : Positions) probe.Add(vertices.emplace_back(std::make_unique<TSysVertex>(p)).get());
  return FindNearestOtherBoundary(Model, &probe);
}

}  // namespace

bool CloseHoleLoop(TSysModel* Model, TSysEdgeVertexPtrList* Loop) {
  if (Model == nullptr || Loop == nullptr) return false;
  // The component closes the marked loops when it runs on a selection: only
  // the given loop is marked, and the marks are put back afterwards.
  std::vector<std::pair<TSysEdgeVertexPtrList*, uint8_t>> marks;
  bool listed = false;
  for (TSysEdgeVertexPtrList* l : Model->Boundaries) {
    marks.emplace_back(l, l->Highlighted);
    l->Highlighted = l == Loop ? 1 : 0;
    listed = listed || l == Loop;
  }
  if (!listed) {
    for (auto& [l, mark] : marks) l->Highlighted = mark;
    return false;
  }
  TwyCloseHolesComponentA c;
  c.OModel = Model;
  c.Selection = true;
  c.Dot1Min = static_cast<float>(std::cos(89.9 * M_PI / 180));
  c.Dot2Max = static_cast<float>(-std::cos(140 * M_PI / 180));
  c.LinkToOthers = true;
  c.Execute();
  const bool closed = Loop->Count == 0;
  for (auto& [l, mark] : marks) l->Highlighted = mark;
  return closed;
}

void ExtendHolesModel(TSysModel* Model, int32_t MinBoundaryFacets, int32_t NumExtension, int32_t ContractSplit) {
  TqeExtendHolesComponentA c;
  c.OModel = Model;
  c.ThresholdType = stThresholdNumberFacets;
  c.MinBoundaryFacets = MinBoundaryFacets;
  c.NumExtension = NumExtension;
  c.ContractSplit = ContractSplit != 0;
  c.Execute();
}

void CloseHolesModelC(TSysModel* Model, bool SkipLargest) {
  if (Model == nullptr) return;
  Model->BuildVertexFacetLinks(true);
  BuildBoundaryLoops(Model, Model->Boundaries);
  const std::vector<TLoopPositions> copies = CopyLoops(Model->Boundaries);
  // The largest loop is known by its copy: the runs rebuild the model's loops.
  int32_t largest = -1;
  if (SkipLargest) {
    float best = -1;
    int32_t i = 0;
    for (TSysEdgeVertexPtrList* loop : Model->Boundaries) {
      if (BoundaryLength(loop) > best) best = BoundaryLength(loop), largest = i;
      ++i;
    }
  }
  TqeCloseHolesComponentC c;
  c.OModel = Model;
  c.SkipLargest = false;
  c.ExtendSelection = false;
  c.SmoothSelection = false;
  c.DecimateRefine = true;
  c.NumDecimateRefine = 1;
  for (size_t i = 0; i < copies.size(); ++i) {
    if (static_cast<int32_t>(i) == largest) continue;
    TSysEdgeVertexPtrList* loop = NearestModelLoop(Model, copies[i]);
    if (loop == nullptr || loop->First == nullptr) continue;
    c.SetHolePoint(loop->First->Vertex->Position());
    c.Execute();
  }
}

void ClosePlanarHolesModel(TSysModel* Model) {
  if (Model == nullptr || Model->Facets.Count == 0) return;
  Model->BuildVertexFacetLinks(true);
  BuildBoundaryLoops(Model, Model->Boundaries);
  for (const TLoopPositions& loop : CopyLoops(Model->Boundaries)) {
    if (loop.empty()) continue;
    const size_t n = loop.size();
    TVector3d centre{};
    for (const TVector3f& p : loop) centre = VectorAdd3d(centre, {p.X, p.Y, p.Z});
    const TVector3f m = {static_cast<float>(centre.X / n), static_cast<float>(centre.Y / n),
                         static_cast<float>(centre.Z / n)};
    TVector3f normal{};
    for (size_t k = 0; k < n; ++k)
      normal = VectorAdd3f(normal, VectorCross3f(VectorSub3f(loop[(k + 1) % n], loop[k]), VectorSub3f(loop[k], m)));
    normal = VectorNormalize3f(VectorScale3f(normal, 1.0f / n));
    // Distances on both sides count: a loop bent below its plane is not flat.
    bool planar = true;
    for (const TVector3f& p : loop) planar = planar && std::fabs(VectorDot3f(VectorSub3f(p, m), normal)) < 1e-5f;
    if (!planar) continue;
    TkuClosePlanarHoleComponentA c;
    c.OModel = Model;
    c.PlanePoint = m;
    c.PlaneNormal = normal;
    c.CreateBoundaryList = false;
    c.SplitLongEdges = false;
    c.Execute();
    if (!Model->LinksBuilt) Model->BuildVertexFacetLinks(true);
    BuildBoundaryLoops(Model, Model->Boundaries);
  }
}
