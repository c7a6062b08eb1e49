#include "scanproc/registration/ocCastAutoRegisterComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/MessageSink.h"
#include "tests/scanproc/DieCastFixtures.h"
#include "tests/scanproc/registration/CastPairFixtures.h"
#include "tests/scanproc/registration/RegistrationFixtures.h"

namespace {

using casttest::TCastPair;

const char kWarningText[] =
    "The alignment may not work well. It is likely that the upper or lower cast (or both) were not placed correctly "
    "in the scanner.";

// A few degrees about a slanted axis and a few millimetres, the upper cast
// left a little above its place.
TMatrix4x4f PlacementError() { return regtest::RigidTransform({0.3f, 1, 0.2f}, 4, {1.5f, 8, -2}); }

double Degrees(const TVector3f& a, const TVector3f& b) {
  return std::acos(std::clamp<double>(VectorDot3f(VectorNormalize3f(a), VectorNormalize3f(b)), -1, 1)) * 180 /
         regtest::kPi;
}

// Runs the component on the pair and checks the result against the truth:
// the upper cast's back and side planes in the lower cast's, the casts in
// contact, every vertex back in its place.
void ExpectAligned(TCastPair& pair, TocCastAutoRegisterComponentA& c) {
  TSysModel output;
  c.IModel = &pair.UpperScan;
  c.OModel = &output;
  c.ReferenceModel = &pair.Lower;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_TRUE(c.Done);
  for (int k : {0, 1}) {
    SCOPED_TRACE(k == 0 ? "back plane" : "side plane");
    EXPECT_LT(Degrees(c.PlaneNormals[k], c.PlaneNormals[k + 2]), 0.1);
    EXPECT_LT(std::fabs(VectorDot3f(VectorSub3f(c.PlanePoints[k + 2], c.PlanePoints[k]), c.PlaneNormals[k])), 0.05);
  }
  // The smallest gap along the push, measured from every upper vertex.
  float gap = 1e30f;
  TFacetSearchCubeAbstract* cube = pair.Lower.Facets.GetSearchCube();
  for (TSysVertex* v : output.Vertices) {
    TSysFacet* f = nullptr;
    TVector3f hit{};
    const float d = cube->IntersectSegment(v->Position(), {0, -1, 0}, f, hit);
    if (f) gap = std::min(gap, d);
  }
  EXPECT_LT(std::fabs(gap), 0.01);
  EXPECT_LT(casttest::MaxDeviation(dietest::Positions(output), dietest::Positions(pair.UpperTruth)), 0.05);
  // The reported transform is the one applied after the flip.
  TSysModel replay;
  replay.Assign(pair.UpperScan);
  replay.TransformBy(MatrixMultiply4x4f(c.Transform, casttest::Flip()), true);
  EXPECT_LT(casttest::MaxDeviation(dietest::Positions(replay), dietest::Positions(output)), 1e-3);
  const TMatrix4x4f parts = MatrixMultiply4x4f(regtest::RigidTransform({1, 0, 0}, 0, c.TotalTranslation), c.Rotation);
  EXPECT_LT(regtest::PoseError(parts, c.Transform).Shift, 1e-3);
  EXPECT_LT(VectorLength3f(VectorSub3f(c.PushDirection, {0, -1, 0})), 1e-3);
  ASSERT_EQ(c.Outlines[0]->Count, 4);
  ASSERT_EQ(c.Outlines[1]->Count, 4);
  for (int k : {0, 1})
    for (TSysVertex* v : *c.Outlines[k])
      EXPECT_LT(std::fabs(VectorDot3f(VectorSub3f(v->Position(), c.PlanePoints[k]), c.PlaneNormals[k])), 1e-3);
}

}  // namespace

