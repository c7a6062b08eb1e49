// Both lofts across a gap cut out of a torus: rims in planes at an angle.
#include <gtest/gtest.h>

#include <cmath>

#include "meshops/MeshopsFixtures.h"
#include "tools/LoftChecks.h"
#include "tools/LoftFixtures.h"
#include "tools/qeCreateLoftComponentA.h"
#include "tools/qeCreateLoftComponentB.h"

namespace {

// The distance from P to the torus's surface.
double TorusDistance(const TVector3f& P) {
  const double q = std::hypot(double(P.X), double(P.Y)) - 10;
  return std::fabs(std::hypot(q, double(P.Z)) - 3);
}

template <class Loft>
void ExpectClosesTheTorus(bool RefineDecimate, bool SelfIntersections) {
  TSysModel m;
  loftfix::MakeGappedTorus(m, 96, 32, 0.12);
  const int32_t Before = m.Vertices.Count;
  Loft L;
  L.OModel = &m;
  L.RefineDecimate = RefineDecimate;
  ASSERT_EQ(L.Execute(), 0) << L.MessageText;
  EXPECT_GT(m.Vertices.Count, Before);
  {
    SCOPED_TRACE(testing::Message() << RefineDecimate);
    loftfix::ExpectClosedManifold(m, SelfIntersections);
  }
  // The band follows the tube across the gap (on this coarse tube the spline
  // loft stays within 0.31, the Hermite loft within 0.15).
  double Worst = 0;
  for (TSysVertex* V : m.Vertices) Worst = std::max(Worst, TorusDistance(V->Position()));
  EXPECT_LT(Worst, 0.5) << RefineDecimate;
}

TEST(LoftTorus, HermiteLoftClosesTheGap) {
  ExpectClosesTheTorus<TqeCreateLoftComponentB>(false, true);
  ExpectClosesTheTorus<TqeCreateLoftComponentB>(true, true);
}

TEST(LoftTorus, SplineLoftClosesTheGap) {
  ExpectClosesTheTorus<TqeCreateLoftComponentA>(false, false);
  ExpectClosesTheTorus<TqeCreateLoftComponentA>(true, false);
}

}  // namespace
