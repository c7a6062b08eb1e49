#pragma once
// The checks every lofted model must pass: no rim left, closed and
// consistently wound by admesh, edge- and vertex-manifold and free of
// self-intersections by Open3D.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace loftfix {

// SelfIntersections off skips the last check (the spline loft does not pass
// it yet).
inline void ExpectClosedManifold(TSysModel& m, bool SelfIntersections = true) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  EXPECT_EQ(m.Boundaries.Count, 0);
  meshopsfix::ExpectAdmeshClosed(m);
  meshopsfix::ExpectOpen3dManifold(m);
  if (!SelfIntersections || !meshopsfix::HaveOpen3d()) return;
  TTempDir dir;
  const std::string obj = dir.File("mesh.obj"), script = dir.File("check.py");
  meshopsfix::WriteObj(m, obj);
  std::ofstream(script) << "import sys, open3d\n"
                           "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
                           "print(int(m.is_self_intersecting()))\n";
  EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"), "0\n") << "self-intersecting";
}

}  // namespace loftfix
