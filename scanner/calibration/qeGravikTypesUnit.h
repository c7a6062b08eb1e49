#pragma once
// Kinds of the scanner's laser calibration models; the calibration document
// and the calibration component store them by ordinal.

#include <cstdint>

enum TCalObj : uint8_t {
  cmRotationSymmetricFeets,
  cmRotationSymmetricSolid,
  cmRotationSymmetricSolidCorrected,
  cmPlanarTree,
  cmEpipolar,  // the only kind with a model class (scanner/calibration/ijLaserCalObjUnit.h)
};
