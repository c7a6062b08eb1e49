#pragma once
// Text labels placed on a scanned model: a few lines of text in a white box
// in the 3-D view, joined by a leader line to a 3-D anchor and dragged with
// the mouse; and the point annotation, whose anchor is a draggable marker on
// the surface and which offers an Edit/Delete popup menu. Annotation
// features hand the view's mouse events to their labels one after the other
// until one takes it. The view comes with the renderer the drawing and the
// mouse handlers are given; the drawing and the window's screen position are
// the view's (view/drawing), installed as the hooks below.

#include <cstdint>
#include <memory>
#include <string>

#include "geometry/RGBAImageUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Component.h"
#include "platform/MouseInput.h"
#include "platform/Point.h"
#include "platform/PopupMenu.h"

class TSysModelAbstract;
class TwyOpenGLWindowComponentA;

WB_ENUM(TqeBillBoardLocation, uint8_t, bbDynamic, bbFixed);

// The point size of annotation labels' text.
constexpr int32_t kAnnotationTextSize = 10;

class TSysObjectAnnotation : public TSysObject {
  WB_CLASS(TSysObjectAnnotation, TSysObject)
  TSysObjectAnnotation() { Reset(); }

  // Back to a fresh label: anchor at the origin, offsets 10 and 10,
  // visible, dynamic, not highlighted, no text (the text picture stays).
  virtual void Reset();
  const std::string& GetText() const { return Text; }
  // Stores the text and renders it again in the label font, black, wrapped
  // at half the screen width; an empty text leaves no picture.
  void SetText(const std::string& Value);
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  // The box, its text and the leader line, when visible, annotations are
  // shown, the text is not empty and Renderer is a renderer with a view.
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;

  // Mouse events in window pixels (Y downwards) with the pick ray RayA
  // (origin) and RayB (unit direction) in model space; each answers whether
  // it took the event (MouseMove: whether the view should repaint).
  virtual bool MouseMove(TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA, const TVector3f& RayB,
                         TSysModelAbstract* Model, TCoreRenderer* Renderer);
  virtual bool MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA,
                         const TVector3f& RayB, TSysModelAbstract* Model, TCoreRenderer* Renderer);
  // Ends a drag; never takes the event, so the others see the release too.
  virtual bool MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA,
                       const TVector3f& RayB, TSysModelAbstract* Model, TCoreRenderer* Renderer);
  // The handlers of the menu items "Edit" and "Delete".
  void DoEdit();
  void DoDelete();

  static inline TSysObjectDrawHook<TSysObjectAnnotation> DrawHook = nullptr;

  static void DeclareProperties(TPropertyTable<TSysObjectAnnotation>& p) {
    WB_PROPERTY(Text);
    WB_FIELD(OffsetX_SAVE);
    WB_FIELD(OffsetY_SAVE);
    WB_FIELD(BillBoardLocation);
  }

  TRGBAPixels TextImage;
  int32_t TextImageHeight = 0;
  int32_t TextImageWidth = 0;
  TVector3f Anchor;
  // The box's top-left and bottom-right window corners (Y downwards) of the
  // last placement; both zero before the first.
  TVector3f ScreenMin, ScreenMax;
  int32_t OffsetX_SAVE = 10;
  int32_t OffsetY_SAVE = 10;
  int32_t DragX = 0, DragY = 0;
  bool Dragging = false;
  TqeBillBoardLocation BillBoardLocation = bbDynamic;
  bool Highlighted = false;
  TNotifyEvent OnEdit;
  TNotifyEvent OnDelete;

 private:
  bool Inside(int32_t X, int32_t Y) const;

  std::string Text;
};

class TSysObjectAnnotationPoint : public TSysObjectAnnotation {
  WB_CLASS(TSysObjectAnnotationPoint, TSysObjectAnnotation)
  TSysObjectAnnotationPoint();
  ~TSysObjectAnnotationPoint() override;

  // The inherited reset; the marker unset, the menu "Edit" and "Delete".
  void Reset() override;
  TSysObject* Clone() const override;
  using TSysObjectAnnotation::Assign;
  // Also the marker's position, pick ray and set flag.
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  // The degenerate box at the marker.
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  // The label anchored at the marker, and in the opaque pass the marker.
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  // The label first; a right press on the marker opens the menu, a left
  // press the label did not take goes to the marker.
  bool MouseMove(TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA, const TVector3f& RayB,
                 TSysModelAbstract* Model, TCoreRenderer* Renderer) override;
  bool MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA,
                 const TVector3f& RayB, TSysModelAbstract* Model, TCoreRenderer* Renderer) override;
  bool MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA,
               const TVector3f& RayB, TSysModelAbstract* Model, TCoreRenderer* Renderer) override;
  // Shows the menu at the screen position.
  virtual void PopupAt(int32_t X, int32_t Y);

  static inline TSysObjectDrawHook<TSysObjectAnnotationPoint> DrawHook = nullptr;
  // The screen position of a point of the renderer's window; unset, or
  // without a window, the menu opens at the window position.
  static inline TPoint (*ClientToScreenHook)(TCoreRenderer* Renderer, TPoint P) = nullptr;

  TniUserControlledPoint* GetUserCP() const { return UserCP.get(); }
  // A file without a marker leaves the current one.
  void SetUserCP(std::unique_ptr<TniUserControlledPoint> Value);
  static void DeclareProperties(TPropertyTable<TSysObjectAnnotationPoint>& p) { WB_PROPERTY(UserCP); }

  std::unique_ptr<TniUserControlledPoint> UserCP;
  std::unique_ptr<TPopupMenu> PopupMenu;
};
