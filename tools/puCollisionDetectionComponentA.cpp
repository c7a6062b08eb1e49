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
  if (!GateModel) return true;
  for (TSysFacet* f : GateModel->Facets)
    if (FindFacetIntersections(f, /*IgnoreNeighbours=*/false)) return true;
  return false;
}

void TpuCollisionDetectionComponentA::TestFacets(bool Mark) {
  const uint32_t bits = uint32_t(MarkType) & 0xFFu;
  for (TSysFacet* f : TestModel->Facets) {
    if (Mark) f->Flags &= ~bits;
    if (!FindFacetIntersections(f, /*IgnoreNeighbours=*/false)) continue;
    CollisionFound = true;
    if (Mark) f->Flags |= bits;
    if (CollisionSpeed) return;
  }
}

int32_t TpuCollisionDetectionComponentA::Execute() {
  CollisionFound = false;
  Candidates1.Clear();
  Candidates2.Clear();
  if (TestModel) TestModel->BuildVertexFacetLinks(/*UsePool=*/true);
  if (IModel) IModel->BuildVertexFacetLinks(/*UsePool=*/true);
  if (!TestModel || !IModel) return 0;
  switch (CollisionMethod) {
    case cmCorner: {
      ClearIntersections();
      if (!GatePasses() || IModel->Facets.Count == 0) break;
      TFacetSearchCubeAbstract* cube = IModel->Facets.GetSearchCube();
      for (TSysFacet* f : TestModel->Facets) {
        if (!cube->CornersInOccupiedCells(f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(),
                                          Candidates1))
          continue;
        CollisionFound = true;
        if (CollisionSpeed) break;
      }
      break;
    }
    case cmFacetIntersect:
      if (!GatePasses()) break;
      ClearIntersections();
      TestFacets(/*Mark=*/false);
      break;
    case cmFacetIntersectMultipleColl:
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
