// The blend band of combining two lasts: the side test, the distances and
// the weight, the matching of surface points, and whole combines of two
// fixture lasts checked with admesh, Open3D and CGAL.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "lasts/LastCombineBlendUnit.h"
#include "lasts/LastFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/PythonCheck.h"
#include "support/RecordingGauge.h"
#include "support/TempDir.h"
#include "tools/SolidChecks.h"

namespace {

std::unique_ptr<T2DPrimitivePolyLine> BlendLine(const std::vector<TVector2f>& Points) {
  auto l = std::make_unique<T2DPrimitivePolyLine>();
  l->SetAreaWidth(1000);
  l->SetAreaHeight(1000);
  for (const TVector2f& p : Points) EXPECT_TRUE(l->AddPoint2D(p));
  return l;
}

TEST(LastCombineBlend, FrameAndOffsetRanges) {
  // A first boundary drawn upwards at x = 30: offsets grow towards the heel.
  const auto first = BlendLine({{30, -10}, {30, 5}, {30, 30}});
  const auto second = BlendLine({{36, -10}, {37, 10}, {35, 30}});
  const TLastBlendArea a = GetBlendFrame(*first, *second);
  EXPECT_FLOAT_EQ(a.Min1, 0);
  EXPECT_FLOAT_EQ(a.Max1, 0);
  EXPECT_NEAR(a.Min2, -7, 1e-5);
  EXPECT_NEAR(a.Max2, -5, 1e-5);
  const TVector3f local = PointTransform4x4f({20, 0, 3}, a.Frame);
  EXPECT_NEAR(local.X, 10, 1e-5);  // along
  EXPECT_NEAR(local.Y, 10, 1e-5);  // offset
  EXPECT_NEAR(local.Z, 3, 1e-5);
  // A first boundary without length takes the X axis.
  const auto dot = BlendLine({{4, 4}, {4, 4}});
  const TLastBlendArea d = GetBlendFrame(*dot, *second);
  EXPECT_NEAR(PointTransform4x4f({5, 7, 0}, d.Frame).X, 1, 1e-6);
  EXPECT_NEAR(PointTransform4x4f({5, 7, 0}, d.Frame).Y, 3, 1e-6);
}

TEST(LastCombineBlend, SideTestTable) {
  // A straight first boundary: min = max, the sign of the offset decides and
  // a point on the chord is on the negative side.
  const auto straight = BlendLine({{30, -10}, {30, 30}});
  const TLastBlendArea s = GetBlendFrame(*straight, *straight);
  EXPECT_EQ(s.Min1, s.Max1);
  EXPECT_TRUE(IsOnKeepSide({29.9f, 5, 0}, *straight, s.Max1, s.Min1, s.Frame));
  EXPECT_FALSE(IsOnKeepSide({30.1f, 5, 0}, *straight, s.Max1, s.Min1, s.Frame));
  EXPECT_FALSE(IsOnKeepSide({30, 5, 0}, *straight, s.Max1, s.Min1, s.Frame));

  // A tent over the chord (0, 0)-(10, 0), whose frame has offset = y: a
  // rising leg and a falling one.
  const auto chord = BlendLine({{0, 0}, {10, 0}});
  const auto tent = BlendLine({{0, 0}, {5, 4}, {10, 0}});
  const TLastBlendArea t = GetBlendFrame(*chord, *tent);
  ASSERT_FLOAT_EQ(t.Min2, 0);
  ASSERT_FLOAT_EQ(t.Max2, 4);
  struct TCase {
    TVector3f P;
    bool Positive;
  };
  const TCase cases[] = {
      {{1, 2, 0}, true},    // beyond the rising leg (d >= 0)
      {{4, 2, 0}, false},   // under the roof, the rising leg nearest
      {{7, 2, 0}, false},   // under the roof, the falling leg nearest
      {{9, 2, 0}, true},    // beyond the falling leg (d <= 0)
      {{5, 5, 0}, true},    // at or above the largest offset
      {{5, 0, 0}, false},   // at or below the smallest offset
      {{9, 2, -40}, true},  // Z plays no part
  };
  for (const TCase& c : cases)
    EXPECT_EQ(IsOnKeepSide(c.P, *tent, t.Max2, t.Min2, t.Frame), c.Positive) << c.P.X << " " << c.P.Y;

  // A segment along the frame (no change of offset) decides at its middle.
  const auto flat = BlendLine({{0, 1}, {10, 1}});
  EXPECT_TRUE(IsOnKeepSide({3, 1, 0}, *flat, 2, 0, t.Frame));
  EXPECT_FALSE(IsOnKeepSide({7, 1, 0}, *flat, 2, 0, t.Frame));
  // No segment encloses the offset: positive, whichever side.
  EXPECT_TRUE(IsOnKeepSide({5, 6, 0}, *tent, 10, -10, t.Frame));
  EXPECT_TRUE(IsOnKeepSide({5, -5, 0}, *tent, 10, -10, t.Frame));
}

TEST(LastCombineBlend, DistanceAndWeight) {
  const auto line = BlendLine({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_NEAR(DistanceToPolyLine({5, 3, 7}, *line), 3, 1e-6);    // foot inside, Z ignored
  EXPECT_NEAR(DistanceToPolyLine({-3, 4, 0}, *line), 5, 1e-6);   // nearer end
  EXPECT_NEAR(DistanceToPolyLine({12, 5, -1}, *line), 2, 1e-6);  // second segment
  EXPECT_NEAR(DistanceToPolyLine({10, 0, 0}, *line), 0, 1e-6);
  EXPECT_EQ(DistanceToPolyLine({1, 1, 0}, *BlendLine({{0, 0}})), 1e6f);
  EXPECT_EQ(DistanceToPolyLine({1, 1, 0}, *BlendLine({})), 1e6f);
  EXPECT_NEAR(DistanceToPolyLine({5, 4, 0}, *BlendLine({{2, 0}, {2, 0}})), 5, 1e-6);  // a null segment

  EXPECT_EQ(LastBlendWeight(0, 5), 0);        // on the own boundary
  EXPECT_FLOAT_EQ(LastBlendWeight(5, 0), 1);  // on the other one
  EXPECT_FLOAT_EQ(LastBlendWeight(2, 2), 0.5f);
  EXPECT_NEAR(LastBlendWeight(1, 3), 0.5 - std::cos(M_PI / 4) / 2, 1e-6);
  EXPECT_EQ(LastBlendWeight(0, 0), 0);
}

// A flat grid of facets facing +z at z = 0 over [0, N] x [0, N], each facet
// with texture coordinates (x / 10, y / 10).
void MakeBlendGrid(TSysModel& m, int N) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= N; ++j)
    for (int i = 0; i <= N; ++i) v.push_back(m.AddVertex({float(i), float(j), 0}));
  auto at = [&](int i, int j) { return v[size_t(j * (N + 1) + i)]; };
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, true, true);
  for (TSysFacet* f : m.Facets) {
    TVector2f uv[3];
    for (int k = 0; k < 3; ++k) uv[k] = {f->Vertex[k]->X / 10, f->Vertex[k]->Y / 10};
    f->SetTexCoords(new TSysTexture(0, uv[0], uv[1], uv[2]));
  }
}

