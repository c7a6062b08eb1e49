#include "scanproc/ymUtilUnit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Exceptions.h"

namespace {

double ArcCos(double x) { return std::acos(x); }

TEST(TymLookupTable, ArcCosTableFollowsAcos) {
  TymLookupTable t(1000, ArcCos, 1.0, 0.0);
  // Linear interpolation of acos is poor close to 1, where its slope grows
  // without bound: within 1e-6 between samples up to 0.85, exact at the
  // samples everywhere.
  for (int32_t i = 0; i <= 1000; ++i) EXPECT_NEAR(t.Lookup(i / 1000.0), std::acos(i / 1000.0), 1e-6) << i;
  for (double x = 0.0005; x < 0.85; x += 0.001) EXPECT_NEAR(t.Lookup(x), std::acos(x), 1e-6) << x;
  EXPECT_NEAR(TableAngle(t, -0.5), std::acos(-0.5), 1e-6);
  EXPECT_NEAR(TableAngle(t, 2.0), 0.0, 1e-12);
  EXPECT_NEAR(TableAngle(t, -3.0), std::acos(-1.0), 1e-12);
}

TEST(TymLookupTable, BadParametersRaise) {
  for (auto [count, max, min] : {std::tuple{0, 1.0, 0.0}, {-3, 1.0, 0.0}, {10, 0.0, 1.0}}) {
    try {
      TymLookupTable t(count, ArcCos, max, min);
      ADD_FAILURE() << count;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Input parameter error.");
    }
  }
}

TEST(TymLookupTable, InterpolatesLinearly) {
  TymLookupTable t(
      4, [](double x) { return x * x; }, 2.0, -2.0);
  EXPECT_DOUBLE_EQ(t.Lookup(-2.0), 4.0);
  EXPECT_DOUBLE_EQ(t.Lookup(0.5), 0.5);
  EXPECT_DOUBLE_EQ(t.Lookup(2.0), 4.0);
}

}  // namespace
