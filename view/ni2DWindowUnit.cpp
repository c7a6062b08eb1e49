/*
 * Runs a small window floating inside an OpenGL view: it keeps a place there, shows a sketch model
 * through a camera and zoom of its own, and turns mouse input into resizing, moving, panning,
 * zooming, measuring and legend drags. Its edges and margins count in view pixels from the top
 * left, while OpenGL rows count from the bottom, so conversions subtract from ViewHeight. Work on
 * the content happens inside a TViewStateScope, which lends the view's camera and transform to the
 * window and puts them back. MouseDown picks a drag mode, MouseMove carries it out and MouseUp
 * ends it. The legend is laid out once and painted through an interface, for the screen as for the
 * metafile.
 */
#include "view/ni2DWindowUnit.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/math/ColorScaleUnit.h"
#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ImageHelpersUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "geometry/niLineSegmentGraphUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/files/MetafilePaintTarget.h"
#include "platform/FormatText.h"
#include "view/GLMeasureLabels.h"
#include "view/GLOverlayDrawing.h"
#include "view/drawing/RGBAImageUnitDraw.h"
#include "view/ibCamera.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr TColor kBlack = 0;
// The alpha byte at 255; it is or-ed onto a colour whose upper byte was masked off.
constexpr uint32_t kOpaque = 0xFF000000u;
// Depths of the window's parts: the body behind the legend, both in front
// of the scene.
constexpr float kBodyDepth = 0.002f;
constexpr float kLegendDepth = 0.001f;

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundInt(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

TVector3f Ni2DWindowToFloat(const TVector3d& v) {
  return MakeVector3f(static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z));
}

// The model point of a window position (row from the bottom) at a depth.
TVector3f WindowPoint(TwyOpenGLWindowComponentA& View, float X, float Y, float Depth) {
  TVector3d p;
  ScreenToWorld(MakeVector3f(X, Y, Depth), View, /*NoSetup=*/false, p);
  return Ni2DWindowToFloat(p);
}

// A filled box of window rows and columns (rows from the bottom) at a depth.
void FillWindowRect(TwyOpenGLWindowComponentA& View, float X0, float Y0, float X1, float Y1, float Depth,
                    uint32_t Rgba) {
  // Three corners are enough, since the fourth follows from the parallelogram.
  const TVector3f p00 = WindowPoint(View, X0, Y0, Depth);
  const TVector3f p10 = WindowPoint(View, X1, Y0, Depth);
  const TVector3f p01 = WindowPoint(View, X0, Y1, Depth);
  DrawParallelogram3D(p10, p01, p00, static_cast<TColor>(Rgba));
}