TEST(LastCombineBlend, MatchingPoint) {
  TSysModel grid;
  MakeBlendGrid(grid, 6);
  TVector3f p;
  TVector2f uv;
  // Facing alike: the centroid of the nearest facet within 1.0.
  FindMatchingPoint({2.6f, 2.3f, 0.2f}, {0, 0, 1}, p, uv, grid);
  EXPECT_NEAR(p.X, 2 + 2 / 3.0, 1e-5);
  EXPECT_NEAR(p.Y, 2 + 1 / 3.0, 1e-5);
  EXPECT_NEAR(p.Z, 0, 1e-6);
  EXPECT_GT(uv.X, 0.2f);
  EXPECT_LT(uv.X, 0.3f);
  // Facing away, or farther than 1.0: the closest surface point.
  FindMatchingPoint({2.6f, 2.3f, 0.2f}, {0, 0, -1}, p, uv, grid);
  EXPECT_NEAR(VectorDistance3f(p, {2.6f, 2.3f, 0}), 0, 1e-5);
  EXPECT_NEAR(uv.X, 0.26f, 0.02f);
  EXPECT_NEAR(uv.Y, 0.23f, 0.02f);
  FindMatchingPoint({2.6f, 2.3f, 4}, {0, 0, 1}, p, uv, grid);
  EXPECT_NEAR(VectorDistance3f(p, {2.6f, 2.3f, 0}), 0, 1e-5);
  // A normal off by 20 degrees crosses the triangle of the corner normals
  // only when they spread; on a flat grid they do not, so the closest point.
  FindMatchingPoint({2.6f, 2.3f, 0.2f}, VectorNormalize3f({0.34f, 0, 0.94f}), p, uv, grid);
  EXPECT_NEAR(VectorDistance3f(p, {2.6f, 2.3f, 0}), 0, 1e-5);
  // A model without facets gives the point itself.
  TSysModel empty;
  FindMatchingPoint({1, 2, 3}, {0, 0, 1}, p, uv, empty);
  EXPECT_EQ(p.X, 1);
  EXPECT_EQ(p.Z, 3);
  EXPECT_EQ(uv.X, 0);
  EXPECT_EQ(uv.Y, 0);
}

