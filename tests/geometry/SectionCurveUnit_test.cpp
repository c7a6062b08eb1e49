// Section curves between two points on cylinders: equal ways round, both
// points on one segment, and the cases that give no curve.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/SectionCurveUnit.h"
#include "geometry/SectionFixtures.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/ErrorText.h"

namespace {

using sectionfix::CurveLength;
using sectionfix::ExpectEnds;

TEST(SectionCurve, EqualWaysRound) {
  // A square tube whose corners and section points are exact, so that both
  // ways from one corner to the opposite one are equally long.
  TSysModel m;
  const TVector3f corners[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  sectionfix::MakeRingMesh(m, 2, 4, [&](int i, int j) { return VectorAdd3f(corners[j], {0, 0, float(i)}); });
  const TVector3f a{1, 0, 0.5f}, b{-1, 0, 0.5f}, up{0, 0, 1};
  TSysSpline* curve = nullptr;
  ASSERT_TRUE(SectionCurveBetweenPoints(&m, a, b, up, curve, false));
  std::unique_ptr<TSysSpline> backward(curve);
  ASSERT_TRUE(SectionCurveBetweenPointsByFacets(&m, a, b, up, true, curve));
  std::unique_ptr<TSysSpline> forward(curve);
  EXPECT_DOUBLE_EQ(CurveLength(*backward), 2 * std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(CurveLength(*forward), 2 * std::sqrt(2.0));
  ExpectEnds(*backward, a, b);
  ExpectEnds(*forward, a, b);
  // One goes round by +y, the other by -y.
  auto side = [](const TSysSpline& s) {
    double y = 0;
    for (const TSysVertex* v : s.Points()) y += v->Y;
    return y;
  };
  EXPECT_LT(side(*backward) * side(*forward), 0);
}

TEST(SectionCurve, OneSegmentOrNoCurve) {
  const float r = 5;
  TSysModel m;
  sectionfix::MakeCylinder(m, r, 4, 3, 16, /*capped=*/true);
  // The section point on the diagonal side next to the corner (r, 0, 1).
  const double th = 2 * std::numbers::pi / 16;
  const TVector3f corner{r, 0, 1}, mid{float(r * (1 + std::cos(th)) / 2), float(r * std::sin(th) / 2), 1};
  const TVector3f a = VectorAdd3f(corner, VectorScale3f(VectorSub3f(mid, corner), 0.2f));
  const TVector3f b = VectorAdd3f(corner, VectorScale3f(VectorSub3f(mid, corner), 0.6f));
  TSysSpline* curve = nullptr;
  ASSERT_TRUE(SectionCurveBetweenPoints(&m, a, b, {0, 0, 1}, curve, false));
  std::unique_ptr<TSysSpline> piece(curve);
  EXPECT_EQ(piece->PointCount, 2);
  ExpectEnds(*piece, a, b);

  // A second cylinder beside the first: its section is another contour.
  TSysModel two;
  sectionfix::MakeCylinder(two, r, 4, 3, 16, /*capped=*/true);
  two.TransformBy(MakeTranslationMatrix(20, 0, 0), /*TransformCornerNormals=*/false);
  sectionfix::MakeCylinder(two, r, 4, 3, 16, /*capped=*/true);
  TSysSpline before;
  curve = &before;  // to see that it is cleared
  EXPECT_FALSE(SectionCurveBetweenPoints(&two, {r, 0, 1}, {20 + r, 0, 1}, {0, 0, 1}, curve, false));
  EXPECT_EQ(curve, nullptr);
  // A plane through the start point that misses the model.
  EXPECT_FALSE(SectionCurveBetweenPointsByFacets(&m, {0, 0, 100}, {r, 0, 1}, {0, 0, 1}, true, curve));
  EXPECT_EQ(curve, nullptr);
}

}  // namespace
