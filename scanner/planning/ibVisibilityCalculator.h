#pragma once
// The motion planner's judge of how much of a hole a camera sees while a
// laser lights it: it renders the hole and the model once from the camera
// and once from the laser and counts pixels. It draws off-screen, in a
// rendering context of its own that it adds to the document's 3-D view (a
// framebuffer object sharing display lists, textures and buffers with the
// view's context), so the renderer's cached model serves and the picture
// the user looks at is never touched; the view's camera and object
// transform are put back after each judgement. The planner owns it; the
// planner and the scan form hand it the view and the renderer it draws
// with, the model, the planned motions and the calibration, none of which
// it owns. Its context stays in the view from one judgement to the next
// until Release; the planner releases it at the end of every pass, so that
// nothing of it is left in a view that goes before the calculator.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ObjectRoot.h"

class TCamera;
class TGLCanvas;
class TkuCalibrationComponentA;
class TObjectTransform;
class TRenderer;
class TRenderingContext;
class TSysEdgeVertexPtrList;
class TSysModel;
class TwyOpenGLWindowComponentA;

class TibVisibilityCaculator : public TObject {
 public:
  TibVisibilityCaculator();
  // Releases what it still holds in the view, which must then be alive.
  ~TibVisibilityCaculator() override;
  TibVisibilityCaculator(const TibVisibilityCaculator&) = delete;
  TibVisibilityCaculator& operator=(const TibVisibilityCaculator&) = delete;

  // The view it renders for and the renderer that draws the model there;
  // either may be null (nothing can be judged then). A new view first
  // releases the context and the hole's display list made in the old one.
  void SetOpenGLWindow(TwyOpenGLWindowComponentA* window);
  TwyOpenGLWindowComponentA* GetOpenGLWindow() const { return FOpenGLWindow; }
  void SetRenderer(TRenderer* renderer) { FRenderer = renderer; }
  TRenderer* GetRenderer() const { return FRenderer; }
  void SetModel(TSysModel* model) { FModel = model; }
  TSysModel* GetModel() const { return FModel; }
  // The planner's current motion list (TkuMotion objects).
  void SetMotions(const std::vector<TObject*>* motions) { FMotions = motions; }
  void SetCalibration(TkuCalibrationComponentA* calibration) { FCalibration = calibration; }
  TkuCalibrationComponentA* GetCalibration() const { return FCalibration; }

  // Renders Loop (a boundary loop of the model) and the model for camera
  // Camera and laser Laser at the axis position (Rotation, Linear, Swing,
  // radians) and fills the five counts. Ok is false, with every count 0,
  // when the loop, the view, the model or the renderer is missing (or the
  // renderer draws for another view), the camera or the laser has no valid
  // calibration model, or the view has no context to draw with. A loop facing away from the camera (against the
  // surface around it) shows no hole pixels.
  void Compute(const TSysEdgeVertexPtrList* loop, int32_t camera, double swing, double linear, double rotation,
               int32_t laser);
  // Frees the context it made in the view and the hole's display list, and
  // forgets the hole last drawn (a later loop at the same address is
  // another hole). The next judgement makes them again.
  void Release();

  // The views of the camera and of the laser, and the object transform of
  // the axis position being judged.
  TCamera& CameraView() { return *FCameraView; }
  TCamera& LaserView() { return *FLaserView; }
  TObjectTransform& ObjectTransform() { return *FObjectTransform; }

  bool Ok = false;
  // The counts of the last judgement.
  int32_t CameraHolePixels = 0;
  int32_t CameraVisiblePixels = 0;
  int32_t LitAndSeenPixels = 0;
  int32_t LaserHolePixels = 0;
  int32_t LaserVisiblePixels = 0;

 private:
  struct TPass;
  bool UsableCamera(int32_t i) const;
  bool UsableLaser(int32_t i) const;
  // Makes the off-screen context current in the view (made or remade at
  // the view's size); false when that is impossible.
  bool ActivateOffscreen();
  void DeleteDisplayList();
  void DrawHole(const TSysEdgeVertexPtrList& loop);
  // One view's pass: the hole alone, then the model over it, read back in
  // the loop's window rectangle.
  void RenderPass(TCamera& view, const TSysEdgeVertexPtrList& loop, TPass& pass, bool depths);
  void CountPixels(const TPass& camera, const TPass& laser);

  std::unique_ptr<TCamera> FCameraView;
  std::unique_ptr<TCamera> FLaserView;
  std::unique_ptr<TObjectTransform> FObjectTransform;
  const TSysEdgeVertexPtrList* FLastLoop = nullptr;
  uint32_t FHoleColor = 0;
  std::array<int32_t, 4> FCameraRect{};
  std::array<int32_t, 4> FLaserRect{};
  uint32_t FDisplayList = 0;
  bool FDisplayListHoldsLoop = false;
  uint32_t FModelColor = 0;
  uint32_t FColorMask = 0;
  // Camera hole-only colours, camera colours after the model, camera
  // depths, laser hole-only colours, laser colours after the model.
  std::vector<uint8_t> FCameraHoleColors, FCameraColors;
  std::vector<float> FCameraDepths;
  std::vector<uint8_t> FLaserHoleColors, FLaserColors;
  std::array<double, 16> FCameraModelView{}, FCameraProjection{};
  std::array<int32_t, 4> FCameraViewport{};
  std::array<double, 16> FLaserModelView{}, FLaserProjection{};
  std::array<int32_t, 4> FLaserViewport{};
  TwyOpenGLWindowComponentA* FOpenGLWindow = nullptr;
  TRenderer* FRenderer = nullptr;
  TSysModel* FModel = nullptr;
  const std::vector<TObject*>* FMotions = nullptr;
  TkuCalibrationComponentA* FCalibration = nullptr;
  // The off-screen canvas and the context made on it in the view's list.
  std::unique_ptr<TGLCanvas> FCanvas;
  TRenderingContext* FContext = nullptr;
  int32_t FCanvasWidth = 0, FCanvasHeight = 0;
};

// A view camera set to what camera I or laser I of the calibration sees
// (scanner coordinates); also used by the forms that show those views.
// EInvalidArgument for a camera outside 0 .. 5 or a laser outside 0 .. 2.
void SetCameraView(int32_t i, TkuCalibrationComponentA& calibration, TCamera& view);
void SetLaserView(int32_t i, TkuCalibrationComponentA& calibration, TCamera& view);
