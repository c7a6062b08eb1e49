#pragma once
// The cutting-line annotation of the shell review: a text label with a line
// across the model between two end points that stay inside a box around the
// model, made and shown from one view direction. The line can be dragged as
// a whole or by its ends; a right press on an end opens the Edit/Delete
// menu. Drawn only when the view looks along the annotation's direction.

#include <memory>

#include "geometry/qeSysObjectAnnotationUnit.h"

class TpuBoundBox3f;
class TwyOpenGLWindowComponentA;

class TSysObjectPlaneAnnotation : public TSysObjectAnnotation {
  WB_CLASS(TSysObjectPlaneAnnotation, TSysObjectAnnotation)
  TSysObjectPlaneAnnotation();
  ~TSysObjectPlaneAnnotation() override;

  TSysObject* Clone() const override;
  using TSysObjectAnnotation::Assign;
  // The label's fields, both end points' position, radius and set flag, the
  // view direction and the plane anchor (not the box, not the drag state).
  TSysObject* Assign(const TSysObject& Source) override;
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  void Scale(float Factor) override;
  void Transform(const TMatrix4x4f& M) override;
  // ViewPosition is the view direction the document draws with.
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  bool MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA,
                 const TVector3f& RayB, TSysModelAbstract* Model, TCoreRenderer* Renderer) override;
  bool MouseMove(TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA, const TVector3f& RayB,
                 TSysModelAbstract* Model, TCoreRenderer* Renderer) override;
  bool MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA,
               const TVector3f& RayB, TSysModelAbstract* Model, TCoreRenderer* Renderer) override;
  // Shows the Edit/Delete menu at the screen point.
  void Popup(int32_t X, int32_t Y);

  // Whether the window pixel (X, Y; Y downwards) lies on the line between
  // the end points' projections: strictly between them and less than 2
  // pixels from the line.
  bool IsOnLine(TwyOpenGLWindowComponentA& View, int32_t X, int32_t Y) const;
  // Whether the view direction looks along the annotation's own.
  bool FacesView(const TVector3f& ViewDirection) const;

  TniUserControlledPoint& EndPoint(int i) const { return *EndPoints[i & 1]; }

  std::unique_ptr<TniUserControlledPoint> EndPoints[2];
  TVector3f ViewDirection{0, 0, 0};
  // Where the pick line of end point 0 leaves the box, on the far side.
  TVector3f PlaneAnchor{0, 0, 0};
  // Limits the end points; the editor's, set before each move.
  const TpuBoundBox3f* BoundBox = nullptr;
  bool LineDragging = false;
  int32_t LineDragX = 0, LineDragY = 0;
  // The end points' window positions (Y up) when the line drag started.
  TVector3f LineDragWindow[2];
  std::unique_ptr<TPopupMenu> Menu;
  // Draws the plane's face when the view is not along the annotation.
  bool ShowPlane = false;
};
