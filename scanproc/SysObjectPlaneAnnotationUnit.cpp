/*
 * Draws and edits an annotation spanned by two end points: a line when the view looks along its
 * stored direction, otherwise a parallelogram if ShowPlane is set. A press grabs one end or the
 * line between them, MouseMove places what is dragged where the mouse ray enters BoundBox, and
 * MouseUp lets go. A right press on an end opens the Edit and Delete menu instead. The base class
 * sees each mouse event first, and an event it takes goes no further here.
 */
#include "scanproc/SysObjectPlaneAnnotationUnit.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puBoundBoxRayUnit.h"
#include "model/search/puUtilUnit.h"
#include "scanproc/SysObjectSketchAnnotationUnit.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TSysObjectPlaneAnnotation);

namespace {

constexpr TColor kLineColour = 0x4080FF;
constexpr TColor kPlaneColour = 0x60C0C0C0;

// Null for a null renderer, one of another class or one without a view; the mouse handlers check
// for it before using window coordinates.
TwyOpenGLWindowComponentA* ViewOf(TCoreRenderer* Renderer) {
  auto* renderer = dynamic_cast<TRenderer*>(Renderer);
  return renderer != nullptr ? renderer->View : nullptr;
}

TVector3f WindowPoint(TwyOpenGLWindowComponentA& View, const TVector3f& P) {
  TVector3f w;
  View.ConvertPointF(0, P, /*SkipSetup=*/false, w);
  return w;
}

}  // namespace

TSysObjectPlaneAnnotation::TSysObjectPlaneAnnotation()
    : EndPoints{std::make_unique<TniUserControlledPoint>(), std::make_unique<TniUserControlledPoint>()},
      Menu(std::make_unique<TPopupMenu>()) {
  // The entries capture this object, so the menu belongs to it alone. A clone gets its own menu
  // from the constructor, and Assign leaves the menu as it is.
  Menu->Add("Edit", [this] { DoEdit(); });
  Menu->Add("Delete", [this] { DoDelete(); });
  EndPoints[0]->Dragging = EndPoints[1]->Dragging = false;
}

TSysObjectPlaneAnnotation::~TSysObjectPlaneAnnotation() = default;

TSysObject* TSysObjectPlaneAnnotation::Clone() const {
  auto* o = new TSysObjectPlaneAnnotation();
  o->Assign(*this);
  return o;
}

// Copies the values of the end points and not their pointers, since each object owns its own pair.
// The drag state is not copied in the loop, and a source of another class passes on only what the
// base class takes.
TSysObject* TSysObjectPlaneAnnotation::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  TSysObjectAnnotation::Assign(Source);
  if (auto* p = dynamic_cast<const TSysObjectPlaneAnnotation*>(&Source)) {
    for (int i = 0; i < 2; ++i) {
      EndPoints[i]->Position = p->EndPoints[i]->Position;
      EndPoints[i]->Radius = p->EndPoints[i]->Radius;
      EndPoints[i]->HasBeenSet = p->EndPoints[i]->HasBeenSet;
    }
    ViewDirection = p->ViewDirection;
    PlaneAnchor = p->PlaneAnchor;
  }
  return this;
}

// Spans the two ends only: X values of 3 and -1 give MinX -1 and MaxX 3. Along an axis on which
// the ends agree the box has no thickness.
void TSysObjectPlaneAnnotation::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                          float& MaxZ) const {
  const TVector3f& a = EndPoints[0]->Position;
  const TVector3f& b = EndPoints[1]->Position;
  MinX = std::min(a.X, b.X);
  MaxX = std::max(a.X, b.X);
  MinY = std::min(a.Y, b.Y);
  MaxY = std::max(a.Y, b.Y);
  MinZ = std::min(a.Z, b.Z);
  MaxZ = std::max(a.Z, b.Z);
}

void TSysObjectPlaneAnnotation::Scale(float Factor) {
  for (auto& p : EndPoints) p->Position = VectorScale3f(p->Position, Factor);
}

