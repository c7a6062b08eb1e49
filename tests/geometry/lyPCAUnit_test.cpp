// The Jacobi solver, principal axes, plane and axis fits and axis frames,
// checked against numpy.linalg.eigh and numpy.cov of Debian's python3.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "geometry/lyPCAUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/voSysCoreListsUnit.h"
#include "support/PythonCheck.h"

namespace {

// Vertices owned by a list, with a pointer list over them.
struct TPCAPoints {
  // Members are destroyed in reverse order, so the two pointer lists go before the vertices they
  // refer to.
  TSysVertexList Owner;
  TList List;
  TSysVertexCoreList Core;
  // The same vertex enters every list, so functions taking either list type see the same points in
  // the same order.
  void Add(const TVector3f& p) {
    TSysVertex* v = Owner.Add(p);
    List.Add(v);
    Core.Add(v);
  }
};

// Shifts a 0-based 3 x 3 matrix to indices 1 to 3, the numbering qeJacobi works with; row 0 and
// column 0 stay zero.
TMatrix4x4f Symmetric(const double (&m)[3][3]) {
  TMatrix4x4f a{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r + 1][c + 1] = static_cast<float>(m[r][c]);
  return a;
}

// An eigenvector is fixed only up to its sign. For unit vectors an absolute dot product of 1
// therefore means the same axis.
double AbsDot(const TVector3f& a, const TVector3f& b) { return std::fabs(double(VectorDot3f(a, b))); }

TEST(Jacobi, DiagonalReturnsAtOnce) {
  TMatrix4x4f v{};
  float d[4] = {};
  // Starts at -1 so that the 0 expected below must have been written by the solver.
  int32_t nrot = -1;
  qeJacobi(Symmetric({{4, 0, 0}, {0, -2, 0}, {0, 0, 7}}), 3, d, v, nrot);
  EXPECT_EQ(nrot, 0);
  // The eigenvalues stay in column order, here 4, -2, 7. The solver does not sort, so callers that
  // need an order must sort for themselves.
  EXPECT_EQ(d[1], 4);
  EXPECT_EQ(d[2], -2);
  EXPECT_EQ(d[3], 7);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(v[r][c], r == c ? 1 : 0);
}

TEST(Jacobi, RepeatedEigenvalueGivesOrthonormalVectors) {
  // The upper block (2 1; 1 2) has eigenvalues 1 and 3, and the Z entry adds a second 3.
  const TMatrix4x4f a = Symmetric({{2, 1, 0}, {1, 2, 0}, {0, 0, 3}});
  TMatrix4x4f v{};
  float d[4] = {};
  int32_t nrot;
  qeJacobi(a, 3, d, v, nrot);
  std::vector<float> values = {d[1], d[2], d[3]};
  std::sort(values.begin(), values.end());
  EXPECT_NEAR(values[0], 1, 1e-6);
  EXPECT_NEAR(values[1], 3, 1e-6);
  EXPECT_NEAR(values[2], 3, 1e-6);
  // With 3 occurring twice, any perpendicular pair in its plane is a correct answer. The test
  // therefore checks the properties of the vectors, not fixed directions.
  for (int i = 1; i <= 3; ++i) {
    // Eigenvectors are the columns of v, so the first index runs while i stays.
    const TVector3f ci{v[1][i], v[2][i], v[3][i]};
    // A c = d c for every column.
    for (int r = 1; r <= 3; ++r) EXPECT_NEAR(a[r][1] * ci.X + a[r][2] * ci.Y + a[r][3] * ci.Z, d[i] * ci[r - 1], 1e-6);
    for (int j = 1; j <= 3; ++j) {
      const TVector3f cj{v[1][j], v[2][j], v[3][j]};
      EXPECT_NEAR(VectorDot3f(ci, cj), i == j ? 1 : 0, 1e-6);
    }
  }
}

TEST(Jacobi, RefusesWhatCannotConverge) {
  TMatrix4x4f v{};
  float d[4] = {};
  int32_t nrot;
  const float nan = std::nanf("");
  try {
    // A NaN beside the diagonal can never be rotated away to zero, so the solver runs into its
    // iteration limit and has to throw instead of looping on.
    qeJacobi(Symmetric({{1, nan, 0}, {nan, 1, 0}, {0, 0, 1}}), 3, d, v, nrot);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Too many iterations in routine qeJacobi.");
  }
  // With n = 3 the values go to d[1] to d[3], which needs four entries. An array of two must be
  // refused before anything is written past its end.
  float small[2];
  EXPECT_THROW(qeJacobi(IdentityMatrix4x4f, 3, small, v, nrot), EInvalidArgument);
}

TEST(Jacobi, AgreesWithNumpyEigh) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-5, 5);
  constexpr int kMatrices = 25;
  std::vector<TMatrix4x4f> mats;
  std::vector<double> input;
  for (int k = 0; k < kMatrices; ++k) {
    double m[3][3];
    // Only the upper triangle is drawn and then mirrored, so the matrix is exactly symmetric.
    // Rounding to float at this point gives the solver and numpy the same numbers.
    for (int r = 0; r < 3; ++r)
      for (int c = r; c < 3; ++c) m[r][c] = m[c][r] = static_cast<float>(u(rng));
    mats.push_back(Symmetric(m));
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) input.push_back(mats.back()[r + 1][c + 1]);
  }
  TTempDir dir;
  // eigh returns rising eigenvalues with the vectors in columns; the transpose prints them vector
  // by vector. That makes 3 + 9 = 12 numbers per matrix.
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
a = np.loadtxt(sys.argv[1]).reshape(-1, 3, 3)
for m in a:
    w, v = np.linalg.eigh(m)
    print(*w, *v.T.ravel())
)",
                                                                input);
  ASSERT_EQ(ref.size(), size_t(kMatrices) * 12);
  for (int k = 0; k < kMatrices; ++k) {
    TMatrix4x4f v{};
    float d[4] = {};
    int32_t nrot;
    qeJacobi(mats[size_t(k)], 3, d, v, nrot);
    const double* r = &ref[size_t(k) * 12];
    for (int want = 0; want < 3; ++want) {
      // The solver's column with numpy's eigenvalue; the vector up to sign.
      int j = 1;
      // The solver's order is arbitrary, so the column whose eigenvalue lies closest to numpy's is
      // taken, starting from column 1.
      for (int c = 2; c <= 3; ++c)
        if (std::fabs(d[c] - r[want]) < std::fabs(d[j] - r[want])) j = c;
      // The margin grows with the value: an eigenvalue of 7 may be off by 8e-5, while one near 0
      // still has 1e-5.
      EXPECT_NEAR(d[j], r[want], 1e-5 * (1 + std::fabs(r[want]))) << "matrix " << k;
      const TVector3f got{v[1][j], v[2][j], v[3][j]};
      // Vectors follow the three eigenvalues, so the one for want = 2 is read from places 9 to 11.
      const TVector3f ev{float(r[3 + 3 * want]), float(r[4 + 3 * want]), float(r[5 + 3 * want])};
      EXPECT_NEAR(AbsDot(got, ev), 1, 1e-5) << "matrix " << k << ", eigenvalue " << r[want];
    }
  }
}

