/*
 * Keeps a control's width and height consistent with an optional fixed width and height ratio; the
 * setters go through SetBounds, which resolves both and notifies on a real change.
 */
#include "view/voInfoUnit.h"

#include <cmath>

WB_REGISTER_CLASS(TvoInfoCustomControl);

int32_t TvoInfoCustomControl::GetRequiredHeight(int32_t Width) {
  // Halves round to even in the default rounding mode: width 5 at ratio 0.5 gives 2.
  if (FRatio > 0) return static_cast<int32_t>(std::nearbyint(Width * static_cast<double>(FRatio)));
  return FHeight;
}

void TvoInfoCustomControl::ApplyRatio() {
  if (FRatio > 0) FHeight = static_cast<int32_t>(std::nearbyint(FWidth * static_cast<double>(FRatio)));
}

void TvoInfoCustomControl::SetWidth(int32_t Value) { SetBounds(Value, FHeight); }

void TvoInfoCustomControl::SetHeight(int32_t Value) {
  if (FRatio == 0) SetBounds(FWidth, Value);
}

void TvoInfoCustomControl::SetRatio(float Value) {
  FRatio = Value > 0 ? Value : 0;
  if (FRatio > 0) SetBounds(FWidth, FHeight);
}

void TvoInfoCustomControl::SetSize(int32_t Value) {
  FSize = Value > 0 ? Value : 0;
  if (FSize > 0) SetBounds(FSize, FHeight);
}

void TvoInfoCustomControl::SetBounds(int32_t Width, int32_t Height) {
  const int32_t oldWidth = FWidth, oldHeight = FHeight;
  FWidth = FSize > 0 ? FSize : Width;
  FHeight = Height;
  ApplyRatio();
  if (FWidth != oldWidth || FHeight != oldHeight) {
    // Fires when the result differs from the request: ratio 0.5 with bounds 300 by 100 gives
    // height 150, so SizeChanged runs before Resize.
    if (FWidth != Width || FHeight != Height) SizeChanged();
    Resize();
  }
}

void TvoInfoCustomControl::Resize() {
  ApplyRatio();
  if (OnResize) OnResize(this);
}
