#pragma once
// A step-shaped object scanned from two axis positions of the test scanner:
// a plateau z = 10 for x < 0, a wall x = 0 facing +x and a floor z = 0 for
// x > 0. The scan is ray cast exactly: the points a position's camera sees
// are meshed as a grid (as the neighbourhood triangulation would join
// them); the points it cannot see (the wall and the floor in the wall's
// shadow) and a few points inside the plateau are planted without facets.

#include <cmath>
#include <memory>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanner/calibration/kuCameraModelBaseUnit.h"
#include "scanproc/ScanLineFixtures.h"

namespace occfix {

struct TStepScan {
  std::unique_ptr<TkuCalibrationComponentA> Calibration;
  TScanAxisPosition Positions[2];
  TVector3d Cameras[2];  // camera 0 in object coordinates for each position
  std::vector<TSysVertex*> Planted;
  int32_t Visible = 0;
};

inline TVector3d StepPoint(double s, double y) {
  if (s < 0) return {s, y, 10};
  if (s <= 10) return {0, y, 10 - s};
  return {s - 10, y, 0};
}

// Whether the step hides P (on its surface or inside it) from the camera C
// (above the plateau).
inline bool Hidden(const TVector3d& p, const TVector3d& c) {
  if (p.X < 0 && p.Z < 10 - 1e-9) return true;  // inside the plateau
  if (p.X < 0) return false;                    // on the plateau
  if (c.X >= 0) return false;
  if (p.X <= 1e-9) return true;  // the wall faces away from the camera
  const double t = p.X / (p.X - c.X);
  return p.Z + t * (c.Z - p.Z) < 10 - 1e-9;
}

inline TSysVertex* AddPoint(TSysModel& m, const TVector3d& p, const TScanAxisPosition& pos, int16_t subscan,
                            int16_t line, float quality = 0, uint8_t mask = 1) {
  TSysVertex* v = m.AddVertex(Vector3dTo3f(p));
  v->SetExtendedScanData({0, 0, 1}, {pos.Rotation, pos.Linear, pos.Swing}, pos.AxisSet, mask, subscan, line, quality);
  return v;
}

// Camera 0 is placed so that it sits at (-60, 0, 80) over the object at
// the first position; the second position moves the object along the
// linear axis so that the camera looks from the floor's side.
inline TStepScan MakeStepScan(TSysModel& m) {
  TStepScan scan;
  scan.Calibration = scantest::MakeCalibration();
  TkuCalibrationComponentA& c = *scan.Calibration;
  scan.Positions[0] = {0, 0, 0, 0};
  TVector3d cs;
  c.ObjectToScanner({-60, 0, 80}, scan.Positions[0], cs);
  TVector3d t;
  c.LaserModels[0]->WorldToPlane(cs, t);
  c.CameraModels[0]->SetExtrinsic({-t.X, -t.Y, -t.Z}, 0, 0, 0);
  c.CameraModels[0]->LaserUsedForCalibration = 0;
  c.CameraModels[0]->SetValid(true);
  TVector3d probe;
  c.ScannerToObject(cs, {0, 120, 0, 0}, probe);
  scan.Positions[1] = {0, probe.X > 0 ? 120.0f : -120.0f, 0, 0};
  for (int k = 0; k < 2; ++k) c.ScannerToObject(cs, scan.Positions[k], scan.Cameras[k]);

  constexpr int ns = 141, ny = 61;
  for (int k = 0; k < 2; ++k) {
    std::vector<TSysVertex*> grid(ns * ny, nullptr);
    for (int i = 0; i < ns; ++i)
      for (int j = 0; j < ny; ++j) {
        // The positions sample the step apart, so that their meshes share no point.
        const TVector3d p = StepPoint(-30 + 0.5 * i, -15 + 0.5 * j + 0.25 * k);
        TSysVertex* v = AddPoint(m, p, scan.Positions[k], int16_t(k), int16_t(i));
        if (Hidden(p, scan.Cameras[k])) {
          scan.Planted.push_back(v);
        } else {
          grid[i * ny + j] = v;
          ++scan.Visible;
        }
      }
    for (int i = 0; i + 1 < ns; ++i)
      for (int j = 0; j + 1 < ny; ++j) {
        TSysVertex *a = grid[i * ny + j], *b = grid[(i + 1) * ny + j], *cc = grid[(i + 1) * ny + j + 1],
                   *d = grid[i * ny + j + 1];
        if (!a || !b || !cc || !d) continue;
        // Along +s and +y the surface's outside lies on the side of s x y.
        m.AddFacet(a, b, cc);
        m.AddFacet(a, cc, d);
      }
    // Points inside the plateau.
    for (int j = 0; j < 20; ++j)
      scan.Planted.push_back(AddPoint(m, {-5.0 - j, -10.0 + j, 5}, scan.Positions[k], int16_t(k), 500));
  }
  m.RecalcNormals(nullptr, true, true);
  return scan;
}

}  // namespace occfix
