#include "foundation/math/wySegment2DUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// The line N . p = W of a segment, N its unit normal; false for a segment of
// length 1e-8 or less.
bool SegmentLine(const TVector2f& s, const TVector2f& e, TVector2d& n, double& w) {
  const TVector2d perp = Vector2fTo2d(VectorPerpendicular2f(VectorSub2f(e, s)));
  const double len = std::sqrt(VectorDot2d(perp, perp));
  if (!(len > 1e-8)) return false;
  n = {perp.X / len, perp.Y / len};
  w = n.X * s.X + n.Y * s.Y;
  return true;
}

// Whether X lies on the segment S-E, 1e-4 beyond either end still counting.
bool WithinSegment(const TVector2d& x, const TVector2f& s, const TVector2f& e) {
  const double ex = double(e.X) - s.X, ey = double(e.Y) - s.Y;
  const double len = std::sqrt(ex * ex + ey * ey);
  const double along = ((x.X - s.X) * ex + (x.Y - s.Y) * ey) / len;
  return along > -1e-4 && along < len + 1e-4;
}

}  // namespace

bool SegmentsIntersect2f(const TVector2f& p1, const TVector2f& p2, const TVector2f& p3, const TVector2f& p4) {
  TVector2d na, nb;
  double wa, wb;
  if (!SegmentLine(p1, p2, na, wa) || !SegmentLine(p3, p4, nb, wb)) return false;
  const double det = na.X * nb.Y - nb.X * na.Y;  // the sine of the angle between the lines
  if (std::fabs(det) > std::cos(1.5620696805)) {
    // The crossing must lie on both segments, measured along each of them:
    // comparing x ranges alone would let a vertical segment match anything
    // crossing its vertical line.
    const TVector2d x{(wa * nb.Y - wb * na.Y) / det, (na.X * wb - nb.X * wa) / det};
    return WithinSegment(x, p1, p2) && WithinSegment(x, p3, p4);
  }
  if (!SegmentsOverlap2f(p1, p2, p3, p4)) return false;
  auto dist = [](const TVector2d& n, double w, const TVector2f& p) { return n.X * p.X + n.Y * p.Y - w; };
  const double m = std::min({dist(na, wa, p3), dist(na, wa, p4), dist(nb, wb, p1), dist(nb, wb, p2)});
  return std::fabs(m) < 1e-5;
}

void SegmentLineIntersect2f(const TVector2f& a, const TVector2f& b, const TVector2f& q, const TVector2f& dir,
                            int32_t& code, float tol, TVector2f& point) {
  const double ex = double(b.X) - a.X, ey = double(b.Y) - a.Y;
  // A point or a line without direction meets nothing; without this the
  // axis-parallel branch below would answer the point itself.
  if ((ex == 0 && ey == 0) || (dir.X == 0 && dir.Y == 0)) {
    code = 0;
    return;
  }
  if (ex * ey == 0 && double(dir.X) * dir.Y == 0) {
    if (ex * dir.X + ey * dir.Y != 0) {
      code = 0;
      return;
    }
    point = {ex == 0 ? a.X : q.X, ey == 0 ? a.Y : q.Y};
    const bool inside = std::min(a.X, b.X) <= point.X && point.X <= std::max(a.X, b.X) &&
                        std::min(a.Y, b.Y) <= point.Y && point.Y <= std::max(a.Y, b.Y);
    code = inside ? 1 : 2;
    return;
  }
  // Slope form j = m i + b over the coordinate i that neither line runs
  // parallel to.
  const int i = (ex == 0 || dir.X == 0) ? 1 : 0, j = 1 - i;
  const double e[2] = {ex, ey};
  const double m1 = e[j] / e[i], m2 = double(dir[j]) / dir[i];
  const double b1 = a[j] - m1 * a[i], b2 = q[j] - m2 * q[i];
  const double dm = m2 - m1;
  if (!(std::fabs(dm) >= 1e-8)) {
    code = 0;
    return;
  }
  const double pi = (b1 - b2) / dm;
  point[i] = static_cast<float>(pi);
  point[j] = static_cast<float>((m2 * b1 - m1 * b2) / dm);
  const double t = (double(point[i]) - a[i]) / e[i];
  code = (t <= -tol || t >= 1 + double(tol)) ? 2 : 1;
}

namespace {

bool WithinRange(double x, double r1, double r2, double tol) {
  return (r1 - tol <= x && x <= r2 + tol) || (r2 - tol <= x && x <= r1 + tol);
}

}  // namespace

bool SegmentIntersect2d(const TVector2d& a, const TVector2d& b, const TVector2d& c, const TVector2d& d, double& t,
                        double tolerance) {
  constexpr double eps = 1e-12;
  t = -1;
  const double dxa = b.X - a.X, dxb = d.X - c.X;
  const bool verticalA = std::fabs(dxa) <= eps, verticalB = std::fabs(dxb) <= eps;
  if (verticalA && verticalB) return false;
  if (verticalA && std::fabs(b.Y - a.Y) <= eps) return false;
  if (verticalB && std::fabs(d.Y - c.Y) <= eps) return false;
  if (!verticalA && !verticalB) {
    const double ma = (b.Y - a.Y) / dxa, mb = (d.Y - c.Y) / dxb;
    if (std::fabs(ma - mb) <= eps) return false;
    const double x = ((c.Y - mb * c.X) - (a.Y - ma * a.X)) / (ma - mb);
    t = (x - a.X) / dxa;
  } else if (verticalB) {
    t = (c.X - a.X) / dxa;
  } else {
    const double mb = (d.Y - c.Y) / dxb;
    const double y = mb * a.X + (c.Y - mb * c.X);
    t = (y - a.Y) / (b.Y - a.Y);
  }
  if (t + eps < 0) return false;
  const double x = a.X + (b.X - a.X) * t, y = a.Y + (b.Y - a.Y) * t;
  return WithinRange(x, a.X, b.X, tolerance) && WithinRange(y, a.Y, b.Y, tolerance) &&
         WithinRange(x, c.X, d.X, tolerance) && WithinRange(y, c.Y, d.Y, tolerance);
}

bool SegmentIntersection2dF(const TVector2f& a, const TVector2f& b, const TVector2f& c, const TVector2f& d, float& t,
                            double tolerance) {
  double td = -1;
  const bool hit =
      SegmentIntersect2d(Vector2fTo2d(a), Vector2fTo2d(b), Vector2fTo2d(c), Vector2fTo2d(d), td, tolerance);
  t = static_cast<float>(td);
  return hit;
}

void LineIntersection2f(const TVector2f& a1, const TVector2f& a2, const TVector2f& p, const TVector2f& d,
                        float tolerance, TVector2f& point, bool& success) {
  success = false;
  const double ex = double(a2.X) - a1.X, ey = double(a2.Y) - a1.Y;
  const double le = std::hypot(ex, ey), ld = std::hypot(double(d.X), double(d.Y));
  if (le == 0 || ld == 0) return;
  const double cross = ex * d.Y - ey * d.X;
  if (std::fabs(cross) <= tolerance * le * ld) return;
  // P + t D on the first line: (P + t D - A1) x E = 0.
  const double t = ((double(a1.X) - p.X) * ey - (double(a1.Y) - p.Y) * ex) / -cross;
  point = {static_cast<float>(p.X + t * d.X), static_cast<float>(p.Y + t * d.Y)};
  success = true;
}