// An RGBA picture whose lower-left corner is window pixel (X, row Y from the
// bottom), whatever height the view reports while it is drawn.
void DrawImageAt(TwyOpenGLWindowComponentA& View, const TRGBAPixels& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                 float Depth, int32_t ClipWidth) {
  // A text that was never rendered has size 0 and an empty image, so callers need not test for it.
  if (W <= 0 || H <= 0) return;
  GLDrawRGBAImage(Image, X, View.GetViewHeight() - Y - H, H, W, View, Depth, 0, 0, ClipWidth, -1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Legend rows

int32_t T2DLegendGeometry::RowOf(float Value) const {
  // Zero lies Half rows below the bar's top and M at nine tenths of Half above zero; the last
  // tenth is left for values beyond M. With BarTop 460, Half 240 and M 2, value 0 gives row 220,
  // value 2 gives 436, and rows 436 to 460 are the zone above the maximum.
  return RoundInt(static_cast<double>(BarTop) - Half + static_cast<double>(Value) * 0.9 * Half / M);
}

// The inverse of RowOf apart from its rounding, so M must not be 0 and Half must not be 0. With
// the numbers above, row 328 gives 2 * 108 / 240 / 0.9 = 1.
float T2DLegendGeometry::ValueAtRow(float Row) const {
  return static_cast<float>(M * (static_cast<double>(Row) - BarTop + Half) / Half / 0.9);
}

// ---------------------------------------------------------------------------
// Life

Tni2DWindow::Tni2DWindow() : MeasureLine(std::make_unique<TSysSpline>()) {}

Tni2DWindow::~Tni2DWindow() = default;

// While the content's state is pushed, the view's fixed size is that of this window, so the size
// saved by the outermost push is answered instead. Without this, code running in a scope would
// place the window against its own size.
int32_t Tni2DWindow::ViewWidth() const {
  if (View == nullptr) return 0;
  return FPushDepth > 0 ? FPushedViewWidth : View->GetViewWidth();
}

int32_t Tni2DWindow::ViewHeight() const {
  if (View == nullptr) return 0;
  return FPushDepth > 0 ? FPushedViewHeight : View->GetViewHeight();
}

// ---------------------------------------------------------------------------
// Anchoring

int32_t Tni2DWindow::ClampWidth(int32_t W) const { return std::max(MinWidth, std::min(W, MaxWidth)); }

// The lower limits are applied last and win over MaxHeight. The height is at least TitleHeight, so
// the content's viewport cannot get a negative height.
int32_t Tni2DWindow::ClampHeight(int32_t H) const {
  return std::max(TitleHeight, std::max(MinHeight, std::min(H, MaxHeight)));
}

// Anchored to the right alone, the window keeps its right margin and moves its left edge;
// otherwise the left edge stays and the margin is computed anew. In a view 800 wide with
// RightMargin 100, setting 200 puts Left at 500 in the first case.
void Tni2DWindow::SetWidth(int32_t Value) {
  Width = ClampWidth(Value);
  if (View == nullptr) return;
  if (Anchors.Contains(akRight) && !Anchors.Contains(akLeft))
    Left = ViewWidth() - RightMargin - Width;
  else
    RightMargin = ViewWidth() - Left - Width;
}

void Tni2DWindow::SetHeight(int32_t Value) {
  Height = ClampHeight(Value);
  if (View == nullptr) return;
  if (Anchors.Contains(akBottom) && !Anchors.Contains(akTop))
    Top = ViewHeight() - BottomMargin - Height;
  else
    BottomMargin = ViewHeight() - Top - Height;
}

// With a right anchor the right margin stays and the width takes up the change, as far as
// ClampWidth allows; without one the window moves at its old width.
void Tni2DWindow::SetLeft(int32_t Value) {
  Left = Value;
  if (View == nullptr) return;
  if (Anchors.Contains(akRight))
    Width = ClampWidth(ViewWidth() - RightMargin - Left);
  else
    RightMargin = ViewWidth() - Left - Width;
}

void Tni2DWindow::SetTop(int32_t Value) {
  Top = Value;
  if (View == nullptr) return;
  if (Anchors.Contains(akBottom))
    Height = ClampHeight(ViewHeight() - BottomMargin - Top);
  else
    BottomMargin = ViewHeight() - Top - Height;
}

// Brings position, size and margins into agreement with the view's present size. On an unanchored
// far side the margin is the result; on an anchored one it is the input, and either the size (both
// sides anchored) or the position follows from it. Draw and ExportToMetafile call this first, so a
// resized view needs no notice of its own.
void Tni2DWindow::Realign() {
  if (View == nullptr) return;
  const int32_t vw = ViewWidth(), vh = ViewHeight();
  if (!Anchors.Contains(akRight))
    RightMargin = vw - Left - Width;
  else if (Anchors.Contains(akLeft))
    Width = ClampWidth(vw - RightMargin - Left - 1);
  else
    Left = vw - RightMargin - Width;
  if (!Anchors.Contains(akBottom))
    BottomMargin = vh - Top - Height;
  else if (Anchors.Contains(akTop))
    Height = ClampHeight(vh - BottomMargin - Top);
  else
    Top = vh - BottomMargin - Height;
}

// ---------------------------------------------------------------------------
// Texts

void Tni2DWindow::SetCaption(const std::string& Text) {
  // CaptionColor and CaptionCharset are read while the image is rendered here, so a later change
  // of either shows only after another SetCaption.
  Caption = Text;
  FCaptionImage.clear();
  FCaptionWidth = FCaptionHeight = 0;
  if (Text.empty()) {
    TitleHeight = 0;
    return;
  }
  TextToRGBAImage(Text, FCaptionImage, FCaptionWidth, FCaptionHeight, CaptionColor, 8, tsBold, CaptionCharset,
                  /*rightToLeft=*/false);
  // The title bar is the caption's height plus 6 pixels, so a 13-pixel text gives 19. An empty
  // caption gives 0, which removes the bar and with it the place to grab the window for moving.
  TitleHeight = FCaptionHeight + 6;
}

// Renders the text at once and keeps the image, so that painting does not have to render it again.
// Draw centres this one on the area loop.
void Tni2DWindow::SetInfoText(const std::string& Text) {
  FInfoText = Text;
  FInfoImage.clear();
  FInfoWidth = FInfoHeight = 0;
  if (!Text.empty())
    TextToRGBAImage(Text, FInfoImage, FInfoWidth, FInfoHeight, kBlack, 10, 0, 0, /*rightToLeft=*/false);
}

void Tni2DWindow::SetMeasureText(const std::string& Text) {
  FMeasureText = Text;
  FMeasureImage.clear();
  FMeasureWidth = FMeasureHeight = 0;
  if (!Text.empty())
    TextToRGBAImage(Text, FMeasureImage, FMeasureWidth, FMeasureHeight, kBlack, 10, 0, 0, /*rightToLeft=*/false);
}

// ---------------------------------------------------------------------------
// The content's view

Tni2DWindow::TViewStateScope::TViewStateScope(Tni2DWindow& Window) : FWindow(Window), FPushed(Window.View != nullptr) {
  // Whether to pop is decided by what was pushed: a window without a view pushes nothing, and the
  // destructor then leaves the depth alone.
  if (FPushed) FWindow.PushViewState();
}

Tni2DWindow::TViewStateScope::~TViewStateScope() {
  if (FPushed) FWindow.PopViewState();
}

void Tni2DWindow::PushViewState() {
  // A handler that converts pixels inside a pushed state pushes again: only
  // the outermost push saves and restores.
  if (FPushDepth++ > 0) return;
  TwyOpenGLWindowComponentA& v = *View;
  // The size has to be read before the fixed size is replaced below, because ViewWidth and
  // ViewHeight answer these values until the pop.
  FPushedViewWidth = v.GetViewWidth();
  FPushedViewHeight = v.GetViewHeight();
  FSavedFixedHeight = v.FixedViewHeight;
  FSavedFixedWidth = v.FixedViewWidth;
  // Copies are kept, since the view's own camera and transform objects are changed in place below.
  FSavedCamera.reset(v.Camera->Clone());
  FSavedTransform.reset(v.ObjectTransform->Clone());
  v.FixedViewHeight = Height;
  v.FixedViewWidth = Width;
  TObjectTransform& t = *v.ObjectTransform;
  // The identity quaternion: the content is not turned with the scene, which keeps its sketches in
  // the plane Z = 0 that PickPlane cuts.
  t.Rotation = {0, 0, 0, 1};
  t.Translation = MakeVector3f(TranslationX, TranslationY, TranslationZ);
  t.Scale = MakeVector3f(Scale, Scale, Scale);
  // On failure the matrices stay as they were, but the depth is already counted and the saved
  // values are in place, so the matching pop still restores the view.
  if (!v.MakeCurrent()) return;
  // OpenGL counts the viewport's bottom from the view's bottom: with a view height of 600, Top 100
  // and Height 300 it starts at row 200. The title's rows are taken off the top.
  glViewport(Left, FPushedViewHeight - Top - Height, Width, std::max(0, Height - TitleHeight));
  v.Camera->Aspect = Height > 0 ? static_cast<float>(Width) / static_cast<float>(Height) : 1.0f;
  // The field grows in proportion to the window's height: 400 pixels give 10.
  v.Camera->FieldOfView = static_cast<float>(Height) * 25.0f / 1000.0f;
  v.SetupViewMatrices();
}

void Tni2DWindow::PopViewState() {
  // An inner pop lowers the depth and leaves the rest to the outermost one; a pop without a push
  // does nothing.
  if (FPushDepth == 0 || --FPushDepth > 0) return;
  TwyOpenGLWindowComponentA& v = *View;
  v.FixedViewHeight = FSavedFixedHeight;
  v.FixedViewWidth = FSavedFixedWidth;
  if (FSavedCamera) v.Camera->Assign(*FSavedCamera);
  if (FSavedTransform) v.ObjectTransform->Assign(*FSavedTransform);
  FSavedCamera.reset();
  FSavedTransform.reset();
  if (!v.MakeCurrent()) return;
  // The fixed size was put back above, so the view answers its own size here again.
  glViewport(0, 0, v.GetViewWidth(), v.GetViewHeight());
  v.SetupViewMatrices();
}

// Cuts the ray through a view pixel with the plane Z = 0. The caller must hold a TViewStateScope,
// otherwise the ray belongs to the scene's camera. A ray parallel to the plane, or a cut not in
// front of the ray's origin, answers false and leaves P unchanged.
bool Tni2DWindow::PickPlane(float X, float RowFromBottom, TVector3f& P) {
  TVector3d origin, dir;
  View->GetPickRay(origin, dir, TVector3d{X, RowFromBottom, 0});
  double t = 0;
  if (!LinePlaneIntersectParam3d(origin, dir, TVector3d{0, 0, 0}, TVector3d{0, 0, 1}, t) || !(t > 0)) return false;
  P = Ni2DWindowToFloat(VectorAdd3d(origin, VectorScale3d(dir, t)));
  return true;
}

// X counts from the view's left edge but Y from this window's top, the same mixture that the mouse
// handlers receive. In a view 600 high with Top 100, Y 50 means row 450, which WindowToModel
// reaches with Y 150.
bool Tni2DWindow::ScreenToModel(int32_t X, int32_t Y, TVector3f& P) {
  if (View == nullptr) return false;
  TViewStateScope scope(*this);
  return PickPlane(static_cast<float>(X), static_cast<float>(ViewHeight() - Top - Y), P);
}

bool Tni2DWindow::WindowToModel(int32_t X, int32_t Y, TVector3f& P) {
  if (View == nullptr) return false;
  TViewStateScope scope(*this);
  return PickPlane(static_cast<float>(X), static_cast<float>(ViewHeight() - Y), P);
}

// Takes a row from the view's bottom, as the legend's geometry uses them.
bool Tni2DWindow::GLWindowToModel(int32_t X, int32_t Y, TVector3f& P) {
  if (View == nullptr) return false;
  TViewStateScope scope(*this);
  return PickPlane(static_cast<float>(X), static_cast<float>(Y), P);
}

// The counterpart of ScreenToModel: X from the view's left, Y from this window's top. Compare the
// result with a mouse position only after subtracting Top from its Y.
TVector2f Tni2DWindow::ModelToWindow(const TVector3f& P) {
  if (View == nullptr) return {0, 0};
  TViewStateScope scope(*this);
  TVector3f s;
  WorldToScreen(P, *View, s);
  return {s.X, static_cast<float>(ViewHeight() - Top) - s.Y};
}

// ---------------------------------------------------------------------------
// Hit tests

int32_t Tni2DWindow::HitTestEdges(int32_t X, int32_t Y) const {
  if (!(Top - 3 < Y && Y < Top + Height + 3 && Left - 3 < X && X < Left + Width + 3)) return 0;
  int32_t bits = 0;
  if (std::abs(Y - Top) < 3) bits |= 1;
  if (std::abs(Y - (Top + Height)) < 3) bits |= 4;
  if (std::abs(X - Left) < 3) bits |= 8;
  if (std::abs(X - (Left + Width)) < 3) bits |= 2;
  return bits;
}

bool Tni2DWindow::ContainsPoint(int32_t X, int32_t Y) const {
  return Left <= X && X < Left + Width && Top <= Y && Y < Top + Height;
}

// The strip is the rightmost 100 pixels, which begins at the bar's own left edge and takes in the
// tick labels.
bool Tni2DWindow::HitScaleBar(int32_t X, int32_t Y) const {
  return Top + ScaleTopMargin <= Y && Y <= Top + Height - ScaleBottomMargin && Left + Width - 100 <= X &&
         X <= Left + Width;
}

// ---------------------------------------------------------------------------
// Measure and area

int32_t Tni2DWindow::MeasurePointCount() const { return MeasureLine->PointCount; }

// An index without a point answers the origin, so callers check MeasurePointCount first.
TVector3f Tni2DWindow::MeasurePoint(int32_t Index) const {
  int32_t i = 0;
  for (const TSysVertex* v : MeasureLine->Points())
    if (i++ == Index) return v->Position();
  return {0, 0, 0};
}

void Tni2DWindow::SetMeasurePoint(int32_t Index, const TVector3f& P) {
  int32_t i = 0;
  for (TSysVertex* v : MeasureLine->Points())
    if (i++ == Index) {
      v->X = P.X;
      v->Y = P.Y;
      v->Z = P.Z;
      return;
    }
}

// The distance in model units is multiplied by MeasureScale for display. With fewer than two
// points the label is left as it is.
void Tni2DWindow::UpdateMeasureLabel() {
  if (MeasurePointCount() != 2) return;
  const float d = VectorDistance3f(MeasurePoint(0), MeasurePoint(1)) * MeasureScale;
  SetMeasureText(Format("%2.2f mm", {d}));
}

void Tni2DWindow::ClearMeasure() {
  MeasureLine->Clear();
  // A remaining grabbed index would keep MouseDown from starting another measurement, and a
  // remaining drag mode would have MouseMove go on with the old one.
  FMeasureGrabbed = -1;
  FDrag.Exclude(dmMeasure);
  SetMeasureText("");
}

void Tni2DWindow::SnapMeasureToModel() {
  if (Model == nullptr) return;
  // Points to be removed are gathered first, because deleting a vertex inside the loop would
  // change the list being walked.
  std::vector<TSysVertex*> far;
  for (TSysVertex* v : MeasureLine->Points()) {
    float d = 0;
    TVector3f q;
    ClosestSketchPointDist(*Model->Sketches, v->Position(), d, q);
    // Points more than 100 model units from the nearest sketch line are dropped. This also drops
    // them when there is no line at all, as the distance is then reported as 10000.
    if (d > 100) {
      far.push_back(v);
      continue;
    }
    v->X = q.X;
    v->Y = q.Y;
    v->Z = 0;
  }
  for (TSysVertex* v : far) MeasureLine->DeleteVertex(v);
  // If one of two points was dropped, the old distance no longer means anything and its label
  // goes.
  if (MeasurePointCount() == 2)
    UpdateMeasureLabel();
  else
    SetMeasureText("");
}

void Tni2DWindow::ClearArea() {
  AreaModel.reset();
  FArea = 0;
  SetInfoText("");
}

// Collects the sketches' segments once, so that UpdateArea need not do so on each mouse move. It
// has to be called again after the sketches, the model or AreaEnabled change; without a model or
// with areas off, no graph remains and UpdateArea finds nothing.
void Tni2DWindow::BuildAreaGraph() {
  ClearArea();
  FAreaGraph.reset();
  if (Model == nullptr || !AreaEnabled) return;
  FAreaGraph = std::make_unique<TniLineSegmentGraph>();
  FAreaGraph->AddSketchList(*Model->Sketches);
}

void Tni2DWindow::UpdateArea(const TVector3f& P) {
  ClearArea();
  if (!FAreaGraph) return;
  TniLineSegmentGraph graph;
  // Works on a copy, because the measure line is added as one more edge. It can thus cut an area
  // in two, without staying in the stored graph once it moves.
  graph.Assign(*FAreaGraph);
  if (MeasurePointCount() == 2) graph.AddSegment(MeasurePoint(0), MeasurePoint(1));
  float area = 0;
  std::unique_ptr<TSysSpline> loop = graph.EnclosingLoop(FlattenToXY(P), area, /*SkipInsideTest=*/false);
  if (!loop) return;
  AreaModel = std::make_unique<TSysModel>();
  // The model's spline list takes the loop over; the model itself lives until the next ClearArea.
  AreaModel->Splines->Add(loop.release());
  FArea = area;
  SetInfoText(Format("%5.1f mm\xC2\xB2", {area}));
}

// ---------------------------------------------------------------------------
// State

TColor Tni2DWindow::GetScaleColor(uint8_t ScaleType, float Fraction, float Max, float Tolerance, float Value) {
  // No bands means a continuous scale; otherwise the value gets the colour of its step.
  if (ColorScale_Bands <= 0)
    return static_cast<TColor>(
        ColorScaleContinuous(ScaleType, MakeRGB(79, 0, 0), MakeRGB(63, 0, 95), Value, Tolerance, Max, Fraction));
  return static_cast<TColor>(
      ColorScaleStepped(ColorScale_Bands, AboveColor, BelowColor, ScaleType, ToleranceColor, Value, Tolerance, Max));
}

// Fills the caller's record and hands the same pointer back; null is passed through.
TFeatureFormState2D* Tni2DWindow::GetState(TFeatureFormState2D* State) {
  if (State != nullptr) {
    State->ColorScale_Legal = ColorScale_Legal;
    State->ColorScale_Max = ColorScale_Max;
    State->ColorScale_Bands = ColorScale_Bands;
    State->Scale = Scale;
    State->TranslationX = TranslationX;
    State->TranslationY = TranslationY;
    State->TranslationZ = TranslationZ;
  }
  return State;
}

// Sets the fields directly: no callback runs and no repaint is asked for here.
void Tni2DWindow::SetState(const TFeatureFormState2D* State) {
  if (State == nullptr) return;
  ColorScale_Legal = State->ColorScale_Legal;
  ColorScale_Max = State->ColorScale_Max;
  ColorScale_Bands = State->ColorScale_Bands;
  Scale = State->Scale;
  TranslationX = State->TranslationX;
  TranslationY = State->TranslationY;
  TranslationZ = State->TranslationZ;
}

// ---------------------------------------------------------------------------
// Legend

T2DLegendGeometry Tni2DWindow::LegendGeometry() const {
  T2DLegendGeometry g;
  // The floor of 0.001 keeps RowOf from dividing by zero, and the legal limit is held at or below
  // the maximum so that the zones stay in order.
  g.M = std::max(ColorScale_Max, 0.001f);
  g.L = std::min(g.M, ColorScale_Legal);
  g.BarX = Left + Width - 100;
  // A row from the view's bottom. With a view height of 600, Top 100, Height 300, both margins 20
  // and a title of 20, BarTop is 460 and BarHeight 240, so the bar ends at row 220.
  g.BarTop = ViewHeight() - (Top + ScaleTopMargin + TitleHeight);
  g.BarHeight = Height - ScaleTopMargin - TitleHeight - ScaleBottomMargin;
  // A two-sided bar has its zero in the middle, a one-sided bar at its bottom.
  g.Half = TwoSidedScale ? static_cast<float>(g.BarHeight) / 2 : static_cast<float>(g.BarHeight);
  g.Drawn = g.BarHeight >= 1 && Width >= 100;
  return g;
}

// The legend's parts in window positions (rows from the view's bottom);
// the view draws them with OpenGL, the export paints them on its canvas.
struct Tni2DWindow::TLegendPainter {
  virtual ~TLegendPainter() = default;
  // The bar's outline comes last on a canvas, which paints over it.
  virtual bool OutlineLast() const = 0;
  // Y0 is the lower row and Y1 the upper one, since rows count upwards.
  virtual void Outline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) = 0;
  // The rows from Y0 up to Y1 (Y1 not included).
  virtual void Zone(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TColor Colour) = 0;
  virtual void Tick(int32_t X0, int32_t X1, int32_t Y, const std::string& Text) = 0;
};

// Paints from zero outwards: the legal zone, the steps or shades up to the maximum, then the zone
// beyond it; a two-sided bar repeats this downwards. Neighbouring zones share the same RowOf
// result as their border, so rounding leaves no gap between them.
void Tni2DWindow::PaintLegend(TLegendPainter& P) {
  const T2DLegendGeometry g = LegendGeometry();
  if (!g.Drawn) return;
  const float m = g.M, l = g.L;
  const int32_t x0 = g.BarX, x1 = g.BarX + 20;
  const int32_t top = g.BarTop, bottom = g.BarTop - g.BarHeight;
  auto colour = [&](float v) { return GetScaleColor(0, 0.3f, m, l, v); };
  if (!P.OutlineLast()) P.Outline(x0, bottom, x1, top);
  P.Zone(x0, g.RowOf(0), x1, g.RowOf(l), colour(0));
  if (TwoSidedScale) P.Zone(x0, g.RowOf(-l), x1, g.RowOf(0), colour(0));
  if (ColorScale_Bands > 0) {
    for (int32_t i = 0; i < ColorScale_Bands; ++i) {
      const float lo = BandLimit(i, ColorScale_Bands, l, m), hi = BandLimit(i + 1, ColorScale_Bands, l, m);
      // A band takes the colour of its middle value, which keeps clear of the limits where two
      // colours meet.
      P.Zone(x0, g.RowOf(lo), x1, g.RowOf(hi), colour((lo + hi) / 2));
      if (TwoSidedScale) P.Zone(x0, g.RowOf(-hi), x1, g.RowOf(-lo), colour(-(lo + hi) / 2));
    }
  } else {
    // One zone per pixel row, coloured by the row's edge nearer to zero. The loop below passes r +
    // 1 for the same reason, so both halves mirror each other.
    for (int32_t r = g.RowOf(l); r < g.RowOf(m); ++r)
      P.Zone(x0, r, x1, r + 1, colour(g.ValueAtRow(static_cast<float>(r))));
    if (TwoSidedScale)
      for (int32_t r = g.RowOf(-l) - 1; r >= g.RowOf(-m); --r)
        P.Zone(x0, r, x1, r + 1, colour(g.ValueAtRow(static_cast<float>(r + 1))));
  }
  // Any value above the maximum will do for this colour; m + 1 is one.
  P.Zone(x0, g.RowOf(m), x1, top, colour(m + 1));
  if (TwoSidedScale) P.Zone(x0, bottom, x1, g.RowOf(-m), colour(-(m + 1)));
  int32_t n = 5;
  // The bar's end stands for m / 0.9, not m, so the ticks are spread over its full length: a
  // maximum of 1.8 gives 2.
  const double step = NiceScaleStep(n, m / 0.9);
  for (int32_t u = 0; u < n; ++u) {
    const auto v = static_cast<float>(u * step);
    P.Tick(x1, x1 + 6, g.RowOf(v), Format("%2.2f mm", {v}));
    // The zero tick serves both halves.
    if (TwoSidedScale && u > 0) P.Tick(x1, x1 + 6, g.RowOf(-v), Format("%2.2f mm", {-v}));
  }
  if (P.OutlineLast()) P.Outline(x0, bottom, x1, top);
}

void Tni2DWindow::DrawColorScale() {
  if (View == nullptr) return;
  struct TGL : TLegendPainter {
    explicit TGL(TwyOpenGLWindowComponentA& V) : View(V) {}
    bool OutlineLast() const override { return false; }
    void Outline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) override {
      // Just outside the zones, which would cover it.
      const float l = static_cast<float>(X0) - 0.5f, r = static_cast<float>(X1) + 0.5f;
      const float b = static_cast<float>(Y0) - 0.5f, t = static_cast<float>(Y1) + 0.5f;
      GLDrawWindowLine({l, b}, {r, b}, kBlack, 1, View);
      GLDrawWindowLine({r, b}, {r, t}, kBlack, 1, View);
      GLDrawWindowLine({r, t}, {l, t}, kBlack, 1, View);
      GLDrawWindowLine({l, t}, {l, b}, kBlack, 1, View);
    }
    void Zone(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TColor Colour) override {
      // Zones without rows are usual, for instance between the legal limit and the maximum when
      // both are equal.
      if (Y1 <= Y0) return;
      // The nearest sliver of the depth buffer puts the legend before the scene; the range set
      // afterwards leaves that sliver free.
      glDepthRange(0, 0.0001);
      FillWindowRect(View, static_cast<float>(X0), static_cast<float>(Y0), static_cast<float>(X1),
                     static_cast<float>(Y1), kLegendDepth, (Colour & 0xFFFFFFu) | kOpaque);
      glDepthRange(0.0001, 1);
    }
    void Tick(int32_t X0, int32_t X1, int32_t Y, const std::string& Text) override {
      // The middle of the pixel row.
      const float y = static_cast<float>(Y) + 0.5f;
      const TVector3f a = WindowPoint(View, static_cast<float>(X0), y, kLegendDepth);
      const TVector3f b = WindowPoint(View, static_cast<float>(X1), y, kLegendDepth);
      glDepthRange(0, 0.0001);
      GLDrawMeasureLabel(a, b, Text.c_str(), kBlack, kBlack, 1, View, 2, /*AsImage=*/true);
      glDepthRange(0.0001, 1);
    }
    TwyOpenGLWindowComponentA& View;
  } painter(*View);
  // The zones are flat colours, which a texture or lighting left on by earlier drawing would
  // change, and culling could drop them by their winding.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  PaintLegend(painter);
}

