// The initial placement editor's three section windows: their creation and
// layout in the 3-D view, the sections of the component and of the scene
// they show, the drags in them, and the offer of the view's mouse events.

#include <QCheckBox>
#include <QTimer>
#include <algorithm>

#include "editing/OTransform2DViewsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/qt/OInitialPlacementFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Registry.h"
#include "view/ni2DWindowUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// Gives the editor front, side and top section pictures beside the 3-D view, in which the current
// component can be dragged. UpdateComponentSections cuts the selected component once in its own
// axes and keeps the result in FSections; Update2DViews then cuts the scene at the component's
// present matrix and adds copies of the kept sections, so it must run second. The form's mouse
// events reach the windows through TwoDMouseDown, TwoDMouseMove and TwoDMouseUp, and the windows'
// handlers pass them to Press2D and Move2D. TwoDRotating and TwoDMoving are shared by the three
// windows and say whether a drag is on.
WB_RESOURCESTRING(OInitialPlacementFeatureBaseFormUnit, rsInitialPlacementFrontView, "Front view");
WB_RESOURCESTRING(OInitialPlacementFeatureBaseFormUnit, rsInitialPlacementSideView, "Side view");
WB_RESOURCESTRING(OInitialPlacementFeatureBaseFormUnit, rsInitialPlacementTopView, "Top view");

