/*
 * Finds centres, axes and plane normals of point sets from the eigenvectors of their covariance
 * matrix. Each fit sums its points, builds the symmetric matrix in rows and columns 1 to 3, has
 * qeJacobi diagonalise it and picks columns by eigenvalue. The vertex list functions share
 * VertexMoments and ExtremeAxis, which sum in double; CalcPCAOfPointList works in single and also
 * serves FitPlaneToVertices. The spline variant gathers its control points and leaves the fit to
 * CalcPCAOfPointsDouble.
 */
#include "geometry/qePrincipalAxesUnit.h"

#include <algorithm>
#include <cmath>

#include "geometry/lyPCAUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/voSysCoreListsUnit.h"
#include "platform/Exceptions.h"

// A comes by value, so the caller's matrix survives the rotations. Only its diagonal and the part
// above it are read; the diagonal is copied to D at the start and lives on there.
void qeJacobi(TMatrix4x4f A, int32_t N, std::span<float> D, TMatrix4x4f& V, int32_t& NRot) {
  if (N < 1 || N > 3 || D.size() < size_t(N) + 1)
    throw EInvalidArgument("qeJacobi needs 1 to 3 rows and room for their eigenvalues");
  // b holds the diagonal as it was at the start of a sweep and z gathers the sweep's changes.
  // Rebuilding D from them after each sweep keeps rounding errors from piling up in it.
  float b[4] = {}, z[4] = {};
  for (int p = 1; p <= N; ++p) {
    for (int q = 1; q <= N; ++q) V[p][q] = 0;
    V[p][p] = 1;
    b[p] = D[p] = A[p][p];
  }
  NRot = 0;
  auto rotate = [](TMatrix4x4f& m, int i, int j, int k, int l, float s, float tau) {
    const float g = m[i][j], h = m[k][l];
    // Equals c * g - s * h, since 1 - s * tau = c. Written as a small correction to the old value,
    // it loses less precision when the angle is small.
    m[i][j] = static_cast<float>(g - s * (double(h) + double(g) * tau));
    m[k][l] = static_cast<float>(h + s * (double(g) - double(h) * tau));
  };
  // The "sum equals the term" tests ask whether G is negligible against |D|
  // at the precision the solver was written for, so they are made in the
  // widest type, not after rounding to single.
  auto negligible = [](float base, float g) {
    const long double a = std::fabs(static_cast<long double>(base));
    return a + static_cast<long double>(g) == a;
  };
  for (int sweep = 1; sweep <= 50; ++sweep) {
    double sm = 0;
    for (int p = 1; p < N; ++p)
      for (int q = p + 1; q <= N; ++q) sm += std::fabs(A[p][q]);
    if (sm == 0) return;
    // The first three sweeps rotate only the larger entries: with N = 3 and sm = 0.9 the limit is
    // 0.2 * 0.9 / 9 = 0.02. Later sweeps rotate whatever is not zero.
    const float tresh = sweep < 4 ? static_cast<float>(0.2 * sm / (N * N)) : 0.0f;
    for (int p = 1; p < N; ++p)
      for (int q = p + 1; q <= N; ++q) {
        const float g = 100.0f * std::fabs(A[p][q]);
        if (sweep > 4 && negligible(D[p], g) && negligible(D[q], g)) {
          A[p][q] = 0;
          continue;
        }
        // The negated test also skips a NaN. One above the diagonal keeps sm from ever comparing
        // equal to 0, so such a matrix ends in the exception after 50 sweeps.
        if (!(std::fabs(A[p][q]) > tresh)) continue;
        float h = D[q] - D[p];
        float t;
        if (negligible(h, g)) {
          // For a huge theta the formula below tends to 1 / (2 * theta), which is this quotient;
          // using it directly avoids squaring theta. h cannot be 0 here, because g is greater than
          // 0.
          t = A[p][q] / h;
        } else {
          const float theta = static_cast<float>(0.5 * h / A[p][q]);
          // Takes the smaller root of t * t + 2 * theta * t = 1, which keeps the angle within 45
          // degrees. For the matrix 2 1 / 1 2, theta is 0 and t is 1, so h becomes 1 and the
          // eigenvalues become 1 and 3.
          t = static_cast<float>(1.0 / (std::fabs(double(theta)) + std::sqrt(1.0 + double(theta) * theta)));
          if (theta < 0) t = -t;
        }
        const float c = static_cast<float>(1.0 / std::sqrt(1.0 + double(t) * t));
        const float s = t * c;
        const float tau = static_cast<float>(s / (1.0 + c));
        h = t * A[p][q];
        z[p] -= h;
        z[q] += h;
        D[p] -= h;
        D[q] += h;
        A[p][q] = 0;
        // The three loops over A cover the other entries of rows and columns p and q without
        // leaving the upper triangle; the fourth turns the eigenvector columns along.
        for (int j = 1; j < p; ++j) rotate(A, j, p, j, q, s, tau);
        for (int j = p + 1; j < q; ++j) rotate(A, p, j, j, q, s, tau);
        for (int j = q + 1; j <= N; ++j) rotate(A, p, j, q, j, s, tau);
        for (int j = 1; j <= N; ++j) rotate(V, j, p, j, q, s, tau);
        ++NRot;
      }
    for (int p = 1; p <= N; ++p) {
      b[p] += z[p];
      D[p] = b[p];
      z[p] = 0;
    }
  }
  throw Exception("Too many iterations in routine qeJacobi.");
}

