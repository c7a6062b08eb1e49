/*
 * Answers whether one or more test models touch the input model, either roughly, through the
 * occupied cells of its facet search cube, or exactly, through facet intersections. A run resets
 * the outcome, builds the vertex-facet links and then lets the optional gate model decide whether
 * the chosen test starts at all. The outcome is left in CollisionFound and the lists, not in the
 * return value, and CollisionSpeed ends the testing at the first hit.
 */
#include "tools/puCollisionDetectionComponentA.h"

#include <memory>

#include "meshops/ShapeConstructionServices.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/LinkedRegistrar.h"

WB_REGISTER_CLASS(TpuCollisionDetectionComponentA);

namespace {

// The facet intersections that the mesh operations' auto carving asks for.
std::unique_ptr<TpuCollisionBaseComponentA> DetectFacetCollisionsOf(TSysModel& Mesh, TSysModel& Object) {
  auto detection = std::make_unique<TpuCollisionDetectionComponentA>();
  detection->CollisionMethod = cmFacetIntersect;
  detection->IModel = &Mesh;
  detection->TestModel = &Object;
  detection->Execute();
  return detection;
}

}  // namespace

WB_LINKED_REGISTRAR(puCollisionDetectionComponentA, RegisterFacetCollisionDetector(&DetectFacetCollisionsOf));

bool TpuCollisionDetectionComponentA::GatePasses() {
  // No gate model means no condition, but a gate model without facets never touches anything and
  // so blocks the test.
  if (!GateModel) return true;
  for (TSysFacet* f : GateModel->Facets)
    if (FindFacetIntersections(f, /*IgnoreNeighbours=*/false)) return true;
  return false;
}

void TpuCollisionDetectionComponentA::TestFacets(bool Mark) {
  // Only the low eight bits can be marked: a MarkType of 0x103 gives 0x03, and the facets' higher
  // flags stay as they are.
  const uint32_t bits = uint32_t(MarkType) & 0xFFu;
  auto test = [&](TSysModel& model, const TMatrix4x4f* placement) {
    if (!Mark) {
      bool stop = false;
      FindModelIntersections(model, placement, [&](TSysFacet*, bool found) {
        if (!found) return false;
        CollisionFound = true;
        // An assignment, not a comparison: the value goes back to the search and is also kept as
        // the lambda's own result, which makes TestFacets skip the remaining models.
        return stop = CollisionSpeed;
      });
      return stop;
    }
    for (TSysFacet* f : model.Facets) {
      if (Mark) f->Flags &= ~bits;
      if (!FindFacetIntersections(f, /*IgnoreNeighbours=*/false, placement)) continue;
      CollisionFound = true;
      if (Mark) f->Flags |= bits;
      if (CollisionSpeed) return true;
    }
    return false;
  };
  if (test(*TestModel, TestPlacement)) return;
  for (const TPlacedTestModel& more : MoreTestModels)
    if (more.Model && test(*more.Model, more.Placement)) return;
}

int32_t TpuCollisionDetectionComponentA::Execute() {
  CollisionFound = false;
  Candidates1.Clear();
  Candidates2.Clear();
  if (TestModel) TestModel->BuildVertexFacetLinks(/*UsePool=*/true);
  for (const TPlacedTestModel& more : MoreTestModels)
    if (more.Model) more.Model->BuildVertexFacetLinks(/*UsePool=*/true);
  if (IModel) IModel->BuildVertexFacetLinks(/*UsePool=*/true);
  if (!TestModel || !IModel) return 0;
  switch (CollisionMethod) {
    case cmCorner: {
      ClearIntersections();
      if (!GatePasses() || IModel->Facets.Count == 0) break;
      TFacetSearchCubeAbstract* cube = IModel->Facets.GetSearchCube();
      auto corners = [&](TSysModel& model, const TMatrix4x4f* placement) {
        for (TSysFacet* f : model.Facets) {
          TVector3f c[3] = {f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position()};
          TVector3f n = f->Normal;
          if (placement) PlaceCollisionProbe(*placement, c, n);
          // This is a cell test, so a facet can count as a hit without touching any input facet.
          if (!cube->CornersInOccupiedCells(c[0], c[1], c[2], Candidates1)) continue;
          CollisionFound = true;
          if (CollisionSpeed) return true;
        }
        return false;
      };
      if (corners(*TestModel, TestPlacement)) break;
      for (const TPlacedTestModel& more : MoreTestModels)
        if (more.Model && corners(*more.Model, more.Placement)) break;
      break;
    }
    case cmFacetIntersect:
      if (!GatePasses()) break;
      // Clearing comes after the gate, because GatePasses runs the same FindFacetIntersections as
      // the marking test.
      ClearIntersections();
      TestFacets(/*Mark=*/false);
      break;
    case cmFacetIntersectMultipleColl:
      // Nothing is cleared here, so the intersections of successive runs add up, while
      // CollisionFound still speaks for this run alone.
      if (GatePasses()) TestFacets(/*Mark=*/false);
      break;
    case cmFacetIntersectAndMark:
      ClearIntersections();
      if (GatePasses()) TestFacets(/*Mark=*/true);
      break;
    default:
      break;
  }
  return 0;
}
