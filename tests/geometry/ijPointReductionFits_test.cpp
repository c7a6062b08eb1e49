// The least-squares fits and list helpers of the point-cloud reduction:
// planes and quadrics against numpy.linalg.lstsq of Debian's python3, with
// both solvers, and the statuses of systems that have no usable fit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "geometry/ijPointReductionUnit.h"
#include "geometry/lyPCAUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/MessageSink.h"
#include "support/PythonCheck.h"

namespace {

struct TPoints {
  TSysVertexList Owner;
  TList List;
  TSysVertex* Add(const TVector3f& p) {
    TSysVertex* v = Owner.Add(p);
    List.Add(v);
    return v;
  }
  std::vector<double> Flat() const {
    std::vector<double> out;
    for (void* item : List)
      for (int c = 0; c < 3; ++c) out.push_back(static_cast<TSysVertex*>(item)->Position()[c]);
    return out;
  }
};

// Noisy samples of Z(x, y) over a patch centred at (cx, cy).
void Sample(TPoints& pts, int n, float cx, float cy, float half, float noise, unsigned seed,
            const std::function<double(double, double)>& z) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-half, half);
  std::normal_distribution<double> e(0, noise);
  for (int i = 0; i < n; ++i) {
    const double x = cx + u(rng), y = cy + u(rng);
    pts.Add({float(x), float(y), float(z(x, y) + e(rng))});
  }
}

const char* kLstsq = R"(
import sys, numpy as np
d = np.loadtxt(sys.argv[1])
kind, p = int(d[0]), d[1:].reshape(-1, 3)
x, y, z = p[:, 0], p[:, 1], p[:, 2]
one = np.ones_like(x)
cols = [x, y, one] if kind == 0 else [x * x, y * y, x * y, x, y, one]
A = np.column_stack(cols)
print(*np.linalg.lstsq(A, z, rcond=None)[0])
if kind == 0 and len(x) <= 12:
    print(*(A @ np.linalg.inv(A.T @ A) @ A.T).ravel())
)";

std::vector<double> Lstsq(const TTempDir& dir, int kind, const std::vector<double>& xyz) {
  std::vector<double> input = {double(kind)};
  input.insert(input.end(), xyz.begin(), xyz.end());
  return testsupport::RunPythonNumbers(dir, kLstsq, input);
}

TEST(PointFits, PlaneAgreesWithLstsq) {
  TTempDir dir;
  // Near the origin and far from it, where the design's columns nearly
  // coincide.
  for (float offset : {0.0f, 250.0f}) {
    TPoints pts;
    Sample(pts, 60, offset, -offset, 3, 0.05f, 3, [](double x, double y) { return 0.3 * x - 0.7 * y + 4; });
    const std::vector<double> ref = Lstsq(dir, 0, pts.Flat());
    ASSERT_GE(ref.size(), 3u);
    for (bool svd : {false, true}) {
      TPlaneCoef c;
      ASSERT_EQ(FitPlaneZ(pts.List, c, svd), kFitUsable) << svd;
      const double tol = 1e-4 * (1 + offset);
      EXPECT_NEAR(c[0], ref[0], 1e-4) << svd << " " << offset;
      EXPECT_NEAR(c[1], ref[1], 1e-4) << svd << " " << offset;
      EXPECT_NEAR(c[2], ref[2], tol) << svd << " " << offset;
      TVector3f n;
      ASSERT_EQ(PlaneNormalFromZFit(pts.List, n, svd), kFitUsable);
      EXPECT_TRUE(Near3(n, VectorNormalize3f({float(ref[0]), float(ref[1]), -1}), 1e-4));
    }
  }
}

