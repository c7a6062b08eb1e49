#include "foundation/math/wyMath3DUnit.h"

#include <algorithm>
#include <numbers>
#include <vector>

#include "foundation/math/wySinCosUnit.h"

void TVector3fClass::Assign(const TPersistent& source) {
  if (const auto* v = dynamic_cast<const TVector3fClass*>(&source)) {
    X = v->X;
    Y = v->Y;
    Z = v->Z;
    return;
  }
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------
// Euler angles

TMatrix3x3d EulerToMatrix3x3d(long double angleX, long double angleY, long double angleZ) {
  double sx, cx, sy, cy, sz, cz;
  SinCosDouble(angleX, sx, cx);
  SinCosDouble(angleY, sy, cy);
  SinCosDouble(angleZ, sz, cz);
  const TMatrix3x3d rx{{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
  const TMatrix3x3d ry{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
  const TMatrix3x3d rz{{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}};
  return MatrixMultiply3x3d(rz, MatrixMultiply3x3d(ry, rx));
}

TMatrix4x4d EulerToMatrix4x4d(long double angleX, long double angleY, long double angleZ) {
  return Matrix3x3dTo4x4d(EulerToMatrix3x3d(angleX, angleY, angleZ));
}

TMatrix4x4f EulerToMatrix4x4f(long double angleX, long double angleY, long double angleZ) {
  return Matrix4x4dTo4x4f(EulerToMatrix4x4d(angleX, angleY, angleZ));
}

void MatrixToEuler3x3d(const TMatrix3x3d& m, double& angleX, double& angleY, double& angleZ) {
  double h = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
  angleY = std::atan2(-m[2][0], h);
  if (h > 1.6e-5) {
    angleX = std::atan2(m[2][1], m[2][2]);
    angleZ = std::atan2(m[1][0], m[0][0]);
  } else {
    angleX = std::atan2(-m[1][2], m[1][1]);
    angleZ = 0;
  }
}

void MatrixToEuler4x4f(const TMatrix4x4f& m, float& angleX, float& angleY, float& angleZ) {
  double x, y, z;
  MatrixToEuler3x3d(Matrix4x4fTo3x3d(m), x, y, z);
  angleX = static_cast<float>(x);
  angleY = static_cast<float>(y);
  angleZ = static_cast<float>(z);
}

void MatrixToEuler4x4d(const TMatrix4x4d& m, double& angleX, double& angleY, double& angleZ) {
  MatrixToEuler3x3d(Matrix4x4dTo3x3d(m), angleX, angleY, angleZ);
}

// ---------------------------------------------------------------------------
// Axis-angle matrices

TMatrix3x3d AxisAngleMatrix3x3d(const TVector3d& axis, double angle) {
  const double x = axis.X, y = axis.Y, z = axis.Z;
  const double co = std::cos(angle), si = std::sin(angle), t = 1 - co;
  return {{{x * x + co * (1 - x * x), t * x * y + si * z, t * x * z - si * y},
           {t * x * y - si * z, y * y + co * (1 - y * y), t * y * z + si * x},
           {t * x * z + si * y, t * y * z - si * x, z * z + co * (1 - z * z)}}};
}

TMatrix4x4d AxisAngleMatrixDerivative4x4d(const TVector3d& axis, double angle) {
  const double x = axis.X, y = axis.Y, z = axis.Z;
  const double co = std::cos(angle), si = std::sin(angle);
  return {{{si * (x * x - 1), si * x * y + co * z, si * x * z - co * y, 0},
           {si * x * y - co * z, si * (y * y - 1), si * y * z + co * x, 0},
           {si * x * z + co * y, si * y * z - co * x, si * (z * z - 1), 0},
           {0, 0, 0, 0}}};
}

TMatrix4x4d RotationBetweenVectors4x4d(const TVector3d& a, const TVector3d& b) {
  const TVector3d n = VectorCross3d(a, b);
  const double ln = VectorLength3d(n), la = VectorLength3d(a), lb = VectorLength3d(b);
  if (la <= 1e-6 || lb <= 1e-6) return IdentityMatrix4x4d;
  const double dot = VectorDot3d(a, b);
  if (ln > 1e-6) {
    // Rounding can push the cosine just past +-1, where the arc cosine is NaN.
    double ratio = std::clamp(dot / (la * lb), -1.0, 1.0);
    return AxisAngleMatrix4x4d(VectorScale3d(n, 1 / ln), std::acos(ratio));
  }
  if (dot >= 0) return IdentityMatrix4x4d;
  // Opposite directions: any axis perpendicular to A serves. The half turn
  // 2 u u^T - I is written out so that it stays exactly symmetric (and so the
  // same for row and column vectors) and a proper rotation, not a reflection.
  const TVector3f pf = VectorPerpendicular3f(Vector3dTo3f(a));
  TVector3d p{pf.X, pf.Y, pf.Z};
  if (VectorLength3d(p) < 1e-30) p = {0, 0, 1};  // A below single range: use a fixed perpendicular
  const TVector3d u = VectorNormalize3d(p);
  TMatrix4x4d m = IdentityMatrix4x4d;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = 2 * u[i] * u[j] - (i == j ? 1 : 0);
  return m;
}

// ---------------------------------------------------------------------------
// General small arrays

void MatrixMultiplyNf(int32_t rowsA, int32_t colsA, const float* a, int32_t colsB, const float* b, float* r) {
  for (int32_t i = 0; i < rowsA; ++i)
    for (int32_t j = 0; j < colsB; ++j) {
      double s = 0;
      for (int32_t k = 0; k < colsA; ++k) s += double(a[i * colsA + k]) * b[k * colsB + j];
      r[i * colsB + j] = static_cast<float>(s);
    }
}

void MatrixTransposeNf(int32_t rows, int32_t cols, const float* a, float* b) {
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) b[j * rows + i] = a[i * cols + j];
}

namespace {

// One reduction for both element types; the arithmetic runs in double and is
// stored in the element type.
template <class T>
bool GaussJordanReduce(int32_t rows, int32_t cols, T* a) {
  if (cols < rows || rows <= 0) return false;
  auto at = [&](int32_t r, int32_t c) -> T& { return a[static_cast<size_t>(r) * cols + c]; };
  constexpr double kTiny = 1e-20;
  for (int32_t p = 0; p + 1 < rows; ++p) {
    double piv = at(p, p);
    if (std::fabs(piv) < kTiny) {
      int32_t r = p + 1;
      while (r < rows && !(std::fabs(double(at(r, p))) > kTiny)) ++r;
      if (r == rows) return false;
      for (int32_t k = 0; k < cols; ++k) std::swap(at(p, k), at(r, k));
      piv = at(p, p);
    }
    if (!(std::fabs(piv) > kTiny)) continue;
    for (int32_t r = p + 1; r < rows; ++r) {
      if (!(std::fabs(double(at(r, p))) > kTiny)) continue;
      const double f = at(r, p) / piv;
      for (int32_t k = p; k < cols; ++k) at(r, k) = static_cast<T>(at(r, k) - f * at(p, k));
    }
  }
  bool full = true;
  for (int32_t p = rows - 1; p >= 0; --p) {
    const double d = at(p, p);
    if (!(std::fabs(d) > kTiny)) {
      full = false;
      continue;
    }
    for (int32_t r = p - 1; r >= 0; --r) {
      if (!(std::fabs(double(at(r, p))) > kTiny)) continue;
      const double f = at(r, p) / d;
      for (int32_t k = cols - 1; k >= p; --k) at(r, k) = static_cast<T>(at(r, k) - at(p, k) * f);
    }
  }
  for (int32_t p = 0; p < rows; ++p) {
    const double b = at(p, p);
    if (!(std::fabs(b) > kTiny)) continue;
    const double inv = 1 / b;
    for (int32_t k = p; k < cols; ++k) at(p, k) = static_cast<T>(at(p, k) * inv);
  }
  return full;
}

// Gauss-Jordan inversion with partial pivoting, worked in double whatever the
// element type: each column takes the row with the largest remaining element
// as its pivot. Taking the first usable pivot instead let a rounding residue
// such as a single-precision cos 90 (-4.4e-8) pivot a rotation by a quarter
// turn, and the inverse then lost its translation.
template <class T>
bool MatrixInvertN(int32_t n, T* m) {
  if (n <= 0) return n == 0;
  constexpr double kTiny = 1e-20;
  // The 3 x 3 and 4 x 4 inversions run in inner loops: keep their work array
  // on the stack.
  double local[2 * 8 * 8];
  std::vector<double> heap;
  const size_t width = 2 * static_cast<size_t>(n);
  double* w = local;
  if (n > 8) {
    heap.resize(width * n);
    w = heap.data();
  }
  auto at = [&](int32_t r, size_t c) -> double& { return w[static_cast<size_t>(r) * width + c]; };
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      at(i, j) = m[i * n + j];
      at(i, n + j) = i == j ? 1 : 0;
    }
  bool ok = true;
  for (int32_t p = 0; p < n; ++p) {
    int32_t best = p;
    for (int32_t r = p + 1; r < n; ++r)
      if (std::fabs(at(r, p)) > std::fabs(at(best, p))) best = r;
    if (!(std::fabs(at(best, p)) > kTiny)) {
      ok = false;
      continue;
    }
    if (best != p)
      for (size_t k = 0; k < width; ++k) std::swap(at(p, k), at(best, k));
    const double inv = 1 / at(p, p);
    for (size_t k = 0; k < width; ++k) at(p, k) *= inv;
    for (int32_t r = 0; r < n; ++r) {
      if (r == p || at(r, p) == 0) continue;
      const double f = at(r, p);
      for (size_t k = 0; k < width; ++k) at(r, k) -= f * at(p, k);
    }
  }
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const T v = static_cast<T>(at(i, n + j));
      m[i * n + j] = v;
      if (!std::isfinite(v)) ok = false;
    }
  return ok;
}

template <class T, class M, int N>
bool InvertFixed(M& m) {
  T a[N * N];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) a[i * N + j] = m[i][j];
  bool ok = MatrixInvertN(N, a);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) m[i][j] = a[i * N + j];
  return ok;
}

}  // namespace

