/*
 * Keeps track of which sketch and which primitive of a model are being edited, and applies user
 * actions to them. CurrentSketch and CurrentPrimitive are plain pointers to objects owned by the
 * model's lists, so whatever swaps the model, changes the sketch or deletes one also resets them.
 * BeginEditing shows the first sketch alone, StepSketch moves the view along, and EndEditing shows
 * them all again. Presses go to the current primitive first, then to the others of the sketch.
 * Polylines can be saved to a file, or loaded from one as the new current primitive.
 */
#include "editing/OPaintSketchOperationUnit.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "formats/niFileFormatunit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

constexpr int32_t kTranslateCursor = 12;
constexpr int32_t kRotateCursor = 13;
// Ends of the drawing's pieces this close are one point.
constexpr float kDXFJoinGap = 0.5f;

// Changes only the letters A to Z and does not depend on the locale; other bytes pass unchanged.
std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Looks at what follows the last dot: "ear.DXF" counts, "dxf" and "a.dxf.txt" do not.
bool EndsWithDXF(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  return dot != std::string::npos && LowerCase(fileName.substr(dot + 1)) == "dxf";
}

}  // namespace

TThicknessEditRange ThicknessForMetric(double value, bool pixels) {
  // Pixels become whole numbers from 1 to 10: 0.3 gives 1, 14 gives 10, and 2.5 gives 2 in the
  // default rounding mode, which takes halves to the even neighbour. A metric value passes through
  // unclamped.
  if (pixels) return {std::clamp(std::nearbyint(value), 1.0, 10.0), 10, 1, 0};
  return {value, 100000, 0.1, 2};
}

std::unique_ptr<TSysSketch> TOPaintSketchOperation::NewDefaultSketch() {
  auto sketch = std::make_unique<TSysSketch>();
  sketch->SetWidth(50);
  sketch->SetHeight(50);
  sketch->BorderWidth = 1;
  sketch->BorderColor = 0x000000;
  sketch->ShowGrid = true;
  sketch->SetGridSpacing(0.5f);
  return sketch;
}

void TOPaintSketchOperation::EnsureSketch(TSysModel& model) {
  // release() hands the sketch over to the model's list.
  if (model.Sketches->SketchCount == 0) model.Sketches->Add(NewDefaultSketch().release());
}

void TOPaintSketchOperation::SetModel(TSysModel* model) {
  // The current pointers belong to the former model's lists and must not outlast the change. No
  // sketch is current until BeginEditing or MakeCurrent picks one.
  FModel = model;
  CurrentPrimitive = nullptr;
  CurrentSketch = nullptr;
}

int32_t TOPaintSketchOperation::SketchCount() const { return FModel ? FModel->Sketches->SketchCount : 0; }

int32_t TOPaintSketchOperation::SketchIndex() const {
  if (!FModel || !CurrentSketch) return -1;
  int32_t i = 0;
  for (TSysSketch* s : *FModel->Sketches) {
    if (s == CurrentSketch) return i;
    ++i;
  }
  return -1;
}

TSysSketch* TOPaintSketchOperation::SketchAt(int32_t index) const {
  if (!FModel || index < 0) return nullptr;
  for (TSysSketch* s : *FModel->Sketches)
    if (index-- == 0) return s;
  return nullptr;
}

// Does not hide the sketch that was current before; callers do that first. An index outside the
// list leaves no sketch current.
void TOPaintSketchOperation::MakeCurrent(int32_t index) {
  CurrentPrimitive = nullptr;
  CurrentSketch = SketchAt(index);
  if (CurrentSketch) CurrentSketch->SketchVisible = true;
}

void TOPaintSketchOperation::BeginEditing() {
  CurrentPrimitive = nullptr;
  CurrentSketch = nullptr;
  if (!FModel) return;
  for (TSysSketch* s : *FModel->Sketches) s->SketchVisible = false;
  MakeCurrent(0);
}

void TOPaintSketchOperation::EndEditing() {
  CurrentPrimitive = nullptr;
  if (!FModel) return;
  for (TSysSketch* s : *FModel->Sketches) {
    s->SketchVisible = true;
    s->SketchPrimitives->ClearHighlights();
  }
}

void TOPaintSketchOperation::StepSketch(int32_t delta) {
  const int32_t count = SketchCount();
  if (count == 0) return;
  int32_t index = SketchIndex();
  // Must happen before MakeCurrent replaces the pointer, or two sketches would stay visible.
  if (CurrentSketch) CurrentSketch->SketchVisible = false;
  // A deleted current sketch counts as one past the end.
  if (index < 0) index = count;
  index += delta;
  // A negative index has to be wrapped by hand, since -1 % 3 is -1 in C++. With three sketches,
  // stepping back from 0 gives 2, and stepping on from 2 gives 3 % 3 = 0.
  if (index < 0) index = count - 1;
  MakeCurrent(index % count);
}

