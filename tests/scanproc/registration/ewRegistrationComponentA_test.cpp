// The stereo-data registration: a moved copy found again from the identity
// and from picked points, the sampling step and the normal test, and the
// failures of the stereo-point restriction.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RegistrationFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/registration/ewRegistrationComponentA.h"
#include "tests/scanproc/DieCastFixtures.h"

namespace {

struct TMovedSphere {
  TSysModel Fixed, Moving;
  TMatrix4x4f Truth;
  TMovedSphere(double degrees, TVector3f shift) {
    regtest::MakeBumpySphere(Fixed, 40, 60);
    Moving.Assign(Fixed);
    Truth = regtest::RigidTransform({0.3f, 1, 0.2f}, degrees, shift);
    dietest::Move(Moving, Truth);
  }
};

TEST(EwRegistration, FindsASmallMotionFromTheIdentity) {
  TMovedSphere s(3, {0.4f, -0.3f, 0.2f});
  const auto before = dietest::Positions(s.Fixed);
  TewRegistrationComponentA reg;
  reg.OModel = &s.Moving;
  reg.Destination = &s.Fixed;
  reg.MaxIterations = 30;
  reg.SamplePercentage = 25;
  ASSERT_EQ(reg.Execute(), 0);
  EXPECT_LT(dietest::RmsBetween(dietest::Positions(s.Moving), before), 0.01);
  // The transform is the inverse of the motion, and the statistics are of
  // the registered result.
  const regtest::TPoseError e = regtest::PoseError(MatrixMultiply4x4f(reg.Transform, s.Truth), IdentityMatrix4x4f);
  EXPECT_LT(e.Degrees, 0.05);
  EXPECT_LT(e.Shift, 0.01);
  EXPECT_LT(std::fabs(reg.MeanAbs), 0.01);
}

TEST(EwRegistration, RoughStageFromPickedPointsTurnsALargeMotionBack) {
  TSysModel cast, die;
  dietest::MakeCast(cast, false);
  dietest::MakeCast(die, true);
  const auto place = dietest::Positions(die);
  const TMatrix4x4f truth = regtest::RigidTransform({0, 1, 0}, 70, {1.5f, 0.5f, -1});
  dietest::Move(die, truth);
  TewRegistrationComponentA reg;
  reg.OModel = &die;
  reg.Destination = &cast;
  reg.MaxIterations = 20;
  reg.SamplePercentage = 50;
  // The stump's top on both, as a user would pick it.
  reg.DestMatchPoint = {0, static_cast<float>(dietest::CastHeight(0, 0)), 0};
  reg.InputMatchPoint = PointTransform4x4f(reg.DestMatchPoint, truth);
  ASSERT_EQ(reg.Execute(), 0);
  EXPECT_LT(dietest::RmsBetween(dietest::Positions(die), place), 0.05);
}

TEST(EwRegistration, SamplingStepAndNormalTest) {
  // Moved a little, so that the fit has residuals, but every vertex stays
  // within the cut-off.
  TMovedSphere s(0.3, {0.05f, 0, 0});
  const int32_t all = s.Moving.Vertices.Count;
  struct TCase {
    double Percentage, NormalCheck;
    int32_t Expected;
  } cases[] = {
      {100, -2, all},
      {150, -2, all},
      {-5, -2, all},
      {0, -2, all},
      {50, -2, (all + 1) / 2},
      {34, -2, (all + 1) / 2},
      // Nearly identical surfaces: every normal agrees within 90 degrees.
      {100, 0, all},
      // No vertex normal can lie above a dot product of 1.
      {100, 1, 0},
  };
  for (const TCase& c : cases) {
    TSysModel moving;
    moving.Assign(s.Moving);
    TewRegistrationComponentA reg;
    reg.OModel = &moving;
    reg.Destination = &s.Fixed;
    reg.SamplePercentage = c.Percentage;
    reg.NormalCheck = c.NormalCheck;
    reg.MaxIterations = 1;
    reg.CalculateQC = false;
    if (c.Expected == 0) {
      // Nothing to fit: the optimiser refuses rather than return a start.
      EXPECT_THROW(reg.Execute(), Exception);
    } else {
      ASSERT_EQ(reg.Execute(), 0);
    }
    EXPECT_EQ(reg.ActiveCount, c.Expected) << c.Percentage << " % with normal check " << c.NormalCheck;
  }
}

TEST(EwRegistration, Failures) {
  TewRegistrationComponentA reg;
  EXPECT_EQ(reg.Execute(), 1);
  EXPECT_EQ(reg.MessageText, "output model is nil");

  TMovedSphere s(1, {0.1f, 0, 0});
  auto message = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const std::exception& e) {
      return ExceptionMessage(e);
    }
    return std::string("no exception");
  };
  // Stereo points asked for a moving model without scan data.
  reg.OModel = &s.Moving;
  reg.Destination = &s.Fixed;
  reg.OnlyStereoPoints = true;
  const auto unmoved = dietest::Positions(s.Moving);
  EXPECT_EQ(message([&] { reg.Execute(); }), "No extended data present in input model.");
  EXPECT_EQ(dietest::RmsBetween(dietest::Positions(s.Moving), unmoved), 0);

  TSysModel empty;
  EXPECT_EQ(message([&] { TewRegistrationComponentA::MarkStereoFacets(empty); }), "Failed to register models.");
  TSysModel plain;
  plain.Assign(s.Fixed);
  EXPECT_EQ(message([&] { TewRegistrationComponentA::MarkStereoFacets(plain); }), "No extended scan data present.");
  // Scan data everywhere, but only single-camera points.
  for (TSysVertex* v : plain.Vertices) v->SetScanData({0, 0, 1}, 20);
  EXPECT_EQ(message([&] { TewRegistrationComponentA::MarkStereoFacets(plain); }), "No facets with stereo points.");
}

}  // namespace
