// The splines' metafile: its records read back byte by byte, the frame
// bounded by the points, a failed write reported, and LibreOffice's SVG of
// the file showing the same polylines and polygons.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

struct TSysCoreUnitEMFRecord {
  uint32_t Type;
  std::vector<int32_t> Params;
};

// Returns the records and leaves the raw file in bytes, so that the caller can compare the
// header's byte total with the real length. The loop runs until nothing remains, so stray bytes
// after the last record would be taken for a further record and not pass unnoticed.
std::vector<TSysCoreUnitEMFRecord> ReadRecords(const std::string& file, std::vector<uint8_t>& bytes) {
  bytes = ReadWholeFile(file);
  TByteReader r(bytes);
  std::vector<TSysCoreUnitEMFRecord> out;
  while (r.Remaining() > 0) {
    TSysCoreUnitEMFRecord rec;
    rec.Type = r.ReadU32();
    const uint32_t size = r.ReadU32();
    EXPECT_GE(size, 8u);
    EXPECT_EQ(size % 4, 0u);
    for (uint32_t i = 8; i < size; i += 4) rec.Params.push_back(r.ReadI32());
    out.push_back(rec);
  }
  return out;
}

TSysSpline* Spline(const std::vector<TVector3f>& points, bool closed) {
  auto* s = new TSysSpline();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  return s;
}

// One model unit becomes 100 metafile units with a margin of 100 on each side, and y is turned to
// run downwards. The points span 1 by 1, so the frame is 1 * 100 + 2 * 100 = 300; (0, 0) lands at
// (100, 200) and (1, 1) at (200, 100).
TEST(SplineMetafile, OneOpenSplineGivesTheFrameAndPolyline) {
  TTempDir dir;
  TSysModel m;
  m.Splines->Add(Spline({{0, 0, 0}, {1, 1, 0}}, /*closed=*/false));
  const std::string file = dir.File("one.emf");
  m.SaveToFile(file, nullptr);
  std::vector<uint8_t> bytes;
  const std::vector<TSysCoreUnitEMFRecord> records = ReadRecords(file, bytes);
  ASSERT_GE(records.size(), 3u);
  const TSysCoreUnitEMFRecord& header = records.front();
  EXPECT_EQ(header.Type, 1u);
  EXPECT_EQ(header.Params[4], 0);  // frame left, top, right, bottom
  EXPECT_EQ(header.Params[5], 0);
  EXPECT_EQ(header.Params[6], 300);
  EXPECT_EQ(header.Params[7], 300);
  EXPECT_EQ(static_cast<uint32_t>(header.Params[8]), 0x464D4520u);
  EXPECT_EQ(static_cast<size_t>(header.Params[10]), bytes.size());
  EXPECT_EQ(static_cast<size_t>(header.Params[11]), records.size());
  EXPECT_EQ(records.back().Type, 14u);

  int polylines = 0;
  for (const TSysCoreUnitEMFRecord& r : records) {
    if (r.Type == 9) {
      EXPECT_EQ(r.Params, (std::vector<int32_t>{300, 300})) << "window extent";
    }
    if (r.Type == 17) {
      EXPECT_EQ(r.Params, (std::vector<int32_t>{8})) << "anisotropic";
    }
    if (r.Type == 4) {
      ++polylines;
      EXPECT_EQ(r.Params, (std::vector<int32_t>{100, 100, 200, 200, 2, 100, 200, 200, 100}));
    }
  }
  EXPECT_EQ(polylines, 1);
}

TEST(SplineMetafile, FrameFollowsThePoints) {
  struct TCase {
    const char* what;
    std::vector<std::vector<TVector3f>> splines;
    int32_t width, height, polys;
  };
  // The frame depends on the span of the points and not on where they lie: the far out spline
  // spans 1 by 1 and gets 300 by 300 like one at the origin. The two splines together span x from
  // -1 to 1 and y from 0 to 3, hence 400 by 500. With nothing to draw the margins alone give 200.
  const std::vector<TCase> cases = {
      {"no splines", {}, 200, 200, 0},
      {"a lone point is skipped", {{{5, 5, 0}}}, 200, 200, 0},
      {"far out", {{{2000, -3000, 0}, {2001, -2999, 0}}}, 300, 300, 1},
      {"two splines", {{{0, 0, 0}, {1, 0, 0}}, {{-1, 2, 0}, {0, 3, 0}, {0, 2, 0}}}, 400, 500, 2},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    TSysModel m;
    // Open and closed splines alternate, so a case with two of them writes one polyline and one
    // polygon, and both record types are counted below.
    bool closed = false;
    for (const auto& points : c.splines) {
      m.Splines->Add(Spline(points, closed));
      closed = !closed;
    }
    const std::string file = dir.File("f.emf");
    m.SaveToEMF(file);
    std::vector<uint8_t> bytes;
    const std::vector<TSysCoreUnitEMFRecord> records = ReadRecords(file, bytes);
    EXPECT_EQ(records.front().Params[6], c.width) << c.what;
    EXPECT_EQ(records.front().Params[7], c.height) << c.what;
    int polys = 0;
    for (const TSysCoreUnitEMFRecord& r : records)
      if (r.Type == 3 || r.Type == 4) {
        ++polys;
        // Points start at word 5, after the four words of the bounding box and the number of
        // points. Each has to keep the margin of 100 to the frame.
        for (size_t i = 5; i < r.Params.size(); i += 2) {
          EXPECT_GE(r.Params[i], 100) << c.what;
          EXPECT_LE(r.Params[i], c.width - 100) << c.what;
          EXPECT_GE(r.Params[i + 1], 100) << c.what;
          EXPECT_LE(r.Params[i + 1], c.height - 100) << c.what;
        }
      }
    EXPECT_EQ(polys, c.polys) << c.what;
  }
}

