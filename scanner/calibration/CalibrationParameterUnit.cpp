// Parameter slots and the change test of the calibration models.

#include "scanner/calibration/CalibrationParameterUnit.h"

#include <string>

#include "platform/Exceptions.h"

// Lets several models share one parameter vector: one function lengthens it, never shortens it, to
// hold a model's slots, the other compares those slots with the last recorded values.
size_t PrepareParameterSlots(TParameterVector& v, int32_t index, size_t count, const char* unit) {
  if (index < 0) throw EInvalidArgument(std::string(unit) + ": negative parameter index");
  const size_t need = static_cast<size_t>(index) + count;
  if (v.size() < need) v.resize(need);
  return static_cast<size_t>(index);
}

bool RecordParameters(TParameterVector& last, const TParameterVector& v, int32_t index, size_t count,
                      const char* unit) {
  // Checked before last is touched, so a refused call leaves the record intact.
  if (index < 0 || v.size() < static_cast<size_t>(index) + count)
    throw EInvalidArgument(std::string(unit) + ": parameter vector too short");
  bool changed = false;
  if (last.size() != count) {
    last.resize(count);
    changed = true;
  }
  const size_t at = static_cast<size_t>(index);
  for (size_t i = 0; i < count; ++i) {
    // NaN differs from itself, so a NaN parameter counts as changed on every call.
    if (last[i] != v[at + i]) {
      last[i] = v[at + i];
      changed = true;
    }
  }
  return changed;
}
