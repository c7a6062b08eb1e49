/*
 * Checks registration of ear-impression models by moving a copy of a synthetic reference by a
 * known transform and comparing the matrix found with the inverse of that transform. Whole runs go
 * through Execute, often by way of Register, which sets up a fresh component for each call. Other
 * tests drive the inner steps themselves, in an order that matters: FillRBFModel samples the
 * reference into a distance field, Build fits the field, and only then can a
 * TijRegistrationCriterion measure points against it. The random generators start from fixed
 * seeds, so every run of the tests meets the same poses and points.
 */
#include "scanproc/registration/ijRegisterComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>

#include "bench/ImpressionShape.h"
#include "foundation/math/ijRBFModelUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Gauge.h"
#include "platform/Rounding.h"
#include "scanproc/registration/RegistrationFixtures.h"

namespace {

using regtest::kPi;

// The spin about X is applied first and leaves that axis in place. The tilt then turns about a
// direction in the YZ plane, square to X, so the axis leans by exactly the tilt drawn, whatever
// the spin.
TMatrix4x4f RandomPoseUnderTilt(std::mt19937& rng, double maxTilt) {
  std::uniform_real_distribution<double> unit(0, 1);
  // The impression's axis (X) tilts by less than maxTilt; any spin about it.
  const double tilt = maxTilt * unit(rng), spin = 360 * unit(rng), dir = 2 * kPi * unit(rng);
  TMatrix4x4f q =
      MatrixMultiply4x4f(regtest::RigidTransform({0, float(std::cos(dir)), float(std::sin(dir))}, tilt, {0, 0, 0}),
                         regtest::RigidTransform({1, 0, 0}, spin, {0, 0, 0}));
  // Each shift lies between -3 and 3. The draws are sequenced one after another, here and above,
  // so a given seed always yields the same pose.
  q[0].W = float(6 * unit(rng) - 3), q[1].W = float(6 * unit(rng) - 3), q[2].W = float(6 * unit(rng) - 3);
  return q;
}

// Holds copies of the results, because the component that produced them ends with the call to
// Register.
struct TRun {
  int32_t Result;
  TMatrix4x4f Matrix;
  float StdError;
  std::string Message;
};

TRun Register(TSysModel* input, TSysModel* reference, float maxTilt = 35, bool highPrecision = true,
              TRegisterTransformType type = trtRBFStandard, TSysModel* output = nullptr) {
  // Stands in as output when the caller wants none, since a run without an output model fails. It
  // is declared before the component and so outlives the pointer held there.
  TSysModel own;
  TijRegisterComponentA c;
  c.IModel = input;
  c.OModel = output ? output : &own;
  c.ReferenceModel = reference;
  c.MaxTilt = maxTilt;
  c.HighPrecision = highPrecision;
  c.TransformType = type;
  const int32_t r = c.Execute();
  return {r, c.Matrix, c.GetStdError(), c.MessageText};
}

// The dot product of columns i and j must be 1 when i equals j and 0 otherwise, which rules out
// scale and shear. The bottom row is compared exactly, as a rigid transform has no business
// changing it.
bool IsRigid(const TMatrix4x4f& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double d = double(m[0][i]) * m[0][j] + double(m[1][i]) * m[1][j] + double(m[2][i]) * m[2][j];
      if (std::fabs(d - (i == j ? 1 : 0)) > 1e-5) return false;
    }
  return m[3].X == 0 && m[3].Y == 0 && m[3].Z == 0 && m[3].W == 1;
}

// The distance field fits the reference only to about 0.1 mm at the
// component's high-precision settings (0.3 with standard precision), and
// the registration is as good as the field: on noise-free copies the poses
// came within 0.22 to 0.57 degrees and 0.07 to 0.12 mm of the truth.
constexpr double kDegrees = 0.75, kShift = 0.15;