// Points at +/-a, +/-b, +/-c on the axes: a diagonal covariance, so the
// solver answers its columns in axis order and the sort table alone decides.
TEST(PCA, SortTableOrdersAndSigns) {
  struct Case {
    float a, b, c;  // spreads along X, Y, Z
    TVector3f axis1, axis2, axis3;
    // An odd reordering of the axes would give a left-handed frame, so axis 3 is reversed and its
    // eigenvalue made negative. Order X, Z, Y is one swap and yields -Y; order Y, Z, X is cyclic
    // and needs no reversal.
    bool negative3;
  } cases[] = {
      {3, 2, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false},  // d1 >= d2 >= d3
      {3, 1, 2, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, true},  // d1 >= d3 > d2: one swap
      {2, 3, 1, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, true},  // d2 first, d1 >= d3
      {1, 3, 2, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, false},  // d2 first, d1 < d3
      {2, 1, 3, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, false},  // d3 first, d1 >= d2
      {1, 2, 3, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, true},  // d3 first, d1 < d2
      {2, 2, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false},  // tie: lower column first
  };
  for (const Case& k : cases) {
    TPCAPoints pts;
    // Each point has its mirror image, so the mean is exactly zero and no mixed products remain
    // beside the diagonal.
    for (float s : {1.0f, -1.0f}) {
      pts.Add({s * k.a, 0, 0});
      pts.Add({0, s * k.b, 0});
      pts.Add({0, 0, s * k.c});
    }
    TVector3f centre, a1, a2, a3;
    float e1, e2, e3;
    CalcPCAOfPoints(pts.List, centre, e1, e2, e3, a1, a2, a3, /*DoubleCentre=*/false);
    SCOPED_TRACE(testing::Message() << k.a << " " << k.b << " " << k.c);
    EXPECT_TRUE(Near3(centre, {0, 0, 0}));
    EXPECT_TRUE(Near3(a1, k.axis1));
    EXPECT_TRUE(Near3(a2, k.axis2));
    EXPECT_TRUE(Near3(a3, k.axis3));
    EXPECT_TRUE(Near3(VectorCross3f(a1, a2), a3));
    EXPECT_EQ(e3 < 0, k.negative3);
    const float smallest = std::min({k.a, k.b, k.c});
    // Two points at distance s add 2 * s * s, divided by count - 1 = 5: for s = 1 this is 0.4. The
    // absolute value is needed because of the sign e3 may carry.
    EXPECT_NEAR(std::fabs(e3), 2 * smallest * smallest / 5, 1e-5);
    EXPECT_GE(e1, e2);
  }
}

