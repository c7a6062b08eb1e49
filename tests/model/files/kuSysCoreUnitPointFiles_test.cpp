// Point files: PTA in its eight versions, the text formats PTS, SCP and ASC,
// and TBS; what the writers write and what bad files give.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "PTABytes.h"
#include "StlBytes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

using ptabytes::RecordsWithoutScanData;
using ptabytes::TBytes;
using stlbytes::ThrownMessage;

// Copies the list into a vector so that points can be reached by index, in list order. The vector
// holds pointers to the list's vertices, so the list must outlive it and not be reloaded
// meanwhile.
std::vector<TSysVertex*> Items(const TSysVertexList& list) {
  std::vector<TSysVertex*> out;
  for (TSysVertex* v : list) out.push_back(v);
  return out;
}

// Plain writes: the tests write hundreds of files and need no safe replace.
void PointFilesWriteFile(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
}

void PointFilesWriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  PointFilesWriteFile(name, std::string(bytes.begin(), bytes.end()));
}

std::string ReadText(const std::string& name) {
  std::vector<uint8_t> b = ReadWholeFile(name);
  return std::string(b.begin(), b.end());
}

// Builds a file for each version by hand, loads it and checks which fields came through. Fields
// that a layout lacks read as 0, apart from the calibration position, and the expected values
// switch at the version that brings the field in.
TEST(PointFiles, PTAVersionsOneToEightReadTheirLayouts) {
  TTempDir dir;
  for (int version = 1; version <= 8; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    TBytes b;
    if (version == 1) {
      // Without a version word the count must be above 20.
      b.I32(21);
      // A direction of length 3 goes in so that the normalising can be seen: (3, 0, 0) comes back
      // as (1, 0, 0). The other 20 points carry a zero direction, which has no length to divide
      // by.
      b.V3(1, 2, 3).F32(0.5f).V3(3, 0, 0);
      for (int i = 1; i < 21; ++i) b.V3(4, 5, 6).F32(0.75f).V3(0, 0, 0);
    } else {
      // From version 2 on a version word precedes the count. The five points are the one scan
      // point written here and the four of RecordsWithoutScanData.
      b.I32(version).I32(5);
      b.V3(1, 2, 3).U8(1).F32(0.5f).V3(3, 0, 0);
      RecordsWithoutScanData(b, version);
    }
    const std::string name = dir.File("v" + std::to_string(version) + ".pta");
    PointFilesWriteFile(name, b.bytes);
    TSysVertexList list;
    list.LoadFromFile(name, nullptr, 0, 100);
    std::vector<TSysVertex*> v = Items(list);
    ASSERT_EQ(v.size(), version == 1 ? 21u : 5u);

    auto* scan = dynamic_cast<TScanData*>(v[0]->Data.Get());
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->Kind(), vdkScanData);
    EXPECT_EQ(scan->ScanQuality, 0.5f);
    EXPECT_EQ(scan->ScanDirection.X, 1.0f) << "directions come back normalised";
    if (version == 1) {
      EXPECT_EQ(dynamic_cast<TScanData*>(v[1]->Data.Get())->ScanDirection.X, 1.0f)
          << "a zero direction gives (1, 0, 0)";
      continue;
    }

    auto* calib = dynamic_cast<TCalibData*>(v[1]->Data.Get());
    ASSERT_NE(calib, nullptr);
    EXPECT_EQ(calib->CalibInt1, 11);
    EXPECT_EQ(calib->CalibInt2, 12);
    EXPECT_EQ(calib->CalibByte1, 14);
    EXPECT_EQ(calib->AuxVector.X, 1.5f);
    EXPECT_EQ(calib->AuxVector.Y, 2.5f);
    // Version 2 stores two components, versions 3 to 7 put the third after the calibration value,
    // and version 8 moves it next to the other two. A reader using the wrong place would misread
    // the fields in between.
    EXPECT_EQ(calib->AuxVector.Z, version >= 3 ? 3.5f : 0.0f);
    EXPECT_EQ(calib->AuxByte, version == 8 ? 17 : 0);
    EXPECT_EQ(calib->CalibIndex, 18);
    EXPECT_EQ(calib->CalibValue, 19.5f);
    // Without a stored vector the point's own position stands in.
    EXPECT_EQ(calib->CalibPosition.X, version >= 5 ? 7.0f : 4.0f);
    EXPECT_EQ(calib->CalibPosition.Z, version >= 5 ? 9.0f : 6.0f);
    EXPECT_EQ(calib->CalibWord, version >= 6 ? 13 : 0);
    EXPECT_EQ(calib->CalibByte2, version >= 6 ? 15 : 0);
    EXPECT_EQ(calib->CalibByte3, version >= 6 ? 16 : 0);

    auto* ext = dynamic_cast<TExtendedScanData*>(v[2]->Data.Get());
    if (version < 4) {
      EXPECT_EQ(v[2]->Data, nullptr) << "no extended scan data before version 4";
    } else {
      ASSERT_NE(ext, nullptr);
      EXPECT_EQ(ext->ScanQuality, 0.25f);
      EXPECT_EQ(ext->ScanDirection.Z, 1.0f);
      EXPECT_EQ(ext->AuxVector.Y, 5.5f);
      EXPECT_EQ(ext->AuxByte, version == 8 ? 21 : 0);
      EXPECT_EQ(ext->AuxWord1, version >= 7 ? 22 : 0);
      EXPECT_EQ(ext->AuxWord2, version >= 7 ? 23 : 0);
      EXPECT_EQ(ext->AuxByte2, version >= 7 ? 24 : 0);
    }
    // Kinds 3 and 0 have no payload. That the last point has X = 2 shows that the reader kept its
    // place in the file up to the end.
    EXPECT_EQ(v[3]->Data, nullptr);
    EXPECT_EQ(v[4]->Data, nullptr);
    EXPECT_EQ(v[4]->X, 2.0f);
  }
}

