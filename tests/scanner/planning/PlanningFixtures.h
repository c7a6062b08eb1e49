#pragma once
// Scenes for the motion planner's tests: the scan-server simulator's
// calibration (two cameras looking at the table from either side, two laser
// sheets), boxes meshed as welded grids wound outwards, with cells left out
// for holes, a thick-walled cup and a part with pockets for the simulator
// to scan, and the planner's hole loops of such a model.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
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

using TTriangle = std::array<std::array<float, 3>, 3>;

// A thick-walled cup, a solid of revolution about Y (outer radius 12,
// inner 9.5, floor 4 thick), laid on its side with the opening towards +x;
// wound outwards.
inline std::vector<TTriangle> Cup() {
  // The profile (radius, height) from the outer bottom's centre round to the
  // inner floor's centre, the solid on its left.
  const std::vector<std::array<double, 2>> corners = {{0, -10}, {12, -10}, {12, 8}, {9.5, 8}, {9.5, -6}, {0, -6}};
  std::vector<std::array<double, 2>> profile;
  for (size_t k = 0; k + 1 < corners.size(); ++k) {
    const int pieces = static_cast<int>(
        std::ceil(std::hypot(corners[k + 1][0] - corners[k][0], corners[k + 1][1] - corners[k][1]) / 1.0));
    for (int p = 0; p < pieces; ++p) {
      const double t = static_cast<double>(p) / pieces;
      profile.push_back({corners[k][0] + t * (corners[k + 1][0] - corners[k][0]),
                         corners[k][1] + t * (corners[k + 1][1] - corners[k][1])});
    }
  }
  profile.push_back(corners.back());
  constexpr int kSegments = 72;
  const auto at = [&](size_t i, int j) {
    const double a = 2 * std::numbers::pi * j / kSegments;
    const double r = profile[i][0], y = profile[i][1];
    // About Y, then turned -90 degrees about Z: (x, y, z) -> (y, -x, z).
    const double x = r * std::cos(a), z = r * std::sin(a);
    return std::array<float, 3>{static_cast<float>(y), static_cast<float>(-x), static_cast<float>(z)};
  };
  std::vector<TTriangle> t;
  for (size_t i = 0; i + 1 < profile.size(); ++i)
    for (int j = 0; j < kSegments; ++j) {
      const auto a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      // On the axis a quad has only one of its triangles.
      if (profile[i + 1][0] > 0) t.push_back({a, b, c});
      if (profile[i][0] > 0) t.push_back({a, c, d});
    }
  return t;
}

inline void WriteStl(const std::string& name, const std::vector<TTriangle>& triangles) {
  std::ofstream out(name, std::ios::binary);
  const char header[80] = {};
  out.write(header, 80);
  const uint32_t count = static_cast<uint32_t>(triangles.size());
  out.write(reinterpret_cast<const char*>(&count), 4);
  for (const TTriangle& t : triangles) {
    const float zero[3] = {0, 0, 0};
    out.write(reinterpret_cast<const char*>(zero), 12);
    for (const auto& p : t) out.write(reinterpret_cast<const char*>(p.data()), 12);
    const uint16_t attribute = 0;
    out.write(reinterpret_cast<const char*>(&attribute), 2);
  }
}

// An upright part open towards the table, with a round top and three
// straight-walled pockets in its wall, from a little above the table to
// half its height (undercuts of the views that pass them at a slant), each facing half-way
// between two of the prescan's eight views.
inline std::vector<TTriangle> PocketedPart() {
  constexpr double kRadius = 12, kHalfWidth = 2, kDepth = 6;
  const double halfAngle = std::asin(kHalfWidth / kRadius);
  const double grooves[] = {22.5, 142.5, 262.5};
  std::vector<std::array<double, 2>> outline;
  for (int g = 0; g < 3; ++g) {
    const double centre = grooves[g] * std::numbers::pi / 180;
    const double next = grooves[(g + 1) % 3] * std::numbers::pi / 180 + (g == 2 ? 2 * std::numbers::pi : 0);
    // (x, z) of a point at Radial along the groove's axis and Side across.
    const auto local = [&](double radial, double side) {
      return std::array<double, 2>{radial * std::sin(centre) + side * std::cos(centre),
                                   radial * std::cos(centre) - side * std::sin(centre)};
    };
    const double mouth = std::sqrt(kRadius * kRadius - kHalfWidth * kHalfWidth);
    for (double side : {-kHalfWidth, kHalfWidth}) {
      if (side > 0) {
        for (int k = 1; k <= 4; ++k) outline.push_back(local(mouth - kDepth, kHalfWidth * (2.0 * k / 4 - 1)));
        for (int k = 1; k < 5; ++k) outline.push_back(local(mouth - kDepth + kDepth * k / 4, side));
      } else {
        for (int k = 0; k < 5; ++k) outline.push_back(local(mouth - kDepth * k / 4, side));
      }
    }
    // The round wall on to the next groove, in steps of about 4 degrees.
    const double from = centre + halfAngle, to = next - halfAngle;
    const int steps = static_cast<int>(std::ceil((to - from) / (4 * std::numbers::pi / 180)));
    for (int k = 1; k < steps; ++k) {
      const double a = from + (to - from) * k / steps;
      outline.push_back({kRadius * std::sin(a), kRadius * std::cos(a)});
    }
  }
  // Rings from the open bottom up the wall, then a round top over the
  // same outline drawn in, closed at the top's centre.
  std::vector<std::vector<std::array<float, 3>>> rings;
  const auto ring = [&](double y, double scale, bool grooved) {
    std::vector<std::array<float, 3>> r;
    for (const auto& p : outline) {
      // Below and above the grooves the wall is round.
      const double s = (grooved ? 1.0 : kRadius / std::hypot(p[0], p[1])) * scale;
      r.push_back({static_cast<float>(p[0] * s), static_cast<float>(y), static_cast<float>(p[1] * s)});
    }
    rings.push_back(r);
  };
  for (int k = 0; k <= 8; ++k) ring(-12 + 2.0 * k, 1, k >= 3 && k <= 6);
  constexpr int kTopRings = 6;
  for (int k = 1; k < kTopRings; ++k) {
    const double a = std::numbers::pi / 2 * k / kTopRings;
    ring(4 + 8 * std::sin(a), std::cos(a), false);
  }
  std::vector<TTriangle> t;
  const size_t n = outline.size();
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (size_t i = 0; i < n; ++i) {
      const auto &a = rings[r][i], &b = rings[r][(i + 1) % n], &c = rings[r + 1][(i + 1) % n], &d = rings[r + 1][i];
      t.push_back({a, b, c});
      t.push_back({a, c, d});
    }
  const std::array<float, 3> apex{0, 12, 0};
  for (size_t i = 0; i < n; ++i) t.push_back({rings.back()[i], rings.back()[(i + 1) % n], apex});
  return t;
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
