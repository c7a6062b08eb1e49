/*
 * Checks two spherical harmonic functions and their band weights against known values, then the
 * boxed value classes and the enum tables through their run-time type information. The two parts
 * share no state. The numeric cases run from one table whose flag picks the sine or the cosine
 * function.
 */
#include "model/curves/voUtilPrivate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/curves/puTypeDefUnit.h"

// Band 0 gives its constant even with m = 5, while m = 3 in band 2 and the case in band 3 give 0,
// so an order or band out of range is answered and not refused.
TEST(SphericalHarmonics, TableValues) {
  const float pi = 3.14159265f;
  struct {
    bool useSin;
    int l, m;
    float theta, phi, expected;
  } cases[] = {
      {false, 0, 5, 0, 0, 0.2820948f},
      {false, 1, 0, 0, 0, 0.4886025f},
      {true, 1, -1, pi / 2, pi / 2, 0.3454941f},
      {true, 1, 1, pi / 2, pi / 2, -0.3454941f},
      {false, 3, 0, 0, 0, 0},
      {false, 2, 3, 1, 1, 0},
      {false, 2, 0, 0, 0, 0.6307831f},  // K20 (3 - 1)
      {true, 2, -2, pi / 2, pi / 4, -0.3862742f},
      {false, 2, 2, pi / 2, 0, 0.3862742f},
      {true, 2, -1, pi / 4, pi / 2, -0.3862742f},
      {false, 2, 1, pi / 4, 0, -0.3862742f},
  };
  for (const auto& c : cases) {
    float got =
        c.useSin ? SphericalHarmonicSin(c.l, c.m, c.theta, c.phi) : SphericalHarmonicCos(c.l, c.m, c.theta, c.phi);
    EXPECT_NEAR(got, c.expected, 2e-6) << c.l << " " << c.m << (c.useSin ? " sin" : " cos");
  }
  EXPECT_EQ(SHBandWeight(3), 0);
  EXPECT_FLOAT_EQ(SHBandWeight(1), 2 * pi / 3);
}

TEST(BoxedValues, PersistWithTheirPublishedValue) {
  TvoWideStringClass s("Grüße");
  TvoWideStringClass copy;
  copy.Assign(s);
  EXPECT_EQ(copy.Value, "Grüße");
  EXPECT_EQ(TvoIntegerClass::StaticClassInfo().FindProperty("Value")->TypeName, "Integer");
  EXPECT_EQ(EnumInfo<TRegisterTransformType>().Name(trtymRegistration), "trtymRegistration");
  EXPECT_EQ(EnumInfo<TRoughRegistrationType>().Find("trrcylinder"), 1);
  EXPECT_EQ(FindClassInfo("TvoWideStringClass"), &TvoWideStringClass::StaticClassInfo());
}