TEST(TijRegisterComponentA, RecoversRandomPosesUnderTheTiltLimit) {
  TSysModel reference;
  benchscan::MakeImpression(reference);
  std::mt19937 rng(11);
  for (int k = 0; k < 20; ++k) {
    // Drawing below 34 under a limit of 35 keeps the true pose acceptable even when the result is
    // off by the permitted 0.75 degrees.
    const TMatrix4x4f pose = RandomPoseUnderTilt(rng, 34);
    SCOPED_TRACE(k);
    TSysModel moved, output;
    moved.Assign(reference);
    regtest::MoveWithNoise(moved, pose, 0);
    const TRun run = Register(&moved, &reference, 35, true, trtRBFStandard, &output);
    ASSERT_EQ(run.Result, 0) << run.Message;
    // The run maps the moved copy back onto the reference, so the truth to compare with is the
    // inverse of the pose. Its tilt is the same as the pose's own.
    const regtest::TPoseError e = regtest::PoseError(run.Matrix, regtest::RigidInverse(pose));
    EXPECT_LT(e.Degrees, kDegrees);
    EXPECT_LT(e.Shift, kShift);
    EXPECT_TRUE(IsRigid(run.Matrix));
    // The output is the input's copy, unmoved.
    EXPECT_EQ(output.Vertices.First->Position().X, moved.Vertices.First->Position().X);
  }
}

TEST(TijRegisterComponentA, StandardPrecisionFindsThePoseMoreCoarselyAndReportsProgress) {
  TSysModel reference, moved;
  benchscan::MakeImpression(reference);
  moved.Assign(reference);
  std::mt19937 rng(5);
  const TMatrix4x4f pose = RandomPoseUnderTilt(rng, 30);
  regtest::MoveWithNoise(moved, pose, 0);
  TSysModel output;
  TGauge gauge;
  TijRegisterComponentA c;
  c.IModel = &moved;
  c.OModel = &output;
  c.ReferenceModel = &reference;
  c.MaxTilt = 35;
  c.ProgressGauge = &gauge;
  // A range that does not start at 0 shows that progress is scaled into the caller's share: 80
  // percent of the 50 between 10 and 60 is 40, which added to 10 gives the 50 expected below.
  c.ProgressStart = 10;
  c.ProgressEnd = 60;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const regtest::TPoseError e = regtest::PoseError(c.Matrix, regtest::RigidInverse(pose));
  EXPECT_LT(e.Degrees, 4.0);
  EXPECT_LT(e.Shift, 0.6);
  // The rigid kinds end their share of the gauge at 80 percent.
  EXPECT_EQ(gauge.GetProgress(), 50);
}

TEST(TijRegisterComponentA, TwoRunsGiveTheSameMatrix) {
  TSysModel reference, moved;
  benchscan::MakeImpression(reference);
  moved.Assign(reference);
  std::mt19937 rng(3);
  regtest::MoveWithNoise(moved, RandomPoseUnderTilt(rng, 30), 0.02);
  const TRun a = Register(&moved, &reference, 35, false), b = Register(&moved, &reference, 35, false);
  ASSERT_EQ(a.Result, 0);
  ASSERT_EQ(b.Result, 0);
  // Compared byte by byte rather than within a tolerance, so any state carried from one run into
  // the next would show.
  EXPECT_EQ(std::memcmp(&a.Matrix, &b.Matrix, sizeof a.Matrix), 0);
  // The field's constraint points repeat too (the generator restarts).
  TijRegisterComponentA c;
  c.ReferenceModel = &reference;
  TijRBFModel f1, f2;
  c.FillRBFModel(f1);
  c.FillRBFModel(f2);
  ASSERT_EQ(f1.DataPoints.size(), f2.DataPoints.size());
  size_t offSurface = 0;
  for (size_t i = 0; i < f1.DataPoints.size(); ++i) {
    EXPECT_EQ(f1.DataPoints[i]->Value, f2.DataPoints[i]->Value);
    // Points on the surface carry the value 0, so a value other than 0 marks one of the points set
    // off along a normal.
    offSurface += f1.DataPoints[i]->Value != 0;
  }
  // One pair at every (vertex count / 70)-th vertex of a closed model.
  const size_t step = size_t(std::nearbyint(reference.Vertices.Count / 70.0));
  // Counts the multiples of step from 0 to the last vertex index, two points for each. With 701
  // vertices the step is 10, giving 700 / 10 + 1 = 71 pairs or 142 points.
  EXPECT_EQ(offSurface, 2 * ((size_t(reference.Vertices.Count) - 1) / step + 1));
}