TEST(PCA, AgreesWithNumpyCovariance) {
  std::mt19937 rng(5);
  std::normal_distribution<double> g(0, 1);
  constexpr int kSets = 6, kPoints = 200;
  std::vector<double> input;
  std::vector<std::vector<TVector3f>> sets;
  for (int s = 0; s < kSets; ++s) {
    // Stretched and turned Gaussian clouds, some far from the origin.
    const TMatrix4x4f turn = AxisAngleMatrix4x4f(VectorNormalize3f({1, float(s), 2}), 0.7f * float(s));
    // The last set sits at (1500, -750, 40), far out compared with its spread, so products taken
    // before the mean is removed would lose the small axis in rounding.
    const TVector3f offset{s * 300.0f, -s * 150.0f, 40.0f};
    sets.emplace_back();
    for (int i = 0; i < kPoints; ++i) {
      // Standard deviations of 6, 2 and 0.5 give variances near 36, 4 and 0.25. They are far
      // enough apart for each axis to be well defined.
      const TVector3f p{float(6 * g(rng)), float(2 * g(rng)), float(0.5 * g(rng))};
      sets.back().push_back(VectorAdd3f(PointTransform4x4f(p, turn), offset));
      for (int c = 0; c < 3; ++c) input.push_back(sets.back().back()[c]);
    }
  }
  TTempDir dir;
  // Numpy's rising order is reversed to match the largest-first order of the functions. Each set
  // yields 3 means, 3 eigenvalues and 9 vector components, 15 in all.
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
a = np.loadtxt(sys.argv[1]).reshape(-1, 200, 3)
for p in a:
    w, v = np.linalg.eigh(np.cov(p.T, ddof=1))
    print(*p.mean(axis=0), *w[::-1], *v[:, ::-1].T.ravel())
)",
                                                                input);
  ASSERT_EQ(ref.size(), size_t(kSets) * 15);
  for (int s = 0; s < kSets; ++s) {
    TPCAPoints pts;
    for (const TVector3f& p : sets[size_t(s)]) pts.Add(p);
    const double* r = &ref[size_t(s) * 15];
    // Variants 0 and 1 switch DoubleCentre off and on, and variant 2 calls CalcPCAOfPointsDouble.
    // All three must meet the same margins.
    for (int variant = 0; variant < 3; ++variant) {
      TVector3f centre, axis[3];
      float e[3];
      if (variant < 2)
        CalcPCAOfPoints(pts.List, centre, e[0], e[1], e[2], axis[0], axis[1], axis[2], variant == 1);
      else
        CalcPCAOfPointsDouble(pts.List, centre, e[0], e[1], e[2], axis[0], axis[1], axis[2]);
      SCOPED_TRACE(testing::Message() << "set " << s << ", variant " << variant);
      // Near 1500 neighbouring floats are about 0.00012 apart, so a margin of 1e-3 allows for only
      // a few rounding steps.
      EXPECT_TRUE(Near3(centre, {float(r[0]), float(r[1]), float(r[2])}, 1e-3));
      for (int i = 0; i < 3; ++i) {
        // The margin is taken from the largest eigenvalue, about 0.07 for a variance of 36, and
        // applies to the small ones as well.
        EXPECT_NEAR(std::fabs(e[i]), r[3 + i], 2e-3 * r[3]);
        const TVector3f ev{float(r[6 + 3 * i]), float(r[7 + 3 * i]), float(r[8 + 3 * i])};
        EXPECT_NEAR(AbsDot(axis[i], ev), 1, 1e-4);
      }
      // The solver's vector matrix is a product of rotations, so the sort
      // always leaves a right-handed frame.
      EXPECT_TRUE(Near3(VectorCross3f(axis[0], axis[1]), axis[2], 1e-4));
    }
  }
}

