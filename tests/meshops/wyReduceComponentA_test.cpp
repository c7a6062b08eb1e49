/*
 * Checks the point reduction on small clusters worked out by hand, on refused coordinates, on a
 * very wide cloud and against a brute-force reference. Reduce connects two lists to a fresh
 * component and hands back the code of Execute; tests that need the message, the gauge or the
 * selection set up the component themselves. DenseReduce repeats the reduction on the same input
 * list, and the last test compares both results by exact float equality in output order, so the
 * order in which members are gathered and summed matters.
 */
#include "meshops/wyReduceComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Gauge.h"

namespace {

std::vector<TVector3f> ReduceComponentAPositions(const TSysVertexList& l) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : l) p.push_back(v->Position());
  return p;
}

int32_t Reduce(TSysVertexList& in, TSysVertexList& out, float distance, int32_t minCluster = 1) {
  TwyReduceComponentA r;
  r.IVertexList = &in;
  r.OVertexList = &out;
  r.PointDistance = distance;
  r.MinClusterSize = minCluster;
  return r.Execute();
}

TEST(wyReduceComponentA, PublishesItsSettings) {
  TwyReduceComponentA r;
  EXPECT_EQ(r.GaugeStartVal, 0);
  EXPECT_EQ(r.GaugeEndVal, 100);
  EXPECT_FLOAT_EQ(r.PointDistance, 0.3f);
  EXPECT_FALSE(r.Selection);
  EXPECT_EQ(r.MinClusterSize, 1);
  EXPECT_FALSE(r.WeightedMean);
  const TClassInfo& info = TwyReduceComponentA::StaticClassInfo();
  for (const char* name : {"Gauge", "GaugeStartVal", "GaugeEndVal", "PointDistance", "Selection", "MinClusterSize",
                           "MessageString", "WeightedMean"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
}

TEST(wyReduceComponentA, ClustersCountTheSeedTwice) {
  struct TRow {
    const char* Name;
    std::vector<TVector3f> Points;
    float Distance;
    int32_t MinCluster;
    std::vector<TVector3f> Expected;
  };
  // In the fourth row 0 takes 0.25, giving 0.25 / 3 = 0.0833; then 0.5 seeds and takes 0.25 a
  // second time, giving 1.25 / 3 = 0.4167. A taken point can no longer seed but can still join
  // later clusters.
  const std::vector<TRow> rows = {
      {"two points 0.1 apart merge a third of the way", {{10, 0, 0}, {10.1f, 0, 0}}, 0.3f, 1, {{10.0333333f, 0, 0}}},
      {"distance 0 keeps every point, doubles too",
       {{0, 0, 0}, {0, 0, 0}, {0.05f, 0, 0}},
       0,
       1,
       {{0, 0, 0}, {0, 0, 0}, {0.05f, 0, 0}}},
      {"MinClusterSize 3 drops an isolated point", {{0, 0, 0}, {0.1f, 0, 0}, {5, 5, 5}}, 0.3f, 3, {{0.0333333f, 0, 0}}},
      {"a point in a later cluster never seeds one",
       {{0, 0, 0}, {0.25f, 0, 0}, {0.5f, 0, 0}},
       0.3f,
       1,
       {{0.0833333f, 0, 0}, {0.4166667f, 0, 0}}},
      {"distances above 1 search the cells around",
       {{0, 0, 0}, {1.9f, 0.4f, 0}},
       2.5f,
       1,
       {{0.6333333f, 0.1333333f, 0}}},
      {"a far outlier stays apart", {{0, 0, 0}, {1e6f, -1e6f, 1e6f}}, 0.3f, 1, {{0, 0, 0}, {1e6f, -1e6f, 1e6f}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TSysVertexList in, out;
    for (const TVector3f& p : row.Points) in.Add(p);
    // A point left over from before must be gone after the run, or the size check below fails.
    out.Add({7, 7, 7});
    ASSERT_EQ(Reduce(in, out, row.Distance, row.MinCluster), 0);
    const std::vector<TVector3f> got = ReduceComponentAPositions(out);
    ASSERT_EQ(got.size(), row.Expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // The tolerance grows with the coordinate: 1e-5 at 0, about 10 at the outlier's 1e6.
      EXPECT_NEAR(got[i].X, row.Expected[i].X, 1e-5 * (1 + std::fabs(row.Expected[i].X)));
      EXPECT_NEAR(got[i].Y, row.Expected[i].Y, 1e-5 * (1 + std::fabs(row.Expected[i].Y)));
      EXPECT_NEAR(got[i].Z, row.Expected[i].Z, 1e-5 * (1 + std::fabs(row.Expected[i].Z)));
    }
  }
}

TEST(wyReduceComponentA, MergedPointsCarryTheMeanScanData) {
  TSysVertexList in, out;
  TSysVertex* a = in.AddXYZ(4, 0, 0, 0);
  a->SetScanData({0, 0, 1}, 30);
  in.Add({0.1f, 0, 0})->SetScanData({0, 1, 0}, 0);
  in.AddXYZ(9, 3, 0, 0);
  // The second cluster's later member has no scan record: the sums stop.
  in.Add({0, 3, 0})->SetScanData({1, 0, 0}, 12);
  in.Add({0.1f, 3, 0});
  ASSERT_EQ(Reduce(in, out, 0.3f), 0);
  ASSERT_EQ(out.Count, 3);
  const TSysVertex* merged = out.First;
  EXPECT_EQ(merged->Tag, 4);
  ASSERT_NE(ScanDataOf(merged), nullptr);
  // The seed's 30 enters twice and the other point's 0 once: 60 / 3 = 20. Directions are averaged
  // the same way and not brought back to unit length, hence 1/3 and 2/3 below.
  EXPECT_NEAR(ScanDataOf(merged)->ScanQuality, 20, 1e-4);
  EXPECT_NEAR(ScanDataOf(merged)->ScanDirection.Y, 1.0 / 3, 1e-6);
  EXPECT_NEAR(ScanDataOf(merged)->ScanDirection.Z, 2.0 / 3, 1e-6);
  const TSysVertex* bare = merged->Next;
  EXPECT_EQ(bare->Tag, 9);
  ASSERT_NE(ScanDataOf(bare), nullptr) << "points without data get zero data";
  EXPECT_EQ(ScanDataOf(bare)->ScanQuality, 0);
  EXPECT_EQ(VectorLength3f(ScanDataOf(bare)->ScanDirection), 0);
  const TSysVertex* partly = bare->Next;
  EXPECT_NEAR(ScanDataOf(partly)->ScanQuality, 8, 1e-4) << "two thirds of the seed's 12";
}

TEST(wyReduceComponentA, SelectionInPlaceAndGauge) {
  TSysVertexList in, out;
  in.Add({0, 0, 0})->Flags = 1;
  in.Add({0.1f, 0, 0})->Flags = 1;
  in.Add({0.2f, 0, 0});
  TGauge gauge;
  TwyReduceComponentA r;
  r.IVertexList = &in;
  r.OVertexList = &out;
  r.Selection = true;
  r.Gauge = &gauge;
  r.GaugeStartVal = 20;
  r.GaugeEndVal = 40;
  ASSERT_EQ(r.Execute(), 0);
  EXPECT_EQ(out.Count, 1);
  EXPECT_EQ(gauge.GetProgress(), 40);

  // Without an input list the output list is reduced in place.
  TwyReduceComponentA inPlace;
  inPlace.OVertexList = &in;
  ASSERT_EQ(inPlace.Execute(), 0);
  // The points at 0.1 and 0.2 both lie within the default distance of 0.3 from the first.
  // Selection is off here, so the unselected third point takes part.
  EXPECT_EQ(in.Count, 1);
}

TEST(wyReduceComponentA, BadInputFailsWithAText) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct TRow {
    const char* Name;
    std::vector<TVector3f> Points;
    const char* Message;
  };
  for (const TRow& row :
       {TRow{"no points", {}, "No points pressent."},
        TRow{"not a number",
             {{0, 0, 0}, {nan, 0, 0}},
             "Point coordinates must be finite numbers within the integer range"},
        TRow{"infinite", {{0, inf, 0}}, "Point coordinates must be finite numbers within the integer range"},
        TRow{"beyond the integer range",
             {{0, 0, 3e9f}},
             "Point coordinates must be finite numbers within the integer range"}}) {
    SCOPED_TRACE(row.Name);
    TSysVertexList in, out;
    for (const TVector3f& p : row.Points) in.Add(p);
    // The message is read from the component after the run, so the Reduce helper, which returns
    // just the code, would not do.
    TwyReduceComponentA r;
    r.IVertexList = &in;
    r.OVertexList = &out;
    EXPECT_EQ(r.Execute(), -1);
    EXPECT_EQ(r.GetMessageString(), row.Message);
  }
}

// A dense grid over this box would want 10^18 cells.
TEST(wyReduceComponentA, AWideCloudCostsItsPointsOnly) {
  TSysVertexList in, out;
  for (int i = 0; i < 20000; ++i) in.Add({float(i % 100) * 0.2f, float(i / 100) * 0.2f, 0});
  for (int i = 0; i < 10; ++i) in.Add({1e6f - i * 2e5f, -1e6f + i * 2e5f, 1e6f});
  ASSERT_EQ(Reduce(in, out, 0.3f), 0);
  // With a spacing of 0.2 and a reach of 0.3 a seed takes its eight neighbours, so seeds fall on
  // every second point of every second row: 50 x 100 = 5000, plus the ten outliers.
  EXPECT_GT(out.Count, 5000);
  EXPECT_LT(out.Count, 20000);
  EXPECT_EQ(out.Last->Z, 1e6f);
}

// The reduction as a walk over a full grid of unit cells makes it, x
// outermost: each output point's position, direction and quality.
std::vector<std::array<float, 7>> DenseReduce(TSysVertexList& in, float d) {
  std::vector<TSysVertex*> v;
  for (TSysVertex* x : in) v.push_back(x);
  auto cellOf = [](const TSysVertex* x) {
    return std::array<int, 3>{int(std::nearbyint(x->X)), int(std::nearbyint(x->Y)), int(std::nearbyint(x->Z))};
  };
  // The bounds end one cell outside the occupied ones, so the border cells hold no points and
  // skipping them below loses none. The starting values assume cells within 100000 of the origin.
  std::array<int, 3> lo{100000, 100000, 100000}, hi{-100000, -100000, -100000};
  std::map<std::array<int, 3>, std::vector<size_t>> cells;
  for (size_t i = 0; i < v.size(); ++i) {
    const auto c = cellOf(v[i]);
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a] - 1), hi[a] = std::max(hi[a], c[a] + 1);
    cells[c].push_back(i);
  }
  std::vector<bool> marked(v.size(), false);
  std::vector<std::array<float, 7>> out;
  const int r = int(std::trunc(d)) + 1;
  for (size_t s = 0; s < v.size(); ++s) {
    if (marked[s]) continue;
    std::vector<size_t> cluster{s};
    const auto c = cellOf(v[s]);
    const double off = std::max({std::fabs(v[s]->X - c[0]), std::fabs(v[s]->Y - c[1]), std::fabs(v[s]->Z - c[2])});
    // 0.5 - off is the gap to the nearest cell face; a shorter reach stays in the seed's own cell.
    // Otherwise r is enough, as a point closer than d lies at most trunc(d) + 1 cells off, 3 for
    // 2.5. A negative distance is below every gap, so -0.4 searches one cell, where its square
    // still takes points closer than 0.4.
    const int w = 0.5 - off > d ? 0 : r;
    for (int i = c[0] - w; i <= c[0] + w; ++i)
      for (int j = c[1] - w; j <= c[1] + w; ++j)
        for (int k = c[2] - w; k <= c[2] + w; ++k) {
          if (i <= lo[0] || i >= hi[0] || j <= lo[1] || j >= hi[1] || k <= lo[2] || k >= hi[2]) continue;
          const auto it = cells.find({i, j, k});
          if (it == cells.end()) continue;
          for (size_t t : it->second) {
            const double dx = double(v[t]->X) - v[s]->X, dy = double(v[t]->Y) - v[s]->Y, dz = double(v[t]->Z) - v[s]->Z;
            // The comparison is strict, so distance 0 finds not even the seed and leaves a cluster
            // of one. Marked points are taken again on purpose of the rule that marking bars
            // seeding, not membership.
            if (dx * dx + dy * dy + dz * dz < double(d) * d) cluster.push_back(t), marked[t] = true;
          }
        }
    const double n = double(cluster.size());
    double sum[3] = {0, 0, 0}, dir[3] = {0, 0, 0}, q = 0;
    for (size_t t : cluster) sum[0] += v[t]->X, sum[1] += v[t]->Y, sum[2] += v[t]->Z;
    if (ScanDataOf(v[s]))
      for (size_t t : cluster) {
        // The sums stop here instead of skipping the bare member: later members add nothing,
        // though n still counts them. The result therefore depends on the order of the cell walk.
        if (!ScanDataOf(v[t])) break;
        // Each term is divided before it is added. Dividing the finished sum can round differently
        // and upset the exact comparison in the last test.
        dir[0] += ScanDataOf(v[t])->ScanDirection.X / n, dir[1] += ScanDataOf(v[t])->ScanDirection.Y / n;
        dir[2] += ScanDataOf(v[t])->ScanDirection.Z / n, q += ScanDataOf(v[t])->ScanQuality / n;
      }
    out.push_back({float(sum[0] / n), float(sum[1] / n), float(sum[2] / n), float(dir[0]), float(dir[1]), float(dir[2]),
                   float(q)});
  }
  return out;
}

TEST(wyReduceComponentA, MakesTheClustersOfAFullUnitGridInItsOrder) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> box(-3, 3), unit(-1, 1), quality(0, 30);
  TSysVertexList in;
  for (int i = 0; i < 3000; ++i) {
    TSysVertex* v = in.Add({box(rng), box(rng), box(rng)});
    if (i % 7 != 3) v->SetScanData(VectorNormalize3f({unit(rng), unit(rng), unit(rng)}), quality(rng));
    if (i % 50 == 0) in.AddCopy(*v);
  }
  // The positive distances give search widths of one, one, two and three cells; the last two cover
  // the negative and the zero case.
  for (float d : {0.3f, 0.75f, 1.7f, 2.5f, -0.4f, 0.0f}) {
    SCOPED_TRACE(d);
    TSysVertexList out;
    ASSERT_EQ(Reduce(in, out, d), 0);
    const std::vector<std::array<float, 7>> expected = DenseReduce(in, d);
    ASSERT_EQ(size_t(out.Count), expected.size());
    size_t i = 0, differ = 0;
    for (TSysVertex* v : out) {
      // The record is read without a null check because output points carry zero data even when
      // their seed had none.
      const TScanData* sd = ScanDataOf(v);
      const std::array<float, 7> got{
          v->X, v->Y, v->Z, sd->ScanDirection.X, sd->ScanDirection.Y, sd->ScanDirection.Z, sd->ScanQuality};
      differ += got != expected[i++];
    }
    EXPECT_EQ(differ, 0u);
  }
}

}  // namespace