// Version 1 has no version word, so 1000 is the count and 28-byte records follow at once: three
// floats of position, one of quality and three of direction.
TEST(PointFiles, AFirstWordAbove20IsTheCountOfAVersionOneFile) {
  TTempDir dir;
  TBytes b;
  b.I32(1000);
  for (int i = 0; i < 1000; ++i) b.V3(float(i), 0, 0).F32(1).V3(0, 1, 0);
  PointFilesWriteFile(dir.File("many.pta"), b.bytes);
  TSysVertexList list;
  list.LoadFromFile(dir.File("many.pta"), nullptr, 0, 100);
  ASSERT_EQ(list.Count, 1000);
  EXPECT_EQ(list.LastVertex()->X, 999.0f);
}

TEST(PointFiles, PTAWrittenAsVersionEightReadsBackWithEveryPayload) {
  TTempDir dir;
  TSysVertexList list;
  list.AddXYZ(0, 1, 2, 3);
  list.AddXYZ(0, 4, 5, 6)->SetScanData({0, 1, 0}, 0.5f);
  list.AddXYZ(0, 7, 8, 9)->SetCalibData(-1, 2, -3, 4, 5, 6, {7.5f, -8.5f, 9.5f}, 10, 11, 12.5f, {13, 14, 15});
  list.AddXYZ(0, 1, 1, 1)->SetExtendedScanData({0, 0, 1}, {2, 3, 4}, 5, 6, -7, 8, 0.125f);
  list.AddXYZ(0, 2, 2, 2)->SetSplineVertexData({1, 1, 1}, {0, 0, 1});
  list.AddXYZ(0, 3, 3, 3)->SetData(new TDataPermTextureData());
  list.SaveToFile(dir.File("all.PTA"), nullptr, 0, 100);

  std::vector<uint8_t> bytes = ReadWholeFile(dir.File("all.PTA"));
  // 8 bytes of version and count, 13 for each of six points (three floats and the kind byte), then
  // the payloads: 16 for scan data, 46 for calibration data and 34 for extended scan data, 182 in
  // all. The spline and texture points add no payload.
  ASSERT_EQ(bytes.size(), 8u + 6 * 13 + 16 + 46 + 34);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(bytes[4], 6);

  TSysVertexList back;
  back.LoadFromFile(dir.File("all.PTA"), nullptr, 0, 100);
  std::vector<TSysVertex*> v = Items(back);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0]->Data, nullptr);
  EXPECT_EQ(dynamic_cast<TScanData*>(v[1]->Data.Get())->ScanQuality, 0.5f);
  auto* c = dynamic_cast<TCalibData*>(v[2]->Data.Get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::make_tuple(c->CalibInt1, c->CalibInt2, c->CalibWord, c->CalibByte1, c->CalibByte2, c->CalibByte3,
                            c->AuxByte, c->CalibIndex, c->CalibValue),
            std::make_tuple(-1, 2, int16_t(-3), uint8_t(4), uint8_t(5), uint8_t(6), uint8_t(10), 11, 12.5f));
  EXPECT_EQ(c->AuxVector.Y, -8.5f);
  EXPECT_EQ(c->CalibPosition.Z, 15.0f);
  auto* e = dynamic_cast<TExtendedScanData*>(v[3]->Data.Get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::make_tuple(e->AuxByte, e->AuxByte2, e->AuxWord1, e->AuxWord2, e->ScanQuality),
            std::make_tuple(uint8_t(5), uint8_t(6), int16_t(-7), int16_t(8), 0.125f));
  EXPECT_EQ(e->AuxVector.Z, 4.0f);
  EXPECT_EQ(v[4]->Data, nullptr) << "kinds without payload come back without data";
  EXPECT_EQ(v[5]->Data, nullptr);

  TSysVertexList empty;
  EXPECT_EQ(ThrownMessage([&] { empty.SaveToFile(dir.File("all.PTA"), nullptr, 0, 100); }),
            "Try to save empty point list");
  EXPECT_EQ(ReadWholeFile(dir.File("all.PTA")), bytes) << "a refused save keeps the old file";
}

