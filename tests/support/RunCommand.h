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

inline bool HaveTool(const char* name) { return !RunCommand(std::string("command -v ") + name).empty(); }

}  // namespace testsupport