TEST(TijRegisterComponentA, TheTiltLimitDiscardsStartsAndResults) {
  TSysModel reference, turned;
  benchscan::MakeImpression(reference);
  turned.Assign(reference);
  // The impression's axis turned by 90 degrees.
  const TMatrix4x4f pose = regtest::RigidTransform({0, 0, 1}, 90, {0, 0, 0});
  regtest::MoveWithNoise(turned, pose, 0);
  TijRegisterComponentA c;
  c.ReferenceModel = &reference;
  // Turns by -90 degrees about Z, which undoes the pose. The tilt has no sign, so 90 is expected.
  const TParameterVector quarter = {0, 0, -kPi / 2, 0, 0, 0};
  EXPECT_NEAR(c.TiltAngle(quarter), 90, 1e-4);

  // Free, the pose is found; under 35 degrees it cannot be, and no
  // accepted result tilts that far.
  const TRun free = Register(&turned, &reference, 180);
  ASSERT_EQ(free.Result, 0);
  EXPECT_LT(regtest::PoseError(free.Matrix, regtest::RigidInverse(pose)).Degrees, kDegrees);
  // The limit does not make the run fail: it still returns 0 with another pose. A result tilted
  // under 35 degrees is at least 55 away from a truth tilted by 90, so the bound of 20 below is
  // passed with room to spare.
  const TRun limited = Register(&turned, &reference, 35);
  ASSERT_EQ(limited.Result, 0);
  EXPECT_GT(regtest::PoseError(limited.Matrix, regtest::RigidInverse(pose)).Degrees, 20);
}

TEST(TijRegisterComponentA, WithoutAnAcceptedStartTheSearchAnswersZeros) {
  TSysModel reference;
  benchscan::MakeImpression(reference, 20, 24);
  TijRBFModel field;
  TijRegisterComponentA c;
  c.ReferenceModel = &reference;
  c.FillRBFModel(field);
  field.Build();
  TijRegistrationCriterion criterion;
  criterion.RBFModel = &field;
  for (TSysVertex* v : reference.Vertices) criterion.AddPoint(v->Position());
  criterion.ThinPoints(50, 5.0f);
  // With a limit of 0 no start is accepted, and the answer is six plain zeros: the offset {1, 2,
  // 3} handed in must not appear in it.
  c.MaxTilt = 0;
  EXPECT_EQ(c.GlobalSearch(criterion, 9, {1, 2, 3}), TParameterVector(6, 0.0));
  // Any accepted start carries the centroid offset.
  c.MaxTilt = 35;
  const TParameterVector p = c.GlobalSearch(criterion, 9, {1, 2, 3});
  EXPECT_LT(c.TiltAngle(p), 35);
  EXPECT_NEAR(p[3], 0, 0.5);
}

