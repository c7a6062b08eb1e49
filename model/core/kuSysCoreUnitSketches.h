#pragma once
// Sketches: flat drawing areas placed in space (a rectangle on a plane with a
// border and a grid) that hold 2-D primitives, drawn in the 3-D view, painted
// on a 2-D canvas and fed with the mouse ray; and the owning list of them
// that every model holds.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Color.h"
#include "platform/MouseInput.h"
#include "platform/ObjectRoot.h"

class T2DPrimitiveList;
class TPaintTarget;

class TSysSketch : public TObject {
 public:
  TSysSketch();
  static TSysSketch* CreateCopy(const TSysSketch& Source);
  ~TSysSketch() override;
  TSysSketch(const TSysSketch&) = delete;
  TSysSketch& operator=(const TSysSketch&) = delete;

  float GetWidth() const { return SketchWidth; }
  float GetHeight() const { return SketchHeight; }
  float GetGridSpacing() const { return GridSpacing; }
  // Values that are not positive give the defaults 50, 50 and 0.5.
  void SetWidth(float W);
  void SetHeight(float H);
  void SetGridSpacing(float S);
  void SetPlaneMatrix(const TMatrix4x4f& M);
  // Local (x, y) lies at PlaneOrigin + x AxisU + y AxisV.
  void GetPlaneMatrix(TMatrix4x4f& M) const;
  void Transform(const TMatrix4x4f& M);

  // The OpenGL drawing is the view's (view/drawing), installed as DrawHook;
  // while it is unset nothing is drawn.
  void Draw(const TVector3f& V, bool TransparentPass, bool UsePlaneMatrix, uint8_t Transparency) const;
  static inline void (*DrawHook)(const TSysSketch& Sketch, const TVector3f& V, bool TransparentPass,
                                 bool UsePlaneMatrix, uint8_t Transparency) = nullptr;
  void DrawHandles(const TVector3f& V, int32_t Mode, bool UsePlaneMatrix, bool Flag) const;
  bool MouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D);
  bool MouseUp(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D);
  bool MouseMove(TShiftState Shift, const TVector3f& R0, const TVector3f& D);
  bool HighlightByRay(const TVector3f& R0, const TVector3f& D);
  void ClearHighlight();
  // The primitives' outlines (world x and y, y up); true when there is one.
  bool PaintToCanvas(TPaintTarget& Canvas, const TVector3f& Offset, float Scale) const;
  void PaintGridToCanvas(TPaintTarget& Canvas, const TVector3f& Offset, float Scale, int32_t Width,
                         int32_t Height) const;

  TSysSketch* NextSketch = nullptr;
  TSysSketch* PrevSketch = nullptr;
  std::unique_ptr<T2DPrimitiveList> SketchPrimitives;
  TColor BorderColor = 0x000000;
  int32_t BorderWidth = 1;
  bool ShowAxes = true;
  bool ShowGrid = true;
  // Above $FFFFFF the top byte is an alpha.
  TColor GridColor = 0x808080;
  uint8_t SketchTransparency = 0;
  bool SketchVisible = true;
  TVector3f PlaneOrigin{0, 0, 0};
  TVector3f AxisU{0, 0, 1};
  TVector3f AxisV{0, 1, 0};

 private:
  float SketchWidth = 50;
  float SketchHeight = 50;
  float GridSpacing = 0.5f;
};

class TSysSketchList : public TObject {
 public:
  TSysSketchList() = default;
  ~TSysSketchList() override;
  TSysSketchList(const TSysSketchList&) = delete;
  TSysSketchList& operator=(const TSysSketchList&) = delete;

  void Clear();
  void Assign(const TSysSketchList& Source);
  void Add(TSysSketch* Sketch);
  // Unlinks and frees a sketch of the list; nothing for another.
  void Delete(TSysSketch* Sketch);
  bool Contains(const TSysSketch* Sketch) const;
  void Draw(const TVector3f& V, bool TransparentPass, bool UsePlaneMatrix, uint8_t Transparency) const;
  void DrawHandles(const TVector3f& V, int32_t Mode, bool UsePlaneMatrix, bool Flag) const;
  // Offered to the visible sketches from the last to the first.
  bool MouseUp(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D);
  bool MouseMove(TShiftState Shift, const TVector3f& R0, const TVector3f& D);
  void ClearHighlight();
  void Transform(const TMatrix4x4f& M);

  struct iterator {
    TSysSketch* S;
    TSysSketch* operator*() const { return S; }
    iterator& operator++() {
      S = S->NextSketch;
      return *this;
    }
    bool operator!=(const iterator& o) const { return S != o.S; }
  };
  iterator begin() const { return {FirstSketch}; }
  iterator end() const { return {nullptr}; }

  bool SketchListVisible = true;
  int32_t SketchCount = 0;
  TSysSketch* FirstSketch = nullptr;
  TSysSketch* LastSketch = nullptr;
};
