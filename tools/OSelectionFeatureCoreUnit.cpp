/*
 * Turns mouse input, toolbar clicks and control changes into selection operations, and lets the
 * user edit the recorded ones. Engine() holds the operations that are replayed on the output;
 * Pending() works on a private copy of the input and holds both the points of a curve being
 * entered and the drag handles of the chosen operations. Choosing lines builds the handles, a
 * press grabs one, moving writes the drag straight into the operation, and the release enables
 * Apply. FControls is the shared control state: methods set it and then call Changed() so that the
 * owner can show it. A run borrows the engine through EngineForRun and must give it back with
 * AfterRun.
 */
#include "tools/OSelectionFeatureCoreUnit.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "features/AssemblyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// A parameter counts as changed beyond this; the edits' own rounding stays
// below it.
constexpr float kChangeThreshold = 1e-6f;
constexpr int32_t kDeleteKey = 46;
// How near (squared) the pick ray must pass a handle to grab it.
constexpr float kGrabSqrDistance = 0.25f;
// A dragged length never reaches the figure's own plane.
constexpr float kMinLength = 0.01f;
constexpr float kSplineRadius = 0.2f;
constexpr float kTubeRadius = 0.4f;
constexpr float kPaintRadius = 0.6f;
constexpr float kRimRadius = 0.4f;
constexpr float kFigureLength = 2.0f;
constexpr float kRimSplineParameter = 0.25f;
// How closely the boundaries of a rim made editable follow its contours.
constexpr float kRimFitParameter = 0.5f;
// AddHandle turns this kind into the type of the handle's reference, and DrawHandleLines later
// tells circles from squares by that type.
constexpr int32_t kHandleCircle = 0, kHandleSquare = 1, kHandlePoint = 2;
constexpr int32_t kLastPaintEdition = 7;

// A NaN on either side makes the comparison false, so it counts as unchanged.
bool Differs(float a, float b) { return std::fabs(a - b) > kChangeThreshold; }

// Only these two effects have a depth the user can set. For the others EffectClick puts Depth back
// to the figure's full DepthExtent, and no length handle is made.
bool IsVolume(int32_t effect) { return effect == ssase_Volume || effect == ssase_FrontFaceVolume; }

bool Finite(const TVector3f& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

TColor Blue() { return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(RGBColor(0, 0, 255))); }

// Where the ray meets the plane; false for a ray parallel to it, whose move
// is skipped rather than reported on every move of the drag.
bool RayOnPlane(const TVector3f& p, const TVector3f& d, const TVector3f& planePoint, const TVector3f& normal,
                TVector3f& x) {
  float t = 0;
  try {
    LinePlaneIntersection(p, d, planePoint, normal, t, x);
  } catch (const Exception&) {
    return false;
  }
  // An intersection that comes back infinite or NaN counts as a miss too, so that no drag can
  // write it into a figure, where every later move would build on it.
  return Finite(x);
}

// The handle's position, its hit point kept equal to it.
void MoveHandle(TssaClosestSelection* handle, const TVector3f& to) {
  // Null is accepted because callers pass on the result of PartnerOf unchecked. Both positions
  // must stay equal: Grab measures to HitPoint, while the drags take their offsets from Point.
  if (!handle) return;
  handle->Point = to;
  handle->HitPoint = to;
}

void ShiftHandle(TssaClosestSelection* handle, const TVector3f& by) {
  if (handle) MoveHandle(handle, VectorAdd3f(handle->Point, by));
}

// A handle leads to its figure in two steps: ControlRef, then that reference's Target. Null comes
// back for a point without a reference, such as one of a curve being entered, and for a curve's
// handle, whose target is a TosffControlPointRef.
TosffControlFigureRef* FigureRefOf(const TssaClosestSelection& point) {
  return point.ControlRef ? dynamic_cast<TosffControlFigureRef*>(point.ControlRef->Target) : nullptr;
}

// Follows one link and takes null, so calls can be chained: from a circle's centre handle to the
// rim handle, then to the length handle. The chain simply ends in null for a figure without a
// volume.
TssaClosestSelection* PartnerOf(const TssaClosestSelection* point) {
  TosffControlFigureRef* ref = point ? FigureRefOf(*point) : nullptr;
  return ref ? dynamic_cast<TssaClosestSelection*>(ref->Partner) : nullptr;
}

// The length along Direction from Base to where the ray meets the handle's
// plane, between 0.01 and the figure's maximum; false when it is missed.
bool DraggedLength(const TssaClosestSelection& handle, const TVector3f& base, const TVector3f& direction,
                   float maxLength, const TVector3f& p, const TVector3f& d, float& length) {
  TVector3f x;
  const float sqr = VectorSqrLength3f(direction);
  if (!(sqr > 0) || !RayOnPlane(p, d, handle.Point, handle.Direction, x)) return false;
  // The result counts in multiples of direction, which is a length only when direction is a unit
  // vector. With direction (0,0,1) and x 1.5 above base it is 1.5; with x 3 below base it is -3
  // and becomes 0.01. The minimum is applied last, so it wins over a maximum smaller than 0.01.
  float t = VectorDot3f(VectorSub3f(x, base), direction) / sqr;
  t = std::min(t, maxLength);
  length = std::max(t, kMinLength);
  // A NaN passes through both std::min and std::max as they are written here, so it has to be
  // caught at the end.
  return std::isfinite(length);
}

}  // namespace

// ---- Classes and captions

TSelectionLineClass SelectionLineClass(const TssaSelectionPtr& op) {
  using C = TSelectionLineClass;
  switch (op.SelType) {
    case ssast_Closest:
      return C::Closest;
    case ssast_Circle:
      return C::Circle;
    case ssast_Square:
      return C::Box;
    // Open and closed curves share one selection type; only the Closed flag tells a spline from a
    // tube. An operation without curve data is classed as a tube.
    case ssast_Spline: {
      const auto* curve = op.DataAs<TssaSplineSelection>();
      return curve && curve->Closed ? C::Spline : C::Tube;
    }
    case ssast_Paint:
      return C::Paint;
    case ssast_Object:
      return C::Object;
    case ssast_Rim:
      return C::Rim;
    case ssast_Plane:
      return C::Plane;
    case ssast_All:
      return op.SelUnselect ? C::AllOff : C::AllOn;
    case ssast_Invert:
      return C::Invert;
    case ssast_Extend:
      return C::Extend;
    case ssast_Reduce:
      return C::Reduce;
  }
  return C::Mixed;
}

