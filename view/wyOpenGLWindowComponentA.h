#pragma once
// The 3-D view: rendering contexts, camera, the view's object transform
// (what navigation changes), six standard views, point conversion between
// model, world, eye and window coordinates, pick rays and pick colours,
// lights, animated navigation and the interactive tools (rubber-band
// rectangle and circle, one-shot click, cross-hair). It draws nothing by
// itself: Paint fires OnPaint, where the owner draws and ends the frame with
// SwapGLBuffers. Window code reaches it through plain mouse and size calls
// and gives it a host; without a window (thumbnails, tests) an off-screen
// canvas serves.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ibObjectTransform.h"
#include "platform/Color.h"
#include "platform/MouseInput.h"
#include "platform/Point.h"
#include "view/ibCamera.h"
#include "view/niRenderingContext.h"
#include "view/voInfoUnit.h"

class TSysEdgeVertexPtrList;
class TSysModel;
class TSysVertexPtrList;

using TSysModelArray = std::vector<TSysModel*>;

// The mouse cursors that drawing in the view (the 2-D windows) asks its
// window for.
enum class TViewCursor : uint8_t { Default, SizeAll, SizeNWSE, SizeNESW, SizeWE, SizeNS, VSplit };

// What the view needs of the window it lives in.
class IOpenGLViewHost {
 public:
  // The window's own canvas, for a context created without a canvas.
  virtual TGLCanvas* WindowCanvas() = 0;
  // Paints at once: Paint has run when this returns (when the window shows).
  virtual void RepaintNow() = 0;
  // Asks for a paint later.
  virtual void Invalidate() = 0;
  // The control chose a size itself (a ratio or a fixed width).
  virtual void ApplySize(int32_t Width, int32_t Height) = 0;
  // A window point as a screen position; a host off the screen keeps it.
  virtual TPoint ClientToScreen(TPoint P) { return P; }
  // Shows the cursor over the view; a host without a pointer ignores it.
  virtual void SetViewCursor(TViewCursor /*Cursor*/) {}

 protected:
  ~IOpenGLViewHost() = default;
};

// A mouse message as the control's handlers see it (Y counted downwards).
struct TMouseMessage {
  TShiftState Keys;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Result = 0;
};

// An RGBA copy of the picture (rows from the bottom, as OpenGL reads them).
struct TViewSnapshot {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  void Clear() {
    Width = Height = 0;
    Pixels.clear();
  }
};

class TwyOpenGLWindowComponentA : public TvoInfoCustomControl {
  WB_CLASS(TwyOpenGLWindowComponentA, TvoInfoCustomControl)
 public:
  explicit TwyOpenGLWindowComponentA(TComponent* AOwner = nullptr);
  static void DeclareProperties(TPropertyTable<Self>& p) { WB_FIELD(Perspective); }
  ~TwyOpenGLWindowComponentA() override;

  void SetHost(IOpenGLViewHost* Host) { FHost = Host; }
  IOpenGLViewHost* GetHost() const { return FHost; }
  // A point of the view (pixels, Y downwards) on the screen, for popups.
  TPoint ClientToScreen(TPoint P) const { return FHost != nullptr ? FHost->ClientToScreen(P) : P; }
  // The cursor over the view, passed on to the window.
  void SetCursor(TViewCursor Cursor);
  TViewCursor GetCursor() const { return FCursor; }

  // Rendering contexts ------------------------------------------------------
  // A context on Canvas, or on the window's own canvas when Canvas is null;
  // it becomes current and the colour depth is read. Raises EOpenGLError.
  void CreateRenderingContext(TGLCanvas* Canvas, bool DoubleBuffered);
  // Deletes the current context.
  void DestroyRenderingContext();
  virtual int32_t RCIndex() const;
  virtual TRenderingContext* CurrentRC() const;
  // False when there is no context to make current; every operation that
  // calls OpenGL does nothing then.
  virtual bool MakeCurrent();
  virtual void ReleaseCurrent();
  virtual void InitGLState();
  TGLCanvas* GetRCCanvas() const;
  TRenderingContextHandler* GetRCHandler() const { return RCHandler.get(); }

  // Sizes -------------------------------------------------------------------
  int32_t GetViewHeight() const { return FixedViewHeight > 0 ? FixedViewHeight : GetHeight(); }
  int32_t GetViewWidth() const { return FixedViewWidth > 0 ? FixedViewWidth : GetWidth(); }
  void Resize() override;

  // Frame -------------------------------------------------------------------
  virtual void Paint();
  // Paints now (through the window when there is one).
  void Repaint();
  void Invalidate();
  void SwapGLBuffers();
  void EnableLighting();
  void SetColor(TColor Color);
  void SetupViewMatrices();