TEST(PCA, FewerThanTwoPoints) {
  TPCAPoints one;
  one.Add({4, 5, 6});
  TList none;
  for (const TList* list : {&one.List, &none}) {
    // Filled with 9 beforehand, so leaving an output untouched would be noticed.
    TVector3f centre{9, 9, 9}, a1, a2, a3;
    float e1 = 9, e2 = 9, e3 = 9;
    CalcPCAOfPoints(*list, centre, e1, e2, e3, a1, a2, a3, /*DoubleCentre=*/true);
    EXPECT_TRUE(Near3(centre, list->Count() ? TVector3f{4, 5, 6} : TVector3f{0, 0, 0}));
    // A spread divides by count - 1, which is 0 for one point. The function answers with zero
    // eigenvalues and the coordinate axes, so callers still get a usable frame.
    EXPECT_EQ(e1, 0);
    EXPECT_EQ(e2, 0);
    EXPECT_EQ(e3, 0);
    EXPECT_TRUE(Near3(a1, {1, 0, 0}));
    EXPECT_TRUE(Near3(a2, {0, 1, 0}));
    EXPECT_TRUE(Near3(a3, {0, 0, 1}));
    CalcPCAOfPointsDouble(*list, centre, e1, e2, e3, a1, a2, a3);
    EXPECT_EQ(e1, 0);
    // For the empty list the mean would be 0 / 0; a finite centre shows that this division does
    // not take place.
    EXPECT_TRUE(std::isfinite(centre.X));
  }
}

TEST(PCA, ModelAnalysisAndAlignment) {
  TSysModel model;
  model.Vertices.SetCircular(/*Value=*/true);
  // A single vertex is already too few for CalcPCA, which reports it with the same message as an
  // empty model.
  model.AddVertex({1, 2, 3});
  TVector3f centre, ev;
  TPCAAxes axes;
  try {
    CalcPCA(model, centre, axes, ev);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "lyTPCA.CalcPCA(): 3D model is empty");
  }
  // A box of points 10 x 4 x 1 turned about Z and moved: aligning it puts the
  // centre at the origin and the long side on X.
  const TMatrix4x4f turn = AxisAngleMatrix4x4f({0, 0, 1}, 0.5f);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 4; ++j)
      for (int k = 0; k <= 1; ++k)
        model.AddVertex(VectorAdd3f(PointTransform4x4f({float(i), float(j), float(k)}, turn), {20, 30, 40}));
  // Takes out the vertex from the exception check, which lies far from the box and would pull the
  // axes towards itself. The 11 * 5 * 2 = 110 box points remain.
  model.Vertices.Delete(model.Vertices.First);
  CalcPCA(model, centre, axes, ev);
  // The variances of 0..10, 0..4 and 0..1 are about 10, 2 and 0.25, so the order is clear. Z is
  // compared by size because it may come out negative.
  EXPECT_GT(ev.X, ev.Y);
  EXPECT_GT(ev.Y, std::fabs(ev.Z));
  TMatrix4x4f m;
  AlignToAxesMatrix(axes, centre, m);
  EXPECT_TRUE(Near3(PointTransform4x4f(centre, m), {0, 0, 0}, 1e-4));
  // One unit along the first axis from the centre must land on (1, 0, 0), which checks the
  // rotation separately from the shift.
  const TVector3f along = PointTransform4x4f(VectorAdd3f(centre, axes[0]), m);
  EXPECT_TRUE(Near3(along, {1, 0, 0}, 1e-4));

  // With the coordinate axes no rotation is left, so the matrix must equal a plain shift by minus
  // the centre, exactly and not just nearly.
  AlignToAxesMatrix({TVector3f{1, 0, 0}, TVector3f{0, 1, 0}, TVector3f{0, 0, 1}}, {1, 2, 3}, m);
  TMatrix4x4f t = TranslationMatrix4x4f(-1, -2, -3);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m[r][c], t[r][c]);
}