namespace {

TVector3f PrincipalAxesColumn(const TMatrix4x4f& V, int j) { return {V[1][j], V[2][j], V[3][j]}; }

template <class List>
TSysVertex* VertexAt(const List& L, int32_t i) {
  // The cast is unchecked: every entry of the list must point to a TSysVertex.
  return static_cast<TSysVertex*>(L.Get(i));
}

// Centre and covariance (n - 1 normalisation with the mean taken out) of the
// positions, summed in double.
struct TDoubleMoments {
  TVector3d Centre{};
  TMatrix4x4f Cov{};
};

TDoubleMoments VertexMoments(const TSysVertexCoreList& List) {
  const int32_t n = List.Count();
  double s[3] = {}, m[3][3] = {};
  for (int32_t i = 0; i < n; ++i) {
    const TSysVertex* v = List.GetVertex(i);
    const double p[3] = {v->X, v->Y, v->Z};
    for (int a = 0; a < 3; ++a) {
      s[a] += p[a];
      for (int b = a; b < 3; ++b) m[a][b] += p[a] * p[b];
    }
  }
  TDoubleMoments r;
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b) {
      // For the coordinates 1 and 3, m is 10 and s is 4, giving 10 / 1 - 16 / 2 = 2. A single
      // vertex would divide by zero, so both callers ask for at least two first.
      const double c = m[a][b] / (n - 1.0) - s[a] * s[b] / (double(n) * (n - 1.0));
      r.Cov[a + 1][b + 1] = r.Cov[b + 1][a + 1] = static_cast<float>(c);
    }
  r.Centre = {s[0] / n, s[1] / n, s[2] / n};
  return r;
}

// The eigenvector whose eigenvalue Beats every other (a later column wins
// only when it beats the best so far).
template <class Beats>
TVector3f ExtremeAxis(const TMatrix4x4f& Cov, Beats beats) {
  float d[4] = {};
  TMatrix4x4f v{};
  int32_t nrot;
  qeJacobi(Cov, 3, d, v, nrot);
  int best = 1;
  for (int j = 2; j <= 3; ++j)
    if (beats(d[j], d[best])) best = j;
  return PrincipalAxesColumn(v, best);
}

}  // namespace

