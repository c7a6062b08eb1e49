#include "hearing/features/OTipFittingsFeatureUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

WB_REGISTER_CLASS(TOTipFittingsFeature);

void TOTipFittingsFeature::DeclareProperties(TPropertyTable<TOTipFittingsFeature>& p) {
  WB_PROPERTY(FillTip);
  WB_PROPERTY(InnerTransducerExit);
  WB_PROPERTY(OuterTransducerExit);
  WB_PROPERTY(InnerDiameter);
  WB_PROPERTY(OuterDiameter);
  WB_PROPERTY(FilletRadius);
  WB_PROPERTY(Depth);
  WB_PROPERTY(MaxTilt);
  WB_PROPERTY(Rotation);
  WB_PROPERTY(OffsetHeight);
}

TOTipFittingsFeature::TOTipFittingsFeature(TAssemblyForm* document) : TOFeature(document) {}

TOTipFittingsFeature::~TOTipFittingsFeature() = default;

void TOTipFittingsFeature::SetRotation(float value) { Rotation = std::isnan(value) ? 0.0f : value; }

bool TOTipFittingsFeature::HasFittingRay() const { return VectorSqrLength3f(FittingRayDirection) > 1e-4f; }

bool TOTipFittingsFeature::IntersectFittingRay(TVector3f& point, TVector3f& facetNormal) const {
  if (!HasFittingRay() || !FInputModel || FInputModel->Facets.Count == 0) return false;
  TSysFacet* facet = nullptr;
  TVector3f hit{};
  FInputModel->Facets.GetSearchCube()->IntersectSegment(FittingRayOrigin, FittingRayDirection, facet, hit);
  if (!facet) return false;
  point = hit;
  facetNormal = facet->Normal;
  return true;
}

void TOTipFittingsFeature::SetFittingDirection(const TVector3f& direction) {
  FittingDirection = VectorNormalize3f(direction);
}

void TOTipFittingsFeature::GetFittingDirection(TVector3f& direction) {
  TVector3f hit{};
  TVector3f n{};
  if (!IntersectFittingRay(hit, n)) {
    direction = FittingDirection;
    return;
  }
  n = VectorNormalize3f(n);
  if (VectorSqrLength3f(FittingDirection) == 0.0f) FittingDirection = n;
  direction = FittingDirection;
  if (MaxTilt < 1e-4f) {
    direction = n;
    return;
  }
  const TVector3f stored = VectorNormalize3f(FittingDirection);
  const double limit = double(MaxTilt) * 3.14159265358979323846 / 180.0;
  const double angle = std::acos(std::clamp(double(VectorDot3f(n, stored)), -1.0, 1.0));
  if (angle <= limit) return;
  // The unit vector across n in the plane of n and the stored direction.
  TVector3f across = VectorSub3f(stored, VectorScale3f(n, VectorDot3f(n, stored)));
  if (VectorSqrLength3f(across) < 1e-12f) {
    direction = n;
    return;
  }
  across = VectorNormalize3f(across);
  direction = VectorNormalize3f(
      VectorAdd3f(VectorScale3f(n, float(std::cos(limit))), VectorScale3f(across, float(std::sin(limit)))));
}