// The search for many points answers as the single search, bit for bit: on
// a fine sheet, flat in one half (where points over shared sides and
// corners lie as near to several centroids) and waved in the other, for
// points near and far, above and below, facing along, against and aslant;
// on a soup of facets of mixed sizes; and on a small ball from every side.
TEST(LastCombineBlend, MatchSearchAnswersAsTheSingleSearch) {
  TSysModel sheet;
  constexpr int kCells = 40;
  constexpr float kStep = 0.1f;
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      const float x = i * kStep, y = j * kStep;
      v.push_back(sheet.AddVertex({x, y, x < 2 ? 0.0f : 0.3f * std::sin(3 * (x - 2)) * std::cos(2 * y)}));
    }
  auto at = [&](int i, int j) { return v[size_t(j * (kCells + 1) + i)]; };
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      sheet.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      sheet.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  sheet.RecalcNormals(nullptr, true, true);
  for (TSysFacet* f : sheet.Facets) {
    TVector2f uv[3];
    for (int k = 0; k < 3; ++k) uv[k] = {f->Vertex[k]->X / 4, f->Vertex[k]->Y / 4};
    f->SetTexCoords(new TSysTexture(0, uv[0], uv[1], uv[2]));
  }
  TLastMatchSearch search(sheet);
  const TVector3f directions[] = {{0, 0, 1}, {0, 0, -1}, VectorNormalize3f({0.3f, 0.2f, 0.93f}), {1, 0, 0}};
  int compared = 0;
  auto compare = [&](const TVector3f& t, const TVector3f& n) {
    TVector3f single, many;
    TVector2f singleUv, manyUv;
    FindMatchingPoint(t, n, single, singleUv, sheet);
    search.Find(t, n, many, manyUv);
    ++compared;
    return single.X == many.X && single.Y == many.Y && single.Z == many.Z && singleUv.X == manyUv.X &&
           singleUv.Y == manyUv.Y;
  };
  for (float x = -0.5f; x <= 4.5f; x += 0.12f)
    for (float y = -0.5f; y <= 4.5f; y += 0.3f)
      for (float z : {0.0f, 0.04f, 0.2f, 1.5f, -0.3f})
        for (const TVector3f& n : directions)
          ASSERT_TRUE(compare({x, y, z}, n))
              << "at (" << x << ", " << y << ", " << z << ") facing (" << n.X << ", " << n.Y << ", " << n.Z << ")";
  // Over the flat half's corners and side midpoints, where centroids tie.
  for (int i = 10; i <= 20; ++i)
    for (int j = 10; j <= 20; ++j)
      for (float z : {0.04f, 0.3f})
        ASSERT_TRUE(compare({i * 0.05f, j * 0.05f, z}, {0, 0, 1})) << "at (" << i * 0.05f << ", " << j * 0.05f << ")";
  EXPECT_GT(compared, 5000);
  // A soup of small and large facets facing up, where a large facet's
  // centroid can lie nearer than its corners let the first search see.
  TSysModel soup;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int k = 0; k < 400; ++k) {
    const TVector3f c{3 * unit(random), 3 * unit(random), unit(random)};
    const float size = 0.02f + 0.28f * unit(random) * unit(random);
    TVector3f p[3];
    for (int q = 0; q < 3; ++q) {
      const float a = 2.0944f * q + 0.5f * unit(random);
      p[q] = {c.X + size * std::cos(a), c.Y + size * std::sin(a), c.Z + 0.3f * size * (unit(random) - 0.5f)};
    }
    soup.AddFacet(soup.AddVertex(p[0]), soup.AddVertex(p[1]), soup.AddVertex(p[2]));
  }
  soup.RecalcNormals(nullptr, true, true);
  TLastMatchSearch soupSearch(soup);
  for (int k = 0; k < 3000; ++k) {
    const TVector3f t{3 * unit(random), 3 * unit(random), unit(random)};
    TVector3f single, many;
    TVector2f singleUv, manyUv;
    FindMatchingPoint(t, {0, 0, 1}, single, singleUv, soup);
    soupSearch.Find(t, {0, 0, 1}, many, manyUv);
    ASSERT_TRUE(single.X == many.X && single.Y == many.Y && single.Z == many.Z)
        << "at (" << t.X << ", " << t.Y << ", " << t.Z << ")";
  }

  // A small closed ball, seen from inside and out in every direction: the
  // nearest facets often face away, so the match lies across the ball or
  // none is found.
  TSysModel ball;
  constexpr int kRings = 24, kSegments = 48;
  std::vector<TSysVertex*> rings;
  for (int i = 1; i < kRings; ++i)
    for (int j = 0; j < kSegments; ++j) {
      const float polar = 3.14159265f * i / kRings, around = 6.2831853f * j / kSegments;
      rings.push_back(ball.AddVertex({0.5f * std::sin(polar) * std::cos(around),
                                      0.5f * std::sin(polar) * std::sin(around), 0.5f * std::cos(polar)}));
    }
  auto ring = [&](int i, int j) { return rings[size_t((i - 1) * kSegments + (j % kSegments))]; };
  TSysVertex* top = ball.AddVertex({0, 0, 0.5f});
  TSysVertex* bottom = ball.AddVertex({0, 0, -0.5f});
  for (int j = 0; j < kSegments; ++j) {
    ball.AddFacet(top, ring(1, j), ring(1, j + 1));
    ball.AddFacet(bottom, ring(kRings - 1, j + 1), ring(kRings - 1, j));
    for (int i = 1; i + 1 < kRings; ++i) {
      ball.AddFacet(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
      ball.AddFacet(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
    }
  }
  ball.RecalcNormals(nullptr, true, true);
  TLastMatchSearch ballSearch(ball);
  std::uniform_real_distribution<float> span(-1.2f, 1.2f);
  for (int k = 0; k < 3000; ++k) {
    const TVector3f t{span(random), span(random), span(random)};
    const TVector3f n = VectorNormalize3f({span(random), span(random), span(random)});
    TVector3f single, many;
    TVector2f singleUv, manyUv;
    FindMatchingPoint(t, n, single, singleUv, ball);
    ballSearch.Find(t, n, many, manyUv);
    ASSERT_TRUE(single.X == many.X && single.Y == many.Y && single.Z == many.Z)
        << "at (" << t.X << ", " << t.Y << ", " << t.Z << ") facing (" << n.X << ", " << n.Y << ", " << n.Z << ")";
  }

  // A large facet whose corners all lie beyond the first search while its
  // centroid is nearer than the small facet that search finds: the second
  // search must take it.
  TSysModel trap;
  const float h = 0.3f * std::sqrt(3.0f) / 2;
  trap.AddFacet(trap.AddVertex({0.3f, 0, 0}), trap.AddVertex({-0.15f, h, 0}), trap.AddVertex({-0.15f, -h, 0}));
  trap.AddFacet(trap.AddVertex({0.58f, 0, 0.55f}), trap.AddVertex({0.59f, 0, 0.55f}),
                trap.AddVertex({0.58f, 0.01f, 0.55f}));
  trap.RecalcNormals(nullptr, true, true);
  TLastMatchSearch trapSearch(trap);
  TVector3f trapMatch;
  TVector2f trapUv;
  trapSearch.Find({0, 0, 0.55f}, {0, 0, 1}, trapMatch, trapUv);
  EXPECT_NEAR(VectorLength3f(trapMatch), 0, 1e-6f);
  // Without facets, the point itself.
  TSysModel empty;
  TLastMatchSearch none(empty);
  TVector3f p;
  TVector2f uv;
  none.Find({1, 2, 3}, {0, 0, 1}, p, uv);
  EXPECT_EQ(p.X, 1);
  EXPECT_EQ(p.Z, 3);
  EXPECT_EQ(uv.X, 0);
}

TEST(LastCombineBlend, MatchingPointTexCoordIsInverseDistanceMean) {
  // An equilateral facet: its centroid is as far from every corner, so the
  // coordinate is the plain mean.
  TSysModel m;
  const float h = std::sqrt(3.0f) / 2;
  TSysFacet* f = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({0.5f, h, 0}));
  m.RecalcNormals(nullptr, true, true);
  f->SetTexCoords(new TSysTexture(0, {0, 0}, {0.9f, 0}, {0, 0.6f}));
  TVector3f p;
  TVector2f uv;
  FindMatchingPoint({0.5f, 0.3f, 0.1f}, {0, 0, 1}, p, uv, m);
  EXPECT_NEAR(uv.X, 0.3f, 1e-5);
  EXPECT_NEAR(uv.Y, 0.2f, 1e-5);
}

