// Plane sections traced over the facets: contours of closed and open
// meshes, planes through vertices, the caller's flags, and meshes on which
// a walk could go round in circles.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/SectionFixtures.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

std::unique_ptr<TvoSliceLayer> Slice(TSysModel& m, TVector3f q, TVector3f n) {
  return std::unique_ptr<TvoSliceLayer>(SliceModelByPlane(&m, q, n));
}

float Distance(const TVector3f& p, const TVector3f& q, const TVector3f& n) {
  return static_cast<float>(VectorDot3f(VectorSub3f(p, q), n));
}

TEST(PlaneSide, PointOnThePlaneCountsPositive) {
  EXPECT_EQ(PlaneSide({0, 0, 1}, {0, 0, 1}, {0, 0, 1}), 1);
  EXPECT_EQ(PlaneSide({5, 5, 1.5f}, {0, 0, 1}, {0, 0, 1}), 1);
  EXPECT_EQ(PlaneSide({5, 5, 0.5f}, {0, 0, 1}, {0, 0, 1}), -1);
}

TEST(SliceModelByPlane, TetrahedronSections) {
  TSysModel tet;
  geomfix::MakeUnitTetrahedron(tet);
  struct Case {
    TVector3f q, n;
    int vertices;
  } cases[] = {
      {{0, 0, 0.5f}, {0, 0, 1}, 3},                           // cuts off the apex
      {{0.25f, 0.25f, 0}, {0.70710678f, 0.70710678f, 0}, 4},  // two corners on each side
  };
  for (const auto& c : cases) {
    auto layer = Slice(tet, c.q, c.n);
    ASSERT_EQ(layer->Count, 1);
    const TvoSlice* s = layer->First;
    EXPECT_TRUE(s->Closed);
    EXPECT_EQ(s->Count, c.vertices);
    for (const TvoSliceVertex* v : *s) {
      EXPECT_NEAR(Distance(v->Position, c.q, c.n), 0, 1e-6);
      EXPECT_NEAR(VectorLength3f(v->Normal), 1, 1e-5);  // the cut facet's normal
    }
  }
  // A plane through the apex only: the apex counts on the positive side, so
  // its three facets give one closed contour of no length at the apex.
  auto apex = Slice(tet, {0, 0, 1}, {0, 0, 1});
  ASSERT_EQ(apex->Count, 1);
  EXPECT_TRUE(apex->First->Closed);
  EXPECT_FLOAT_EQ(apex->First->Length(), 0);
  EXPECT_FLOAT_EQ(apex->First->First->Position.Z, 1);
  // Through the base: every corner on the positive side, nothing cut; a
  // plane beside the model neither.
  EXPECT_EQ(Slice(tet, {0, 0, 0}, {0, 0, 1})->Count, 0);
  EXPECT_EQ(Slice(tet, {0, 0, 5}, {0, 0, 1})->Count, 0);
}

TEST(SliceModelByPlane, OpenTubeAndStrip) {
  TSysModel tube;
  sectionfix::MakeCylinder(tube, 2, 3, 4, 16, /*capped=*/false);
  auto across = Slice(tube, {0, 0, 1.5f}, {0, 0, 1});
  ASSERT_EQ(across->Count, 1);
  EXPECT_TRUE(across->First->Closed);
  EXPECT_EQ(across->First->Count, 32);  // 16 vertical and 16 diagonal sides
  // Along the axis: two open lines from rim to rim.
  auto along = Slice(tube, {0.3f, 0, 0}, {1, 0, 0});
  ASSERT_EQ(along->Count, 2);
  for (const TvoSlice* s : *along) {
    EXPECT_FALSE(s->Closed);
    EXPECT_NEAR(s->Length(), 3, 1e-5);
  }

  TSysModel strip;
  geomfix::MakeGrid(strip, 6, 2, [](float x, float y) { return 0.3f * std::sin(x + y); });
  auto cut = Slice(strip, {2.5f, 0, 0}, {1, 0, 0});
  ASSERT_EQ(cut->Count, 1);
  const TvoSlice* s = cut->First;
  EXPECT_FALSE(s->Closed);
  ASSERT_EQ(s->Count, 5);  // three cell rows' sides and two diagonals
  // From one rim to the other, in order.
  const bool up = s->First->Position.Y < s->Last->Position.Y;
  EXPECT_FLOAT_EQ(up ? s->First->Position.Y : s->Last->Position.Y, 0);
  EXPECT_FLOAT_EQ(up ? s->Last->Position.Y : s->First->Position.Y, 2);
  for (const TvoSliceVertex* v = s->First; v->Next; v = v->Next) EXPECT_EQ(v->Next->Position.Y > v->Position.Y, up);
}

TEST(SliceModelByPlane, LeavesTheCallersFlags) {
  TSysModel m;
  sectionfix::MakeSphere(m, 5, 9, 24);
  uint32_t i = 0;
  for (TSysVertex* v : m.Vertices) v->Flags = (i++ % 3 == 0) ? 0x01 : 0x04;
  for (TSysFacet* f : m.Facets) f->Flags = (i++ % 2) ? 0x01 : 0;
  std::vector<uint32_t> vertexFlags, facetFlags;
  for (TSysVertex* v : m.Vertices) vertexFlags.push_back(v->Flags);
  for (TSysFacet* f : m.Facets) facetFlags.push_back(f->Flags);
  auto layer = Slice(m, {0, 0, 1}, {0, 0.6f, 0.8f});
  EXPECT_EQ(layer->Count, 1);
  size_t k = 0;
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Flags, vertexFlags[k++]);
  k = 0;
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags, facetFlags[k++]);
}