bool GaussJordanReduceNf(int32_t rows, int32_t cols, float* a) { return GaussJordanReduce(rows, cols, a); }
bool GaussJordanReduceNd(int32_t rows, int32_t cols, double* a) { return GaussJordanReduce(rows, cols, a); }
bool MatrixInvertNf(int32_t n, float* m) { return MatrixInvertN(n, m); }
bool MatrixInvertNd(int32_t n, double* m) { return MatrixInvertN(n, m); }

bool MatrixInvert3x3f(TMatrix3x3f& m) { return InvertFixed<float, TMatrix3x3f, 3>(m); }
bool MatrixInvert3x3d(TMatrix3x3d& m) { return InvertFixed<double, TMatrix3x3d, 3>(m); }
bool MatrixInvert4x4f(TMatrix4x4f& m) { return InvertFixed<float, TMatrix4x4f, 4>(m); }
bool MatrixInvert4x4d(TMatrix4x4d& m) { return InvertFixed<double, TMatrix4x4d, 4>(m); }

// ---------------------------------------------------------------------------
// Triangles

namespace {

// The inside test of a point X of the triangle's plane, in the coordinate
// plane of axes (I, J): the ray from V1 through X must meet the line V2-V0
// beyond X (u > 1) and between V2 and V0 (0 < s < 1). Det is the system's
// determinant; the plane is usable only when |Det| exceeds the caller's
// threshold.
struct TInsideTest {
  TVector3d V0, V1, V2, X;

