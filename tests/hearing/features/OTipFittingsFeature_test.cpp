// The tip fitting's direction: the facet normal where the pick ray meets the
// input (with MaxTilt 0 whatever is stored), the stored axis within MaxTilt,
// the normal turned by exactly MaxTilt towards a stored axis beyond it, and
// the stored axis alone without a hit; the defaults and the NaN rotation.

#include "hearing/features/OTipFittingsFeatureUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// A square of two facets in the plane z = 0, facing +z.
void MakeTipFittingPlate(TSysModel& m) {
  TSysVertex* a = m.AddVertex({-5, -5, 0});
  TSysVertex* b = m.AddVertex({5, -5, 0});
  TSysVertex* c = m.AddVertex({5, 5, 0});
  TSysVertex* d = m.AddVertex({-5, 5, 0});
  m.AddFacet(a, b, c);
  m.AddFacet(a, c, d);
  m.RecalcNormals(nullptr, true, true);
}

double TipFittingAngleDegrees(const TVector3f& a, const TVector3f& b) {
  const double dot = VectorDot3f(VectorNormalize3f(a), VectorNormalize3f(b));
  return std::acos(std::clamp(dot, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

TEST(TipFittingsFeature, DefaultsAndRotation) {
  TOTipFittingsFeature f;
  EXPECT_FLOAT_EQ(f.GetInnerDiameter(), 2.2f);
  EXPECT_FLOAT_EQ(f.GetOuterDiameter(), 3.2f);
  EXPECT_FLOAT_EQ(f.GetDepth(), 2.0f);
  EXPECT_FLOAT_EQ(f.GetFilletRadius(), 0.2f);
  EXPECT_FALSE(f.GetFillTip());
  EXPECT_FALSE(f.HasFittingRay());
  f.SetRotation(std::nanf(""));
  EXPECT_EQ(f.GetRotation(), 0.0f);
  f.SetRotation(12.5f);
  EXPECT_EQ(f.GetRotation(), 12.5f);
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Unknown");
  EXPECT_EQ(f.FormClass(), "TOTipFittingsFeatureBaseForm");
}

TEST(TipFittingsFeature, TheDirectionKeepsWithinMaxTiltOfTheSurface) {
  TSysModel plate;
  MakeTipFittingPlate(plate);
  TOTipFittingsFeature f;
  f.SetInputModel(&plate);
  f.FittingRayOrigin = {1, 1, 10};
  f.FittingRayDirection = {0, 0, -1};
  const double tilted = 30 * std::numbers::pi / 180;
  const TVector3f stored{float(std::sin(tilted)), 0, float(std::cos(tilted))};
  struct TCase {
    float maxTilt;
    double expectedDegrees;  // from the facet normal (0, 0, 1)
  };
  for (const TCase& c : {TCase{0, 0}, TCase{40, 30}, TCase{10, 10}}) {
    f.MaxTilt = c.maxTilt;
    f.SetFittingDirection(stored);
    TVector3f d{};
    f.GetFittingDirection(d);
    EXPECT_NEAR(VectorLength3f(d), 1, 1e-5) << c.maxTilt;
    EXPECT_NEAR(TipFittingAngleDegrees(d, {0, 0, 1}), c.expectedDegrees, 1e-3) << c.maxTilt;
    // Within the plane of the normal and the stored axis.
    EXPECT_NEAR(d.Y, 0, 1e-6) << c.maxTilt;
    EXPECT_GE(d.X, 0) << c.maxTilt;
    EXPECT_NEAR(TipFittingAngleDegrees(f.FittingDirection, stored), 0, 1e-3) << "the stored axis stays";
  }
  // A stored axis still unset takes the facet normal.
  f.FittingDirection = {0, 0, 0};
  f.MaxTilt = 20;
  TVector3f d{};
  f.GetFittingDirection(d);
  EXPECT_NEAR(d.Z, 1, 1e-6);
  EXPECT_NEAR(f.FittingDirection.Z, 1, 1e-6);
  // A ray that misses answers the stored axis as it is.
  f.FittingRayOrigin = {50, 50, 10};
  f.SetFittingDirection(stored);
  f.MaxTilt = 0;
  f.GetFittingDirection(d);
  EXPECT_NEAR(TipFittingAngleDegrees(d, stored), 0, 1e-3);
}

}  // namespace