// Origin is the model point at the canvas's upper-left corner, and Scale is canvas units per model
// unit; this parameter hides the window's own Scale.
void Tni2DWindow::PaintColorScale(TPaintTarget& Canvas, const TVector3f& Origin, float Scale) {
  struct TCanvas : TLegendPainter {
    TCanvas(Tni2DWindow& W, TPaintTarget& C, const TVector3f& O, float S) : Window(W), Canvas(C), Origin(O), Scale(S) {}
    bool OutlineLast() const override { return true; }
    TPaintPoint Map(int32_t X, int32_t Y) {
      TVector3f p{0, 0, 0};
      Window.GLWindowToModel(X, Y, p);
      // Y changes sign, because model Y grows upwards and canvas Y downwards.
      return {RoundInt((p.X - Origin.X) * Scale), -RoundInt(Scale * (p.Y - Origin.Y))};
    }
    void Outline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) override {
      const TPaintPoint a = Map(X0, Y1), b = Map(X1, Y0);
      Canvas.SetPen(kBlack, 1);
      // Without a brush the outline leaves the zones it is painted over visible.
      Canvas.ClearBrush();
      Canvas.Rectangle(a.X, a.Y, b.X, b.Y);
    }
    void Zone(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TColor Colour) override {
      if (Y1 <= Y0) return;
      const TPaintPoint a = Map(X0, Y1), b = Map(X1, Y0);
      // The pen has the zone's own colour, so no border shows between neighbouring shades.
      Canvas.SetPen(Colour & 0xFFFFFFu, 1);
      Canvas.SetBrush(Colour & 0xFFFFFFu);
      Canvas.Rectangle(a.X, a.Y, b.X, b.Y);
    }
    void Tick(int32_t X0, int32_t X1, int32_t Y, const std::string& Text) override {
      TVector3f a{0, 0, 0}, b{0, 0, 0};
      Window.GLWindowToModel(X0, Y, a);
      Window.GLWindowToModel(X1, Y, b);
      // The text height is 2.5 percent of the canvas: 250 on a canvas 10000 high.
      CanvasDrawMeasureLabel(Canvas, a, b, Text, Origin, Scale, 1, RoundInt(Canvas.Height() * 0.025), 2);
    }
    Tni2DWindow& Window;
    TPaintTarget& Canvas;
    TVector3f Origin;
    float Scale;
  } painter(*this, Canvas, Origin, Scale);
  if (View == nullptr) return;
  // Held around the whole legend, so that the push inside each conversion is a nested one and does
  // not save and restore the view again.
  TViewStateScope scope(*this);
  PaintLegend(painter);
}