// The slicer for many planes gives SliceModelByPlane's layers, slice for
// slice and point for point: a sphere, two open meshes and a facet with a
// corner that is not a number in one model, cut by planes along the axes
// (through rows of vertices), tilted planes, planes through single corners
// and planes that miss.
TEST(PlaneSlicer, TheLayersOfTheWholeListsWalk) {
  TSysModel m;
  sectionfix::MakeSphere(m, 5, 24, 48);
  sectionfix::MakeCylinder(m, 2, 3, 6, 16, /*capped=*/false);
  geomfix::MakeGrid(m, 12, 5, [](float x, float y) { return 7 + 0.3f * std::sin(x + y); });
  m.AddFacet(m.AddVertex({1, 1, std::nanf("")}), m.AddVertex({2, 1, 1}), m.AddVertex({1, 2, -1}));
  TPlaneSlicer slicer(m);
  std::vector<std::pair<TVector3f, TVector3f>> planes;
  for (float z = -6; z <= 9; z += 0.5f) planes.push_back({{0, 0, z}, {0, 0, 1}});
  for (float x = -6; x <= 13; x += 1.25f) planes.push_back({{x, 0, 0}, {1, 0, 0}});
  for (int k = 0; k < 40; ++k) {
    const float a = 0.37f * k, b = 0.23f * k;
    planes.push_back({{std::sin(b), std::cos(a), 0.2f * k - 4},
                      VectorNormalize3f({std::cos(a) * std::sin(b), std::sin(a), std::cos(b)})});
  }
  int32_t i = 0;
  for (TSysVertex* v : m.Vertices)
    if (i++ % 97 == 0) planes.push_back({v->Position(), VectorNormalize3f({0.3f, -0.5f, 0.8f})});
  int32_t contours = 0;
  for (const auto& [q, n] : planes) {
    const std::unique_ptr<TvoSliceLayer> fast(slicer.Slice(q, n)), plain(Slice(m, q, n));
    ASSERT_EQ(fast->Count, plain->Count) << "plane through (" << q.X << ", " << q.Y << ", " << q.Z << ")";
    contours += fast->Count;
    for (const TvoSlice *a = fast->First, *b = plain->First; a && b; a = a->Next, b = b->Next) {
      ASSERT_EQ(a->Count, b->Count);
      ASSERT_EQ(a->Closed, b->Closed);
      for (const TvoSliceVertex *x = a->First, *y = b->First; x && y; x = x->Next, y = y->Next) {
        // The facet with a corner that is not a number gives such points.
        for (int a = 0; a < 3; ++a)
          ASSERT_TRUE(x->Position[a] == y->Position[a] || (std::isnan(x->Position[a]) && std::isnan(y->Position[a])));
      }
    }
  }
  EXPECT_GT(contours, 100);
  // An empty model gives empty layers.
  TSysModel empty;
  TPlaneSlicer none(empty);
  EXPECT_EQ(std::unique_ptr<TvoSliceLayer>(none.Slice({0, 0, 0}, {0, 0, 1}))->Count, 0);
}

TEST(TraceSliceFromFacet, EndsOnAMeshThatLeadsItInCircles) {
  // A fin on one side of a tube: that side has three facets. The walk from
  // the fin goes round the tube and, back at that side, is sent into the
  // tube's first facet again instead of the fin.
  TSysModel m;
  sectionfix::MakeCylinder(m, 2, 2, 2, 8, /*capped=*/false);
  TSysVertex* bottom = m.Vertices.First;  // ring 0, segment 0
  TSysVertex* top = nullptr;
  for (TSysVertex* v : m.Vertices)
    if (v->Z > 1 && v->X > 1.9f) top = v;
  ASSERT_NE(top, nullptr);
  TSysVertex* tip = m.AddVertex({4, 0, 2});
  TSysFacet* fin = m.AddFacet(bottom, top, tip);
  m.BuildVertexFacetLinks(/*UsePool=*/false);
  std::unique_ptr<TvoSlice> s(TraceSliceFromFacet(fin, {0, 0, 1}, {0, 0, 1}));
  EXPECT_FALSE(s->Closed);
  EXPECT_EQ(s->Count, 18);  // the tube's sixteen crossings, the fin's two
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 0x80, 0u);

  // A facet whose winding disagrees with its neighbours' changes nothing:
  // the walk goes by shared sides, not by direction.
  TSysModel grid;
  geomfix::MakeGrid(grid, 4, 1);
  TSysFacet* f = geomfix::FacetAt(grid, 3);
  std::swap(f->Vertex[0], f->Vertex[1]);
  auto cut = Slice(grid, {0, 0.5f, 0}, {0, 1, 0});
  ASSERT_EQ(cut->Count, 1);
  EXPECT_EQ(cut->First->Count, 9);
  EXPECT_NEAR(cut->First->Length(), 4, 1e-5);
}

}  // namespace

namespace {

TEST(FacetPlaneCrossing, TwoCrossingsInSideOrder) {
  TSysModel m;
  const auto v = geomfix::MakeUnitTetrahedron(m);
  TSysFacet* f = m.AddFacet(v[0], v[1], v[3]);  // (0,0,0), (1,0,0), (0,0,1)
  TVector3f a, b;
  // x = 0.5 crosses the sides 0-1 and 1-2 only.
  ASSERT_TRUE(FacetPlaneCrossing(f, {0.5f, 0, 0}, {1, 0, 0}, b, a));
  EXPECT_NEAR(a.X, 0.5f, 1e-6);
  EXPECT_NEAR(a.Z, 0, 1e-6);
  EXPECT_NEAR(b.X, 0.5f, 1e-6);
  EXPECT_NEAR(b.Z, 0.5f, 1e-6);
  EXPECT_FALSE(FacetPlaneCrossing(f, {3, 0, 0}, {1, 0, 0}, b, a));
}

}  // namespace
