/*
 * Plane and quadric fits over vertex lists, nearly all brought down to one dense least-squares
 * system of at most six unknowns. A fit lays out a design and its targets in double, and the
 * solver, normal equations or singular values, first passes them through TNormalSystem, so a
 * dependent design is refused before any reduction runs. Solutions come back as singles; plane and
 * quadric designs centred on the mean are then shifted back to the caller's origin.
 * FitPlaneToPoints takes the other path, through principal axes, and so can describe a plane
 * parallel to z. No state outlives a call, and the status has to be read before the coefficients.
 */
#include <cmath>

#include "foundation/math/lyLaPackUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "geometry/lyPCAUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"

namespace {

// Sizes the fixed arrays below. The solvers and InvertSmallMatrix check k against it before they
// index; TNormalSystem::Build does not, so a new caller must check first.
constexpr int32_t kMaxCoef = 6;
// Positions are singles, so a fit whose answer moves by more than a few per
// cent under their rounding is no fit. That happens when the design's
// columns, scaled to unit length, come close to dependence: the normal
// matrix's condition passes the first limit for the single-precision
// reduction (its pivots vanish against its scale), the second for the
// double-precision decomposition, whose own test (1e-10 between the extreme
// singular values) lets single-precision rounding pass for independence.
constexpr double kMaxNormalCondition = 1e6;
// Forming A^T A squares the condition of the design, so this limit admits a scaled design of
// condition about 1e6, and the one above only about 1e3.
constexpr double kMaxDecompositionCondition = 1e12;

TSysVertex* FitVertexAt(const TList& L, int32_t i) { return static_cast<TSysVertex*>(L.Get(i)); }

bool AllFinite(const std::vector<float>& X) {
  for (float x : X)
    if (!std::isfinite(x)) return false;
  return true;
}

template <class T>
double NormOne(int32_t n, const T* m) {
  // The largest absolute column sum. Multiplied by the same norm of the inverse it gives the
  // condition number: for rows (1, 0.5) and (0.5, 1) the sums are 1.5 and 2, hence 3.
  double best = 0;
  for (int32_t c = 0; c < n; ++c) {
    double s = 0;
    for (int32_t r = 0; r < n; ++r) s += std::fabs(double(m[r * n + c]));
    best = std::max(best, s);
  }
  return best;
}

// The normal system of a design: A^T A and A^T b in double, with the column
// scales that give A^T A a unit diagonal.
struct TNormalSystem {
  int32_t K = 0;
  // The sums start at zero here and Build only adds to them, so one instance serves one Build.
  double AtA[kMaxCoef][kMaxCoef] = {};
  double AtB[kMaxCoef] = {};
  double Scale[kMaxCoef] = {};