TEST(PointFiles, ScannerCalibrationPointsKeepEveryNamedValueInAPTA) {
  TTempDir dir;
  TSysVertexList list;
  TSysVertex* vertex = list.AddXYZ(0, 1, 2, 3);
  // This call creates the TCalibData that the cast on the next line relies on; a static_cast does
  // not check it. The second -1 becomes CalibValue, which GetLagReference reads as not set.
  vertex->SetCalibData(0, 0, 0, 0, 0, 0, {}, 0, -1, -1, {});
  auto& d = static_cast<TCalibData&>(*vertex->Data);
  EXPECT_EQ(d.GetLagReference(), -1.0f) << "not set";
  d.SetImagePoint({640.25f, -0.5f});
  d.SetCameraIndex(3);
  d.SetLaserIndex(2);
  d.SetAxisPosition({1.5f, -22.25f, 0.125f, 4});
  d.SetLagReference(7.5f);
  d.SetScannerPoint({-90, 12.5f, 3});
  // These named values are kept in the general calibration fields: the camera index in CalibByte1,
  // the linear axis position in AuxVector.Y, the axis set in AuxByte and the lag reference in
  // CalibValue. So a PTA file carries them in the ordinary payload, and writing to such a field
  // directly changes the named value too.
  EXPECT_EQ(d.CalibByte1, 3);
  EXPECT_EQ(d.AuxVector.Y, -22.25f);
  EXPECT_EQ(d.AuxByte, 4);
  EXPECT_EQ(d.CalibValue, 7.5f);
  list.SaveToFile(dir.File("calib.PTA"), nullptr, 0, 100);
  TSysVertexList back;
  back.LoadFromFile(dir.File("calib.PTA"), nullptr, 0, 100);
  ASSERT_EQ(back.Count, 1);
  const auto* c = dynamic_cast<const TCalibData*>(back.First->Data.Get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetImagePoint().X, 640.25f);
  EXPECT_EQ(c->GetImagePoint().Y, -0.5f);
  EXPECT_EQ(c->GetCameraIndex(), 3);
  EXPECT_EQ(c->GetLaserIndex(), 2);
  const TScanAxisPosition pos = c->GetAxisPosition();
  EXPECT_EQ(std::make_tuple(pos.Rotation, pos.Linear, pos.Swing, pos.AxisSet),
            std::make_tuple(1.5f, -22.25f, 0.125f, uint8_t(4)));
  EXPECT_EQ(c->GetLagReference(), 7.5f);
  EXPECT_EQ(c->GetScannerPoint().Y, 12.5f);
}

