#pragma once
// Calibration points for the lag and axis calibrations of the
// simple-operation form's scanner tools, and the two scans of a flat face
// that the lags are also measured from.

#include <cmath>
#include <random>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanner/calibration/CalibrationFixture.h"
#include "scanner/calibration/kuCalibrationComponentA.h"

namespace scanopfix {

// Calibration points on three faces of a block (the top, two sides),
// scanned at several rotations by a scanner whose reported rotation lags by
// 0.01 per unit of the lag reference (0, 1, 2); Noise moves the points
// along their face normals.
inline void LagPoints(TSysModel& m, float noise = 0) {
  TkuCalibrationComponentA truth;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  std::normal_distribution<float> e(0, 1);
  for (int i = 0; i < 2700; ++i) {
    const int face = i % 3;
    const float a = u(rng), b = u(rng), z = noise * e(rng);
    const TVector3f q = face == 0   ? TVector3f{10 * a, 40 + z, 10 * b}
                        : face == 1 ? TVector3f{10 + z, 26 + 12 * a, 10 * b}
                                    : TVector3f{10 * a, 26 + 12 * b, 10 + z};
    const float reference = float((i / 3) % 3);
    const TScanAxisPosition real{0.25f * float((i / 9) % 4), 0, 0, 0};
    TScanAxisPosition reported = real;
    reported.Rotation += 0.01f * reference;
    TVector3d p;
    truth.ObjectToScanner(Vector3fTo3d(q), real, p);
    TSysVertex* v = m.AddVertex(q);
    v->SetCalibData(0, 0, 0, 0, 0, 0, {}, 0, -1, -1, {});
    static_cast<TCalibData&>(*v->Data).SetAxisPosition(reported);
    static_cast<TCalibData&>(*v->Data).SetScannerPoint(Vector3dTo3f(p));
    static_cast<TCalibData&>(*v->Data).SetLagReference(reference);
  }
}

// One scan of the lag target: a horizontal face first, then a vertical
// face through (X, 0, 0) turned by Angle about the Y axis (normal (cos, 0,
// sin)); plain points, 1800 with the vertical face.
inline void LagTargetScan(TSysModel& m, double x, double angle, bool vertical = true) {
  for (int32_t i = 0; i < 30; ++i)
    for (int32_t k = 0; k < 30; ++k) m.AddVertex({-60.0f + float(i), -30, float(k)});
  if (!vertical) return;
  const TVector3d n{std::cos(angle), 0, std::sin(angle)};
  const TVector3d along{-n.Z, 0, n.X};
  for (int32_t i = 0; i < 30; ++i)
    for (int32_t k = 0; k < 30; ++k)
      m.AddVertex(Vector3dTo3f(
          VectorAdd3d(VectorAdd3d(VectorScale3d(n, x), VectorScale3d(along, k - 15.0)), TVector3d{0, double(i), 0})));
}

// Calibration points on a block (top at Y 40, front at Z 15, two sides) for
// the swing and linear axes: reference points with both axes at 0, and
// points at linear positions of +-20 and swing angles of up to 0.4 on both
// sides, most on the top and the front, scanned through a default
// calibration with the axes of calibtest::SetStraightAxesOffModel. Noise
// moves the scanner points in every direction.
inline void SwingPoints(TSysModel& m, float noise = 0) {
  TkuCalibrationComponentA truth;
  calibtest::SetStraightAxesOffModel(truth);
  struct TFace {
    TVector3d Origin, U, V;
  };
  const TFace faces[] = {{{-15, 40, -15}, {30, 0, 0}, {0, 0, 30}},
                         {{15, 5, -15}, {0, 35, 0}, {0, 0, 30}},
                         {{-15, 5, -15}, {0, 35, 0}, {0, 0, 30}},
                         {{-15, 5, 15}, {30, 0, 0}, {0, 35, 0}}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<float> e(0, 1);
  const float rotations[] = {-0.5f, 0, 0.4f, 0.9f};
  const float swings[] = {-0.4f, -0.2f, 0.2f, 0.4f};
  for (int32_t f = 0; f < 4; ++f) {
    const TFace& face = faces[f];
    const bool fitted = f == 0 || f == 3;
    for (int32_t n = 0; n < (fitted ? 3600 : 600); ++n) {
      const TVector3d p =
          VectorAdd3d(face.Origin, VectorAdd3d(VectorScale3d(face.U, unit(rng)), VectorScale3d(face.V, unit(rng))));
      TScanAxisPosition pos{rotations[n % 4], 0, 0, 0};
      if (n % 3 != 0) {
        pos.Linear = float(-20 + 40 * unit(rng));
        pos.Swing = swings[(n / 4) % 4];
      }
      TVector3d s;
      truth.ObjectToScanner(p, pos, s);
      s = VectorAdd3d(s, TVector3d{noise * e(rng), noise * e(rng), noise * e(rng)});
      TSysVertex* v = m.AddVertex(Vector3dTo3f(p));
      v->SetCalibData(0, 0, 0, 0, 0, 0, {}, 0, -1, -1, {});
      static_cast<TCalibData&>(*v->Data).SetAxisPosition(pos);
      static_cast<TCalibData&>(*v->Data).SetScannerPoint(Vector3dTo3f(s));
    }
  }
}

}  // namespace scanopfix
