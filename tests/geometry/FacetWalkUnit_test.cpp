// Steps across facet sides.

#include <gtest/gtest.h>

#include "geometry/FacetWalkUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

TEST(FindFacetAcrossEdge, AcrossSharedSideAndAtRims) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({1, 1, 0});
  TSysVertex* d = m.AddVertex({0, 1, 0});
  EXPECT_EQ(FindFacetAcrossEdge(a, c, b), nullptr);  // no links yet
  TSysFacet* lower = m.AddFacet(a, b, c);
  TSysFacet* upper = m.AddFacet(a, c, d);
  m.BuildVertexFacetLinks(/*UsePool=*/false);
  // The third argument is the corner of the facet being left: b belongs to lower, so crossing a-c
  // lands in upper. With d the step goes back to lower, and the side's ends may come in either
  // order.
  EXPECT_EQ(FindFacetAcrossEdge(a, c, b), upper);
  EXPECT_EQ(FindFacetAcrossEdge(c, a, d), lower);
  EXPECT_EQ(FindFacetAcrossEdge(a, b, c), nullptr);  // a rim side
}

}  // namespace