  // Point conversion: 0 model -> window, 1 world -> window, 2 window ->
  // model, 3 window -> world, 4 model -> world, 5 world -> eye. Without a
  // context R is P. With SkipSetup the caller made the context current and
  // set the matrices.
  void ConvertPointEx(uint8_t Space, const TVector3d& P, bool SkipSetup, TVector3d& R);
  void ConvertPoint(uint8_t Space, const TVector3f& P, TVector3f& R);
  void ConvertPointF(uint8_t Space, const TVector3f& P, bool SkipSetup, TVector3f& R);
  void ConvertPointD(uint8_t Space, const TVector3d& P, TVector3d& R);

  // Pick rays in model coordinates; W is a window point (Y up).
  void GetPickRay(TVector3d& Origin, TVector3d& Dir, const TVector3d& W);
  void GetPickRayF(TVector3f& Origin, TVector3f& Dir, const TVector3f& W);
  // Through pixel (X, Y) of the view, Y from the top.
  void GetMouseRay(TVector3f& Origin, TVector3f& Dir, int32_t X, int32_t Y);
  // The same in Model's own coordinates (its placement undone).
  void GetMouseRayInModel(TVector3f& Origin, TVector3f& Dir, int32_t X, int32_t Y, const TSysModel* Model);

  // Camera ------------------------------------------------------------------
  void ResetCamera();
  // Scale within 0.01 .. 10000 per axis, rotation normalised.
  void ClampObjectTransform();

  // Lights and materials ----------------------------------------------------
  void SetupLighting(int32_t LightingType, bool DoRepaint);
  void SetupMaterial(uint8_t Kind);
  // The type the last SetupLighting applied (after the two-sided setting's
  // say); 0 before any.
  int32_t GetLightingType() const { return FLightingType; }

  // Pick colours and pixel reads ----------------------------------------------
  void BeginPickPass();
  // The next id's colour (red in the lowest byte, alpha 255 on top); 0 once
  // the colour space is exhausted.
  uint32_t NextPickColor();
  uint32_t MaxPickColor() const;
  // The colour bits a pick colour can use (no alpha): a pixel read back
  // and a pick colour match when they agree under it.
  uint32_t PickColorMask() const { return MaxPickColor() & 0xFFFFFFu; }
  static uint32_t BitMask(int32_t N);
  // One pixel at window (X, Y), Y from the bottom, from the buffer drawn
  // into: 4 RGBA bytes and one depth (either may be null).
  void ReadPixelAt(uint8_t* Color, float* Depth, int32_t X, int32_t Y);
  // The pixel under the mouse point (X, Y), Y from the top.
  void ReadPickPixel(uint8_t* Color, int32_t X, int32_t Y);
  // A block from the current read buffer (either pointer may be null).
  void ReadPixelBlock(int32_t X, int32_t Y, int32_t Width, int32_t Height, uint8_t* Colors, float* Depths);

  // Mouse input (window pixels, Y down) -------------------------------------
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void DblClick();
  void WMLButtonDown(TMouseMessage& Message);
  void WMRButtonDown(TMouseMessage& Message);
  void WMMouseMove(TMouseMessage& Message) { HandleMouseMove(Message); }
  virtual void HandleMouseMove(TMouseMessage& Message);
  void ZoomByWheel(int32_t Delta);

  // 3-D mouse ---------------------------------------------------------------
  void SpaceBallMotion(float TX, float TY, float TZ, float RX, float RY, float RZ, float Period);
  void SpaceBallMoveObject(float TX, float TY, float TZ, float RX, float RY, float RZ, float Period);
  void SpaceBallMoveCamera(float TX, float TY, float TZ, float RX, float RY, float RZ, float Period);
  // Eye directions into model directions, for editors that steer a model
  // with the 3-D mouse: the view's own rotation and the camera's undone.
  TMatrix3x3f EyeToModelRotation() const;

  // Animations --------------------------------------------------------------
  // While set, every view in the program jumps to the end of an animation
  // (a whole tree state being applied moves the view many times).
  static inline bool SkipAnimations = false;
  void AnimateTransformTo(const TObjectTransform& Target, bool Aligned, float Seconds);
  void AnimateTransformLinear(const TObjectTransform& Target, float Seconds);
  void AlignToCamera(TObjectTransform& Transform);
  void AnimatePerspective(bool ToPerspective, float Seconds);

