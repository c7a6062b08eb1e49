// The hole-extraction component on a generated plate: a 40 x 40 mm grid at
// 0.2 mm with a round hole whose rim vertices lie on the circle, tilted and
// moved by a known placement; the fit is checked against the true hole and
// a scipy least-squares circle through the rim points the component found.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "inspection/ecHoleExtractionComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

constexpr float kRadius = 4;
constexpr float kHoleX = 1.25f, kHoleY = -0.75f;

// The placement of the plate: a turn about a slanted axis and a move.
struct TPlacementFixture {
  TVector3f Axis = VectorNormalize3f({1, 2, 3});
  float Angle = 25 * std::numbers::pi_v<float> / 180;
  TVector3f Move{5, -3, 12};
  TVector3f Apply(const TVector3f& p) const {
    // Rodrigues' rotation.
    const float c = std::cos(Angle), s = std::sin(Angle);
    const TVector3f r = VectorAdd3f(VectorAdd3f(VectorScale3f(p, c), VectorScale3f(VectorCross3f(Axis, p), s)),
                                    VectorScale3f(Axis, VectorDot3f(Axis, p) * (1 - c)));
    return VectorAdd3f(r, Move);
  }
  TVector3f Turn(const TVector3f& v) const { return VectorSub3f(Apply(v), Apply({0, 0, 0})); }
};

struct TPlate {
  TSysModel Model;
  TPlacementFixture Place;
  TVector3f Centre, Normal;
  // The selection's direction of smaller reach, turned away from the grid
  // so that the principal frame of the selection does not follow the grid.
  TVector3f Narrow;

  // SelectRadius: vertices within it of the hole's centre are selected,
  // and of them only those within 6.5 mm across Narrow.
  explicit TPlate(float selectRadius) {
    Centre = Place.Apply({kHoleX, kHoleY, 0});
    Normal = Place.Turn({0, 0, 1});
    const float a = 20 * std::numbers::pi_v<float> / 180;
    Narrow = Place.Turn({std::cos(a), std::sin(a), 0});
    for (int j = 0; j <= 200; ++j)
      for (int i = 0; i <= 200; ++i) {
        const float x = -20 + 0.2f * float(i), y = -20 + 0.2f * float(j);
        if (std::hypot(x - kHoleX, y - kHoleY) < kRadius + 0.1f) continue;
        Add({x, y, 0}, selectRadius);
      }
    const int count = int(std::lround(2 * std::numbers::pi_v<float> * kRadius / 0.1f));
    for (int k = 0; k < count; ++k) {
      const float t = 2 * std::numbers::pi_v<float> * float(k) / float(count);
      Add({kHoleX + kRadius * std::cos(t), kHoleY + kRadius * std::sin(t), 0}, selectRadius);
    }
  }
  void Add(const TVector3f& local, float selectRadius) {
    TSysVertex* v = Model.AddVertex(Place.Apply(local));
    const TVector3f d = VectorSub3f(v->Position(), Centre);
    if (VectorLength3f(d) <= selectRadius && std::fabs(VectorDot3f(d, Narrow)) <= 6.5f) v->Flags |= vfSelected;
  }
};

float AngleDegrees(const TVector3f& a, const TVector3f& b) {
  const float c = std::fabs(VectorDot3f(VectorNormalize3f(a), VectorNormalize3f(b)));
  return std::acos(std::fmin(1.0f, c)) * 180 / std::numbers::pi_v<float>;
}

// The rim points in their best-fit plane (numpy), then the circle through
// them (scipy least squares): centre x, y, z and radius.
constexpr const char* kCircleScript = R"(
from scipy.optimize import least_squares
n = int(num())
P = np.array([[num(), num(), num()] for _ in range(n)])
m = P.mean(axis=0)
_, _, vt = np.linalg.svd(P - m)
u, v = vt[0], vt[1]
xy = np.c_[(P - m) @ u, (P - m) @ v]
def res(c):
    return np.hypot(xy[:, 0] - c[0], xy[:, 1] - c[1]) - c[2]
