/*
 * Turns toolbar clicks, mouse input and list edits into an ordered list of selection operations,
 * and replays that list on the models. Finished operations live in FApplied, whose lines mirror
 * into FLines, while FInteractive holds the points of a curve still being clicked. A drawing tool
 * adds its operation at once, after a view drag, or when a curve is completed; editing a listed
 * operation only changes its parameters and marks the result out of date. RebuildSelection then
 * replays everything and clears that mark. Pending points and their edit handles refer to listed
 * curves, so they must go before those curves do.
 */
#include "tools/voSelectionHandlerCoreUnit.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <exception>

#include "features/AssemblyFormUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Indexed by the value of TSelectionTool, in both directions: the order here must follow the enum,
// or a button would start another tool.
constexpr std::array<std::string_view, kSelectionToolCount> kButtonNames = {
    "BtnOSelectionClosest",   "BtnOSelectionSpline", "BtnOSelectionCircle", "BtnOSelectionSquare",
    "BtnOSelectionInvert",    "BtnOSelectionExtend", "BtnOSelectionUndo",   "BtnOSelectionUnselectAll",
    "BtnOSelectionSelectAll", "BtnOSelectionTupe",   "BtnOSelectionPaint",  "BtnOSelectionObject",
    "BtnOSelectionRim",       "BtnOSelectionPlane",  "BtnOSelectionReduce",
};

constexpr const char* kModelsEmpty = "Failed to rebuild selection: Models are empty.";
// A parameter counts as changed beyond this; the edits' own rounding stays
// below it.
constexpr float kSelectionHandlerCoreChangeThreshold = 1e-6f;
constexpr int32_t kSelectionHandlerCoreDeleteKey = 46;
// How near (squared) the pointer must pass the first point of a curve for
// the next click to close it.
constexpr float kCloseSqrDistance = 0.5f;
constexpr float kPendingPointRadius = 0.5f;
constexpr uint8_t kTubeTransparency = 95;

// The alpha byte sits above the three colour bytes, so 0xFF there makes the colour fully opaque.
TColor SelectionHandlerCoreOpaque(int32_t r, int32_t g, int32_t b) {
  return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(RGBColor(r, g, b)));
}
// An alpha of 128 becomes 0x80000000 before the colour is merged in, which blends at about half
// strength.
TColor Translucent(int32_t r, int32_t g, int32_t b, uint32_t alpha) {
  return static_cast<TColor>((alpha << 24) | static_cast<uint32_t>(RGBColor(r, g, b)));
}

// A null model counts as empty. Loose vertices without facets are enough to make a model worth
// replaying on.
bool HasGeometry(const TSysModel* model) { return model && (model->Vertices.Count > 0 || model->Facets.Count > 0); }

bool Differs(float a, float b) { return std::fabs(a - b) > kSelectionHandlerCoreChangeThreshold; }

}  // namespace

std::string_view SelectionToolButtonName(TSelectionTool tool) { return kButtonNames[static_cast<size_t>(tool)]; }

// An unknown name gives nullopt, which ToolbarButtonClick takes as a plain reset of the controls.
std::optional<TSelectionTool> SelectionToolOfButton(std::string_view name) {
  for (size_t i = 0; i < kButtonNames.size(); ++i)
    if (kButtonNames[i] == name) return static_cast<TSelectionTool>(i);
  return std::nullopt;
}

// The tools listed here act on the click itself and have no pressed state. Everything else stays
// down and waits for clicks in the view, including any tool added later without a case of its own.
bool IsSelectionDrawingTool(TSelectionTool tool) {
  switch (tool) {
    case TSelectionTool::Invert:
    case TSelectionTool::Extend:
    case TSelectionTool::Undo:
    case TSelectionTool::UnselectAll:
    case TSelectionTool::SelectAll:
    case TSelectionTool::Reduce:
      return false;
    default:
      return true;
  }
}

// ---- The headless toolbar

bool TSelectionToolbarTable::IsToolDown(TSelectionTool tool) const { return down_[static_cast<size_t>(tool)]; }

// At most one drawing tool is down at a time: pressing one releases all the others first, while
// releasing one leaves the rest as they are. Tools that act at once are ignored, so they can never
// appear pressed.
void TSelectionToolbarTable::SetToolDown(TSelectionTool tool, bool down) {
  if (!IsSelectionDrawingTool(tool)) return;
  if (down) down_.fill(false);
  down_[static_cast<size_t>(tool)] = down;
}

// ---- The list's lines

void TSelectionLines::Changed() const {
  if (OnChange) OnChange();
}

void TSelectionLines::AppendLine(const std::string& text) {
  lines_.push_back({text, false});
  Changed();
}

// An index outside the list is ignored without a notification. Later lines move down by one, so
// indices held by a caller are stale afterwards.
void TSelectionLines::DeleteLine(int32_t index) {
  if (index < 0 || index >= LineCount()) return;
  lines_.erase(lines_.begin() + index);
  Changed();
}

void TSelectionLines::ClearLines() {
  lines_.clear();
  Changed();
}

std::string TSelectionLines::LineText(int32_t index) const {
  return index >= 0 && index < LineCount() ? lines_[static_cast<size_t>(index)].Text : std::string();
}

bool TSelectionLines::IsLineSelected(int32_t index) const {
  return index >= 0 && index < LineCount() && lines_[static_cast<size_t>(index)].Selected;
}

void TSelectionLines::SetLineSelected(int32_t index, bool selected) {
  // Setting the state a line already has sends no notification, which keeps a listener that writes
  // the selection back from looping.
  if (index < 0 || index >= LineCount() || lines_[static_cast<size_t>(index)].Selected == selected) return;
  lines_[static_cast<size_t>(index)].Selected = selected;
  Changed();
}