std::string SelectionClassCaption(TSelectionLineClass cls, bool several) {
  // The enum's value is the index, so these names must stay in the order of TSelectionLineClass.
  // Mixed has no entry and must return before the lookup. A single rim gives " Rim Selection ",
  // two give " Rim Selections ".
  static constexpr std::array<const char*, 14> kNames = {
      "Closest", "Circle",  "Box",    "Spline", "Tube",   "Paint", "Object",
      "All On",  "All Off", "Extend", "Invert", "Reduce", "Rim",   "Plane",
  };
  if (cls == TSelectionLineClass::Mixed) return " Mixed Selections ";
  return std::string(" ") + kNames[static_cast<size_t>(cls)] + (several ? " Selections " : " Selection ");
}

// Positions 0, 1 and 2 give the radii 0.6, 1.1 and 1.6.
float TrackBarRadius(int32_t position) { return static_cast<float>(position) / 2.0f + 0.6f; }

int32_t TrackBarPositionOf(float radius) { return radius < 0.9f ? 0 : radius < 1.3f ? 1 : 2; }

// ---- The feature's handler

TOSelectionFeatureCore::TOSelectionFeatureCore() {
  for (TvoSelectionComponentA* engine : {&Engine(), &Pending()}) {
    engine->AutoGridSize = false;
    engine->GridSize = 0.5f;
    engine->SelectBothVerticesAndFacets = false;
  }
  // Until SetToolbar brings another one, and again after it is given null, the tools' state is
  // asked of the handler's own toolbar. ToolDown makes the same choice, so both must change
  // together.
  FCore.SetToolbar(&FOwnToolbar);
  FCore.OnChange = [this] { Changed(); };
}

TOSelectionFeatureCore::~TOSelectionFeatureCore() {
  // The callback captures this object, so it is taken away before the members are destroyed.
  FCore.OnChange = nullptr;
  // The pending engine picks on the model that goes with this.
  Pending().OModel = nullptr;
}

void TOSelectionFeatureCore::SetToolbar(ISelectionFeatureToolbar* toolbar) {
  FToolbar = toolbar;
  FCore.SetToolbar(toolbar ? toolbar : &FOwnToolbar);
}

bool TOSelectionFeatureCore::ToolDown(TSelectionTool tool) const {
  return (FToolbar ? static_cast<const ISelectionFeatureToolbar*>(FToolbar) : &FOwnToolbar)->IsToolDown(tool);
}

void TOSelectionFeatureCore::Changed() const {
  if (OnChange) OnChange();
}

void TOSelectionFeatureCore::Redraw() const {
  if (TAssemblyForm* document = GetDocument()) document->Redraw();
}

// Only sets the state. Callers run it before Changed(), so that the owner sees the new value in
// the same notification.
void TOSelectionFeatureCore::FollowClearToLines() { FControls.ClearEnabled = Engine().Count > 0; }

void TOSelectionFeatureCore::EnableApply() { FControls.ApplyEnabled = true; }

void TOSelectionFeatureCore::RebuildFeature() {
  if (OnRebuildFeature) OnRebuildFeature();
}

TssaElementFilter TOSelectionFeatureCore::Filter() const {
  return FControls.Primitives == 1 ? ssaef_Vertices : ssaef_Facets;
}

// Ctrl reverses the chosen sense for one action: On with Ctrl unselects, Off with Ctrl selects,
// and without Ctrl the On/Off control decides alone.
bool TOSelectionFeatureCore::Unselect(TShiftState shift) const {
  return (FControls.OnOff == 1) != shift.Contains(ssCtrl);
}

std::vector<TssaSelectionPtr*> TOSelectionFeatureCore::SelectedOperations() const {
  std::vector<TssaSelectionPtr*> ops;
  const TSelectionLines& lines = const_cast<TOSelectionFeatureCore*>(this)->FCore.Lines();
  int32_t i = 0;
  // Line i of the list belongs to the i-th operation of the chain, so i must advance for lines
  // that are not chosen as well. The returned pointers refer to the engine's own operations and
  // must not be kept across a deletion or a load.
  for (TssaSelectionPtr* op = Engine().First; op; op = op->Next, ++i)
    if (lines.IsLineSelected(i)) ops.push_back(op);
  return ops;
}

// ---- Models

void TOSelectionFeatureCore::Bind(TSysModel* input, TSysModel* output) {
  // Inputs are compared by address: new contents in the same model object do not count as another
  // input, and PrepareRebuild is what takes a fresh copy for them. An input without a pending copy
  // counts as another one, so the copy is made up for here.
  const bool anotherInput = input != FInput || (input && !FPendingModel);
  FInput = input;
  FCore.SetIModel(input);
  FCore.SetOModel(output);
  if (anotherInput) {
    // Pending points can refer to facets of the copy they were picked on, so they go before
    // RebindPending frees that copy.
    FreePendingPoints();
    RebindPending();
  } else {
    // Binding the handler's models binds both engines.
    Pending().IModel = nullptr;
    Pending().OModel = FPendingModel.get();
  }
}

void TOSelectionFeatureCore::RebindPending() {
  TvoSelectionComponentA& pending = Pending();
  // The engine lets go of the old copy before it is freed. Without an input it stays without a
  // model.
  pending.IModel = nullptr;
  pending.OModel = nullptr;
  FPendingModel.reset();
  if (!FInput) return;
  FPendingModel = std::make_unique<TSysModel>();
  FPendingModel->Assign(*FInput);
  FPendingModel->AssignAttributes(*FInput);
  if (FPendingModel->Facets.Count > 0) FPendingModel->BuildVertexFacetLinks(/*UsePool=*/true);
  pending.OModel = FPendingModel.get();
  pending.UpdateGridSize();
}

void TOSelectionFeatureCore::FreePendingPoints() {
  // The closing state belongs to the curve being entered, so it ends together with its points.
  FCore.ClearPendingPoints();
  FCore.SetClosing(false);
}

void TOSelectionFeatureCore::FreeCurveTubes() {
  // Drops the kept tube models, both of curves and of the two boundary curves of a rim, either of
  // which may be null. The operations themselves stay.
  for (TssaSelectionPtr* op = Engine().First; op; op = op->Next) {
    if (auto* curve = op->DataAs<TssaSplineSelection>()) curve->WorkModel.reset();
    if (auto* rim = op->DataAs<TssaRimSelection>())
      for (TssaSplineSelection* c : {rim->InnerCurve.get(), rim->OuterCurve.get()})
        if (c) c->WorkModel.reset();
  }
}

