#pragma once
// Accumulates the time spent in numbered sections (0 .. 99) of long
// computations, in ticks of the steady high-resolution clock. The numbers are
// kept for a debugger or a later report; nothing in the system reads them.

#include <cstdint>
#include <string>

#include "platform/ObjectRoot.h"

class TProfilerItem : public TObject {
 public:
  std::string Name;
  int32_t Count = 0;  // completed timings
  int64_t Start = 0;  // clock readings
  int64_t Stop = 0;
  int64_t Total = 0;  // sum of Stop - Start
};

constexpr int32_t kProfilerSlots = 100;

// Creates the slot's item with Name on first use (a later Name is ignored),
// then reads the clock into Start. Indices outside 0 .. 99 are ignored.
void ProfilerStart(int32_t index, const std::string& name);
// Reads the clock into Stop, counts the timing and adds it to Total; nothing
// for a slot that was never started.
void ProfilerStop(int32_t index);

// The slot's item, nil when never started.
const TProfilerItem* ProfilerItem(int32_t index);
// Clock ticks per second.
int64_t ProfilerTicksPerSecond();