TEST(PointFiles, APTAVersionAboveEightIsAnErrorShownOnce) {
  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  // The word 20 is the highest still taken as a version, since a version 1 count has to be above
  // 20; -3 shows that a negative word is no count either.
  for (int32_t version : {9, 20, -3}) {
    PointFilesWriteFile(dir.File("new.pta"), TBytes().I32(version).I32(1).V3(1, 2, 3).U8(0).bytes);
    TSysVertexList list;
    // The point added first shows that a failed load empties the list and does not leave the old
    // points.
    list.AddXYZ(0, 5, 5, 5);
    EXPECT_THROW(list.LoadFromFile(dir.File("new.pta"), nullptr, 0, 100), EAbort);
    EXPECT_EQ(list.Count, 0);
  }
  ASSERT_EQ(sink.Count(), 3u);
  EXPECT_EQ(sink.Requests()[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(sink.LastText(), "This PTA file version is not supported yet");
}

TEST(PointFiles, ATruncatedOrLyingPTAIsRefusedAndLeavesTheListEmpty) {
  TTempDir dir;
  TSysVertexList list;
  list.AddXYZ(0, 1, 2, 3)->SetScanData({0, 1, 0}, 0.5f);
  list.AddXYZ(0, 4, 5, 6)->SetCalibData(1, 2, 3, 4, 5, 6, {7, 8, 9}, 10, 11, 12, {13, 14, 15});
  list.AddXYZ(0, 1, 1, 1)->SetExtendedScanData({0, 0, 1}, {2, 3, 4}, 5, 6, 7, 8, 0.125f);
  list.SaveToFile(dir.File("full.pta"), nullptr, 0, 100);
  const std::vector<uint8_t> full = ReadWholeFile(dir.File("full.pta"));
  // The three points carry the three kinds of payload, so the cuts from 0 to 142 bytes fall in the
  // header, in coordinates and inside each payload. Even when the first points are complete the
  // list has to end up empty.
  for (size_t size = 0; size < full.size(); ++size) {
    PointFilesWriteFile(dir.File("cut.pta"),
                        std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)));
    TSysVertexList cut;
    EXPECT_THROW(cut.LoadFromFile(dir.File("cut.pta"), nullptr, 0, 100), Exception) << size;
    EXPECT_EQ(cut.Count, 0) << size;
  }
  // Counts that promise more than the file holds, or less than nothing.
  for (int32_t count : {1 << 30, -1}) {
    std::vector<uint8_t> lying = full;
    // The count lies at byte 4, behind the version word, and is overwritten in place. A point
    // takes at least 13 bytes, so 1 << 30 of them are far beyond the file's size and the count has
    // to be refused rather than believed.
    std::memcpy(lying.data() + 4, &count, 4);
    PointFilesWriteFile(dir.File("lying.pta"), lying);
    TSysVertexList l;
    EXPECT_THROW(l.LoadFromFile(dir.File("lying.pta"), nullptr, 0, 100), Exception) << count;
  }
}