TEST(LastCombineBlend, BandExtractionAndSelection) {
  // Boundaries at x = 2 and x = 4 over the grid: the band is x = 2 (on the
  // first boundary's chord, so not kept) and x = 3.
  const auto first = BlendLine({{2, -10}, {2, 10}});
  const auto second = BlendLine({{4, -10}, {4, 10}});
  const TLastBlendArea area = GetBlendFrame(*first, *second);
  TSysModel grid, cloud;
  MakeBlendGrid(grid, 6);
  grid.BuildVertexFacetLinks(true);
  ExtractBandVertices(grid, cloud, area);
  EXPECT_EQ(cloud.Vertices.Count, 14);
  for (const TSysVertex* c : cloud.Vertices) {
    EXPECT_TRUE(c->X == 2 || c->X == 3) << c->X;
    const auto* source = static_cast<const TSysVertex*>(c->LinkTarget);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Position().X, c->X);
    EXPECT_EQ(source->Position().Y, c->Y);
    const auto* scan = dynamic_cast<const TScanData*>(c->Data.Get());
    ASSERT_NE(scan, nullptr);
    EXPECT_FLOAT_EQ(scan->ScanDirection.Z, 1);
    EXPECT_FLOAT_EQ(scan->ScanQuality, 1);
  }
  // The copy keeps the facets touching the band: the cells from x = 1 to 4.
  EXPECT_EQ(grid.Facets.Count, 36);
  for (const TSysFacet* f : grid.Facets) EXPECT_EQ(f->Flags & 1u, 0u);

  TSysModel whole;
  MakeBlendGrid(whole, 6);
  SelectBandFacets(whole, area);
  int selected = 0;
  for (const TSysFacet* f : whole.Facets) selected += (f->Flags & 1u) != 0;
  EXPECT_EQ(selected, 36);
}

