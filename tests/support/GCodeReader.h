#pragma once
// LinuxCNC's stand-alone G-code interpreter rs274 as an outside reader of
// the G-code files we write. scripts/install-deps unpacks it into a tools
// folder ($WB_TOOLS_DIR, by default ~/.cache/wb-tools) when it is not
// installed; tests skip when it is in neither place.

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace testsupport {

// The interpreter's path and the library folder it needs; empty when absent.
inline std::string Rs274Path(std::string& libraryDir) {
  libraryDir.clear();
  if (std::ifstream("/usr/bin/rs274").good()) return "/usr/bin/rs274";
  const char* tools = std::getenv("WB_TOOLS_DIR");
  const char* home = std::getenv("HOME");
  const std::string root = tools && *tools ? std::string(tools)
                           : home          ? std::string(home) + "/.cache/wb-tools"
                                           : std::string();
  if (root.empty() || !std::ifstream(root + "/linuxcnc/usr/bin/rs274").good()) return "";
  libraryDir = root + "/linuxcnc/usr/lib";
  return root + "/linuxcnc/usr/bin/rs274";
}

struct TFeedLine {
  long Number;  // -1 for a motion without a line number
  double X, Y, Z;
};

struct TRs274Result {
  bool Ran = false;
  int ExitCode = -1;
  // The canonical STRAIGHT_FEED calls, in order.
  std::vector<TFeedLine> Feeds;
  std::string Output;
};

// Runs rs274 in batch mode on Program (an empty tool table and parameter
// file) and collects its STRAIGHT_FEED end points.
inline TRs274Result RunRs274(const TTempDir& dir, const std::string& program) {
  TRs274Result result;
  std::string libs;
  const std::string rs274 = Rs274Path(libs);
  if (rs274.empty()) return result;
  const std::string nc = dir.File("check.ngc"), out = dir.File("canon.txt");
  std::ofstream(nc, std::ios::binary) << program;
  std::ofstream(dir.File("tool.tbl"));
  std::ofstream(dir.File("rs274.var"));
  const std::string command = (libs.empty() ? std::string() : "LD_LIBRARY_PATH='" + libs + "' ") + "'" + rs274 +
                              "' -t '" + dir.File("tool.tbl") + "' -v '" + dir.File("rs274.var") + "' -g '" + nc +
                              "' '" + out + "' < /dev/null; echo \"rc=$?\"";
  const std::string status = RunCommand(command);
  result.Ran = true;
  const size_t at = status.rfind("rc=");
  if (at != std::string::npos) result.ExitCode = std::atoi(status.c_str() + at + 3);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  result.Output = text.str();
  static const std::regex feed(R"(N(\d+|\.\.\.\.\.)\s*STRAIGHT_FEED\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+),)");
  for (std::sregex_iterator it(result.Output.begin(), result.Output.end(), feed), end; it != end; ++it) {
    const std::string n = (*it)[1];
    result.Feeds.push_back(
        {n[0] == '.' ? -1 : std::stol(n), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  }
  return result;
}

}  // namespace testsupport
