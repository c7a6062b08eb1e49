#pragma once
// Scans from our scan-server simulator, taken by a small python3 client
// (scan_dump.py): the client's point file read into a model with the
// extended scan data the workbench keeps of each point.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"

namespace scantest {

// Scans a sphere of Radius (a bumpy one with Bumpy) into Work/points.txt
// and Work/Calibration.xml; Extra goes to the simulator. Answers the
// client's output.
inline std::string RunSimulatorScan(const std::string& work, double radius, double noise, bool bumpy = false,
                                    const std::string& extra = "") {
  return testsupport::RunCommand("/usr/bin/python3 '" + testsupport::SourcePath("tests/scanproc/scan_dump.py") + "' '" +
                                 testsupport::ToolPath("scanserver-sim") + "' '" + work + "' " +
                                 std::to_string(radius) + " " + std::to_string(noise) + (bumpy ? " --bumpy " : " ") +
                                 extra + " 2>&1");
}

// Several scans at once (the simulator is slow): each Works[i] gets the
// scan with Extras[i]. Answers the clients' output.
inline std::string RunSimulatorScans(const std::vector<std::string>& works, double radius, double noise, bool bumpy,
                                     const std::vector<std::string>& extras) {
  std::string command;
  for (size_t i = 0; i < works.size(); ++i)
    command += "(/usr/bin/python3 '" + testsupport::SourcePath("tests/scanproc/scan_dump.py") + "' '" +
               testsupport::ToolPath("scanserver-sim") + "' '" + works[i] + "' " + std::to_string(radius) + " " +
               std::to_string(noise) + (bumpy ? " --bumpy " : " ") + extras[i] + " 2>&1) & ";
  return testsupport::RunCommand(command + "wait");
}

// Reads the point file into Model; false on a malformed line.
inline bool LoadScanPoints(const std::string& fileName, TSysModel& model) {
  std::ifstream in(fileName);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    float x, y, z, rot, lin, swing, hx, hy, hz;
    int quality, acquisition, counter, step;
    s >> x >> y >> z >> quality >> acquisition >> counter >> step >> rot >> lin >> swing >> hx >> hy >> hz;
    if (!s) return false;
    const TVector3d d = VectorNormalize3d({double(hx) - x, double(hy) - y, double(hz) - z});
    TSysVertex* v = model.AddVertex({x, y, z});
    v->SetExtendedScanData({float(d.X), float(d.Y), float(d.Z)}, {rot, lin, swing}, 0,
                           static_cast<uint8_t>(acquisition), static_cast<int16_t>(step), static_cast<int16_t>(counter),
                           static_cast<float>(quality));
  }
  return true;
}

}  // namespace scantest