  // False when a column vanishes or is not finite, or the scaled matrix's
  // condition exceeds MaxCondition.
  bool Build(int32_t n, int32_t k, const std::vector<double>& A, const std::vector<double>& b, double MaxCondition) {
    K = k;
    for (int32_t r = 0; r < n; ++r) {
      const double* row = &A[size_t(r) * size_t(k)];
      for (int32_t i = 0; i < k; ++i) {
        AtB[i] += row[i] * b[size_t(r)];
        for (int32_t j = 0; j < k; ++j) AtA[i][j] += row[i] * row[j];
      }
    }
    for (int32_t i = 0; i < k; ++i) {
      // Written as a negated comparison so that a NaN diagonal fails along with a zero one. A zero
      // means the column is zero in every row, as for centred points that all share one x.
      if (!(AtA[i][i] > 0) || !std::isfinite(AtA[i][i])) return false;
      Scale[i] = 1.0 / std::sqrt(AtA[i][i]);
    }
    double m[kMaxCoef * kMaxCoef], inv[kMaxCoef * kMaxCoef];
    for (int32_t i = 0; i < k; ++i)
      for (int32_t j = 0; j < k; ++j) m[i * k + j] = inv[i * k + j] = Scaled(i, j);
    // MatrixInvertNd works in place, which is why m keeps a copy for its norm. The inverse's norm
    // is read only once the inversion has succeeded.
    return MatrixInvertNd(k, inv) && NormOne(k, m) * NormOne(k, inv) <= MaxCondition;
  }
  // Off the diagonal this is the cosine between two columns. Columns (1, 2) and (2, 4) give 10 /
  // sqrt(5 * 20) = 1, which marks them as dependent.
  double Scaled(int32_t i, int32_t j) const { return AtA[i][j] * Scale[i] * Scale[j]; }
};

// Zeroes X but keeps its length, so a caller may index the coefficients before it looks at the
// status.
int32_t Failed(std::vector<float>& X, int32_t status) {
  std::fill(X.begin(), X.end(), 0.0f);
  return status;
}

// X = (A^T A)^-1 A^T b, the inverse by Gauss-Jordan reduction in single
// precision of the matrix scaled to unit diagonal (which keeps the
// reduction accurate); (A^T A)^-1 = S inv S with S the column scales.
int32_t SolveNormal(std::vector<float>& X, int32_t n, int32_t k, const std::vector<double>& A,
                    const std::vector<double>& b, std::vector<float>* Hat) {
  // Sized before the first return, so that each failure leaves k zeros; FitPlaneThroughCentre
  // reads x[0] and x[1] whatever the status. Having fewer points than coefficients is not tested
  // separately: the normal matrix is then rank-deficient and Build's condition test refuses it.
  X.assign(size_t(std::max(k, 0)), 0.0f);
  if (k < 1 || k > kMaxCoef || n < 1) return kFitSingular;
  TNormalSystem sys;
  if (!sys.Build(n, k, A, b, kMaxNormalCondition)) return kFitSingular;
  float m[kMaxCoef * kMaxCoef], inv[kMaxCoef * kMaxCoef];
  for (int32_t i = 0; i < k; ++i)
    for (int32_t j = 0; j < k; ++j) m[i * k + j] = static_cast<float>(sys.Scaled(i, j));
  if (!InvertSmallMatrix(k, m, inv)) return kFitSingular;
  // Undoes the scaling. With one unknown and A^T A = 4 the scale is 0.5, the scaled matrix and its
  // inverse are 1, and the result is 0.5 * 1 * 0.5 = 1/4.
  double full[kMaxCoef][kMaxCoef];
  for (int32_t i = 0; i < k; ++i)
    for (int32_t j = 0; j < k; ++j) full[i][j] = sys.Scale[i] * inv[i * k + j] * sys.Scale[j];
  for (int32_t i = 0; i < k; ++i) {
    double x = 0;
    for (int32_t j = 0; j < k; ++j) x += full[i][j] * sys.AtB[j];
    X[size_t(i)] = static_cast<float>(x);
  }
  if (!AllFinite(X)) return Failed(X, kFitNotFinite);
  // Reached only after a usable solve, so a failed one leaves Hat as the caller passed it. The
  // matrix grows with the square of the point count: 10,000 points take 100 million singles.
  if (Hat) {
    Hat->assign(size_t(n) * size_t(n), 0.0f);
    std::vector<double> g(size_t(n) * size_t(k));  // A (A^T A)^-1
    for (int32_t r = 0; r < n; ++r)
      for (int32_t j = 0; j < k; ++j) {
        double s = 0;
        for (int32_t i = 0; i < k; ++i) s += A[size_t(r) * k + i] * full[i][j];
        g[size_t(r) * k + j] = s;
      }
    for (int32_t r = 0; r < n; ++r)
      for (int32_t c = 0; c < n; ++c) {
        double s = 0;
        for (int32_t j = 0; j < k; ++j) s += g[size_t(r) * k + j] * A[size_t(c) * k + j];
        (*Hat)[size_t(r) * n + c] = static_cast<float>(s);
      }
  }
  return kFitUsable;
}

// The same least-squares problem through the singular values, in double.
int32_t SolveSVD(std::vector<float>& X, int32_t n, int32_t k, const std::vector<double>& A,
                 const std::vector<double>& b) {
  X.assign(size_t(std::max(k, 0)), 0.0f);
  if (k < 1 || k > kMaxCoef || n < 1) return kFitSingular;
  TNormalSystem sys;
  // One entry of A^T b is enough to find a bad target: NaN or infinity times any finite number,
  // even zero, is not finite, and the sum stays that way. Such targets are kept from the
  // decomposition and answer kFitSingular here, whereas SolveNormal answers kFitNotFinite for
  // them.
  if (!sys.Build(n, k, A, b, kMaxDecompositionCondition) || !std::isfinite(sys.AtB[0])) return kFitSingular;
  TMatrix a(n, k), rhs(n, 1), x;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < k; ++c) a.SetValue(r, c, A[size_t(r) * k + c]);
    rhs.SetValue(r, 0, b[size_t(r)]);
  }
  if (LapackSolveLeastSquares(a, rhs, x) != 1) return kFitSingular;
  for (int32_t c = 0; c < k; ++c) X[size_t(c)] = static_cast<float>(x.GetValue(c, 0));
  return AllFinite(X) ? kFitUsable : Failed(X, kFitNotFinite);
}

