#pragma once
// The 2-D drawing window: a small movable, resizable panel that a feature
// form draws inside its document's 3-D view. It shows a 2-D model (sketches
// in the plane z = 0) through its own pan and zoom, a colour-scale legend
// that the user stretches by dragging, a two-point measure snapped to the
// sketch lines and the area of the closed loop under the cursor, and goes
// out as an enhanced metafile. It is no window of its own: the form hands it
// the view's mouse events and both drawing passes. Positions are view pixels
// with rows counted from the view's top unless said otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "geometry/RGBAImageUnit.h"
#include "platform/Color.h"
#include "platform/MouseInput.h"
#include "platform/ObjectRoot.h"
#include "platform/Reflection.h"
#include "view/ni2DWindowUnitState.h"
#include "view/wyOpenGLWindowComponentA.h"

class TCamera;
class TObjectTransform;
class TPaintTarget;
class TSysModel;
class TSysSpline;
class TniLineSegmentGraph;
struct TEnhancedMetafile;

enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

// The form's handlers of clicks and moves over the content; Y counted from
// the window's top. True when the handler used the event.
using T2DWindowMouseEvent = std::function<bool(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using T2DWindowMouseMoveEvent = std::function<bool(TShiftState Shift, int32_t X, int32_t Y)>;

// The legend's rows for one window and view height: where a value lies and
// what a row stands for, as drawn (the bar below the title bar) and as
// dragged (the bar measured without the title bar). Rows count from the
// view's bottom.
struct T2DLegendGeometry {
  float M = 0;         // the maximum drawn, at least 0.001
  float L = 0;         // the tolerance drawn, at most M
  int32_t BarX = 0;    // left column of the 20-pixel bar
  int32_t BarTop = 0;  // top row of the bar, from the bottom (YT)
  int32_t BarHeight = 0;
  float Half = 0;      // h: half the bar (two-sided) or all of it
  bool Drawn = false;  // false: too narrow or too low for a legend

  int32_t RowOf(float Value) const;
  float ValueAtRow(float Row) const;
};

class Tni2DWindow : public TObject {
 public:
  Tni2DWindow();
  ~Tni2DWindow() override;
  Tni2DWindow(const Tni2DWindow&) = delete;
  Tni2DWindow& operator=(const Tni2DWindow&) = delete;

  // Placement and anchoring -------------------------------------------------
  void SetLeft(int32_t Value);
  void SetTop(int32_t Value);
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  // Puts the anchored edges back where the view's size now wants them; runs
  // at the start of every draw and export.
  void Realign();

  // Texts -------------------------------------------------------------------
  void SetCaption(const std::string& Text);
  const std::string& GetCaption() const { return Caption; }
  // The area and the measuring labels; an empty text clears the picture.
  void SetInfoText(const std::string& Text);
  void SetMeasureText(const std::string& Text);
  const std::string& GetInfoText() const { return FInfoText; }
  const std::string& GetMeasureText() const { return FMeasureText; }

  // Drawing and input ---------------------------------------------------------
  void Draw(bool TransparentPass);
  // True when the window used the event (the form then stops and redraws).
  bool MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  bool MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  bool MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

  // Hit tests: edge bits 1 top, 2 right, 4 bottom, 8 left.
  int32_t HitTestEdges(int32_t X, int32_t Y) const;
  bool ContainsPoint(int32_t X, int32_t Y) const;
  bool HitScaleBar(int32_t X, int32_t Y) const;

  // Pixels and model points -------------------------------------------------
  // The point of the plane z = 0 under a pixel as the form's handlers get it
  // (Y counted from the window's top); only while the view state is pushed.
  bool ScreenToModel(int32_t X, int32_t Y, TVector3f& P);
  // The same for a view pixel (Y from the view's top), pushing the state.
  bool WindowToModel(int32_t X, int32_t Y, TVector3f& P);
  // The same for a view pixel whose row counts from the view's bottom.
  bool GLWindowToModel(int32_t X, int32_t Y, TVector3f& P);
  // Column and row (from the window's top) where P is drawn.
  TVector2f ModelToWindow(const TVector3f& P);

  // The content's view: while a scope lives the view draws and picks with
  // the window's camera, transform, size and viewport; its end (a throw
  // included) puts the view back.
  class TViewStateScope {
   public:
    explicit TViewStateScope(Tni2DWindow& Window);
    ~TViewStateScope();
    TViewStateScope(const TViewStateScope&) = delete;
    TViewStateScope& operator=(const TViewStateScope&) = delete;

   private:
    Tni2DWindow& FWindow;
    bool FPushed;
  };

  // Measure and area ----------------------------------------------------------
  void ClearMeasure();
  // Every measuring point onto the nearest sketch point; points farther than
  // 100 units from any go.
  void SnapMeasureToModel();
  void BuildAreaGraph();
  // The loop of the sketches (and the measuring segment) around P becomes
  // the area model, its area the area label.
  void UpdateArea(const TVector3f& P);

  // State ---------------------------------------------------------------------
  virtual TColor GetScaleColor(uint8_t ScaleType, float Fraction, float Max, float Tolerance, float Value);
  virtual TFeatureFormState2D* GetState(TFeatureFormState2D* State);
  virtual void SetState(const TFeatureFormState2D* State);

  // Legend --------------------------------------------------------------------
  T2DLegendGeometry LegendGeometry() const;
  void DrawColorScale();
  float ScaleValueAtY(int32_t Y) const;
  float DraggedScaleMax(int32_t Y, float V0) const;
  void PaintColorScale(TPaintTarget& Canvas, const TVector3f& Origin, float Scale);

  // Export: the sketches' grid and primitives and, when shown, the legend,
  // the larger side about 10000 units. False, and the metafile untouched,
  // without a view or a model or when the window covers less than a model
  // unit or so (no usable scale).
  bool ExportToMetafile(TEnhancedMetafile& Metafile);

  // Fields --------------------------------------------------------------------
  TwyOpenGLWindowComponentA* View = nullptr;
  TSysModel* Model = nullptr;
  int32_t Left = 1;
  int32_t Top = 1;
  int32_t Width = 100;
  int32_t Height = 100;
  int32_t MinWidth = 1;
  int32_t MinHeight = 1;
  int32_t MaxWidth = INT32_MAX;
  int32_t MaxHeight = INT32_MAX;
  int32_t RightMargin = 0;
  int32_t BottomMargin = 0;
  TAnchors Anchors{akLeft, akTop};
  std::string Caption;
  int32_t TitleHeight = 0;
  TColor CaptionColor = 0;
  uint8_t CaptionCharset = 1;
  bool Visible = true;
  bool Resizable = true;
  bool Movable = true;
  TViewCursor Cursor = TViewCursor::Default;
  // RGBA, red in the lowest byte and alpha in the highest.
  uint32_t PanelColor = 0x60C0C0C0;
  uint32_t TitleColor = 0x60606060;
  float Scale = 1;
  float TranslationX = 0;
  float TranslationY = 0;
  float TranslationZ = 0;
  bool ShowColorScale = false;
  bool TwoSidedScale = true;
  float ColorScale_Legal = 0.1f;
  float ColorScale_Max = 5.0f;
  int32_t ColorScale_Bands = 10;
  int32_t ScaleTopMargin = 40;
  int32_t ScaleBottomMargin = 60;
  TColor AboveColor = 0x00004F;  // (79, 0, 0)
  TColor BelowColor = 0x5F003F;  // (63, 0, 95)
  TColor ToleranceColor = 0x7F7F7F;
  bool MeasureEnabled = false;
  std::unique_ptr<TSysSpline> MeasureLine;
  float MeasureScale = 1;
  bool AreaEnabled = false;
  std::unique_ptr<TSysModel> AreaModel;
  T2DWindowMouseEvent OnMouseDown;
  T2DWindowMouseEvent OnMouseUp;
  T2DWindowMouseMoveEvent OnMouseMove;
  std::function<void()> OnResize;
  std::function<void()> OnDraw;
  std::function<void()> OnColorScaleChange;

  // The area of the loop under the cursor (0 without one).
  float AreaValue() const { return FArea; }
  // Whether the window set the view's cursor (and owes it the default).
  bool ChangedCursor() const { return FCursorChanged; }

 protected:
  // The view's width and height as the anchoring sees them.
  int32_t ViewWidth() const;
  int32_t ViewHeight() const;

 private:
  enum TDragMode : uint8_t { dmLeft, dmTop, dmRight, dmBottom, dmMove, dmPan, dmZoom, dmLegend, dmMeasure };
  using TDragModes = TSet<TDragMode>;

  void PushViewState();
  void PopViewState();
  int32_t ClampWidth(int32_t W) const;
  int32_t ClampHeight(int32_t H) const;
  void SetViewCursor(TViewCursor C);
  // The ray through view pixel (X, row from the view's bottom) meets z = 0;
  // the view state must be pushed.
  bool PickPlane(float X, float RowFromBottom, TVector3f& P);
  void UpdateMeasureLabel();
  int32_t MeasurePointCount() const;
  TVector3f MeasurePoint(int32_t Index) const;
  void SetMeasurePoint(int32_t Index, const TVector3f& P);
  void ClearArea();
  // The legend's parts in drawing order, for the view and the export.
  struct TLegendPainter;
  void PaintLegend(TLegendPainter& Painter);

  TRGBAPixels FCaptionImage;
  int32_t FCaptionWidth = 0, FCaptionHeight = 0;
  std::string FInfoText;
  TRGBAPixels FInfoImage;
  int32_t FInfoWidth = 0, FInfoHeight = 0;
  std::string FMeasureText;
  TRGBAPixels FMeasureImage;
  int32_t FMeasureWidth = 0, FMeasureHeight = 0;
  std::unique_ptr<TniLineSegmentGraph> FAreaGraph;
  float FArea = 0;
  TDragModes FDrag;
  int32_t FGrabRow = 0, FGrabColumn = 0;
  float FGrabbedValue = 0;
  int32_t FMeasureGrabbed = -1;
  int32_t FLastX = 0, FLastY = 0;
  bool FCursorChanged = false;
  // What a push saved.
  int32_t FPushDepth = 0;
  int32_t FSavedFixedHeight = 0, FSavedFixedWidth = 0;
  int32_t FPushedViewWidth = 0, FPushedViewHeight = 0;
  std::unique_ptr<TCamera> FSavedCamera;
  std::unique_ptr<TObjectTransform> FSavedTransform;
};