TEST(TijRegisterComponentA, TiltAngle) {
  struct TCase {
    TVector3f ModelAxis, ReferenceAxis;
    // Three turns about X, Y and Z in radians, then the shift. The first case has a shift only and
    // expects 0, since a shift does not tilt an axis.
    TParameterVector Params;
    double Degrees;
  };
  const TCase cases[] = {
      {{1, 0, 0}, {1, 0, 0}, {0, 0, 0, 5, 5, 5}, 0},
      {{2, 0, 0}, {0, 3, 0}, {0, 0, 0, 0, 0, 0}, 90},
      // Rz turns X into Y; Rx then Y into Z.
      {{1, 0, 0}, {0, 0, 1}, {kPi / 2, 0, kPi / 2, 0, 0, 0}, 0},
      {{0, 0, 1}, {0, 0, 1}, {0, kPi / 4, 0, 0, 0, 0}, 45},
      {{1, 0, 0}, {-1, 0, 0}, {0, 0, 0, 0, 0, 0}, 180},
      // No axis, no limit.
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0, 0, 0, 0}, 0},
  };
  for (const TCase& t : cases) {
    TijRegisterComponentA c;
    c.ModelAxis = t.ModelAxis;
    c.ReferenceAxis = t.ReferenceAxis;
    EXPECT_NEAR(c.TiltAngle(t.Params), t.Degrees, 2e-3);
  }
}

TEST(TijRegisterComponentA, ScaleAndWarpRecoverAScaleOtherKindsStayRigid) {
  TSysModel reference, small;
  benchscan::MakeImpression(reference);
  small.Assign(reference);
  TMatrix4x4f shrink = IdentityMatrix4x4f;
  // The copy is shrunk by 1.05, so the matrix that brings it back must enlarge by 1.05. The corner
  // element stays 1, or the transform would no longer be affine.
  shrink[0].X = shrink[1].Y = shrink[2].Z = float(1 / 1.05);
  regtest::MoveWithNoise(small, shrink, 0);
  for (const TRegisterTransformType type : {trtRBFScale, trtRBFWarp}) {
    SCOPED_TRACE(int(type));
    const TRun run = Register(&small, &reference, 35, true, type);
    ASSERT_EQ(run.Result, 0) << run.Message;
    // The volume's scale; the field's unevenness shows in the single axes.
    TMatrix3x3f m3;
    // Takes the upper left block without the shift. Its determinant is the change in volume, and
    // the cube root of that is the mean scale, held to 0.2 percent, while single axes may be off
    // by 0.02.
    for (int i = 0; i < 3; ++i) m3[i] = {run.Matrix[i].X, run.Matrix[i].Y, run.Matrix[i].Z};
    EXPECT_NEAR(std::cbrt(MatrixDeterminant3x3f(m3)), 1.05, 1.05 * 0.002);
    for (int axis = 0; axis < 3; ++axis) {
      const double len = std::sqrt(double(run.Matrix[0][axis]) * run.Matrix[0][axis] +
                                   double(run.Matrix[1][axis]) * run.Matrix[1][axis] +
                                   double(run.Matrix[2][axis]) * run.Matrix[2][axis]);
      EXPECT_NEAR(len, 1.05, 0.02);
    }
  }
  // These kinds have no scale to give, so the misfit in size must remain in the residuals and not
  // leak into the matrix. Standard precision is enough, as only the form of the matrix is checked.
  for (const TRegisterTransformType type : {trtPointMatch, trtRBFStandard, trtICP}) {
    SCOPED_TRACE(int(type));
    const TRun run = Register(&small, &reference, 35, false, type);
    ASSERT_EQ(run.Result, 0);
    EXPECT_TRUE(IsRigid(run.Matrix));
  }
}

