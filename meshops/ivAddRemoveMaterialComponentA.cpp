/*
 * Runs one deformation: GrowPatch marks the patch and leaves each corner's distance in Value,
 * Displace turns that into movement or a Tag offset, and the optional splitting, sliver removal
 * and smoothing then work on the marked patch. Bit 0 is the selection on entry and exit but the
 * patch in between, so the selection is parked inverted as kExcluded. The distances may be
 * rewritten as smoothing weights only after Displace has read them, and the flags are restored
 * last because the steps before filter on them.
 */
#include "meshops/ivAddRemoveMaterialComponentA.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "meshops/MeshCheckUnit.h"
#include "meshops/wySmoothComponentA.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

WB_REGISTER_CLASS(TivAddRemoveMaterialComponentA);

namespace {

constexpr uint32_t kPatch = 0x01;
constexpr uint32_t kAddRemoveMaterialComponentAVisited = 0x40;
constexpr uint32_t kExcluded = 0x100;

}  // namespace

int32_t TivAddRemoveMaterialComponentA::Execute() {
  ErrorState = 0;
  SetProgressPercent(0);
  const int32_t result = RunGuarded([this] {
    if (!OModel) ErrorState = 1;
    TSysModel& m = PrepareOutputModel();
    TBorrowedVertexFacetLinks links(m);
    if (SelectedFacetsOnly) {
      for (TSysFacet* f : m.Facets) {
        if (f->Flags & kPatch)
          f->Flags &= ~(kPatch | kExcluded);
        else
          f->Flags |= kExcluded;
      }
    } else {
      for (TSysFacet* f : m.Facets) f->Flags &= ~kPatch;
    }
    for (TSysVertex* v : m.Vertices) v->Flags &= ~(kPatch | kAddRemoveMaterialComponentAVisited);
    GrowPatch();
    if (SelectedFacetsOnly) {
      // The patch stops at the selection's border: the corners there stay.
      for (TSysFacet* f : m.Facets)
        if (f->Flags & kExcluded) {
          // GrowPatch itself walks over excluded facets too, so the trimming has to follow it. A
          // corner shared by a selected and an unselected facet loses its flag here and does not
          // move.
          f->Flags &= ~kPatch;
          for (TSysVertex* c : f->Vertex) c->Flags &= ~kPatch;
        }
    }
    SetProgressPercent(30);
    Displace(m);
    RecalcFlaggedNormals(&m, kPatch, /*FacetNormals=*/true, /*CornerNormals=*/false);
    SetProgressPercent(50);
    if (SplitTriangles) SplitLongFlaggedEdges(&m, kPatch, MaxEdgeLength);
    if (RemoveSlivers) {
      TSliverParams slivers;
      slivers.Filter = kPatch;
      slivers.LineParam = 0.99f;
      slivers.CreaseParam = static_cast<float>(std::cos(2.0 * std::numbers::pi / 180.0));
      slivers.Ratio = 0.5f;
      CleanSliverFacets(&m, /*Remove=*/true, /*Colour=*/false, slivers);
    }
    SetProgressPercent(70);
    if (!FictiveOffset) {
      // The distances become falloff weights for the weighted smoothing: 1 at
      // the centre, 0 at the patch's farthest vertex.
      float largest = -1000000.0f;
      for (TSysVertex* v : m.Vertices)
        if (v->Flags & kPatch) largest = std::max(largest, v->Value);
      // Distances 0, 1 and 4 become weights 1, 0.75 and 0. A patch whose largest distance is 0
      // gets weight 1 instead of a division by zero.
      for (TSysVertex* v : m.Vertices)
        if (v->Flags & kPatch) v->Value = largest > 0 ? 1 - v->Value / largest : 1;
      if (Smooth) {
        TwySmoothComponentA smooth;
        smooth.OModel = &m;
        smooth.Iterations = 1;
        smooth.Level = 0.75f;
        smooth.Weighted = true;
        smooth.Selection = true;
        if (smooth.Execute() != 0) throw Exception(smooth.MessageText);
      }
    }
    RecalcFlaggedNormals(&m, kPatch, /*FacetNormals=*/true, /*CornerNormals=*/true);
    for (TSysVertex* v : m.Vertices) v->Flags &= ~(kPatch | kAddRemoveMaterialComponentAVisited);
    if (SelectedFacetsOnly) {
      for (TSysFacet* f : m.Facets) {
        if (f->Flags & kExcluded)
          f->Flags &= ~(kPatch | kExcluded);
        else
          f->Flags |= kPatch;
      }
    } else {
      for (TSysFacet* f : m.Facets) f->Flags &= ~kPatch;
    }
    m.RenderInvalid = 1;
  });
  SetProgressPercent(100);
  return result;
}