TEST(PointFiles, APTAOfTenPointsReportsProgressAfterEachPoint) {
  TTempDir dir;
  TSysVertexList list;
  for (int i = 0; i < 10; ++i) list.AddXYZ(0, float(i), 0, 0);
  list.SaveToFile(dir.File("ten.pta"), nullptr, 0, 100);
  // Records the values in place of showing them. 0 comes before the first point, then 10 more for
  // each of the ten points, and 100 once again when the load is done, which makes twelve calls.
  struct TRecordingGauge : TGauge {
    std::vector<int32_t> seen;
    void SetProgress(int32_t v) override { seen.push_back(v); }
  } gauge;
  TSysVertexList back;
  back.LoadFromFile(dir.File("ten.pta"), &gauge, 0, 100);
  EXPECT_EQ(gauge.seen, (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}));
}

// What the lenient reading passes over is said in one warning, with the
// line: text that holds no number gives no point at the origin, and a header
// that announces more points than follow is named.
TEST(PointFiles, PTSAndSCPLinesGivePointsAndTags) {
  TTempDir dir;
  struct Case {
    const char* file;
    std::string text;
    std::vector<std::array<float, 4>> points;  // x, y, z, tag
    std::vector<std::string> warned = {};
  };
  // A point beyond the announced three is ignored in header.pts, while six numbers on one line
  // give two points in six.pts. In lenient.pts a tab does not part numbers, so 1, tab, 2 is one
  // text that is no number and becomes 0: the line gives (0, 5, 6). A line with no number among
  // its coordinates gives no point, and in text.scp the tag 7 alone does not make one.
  const Case cases[] = {
      {"header.pts", "POINTS 3 float\n1 2 3\n4 5 6\n7 8 9\n10 11 12\n", {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}},
      {"plain.pts", "1 2 3\n4 5 6\n7 8 9\n10 11 12", {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}}},
      {"six.pts", "1 2 3 4 5 6\r\n", {{1, 2, 3, 0}, {4, 5, 6, 0}}},
      {"lenient.pts",
       "1 x 3\n1\t2 5 6\n",
       {{1, 0, 3, 0}, {0, 5, 6, 0}},
       {"line 1: '1 x 3' holds a coordinate that is not a number, taken as 0 (2 such points in all)."}},
      {"tag.scp", "POINTS 1 float\r\n1 2 3 17\r\n", {{1, 2, 3, 17}}},
      {"text.pts",
       "1 2 3\nabc def ghi\nx y z\n4 5 6\n",
       {{1, 2, 3, 0}, {4, 5, 6, 0}},
       {"line 2: 'abc def ghi' holds no number and gave no point (2 such points in all)."}},
      {"short.pts",
       "POINTS 5 float\n1 2 3\n4 5 6\n",
       {{1, 2, 3, 0}, {4, 5, 6, 0}},
       {"line 1: the header announces 5 points, the file holds 2."}},
      {"text.scp", "caption text here 7\n1 2 3 8\n", {{1, 2, 3, 8}}, {"line 1: 'caption text here 7' holds no number"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PointFilesWriteFile(dir.File(c.file), c.text);
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    TSysVertexList list;
    list.LoadFromFile(dir.File(c.file), nullptr, 0, 100);
    std::vector<std::array<float, 4>> got;
    for (TSysVertex* v : Items(list)) got.push_back({v->X, v->Y, v->Z, float(v->Tag)});
    EXPECT_EQ(got, c.points);
    EXPECT_EQ(sink.Count(), c.warned.empty() ? 0u : 1u) << sink.LastText();
    for (const std::string& text : c.warned)
      EXPECT_NE(sink.LastText().find(text), std::string::npos) << sink.LastText();
  }
}

TEST(PointFiles, ASCTokensRunAcrossLinesAndWordsResetTheCoordinates) {
  TTempDir dir;
  PointFilesWriteFile(dir.File("a.asc"),
                      "1,5 2\n3\t4 5 6\r\n"             // (1.5, 2, 3), (4, 5, 6)
                      "[000000] 9 9 9 9\n"              // skipped
                      "Word 99 99\n"                    // a word ends the skipping and its line
                      "20 21 Text 22\n"                 // and drops the coordinates begun
                      "8 9 10 11 12 13\x1a 14 15 16");  // byte 26 ends the text
  TSysVertexList list;
  list.LoadFromFile(dir.File("a.asc"), nullptr, 0, 100);
  std::vector<std::array<float, 3>> got;
  for (TSysVertex* v : Items(list)) got.push_back({v->X, v->Y, v->Z});
  EXPECT_EQ(got, (std::vector<std::array<float, 3>>{{1.5f, 2, 3}, {4, 5, 6}, {8, 9, 10}, {11, 12, 13}}));
}

TEST(PointFiles, TBSRecordsFollowFiveTextLines) {
  TTempDir dir;
  TBytes b;
  for (const char* line : {"a\r\n", "b\n", "c\n", "d\n", "e\n"})
    for (const char* p = line; *p; ++p) b.U8(static_cast<uint8_t>(*p));
  // Two points of 12 bytes and 4 bytes left over, which are too few for a third point and are
  // ignored. The first header line ends in a carriage return and a line feed, the others in a line
  // feed alone.
  b.V3(1, 2, 3).V3(4, 5, 6).F32(7);
  PointFilesWriteFile(dir.File("p.tbs"), b.bytes);
  // This text has four line ends and no fifth, so the 13 characters give no point although they
  // would be enough for one.
  PointFilesWriteFile(dir.File("short.tbs"), std::string("a\nb\nc\nd\n1234567890123"));
  TSysVertexList list;
  list.LoadFromFile(dir.File("p.tbs"), nullptr, 0, 100);
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.LastVertex()->Z, 6.0f);
  list.LoadFromFile(dir.File("short.tbs"), nullptr, 0, 100);
  EXPECT_EQ(list.Count, 0);
}