TEST(CastAutoRegistration, PlacesTheUpperCastOnTheLowerOne) {
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  TCastPair pair(casttest::kBevelled, casttest::kBevelled, PlacementError());
  TocCastAutoRegisterComponentA c;
  ExpectAligned(pair, c);
  EXPECT_EQ(c.ReferenceSideSign, 1);
  EXPECT_FALSE(TocCastAutoRegisterComponentA::Warning);
  EXPECT_EQ(sink.Count(), 0u);
  EXPECT_LT(Degrees(c.PlaneNormals[0], {1, 0, 0}), 0.1);
  EXPECT_LT(Degrees(c.PlaneNormals[1], {0.6f, 0, 0.8f}), 0.1);
  EXPECT_NEAR(c.ContactPoint.Y, 10, 0.01);
  EXPECT_GT(c.ContactNormal.Y, 0.99);
}

// The bevel is the largest plane but faces 53 degrees off +X: the back face
// is taken, without warning.
TEST(CastAutoRegistration, LargestPlaneFacingAwayGivesWayToTheBestFacing) {
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  TCastPair pair(casttest::kLargeBevel, casttest::kLargeBevel, PlacementError());
  TocCastAutoRegisterComponentA c;
  ExpectAligned(pair, c);
  EXPECT_LT(Degrees(c.PlaneNormals[0], {1, 0, 0}), 0.1);
  EXPECT_LT(Degrees(c.PlaneNormals[1], {0.6f, 0, 0.8f}), 0.1);
  EXPECT_FALSE(TocCastAutoRegisterComponentA::Warning);
  EXPECT_EQ(sink.Count(), 0u);
}

// Both faces lie 42 degrees off +X: the alignment still runs, then warns.
TEST(CastAutoRegistration, NoPlaneFacingPlusXWarnsAfterTheAlignment) {
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  TCastPair pair(casttest::kWedge, casttest::kWedge, PlacementError());
  TocCastAutoRegisterComponentA c;
  ExpectAligned(pair, c);
  EXPECT_TRUE(TocCastAutoRegisterComponentA::Warning);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), kWarningText);
  // A new component clears the shared flag.
  TocCastAutoRegisterComponentA next;
  EXPECT_FALSE(TocCastAutoRegisterComponentA::Warning);
}

TEST(CastAutoRegistration, MissingModelsFail) {
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  TSysModel m;
  casttest::AddPrism(m, casttest::kBevelled, 0, 10, 2);
  TocCastAutoRegisterComponentA noReference;
  noReference.OModel = &m;
  EXPECT_EQ(noReference.Execute(), -1);
  EXPECT_EQ(noReference.MessageText, "RefModel = nil");
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), "There is no reference model");
  TocCastAutoRegisterComponentA noOutput;
  noOutput.ReferenceModel = &m;
  EXPECT_EQ(noOutput.Execute(), -1);
  EXPECT_EQ(noOutput.MessageText, "OModel = nil");
  EXPECT_EQ(sink.Count(), 1u);
}

// Each failure raises its text and leaves the output as it was before the
// flip: a copy of the scan.
TEST(CastAutoRegistration, FailuresRaiseTheirTextAndRestoreTheOutput) {
  struct TCase {
    const char* Text;
    std::vector<casttest::TPoint2> Upper;
    TMatrix4x4f Error;
    bool LowerFails;
  };
  // Moved to Z < 0 after the flip, no vertex is a candidate.
  const TMatrix4x4f away = regtest::RigidTransform({0, 1, 0}, 0, {0, 0, -60});
  const TMatrix4x4f lifted = regtest::RigidTransform({0, 1, 0}, 0, {0, 8, 0});
  const TCase cases[] = {
      {"Cannot find the cast planes: there are no points in the reduced model", casttest::kBevelled, away, false},
      {"The side plane could not be found.", casttest::kBox, PlacementError(), false},
      // A back face too small for a plane (42 candidate points); not turned,
      // so that the long walls face no way along +X.
      {"No planes could be fitted to the cast", {{20, 1}, {20, 1.5f}, {-20, 1.5f}, {-20, 1}}, lifted, false},
      // The lower cast fails before the flip.
      {"The side plane could not be found.", casttest::kBox, PlacementError(), true},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Text);
    TCastPair pair(k.LowerFails ? casttest::kBox : casttest::kBevelled, k.Upper, k.Error);
    TSysModel output;
    TocCastAutoRegisterComponentA c;
    c.IModel = &pair.UpperScan;
    c.OModel = &output;
    c.ReferenceModel = &pair.Lower;
    try {
      c.Execute();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), k.Text);
    }
    EXPECT_FALSE(c.Done);
    EXPECT_EQ(casttest::MaxDeviation(dietest::Positions(output), dietest::Positions(pair.UpperScan)), 0);
    EXPECT_EQ(c.Backup != nullptr, !k.LowerFails);
  }
}