// The value under a mouse row, counted from the view's top. With a view height of 600, Top 100,
// Height 300, both margins 20, a one-sided bar and a maximum of 1.8, h is 260 and t 480; Y 250
// gives r 350 and 1.8 * 130 / 0.9 / 260 = 1.
float Tni2DWindow::ScaleValueAtY(int32_t Y) const {
  const int32_t bar = Height - ScaleTopMargin - ScaleBottomMargin;
  const double h = TwoSidedScale ? bar / 2.0 : bar;
  if (!(h > 0)) return 0;
  const int32_t vh = ViewHeight();
  const double t = vh - ScaleTopMargin - Top, r = vh - Y;
  return static_cast<float>(ColorScale_Max * (h - t + r) / 0.9 / h);
}

// Finds the maximum that brings the grabbed value V0 under the mouse row, by solving the formula
// of ScaleValueAtY for the maximum. Going on from its example, V0 1 dragged to Y 185 gives r 415,
// a divisor of 195 and 1 * 260 * 0.9 / 195 = 1.2. At the row where the value was grabbed the
// maximum stays the same.
float Tni2DWindow::DraggedScaleMax(int32_t Y, float V0) const {
  const int32_t bar = Height - ScaleTopMargin - ScaleBottomMargin;
  const double h = TwoSidedScale ? bar / 2.0 : bar;
  // A bar of no height has no rows to drag along.
  if (!(h > 0)) return ColorScale_Max;
  const int32_t vh = ViewHeight();
  const double t = vh - ScaleTopMargin - Top;
  // Stops one row above the bar's bottom, which keeps the divisor of a one-sided bar at 1 or more.
  const double r = std::max<double>(vh - Y, t - bar + 1);
  const double divisor = h - t + r;
  double m = 0;
  if (divisor == 0) {
    // The middle row of a two-sided bar: the quotient is infinite with the
    // grabbed value's sign; with nothing grabbed there is nothing to scale.
    if (V0 == 0) return ColorScale_Max;
    m = V0 > 0 ? 10000.0 : 0.01;
  } else {
    m = V0 * h * 0.9 / divisor;
  }
  // Dragging past zero to the other half makes the quotient negative, which ends at 0.01 here. The
  // legal limit is applied last and so wins over both bounds.
  m = std::max(std::min(m, 10000.0), 0.01);
  if (m < ColorScale_Legal) m = ColorScale_Legal;
  return static_cast<float>(m);
}