void CalcPCAOfPointList(const TList& List, TVector3f& Centre, float& L1, float& L2, float& L3, TVector3f& Axis1,
                        TVector3f& Axis2, TVector3f& Axis3) {
  const int32_t n = List.Count();
  if (n == 0) {
    Centre = ZeroVector3f;
    L1 = L2 = L3 = 0;
    Axis1 = {1, 0, 0};
    Axis2 = {0, 1, 0};
    Axis3 = {0, 0, 1};
    return;
  }
  TVector3f c{};
  for (int32_t i = 0; i < n; ++i) c = VectorAdd3f(c, VertexAt(List, i)->Position());
  c = VectorScale3f(c, 1.0f / static_cast<float>(n));
  TMatrix4x4f cov{};
  for (int32_t i = 0; i < n; ++i) {
    const TVector3f d = VectorSub3f(VertexAt(List, i)->Position(), c);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) cov[a + 1][b + 1] += d[a] * d[b];
  }
  cov = MatrixScale4x4f(cov, 1.0f / static_cast<float>(n));
  float d[4] = {};
  TMatrix4x4f v{};
  int32_t nrot;
  qeJacobi(cov, 3, d, v, nrot);
  // The largest first; of the other two the larger, the lower column on ties.
  int first = 1;
  for (int j = 2; j <= 3; ++j)
    if (d[j] > d[first]) first = j;
  int second = first == 1 ? 2 : 1;
  // The column numbers 1, 2 and 3 add up to 6, so this is the one left over: first = 3 and second
  // = 1 give third = 2. The strict comparison below keeps the lower column in front on a tie.
  int third = 6 - first - second;
  if (d[third] > d[second]) std::swap(second, third);
  Centre = c;
  L1 = d[first];
  L2 = d[second];
  L3 = d[third];
  Axis1 = PrincipalAxesColumn(v, first);
  Axis2 = PrincipalAxesColumn(v, second);
  Axis3 = PrincipalAxesColumn(v, third);
}

void PlaneNormalOfVertices(const TSysVertexCoreList& List, TVector3f& Centre, TVector3f& Normal) {
  if (List.Count() < 2) throw EInvalidArgument("PlaneNormalOfVertices needs at least two vertices");
  const TDoubleMoments m = VertexMoments(List);
  Normal = ExtremeAxis(m.Cov, [](float a, float b) { return a < b; });
  Centre = Vector3dTo3f(m.Centre);
}

void PrincipalAxisOfVertices(const TSysVertexCoreList& List, TVector3f& Centre, TVector3f& Axis) {
  Centre = Axis = ZeroVector3f;
  if (List.Count() < 2) return;
  const TDoubleMoments m = VertexMoments(List);
  Axis = VectorNormalize3f(ExtremeAxis(m.Cov, [](float a, float b) { return a > b; }));
  Centre = Vector3dTo3f(m.Centre);
  // An eigenvector's sign is arbitrary; the first vertex settles it, so the order of the list
  // decides which end counts as the top.
  if (VectorDot3f(Axis, VectorSub3f(List.GetVertex(0)->Position(), Centre)) < 0) Axis = VectorNegate3f(Axis);
}

void AxisExtentsOfVertices(const TSysVertexCoreList& List, TVector3f& Top, TVector3f& Bottom) {
  TVector3f centre, axis;
  PrincipalAxisOfVertices(List, centre, axis);
  // Starting both at 0 loses nothing, as offsets from the mean fall on both sides of it. With a
  // single vertex the axis is zero, every t is 0 and both ends stay at the origin.
  float lo = 0, hi = 0;
  for (int32_t i = 0; i < List.Count(); ++i) {
    const float t = VectorDot3f(axis, VectorSub3f(List.GetVertex(i)->Position(), centre));
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  Top = VectorAdd3f(centre, VectorScale3f(axis, hi));
  Bottom = VectorAdd3f(centre, VectorScale3f(axis, lo));
}

void SplineListPlaneNormal(TSysSplineList* Splines, TVector3f& Centre, TVector3f& Normal) {
  // Returns with Centre and Normal untouched, so the caller should give them values beforehand.
  if (Splines == nullptr || Splines->FirstSpline == nullptr || Splines->FirstSpline->FirstPoint == nullptr) return;
  TList points;
  for (TSysSpline* s : *Splines)
    for (TSysVertex* v : s->Points()) points.Add(v);
  float e1 = 0, e2 = 0, e3 = 0;
  TVector3f a1{}, a2{};
  CalcPCAOfPointsDouble(points, Centre, e1, e2, e3, a1, a2, Normal);
}

void FitPlaneToVertices(const TList& List, TVector3f& Centre, TVector3f& Normal) {
  float l1 = 0, l2 = 0, l3 = 0;
  TVector3f a1, a2;
  // The third axis, the one of least spread, goes straight into Normal; the spreads and the other
  // two axes are dropped.
  CalcPCAOfPointList(List, Centre, l1, l2, l3, a1, a2, Normal);
}
