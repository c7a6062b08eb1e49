// The plane-cut route to the section loops, which cuts with the mesh
// operations' plane cut, and closed slices filled into flat patches by
// their planar-hole closer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/SectionFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/ErrorText.h"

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

// The same layers, point for point and in order, as the whole model's cut
// at every plane of a run along one normal: planes through rings of
// vertices, between them, through a torus's hole, tilted, beside the model,
// and through the rim of an open cylinder, whose border there lies in the
// plane as the cut's does.
TEST(ParallelPlaneSlicer, EveryPlaneGivesTheWholeModelsLayer) {
  struct TCase {
    const char* Name;
    int Shape;  // 0 torus, 1 capped cylinder, 2 open cylinder
    TVector3f Normal;
    float From, Step;
  };
  const TCase cases[] = {
      {"torus along z", 0, {0, 0, 1}, -1.25f, 0.125f},
      {"torus, tilted planes", 0, {1, 0, 0.2f}, -4.5f, 0.37f},
      {"capped cylinder through its rings", 1, {0, 0, 1}, -0.5f, 0.5f},
      {"open cylinder", 2, {0, 0, 1}, -0.5f, 0.5f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    if (c.Shape == 0)
      sectionfix::MakeTorus(m, 3, 1, 48, 24);
    else
      sectionfix::MakeCylinder(m, 2, 3, 4, 12, /*capped=*/c.Shape == 1);
    const TParallelPlaneSlicer slicer(m, c.Normal);
    const TVector3f n = VectorNormalize3f(c.Normal);
    int withLoops = 0;
    for (int i = 0; i < 14; ++i) {
      const TVector3f point = VectorScale3f(n, c.From + i * c.Step);
      SCOPED_TRACE(i);
      const std::unique_ptr<TvoSliceLayer> whole(SliceModelByPlaneCut(&m, point, c.Normal));
      const std::unique_ptr<TvoSliceLayer> near(slicer.Slice(point));
      ASSERT_EQ(near->Count, whole->Count);
      withLoops += whole->Count > 0;
      for (const TvoSlice *a = whole->First, *b = near->First; a && b; a = a->Next, b = b->Next) {
        ASSERT_EQ(b->Count, a->Count);
        EXPECT_EQ(b->Closed, a->Closed);
        for (const TvoSliceVertex *v = a->First, *w = b->First; v && w; v = v->Next, w = w->Next) {
          EXPECT_EQ(w->Position.X, v->Position.X);
          EXPECT_EQ(w->Position.Y, v->Position.Y);
          EXPECT_EQ(w->Position.Z, v->Position.Z);
        }
      }
    }
    EXPECT_GE(withLoops, 3);
  }
  // A model without facets gives empty layers.
  TSysModel empty;
  EXPECT_EQ(std::unique_ptr<TvoSliceLayer>(TParallelPlaneSlicer(empty, {0, 0, 1}).Slice({0, 0, 0}))->Count, 0);
}

// A closed slice, run either way round, in a tilted plane far from the
// origin: the patch covers the polygon (the same area, its rim along the
// slice), lies in the plane and faces along the plane's normal. The L's
// sides of 3 and 2 are closed only once they are split.
TEST(SliceToPlanarPatch, FillsAClosedSliceEitherWayRound) {
  const TVector3f origin{40, -25, 7};
  const TVector3f normal = VectorNormalize3f({0.3f, -0.2f, 1});
  const TVector3f u = VectorNormalize3f(VectorCross3f(normal, {1, 0, 0}));
  const TVector3f w = VectorCross3f(normal, u);
  struct TCase {
    const char* Name;
    std::vector<TVector2f> Points;
    double Area;
  };
  std::vector<TVector2f> circle;
  for (int i = 0; i < 40; ++i)
    circle.push_back(
        {float(5 * std::cos(2 * sectionfix::kPi * i / 40)), float(5 * std::sin(2 * sectionfix::kPi * i / 40))});
  const double circleArea = 0.5 * 40 * 25 * std::sin(2 * sectionfix::kPi / 40);
  const TCase cases[] = {
      {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4},
      {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 5},
      {"repeated points", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 4},
      {"circle", circle, circleArea},
  };
  for (const TCase& t : cases)
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(t.Name) + (reversed ? " reversed" : ""));
      TvoSlice slice;
      std::vector<TVector2f> points = t.Points;
      if (reversed) std::reverse(points.begin(), points.end());
      for (const TVector2f& q : points)
        slice.Append(
            new TvoSliceVertex(VectorAdd3f(origin, VectorAdd3f(VectorScale3f(u, q.X), VectorScale3f(w, q.Y)))));
      slice.Closed = true;
      std::unique_ptr<TSysModel> patch;
      ASSERT_EQ(ErrorOf([&] { patch.reset(SliceToPlanarPatch(slice, origin, normal)); }), "(no error)");
      ASSERT_GT(patch->Facets.Count, 0);
      double area = 0;
      for (TSysFacet* f : patch->Facets) {
        area += FacetArea(f);
        TVector3f g;
        CalcFacetNormalPrecise(f, g);
        EXPECT_GT(VectorDot3f(g, normal), 0.999f);
      }
      EXPECT_NEAR(area, t.Area, 1e-3 * t.Area);
      for (TSysVertex* v : patch->Vertices)
        EXPECT_NEAR(VectorDot3f(VectorSub3f(v->Position(), origin), normal), 0, 1e-4);
      // The rim runs along the slice through each of its points; sides
      // longer than the edge length are split.
      BuildBoundaryLoops(patch.get(), patch->Boundaries);
      ASSERT_EQ(patch->Boundaries.Count, 1);
      const TSysEdgeVertexPtrList& rim = *patch->Boundaries.First;
      EXPECT_NEAR(BoundaryLoopLength(rim), SlicePerimeter(slice), 1e-4);
      for (const TvoSliceVertex* p : slice) {
        double nearest = 1e9;
        for (const TSysVertex* v : rim)
          nearest = std::min(nearest, double(VectorDistance3f(v->Position(), p->Position)));
        EXPECT_EQ(nearest, 0);
      }
      for (TSysVertexPtr* n : rim.Nodes())
        EXPECT_LE(VectorDistance3f(n->Vertex->Position(), n->Next->Vertex->Position()), 1.00001f);
    }
}