s = least_squares(res, [0.0, 0.0, 1.0]).x
c = m + s[0] * u + s[1] * v
print(c[0], c[1], c[2], s[2])
)";

TEST(HoleExtractionComponent, TiltedPlateGivesTheHoleAndItsRimOnly) {
  TPlate plate(8);
  TecHoleExtractionComponentA c;
  c.OModel = &plate.Model;
  ASSERT_EQ(c.Execute(), 0);

  EXPECT_NEAR(c.HoleRadius, kRadius, 0.02f);
  EXPECT_NEAR(VectorDistance3f(c.HoleCenter, plate.Centre), 0, 0.02f);
  EXPECT_LT(AngleDegrees(c.HoleAxis, plate.Normal), 0.5f);
  EXPECT_NEAR(VectorLength3f(c.HoleAxis), 1, 1e-5f);

  std::vector<double> rim{0};
  for (TSysVertex* v : plate.Model.Vertices) {
    EXPECT_EQ(v->LinkTarget, nullptr);
    if (v->VertexColor != kHoleRimColour) continue;
    EXPECT_TRUE(v->Flags & vfSelected);
    // Rim points lie on the hole's circle (or a grid point hard by it), never
    // on the selection's border.
    EXPECT_NEAR(VectorDistance3f(v->Position(), plate.Centre), kRadius, 0.15f);
    rim.insert(rim.end(), {v->X, v->Y, v->Z});
  }
  rim[0] = double(rim.size() - 1) / 3;
  EXPECT_GE(rim[0], 240);
  // The centre lies in the rim's plane.
  TVector3f mean{0, 0, 0};
  for (size_t i = 1; i < rim.size(); i += 3)
    mean = VectorAdd3f(mean, {float(rim[i]), float(rim[i + 1]), float(rim[i + 2])});
  mean = VectorScale3f(mean, float(3.0 / double(rim.size() - 1)));
  EXPECT_NEAR(VectorDot3f(VectorSub3f(c.HoleCenter, mean), c.HoleAxis), 0, 1e-3f);

  TTempDir dir;
  const std::vector<double> py =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + kCircleScript, rim);
  ASSERT_EQ(py.size(), 4u);
  EXPECT_NEAR(VectorDistance3f(c.HoleCenter, {float(py[0]), float(py[1]), float(py[2])}), 0, 0.02f);
  EXPECT_NEAR(c.HoleRadius, py[3], 0.02);
}

TEST(HoleExtractionComponent, FailuresRaiseThePlainTexts) {
  struct TCase {
    const char* Name;
    float SelectRadius;
    const char* Message;
  };
  // Two neighbouring vertices cannot be surrounded on all sides.
  const TCase cases[] = {{"nothing selected", 0, "No marked points"}, {"two points", 0.6f, "Too few rim points found"}};
  for (const TCase& k : cases) {
    TPlate plate(k.SelectRadius);
    if (k.SelectRadius > 0) {
      for (TSysVertex* v : plate.Model.Vertices) {
        const float d = VectorDistance3f(v->Position(), plate.Place.Apply({12.1f, 12, 0}));
        v->Flags = d <= 0.15f ? vfSelected : 0;
      }
    }
    TecHoleExtractionComponentA c;
    c.OModel = &plate.Model;
    try {
      c.Execute();
      ADD_FAILURE() << k.Name << ": no exception";
    } catch (const EHoleExtraction& e) {
      EXPECT_STREQ(e.what(), k.Message) << k.Name;
    }
    for (TSysVertex* v : plate.Model.Vertices) EXPECT_EQ(v->LinkTarget, nullptr) << k.Name;
  }
}

TEST(HoleExtractionComponent, WithoutOutputModelAnswersMinusOne) {
  TecHoleExtractionComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
}

}  // namespace
