// The plane-cut route to the section loops, which cuts with the mesh
// operations' plane cut.

#include <gtest/gtest.h>

#include <memory>

#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/SectionFixtures.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using sectionfix::SlicePerimeter;

// The border a cut leaves, as slices: one loop of a cylinder, two of a
// torus cut through its middle, the same contours the facet walk finds, and
// none for a plane beside the model.
TEST(PlaneCutSections, CutRouteGivesTheBorderLoops) {
  struct TCase {
    const char* Name;
    bool Torus;
    TVector3f Point, Normal;
    int Loops;
  };
  const TCase cases[] = {
      {"cylinder across", false, {0, 0, 1}, {0, 0, 1}, 1},
      {"torus through the middle", true, {0, 0, 0.1f}, {0, 0, 1}, 2},
      {"torus, tilted plane", true, {0.5f, 0, 0}, VectorNormalize3f({1, 0, 0.2f}), 2},
      {"beside the cylinder", false, {0, 0, 5}, {0, 0, 1}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    if (c.Torus)
      sectionfix::MakeTorus(m, 3, 1, 48, 24);
    else
      sectionfix::MakeCylinder(m, 2, 3, 4, 12, /*capped=*/true);
    const int32_t facets = m.Facets.Count;
    const std::unique_ptr<TvoSliceLayer> cut(SliceModelByPlaneCut(&m, c.Point, c.Normal));
    EXPECT_EQ(m.Facets.Count, facets);
    ASSERT_EQ(cut->Count, c.Loops);
    if (c.Loops == 0) continue;
    double perimeter = 0;
    for (const TvoSlice* slice : *cut) {
      EXPECT_TRUE(slice->Closed);
      perimeter += SlicePerimeter(*slice);
      for (const TvoSliceVertex* v : *slice)
        EXPECT_NEAR(VectorDot3f(VectorSub3f(v->Position, c.Point), c.Normal), 0, 1e-5);
    }
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    const std::unique_ptr<TvoSliceLayer> walked(SliceModelByPlane(&m, c.Point, c.Normal));
    ASSERT_EQ(walked->Count, c.Loops);
    double walkedPerimeter = 0;
    for (const TvoSlice* slice : *walked) walkedPerimeter += SlicePerimeter(*slice);
    EXPECT_NEAR(perimeter, walkedPerimeter, 1e-3 * walkedPerimeter);
  }
}

}  // namespace