TEST(LastCombineBlend, BoundaryWithoutSegmentIsRefused) {
  TSysModel body, toe;
  MakeBlendGrid(body, 3);
  MakeBlendGrid(toe, 3);
  const auto line = BlendLine({{1, -10}, {1, 10}});
  const auto dot = BlendLine({{2, 0}});
  for (int k = 0; k < 2; ++k) {
    try {
      CombineLasts(body, &toe, k ? *line : *dot, k ? *dot : *line, nullptr, 0, 100);
      ADD_FAILURE() << "a boundary of one point was taken";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Each boundary of the blend area needs at least two points");
    }
    EXPECT_EQ(body.Facets.Count, 18);
  }
}

TEST(LastCombineBlend, GapTriangulationThatCannotStart) {
  // A lone point: the triangulation reports that it cannot start, the
  // model stays as it is and the progress reaches the end.
  TRecordingMessageSink messages;
  TScopedMessageSink scope(messages);
  TSysModel m;
  m.AddVertex({1, 2, 3});
  TRecordingGauge gauge;
  TriangulateBlendGap(m, &gauge, 1, 60, 40);
  EXPECT_EQ(messages.LastText(), "Not enough staring vertices");
  EXPECT_EQ(m.Facets.Count, 0);
  EXPECT_EQ(m.Vertices.Count, 1);
  ASSERT_FALSE(gauge.positions.empty());
  EXPECT_EQ(gauge.positions.back(), 60);
}

