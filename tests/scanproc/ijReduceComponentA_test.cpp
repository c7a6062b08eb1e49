// Point reduction by quality (cluster and optimal reduction) and the
// triangulation passes.

#include "scanproc/ijReduceComponentA.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/grid_simplify_point_set.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"
#include "support/RecordingGauge.h"

namespace {

TSysVertex* AddPoint(TSysModel& m, float x, float y, float z, float quality) {
  TSysVertex* v = m.AddVertex({x, y, z});
  v->SetScanData({0, 0, 1}, quality);
  return v;
}

float QualityOf(const TSysVertex* v) { return static_cast<const TScanData*>(v->Data.Get())->ScanQuality; }

std::vector<TSysVertex*> PointsOf(const TSysModel& m) {
  std::vector<TSysVertex*> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v);
  return p;
}

TEST(PointReduction, StereoPointBesideSingleCameraPointsFormsAStereoCluster) {
  TSysModel in, out;
  AddPoint(in, 0.5f, 0, 0, 20);
  AddPoint(in, 0, 0, 0, 30);
  AddPoint(in, -0.5f, 0, 0, 20);
  AddPoint(in, 1.5f, 0, 0, 20);
  TijReduceComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  c.PointDistance = 1;
  c.MinClusterSize = 1;
  ASSERT_EQ(c.Execute(), 0);
  const std::vector<TSysVertex*> p = PointsOf(out);
  ASSERT_EQ(p.size(), 2u);
  // The stereo point alone: the points of quality 20 beside it do not count.
  EXPECT_EQ(p[0]->Position().X, 0.0f);
  EXPECT_EQ(QualityOf(p[0]), 30);
  ASSERT_NE(p[0]->Data, nullptr);
  EXPECT_EQ(p[0]->Data->Kind(), vdkScanData);
  // The far point's cluster: itself (weight 2), the consumed one at 0.5
  // (weight 1) and the stereo point (weight 0.5).
  EXPECT_NEAR(p[1]->Position().X, 1.0f, 1e-6);
  EXPECT_EQ(QualityOf(p[1]), 20);

  // Reduced apart, the stereo point is a cluster of its own and the three
  // others, exactly d apart, consume none of each other.
  c.CombineQualities = false;
  ASSERT_EQ(c.Execute(), 0);
  const std::vector<TSysVertex*> q = PointsOf(out);
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0]->Position().X, 0.0f);
  EXPECT_EQ(QualityOf(q[0]), 30);
  EXPECT_NEAR(q[1]->Position().X, 0.5f, 1e-6) << "weights 2, 1 and 1";
  for (size_t i = 1; i < q.size(); ++i) EXPECT_EQ(QualityOf(q[i]), 20);
}

TEST(PointReduction, BetterPointNearbyRestartsTheCluster) {
  // The stereo point is too lonely for a stereo cluster of two; a point of
  // quality 20 beside it then starts over from it and finds no second one.
  TSysModel in, out;
  AddPoint(in, 0, 0, 0, 20);
  AddPoint(in, 0.4f, 0, 0, 30);
  AddPoint(in, -0.4f, 0, 0, 20);
  TijReduceComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  c.PointDistance = 1;
  c.MinClusterSize = 2;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(out.Vertices.Count, 0);
  c.MinClusterSize = 1;
  ASSERT_EQ(c.Execute(), 0);
  ASSERT_GE(out.Vertices.Count, 1);
  EXPECT_EQ(out.Vertices.First->Position().X, 0.4f);
  EXPECT_EQ(QualityOf(out.Vertices.First), 30);
}

TEST(PointReduction, ClusterBelowMinClusterSizeGivesNoPoint) {
  struct TCase {
    bool Optimal;
    int32_t MinClusterSize;
    int32_t Expected;
  };
  // Three stereo points 0.1 apart: a cluster of three members and, in the
  // optimal reduction, a total weight of 2 + 1.9 + 1.9 = 5.8 at the middle.
  for (const TCase& t : {TCase{false, 3, 1}, TCase{false, 4, 0}, TCase{true, 5, 1}, TCase{true, 6, 0}}) {
    TSysModel in, out;
    AddPoint(in, -0.1f, 0, 0, 30);
    AddPoint(in, 0, 0, 0, 30);
    AddPoint(in, 0.1f, 0, 0, 30);
    TijReduceComponentA c;
    c.IModel = &in;
    c.OModel = &out;
    c.PointDistance = 1;
    c.OptimalReduce = t.Optimal;
    c.PointQualityLimit = 30;
    c.MinClusterSize = t.MinClusterSize;
    ASSERT_EQ(c.Execute(), 0);
    EXPECT_EQ(out.Vertices.Count, t.Expected) << "optimal " << t.Optimal << " min " << t.MinClusterSize;
  }
}

