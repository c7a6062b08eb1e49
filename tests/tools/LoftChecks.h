#pragma once
// The checks every lofted model must pass: no rim left, closed and
// consistently wound by admesh, edge- and vertex-manifold by Open3D.

#include <gtest/gtest.h>

#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace loftfix {

inline void ExpectClosedManifold(TSysModel& m) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  EXPECT_EQ(m.Boundaries.Count, 0);
  meshopsfix::ExpectAdmeshClosed(m);
  meshopsfix::ExpectOpen3dManifold(m);
}

}  // namespace loftfix
