/*
 * Turns a fraction into a gauge position; the span is taken in double, so max - min cannot
 * overflow int32_t.
 */
#include "foundation/util/GaugeUtils.h"

#include "platform/Gauge.h"
#include "platform/Rounding.h"

int32_t SetGaugeFraction(int32_t min, int32_t max, TGauge* gauge, float fraction) {
  double span = static_cast<double>(max) - static_cast<double>(min);
  int32_t result = WrapToInt32(min + RoundHalfEven(span * static_cast<double>(fraction)));
  if (gauge) gauge->SetProgress(result);
  return result;
}
