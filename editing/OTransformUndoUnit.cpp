/*
 * Records poses in a list and finds the resting ones among them. Snapshot decides from the clock,
 * the track position and the neighbouring matrices whether a pose is added, and marks the previous
 * item as resting; the two search methods only read those marks.
 */
#include "editing/OTransformUndoUnit.h"

#include <chrono>

#include "foundation/math/wyMath3DUnit.h"

namespace {

constexpr double kRecordPeriodMs = 250.0;
constexpr double kRestingMs = 400.0;

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TTransformUndoList::TTransformUndoList() : TTransformUndoList(SteadyNanoseconds, 1'000'000'000) {}

TTransformUndoList::TTransformUndoList(TCounter counter, int64_t frequency)
    : FCounter(std::move(counter)), FFrequency(frequency > 0 ? frequency : 1) {
  FLastCheck = FCounter();
}

bool TTransformUndoList::Snapshot(const TMatrix4x4f& current, int32_t position) {
  const int64_t now = FCounter();
  const double elapsed = static_cast<double>(now - FLastCheck) / static_cast<double>(FFrequency) * 1000.0;
  if (elapsed <= kRecordPeriodMs) return false;
  // Restarted even when nothing is recorded below, so elapsed measures the time since the last
  // accepted check, not since the last item.
  FLastCheck = now;
  const int32_t maximum = Count() - 1;
  if (position >= 0 && position < maximum) {
    // Stepping through the list rebuilds at each item: that is no move.
    if (MatrixEquals4x4f(current, FItems[static_cast<size_t>(position)].Matrix)) return false;
    FItems.resize(static_cast<size_t>(position) + 1);
  }
  if (!FItems.empty() && MatrixEquals4x4f(current, FItems.back().Matrix)) return false;
  if (!FItems.empty()) FItems.back().Resting = elapsed > kRestingMs;
  FItems.push_back({current, false});
  if (Count() > kMaxItems) FItems.erase(FItems.begin());
  return true;
}

int32_t TTransformUndoList::BackToRestingPoint(int32_t position) const {
  if (position < 2 || position > Count()) return -1;
  // The item at position itself is not considered: with resting items 2 and 5, position 5 answers
  // 2.
  for (int32_t i = position - 1; i > 0; --i)
    if (FItems[static_cast<size_t>(i)].Resting) return i;
  return 0;
}

int32_t TTransformUndoList::ForwardToRestingPoint(int32_t position, int32_t maximum) const {
  // maximum has to be a valid index, since it may be returned as the target.
  if (position < 0 || position >= maximum - 1 || maximum >= Count()) return -1;
  for (int32_t i = position + 1; i < maximum; ++i)
    if (FItems[static_cast<size_t>(i)].Resting) return i;
  return maximum;
}