void TOPaintSketchOperation::NewSketch() {
  if (!FModel) return;
  std::unique_ptr<TSysSketch> sketch = NewDefaultSketch();
  // The new sketch stays hidden and does not become current, so the one being edited remains the
  // only one in view.
  sketch->SketchVisible = false;
  FModel->Sketches->Add(sketch.release());
}

void TOPaintSketchOperation::DeleteCurrentSketch() {
  const int32_t index = SketchIndex();
  // The last remaining sketch cannot be deleted.
  if (index < 0 || SketchCount() <= 1) return;
  FModel->Sketches->Delete(CurrentSketch);
  // Has to be cleared before StepSketch, which would otherwise write to the deleted sketch.
  CurrentSketch = nullptr;
  CurrentPrimitive = nullptr;
  // Deleting number 1 of 0 to 2 moves the next sketch into place 1, which becomes current.
  // Deleting number 2 leaves two; StepSketch then counts from 2 back to 1, the new last one.
  if (index == SketchCount())
    StepSketch(-1);
  else
    MakeCurrent(index);
}

T2DPrimitive* TOPaintSketchOperation::StartPrimitive(std::unique_ptr<T2DPrimitive> primitive) {
  // Without a current sketch the primitive is destroyed on return, and CurrentPrimitive stays as
  // it was. Otherwise the sketch's list takes ownership.
  if (!CurrentSketch || !primitive) return nullptr;
  CurrentPrimitive = CurrentSketch->SketchPrimitives->Add(std::move(primitive));
  return CurrentPrimitive;
}

// The counterpart of CurrentSettings: a setting added to one has to be added to the other, or
// reading and applying again would lose it.
void TOPaintSketchOperation::ApplySettings(const TPaintPrimitiveSettings& s) {
  T2DPrimitive* p = CurrentPrimitive;
  if (!p) return;
  p->SetOutlineOnly(s.OutlineOnly);
  p->SetDrawLineWidth(s.LineThickness);
  p->SetThinLine(s.Pixels);
  p->Colour = s.Colour;
  if (auto* line = dynamic_cast<T2DPrimitivePolyLine*>(p)) {
    line->SetLineWidth(s.PolylineWidth);
    line->SetMode(s.EditStyle);
    line->SetClosed(s.Closed);
  } else if (auto* ellipse = dynamic_cast<T2DPrimitiveElipse*>(p)) {
    ellipse->SetEllipseAngle(s.EllipseRotation);
  }
}

TPaintPrimitiveSettings TOPaintSketchOperation::CurrentSettings() const {
  TPaintPrimitiveSettings s;
  const T2DPrimitive* p = CurrentPrimitive;
  // With nothing selected the caller gets the default settings.
  if (!p) return s;
  s.OutlineOnly = p->GetOutlineOnly();
  s.LineThickness = p->GetDrawLineWidth();
  s.Pixels = p->GetThinLine();
  s.Colour = p->Colour;
  if (const auto* line = dynamic_cast<const T2DPrimitivePolyLine*>(p)) {
    s.PolylineWidth = line->GetLineWidth();
    s.EditStyle = line->GetMode();
    s.Closed = line->GetClosed();
  } else if (const auto* ellipse = dynamic_cast<const T2DPrimitiveElipse*>(p)) {
    s.EllipseRotation = ellipse->GetEllipseAngle();
  }
  return s;
}

int32_t TOPaintSketchOperation::CurrentEditStyle() const { return CurrentPrimitive ? CurrentPrimitive->GetMode() : -1; }

T2DPrimitive* TOPaintSketchOperation::OfferPress(TMouseButton button, TShiftState shift, const TVector3f& origin,
                                                 const TVector3f& direction) const {
  TMatrix4x4f m;
  CurrentSketch->GetPlaneMatrix(m);
  // Goes from the last primitive to the first, and the first to accept the press ends the search.
  // The callers must make sure that there is a current sketch.
  for (T2DPrimitive* p = CurrentSketch->SketchPrimitives->Last; p != nullptr; p = p->Prev)
    if (p->MouseDown(button, shift, origin, direction, m)) return p;
  return nullptr;
}

