// The box mapping and its drawing.

#include "model/core/wyBoxUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/PaintTarget.h"

namespace {

// Nearest integer, halves to even, kept inside the integer range so that a
// far-off point draws off the target instead of wrapping round onto it.
int32_t Nearest(double V) {
  const double r = std::nearbyint(V);
  // The negated test also holds for a NaN, which therefore becomes the minimum; casting it to an
  // integer would be undefined.
  if (!(r > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(r < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

}  // namespace

int32_t TSingleBoxClass::WorldToPixelX(float X) const {
  return Nearest((static_cast<double>(X) - BoxOriginX) * BoxScale);
}

int32_t TSingleBoxClass::WorldToPixelY(float Y) const {
  const int32_t r = Nearest((static_cast<double>(Y) - BoxOriginY) * BoxScale);
  if (FlipY != 1) return r;
  // Rows count down from the top, so with height 100 a scaled distance of 30 becomes row 70. The
  // difference is taken in 64 bits because subtracting Nearest's minimum from a height would
  // overflow 32.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t(PaintBox->Height()) - r, INT32_MIN, INT32_MAX));
}

float TSingleBoxClass::PixelToWorldX(int32_t X) const { return static_cast<float>(X / BoxScale + BoxOriginX); }

float TSingleBoxClass::PixelToWorldY(int32_t Y) const {
  const double rows = FlipY == 1 ? double(PaintBox->Height()) - Y : double(Y);
  return static_cast<float>(BoxOriginY + rows / BoxScale);
}

void TSingleBoxClass::FitToBox(const TVector2f& MinCorner, const TVector2f& MaxCorner) {
  // The origin moves even when the rectangle is degenerate and the scale is kept.
  BoxOriginX = MinCorner.X;
  BoxOriginY = MinCorner.Y;
  const double w = std::fabs(double(MinCorner.X) - MaxCorner.X);
  const double h = std::fabs(double(MinCorner.Y) - MaxCorner.Y);
  if (!(w > 0) || !(h > 0)) return;
  const double sx = PaintBox->Width() / w;
  const double sy = PaintBox->Height() / h;
  // The smaller scale lets both sides fit: a 10 by 10 rectangle on 200 by 100 pixels gives 20 and
  // 10, so 10 is used.
  BoxScale = static_cast<float>(sx < sy ? sx : sy);
}

void TSingleBoxClass::DrawLine(const TVector2f& A, const TVector2f& B, int32_t PenWidth, TColor Color) const {
  PaintBox->SetPen(Color, PenWidth);
  PaintBox->Line({WorldToPixelX(A.X), WorldToPixelY(A.Y)}, {WorldToPixelX(B.X), WorldToPixelY(B.Y)});
}

void TSingleBoxClass::DrawCircle(const TVector2f& Center, int32_t PenWidth, float Radius, TColor Color) const {
  const int32_t x1 = WorldToPixelX(Center.X - Radius);
  const int32_t y1 = WorldToPixelY(Center.Y - Radius);
  const int32_t x2 = WorldToPixelX(Center.X + Radius);
  const int32_t y2 = WorldToPixelY(Center.Y + Radius);
  // With a flip y1 is the larger row for a positive radius, but the midpoint does not depend on
  // the order. Two clamped coordinates can add up to more than 32 bits hold.
  const int64_t cx = (int64_t(x1) + x2) / 2, cy = (int64_t(y1) + y2) / 2;
  const int64_t r = Nearest(double(Radius) * BoxScale);
  // Returning before SetPen leaves the target's pen and brush as they were for a skipped circle.
  if (cx < -r || cy < -r || cx > PaintBox->Width() + r || cy > PaintBox->Height() + r) return;
  PaintBox->SetPen(Color, PenWidth);
  PaintBox->ClearBrush();
  PaintBox->Ellipse(x1, y1, x2, y2);
}
