#pragma once
// Figures of admesh's report, for tests that check meshes with it.

#include <cctype>
#include <cstdlib>
#include <string>

namespace testsupport {

// The whole numbers of the report line after Label: the original figure or,
// with Last, the final one; -1 when the label is absent.
inline long AdmeshFigure(const std::string& report, const std::string& label, bool last) {
  size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  size_t end = report.find('\n', at);
  std::string line = report.substr(at + label.size(), end - at - label.size());
  long value = -1;
  for (size_t i = 0; i < line.size();) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    size_t used;
    value = std::stol(line.substr(i), &used);
    if (!last) return value;
    i += used;
  }
  return value;
}

// The decimal figure after Label and its colon ("Volume   :  2.666667");
// NaN when the label is absent.
inline double AdmeshNumber(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  if (at == std::string::npos) return std::strtod("nan", nullptr);
  size_t colon = report.find(':', at);
  return colon == std::string::npos ? std::strtod("nan", nullptr) : std::strtod(report.c_str() + colon + 1, nullptr);
}

}  // namespace testsupport
