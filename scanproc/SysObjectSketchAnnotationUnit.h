#pragma once
// Free-hand strokes drawn over a model from one view direction, with undo
// and redo of whole strokes; shown only while the view looks along that
// direction. A copy of a sketch annotation carries no strokes.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Color.h"

// Whether a view along ViewDirection shows what was made looking along Own:
// their dot product within 0.001 of 1.
bool LooksAlong(const TVector3f& ViewDirection, const TVector3f& Own);

class TSketchLine {
 public:
  TSketchLine(TColor AColour, int32_t AWidth) : Colour(AColour), Width(AWidth) {}
  void AddPoint(const TVector3f& P);
  // One line strip in the stroke's colour and width; nothing below width 1.
  void Draw() const;

  std::vector<std::unique_ptr<TVector3fClass>> Points;
  TColor Colour;
  int32_t Width;
};

class TSketchLines {
 public:
  // Starts a stroke of Colour and Width when NewStroke is set or there is
  // none yet, then appends P to the last stroke.
  void AddPoint(const TVector3f& P, bool NewStroke, TColor Colour, int32_t Width);
  // The last stroke goes to the undone list; false when there is none. A
  // new stroke leaves the undone list as it is.
  bool Undo();
  // The last undone stroke comes back; false when there is none.
  bool Redo();
  int32_t Count() const { return static_cast<int32_t>(Lines.size()); }
  int32_t UndoneCount() const { return static_cast<int32_t>(Undone.size()); }
  TSketchLine* Item(int32_t Index) const;
  void Draw() const;

 private:
  std::vector<std::unique_ptr<TSketchLine>> Lines;
  std::vector<std::unique_ptr<TSketchLine>> Undone;
};

class TSysObjectSketchAnnotation : public TSysObject {
  WB_CLASS(TSysObjectSketchAnnotation, TSysObject)
  TSysObjectSketchAnnotation() = default;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  // The base fields and the view direction; the strokes stay behind.
  TSysObject* Assign(const TSysObject& Source) override;
  // The strokes stay where they were drawn; they have no bounds.
  void Transform(const TMatrix4x4f& /*M*/) override {}
  void Scale(float /*Factor*/) override {}
  void GetBounds(float& /*MinX*/, float& /*MaxX*/, float& /*MinY*/, float& /*MaxY*/, float& /*MinZ*/,
                 float& /*MaxZ*/) const override {}
  // In the opaque pass with annotations shown, when ViewPosition (the view
  // direction) looks along the annotation's direction.
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;

  TVector3f ViewDirection{0, 0, 0};
  TSketchLines Lines;
  // Owned and freed with the annotation; nothing here fills it.
  std::vector<std::unique_ptr<TObject>> Objects;
};