// Sends one notification for the whole list, and none when no line was selected.
void TSelectionLines::DeselectAll() {
  bool any = false;
  for (TLine& line : lines_) {
    any = any || line.Selected;
    line.Selected = false;
  }
  if (any) Changed();
}

// With several lines selected the topmost counts; -1 means none. The handler uses this index
// directly as the index of an operation.
int32_t TSelectionLines::FirstSelected() const {
  for (int32_t i = 0; i < LineCount(); ++i)
    if (lines_[static_cast<size_t>(i)].Selected) return i;
  return -1;
}

// ---- Layout

TSelectionHandlerLayout ArrangeSelectionHandler(int32_t w, int32_t h, bool showEffectBox, bool showLength,
                                                bool withFinish) {
  TSelectionHandlerLayout l;
  l.Height = h;
  // Below the minimum only the height to snap to is returned and the rectangles stay at their
  // defaults. The caller has to arrange again with the corrected height to get positions.
  if (h < kSelectionHandlerMinHeight) {
    l.Snapped = true;
    l.MinHeight = kSelectionHandlerMinHeight;
    l.Height = kSelectionHandlerMinHeight;
    return l;
  }
  // Each hidden row gives its 26 pixels to the list. With h = 400 and both rows shown the list is
  // 260 high; with both hidden it is 312, and the buttons below it move down by the same 52.
  const int32_t a = showEffectBox ? 0 : 26;
  const int32_t b = showLength ? 0 : 26;
  l.ListBox = {10, 20, w - 20, h + a + b - 140};
  l.Clear = {w - 51, h + a + b - 115, 41, 24};
  l.Apply = {w - 97, h + a + b - 115, 41, 24};
  if (withFinish) l.Finish = {w - 143, h + a + b - 115, 41, 24};
  // The rows stand 26 apart, counted from the bottom: with the length shown and h = 400 they start
  // at 318, 344 and 370. Hiding the length lowers the effect and radius rows by one step.
  l.Effect = {w - 126, h + b - 82, 116, 21};
  l.Radius = {w - 78, h + b - 56, 68, 21};
  // Flatness and length share one rectangle. The handler hides the length whenever it shows the
  // flatness, so the two do not overlap on screen.
  l.Flatness = {w - 78, h - 30, 68, 21};
  l.Length = {w - 78, h - 30, 68, 21};
  return l;
}

// ---- The handler

TvoSelectionHandlerCore::TvoSelectionHandlerCore()
    : FApplied(std::make_unique<TvoSelectionComponentA>()),
      FInteractive(std::make_unique<TvoSelectionComponentA>()),
      FAlive(std::make_shared<TvoSelectionHandlerCore*>(this)) {
  // The grid of the figures' screen-space search follows the model's size.
  FApplied->AutoGridSize = true;
  FInteractive->AutoGridSize = true;
  // The operations write their lines into FLines, and each change there is passed on through
  // Changed, so the list and its owner stay in step.
  FApplied->ListBox = &FLines;
  FLines.OnChange = [this] { Changed(); };
  // The English texts serve until UpdateLanguage puts translated ones in their place.
  for (size_t i = 0; i < kEffectTexts.size(); ++i) FEffectTexts[i] = kEffectTexts[i].second;
  FillEffectItems();
  FControls.EffectIndex = 0;
}

TvoSelectionHandlerCore::~TvoSelectionHandlerCore() {
  *FAlive = nullptr;
  // The links between the lines, the component and this object are cut before the members are
  // destroyed, so a line removed during teardown cannot call back into a half-destroyed handler.
  FLines.OnChange = nullptr;
  FApplied->ListBox = nullptr;
}

void TvoSelectionHandlerCore::Changed() const {
  if (OnChange) OnChange();
}

void TvoSelectionHandlerCore::Redraw() const {
  if (FDocument) FDocument->Redraw();
}

bool TvoSelectionHandlerCore::ToolDown(TSelectionTool tool) const {
  // Without an attached toolbar the handler asks its own table, so it works the same with no form
  // around it.
  return (FToolbar ? FToolbar : &FOwnToolbar)->IsToolDown(tool);
}

TSysModel* TvoSelectionHandlerCore::GetIModel() const { return FApplied->IModel; }
TSysModel* TvoSelectionHandlerCore::GetOModel() const { return FApplied->OModel; }

// Says that the models no longer show what the list describes. Both flags stay set until
// RebuildSelection runs; nothing is replayed here.
void TvoSelectionHandlerCore::MarkOutDated() {
  FControls.ApplyEnabled = true;
  OutDated = true;
}

// Both components must work on the same model, since pending points are searched in one and become
// operations in the other. The new model gets no selection until the next replay.
void TvoSelectionHandlerCore::SetIModel(TSysModel* model) {
  FApplied->IModel = model;
  FInteractive->IModel = model;
  MarkOutDated();
  Changed();
}

void TvoSelectionHandlerCore::SetOModel(TSysModel* model) {
  FApplied->OModel = model;
  FInteractive->OModel = model;
  MarkOutDated();
  Changed();
}

void TvoSelectionHandlerCore::SetSelectBothVerticesAndFacets(bool value) {
  FApplied->SelectBothVerticesAndFacets = value;
}

void TvoSelectionHandlerCore::SetShowEffectBox(bool value) {
  FShowEffectBox = value;
  Changed();
}

void TvoSelectionHandlerCore::SetShowLength(bool value) {
  FShowLength = value;
  FControls.LengthVisible = value;
  Changed();
}

void TvoSelectionHandlerCore::FillEffectItems() {
  // Items already present are kept, so a repeated call neither duplicates them nor undoes a
  // translation.
  if (!FControls.EffectItems.empty()) return;
  FControls.EffectItems.assign(FEffectTexts.begin(), FEffectTexts.end());
  Changed();
}

void TvoSelectionHandlerCore::FollowClearToLines() { FControls.ClearEnabled = FApplied->Count > 0; }

