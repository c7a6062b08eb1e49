// The sketch polyline: creation by presses, point and whole-polyline drags,
// its band outline and picking.

#include <cmath>
#include <span>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/core/niGeometryHelpersUnitCore.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

T3DCountour* ContourOf(const std::vector<TVector3f>& Pts, bool Closed) {
  auto* c = new T3DCountour;
  c->Closed = Closed;
  for (const TVector3f& p : Pts) c->Add(p);
  return c;
}

TVector2f XY(const TVector3f& V) { return {V.X, V.Y}; }

// P on the segment from A to B, ends excluded. The triangle test leaves out
// their edges, so a quad's inner diagonal needs its own test: the middle of a
// straight band lies on it.
bool OnOpenSegment(const TVector2f& A, const TVector2f& B, const TVector2f& P) {
  const double dx = double(B.X) - A.X, dy = double(B.Y) - A.Y;
  const double px = double(P.X) - A.X, py = double(P.Y) - A.Y;
  if (dx * py - dy * px != 0) return false;
  const double t = dx * px + dy * py;
  return t > 0 && t < dx * dx + dy * dy;
}

}  // namespace

void T2DPrimitivePolyLine::BandSides(const std::vector<TVector3f>& Pts, bool Ring, const TVector3f& N, float Half,
                                     std::vector<TVector3f>& L, std::vector<TVector3f>& R) {
  const size_t n = Pts.size();
  L.assign(n, {});
  R.assign(n, {});
  if (Ring) {
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (k + 1) % n;
      const TVector3f& a = Pts[(i + n - 1) % n];
      const TVector3f& c = Pts[(i + 1) % n];
      OffsetCornerLeft(a, Pts[i], c, N, Half, L[k]);
      OffsetCornerRight(a, Pts[i], c, N, Half, R[k]);
    }
    return;
  }
  const TVector3f first = VectorSub3f(Pts[1], Pts[0]), last = VectorSub3f(Pts[n - 1], Pts[n - 2]);
  OffsetPointLeft(Pts[0], first, N, Half, L[0]);
  OffsetPointRight(Pts[0], first, N, Half, R[0]);
  for (size_t i = 1; i + 1 < n; ++i) {
    OffsetCornerLeft(Pts[i - 1], Pts[i], Pts[i + 1], N, Half, L[i]);
    OffsetCornerRight(Pts[i - 1], Pts[i], Pts[i + 1], N, Half, R[i]);
  }
  OffsetPointLeft(Pts[n - 1], last, N, Half, L[n - 1]);
  OffsetPointRight(Pts[n - 1], last, N, Half, R[n - 1]);
}

std::vector<TVector3f> T2DPrimitivePolyLine::BandLoop(const std::vector<TVector3f>& L,
                                                      const std::vector<TVector3f>& R) {
  std::vector<TVector3f> loop(L);
  loop.insert(loop.end(), R.rbegin(), R.rend());
  return loop;
}

T2DPrimitivePolyLine::T2DPrimitivePolyLine(T3DCountour& Contour, const TMatrix4x4f& M) {
  lineWidth_ = 0;
  for (T3DCountourVertex* v : Contour) {
    v->Position = PointTransform4x4f(v->Position, M);
    points_.push_back({v->Position.X, v->Position.Y, 0});
  }
}

void T2DPrimitivePolyLine::UpdateCompleteness(bool Allow) {
  const size_t n = points_.size();
  if (mode_ == 1)
    complete_ = n == 2;
  else if (mode_ == 2)
    complete_ = Allow && n == 1;
  else
    complete_ = Allow && n >= (closed_ ? 3u : 2u);
}

void T2DPrimitivePolyLine::SetMode(int32_t Value) {
  switch (Value) {
    case 0:
      mode_ = 0;
      UpdateCompleteness(IsComplete());
      break;
    case 1:
      if (points_.size() > 2) return;
      mode_ = 1;
      SetClosed(/*Value=*/false);
      UpdateCompleteness(points_.size() == 2);
      break;
    case 2:
      mode_ = 2;
      UpdateCompleteness(!points_.empty());
      break;
    default:
      mode_ = 0;
  }
}

