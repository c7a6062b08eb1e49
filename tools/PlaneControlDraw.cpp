// The plane control's drawing in the two passes of the view.

#include <GL/gl.h>

#include "geometry/voSliceUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/PlaneControl.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr TColor kOpaque = static_cast<TColor>(0xFF000000u);
constexpr float kArcSegments = 25;
constexpr float kArcLength = 1.2f;

// The top byte is the alpha. Whatever c carried there is replaced by 255, so 0x46008080 becomes
// 0xFF008080.
TColor Opaque(TColor c) { return static_cast<TColor>((static_cast<uint32_t>(c) & 0xFFFFFFu) | kOpaque); }

// Lighting is off while the loop is drawn so that glColor sets its colour directly. Afterwards
// lighting is on and the width is 1, whatever they were before, and Draw counts on that for the
// handles that follow a loop.
void LineLoop(const TVector3f* points, int32_t count, TColor colour, float width) {
  glDisable(GL_LIGHTING);
  glLineWidth(width);
  glColor3ub(static_cast<GLubyte>(ColorRed(colour)), static_cast<GLubyte>(ColorGreen(colour)),
             static_cast<GLubyte>(ColorBlue(colour)));
  glBegin(GL_LINE_LOOP);
  for (int32_t i = 0; i < count; ++i) glVertex3f(points[i].X, points[i].Y, points[i].Z);
  glEnd();
  glLineWidth(1);
  glEnable(GL_LIGHTING);
}

}  // namespace

void TPlaneControl::DrawHandle(int32_t Index) const {
  const TPointData& h = Handles[Index];
  DrawSphere3D(h.Position, Opaque(h.Selected ? h.HighlightColor : h.NormalColor), 10, h.Radius);
}

void TPlaneControl::DrawArrow(int32_t Index) const {
  const TArrowData& a = Arrows[Index];
  if (a.Curved)
    DrawArcArrow3D(a.Tail, a.ArcCentre, a.ArcAxis, Opaque(a.HeadColor), Opaque(a.ShaftColor),
                   static_cast<int32_t>(kArcSegments), a.HeadAngle, a.HeadLength, a.ShaftRadius, kArcLength);
  else
    DrawArrow3D(a.Tail, a.Head, Opaque(a.ShaftColor), Opaque(a.HeadColor), a.HeadAngle, a.HeadLength, a.ShaftRadius);
}

// The disc appears in one pass at most: opaque when FTransparency is 0, otherwise blended and only
// with FTranslucentDisc on. Handles, arrows, section and placement marks belong to the opaque
// pass.
void TPlaneControl::Draw(bool Transparent) {
  if (!FVisible) return;
  if (Transparent) {
    if (!FTranslucentDisc || !FPlaced || FTransparency == 0) return;
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // FTransparency goes in as the alpha byte, so a larger value gives a denser disc: the default
    // 70 is 70/255, about 27 percent cover.
    DrawDisc3D(FPosition, FNormal,
               static_cast<TColor>((static_cast<uint32_t>(FColor) & 0xFFFFFFu) | (uint32_t(FTransparency) << 24)),
               FSize);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    return;
  }
  glEnable(GL_LIGHTING);
  if (FPlaced) {
    if (FTransparency == 0) DrawDisc3D(FPosition, FNormal, Opaque(FColor), FSize);
    if (FHandleFlags & pcCentreHandle) {
      DrawHandle(0);
      for (int32_t i = 0; i < 4; ++i) DrawArrow(i);
    }
    if (FHandleFlags & pcRimHandle) {
      DrawHandle(1);
      DrawArrow(4);
      DrawArrow(5);
    }
    if (FHandleFlags & pcOrientation) {
      if (FOrientationMode == 0) {
        // A plane can be placed without three picked points, so handle i is drawn only where
        // selection i - 4 exists.
        for (int32_t i = 4; i <= 6; ++i)
          if (FPlanePoints->GetSelection(i - 4)) DrawHandle(i);
      } else if (FOrientationMode == 1) {
        // During a drag of handle 2 the tilt axis and arrows are left as they stand; otherwise
        // they are worked out again before being drawn.
        if (FGrabbed != 2) {
          EvaluateTiltAxis();
          UpdateArrows();
        }
        DrawHandle(2);
        if (FViewAligned) {
          DrawArrow(7);
          DrawArrow(8);
        } else {
          for (int32_t i = 6; i <= 9; ++i) DrawArrow(i);
        }
        DrawCylinder3D(FPosition, Handles[2].Position, kOpaque, 0.1f);
      } else if (FOrientationMode == 2) {
        LineLoop(FRingPoints.data(), kRingPoints, FRingHighlighted ? RGBColor(255, 255, 0) : RGBColor(0, 0, 255), 2);
      }
    }
    if (FHandleFlags & pcCurveSlide) {
      DrawHandle(0);
      DrawArrow(12);
      DrawArrow(13);
    }
    if (FRotating) {
      DrawHandle(3);
      DrawArrow(10);
      DrawArrow(11);
      LineLoop(FRotationCircle.data(), kRingPoints, RGBColor(128, 128, 128), 1);
    }
    if (FShowSection) {
      // The section is built when first needed. It can still be nil afterwards, hence the second
      // test.
      if (!FSection) UpdateSection();
      if (FSection) DrawSlice3D(*FSection, Opaque(RGBColor(0, 128, 0)), 2);
    }
    return;
  }
  if (FPlacing) {
    // Without the depth test the drag line stays visible where the model would cover it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    DrawLine3D(FStart, FEnd, Opaque(RGBColor(255, 0, 0)), 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    return;
  }
  // Two points at most can be waiting, since the third defines the plane. They lend only colour
  // and radius from handles 4 and 5; the place is the stored hit point.
  for (int32_t i = 0; i < 2; ++i)
    if (const TssaSelectionPtr* op = FPlanePoints->GetSelection(i)) {
      const auto* d = op->DataAs<TssaClosestSelection>();
      if (d) DrawSphere3D(d->HitPoint, Opaque(Handles[4 + i].NormalColor), 10, Handles[4 + i].Radius);
    }
}

void TControlPointInPlane::Draw(bool Transparent) {
  TPlaneControl::Draw(Transparent);
  // The base Draw may return early without telling, so its visibility and placement tests are
  // repeated for handle 7.
  if (!Transparent && FVisible && FPlaced) DrawHandle(7);
}