TEST(PointFits, QuadricAgreesWithLstsq) {
  TTempDir dir;
  auto q = [](double x, double y) { return 0.2 * x * x - 0.1 * y * y + 0.05 * x * y + 0.3 * x - 0.2 * y + 1; };
  for (float offset : {0.0f, 40.0f}) {
    TPoints pts;
    Sample(pts, 80, offset, offset, 2, 0.01f, 9, q);
    const std::vector<double> ref = Lstsq(dir, 1, pts.Flat());
    ASSERT_EQ(ref.size(), 6u);
    const TQuadricCoef c = FitQuadricToPoints(pts.List, 2);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(c[size_t(i)], ref[size_t(i)], 2e-4 * (1 + std::fabs(ref[size_t(i)]))) << i;

    // The generic solvers on the plain (uncentred) design, as callers pass
    // it. Far from the origin its columns nearly coincide: the decomposition
    // in double still solves it, the single-precision reduction cannot.
    std::vector<float> a;
    for (void* item : pts.List) {
      const TVector3f p = static_cast<TSysVertex*>(item)->Position();
      const float row[6] = {p.X * p.X, p.Y * p.Y, p.X * p.Y, p.X, p.Y, 1};
      a.insert(a.end(), row, row + 6);
    }
    std::vector<float> x;
    const int32_t want = offset == 0 ? kFitUsable : kFitSingular;
    ASSERT_EQ(SolveLeastSquaresSVD(x, pts.List, 6, 2, a), kFitUsable);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(x[size_t(i)], ref[size_t(i)], 1e-4 * (1 + offset * offset)) << i;
    ASSERT_EQ(SolveNormalEquations(x, pts.List, 6, 2, nullptr, a), want);
    if (offset == 0) {
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(x[size_t(i)], ref[size_t(i)], 1e-4);
    }
  }
  // The quadric of another axis: coordinate 0 over (y, z).
  TPoints side;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 40; ++i) {
    const float y = u(rng), z = u(rng);
    side.Add({0.5f * y * y + z - 2, y, z});
  }
  const TQuadricCoef c = FitQuadricToPoints(side.List, 0);
  const float want[6] = {0.5f, 0, 0, 0, 1, -2};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(c[size_t(i)], want[i], 1e-4);
}

// The local surface fit in the points' principal frame: the same quadric as
// lstsq of the points mapped into that frame, with either solver.
TEST(PointFits, LocalSurfaceInPrincipalFrame) {
  TTempDir dir;
  TPoints pts;
  // A bowl z = 0.4 r^2 seen from a tilted frame, placed away from the origin.
  const TMatrix4x4f tilt = AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 0}), 0.4f);
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> u(-1.5f, 1.5f);
  for (int i = 0; i < 150; ++i) {
    const float x = u(rng), y = 0.6f * u(rng);
    pts.Add(VectorAdd3f(PointTransform4x4f({x, y, 0.4f * (x * x + y * y)}, tilt), {30, -20, 15}));
  }
  TVector3f centre, a1, a2, a3;
  float l1, l2, l3;
  CalcPCAOfPointList(pts.List, centre, l1, l2, l3, a1, a2, a3);
  std::vector<double> local;
  for (void* item : pts.List) {
    const TVector3f p = static_cast<TSysVertex*>(item)->Position();
    for (const TVector3f& axis : {a1, a2, a3}) local.push_back(VectorDot3f(axis, p));
  }
  const std::vector<double> ref = Lstsq(dir, 1, local);
  ASSERT_EQ(ref.size(), 6u);
  for (bool gauss : {true, false}) {
    TQuadricCoef c;
    float ey = 0, ex = 0;
    ASSERT_EQ(FitLocalSurfaceToPoints(c, pts.List, ZeroVector3f, gauss, ey, ex), kFitUsable);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[size_t(i)], ref[size_t(i)], 2e-3) << gauss << " coefficient " << i;
    for (int i = 3; i < 6; ++i)
      EXPECT_NEAR(c[size_t(i)], ref[size_t(i)], 2e-3 * (1 + std::fabs(ref[size_t(i)]))) << gauss << " " << i;
    EXPECT_GT(ex, ey);
    EXPECT_GT(ex, 2.5f);
  }
}