// Distances of points to two meshes by Open3D: per point its distance to A,
// to B, and the gap between the surfaces there (the larger of the
// distances from the closest point on one to the other).
struct TBlendDistances {
  std::vector<double> ToA, ToB, Gap;
};

void AppendBlendTriangles(const TSysModel& m, std::vector<double>& all) {
  all.push_back(double(m.Facets.Count));
  for (const TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) all.insert(all.end(), {f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z});
}

TBlendDistances BlendOpen3dDistances(const TSysModel& A, const TSysModel& B, const std::vector<TVector3f>& Points) {
  std::vector<double> all;
  AppendBlendTriangles(A, all);
  AppendBlendTriangles(B, all);
  all.push_back(double(Points.size()));
  for (const TVector3f& p : Points) all.insert(all.end(), {p.X, p.Y, p.Z});
  TTempDir dir;
  const auto d = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
def scene():
    n = int(num())
    t = np.array([num() for _ in range(9 * n)], dtype=np.float32).reshape(-1, 3)
    mesh = o3d.t.geometry.TriangleMesh()
    mesh.vertex.positions = o3d.core.Tensor(t)
    mesh.triangle.indices = o3d.core.Tensor(np.arange(3 * n, dtype=np.int32).reshape(-1, 3))
    s = o3d.t.geometry.RaycastingScene()
    s.add_triangles(mesh)
    return s
a = scene()
b = scene()
k = int(num())
q = o3d.core.Tensor(np.array([num() for _ in range(3 * k)], dtype=np.float32).reshape(-1, 3))
da = a.compute_distance(q).numpy()
db = b.compute_distance(q).numpy()
ca = a.compute_closest_points(q)['points']
cb = b.compute_closest_points(q)['points']
gap = np.maximum(b.compute_distance(ca).numpy(), a.compute_distance(cb).numpy())
for i in range(k):
    print(da[i], db[i], gap[i])
)",
                                               all);
  TBlendDistances r;
  for (size_t i = 0; i + 2 < d.size(); i += 3) {
    r.ToA.push_back(d[i]);
    r.ToB.push_back(d[i + 1]);
    r.Gap.push_back(d[i + 2]);
  }
  EXPECT_EQ(r.ToA.size(), Points.size());
  return r;
}

// Texture coordinates (x / 54, y / 20) at every corner; on the unit circle
// (cos x / 54, sin x / 54) with Round.
void TextureBlendLast(TSysModel& m, bool Round = false) {
  for (TSysFacet* f : m.Facets) {
    TVector2f uv[3];
    for (int k = 0; k < 3; ++k)
      uv[k] = Round ? TVector2f{std::cos(f->Vertex[k]->X / 54), std::sin(f->Vertex[k]->X / 54)}
                    : TVector2f{f->Vertex[k]->X / 54, f->Vertex[k]->Y / 20};
    f->SetTexCoords(new TSysTexture(0, uv[0], uv[1], uv[2]));
  }
}

