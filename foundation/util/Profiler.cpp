/*
 * Keeps one timing record per slot, created at its first start; each start overwrites the start
 * reading, and each stop adds the nanoseconds since then to the total.
 */
#include "foundation/util/Profiler.h"

#include <array>
#include <chrono>
#include <memory>

namespace {

// The items live until the program ends.
std::array<std::unique_ptr<TProfilerItem>, kProfilerSlots>& Slots() {
  static std::array<std::unique_ptr<TProfilerItem>, kProfilerSlots> slots;
  return slots;
}

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool InRange(int32_t index) { return index >= 0 && index < kProfilerSlots; }

}  // namespace

void ProfilerStart(int32_t index, const std::string& name) {
  if (!InRange(index)) return;
  auto& slot = Slots()[static_cast<size_t>(index)];
  if (!slot) {
    slot = std::make_unique<TProfilerItem>();
    slot->Name = name;
  }
  // Read last, so that creating the item is not part of the measured time.
  slot->Start = Now();
}

void ProfilerStop(int32_t index) {
  if (!InRange(index)) return;
  TProfilerItem* item = Slots()[static_cast<size_t>(index)].get();
  if (!item) return;
  item->Stop = Now();
  ++item->Count;
  item->Total += item->Stop - item->Start;
}

const TProfilerItem* ProfilerItem(int32_t index) {
  return InRange(index) ? Slots()[static_cast<size_t>(index)].get() : nullptr;
}

// Now() counts in nanoseconds; this figure must change together with its duration_cast.
int64_t ProfilerTicksPerSecond() { return 1000000000; }