namespace {

constexpr int32_t kInitial2DLeast = 160;
constexpr int32_t kInitial2DGap = 3;
// Blue sits in the high byte and red in the low byte, the reverse of the usual RGB order.
constexpr TColor kInitial2DBlue = 0xFF0000;
constexpr TColor kInitial2DRed = 0x0000FF;
constexpr float kInitial2DSketchSize = 10000;

// Null for a document that is not an assembly form, and for no document, so callers test the
// result.
TwyOpenGLWindowComponentA* Initial2DView(TAssemblyForm* document) {
  auto* assy = dynamic_cast<TAssyForm*>(document);
  return assy ? assy->GetView() : nullptr;
}

// A quarter of the view's smaller side, at least 160.
int32_t Initial2DSide(const TwyOpenGLWindowComponentA* view) {
  // A view of 1000 by 800 gives min(250, 200) = 200; one of 500 by 400 would give 100 and is
  // raised to 160. No view gives 0, which Create2DWindows takes as a provisional size.
  if (!view) return 0;
  return std::max(kInitial2DLeast, std::min(view->GetViewWidth() / 4, view->GetViewHeight() / 4));
}

// The border colour is the one thing that tells a component's sketch from the scene's.
// Update2DViews copies just the primitives out of the component's sketch, so the border of the
// finished picture is the scene's.
T2DViewSketchStyle Initial2DSketchStyle(TColor border) {
  T2DViewSketchStyle s;
  s.Border = border;
  s.BorderWidth = 1;
  s.GridSpacing = 2;
  s.GridColour = 0x60A0A0A0;
  s.ShowAxes = false;
  return s;
}

// The sections of Model by the plane (Point, Normal) mapped by the 2-D
// Transform (rows: the window's horizontal, vertical and depth axes).
void Initial2DAddSection(TSysSketch& sketch, TSysModel* model, const TVector3f& point, const TVector3f& normal,
                         const TMatrix4x4f& transform) {
  // A missing or empty model adds nothing, so callers may pass a model pointer without testing it.
  if (!model || model->Facets.Count == 0) return;
  T2DViewFrame frame;
  frame.Origin = point;
  frame.Normal = normal;
  // U, V and W are the rows of the transform's rotation part, so the section's plane coordinates
  // run along the window's axes.
  frame.U = {transform[0][0], transform[0][1], transform[0][2]};
  frame.V = {transform[1][0], transform[1][1], transform[1][2]};
  frame.W = {transform[2][0], transform[2][1], transform[2][2]};
  T2DSectionLineStyle line;
  line.Colour = model->Color;
  line.DrawLineWidth = 2;
  line.BandWidth = 0;
  line.AreaWidth = line.AreaHeight = kInitial2DSketchSize;
  line.ThinLine = true;
  line.OutlineOnly = false;
  line.CloseLoops = true;
  model->BuildVertexFacetLinks(true);
  // The sketch may already hold the sections of other models. Their number is noted so that the
  // shift below moves just what this call appends; otherwise an earlier model would be shifted
  // again with each later one.
  int32_t before = 0;
  for ([[maybe_unused]] T2DPrimitive* p : *sketch.SketchPrimitives) ++before;
  AddSectionPolylines(sketch, *model, frame, line);
  // The builder measures from the plane's point; the transform from its own
  // origin.
  const TVector2f shift{transform[0][3] + VectorDot3f(frame.U, point), transform[1][3] + VectorDot3f(frame.V, point)};
  // The shift is zero when the plane's point and the transform's origin project to the same spot,
  // as they do for UpdateComponentSections and Update2DViews. With the origin at zero and a point
  // lying 5 along U, the builder's coordinates would be 5 too small and the shift would be 5.
  if (shift.X == 0 && shift.Y == 0) return;
  int32_t k = 0;
  for (T2DPrimitive* p : *sketch.SketchPrimitives)
    if (k++ >= before) p->Translate(shift);
}

// The inverse of the frame with the axes H, V, D at O.
TMatrix4x4f Initial2DInverseFrame(const TVector3f& o, const TVector3f& h, const TVector3f& v, const TVector3f& d) {
  // The inverse of a rotation is its transpose, so the axes go in as rows and the origin comes off
  // through the dot products. This holds for unit axes at right angles. With O = (5, 0, 0) and H =
  // (-1, 0, 0) the last column gets 5, and the world point x = 5 maps to -5 + 5 = 0.
  TMatrix4x4f m = IdentityMatrix4x4f;
  const TVector3f rows[3] = {h, v, d};
  for (int r = 0; r < 3; ++r) {
    m[r][0] = rows[r].X;
    m[r][1] = rows[r].Y;
    m[r][2] = rows[r].Z;
    m[r][3] = -VectorDot3f(rows[r], o);
  }
  return m;
}

TVector3f Initial2DNeg(const TVector3f& v) { return {-v.X, -v.Y, -v.Z}; }

// The window's horizontal, vertical and depth axes for the axes X, Y, Z.
void Initial2DAxes(int32_t window, const TVector3f& x, const TVector3f& y, const TVector3f& z, TVector3f& h,
                   TVector3f& v, TVector3f& d) {
  // In each case depth is horizontal cross vertical, for instance -X cross Y = -Z in the front
  // window. Turning a single sign round would make the frame left-handed and mirror the picture.
  // The numbers follow the order of the captions in Create2DWindows.
  switch (window) {
    case 0:
      h = Initial2DNeg(x), v = y, d = Initial2DNeg(z);
      break;
    case 1:
      h = z, v = y, d = Initial2DNeg(x);
      break;
    default:
      h = Initial2DNeg(x), v = z, d = y;
      break;
  }
}

}  // namespace

// ---- Creation