// Gives the ray under a view position in the input model's coordinates. The outputs are zeroed
// first, and a direction of zero length is how a missing ray is recognised, so callers must not
// use p and d after false.
bool TvoSelectionHandlerCore::PickRay(int32_t x, int32_t y, TVector3f& p, TVector3f& d) const {
  p = {0, 0, 0};
  d = {0, 0, 0};
  if (!FDocument) return false;
  FDocument->ModelPointAt(p, d, FApplied->IModel, x, y);
  return VectorSqrLength3f(d) > 0;
}

// ---- Pending points

void TvoSelectionHandlerCore::ClearPendingPoints() {
  // The stored points hold plain pointers to the references owned by FControlRefs, so the points
  // are removed first and the references freed after them.
  FInteractive->ClearSelections();
  FControlRefs.clear();
}

void TvoSelectionHandlerCore::StorePendingPoint(const TVector3f& p, const TVector3f& d) {
  // The search stores its point before it is known whether the ray hit anything, so a miss is
  // taken back out afterwards.
  TssaSelectionPtr* op = FInteractive->StoreClosest(p, d);
  const auto* point = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  // A click beside the model leaves no point.
  if (point && !point->Found) FInteractive->DeleteLast();
}

// Takes ownership and hands back a plain pointer, valid until ClearPendingPoints.
TObject* TvoSelectionHandlerCore::KeepControlRef(std::unique_ptr<TObject> ref) {
  FControlRefs.push_back(std::move(ref));
  return FControlRefs.back().get();
}

void TvoSelectionHandlerCore::AddCurveHandles(TssaSplineSelection& curve, bool atCurveHits) {
  // The curve's points become pending points that the view's edit handles
  // refer to.
  for (int32_t i = 0; i < curve.PointCount(); ++i) {
    // The point is searched again along the ray the curve recorded, which may give no hit on the
    // present model. Without atCurveHits such a point is dropped; with it, the curve's own hit
    // position replaces the result.
    const TssaClosestSelection& point = *curve.Points[static_cast<size_t>(i)];
    TssaSelectionPtr* stored = FInteractive->StoreClosest(point.Point, point.Direction);
    auto* data = stored ? stored->DataAs<TssaClosestSelection>() : nullptr;
    if (!data) continue;
    if (atCurveHits) {
      // The facet the curve found belongs to a model that the next replay
      // replaces: the handle keeps only the place.
      data->HitPoint = point.HitPoint;
      data->HitFacet = nullptr;
      data->HitVertex = nullptr;
      data->Found = true;
    } else if (!data->Found) {
      FInteractive->DeleteLast();
      continue;
    }
    // Two linked references are made for each point: one names the curve and the point's index,
    // the other points to it and is what the pending point carries. The first holds the curve's
    // address, so the handles must be cleared before the curve is deleted.
    TObject* target = KeepControlRef(std::make_unique<TosffControlPointRef>(&curve, i));
    auto* ref = static_cast<TosffControlRef*>(KeepControlRef(std::make_unique<TosffControlRef>(2)));
    ref->Target = target;
    data->ControlRef = ref;
  }
}

// Beyond dropping the pending points, this clears the temporary pointers on the facets of both
// models and lets both components work out their grid size anew, because a replay or a cut may
// have changed the geometry.
void TvoSelectionHandlerCore::ClearInteractiveSelection() {
  ClearPendingPoints();
  for (TSysModel* model : {FApplied->IModel, FApplied->OModel})
    if (model) ClearFacetTempPointers(model);
  FApplied->UpdateGridSize();
  FInteractive->UpdateGridSize();
}

// ---- Controls

void TvoSelectionHandlerCore::ResetControls() {
  // Deselecting comes first, so that later changes to the controls set up the next figure and do
  // not edit a listed operation.
  FLines.DeselectAll();
  FControls.FlatnessVisible = false;
  FControls.Flatness = 0.995f;
  FControls.RadiusEnabled = false;
  FControls.Radius = 0;
  FControls.LengthEnabled = false;
  FControls.Length = 0;
  FControls.LengthVisible = FShowLength;
  // With no items there is nothing to choose and the index is -1, which MarkViewCircle and
  // MarkViewSquare refuse.
  FControls.EffectIndex = FControls.EffectItems.empty() ? -1 : 0;
  FControls.EffectEnabled = false;
  FClosing = false;
  ClearPendingPoints();
}

void TvoSelectionHandlerCore::ToolbarButtonClick(std::string_view buttonName) {
  ToolbarButtonClick(SelectionToolOfButton(buttonName));
}

void TvoSelectionHandlerCore::ToolbarButtonClick(std::optional<TSelectionTool> tool) {
  // The reset drops pending points and edit handles before Undo can delete the curve they refer
  // to. It also means that switching tools abandons a curve that is half clicked.
  ResetControls();
  if (tool) {
    using T = TSelectionTool;
    try {
      switch (*tool) {
        case T::Undo:
          if (FApplied->Count > 0) {
            // The operation takes its cached tube with it.
            FApplied->DeleteLast();
            // Removing an operation does not take its effect off the model, so the remaining ones
            // are replayed. The other commands add an operation at the end of the list and need no
            // replay.
            RebuildSelection();
          }
          break;
        case T::SelectAll:
          FApplied->AddAll(/*Unselect=*/false, ssaef_Facets);
          break;
        case T::UnselectAll:
          FApplied->AddAll(/*Unselect=*/true, ssaef_Facets);
          break;
        case T::Invert:
          FApplied->AddInvert(ssaef_Facets);
          break;
        case T::Extend:
          FApplied->AddExtend(ssaef_Facets);
          break;
        case T::Reduce:
          FApplied->AddReduce(ssaef_Facets);
          break;
        default:
          break;
      }
    } catch (const std::exception& e) {
      ShowMessageWide(ExceptionMessage(e));
    }
    if (!IsSelectionDrawingTool(*tool)) {
      // These commands may have changed the number of operations, so the Clear button is set
      // again, also after an exception that was only reported.
      FollowClearToLines();
    } else if (ToolDown(*tool)) {
      switch (*tool) {
        case T::Circle:
          FControls.EffectEnabled = true;
          FControls.LengthEnabled = true;
          FControls.RadiusEnabled = true;
          break;
        case T::Square:
          FControls.EffectEnabled = true;
          FControls.LengthEnabled = true;
          break;
        case T::Rim:
        case T::Plane:
          // The length gives way because the flatness occupies the same place in the layout.
          FControls.FlatnessVisible = true;
          FControls.LengthVisible = false;
          break;
        case T::Spline:
        case T::Tube:
          FControls.RadiusEnabled = true;
          FControls.Radius = 0.4f;
          break;
        case T::Paint:
          FControls.RadiusEnabled = true;
          FControls.Radius = 0.6f;
          break;
        default:
          break;
      }
    }
  }
  Changed();
  Redraw();
}