// Moves every vertex along its mean facet normal.
void InflateBlendLast(TSysModel& m, float Distance) {
  m.BuildVertexFacetLinks(true);
  std::vector<std::pair<TSysVertex*, TVector3f>> moved;
  for (TSysVertex* v : m.Vertices) {
    TVector3f n{0, 0, 0};
    for (TSysFacet* f : FacetsOf(v)) n = VectorAdd3f(n, f->Normal);
    moved.emplace_back(v, VectorAdd3f(v->Position(), VectorScale3f(VectorNormalize3f(n), Distance)));
  }
  for (auto& [v, p] : moved) v->SetPosition(p);
  m.VerticesMoved();
  m.RecalcNormals(nullptr, true, true);
}

struct TBlendCase {
  const char* Name;
  bool TexturedBody, TexturedToe;
  float Inflate;
  // The boundaries' X at the bottom (y = -10) and the top (y = 30).
  float First0 = 31, First1 = 31, Second0 = 36, Second1 = 38;
  // A bend at y = 8 when not 0.
  float FirstBend = 0, SecondBend = 0;
  // Texture coordinates of unit length, which the band's points carry
  // through the triangulation like scan directions.
  bool RoundTexture = false;
};

// The case by its name, so that the discovered test names stay the same
// from build to build.
void PrintTo(const TBlendCase& c, std::ostream* os) { *os << c.Name; }

std::unique_ptr<T2DPrimitivePolyLine> BlendBoundary(float X0, float Bend, float X1) {
  if (Bend == 0) return BlendLine({{X0, -10}, {X1, 30}});
  return BlendLine({{X0, -10}, {Bend, 8}, {X1, 30}});
}

class LastCombineBlendRun : public ::testing::TestWithParam<TBlendCase> {};