int32_t Solve(std::vector<float>& X, int32_t n, int32_t k, const std::vector<double>& A, const std::vector<double>& b,
              bool UseSVD) {
  return UseSVD ? SolveSVD(X, n, k, A, b) : SolveNormal(X, n, k, A, b, nullptr);
}

std::vector<double> Targets(const TList& Rows, int32_t TargetIndex) {
  std::vector<double> b(size_t(Rows.Count()));
  // An index outside 0 to 2 is taken as the nearest coordinate, so -1 reads X and 5 reads Z.
  const int32_t t = std::clamp(TargetIndex, 0, 2);
  for (int32_t i = 0; i < Rows.Count(); ++i) b[size_t(i)] = FitVertexAt(Rows, i)->Position()[t];
  return b;
}

std::vector<double> ToDouble(const std::vector<float>& A) { return {A.begin(), A.end()}; }

// Guards the solvers' unchecked indexing into A. A longer A is accepted and its tail ignored; the
// upper limit on NCoef is left to the solvers.
bool DesignFits(const TList& Rows, int32_t NCoef, const std::vector<float>& A) {
  return NCoef >= 1 && A.size() >= size_t(Rows.Count()) * size_t(NCoef);
}

// A quadric fit of the samples (u, v, w), w = Q(u, v), made about the mean
// of (u, v) and given back about the origin: the same least-squares quadric,
// without the cancellation that coordinates far from the origin bring.
int32_t FitQuadric(TQuadricCoef& Coef, const std::vector<TVector3d>& S, bool UseSVD) {
  Coef.fill(0.0f);
  const int32_t n = static_cast<int32_t>(S.size());
  double mu = 0, mv = 0;
  for (const TVector3d& s : S) mu += s.X, mv += s.Y;
  if (n > 0) mu /= n, mv /= n;
  std::vector<double> a(size_t(n) * 6), b(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double u = S[size_t(i)].X - mu, v = S[size_t(i)].Y - mv;
    // The column order has to match TQuadricCoef, since the solution is copied out by position.
    const double row[6] = {u * u, v * v, u * v, u, v, 1};
    std::copy(row, row + 6, a.begin() + i * 6);
    b[size_t(i)] = S[size_t(i)].Z;
  }
  std::vector<float> x;
  const int32_t status = Solve(x, n, 6, a, b, UseSVD);
  if (status != kFitUsable) return status;
  // Expands Q(u - mu, v - mv) into powers of u and v. For c0 = 1, mu = 10 and the rest zero, (u -
  // 10)^2 becomes u^2 - 20 u + 100, so c3 = -20 and c5 = 100. The quadratic terms do not change.
  // The sums are taken in double because large terms can cancel.
  const double c0 = x[0], c1 = x[1], c2 = x[2], c3 = x[3], c4 = x[4], c5 = x[5];
  Coef = {x[0],
          x[1],
          x[2],
          float(c3 - 2 * c0 * mu - c2 * mv),
          float(c4 - 2 * c1 * mv - c2 * mu),
          float(c5 + c0 * mu * mu + c1 * mv * mv + c2 * mu * mv - c3 * mu - c4 * mv)};
  for (float c : Coef)
    if (!std::isfinite(c)) return kFitNotFinite;
  return kFitUsable;
}

// The design (x - mean, y - mean, 1) of a plane fit z = a x + b y + c and
// the mean it is centred on.
struct TPlaneDesign {
  std::vector<double> A;
  double MX = 0, MY = 0;
};

