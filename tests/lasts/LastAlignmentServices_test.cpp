// The last system's services to the transform form: type 8 of the form's
// operation on the fixture last with a machine centre line gives the matrix
// ComputeLastAlignment gives for the same values; the automatic alignment,
// the default points and the landmark record.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "editing/OTransformOperationUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastAlignmentServicesUnit.h"
#include "lasts/LastCentreLineUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

struct TLastAlignmentServicesScope {
  TLastAlignmentServices& Services = RegisterLastAlignmentServices();
  ~TLastAlignmentServicesScope() { RegisterLastSystemServices(nullptr); }
};

void ExpectSameLastMatrix(const TMatrix4x4f& a, const TMatrix4x4f& b, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], 1e-6f) << what << " [" << r << "][" << c << "]";
}

}  // namespace

TEST(LastAlignmentServices, TypeEightOnAMachineLineGivesComputeLastAlignmentsMatrix) {
  TSysModel input, output;
  lastfix::MakeLast(input);
  ASSERT_TRUE(EnsureFeatherCurve(&input));
  TVector3f heel, toe, normal;
  FindMachineLine(&input, 4, heel, lastfix::kLastShoeSize, toe, normal);
  auto* line = new TSysSpline();
  line->Name = "machineCentreCrv";
  // Stored heel first: the form takes the end nearer the picked toe.
  line->AddPoint(heel);
  line->AddPoint(toe);
  input.Splines->Add(line);
  const TVector3f toePick = VectorAdd3f(toe, {-12, 0.5f, 0}), heelPick = VectorAdd3f(heel, {3, 1, 0});

  const TLastAlignmentServicesScope scope;
  TOTransformOperation op;
  op.TypeIndex = ttLastAlignment;
  op.LastAlignment.ShoeSize = lastfix::kLastShoeSize;
  op.LastAlignment.HeelAngle = 0.1f;
  TTransformRebuildInput in;
  in.Visible = true;
  in.AlignmentPicks = {toePick, heelPick};
  op.Run(output, &input, in);

  float spring = 1000, toeHeight = 15.0f / 5;
  TMatrix4x4f expected{};
  ComputeLastAlignment(&input, toePick, heelPick, 35.0f / 5, toeHeight, toe, heel, spring, 0.1f, lastfix::kLastShoeSize,
                       expected);
  ExpectSameLastMatrix(op.CurrentMatrix, expected, "the service's matrix");
  EXPECT_EQ(op.LastAlignment.LastAngle, spring) << "the angle found is kept";
  EXPECT_FLOAT_EQ(op.LastAlignment.ToeSpringMM, 15);
  // The output is the last moved by it.
  EXPECT_NEAR(VectorDistance3f(output.Vertices.First->Position(),
                               PointTransform4x4f(input.Vertices.First->Position(), expected)),
              0, 1e-4f);

  in.AlignmentPicks.pop_back();
  op.Run(output, &input, in);
  ExpectSameLastMatrix(op.CurrentMatrix, IdentityMatrix4x4f, "one point");
}

TEST(LastAlignmentServices, AutomaticAlignmentDefaultPointsAndLandmarks) {
  TSysModel last;
  lastfix::MakeLast(last);
  const TLastAlignmentServicesScope scope;
  TLastDefaultPoints p;
  ASSERT_TRUE(scope.Services.DefaultAlignmentPoints(last, p));
  // The fixture's heel lies at the smaller X, its top opening over the heel.
  EXPECT_GT(p.F1.X, p.F2.X) << "F1 is the toe end";
  EXPECT_LT(VectorDistance3f(p.T1, p.F2), VectorDistance3f(p.T2, p.F2));
  lastfix::DropCurve(last, "inTopCrv");
  EXPECT_FALSE(scope.Services.DefaultAlignmentPoints(last, p));

  TSysModel joined;
  lastfix::MakeLast(joined);
  ASSERT_TRUE(EnsureFeatherCurve(&joined));
  TMatrix4x4f frame{};
  MachineCentreFrame(&joined, frame, 40);
  ExpectSameLastMatrix(scope.Services.AutomaticLastAlignment(joined, 40), frame, "the machine centre frame");

  const std::array<TVector3f, 6> marks = {TVector3f{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
  scope.Services.RecordLandmarks("Model", marks);
  EXPECT_TRUE(scope.Services.LastLandmarkRecord().Recorded);
  EXPECT_EQ(scope.Services.LastLandmarkRecord().ParentText, "Model");
  EXPECT_EQ(scope.Services.LastLandmarkRecord().Landmarks[5].X, 6);
}
