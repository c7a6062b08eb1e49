#include "meshops/puCollisionBaseComponentA.h"

#include <utility>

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
