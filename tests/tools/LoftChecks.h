#pragma once
// The checks every lofted model must pass: no rim left, closed and
// consistently wound by admesh, edge- and vertex-manifold by Open3D, and
// free of self-intersections by CGAL's does_self_intersect and Open3D.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/LoftFixtures.h"

namespace loftfix {

inline void ExpectClosedManifold(TSysModel& m) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  EXPECT_EQ(m.Boundaries.Count, 0);
  m.Boundaries.Clear();
  meshopsfix::ExpectAdmeshClosed(m);
  meshopsfix::ExpectOpen3dManifold(m);
  if (testsupport::ToolPath("cgal_surface_check")[0] != 0) {
    EXPECT_EQ(holefix::CgalSurfaceCheck(m), "0\n") << "self-intersecting (CGAL)";
  }
  if (!meshopsfix::HaveOpen3d()) return;
  TTempDir dir;
  const std::string obj = dir.File("mesh.obj"), script = dir.File("check.py");
  meshopsfix::WriteObj(m, obj);
  std::ofstream(script) << "import sys, open3d\n"
                           "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
                           "print(int(m.is_self_intersecting()))\n";
  EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"), "0\n")
      << "self-intersecting (Open3D)";
}

// A model with a single rim: the loft answers 0 and adds nothing.
template <class Loft>
void ExpectOneLoopAddsNothing() {
  TSysModel m;
  AddCapsuleHalf(m, 16, -11.0f, -2.0f);
  const int32_t v = m.Vertices.Count, f = m.Facets.Count;
  Loft L;
  L.OModel = &m;
  EXPECT_EQ(L.Execute(), 0) << L.MessageText;
  EXPECT_EQ(m.Vertices.Count, v);
  EXPECT_EQ(m.Facets.Count, f);
  EXPECT_EQ(m.Boundaries.Count, 0);
}

}  // namespace loftfix