TEST(PointFits, HatMatrixAgreesWithNumpy) {
  TTempDir dir;
  TPoints pts;
  Sample(pts, 10, 5, 5, 2, 0.1f, 2, [](double x, double y) { return x - y; });
  const std::vector<double> ref = Lstsq(dir, 0, pts.Flat());
  ASSERT_EQ(ref.size(), 3u + 100u);
  int32_t status = -1;
  const std::vector<float> hat = PlaneFitHatMatrix(pts.List, &status);
  EXPECT_EQ(status, kFitUsable);
  ASSERT_EQ(hat.size(), 100u);
  for (size_t i = 0; i < 100; ++i) EXPECT_NEAR(hat[i], ref[3 + i], 1e-4) << i;
}

// Systems without a usable fit answer a non-zero status with either solver,
// and nothing built on them leaves a NaN behind.
TEST(PointFits, SingularSystemsReportStatus) {
  TPoints line;  // collinear along a scan line: no plane, no quadric
  for (int i = 0; i < 30; ++i) line.Add({10 + 0.05f * float(i), 5 + 0.1f * float(i), 2});
  TPoints nan;
  for (int i = 0; i < 10; ++i) nan.Add({float(i), float(i * i % 7), i == 3 ? std::nanf("") : 0.0f});
  TPoints few;
  few.Add({0, 0, 0});
  few.Add({1, 0, 0});
  for (const TPoints* pts : {&line, &nan, &few}) {
    for (bool svd : {false, true}) {
      TPlaneCoef c;
      EXPECT_NE(FitPlaneZ(pts->List, c, svd), kFitUsable) << svd;
      TVector3f n;
      if (pts != &few) {
        EXPECT_NE(FitPlaneThroughCentre(pts->List, {10, 5, 2}, n, svd), kFitUsable);
      }
      EXPECT_TRUE(std::isfinite(n.X));
      TQuadricCoef q;
      float ey, ex;
      EXPECT_NE(FitLocalSurfaceToPoints(q, pts->List, ZeroVector3f, !svd, ey, ex), kFitUsable) << svd;
    }
    EXPECT_TRUE(std::isnan(MeanPlaneDeviation(pts->List)));
    int32_t status = 0;
    const std::vector<float> hat = PlaneFitHatMatrix(pts->List, &status);
    EXPECT_NE(status, kFitUsable);
    for (float h : hat) EXPECT_EQ(h, 0);
    for (float c : FitQuadricToPoints(pts->List, 2)) EXPECT_EQ(c, 0);
  }
  // Designs that do not match the list are refused, not read past.
  std::vector<float> x;
  EXPECT_EQ(SolveNormalEquations(x, line.List, 3, 2, nullptr, std::vector<float>(5)), kFitSingular);
  EXPECT_EQ(SolveLeastSquaresSVD(x, line.List, 7, 2, std::vector<float>(30 * 7)), kFitSingular);
}

TEST(PointFits, PlanesByPrincipalAxesAndDeviation) {
  TPoints flat;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) flat.Add({float(i), float(j), 0});
  TVector3f n, centre;
  EXPECT_NEAR(FitPlaneToPoints(flat.List, n, centre), 0, 1e-6);
  EXPECT_NEAR(std::fabs(n.Z), 1, 1e-6);
  EXPECT_TRUE(Near3(centre, {2, 2, 0}));
  EXPECT_NEAR(MeanPlaneDeviation(flat.List), 0, 1e-6);

  // Points 0.3 above and below the plane z = 1 in turn.
  TPoints layered;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) layered.Add({float(i), float(j), (i + j) % 2 ? 1.3f : 0.7f});
  EXPECT_NEAR(MeanPlaneDeviation(layered.List), 0.3f, 1e-5);
  EXPECT_NEAR(FitPlaneToPoints(layered.List, n, centre), 0.3f * std::sqrt(36.0f / 35), 1e-5);

  // Through a given centre: the plane z - 1 = 0.5 (x - 2).
  TPoints tilted;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) tilted.Add({float(i), float(j), 1 + 0.5f * (float(i) - 2)});
  for (bool svd : {false, true}) {
    ASSERT_EQ(FitPlaneThroughCentre(tilted.List, {2, 0, 1}, n, svd), kFitUsable);
    EXPECT_TRUE(Near3(n, VectorNormalize3f({0.5f, 0, -1}), 1e-6));
  }
}

