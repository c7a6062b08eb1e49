// The scan-data cloud: PTA files of every version read into exactly their
// scan-data points, the per-point operations, and the thinning checked
// against a brute-force reading of the same rule.

#include "model/core/ijSysObjectPointCloudScanDataUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/files/PTABytes.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "support/ErrorText.h"
#include "support/TempDir.h"

namespace {

using ptabytes::RecordsWithoutScanData;
using ptabytes::TBytes;

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before a reader opens the file. Truncating lets one test write the same name again and again
// without leftovers from a longer file.
void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using TPoint = std::tuple<float, float, float, int, int, int, int>;  // position, quality, normal bytes

// Points are compared through these tuples, so positions must match exactly and quality and
// normals as stored bytes. Flags are left out, and a difference there goes unnoticed.
std::vector<TPoint> PointsOf(const TSysObjectPointCloudScanData& c) {
  std::vector<TPoint> out;
  for (const auto& p : c.Points)
    out.emplace_back(p->X, p->Y, p->Z, p->Quality, p->Normal[0], p->Normal[1], p->Normal[2]);
  return out;
}

class ScanDataCloud : public ::testing::Test {
 protected:
  // Gives the error text of the read, or "(no error)". The cloud belongs to the caller, so points
  // read before a failure can still be counted afterwards.
  std::string Load(const std::vector<uint8_t>& bytes, TSysObjectPointCloudScanData& c) {
    const std::string file = dir_.File("scan.pta");
    WriteFile(file, bytes);
    return ErrorOf([&] { c.LoadPTA(file, nullptr, 0, 100); });
  }
  TTempDir dir_;
};

TEST_F(ScanDataCloud, AVersionOneFileGivesEveryPointWithItsQualityRoundedAndClamped) {
  // No version word: the count 21 comes first.
  TBytes b;
  b.I32(21);
  // Halves round to the even neighbour and the result is held to 0..255: 29.5 gives 30, 28.5 gives
  // 28, 254.5 gives 254, 300 gives 255 and -5 gives 0.
  const float qualities[] = {29.5f, 28.5f, 300.0f, -5.0f, std::nanf(""), 254.5f};
  // Only the first two points have a normal, of lengths 3 and 2, to show that normals are brought
  // to unit length before they become bytes: (3, 0, 0) is stored as (127, 0, 0).
  for (int i = 0; i < 21; ++i)
    b.V3(float(i), 1, 2).F32(qualities[i % 6]).V3(i == 0 ? 3.0f : 0.0f, 0, i == 1 ? -2.0f : 0.0f);
  TSysObjectPointCloudScanData c;
  ASSERT_EQ(Load(b.bytes, c), "(no error)");
  ASSERT_EQ(c.Count(), 21);
  const std::vector<TPoint> p = PointsOf(c);
  EXPECT_EQ(p[0], TPoint(0, 1, 2, 30, 127, 0, 0));
  EXPECT_EQ(p[1], TPoint(1, 1, 2, 28, 0, 0, -127));
  EXPECT_EQ(std::get<3>(p[2]), 255);
  EXPECT_EQ(std::get<3>(p[3]), 0);
  EXPECT_EQ(std::get<3>(p[4]), 0) << "a quality that is no number";
  EXPECT_EQ(std::get<3>(p[5]), 254);
  // A zero normal becomes (1, 0, 0).
  EXPECT_EQ(p[2], TPoint(2, 1, 2, 255, 127, 0, 0));
}

// Each version's records of every kind, in its own layout: only the scan
// data points come into the cloud, in file order.
TEST_F(ScanDataCloud, VersionsTwoToEightKeepExactlyTheScanDataRecords) {
  for (int version = 2; version <= 8; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    TBytes b;
    // The count covers every record, not just those with scan data: two are written here, which
    // leaves four for RecordsWithoutScanData.
    b.I32(version).I32(6);
    b.V3(1, 2, 3).U8(1).F32(40).V3(0, 2, 0);
    RecordsWithoutScanData(b, version);
    // This scan record follows the other kinds, so it reads correctly only if each of them was
    // skipped by its exact length in this version. One byte too many or too few would shift all
    // its values.
    b.V3(-1, -2, -3).U8(1).F32(10).V3(0, 0, 1);
    TSysObjectPointCloudScanData c;
    ASSERT_EQ(Load(b.bytes, c), "(no error)");
    EXPECT_EQ(PointsOf(c), (std::vector<TPoint>{{1, 2, 3, 40, 0, 127, 0}, {-1, -2, -3, 10, 0, 0, 127}}));
  }
  // A version 3 file whose records all lack scan data gives no point.
  TBytes none;
  none.I32(3).I32(2).V3(1, 2, 3).U8(0).V3(4, 5, 6).U8(0);
  TSysObjectPointCloudScanData c;
  ASSERT_EQ(Load(none.bytes, c), "(no error)");
  EXPECT_EQ(c.Count(), 0);
}

TEST_F(ScanDataCloud, AVersionEightFileOfTheVertexListWriterGivesItsScanPoints) {
  TSysVertexList list;
  // Of the six vertices only the two given plain scan data may arrive. The extended scan data
  // vertex carries a normal too, but counts as another kind.
  list.AddXYZ(0, 1, 2, 3)->SetScanData({0, 0, 5}, 29.5f);
  list.AddXYZ(0, 4, 5, 6)->SetCalibData(-1, 2, -3, 4, 5, 6, {7.5f, -8.5f, 9.5f}, 10, 11, 12.5f, {13, 14, 15});
  list.AddXYZ(0, 1, 1, 1)->SetExtendedScanData({0, 0, 1}, {2, 3, 4}, 5, 6, -7, 8, 0.125f);
  list.AddXYZ(0, 2, 2, 2)->SetSplineVertexData({1, 1, 1}, {0, 0, 1});
  list.AddXYZ(0, 3, 3, 3);
  list.AddXYZ(0, 7, 8, 9)->SetScanData({-1, 0, 0}, 28.5f);
  const std::string file = dir_.File("written.pta");
  list.SaveToFile(file, nullptr, 0, 100);
  TSysObjectPointCloudScanData c;
  TGauge gauge;
  c.LoadPTA(file, &gauge, 0, 100);
  EXPECT_EQ(PointsOf(c), (std::vector<TPoint>{{1, 2, 3, 30, 0, 0, 127}, {7, 8, 9, 28, -127, 0, 0}}));
  EXPECT_GT(gauge.GetProgress(), 0);
}

TEST_F(ScanDataCloud, RefusesLaterVersionsLyingCountsAndShortFilesKeepingWhatWasRead) {
  TBytes later;
  // The leading 9 is refused as a version, while the 21 of a version one file is taken as its
  // count.
  later.I32(9).I32(1).V3(1, 2, 3).U8(1).F32(40).V3(0, 0, 1);
  TSysObjectPointCloudScanData c;
  EXPECT_EQ(Load(later.bytes, c), "This PTA file version is not supported yet");
  // One count is negative and the other promises far more records than the few bytes that follow.
  // The same cloud serves all these loads and must still be empty after each.
  for (int32_t count : {-1, 1 << 30}) {
    TBytes lying;
    lying.I32(8).I32(count).V3(1, 2, 3).U8(0);
    EXPECT_NE(Load(lying.bytes, c), "(no error)") << count;
    EXPECT_EQ(c.Count(), 0);
  }
  TBytes nan;
  nan.I32(21);
  // Point 3 is the fourth record, so points 0, 1 and 2 are already in the cloud when the error
  // comes.
  for (int i = 0; i < 21; ++i) nan.V3(i == 3 ? std::nanf("") : 0.0f, 0, 0).F32(40).V3(0, 0, 1);
  EXPECT_EQ(Load(nan.bytes, c), "PTA file: point 3 has a coordinate that is not a finite number");
  EXPECT_EQ(c.Count(), 3) << "the points before the error stay";
  // A record cut short, after one whole one.
  TSysObjectPointCloudScanData cut;
  TBytes shortFile;
  // Three records are promised. The first is whole, and the second, of kind 2, ends after four
  // bytes of its data.
  shortFile.I32(2).I32(3).V3(1, 2, 3).U8(1).F32(40).V3(0, 0, 1).V3(1, 2, 3).U8(2).I32(0);
  EXPECT_NE(Load(shortFile.bytes, cut), "(no error)");
  EXPECT_EQ(cut.Count(), 1);
}

TEST_F(ScanDataCloud, PointOperations) {
  TSysObjectPointCloudScanData c;
  float b[6];
  // An empty cloud gives inverted bounds, the large value first in each pair, so that they cannot
  // be mistaken for a real extent.
  c.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(std::vector<float>(b, b + 6),
            (std::vector<float>{3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f}));
  // The normal (0, 3, 4) becomes (0, 0.6, 0.8), and times 127 that is 76.2 and 101.6, stored as 76
  // and 102. Reading it back divides by 127, so the result is close to the unit normal but not
  // equal to it.
  AddScanDataPoint(c, {1, 0, 0}, 10, {0, 3, 4});
  AddScanDataPoint(c, {2, 0, 0}, 30, {0, 0, 1});
  AddScanDataPoint(c, {3, 0, 0}, 200, {0, 0, 1});
  TVector3f n;
  ScanDataPointNormal(c, 0, n);
  EXPECT_EQ(std::make_tuple(n.X, n.Y, n.Z), std::make_tuple(0.0f, 76 / 127.0f, 102 / 127.0f));
  for (auto& p : c.Points) p->Flags = 0x41;
  // 0x41 and 0xBF leaves 0x01: the mask clears one bit and keeps the others.
  AndScanDataFlags(c, 0xBF);
  EXPECT_EQ(c.Points[1]->Flags, 1);
  // The point of quality 10 goes and the one of exactly 30 stays, so 30 itself is good.
  KeepGoodScanDataPoints(c);
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(std::make_tuple(ScanDataPointQuality(c, 0), ScanDataPointQuality(c, 1)),
            std::make_tuple(uint8_t(30), uint8_t(200)));
  // A cloud merged into itself stays as it was.
  MergeScanDataPointCloud(c, &c);
  EXPECT_EQ(c.Count(), 2);
}

// ---------------------------------------------------------------------------
// Thinning

// The rule read literally over all points: the weights of points beyond 2r
// are zero, so whole-cell candidates change nothing.
std::vector<TPoint> BruteForceReduce(const TSysObjectPointCloudScanData& cloud, int32_t minCount, float r) {
  std::vector<TPoint> out;
  TSysObjectPointCloudScanData result;
  for (bool good : {true, false}) {
    std::vector<const TVertexScanData*> part;
    for (const auto& p : cloud.Points)
      if ((p->Quality >= 30) == good) part.push_back(p.get());
    std::vector<bool> consumed(part.size(), false);
    for (size_t i = 0; i < part.size(); ++i) {
      if (consumed[i]) continue;
      const TVertexScanData& p = *part[i];
      double weights = 0, pos[3] = {0, 0, 0}, nor[3] = {0, 0, 0};
      int count = 0;
      // Consumed points still add to the average; being consumed only stops a point from becoming
      // a seed. With r = 0.15 a neighbour 0.1 away weighs 0.3 - 0.1 = 0.2.
      for (const TVertexScanData* s : part) {
        const double dx = double(p.X) - s->X, dy = double(p.Y) - s->Y, dz = double(p.Z) - s->Z;
        const double w = 2.0 * r - std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(w > 0)) continue;
        weights += w;
        pos[0] += w * s->X, pos[1] += w * s->Y, pos[2] += w * s->Z;
        for (int k = 0; k < 3; ++k) nor[k] += w * s->Normal[k];
        ++count;
      }
      // The seed counts itself, as its weight is 2r, so a minimum of 1 is always met. A seed with
      // too few neighbours gives no point and consumes nothing, but still adds to the averages of
      // others.
      if (count < minCount) continue;
      // The normals were summed as bytes, so the divisor takes out the factor 127 along with the
      // weights.
      const double scale = weights * 127.0;
      AddScanDataPoint(result, {float(pos[0] / weights), float(pos[1] / weights), float(pos[2] / weights)}, p.Quality,
                       {float(nor[0] / scale), float(nor[1] / scale), float(nor[2] / scale)});
      // Consuming reaches only to r, half as far as averaging. With r = 0.15 a point 0.1 away is
      // consumed, while one 0.2 away was averaged in and may still be a seed.
      for (size_t k = 0; k < part.size(); ++k) {
        const double dx = double(p.X) - part[k]->X, dy = double(p.Y) - part[k]->Y, dz = double(p.Z) - part[k]->Z;
        if (dx * dx + dy * dy + dz * dz < double(r) * r) consumed[k] = true;
      }
    }
  }
  return PointsOf(result);
}