// ---------------------------------------------------------------------------
// Drawing

void Tni2DWindow::Draw(bool TransparentPass) {
  if (!Visible || View == nullptr) return;
  Realign();
  TwyOpenGLWindowComponentA& v = *View;
  const int32_t vh = ViewHeight();
  const auto left = static_cast<float>(Left), right = static_cast<float>(Left + Width);
  const auto top = static_cast<float>(vh - Top), bottom = static_cast<float>(vh - Top - Height);
  const auto titleBottom = static_cast<float>(vh - Top - TitleHeight);
  if (TransparentPass) {
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The translucent body must not write depth, or it would hide what is drawn behind it later.
    glDepthMask(GL_FALSE);
    // Body and title meet at titleBottom without overlapping, as blending twice would darken the
    // strip.
    FillWindowRect(v, left, bottom, right, titleBottom, kBodyDepth, PanelColor);
    if (TitleHeight > 0) {
      glEnable(GL_BLEND);
      FillWindowRect(v, left, titleBottom, right, top, kBodyDepth, TitleColor);
      const auto col = static_cast<int32_t>(std::floor(Left + TitleHeight / 2.0));
      // Centres the caption in the title bar: a title of 19 and a text of 13 put it 3 pixels below
      // Top. It is indented by half the title's height, and the clip width cuts a long caption
      // near the right edge.
      const auto row = static_cast<int32_t>(std::floor(Top + TitleHeight / 2.0 - FCaptionHeight / 2.0));
      DrawImageAt(v, FCaptionImage, FCaptionWidth, FCaptionHeight, col, vh - row - FCaptionHeight, kBodyDepth,
                  static_cast<int32_t>(Width - TitleHeight / 2.0 + 1));
    }
    if (ShowColorScale) DrawColorScale();
    glDepthMask(GL_TRUE);
  } else {
    // The outline on the edge pixels.
    const float l = left + 0.5f, r = right - 0.5f, t = top - 0.5f, b = bottom + 0.5f;
    GLDrawWindowLine({l, t}, {r, t}, kBlack, 1, v);
    GLDrawWindowLine({r, t}, {r, b}, kBlack, 1, v);
    GLDrawWindowLine({r, b}, {l, b}, kBlack, 1, v);
    GLDrawWindowLine({l, b}, {l, t}, kBlack, 1, v);
  }
  // Without a model the frame is still drawn, but OnDraw is not called.
  if (Model == nullptr) return;
  // The content lies in front of the scene and of the window's body.
  auto front = [] { glDepthRange(0, 0.0001); };
  // Set again after each drawing call, since a handler or helper may leave another range behind,
  // as DrawColorScale does.
  front();
  {
    TViewStateScope scope(*this);
    if (OnDraw) OnDraw();
    front();
    if (!TransparentPass) {
      for (int32_t i = 0; i < MeasurePointCount(); ++i) {
        GLDrawPointMarker(MeasurePoint(i), 4, static_cast<TColor>(0xFF0000FFu), v);
        front();
      }
    } else if (MeasurePointCount() == 2) {
      // The label is to stay readable where content lies at the same place, so depth is not
      // tested.
      glDisable(GL_DEPTH_TEST);
      GLDrawMeasureSegment(MeasurePoint(0), MeasurePoint(1), FMeasureImage, FMeasureWidth, FMeasureHeight, v);
      glEnable(GL_DEPTH_TEST);
      front();
    }
    DrawSysModel(Model, MakeVector3f(0, 0, -1), TransparentPass ? 1 : 0, /*Wireframe=*/false, 1, nullptr,
                 /*Lighting=*/false, 1);
    front();
    if (AreaModel && AreaModel->Splines->SplineCount > 0) {
      const TSysSpline& loop = *AreaModel->Splines->FirstSpline;
      if (TransparentPass) {
        TVector3f c, s;
        loop.GetCenter(c);
        // The loop's centre is projected while the content's state is pushed, then half the
        // image's size is taken off: a centre at column 200 and an image 60 wide start it at 170.
        WorldToScreen(c, v, s);
        glDisable(GL_DEPTH_TEST);
        DrawImageAt(v, FInfoImage, FInfoWidth, FInfoHeight, RoundInt(s.X - FInfoWidth / 2.0),
                    RoundInt(s.Y - FInfoHeight / 2.0), 0.0001f, -1);
        glEnable(GL_DEPTH_TEST);
      } else {
        GLFillSplinePolygon(loop, 0xFF80E0FFu);
      }
      front();
    }
  }
  // Leaves the front sliver free for overlays instead of going back to the full range.
  glDepthRange(0.0001, 1);
}

