/*
 * Places labels for measured segments and callouts in window pixels, then draws them in the view
 * or on a canvas. Segment ends are projected to the window, one shared layout step picks the
 * anchor there, and text anchors are carried back to model points just behind the near plane.
 * Pictures go straight to window positions instead, and the canvas variant flips its rows to reuse
 * the same layout. The callout computes its whole layout first and then draws from it.
 */
#include "view/GLMeasureLabels.h"

#include <GL/gl.h>

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "platform/PaintTarget.h"
#include "view/GLOverlayDrawing.h"
#include "view/drawing/RGBAImageUnitDraw.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

float RoundEven(float x) { return std::nearbyint(x); }

TVector3f ToFloat(const TVector3d& v) {
  return MakeVector3f(static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z));
}

// Depth 0.001 lies just behind the near plane, so what is drawn there is not clipped away and is
// in front of nearly all of the scene.
TVector3f ModelPointNear(float x, float y, TwyOpenGLWindowComponentA& View) {
  TVector3d p;
  ScreenToWorld(MakeVector3f(x, y, 0.001f), View, /*NoSetup=*/false, p);
  return ToFloat(p);
}

}  // namespace

TVector2f MeasureLabelAnchor(const TVector3f& SA, const TVector3f& SB, int32_t Width, int32_t Height, int32_t Mode,
                             bool AsImage) {
  const float dx = SA.X - SB.X, dy = SA.Y - SB.Y;
  const float w = static_cast<float>(Width);
  float h = static_cast<float>(Height);
  const bool wide = std::fabs(dx) > std::fabs(dy);
  switch (Mode) {
    case 1: {
      if (!AsImage) h = RoundEven(0.75f * h);
      // Picks the left end of a flat segment and the upper end of a steep one. With SA (100, 50),
      // SB (20, 40) and a 30 x 20 text, dx 80 exceeds dy 10, so SB is the base, h shrinks to 15
      // and the anchor is (-10, 32.5).
      const TVector3f& base = dx > dy ? SB : SA;
      if (wide) return {base.X - w, base.Y - h / 2};
      return {base.X - w / 2, base.Y + h};
    }
    case 2: {
      if (!AsImage) h = RoundEven(0.7f * h);
      // Half the truncated height, in whole pixels.
      const float k = static_cast<float>(static_cast<int32_t>(h) / 2);  // NOLINT(bugprone-integer-division)
      if (wide) {
        // An image hangs down from its anchor while text stands up from it, so centring on B takes
        // opposite signs.
        const float up = AsImage ? RoundEven(h / 2) : -RoundEven(h / 2);
        return dx < dy ? TVector2f{SB.X + k, SB.Y + up} : TVector2f{SB.X - k - w, SB.Y + up};
      }
      return dx < dy ? TVector2f{SB.X - RoundEven(w / 2), SB.Y - k - h} : TVector2f{SB.X - RoundEven(w / 2), SB.Y + k};
    }
    default: {
      const float mx = (SA.X + SB.X) / 2, my = (SA.Y + SB.Y) / 2;
      // A segment rising to the right gets its label below right of the middle, others above
      // right, which keeps the label off the line: ends (0, 0) and (100, 100) with h 20 give (60,
      // 30).
      if ((dx > 0 && dy > 0) || (dx < 0 && dy < 0)) return {mx + h / 2, my - h};
      return {mx + h / 2, my + h / 2};
    }
  }
}

void GLDrawMeasureLabel(const TVector3f& A, const TVector3f& B, const char* Text, TColor LineColour, TColor TextColour,
                        int32_t LineWidth, TwyOpenGLWindowComponentA& View, int32_t Mode, bool AsImage) {
  if (AsImage) {
    // A null text ends here without even the line, whereas the text branch below treats it as
    // empty and still draws the line.
    if (!Text) return;
    TRGBAPixels image;
    int32_t w = 0, h = 0;
    TextToRGBAImage(Text, image, w, h, TextColour, 10, 0, 0, /*rightToLeft=*/false);
    GLDrawMeasureLabelImage(A, B, image, w, h, LineColour, TextColour, LineWidth, View, Mode);
    return;
  }
  const std::string text = Text ? Text : "";
  int32_t w = 0, h = 0;
  GLTextExtent(text, View, w, h);
  TVector3f sa, sb;
  WorldToScreenNear(A, View, sa);
  WorldToScreenNear(B, View, sb);
  const TVector2f p = MeasureLabelAnchor(sa, sb, w, h, Mode, /*AsImage=*/false);
  GLDrawText3D(ModelPointNear(p.X, p.Y, View), text, TextColour, View);
  GLDrawLine(A, B, LineColour, LineWidth);
}

void GLDrawMeasureLabelImage(const TVector3f& A, const TVector3f& B, const TRGBAPixels& Image, int32_t ImageWidth,
                             int32_t ImageHeight, TColor LineColour, TColor /*TextColour*/, int32_t LineWidth,
                             TwyOpenGLWindowComponentA& View, int32_t Mode) {
  TVector3f sa, sb;
  WorldToScreenNear(A, View, sa);
  WorldToScreenNear(B, View, sb);
  const TVector2f p = MeasureLabelAnchor(sa, sb, ImageWidth, ImageHeight, Mode, /*AsImage=*/true);
  const auto x = static_cast<int32_t>(std::floor(p.X + 0.25f));
  // Layout rows count from the bottom, the picture's from the top. Adding 0.25 before the floor
  // rounds up only from a fraction of 0.75: 10.7 gives 10, 10.8 gives 11.
  const auto y = static_cast<int32_t>(std::floor(static_cast<float>(View.GetViewHeight()) - p.Y + 0.25f));
  GLDrawRGBAImage(Image, x, y, ImageHeight, ImageWidth, View, 0.002f, 0, 0, -1, -1);
  GLDrawLine(A, B, LineColour, LineWidth);
}