// A bumpy scan patch 0.1 apart with jitter, qualities mixed.
void MakeScanPatch(TSysObjectPointCloudScanData& c, int n) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
  std::uniform_int_distribution<int> quality(0, 80);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      AddScanDataPoint(c, {0.1f * i + jitter(random), 0.1f * j + jitter(random), std::sin(0.3f * i) + jitter(random)},
                       static_cast<uint8_t>(quality(random)), {jitter(random), jitter(random), 1});
}

TEST(ScanDataReduction, MatchesTheRuleReadOverAllPoints) {
  TSysObjectPointCloudScanData cloud;
  MakeScanPatch(cloud, 40);
  for (auto [minCount, radius] : {std::pair{3, 0.15f}, std::pair{1, 0.3f}, std::pair{8, 0.12f}}) {
    SCOPED_TRACE(radius);
    const std::vector<TPoint> expected = BruteForceReduce(cloud, minCount, radius);
    TSysObjectPointCloudScanData c;
    // Thinning changes the cloud in place, so each case works on a fresh copy.
    AppendScanDataCopies(c, cloud, /*SelectedOnly=*/false);
    TGauge gauge;
    ReduceScanDataPointCloud(c, minCount, &gauge, radius, 10, 60);
    EXPECT_EQ(gauge.GetProgress(), 60);
    // These two checks keep the comparison meaningful: something must remain, and fewer points
    // than before.
    ASSERT_FALSE(expected.empty());
    EXPECT_LT(expected.size(), cloud.Points.size());
    EXPECT_EQ(PointsOf(c), expected);
  }
}