TEST(TijRegisterComponentA, FailuresLeaveTheIdentity) {
  TSysModel reference, input, empty, cloud;
  benchscan::MakeImpression(reference, 12, 16);
  input.Assign(reference);
  cloud.AddVertex({0, 0, 0});
  cloud.AddVertex({1, 0, 0});
  cloud.AddVertex({0, 1, 0});
  struct TCase {
    TSysModel *Input, *Reference;
    bool Output;
    const char* Message;  // nil: any text
  };
  const TCase cases[] = {
      {&input, nullptr, true, "input Model = nil"},
      {nullptr, &reference, true, "input Model = nil"},
      {&input, &reference, false, "input Model = nil"},
      {&empty, &reference, true, "IModel is empty"},
      // A reference without facets gives no distance field to fit.
      {&input, &cloud, true, nullptr},
  };
  for (const TCase& t : cases) {
    TSysModel output;
    TijRegisterComponentA c;
    c.IModel = t.Input;
    c.OModel = t.Output ? &output : nullptr;
    c.ReferenceModel = t.Reference;
    // Spoils the matrix beforehand, so that finding the identity afterwards proves that the
    // failing run reset it.
    c.Matrix[0].W = 7;
    EXPECT_EQ(c.Execute(), -1);
    if (t.Message)
      EXPECT_EQ(c.MessageText, t.Message);
    else
      EXPECT_FALSE(c.MessageText.empty());
    EXPECT_EQ(std::memcmp(&c.Matrix, &IdentityMatrix4x4f, sizeof c.Matrix), 0);
  }
}

TEST(TijRegisterComponentA, TheReferenceKeepsItsFlagsAndLinks) {
  // An open cup: its rim facets are marked while the field is built.
  TSysModel reference, moved;
  benchscan::MakeImpression(reference, 40, 48, true);
  moved.Assign(reference);
  regtest::MoveWithNoise(moved, regtest::RigidTransform({1, 1, 0}, 4, {0.5f, 0, 0}), 0);
  // The reference belongs to the caller and may be used again, so the state of its links is noted
  // here and must be the same after the run.
  const bool linked = reference.LinksBuilt;
  const TRun run = Register(&moved, &reference, 180, false);
  ASSERT_EQ(run.Result, 0) << run.Message;
  EXPECT_EQ(reference.LinksBuilt, linked);
  for (const TSysFacet* f : reference.Facets) ASSERT_EQ(f->Flags & 0x40u, 0u);
  for (const TSysVertex* v : reference.Vertices) ASSERT_EQ(v->Flags & 0x40u, 0u);
}

TEST(TijRegisterComponentA, TheFieldsPointsAreThoseOfTheFacetGrid) {
  // The field's points against a facet grid's nearest facets and the
  // boundary marking of the whole reference: an open cup, whose rim and
  // convex corners give ties among equally near facets, and a closed body.
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "open cup" : "closed body");
    TSysModel reference;
    benchscan::MakeImpression(reference, open ? 40 : 52, open ? 48 : 60, open);
    TijRBFModel field;
    TijRegisterComponentA c;
    c.ReferenceModel = &reference;
    c.FillRBFModel(field);

    // Only after FillRBFModel has finished may the test build links and set marks on the
    // reference, so that the component works on an untouched model. The marking, the facet counts
    // and the normals below all rely on these links.
    reference.BuildVertexFacetLinks(true);
    reference.MarkBoundaryVertices(0x40);
    TSearch3D grid;
    grid.BuildForFacets(reference, false, nullptr, 0, 0);
    std::vector<std::array<float, 4>> expected;
    // The sequence must match the component's draw for draw. The 32-bit product wraps by design:
    // from 0 the seeds run 1, 134775814 and so on, giving values from 0 up to but not including 1.
    uint32_t seed = 0;
    auto random = [&] {
      seed = seed * 134775813u + 1u;
      return double(seed) / 4294967296.0;
    };
    // Halves go to the even neighbour: 175 vertices give 2.5 and so a step of 2. The lower bound
    // of 1 keeps the remainder below from dividing by 0 on small models.
    const int64_t step = std::max<int64_t>(1, RoundHalfEven(reference.Vertices.Count / 70.0));
    int64_t count = 0, offSurface = 0;
    for (TSysVertex* v : reference.Vertices) {
      if (FacetCountOf(v) > 0) {
        expected.push_back({v->X, v->Y, v->Z, 0});
        if (count % step == 0) {
          TVector3f n;
          EstimateVertexNormal(v, true, n);
          // The outer offset is drawn before the inner one, and both are drawn even if their
          // points are dropped later. Otherwise all following draws would shift.
          const double outer = 10 * random(), inner = -5 * random();
          for (const double r : {outer, inner}) {
            const TVector3f q = VectorAdd3f(v->Position(), VectorScale3f(n, float(r)));
            TSysFacet* f = nullptr;
            // The search argument stays at least 0.5 above the size of the offset: 2.5 rounds to 2
            // and gives 3. The starting vertex itself lies that offset away, so a facet must be
            // found.
            const float d = grid.FindClosestFacet(q, int32_t(RoundHalfEven(std::fabs(r))) + 1, f);
            ASSERT_NE(f, nullptr);
            // A point is left out as soon as one corner of its nearest facet is on the rim, so a
            // pair may lose one point or both.
            if (((f->Vertex[0]->Flags | f->Vertex[1]->Flags | f->Vertex[2]->Flags) & 0x40u) == 0)
              expected.push_back({q.X, q.Y, q.Z, std::fabs(d)}), ++offSurface;
          }
        }
      }
      // Counts vertices without facets too, so the step runs over positions in the vertex list and
      // not over the points taken.
      ++count;
    }
    EXPECT_GT(offSurface, 100);
    ASSERT_EQ(field.DataPoints.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const TijRBFDataPoint& d = *field.DataPoints[i];
      ASSERT_EQ((std::array<float, 4>{d.X, d.Y, d.Z, d.Value}), expected[i]) << i;
    }
    reference.FreeVertexFacetLinks();
  }
}