TPlaneDesign PlaneDesign(const TList& Points) {
  TPlaneDesign d;
  const int32_t n = Points.Count();
  for (int32_t i = 0; i < n; ++i) d.MX += FitVertexAt(Points, i)->X, d.MY += FitVertexAt(Points, i)->Y;
  if (n > 0) d.MX /= n, d.MY /= n;
  d.A.resize(size_t(n) * 3);
  for (int32_t i = 0; i < n; ++i) {
    // Centring makes the x and y columns orthogonal to the constant one. Values 1000, 1001, 1002
    // would be almost a multiple of it; as -1, 0, 1 they are independent.
    d.A[size_t(i) * 3] = FitVertexAt(Points, i)->X - d.MX;
    d.A[size_t(i) * 3 + 1] = FitVertexAt(Points, i)->Y - d.MY;
    d.A[size_t(i) * 3 + 2] = 1;
  }
  return d;
}

int32_t FitPlaneZWith(const TList& Points, TPlaneCoef& Coef, bool UseSVD) {
  Coef = {0, 0, 0};
  const TPlaneDesign d = PlaneDesign(Points);
  std::vector<float> x;
  const int32_t status = Solve(x, Points.Count(), 3, d.A, Targets(Points, 2), UseSVD);
  if (status != kFitUsable) return status;
  // The solver's constant is the height at the mean, so the slopes carry it back to x = y = 0: a =
  // 2, b = 0, MX = 10 and height 20 give c = 0. The slopes were already found finite, which leaves
  // only this shifted value to test.
  Coef = {x[0], x[1], static_cast<float>(x[2] - x[0] * d.MX - x[1] * d.MY)};
  return std::isfinite(Coef[2]) ? kFitUsable : kFitNotFinite;
}

// From a x + b y - z + c = 0. The fixed -1 keeps the vector from being zero and makes the normal
// point towards negative z.
TVector3f NormalOfZPlane(float a, float b) { return VectorNormalize3f({a, b, -1}); }

}  // namespace

bool InvertSmallMatrix(int32_t N, const float* Src, float* Dst) {
  if (N < 1 || N > kMaxCoef) return false;
  // Holds Src with the identity to its right, in rows of 2N values; reducing the left half to the
  // identity turns the right half into the inverse. Dst is written only after success and after
  // Src has been read, so both may be the same array.
  float m[kMaxCoef * 2 * kMaxCoef];
  const int32_t w = 2 * N;
  for (int32_t r = 0; r < N; ++r)
    for (int32_t c = 0; c < w; ++c) m[r * w + c] = c < N ? Src[r * N + c] : (c - N == r ? 1.0f : 0.0f);
  if (!GaussJordanReduceNf(N, w, m)) return false;
  for (int32_t r = 0; r < N; ++r)
    for (int32_t c = 0; c < N; ++c) Dst[r * N + c] = m[r * w + N + c];
  return true;
}

int32_t SolveNormalEquations(std::vector<float>& X, const TList& Rows, int32_t NCoef, int32_t TargetIndex,
                             std::vector<float>* Hat, const std::vector<float>& A) {
  if (!DesignFits(Rows, NCoef, A)) {
    X.assign(size_t(std::max(NCoef, 0)), 0.0f);
    return kFitSingular;
  }
  return SolveNormal(X, Rows.Count(), NCoef, ToDouble(A), Targets(Rows, TargetIndex), Hat);
}

int32_t SolveLeastSquaresSVD(std::vector<float>& X, const TList& Rows, int32_t NCoef, int32_t TargetIndex,
                             const std::vector<float>& A) {
  if (!DesignFits(Rows, NCoef, A)) {
    X.assign(size_t(std::max(NCoef, 0)), 0.0f);
    return kFitSingular;
  }
  return SolveSVD(X, Rows.Count(), NCoef, ToDouble(A), Targets(Rows, TargetIndex));
}

int32_t FitPlaneZ(const TList& Points, TPlaneCoef& Coef, bool UseSVD) { return FitPlaneZWith(Points, Coef, UseSVD); }

int32_t PlaneNormalFromZFit(const TList& Points, TVector3f& N, bool UseSVD) {
  TPlaneCoef c;
  const int32_t status = FitPlaneZ(Points, c, UseSVD);
  // A singular fit leaves zero slopes and so the normal (0, 0, -1), the same as a truly level
  // plane; only the status tells them apart.
  N = NormalOfZPlane(c[0], c[1]);
  return status;
}