TEST(ScanDataReduction, KeepsGoodAndPoorPointsApartAndEmptiesOnAnUnreachableMinCount) {
  // Good and poor points at the same places, facing opposite ways: a mix
  // would tilt the normals.
  TSysObjectPointCloudScanData c;
  for (int i = 0; i < 50; ++i) {
    AddScanDataPoint(c, {0.01f * i, 0, 0}, 90, {0, 0, 1});
    AddScanDataPoint(c, {0.01f * i, 0, 0}, 5, {0, 0, -1});
  }
  TSysObjectPointCloudScanData all;
  // The copy is taken before the first thinning and keeps all 100 points for the second, whose
  // minimum of 1000 none can reach.
  AppendScanDataCopies(all, c, /*SelectedOnly=*/false);
  ReduceScanDataPointCloud(c, 2, nullptr, 0.05f, 0, 100);
  ASSERT_GT(c.Count(), 1);
  bool poor = false;
  for (const auto& p : c.Points) {
    // Once a poor point is seen the flag stays set, so a good point after it fails the next check.
    poor = poor || p->Quality < 30;
    EXPECT_EQ(p->Quality < 30, poor) << "good points first";
    EXPECT_EQ(p->Normal[2], p->Quality < 30 ? -127 : 127);
  }
  EXPECT_TRUE(poor);
  ReduceScanDataPointCloud(all, 1000, nullptr, 0.05f, 0, 100);
  EXPECT_EQ(all.Count(), 0);
  // Nothing to thin: no grid, no error.
  TGauge gauge;
  ReduceScanDataPointCloud(all, 1, &gauge, 0.05f, 0, 100);
  EXPECT_EQ(gauge.GetProgress(), 100);
}

}  // namespace