void TSysObjectPlaneAnnotation::Transform(const TMatrix4x4f& M) {
  for (auto& p : EndPoints) p->Position = PointTransform4x4f(p->Position, M);
}

bool TSysObjectPlaneAnnotation::FacesView(const TVector3f& ViewDirection_) const {
  return LooksAlong(ViewDirection_, ViewDirection);
}

void TSysObjectPlaneAnnotation::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                     TCoreRenderer* Renderer) {
  // Refreshed before the early return, so that Anchor follows the second end even in a pass that
  // draws nothing.
  Anchor = EndPoints[1]->Position;
  if (Pass != 0 || !GlobalBaseProperty().ShowAnnotations) return;
  if (FacesView(ViewPosition)) {
    TSysObjectAnnotation::Draw(ViewPosition, Pass, Owner, Outline, Renderer);
    EndPoints[0]->Draw();
    EndPoints[1]->Draw();
    // Lighting would shade the plain colour. Afterwards the width goes to 1 and lighting to on,
    // whatever they were before the call, so the code that draws next finds those values.
    glDisable(GL_LIGHTING);
    glColor3ub(ColorRed(kLineColour), ColorGreen(kLineColour), ColorBlue(kLineColour));
    glLineWidth(4);
    glBegin(GL_LINES);
    glVertex3f(EndPoints[0]->Position.X, EndPoints[0]->Position.Y, EndPoints[0]->Position.Z);
    glVertex3f(EndPoints[1]->Position.X, EndPoints[1]->Position.Y, EndPoints[1]->Position.Z);
    glEnd();
    glLineWidth(1);
    glEnable(GL_LIGHTING);
  } else if (ShowPlane) {
    // Without culling the plane shows from both of its sides.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    DrawParallelogram3D(EndPoints[0]->Position, PlaneAnchor, EndPoints[1]->Position, kPlaneColour);
    glEnable(GL_LIGHTING);
  }
}

// Tests in window pixels whether the mouse lies between the two ends and less than 2 pixels from
// the line. With ends at (10, 10) and (110, 10), a view height of 600 and the mouse at (60, 589),
// my is 11, along0 is 50, along1 is -50 and across is 1, so the answer is true. At mouse X 5
// along0 is -5 and the answer is false.
bool TSysObjectPlaneAnnotation::IsOnLine(TwyOpenGLWindowComponentA& View, int32_t X, int32_t Y) const {
  const TVector3f a = WindowPoint(View, EndPoints[0]->Position);
  const TVector3f b = WindowPoint(View, EndPoints[1]->Position);
  const double ux = double(b.X) - a.X, uy = double(b.Y) - a.Y;
  // The negated comparison that follows also turns away a length that is not a number.
  const double length = std::hypot(ux, uy);
  // Both ends on one pixel: there is no line to be on.
  if (!(length > 0)) return false;
  const double nx = ux / length, ny = uy / length;
  // The projections have Y upwards, the mouse Y downwards.
  const double mx = X, my = double(View.GetViewHeight()) - Y;
  const double along0 = (mx - a.X) * nx + (my - a.Y) * ny;
  const double along1 = (mx - b.X) * nx + (my - b.Y) * ny;
  const double across = std::fabs((mx - a.X) * ny - (my - a.Y) * nx);
  return along0 > 0 && along1 < 0 && across < 2;
}

void TSysObjectPlaneAnnotation::Popup(int32_t X, int32_t Y) { Menu->Popup(X, Y); }

