/*
 * Checks the implicit shapes at points where the value can be worked out by hand, then compares
 * their gradients with central differences of Value. The shapes share the interface of
 * TkuImplicitFuncBase, so one loop can run all four. The box is stored state that the radius
 * setters bring up to date, which is why it is read again after each of them.
 */
#include "foundation/math/kuImplicitFuncsUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

void ExpectBox(const TkuImplicitFuncBase& f, TVector3f lo, TVector3f hi) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(f.BoxMin[i], lo[i]) << i;
    EXPECT_FLOAT_EQ(f.BoxMax[i], hi[i]) << i;
  }
}

TEST(ImplicitFuncs, ValuesAndBoxes) {
  TkuImplicitFuncSphere sphere;
  ExpectBox(sphere, {0, 0, 0}, {0, 0, 0});  // only SetRadius sets the box
  EXPECT_TRUE(sphere.Flags[0] && sphere.Flags[1] && sphere.Flags[2]);
  sphere.SetRadius(2);
  ExpectBox(sphere, {-2, -2, -2}, {2, 2, 2});
  // Distance from the centre less the radius: 3 - 2 = 1 outside, and 0 - 2 = -2 at the centre.
  EXPECT_DOUBLE_EQ(sphere.Value({3, 0, 0}), 1);
  EXPECT_DOUBLE_EQ(sphere.Value({0, 0, 0}), -2);
  // Start values that no correct answer equals, so an output left unwritten shows.
  float v = 99;
  TVector3f g{9, 9, 9};
  sphere.ValueAndGradient({0, 0, 0}, v, g);
  EXPECT_EQ(v, -2.0f);
  // At the centre no direction is the steepest; the shape answers with the x axis instead of
  // dividing by a zero length.
  EXPECT_EQ(g.X, 1.0f);
  EXPECT_EQ(g.Y, 0.0f);

  TkuImplicitFuncTorus torus;
  // Ring radius 1 and tube radius 0.35, whose square is 0.1225: 1.8775 squared less 4 is about
  // -0.475, inside the tube. The box reaches 1 + 0.35 = 1.35 sideways and 0.35 along z.
  EXPECT_NEAR(torus.Value({1, 0, 0}), (1 + 1 - 0.1225) * (1 + 1 - 0.1225) - 4, 1e-12);
  EXPECT_LT(torus.Value({1, 0, 0}), 0);
  EXPECT_NEAR(torus.Value({0, 0, 0}), (1 - 0.1225) * (1 - 0.1225), 1e-12);
  ExpectBox(torus, {-1.35f, -1.35f, -0.35f}, {1.35f, 1.35f, 0.35f});
  torus.SetMinorRadius(0.5);
  ExpectBox(torus, {-1.5f, -1.5f, -0.5f}, {1.5f, 1.5f, 0.5f});

  TkuImplicitFuncPeak peak;
  EXPECT_NEAR(peak.Value({0, 0, 0}), 9 * std::exp(-1.0) - std::exp(-1.0) / 3, 1e-12);
  EXPECT_NEAR(peak.Value({0, 0, 0}), 3.188, 5e-4);
  EXPECT_TRUE(peak.FlipOrientation);
  ExpectBox(peak, {-5, -5, -5}, {5, 5, 14});

  TkuImplicitFuncBlend3Cyl blend;
  EXPECT_NEAR(blend.Value({0, 0, 0}), -1.2184, 1e-12);
  EXPECT_EQ(blend.SamplingDistance, 0.2);
  ExpectBox(blend, {-3.5f, -3.5f, -3.5f}, {3.5f, 3.5f, 3.5f});
}

// Every shape fills both outputs, and the gradient is the derivative of Value.
TEST(ImplicitFuncs, GradientsMatchDifferencesOfTheValue) {
  std::vector<std::unique_ptr<TkuImplicitFuncBase>> shapes;
  auto sphere = std::make_unique<TkuImplicitFuncSphere>();
  // Set before the sphere goes into the list, because the base pointer is all that is used
  // afterwards.
  sphere->SetRadius(2);
  shapes.push_back(std::move(sphere));
  shapes.push_back(std::make_unique<TkuImplicitFuncTorus>());
  shapes.push_back(std::make_unique<TkuImplicitFuncPeak>());
  shapes.push_back(std::make_unique<TkuImplicitFuncBlend3Cyl>());
  const TVector3f points[] = {{0.5f, -0.25f, 0.75f}, {1.25f, 0.5f, -0.125f}, {-0.75f, 1.5f, 0.25f}};
  // A failure message gives s: 0 sphere, 1 torus, 2 peak, 3 blend.
  for (size_t s = 0; s < shapes.size(); ++s) {
    for (const TVector3f& p : points) {
      float value = -12345;
      TVector3f g{-12345, -12345, -12345};
      shapes[s]->ValueAndGradient(p, value, g);
      EXPECT_FLOAT_EQ(value, static_cast<float>(shapes[s]->Value(p))) << s;
      for (int i = 0; i < 3; ++i) {
        // Steps that are exact in single precision around these points.
        const float h = 1.0f / 1024;
        TVector3f hi = p, lo = p;
        hi[i] += h;
        lo[i] -= h;
        double numeric = (shapes[s]->Value(hi) - shapes[s]->Value(lo)) / (2.0 * h);
        // Absolute up to a slope of 1, relative above it.
        EXPECT_NEAR(g[i], numeric, 1e-3 * std::max(1.0, std::fabs(numeric))) << "shape " << s << " axis " << i;
      }
    }
  }
}

}  // namespace
