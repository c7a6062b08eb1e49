#pragma once
// A scan of our scan-server simulator for the benchmarks that mesh or check
// scans, taken by the tests' client tests/scanproc/scan_dump.py (Debian's
// python3 with python3-open3d) into a folder: points.txt, Calibration.xml
// and the scanned sphere.stl. With "--scan DIR" a benchmark keeps its scan
// in DIR and takes it again only when DIR holds none, since the simulator
// takes minutes for a large scan; without it the scan goes to a temporary
// folder that the benchmark removes at its end.
//
// The including benchmark is given WB_SOURCE_DIR and WB_SIMULATOR by
// wb_bench_with_simulator (bench/SimulatorScan.cmake).

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/RunCommand.h"

namespace simulatorscan {

// "--scan DIR" taken out of the arguments; empty when not given.
inline std::string TakeScanDir(int& argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--scan") == 0) {
      const std::string dir = argv[i + 1];
      for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
      argc -= 2;
      return dir;
    }
  return {};
}

// Takes the scan of the client's Options (" RADIUS NOISE [--bumpy]
// [SIMULATOR OPTIONS]") into Work unless it holds a whole one already: the
// client writes the points as they arrive, so a scan counts as taken only
// once the client ended well (scan.done).
inline bool TakeScan(const std::string& work, const std::string& options) {
  if (std::filesystem::exists(work + "/scan.done")) return true;
  std::filesystem::create_directories(work);
  std::printf("taking the scan (the simulator is slow) ...\n");
  std::fflush(stdout);
  const auto t0 = std::chrono::steady_clock::now();
  const std::string out =
      testsupport::RunCommand("/usr/bin/python3 '" + std::string(WB_SOURCE_DIR) + "/tests/scanproc/scan_dump.py' '" +
                              WB_SIMULATOR + "' '" + work + "'" + options + " 2>&1 && touch '" + work + "/scan.done'");
  std::printf("the simulator took %.0f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  if (!std::filesystem::exists(work + "/scan.done")) {
    std::fprintf(stderr, "no scan: %s\n", out.c_str());
    return false;
  }
  return true;
}

}  // namespace simulatorscan