bool TSysObjectPlaneAnnotation::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
                                          const TVector3f& RayA, const TVector3f& RayB, TSysModelAbstract* Model,
                                          TCoreRenderer* Renderer) {
  bool taken = TSysObjectAnnotation::MouseDown(Button, Shift, X, Y, RayA, RayB, Model, Renderer);
  auto* model = dynamic_cast<TSysModel*>(Model);
  TwyOpenGLWindowComponentA* view = ViewOf(Renderer);
  if (Shift.Contains(ssRight)) {
    for (int i = 0; i < 2 && !taken; ++i) {
      // The end is asked as though the left button had been pressed, so that its usual hit test
      // also serves the right click.
      if (!EndPoints[i]->DoMouseDown(mbLeft, TShiftState{ssLeft}, RayA, RayB, model)) continue;
      // The end's drag ends before the menu shows: its Delete may free this
      // object before the menu returns.
      EndPoints[i]->DoMouseUp();
      TPoint p{X, Y};
      if (view != nullptr) p = view->ClientToScreen(p);
      // After this call only local variables may be used, as the object may be gone. Setting taken
      // ends the loop before EndPoints is read again.
      Popup(p.X, p.Y);
      taken = true;
    }
    // A right press stops here in any case and never starts a drag of an end or the line.
    return taken;
  }
  if (taken) return true;
  // The ends come before the line, so a press that would hit both moves the single end.
  for (int i = 0; i < 2; ++i)
    if (GrabUserControlledPoint(*EndPoints[i], Button, Shift, RayA, RayB)) return true;
  if (view == nullptr || !IsOnLine(*view, X, Y)) return false;
  LineDragging = true;
  LineDragX = X;
  LineDragY = Y;
  // The window positions at the press are kept, and MouseMove adds the whole mouse offset to them
  // each time. Rounding therefore does not build up over a long drag.
  for (int i = 0; i < 2; ++i) LineDragWindow[i] = WindowPoint(*view, EndPoints[i]->Position);
  return true;
}

bool TSysObjectPlaneAnnotation::MouseMove(TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA,
                                          const TVector3f& RayB, TSysModelAbstract* Model, TCoreRenderer* Renderer) {
  if (TSysObjectAnnotation::MouseMove(Shift, X, Y, RayA, RayB, Model, Renderer)) return true;
  if (BoundBox != nullptr) {
    for (int i = 0; i < 2; ++i) {
      if (!EndPoints[i]->Dragging) continue;
      TVector3f entry, exit;
      // When the ray misses the box the end stays where it was, but the move still counts as taken
      // and the drag goes on.
      if (IntersectRay(*BoundBox, RayA, RayB, entry, exit)) {
        EndPoints[i]->Position = entry;
        // The first end also records where the ray leaves the box; Draw uses that point as the
        // third one of the parallelogram.
        if (i == 0) PlaneAnchor = exit;
      }
      return true;
    }
  }
  if (!LineDragging) return false;
  TwyOpenGLWindowComponentA* view = ViewOf(Renderer);
  if (view == nullptr || BoundBox == nullptr) return true;
  // Window points have Y upwards, so the vertical difference is reversed: a mouse going from 300
  // up to 290 gives dy 10.
  const auto dx = static_cast<float>(X - LineDragX), dy = static_cast<float>(LineDragY - Y);
  // Both hits are gathered here before either end is written, so a miss on the second ray cannot
  // leave the first end moved alone.
  TVector3f entries[2];
  for (int i = 0; i < 2; ++i) {
    TVector3f origin, direction, exit;
    view->GetPickRayF(origin, direction, VectorAdd3f(LineDragWindow[i], MakeVector3f(dx, dy, 0)));
    // The line keeps its length only when both ends stay in the box.
    if (!IntersectRay(*BoundBox, origin, direction, entries[i], exit)) return true;
  }
  EndPoints[0]->Position = entries[0];
  EndPoints[1]->Position = entries[1];
  return true;
}

bool TSysObjectPlaneAnnotation::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
                                        const TVector3f& RayA, const TVector3f& RayB, TSysModelAbstract* Model,
                                        TCoreRenderer* Renderer) {
  if (TSysObjectAnnotation::MouseUp(Button, Shift, X, Y, RayA, RayB, Model, Renderer)) return true;
  // Both results are stored before they are tested; joining the calls with || would skip the
  // second end whenever the first one had been dragged.
  const bool up0 = EndPoints[0]->DoMouseUp();
  const bool up1 = EndPoints[1]->DoMouseUp();
  if (up0 || up1) return true;
  // Reached when no end was being dragged. The answer is false even if a line drag ends here.
  LineDragging = false;
  return false;
}