TEST(PointFits, SmallInverseAndHomogeneousTransform) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> u(-1, 1);
  float m[36], inv[36];
  for (float& e : m) e = u(rng);
  for (int i = 0; i < 6; ++i) m[i * 7] += 3;
  ASSERT_TRUE(InvertSmallMatrix(6, m, inv));
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) {
      float s = 0;
      for (int k = 0; k < 6; ++k) s += m[r * 6 + k] * inv[k * 6 + c];
      EXPECT_NEAR(s, r == c ? 1 : 0, 1e-5);
    }
  const float singular[4] = {1, 2, 2, 4};
  EXPECT_FALSE(InvertSmallMatrix(2, singular, inv));
  EXPECT_FALSE(InvertSmallMatrix(7, m, inv));

  const float persp[16] = {1, 0, 0, 1, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0};
  TVector3f q;
  TransformPointHomogeneous(persp, {1, 1, 4}, q);
  EXPECT_TRUE(Near3(q, {1, 1, 2}));
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TransformPointHomogeneous(persp, {1, 1, 0}, q);
  EXPECT_TRUE(Near3(q, {0, 0, 0}));
  EXPECT_EQ(sink.LastText(), "MatrixVectorMult : Division by 0");
}

TEST(PointFits, QuadricBandSamples) {
  // The plane Q = 0 over [0, 1] x [0, 1]: columns at U = 0, 0.5, 1 with V in
  // steps of a quarter; the rim of the area in cyan.
  TSysVertexList list;
  SampleQuadricBand({0, 0, 0, 0, 0, 0}, list, 2, 0, 0, 1, 0, 1, 0);
  ASSERT_EQ(list.Count, 15);
  int cyan = 0, blue = 0;
  for (TSysVertex* v : list) {
    EXPECT_EQ(v->Z, 0);
    const bool rim = v->X == 0 || v->Y == 0 || v->X >= 0.75f || v->Y >= 0.875f;
    EXPECT_EQ(v->VertexColor, rim ? 0x00FFFFu : 0xFF0000u) << v->X << " " << v->Y;
    (rim ? cyan : blue)++;
  }
  EXPECT_EQ(blue, 3);
  // Kind 0 puts Q in X and U, V in Y, Z; a band the quadric never enters
  // adds nothing, and a huge range ends instead of spinning.
  TSysVertexList other;
  SampleQuadricBand({0, 0, 0, 0, 0, 7}, other, 0, 7, 7, 0.5f, 0, 0, 0);
  ASSERT_GT(other.Count, 0);
  EXPECT_EQ(other.First->X, 7);
  EXPECT_EQ(other.First->VertexColor, 0x00FFFFu);
  TSysVertexList none;
  SampleQuadricBand({0, 0, 0, 0, 0, 7}, none, 1, 1, 0, 1, 0, 1, 0);
  EXPECT_EQ(none.Count, 0);
  SampleQuadricBand({0, 0, 0, 0, 0, 0}, none, 1, 0, 0, 0, 0, 3e30f, 1e30f);
  EXPECT_LE(none.Count, 1);
}

