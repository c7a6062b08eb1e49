/*
 * Collects weighted observations in flagged lists, keeps the one installed progress pointer and
 * turns seconds into clock text.
 */
#include "meshops/RegistrationProgressUnit.h"

#include <cmath>
#include <cstdio>

namespace {
TRegistrationProgress* gProgress = nullptr;
}  // namespace

bool TRegistrationHistogram::AddObservation(int32_t List, float Weight, float Value) {
  if (List < 0 || List >= kListCount) return false;
  lists_[List].push_back({Value, Weight});
  dirty_[List] = true;
  return true;
}

void TRegistrationHistogram::Clear() {
  // A list that held observations has changed: what shows them must follow.
  for (size_t k = 0; k < lists_.size(); ++k) {
    if (!lists_[k].empty()) dirty_[k] = true;
    lists_[k].clear();
  }
}

TRegistrationProgress* GetRegistrationProgress() { return gProgress; }
void SetRegistrationProgress(TRegistrationProgress* Progress) { gProgress = Progress; }

std::string FormatElapsedTime(double Seconds) {
  // Negative, NaN and infinite input counts as 0, since casting the last two to an integer is
  // undefined; fractions are cut off.
  const int64_t s = Seconds > 0 && std::isfinite(Seconds) ? static_cast<int64_t>(Seconds) : 0;
  char text[32];
  // Hours do not wrap at 24: 3725.9 gives 01:02:05 and 360000 gives 100:00:00.
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return text;
}
