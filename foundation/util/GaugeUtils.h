#pragma once
// Maps a fraction of work onto a gauge's sub-range, the way nested operations
// share one gauge.

#include <cstdint>

class TGauge;

// Min + (Max - Min) x Fraction rounded halves to even, not clamped; set as the
// gauge's progress when a gauge is given.
int32_t SetGaugeFraction(int32_t min, int32_t max, TGauge* gauge, float fraction);
