#pragma once
// The scanner axis position at which a point was measured. Point messages of
// the scan server and the per-vertex calibration data carry the same four
// fields in this order (read and written field by field, never as a block).

#include <cstdint>

struct TScanAxisPosition {
  float Rotation = 0;   // rotation-table angle, radians
  float Linear = 0;     // linear-axis position, mm
  float Swing = 0;      // swing (tilt) axis angle, radians
  uint8_t AxisSet = 0;  // 0: the main axes; k from 1: the numbered axis set k
};
