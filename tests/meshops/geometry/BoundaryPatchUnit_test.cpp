// Boundary bands, vertex-fan repair, the quick clean-up and cuts along
// spline chains with retries.

#include "geometry/BoundaryPatchUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/OpenMeshCheck.h"
#include "geometry/SectionFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/puFacetCutComponentA.h"

namespace {

using sectionfix::kPi;

// The rim loop of the model whose vertices lie at height Z.
TSysEdgeVertexPtrList* RimAt(TSysModel& m, float z) {
  // Boundaries are built afresh on each call, and the loop returned is the model's own entry, not
  // a copy. The height of a loop's first vertex is enough to tell the rims apart, as each lies at
  // one constant Z.
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.FindBoundaries();
  for (TSysEdgeVertexPtrList* loop : m.Boundaries)
    if (std::fabs(loop->First->Vertex->Z - z) < 1e-4f) return loop;
  return nullptr;
}

TEST(CreateBoundaryPatch, OpenTubeEndGrowsOutwardInRows) {
  // 24 segments of radius 1: rim sides of 2 sin(pi / 24) = 0.261.
  const double side = 2 * std::sin(kPi / 24);
  // Here rows counts the rim as the first row, so the band adds rows - 1 rings of 24 vertices and
  // two triangles per rim side between rings. Three rows give 48 new vertices and 96 new facets.
  struct Case {
    double heightInSides;
    bool flip;
    int rows;
  } cases[] = {{3, false, 2}, {12, false, 3}, {12, true, 3}, {30, false, 6}};
  for (const Case& c : cases) {
    TSysModel tube;
    sectionfix::MakeCylinder(tube, 1, 2, 5, 24, /*capped=*/false);
    TSysEdgeVertexPtrList* rim = RimAt(tube, 2);
    ASSERT_TRUE(rim);
    const int facets = tube.Facets.Count, vertices = tube.Vertices.Count;
    const float height = float(c.heightInSides * side);
    TVector3f d{};
    EXPECT_EQ(CreateBoundaryPatch(&tube, *rim, c.flip, height, false, d), &tube);
    EXPECT_NEAR(d.Z, c.flip ? -1 : 1, 1e-4f);
    EXPECT_EQ(tube.Vertices.Count - vertices, 24 * (c.rows - 1)) << c.heightInSides;
    EXPECT_EQ(tube.Facets.Count - facets, 2 * 24 * (c.rows - 1));
    // The search starts from a height the tube already has and moves in the band's direction.
    // Flipped, 12 sides are 3.13 high and the last ring lies at 2 - 3.13 * 2 / 3 = -0.09, just
    // below the tube's lower rim at 0, so the minimum found belongs to the band.
    float top = c.flip ? 2.0f : 0.0f;
    for (TSysVertex* v : tube.Vertices) top = c.flip ? std::fmin(top, v->Z) : std::fmax(top, v->Z);
    // The outermost ring stops one row short of the full height: 3 sides are 0.78 high, and with
    // two rows the band ends at 2 + 0.78 / 2 = 2.39.
    EXPECT_NEAR(top, 2 + (c.flip ? -1 : 1) * height * (c.rows - 1) / c.rows, 1e-4f);
    if (!c.flip) {
      EXPECT_EQ(geomfix::FacetsOpenMeshRefuses(tube), 0);
      tube.BuildVertexFacetLinks(/*UsePool=*/true);
      tube.FindBoundaries();
      // The two loops are the tube's lower rim and the band's outer edge. A band that did not
      // share the rim's vertices would leave further loops open.
      EXPECT_EQ(tube.Boundaries.Count, 2) << "the band continues the tube";
    }
  }
}

TEST(CreateBoundaryPatch, AsNewModelAndFlatRim) {
  TSysModel tube;
  sectionfix::MakeCylinder(tube, 1, 2, 5, 24, /*capped=*/false);
  TSysEdgeVertexPtrList* rim = RimAt(tube, 0);
  const int facets = tube.Facets.Count;
  TVector3f d{};
  // With AsNewModel the result is a separate model that the caller owns, hence the unique_ptr.
  // Without it the function returns the model passed in, which must not be deleted through the
  // result.
  std::unique_ptr<TSysModel> band(CreateBoundaryPatch(&tube, *rim, /*Flip=*/false, 1, /*AsNewModel=*/true, d));
  ASSERT_NE(band.get(), &tube);
  EXPECT_NEAR(d.Z, -1, 1e-4f) << "out of the lower opening";
  EXPECT_EQ(tube.Facets.Count, facets);
  // The new model needs its own copy of the rim, so it holds two rings of 24 vertices where an
  // attached band of two rows adds one.
  EXPECT_EQ(band->Vertices.Count, 24 * 2);
  EXPECT_EQ(band->Facets.Count, 24 * 2);
  EXPECT_EQ(geomfix::FacetsOpenMeshRefuses(*band), 0);

  // A flat sheet's rim points every way within the plane: no direction.
  TSysModel sheet;
  geomfix::MakeGrid(sheet, 4, 4);
  sheet.BuildVertexFacetLinks(/*UsePool=*/true);
  sheet.FindBoundaries();
  // The sevens show that the direction is left unwritten when none can be found, and the sheet
  // keeps its 4 * 4 * 2 = 32 facets.
  TVector3f unset{7, 7, 7};
  EXPECT_EQ(CreateBoundaryPatch(&sheet, *sheet.Boundaries.First, false, 1, false, unset), &sheet);
  EXPECT_EQ(sheet.Facets.Count, 32);
  EXPECT_FLOAT_EQ(unset.X, 7);
}

// Two closed fans sharing their centre: six facets in the xy-plane, four in
// the xz-plane.
TSysVertex* TwoFans(TSysModel& m) {
  TSysVertex* c = m.AddVertex({0, 0, 0});
  std::vector<TSysVertex*> a, b;
  for (int i = 0; i < 6; ++i) a.push_back(m.AddVertex({float(std::cos(kPi * i / 3)), float(std::sin(kPi * i / 3)), 0}));
  // Some of these corners coincide with hexagon corners, at (1, 0, 0) for instance, but they are
  // vertices of their own. The fans are therefore joined through the centre alone and share no
  // edge.
  for (int i = 0; i < 4; ++i) b.push_back(m.AddVertex({float(std::cos(kPi * i / 2)), 0, float(std::sin(kPi * i / 2))}));
  for (int i = 0; i < 6; ++i) m.AddFacet(c, a[size_t(i)], a[size_t((i + 1) % 6)]);
  for (int i = 0; i < 4; ++i) m.AddFacet(c, b[size_t(i)], b[size_t((i + 1) % 4)]);
  return c;
}

TEST(KeepLargestVertexFans, KeepsTheSixFacetFan) {
  {
    TSysModel m;
    TwoFans(m);
    // Starting at -1 proves that both counters are written, even when nothing is repaired.
    int found = -1, fixed = -1;
    KeepLargestVertexFans(&m, /*CountOnly=*/true, found, fixed);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(fixed, 0);
    EXPECT_EQ(m.Facets.Count, 10);
  }
  TSysModel m;
  TSysVertex* c = TwoFans(m);
  int found = -1, fixed = -1;
  KeepLargestVertexFans(&m, /*CountOnly=*/false, found, fixed);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(fixed, 1);
  ASSERT_EQ(m.Facets.Count, 6);
  for (TSysFacet* f : m.Facets) {
    EXPECT_TRUE(f->HasVertex(c));
    for (TSysVertex* v : f->Vertex) EXPECT_FLOAT_EQ(v->Z, 0);
    // No marks from the fan walk may stay behind on the facets that are kept.
    EXPECT_EQ(f->Flags, 0u);
  }
  EXPECT_EQ(m.Vertices.Count, 7) << "the square fan's corners went with it";
  bool closed = false;
  // A mark of 0 counts the fan without setting any flag on its facets.
  EXPECT_EQ(VertexFanSize(m.Facets.First, c, closed, 0), 6);
  EXPECT_TRUE(closed);
  KeepLargestVertexFans(&m, /*CountOnly=*/false, found, fixed);
  EXPECT_EQ(found, 0);
}

TEST(VertexFanSize, OpenFanCountsBothWays) {
  TSysModel grid;
  const std::vector<TSysVertex*> v = geomfix::MakeGrid(grid, 2, 2);
  grid.BuildVertexFacetLinks(/*UsePool=*/true);
  bool closed = true;
  // Vertex (1, 0) on the rim has three facets in one open fan.
  TSysVertex* rim = v[1];
  // The mark 0x40 is set on each facet counted, which lets the loop below check that exactly this
  // fan was visited.
  EXPECT_EQ(VertexFanSize(FirstFacetOf(rim), rim, closed, 0x40), 3);
  EXPECT_FALSE(closed);
  int marked = 0;
  for (TSysFacet* f : grid.Facets) marked += (f->Flags & 0x40) ? 1 : 0;
  EXPECT_EQ(marked, 3);
  EXPECT_EQ(VertexFanSize(FirstFacetOf(rim), v[8], closed, 0), 0) << "not a corner of the facet";
}

TEST(QuickCleanMesh, LeavesAGoodMeshAloneAndClearsItsState) {
  TSysModel sphere;
  sectionfix::MakeSphere(sphere, 1, 12, 16);
  const int facets = sphere.Facets.Count;
  // Flags set beforehand make the check below meaningful: the clean-up must clear them even where
  // it changes no facet.
  sphere.Facets.First->Flags = 0x81;
  QuickCleanMesh(&sphere, /*RepairFans=*/true, /*CollapseEdges=*/true);
  EXPECT_EQ(sphere.Facets.Count, facets);
  for (TSysFacet* f : sphere.Facets) EXPECT_EQ(f->Flags, 0u);
  // A second fan on a vertex goes.
  TSysModel m;
  TwoFans(m);
  QuickCleanMesh(&m, /*RepairFans=*/true, /*CollapseEdges=*/false);
  EXPECT_EQ(m.Facets.Count, 6);
}

std::unique_ptr<TSysSpline> Arc(float from, float to, int n, float r, float z) {
  auto s = std::make_unique<TSysSpline>();
  s->SetSplineParameter(0.05f);
  // The arc is split into n steps and so gets n + 1 points, both ends included: from 0 to pi with
  // n = 4 they lie 45 degrees apart.
  for (int i = 0; i <= n; ++i) {
    const float a = from + (to - from) * float(i) / float(n);
    s->AddPoint({r * std::cos(a), r * std::sin(a), z});
  }
  return s;
}

TEST(CutModelBySplineChain, TwoHalvesJoinIntoOneClosedCut) {
  TSysModel sphere;
  sectionfix::MakeSphere(sphere, 1, 16, 24);
  const int facets = sphere.Facets.Count;
  // Radius 0.8 at height 0.6 lies on the unit sphere, since 0.64 + 0.36 = 1.
  auto first = Arc(0, float(kPi), 4, 0.8f, 0.6f), second = Arc(float(kPi), float(2 * kPi), 4, 0.8f, 0.6f);
  // The chain's ends must meet exactly to close it.
  second->LastPoint->SetPosition(first->FirstPoint->Position());
  TSysSplineList halves;
  // The release keeps the unique_ptrs from deleting splines that the list now holds.
  halves.Add(first.release());
  halves.Add(second.release());
  const int type = halves.FirstSpline->GetSplineType();
  const int points = halves.FirstSpline->PointCount;
  EXPECT_TRUE(CutModelBySplineChain(&sphere, halves, cmLsideUp));
  EXPECT_LT(sphere.Facets.Count, facets);
  sphere.BuildVertexFacetLinks(/*UsePool=*/true);
  sphere.FindBoundaries();
  EXPECT_EQ(sphere.Boundaries.Count, 1) << "cut as one closed loop";
  EXPECT_EQ(halves.FirstSpline->GetSplineType(), type) << "the caller's splines are not converted";
  EXPECT_EQ(halves.FirstSpline->PointCount, points);
}

// A closed spline through the vertices of one latitude ring of a sphere: the
// cut along it fails where it runs exactly through the mesh's vertices.
std::unique_ptr<TSysSpline> RingThroughVertices(int step, int type) {
  auto s = std::make_unique<TSysSpline>();
  s->SetClosed(/*Value=*/true);
  s->SetSplineParameter(0.05f);
  if (type) s->SetSplineType(type);
  const double th = kPi * 4 / 9;
  // The first point is not repeated at the end because the spline is already closed. A step of 3
  // gives four points 90 degrees apart, a step of 1 all twelve.
  for (int j = 0; j < 12; j += step) {
    const double ph = 2 * kPi * j / 12;
    s->AddPoint({float(std::sin(th) * std::cos(ph)), float(std::sin(th) * std::sin(ph)), float(std::cos(th))});
  }
  return s;
}

TEST(CutModelBySplineWithRetry, NudgedRetriesCutWhereTheFirstTryFails) {
  TSysModel sphere;
  sectionfix::MakeSphere(sphere, 1, 8, 12);
  const int facets = sphere.Facets.Count;
  {
    // The first try alone fails.
    auto ring = RingThroughVertices(3, 0);
    TSysModel m;
    m.Assign(sphere);
    TSysSplineList list;
    // Projection and conversion work on a copy, so the ring itself stays as built.
    TSysSpline* c = TSysSpline::CreateCopy(*ring, /*CopyModel=*/false);
    list.Add(c);
    c->ProjectPoints(&m, /*UseRays=*/false, /*StoreFacets=*/false);
    c->ConvertToSurfacePath(&m, /*ProjectSamples=*/true);
    EXPECT_FALSE(list.CutModel(&m, cmLsideUp, false));
  }
  struct Case {
    // In order: four points with the default type, all twelve with the default type, and all
    // twelve with type 3. Type 0 means that SetSplineType is not called.
    int step, type;
  } cases[] = {{3, 0}, {1, 0}, {1, 3}};
  for (const Case& c : cases) {
    TSysModel m;
    m.Assign(sphere);
    auto ring = RingThroughVertices(c.step, c.type);
    ASSERT_TRUE(CutModelBySplineWithRetry(&m, *ring, cmLsideUp)) << c.step << " " << c.type;
    EXPECT_LT(m.Facets.Count, facets);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    m.FindBoundaries();
    EXPECT_EQ(m.Boundaries.Count, 1);
    EXPECT_EQ(ring->PointCount, 12 / c.step) << "the caller's spline is not changed";
  }
  // A polyline of four points through the ring's vertices fails at every
  // nudge: the model stays as it was.
  TSysModel m;
  m.Assign(sphere);
  // The temporary ring lives until the end of the full expression, so the reference stays valid
  // throughout the call.
  EXPECT_FALSE(CutModelBySplineWithRetry(&m, *RingThroughVertices(3, 3), cmLsideUp));
  EXPECT_EQ(m.Facets.Count, facets);
  // One step makes an open arc of just two points, which is refused and leaves the facets
  // untouched.
  auto two = Arc(0, 1, 1, 0.8f, 0.6f);
  EXPECT_FALSE(CutModelBySplineWithRetry(&m, *two, cmLsideUp));
  EXPECT_EQ(m.Facets.Count, facets);
}

}  // namespace
