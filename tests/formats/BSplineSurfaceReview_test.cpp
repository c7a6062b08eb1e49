// A B-spline surface whose knots or parameter range run backwards, as a
// damaged file can give them: evaluation and projection refuse or ignore the
// range instead of clamping against an inverted interval.

#include <gtest/gtest.h>

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/qeSysObjectUnit.h"

namespace {

// A flat bilinear unit square.
void MakeSquare(TSysObjectBSplineSurface& S) {
  S.DegreeU = S.DegreeV = 1;
  S.CountU = S.CountV = 2;
  S.ResizeArrays();
  S.KnotsU = S.KnotsV = {0, 0, 1, 1};
  S.ControlPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  S.FirstU = S.FirstV = 0;
  S.LastU = S.LastV = 1;
}

TEST(BSplineSurfaceBadRange, DescendingKnotRangeIsRefused) {
  TSysObjectBSplineSurface s;
  MakeSquare(s);
  s.KnotsU = {1, 1, 0, 0};
  ASSERT_TRUE(s.HasValidData());
  TVector3f p{7, 7, 7};
  s.Evaluate(p, 0.5f, 0.5f);
  EXPECT_EQ(p.X, 7);
  EXPECT_EQ(p.Z, 7);
  TNurbsDerivPointArray skl;
  EXPECT_THROW(s.Derivatives(1, skl, 0.5f, 0.5f), EBSplineError);
}

TEST(BSplineSurfaceBadRange, ProjectionIgnoresAnInvertedDomain) {
  TSysObjectBSplineSurface s;
  MakeSquare(s);
  s.FirstU = 1;
  s.LastU = 0;
  for (const bool closed : {false, true}) {
    s.ClosedU = closed;
    float u = 0.5f, v = 0.5f;
    TVector3f q{};
    EXPECT_TRUE(s.ProjectPoint({0.25f, 0.75f, 0.1f}, u, 1e-6f, 1e-6f, v, q, 50, nullptr));
    EXPECT_NEAR(q.X, 0.25f, 1e-4f);
    EXPECT_NEAR(q.Y, 0.75f, 1e-4f);
  }
}

}  // namespace