  double Det(int i, int j) const { return (V0[i] - V2[i]) * (V1[j] - X[j]) + (X[i] - V1[i]) * (V0[j] - V2[j]); }
  bool Inside(int i, int j, double det) const {
    double u = (V2[i] * (V0[j] - V1[j]) + V0[i] * (V1[j] - V2[j]) + V1[i] * (V2[j] - V0[j])) / det;
    double s = (V2[i] * (X[j] - V1[j]) + X[i] * (V1[j] - V2[j]) + V1[i] * (V2[j] - X[j])) / det;
    return u > 1 && s > 0 && s < 1;
  }
  bool TryPlane(int i, int j, double threshold) const {
    double det = Det(i, j);
    return std::fabs(det) > threshold && Inside(i, j, det);
  }
  // Every usable plane in the order xy, xz, yz.
  bool InsideInOrder(double threshold) const {
    return TryPlane(0, 1, threshold) || TryPlane(0, 2, threshold) || TryPlane(1, 2, threshold);
  }
  // Inside on plane k of xy, xz, yz, with fixed axes so that the component
  // picks fold away.
  bool InsidePlane(int k, double det) const {
    switch (k) {
      case 0:
        return Inside(0, 1, det);
      case 1:
        return Inside(0, 2, det);
      default:
        return Inside(1, 2, det);
    }
  }
  // The three planes' determinants, in the order xy, xz, yz.
  struct TDets {
    double D[3];
  };
  TDets Dets() const { return {{Det(0, 1), Det(0, 2), Det(1, 2)}}; }
  bool TryPlane(const TDets& Dets, int k, double threshold) const {
    return std::fabs(Dets.D[k]) > threshold && InsidePlane(k, Dets.D[k]);
  }
  // The distance routines prefer the plane of largest |Det|.
  bool InsideLargestFirst(const TDets& Dets, double threshold) const {
    double xy = std::fabs(Dets.D[0]), xz = std::fabs(Dets.D[1]), yz = std::fabs(Dets.D[2]);
    return (xy > xz && xy > yz && TryPlane(Dets, 0, threshold)) || (xz > yz && TryPlane(Dets, 1, threshold)) ||
           TryPlane(Dets, 2, threshold);
  }
  // The thresholds are absolute, so on triangles of a tenth of a millimetre
  // (fine scans) no plane passes them although the foot may lie inside. When
  // no plane passed, the plane of largest non-zero |Det| decides instead.
  bool InsideOnSmallTriangle(const TDets& Dets, double threshold) const {
    int best = 0;
    for (int k = 1; k < 3; ++k)
      if (std::fabs(Dets.D[k]) > std::fabs(Dets.D[best])) best = k;
    double det = Dets.D[best];
    if (std::fabs(det) > threshold || !(std::fabs(det) > 0) || !std::isfinite(det)) return false;
    return InsidePlane(best, det);
  }
  bool InsideOnSmallTriangle(double threshold) const { return InsideOnSmallTriangle(Dets(), threshold); }
  // The test of the distance routines: the largest plane first, then the
  // small-triangle rule, on one set of determinants.
  bool InsideForDistance(double threshold) const {
    const TDets dets = Dets();
    return InsideLargestFirst(dets, threshold) || InsideOnSmallTriangle(dets, threshold);
  }
};

// The parameter of the foot of P on the edge S -> S + E; false unless it
// falls strictly inside the edge (a degenerate edge has none).
bool EdgeFoot(const TVector3d& p, const TVector3d& s, const TVector3d& e, double& t) {
  double ee = VectorSqrLength3d(e);
  if (!(ee > 0)) return false;
  t = VectorDot3d(VectorSub3d(p, s), e) / ee;
  return t > 0 && t < 1;
}

// The smallest squared distance from P to the corners and to the edges whose
// foot lies inside them.
double CornerEdgeSqrDistance(const TVector3d& p, const TVector3d& v0, const TVector3d& v1, const TVector3d& v2) {
  double w = std::min({VectorSqrDistance3d(p, v1), VectorSqrDistance3d(p, v0), VectorSqrDistance3d(p, v2)});
  const TVector3d* edges[3][2] = {{&v0, &v1}, {&v0, &v2}, {&v1, &v2}};
  for (const auto& edge : edges) {
    TVector3d e = VectorSub3d(*edge[1], *edge[0]);
    double t;
    if (EdgeFoot(p, *edge[0], e, t))
      w = std::min(w, VectorSqrLength3d(VectorCross3d(e, VectorSub3d(p, *edge[0]))) / VectorSqrLength3d(e));
  }
  return w;
}

}  // namespace