TEST(PointReduction, OfTwoCloseOutputPointsTheBetterStays) {
  // Three stereo points at the origin and a point of quality 20 just
  // beyond d: its cluster mean is pulled to 0.43 d, within d / 2 of the
  // stereo cluster, and only the stereo point stays.
  for (int32_t limit : {20, 30}) {
    TSysModel in, out;
    AddPoint(in, 0, 0, 0, 30);
    AddPoint(in, 0.01f, 0, 0, 30);
    AddPoint(in, -0.01f, 0, 0, 30);
    AddPoint(in, 0, 1.05f, 0, 20);
    TijReduceComponentA c;
    c.IModel = &in;
    c.OModel = &out;
    c.PointDistance = 1;
    c.OptimalReduce = true;
    c.PointQualityLimit = limit;
    ASSERT_EQ(c.Execute(), 0);
    ASSERT_EQ(out.Vertices.Count, 1) << limit;
    EXPECT_EQ(QualityOf(out.Vertices.First), 30);
    EXPECT_NEAR(out.Vertices.First->Position().Y, 0.0f, 1e-6);
    EXPECT_GT(out.Vertices.First->Value, 5.9f) << "the total weight of the cluster";
  }
}

TEST(PointReduction, ReducedCloudStaysNearTheInput) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> along(0, 20), bump(-0.05f, 0.05f);
  const float qualities[] = {30, 30, 20, 20, 10, 5};
  TSysModel in;
  for (int32_t i = 0; i < 4000; ++i) {
    const float x = along(random), y = along(random);
    AddPoint(in, x, y, 0.3f * std::sin(x / 3) + bump(random), qualities[i % 6]);
  }
  const float d = 0.8f;
  for (bool optimal : {false, true}) {
    TSysModel out;
    TijReduceComponentA c;
    c.IModel = &in;
    c.OModel = &out;
    c.PointDistance = d;
    c.MinClusterSize = 2;
    c.OptimalReduce = optimal;
    ASSERT_EQ(c.Execute(), 0);
    ASSERT_GT(out.Vertices.Count, 100);
    ASSERT_LT(out.Vertices.Count, in.Vertices.Count / 4);
    double spacing = 0;
    for (TSysVertex* o : out.Vertices) {
      double nearest = 1e9, nearestOutput = 1e9;
      for (TSysVertex* v : in.Vertices) nearest = std::min(nearest, DistanceSqrD(o->Position(), v->Position()));
      for (TSysVertex* v : out.Vertices)
        if (v != o) nearestOutput = std::min(nearestOutput, DistanceSqrD(o->Position(), v->Position()));
      ASSERT_LT(std::sqrt(nearest), d) << "an output point far from every input point";
      if (optimal) {
        ASSERT_GE(std::sqrt(nearestOutput), d / 2) << "two output points closer than d / 2";
      }
      spacing += std::sqrt(nearestOutput);
    }
    RecordProperty(optimal ? "optimal_count" : "cluster_count", out.Vertices.Count);
    RecordProperty(optimal ? "optimal_spacing" : "cluster_spacing", std::to_string(spacing / out.Vertices.Count));
  }

  // CGAL's grid at the same cell size, for the figures beside ours.
  using TPoint = CGAL::Exact_predicates_inexact_constructions_kernel::Point_3;
  std::vector<TPoint> grid;
  for (TSysVertex* v : in.Vertices) grid.emplace_back(v->X, v->Y, v->Z);
  grid.erase(CGAL::grid_simplify_point_set(grid, d), grid.end());
  double spacing = 0;
  for (const TPoint& a : grid) {
    double nearest = 1e9;
    for (const TPoint& b : grid)
      if (&a != &b) nearest = std::min(nearest, CGAL::to_double(CGAL::squared_distance(a, b)));
    spacing += std::sqrt(nearest);
  }
  RecordProperty("cgal_grid_count", static_cast<int>(grid.size()));
  RecordProperty("cgal_grid_spacing", std::to_string(spacing / static_cast<double>(grid.size())));
}

// The input given as the output too: the reduction reads the points before
// the output is emptied, and gives what it gives into a model of its own.
TEST(PointReduction, InputAlsoGivenAsTheOutputIsReducedInPlace) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> along(0, 10), bump(-0.05f, 0.05f);
  const float qualities[] = {30, 20, 20, 10};
  TSysModel in;
  for (int32_t i = 0; i < 1500; ++i) {
    const float x = along(random), y = along(random);
    AddPoint(in, x, y, bump(random), qualities[i % 4]);
  }
  const struct {
    const char* Name;
    bool Combine, Optimal;
  } cases[] = {{"cluster", true, false}, {"optimal", true, true}, {"by stereo quality", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto reduce = [&](TSysModel& input, TSysModel& output) {
      TijReduceComponentA r;
      r.IModel = &input;
      r.OModel = &output;
      r.PointDistance = 0.8f;
      r.MinClusterSize = 2;
      r.CombineQualities = c.Combine;
      r.OptimalReduce = c.Optimal;
      EXPECT_EQ(r.Execute(), 0);
    };
    TSysModel copy, apart;
    copy.Assign(in);
    reduce(copy, apart);
    TSysModel same;
    same.Assign(in);
    reduce(same, same);
    ASSERT_GT(apart.Vertices.Count, 10);
    ASSERT_EQ(same.Vertices.Count, apart.Vertices.Count);
    std::vector<TSysVertex*> a = PointsOf(apart), b = PointsOf(same);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(DistanceSqrD(a[i]->Position(), b[i]->Position()), 0) << i;
  }
}

