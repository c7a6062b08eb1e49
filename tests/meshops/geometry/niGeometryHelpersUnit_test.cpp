// The geometric helper that refines a model's edges, cleaning the slivers
// of each round through the mesh operations' checks.

#include "geometry/niGeometryHelpersUnit.h"

#include <gtest/gtest.h>

#include "geometry/GeometryFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

TEST(GeometryHelpers, RefineModelEdgesSplitsDownToTheLength) {
  TSysModel m;
  geomfix::MakeGrid(m, 3, 2, [](float x, float y) { return 0.3f * x * y; });
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), 4));
  m.Vertices.First->Flags |= vfSelected;
  const int32_t before = m.Facets.Count;
  RefineModelEdges(m, 30, 1);
  EXPECT_GT(m.Facets.Count, 8 * before);
  float mean = 0, max = 0;
  m.Facets.GetMeanMaxEdgeLength(mean, max);
  EXPECT_LE(max, 1.0f + 1e-5f);
  EXPECT_GT(mean, 0.3f);
  for (const TSysFacet* f : m.Facets) {
    EXPECT_EQ(f->Flags & vfSelected, 0u);
    EXPECT_GT(f->Normal.Z, 0);
  }
  for (const TSysVertex* v : m.Vertices) EXPECT_EQ(v->Flags & vfSelected, 0u);
}

}  // namespace