void TOSelectionFeatureCore::PrepareRebuild() {
  // The order matters: the points must be gone before RebindPending replaces the model they lie
  // on. The handles go with them, and come back only when ListBoxClick runs again, as AfterApply
  // does.
  FreeCurveTubes();
  FreePendingPoints();
  RebindPending();
}

TvoSelectionComponentA& TOSelectionFeatureCore::EngineForRun(TSysModel& output, TGauge* gauge) {
  TvoSelectionComponentA& engine = Engine();
  // The output already is a copy of the input: the list is replayed on it.
  engine.IModel = nullptr;
  engine.OModel = &output;
  engine.ProgressGauge = gauge;
  engine.UpdateGridSize();
  return engine;
}

void TOSelectionFeatureCore::AfterRun() {
  Engine().IModel = FInput;
  Engine().ProgressGauge = nullptr;
}

void TOSelectionFeatureCore::LoadFromStream(TStream& stream) {
  // Handles refer to operations of the present list, so they are dropped before another list is
  // read.
  FreePendingPoints();
  FCore.LoadFromStream(stream);
  FollowClearToLines();
  Changed();
}

// ---- The toolbar

void TOSelectionFeatureCore::ToolbarButtonClick(std::optional<TSelectionTool> tool) {
  using T = TSelectionTool;
  // Each click starts from a clean state: the rim and plane controls are hidden, an area being
  // drawn is cancelled, the pending points are dropped and the sense goes back to On. Calling
  // without a tool does just this and switches the primitives off, which is how ListBoxKeyDown and
  // ClearClick use it.
  FControls.AutoVisible = false;
  FControls.SurfaceVisible = false;
  FControls.FlatnessVisible = false;
  FCore.SetClosing(false);
  if (OnCancelAreaSelection) OnCancelAreaSelection();
  FCore.ClearPendingPoints();
  FControls.OnOff = 0;

  TvoSelectionComponentA& engine = Engine();
  const TssaElementFilter filter = Filter();
  if (tool) {
    try {
      switch (*tool) {
        case T::Undo:
          // Deleting the last operation cannot leave a handle pointing at it, because the pending
          // points were cleared above. The rebuild runs only when there was something to undo.
          if (engine.Count > 0) {
            engine.DeleteLast();
            RebuildFeature();
          }
          break;
        case T::SelectAll:
          engine.AddAll(/*Unselect=*/false, filter);
          break;
        case T::UnselectAll:
          engine.AddAll(/*Unselect=*/true, filter);
          break;
        case T::Invert:
          engine.AddInvert(filter);
          break;
        case T::Extend:
          engine.AddExtend(filter);
          break;
        case T::Reduce:
          engine.AddReduce(filter);
          break;
        default:
          break;
      }
    } catch (const std::exception& e) {
      ShowMessageWide(ExceptionMessage(e));
    }
  }

  // The drawing tools set the controls they use; the others leave them.
  auto set = [this](bool down, float radius, bool radiusEnabled, const char* caption) {
    // A click can also release a tool, so down may be false: the values and the caption are then
    // still set, but the controls stay disabled.
    FControls.PrimitivesEnabled = down;
    FControls.EffectEnabled = false;
    FControls.Radius = radius;
    FControls.RadiusEnabled = radiusEnabled && down;
    FControls.Length = 0;
    FControls.LengthEnabled = false;
    FControls.Caption = caption;
  };
  // No tool is treated like Undo, which has no case of its own and falls to the default. The cases
  // that read *tool are therefore reached only with a tool present.
  switch (tool.value_or(T::Undo)) {
    case T::Circle:
    case T::Square: {
      // Circle and square share their controls, so either of them being down keeps these enabled.
      // The length is offered only for the volume effects.
      const bool down = ToolDown(T::Circle) || ToolDown(T::Square);
      FControls.PrimitivesEnabled = down;
      FControls.EffectEnabled = down;
      FControls.Radius = 0;
      FControls.RadiusEnabled = false;
      FControls.Length = kFigureLength;
      FControls.LengthEnabled = down && IsVolume(FControls.Effect);
      FControls.Caption = *tool == T::Circle ? " Circle Selection " : " Square Selection ";
      break;
    }
    case T::Closest:
      set(ToolDown(T::Closest), 0, false, " Closest Selection ");
      break;
    case T::Rim:
    case T::Plane: {
      const bool rim = *tool == T::Rim;
      set(ToolDown(*tool), rim ? kRimRadius : 0, rim, rim ? " Rim Selection " : " Plane Selection ");
      FControls.Flatness = TSelectionFeatureControls::kDefaultFlatness;
      FControls.SurfaceVisible = true;
      FControls.FlatnessVisible = true;
      break;
    }
    case T::Spline:
      set(ToolDown(T::Spline), kSplineRadius, false, " Spline Selection ");
      break;
    case T::Tube:
      set(ToolDown(T::Tube), kTubeRadius, true, " Tube Selection ");
      break;
    case T::Paint:
      set(ToolDown(T::Paint), kPaintRadius, true, " Paint Selection ");
      break;
    case T::Object:
      set(ToolDown(T::Object), 0, false, " Object Selection ");
      break;
    default:
      FControls.PrimitivesEnabled = false;
      break;
  }
  // Both follow values set by the switch above, so they must come after it.
  FControls.TrackBarEnabled = FControls.RadiusEnabled;
  FControls.OnOffEnabled = FControls.PrimitivesEnabled;
  FollowClearToLines();
  Changed();
  Redraw();
}

// ---- The view

