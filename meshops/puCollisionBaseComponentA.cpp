#include "meshops/puCollisionBaseComponentA.h"

#include <unordered_set>
#include <utility>

#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

TVector3f TpuFacetIntersect::GetEndPoint(int32_t Index) const {
  return Vector3dTo3f(Index == 0 ? StartPoint : EndPoint);
}

void TpuFacetIntersect::Reverse() {
  std::swap(StartPoint, EndPoint);
  std::swap(StartEdge, EndEdge);
  std::swap(StartVertex, EndVertex);
}

TpuFacetIntersect* TpuFacetIntersect::Clone() const { return new TpuFacetIntersect(*this); }

float TpuFacetIntersect::GetLength() const {
  return static_cast<float>(VectorLength3d(VectorSub3d(EndPoint, StartPoint)));
}

TSysFacet* TpuFacetIntersect::NeighbourFacet(int32_t Which) const {
  const int32_t code = Which == 0 ? StartEdge : EndEdge;
  if (code < 0 || code > 5) return nullptr;
  TSysFacet* f = code < 3 ? FacetA : FacetB;
  if (!f) return nullptr;
  const int32_t k = code % 3;
  auto* across = FindNeighbourFacet(f, f->Vertex[k], f->Vertex[(k + 1) % 3]);
  return across ? across->Facet : nullptr;
}

TpuFacetIntersectList* FacetIntersections(const TSysFacet* Facet) {
  return static_cast<TpuFacetIntersectList*>(Facet->TraceData);
}

void FreeFacetIntersectLists(TSysModel& Model) {
  std::unordered_set<TpuFacetIntersect*> records;
  for (TSysFacet* f : Model.Facets) {
    TpuFacetIntersectList* list = FacetIntersections(f);
    if (!list) continue;
    f->TraceData = nullptr;
    for (int32_t i = 0; i < list->Count(); ++i) records.insert(list->GetItem(i));
    list->OwnsObjects = false;
    delete list;
  }
  for (TpuFacetIntersect* r : records) delete r;
}
