// The edge points of point clouds, the line-sphere crossing and the small
// spline and point-list helpers of the spline and plane tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/PlaneSectionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Gauge.h"

namespace {

std::unique_ptr<TSysSpline> MakeSpline(std::initializer_list<TVector3f> points, bool closed = false) {
  auto s = std::make_unique<TSysSpline>();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  return s;
}

std::vector<float> Xs(const TSysSpline& s) {
  std::vector<float> x;
  for (const TSysVertex* v : s.Points()) x.push_back(v->X);
  return x;
}

TSysVertex* PointAt(const TSysSpline& s, int i) {
  TSysVertex* v = s.FirstPoint;
  while (i-- > 0) v = v->Next;
  return v;
}

TEST(MarkEdgePointsView, RimOfAFlatPatchAndSmallClusters) {
  TSysVertexList cloud;
  cloud.SetCircular(/*Value=*/true);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) cloud.Add({float(i), float(j), 0})->Flags = 0x01;
  // Three points far off: a neighbourhood of four or fewer is all edge.
  for (int i = 0; i < 3; ++i) cloud.Add({50 + 0.5f * i, 50, 0});
  TGauge gauge;
  MarkEdgePointsView(cloud, {0, 0, 1}, &gauge, 90, 10, 2.5f);
  EXPECT_EQ(gauge.GetProgress(), 90);
  for (const TSysVertex* v : cloud) {
    const bool rim = v->X == 0 || v->Y == 0 || v->X == 9 || v->Y == 9 || v->X >= 50;
    EXPECT_EQ((v->Flags & 0x80) != 0, rim) << v->X << ", " << v->Y;
    EXPECT_EQ(v->Flags & 0x40, 0u);
    EXPECT_EQ(v->VertexColor == 0x008000u, rim);
  }
  TSysVertexList empty;
  MarkEdgePointsView(empty, {0, 0, 1}, nullptr, 90, 10, 1.5f);
}

TEST(SplineHelpers, NearestPlaneCrossingOfAClosedSpline) {
  const auto square = MakeSpline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, /*closed=*/true);
  TSysVertex* made = nullptr;
  TSysVertex* nearEnd = nullptr;
  EXPECT_FLOAT_EQ(NearestClosedSplinePlaneCrossing({1, -1, 0}, {1, 0, 0}, {1, 0, 0}, made, nearEnd, *square), 1);
  ASSERT_NE(made, nullptr);
  std::unique_ptr<TSysVertex> owned(made);
  EXPECT_FLOAT_EQ(made->X, 1);
  EXPECT_FLOAT_EQ(made->Y, 0);
  EXPECT_EQ(nearEnd, square->FirstPoint);
  // Through a control point: the segment leaving it crosses there as well.
  EXPECT_FLOAT_EQ(NearestClosedSplinePlaneCrossing({3, 3, 0}, {2, 0, 0}, {1, 0, 0}, made, nearEnd, *square),
                  std::sqrt(2.0f));
  owned.reset(made);
  EXPECT_FLOAT_EQ(made->Y, 2);
  EXPECT_EQ(nearEnd, PointAt(*square, 2));
  EXPECT_FLOAT_EQ(NearestClosedSplinePlaneCrossing({0, 0, 0}, {5, 0, 0}, {1, 0, 0}, made, nearEnd, *square), 999999);
  EXPECT_EQ(made, nullptr);
}