void TOSelectionFeatureCore::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (button != mbLeft) return;
  using T = TSelectionTool;
  TVector3f p, d;
  // The branches that use p and d test ray first. Finishing a curve does not need it, so a double
  // click beside the model still ends the curve.
  const bool ray = FCore.PickRay(x, y, p, d);
  const bool unselect = Unselect(shift);
  const bool dbl = shift.Contains(ssDouble);
  const TssaElementFilter filter = Filter();
  TvoSelectionComponentA& engine = Engine();
  TvoSelectionComponentA& pending = Pending();
  const float radius = FControls.Radius;
  try {
    if (ToolDown(T::Spline)) {
      // A closed curve ends with a double click or while the closing state is on, which MouseMove
      // keeps up to date. Both need two points; with fewer, even a double click just stores
      // another point. The press that ends the curve adds no point of its own.
      if ((dbl || FCore.Closing()) && pending.Count >= 2) {
        FCore.SetClosing(false);
        if (engine.OModel) ClearFacetTempPointers(engine.OModel);
        FCore.MakeCurve(/*closed=*/true, unselect, radius, filter);
        FCore.ClearPendingPoints();
        pending.UpdateGridSize();
      } else if (ray) {
        FCore.StorePendingPoint(p, d);
      }
    } else if (ToolDown(T::Tube)) {
      // A tube stays open, so only a double click ends it and the closing state plays no part.
      if (dbl && pending.Count >= 2) {
        FCore.MakeCurve(/*closed=*/false, unselect, radius, filter);
        FCore.ClearPendingPoints();
      } else if (ray) {
        FCore.StorePendingPoint(p, d);
      }
    } else if (ToolDown(T::Paint)) {
      if (ray) engine.MarkPaint(unselect, p, d, radius, filter);
    } else if (ToolDown(T::Closest)) {
      if (ray) engine.MarkClosest(unselect, p, d, filter);
    } else if (ToolDown(T::Rim)) {
      // The rim keeps straight distances unless the user asked for
      // distances along the surface, so the box reads back as chosen.
      if (ray)
        engine.MarkRim(unselect, p, FControls.Flatness, radius, radius, kRimSplineParameter, d, /*InnerCurve=*/true,
                       /*OuterCurve=*/true, /*UsePlaneDistance=*/!FControls.Surface, filter);
    } else if (ToolDown(T::Plane)) {
      if (ray) engine.MarkPlane(unselect, p, FControls.Flatness, d, filter);
    } else if (ToolDown(T::Object)) {
      if (ray) engine.MarkObject(unselect, p, d, filter);
    } else if (ToolDown(T::Circle) || ToolDown(T::Square)) {
      const bool circle = ToolDown(T::Circle);
      // The sense and the filter are fixed at the press, while the effect and the length are read
      // when the callback runs. The callback refreshes the controls itself, since it does not rely
      // on the refresh at the end of this method.
      FCore.ArmFigure(circle, x, y, [this, circle, unselect, filter] {
        if (circle)
          FCore.MarkViewCircle(unselect, FControls.Effect, FControls.Length, filter);
        else
          FCore.MarkViewSquare(unselect, FControls.Effect, FControls.Length, filter);
        FollowClearToLines();
        Changed();
        Redraw();
      });
    } else if (ray) {
      // With no drawing tool down, a press can only take hold of a handle that ListBoxClick has
      // set up.
      Grab(p, d);
    }
  } catch (const std::exception& e) {
    // The view and the controls are refreshed after a failure too, as the list may have changed
    // before it was raised.
    ShowMessageWide(ExceptionMessage(e));
  }
  Redraw();
  FollowClearToLines();
  Changed();
}

void TOSelectionFeatureCore::Grab(const TVector3f& p, const TVector3f& direction) {
  // The cross product below is the distance from the ray only for a unit vector. With d (0,0,1)
  // and a handle at (0.3,0,10) from p, the squared distance is 0.09, below the limit of 0.25, so
  // the handle can be taken. At 0.6 it is 0.36 and is passed over.
  const TVector3f d = VectorNormalize3f(direction);
  const TVector3f view = FCore.ViewDirectionInModel();
  TssaClosestSelection* best = nullptr;
  float bestSqr = kGrabSqrDistance;
  for (TssaSelectionPtr* op = Pending().First; op; op = op->Next) {
    auto* point = op->DataAs<TssaClosestSelection>();
    if (!point) continue;
    // A handle on the far side of the model is not the one meant.
    if (point->HitFacet && VectorDot3f(view, point->HitFacet->Normal) >= 0) continue;
    // Figure handles have no hit facet and so always get this far; the test of the facet's normal
    // sorts out only points that lie on the model. The nearest handle wins, and of two equally
    // near the first.
    const float sqr = VectorSqrLength3f(VectorCross3f(d, VectorSub3f(point->HitPoint, p)));
    if (sqr < bestSqr) {
      bestSqr = sqr;
      best = point;
    }
  }
  // Found serves as the grab mark: MouseMove drags the points that carry it and MouseUp clears it.
  if (best) best->Found = true;
}

// Returns true when the move was used here, and false when the caller may treat it as its own.
// Painting comes before dragging, and the closing state is followed only with no button held.
bool TOSelectionFeatureCore::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  using T = TSelectionTool;
  const bool anyButton = shift.Contains(ssLeft) || shift.Contains(ssRight) || shift.Contains(ssMiddle);
  if (shift.Contains(ssLeft) && ToolDown(T::Paint)) {
    FCore.AddPaintStroke(x, y, FControls.Radius);
  } else if (shift.Contains(ssLeft) && Pending().Count > 0 && !ToolDown(T::Spline)) {
    TVector3f p, d;
    if (FCore.PickRay(x, y, p, d)) {
      // Points of a tube being entered may carry Found from their own pick. Drag leaves them alone
      // because they have no control reference.
      for (TssaSelectionPtr* op = Pending().First; op; op = op->Next)
        if (auto* point = op->DataAs<TssaClosestSelection>(); point && point->Found) Drag(*point, p, d);
    }
    Changed();
  } else if (!anyButton && ToolDown(T::Spline) && Pending().Count >= 2) {
    if (FCore.UpdateClosing(x, y)) Changed();
  } else {
    return false;
  }
  Redraw();
  return true;
}

void TOSelectionFeatureCore::Drag(TssaClosestSelection& point, const TVector3f& p, const TVector3f& d) {
  // The type of the target tells what the handle belongs to: a figure reference names a handle of
  // a circle or square, a point reference names a point of a curve by its index.
  TosffControlRef* ref = point.ControlRef;
  if (!ref || !ref->Target) return;
  if (auto* figure = dynamic_cast<TosffControlFigureRef*>(ref->Target)) {
    if (auto* circle = dynamic_cast<TssaCircleSelection*>(figure->Owner))
      DragCircle(point, *circle, figure->Handle, p, d);
    else if (auto* square = dynamic_cast<TssaSquareSelection*>(figure->Owner))
      DragSquare(point, *square, figure->Handle, p, d);
  } else if (auto* target = dynamic_cast<TosffControlPointRef*>(ref->Target)) {
    if (auto* curve = dynamic_cast<TssaSplineSelection*>(target->Owner))
      DragCurvePoint(point, *curve, target->Index, p, d);
  }
}

