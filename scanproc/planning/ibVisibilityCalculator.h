#pragma once
// The motion planner's judge of how much of a hole a camera sees while a
// laser lights it: it renders the hole and the model off-screen in the
// document's 3-D view, once from the camera and once from the laser, and
// counts pixels. The planner owns it; the planner and the scan form hand it
// the view and the renderer it draws with, the model, the planned motions
// and the calibration, none of which it owns. The judgement itself comes
// with the planner's views; this build holds its state and what it is
// handed.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ObjectRoot.h"

class TCamera;
class TkuCalibrationComponentA;
class TObjectTransform;
class TRenderer;
class TSysEdgeVertexPtrList;
class TSysModel;
class TwyOpenGLWindowComponentA;

class TibVisibilityCaculator : public TObject {
 public:
  TibVisibilityCaculator();
  ~TibVisibilityCaculator() override;
  TibVisibilityCaculator(const TibVisibilityCaculator&) = delete;
  TibVisibilityCaculator& operator=(const TibVisibilityCaculator&) = delete;

  // The window it renders into and the renderer that draws the model there;
  // either may be null (nothing can be judged then).
  void SetOpenGLWindow(TwyOpenGLWindowComponentA* window) { FOpenGLWindow = window; }
  TwyOpenGLWindowComponentA* GetOpenGLWindow() const { return FOpenGLWindow; }
  void SetRenderer(TRenderer* renderer) { FRenderer = renderer; }
  TRenderer* GetRenderer() const { return FRenderer; }
  void SetModel(TSysModel* model) { FModel = model; }
  TSysModel* GetModel() const { return FModel; }
  // The planner's current motion list (TkuMotion objects).
  void SetMotions(const std::vector<TObject*>* motions) { FMotions = motions; }
  void SetCalibration(TkuCalibrationComponentA* calibration) { FCalibration = calibration; }
  TkuCalibrationComponentA* GetCalibration() const { return FCalibration; }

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
};