TEST(PointReduction, OptimalReductionReportsEachLevelInItsRange) {
  TRecordingGauge gauge;
  TSysModel in, out;
  const float qualities[] = {30, 20, 10, 5};
  for (int32_t i = 0; i < 1000; ++i)
    AddPoint(in, 0.1f * static_cast<float>(i % 40), 0.1f * static_cast<float>(i / 40), 0, qualities[i % 4]);
  TijReduceComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  c.PointDistance = 0.3f;
  c.OptimalReduce = true;
  c.PointQualityLimit = 5;
  c.Gauge = &gauge;
  c.GaugeStartVal = 10;
  c.GaugeEndVal = 200;
  ASSERT_EQ(c.Execute(), 0);
  ASSERT_FALSE(gauge.positions.empty());
  EXPECT_EQ(gauge.positions.front(), 10);
  EXPECT_EQ(gauge.positions.back(), 200);
  EXPECT_TRUE(std::is_sorted(gauge.positions.begin(), gauge.positions.end()));
  // The levels' ranges end at 0.8, 0.83, 0.87 and 0.9 of the end value;
  // each later level starts where the one before ended.
  for (int32_t start : {160, 166, 174})
    EXPECT_NE(std::find(gauge.positions.begin(), gauge.positions.end(), start), gauge.positions.end()) << start;
  EXPECT_LE(gauge.positions[gauge.positions.size() - 2], 180);
  EXPECT_GT(out.Vertices.Count, 0);
}

TEST(PointReduction, MissingQualityAndUnknownLimitRaise) {
  TijReduceComponentA c;
  auto expectRaise = [&c](const char* text, const char* what) {
    try {
      c.Execute();
      ADD_FAILURE() << what << ": expected an exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), text) << what;
    }
  };
  const char* noQuality = "No point quality assigned to one or more vertices!";
  TSysModel in, out;
  AddPoint(in, 0, 0, 0, 30);
  in.AddVertex({0.1f, 0, 0});
  c.IModel = &in;
  c.OModel = &out;
  c.PointDistance = 1;
  c.OptimalReduce = false;
  expectRaise(noQuality, "cluster reduction");
  c.OptimalReduce = true;
  expectRaise(noQuality, "optimal reduction");
  // A point without quality just beyond the first point's reach of 2d (in
  // a cell its search still reaches), consumed by the cluster whose mean
  // the many points at 1.8 pull to within d of it, still raises.
  TSysModel far;
  AddPoint(far, 0, 0, 0, 30);
  for (int32_t i = 0; i < 1000; ++i) AddPoint(far, 1.8f, 0, 0, 30);
  far.AddVertex({2.0f, 0.2f, 0});
  c.IModel = &far;
  c.OptimalReduce = false;
  expectRaise(noQuality, "consumed from out of reach");
  c.IModel = &in;
  c.PointQualityLimit = 15;
  c.OptimalReduce = true;
  expectRaise("Unknow point quality for visualisation!", "quality limit 15");
  c.OModel = nullptr;
  EXPECT_EQ(c.Execute(), 0);
}

// Counts the runs of the triangulator.
class TCountingTriangulator : public TwyTriangulateComponentA {
 public:
  int32_t Execute() override {
    ++Runs;
    return TwyTriangulateComponentA::Execute();
  }
  int32_t Runs = 0;
};

TEST(TriangulationPasses, PointsThatCannotBeMeshedEndAfterOnePass) {
  TSysModel in, target;
  for (int32_t i = 0; i < 30; ++i) AddPoint(in, 0.5f * static_cast<float>(i), 0, 0, 30);
  TCountingTriangulator t;
  TriangulateIteratively(0, &in, &target, 5, 1, false, false, t);
  EXPECT_EQ(target.Facets.Count, 0);
  EXPECT_EQ(target.Vertices.Count, 0);
  // One pass: the first direction, three more, three random ones and the
  // densest start.
  EXPECT_EQ(t.Runs, 8);
  EXPECT_EQ(t.StartDirection.Y, -1.0f) << "the triangulator's own direction is restored";
}

