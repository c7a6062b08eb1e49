#pragma once
// The paint-sketch editor without its window: the sketches of the model that
// flows through its place in the tree, the one being edited (the only one
// shown and fed with the mouse) and its primitive being edited, the settings
// of that primitive as the form's controls carry them, stepping through,
// adding and deleting sketches, and writing one polyline to a polyline-list
// file or taking one from such a file or from a DXF drawing.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Color.h"
#include "platform/MouseInput.h"

class T2DPrimitive;
class T2DPrimitivePolyLine;
class TSysModel;
class TSysSketch;

// What the controls say about the primitive being edited.
struct TPaintPrimitiveSettings {
  bool OutlineOnly = false;
  float LineThickness = 0.1f;
  // The thickness is in pixels (a thin line) rather than millimetres.
  bool Pixels = false;
  TColor Colour = 0;
  // Polylines only: band width, mode (0 free, 1 two-point line), closed.
  float PolylineWidth = 0.25f;
  int32_t EditStyle = 0;
  bool Closed = false;
  // Ellipses only, radians.
  float EllipseRotation = 0;
};

// The line-thickness edit under a metric: in pixels a whole number from 1
// to 10 in steps of 1, in millimetres two decimals in steps of 0.1 up to
// 100000.
struct TThicknessEditRange {
  double Value = 0;
  double Max = 0;
  double Step = 0;
  int32_t Decimals = 0;
};
TThicknessEditRange ThicknessForMetric(double value, bool pixels);

// What "Save" did.
enum class TPaintSaveResult : uint8_t {
  psSaved,
  // The type chosen is not "Polyline", or the sketch holds no primitive.
  psNothing,
  // The primitive to save is not a polyline; nothing was written.
  psNotAPolyline,
};

class TOPaintSketchOperation {
 public:
  // A sketch with the defaults: 50 x 50, black border 1 pixel wide, grid
  // shown with 0.5 spacing.
  static std::unique_ptr<TSysSketch> NewDefaultSketch();
  // The rebuild's one step: a model without sketches gets a default one.
  static void EnsureSketch(TSysModel& model);

  // The model whose sketches are edited; the current sketch and primitive
  // are forgotten.
  void SetModel(TSysModel* model);
  TSysModel* GetModel() const { return FModel; }

  int32_t SketchCount() const;
  // The current sketch's index, -1 without one.
  int32_t SketchIndex() const;
  TSysSketch* SketchAt(int32_t index) const;

  // Opening the editor: the first sketch becomes current and the only one
  // shown. Closing it: every sketch shown again.
  void BeginEditing();
  void EndEditing();
  // Down (-1) and Up (+1), wrapping round: the current sketch is hidden, the
  // one at the new index becomes current and shown; no primitive is current.
  void StepSketch(int32_t delta);
  // A default sketch appended, hidden; the current sketch stays.
  void NewSketch();
  // The current sketch is removed; the one now at its index becomes current
  // (the one before when it was the last). Nothing while only one is left.
  void DeleteCurrentSketch();

  // The primitive (a new polyline or ellipse) is added to the current sketch
  // and becomes the current primitive; answers it, nil without a sketch.
  T2DPrimitive* StartPrimitive(std::unique_ptr<T2DPrimitive> primitive);
  // The controls written into the current primitive (nothing without one).
  void ApplySettings(const TPaintPrimitiveSettings& settings);
  // The current primitive's settings (the defaults without one).
  TPaintPrimitiveSettings CurrentSettings() const;
  // The polyline's mode as it stands (a polyline with more than two points
  // refuses the two-point line); -1 when the current primitive is none.
  int32_t CurrentEditStyle() const;

  // The view's mouse, with the pick ray in the model's coordinates. A press
  // (left button only) goes to the current primitive first; when it does not
  // take it and is complete (or there is none), the current sketch's
  // primitives are offered it from the last to the first and the one that
  // takes it becomes the current primitive and gets the press again.
  // Answers whether the view needs a redraw; PrimitiveChanged tells that the
  // current primitive changed, Cursor the screen cursor asked for (12 while a
  // primitive is moved, 13 while one is rotated, -1 to leave it).
  bool MouseDown(TMouseButton button, TShiftState shift, const TVector3f& origin, const TVector3f& direction,
                 bool& primitiveChanged, int32_t& cursor);
  // Offered to the shown sketches from the last to the first.
  bool MouseUp(TMouseButton button, TShiftState shift, const TVector3f& origin, const TVector3f& direction);
  bool MouseMove(TShiftState shift, const TVector3f& origin, const TVector3f& direction);

  // The status line for the current primitive ("" without one).
  std::string StatusText() const;

  // Writes the current primitive (or the current sketch's last one) to the
  // polyline-list file, scaled by Scale first when Scale is not 1 (it stays
  // scaled in the sketch). Type is the chosen item, "Polyline" in any case.
  TPaintSaveResult SavePolyline(const std::string& type, const std::string& fileName, float scale);
  // A polyline from the file (a DXF drawing by its extension, the polyline
  // at Index of a polyline-list file otherwise), scaled by Scale when it is
  // not 1, added to the current sketch as its current primitive. Of a DXF
  // drawing, whose pieces are joined end to end first, the first curve's
  // points are taken, in the sketch area only. False (nothing added) when
  // the file cannot be read; ErrorText says why. Raises nothing.
  bool LoadPolyline(const std::string& fileName, int32_t index, float scale, std::string& errorText);

  T2DPrimitive* CurrentPrimitive = nullptr;
  TSysSketch* CurrentSketch = nullptr;

 private:
  // The sketch's primitive that takes the press, from the last to the first.
  T2DPrimitive* OfferPress(TMouseButton button, TShiftState shift, const TVector3f& origin,
                           const TVector3f& direction) const;
  void MakeCurrent(int32_t index);

  TSysModel* FModel = nullptr;
};
