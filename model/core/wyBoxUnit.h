#pragma once
// Maps a 2-D world rectangle onto the pixels of a paint target, one scale
// on both axes, world Y upwards when flipped, and draws lines and circles
// there; forms that show a profile or a section convert mouse positions back
// with it. It holds nothing but the mapping.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Color.h"
#include "platform/ObjectRoot.h"

class TPaintTarget;

class TSingleBoxClass : public TObject {
 public:
  // The target is not owned and must outlive the box.
  explicit TSingleBoxClass(TPaintTarget* PaintBox) : PaintBox(PaintBox) {}

  void SetOrigin(const TVector2f& P) {
    BoxOriginX = P.X;
    BoxOriginY = P.Y;
  }
  void SetScale(float S) { BoxScale = S; }

  int32_t WorldToPixelX(float X) const;
  int32_t WorldToPixelY(float Y) const;
  float PixelToWorldX(int32_t X) const;
  float PixelToWorldY(int32_t Y) const;
  // The whole rectangle visible from MinCorner on. A rectangle without width
  // or height keeps the scale it had (there is no scale that fits it).
  void FitToBox(const TVector2f& MinCorner, const TVector2f& MaxCorner);
  void DrawLine(const TVector2f& A, const TVector2f& B, int32_t PenWidth, TColor Color) const;
  // Nothing when the centre pixel lies more than the pixel radius outside.
  void DrawCircle(const TVector2f& Center, int32_t PenWidth, float Radius, TColor Color) const;

  float BoxOriginX = 0;
  float BoxOriginY = 0;
  float BoxScale = 1.0f;
  int32_t FlipY = 1;
  TPaintTarget* PaintBox;
};