TEST(SplineMetafile, FailedWriteRaises) {
  TSysModel m;
  m.Splines->Add(Spline({{0, 0, 0}, {1, 1, 0}}, /*closed=*/false));
  EXPECT_THROW(m.SaveToEMF("/nonexistent-folder/x.emf"), Exception);
  // The folder exists this time; the coordinate 1e30 is what cannot be expressed in the metafile's
  // 32-bit units.
  m.Splines->Add(Spline({{0, 0, 0}, {1e30f, 1, 0}}, /*closed=*/false));
  TTempDir dir;
  EXPECT_THROW(m.SaveToEMF(dir.File("big.emf")), Exception);
}

// The numbers of every path of LibreOffice's SVG, in drawing order.
std::vector<std::vector<double>> SvgPaths(const std::string& svg) {
  std::vector<std::vector<double>> out;
  for (size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) {
    const size_t end = svg.find('>', at);
    const size_t d = svg.find(" d=\"", at);
    // An attribute found beyond the tag's end belongs to a later element, so this path has none
    // and is passed over.
    if (d == std::string::npos || d > end) continue;
    const size_t close = svg.find('"', d + 4);
    const std::string text = svg.substr(d + 4, close - d - 4);
    std::vector<double> v;
    // Command letters and separators are skipped and strtod moves c behind each number, so M
    // 100,200 L 200,100 gives 100, 200, 200, 100.
    for (const char* c = text.c_str(); *c;) {
      if ((*c >= '0' && *c <= '9') || *c == '-' || *c == '.') {
        char* next = nullptr;
        v.push_back(std::strtod(c, &next));
        c = next;
      } else {
        ++c;
      }
    }
    if (!v.empty()) out.push_back(v);
  }
  return out;
}

TEST(SplineMetafile, LibreOfficeDrawsTheSameFigures) {
  if (!testsupport::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice not installed";
  TTempDir dir;
  TSysModel m;
  m.Splines->Add(Spline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, /*closed=*/false));
  m.Splines->Add(Spline({{3, 0, 0}, {4, 0, 0}, {4, 1, 0}}, /*closed=*/true));
  const std::string emf = dir.File("figures.emf");
  m.SaveToEMF(emf);
  // A profile of its own in the temporary folder keeps the run apart from the user's LibreOffice
  // settings and from an instance already open.
  const std::string profile = "file://" + dir.File("profile");
  testsupport::RunCommand("cd '" + dir.Path().string() + "' && soffice -env:UserInstallation=" + profile +
                          " --headless --convert-to svg --outdir '" + dir.Path().string() + "' '" + emf +
                          "' >/dev/null 2>&1");
  std::string svg;
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(dir.File("figures.svg"));
    svg.assign(bytes.begin(), bytes.end());
  } catch (const Exception&) {
    FAIL() << "LibreOffice wrote no SVG";
  }
  const std::vector<std::vector<double>> paths = SvgPaths(svg);
  // The open spline's three points and the closed one's three (with its
  // closing point) in the metafile's units, up to one offset and scale.
  const std::vector<double> open = {100, 200, 200, 100, 300, 200};
  const std::vector<double> closedOnes = {400, 200, 500, 200, 500, 100};
  // Takes offset and scale from the first two points and holds the others to them within 2 units.
  // The same scale serves both axes, so a figure stretched or mirrored in one axis fails. A path
  // starting 1000,2000 2000,1000 gives the open figure a scale of 1000 / 100 = 10 and must go on
  // at 3000,2000. Extra numbers after the wanted ones are allowed.
  auto matches = [](const std::vector<double>& got, const std::vector<double>& want) {
    if (got.size() < want.size()) return false;
    const double sx = (got[2] - got[0]) / (want[2] - want[0]);
    if (!(std::abs(sx) > 0)) return false;
    for (size_t i = 0; i < want.size(); i += 2) {
      const double ex = got[0] + (want[i] - want[0]) * sx;
      const double ey = got[1] + (want[i + 1] - want[1]) * sx;
      if (std::abs(got[i] - ex) > 2 || std::abs(got[i + 1] - ey) > 2) return false;
    }
    return true;
  };
  bool foundOpen = false, foundClosed = false;
  for (const auto& p : paths) {
    foundOpen = foundOpen || matches(p, open);
    foundClosed = foundClosed || matches(p, closedOnes);
  }
  EXPECT_TRUE(foundOpen) << svg.substr(0, 4000);
  EXPECT_TRUE(foundClosed) << svg.substr(0, 4000);
}

}  // namespace