void TOInitialPlacementFeatureBaseForm::Create2DWindows() {
  // Builds the windows without a view; Lay2DWindowsOut gives them one along with their final size
  // and place.
  const int32_t a = Initial2DSide(Initial2DView(FAssemblyForm));
  const TResourceString* captions[3] = {&rsInitialPlacementFrontView, &rsInitialPlacementSideView,
                                        &rsInitialPlacementTopView};
  for (int32_t w = 0; w < 3; ++w) {
    F2DModels[static_cast<size_t>(w)] = std::make_unique<TSysModel>();
    auto window = std::make_unique<Tni2DWindow>();
    // The window holds a bare pointer while F2DModels owns the model, so a model must not be
    // replaced while its window is in use.
    window->Model = F2DModels[static_cast<size_t>(w)].get();
    window->PanelColor = 0x60C0C0C0;
    window->SetCaption(LoadTranslatedResString(*captions[w]));
    window->MinWidth = 10;
    window->SetWidth(a);
    window->SetHeight(a);
    window->Cursor = TViewCursor::Default;
    window->MeasureEnabled = false;
    window->Scale = 0.8f;
    F2DWindows[static_cast<size_t>(w)] = std::move(window);
  }
  Tni2DWindow& front = View2D(0);
  Tni2DWindow& side = View2D(1);
  Tni2DWindow& top = View2D(2);
  // The handlers capture the form itself, so the windows must not outlive it. Each goes to a
  // method for its own window, because the point has to be converted with that window's scale and
  // position.
  front.OnMouseDown = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    return Form2DMouseDownFront(b, s, x, y);
  };
  side.OnMouseDown = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    return Form2DMouseDownSide(b, s, x, y);
  };
  top.OnMouseDown = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    return Form2DMouseDownTop(b, s, x, y);
  };
  // One release handler serves the three windows, since a release needs no position and just
  // clears the shared drag flags.
  for (auto& window : F2DWindows)
    window->OnMouseUp = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
      return Form2DMouseUpFront(b, s, x, y);
    };
  front.OnMouseMove = [this](TShiftState s, int32_t x, int32_t y) { return Form2DMouseMoveFront(s, x, y); };
  side.OnMouseMove = [this](TShiftState s, int32_t x, int32_t y) { return Form2DMouseMoveSide(s, x, y); };
  top.OnMouseMove = [this](TShiftState s, int32_t x, int32_t y) { return Form2DMouseMoveTop(s, x, y); };
}

bool TOInitialPlacementFeatureBaseForm::TwoDOn() const { return ChBox2DViewsEnabled->isChecked(); }

// ---- The box

void TOInitialPlacementFeatureBaseForm::Lay2DWindowsOut() {
  TwyOpenGLWindowComponentA* view = Initial2DView(FAssemblyForm);
  const int32_t width = view ? view->GetViewWidth() : 0;
  // The same rule as Initial2DSide, except that a missing view still gives 160 here.
  const int32_t s = std::max(kInitial2DLeast, std::min(width / 4, (view ? view->GetViewHeight() : 0) / 4));
  TOInitialPlacementFeature* f = Feature();
  auto* main = f ? dynamic_cast<THearingInstrumentMainElectronicsComponent*>(f->CurrentComponentItem()) : nullptr;
  // A module held in its initial plane only turns and slides in it: seen
  // from above is all there is.
  const bool locked = main && main->LockToInitialPlane;
  // The order of the loop matters: a stacked window reads the top and height of the one before it.
  // With a side of 200 the tops are 3, 206 and 409; for a locked module the top view takes the
  // first place at 3 and the other two stay hidden.
  for (int32_t w = 0; w < 3; ++w) {
    Tni2DWindow& window = View2D(w);
    window.View = view;
    // Hidden and without anchors until its box is complete; both are set again at the end of the
    // pass.
    window.Visible = false;
    window.Anchors = TAnchors{};
    if (w == 0)
      window.SetTop(kInitial2DGap);
    else if (w == 1 || !locked)
      window.SetTop(View2D(w - 1).Top + View2D(w - 1).Height + kInitial2DGap);
    else
      window.SetTop(kInitial2DGap);
    // In a view 1000 wide with a side of 200 the left edge is 1000 - 200 - 3 = 797, which leaves
    // the same gap at the right as between the windows.
    window.SetLeft(width - s - kInitial2DGap);
    window.SetWidth(s);
    window.SetHeight(s);
    window.RightMargin = kInitial2DGap;
    window.Anchors = TAnchors{akTop, akRight};
    window.Visible = w == 2 || !locked;
  }
}

void TOInitialPlacementFeatureBaseForm::ChBox2DViewsEnabledClick() {
  if (FAssemblyForm && TwoDOn()) {
    // The component's sections come first because Update2DViews copies them. Switching off skips
    // this block and leaves the old pictures standing, which does no harm as Draw2DWindows then
    // draws nothing.
    UpdateComponentSections();
    Lay2DWindowsOut();
    if (TOInitialPlacementFeature* f = Feature()) f->UpdateCurrentComponent();
    Update2DViews();
  }
  const std::string key = RegistryKey();
  // With an empty key the choice is not stored and holds for this form alone.
  if (!key.empty()) {
    TRegistry registry;
    if (registry.OpenKey(key, /*canCreate=*/true)) registry.WriteBool(k2DWindowsValue, TwoDOn());
  }
  Redraw();
}