TEST(PCA, VertexRingToListFollowsTheRing) {
  TSysVertexList ring;
  ring.SetCircular(/*Value=*/true);
  TSysVertex* a = ring.Add({1, 0, 0});
  TSysVertex* b = ring.Add({2, 0, 0});
  TSysVertex* c = ring.Add({3, 0, 0});
  // Starting at the middle vertex shows that the list begins with the vertex given and runs on
  // round the ring to a.
  const auto list = VertexRingToList(b);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Get(0), b);
  EXPECT_EQ(list->Get(1), c);
  EXPECT_EQ(list->Get(2), a);
  // Null gives an empty list, not a null result, so the caller can ask for its count directly.
  EXPECT_EQ(VertexRingToList(nullptr)->Count(), 0);
}

// A wedge along X, wider towards +X or -X; at each X the point above or the
// one below the axis comes first, so the extremes are found there.
void MakeWedge(TSysModel& m, bool wideAtPlus, bool firstUp) {
  for (int i = -10; i <= 10; ++i) {
    // The 11 keeps the half width above zero at both ends: it runs from 0.2 * 1 = 0.2 to 0.2 * 21
    // = 4.2.
    const float half = 0.2f * float(11 + (wideAtPlus ? i : -i));
    m.AddVertex({float(i), firstUp ? half : -half, 0});
    m.AddVertex({float(i), firstUp ? -half : half, 0});
  }
}

TEST(PCA, OrientAlignedFrameTurnsTheWideEndToMinusX) {
  // Half turns: the one about Y swaps +X and -X, the one about X swaps +Y and -Y.
  const TMatrix4x4f turnY = RotationMatrixY4x4f(0, -1), turnX = RotationMatrixX4x4f(0, -1);
  // The turn about Y depends on which end is wide. The turn about X depends on whether the upper
  // or lower of two equally distant points comes first in the vertex list.
  struct Case {
    bool wideAtPlus, firstUp, turnsY, turnsX;
  } cases[] = {
      {true, true, true, false},
      {true, false, true, true},
      {false, true, false, false},
      {false, false, false, true},
  };
  // This shift adds the 0.5 that is taken from each vertex below, so the wedge as seen through the
  // frame again runs from -10 to 10.
  const TMatrix4x4f start = TranslationMatrix4x4f(0.5f, 0, 0);
  for (const Case& k : cases) {
    TSysModel m;
    MakeWedge(m, k.wideAtPlus, k.firstUp);
    // The frame moves the model a little; the bands follow the moved model.
    for (TSysVertex* v : m.Vertices) v->X -= 0.5f;
    TMatrix4x4f m2;
    OrientAlignedFrame(m, start, m2);
    TMatrix4x4f want = start;
    // Multiplying from the left applies the turn after the existing frame, and the turn about Y
    // comes before the one about X.
    if (k.turnsY) want = MatrixMultiply4x4f(turnY, want);
    if (k.turnsX) want = MatrixMultiply4x4f(turnX, want);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(m2[r][c], want[r][c]) << k.wideAtPlus << k.firstUp;
  }
  TSysModel empty;
  TMatrix4x4f m2;
  // Without vertices there is nothing to judge the ends by, so the start frame is passed on
  // unchanged, shift included.
  OrientAlignedFrame(empty, start, m2);
  EXPECT_EQ(m2[0][3], 0.5f);
}