// ---- The view

void TvoSelectionHandlerCore::MakeCurve(bool closed, bool unselect, float radius, TssaElementFilter filter) {
  // The text is emptied first so that whatever stands there after the call comes from this curve
  // and not from an earlier operation.
  FApplied->MessageText.clear();
  FApplied->MarkSpline(unselect, closed, /*SelectSmallest=*/false, /*CutFacets=*/true, radius,
                       /*SplineParameter=*/0.25f, *FInteractive, filter, /*RoundEnds=*/false,
                       /*DragParameter=*/0, /*DragScaleFactor=*/0.1f, /*PointSize=*/0.5f, /*Precision=*/0.01f);
  // A cut that failed left the model unselected along the curve: the user
  // is told rather than left with a click that did nothing.
  if (!FApplied->MessageText.empty()) {
    MessageString = FApplied->MessageText;
    ShowWarning(MessageString);
  }
}

void TvoSelectionHandlerCore::ArmFigure(bool circle, int32_t x, int32_t y, std::function<void()> done) {
  if (!FDocument) return;
  // The drag ends later, when the handler may be gone. The weak pointer covers a finished
  // destruction, and the check of the stored pointer covers one in progress, where the destructor
  // has already set it to null. Only then may done, which captures this, be called.
  auto alive = std::weak_ptr<TvoSelectionHandlerCore*>(FAlive);
  auto guarded = [alive, done = std::move(done)] {
    if (auto self = alive.lock(); self && *self && done) done();
  };
  // The click is the figure's first press: its centre or first corner.
  if (circle)
    FDocument->BeginViewDragB({x, y}, guarded, nullptr);
  else
    FDocument->BeginViewDragA({x, y}, guarded, nullptr);
}

// Extends the last operation rather than adding one, so a whole drag becomes a single line in the
// list. The stroke takes the operation's own select or unselect mode, and pressing Ctrl halfway
// changes nothing. False means that the last operation is not paint or that there is no ray.
bool TvoSelectionHandlerCore::AddPaintStroke(int32_t x, int32_t y, float radius) {
  TssaSelectionPtr* op = FApplied->Last;
  auto* paint = op ? op->DataAs<TssaPaintSelection>() : nullptr;
  TVector3f p, d;
  if (!paint || !PickRay(x, y, p, d)) return false;
  try {
    paint->AddStroke(op->SelUnselect, p, d, radius, op->SelFilter);
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
  return true;
}

bool TvoSelectionHandlerCore::UpdateClosing(int32_t x, int32_t y) {
  TVector3f p, d;
  // Closing needs at least two points and a ray passing within a squared distance of 0.5, about
  // 0.71 units, of the first one. The return value tells whether the state changed, not whether
  // the curve would close.
  const auto* first = FInteractive->First ? FInteractive->First->DataAs<TssaClosestSelection>() : nullptr;
  const bool closing =
      FInteractive->Count >= 2 && first && PickRay(x, y, p, d) && ClosestHitNearRay(*first, p, d, kCloseSqrDistance);
  if (closing == FClosing) return false;
  FClosing = closing;
  return true;
}

void TvoSelectionHandlerCore::HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (button != mbLeft) return;
  using T = TSelectionTool;
  TVector3f p, d;
  const bool ray = PickRay(x, y, p, d);
  const bool unselect = shift.Contains(ssCtrl);
  const bool dbl = shift.Contains(ssDouble);
  // Marking, redrawing and messages can run outside code that destroys this handler. The weak
  // pointer is a local copy, so it can still be asked at the end without touching a member.
  auto alive = std::weak_ptr<TvoSelectionHandlerCore*>(FAlive);
  try {
    if (ToolDown(T::Closest)) {
      if (ray) FApplied->MarkClosest(unselect, p, d, ssaef_Facets);
      Redraw();
    } else if (ToolDown(T::Rim)) {
      // The radius serves as both the inner and the outer distance. The rim tool leaves it
      // disabled after the reset to 0, so a new rim normally starts without a margin and gets one
      // by editing its line.
      if (ray)
        FApplied->MarkRim(unselect, p, FControls.Flatness, FControls.Radius, FControls.Radius, 0.25f, d,
                          /*InnerCurve=*/true, /*OuterCurve=*/true, /*UsePlaneDistance=*/true, ssaef_Facets);
      Redraw();
    } else if (ToolDown(T::Plane)) {
      if (ray) FApplied->MarkPlane(unselect, p, FControls.Flatness, d, ssaef_Facets);
      Redraw();
    } else if (ToolDown(T::Object)) {
      if (ray) FApplied->MarkObject(unselect, p, d, ssaef_Facets);
      Redraw();
    } else if (ToolDown(T::Circle) || ToolDown(T::Square)) {
      const bool circle = ToolDown(T::Circle);
      // Nothing is added yet: the operation is made when the drag ends. Ctrl is captured from the
      // first press, while effect and length are read at the end.
      ArmFigure(circle, x, y, [this, circle, unselect] {
        if (circle)
          CircleDone(unselect);
        else
          SquareDone(unselect);
      });
    } else if (ToolDown(T::Spline)) {
      // The first press of a double click has already stored its point, so the second only
      // finishes the curve. With fewer than two points a double click counts as an ordinary one.
      if ((dbl || FClosing) && FInteractive->Count >= 2) {
        FClosing = false;
        if (FApplied->OModel) ClearFacetTempPointers(FApplied->OModel);
        MakeCurve(/*closed=*/true, unselect, FControls.Radius, ssaef_Facets);
        // The new operation has taken what it needs from the pending points, which are cleared so
        // that the next click begins another curve.
        ClearInteractiveSelection();
      } else if (ray) {
        StorePendingPoint(p, d);
      }
      Redraw();
    } else if (ToolDown(T::Tube)) {
      // Unlike the spline tool, this one leaves the curve open and finishes only on a double
      // click; passing near the first point has no effect.
      if (dbl && FInteractive->Count >= 2) {
        MakeCurve(/*closed=*/false, unselect, FControls.Radius, ssaef_Facets);
        ClearInteractiveSelection();
      } else if (ray) {
        StorePendingPoint(p, d);
      }
      Redraw();
    } else if (ToolDown(T::Paint)) {
      if (ray) FApplied->MarkPaint(unselect, p, d, FControls.Radius, ssaef_Facets);
    }
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
  if (alive.expired()) return;
  FollowClearToLines();
  Changed();
}

void TvoSelectionHandlerCore::HandleMouseMove(TShiftState shift, int32_t x, int32_t y) {
  // A move with the left button held belongs to painting alone, so the closing mark is not updated
  // during a drag.
  if (shift.Contains(ssLeft)) {
    if (ToolDown(TSelectionTool::Paint) && AddPaintStroke(x, y, FControls.Radius)) Redraw();
    return;
  }
  // The redraw below follows every move of an unfinished spline, while the controls are notified
  // only when the closing state flips.
  if (!ToolDown(TSelectionTool::Spline) || FInteractive->Count < 2) return;
  if (UpdateClosing(x, y)) Changed();
  Redraw();
}

void TvoSelectionHandlerCore::HandleMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/,
                                            int32_t /*y*/) {}