void T2DPrimitivePolyLine::SetLineWidth(float W) { lineWidth_ = W < 0 ? 0.25f : W; }

void T2DPrimitivePolyLine::SetClosed(bool Value) {
  closed_ = Value;
  // A closed straight line is a free polyline; opening one keeps it straight.
  if (Value && mode_ == 1) mode_ = 0;
  UpdateCompleteness(IsComplete());
}

bool T2DPrimitivePolyLine::AddPoint2D(const TVector2f& P) { return AddPoint({P.X, P.Y, 0}); }

bool T2DPrimitivePolyLine::AddPoint(const TVector3f& V) {
  if (complete_ || !InsideArea(V.X, V.Y)) return false;
  points_.push_back({V.X, V.Y, 0});
  if (mode_ == 1 && points_.size() == 2) complete_ = true;
  return true;
}

bool T2DPrimitivePolyLine::SetPoint2D(int32_t Index, const TVector2f& P) {
  if (Index < 0 || Index >= PointCount()) return false;
  points_[Index].X = P.X;
  points_[Index].Y = P.Y;
  return true;
}

bool T2DPrimitivePolyLine::SetPoint(int32_t Index, const TVector3f& V) { return SetPoint2D(Index, {V.X, V.Y}); }

void T2DPrimitivePolyLine::DeletePoint(int32_t Index) {
  if (Index < 0 || Index >= PointCount()) return;
  points_.erase(points_.begin() + Index);
}

TVector2f T2DPrimitivePolyLine::GetPoint2D(int32_t Index) const {
  if (Index < 0 || Index >= PointCount()) return {};
  return XY(points_[Index]);
}

TVector3f T2DPrimitivePolyLine::GetPoint(int32_t Index) const {
  if (Index < 0 || Index >= PointCount()) return {};
  return points_[Index];
}

void T2DPrimitivePolyLine::ClearPoints() { points_.clear(); }

void T2DPrimitivePolyLine::ScalePoints(float F) {
  for (TVector3f& p : points_) p = VectorScale3f(p, F);
}

bool T2DPrimitivePolyLine::SubdivideSegments(float MaxLength) {
  // A length that is not positive would never finish a segment.
  if (mode_ == 1 || !(MaxLength > 0) || points_.size() < 2) return false;
  std::vector<TVector3f> result;
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    const TVector3f a = points_[i], b = points_[i + 1];
    result.push_back(a);
    double r = VectorDistance3f(a, b);
    if (!(r > 1e-4)) continue;
    const TVector3f u = VectorNormalize3f(VectorSub3f(b, a));
    TVector3f last = a;
    while (r > 2.0 * MaxLength) {
      last = VectorAdd3f(last, VectorScale3f(u, MaxLength));
      result.push_back(last);
      r -= MaxLength;
    }
    if (r > MaxLength) result.push_back(VectorAdd3f(last, VectorScale3f(u, static_cast<float>(r / 2))));
  }
  result.push_back(points_.back());
  const bool added = result.size() > points_.size();
  points_ = std::move(result);
  return added;
}

void T2DPrimitivePolyLine::Assign(const T2DPrimitivePolyLine& Source) {
  if (&Source == this) return;
  ClearPoints();
  CopySettings(Source);
  points_ = Source.points_;
  complete_ = Source.complete_;
  closed_ = Source.closed_;
  lineWidth_ = Source.lineWidth_;
  SelectedPoint = Source.SelectedPoint;
  FinishHover = Source.FinishHover;
  moving_ = Source.moving_;
  rotating_ = Source.rotating_;
  scaling_ = Source.scaling_;
  DragPoint = Source.DragPoint;
}

std::unique_ptr<T2DPrimitive> T2DPrimitivePolyLine::Clone() const {
  auto copy = std::make_unique<T2DPrimitivePolyLine>();
  copy->Assign(*this);
  return copy;
}

void T2DPrimitivePolyLine::Translate(const TVector2f& Delta) {
  T2DPrimitive::Translate(Delta);
  for (TVector3f& p : points_) {
    p.X += Delta.X;
    p.Y += Delta.Y;
  }
}