TEST(AxisFits, PlaneAxisAndExtents) {
  TPCAPoints plane;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) plane.Add({float(i) * 1.5f, float(j) - 2, 5});
  TVector3f centre, normal;
  PlaneNormalOfVertices(plane.Core, centre, normal);
  // A plane's normal may point to either side, so only its size along Z is checked.
  EXPECT_NEAR(std::fabs(normal.Z), 1, 1e-6);
  EXPECT_NEAR(centre.Z, 5, 1e-6);

  TPCAPoints line;
  // The mean is (4 + 1 + 2 - 3) / 4 = 1, which gives the centre expected below.
  for (float x : {4.0f, 1.0f, 2.0f, -3.0f}) line.Add({x, 0, 0});
  TVector3f axis;
  PrincipalAxisOfVertices(line.Core, centre, axis);
  EXPECT_TRUE(Near3(axis, {1, 0, 0}));
  EXPECT_TRUE(Near3(centre, {1, 0, 0}));

  TPCAPoints two;
  two.Add({0, 0, 1});
  two.Add({0, 0, 5});
  TVector3f top, bottom;
  // Here top is the end at z = 1 and bottom the one at z = 5, so the names must not be read as
  // higher and lower Z.
  AxisExtentsOfVertices(two.Core, top, bottom);
  EXPECT_TRUE(Near3(top, {0, 0, 1}, 1e-6));
  EXPECT_TRUE(Near3(bottom, {0, 0, 5}, 1e-6));

  TPCAPoints single;
  single.Add({3, 3, 3});
  // One point has no direction. Both outputs are set to zero, the centre too, although the point
  // is at (3, 3, 3); PlaneNormalOfVertices throws for the same input.
  PrincipalAxisOfVertices(single.Core, centre, axis);
  EXPECT_TRUE(Near3(centre, {0, 0, 0}));
  EXPECT_TRUE(Near3(axis, {0, 0, 0}));
  EXPECT_THROW(PlaneNormalOfVertices(single.Core, centre, normal), EInvalidArgument);
}

TEST(AxisFits, PointListAxesByFallingSpread) {
  TPCAPoints pts;
  for (int i = -3; i <= 3; ++i) {
    pts.Add({float(i), 0, 0});
    pts.Add({0, 0.5f * float(i), 0});
    pts.Add({0, 0, 0.1f * float(i)});
  }
  TVector3f centre, a1, a2, a3;
  float l1, l2, l3;
  // This function divides by the count, whereas CalcPCAOfPoints divides by count - 1, so
  // eigenvalues of the two cannot be exchanged.
  CalcPCAOfPointList(pts.List, centre, l1, l2, l3, a1, a2, a3);
  EXPECT_GT(l1, l2);
  EXPECT_GT(l2, l3);
  EXPECT_NEAR(AbsDot(a1, {1, 0, 0}), 1, 1e-6);
  EXPECT_NEAR(AbsDot(a2, {0, 1, 0}), 1, 1e-6);
  EXPECT_NEAR(AbsDot(a3, {0, 0, 1}), 1, 1e-6);
  // Scaled by 1 / count: 2 (1 + 4 + 9) / 21 along X.
  EXPECT_NEAR(l1, 28.0f / 21, 1e-5);

  // Six points whose covariance is the matrix (2 1 0; 1 2 0; 0 0 3): its
  // eigenvalues 3, 3 and 1 come out in that order.
  TPCAPoints pair;
  // Each direction has two points, so its variance is 2 * s * s / 6: 18 / 6 = 3 for s3 and 6 / 6 =
  // 1 for s1. The factor h makes the diagonals unit vectors.
  const float s3 = 3, s1 = std::sqrt(3.0f), h = std::sqrt(0.5f);
  for (float sign : {1.0f, -1.0f}) {
    pair.Add(VectorScale3f({h, h, 0}, sign * s3));
    pair.Add(VectorScale3f({0, 0, 1}, sign * s3));
    pair.Add(VectorScale3f({h, -h, 0}, sign * s1));
  }
  CalcPCAOfPointList(pair.List, centre, l1, l2, l3, a1, a2, a3);
  EXPECT_NEAR(l1, 3, 1e-5);
  EXPECT_NEAR(l2, 3, 1e-5);
  EXPECT_NEAR(l3, 1, 1e-5);
  // Only the third axis is unique. The first two share the eigenvalue 3 and may lie anywhere in
  // their common plane.
  EXPECT_NEAR(AbsDot(a3, {h, -h, 0}), 1, 1e-5);
}

TEST(AxisFits, FramesFromAxes) {
  TMatrix4x4f m;
  // Lengths 2, 3 and 4 must be divided out; if they stayed, the result would scale as well as
  // shift.
  MatrixFromNormalizedAxes({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {1, 2, 3}, m);
  const TMatrix4x4f want = TranslationMatrix4x4f(1, 2, 3);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m[r][c], want[r][c]);
  TMatrix4x4f l2w, w2l;
  FrameMatricesFromNormalizedAxes({0, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 0, 0}, l2w, w2l);
  // The point is 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 1) + (5, 0, 0) = (3, 1, 3).
  EXPECT_TRUE(Near3(PointTransform4x4f({1, 2, 3}, l2w), {3, 1, 3}));
  EXPECT_TRUE(Near3(PointTransform4x4f({3, 1, 3}, w2l), {1, 2, 3}, 1e-6));
}

