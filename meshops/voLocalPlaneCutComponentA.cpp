/*
 * Cuts the part of a mesh lying on the normal side of a plane, but only around a picked spot. A
 * ray finds the picked facet and the plane is set through the hit point, shifted by Offset.
 * Vertices on the far side are marked first, because the flood that gathers the local area spreads
 * by those marks. Facets wholly beyond the plane are deleted, crossing ones are split and trimmed,
 * and short border edges are then contracted.
 */
#include "meshops/voLocalPlaneCutComponentA.h"

#include <vector>

#include "meshops/PlaneCutEdgesUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

WB_REGISTER_CLASS(TvoLocalPlaneCutComponentA);

namespace {

// Vertex marks.
constexpr uint32_t kRemovedSide = wfMark40;
constexpr uint32_t kLocalPlaneCutComponentASplit = wfMark80;
// Facet marks.
constexpr uint32_t kLocalArea = wfMark80;
constexpr uint32_t kDelete = wfMark40;
constexpr uint32_t kAreaColour = 0xFF0000;

struct TLocalCutFailure {
  int32_t Result;
  const char* Text;
};

// Spreads over shared vertices, not just shared edges, and stops at facets with no corner on the
// removed side. The hit facet is taken in regardless. Marking before pushing keeps a facet from
// being stacked twice.
void FloodLocalArea(TSysFacet* hit) {
  hit->Flags |= kLocalArea;
  std::vector<TSysFacet*> stack{hit};
  while (!stack.empty()) {
    TSysFacet* f = stack.back();
    stack.pop_back();
    for (TSysVertex* c : f->Vertex)
      for (TSysFacet* g : FacetsOf(c)) {
        if (g->Flags & kLocalArea) continue;
        if (((g->Vertex[0]->Flags | g->Vertex[1]->Flags | g->Vertex[2]->Flags) & kRemovedSide) == 0) continue;
        g->Flags |= kLocalArea;
        g->SetColor(kAreaColour);
        stack.push_back(g);
      }
  }
}

}  // namespace

// Zero, negative and NaN values fail the test and become 0.001.
void TvoLocalPlaneCutComponentA::SetMergeDistance(float Value) { MergeDistance = Value > 0 ? Value : 0.001f; }

int32_t TvoLocalPlaneCutComponentA::Execute() {
  MessageText.clear();
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  TLocalCutFailure failure{0, nullptr};
  const int32_t result = RunGuarded([&] {
    TSysModel& m = *OModel;
    // Without an input model the cut is made in OModel itself.
    if (IModel) m.Assign(*IModel);
    if (m.IsPointCloud()) {
      failure = {1, "cannot operate on point clouds"};
      return;
    }
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    m.Vertices.AndFlags(0x3F);
    m.Facets.AndFlags(0x3F);
    TClearMarksOnExit clearVertices(m.Vertices, kRemovedSide | kLocalPlaneCutComponentASplit);
    TClearMarksOnExit clearFacets(m.Facets, kLocalArea | kDelete);

    TSysFacet* hit = nullptr;
    TVector3f at{};
    if (m.Facets.Count > 0) {
      m.Facets.GetSearchCube()->IntersectSegment(PickPoint, RayDirection, hit, at);
      m.Facets.FreeSearchCube();
    }
    if (hit == nullptr) {
      failure = {-1, "cannot locate local area"};
      return;
    }
    // For a hit at Z = 10, normal (0,0,1) and Offset 2, the plane lies at Z = 12. Vertices exactly
    // on it count as removed.
    const TVector3f planePoint = VectorAdd3f(at, VectorScale3f(PlaneNormal, Offset));
    for (TSysVertex* v : m.Vertices)
      if (planecut::SignedDistance(v->Position(), planePoint, PlaneNormal) >= 0) v->Flags |= kRemovedSide;
    FloodLocalArea(hit);
    for (TSysFacet* f : m.Facets)
      if ((f->Flags & kLocalArea) && (f->Vertex[0]->Flags & kRemovedSide) && (f->Vertex[1]->Flags & kRemovedSide) &&
          (f->Vertex[2]->Flags & kRemovedSide))
        m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
    planecut::SplitCrossingEdges(m, planePoint, PlaneNormal, kRemovedSide, kLocalPlaneCutComponentASplit, kLocalArea,
                                 kDelete);
    planecut::DeleteFacetsWith(m, kDelete);
    planecut::ContractBorderEdges(m, MergeDistance, kLocalPlaneCutComponentASplit);
    m.Facets.FreeSearchCube();
    m.Vertices.FreeSearchCube();
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  });
  // An error reported by RunGuarded takes precedence over a failure noted inside the lambda.
  if (result != 0) return result;
  if (failure.Text) {
    MessageText = failure.Text;
    return failure.Result;
  }
  return 0;
}