// ---- Sections

std::unique_ptr<TSysSketch> TOInitialPlacementFeatureBaseForm::ComponentSectionSketch(const TVector3f& point,
                                                                                      const TVector3f& normal,
                                                                                      TSysModel* model,
                                                                                      const TMatrix4x4f& transform) {
  // A null model gives an empty sketch, not a null pointer; the caller owns the result.
  std::unique_ptr<TSysSketch> sketch = NewViewSketch(Initial2DSketchStyle(kInitial2DBlue));
  Initial2DAddSection(*sketch, model, point, normal, transform);
  return sketch;
}

std::unique_ptr<TSysSketch> TOInitialPlacementFeatureBaseForm::ViewSectionSketch(const TVector3f& point,
                                                                                 const TVector3f& normal,
                                                                                 const TMatrix4x4f& transform) {
  std::unique_ptr<TSysSketch> sketch = NewViewSketch(Initial2DSketchStyle(kInitial2DRed));
  TOInitialPlacementFeature* f = Feature();
  // Without a feature the caller still gets an empty sketch, so the result needs no null test.
  if (!f) return sketch;
  const int32_t selected = PaletteSelectedComponent();
  // The two lists are indexed together, so the loop stops at the shorter one.
  const int32_t count = std::min(f->GetComponents().Count(), static_cast<int32_t>(f->DisplayModels.size()));
  for (int32_t i = 0; i < count; ++i) {
    // The selected component is left out because Update2DViews adds its section from FSections;
    // cutting it here too would draw it twice. Components that do not float are passed over.
    if (i == selected || !dynamic_cast<TdovFloatingComponent*>(f->GetComponents().GetComponent(i))) continue;
    Initial2DAddSection(*sketch, f->DisplayModel(i), point, normal, transform);
  }
  if (TPModelFeature* inner = f->GetInnerShellLink())
    Initial2DAddSection(*sketch, inner->GetModel(), point, normal, transform);
  if (TSysModel* input = f->GetInputModel()) Initial2DAddSection(*sketch, input, point, normal, transform);
  return sketch;
}

void TOInitialPlacementFeatureBaseForm::UpdateComponentSections() {
  // Cleared before the tests, so that an early return leaves no section of a component selected
  // earlier and the windows show the scene alone.
  for (auto& s : FSections) s.reset();
  TOInitialPlacementFeature* f = Feature();
  const int32_t index = PaletteSelectedComponent();
  if (!TwoDOn() || !f || !f->GetInputModel() || index < 0 || index >= f->GetComponents().Count()) return;
  auto* floating = dynamic_cast<TdovFloatingComponent*>(f->GetComponents().GetComponent(index));
  if (!floating) return;
  // The module uncut by its plane; without a collision file of its own the
  // copy of its visual model the collision test uses.
  TSysModel* model = nullptr;
  if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(floating))
    model = main->GetUncutCollisionSysModel();
  if (!model) model = floating->GetCollisionSysModel();
  const TVector3f x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  // The component's top section lies a little above its origin, where a
  // flat bottom would give no section.
  const TVector3f points[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0.05f, 0}};
  const TVector3f normals[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  // Cut in the component's own axes, the sections stay valid while it moves. A point 3 along its X
  // axis lies at -3 horizontally in the front window, here and in the moving frame of
  // Update2DViews alike, so a drag needs no new cut of the component.
  for (int32_t w = 0; w < 3; ++w) {
    TVector3f h{}, v{}, d{};
    Initial2DAxes(w, x, y, z, h, v, d);
    FSections[static_cast<size_t>(w)] =
        ComponentSectionSketch(points[w], normals[w], model, Initial2DInverseFrame({0, 0, 0}, h, v, d));
  }
}