// Axes a hair off the coordinate axes give the inversion tiny pivots where
// exact axes give zeros; the inverse must still undo the frame. The first
// four are the frame a hole in a plane z = const gets (axes x, -z, y); the
// last one's first and third axes are not perpendicular, as a frame from
// three picked points can be.
TEST(AxisFits, FramesNearTheCoordinateAxesInvert) {
  // Turns in double and rounds to float only at the end. The angles e, 2e and 3e give the small
  // entries different sizes, so they do not cancel each other.
  auto turned = [](TVector3d v, double e) {
    // Small turns about x, y and z in turn.
    v = {v.X, v.Y * std::cos(e) - v.Z * std::sin(e), v.Y * std::sin(e) + v.Z * std::cos(e)};
    v = {v.X * std::cos(2 * e) + v.Z * std::sin(2 * e), v.Y, -v.X * std::sin(2 * e) + v.Z * std::cos(2 * e)};
    v = {v.X * std::cos(3 * e) - v.Y * std::sin(3 * e), v.X * std::sin(3 * e) + v.Y * std::cos(3 * e), v.Z};
    return Vector3dTo3f(v);
  };
  struct TCase {
    TVector3d X, Y, Z;
    double Turn;
  };
  const TCase cases[] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1e-7},    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1e-6},
                         {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1e-4},    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 3e-2},
                         {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 1e-6},     {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1e-5},
                         {{1, 0, 0}, {0, 0, -1}, {0.6, 0.8, 0}, 1e-6}};
  // The last column of the product picks up rounding from the origin, so its margin below is
  // scaled by 243, the largest coordinate, to about 4.9e-4.
  const TVector3f origin{243, -120, 57};
  for (const TCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "axes " << k.X.X << k.X.Y << k.X.Z << " turned by " << k.Turn);
    TMatrix4x4f l2w, w2l;
    FrameMatricesFromNormalizedAxes(turned(k.X, k.Turn), turned(k.Y, k.Turn), turned(k.Z, k.Turn), origin, l2w, w2l);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        double s = 0;
        // Summed in double so that the check adds hardly any rounding of its own to the product,
        // which should be the identity. In the last case the axes' dot product is 0.6, so a mere
        // transpose would fail here.
        for (int j = 0; j < 4; ++j) s += double(l2w[r][j]) * w2l[j][c];
        EXPECT_NEAR(s, r == c ? 1 : 0, c == 3 ? 243 * 2e-6 : 2e-6) << "row " << r << " column " << c;
      }
    const TVector3f p{3, 4, 5};
    EXPECT_TRUE(Near3(PointTransform4x4f(PointTransform4x4f(p, l2w), w2l), p, 1e-4));
  }
}

TEST(AxisFits, SplineListPlaneNormal) {
  // The 7s show that neither a null pointer nor an empty list writes to the outputs; a caller must
  // set them beforehand or check the list.
  TVector3f c{7, 7, 7}, n{7, 7, 7};
  SplineListPlaneNormal(nullptr, c, n);
  TSysSplineList list;
  SplineListPlaneNormal(&list, c, n);
  EXPECT_FLOAT_EQ(c.X, 7) << "nothing for an empty list";
  // Two splines spread in the plane z = 2: the normal is the z axis.
  auto* a = new TSysSpline();
  for (TVector3f p : {TVector3f{0, 0, 2}, {4, 0, 2}, {4, 3, 2}}) a->AddPoint(p);
  // This spline has two points and so fixes only a line by itself.
  auto* b = new TSysSpline();
  for (TVector3f p : {TVector3f{0, 3, 2}, {2, 1.5f, 2}}) b->AddPoint(p);
  list.Add(a);
  list.Add(b);
  SplineListPlaneNormal(&list, c, n);
  EXPECT_NEAR(c.Z, 2, 1e-5);
  EXPECT_NEAR(std::fabs(n.Z), 1, 1e-5);
}

}  // namespace
