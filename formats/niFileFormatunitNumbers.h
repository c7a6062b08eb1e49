#pragma once
// The numbers that the text exchange formats keep as singles.

#include <cmath>
#include <optional>
#include <string_view>

#include "platform/NumberText.h"

// The text as a single: nothing when it is no number, or a number that the
// single's range does not hold (which would become an infinity).
inline std::optional<float> ParseSingle(std::string_view Text) {
  const std::optional<double> v = ParseFloat(Text);
  if (!v) return std::nullopt;
  const float f = static_cast<float>(*v);
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}
