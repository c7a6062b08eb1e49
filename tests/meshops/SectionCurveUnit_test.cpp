// Section curves between two points on cylinders: the quarter and the
// three-quarter arc, by the facet walk and by the border a plane cut of the
// mesh operations leaves.

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "geometry/SectionCurveUnit.h"
#include "geometry/SectionFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

using sectionfix::CurveLength;
using sectionfix::ExpectEnds;

TEST(SectionCurve, QuarterAndThreeQuarterArcsOfACylinder) {
  const float r = 5;
  TSysModel m;
  sectionfix::MakeCylinder(m, r, 4, 3, 128, /*capped=*/true);
  const TVector3f a{r, 0, 1}, b{0, r, 1}, up{0, 0, 1};
  const double quarter = std::numbers::pi * r / 2;
  TSysSpline* curve = nullptr;
  ASSERT_TRUE(SectionCurveBetweenPoints(&m, a, b, up, curve, false));
  std::unique_ptr<TSysSpline> shorter(curve);
  EXPECT_NEAR(CurveLength(*shorter), quarter, 1e-3 * quarter);
  ExpectEnds(*shorter, a, b);
  for (const TSysVertex* v : shorter->Points()) EXPECT_NEAR(v->Z, 1, 1e-6);

  ASSERT_TRUE(SectionCurveBetweenPointsByFacets(&m, a, b, up, true, curve));
  std::unique_ptr<TSysSpline> alsoShorter(curve);
  EXPECT_NEAR(CurveLength(*alsoShorter), quarter, 1e-3 * quarter);
  ASSERT_TRUE(SectionCurveBetweenPointsByFacets(&m, a, b, up, false, curve));
  std::unique_ptr<TSysSpline> longer(curve);
  EXPECT_NEAR(CurveLength(*longer), 3 * quarter, 3e-3 * quarter);
  ExpectEnds(*longer, a, b);
  // The border a plane cut leaves gives the same arc.
  ASSERT_TRUE(SectionCurveBetweenPoints(&m, a, b, up, curve, true));
  std::unique_ptr<TSysSpline> byCut(curve);
  EXPECT_NEAR(CurveLength(*byCut), quarter, 1e-3 * quarter);
  ExpectEnds(*byCut, a, b);
  for (const TSysVertex* v : byCut->Points()) EXPECT_NEAR(v->Z, 1, 1e-6);
}

}  // namespace
