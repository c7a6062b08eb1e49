// Vertex classification, rim walks and loop filling on small meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/CleanUpFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/VertexTypeDataUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// A model whose vertices carry work objects for the test's lifetime.
struct TClassified {
  explicit TClassified(TSysModel& M) : m(M) {
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    AttachDecimateData(&m);
    ClassifyVertices(&m);
  }
  ~TClassified() { FreeVertexData(&m); }
  uint8_t Type(TSysVertex* v) const { return VertexTypeData(v)->VertexType; }
  TSysModel& m;
};

TEST(ClassifyVertices, TypesByShape) {
  {
    TSysModel m;
    meshfix::MakeSphere(m, 1);
    TClassified c(m);
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(c.Type(v), vtInterior);
    EXPECT_EQ(CountBoundaryVertices(&m, false), 0);
  }
  {
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({1, 0, 0});
    TSysVertex* c = m.AddVertex({0, 1, 0});
    m.AddFacet(a, b, c);
    TClassified k(m);
    for (TSysVertex* v : {a, b, c}) {
      EXPECT_EQ(k.Type(v), vtBoundary) << "a lone triangle: rim, never complex";
      EXPECT_EQ(v->VertexColor, 0u);
    }
    EXPECT_EQ(CountBoundaryVertices(&m, true), 3);
  }
  {
    // Two facets meeting only at the origin.
    TSysModel m;
    TSysVertex* o = m.AddVertex({0, 0, 0});
    m.AddFacet(o, m.AddVertex({1, 0, 0}), m.AddVertex({1, 1, 0}));
    m.AddFacet(o, m.AddVertex({-1, 0, 0}), m.AddVertex({-1, -1, 0}));
    TSysVertex* lone = m.AddVertex({5, 5, 5});
    TClassified k(m);
    EXPECT_EQ(k.Type(o), vtComplex) << "bow-tie centre";
    EXPECT_EQ(o->VertexColor, kVertexColourComplex);
    EXPECT_EQ(k.Type(lone), vtIsolated);
    EXPECT_EQ(CountBoundaryVertices(&m, false), 4);
  }
  {
    // Three facets on one side: its ends are complex whatever else they are.
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({1, 0, 0});
    for (float z : {1.0f, -1.0f, 2.0f}) m.AddFacet(a, b, m.AddVertex({0.5f, 1, z}));
    TClassified k(m);
    EXPECT_EQ(k.Type(a), vtComplex);
    EXPECT_EQ(k.Type(b), vtComplex);
  }
}

TEST(ColourVerticesByType, ColoursEachType) {
  TSysModel m;
  TSysVertex* o = m.AddVertex({0, 0, 0});
  m.AddFacet(o, m.AddVertex({1, 0, 0}), m.AddVertex({1, 1, 0}));
  m.AddFacet(o, m.AddVertex({-1, 0, 0}), m.AddVertex({-1, -1, 0}));
  TClassified k(m);
  ColourVerticesByType(&m);
  EXPECT_EQ(o->VertexColor, kVertexColourComplex);
  EXPECT_EQ(o->Next->VertexColor, kVertexColourBoundary);
  TSysModel closed;
  meshfix::MakeTetrahedron(closed);
  TClassified kc(closed);
  ColourVerticesByType(&closed);
  for (TSysVertex* v : closed.Vertices) EXPECT_EQ(v->VertexColor, kVertexColourInterior);
}

// Three rings around a hole whose corners are Inner (counter-clockwise seen
// from +z), each ring Scale times the one inside it; facets face +z.
std::vector<TSysVertex*> MakeHoledPlate(TSysModel& m, const std::vector<TVector3f>& Inner, float Scale = 2) {
  const size_t n = Inner.size();
  std::vector<std::vector<TSysVertex*>> ring(3);
  for (int r = 0; r < 3; ++r)
    for (const TVector3f& p : Inner) ring[r].push_back(m.AddVertex(VectorScale3f(p, std::pow(Scale, float(r)))));
  for (int r = 0; r < 2; ++r)
    for (size_t k = 0; k < n; ++k) {
      TSysVertex *a = ring[r][k], *b = ring[r][(k + 1) % n], *c = ring[r + 1][k], *d = ring[r + 1][(k + 1) % n];
      m.AddFacet(a, c, d);
      m.AddFacet(a, d, b);
    }
  return ring[0];
}

