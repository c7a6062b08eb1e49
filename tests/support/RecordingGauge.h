#pragma once
// A gauge that records every progress position it is given, for tests of
// what long operations report.

#include <cstdint>
#include <vector>

#include "platform/Gauge.h"

class TRecordingGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    positions.push_back(value);
    TGauge::SetProgress(value);
  }
  std::vector<int32_t> positions;
};
