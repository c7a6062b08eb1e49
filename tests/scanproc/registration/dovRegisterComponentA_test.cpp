#include "scanproc/registration/dovRegisterComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/ImpressionShape.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "scanproc/registration/EarReferenceFixtures.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "support/TempDir.h"

namespace {

using eartest::kOpenBands;
using eartest::kRings;
using eartest::kSegments;
using eartest::Place;
using eartest::ReferenceFrame;

// The reference ear (a left one) and the scans made from it, all written
// and read as the component reads them.
class TdovRegisterComponentATest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(VectorDot3f(VectorRotate4x4f({1, 0, 0}, ReferenceFrame()), {0.16f, -0.981f, 0.111f}), 0.99f);
    referenceFile = dir.File("reference.wrl");
    canalFile = dir.File("canal.stl");
    eartest::WriteReferences(referenceFile, canalFile);
  }

  // The reference's ring as read back, mirrored for a right ear.
  std::vector<TVector3f> ReferenceRing(bool mirrored) {
    TSysModel m;
    m.LoadFromFile(referenceFile, nullptr, 0, 100, false);
    if (mirrored) MirrorModelX(m);
    std::vector<TVector3f> points;
    for (TSysVertex* p : m.Splines->FindByName("Ring")->Points()) points.push_back(p->Position());
    return points;
  }

  void MakeScan(TSysModel& scan, bool mirrored) { eartest::MakeScan(scan, mirrored, pose); }

  void SetUpComponent(TdovRegisterComponentA& c, TSysModel& scan, TSysModel& output, bool mirrored) {
    c.IModel = &scan;
    output.Assign(scan);
    c.OModel = &output;
    c.OffsetReferenceModel = referenceFile;
    c.CanalReference = canalFile;
    c.Mirrored = mirrored;
    const eartest::TScanCut cut = eartest::ScanCut(mirrored, pose);
    c.ModelOrientation = VectorScale3f(cut.Axis, 3);
    c.CutPlaneNormal = cut.Axis;
    c.CutPlanePoint = cut.RimPoint;
  }

  TTempDir dir;
  std::string referenceFile, canalFile;
  const TMatrix4x4f pose = regtest::RigidTransform({0.2f, 0.5f, 1}, 8, {2, -1, 1});
};

TEST_F(TdovRegisterComponentATest, RegistersLeftAndRightEarsAndCarriesTheSplinesBack) {
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "right ear" : "left ear");
    TSysModel scan, output;
    MakeScan(scan, mirrored);
    TdovRegisterComponentA c;
    SetUpComponent(c, scan, output, mirrored);
    c.CanalAdjustment = true;
    const int32_t r = c.Execute();
    ASSERT_EQ(r, 0) << c.MessageText;
    EXPECT_TRUE(MatrixEquals4x4f(c.TotalMatrix(), MatrixMultiply4x4f(c.CanalMatrix, c.CoarseMatrix)));
    const regtest::TPoseError coarse = regtest::PoseError(c.CoarseMatrix, regtest::RigidInverse(pose));
    const regtest::TPoseError total = regtest::PoseError(c.TotalMatrix(), regtest::RigidInverse(pose));
    // Measured: the coarse stage 3.0 to 3.2 degrees and 0.25 mm off, the
    // canal stage exact (the canal is a part of the reference itself).
    EXPECT_LT(coarse.Degrees, 5);
    EXPECT_LT(total.Degrees, 1.5);
    EXPECT_LT(total.Shift, 0.5);
    // The reference's ring lands where the scan has it, snapped onto the
    // scan; the splines are hidden, and no position was given for the dot.
    ASSERT_EQ(c.SplineList->SplineCount, 2);
    const std::vector<TVector3f> ring = ReferenceRing(mirrored);
    const TSysSpline* placed = c.SplineList->FindByName("Ring");
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->PointCount, int32_t(ring.size()));
    size_t k = 0;
    for (TSysVertex* p : placed->Points())
      EXPECT_LT(VectorDistance3f(p->Position(), PointTransform4x4f(ring[k++], pose)), 0.5);
    for (const TSysSpline* s : *c.SplineList) EXPECT_FALSE(s->Visible);
    // The models are not moved.
    EXPECT_EQ(VectorDistance3f(output.Vertices.First->Position(), scan.Vertices.First->Position()), 0);
  }
}

TEST_F(TdovRegisterComponentATest, WithoutCanalStageTheCoarseResultStandsAndTheDotIsPlaced) {
  TSysModel scan, output;
  MakeScan(scan, false);
  TdovRegisterComponentA c;
  SetUpComponent(c, scan, output, false);
  c.CentreLineDotPosition = {1, 2, 3};
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_TRUE(MatrixEquals4x4f(c.CanalMatrix, IdentityMatrix4x4f));
  EXPECT_TRUE(MatrixEquals4x4f(c.TotalMatrix(), c.CoarseMatrix));
  // The distance fit at standard precision, of the scan closed flat at its
  // opening onto the open reference: about 3 degrees and 0.25 mm.
  EXPECT_LT(regtest::PoseError(c.CoarseMatrix, regtest::RigidInverse(pose)).Degrees, 5);
  const TSysSpline* dot = c.SplineList->FindByName("CenterLineDot");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(VectorDistance3f(dot->FirstPoint->Position(), {1, 2, 3}), 0);
  // Without a dot in the reference one is appended, hidden as the rest.
  TSysModel bare;
  benchscan::MakeImpression(bare, kRings, kSegments, true, kOpenBands);
  Place(bare, ReferenceFrame());
  c.OffsetReferenceModel = dir.File("bare.stl");
  bare.SaveToSTLFile(c.OffsetReferenceModel, nullptr);
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_EQ(c.SplineList->SplineCount, 1);
  EXPECT_EQ(c.SplineList->FirstSpline->Name, "CenterLineDot");
  EXPECT_EQ(c.SplineList->FirstSpline->PointCount, 1);
  EXPECT_FALSE(c.SplineList->FirstSpline->Visible);
}