  // Zoom to fit -------------------------------------------------------------
  void ZoomToModels(const TSysModelArray& Models, float Seconds, float Factor);
  void ComputeZoomToModels(TObjectTransform& Result, const TSysModelArray& Models, const TObjectTransform* Start);
  // The models' window rectangle with a 16 % margin (Y down); zeros when
  // nothing was projected.
  void ScreenExtentOfModels(int32_t& Left, int32_t& Bottom, int32_t& Right, int32_t& Top, const TSysModelArray& Models);
  // The window rectangle of the listed vertices (Y up, no margin).
  void ScreenExtentOfVertices(int32_t& MinX, int32_t& MinY, int32_t& MaxX, int32_t& MaxY,
                              const TSysVertexPtrList* Vertices);
  // The same for a boundary loop's vertices (zeros for a loop that projects
  // to no area).
  void LoopWindowRect(int32_t& X0, int32_t& Y0, const TSysEdgeVertexPtrList* Loop, int32_t& X1, int32_t& Y1);
  void FitTransformToRect(TObjectTransform& Transform, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // The transform that fills the view with the window rectangle (rows from
  // the top); the current one for a rectangle without width or height.
  void ComputeZoomToRect(TObjectTransform& Out, int32_t Left, int32_t Bottom, int32_t Right, int32_t Top) {
    FitTransformToRect(Out, Left, Top, Right, Bottom);
  }
  void ZoomToRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // The face-on view of a rectangle on a plane (a sketch's axes, origin,
  // width and height): the caller animates to it.
  void ComputeSketchView(TObjectTransform& Transform, const TVector3f& Axis1, const TVector3f& Axis2,
                         const TVector3f& Origin, float Width, float Height);

  // Area selection, clicks, cross-hair --------------------------------------
  void StartRectangleSelection(std::function<void()> Callback);
  void StartCircleSelection(std::function<void()> Callback);
  void CancelAreaSelection();
  void SetClickHandler(std::function<void(TMouseMessage&)> Handler);
  void ClearClickHandler();
  void DrawCrossHair(int32_t X, int32_t Y);

  // Published events and properties
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnPaint;
  bool Perspective = false;

  // Fields
  TViewSnapshot SnapshotBitmap;
  int32_t RectSelectState = -1;
  std::function<void()> OnRectangleSelected;
  int32_t CircleSelectState = -1;
  std::function<void()> OnCircleSelected;
  bool ClickHandlerArmed = false;
  std::function<void(TMouseMessage&)> OnNextClick;
  int64_t LastSwapCounter = 0;  // steady-clock nanoseconds
  int32_t RedBits = 0, GreenBits = 0, BlueBits = 0;
  int32_t PickCounter = 0;
  bool OwnsDC = false;
  std::unique_ptr<TRenderingContextHandler> RCHandler;
  std::unique_ptr<TCamera> Camera;
  std::unique_ptr<TObjectTransform> ObjectTransform;
  bool RotationLocked = false;
  bool ZoomLocked = false;
  std::unique_ptr<TObjectTransform> RightView, TopView, FrontView, LeftView, BottomView, RearView;
  TVector3f RotationCenter{};
  float FrameRate = 0;
  bool SmoothSpaceBall = false;
  float AxisGlyphDivisor = 3.0f;
  int32_t MouseDeltaX = 0, MouseDeltaY = 0;
  int32_t LastMouseX = 0, LastMouseY = 0;
  int32_t FixedViewHeight = 0, FixedViewWidth = 0;
  std::vector<uint8_t> CrossHairImage;
  bool CrossHairCapture = true;
  bool CrossHairResized = true;
  bool CrossHair = false;
  float RotationSpeed = 1.0f;
  float Light0Ambient[4] = {}, Light0Diffuse[4] = {}, Light0Specular[4] = {}, Light0Position[4] = {};
  float Light1Ambient[4] = {}, Light1Diffuse[4] = {}, Light1Specular[4] = {}, Light1Position[4] = {};
  float MaterialAmbient[4] = {}, MaterialDiffuse[4] = {}, MaterialSpecular[4] = {};
  float MaterialShininess = 0;
  uint8_t NavigationMode = 0;  // right drag: 0 nothing, 1 pan, 2 rotate, 3 zoom
  uint8_t SpaceBallStyle = 0;  // 0 moves the object, 1 flies the camera
  TColor RectangleColor = 0xFF0000;
  int32_t RectFirstX = 0, RectFirstY = 0, RectSecondX = 0, RectSecondY = 0;
  TColor CircleColor = 0xFF0000;
  int32_t CircleCenterX = 0, CircleCenterY = 0, CircleRadius = 0;

  // The clock of animations and the frame rate; tests may replace it.
  std::function<std::chrono::steady_clock::time_point()> Now = [] { return std::chrono::steady_clock::now(); };

 protected:
  void SizeChanged() override;

 private:
  float ModelOriginDepth();
  // The zoom of a mode-3 step about the view centre by Factor.
  void ZoomAboutCenter(float Factor);
  // The rotation by Q, about RotationCenter when one is set.
  void RotateView(const TQuaternion& Q);
  void FinishStep();
  void TakeSnapshot();
  void RestoreSnapshot();
  void DrawRubberBand(bool Circle, int32_t X, int32_t Y);
  double SecondsSince(std::chrono::steady_clock::time_point Start) const;

  IOpenGLViewHost* FHost = nullptr;
  TViewCursor FCursor = TViewCursor::Default;
  int32_t FPrevCircleRadius = -1;
  int32_t FLightingType = 0;
};
