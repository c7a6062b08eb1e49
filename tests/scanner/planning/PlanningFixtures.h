#pragma once
// Scenes for the motion planner's tests: the scan-server simulator's
// calibration (two cameras looking at the table from either side, two laser
// sheets), boxes meshed as welded grids wound outwards, with cells left out
// for holes, and the planner's hole loops of such a model.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace plantest {

// The simulator's calibration document, written into Dir as
// "Calibration.xml"; answers its path.
inline std::string SimulatorCalibrationFile(const TTempDir& dir) {
  const std::string work = dir.Path().string();
  const std::string out = testsupport::RunCommand(
      "/usr/bin/python3 '" + testsupport::SourcePath("tests/scanproc/scan_dump.py") + "' '" +
      testsupport::ToolPath("scanserver-sim") + "' '" + work + "' 5 0.01 --calibration-only 2>&1");
  EXPECT_TRUE(out.empty()) << out;
  return work + "/Calibration.xml";
}

// The same, fetched once per test program (the folder goes at its end).
inline const std::string& SharedSimulatorCalibrationFile() {
  static const TTempDir dir;
  static const std::string file = SimulatorCalibrationFile(dir);
  return file;
}

// Which grid cells of a box face to leave out: the face's axis (0 x, 1 y,
// 2 z), its side (false the low one) and the cell along the face's first
// and second axis (the next two axes in cyclic order).
using TSkipCell = std::function<bool(int axis, bool high, int i, int j)>;

// The box from Lo to Hi, each face a grid of square-ish cells of about
// Cell, split into two facets each, wound outwards and welded along the
// box's edges.
inline void AddBox(TSysModel& m, const TVector3f& lo, const TVector3f& hi, float cell, const TSkipCell& skip = {}) {
  const float l[3] = {lo.X, lo.Y, lo.Z}, h[3] = {hi.X, hi.Y, hi.Z};
  int n[3];
  for (int k = 0; k < 3; ++k) n[k] = std::max(1, static_cast<int>(std::lround((h[k] - l[k]) / cell)));
  std::map<std::tuple<int, int, int>, TSysVertex*> lattice;
  const auto at = [&](int ix, int iy, int iz) {
    TSysVertex*& v = lattice[{ix, iy, iz}];
    if (v == nullptr) {
      const int i[3] = {ix, iy, iz};
      float p[3];
      for (int k = 0; k < 3; ++k) p[k] = l[k] + (h[k] - l[k]) * static_cast<float>(i[k]) / static_cast<float>(n[k]);
      v = m.AddVertex({p[0], p[1], p[2]});
    }
    return v;
  };
  for (int d = 0; d < 3; ++d)
    for (int side = 0; side < 2; ++side) {
      const int u = (d + 1) % 3, w = (d + 2) % 3;
      for (int i = 0; i < n[u]; ++i)
        for (int j = 0; j < n[w]; ++j) {
          if (skip && skip(d, side == 1, i, j)) continue;
          TSysVertex* c[4];
          const int du[4] = {0, 1, 1, 0}, dw[4] = {0, 0, 1, 1};
          for (int k = 0; k < 4; ++k) {
            int idx[3];
            idx[d] = side == 1 ? n[d] : 0;
            idx[u] = i + du[k];
            idx[w] = j + dw[k];
            c[k] = at(idx[0], idx[1], idx[2]);
          }
          // Counter-clockwise about +axis; the low side turns the other way.
          if (side == 1) {
            m.AddFacet(c[0], c[1], c[2]);
            m.AddFacet(c[0], c[2], c[3]);
          } else {
            m.AddFacet(c[0], c[2], c[1]);
            m.AddFacet(c[0], c[3], c[2]);
          }
        }
    }
}

// The model's boundary loops, found as the planner finds them.
inline void FindLoops(TSysModel& m) {
  m.BuildVertexFacetLinks(false);
  m.FindBoundaries();
}

// The box's triangles as numbers, corners in order, for the python checks.
inline void AppendTriangles(const TSysModel& m, std::vector<double>& out) {
  for (const TSysFacet* f : m.Facets)
    for (const TSysVertex* v : f->Vertex) out.insert(out.end(), {v->X, v->Y, v->Z});
}

}  // namespace plantest
