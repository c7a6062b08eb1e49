#pragma once
// Models for the plane-cut tests: a round sphere with three balls shot
// straight down at its top, and a scanned cup, open at its rim, closed at the
// bottom, wound outwards, whose rim may have a notch and whose wall may have
// a hole just below the rim.

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editing/OPlaneCutFeatureUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace planecutfix {

constexpr float kPi = 3.14159265f;

// The volume of Input that CGAL's clip keeps at the plane through Point with
// Normal; negative when the tool is not built.
inline double CgalClipVolume(TSysModel& input, TVector3f normal, TVector3f point) {
  const std::string tool = testsupport::ToolPath("cgal_clip");
  if (tool.empty() || !std::filesystem::exists(tool)) return -1;
  TTempDir dir;
  holefix::WriteOff(input, dir.File("sphere.off"));
  std::ostringstream command;
  command.precision(9);
  command << "'" << tool << "' '" << dir.File("sphere.off") << "' " << normal.X << ' ' << normal.Y << ' ' << normal.Z
          << ' ' << -VectorDot3f(normal, point);
  return std::stod("0" + testsupport::RunCommand(command.str()));
}

// An icosphere of radius 10 about the origin.
inline void MakeSphere(TSysModel& m, int levels = 4) {
  meshfix::MakeSphere(m, levels);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), 10.0f));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// Three rays straight down from z = 100 through the circle of Radius about
// the z axis, counter-clockwise as seen from above (the viewer).
inline void AddTopBalls(TOPlaneCutFeature& f, TSysModel& model, float radius = 3.0f, float turn = 0.3f) {
  for (int i = 0; i < 3; ++i) {
    const float a = turn + 2 * kPi * static_cast<float>(i) / 3;
    f.AddBall(model, {radius * std::cos(a), radius * std::sin(a), 100.0f}, {0, 0, -1});
  }
}

// The cup: Rings rings of Segments vertices from z = 0 to z = Height,
// radius 5, a pole closing the bottom. The rim vertex at angle 0 is lowered
// by Notch. With a hole, the wall facets between the rings nearest to the
// heights From and To go over the first Segments segments, and the rim
// flares out to a radius of 10 (so that it stays the model's longest loop).
struct TCupHole {
  float From = 0, To = 0;
  int Segments = 0;
};

inline void MakeCup(TSysModel& m, float height = 10.0f, float notch = 0.0f, int rings = 47, int segments = 48,
                    TCupHole hole = {}) {
  std::vector<std::vector<TSysVertex*>> v(static_cast<size_t>(rings));
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      float z = height * static_cast<float>(i) / static_cast<float>(rings - 1);
      if (i == rings - 1 && j == 0) z -= notch;
      const float r = i == rings - 1 && hole.Segments > 0 ? 10.0f : 5.0f;
      v[size_t(i)].push_back(m.AddVertex({r * std::cos(a), r * std::sin(a), z}));
    }
  const auto at = [&](int i, int j) { return v[size_t(i)][size_t(j % segments)]; };
  const auto ringOf = [&](float z) { return static_cast<int>(std::lround(z / height * (rings - 1))); };
  const int holeFrom = hole.To > hole.From ? ringOf(hole.From) : -1, holeTo = ringOf(hole.To);
  for (int i = 0; i + 1 < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      if (i >= holeFrom && i < holeTo && j < hole.Segments) continue;
      // Outwards: up, then around counter-clockwise seen from above.
      m.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
  TSysVertex* pole = m.AddVertex({0, 0, 0});
  for (int j = 0; j < segments; ++j) m.AddFacet(pole, at(0, j + 1), at(0, j));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

}  // namespace planecutfix