// An open or empty slice gives an empty model; a closed one away from the
// plane, or with a point that is no number, cannot be filled and says why.
TEST(SliceToPlanarPatch, OpenEmptyAndOffPlaneSlices) {
  TvoSlice slice;
  slice.Closed = true;
  std::unique_ptr<TSysModel> patch(SliceToPlanarPatch(slice, {0, 0, 0}, {0, 0, 1}));
  EXPECT_EQ(patch->Vertices.Count, 0);
  slice.Append(new TvoSliceVertex({0, 0, 0}));
  slice.Append(new TvoSliceVertex({1, 0, 0}));
  slice.Append(new TvoSliceVertex({0, 1, 0}));
  slice.Closed = false;
  patch.reset(SliceToPlanarPatch(slice, {0, 0, 0}, {0, 0, 1}));
  EXPECT_EQ(patch->Vertices.Count, 0);
  EXPECT_EQ(patch->Facets.Count, 0);
  slice.Closed = true;
  EXPECT_EQ(ErrorOf([&] {
              delete SliceToPlanarPatch(slice, {0, 0, 1}, {0, 0, 1});
            }),
            "No closed boundary loop in the given plane.");
  slice.First->Next->Position.Y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ErrorOf([&] {
              delete SliceToPlanarPatch(slice, {0, 0, 0}, {0, 0, 1});
            }),
            "The slice has a point that is not a finite number.");
}

}  // namespace