// ---------------------------------------------------------------------------
// Input

void Tni2DWindow::SetViewCursor(TViewCursor C) {
  View->SetCursor(C);
  FCursorChanged = true;
}

// Tries the parts in order: edges, title, legend, then the content; the first that takes the press
// keeps it from the rest. The answer tells the caller whether the press was used, and OnMouseDown
// sees what none of them took.
bool Tni2DWindow::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (!Visible || View == nullptr) return false;
  bool used = false;
  if (Shift.Contains(ssLeft)) {
    if (Resizable) {
      const int32_t edges = HitTestEdges(X, Y);
      if (edges & 1) FDrag.Include(dmTop);
      if (edges & 2) FDrag.Include(dmRight);
      if (edges & 4) FDrag.Include(dmBottom);
      if (edges & 8) FDrag.Include(dmLeft);
    }
    if (FDrag.Empty() && Movable && Top < Y && Y < Top + TitleHeight && Left < X && X < Left + Width) {
      FDrag.Include(dmMove);
      // The grip inside the window, kept so that the window does not jump to the mouse when moving
      // starts.
      FGrabRow = Y - Top;
      FGrabColumn = X - Left;
    }
    if (FDrag.Empty() && ShowColorScale && HitScaleBar(X, Y)) {
      FDrag.Include(dmLegend);
      // The value is kept, not the row, so the same value follows the mouse through the whole
      // drag.
      FGrabbedValue = ScaleValueAtY(Y);
      SetViewCursor(TViewCursor::VSplit);
    }
  }
  used = !FDrag.Empty();
  if (!used && ContainsPoint(X, Y)) {
    if (Shift.Contains(ssRight)) {
      if (Shift.Contains(ssShift)) {
        FDrag.Include(dmZoom);
      } else {
        FDrag.Include(dmPan);
        SetViewCursor(TViewCursor::SizeAll);
      }
      used = true;
    } else if (Shift.Contains(ssLeft) && MeasureEnabled && FMeasureGrabbed < 0 && Model != nullptr) {
      // In the coordinates of ModelToWindow, so that distances to points can be taken in pixels.
      const TVector2f mouse{static_cast<float>(X), static_cast<float>(Y - Top)};
      bool touched = false;
      if (MeasurePointCount() == 2) {
        // With two points set, a press grabs the nearer one if it is less than 10 pixels away.
        float best = 10;
        for (int32_t i = 0; i < 2; ++i) {
          const float d = VectorDistance2f(ModelToWindow(MeasurePoint(i)), mouse);
          if (d < best) {
            best = d;
            FMeasureGrabbed = i;
          }
        }
        if (FMeasureGrabbed >= 0) {
          FDrag.Include(dmMeasure);
          touched = true;
        }
      } else {
        TVector3f p, q;
        float d = 0;
        if (WindowToModel(X, Y, p)) {
          ClosestSketchPointDist(*Model->Sketches, p, d, q);
          // 10000 says there is no sketch line to snap to.
          if (d < 10000 && VectorDistance2f(ModelToWindow(q), mouse) < 10) {
            MeasureLine->AddPoint(q);
            touched = true;
          }
        }
      }
      if (touched && MeasurePointCount() == 2) UpdateMeasureLabel();
      // A press away from the points and lines stays unused and goes on to the handler.
      used = touched;
    }
    if (!used && OnMouseDown) {
      TViewStateScope scope(*this);
      used = OnMouseDown(Button, Shift, X, Y - Top);
    }
  }
  // Kept even for unused presses: panning and zooming work from the difference to this position.
  FLastX = X;
  FLastY = Y;
  return used;
}