float PointTriangleDistance3f(const TVector3f& p, const TVector3f& n, const TVector3f& v0, float maxDist,
                              const TVector3f& v1, const TVector3f& v2) {
  const TVector3d pd = Vector3fTo3d(p), nd = Vector3fTo3d(n), d0 = Vector3fTo3d(v0);
  const double d = VectorDot3d(VectorSub3d(pd, d0), nd);
  const double sign = d < 0 ? -1 : 1;
  if (std::fabs(d) >= maxDist) return static_cast<float>(sign * maxDist);
  TInsideTest test{d0, Vector3fTo3d(v1), Vector3fTo3d(v2), VectorSub3d(pd, VectorScale3d(nd, d))};
  if (test.InsideForDistance(1e-4)) return static_cast<float>(d);
  double w = CornerEdgeSqrDistance(pd, test.V0, test.V1, test.V2);
  double m = maxDist;
  return static_cast<float>(sign * (m * m > w ? std::sqrt(w) : m));
}

bool TriangleContainsFoot3d(const TVector3d& v0, const TVector3d& v1, const TVector3d& v2, const TVector3d& foot) {
  TInsideTest test{v0, v1, v2, foot};
  return test.InsideForDistance(1e-4);
}

float PointTriangleSqrDistance3f(const TVector3f& p, const TVector3f& n, const TVector3f& v0, float maxSqrDist,
                                 const TVector3f& v1, const TVector3f& v2) {
  const TVector3d pd = Vector3fTo3d(p), nd = Vector3fTo3d(n), d0 = Vector3fTo3d(v0);
  const double d = VectorDot3d(VectorSub3d(pd, d0), nd);
  if (d * d >= maxSqrDist) return maxSqrDist;
  TInsideTest test{d0, Vector3fTo3d(v1), Vector3fTo3d(v2), VectorSub3d(pd, VectorScale3d(nd, d))};
  if (test.InsideForDistance(1e-4)) return static_cast<float>(d * d);
  return static_cast<float>(std::min<double>(maxSqrDist, CornerEdgeSqrDistance(pd, test.V0, test.V1, test.V2)));
}