// ---- The criterion

TEST(TijRegistrationCriterion, DerivativesMatchDifferences) {
  TSysModel reference;
  benchscan::MakeImpression(reference, 16, 20);
  TijRegisterComponentA c;
  c.ReferenceModel = &reference;
  TijRBFModel field;
  c.FillRBFModel(field);
  // Both settings have to be in place before Build, which fits the field with them.
  field.MinCentreSpacing = 3.0f;
  field.Smoothing = 0.4f;
  field.Build();
  TijRegistrationCriterion criterion;
  criterion.RBFModel = &field;
  int k = 0;
  for (TSysVertex* v : reference.Vertices)
    if (k++ % 7 == 0) criterion.AddPoint(VectorAdd3f(v->Position(), {0.7f, -0.4f, 0.3f}));
  const TParameterVector rigid = {0.1, -0.2, 0.3, 0.5, -0.3, 0.2};
  // The same motion written as the top three rows of its matrix, row by row: element 7 is row 1,
  // column 3, the shift in Y. The length of the vector, 6 or 12, tells the criterion which form it
  // gets.
  TParameterVector affine(12);
  const TMatrix4x4f m = TijRegistrationCriterion::ParamsToMatrix(rigid);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 4; ++col) affine[size_t(r * 4 + col)] = m[r][col];
  for (const TParameterVector& params : {rigid, affine}) {
    SCOPED_TRACE(params.size());
    const size_t n = size_t(criterion.PointCount());
    TResiduals r(n), rPlus(n), rMinus(n);
    TdResid_da d(n, std::vector<double>(params.size()));
    criterion.ComputeResidualsAndDerivatives(params, r, d);
    TResiduals plain(n);
    criterion.ComputeResiduals(params, plain);
    // Exact equality: computing the derivatives as well must not change a residual in its last
    // bit.
    EXPECT_EQ(plain, r);
    for (size_t j = 0; j < params.size(); ++j) {
      const double h = 1e-3;
      TParameterVector up = params, down = params;
      // Steps to either side cancel the error of first order, so the quotient over 2h can be held
      // to about 2 percent of the analytic value.
      up[j] += h, down[j] -= h;
      criterion.ComputeResiduals(up, rPlus);
      criterion.ComputeResiduals(down, rMinus);
      for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR(d[i][j], (rPlus[i] - rMinus[i]) / (2 * h), 0.02 + 0.02 * std::fabs(d[i][j])) << j << " " << i;
    }
  }
  // A clamped residual has no slope.
  criterion.ClampValue = 1e-6f;
  TResiduals r(size_t(criterion.PointCount()));
  TdResid_da d(r.size(), std::vector<double>(6));
  criterion.ComputeResidualsAndDerivatives(rigid, r, d);
  for (size_t i = 0; i < r.size(); ++i) {
    // The limit is a float, so the expected value is that float widened to double. The double 1e-6
    // is a slightly different number.
    EXPECT_EQ(std::fabs(r[i]), double(1e-6f));
    EXPECT_EQ(d[i], std::vector<double>(6, 0.0));
  }
  // Three values match neither the rigid nor the affine form.
  EXPECT_THROW(TijRegistrationCriterion::ParamsToMatrix({1, 2, 3}), EInvalidArgument);
}

