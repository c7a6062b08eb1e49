// The sketch ellipse: placed by two presses (centre, then the radii), edited
// by its centre and radius handles or moved as a whole.

#include <cmath>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

}  // namespace

void T2DPrimitiveElipse::UpdateCompleteness(bool) { complete_ = std::fabs(RadiusX) > 0 && std::fabs(RadiusY) > 0; }

void T2DPrimitiveElipse::SetMode(int32_t Value) {
  if (Value == 0 || Value == 1) mode_ = Value;
}

void T2DPrimitiveElipse::SetEllipseAngle(float A) {
  const double turns = std::floor(std::fabs(double(A)) / kTurn) * kTurn;
  ellipseAngle_ = static_cast<float>(A >= 0 ? A - turns : A + turns);
}

TVector3f T2DPrimitiveElipse::Rotated(float X, float Y) const {
  const double ca = std::cos(double(ellipseAngle_)), sa = std::sin(double(ellipseAngle_));
  return {static_cast<float>(ca * X - sa * Y + Centre.X), static_cast<float>(sa * X + ca * Y + Centre.Y), 0};
}

TVector3f T2DPrimitiveElipse::OutlinePoint(int32_t K) const {
  const double a = kTurn * K / SegmentCount();
  return Rotated(static_cast<float>(RadiusX * std::cos(a)), static_cast<float>(RadiusY * std::sin(a)));
}

TVector3f T2DPrimitiveElipse::HandlePoint() const { return Rotated(RadiusX, mode_ == 1 ? 0 : RadiusY); }

void T2DPrimitiveElipse::RadiiFrom(const TVector3f& H) {
  const double ca = std::cos(double(ellipseAngle_)), sa = std::sin(double(ellipseAngle_));
  const double dx = double(H.X) - Centre.X, dy = double(H.Y) - Centre.Y;
  RadiusX = static_cast<float>(ca * dx + sa * dy);
  RadiusY = static_cast<float>(-sa * dx + ca * dy);
}

std::unique_ptr<T2DPrimitive> T2DPrimitiveElipse::Clone() const {
  auto copy = std::make_unique<T2DPrimitiveElipse>();
  copy->CopySettings(*this);
  copy->ellipseAngle_ = ellipseAngle_;
  copy->Centre = Centre;
  copy->RadiusX = RadiusX;
  copy->RadiusY = RadiusY;
  copy->complete_ = complete_;
  copy->moving_ = moving_;
  copy->rotating_ = rotating_;
  copy->scaling_ = scaling_;
  return copy;
}

void T2DPrimitiveElipse::Translate(const TVector2f& Delta) {
  T2DPrimitive::Translate(Delta);
  Centre.X += Delta.X;
  Centre.Y += Delta.Y;
}

void T2DPrimitiveElipse::Rotate(float A) {
  T2DPrimitive::Rotate(A);
  SetEllipseAngle(ellipseAngle_ + A);
}

// The ellipse answers no distance of its own; callers that look for the
// nearest primitive treat it as touching.
float T2DPrimitiveElipse::DistanceTo(const TVector3f&, const TMatrix4x4f&) const { return 0; }

float T2DPrimitiveElipse::Area() const { return static_cast<float>(std::numbers::pi * RadiusX * RadiusY); }

bool T2DPrimitiveElipse::PickRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M, TVector3f& Hit) const {
  TVector3f h;
  if (!PlaneHit(R0, D, M, h)) return false;
  const TVector2f p{h.X, h.Y}, c{Centre.X, Centre.Y};
  TVector3f previous = OutlinePoint(SegmentCount() - 1);
  for (int32_t k = 0; k < SegmentCount(); ++k) {
    const TVector3f current = OutlinePoint(k);
    if (PointInTriangle(c, {previous.X, previous.Y}, {current.X, current.Y}, p)) {
      Hit = h;
      return true;
    }
    previous = current;
  }
  return false;
}

bool T2DPrimitiveElipse::MouseDown(TMouseButton, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
                                   const TMatrix4x4f& M) {
  if (!Shift.Contains(ssLeft)) return false;
  if (complete_) {
    SelectedHandle = -1;
    if (PointsEditable) {
      float centre, radius;
      if (NearRay(PointTransform4x4f(Centre, M), R0, D, centre)) SelectedHandle = 0;
      if (NearRay(PointTransform4x4f(HandlePoint(), M), R0, D, radius) && (SelectedHandle < 0 || radius < centre))
        SelectedHandle = 1;
    }
    if (SelectedHandle >= 0) return true;
    bool* state = moveMode_ ? &moving_ : rotateMode_ ? &rotating_ : scaleMode_ ? &scaling_ : nullptr;
    if (state != nullptr) *state = PickRay(R0, D, M, DragPoint);
    return false;
  }
  TVector3f h;
  if (PlaneHit(R0, D, M, h) && InsideArea(h.X, h.Y)) {
    if (std::fabs(RadiusX) > 0) {
      RadiiFrom(h);
      UpdateCompleteness(/*Allow=*/true);
    } else {
      Centre = h;
      // A tiny radius marks the centre as placed.
      RadiusX = 1e-6f;
    }
  }
  return true;
}

bool T2DPrimitiveElipse::MouseMove(TShiftState, const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) {
  TVector3f h;
  const bool inside = PlaneHit(R0, D, M, h) && InsideArea(h.X, h.Y);
  if (!inside) return false;
  if (SelectedHandle == 0) {
    Centre = h;
    return true;
  }
  if (SelectedHandle == 1) {
    RadiiFrom(h);
    return true;
  }
  if (IsMoving()) {
    const TVector3f delta = VectorSub3f(h, DragPoint);
    DragPoint = h;
    Translate({delta.X, delta.Y});
    return true;
  }
  return false;
}

bool T2DPrimitiveElipse::MouseUp(TMouseButton, TShiftState, const TVector3f&, const TVector3f&, const TMatrix4x4f&) {
  const bool result = SelectedHandle != -1 || IsMoving() || IsRotating();
  SelectedHandle = -1;
  moving_ = rotating_ = scaling_ = false;
  return result;
}

void T2DPrimitiveElipse::Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const {
  if (DrawHook != nullptr) DrawHook(*this, Transparent, M, Alpha);
}

void T2DPrimitiveElipse::DrawHandles(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const {
  if (DrawHandlesHook != nullptr) DrawHandlesHook(*this, Transparent, M, Alpha);
}

std::unique_ptr<T3DCountourList> T2DPrimitiveElipse::ToContours(const TMatrix4x4f& M) const {
  auto list = std::make_unique<T3DCountourList>();
  if (!complete_) return list;
  auto* c = new T3DCountour;
  for (int32_t k = 0; k < SegmentCount(); ++k) c->Add(PointTransform4x4f(OutlinePoint(k), M));
  list->Add(c);
  return list;
}