// A facet joins when it faces Direction and touches a taken corner, so facets on the rim are
// flagged although some of their corners lie outside Radius and stay put. A corner is expanded
// once only, which ends the walk.
void TivAddRemoveMaterialComponentA::GrowPatch() {
  if (!StartFacet) return;
  // Depth first as a recursion would go (facet, then each corner's facets
  // in link order), on a stack of its own: a large radius on a fine scan
  // reaches far deeper than the call stack allows.
  struct TFrame {
    TSysFacet* Facet;
    int32_t Corner;
    std::vector<TSysFacet*> Around;
    size_t Next;
  };
  std::vector<TFrame> stack;
  auto enter = [&](TSysFacet* F) {
    if (!(VectorDot3f(F->Normal, Direction) > CosMaxAngle)) return;
    F->Flags |= kPatch;
    stack.push_back({F, -1, {}, 0});
  };
  enter(StartFacet);
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next < top.Around.size()) {
      TSysFacet* g = top.Around[top.Next++];
      // Entering pushes onto the vector and may reallocate it, so top must not be used after this
      // call; the loop fetches it again.
      if (!(g->Flags & kPatch)) enter(g);
      continue;
    }
    if (++top.Corner >= 3) {
      stack.pop_back();
      continue;
    }
    top.Around.clear();
    top.Next = 0;
    TSysVertex* c = top.Facet->Vertex[top.Corner];
    if (c->Flags & kPatch) continue;
    c->Value = VectorDistance3f(c->Position(), Center);
    if (!(c->Value < Radius)) continue;
    c->Flags |= kPatch;
    for (TSysFacet* g : FacetsOf(c)) top.Around.push_back(g);
  }
}

void TivAddRemoveMaterialComponentA::Displace(TSysModel& M) {
  // With Radius 4, s is 3.556 and a vertex 2 away moves by 0.325 of Amplitude. Radius 0 gives s =
  // 0, but then no vertex carries the flag and the division is not reached.
  const double s = double{Radius} * (double{Radius} * 2.0 / 3.0) / 3.0;
  const double goal = DestinationOffset;
  const auto g = static_cast<int32_t>(std::nearbyint(goal * 1000.0));
  for (TSysVertex* v : M.Vertices) {
    if (!(v->Flags & kPatch)) continue;
    const double d = v->Value;
    const double w = Amplitude * std::exp(-d * d / s);
    if (FictiveOffset) {
      // The offset steps towards the goal and stops on it.
      const auto k = static_cast<int32_t>(std::nearbyint(w * 1000.0));
      // With g = 1000 and k = 100 a Tag of 950 would reach 1050 and lands on 1000, while 1200 goes
      // down to 1100. The 64-bit sum cannot overflow before the clamp.
      int64_t t = v->Tag;
      if (t / 1000.0 > goal) {
        t -= k;
        if (t / 1000.0 < goal) t = g;
      } else {
        t += k;
        if (t / 1000.0 > goal) t = g;
      }
      v->Tag = static_cast<int32_t>(
          std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
      continue;
    }
    TVector3f along = Direction;
    if (MoveRelative) {
      // The mean is not brought back to unit length: two facet normals at right angles give 0.707,
      // so vertices on sharp ridges move less. Displace leaves facet normals alone, so the order
      // of the vertices does not matter.
      TVector3d sum{};
      int32_t count = 0;
      for (TSysFacet* f : FacetsOf(v)) {
        sum = VectorAdd3d(sum, Vector3fTo3d(f->Normal));
        ++count;
      }
      along = count > 0 ? Vector3dTo3f(VectorScale3d(sum, 1.0 / count)) : TVector3f{0, 0, 0};
    }
    v->SetPosition(VectorAdd3f(v->Position(), VectorScale3f(along, static_cast<float>(w))));
  }
}
