// The natural cubic spline y(x) of the twist form.

#include "lasts/Spline2DUnit.h"

// The coefficients are not updated here, so Evaluate keeps answering from the last Prepare.
void TSpline2D::AddPoint(float X, float Y) {
  if (Count() >= kMaxPoints) return;
  auto it = Points.begin();
  while (it != Points.end() && (*it)->X < X) ++it;
  Points.insert(it, std::make_unique<TSpline2DControlPoint>(X, Y));
}

void TSpline2D::Prepare() {
  XS.clear();
  A.clear();
  B.clear();
  C.clear();
  D.clear();
  for (const auto& p : Points)
    if (XS.empty() || p->X > XS.back()) {
      XS.push_back(p->X);
      A.push_back(p->Y);
    }
  const size_t n = XS.size();
  if (n < 2) {
    XS.clear();
    A.clear();
    return;
  }
  std::vector<float> h(n - 1), alpha(n, 0.0f), l(n, 1.0f), mu(n, 0.0f), z(n, 0.0f);
  for (size_t i = 0; i + 1 < n; ++i) h[i] = XS[i + 1] - XS[i];
  for (size_t i = 1; i + 1 < n; ++i) alpha[i] = 3.0f / h[i] * (A[i + 1] - A[i]) - 3.0f / h[i - 1] * (A[i] - A[i - 1]);
  // Forward elimination of the tridiagonal system for C; the initial l = 1, mu = 0 and z = 0
  // encode the natural start.
  for (size_t i = 1; i + 1 < n; ++i) {
    l[i] = 2.0f * (XS[i + 1] - XS[i - 1]) - h[i - 1] * mu[i - 1];
    mu[i] = h[i] / l[i];
    z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
  }
  C.assign(n, 0.0f);
  B.assign(n - 1, 0.0f);
  D.assign(n - 1, 0.0f);
  // Back substitution runs from C = 0 at the end. Points (0, 0), (1, 1), (2, 0) give C[1] = -1.5,
  // B[0] = 1.5 and D[0] = -0.5, so Evaluate(0.5) is 0.6875.
  for (size_t j = n - 1; j-- > 0;) {
    C[j] = z[j] - mu[j] * C[j + 1];
    B[j] = (A[j + 1] - A[j]) / h[j] - h[j] * (C[j + 1] + 2.0f * C[j]) / 3.0f;
    D[j] = (C[j + 1] - C[j]) / (3.0f * h[j]);
  }
}

float TSpline2D::Evaluate(float X) const {
  const size_t n = XS.size();
  if (n < 2) return 0;
  size_t j = 0;
  if (X > XS[n - 1]) {
    j = n - 2;
  } else if (X > XS[0]) {
    // X is at most the last knot here, so the search ends inside the array.
    size_t k = 1;
    while (XS[k] < X) ++k;
    j = k - 1;
  }
  const float t = X - XS[j];
  return A[j] + B[j] * t + C[j] * t * t + D[j] * t * t * t;
}

void TSpline2D::Clear() {
  Points.clear();
  XS.clear();
  A.clear();
  B.clear();
  C.clear();
  D.clear();
}

float TSpline2D::MinX() const { return Points.empty() ? 0.0f : Points.front()->X; }
float TSpline2D::MaxX() const { return Points.empty() ? 0.0f : Points.back()->X; }

TSpline2DControlPoint* TSpline2D::GetPoint(int32_t Index) const {
  return Index >= 0 && Index < Count() ? Points[size_t(Index)].get() : nullptr;
}