TEST(SplineHelpers, ProjectInsertExtremeAndTrim) {
  const auto corner = MakeSpline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  TVector3f x;
  ProjectOntoSplineNeighbourhood({0.5f, 0.2f, 0}, PointAt(*corner, 1), x);  // the previous point is nearer
  EXPECT_FLOAT_EQ(x.X, 0.5f);
  EXPECT_FLOAT_EQ(x.Y, 0);
  ProjectOntoSplineNeighbourhood({1.2f, 0.7f, 0}, PointAt(*corner, 1), x);
  EXPECT_FLOAT_EQ(x.X, 1);
  EXPECT_FLOAT_EQ(x.Y, 0.7f);

  struct Case {
    float x;
    int near;
    std::vector<float> want;
  } cases[] = {
      {5, 1, {0, 5, 10, 20}}, {15, 1, {0, 10, 15, 20}}, {-5, 0, {-5, 0, 10, 20}},
      {3, 0, {0, 3, 10, 20}}, {25, 2, {0, 10, 20, 25}},
  };
  for (const auto& c : cases) {
    auto s = MakeSpline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    InsertIntoSplineNear(new TSysVertex(c.x, 0, 0), PointAt(*s, c.near), *s);
    EXPECT_EQ(Xs(*s), c.want) << c.x;
  }
  auto single = MakeSpline({{0, 0, 0}});
  InsertIntoSplineNear(new TSysVertex(4, 0, 0), single->FirstPoint, *single);
  EXPECT_EQ(Xs(*single), (std::vector<float>{0, 4}));

  const auto wavy = MakeSpline({{1, 0, 0}, {-2, 0, 0}, {3, 0, 0}, {3, 1, 0}});
  EXPECT_EQ(SplineExtremeX(*wavy, true), PointAt(*wavy, 2));  // the first of equal ones
  EXPECT_EQ(SplineExtremeX(*wavy, false), PointAt(*wavy, 1));
  EXPECT_EQ(SplineExtremeX(TSysSpline(), true), nullptr);

  for (float at : {3.9f, 1.2f}) {
    auto s = MakeSpline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
    const TSysVertex v(at, 0, 0);
    TrimSplineAtNearest(*s, &v);
    EXPECT_EQ(Xs(*s), at > 2 ? std::vector<float>({0, 1, 2, 3}) : std::vector<float>({2, 3, 4, 5})) << at;
    EXPECT_EQ(s->PointCount, 4);
  }
}

TEST(PointListHelpers, FarthestTargetDistanceAndRing) {
  TSysVertexList ring;
  ring.SetCircular(/*Value=*/true);
  TList list;
  for (float x : {1.0f, 3.0f, -4.0f, 2.0f}) list.Add(ring.Add({x, 0, 0}));
  TSysVertex* v = nullptr;
  FarthestPoint(list, {0, 0, 0}, v);
  EXPECT_FLOAT_EQ(v->X, -4);
  // Squared distances 1, 9, 16, 4: of those at least 1.5 away, 4 is nearest
  // to 5, and of those at least 2.5 away, 9 to 5.
  NearestToSquaredDistance(list, {0, 0, 0}, v, 1.5f, 5);
  EXPECT_FLOAT_EQ(v->X, 2);
  NearestToSquaredDistance(list, {0, 0, 0}, v, 2.5f, 5);
  EXPECT_FLOAT_EQ(v->X, 3);
  TSysVertex* untouched = nullptr;
  FarthestPoint(TList(), {0, 0, 0}, untouched);
  EXPECT_EQ(untouched, nullptr);
  TVector3f p;
  NearestRingVertex({2.4f, 1, 0}, ring, p);
  EXPECT_FLOAT_EQ(p.X, 2);
  NearestRingVertex({2.4f, 1, 0}, TSysVertexList(), p);
  EXPECT_FLOAT_EQ(p.X, 0);
}

}  // namespace