TEST_P(LastCombineBlendRun, ClosedAndOnBothLasts) {
  const TBlendCase& c = GetParam();
  TSysModel body, toe, bodyBefore;
  lastfix::MakeLast(body);
  lastfix::TLastOptions o;
  o.ToeShape = 1;
  lastfix::MakeLast(toe, o);
  if (c.Inflate > 0) InflateBlendLast(toe, c.Inflate);
  if (c.TexturedBody) TextureBlendLast(body, c.RoundTexture);
  if (c.TexturedToe) TextureBlendLast(toe, c.RoundTexture);
  // The combine refines both lasts first (as RefineLastMesh does here), and
  // its sliver repair and clean-up may move a vertex a little off the given
  // surface: the kept parts are measured against the refined lasts.
  TSysModel toeRefined;
  bodyBefore.Assign(body);
  toeRefined.Assign(toe);
  RefineLastMesh(bodyBefore, nullptr, 1.0f, 100, 0);
  RefineLastMesh(toeRefined, nullptr, 1.0f, 100, 0);
  const int32_t toeFacets = toe.Facets.Count;
  const auto first = BlendBoundary(c.First0, c.FirstBend, c.First1);
  const auto second = BlendBoundary(c.Second0, c.SecondBend, c.Second1);
  TRecordingGauge gauge;
  CombineLasts(body, &toe, *first, *second, &gauge, 0, 100);

  ASSERT_FALSE(gauge.positions.empty());
  EXPECT_EQ(gauge.positions.back(), 100);
  // Without a toe last nothing happens.
  const int32_t facets = body.Facets.Count;
  CombineLasts(body, nullptr, *first, *second, &gauge, 0, 100);
  EXPECT_EQ(body.Facets.Count, facets);
  EXPECT_TRUE(std::is_sorted(gauge.positions.begin(), gauge.positions.end()));
  EXPECT_EQ(toe.Facets.Count, toeFacets) << "the toe last is read only";
  for (const TSysVertex* v : body.Vertices) EXPECT_EQ(v->Flags & 0xC1u, 0u);
  for (const TSysFacet* f : body.Facets) EXPECT_EQ(f->Flags & 0xC1u, 0u);
  solidfix::ExpectClosedSolid(body, 1, c.Name);

  const TLastBlendArea area = GetBlendFrame(*first, *second);
  std::vector<TVector3f> pts;
  for (const TSysVertex* v : body.Vertices) pts.push_back(v->Position());
  const TBlendDistances d = BlendOpen3dDistances(bodyBefore, toeRefined, pts);
  if (d.ToA.size() != pts.size()) return;
  int bodySide = 0, toeSide = 0, band = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TVector3f& p = pts[i];
    if (IsOnKeepSide(p, *first, area.Max1, area.Min1, area.Frame)) {
      ++bodySide;
      EXPECT_LE(d.ToA[i], 1e-4) << "body side " << p.X << " " << p.Y << " " << p.Z;
    } else if (!IsOnKeepSide(p, *second, area.Max2, area.Min2, area.Frame)) {
      ++toeSide;
      EXPECT_LE(d.ToB[i], 1e-4) << "toe side " << p.X << " " << p.Y << " " << p.Z;
    } else {
      ++band;
      EXPECT_LE(d.ToA[i], d.Gap[i] + 0.05) << "band " << p.X << " " << p.Y << " " << p.Z;
      EXPECT_LE(d.ToB[i], d.Gap[i] + 0.05) << "band " << p.X << " " << p.Y << " " << p.Z;
    }
  }
  EXPECT_GT(bodySide, 1000);
  EXPECT_GT(toeSide, 500);
  EXPECT_GT(band, 100);

  // Texture coordinates: interpolated in the band when both lasts carry
  // them, none made when the body has none.
  const bool textured = c.TexturedBody && c.TexturedToe;
  int bandCorners = 0;
  for (const TSysFacet* f : body.Facets) {
    const TSysTexture* tex = f->GetTexCoords();
    for (int k = 0; k < 3; ++k) {
      const TSysVertex* v = f->Vertex[k];
      const bool inBand = !IsOnKeepSide(v->Position(), *first, area.Max1, area.Min1, area.Frame) &&
                          IsOnKeepSide(v->Position(), *second, area.Max2, area.Min2, area.Frame);
      if (!inBand) continue;
      ++bandCorners;
      // Only the gap's new facets have band corners.
      if (!textured) {
        EXPECT_EQ(tex, nullptr);
        continue;
      }
      ASSERT_NE(tex, nullptr);
      if (c.RoundTexture) continue;
      EXPECT_NEAR(tex->UV[k].X, v->X / 54, 0.03);
      EXPECT_NEAR(tex->UV[k].Y, v->Y / 20, 0.05);
    }
  }
  EXPECT_GT(bandCorners, 0);
  for (const TSysVertex* v : body.Vertices) EXPECT_EQ(v->Data.Get(), nullptr);

  // The named curves of both, joined by name: the feather curves again run
  // from the heel to the toe.
  for (const char* name : {"inFeathCrv", "outFeathCrv", "opticalCentreCrv", "centreCrv", "heelCrv", "topCrv"}) {
    int count = 0;
    for (const TSysSpline* s : *body.Splines) count += s->Name == name;
    EXPECT_EQ(count, 1) << name;
  }
  const TSysSpline* feather = body.Splines->FindByName("inFeathCrv");
  ASSERT_NE(feather, nullptr);
  EXPECT_NEAR(std::min(feather->FirstPoint->X, feather->LastPoint->X), 0, 1e-3);
  EXPECT_NEAR(std::max(feather->FirstPoint->X, feather->LastPoint->X), 54, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Lasts, LastCombineBlendRun,
                         ::testing::Values(TBlendCase{"plain", false, false, 0},
                                           TBlendCase{"untextured body", false, true, 0},
                                           TBlendCase{"apart", false, false, 1.5f},
                                           TBlendCase{"slanted shank", false, false, 0, 16, 22, 26, 24},
                                           // Textured, with interpolated coordinates in the band.
                                           TBlendCase{"bent", true, true, 0, 30, 29, 37, 39, 33, 36},
                                           TBlendCase{"unit texture", true, true, 0, 31, 31, 36, 38, 0, 0, true}),
                         [](const auto& Info) {
                           std::string n = Info.param.Name;
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

}  // namespace