TEST(PointFiles, ACoordinateThatIsNoFiniteNumberRefusesTheFile) {
  TTempDir dir;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  TBytes pta;
  // The second point is at fault in every case of this test, which the message counts from 0 as
  // point 1.
  pta.I32(8).I32(2).V3(1, 2, 3).U8(0).V3(4, nan, 6).U8(0);
  TBytes tbs;
  for (const char* line : {"a\n", "b\n", "c\n", "d\n", "e\n"})
    for (const char* p = line; *p; ++p) tbs.U8(static_cast<uint8_t>(*p));
  tbs.V3(1, 2, 3).V3(-inf, 0, 0);
  // Text files name the line of the coordinate (0 for the binary files).
  const struct {
    const char* File;
    std::string Text;
    int Line;
  } cases[] = {
      {"nan.pta", std::string(pta.bytes.begin(), pta.bytes.end()), 0},
      {"inf.tbs", std::string(tbs.bytes.begin(), tbs.bytes.end()), 0},
      {"beyond-double.pts", "0 0 0\n1e400 0 0\n", 2},
      {"beyond-single.pts", "0 0 0\n1 2 1e39\n", 2},
      {"beyond-double.scp", "0 0 0 5\n1 -1e400 2 7\n", 2},
      {"beyond-single.asc", "0 0 0 1 2 -1e39", 1},
      // Read as 0 and passed over before.
      {"inf.pts", "0 0 0\n1 inf 2\n", 2},
      {"nan.pts", "POINTS 2 float\n0 0 0\nNaN 0 0\n", 3},
      {"nan.asc", "0 0 0\n1 2 nan\n3 4 5\n", 2},
      {"infinity.asc", "0 0 0\n-Infinity 2 3\n", 2},
      // A point's coordinates on three lines: the line of the one at fault.
      {"split.asc", "0 0 0\r\n\r\n1\r\n-inf\r\n3\r\n", 4},
  };
  // 1e400 is beyond the range of a double, while 1e39 fits a double but not a single float, whose
  // largest value is about 3.4e38. Both are refused, so the limit that counts is that of the
  // stored float.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = dir.File(c.File);
    PointFilesWriteFile(path, c.Text);
    std::string format = std::filesystem::path(c.File).extension().string().substr(1);
    for (char& ch : format) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    TSysVertexList list;
    const std::string place =
        c.Line == 0 ? format + " file" : format + " file \"" + path + "\", line " + std::to_string(c.Line);
    EXPECT_EQ(ThrownMessage([&] { list.LoadFromFile(path, nullptr, 0, 100); }),
              place + ": point 1 has a coordinate that is not a finite number");
    EXPECT_EQ(list.Count, 0);
  }
}