void T2DPrimitivePolyLine::Rotate(float A) {
  T2DPrimitive::Rotate(A);
  const TMatrix4x4f r = RotationMatrixZ4x4f(std::sin(A), std::cos(A));
  for (TVector3f& p : points_) p = VectorRotate4x4f(p, r);
}

void T2DPrimitivePolyLine::Scale(float Factor) {
  T2DPrimitive::Scale(Factor);
  ScalePoints(Factor);
}

std::vector<TVector3f> T2DPrimitivePolyLine::WorldPoints(const TMatrix4x4f& M) const {
  std::vector<TVector3f> w;
  w.reserve(points_.size());
  for (const TVector3f& p : points_) w.push_back(PointTransform4x4f(p, M));
  return w;
}

float T2DPrimitivePolyLine::DistanceTo(const TVector3f& P, const TMatrix4x4f& M) const {
  const size_t n = points_.size();
  if (n < 2) return 1e20f;
  const std::vector<TVector3f> w = WorldPoints(M);
  float best = 1e20f;
  for (size_t i = 0; i + 1 < n; ++i) best = std::min(best, SegmentToPointDistance(w[i], w[i + 1], P));
  if (closed_) best = std::min(best, SegmentToPointDistance(w[n - 1], w[0], P));
  return best;
}

float T2DPrimitivePolyLine::Area() const {
  std::vector<TVector2f> xy;
  xy.reserve(points_.size());
  for (const TVector3f& p : points_) xy.push_back(XY(p));
  return PolygonSignedArea2D(xy, static_cast<int32_t>(xy.size()));
}

bool T2DPrimitivePolyLine::PickRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M,
                                   TVector3f& Hit) const {
  const size_t n = points_.size();
  if (n < 2) return false;
  TVector3f h;
  if (!PlaneHit(R0, D, M, h) || !InsideArea(h.X, h.Y)) return false;
  const TVector2f p = XY(h);
  bool hit = false;
  if ((thinLine_ && !outlineOnly_) || lineWidth_ == 0) {
    for (size_t i = 0; i + 1 < n && !hit; ++i) hit = PointNearSegment(XY(points_[i]), XY(points_[i + 1]), p);
    if (!hit && ClosedAndComplete()) hit = PointNearSegment(XY(points_[n - 1]), XY(points_[0]), p);
  } else {
    std::vector<TVector3f> l, r;
    const bool ring = ClosedAndComplete();
    BandSides(points_, ring, {0, 0, 1}, lineWidth_ / 2, l, r);
    if (ring) {
      l.push_back(l[0]);
      r.push_back(r[0]);
    }
    for (size_t i = 0; i + 1 < l.size() && !hit; ++i)
      hit = PointInTriangle(XY(l[i]), XY(r[i]), XY(l[i + 1]), p) ||
            PointInTriangle(XY(r[i]), XY(l[i + 1]), XY(r[i + 1]), p) || OnOpenSegment(XY(r[i]), XY(l[i + 1]), p);
  }
  if (hit) Hit = h;
  return hit;
}

int32_t T2DPrimitivePolyLine::FinishingIndex() const { return closed_ ? 0 : PointCount() - 1; }

bool T2DPrimitivePolyLine::FinishingPointNearRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) const {
  if (points_.size() < 2) return false;
  float sqr;
  return NearRay(PointTransform4x4f(points_[FinishingIndex()], M), R0, D, sqr);
}

void T2DPrimitivePolyLine::StartDrag(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) {
  bool* state = moveMode_ ? &moving_ : rotateMode_ ? &rotating_ : scaleMode_ ? &scaling_ : nullptr;
  if (state != nullptr) *state = PickRay(R0, D, M, DragPoint);
}