void TOInitialPlacementFeatureBaseForm::Update2DViews() {
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  TMatrix4x4f m{};
  f->GetCurrentMatrix(m);
  const TVector3f o{m[0][3], m[1][3], m[2][3]};
  // Subtracting the transformed origin leaves the turned axis without the translation. The axes
  // are not normalised, so the matrix must carry no scale; a factor of 2 would double the scene's
  // size in the picture.
  const TVector3f x = VectorSub3f(PointTransform4x4f({1, 0, 0}, m), o);
  const TVector3f y = VectorSub3f(PointTransform4x4f({0, 1, 0}, m), o);
  const TVector3f z = VectorCross3f(x, y);
  TSysModel* display = f->DisplayModel(PaletteSelectedComponent());
  for (int32_t w = 0; w < 3; ++w) {
    TVector3f h{}, v{}, d{};
    Initial2DAxes(w, x, y, z, h, v, d);
    TSysModel& model = View2DModel(w);
    // The previous picture goes first, as the sketch added below is a complete new one.
    model.Clear();
    std::unique_ptr<TSysSketch> sketch = ViewSectionSketch(o, d, Initial2DInverseFrame(o, h, v, d));
    if (TSysSketch* own = FSections[static_cast<size_t>(w)].get())
      for (T2DPrimitive* primitive : *own->SketchPrimitives) {
        // The cut was made in the collision model, so the colour is taken from the model the user
        // sees in the 3-D view. The primitives are cloned because FSections is used again at the
        // next move.
        if (display) primitive->Colour = display->Color;
        sketch->SketchPrimitives->Add(primitive->Clone());
      }
    // Ownership of the sketch passes to the window's model.
    model.Sketches->Add(sketch.release());
    model.RenderInvalid = 1;
  }
}

// ---- Drags

bool TOInitialPlacementFeatureBaseForm::Press2D(int32_t /*window*/, TMouseButton button, TShiftState shift,
                                                const TVector3f& point) {
  // A press during a drag is refused, so the start point and matrix of that drag stay as they
  // were. Shift or Ctrl chooses turning, no key sliding; one of the two flags is set, not both.
  if (button != mbLeft || TwoDRotating || TwoDMoving) return false;
  SetMoveMode(true);
  TwoDStartPoint = point;
  TwoDLastPoint = point;
  if (shift.Contains(ssShift) || shift.Contains(ssCtrl))
    TwoDRotating = true;
  else
    TwoDMoving = true;
  if (TOInitialPlacementFeature* f = Feature()) f->GetCurrentMatrix(TwoDStartMatrix);
  return true;
}

void TOInitialPlacementFeatureBaseForm::Move2D(int32_t window, const TVector3f& point) {
  if (!TwoDRotating && !TwoDMoving) return;
  // Stopping the timer here and starting it again at the end puts off its timeout for as long as
  // moves keep coming.
  EndTransformTimer->stop();
  // Worked out from the matrix at the press, not from the last placement, so rounding does not
  // build up over a long drag.
  const TMatrix4x4f next = DragIn2DView(static_cast<T2DView>(window), TwoDStartMatrix,
                                        TwoDRotating ? TwoDLastPoint : TwoDStartPoint, point, TwoDRotating);
  if (TOInitialPlacementFeature* f = Feature()) {
    PlaceCurrentAt(next);
    f->UpdateCurrentComponent();
  }
  if (TwoDOn()) Update2DViews();
  EndTransformTimer->start();
}

bool TOInitialPlacementFeatureBaseForm::Form2DMouseDownFront(TMouseButton button, TShiftState shift, int32_t x,
                                                             int32_t y) {
  // A press that ScreenToModel cannot convert is refused before Press2D changes the move mode or
  // the drag state.
  TVector3f p{};
  if (button != mbLeft || !View2D(0).ScreenToModel(x, y, p)) return false;
  return Press2D(0, button, shift, p);
}

