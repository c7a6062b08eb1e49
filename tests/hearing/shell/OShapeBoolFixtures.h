#pragma once
// The shape boolean tests' shapes: a flat plate (a gridded box, its top at
// z = 3, its front side at x = 10), a hollow box with 1 mm walls, a box
// logo, and the volume Open3D computes for a closed mesh.

#include <memory>
#include <sstream>
#include <string>

#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanner/planning/PlanningFixtures.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace oshapeboolfix {

constexpr float kPlateTop = 3.0f;
constexpr float kPlateFront = 10.0f;

// The gridded box of the planning tests, its links and normals made.
inline void AddGridBox(TSysModel& m, const TVector3f& lo, const TVector3f& hi, float cell) {
  plantest::AddBox(m, lo, hi, cell);
  m.BuildVertexFacetLinks(true);
  m.RecalcNormals(nullptr, true, true);
}

inline std::unique_ptr<TSysModel> Plate() {
  auto m = std::make_unique<TSysModel>();
  AddGridBox(*m, {-kPlateFront, -10, -kPlateTop}, {kPlateFront, 10, kPlateTop}, 0.9f);
  return m;
}

// A hollow box, walls 1 mm: outside 14 x 8 x 8 about the origin (top at
// z = 4), the cavity turned inward.
inline std::unique_ptr<TSysModel> HollowBox() {
  auto m = std::make_unique<TSysModel>();
  plantest::AddBox(*m, {-7, -4, -4}, {7, 4, 4}, 0.9f);
  TSysModel inner;
  plantest::AddBox(inner, {-6, -3, -3}, {6, 3, 3}, 0.9f);
  inner.Facets.FlipFacets();
  m->AppendModel(inner, false);
  m->BuildVertexFacetLinks(true);
  m->RecalcNormals(nullptr, true, true);
  return m;
}

// The logo in its own frame: a box 4 wide (x), 1 thick (y, the direction
// out of the surface) and 2 high (z).
inline std::unique_ptr<TSysModel> BoxLogo() {
  auto m = std::make_unique<TSysModel>();
  AddGridBox(*m, {-2, -0.5f, -1}, {2, 0.5f, 1}, 0.4f);
  return m;
}

// Open3D's volume of a closed mesh; -1 without Debian's python3-open3d.
inline double Open3dVolume(TSysModel& m) {
  if (!meshopsfix::HaveOpen3d()) return -1;
  TTempDir dir;
  const std::string obj = dir.File("mesh.obj"), script = dir.File("volume.py");
  meshopsfix::WriteObj(m, obj);
  std::ofstream(script) << "import sys, open3d\n"
                           "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
                           "print(m.get_volume() if m.is_watertight() else -2)\n";
  std::istringstream answer(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"));
  double v = -3;
  answer >> v;
  return v;
}

}  // namespace oshapeboolfix