// Numbers that cannot be read at all name their file and line too.
TEST(PointFiles, MalformedStrictNumbersNameTheirLine) {
  TTempDir dir;
  const struct {
    const char* File;
    const char* Text;
    const char* Message;  // after the path
  } cases[] = {
      {"tag.scp", "1 2 3 4\n1 2 3 x7\n", "'x7' is not a valid integer value (SCP file \"%\", line 2)"},
      {"count.pts", "POINTS many float\n1 2 3\n", "'many' is not a valid integer value (PTS file \"%\", line 1)"},
      {"number.asc", "1 2 3\n\n4 5.5.5 6\n", "'5.5.5' is not a valid floating point value (ASC file \"%\", line 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = dir.File(c.File);
    PointFilesWriteFile(path, c.Text);
    // The path is not known until the temporary folder exists, so the table holds a % in its
    // place.
    std::string expected = c.Message;
    expected.replace(expected.find('%'), 1, path);
    TSysVertexList list;
    EXPECT_EQ(ThrownMessage([&] { list.LoadFromFile(path, nullptr, 0, 100); }), expected);
    EXPECT_EQ(list.Count, 0);
  }
}

TEST(PointFiles, EachExtensionIsWrittenInItsOwnFormatAndReadsBack) {
  TTempDir dir;
  TSysVertexList list;
  // 3.0625 becomes 3.063 with the three decimals of PTS and SCP and stays whole as 3.06250 in ASC,
  // while 1.25 and 1000 survive in each format and can be compared exactly after reading back.
  list.AddXYZ(7, 1.25f, -2, 3.0625f);
  list.AddXYZ(-8, 0, 0.5f, 1e3f);
  list.SaveToFile(dir.File("p.pts"), nullptr, 0, 100);
  list.SaveToFile(dir.File("p.scp"), nullptr, 0, 100);
  list.SaveToFile(dir.File("p.asc"), nullptr, 0, 100);
  list.SaveToFile(dir.File("p.tbs"), nullptr, 0, 100);
  EXPECT_EQ(ReadText(dir.File("p.pts")), "POINTS 2 float\r\n1.250 -2.000 3.063\r\n0.000 0.500 1000.000\r\n");
  EXPECT_EQ(ReadText(dir.File("p.scp")), "POINTS 2 float\r\n1.250 -2.000 3.063 7\r\n0.000 0.500 1000.000 -8\r\n");
  EXPECT_EQ(ReadText(dir.File("p.asc")), "1.25000 -2.00000 3.06250\r\n0.00000 0.50000 1000.00000\r\n");
  for (const char* name : {"p.scp", "p.asc", "p.tbs"}) {
    SCOPED_TRACE(name);
    TSysVertexList back;
    back.LoadFromFile(dir.File(name), nullptr, 0, 100);
    ASSERT_EQ(back.Count, 2);
    EXPECT_EQ(back.First->X, 1.25f);
    EXPECT_EQ(back.LastVertex()->Z, 1000.0f);
    // SCP is the one format of the three that stores the tag; the others give back 0.
    EXPECT_EQ(back.First->Tag, std::string(name) == "p.scp" ? 7 : 0);
  }
  EXPECT_EQ(ThrownMessage([&] { list.SaveToFile(dir.File("p.xyz"), nullptr, 0, 100); }),
            "Unknown file format \".XYZ\"");
  EXPECT_FALSE(std::filesystem::exists(dir.File("p.xyz")));
}

}  // namespace