bool Tni2DWindow::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (!Visible || View == nullptr) return false;
  const int32_t vw = ViewWidth(), vh = ViewHeight();
  // The frame follows a position held inside the view, so a grabbed edge or title cannot be pulled
  // out of reach. The legend and the content use the unclamped position.
  const int32_t x = std::clamp(X, 0, std::max(0, vw - 1));
  const int32_t y = std::clamp(Y, 1, std::max(1, vh));
  bool used = false;

  const int32_t edges = Resizable ? HitTestEdges(X, Y) : 0;
  if (edges != 0) {
    // Bits 9 and 6 are the corners on the falling diagonal, 3 and 12 those on the rising one.
    const bool nwse = ((edges & 1) && (edges & 8)) || ((edges & 4) && (edges & 2));
    const bool nesw = ((edges & 1) && (edges & 2)) || ((edges & 4) && (edges & 8));
    SetViewCursor(nwse                     ? TViewCursor::SizeNWSE
                  : nesw                   ? TViewCursor::SizeNESW
                  : (edges & (2 | 8)) != 0 ? TViewCursor::SizeWE
                                           : TViewCursor::SizeNS);
  } else if (FDrag.Contains(dmPan)) {
    SetViewCursor(TViewCursor::SizeAll);
  } else if (FDrag.Contains(dmLegend)) {
    SetViewCursor(TViewCursor::VSplit);
  } else if (ContainsPoint(X, Y)) {
    SetViewCursor(Cursor);
  } else if (FCursorChanged) {
    View->SetCursor(TViewCursor::Default);
    FCursorChanged = false;
  }

  const bool edgeDrag =
      FDrag.Contains(dmLeft) || FDrag.Contains(dmTop) || FDrag.Contains(dmRight) || FDrag.Contains(dmBottom);
  if (FDrag.Contains(dmLeft)) {
    // The size is clamped first and the position then follows from the fixed margin, so the right
    // edge holds still at the limits. In a view 800 wide, Left 100, Width 200 and RightMargin 500
    // with the mouse at 80 give Width 220 and Left 80.
    Width = ClampWidth(Width + Left - x);
    Left = vw - Width - RightMargin;
  }
  if (FDrag.Contains(dmTop)) {
    Height = ClampHeight(Height + Top - y);
    Top = vh - Height - BottomMargin;
  }
  if (FDrag.Contains(dmRight)) {
    Width = ClampWidth(x - Left);
    RightMargin = vw - Width - Left;
  }
  if (FDrag.Contains(dmBottom)) {
    Height = ClampHeight(y - Top);
    BottomMargin = vh - Height - Top;
  }
  if (FDrag.Contains(dmMove)) {
    Top = y - FGrabRow;
    Left = x - FGrabColumn;
    // The margins have to follow the move, or the next Realign would pull a window anchored right
    // or bottom back to its old place.
    RightMargin = vw - Left - Width;
    BottomMargin = vh - Top - Height;
  }
  if (FDrag.Contains(dmLegend)) ColorScale_Max = DraggedScaleMax(Y, FGrabbedValue);
  if (FDrag.Contains(dmPan) || FDrag.Contains(dmZoom)) {
    TViewStateScope scope(*this);
    TwyOpenGLWindowComponentA& v = *View;
    TVector3f t = MakeVector3f(TranslationX, TranslationY, TranslationZ), tw;
    // Supplies the depth at which the mouse positions are converted, so that the content's
    // movement matches that of the mouse.
    v.ConvertPoint(1, t, tw);
    if (FDrag.Contains(dmPan)) {
      TVector3f a, b;
      v.ConvertPoint(3, MakeVector3f(static_cast<float>(FLastX), static_cast<float>(vh - FLastY), tw.Z), a);
      v.ConvertPoint(3, MakeVector3f(static_cast<float>(X), static_cast<float>(vh - Y), tw.Z), b);
      t = VectorAdd3f(t, VectorSub3f(b, a));
    } else {
      // The model point at the middle of the content stays where it is.
      const float cx = static_cast<float>(Left) + static_cast<float>(Width) / 2;
      // The middle of the part below the title, as a row from the bottom.
      const float cy = static_cast<float>(vh - Top - Height) + static_cast<float>(Height - TitleHeight) / 2;
      TVector3f m;
      v.ConvertPoint(2, MakeVector3f(cx, cy, tw.Z), m);
      // Clamped as the view's own zoom: a long step must not turn the factor
      // to zero or below.
      const float step = std::clamp(static_cast<float>(Y - FLastY) / 100.0f, -0.9f, 0.9f);
      // Moving down shrinks and moving up enlarges: 20 pixels down multiply the scale by 0.8, 20
      // up by 1.2.
      Scale *= 1.0f - step;
      // The pushed transform still holds the old scale; it must have the new one before m is
      // converted again, otherwise no displacement would be found.
      v.ObjectTransform->Scale = MakeVector3f(Scale, Scale, Scale);
      TVector3f w;
      v.ConvertPoint(4, m, w);
      w = VectorSub3f(w, v.Camera->Target);
      const TVector3f dir = VectorNormalize3f(VectorSub3f(v.Camera->Target, v.Camera->Eye));
      // The part along the line of sight is taken out, so the correction shifts the content
      // sideways and leaves its depth alone.
      w = VectorSub3f(w, VectorScale3f(dir, VectorDot3f(dir, w)));
      t = VectorSub3f(t, w);
    }
    // The result is stored in the window's fields, because the view's own transform is put back
    // when the scope ends; the next push applies them.
    TranslationX = t.X;
    TranslationY = t.Y;
    TranslationZ = t.Z;
    v.NavigationMode = 0;
  }
  if (FDrag.Contains(dmMeasure) && FMeasureGrabbed >= 0 && Model != nullptr) {
    TVector3f p, q;
    if (WindowToModel(X, Y, p)) {
      // A grabbed point slides along the nearest sketch line however far the mouse is from it,
      // unlike the first placing with its 10-pixel limit.
      ClosestSketchPoint(*Model->Sketches, p, q);
      SetMeasurePoint(FMeasureGrabbed, FlattenToXY(q));
      UpdateMeasureLabel();
    }
  }
  const bool dragging = !FDrag.Empty();
  if (ContainsPoint(X, Y)) {
    // Area tracking uses up the move, so OnMouseMove is not called while it is enabled.
    if (AreaEnabled) {
      TVector3f p;
      if (WindowToModel(X, Y, p)) UpdateArea(p);
      used = true;
    }
    if (!used && !dragging && OnMouseMove) {
      TViewStateScope scope(*this);
      used = OnMouseMove(Shift, X, Y - Top);
    }
  } else if (AreaModel) {
    // Done once on leaving, and reported as used because the picture changed.
    ClearArea();
    used = true;
  }
  FLastX = X;
  FLastY = Y;
  // The callbacks run last, when size, margins and scale have their new values.
  if (edgeDrag && OnResize) OnResize();
  if (FDrag.Contains(dmLegend) && OnColorScaleChange) OnColorScaleChange();
  return dragging || used;
}

