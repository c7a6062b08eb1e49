#pragma once
// Calibration points for the lag calibrations of the simple-operation
// form's scanner tools.

#include <random>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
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

}  // namespace scanopfix