// A lower cast of back and side walls alone: no push ray meets it. The upper
// cast stays where the plane alignment put it, and the user is told.
TEST(CastAutoRegistration, NoContactPushesByNothingAndWarns) {
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  TCastPair pair(casttest::kBevelled, casttest::kBevelled, PlacementError());
  pair.Lower.Clear();
  casttest::AddPrism(pair.Lower, {{20, 0}, {20, 14}, {12, 20}}, 0, 10, 0.5f, /*caps=*/false);
  pair.Lower.RecalcNormals(nullptr, true, true);
  TSysModel output;
  TocCastAutoRegisterComponentA c;
  c.IModel = &pair.UpperScan;
  c.OModel = &output;
  c.ReferenceModel = &pair.Lower;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.ContactDistance, 100000);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_NE(sink.LastText().find("not pushed"), std::string::npos);
  // Planes aligned, 8 above the place it would have been pushed to.
  float low = 1e30f;
  for (TSysVertex* v : output.Vertices) low = std::min(low, v->Y);
  EXPECT_NEAR(low, 10 + 8 * std::cos(4 * regtest::kPi / 180), 1.0);
}

TEST(PlaneFitCast, SideSignKeepsTheSidePlanesOfThatXSide) {
  // Point patches: the back plane (the largest, facing (0.8, 0, 0.6)), a
  // side plane at X > 0 and one at X < 0 whose normal, turned away from the
  // origin, points to -X.
  auto patch = [](TSysModel& m, const TVector3f& origin, const TVector3f& normal, float size) {
    const TVector3f n = VectorNormalize3f(normal), up{0, 1, 0}, across = VectorCross3f(n, up);
    for (float a = 0; a <= size; a += 0.5f)
      for (float b = 0; b <= size; b += 0.5f)
        m.AddVertex(VectorAdd3f(origin, VectorAdd3f(VectorScale3f(up, a), VectorScale3f(across, b))));
  };
  struct TCase {
    int32_t S;
    bool WithPlusSide;
    int32_t Sign;  // 0: "The side plane could not be found."
  };
  const TCase cases[] = {{0, true, 1}, {1, true, 1}, {-1, true, -1}, {1, false, 0}, {-1, false, -1}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "S " << k.S << (k.WithPlusSide ? " with" : " without") << " the X > 0 side");
    TSysModel m;
    patch(m, {20, 0, 10}, {0.8f, 0, 0.6f}, 12);
    if (k.WithPlusSide) patch(m, {40, 0, -20}, {0.95f, 0, -0.31f}, 6);
    patch(m, {-15, 0, 40}, {0.3f, 0, -0.954f}, 8);
    TPlaneFitCast fit(&m, 0.4f);
    if (k.Sign == 0) {
      try {
        fit.FitPlanes(k.S);
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The side plane could not be found.");
      }
      continue;
    }
    fit.FitPlanes(k.S);
    ASSERT_NE(fit.BackPlane, nullptr);
    EXPECT_LT(Degrees(fit.BackPlane->Normal, {0.8f, 0, 0.6f}), 0.1);
    EXPECT_EQ(fit.SideSign(), k.Sign);
  }
}