void CanvasDrawMeasureLabel(TPaintTarget& Canvas, const TVector3f& A, const TVector3f& B, const std::string& Text,
                            const TVector3f& Origin, float Scale, int32_t PenWidth, int32_t FontHeight, int32_t Mode) {
  auto map = [&](const TVector3f& P) {
    return TPaintPoint{static_cast<int32_t>(std::nearbyint((P.X - Origin.X) * Scale)),
                       -static_cast<int32_t>(std::nearbyint(Scale * (P.Y - Origin.Y)))};
  };
  const TPaintPoint a = map(A), b = map(B);
  Canvas.ClearBrush();
  Canvas.SetPen(0, PenWidth);
  Canvas.Line(a, b);
  if (Text.empty()) return;
  // The view's layout works with rows upwards: the canvas's are flipped.
  const auto w = static_cast<int32_t>(Text.size()) * std::max(1, FontHeight / 2);
  const TVector2f p =
      MeasureLabelAnchor(MakeVector3f(static_cast<float>(a.X), static_cast<float>(-a.Y), 0),
                         MakeVector3f(static_cast<float>(b.X), static_cast<float>(-b.Y), 0), w, FontHeight, Mode,
                         /*AsImage=*/true);
  Canvas.TextOut(static_cast<int32_t>(std::nearbyint(p.X)), static_cast<int32_t>(std::nearbyint(-p.Y)), Text,
                 FontHeight, 0);
}

TCalloutLayout CalloutLabelLayout(const TVector3f& Target, const std::string& Text, float LabelDistance,
                                  const TVector3f& Anchor, TwyOpenGLWindowComponentA& View) {
  TCalloutLayout out;
  int32_t wi = 0, hi = 0;
  GLTextExtent(Text, View, wi, hi);
  const float w = static_cast<float>(wi), h = static_cast<float>(hi);
  TVector3f st, sn;
  WorldToScreen(Target, View, st);
  WorldToScreen(Anchor, View, sn);
  st.Z = 0;
  sn.Z = 0;
  out.TargetScreen = st;
  out.PixelSize = VectorLength3f(VectorSub3f(ModelPointNear(st.X + 1, st.Y, View), ModelPointNear(st.X, st.Y, View)));
  // Model units to pixels: a distance of 20 at 0.5 per pixel is 40 pixels. With a zero pixel size
  // the label stays at the anchor instead of dividing by zero.
  const float pixels = out.PixelSize > 0 ? LabelDistance / out.PixelSize : 0;
  TVector3f p = VectorAdd3f(sn, VectorScale3f(VectorNormalize3f(VectorSub3f(st, sn)), pixels));
  // Kept inside the view: pulled back along the line to the target.
  const float m = w / 2 + 10;
  TVector3f v = VectorSub3f(p, st);
  float t = 0;
  // The ray runs from the target (t 0) to the label (t 1), so a hit below 1 lies before the label.
  // In a view 800 wide with w 80, a target at x 700 and a label at 900 on the same row give t 0.25
  // and x 750.
  if (NearestAxisPlaneHit(
          st, v, MakeVector3f(m, 20, -100),
          MakeVector3f(static_cast<float>(View.GetViewWidth()) - m, static_cast<float>(View.GetViewHeight()) - 20, 100),
          t) &&
      t < 1)
    p = VectorAdd3f(st, VectorScale3f(v, t));
  out.TextCorner = MakeVector3f(p.X - w / 2, p.Y - h / 2, 0.001f);
  // The arrow leaves the text's box on the way to the target, 10 pixels off.
  v = VectorSub3f(st, p);
  // The box is centred on the origin because v is relative to the text's centre p.
  if (NearestAxisPlaneHit(MakeVector3f(0, 0, 0), v, MakeVector3f(-w / 2, -h / 2, -100), MakeVector3f(w / 2, h / 2, 100),
                          t))
    p = VectorAdd3f(p, VectorScale3f(v, t));
  p = VectorAdd3f(p, VectorScale3f(VectorNormalize3f(VectorSub3f(st, p)), 10));
  out.ArrowStart = MakeVector3f(p.X, p.Y, 0.001f);
  out.TargetScreen.Z = 0.001f;
  return out;
}

void GLDrawCalloutLabel(const TVector3f& Target, const std::string& Text, TColor ArrowColour, TColor TextColour,
                        float LabelDistance, float ShaftWidth, float HeadLength, float HeadAngle,
                        const TVector3f& Anchor, TwyOpenGLWindowComponentA& View) {
  const TCalloutLayout l = CalloutLabelLayout(Target, Text, LabelDistance, Anchor, View);
  const TVector3f start = ModelPointNear(l.ArrowStart.X, l.ArrowStart.Y, View);
  const TVector3f corner = ModelPointNear(l.TextCorner.X, l.TextCorner.Y, View);
  const TVector3f target = ModelPointNear(l.TargetScreen.X, l.TargetScreen.Y, View);
  GLDrawText3D(corner, Text, TextColour, View);
  // Pixel sizes become model lengths through PixelSize, which is measured on the same near plane
  // as the arrow's ends.
  DrawArrow3D(start, target, ArrowColour, ArrowColour, HeadAngle, l.PixelSize * HeadLength,
              l.PixelSize * ShaftWidth / 2);
}