void TOSelectionFeatureCore::DragCircle(TssaClosestSelection& point, TssaCircleSelection& circle, int32_t handle,
                                        const TVector3f& p, const TVector3f& d) {
  TVector3f x;
  switch (handle) {
    case 0: {
      if (!RayOnPlane(p, d, circle.Centre, circle.Direction, x)) return;
      // The offset is taken before MoveHandle overwrites the old position. The rim and length
      // handles move by the same offset, so radius and depth stay as they were.
      const TVector3f by = VectorSub3f(x, point.Point);
      TssaClosestSelection* rim = PartnerOf(&point);
      MoveHandle(&point, x);
      circle.Centre = VectorAdd3f(circle.Centre, by);
      ShiftHandle(rim, by);
      ShiftHandle(PartnerOf(rim), by);
      break;
    }
    case 1: {
      if (!RayOnPlane(p, d, circle.Centre, circle.Direction, x)) return;
      const TVector3f by = VectorSub3f(x, point.Point);
      // The radius is the distance from the centre to the dragged point: centre (0,0,0) and point
      // (3,4,0) give 5. The length handle, if there is one, moves along so that it stays above the
      // rim handle.
      circle.Radius = VectorLength3f(VectorSub3f(x, circle.Centre));
      FControls.Radius = circle.Radius;
      MoveHandle(&point, x);
      ShiftHandle(PartnerOf(&point), by);
      break;
    }
    case 2: {
      const TssaClosestSelection* rim = PartnerOf(&point);
      float length = 0;
      // The length is measured from the rim handle, which is this handle's partner. A missed plane
      // leaves the depth as it was.
      if (!rim || !DraggedLength(point, rim->Point, circle.Direction, circle.DepthExtent, p, d, length)) return;
      circle.Depth = length;
      FControls.Length = length;
      MoveHandle(&point, VectorAdd3f(rim->Point, VectorScale3f(circle.Direction, length)));
      break;
    }
    default:
      break;
  }
}

void TOSelectionFeatureCore::DragSquare(TssaClosestSelection& point, TssaSquareSelection& square, int32_t handle,
                                        const TVector3f& p, const TVector3f& d) {
  TVector3f x;
  if (handle == 0 || handle == 1) {
    // Handle 0 is corner A and handle 1 corner B. This is a reference into the square, so the axes
    // and the offset below must be worked out before it is assigned.
    TVector3f& corner = handle == 0 ? square.Corner1 : square.Corner2;
    if (!RayOnPlane(p, d, corner, square.Direction, x)) return;
    // The frame of the square's own axes, at corner C, before the move.
    const TVector3f origin = square.Corner3;
    const TVector3f e1 = VectorNormalize3f(VectorSub3f(square.Corner1, origin));
    const TVector3f e2 = VectorNormalize3f(VectorSub3f(square.Corner2, origin));
    const TVector3f by = VectorSub3f(x, point.Point);
    MoveHandle(&point, x);
    corner = x;
    // C takes A's place along the B side and B's along the A side, so that
    // C A and C B stay on the square's axes: a rectangle again.
    const float alongA = VectorDot3f(VectorSub3f(square.Corner2, origin), e1);
    const float alongB = VectorDot3f(VectorSub3f(square.Corner1, origin), e2);
    // Traced in the plane: with C (0,0), A (4,0) and B (0,3), dragging A to (5,1) gives alongA 0
    // and alongB 1, so C becomes (0,1). The sides C A (5,0) and C B (0,2) are again at right
    // angles.
    square.Corner3 = VectorAdd3f(origin, VectorAdd3f(VectorScale3f(e1, alongA), VectorScale3f(e2, alongB)));
    // The length handle stands over corner B, so it follows only when B is dragged.
    if (handle == 1) ShiftHandle(PartnerOf(&point), by);
  } else if (handle == 2) {
    const TssaClosestSelection* cornerB = PartnerOf(&point);
    float length = 0;
    if (!cornerB || !DraggedLength(point, cornerB->Point, square.Direction, square.DepthExtent, p, d, length)) return;
    square.Depth = length;
    FControls.Length = length;
    MoveHandle(&point, VectorAdd3f(cornerB->Point, VectorScale3f(square.Direction, length)));
  }
}

void TOSelectionFeatureCore::DragCurvePoint(TssaClosestSelection& point, TssaSplineSelection& curve, int32_t index,
                                            const TVector3f& p, const TVector3f& d) {
  // The index comes from a reference made when the handle was added, so it is checked against the
  // curve's present points.
  if (!FInput || FInput->Facets.Count == 0 || index < 0 || index >= curve.PointCount()) return;
  TSysFacet* hit = nullptr;
  TVector3f at;
  FInput->Facets.GetSearchCube()->IntersectSegment(p, d, hit, at);
  // A ray that misses the input leaves the point where it last was.
  if (!hit) return;
  // The handle and the curve's own point are written alike: the first is what the user sees, the
  // second what a replay uses. Unlike a figure handle, Point is here the origin of the ray and
  // HitPoint the place on the surface.
  for (TssaClosestSelection* target : {&point, curve.Points[static_cast<size_t>(index)].get()}) {
    target->Point = p;
    // The new ray, so that a replay projects the point where it was put.
    target->Direction = d;
    target->HitFacet = hit;
    target->HitPoint = at;
  }
}

void TOSelectionFeatureCore::MouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {
  bool released = false;
  for (TssaSelectionPtr* op = Pending().First; op; op = op->Next) {
    auto* point = op->DataAs<TssaClosestSelection>();
    // Only handles are grabbed; a curve's points being entered keep their hit.
    if (!point || !point->Found || !point->ControlRef) continue;
    point->Found = false;
    released = true;
    auto* target = point->ControlRef ? dynamic_cast<TosffControlPointRef*>(point->ControlRef->Target) : nullptr;
    if (auto* curve = target ? dynamic_cast<TssaSplineSelection*>(target->Owner) : nullptr) {
      // The path over the surface follows the moved point at the next
      // drawing or replay.
      if (curve->Samples) curve->Samples->Clear();
      curve->Built = false;
      curve->WorkModel.reset();
    }
  }
  if (released) EnableApply();
  Redraw();
  FollowClearToLines();
  Changed();
}

// ---- Handles