bool Tni2DWindow::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (!Visible || View == nullptr) return false;
  const TDragModes leftDrags{dmLeft, dmTop, dmRight, dmBottom, dmMove, dmLegend, dmMeasure};
  // Shift holds the buttons still down, so a drag ends when its button is missing there. Left and
  // right drags are told apart, so releasing one button does not end a drag of the other. A
  // release that ends a drag does not reach OnMouseUp.
  if (!Shift.Contains(ssLeft) && !(FDrag * leftDrags).Empty()) {
    FDrag = FDrag - leftDrags;
    FMeasureGrabbed = -1;
    View->SetCursor(Cursor);
    return true;
  }
  const TDragModes rightDrags{dmPan, dmZoom};
  if (!Shift.Contains(ssRight) && !(FDrag * rightDrags).Empty()) {
    FDrag = FDrag - rightDrags;
    View->SetCursor(Cursor);
    return true;
  }
  if (ContainsPoint(X, Y) && OnMouseUp) {
    TViewStateScope scope(*this);
    return OnMouseUp(Button, Shift, X, Y - Top);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Export

bool Tni2DWindow::ExportToMetafile(TEnhancedMetafile& Metafile) {
  if (View == nullptr) return false;
  Realign();
  if (Model == nullptr) return false;
  TVector3f a, b;
  if (!WindowToModel(Left, Top, a) || !WindowToModel(Left + Width, Top + Height, b)) return false;
  const double ex = std::nearbyint(std::fabs(a.X - b.X)), ey = std::nearbyint(std::fabs(a.Y - b.Y));
  // A window that covers less than half a model unit gives no scale.
  if (!(ex > 0) || !(ey > 0)) return false;
  // The smaller quotient makes both sides fit: 200 by 100 model units give min(100, 50) = 50 and a
  // canvas of 10000 by 5000.
  const auto s = static_cast<float>(std::min(10000.0 / ey, 10000.0 / ex));
  const int32_t w = RoundInt(std::fabs(a.X - b.X) * s), h = RoundInt(std::fabs(a.Y - b.Y) * s);
  TMetafilePaintTarget canvas(w, h);
  // The grids of all sketches come first, so that no grid crosses the lines of another sketch; the
  // legend goes on top.
  for (TSysSketch* sketch : *Model->Sketches) sketch->PaintGridToCanvas(canvas, a, s, w, h);
  for (TSysSketch* sketch : *Model->Sketches) sketch->PaintToCanvas(canvas, a, s);
  if (ShowColorScale) PaintColorScale(canvas, a, s);
  canvas.Close(Metafile);
  return true;
}