TssaViewState TvoSelectionHandlerCore::ViewMatrices() const {
  TGLMatrices m;
  if (FDocument) FDocument->GetGLMatrices(m);
  TssaViewState state{};
  // The three blocks are packed without gaps in the order model view, projection, viewport. The
  // size check stops the build if either side changes, since the copies below rely on an exact
  // fit.
  static_assert(sizeof m.ModelView + sizeof m.Projection + sizeof m.Viewport == std::tuple_size_v<TssaViewState>);
  // Little-endian bytes, as the figures store them.
  std::memcpy(state.data(), m.ModelView, sizeof m.ModelView);
  std::memcpy(state.data() + sizeof m.ModelView, m.Projection, sizeof m.Projection);
  std::memcpy(state.data() + sizeof m.ModelView + sizeof m.Projection, m.Viewport, sizeof m.Viewport);
  return state;
}

// Without a document the direction is straight down the negative z axis, and without an input
// model the world direction is returned unchanged.
TVector3f TvoSelectionHandlerCore::ViewDirectionInModel() const {
  TVector3f world{0, 0, -1};
  if (FDocument) FDocument->GetViewDirection(world);
  TVector3f local = world;
  if (FApplied->IModel) FApplied->IModel->WorldToModelVector(world, local);
  return local;
}

void TvoSelectionHandlerCore::CircleDone(bool unselect) {
  MarkViewCircle(unselect, FControls.EffectIndex, FControls.Length, ssaef_Facets);
  FollowClearToLines();
  Changed();
  Redraw();
}

void TvoSelectionHandlerCore::SquareDone(bool unselect) {
  MarkViewSquare(unselect, FControls.EffectIndex, FControls.Length, ssaef_Facets);
  FollowClearToLines();
  Changed();
  Redraw();
}