TEST(PointLists, SphereQueryAndFlags) {
  TPoints pts;
  TSysVertex* centre = pts.Add({0, 0, 0});
  TSysVertex* onRadius = pts.Add({1, 0, 0});
  TSysVertex* outside = pts.Add({0.8f, 0.8f, 0});
  TSysVertex* far = pts.Add({5, 5, 5});
  TVertexSearchCube cube(pts.Owner, 0.5f, nullptr);
  TList near;
  near.Add(far);  // the list is appended to, not cleared
  FindVerticesInSphere({0, 0, 0}, near, cube, 1);
  ASSERT_EQ(near.Count(), 3);
  EXPECT_EQ(near.Get(0), far);
  EXPECT_TRUE(near.IndexOf(centre) > 0 && near.IndexOf(onRadius) > 0);
  EXPECT_EQ(near.IndexOf(outside), -1);
  for (void* item : pts.List) EXPECT_EQ(static_cast<TSysVertex*>(item)->Flags, 0u);

  TVector3f c;
  VertexListCentroid(near, c);
  EXPECT_TRUE(Near3(c, {2, 5.0f / 3, 5.0f / 3}, 1e-6));
  TList empty;
  VertexListCentroid(empty, c);
  EXPECT_TRUE(Near3(c, {0, 0, 0}));
  float minX, maxX, maxZ, minZ, maxY, minY;
  PointListBounds(empty, minX, maxX, maxZ, minZ, maxY, minY);
  EXPECT_EQ(minX, 100000);
  EXPECT_EQ(maxY, -100000);
  PointListBounds(pts.List, minX, maxX, maxZ, minZ, maxY, minY);
  EXPECT_EQ(maxX, 5);
  EXPECT_EQ(minY, 0);

  ApplyFlagsInSphere({0, 0, 0}, 0x40, cube, /*AndMode=*/false, 1);
  EXPECT_EQ(centre->Flags, 0x40u);
  EXPECT_EQ(outside->Flags, 0u);
  DeleteFlaggedFromList(near, 0x40);
  ASSERT_EQ(near.Count(), 1);
  EXPECT_EQ(near.Get(0), far);
  ApplyFlagsToList(pts.List, ~0x40u, /*AndMode=*/true);
  EXPECT_EQ(centre->Flags, 0u);

  // The cylinder of radius 0.5 from B = (0, 0, 0) to A = (4, 0, 0): open at A,
  // closed by the ball around B.
  TPoints cyl;
  TSysVertex* in = cyl.Add({2, 0.4f, 0});
  TSysVertex* beyondA = cyl.Add({4.2f, 0, 0});
  TSysVertex* nearB = cyl.Add({-0.3f, 0, 0.2f});
  TSysVertex* wide = cyl.Add({2, 0.6f, 0});
  ApplyFlagsInCylinder(cyl.List, 0x80, /*AndMode=*/false, 0.5f, {4, 0, 0}, {0, 0, 0});
  EXPECT_EQ(in->Flags, 0x80u);
  EXPECT_EQ(nearB->Flags, 0x80u);
  EXPECT_EQ(beyondA->Flags, 0u);
  EXPECT_EQ(wide->Flags, 0u);

  TVector3f x;
  ProjectPointOntoLine({3, 4, 0}, {1, 0, 0}, {2, 0, 0}, x);
  EXPECT_TRUE(Near3(x, {3, 0, 0}));
  ProjectPointOntoLine({3, 4, 0}, {1, 0, 0}, {0, 0, 0}, x);
  EXPECT_TRUE(Near3(x, {1, 0, 0}));
}

TEST(PointLists, ValuesAndStrongestVertex) {
  TPoints pts;
  TSysVertex* a = pts.Add({0, 0, 0});
  TSysVertex* b = pts.Add({0.5f, 0, 0});
  TSysVertex* c = pts.Add({3, 0, 0});
  TSysVertex* d = pts.Add({4, 0, 0});
  EXPECT_EQ(PickStrongestVertex(pts.List, {0, 0, 0}, 1), nullptr);
  a->Value = 9;
  b->Value = 5;
  EXPECT_EQ(PickStrongestVertex(pts.List, {0, 0, 0}, 1), a);  // none far: the strongest of all
  c->Value = 2;
  d->Value = 2;
  EXPECT_EQ(PickStrongestVertex(pts.List, {0, 0, 0}, 1), c);  // far ones first; the first of a tie
  a->Tag = 4;
  a->VertexColor = 7;
  ResetVertexValues(pts.List, -1);
  EXPECT_EQ(a->Value, 0);
  EXPECT_EQ(a->Tag, 0);
  EXPECT_EQ(a->VertexColor, 7u);
  ResetVertexValues(pts.List, 0x123);
  EXPECT_EQ(d->VertexColor, 0x123u);
}

}  // namespace