namespace {

// A half sphere of radius 10 about the origin, dome up (z >= 0), in
// latitude rings about 0.5 apart; ring Rings - 1 is the rim at z = 0.
void MakeHalfSphereCloud(TSysModel& m, int rings) {
  const double step = std::numbers::pi / 2 / (rings - 1);
  m.AddVertex({0, 0, 10});
  for (int i = 1; i < rings; ++i) {
    const double th = i * step;
    const int around = std::max(6, int(std::lround(2 * std::numbers::pi * 10 * std::sin(th) / 0.5)));
    for (int k = 0; k < around; ++k) {
      const double ph = 2 * std::numbers::pi * (k + 0.5 * (i % 2)) / around;
      m.AddVertex({float(10 * std::sin(th) * std::cos(ph)), float(10 * std::sin(th) * std::sin(ph)),
                   i == rings - 1 ? 0.0f : float(10 * std::cos(th))});
    }
  }
}

TEST(MarkEdgePointsLocalPlane, RimOfAHalfSphere) {
  TSysModel cloud;
  const int rings = 32;
  MakeHalfSphereCloud(cloud, rings);
  for (TSysVertex* v : cloud.Vertices) {
    v->Flags = 0x41;  // cleared first, as the caller's colours
    v->VertexColor = 0xFF;
  }
  TGauge gauge;
  MarkEdgePointsLocalPlane(&cloud, &gauge, {}, /*UseEye=*/false, {}, 1.5f);
  const double ringStep = 10 * std::numbers::pi / 2 / (rings - 1);
  int rim = 0, rimMarked = 0, insideMarked = 0;
  for (const TSysVertex* v : cloud.Vertices) {
    EXPECT_EQ(v->Flags & ~0x80u, 0u);
    EXPECT_EQ(v->VertexColor, 0u);
    if (v->Z == 0) {
      ++rim;
      rimMarked += (v->Flags & 0x80) ? 1 : 0;
    } else if (v->Z > 2.5 * ringStep) {
      insideMarked += (v->Flags & 0x80) ? 1 : 0;
    }
  }
  EXPECT_GT(rim, 100);
  EXPECT_EQ(rimMarked, rim) << "every rim point is an edge point";
  EXPECT_EQ(insideMarked, 0) << "no point inside is";

  // Seen from an eye below the rim looking up, everything faces away: nothing
  // is tested and nothing marked.
  MarkEdgePointsLocalPlane(&cloud, &gauge, {0, 0, -100}, /*UseEye=*/true, {0, 0, 1}, 1.5f);
  for (const TSysVertex* v : cloud.Vertices) EXPECT_EQ(v->Flags, 0u);
}

TEST(RaysAgainstModels, HitsMissesAndTheNearestFacet) {
  TSysModel box;
  geomfix::MakeBox(box, {0, 0, 0}, {1, 1, 1});
  box.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  EXPECT_TRUE(RayHitsModel({0.5f, 0.5f, 5}, {0, 0, 1}, &box));  // behind the start counts too
  EXPECT_FALSE(RayHitsModel({2, 0.5f, 5}, {0, 0, 1}, &box));
  TSysFacet* top = NearestFacetAlongRay(box.Facets, {0.3f, 0.6f, 5}, {0, 0, -1}, 0x10);
  ASSERT_NE(top, nullptr);
  EXPECT_FLOAT_EQ(top->Normal.Z, 1);
  EXPECT_EQ(top->Flags & 0x10, 0x10u);
  EXPECT_EQ(NearestFacetAlongRay(box.Facets, {0.3f, 0.6f, 5}, {0, 0, 1}, 0x10), nullptr);  // looking away

  // Edge points in front of the box and beside it stay, those behind it go,
  // as do points that are no edge points.
  TSysVertexList points;
  points.SetCircular(/*Value=*/true);
  points.Add({0.5f, 0.5f, -3})->Flags = 0x80;    // below the box, seen from above: hidden
  points.Add({3, 0.5f, -3})->Flags = 0x80;       // beside it
  points.Add({0.5f, 0.5f, 0.5f})->Flags = 0;     // no edge point
  points.Add({0.995f, 0.5f, -3})->Flags = 0x80;  // one ray 0.01 beside it passes the box
  RemoveOccludedEdgePoints(points, &box, {0, 0, 1});
  ASSERT_EQ(points.Count, 2);
  EXPECT_FLOAT_EQ(points.First->X, 3);
  EXPECT_FLOAT_EQ(points.First->Next->X, 0.995f);
  EXPECT_TRUE(points.Circular);
}

}  // namespace