TEST(CollectBoundaryLoop, WalksAgainstTheWindingAndFillsTriangleAndRhombus) {
  {
    TSysModel m;
    meshfix::MakeSphere(m, 1);
    m.DeleteFacet(m.Facets.First, /*DeleteIsolatedVertices=*/false);
    TClassified k(m);
    TSysVertex* start = nullptr;
    for (TSysVertex* v : m.Vertices)
      if (k.Type(v) == vtBoundary) start = v;
    TSysVertexPtrList loop;
    ASSERT_TRUE(CollectBoundaryLoop(start, loop));
    EXPECT_EQ(loop.Count, 3);
    TSysFacetPtrList made;
    EXPECT_TRUE(TriangulateLoop(&m, start, loop, 1, made));
    EXPECT_EQ(made.Count, 1) << "a triangular hole takes one facet";
    EXPECT_TRUE(cleanfix::ClosedAndConsistent(m));
  }
  {
    TSysModel m;
    std::vector<TSysVertex*> p = MakeHoledPlate(m, {{-2, 0, 0}, {0, -1, 0}, {2, 0, 0}, {0, 1, 0}});
    TClassified k(m);
    TSysVertexPtrList loop;
    ASSERT_TRUE(CollectBoundaryLoop(p[0], loop));
    EXPECT_EQ(loop.Count, 4);
    TSysFacetPtrList made;
    EXPECT_TRUE(TriangulateLoop(&m, p[0], loop, 1, made));
    ASSERT_EQ(made.Count, 2);
    for (TSysFacet* f : made) {
      EXPECT_TRUE(f->HasVertex(p[1]) && f->HasVertex(p[3])) << "along the short diagonal, which scores higher";
      EXPECT_GT(f->Normal.Z, 0.99f) << "wound like the plate";
    }
    EXPECT_EQ(cleanfix::DisagreeingSides(m), 0);
  }
}

TEST(CollectBoundaryLoop, DeadEndsTurnYellowAndTheSecondWalkRuns) {
  // An open fan: its centre is complex, so both walks from a rim vertex stop
  // beside it.
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeFan(m, 4, /*closed=*/false);
  TClassified k(m);
  ASSERT_EQ(k.Type(v[0]), vtComplex);
  TSysVertexPtrList loop;
  EXPECT_FALSE(CollectBoundaryLoop(v[2], loop));
  EXPECT_EQ(v[1]->VertexColor, kVertexColourDeadEnd);
  EXPECT_EQ(v[5]->VertexColor, kVertexColourDeadEnd);
  EXPECT_EQ(v[3]->VertexColor, 0u);
}

TEST(TriangulateLoop, FillsALongSlotAndRefusesWhatItCannotSplit) {
  // A slot 1 wide with 40 vertices along each long side.
  TSysModel m;
  std::vector<TVector3f> inner;
  for (int i = 0; i < 40; ++i) inner.push_back({float(i) - 20, -0.5f, 0});
  for (int i = 39; i >= 0; --i) inner.push_back({float(i) - 20, 0.5f, 0});
  std::vector<TSysVertex*> p = MakeHoledPlate(m, inner, 1.5f);
  TClassified k(m);
  TSysVertexPtrList loop;
  ASSERT_TRUE(CollectBoundaryLoop(p[0], loop));
  ASSERT_EQ(loop.Count, 80);
  TSysFacetPtrList made;
  EXPECT_TRUE(TriangulateLoop(&m, p[0], loop, 1, made));
  EXPECT_EQ(made.Count, 78);
  EXPECT_EQ(cleanfix::DisagreeingSides(m), 0);

  // Direction mode 0 with no reference direction has no plane to cut by.
  TSysModel r;
  std::vector<TSysVertex*> q = MakeHoledPlate(r, {{-2, 0, 0}, {0, -1, 0}, {2, 0, 0}, {0, 1, 0}});
  TClassified kr(r);
  TSysVertexPtrList rl;
  ASSERT_TRUE(CollectBoundaryLoop(q[0], rl));
  TSysFacetPtrList none;
  EXPECT_FALSE(TriangulateLoop(&r, q[0], rl, 0, none));
  EXPECT_EQ(none.Count, 0);
  static_cast<TDecimateDataVertex*>(VertexTypeData(q[0]))->Direction = {0, 0, 1};
  EXPECT_TRUE(TriangulateLoop(&r, q[0], rl, 0, none));
  EXPECT_EQ(none.Count, 2);
}