void PointTriangleClosestPoint3f(const TVector3f& p, const TVector3f& n, const TVector3f& v0, float maxDist,
                                 const TVector3f& v1, const TVector3f& v2, TVector3f& closest) {
  closest = p;
  const TVector3d pd = Vector3fTo3d(p), nd = Vector3fTo3d(n), d0 = Vector3fTo3d(v0);
  const double d = VectorDot3d(VectorSub3d(pd, d0), nd);
  if (std::fabs(d) >= maxDist) return;
  TInsideTest test{d0, Vector3fTo3d(v1), Vector3fTo3d(v2), VectorSub3d(pd, VectorScale3d(nd, d))};
  if (test.InsideInOrder(0.01) || test.InsideOnSmallTriangle(0.01)) {
    closest = Vector3dTo3f(test.X);
    return;
  }
  // Corners first, then the edge feet; a later candidate wins only when it
  // is strictly nearer.
  TVector3d best = test.V0;
  double bestSqr = VectorSqrDistance3d(pd, best);
  auto consider = [&](const TVector3d& c) {
    double q = VectorSqrDistance3d(pd, c);
    if (q < bestSqr) {
      bestSqr = q;
      best = c;
    }
  };
  consider(test.V1);
  consider(test.V2);
  const TVector3d* edges[3][2] = {{&test.V0, &test.V1}, {&test.V0, &test.V2}, {&test.V1, &test.V2}};
  for (const auto& edge : edges) {
    TVector3d e = VectorSub3d(*edge[1], *edge[0]);
    double t;
    if (EdgeFoot(pd, *edge[0], e, t)) consider(VectorAdd3d(*edge[0], VectorScale3d(e, t)));
  }
  closest = Vector3dTo3f(best);
}

namespace {
// The strict inside test above refuses a point on a side or corner, so a
// line through a shared side or vertex met none of the facets around it (a
// pick then fell through to the far wall). Signed sub-areas against the
// facet's own normal accept the border, within rounding.
bool OnTriangleBorder(const TInsideTest& test, const TVector3d& n) {
  const double scale = VectorDot3d(n, n);
  if (!(scale > 0)) return false;
  const double tolerance = -1e-9 * scale;
  const TVector3d a = VectorSub3d(test.V0, test.X), b = VectorSub3d(test.V1, test.X), c = VectorSub3d(test.V2, test.X);
  return VectorDot3d(VectorCross3d(a, b), n) >= tolerance && VectorDot3d(VectorCross3d(b, c), n) >= tolerance &&
         VectorDot3d(VectorCross3d(c, a), n) >= tolerance;
}
}  // namespace

bool LineTriangleIntersect3f(const TVector3f& p, const TVector3f& dir, const TVector3f& v0, const TVector3f& v1,
                             const TVector3f& v2, TVector3f& hit) {
  const TVector3d pd = Vector3fTo3d(p), dd = Vector3fTo3d(dir);
  const TVector3d d0 = Vector3fTo3d(v0), d1 = Vector3fTo3d(v1), d2 = Vector3fTo3d(v2);
  const TVector3d n = VectorCross3d(VectorSub3d(d0, d2), VectorSub3d(d1, d2));
  const double den = VectorDot3d(dd, n);
  if (!(std::fabs(den) > 1e-5)) return false;
  const double t = VectorDot3d(VectorSub3d(d2, pd), n) / den;
  if (!(std::fabs(t) > 1e-5)) return false;
  TInsideTest test{d0, d1, d2, VectorAdd3d(pd, VectorScale3d(dd, t))};
  if (!test.InsideInOrder(1e-5) && !OnTriangleBorder(test, n)) return false;
  hit = Vector3dTo3f(test.X);
  return true;
}