TEST_F(TdovRegisterComponentATest, ResultsAndMessagesOfTheFailures) {
  TSysModel scan, output;
  MakeScan(scan, false);
  struct TCase {
    const char* Name;
    int32_t Result;
    std::string MessageStart;
  };
  const std::vector<TCase> cases = {
      {"no reference", -1, "No reference model has been supplied"},
      {"no orientation", -1, "No Model Orientation has been supplied"},
      {"no scan", -1, "Coarse registering failed with the message: "},
      {"no canal file", 1, "CanalAdjustment was selected but no corresponding reference model was chosen. "},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TdovRegisterComponentA c;
    SetUpComponent(c, scan, output, false);
    c.CanalAdjustment = true;
    const std::string name = t.Name;
    if (name == "no reference") c.OffsetReferenceModel.clear();
    if (name == "no orientation") c.ModelOrientation = {0, 0, 0};
    if (name == "no scan") c.IModel = nullptr;
    if (name == "no canal file") c.CanalReference.clear();
    EXPECT_EQ(c.Execute(), t.Result);
    EXPECT_EQ(c.MessageText.substr(0, t.MessageStart.size()), t.MessageStart) << c.MessageText;
    EXPECT_TRUE(MatrixEquals4x4f(c.CanalMatrix, IdentityMatrix4x4f));
    // Every one ends before the splines are placed.
    EXPECT_EQ(c.SplineList->SplineCount, 0);
  }
}

TEST_F(TdovRegisterComponentATest, AFailedCanalStageKeepsTheCoarseResultAndTheLastCanalMatrix) {
  TSysModel scan, output;
  MakeScan(scan, false);
  TdovRegisterComponentA c;
  SetUpComponent(c, scan, output, false);
  c.CanalAdjustment = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const TMatrix4x4f canalBefore = c.CanalMatrix;
  ASSERT_FALSE(MatrixEquals4x4f(canalBefore, IdentityMatrix4x4f));

  // A canal file that is a flat plate square to Z through the ear: every
  // pair has the same normal, nothing pins the fit in X or Y, and its
  // system of equations is singular.
  TSysModel plate;
  TVector3f centre{0, 0, 0};
  for (const TSysVertex* v : scan.Vertices) centre = VectorAdd3f(centre, v->Position());
  centre = VectorScale3f(centre, 1.0f / float(scan.Vertices.Count));
  auto corner = [&](float x, float y) { return plate.AddVertex(VectorAdd3f(centre, {x, y, 0})); };
  TSysVertex* a = corner(-30, -30);
  TSysVertex* b = corner(30, -30);
  TSysVertex* p = corner(30, 30);
  TSysVertex* d = corner(-30, 30);
  plate.AddFacet(a, b, p);
  plate.AddFacet(a, p, d);
  plate.RecalcNormals(nullptr, true, true);
  c.CanalReference = dir.File("plate.stl");
  plate.SaveToSTLFile(c.CanalReference, nullptr);

  EXPECT_EQ(c.Execute(), 0);
  // The message names the registration's own reason.
  const std::string prefix = "CanalAdjustment failed its operation with the message: ";
  ASSERT_EQ(c.MessageText.rfind(prefix, 0), 0u) << c.MessageText;
  ASSERT_GE(c.MessageText.size(), prefix.size() + 2);
  EXPECT_EQ(c.MessageText.substr(c.MessageText.size() - 2), ". ");
  EXPECT_GT(c.MessageText.size(), prefix.size() + 2) << "no reason given";
  EXPECT_TRUE(MatrixEquals4x4f(c.CanalMatrix, canalBefore));
  EXPECT_LT(regtest::PoseError(c.CoarseMatrix, regtest::RigidInverse(pose)).Degrees, 5);
  // The splines are still carried back, by the transforms the run holds.
  ASSERT_EQ(c.SplineList->SplineCount, 2);
  TMatrix4x4f back = c.TotalMatrix();
  MatrixInvert4x4f(back);
  const std::vector<TVector3f> ring = ReferenceRing(false);
  const TSysSpline* placed = c.SplineList->FindByName("Ring");
  ASSERT_NE(placed, nullptr);
  size_t k = 0;
  for (TSysVertex* q : placed->Points())
    EXPECT_LT(VectorDistance3f(q->Position(), PointTransform4x4f(ring[k++], back)), 0.5);
}

}  // namespace
