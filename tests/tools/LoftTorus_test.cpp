// Both lofts across a gap cut out of a torus: rims in planes at an angle.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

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

struct Options {
  bool RefineDecimate, Smooth, Optimize;
};

template <class Loft>
void ExpectClosesTheTorus(const Options& o) {
  SCOPED_TRACE(testing::Message() << "RefineDecimate " << o.RefineDecimate << " Smooth " << o.Smooth << " OptimizeLoft "
                                  << o.Optimize);
  TSysModel m, Reference;
  loftfix::MakeGappedTorus(m, 96, 32, 0.12);
  loftfix::MakeGappedTorus(Reference, 96, 32, 0.0);
  const int32_t Before = m.Vertices.Count;
  Loft L;
  L.OModel = &m;
  L.RefineDecimate = o.RefineDecimate;
  if constexpr (std::is_same_v<Loft, TqeCreateLoftComponentB>) L.Smooth = o.Smooth;
  L.OptimizeLoft = o.Optimize;
  if (o.Optimize) {
    ASSERT_EQ(L.SetReferenceEar(&Reference), 0);
  }
  ASSERT_EQ(L.Execute(), 0) << L.MessageText;
  EXPECT_GT(m.Vertices.Count, Before);
  loftfix::ExpectClosedManifold(m);
  // The band follows the tube across the gap (on this coarse tube the spline
  // loft stays within 0.31, the Hermite loft within 0.15).
  double Worst = 0;
  for (TSysVertex* V : m.Vertices) Worst = std::max(Worst, TorusDistance(V->Position()));
  EXPECT_LT(Worst, 0.5);
}

TEST(LoftTorus, HermiteLoftClosesTheGap) {
  for (const Options& o : {Options{false, false, false}, Options{true, false, false}, Options{false, true, false},
                           Options{true, true, true}})
    ExpectClosesTheTorus<TqeCreateLoftComponentB>(o);
}

TEST(LoftTorus, SplineLoftClosesTheGap) {
  for (const Options& o : {Options{false, false, false}, Options{true, false, false}, Options{false, false, true}})
    ExpectClosesTheTorus<TqeCreateLoftComponentA>(o);
}

}  // namespace