float MeanPlaneDeviation(const TList& Points) {
  TPlaneCoef c;
  if (FitPlaneZ(Points, c, /*UseSVD=*/false) != kFitUsable) return std::nanf("");
  const TVector3f n = NormalOfZPlane(c[0], c[1]);
  // The plane's point at x = y = 0, which PointPlaneDistance3f needs beside the normal.
  const TVector3f q{0, 0, c[2]};
  double sum = 0;
  for (void* item : Points) sum += std::fabs(PointPlaneDistance3f(static_cast<TSysVertex*>(item)->Position(), n, q));
  return Points.Count() > 0 ? static_cast<float>(sum / Points.Count()) : 0.0f;
}

int32_t FitPlaneThroughCentre(const TList& Points, const TVector3f& Centre, TVector3f& N, bool UseSVD) {
  const int32_t n = Points.Count();
  std::vector<double> a(size_t(n) * 2), b(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // Offsets from Centre take the place of a constant term, which forces the plane through that
    // point. They are not centred on their mean, as that would free the plane from Centre.
    const TVector3f p = VectorSub3f(FitVertexAt(Points, i)->Position(), Centre);
    a[size_t(i) * 2] = p.X;
    a[size_t(i) * 2 + 1] = p.Y;
    b[size_t(i)] = p.Z;
  }
  std::vector<float> x;
  const int32_t status = Solve(x, n, 2, a, b, UseSVD);
  N = NormalOfZPlane(x[0], x[1]);
  return status;
}

float FitPlaneToPoints(const TList& Points, TVector3f& N, TVector3f& Centre) {
  float e1, e2, e3;
  TVector3f a1, a2, a3;
  CalcPCAOfPoints(Points, Centre, e1, e2, e3, a1, a2, a3, /*DoubleCentre=*/true);
  N = VectorNormalize3f(VectorCross3f(a1, a2));
  // e3 is the variance along the least axis, so its root is the RMS distance from the plane. The
  // absolute value keeps a tiny negative eigenvalue from rounding out of the square root.
  return std::sqrt(std::fabs(e3));
}

// With exactly three points not collinear in x and y the plane meets each one and the matrix is
// the identity. The z values do not enter it, yet a z that is not finite fails the solve and so
// yields zeros.
std::vector<float> PlaneFitHatMatrix(const TList& Points, int32_t* Status) {
  const int32_t n = Points.Count();
  const TPlaneDesign d = PlaneDesign(Points);
  std::vector<float> x, hat;
  // The hat matrix projects onto the design's column space, which centring
  // the columns does not change.
  const int32_t status = SolveNormal(x, n, 3, d.A, Targets(Points, 2), &hat);
  if (status != kFitUsable) hat.assign(size_t(n) * size_t(n), 0.0f);
  if (Status) *Status = status;
  return hat;
}

int32_t FitLocalSurfaceToPoints(TQuadricCoef& Coef, const TList& Points, const TVector3f& Origin, bool UseGauss,
                                float& ExtentY, float& ExtentX) {
  Coef.fill(0.0f);
  ExtentX = ExtentY = 0;
  // Runs before the principal axes are taken, because one bad coordinate would spoil the axes and
  // with them every sample.
  for (void* item : Points) {
    const TVector3f p = static_cast<TSysVertex*>(item)->Position();
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) return kFitNotFinite;
  }
  TVector3f centre, a1, a2, a3;
  float l1, l2, l3;
  CalcPCAOfPointList(Points, centre, l1, l2, l3, a1, a2, a3);
  TMatrix4x4f frame, toFrame;
  // The axes come from the points, but the frame sits at Origin and not at their centre, so the
  // fitted c5 is the surface's height over Origin along a3.
  MatrixFromAxes(a1, a2, a3, frame, toFrame, Origin);
  std::vector<TVector3d> samples;
  samples.reserve(size_t(Points.Count()));
  float minX = 100000, maxX = -100000, minY = 100000, maxY = -100000;
  for (void* item : Points) {
    TVector3f q;
    TransformPointHomogeneous(&toFrame[0][0], static_cast<TSysVertex*>(item)->Position(), q);
    samples.push_back(Vector3fTo3d(q));
    minX = std::min(minX, q.X), maxX = std::max(maxX, q.X);
    minY = std::min(minY, q.Y), maxY = std::max(maxY, q.Y);
  }
  // Set before the fit, so the extents are there even when the quadric turns out singular.
  ExtentX = maxX - minX;
  ExtentY = maxY - minY;
  return FitQuadric(Coef, samples, !UseGauss);
}