// Thinning works in two steps: spacing first, then an even choice if more than MaxCount points are
// left. For 8 out of 20 the indices are 0, 2, 5, 8, 10, 12, 15 and 18, hence X = 0, 10, 25 and so
// on.
TEST(TijRegistrationCriterion, ThinPointsKeepsSpacedPointsAndSpreadsTheChoice) {
  struct TCase {
    int32_t MaxCount;
    std::vector<float> Expected;  // X of the points kept
  };
  // 100 points 1 apart: spacing 5 keeps X = 0, 5, ..., 95 (20 points).
  std::vector<float> all;
  for (int i = 0; i < 20; ++i) all.push_back(float(5 * i));
  const TCase cases[] = {
      {50, all},
      {20, all},
      // Indices round(2.5 j) with halves to even, never past the last.
      {8, {0, 10, 25, 40, 50, 60, 75, 90}},
      {1, {0}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.MaxCount);
    TijRegistrationCriterion c;
    for (int i = 0; i < 100; ++i) c.AddPoint({float(i), 0, 0});
    c.ThinPoints(t.MaxCount, 5.0f);
    ASSERT_EQ(c.PointCount(), int32_t(t.Expected.size()));
    // The count and the sigmas must shrink together with the points, since the fit pairs them by
    // index.
    EXPECT_EQ(c.DataCount, c.PointCount());
    EXPECT_EQ(c.Sigma.size(), size_t(c.PointCount()));
    for (size_t i = 0; i < t.Expected.size(); ++i) EXPECT_EQ(c.Points[i].X, t.Expected[i]);
  }
  // In three dimensions no two kept points are nearer than the spacing.
  TijRegistrationCriterion c;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(-20, 20);
  for (int i = 0; i < 3000; ++i) c.AddPoint({u(rng), u(rng), u(rng)});
  // The cap lies far above the 3000 points added, so the spacing alone decides what is kept.
  c.ThinPoints(100000, 4.0f);
  for (int i = 0; i < c.PointCount(); ++i)
    for (int j = i + 1; j < c.PointCount(); ++j)
      ASSERT_GE(VectorDistance3f(c.Points[size_t(i)], c.Points[size_t(j)]), 4.0f);
  // Without a lower bound, a thinning that dropped nearly everything would pass the distance check
  // too.
  EXPECT_GT(c.PointCount(), 200);
  // Points of a damaged model, far out or not finite, are kept like others.
  TijRegistrationCriterion damaged;
  for (const TVector3f& p : std::initializer_list<TVector3f>{
           {0, 0, 0}, {std::nanf(""), 0, 0}, {1e30f, -1e30f, 0}, {std::numeric_limits<float>::infinity(), 0, 0}})
    damaged.AddPoint(p);
  // Distances to the NaN point are NaN and compare false with any spacing, and the others are far
  // apart, so all four must remain.
  damaged.ThinPoints(50, 5.0f);
  EXPECT_EQ(damaged.PointCount(), 4);
}

}  // namespace
