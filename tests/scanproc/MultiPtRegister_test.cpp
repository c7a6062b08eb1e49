// The three-pair pre-alignment (cross-checked with scipy's best rotation
// for the pairs) and the multi-point register feature with both fine
// methods.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "DieCastFixtures.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "registration/RegistrationFixtures.h"
#include "scanproc/features/OMultiPtRegisterFeatureUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurnStep = kPi / 1000;

using TPoints = std::array<TVector3f, 3>;

// The angle of the rotation A * B^T (3 x 3 parts).
double AngleBetween(const TMatrix4x4f& a, const TMatrix4x4f& b) {
  double trace = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) trace += double(a[i][k]) * b[i][k];
  return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0));
}

// The rigid motion that turns about the pairs' first direction after the
// shortest turn onto it: x -> D0 + Turn(Phi) A (x - I0), with the builders'
// own conventions (a turn is clockwise seen with the axis towards the
// viewer; A carries row vectors, so its transpose carries columns).
TMatrix4x4f Motion(const TPoints& in, const TVector3f& d0, const TVector3f& f1, double phi) {
  TMatrix4x4d a = RotationBetweenVectors4x4d(Vector3fTo3d(VectorSub3f(in[1], in[0])), Vector3fTo3d(f1));
  TMatrix4x4d at = IdentityMatrix4x4d;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) at[i][j] = a[j][i];
  TMatrix4x4d r = MatrixMultiply4x4d(AxisAngleMatrix4x4d(VectorNormalize3d(Vector3fTo3d(f1)), phi), at);
  const TVector3d t = VectorSub3d(Vector3fTo3d(d0), VectorRotate4x4d(Vector3fTo3d(in[0]), r));
  r[0].W = t.X;
  r[1].W = t.Y;
  r[2].W = t.Z;
  return Matrix4x4dTo4x4f(r);
}

TPoints Apply(const TMatrix4x4f& m, const TPoints& p) {
  return {PointTransform4x4f(p[0], m), PointTransform4x4f(p[1], m), PointTransform4x4f(p[2], m)};
}

// scipy's best rotation carrying the input pairs' directions onto the
// destination's.
TMatrix4x4f ScipyRotation(const TPoints& in, const TPoints& dest) {
  TTempDir dir;
  std::vector<double> numbers;
  for (const TPoints* p : {&in, &dest})
    for (const TVector3f& v : *p) numbers.insert(numbers.end(), {v.X, v.Y, v.Z});
  const std::vector<double> r = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
from scipy.spatial.transform import Rotation
p = np.array([num() for _ in range(18)]).reshape(6, 3)
a = np.array([p[4] - p[3], p[5] - p[3]])
b = np.array([p[1] - p[0], p[2] - p[0]])
R, _ = Rotation.align_vectors(a, b)
print(' '.join('%.17g' % x for x in R.as_matrix().reshape(-1)))
)",
                                                              numbers);
  TMatrix4x4f m = IdentityMatrix4x4f;
  if (r.size() != 9) return m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(r[static_cast<size_t>(3 * i + j)]);
  return m;
}

TEST(PointPairTransform, ExactPairsGiveTheMotionWithinOneTurnStep) {
  const TPoints in{TVector3f{1, 2, 3}, TVector3f{6, 1, 2}, TVector3f{2, 7, -1}};
  struct TCase {
    TVector3f F1;
    double Phi;
    bool InRange;
  } cases[] = {
      {{0.2f, 1, -0.4f}, 0.37 * kPi + 0.3 * kTurnStep, true},
      {{-1, 0.3f, 0.5f}, 0.91 * kPi, true},
      // The first directions already agree: only the turn about it is left.
      {{5, -1, -1}, 0.52 * kPi + 0.4 * kTurnStep, true},
      // More than half a revolution: the best turn within 0 .. pi is pi.
      {{0.2f, 1, -0.4f}, 1.3 * kPi, false},
  };
  for (const TCase& c : cases) {
    const TMatrix4x4f truth = Motion(in, {-4, 3, 8}, c.F1, c.Phi);
    const TPoints dest = Apply(truth, in);
    const TMatrix4x4f m = PointPairTransform(in, dest);
    if (c.InRange) {
      EXPECT_LE(AngleBetween(m, truth), kTurnStep) << c.Phi;
      EXPECT_LE(AngleBetween(m, ScipyRotation(in, dest)), kTurnStep) << c.Phi;
      // The translation puts the pairs' mean where it belongs.
      const TPoints moved = Apply(m, in);
      for (int k = 0; k < 3; ++k) EXPECT_LT(VectorLength3f(VectorSub3f(moved[k], dest[k])), 0.02);
    } else {
      EXPECT_LT(AngleBetween(m, Motion(in, {-4, 3, 8}, c.F1, kPi)), 1e-5);
      EXPECT_GT(AngleBetween(m, truth), 0.2 * kPi);
    }
  }
}

TEST(PointPairTransform, SixZeroPointsGiveTheIdentity) {
  const TMatrix4x4f m = PointPairTransform({}, {});
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], i == j ? 1.0f : 0.0f) << i << "," << j;
}