TQuadricCoef FitQuadricToPoints(const TList& Points, int32_t Axis) {
  // Axis 0 fits X = Q(Y, Z), 1 fits Y = Q(Z, X) and 2 fits Z = Q(X, Y). The sign is ignored and
  // larger values wrap round.
  const int32_t w = std::abs(Axis) % 3, u = (w + 1) % 3, v = (w + 2) % 3;
  std::vector<TVector3d> samples;
  samples.reserve(size_t(Points.Count()));
  for (void* item : Points) {
    const TVector3f p = static_cast<TSysVertex*>(item)->Position();
    samples.push_back({p[u], p[v], p[w]});
  }
  TQuadricCoef c;
  // The status is dropped here, so a caller cannot tell a singular system from a surface that is
  // zero everywhere.
  FitQuadric(c, samples, /*UseSVD=*/true);
  return c;
}

void TransformPointHomogeneous(const float* M, const TVector3f& P, TVector3f& Q) {
  auto row = [&](int r) {
    return double(M[r * 4]) * P.X + double(M[r * 4 + 1]) * P.Y + double(M[r * 4 + 2]) * P.Z + M[r * 4 + 3];
  };
  // For an affine matrix, whose last row is 0 0 0 1, this is 1 and the division changes nothing.
  const double w = row(3);
  if (w == 0) {
    ShowMessageWide("MatrixVectorMult : Division by 0");
    Q = ZeroVector3f;
    return;
  }
  Q = {static_cast<float>(row(0) / w), static_cast<float>(row(1) / w), static_cast<float>(row(2) / w)};
}

void SampleQuadricBand(const TQuadricCoef& Coef, TSysVertexList& List, int32_t Kind, float Upper, float Lower,
                       float MaxV, float MinV, float MaxU, float MinU) {
  const float lo = Lower - 0.05f, hi = Upper + 0.05f;
  auto q = [&](float u, float v) {
    return Coef[0] * u * u + Coef[1] * v * v + Coef[2] * u * v + Coef[3] * u + Coef[4] * v + Coef[5];
  };
  auto inBand = [&](float u, float v) {
    const float value = q(u, v);
    return value >= lo && value <= hi;
  };
  const int32_t k = std::abs(Kind) % 3;
  static constexpr uint32_t kColour[3] = {0x0000FF, 0x008000, 0xFF0000};
  // Steps that no longer move a coordinate end the sampling rather than
  // spinning forever on huge or non-finite ranges.
  for (float u = MinU; u <= MaxU; u += 0.5f) {
    // Climbs in steps of 0.01 to the first v in the band; a column that never enters it adds no
    // vertices.
    float v = MinV;
    while (v <= MaxV && !inBand(u, v) && v + 0.01f != v) v += 0.01f;
    if (!(v <= MaxV) || !inBand(u, v)) {
      if (u + 0.5f == u) break;
      continue;
    }
    const float first = v;
    float last = first;
    // Comes down from MaxV to the highest v in the band, or stays at first when there is none
    // above. The surface may leave the band in between, which is why each sample is tested again
    // below.
    for (float w = MaxV; w > first && w - 0.01f != w; w -= 0.01f)
      if (inBand(u, w)) {
        last = w;
        break;
      }
    // A quarter of the way from MinV to last. With MinV = 0 and last = 2 the step is 0.5: a column
    // starting at 0 gets five samples, one starting at 1 gets three.
    const float step = (last - MinV) / 4;
    for (float s = first; s <= last; s += step) {
      if (inBand(u, s)) {
        TVector3f p;
        p[k] = q(u, s);
        p[(k + 1) % 3] = u;
        p[(k + 2) % 3] = s;
        TSysVertex* vertex = List.Add(p);
        // The upper edges are compared with half a step of slack, since the steps need not land on
        // them: with MinU = 0 and MaxU = 2.2 the last column is u = 2.0, which passes 1.95. The
        // lower edges are exact because both loops start on them.
        const bool border = u == MinU || s == MinV || u >= MaxU - 0.25f || s >= last - (last - MinV) / 8;
        vertex->VertexColor = border ? 0x00FFFF : kColour[k];
      }
      // When last equals MinV the step is zero, and the column ends after its single sample.
      if (!(step > 0) || s + step == s) break;
    }
    if (u + 0.5f == u) break;
  }
}