bool T2DPrimitivePolyLine::MouseDown(TMouseButton, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
                                     const TMatrix4x4f& M) {
  if (!Shift.Contains(ssLeft)) return false;
  if (complete_) {
    SelectedPoint = -1;
    if (PointsEditable) {
      float best = 0;
      for (int32_t i = 0; i < PointCount(); ++i) {
        float sqr;
        if (NearRay(PointTransform4x4f(points_[i], M), R0, D, sqr) && (SelectedPoint < 0 || sqr < best)) {
          SelectedPoint = i;
          best = sqr;
        }
      }
    }
    if (SelectedPoint >= 0) return true;
    StartDrag(R0, D, M);
    return false;
  }
  if (mode_ != 1 && FinishingPointNearRay(R0, D, M)) {
    UpdateCompleteness(/*Allow=*/true);
    return true;
  }
  TVector3f h;
  if (!PlaneHit(R0, D, M, h) || !InsideArea(h.X, h.Y)) return false;
  points_.push_back({h.X, h.Y, 0});
  if (mode_ == 1 && points_.size() == 2) complete_ = true;
  return true;
}

bool T2DPrimitivePolyLine::MouseMove(TShiftState, const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) {
  bool result = FinishHover;
  FinishHover = false;
  TVector3f h;
  const bool inside = PlaneHit(R0, D, M, h) && InsideArea(h.X, h.Y);
  if (SelectedPoint != -1) {
    if (inside && SelectedPoint >= 0 && SelectedPoint < PointCount()) {
      points_[SelectedPoint] = h;
      result = true;
    }
  } else if (IsMoving()) {
    if (inside) {
      const TVector3f delta = VectorSub3f(h, DragPoint);
      DragPoint = h;
      Translate({delta.X, delta.Y});
      result = true;
    }
  } else if (IsRotating()) {
    if (inside && VectorLength3f(VectorSub3f(h, DragPoint)) > 1e-12f) {
      float a = AngleBetween(DragPoint, h);
      if (VectorCross3f(DragPoint, h).Z < 0) a = -a;
      DragPoint = h;
      if (std::isfinite(a)) Rotate(a);
      result = true;
    }
  } else if (IsScaling()) {
    if (inside) {
      const float from = VectorLength3f(DragPoint), to = VectorLength3f(h);
      DragPoint = h;
      // From the sketch origin itself no factor is defined; the next move
      // scales from where this one ended.
      if (from > 0) Scale(to != 0 ? to / from : 0.001f);
      result = true;
    }
  } else if (!complete_ && FinishingPointNearRay(R0, D, M)) {
    FinishHover = true;
    result = true;
  }
  return result;
}

bool T2DPrimitivePolyLine::MouseUp(TMouseButton, TShiftState, const TVector3f&, const TVector3f&, const TMatrix4x4f&) {
  const bool result = SelectedPoint != -1 || IsMoving() || IsRotating();
  SelectedPoint = -1;
  moving_ = rotating_ = scaling_ = false;
  return result;
}

void T2DPrimitivePolyLine::Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const {
  if (DrawHook != nullptr) DrawHook(*this, Transparent, M, Alpha);
}

void T2DPrimitivePolyLine::DrawHandles(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const {
  if (DrawHandlesHook != nullptr) DrawHandlesHook(*this, Transparent, M, Alpha);
}

std::unique_ptr<T3DCountourList> T2DPrimitivePolyLine::ToContours(const TMatrix4x4f& M) const {
  auto list = std::make_unique<T3DCountourList>();
  const std::vector<TVector3f> w = WorldPoints(M);
  const TVector3f n = PlaneNormal(M);
  std::vector<TVector3f> l, r;
  if (ClosedAndComplete() && lineWidth_ > 0) {
    BandSides(w, /*Ring=*/true, n, lineWidth_ / 2, l, r);
    list->Add(ContourOf(l, /*Closed=*/true));
    list->Add(ContourOf(r, /*Closed=*/true));
  } else if (ClosedAndComplete()) {
    list->Add(ContourOf(w, /*Closed=*/true));
  } else if (lineWidth_ > 0 && w.size() >= 2) {
    BandSides(w, /*Ring=*/false, n, lineWidth_ / 2, l, r);
    list->Add(ContourOf(BandLoop(l, r), /*Closed=*/true));
  } else {
    list->Add(ContourOf(w, /*Closed=*/false));
  }
  return list;
}