TssaClosestSelection* TOSelectionFeatureCore::AddHandle(int32_t kind, TssaSelectionData* owner, int32_t handle,
                                                        const TVector3f& at, const TVector3f& direction) {
  TssaSelectionPtr* stored = Pending().StoreClosest(at, direction);
  auto* point = stored ? stored->DataAs<TssaClosestSelection>() : nullptr;
  // Null means that no point was stored. Linking and shifting both accept a missing handle.
  if (!point) return nullptr;
  // A handle lies where the figure puts it, not on the model.
  point->Point = at;
  point->Direction = direction;
  point->HitPoint = at;
  point->HitFacet = nullptr;
  point->HitVertex = nullptr;
  point->Found = false;
  std::unique_ptr<TosffControlFigureRef> target;
  if (kind == kHandleCircle)
    target = std::make_unique<TosffControlCircleRef>(owner, handle);
  else
    target = std::make_unique<TosffControlSquareRef>(owner, handle);
  // Two references are made, and FCore keeps both: one names the figure and the handle's number,
  // the other is what the point itself refers to. The handle and its reference hold plain pointers
  // only.
  auto* targetRef = static_cast<TosffControlFigureRef*>(FCore.KeepControlRef(std::move(target)));
  auto* ref = static_cast<TosffControlRef*>(FCore.KeepControlRef(std::make_unique<TosffControlRef>(kind)));
  ref->Target = targetRef;
  point->ControlRef = ref;
  return point;
}

void TOSelectionFeatureCore::AddFigureHandles(TssaSelectionPtr& op) {
  const bool volume = IsVolume(op.SelEffect);
  // Partner points one way, so each direction is set separately. A circle's centre leads to the
  // rim, and the rim and the length handle lead to each other. For a square, corner B and the
  // length handle do so, while corner A has no partner. The drags and DrawHandleLines count on
  // this pattern.
  auto link = [](TssaClosestSelection* from, TssaClosestSelection* to) {
    if (TosffControlFigureRef* ref = from ? FigureRefOf(*from) : nullptr) ref->Partner = to;
  };
  if (auto* circle = op.DataAs<TssaCircleSelection>()) {
    // Any vector at right angles to the direction will do, so the rim handle stands at some point
    // of the rim and not where the user let go when drawing it.
    const TVector3f offset = VectorScale3f(VectorNormalize3f(VectorPerpendicular3f(circle->Direction)), circle->Radius);
    const TVector3f rimAt = VectorAdd3f(circle->Centre, offset);
    TssaClosestSelection* centre = AddHandle(kHandleCircle, circle, 0, circle->Centre, circle->Direction);
    TssaClosestSelection* rim = AddHandle(kHandleCircle, circle, 1, rimAt, circle->Direction);
    link(centre, rim);
    if (volume) {
      // The offset serves as the normal of this handle's plane. That plane then contains the
      // circle's direction, so a ray meeting it can be read as a length along that direction. The
      // square uses its side from B to A in the same way.
      TssaClosestSelection* length = AddHandle(
          kHandleCircle, circle, 2, VectorAdd3f(rimAt, VectorScale3f(circle->Direction, circle->Depth)), offset);
      link(rim, length);
      link(length, rim);
    }
  } else if (auto* square = op.DataAs<TssaSquareSelection>()) {
    AddHandle(kHandleSquare, square, 0, square->Corner1, square->Direction);
    TssaClosestSelection* b = AddHandle(kHandleSquare, square, 1, square->Corner2, square->Direction);
    if (volume) {
      TssaClosestSelection* length = AddHandle(
          kHandleSquare, square, 2, VectorAdd3f(square->Corner2, VectorScale3f(square->Direction, square->Depth)),
          VectorNormalize3f(VectorSub3f(square->Corner1, square->Corner2)));
      link(b, length);
      link(length, b);
    }
  }
}

// ---- The list

void TOSelectionFeatureCore::ListBoxClick() {
  using C = TSelectionLineClass;
  // Choosing lines and drawing exclude each other: the tools are released, and a curve being
  // entered is given up before its place is taken by the handles of the chosen operations.
  if (FToolbar) FToolbar->ReleaseTools();
  FOwnToolbar.ReleaseTools();
  FCore.ClearPendingPoints();
  FCore.SetClosing(false);

  const std::vector<TssaSelectionPtr*> ops = SelectedOperations();
  // One closed curve among the chosen lines keeps every curve from offering a radius, which
  // disables the radius control. The spline tool does not offer a radius either.
  const bool closedCurveChosen = std::any_of(ops.begin(), ops.end(), [](const TssaSelectionPtr* op) {
    const auto* curve = op->DataAs<TssaSplineSelection>();
    return curve && curve->Closed;
  });
  std::optional<C> cls;
  std::optional<int32_t> effect;
  bool effectMixed = ops.empty();
  bool radiusAllowed = !ops.empty(), lengthAllowed = !ops.empty();
  float radius = FControls.Radius, length = FControls.Length;
  const TssaRimSelection* lastRim = nullptr;
  const TssaPlaneSelection* lastPlane = nullptr;
  for (TssaSelectionPtr* op : ops) {
    const C mine = SelectionLineClass(*op);
    // Once the class is Mixed it stays so, as no single operation of a known type matches it:
    // circle, box, box gives Circle, Mixed, Mixed.
    cls = !cls || *cls == mine ? mine : C::Mixed;
    // Comparing neighbours is enough, because the flag is never taken back.
    if (effect && *effect != op->SelEffect) effectMixed = true;
    effect = op->SelEffect;
    if (op->SelType == ssast_Closest || op->SelType == ssast_Object) effectMixed = true;
    // An operation that leaves r or l empty disables that control for the whole choice. Otherwise
    // the last value found is the one shown.
    std::optional<float> r, l;
    if (auto* circle = op->DataAs<TssaCircleSelection>()) {
      AddFigureHandles(*op);
      r = circle->Radius;
      if (IsVolume(op->SelEffect)) l = circle->Depth;
    } else if (auto* square = op->DataAs<TssaSquareSelection>()) {
      AddFigureHandles(*op);
      if (IsVolume(op->SelEffect)) l = square->Depth;
    } else if (auto* curve = op->DataAs<TssaSplineSelection>()) {
      FCore.AddCurveHandles(*curve);
      if (!closedCurveChosen) r = curve->Radius;
    } else if (auto* paint = op->DataAs<TssaPaintSelection>()) {
      r = paint->PaintRadius;
    } else if (auto* rim = op->DataAs<TssaRimSelection>()) {
      // A rim's boundary curves get handles only once they have been made editable.
      if (rim->CurvesFixed)
        for (TssaSplineSelection* c : {rim->InnerCurve.get(), rim->OuterCurve.get()})
          if (c) FCore.AddCurveHandles(*c, /*atCurveHits=*/true);
      r = rim->InnerDistance;
      lastRim = rim;
    } else if (auto* plane = op->DataAs<TssaPlaneSelection>()) {
      lastPlane = plane;
    }
    radiusAllowed = radiusAllowed && r.has_value();
    lengthAllowed = lengthAllowed && l.has_value();
    if (r) radius = *r;
    if (l) length = *l;
  }
  // The pending points' hit flag is their grab flag.
  for (TssaSelectionPtr* op = Pending().First; op; op = op->Next)
    if (auto* point = op->DataAs<TssaClosestSelection>()) point->Found = false;

  // With nothing chosen this is Mixed as well.
  const C shown = cls.value_or(C::Mixed);
  FControls.Radius = radius;
  FControls.RadiusEnabled = radiusAllowed && shown != C::Mixed;
  FControls.TrackBarEnabled = FControls.RadiusEnabled;
  FControls.Length = length;
  // The class need not be the same here: a circle and a square with the same volume effect can
  // have their length set together, while their radius stays disabled because a square has none.
  FControls.LengthEnabled = lengthAllowed && !effectMixed;
  FControls.AutoVisible = FControls.SurfaceVisible = FControls.FlatnessVisible = false;
  if (!ops.empty()) FControls.OnOff = ops.back()->SelUnselect ? 1 : 0;
  FControls.OnOffEnabled = shown != C::Extend && shown != C::Invert;
  FControls.EffectEnabled = !effectMixed;
  if (!effectMixed && effect) FControls.Effect = *effect;
  FControls.Caption = SelectionClassCaption(shown, ops.size() > 1);
  if (shown == C::Rim && lastRim) {
    // Auto and Surface are shown as the opposites of the flags the rim stores; AutoClick and
    // SurfaceClick turn them round again when writing.
    FControls.Auto = !lastRim->CurvesFixed;
    FControls.Surface = !lastRim->UsePlaneDistance;
    FControls.AutoVisible = FControls.SurfaceVisible = FControls.FlatnessVisible = true;
    FControls.Flatness = lastRim->Flatness;
  } else if (shown == C::Plane && lastPlane) {
    FControls.FlatnessVisible = true;
    FControls.Flatness = lastPlane->FlatnessParameter;
  }
  if (Edition == kLastPaintEdition) FControls.TrackBar = TrackBarPositionOf(FControls.Radius);
  FollowClearToLines();
  Changed();
  Redraw();
}

