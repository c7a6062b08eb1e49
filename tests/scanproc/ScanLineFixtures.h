#pragma once
// Synthetic scans for the scan-processing tests: points laid out in the
// laser plane of a simple calibration, fan by fan, and mapped into object
// coordinates at each line's axis position, with the extended scan data a
// scanner would send.

#include <cmath>
#include <functional>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanner/calibration/ijSwingAxisBaseUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/kuLaserCalObjBaseUnit.h"
#include "scanner/calibration/kuLinearAxisBaseUnit.h"

namespace scantest {

inline std::unique_ptr<TkuCalibrationComponentA> MakeCalibration() {
  auto c = std::make_unique<TkuCalibrationComponentA>();
  c->LinearAxis->SetOrientation({1, 0, 0});
  c->LinearAxis->BuildTables();
  c->SwingAxis->Offset = {0, 0};
  c->SwingAxis->BuildTransforms(0);
  TkuLaserCalObjBase& l = *c->LaserModels[0];
  l.SetAlpha(0);
  l.SetD(0);
  l.SetPhi(0);
  l.SetPosition({-150, 0});
  l.Valid = true;
  return c;
}

// The laser plane of laser 0: origin, normal and an in-plane frame whose
// first axis is the fan's reference direction (the plane passes through
// the scanner origin, as the fan angles expect).
struct TLaserFrame {
  TVector3d Origin, Normal, E1, E2;
};

inline TLaserFrame LaserFrameOf(const TkuCalibrationComponentA& c) {
  TLaserFrame f;
  const TkuLaserCalObjBase& l = *c.LaserModels[0];
  f.Normal = VectorNormalize3d(l.GetNormal());
  f.Origin = l.GetPositionWorld();
  const TVector3d down{0, 0, -1};
  const TVector3d p = VectorSub3d(down, VectorScale3d(f.Normal, VectorDot3d(VectorSub3d(down, f.Origin), f.Normal)));
  f.E1 = VectorNormalize3d(p);
  f.E2 = VectorNormalize3d(VectorCross3d(f.Normal, f.E1));
  return f;
}

// Adds a point measured at scanner point S and axis position Pos; its scan
// direction points from the object point towards the laser origin (or away
// from it with Reversed).
inline TSysVertex* AddScanPoint(TSysModel& m, TkuCalibrationComponentA& c, const TVector3d& s,
                                const TScanAxisPosition& pos, int16_t line, int16_t subscan, float quality,
                                uint8_t mask, bool reversed = false) {
  const TLaserFrame f = LaserFrameOf(c);
  TVector3d p, o;
  c.ScannerToObject(s, pos, p);
  c.ScannerToObject(f.Origin, pos, o);
  TVector3d d = VectorNormalize3d(VectorSub3d(o, p));
  if (reversed) d = VectorScale3d(d, -1);
  TSysVertex* v = m.AddVertex({static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)});
  v->SetExtendedScanData({static_cast<float>(d.X), static_cast<float>(d.Y), static_cast<float>(d.Z)},
                         {pos.Rotation, pos.Linear, pos.Swing}, pos.AxisSet, mask, subscan, line, quality);
  return v;
}

// The scanner point at fan angle Theta and distance R from the laser origin.
inline TVector3d FanPoint(const TLaserFrame& f, double theta, double r) {
  return VectorAdd3d(
      f.Origin,
      VectorScale3d(VectorAdd3d(VectorScale3d(f.E1, std::cos(theta)), VectorScale3d(f.E2, std::sin(theta))), r));
}

// A linear sweep: Lines lines Spacing apart on the linear axis, each of
// Points points 0.0025 rad apart at distance 200 (0.5 apart). Keep decides
// which points are made (line, point).
inline void AddLinearSweep(TSysModel& m, TkuCalibrationComponentA& c, int32_t lines, int32_t points, int16_t subscan,
                           double spacing = 0.5, bool reversed = false,
                           const std::function<bool(int32_t, int32_t)>& keep = {}, double theta0 = 0.2) {
  const TLaserFrame f = LaserFrameOf(c);
  for (int32_t l = 0; l < lines; ++l)
    for (int32_t k = 0; k < points; ++k) {
      if (keep && !keep(l, k)) continue;
      const TScanAxisPosition pos{0, static_cast<float>(spacing * l), 0, 0};
      AddScanPoint(m, c, FanPoint(f, theta0 + 0.0025 * k, 200), pos, static_cast<int16_t>(l), subscan, 30, 3, reversed);
    }
}

}  // namespace scantest
