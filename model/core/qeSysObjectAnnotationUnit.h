#pragma once
// Text labels placed on a scanned model: a few lines of text joined to a 3-D
// anchor, and the point annotation whose anchor is a marker on the surface.
// Only the data is held here (what files read and write and what copies
// carry); the label's rendering and mouse handling belong to the view.

#include <cstdint>
#include <string>

#include "model/core/niSysObjectUnit.h"

WB_ENUM(TqeBillBoardLocation, uint8_t, bbDynamic, bbFixed);

class TSysObjectAnnotation : public TSysObject {
  WB_CLASS(TSysObjectAnnotation, TSysObject)
  TSysObjectAnnotation() { Reset(); }

  // Back to a fresh label: anchor at the origin, offsets 10 and 10,
  // visible, dynamic, not highlighted, no text.
  virtual void Reset();
  const std::string& GetText() const { return Text; }
  void SetText(const std::string& Value) { Text = Value; }
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;

  static void DeclareProperties(TPropertyTable<TSysObjectAnnotation>& p) {
    WB_PROPERTY(Text);
    WB_FIELD(OffsetX_SAVE);
    WB_FIELD(OffsetY_SAVE);
    WB_FIELD(BillBoardLocation);
  }

  TVector3f Anchor;
  TVector3f ScreenMin, ScreenMax;
  int32_t OffsetX_SAVE = 10;
  int32_t OffsetY_SAVE = 10;
  int32_t DragX = 0, DragY = 0;
  bool Dragging = false;
  TqeBillBoardLocation BillBoardLocation = bbDynamic;
  bool Highlighted = false;

 private:
  std::string Text;
};

class TSysObjectAnnotationPoint : public TSysObjectAnnotation {
  WB_CLASS(TSysObjectAnnotationPoint, TSysObjectAnnotation)
  TSysObjectAnnotationPoint() { Reset(); }

  void Reset() override;
  TSysObject* Clone() const override;
  using TSysObjectAnnotation::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  // The degenerate box at the marker.
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  // Drawing comes with the view's annotation support; the data draws nothing.
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;

  // The surface marker's data: its position, its second stored value and
  // whether it has been placed.
  TVector3f UserCPPosition;
  float UserCPValue = 0.0f;
  bool UserCPSet = false;
};