void TOSelectionFeatureCore::ListBoxKeyDown(int32_t key) {
  if (key != kDeleteKey) return;
  // The handles refer to operations that are about to be deleted, so they go first.
  FCore.ClearPendingPoints();
  for (TssaSelectionPtr* op : SelectedOperations())
    if (auto* curve = op->DataAs<TssaSplineSelection>()) curve->WorkModel.reset();
  TvoSelectionComponentA& engine = Engine();
  const int32_t before = engine.Count;
  engine.DeleteListBoxSelected();
  Redraw();
  if (engine.Count != before) EnableApply();
  if (engine.Count == 0) FControls.ClearEnabled = false;
  // Resets the tool controls. It does not itself touch ApplyEnabled, so a deletion can still be
  // applied.
  ToolbarButtonClick(std::nullopt);
}

// ---- The edits

void TOSelectionFeatureCore::PrimitivesChange(int32_t index) {
  FControls.Primitives = index;
  Changed();
  RebuildFeature();
}

void TOSelectionFeatureCore::RadiusChange(float value) {
  // The control takes the value in any case, but Apply is enabled only when an operation really
  // differs. A control that merely reports back the value ListBoxClick has shown therefore does
  // not count as an edit.
  FControls.Radius = value;
  bool changed = false;
  for (TssaSelectionPtr* op : SelectedOperations()) {
    if (auto* c = op->DataAs<TssaCircleSelection>()) {
      changed = Differs(c->Radius, value) || changed;
      c->Radius = value;
    } else if (auto* curve = op->DataAs<TssaSplineSelection>()) {
      const bool differs = Differs(curve->Radius, value);
      curve->SetRadius(value);
      // The kept tube has the old radius.
      if (differs) curve->WorkModel.reset();
      changed = differs || changed;
    } else if (auto* paint = op->DataAs<TssaPaintSelection>()) {
      changed = Differs(paint->PaintRadius, value) || changed;
      paint->PaintRadius = value;
    } else if (auto* rim = op->DataAs<TssaRimSelection>()) {
      // A rim has two distances but one control, so both are set to the same value, just as when
      // MouseDown creates it.
      changed = Differs(rim->InnerDistance, value) || Differs(rim->OuterDistance, value) || changed;
      rim->InnerDistance = value;
      rim->OuterDistance = value;
    }
  }
  if (changed) EnableApply();
  Changed();
  if (changed) Redraw();
}

void TOSelectionFeatureCore::LengthChange(float value) {
  FControls.Length = value;
  bool changed = false;
  for (TssaSelectionPtr* op : SelectedOperations()) {
    auto* figure = op->DataAs<TssaFigureSelection>();
    if (!figure || (op->SelType != ssast_Circle && op->SelType != ssast_Square)) continue;
    // The depth cannot exceed the figure's own extent: a value of 5 with an extent of 3 stores 3,
    // and typing 6 afterwards is no change.
    const float length = std::min(value, figure->DepthExtent);
    changed = Differs(figure->Depth, length) || changed;
    figure->Depth = length;
  }
  if (changed) EnableApply();
  Changed();
  if (changed) Redraw();
}

void TOSelectionFeatureCore::FlatnessChange(float value) {
  FControls.Flatness = value;
  bool changed = false;
  for (TssaSelectionPtr* op : SelectedOperations()) {
    if (auto* rim = op->DataAs<TssaRimSelection>()) {
      changed = Differs(rim->Flatness, value) || changed;
      rim->Flatness = value;
    } else if (auto* plane = op->DataAs<TssaPlaneSelection>()) {
      changed = Differs(plane->FlatnessParameter, value) || changed;
      plane->FlatnessParameter = value;
    }
  }
  if (changed) EnableApply();
  Changed();
  if (changed) Redraw();
}

void TOSelectionFeatureCore::EffectClick(int32_t index) {
  // The index is cast to the enum below, so anything outside it is turned away, including -1.
  if (index < 0 || index > ssase_FrontFaceVolume) return;
  FControls.Effect = index;
  const std::vector<TssaSelectionPtr*> ops = SelectedOperations();
  for (TssaSelectionPtr* op : ops) {
    op->SelEffect = static_cast<TssaSelectionEffect>(index);
    auto* figure = op->DataAs<TssaFigureSelection>();
    // Effects without a volume have no depth of their own to keep, so the figure goes back to its
    // full extent and the control shows it.
    if (figure && !IsVolume(index)) {
      figure->Depth = figure->DepthExtent;
      FControls.Length = figure->Depth;
    }
  }
  if (!ops.empty()) {
    EnableApply();
    Redraw();
  }
  FControls.LengthEnabled = IsVolume(index);
  Changed();
}

