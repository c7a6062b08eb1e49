// Facet measures, statistics, lookups and the local facet edits.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/CleanUpFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/puCubeSearch3DUnit.h"

namespace {

using namespace cleanfix;

TEST(FacetMeasures, QualityCornerCosineAndNormal) {
  // The height of an equilateral triangle with side 1, the shape that scores the best quality, 1.
  // Corners on one line score 0, and so do three equal corners, where a plain quotient of area by
  // side lengths would be 0 / 0.
  const float h = std::sqrt(3.0f) / 2;
  EXPECT_NEAR(TriangleQuality({0, 0, 0}, {1, 0, 0}, {0.5f, h, 0}), 1.0f, 1e-6f);
  EXPECT_EQ(TriangleQuality({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), 0.0f);
  EXPECT_EQ(TriangleQuality({1, 1, 1}, {1, 1, 1}, {1, 1, 1}), 0.0f);
  // The largest cosine belongs to the smallest angle: 60 degrees gives 0.5 here, and the right
  // triangle below gives the cosine of 45 degrees, not the 0 of its right angle.
  EXPECT_NEAR(MaxCornerCosine({0, 0, 0}, {1, 0, 0}, {0.5f, h, 0}), 0.5f, 1e-6f);
  EXPECT_NEAR(MaxCornerCosine({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), std::sqrt(0.5f), 1e-6f);
  TVector3f n;
  TriangleNormal({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, n);
  EXPECT_EQ(n.Z, -1.0f);
  // Corners on one line have no normal; the answer is then the X direction, not a zero vector or a
  // NaN.
  TriangleNormal({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, n);
  EXPECT_EQ(n.X, 1.0f);
}

TEST(FacetMeasures, StatisticsOfRightIsoscelesTriangles) {
  TSysModel m;
  float mn = -1, mx = -1, mean = -1, sd = -1;
  // No angle can be -1, so finding it unchanged proves that the output was left alone. Callers
  // must set their own values before asking about an empty model.
  FacetAngleStatistics(&m, mn, mx, mean, sd);
  EXPECT_EQ(mn, -1.0f) << "nothing is written without facets";
  geomfix::MakeGrid(m, 2, 2);
  FacetAngleStatistics(&m, mn, mx, mean, sd);
  EXPECT_NEAR(mn, 45, 1e-4);
  EXPECT_NEAR(mx, 90, 1e-4);
  EXPECT_NEAR(mean, 60, 1e-4);
  EdgeLengthStatistics(&m, mn, mx, mean, sd);
  EXPECT_FLOAT_EQ(mn, 1);
  EXPECT_FLOAT_EQ(mx, std::sqrt(2.0f));
  // Sides are counted per facet, so a shared edge counts twice: each facet adds 1, 1 and the root
  // of 2, a mean of about 1.138. Counting each of the 16 edges once would give about 1.104.
  EXPECT_NEAR(mean, (2 + std::sqrt(2.0)) / 3, 1e-6);
  FacetAreaStatistics(&m, mn, mx, mean, sd);
  EXPECT_FLOAT_EQ(mean, 0.5f);
  EXPECT_FLOAT_EQ(sd, 0);
  TSysModel one;
  one.AddFacet(one.AddVertex({0, 0, 0}), one.AddVertex({2, 0, 0}), one.AddVertex({0, 1, 0}));
  FacetAreaStatistics(&one, mn, mx, mean, sd);
  EXPECT_FLOAT_EQ(mn, 1);
  EXPECT_FLOAT_EQ(mx, 1);
  // With one sample a divisor of count minus one would be zero, so this case needs an answer of
  // its own.
  EXPECT_FLOAT_EQ(sd, 0) << "a single sample has no spread";
}

TEST(FacetMeasures, VertexNormalsSpreadAndMoveTurn) {
  TSysModel m;
  auto v = meshfix::MakeFan(m, 6, /*closed=*/true);  // centre slightly below its rim
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  TVector3f n;
  VertexMeanNormal(v[0], n);
  EXPECT_NEAR(n.Z, 1.0f, 1e-6f);
  // The rim is a hexagon of radius 1 lying 0.1 above the centre. Its sides are cos(30 degrees),
  // about 0.866, away from the axis, so each facet tilts by atan(0.1 / 0.866), about 6.6 degrees.
  float slope = static_cast<float>(std::atan2(0.1, std::cos(3.14159265358979 / 6)) * 180 / 3.14159265358979);
  EXPECT_NEAR(VertexNormalSpread(v[0]), slope, 1e-3f);
  // The wider tolerance allows for rounding: where a small angle is taken from a cosine, an error
  // of 1e-7 near 1 already makes about 0.026 degrees.
  EXPECT_NEAR(VertexMoveNormalTurn(v[0], v[0]->Position()), 0.0f, 0.05f);
  EXPECT_NEAR(VertexMoveNormalTurn(v[0], {0, 0, 0.1f}), slope, 1e-3f) << "lifted flat";
  // Pulled up through the rim, the facets tilt the other way.
  float over = static_cast<float>(std::atan2(0.9, std::cos(3.14159265358979 / 6)) * 180 / 3.14159265358979);
  // At height 1 the centre is 0.9 above the rim, a tilt of about 46.1 degrees to the other side.
  // The turn passes through flat, so both tilts add up to about 52.7 degrees.
  EXPECT_NEAR(VertexMoveNormalTurn(v[0], {0, 0, 1}), slope + over, 1e-3f);
  // A vertex without facets has no mean normal and gets the same X direction as a facet without
  // area.
  VertexMeanNormal(m.AddVertex({5, 5, 5}), n);
  EXPECT_EQ(n.X, 1.0f);
}

TEST(SegmentsNearlyCross, GapEndsAndParallels) {
  struct TCase {
    TVector3f P2, P3;
    bool Crosses;
  };
  const TCase cases[] = {
      {{0.5f, -1, 0.01f}, {0.5f, 1, 0.01f}, true},  // over the middle within the gap
      {{0.5f, -1, 0.2f}, {0.5f, 1, 0.2f}, false},   // too high
      {{1.5f, -1, 0}, {1.5f, 1, 0}, false},         // beyond the end of the first
      {{0.5f, 0.5f, 0}, {0.5f, 2, 0}, false},       // the second starts past the line
      {{0, 0.001f, 0}, {1, 0.002f, 0}, false},      // nearly parallel
  };
  // The first segment is fixed, from 0 to 1 along X, and both limits are 0.05. A height of 0.01 is
  // within them and 0.2 is not.
  for (const TCase& c : cases)
    EXPECT_EQ(SegmentsNearlyCross({0, 0, 0}, {1, 0, 0}, c.P2, c.P3, 0.05f, 0.05f), c.Crosses)
        << c.P2.X << " " << c.P2.Y << " " << c.P2.Z;
}

TEST(NearestVertexNearLine, NearestToTheOriginAmongThoseCloseToTheLine) {
  TSysModel m;
  EXPECT_EQ(NearestVertexNearLine(&m, {0, 0, 0}, {1, 0, 0}, 1), nullptr);
  // Two vertices lie 0.5 from the line, so a limit of 1 admits them and 0.4 does not. Of these the
  // one at X = 3 is nearer to the origin; (1, 2, 0) is nearer still but lies 2 from the line.
  m.AddVertex({5, 0.5f, 0});
  TSysVertex* near = m.AddVertex({3, -0.5f, 0});
  m.AddVertex({1, 2, 0});
  EXPECT_EQ(NearestVertexNearLine(&m, {0, 0, 0}, {1, 0, 0}, 1), near);
  EXPECT_EQ(NearestVertexNearLine(&m, {0, 0, 0}, {1, 0, 0}, 0.4f), nullptr);
  ScaleModelXYZ(&m, 2, 1, 1);
  EXPECT_EQ(near->X, 6.0f);
}

TEST(NearestVertexInRadius, NearestWithinTheRadiusElseTheRadius) {
  TSysModel m;
  TpuSearchCube3D cube(-5, -5, -5, 5, 5, 5, 1);
  for (TVector3f p : {TVector3f{1, 0, 0}, TVector3f{0.4f, 0.3f, 0}, TVector3f{-2, 0, 0}})
    cube.AddPoint(p, m.AddVertex(p));
  TSysVertex* v = nullptr;
  EXPECT_FLOAT_EQ(NearestVertexInRadius({0, 0, 0}, &cube, v, 1.5f), 0.5f);
  ASSERT_NE(v, nullptr);
  EXPECT_FLOAT_EQ(v->X, 0.4f);
  // The nearest point is about 3.7 away, so nothing is found: the radius itself comes back, and
  // the vertex left in v by the previous search is cleared.
  EXPECT_EQ(NearestVertexInRadius({0, 4, 0}, &cube, v, 0.5f), 0.5f);
  EXPECT_EQ(v, nullptr);
}

TEST(CanFlipLongestEdge, FairerDiagonalOnlyAcrossASide) {
  TSysModel m;
  // A flat kite whose diagonal A-B is long: turning it to T-U is better.
  TSideQuad kite(m, 0.5f, /*open=*/false, 4, 0.5f);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysFacet* across;
  TSysVertex *p, *q;
  EXPECT_TRUE(CanFlipLongestEdge(kite.f, across, p, q, 0.1f, 10));
  EXPECT_EQ(across, kite.g);
  EXPECT_EQ(p, kite.a);
  EXPECT_EQ(q, kite.b);
  // Folded out of the plane beyond the angle limit.
  kite.u->SetPosition({2, -0.5f, 1});
  // The corner of g has just moved, so its stored normal is renewed first; otherwise it would
  // still be that of the flat kite.
  RecalcFacetNormal(kite.g);
  EXPECT_FALSE(CanFlipLongestEdge(kite.f, across, p, q, 0.1f, 10));
  // The longest side of a lone facet lies on the border.
  m.DeleteFacet(kite.g, /*DeleteIsolatedVertices=*/true);
  EXPECT_FALSE(CanFlipLongestEdge(kite.f, across, p, q, 0.1f, 10));
  // The output is reset, not left pointing at the facet g that has just been deleted.
  EXPECT_EQ(across, nullptr);
}

TEST(LocalEdits, SplitsAndFlipKeepWindingAndLinks) {
  {
    TSysModel m;
    geomfix::MakeGrid(m, 1, 1);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    TSysFacet* f = m.Facets.First;
    TSysVertex* c0 = f->Vertex[0];
    TSysVertex* c1 = f->Vertex[1];
    // The split reuses f, whose third corner becomes the new vertex, and adds two facets, so two
    // become four and three of them meet at v. The old corners were noted beforehand because f is
    // rewritten.
    TSysVertex* v = SplitFacetAtPoint(&m, f, {0.7f, 0.3f, 0});
    EXPECT_EQ(f->Vertex[0], c0);
    EXPECT_EQ(f->Vertex[1], c1);
    EXPECT_EQ(f->Vertex[2], v);
    EXPECT_EQ(m.Facets.Count, 4);
    EXPECT_EQ(FacetCountOf(v), 3);
    EXPECT_EQ(DisagreeingSides(m), 0);
    for (TSysFacet* g : m.Facets) EXPECT_FLOAT_EQ(g->Normal.Z, 1);
    meshfix::ExpectConsistent(m);
  }
  {
    TSysModel m;
    geomfix::MakeGrid(m, 2, 1);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    TSysFacet* first = geomfix::FacetAt(m, 0);
    TSysFacet* second = geomfix::FacetAt(m, 1);
    const int32_t vertices = m.Vertices.Count;
    // These two facets lie in different cells and share no side. The refusal must come before
    // anything is added, which the unchanged counts check.
    EXPECT_EQ(SplitSharedEdge(&m, second, geomfix::FacetAt(m, 2), {1, 0.5f, 0}), nullptr);
    EXPECT_EQ(m.Vertices.Count, vertices);
    EXPECT_EQ(m.Facets.Count, 4);
    // Each of the two facets on the diagonal is cut in two, so four become six and four meet at
    // the new vertex.
    TSysVertex* v = SplitSharedEdge(&m, first, second, {0.5f, 0.5f, 0});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(m.Facets.Count, 6);
    EXPECT_EQ(FacetCountOf(v), 4);
    EXPECT_EQ(DisagreeingSides(m), 0);
    meshfix::ExpectConsistent(m);
  }
  {
    TSysModel m;
    TSideQuad q(m, 1);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    // The shared side a-b gives way to t-u. Both facets are rewritten in place, f keeping a and g
    // keeping b, so the pointers stay usable; their normals and links must be right straight
    // afterwards.
    EXPECT_TRUE(FlipEdge(q.f, q.g, q.a, q.b));
    EXPECT_TRUE(q.f->HasVertex(q.a) && q.f->HasVertex(q.u) && q.f->HasVertex(q.t));
    EXPECT_TRUE(q.g->HasVertex(q.b) && q.g->HasVertex(q.u) && q.g->HasVertex(q.t));
    EXPECT_FLOAT_EQ(q.f->Normal.Z, 1);
    EXPECT_FLOAT_EQ(q.g->Normal.Z, 1);
    EXPECT_EQ(DisagreeingSides(m), 0);
    meshfix::ExpectConsistent(m);
  }
}

}  // namespace
