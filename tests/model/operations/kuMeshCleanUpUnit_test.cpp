// The clean-up pass that removes facets using one vertex twice.

#include <gtest/gtest.h>

#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace {

// A good facet and two that use a vertex twice; the second of those has a
// vertex (d) of its own.
void MakeDefects(TSysModel& m) {
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  TSysVertex* d = m.AddVertex({5, 5, 5});
  m.AddFacet(a, a, b);
  m.AddFacet(a, b, c);
  m.AddFacet(d, c, d);
}

TEST(RepeatedVertexFacets, CountedStoppedOrRemovedByMode) {
  struct Case {
    bool countOnly, continueAfterFirst;
    int32_t found, removed, facetsLeft, verticesLeft;
  };
  const Case cases[] = {
      {true, false, 1, 0, 3, 4},
      {true, true, 2, 0, 3, 4},
      {false, false, 2, 2, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.countOnly << c.continueAfterFirst);
    TSysModel m;
    MakeDefects(m);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    int32_t found = -1, removed = -1;
    EXPECT_TRUE(RemoveFacetsWithRepeatedVertex(&m, c.countOnly, c.continueAfterFirst, found, removed));
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(m.Facets.Count, c.facetsLeft);
    EXPECT_EQ(m.Vertices.Count, c.verticesLeft) << "a vertex left without facets goes with them";
  }
  TSysModel clean;
  TSysVertex* a = clean.AddVertex({0, 0, 0});
  clean.AddFacet(a, clean.AddVertex({1, 0, 0}), clean.AddVertex({0, 1, 0}));
  int32_t found, removed;
  EXPECT_FALSE(RemoveFacetsWithRepeatedVertex(&clean, false, false, found, removed));
  EXPECT_EQ(found + removed, 0);
}

}  // namespace
