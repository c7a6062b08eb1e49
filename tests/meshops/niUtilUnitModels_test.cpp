// The section contour of a model as one spline, by the facet walk and by
// the border the mesh operations' plane cut leaves.

#include <gtest/gtest.h>

#include <memory>

#include "geometry/GeometryFixtures.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

TEST(PlaneSectionSpline, OneContourOnly) {
  TSysModel m;
  geomfix::MakeBox(m, {0, 0, 0}, {1, 1, 1});
  TSysSpline* spline = nullptr;
  ASSERT_TRUE(PlaneSectionSpline(m, {0, 0, 0.5f}, {0, 0, 1}, spline, false));
  std::unique_ptr<TSysSpline> owner(spline);
  EXPECT_TRUE(spline->GetClosed());
  EXPECT_NEAR(SplineLength(*spline), 4, 1e-5);
  EXPECT_FALSE(m.LinksBuilt);
  // The plane-cut route gives the same contour.
  ASSERT_TRUE(PlaneSectionSpline(m, {0, 0, 0.5f}, {0, 0, 1}, spline, true));
  std::unique_ptr<TSysSpline> byCut(spline);
  EXPECT_TRUE(spline->GetClosed());
  EXPECT_NEAR(SplineLength(*spline), 4, 1e-5);
  EXPECT_EQ(m.Facets.Count, 12);

  geomfix::MakeBox(m, {3, 0, 0}, {4, 1, 1});
  for (bool useCut : {false, true}) {
    EXPECT_FALSE(PlaneSectionSpline(m, {0, 0, 0.5f}, {0, 0, 1}, spline, useCut));
    EXPECT_EQ(spline, nullptr);
  }
  const std::unique_ptr<TSysSplineList> both(PlaneSectionSplines(m, {0, 0, 0.5f}, {0, 0, 1}));
  EXPECT_EQ(both->SplineCount, 2);
}

}  // namespace
