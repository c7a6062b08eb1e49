// A vertex enclosed on all six axis directions, against the five-sided test
// that leaves out +z, and the forced clean-up run on a mesh its check would
// not have touched.

#include <gtest/gtest.h>

#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace {

TEST(EnclosedVertex, SixSidesNeedTheLid) {
  for (bool lid : {true, false}) {
    TSysModel m;
    geomfix::MakeBox(m, {0, 0, 0}, {10, 10, 10});
    if (!lid)
      for (TSysFacet* f : m.Facets)
        if (f->Normal.Z > 0.5f) m.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
    TSysVertex* inside = m.AddVertex({4, 3, 6});
    TSysVertex* outside = m.AddVertex({4, 3, -5});
    EXPECT_TRUE(VertexEnclosedOnFiveSides(m, inside)) << lid;
    EXPECT_EQ(IsVertexEnclosed(m, inside), lid);
    EXPECT_FALSE(IsVertexEnclosed(m, outside)) << lid;
  }
}

TEST(ForceCleanMesh, RepairsAndRecomputesNormals) {
  TSysModel m;
  geomfix::MakeBox(m, {0, 0, 0}, {1, 1, 1});
  const int32_t facets = m.Facets.Count;
  // A facet over one vertex twice, and stale normals everywhere.
  std::vector<TSysVertex*> v;
  for (TSysVertex* x : m.Vertices) v.push_back(x);
  m.AddFacet(v[0], v[0], v[7]);
  for (TSysFacet* f : m.Facets) f->Normal = {0, 0, 0};
  ForceCleanMesh(&m);
  EXPECT_EQ(m.Facets.Count, facets);
  for (TSysFacet* f : m.Facets) EXPECT_NEAR(VectorLength3f(f->Normal), 1, 1e-5);
}

}  // namespace