TEST(TriangulationPasses, GridIsMeshedAndModesAreChecked) {
  TSysModel in, target;
  for (int32_t i = 0; i < 12; ++i)
    for (int32_t j = 0; j < 12; ++j)
      AddPoint(in, static_cast<float>(i), 0.01f * static_cast<float>((i * 7 + j * 3) % 5), static_cast<float>(j),
               (i + j) % 3 == 0 ? 20.0f : 30.0f);
  TCountingTriangulator t;
  EXPECT_EQ(TriangulatePoints(1, &in, &target, -1, false, 1, false, false, t), -1);
  EXPECT_EQ(TriangulatePoints(3, &in, &target, -1, false, 1, false, false, t), -1);
  EXPECT_EQ(TriangulatePoints(0, nullptr, &target, -1, false, 1, false, false, t), -1);
  EXPECT_EQ(t.Runs, 0);
  ASSERT_EQ(TriangulatePoints(0, &in, &target, -1, false, 1, false, false, t), 0);
  EXPECT_GT(target.Facets.Count, 50);
  MarkLowQualityFacets(target);
  int32_t marked = 0;
  for (TSysFacet* f : target.Facets) marked += (f->Flags & 1) ? 1 : 0;
  EXPECT_GT(marked, 0);
  EXPECT_LT(marked, target.Facets.Count);

  // Further passes mesh points the first one left over.
  TSysModel iterated;
  EXPECT_FALSE(TriangulateIteratively(0, &in, &iterated, 10, 1, false, false, t)) << "no folded facets";
  EXPECT_GT(iterated.Facets.Count, target.Facets.Count);
}

TEST(TriangulationPasses, QualityModeWithoutStereoPointsMeshesAllPoints) {
  // Points of a plain point file (no scan data) and a scan of single-camera
  // points only: the quality mode has no stereo points to start from and
  // meshes them all alike, as mode 0 does, instead of answering an empty mesh.
  for (const float quality : {-1.0f, 20.0f}) {
    TSysModel in, target, plain;
    for (int32_t i = 0; i < 12; ++i)
      for (int32_t j = 0; j < 12; ++j) {
        const float x = static_cast<float>(i), y = 0.01f * static_cast<float>((i * 7 + j * 3) % 5);
        if (quality < 0)
          in.AddVertex({x, y, static_cast<float>(j)});
        else
          AddPoint(in, x, y, static_cast<float>(j), quality);
      }
    TCountingTriangulator t;
    ASSERT_EQ(TriangulatePoints(2, &in, &target, -1, false, 1, false, true, t), 0) << quality;
    ASSERT_EQ(TriangulatePoints(0, &in, &plain, -1, false, 1, false, true, t), 0) << quality;
    EXPECT_GT(target.Facets.Count, 50) << quality;
    EXPECT_EQ(target.Facets.Count, plain.Facets.Count) << quality;
  }
  TSysModel empty, target;
  TCountingTriangulator t;
  EXPECT_EQ(TriangulatePoints(2, &empty, &target, -1, false, 1, false, true, t), 0);
  EXPECT_EQ(t.Runs, 0) << "no points, nothing to run";
}

TEST(TriangulationPasses, HighCurvatureVerticesOfMarkedFacetsGo) {
  // A flat 7 x 7 grid with a spike in the middle, every facet marked.
  TSysModel m;
  std::vector<TSysVertex*> v;
  for (int32_t i = 0; i < 7; ++i)
    for (int32_t j = 0; j < 7; ++j)
      v.push_back(m.AddVertex({static_cast<float>(i), (i == 3 && j == 3) ? 3.0f : 0.0f, static_cast<float>(j)}));
  for (int32_t i = 0; i < 6; ++i)
    for (int32_t j = 0; j < 6; ++j) {
      TSysVertex* a = v[static_cast<size_t>(i * 7 + j)];
      TSysVertex* b = v[static_cast<size_t>(i * 7 + j + 1)];
      TSysVertex* c = v[static_cast<size_t>((i + 1) * 7 + j)];
      TSysVertex* d = v[static_cast<size_t>((i + 1) * 7 + j + 1)];
      m.AddFacet(a, b, d)->Flags |= 1;
      m.AddFacet(a, d, c)->Flags |= 1;
    }
  const TVector3f far = v[0]->Position();
  RemoveHighCurvatureVertices(m, 0.5);
  bool spikeLeft = false, farLeft = false;
  for (TSysVertex* p : m.Vertices) {
    spikeLeft |= p->Position().Y > 1;
    farLeft |= p->Position().X == far.X && p->Position().Z == far.Z;
  }
  EXPECT_FALSE(spikeLeft);
  EXPECT_TRUE(farLeft);
  EXPECT_GT(m.Vertices.Count, 40);
}

}  // namespace
