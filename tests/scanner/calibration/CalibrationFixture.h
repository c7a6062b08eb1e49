#pragma once
// A complete calibration for the calibration component's tests.

#include <memory>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "scanner/calibration/AxisFixtures.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/zeCameraModelStandardUnit.h"

namespace calibtest {

// A camera at C in its laser's plane frame, looking down on the plane Z = 0.
inline void PoseCamera(TzeCameraModelStandard& camera, const TVector3d& c, double tilt) {
  camera.SetExtrinsic({0, 0, 0}, std::numbers::pi - tilt, 0.02, 0.01);
  TMatrix4x4d r;
  camera.GetWorldToCamera(r);
  const TVector3d t = VectorRotate4x4d(c, r);
  camera.SetExtrinsic({-t.X, -t.Y, -t.Z}, std::numbers::pi - tilt, 0.02, 0.01);
}

// A complete calibration: cameras 0 (laser 0) and 3 (laser 1), three
// lasers, curved linear and swing axes, lags, two dot plates and one
// numbered axis set.
inline std::unique_ptr<TkuCalibrationComponentA> MakeCalibration() {
  auto c = std::make_unique<TkuCalibrationComponentA>();
  auto& cam0 = static_cast<TzeCameraModelStandard&>(*c->CameraModels[0]);
  PoseCamera(cam0, {0, -80, 290}, 0.25);
  cam0.LaserUsedForCalibration = 0;
  cam0.Kappa1 = 1e-4;
  cam0.SetValid(true);
  auto& cam3 = static_cast<TzeCameraModelStandard&>(*c->CameraModels[3]);
  PoseCamera(cam3, {5, 70, 300}, -0.2);
  cam3.LaserUsedForCalibration = 1;
  cam3.SetValid(true);
  const double lasers[3][3] = {{0, 100, 0}, {0.1, 80, 0.05}, {-0.05, 120, -0.1}};
  for (int i = 0; i < 3; ++i) {
    TkuLaserCalObjBase& l = *c->LaserModels[static_cast<size_t>(i)];
    l.SetAlpha(lasers[i][0]);
    l.SetD(lasers[i][1]);
    l.SetPhi(lasers[i][2]);
    l.SetPosition({-150, 10.0 * i});
    l.Valid = true;
  }
  *c->LinearAxis = calibtest::CurvedLinearAxis(2);
  c->LinearAxis->Valid = true;
  *c->SwingAxis = calibtest::DriftingSwingAxis(2);
  c->SwingAxis->Valid = true;
  c->RotationLag->Lag = 0.002;
  c->LinearLag->Lag = -0.03;
  for (double rot : {10.0, -4.5}) {
    c->DotPlates.push_back(std::make_unique<TijDotPlateTransform>());
    c->DotPlates.back()->RotX = rot;
    c->DotPlates.back()->ZOffset = rot / 2;
    c->DotPlates.back()->UpdateRotation();
  }
  auto rotation = std::make_unique<TzeRotationAxisBase>(1);
  rotation->RotationAngles = {0.05, -0.4, 0.02};
  rotation->Offset = {12.5, -3, 40};
  rotation->UpdateFrame();
  rotation->Valid = true;
  c->RotationAxes.push_back(std::move(rotation));
  auto linear = std::make_unique<TkuLinearAxisBase>();
  linear->Orientation = {0.02, 0.998, 0.01};
  linear->SecondOrder = {1e-5, 2e-5, -1e-5};
  linear->ThirdOrder = {1e-7, 0, 2e-7};
  linear->SetOrder(3);
  linear->Valid = true;
  c->LinearAxes.push_back(std::move(linear));
  auto swing = std::make_unique<TijSwingAxisBase>();
  swing->Offset = {18, -2};
  swing->FirstOrderOffset = {0.05, 0.1, -0.1};
  swing->FirstOrderOrientation = {0.002, 0.001};
  swing->SetOrder(1);
  swing->Valid = true;
  c->SwingAxes.push_back(std::move(swing));
  return c;
}

// Straight linear and swing axes off their initial models: the linear axis
// along (1, 0.003, -0.002), the swing axis through (y 23.4, z -0.6) sloped
// 0.004 and -0.003.
inline void SetStraightAxesOffModel(TkuCalibrationComponentA& c) {
  TkuLinearAxisBase& linear = *c.LinearAxis;
  linear.Orientation = {1, 0.003, -0.002};
  linear.SetOrder(0);
  TijSwingAxisBase& swing = *c.SwingAxis;
  swing.ResetModel();
  swing.SetOrder(0);
  swing.Offset = {23.4, -0.6};
  swing.DirectionY = 0.004;
  swing.DirectionZ = -0.003;
  swing.BuildTransforms(0);
}

}  // namespace calibtest