TEST(MultiPtRegister, PickSetsTheNearerPointOfTheCurrentPair) {
  TOMultiPtRegisterFeature f;
  const TVector3f in{1, 2, 3}, ref{4, 5, 6};
  f.ApplyPick(1, in, 10, ref, 10);  // a tie goes to the reference
  EXPECT_FALSE(f.PairComplete(1));
  EXPECT_EQ(f.DestPoints[1].X, 4);
  f.ApplyPick(1, in, 9, ref, 10);
  EXPECT_TRUE(f.PairComplete(1));
  EXPECT_EQ(f.InputPoints[1].X, 1);
  f.ApplyPick(2, in, 1e8f, ref, 1e8f);  // a miss changes nothing
  f.ApplyPick(3, in, 1, ref, 2);        // no such pair
  EXPECT_FALSE(f.PairComplete(2));
  EXPECT_FALSE(f.PairComplete(0));
}

// The bumpy sphere as the reference node, the input a copy moved far.
struct TSphereScene {
  TAssyForm Doc;
  TPModelFeature* Reference = nullptr;
  TSysModel Input, Output;
  std::vector<TVector3f> Place;
  TMatrix4x4f Truth;
  explicit TSphereScene(float degrees = 40) {
    Doc.InitFeatureTree();
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Reference");
    Reference = new TPModelFeature(&Doc);
    item->SetData(Reference);
    Reference->SetTreeItem(item);
    Reference->SetState(rsBuilt);
    regtest::MakeBumpySphere(*Reference->GetModel(), 40, 60);
    Input.Assign(*Reference->GetModel());
    Place = dietest::Positions(Input);
    Truth = regtest::RigidTransform({0.5f, -1, 0.3f}, degrees, {5, -3, 2});
    dietest::Move(Input, Truth);
  }
  // F reads the input into the output against the reference.
  bool Attach(TOMultiPtRegisterFeature& f) {
    f.SetInputModel(&Input);
    f.SetOutputModel(&Output);
    return f.SetDestinationFeature(Reference);
  }
};

// Three picks a little off the exact places, as a user makes them.
void PickThreePairs(TSphereScene& s, TOMultiPtRegisterFeature& f) {
  const std::vector<TVector3f> on = dietest::Positions(*s.Reference->GetModel());
  const size_t picks[3] = {10, on.size() / 2, on.size() - 30};
  for (int k = 0; k < 3; ++k) {
    f.DestPoints[k] = on[picks[k]];
    f.InputPoints[k] = VectorAdd3f(PointTransform4x4f(on[picks[k]], s.Truth), {0.2f, -0.1f, 0.15f});
  }
}

TEST(MultiPtRegister, PairsThenEitherFineMethodLand) {
  for (TRegistrationType type : {rtEwRegister, rtYmRegister}) {
    TSphereScene s;
    TOMultiPtRegisterFeature f;
    ASSERT_TRUE(s.Attach(f));
    f.RegisterType = type;
    f.SamplePercentage = 20;
    PickThreePairs(s, f);
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_LT(dietest::RmsBetween(dietest::Positions(s.Output), s.Place), 0.02) << "method " << int(type);
    // The kept transform is the whole move, input to output.
    TSysModel moved;
    moved.Assign(s.Input);
    dietest::Move(moved, f.LastTransform);
    EXPECT_LT(dietest::RmsBetween(dietest::Positions(moved), dietest::Positions(s.Output)), 1e-3) << int(type);
  }
}

// The mapping-object method refines the pairs' pre-alignment rather than
// starting again from the input: from a half turn away it lands only with
// the pairs.
TEST(MultiPtRegister, MappingMethodStartsFromThePairs) {
  for (const bool pairs : {true, false}) {
    TSphereScene s(150);
    TOMultiPtRegisterFeature f;
    ASSERT_TRUE(s.Attach(f));
    f.RegisterType = rtYmRegister;
    f.SamplePercentage = 20;
    if (pairs) PickThreePairs(s, f);
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    const double rms = dietest::RmsBetween(dietest::Positions(s.Output), s.Place);
    if (pairs)
      EXPECT_LT(rms, 0.02);
    else
      EXPECT_GT(rms, 1.0) << "the start decides the result";
  }
}

// A reference that the stereo-data method finds nothing on: its failure
// comes wrapped, the text right after the prefix.
TEST(MultiPtRegister, FailureIsWrapped) {
  TSphereScene s;
  s.Reference->GetModel()->Clear();
  s.Reference->GetModel()->AddVertex({0, 0, 0});
  TOMultiPtRegisterFeature f;
  ASSERT_TRUE(s.Attach(f));
  f.RegisterType = rtEwRegister;
  try {
    f.Rebuild();
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Register error:No points to register within the cut-off distance.");
  }
  EXPECT_FALSE(f.GetRebuildSucceeded());
}

TEST(MultiPtRegister, ClearedPointsGiveTheIdentityPreAlignment) {
  TSphereScene s;
  TOMultiPtRegisterFeature f;
  ASSERT_TRUE(s.Attach(f));
  f.DestPoints[1] = {1, 2, 3};
  f.ClearPoints();
  f.RegisterType = static_cast<TRegistrationType>(2);  // no fine method
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(AngleBetween(f.PreAlignment, IdentityMatrix4x4f), 0);
  EXPECT_EQ(dietest::RmsBetween(dietest::Positions(s.Output), dietest::Positions(s.Input)), 0);
}

}  // namespace
