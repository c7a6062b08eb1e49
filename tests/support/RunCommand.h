#pragma once
// Running outside tools from tests: their standard output, and whether a
// tool is installed.

#include <cstdio>
#include <string>

namespace testsupport {

// Standard output of a shell command (standard error dropped).
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The first integer after Label in a tool's report, -1 when absent.
inline long NumberAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  at = text.find_first_of("0123456789\n", at + label.size());
  if (at == std::string::npos || text[at] == '\n') return -1;
  return std::stol(text.substr(at));
}

inline bool HaveTool(const char* name) { return !RunCommand(std::string("command -v ") + name).empty(); }

}  // namespace testsupport
