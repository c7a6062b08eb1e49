#pragma once
// The light calibration tests' scene: a mirror sphere under a known
// lighting (a smooth part and a bright disc straight up) and two valid
// cameras looking at it along -X, written to a calibration file; the tests
// render the pictures the cameras take.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Picture.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/kuCameraModelBaseUnit.h"
#include "scanner/calibration/kuLaserCalObjBaseUnit.h"
#include "support/TempDir.h"
#include "tests/scanproc/ScanLineFixtures.h"

namespace lightfix {

constexpr double kLcPi = std::numbers::pi;
inline const TVector3d kLcCentre{0, 28.5, 0};
constexpr double kLcRadius = 22.5;
// The bright disc of the lighting: straight up, full within 10 degrees,
// fading out by 22.
inline const TVector3d kLcDisc{0, 0, 1};

// The scene lighting seen in the mirrored direction R (0..255 per channel,
// red, green, blue).
inline std::array<double, 3> LcLighting(const TVector3d& r) {
  const double a = std::acos(std::clamp(VectorDot3d(r, kLcDisc), -1.0, 1.0)) * 180 / kLcPi;
  const double disc = a <= 10 ? 1.0 : a >= 22 ? 0.0 : 0.5 + 0.5 * std::cos((a - 10) / 12 * kLcPi);
  return {60 + 30 * r.X + 20 * r.Y + 150 * disc, 50 + 25 * r.Y + 15 * r.Z * r.Z + 150 * disc,
          40 + 20 * r.X * r.Y + 10 * r.Z + 150 * disc};
}

inline bool LcInDiscRim(const TVector3d& r) {
  const double a = std::acos(std::clamp(VectorDot3d(r, kLcDisc), -1.0, 1.0)) * 180 / kLcPi;
  return a > 7 && a < 25;
}

inline TVector3d LcMirror(const TVector3d& d, const TVector3d& n) {
  return VectorSub3d(d, VectorScale3d(n, 2 * VectorDot3d(d, n)));
}

// Two valid cameras looking along -X at the sphere, one straight on, one off
// to the side, written to a calibration file.
struct TLightScene {
  TTempDir dir;
  std::string calibrationFile;
  TkuCalibrationComponentA calibration;
  std::array<TVector3d, 2> eye{};

  TLightScene() {
    auto c = scantest::MakeCalibration();
    const TVector3d at[2] = {{400, 28.5, 0}, {400, 58.5, 40}};
    for (int cam = 0; cam < 2; ++cam) {
      TVector3d cs, t;
      c->ObjectToScanner(at[cam], {0, 0, 0, 0}, cs);
      c->LaserModels[0]->WorldToPlane(cs, t);
      c->CameraModels[static_cast<size_t>(cam)]->SetExtrinsic({-t.X, -t.Y, -t.Z}, 0, 0, 0);
      c->CameraModels[static_cast<size_t>(cam)]->LaserUsedForCalibration = 0;
      c->CameraModels[static_cast<size_t>(cam)]->SetValid(true);
    }
    c->SaveToFile(dir.File("calibration.xml"), calibrationFile);
    calibration.LoadFromFile(calibrationFile);
    for (int cam = 0; cam < 2; ++cam) calibration.GetCameraPosition(cam, eye[static_cast<size_t>(cam)]);
  }

  // The mirror sphere as camera Cam sees it (1280 x 1024, black around).
  std::string Render(int cam, const std::string& name) {
    const int w = 1280, h = 1024;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 3, 0);
    const TVector3d e = eye[static_cast<size_t>(cam)];
    TVector2f qc;
    calibration.ScannerPointToImage(Vector3dTo3f(kLcCentre), cam, qc);
    for (int y = std::max(0, static_cast<int>(qc.Y) - 260); y < std::min(h, static_cast<int>(qc.Y) + 260); ++y)
      for (int x = std::max(0, static_cast<int>(qc.X) - 260); x < std::min(w, static_cast<int>(qc.X) + 260); ++x) {
        TVector3d p;
        calibration.ImageToScanner({static_cast<double>(x), static_cast<double>(y)}, cam, p, 0);
        const TVector3d d = VectorNormalize3d(VectorSub3d(p, e));
        const TVector3d oc = VectorSub3d(e, kLcCentre);
        const double b = VectorDot3d(oc, d), cc = VectorDot3d(oc, oc) - kLcRadius * kLcRadius;
        const double disc = b * b - cc;
        if (disc < 0) continue;
        const double t = -b - std::sqrt(disc);
        const TVector3d hit = VectorAdd3d(e, VectorScale3d(d, t));
        const TVector3d n = VectorNormalize3d(VectorSub3d(hit, kLcCentre));
        const std::array<double, 3> rgb = LcLighting(LcMirror(d, n));
        for (int ch = 0; ch < 3; ++ch)
          rows[(static_cast<size_t>(y) * w + x) * 3 + ch] =
              static_cast<uint8_t>(std::clamp(std::nearbyint(rgb[static_cast<size_t>(ch)]), 0.0, 255.0));
      }
    const TPicture pic = TPicture::FromRGB(w, h, [&](int32_t row) { return &rows[static_cast<size_t>(row) * w * 3]; });
    pic.SaveToFile(dir.File(name));
    return dir.File(name);
  }
};

}  // namespace lightfix
