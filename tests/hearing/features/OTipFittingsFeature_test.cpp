// The tip fitting's direction: the facet normal where the pick ray meets the
// input (with MaxTilt 0 whatever is stored), the stored axis within MaxTilt,
// the normal turned by exactly MaxTilt towards a stored axis beyond it, and
// the stored axis alone without a hit; the defaults and the NaN rotation;
// the direction limited across a guide axis, against numpy.

#include "hearing/features/OTipFittingsFeatureUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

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

// numpy's answer for the limited direction: the normal's projection across
// the guide axis turned about it by +-p, the one nearer to the wish.
constexpr const char* kTipLimitedScript = R"(
def turn(v, a, t):
    return v * np.cos(t) + np.cross(a, v) * np.sin(t) + a * np.dot(a, v) * (1 - np.cos(t))
n = np.array([0.0, 0.0, 1.0])
for _ in range(int(num())):
    wish = np.array([num(), num(), num()]); wish /= np.linalg.norm(wish)
    g = np.array([num(), num(), num()]); g /= np.linalg.norm(g)
    m = np.radians(num())
    p1 = n - np.dot(n, g) * g; p1 /= np.linalg.norm(p1)
    f = np.arccos(np.clip(np.dot(n, p1), -1, 1))
    p = np.arcsin(np.sqrt(np.sin(m)**2 - np.tan(f)**2 * np.cos(m)**2))
    a, b = turn(p1, g, p), turn(p1, g, -p)
    r = a if np.linalg.norm(a - wish) < np.linalg.norm(b - wish) else b
    print(*r)
)";

// On the plate (normal +z): a wish beyond MaxTilt becomes a unit vector at
// exactly MaxTilt from the normal, across the guide axis, as numpy has it;
// a wish within MaxTilt is kept and MaxTilt 0 gives the normal.
TEST(TipFittingsFeature, LimitedDirectionAcrossTheGuideAxis) {
  TSysModel plate;
  MakeTipFittingPlate(plate);
  TOTipFittingsFeature f;
  f.SetInputModel(&plate);
  f.FittingRayOrigin = {1, 1, 10};
  f.FittingRayDirection = {0, 0, -1};
  struct TCase {
    TVector3f wish, guide;
    float maxTilt;
  };
  const std::vector<TCase> cases = {{{0, 0.8f, 0.6f}, {1, 0, 0}, 10},
                                    {{0, -0.8f, 0.6f}, {1, 0, 0}, 25},
                                    {{0.3f, 1, 0.2f}, {1, 0, 0.3f}, 20},
                                    {{-1, -0.5f, 0.4f}, {0.2f, 1, -0.1f}, 15},
                                    {{1, 0, 0}, {0, 1, 0}, 30}};
  std::vector<double> input = {double(cases.size())};
  for (const TCase& c : cases)
    input.insert(input.end(), {c.wish.X, c.wish.Y, c.wish.Z, c.guide.X, c.guide.Y, c.guide.Z, c.maxTilt});
  TTempDir dir;
  const std::vector<double> numpy =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + kTipLimitedScript, input);
  ASSERT_EQ(numpy.size(), 3 * cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    f.MaxTilt = c.maxTilt;
    f.SetFittingDirectionLimited(c.wish, c.guide);
    const TVector3f d = f.FittingDirection;
    EXPECT_NEAR(VectorLength3f(d), 1, 1e-5) << i;
    EXPECT_NEAR(TipFittingAngleDegrees(d, {0, 0, 1}), c.maxTilt, 1e-3) << i;
    EXPECT_NEAR(VectorDot3f(d, VectorNormalize3f(c.guide)), 0, 1e-5) << i;
    EXPECT_NEAR(d.X, numpy[3 * i], 1e-5) << i;
    EXPECT_NEAR(d.Y, numpy[3 * i + 1], 1e-5) << i;
    EXPECT_NEAR(d.Z, numpy[3 * i + 2], 1e-5) << i;
  }
  const TVector3f within{0, 0.1f, 1};
  f.MaxTilt = 10;
  f.SetFittingDirectionLimited(within, {1, 0, 0});
  const TVector3f kept = VectorNormalize3f(within);
  EXPECT_NEAR(f.FittingDirection.Y, kept.Y, 1e-6);
  EXPECT_NEAR(f.FittingDirection.Z, kept.Z, 1e-6);
  f.MaxTilt = 0;
  f.SetFittingDirectionLimited(within, {1, 0, 0});
  EXPECT_NEAR(f.FittingDirection.Z, 1, 1e-6);
}

}  // namespace