bool TOPaintSketchOperation::MouseDown(TMouseButton button, TShiftState shift, const TVector3f& origin,
                                       const TVector3f& direction, bool& primitiveChanged, int32_t& cursor) {
  primitiveChanged = false;
  cursor = -1;
  if (button != mbLeft || !CurrentSketch) return false;
  TMatrix4x4f m;
  CurrentSketch->GetPlaneMatrix(m);
  bool redraw = false;
  // The current primitive gets the press first. If it refuses while still incomplete, neither
  // branch runs: the selection stays and no redraw is asked for.
  if (CurrentPrimitive && CurrentPrimitive->MouseDown(button, shift, origin, direction, m)) {
    redraw = true;
  } else if (!CurrentPrimitive || CurrentPrimitive->IsComplete()) {
    // Only a finished primitive lets another one be picked.
    CurrentPrimitive = OfferPress(button, shift, origin, direction);
    // Set even when no primitive took the press, because that clears the selection.
    primitiveChanged = true;
    // The press that picked it may start a drag at once.
    if (CurrentPrimitive) CurrentPrimitive->MouseDown(button, shift, origin, direction, m);
    redraw = true;
  }
  // Read after the press was handled, so that a drag it started already shows. The cursor stays -1
  // when nothing moves or turns.
  for (const T2DPrimitive* p : *CurrentSketch->SketchPrimitives) {
    if (p->IsMoving())
      cursor = kTranslateCursor;
    else if (p->IsRotating())
      cursor = kRotateCursor;
  }
  return redraw;
}

bool TOPaintSketchOperation::MouseUp(TMouseButton button, TShiftState shift, const TVector3f& origin,
                                     const TVector3f& direction) {
  // Goes to the model's sketch list and not to CurrentPrimitive, so it needs no selection.
  return FModel && FModel->Sketches->MouseUp(button, shift, origin, direction);
}

bool TOPaintSketchOperation::MouseMove(TShiftState shift, const TVector3f& origin, const TVector3f& direction) {
  return FModel && FModel->Sketches->MouseMove(shift, origin, direction);
}

std::string TOPaintSketchOperation::StatusText() const {
  const T2DPrimitive* p = CurrentPrimitive;
  if (!p) return "";
  if (p->IsComplete()) return "Edit primitives.";
  // A polyline in mode 1 falls through to the text for two points.
  if (dynamic_cast<const T2DPrimitivePolyLine*>(p) && p->GetMode() != 1) return "Set a number of control points.";
  return "Set two control points.";
}

TPaintSaveResult TOPaintSketchOperation::SavePolyline(const std::string& type, const std::string& fileName,
                                                      float scale) {
  if (LowerCase(type) != "polyline" || !CurrentSketch) return TPaintSaveResult::psNothing;
  // With nothing selected, the primitive at the end of the sketch's list is taken.
  T2DPrimitive* p = CurrentPrimitive ? CurrentPrimitive : CurrentSketch->SketchPrimitives->Last;
  if (!p) return TPaintSaveResult::psNothing;
  auto* line = dynamic_cast<T2DPrimitivePolyLine*>(p);
  if (!line) return TPaintSaveResult::psNotAPolyline;
  if (scale != 1) line->ScalePoints(scale);
  line->SaveToFile(fileName);
  return TPaintSaveResult::psSaved;
}

bool TOPaintSketchOperation::LoadPolyline(const std::string& fileName, int32_t index, float scale,
                                          std::string& errorText) {
  errorText.clear();
  if (!CurrentSketch) {
    errorText = "no sketch";
    return false;
  }
  // Held here until the end, so a failed load leaves the sketch and the selection untouched.
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  // Points are kept only inside the area of the sketch they go to.
  line->SetAreaWidth(CurrentSketch->GetWidth());
  line->SetAreaHeight(CurrentSketch->GetHeight());
  try {
    if (!EndsWithDXF(fileName)) {
      line->LoadFromFile(fileName, index);
    } else {
      TSysSplineList splines;
      if (!LoadDXF(fileName, &splines, nullptr, 0, 0, &errorText)) return false;
      // Only the first spline is used below, so the drawing's pieces must be joined before that.
      ConnectOpenSplines(splines, kDXFJoinGap);
      if (TSysSpline* first = splines.FirstSpline) {
        bool any = false;
        TVector3f previous{};
        for (TSysVertex* v : first->Points()) {
          const TVector3f p = v->Position();
          // Drops a point equal to the one just before it: A, A, B, A becomes A, B, A. The any
          // flag lets a first point at the origin through, which would otherwise match the zeroed
          // previous.
          if (any && p.X == previous.X && p.Y == previous.Y && p.Z == previous.Z) continue;
          any = true;
          previous = p;
          line->AddPoint(p);
        }
      }
    }
  } catch (const std::exception& e) {
    // File errors reach the caller as text and a false result, not as an exception.
    errorText = e.what();
    return false;
  }
  if (scale != 1) line->ScalePoints(scale);
  StartPrimitive(std::move(line));
  return true;
}
