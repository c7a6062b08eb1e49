// Imprinting a spline on a mesh and selecting the facets along a spline
// and the region it bounds (the tube vent's cap is cut out this way).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/niUtilUnit.h"
#include "meshops/SplinePathUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// A closed circle of N points round Centre in the xy-plane.
std::unique_ptr<TSysSpline> Circle(const TVector3f& Centre, float Radius, int N = 40) {
  auto s = std::make_unique<TSysSpline>();
  for (int i = 0; i < N; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / N;
    s->AddPoint({Centre.X + Radius * float(std::cos(a)), Centre.Y + Radius * float(std::sin(a)), Centre.Z});
  }
  s->SetClosed(true);
  return s;
}

double Area(const TSysModel& m) {
  double a = 0;
  for (const TSysFacet* f : m.Facets)
    a += VectorLength3f(VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()),
                                      VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position()))) /
         2;
  return a;
}

TEST(ImprintSplineOnModel, TheTwoModesKeepEitherSideOfTheCircle) {
  const auto circle = Circle({5, 5, 0}, 3);
  // Inscribed 40-gon of radius 3.
  const double disc = 0.5 * 40 * 9 * std::sin(2 * 3.14159265358979323846 / 40);
  std::vector<double> areas;
  for (const int mode : {0, 2}) {
    TSysModel m;
    geomfix::MakeGrid(m, 10, 10);
    m.BuildVertexFacetLinks(true);
    ASSERT_TRUE(ImprintSplineOnModel(m, *circle, mode)) << mode;
    areas.push_back(Area(m));
  }
  EXPECT_NEAR(areas[0] + areas[1], 100, 1e-3);
  EXPECT_NEAR(std::min(areas[0], areas[1]), disc, 1e-2);
  // Too short a spline imprints nothing.
  TSysModel m;
  geomfix::MakeGrid(m, 10, 10);
  TSysSpline two;
  two.AddPoint({1, 1, 0});
  two.AddPoint({2, 2, 0});
  EXPECT_FALSE(ImprintSplineOnModel(m, two, 0));
  EXPECT_EQ(m.Facets.Count, 200);
}

TEST(SelectRegionBySpline, TheFacetsAlongAndInsideACircle) {
  TSysModel m;
  geomfix::MakeGrid(m, 20, 20);
  m.BuildVertexFacetLinks(true);
  const auto circle = Circle({10, 10, 0}, 4);
  SelectFacetsAlongSpline(*circle, m, 0.01f);
  int along = 0;
  for (TSysFacet* f : m.Facets) along += (f->Flags & 1) != 0;
  EXPECT_GT(along, 20);
  const int region = SelectRegionBySpline(m, *circle, 1, nullptr, 0.01f);
  EXPECT_GT(region, 0);
  // Every facet well inside is selected, none well outside.
  for (TSysFacet* f : m.Facets) {
    TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    const float r = VectorDistance3f(c, {10, 10, 0});
    if (r < 3) {
      EXPECT_NE(f->Flags & 1, 0u) << r;
    }
    if (r > 5) {
      EXPECT_EQ(f->Flags & 1, 0u) << r;
    }
  }
  // Inverted and deleted, the disc remains.
  m.Facets.XorFlags(1);
  DeleteFlaggedFacets(m, 1);
  EXPECT_EQ(m.Facets.Count, along + region);
  EXPECT_NEAR(Area(m), 3.14159265 * 16, 12);
  // A seed outside the circle, or one already flagged, grows nothing.
  TSysModel n;
  geomfix::MakeGrid(n, 20, 20);
  n.BuildVertexFacetLinks(true);
  EXPECT_EQ(SelectRegionBySpline(n, *circle, 1, n.Facets.First, 0.01f), 0);
  n.Facets.First->Flags |= 1;
  EXPECT_EQ(SelectRegionBySpline(n, *circle, 1, n.Facets.First, 0.01f), 0);
}

}  // namespace
