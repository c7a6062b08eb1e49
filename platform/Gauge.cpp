#include "platform/Gauge.h"

int32_t TGauge::GetPercentDone() const {
  int64_t min = GetMinValue(), span = static_cast<int64_t>(GetMaxValue()) - min;
  if (span == 0) return 0;
  return static_cast<int32_t>((static_cast<int64_t>(GetProgress()) - min) * 100 / span);
}