bool TOInitialPlacementFeatureBaseForm::Form2DMouseDownSide(TMouseButton button, TShiftState shift, int32_t x,
                                                            int32_t y) {
  TVector3f p{};
  if (button != mbLeft || !View2D(1).ScreenToModel(x, y, p)) return false;
  return Press2D(1, button, shift, p);
}

bool TOInitialPlacementFeatureBaseForm::Form2DMouseDownTop(TMouseButton button, TShiftState shift, int32_t x,
                                                           int32_t y) {
  TVector3f p{};
  if (button != mbLeft || !View2D(2).ScreenToModel(x, y, p)) return false;
  return Press2D(2, button, shift, p);
}

bool TOInitialPlacementFeatureBaseForm::Form2DMouseUpFront(TMouseButton button, TShiftState /*shift*/, int32_t /*x*/,
                                                           int32_t /*y*/) {
  // False without a drag, so a release that belongs to something else is not swallowed. The timer
  // is left running and finishes the placement by itself.
  if (button != mbLeft || (!TwoDRotating && !TwoDMoving)) return false;
  TwoDRotating = false;
  TwoDMoving = false;
  return true;
}

bool TOInitialPlacementFeatureBaseForm::Form2DMouseMoveFront(TShiftState /*shift*/, int32_t x, int32_t y) {
  TVector3f p{};
  // The flags are tested first, so plain hovering costs no conversion. They do not record where
  // the drag began: the point is read in the axes of the window that receives the move.
  if ((!TwoDRotating && !TwoDMoving) || !View2D(0).ScreenToModel(x, y, p)) return false;
  Move2D(0, p);
  return true;
}

bool TOInitialPlacementFeatureBaseForm::Form2DMouseMoveSide(TShiftState /*shift*/, int32_t x, int32_t y) {
  TVector3f p{};
  if ((!TwoDRotating && !TwoDMoving) || !View2D(1).ScreenToModel(x, y, p)) return false;
  Move2D(1, p);
  return true;
}

bool TOInitialPlacementFeatureBaseForm::Form2DMouseMoveTop(TShiftState /*shift*/, int32_t x, int32_t y) {
  TVector3f p{};
  if ((!TwoDRotating && !TwoDMoving) || !View2D(2).ScreenToModel(x, y, p)) return false;
  Move2D(2, p);
  return true;
}

// ---- The 3-D view's events

bool TOInitialPlacementFeatureBaseForm::TwoDMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The first window that accepts the press ends the search, and true tells UserMouseDown to leave
  // the 3-D view's own picks alone.
  if (TwoDOn())
    for (int32_t w = 0; w < 3; ++w)
      if (View2D(w).MouseDown(button, shift, x, y)) {
        Redraw();
        return true;
      }
  return false;
}

bool TOInitialPlacementFeatureBaseForm::TwoDMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (TwoDOn())
    for (int32_t w = 0; w < 3; ++w)
      if (View2D(w).MouseMove(shift, x, y)) {
        Redraw();
        return true;
      }
  return false;
}

bool TOInitialPlacementFeatureBaseForm::TwoDMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (TwoDOn())
    for (int32_t w = 0; w < 3; ++w)
      if (View2D(w).MouseUp(button, shift, x, y)) {
        Redraw();
        return true;
      }
  // A left release in the view also ends a drag begun in a window.
  if (button == mbLeft && (TwoDRotating || TwoDMoving)) {
    TwoDRotating = false;
    TwoDMoving = false;
  }
  // False even when a drag was just ended, so UserMouseUp goes on with its own release work. The
  // flags are cleared outside the test of TwoDOn, which also covers windows switched off during a
  // drag.
  return false;
}

void TOInitialPlacementFeatureBaseForm::Draw2DWindows(int32_t mode) {
  if (!TwoDOn() || !FAssemblyForm) return;
  TwyOpenGLWindowComponentA* view = Initial2DView(FAssemblyForm);
  for (auto& w : F2DWindows) {
    // A window drawn before Lay2DWindowsOut has run gets its view here.
    if (!w->View) w->View = view;
    if (w->Visible && w->View) w->Draw(mode != 0);
  }
}