void TvoSelectionHandlerCore::MarkViewCircle(bool unselect, int32_t effect, float length, TssaElementFilter filter) {
  if (!FDocument) return;
  const TssaViewState view = ViewMatrices();
  TPoint centre{0, 0};
  // Once the drag has ended, the document supplies the point whose ray gives the circle's centre,
  // and the radius with it.
  FDocument->GetViewportSize(centre);
  const float radius = FDocument->GetPixelSize();
  TVector3f p, d;
  PickRay(centre.X, centre.Y, p, d);
  // The index comes from a combo and can be -1, so it is checked before the cast to the effect
  // type.
  if (effect < 0 || effect > ssase_FrontFaceVolume) return;
  // Only the two volume effects have a depth. A length of 5 is passed on as 5 for them and as 0
  // for any other effect, whatever the control shows.
  const float depth = effect == ssase_Volume || effect == ssase_FrontFaceVolume ? length : 0.0f;
  try {
    FApplied->MarkCircle(unselect, p, d, radius, depth, view, static_cast<TssaSelectionEffect>(effect), filter);
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
}

void TvoSelectionHandlerCore::MarkViewSquare(bool unselect, int32_t effect, float length, TssaElementFilter filter) {
  if (!FDocument) return;
  const TssaViewState view = ViewMatrices();
  TVector3f a, b, c;
  FDocument->GetViewCorners(a, b, c, FApplied->IModel);
  // The corners are asked for in the input model's coordinates, so the direction has to be brought
  // into the same space.
  const TVector3f d = ViewDirectionInModel();
  if (effect < 0 || effect > ssase_FrontFaceVolume) return;
  const float depth = effect == ssase_Volume || effect == ssase_FrontFaceVolume ? length : 0.0f;
  try {
    FApplied->MarkSquare(unselect, a, b, c, d, depth, view, static_cast<TssaSelectionEffect>(effect), filter);
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
}

// ---- The list and the edits

TssaSelectionPtr* TvoSelectionHandlerCore::SelectedOperation() const {
  const int32_t line = FLines.FirstSelected();
  return line < 0 ? nullptr : FApplied->GetSelection(line);
}

void TvoSelectionHandlerCore::ListBoxClick() {
  TssaSelectionPtr* op = SelectedOperation();
  if (!op) {
    // With no line selected the panel falls back to its resting state, the same as after an
    // unknown button.
    ToolbarButtonClick(std::nullopt);
    return;
  }
  // Everything is switched off and emptied first, and each case enables only what its kind has.
  // The enabled flags matter beyond the display: the change handlers use them to decide whether to
  // write to the operation.
  FControls.FlatnessVisible = false;
  FControls.RadiusEnabled = false;
  FControls.LengthEnabled = false;
  FControls.EffectEnabled = false;
  FControls.LengthVisible = FShowLength;
  FClosing = false;
  ClearPendingPoints();
  FControls.Length = 0;
  FControls.Radius = 0;
  FControls.Flatness = 0;
  FControls.EffectIndex = 0;
  switch (op->SelType) {
    case ssast_Circle:
      if (const auto* c = op->DataAs<TssaCircleSelection>()) {
        FControls.EffectEnabled = true;
        FControls.EffectIndex = op->SelEffect;
        FControls.LengthEnabled = true;
        FControls.Length = c->Depth;
        FControls.RadiusEnabled = true;
        FControls.Radius = c->Radius;
      }
      break;
    case ssast_Square:
      if (const auto* s = op->DataAs<TssaSquareSelection>()) {
        FControls.EffectEnabled = true;
        FControls.EffectIndex = op->SelEffect;
        FControls.LengthEnabled = true;
        FControls.Length = s->Depth;
      }
      break;
    case ssast_Spline:
      if (auto* curve = op->DataAs<TssaSplineSelection>()) {
        // Puts a draggable handle on each point of the curve that can be found again on the model.
        AddCurveHandles(*curve);
        FControls.RadiusEnabled = true;
        FControls.Radius = curve->Radius;
        FControls.EffectEnabled = true;
        FControls.EffectIndex = op->SelEffect;
      }
      break;
    case ssast_Paint:
      if (const auto* paint = op->DataAs<TssaPaintSelection>()) {
        FControls.RadiusEnabled = true;
        FControls.Radius = paint->PaintRadius;
      }
      break;
    case ssast_Rim:
      if (const auto* rim = op->DataAs<TssaRimSelection>()) {
        FControls.RadiusEnabled = true;
        // The control shows one distance for both sides. The inner one is shown, and an edit then
        // writes the value to both.
        FControls.Radius = rim->InnerDistance;
        FControls.FlatnessVisible = true;
        FControls.Flatness = rim->Flatness;
        FControls.LengthVisible = false;
      }
      break;
    case ssast_Plane:
      if (const auto* plane = op->DataAs<TssaPlaneSelection>()) {
        FControls.FlatnessVisible = true;
        FControls.Flatness = plane->FlatnessParameter;
        FControls.LengthVisible = false;
      }
      break;
    default:
      break;
  }
  Changed();
  Redraw();
}

void TvoSelectionHandlerCore::EffectChange(int32_t index) {
  FControls.EffectIndex = index;
  // The control takes the index in every case. Only a selected circle or square receives it as
  // well; without one it is simply the choice for the next figure.
  TssaSelectionPtr* op = FControls.EffectEnabled ? SelectedOperation() : nullptr;
  if (!op || (op->SelType != ssast_Circle && op->SelType != ssast_Square) || index < 0 ||
      index > ssase_FrontFaceVolume) {
    Changed();
    return;
  }
  const bool changed = index != op->SelEffect;
  op->SelEffect = static_cast<TssaSelectionEffect>(index);
  // A depth has meaning for the volume effects alone, so the length follows the choice.
  FControls.LengthEnabled = index == ssase_Volume || index == ssase_FrontFaceVolume;
  if (changed) MarkOutDated();
  Changed();
  if (changed) Redraw();
}

void TvoSelectionHandlerCore::LengthChange(float value) {
  FControls.Length = value;
  // With no line selected the value stays in the control and becomes the depth of the next figure
  // drawn.
  TssaSelectionPtr* op = FControls.LengthEnabled ? SelectedOperation() : nullptr;
  bool changed = false;
  if (op) {
    if (auto* c = op->DataAs<TssaCircleSelection>()) {
      changed = Differs(c->Depth, value);
      c->Depth = value;
    } else if (auto* s = op->DataAs<TssaSquareSelection>()) {
      changed = Differs(s->Depth, value);
      s->Depth = value;
    }
  }
  if (changed) MarkOutDated();
  Changed();
  if (changed) Redraw();
}

void TvoSelectionHandlerCore::RadiusChange(float value) {
  FControls.Radius = value;
  TssaSelectionPtr* op = FControls.RadiusEnabled ? SelectedOperation() : nullptr;
  bool changed = false;
  if (op) {
    if (auto* c = op->DataAs<TssaCircleSelection>()) {
      changed = Differs(c->Radius, value);
      c->Radius = value;
    } else if (auto* curve = op->DataAs<TssaSplineSelection>()) {
      changed = Differs(curve->Radius, value);
      // The radius also determines the cached tube, which is dropped only on a real change, so
      // CurveTube builds it again at the next drawing.
      curve->SetRadius(value);
      // The kept tube has the old radius.
      if (changed) curve->WorkModel.reset();
    } else if (auto* paint = op->DataAs<TssaPaintSelection>()) {
      changed = Differs(paint->PaintRadius, value);
      paint->PaintRadius = value;
    } else if (auto* rim = op->DataAs<TssaRimSelection>()) {
      // Either side differing counts: a rim with distances 0.4 and 0.6 set to 0.4 changes its
      // outer side only, and still needs a replay.
      changed = Differs(rim->InnerDistance, value) || Differs(rim->OuterDistance, value);
      rim->InnerDistance = value;
      rim->OuterDistance = value;
    }
  }
  if (changed) MarkOutDated();
  Changed();
  if (changed) Redraw();
}

void TvoSelectionHandlerCore::FlatnessChange(float value) {
  FControls.Flatness = value;
  // No enabled flag is needed here, since the value is written only to the two kinds that have a
  // flatness.
  TssaSelectionPtr* op = SelectedOperation();
  bool changed = false;
  if (op) {
    if (auto* rim = op->DataAs<TssaRimSelection>()) {
      changed = Differs(rim->Flatness, value);
      rim->Flatness = value;
    } else if (auto* plane = op->DataAs<TssaPlaneSelection>()) {
      changed = Differs(plane->FlatnessParameter, value);
      plane->FlatnessParameter = value;
    }
  }
  if (changed) MarkOutDated();
  Changed();
  if (changed) Redraw();
}

void TvoSelectionHandlerCore::ListBoxKeyDown(int32_t key) {
  if (key != kSelectionHandlerCoreDeleteKey) return;
  // The handles hold the address of the curve that is about to be deleted, so they go first.
  ClearPendingPoints();
  if (TssaSelectionPtr* op = SelectedOperation())
    if (auto* curve = op->DataAs<TssaSplineSelection>()) curve->WorkModel.reset();
  const int32_t before = FApplied->Count;
  FApplied->DeleteListBoxSelected();
  Redraw();
  // The count is compared because the deletion may have removed nothing. The models keep the old
  // result until Apply.
  if (FApplied->Count != before) MarkOutDated();
  if (FApplied->Count == 0) FControls.ClearEnabled = false;
  ToolbarButtonClick(std::nullopt);
}

void TvoSelectionHandlerCore::ApplyClick() {
  RebuildSelection();
  Changed();
  Redraw();
}

void TvoSelectionHandlerCore::ClearClick() {
  FApplied->ClearSelections();
  FControls.ClearEnabled = false;
  MarkOutDated();
  // Replaying the empty list brings the models up to date at once, so the mark set just before
  // does not outlast this call.
  RebuildSelection();
  Changed();
  Redraw();
}

// ---- Replay

int32_t TvoSelectionHandlerCore::RebuildSelection() {
  int32_t result = -1;
  if (HasGeometry(FApplied->IModel) || HasGeometry(FApplied->OModel)) {
    FApplied->MessageText.clear();
    result = FApplied->Execute();
  } else {
    FApplied->MessageText = kModelsEmpty;
  }
  // The replay may have replaced facets that pending points and temporary pointers refer to, so
  // they are cleared whatever the result was.
  ClearInteractiveSelection();
  MessageString = FApplied->MessageText;
  FControls.ApplyEnabled = false;
  OutDated = false;
  Changed();
  return result;
}

// ---- Persistence

int32_t TvoSelectionHandlerCore::SaveToStream(TStream& stream) const { return FApplied->SaveToStream(stream); }

void TvoSelectionHandlerCore::LoadFromStream(TStream& stream) {
  // The handles refer to curves that the next line deletes. Nothing is replayed here; a caller who
  // wants the loaded list applied has to rebuild.
  ClearPendingPoints();
  FApplied->ClearSelections();
  FApplied->LoadFromStream(stream);
  FollowClearToLines();
  Changed();
}

// ---- Language

void TvoSelectionHandlerCore::UpdateLanguage(TvoMultiLanguageSupport& support) {
  FApplied->UpdateLanguage(support);
  FInteractive->UpdateLanguage(support);
  for (size_t i = 0; i < kEffectTexts.size(); ++i)
    FEffectTexts[i] = support.Translate(kEffectTexts[i].first, kEffectTexts[i].second);
  // The combo's texts are replaced; it keeps the effect it had, since where
  // the combo is hidden nothing could choose one again.
  const int32_t chosen = FControls.EffectIndex;
  FControls.EffectItems.assign(FEffectTexts.begin(), FEffectTexts.end());
  // An index of -1 or one beyond the texts falls back to the first effect.
  FControls.EffectIndex = chosen >= 0 && chosen < static_cast<int32_t>(FEffectTexts.size()) ? chosen : 0;
  Changed();
}

void TvoSelectionHandlerCore::RegisterLanguageKeys(TvoMultiLanguageSupport& support, const std::string& filter) {
  FApplied->RegisterLanguageKeys(support, filter);
  FInteractive->RegisterLanguageKeys(support, filter);
  for (const auto& [key, english] : kEffectTexts) support.RegisterText(key, english, filter, /*overwrite=*/true);
}

// ---- Drawing

TSysModel* TvoSelectionHandlerCore::CurveTube(TssaSplineSelection& curve) {
  if (!(curve.Radius > 0) || curve.PointCount() < 2) return nullptr;
  if (curve.WorkModel) return curve.WorkModel.get();
  // A curve not yet built, such as one never replayed, has no samples until its points are
  // projected onto the input model.
  if (!curve.Built && FApplied->IModel) curve.ProjectPoints(FApplied->IModel);
  if (!curve.Samples || curve.Samples->Count() < 2) return nullptr;
  auto tube = std::make_unique<TSysModel>();
  if (BuildCurveTube(curve, curve.Closed, *tube) != 0 || tube->Facets.Count == 0) return nullptr;
  tube->Color = static_cast<uint32_t>(RGBColor(0, 128, 0));
  tube->ColorFlags = 1;
  curve.WorkModel = std::move(tube);
  return curve.WorkModel.get();
}

void TvoSelectionHandlerCore::DrawCurve(TssaSplineSelection& curve, bool transparent, bool closedOnlyOpaque) {
  // An open curve is skipped in the opaque pass and appears only as a translucent tube; a closed
  // one is drawn in both.
  if (!transparent && closedOnlyOpaque && !curve.Closed) return;
  TSysModel* tube = CurveTube(curve);
  if (!tube) return;
  tube->TransparencyLevel = transparent ? kTubeTransparency : 0;
  // Both passes share the cached tube and change its transparency, so what was prepared for the
  // previous pass has to be rebuilt.
  tube->RenderInvalid = 1;
  DrawSysModel(tube, ViewDirectionInModel(), transparent ? 1 : 0, /*Wireframe=*/false, 1, nullptr,
               /*Lighting=*/true, 1.0f);
}

void TvoSelectionHandlerCore::DrawOperation(TssaSelectionPtr& op, bool transparent) {
  switch (op.SelType) {
    case ssast_Closest:
      if (const auto* c = op.DataAs<TssaClosestSelection>(); c && c->Found) {
        const TVector3f d = VectorNormalize3f(c->Direction);
        glDisable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        // The arrow runs along the pick direction and stops just short of the surface: for a hit
        // at z = 0 seen along negative z it reaches from z = 3 to z = 0.1.
        DrawArrow3D(VectorSub3f(c->HitPoint, VectorScale3f(d, 3.0f)), VectorSub3f(c->HitPoint, VectorScale3f(d, 0.1f)),
                    SelectionHandlerCoreOpaque(128, 128, 128), SelectionHandlerCoreOpaque(128, 80, 80), 15.0f, 0.6f,
                    0.06f);
      }
      break;
    case ssast_Circle:
      if (const auto* c = op.DataAs<TssaCircleSelection>()) {
        // The direction is normalised, so the depth is a true length. At depth 0 both ends of the
        // figure coincide.
        const TVector3f far = VectorAdd3f(c->Centre, VectorScale3f(VectorNormalize3f(c->Direction), c->Depth));
        if (!transparent) {
          DrawCircle3D(c->Centre, c->Direction, SelectionHandlerCoreOpaque(0, 0, 255), c->Radius, 1.0f, 20);
          DrawCircle3D(far, c->Direction, SelectionHandlerCoreOpaque(0, 0, 255), c->Radius, 1.0f, 20);
        } else {
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          glDisable(GL_LIGHTING);
          glDisable(GL_CULL_FACE);
          const TColor colour = Translucent(32, 128, 128, 128);
          DrawDisc3D(c->Centre, c->Direction, colour, c->Radius);
          DrawDisc3D(far, c->Direction, colour, c->Radius);
          DrawCylinder3D(c->Centre, far, colour, c->Radius);
        }
      }
      break;
    case ssast_Square:
      if (const auto* s = op.DataAs<TssaSquareSelection>()) {
        if (!transparent)
          DrawBoxOutline3D(s->Corner1, s->Corner2, s->Corner3, SelectionHandlerCoreOpaque(0, 0, 255), s->Direction,
                           s->Depth);
        else
          DrawBoxVolume3D(s->Corner1, s->Corner2, s->Corner3, Translucent(32, 128, 128, 128), s->Direction, s->Depth);
      }
      break;
    case ssast_Spline:
      if (auto* curve = op.DataAs<TssaSplineSelection>()) DrawCurve(*curve, transparent, /*closedOnlyOpaque=*/true);
      break;
    case ssast_Rim:
      if (auto* rim = op.DataAs<TssaRimSelection>()) {
        for (TssaSplineSelection* curve : {rim->InnerCurve.get(), rim->OuterCurve.get()}) {
          if (!curve) continue;
          // The curves of a rim are shown as thin tubes of fixed radius. The comparison makes this
          // happen once, so the cached tube survives the following frames.
          if (Differs(curve->Radius, 0.2f)) {
            curve->SetRadius(0.2f);
            curve->WorkModel.reset();
          }
          DrawCurve(*curve, transparent, /*closedOnlyOpaque=*/true);
        }
      }
      break;
    default:
      break;
  }
}

void TvoSelectionHandlerCore::Draw(bool transparent) {
  std::vector<TssaSelectionPtr*> ops;
  if (TssaSelectionPtr* op = SelectedOperation()) ops.push_back(op);
  // Called even with no operation selected, because the pending points are drawn there too.
  DrawFigures(ops, transparent);
}

void TvoSelectionHandlerCore::DrawFigures(const std::vector<TssaSelectionPtr*>& ops, bool transparent,
                                          const std::function<void()>& inFrame) {
  TSysModel* output = FApplied->OModel;
  // Figures are placed by the output model's transform, so without that model nothing is drawn and
  // inFrame is not called.
  if (!output) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (output->Transform) MultGLMatrix(*output->Transform);
  for (TssaSelectionPtr* op : ops)
    if (op) DrawOperation(*op, transparent);
  // The points are solid and belong to the opaque pass only. The states are set again because the
  // operations drawn before may have changed them.
  if (!transparent && FInteractive->Count > 0) {
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    for (const TssaSelectionPtr* op = FInteractive->First; op; op = op->Next) {
      const auto* point = op->DataAs<TssaClosestSelection>();
      if (!point) continue;
      // The first point, the one without a predecessor, turns grey while the next click would
      // close the curve on it.
      const bool closingPoint = FClosing && !op->Prev && FInteractive->Count > 1;
      DrawSphere3D(point->HitPoint,
                   closingPoint ? SelectionHandlerCoreOpaque(192, 192, 192) : SelectionHandlerCoreOpaque(0, 0, 255), 10,
                   kPendingPointRadius);
    }
  }
  // Runs inside the model's transform, so callers can draw in model coordinates. The matrix mode
  // is set again afterwards because the callback may have changed it, and the pop must act on the
  // stack that was pushed.
  if (inFrame) inFrame();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