void TOSelectionFeatureCore::OnOffChange(int32_t index) {
  FControls.OnOff = index;
  const bool unselect = index == 1;
  bool changed = false;
  for (TssaSelectionPtr* op : SelectedOperations()) {
    changed = changed || op->SelUnselect != unselect;
    op->SelUnselect = unselect;
  }
  if (changed) {
    // The lines name the sense: they are written again, still chosen.
    TSelectionLines& lines = Lines();
    // The choice is read before the lines are rewritten and put back by position, within both
    // counts. ListBoxClick reads the choice, so it runs only after that.
    std::vector<bool> chosen;
    for (int32_t i = 0; i < lines.LineCount(); ++i) chosen.push_back(lines.IsLineSelected(i));
    Engine().RefreshListBox();
    for (int32_t i = 0; i < lines.LineCount() && i < static_cast<int32_t>(chosen.size()); ++i)
      lines.SetLineSelected(i, chosen[static_cast<size_t>(i)]);
    ListBoxClick();
    EnableApply();
  }
  Changed();
}

void TOSelectionFeatureCore::RefreshAfterRimChange() {
  // ListBoxClick comes last because it puts the new handles into the pending engine, which must
  // already be on its fresh copy with the old points gone.
  EnableApply();
  FreeCurveTubes();
  FreePendingPoints();
  RebindPending();
  ListBoxClick();
}

void TOSelectionFeatureCore::AutoClick(bool checked) {
  FControls.Auto = checked;
  const bool editable = !checked;
  bool changed = false;
  for (TssaSelectionPtr* op : SelectedOperations()) {
    auto* rim = op->DataAs<TssaRimSelection>();
    // Auto means that the curves are not fixed, so checked and CurvesFixed are opposites. A rim
    // already in the wanted state is skipped, which keeps curves the user has edited from being
    // simplified again.
    if (!rim || rim->CurvesFixed == editable) continue;
    if (editable)
      rim->SimplifyCurves(kRimFitParameter);
    else
      rim->CurvesFixed = false;
    for (TssaSplineSelection* c : {rim->InnerCurve.get(), rim->OuterCurve.get()})
      if (c) c->WorkModel.reset();
    changed = true;
  }
  if (changed) RefreshAfterRimChange();
  Changed();
}

void TOSelectionFeatureCore::SurfaceClick(bool checked) {
  FControls.Surface = checked;
  bool any = false;
  for (TssaSelectionPtr* op : SelectedOperations()) {
    auto* rim = op->DataAs<TssaRimSelection>();
    if (!rim) continue;
    // Every chosen rim counts as changed here, even one that already measured this way, so Apply
    // is enabled whenever a rim is chosen.
    rim->UsePlaneDistance = !checked;
    for (TssaSplineSelection* c : {rim->InnerCurve.get(), rim->OuterCurve.get()})
      if (c) c->WorkModel.reset();
    any = true;
  }
  if (any) RefreshAfterRimChange();
  Changed();
}

void TOSelectionFeatureCore::TrackBarChange(int32_t position) {
  FControls.TrackBar = position;
  // Going through RadiusChange also writes the radius into the chosen operations: position 1 sets
  // 1.1.
  RadiusChange(TrackBarRadius(position));
}

void TOSelectionFeatureCore::ClearClick() {
  // The handles go before the operations they refer to. Apply is switched off because the rebuild
  // below already brings the output up to date with the empty list.
  FCore.ClearPendingPoints();
  FreeCurveTubes();
  Engine().ClearSelections();
  FControls.ApplyEnabled = false;
  FControls.RadiusEnabled = false;
  FControls.TrackBarEnabled = false;
  FControls.LengthEnabled = false;
  FControls.EffectEnabled = false;
  FControls.ClearEnabled = false;
  Changed();
  RebuildFeature();
  ToolbarButtonClick(std::nullopt);
}

void TOSelectionFeatureCore::SetApplyEnabled(bool value) {
  FControls.ApplyEnabled = value;
  Changed();
}

void TOSelectionFeatureCore::HideRimControls() {
  FControls.AutoVisible = FControls.SurfaceVisible = FControls.FlatnessVisible = false;
  Changed();
}

void TOSelectionFeatureCore::AfterApply() {
  // Sets up the handles of the lines still chosen again. Apply is switched off afterwards, since
  // the list has just been applied.
  ListBoxClick();
  FControls.ApplyEnabled = false;
  Changed();
}

// ---- Drawing

void TOSelectionFeatureCore::DrawHandleLines() {
  // Without lighting the lines keep their plain colour. Lighting is switched on again at the end
  // whatever it was before, so this expects to be called with it on.
  glDisable(GL_LIGHTING);
  for (const TssaSelectionPtr* op = FCore.InteractiveSelection().First; op; op = op->Next) {
    const auto* point = op->DataAs<TssaClosestSelection>();
    const TosffControlFigureRef* ref = point ? FigureRefOf(*point) : nullptr;
    if (!ref) continue;
    const TssaClosestSelection* partner = PartnerOf(point);
    // Lines start only at a circle's centre and at a square's corner B. The other handles link
    // back to their partners, and starting there as well would draw the same lines twice.
    if (dynamic_cast<const TosffControlCircleRef*>(ref) && ref->Handle == 0 && partner) {
      // The centre to its rim handle and on to the length handle.
      DrawLine3D(point->Point, partner->Point, Blue(), 1.0f);
      if (const TssaClosestSelection* length = PartnerOf(partner))
        DrawLine3D(point->Point, length->Point, Blue(), 1.0f);
    } else if (dynamic_cast<const TosffControlSquareRef*>(ref) && ref->Handle == 1 && partner) {
      DrawLine3D(point->Point, partner->Point, Blue(), 1.0f);
    }
  }
  glEnable(GL_LIGHTING);
}

void TOSelectionFeatureCore::Draw(bool transparent) {
  // The handle lines belong to the opaque pass only, so they are not drawn a second time in the
  // transparent one.
  FCore.DrawFigures(SelectedOperations(), transparent, [this, transparent] {
    if (!transparent) DrawHandleLines();
  });
}