// A closed solid whose only hole is Inner (counter-clockwise seen from +z,
// star-shaped about the origin) in its top: two rings round the hole at 1.5
// and 2.25 times its size, a wall down to z = -1 and a flat bottom. Bend
// lifts each top vertex by Bend x^2, so that the hole is not flat.
std::vector<TSysVertex*> MakeHoledDrum(TSysModel& m, const std::vector<TVector3f>& Inner, float Bend) {
  const size_t n = Inner.size();
  std::vector<std::vector<TSysVertex*>> ring(4);
  for (int r = 0; r < 3; ++r)
    for (const TVector3f& p : Inner) {
      const TVector3f q = VectorScale3f(p, std::pow(1.5f, float(r)));
      ring[r].push_back(m.AddVertex({q.X, q.Y, Bend * q.X * q.X}));
    }
  for (TSysVertex* v : ring[2]) ring[3].push_back(m.AddVertex({v->X, v->Y, -1}));
  // The last band is the wall: the same winding faces it outwards.
  for (int r = 0; r < 3; ++r)
    for (size_t k = 0; k < n; ++k) {
      const size_t l = (k + 1) % n;
      TSysVertex *a = ring[r][k], *b = ring[r][l], *c = ring[r + 1][k], *d = ring[r + 1][l];
      m.AddFacet(a, c, d);
      m.AddFacet(a, d, b);
    }
  TSysVertex* centre = m.AddVertex({0, 0, -1});
  for (size_t k = 0; k < n; ++k) m.AddFacet(centre, ring[3][(k + 1) % n], ring[3][k]);
  return ring[0];
}

std::vector<TVector3f> Circle(int n, float r) {
  std::vector<TVector3f> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    p.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0});
  }
  return p;
}

// Five arms, each side cut into Steps straight pieces (runs of collinear
// rim points). Its notches leave pieces that no chord splits by a plane.
std::vector<TVector3f> Star(int Steps) {
  std::vector<TVector3f> corner;
  for (int i = 0; i < 10; ++i) {
    const double a = 2 * std::numbers::pi * i / 10, r = i % 2 ? 4 : 10;
    corner.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0});
  }
  std::vector<TVector3f> p;
  for (size_t i = 0; i < corner.size(); ++i)
    for (int s = 0; s < Steps; ++s)
      p.push_back(VectorAdd3f(
          corner[i], VectorScale3f(VectorSub3f(corner[(i + 1) % corner.size()], corner[i]), float(s) / Steps)));
  return p;
}

// Fine round holes score low on every chord (about pi / n): they must close
// all the same, into n - 2 facets that face out of the solid and cover the
// hole once (their areas seen from +z add up to the hole's).
TEST(TriangulateLoop, ClosesFineRoundAndStarShapedHoles) {
  struct TCase {
    std::string name;
    std::vector<TVector3f> rim;
    float bend;
  };
  const TCase cases[] = {{"round 10", Circle(10, 10), 0},
                         {"round 100", Circle(100, 10), 0},
                         {"round 300", Circle(300, 10), 0},
                         {"round 999", Circle(999, 10), 0},
                         {"round 999, r 0.5", Circle(999, 0.5f), 0},
                         {"round 400, bent", Circle(400, 10), 0.01f},
                         {"star 200", Star(20), 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSysModel m;
    std::vector<TSysVertex*> p = MakeHoledDrum(m, c.rim, c.bend);
    m.RecalcNormals(nullptr, true, true);
    TClassified k(m);
    TSysVertexPtrList loop;
    ASSERT_TRUE(CollectBoundaryLoop(p[0], loop));
    ASSERT_EQ(loop.Count, int32_t(c.rim.size()));
    TSysFacetPtrList made;
    ASSERT_TRUE(TriangulateLoop(&m, p[0], loop, 1, made));
    EXPECT_EQ(made.Count, loop.Count - 2);
    EXPECT_TRUE(cleanfix::ClosedAndConsistent(m));

    double holeArea = 0, coverArea = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      const TSysVertex *a = p[i], *b = p[(i + 1) % p.size()];
      holeArea += 0.5 * (double(a->X) * b->Y - double(b->X) * a->Y);
    }
    int flipped = 0;
    for (TSysFacet* f : made) {
      const TVector3d a = Vector3fTo3d(f->Vertex[0]->Position()), b = Vector3fTo3d(f->Vertex[1]->Position()),
                      d = Vector3fTo3d(f->Vertex[2]->Position());
      const TVector3d n = VectorCross3d(VectorSub3d(b, a), VectorSub3d(d, a));
      if (n.Z <= 0) ++flipped;
      coverArea += 0.5 * std::fabs(n.Z);
    }
    EXPECT_EQ(flipped, 0);
    EXPECT_NEAR(coverArea, holeArea, 1e-6 * holeArea);
    meshopsfix::ExpectAdmeshClosed(m);
  }
}

}  // namespace
