// Painting into an enhanced metafile: pens, brushes and fonts reach the file
// only when they change and keep the handle table small, and Debian's
// emf2svg reads back the figures, their colours and the Unicode text.

#include "model/files/MetafilePaintTarget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// One metafile record cut into 32-bit words. Params starts after the type and size words, so
// Params[i] lies at byte 8 + 4 * i of the record; the header's Params[6] is at byte 32.
struct TRecord {
  uint32_t Type;
  std::vector<uint32_t> Params;
};

// Each record states its own size, the eight leading bytes included, so the walk needs no
// knowledge of the types: a size of 16 gives two parameters, read at offsets 8 and 12.
std::vector<TRecord> Records(const std::vector<uint8_t>& bytes) {
  TByteReader r(bytes);
  std::vector<TRecord> out;
  while (r.Remaining() >= 8) {
    TRecord rec;
    rec.Type = r.ReadU32();
    const uint32_t size = r.ReadU32();
    EXPECT_EQ(size % 4, 0u);
    for (uint32_t i = 8; i < size; i += 4) rec.Params.push_back(r.ReadU32());
    out.push_back(rec);
  }
  return out;
}

int Count(const std::vector<TRecord>& records, uint32_t type) {
  int n = 0;
  for (const TRecord& r : records) n += r.Type == type;
  return n;
}

TEST(MetafilePaintTarget, ChangesOnlyAndFewHandles) {
  TMetafilePaintTarget canvas(1000, 500);
  canvas.SetPen(0x0000FF, 1);
  canvas.Line({0, 0}, {10, 10});
  canvas.SetPen(0x0000FF, 1);
  canvas.Line({10, 10}, {20, 0});
  // The colours 0 to 99 differ from each other and from the 0xFF of the lines, so each turn needs
  // a new pen and a new brush. With the pen of the two lines that makes 101 pens and 100 brushes.
  for (uint32_t i = 0; i < 100; ++i) {
    canvas.SetPen(i, 1);
    canvas.SetBrush(i);
    canvas.Rectangle(0, static_cast<int32_t>(i), 20, static_cast<int32_t>(i) + 1);
  }
  canvas.ClearBrush();
  canvas.Rectangle(0, 0, 20, 100);
  canvas.TextOut(30, 40, "a", 25, 0);
  canvas.TextOut(30, 80, "b", 25, 0);
  TEnhancedMetafile emf;
  canvas.Close(emf);
  EXPECT_EQ(emf.Width, 1000);
  EXPECT_EQ(emf.Height, 500);
  const std::vector<TRecord> records = Records(emf.Bytes);
  ASSERT_FALSE(records.empty());
  const TRecord& header = records.front();
  EXPECT_EQ(header.Params[6], 25000u) << "frame right: one unit is a quarter millimetre";
  EXPECT_EQ(header.Params[7], 12500u);
  EXPECT_EQ(header.Params[11], records.size());
  // The handle count is the low half of this word. Handle 0 stands for the metafile itself, so
  // three slots give at most 4.
  EXPECT_LE(header.Params[12] & 0xFFFF, 4u) << "handles: pen, brush and font slots";
  EXPECT_EQ(Count(records, 38), 101) << "one pen for both lines, then one per colour";
  // The last pen and the last brush are not replaced, which leaves 100 pens and 99 brushes to
  // delete in the count further down.
  EXPECT_EQ(Count(records, 39), 100);
  EXPECT_EQ(Count(records, 43), 101);
  EXPECT_EQ(Count(records, 82), 1) << "one font for both texts";
  EXPECT_EQ(Count(records, 84), 2);
  // Every object replaced was deleted first.
  EXPECT_EQ(Count(records, 40), 100 + 99);
  EXPECT_EQ(records.back().Type, 14u);
}

TEST(MetafilePaintTarget, Emf2svgReadsFiguresColoursAndText) {
  if (!testsupport::HaveTool("emf2svg-conv")) GTEST_SKIP() << "emf2svg is not installed";
  TMetafilePaintTarget canvas(2000, 1000);
  // Colours hold red in the low byte, so 0x0000FF comes back as #FF0000.
  canvas.SetPen(0x0000FF, 1);
  canvas.SetBrush(0x0000FF);
  canvas.Rectangle(100, 200, 300, 400);
  canvas.SetPen(0x00A000, 2);
  canvas.ClearBrush();
  canvas.Polyline({{500, 100}, {900, 300}, {700, 800}});
  // The two escaped bytes are the UTF-8 form of the superscript two, which has to survive the way
  // through the metafile's 16-bit text.
  canvas.TextOut(1000, 500, "12.5 mm\xC2\xB2", 50, 0x000000);
  TEnhancedMetafile emf;
  canvas.Close(emf);
  TTempDir dir;
  WriteWholeFile(dir.File("t.emf"), emf.Bytes);
  testsupport::RunCommand("emf2svg-conv -i " + dir.File("t.emf") + " -o " + dir.File("t.svg"));
  const std::vector<uint8_t> bytes = ReadWholeFile(dir.File("t.svg"));
  const std::string svg(bytes.begin(), bytes.end());
  ASSERT_FALSE(svg.empty());
  auto has = [&](const std::string& part) { return svg.find(part) != std::string::npos; };
  EXPECT_TRUE(has("width=\"2000.0000\" height=\"1000.0000\"")) << svg;
  // The box is stored inclusive, so the reader's width is one unit less.
  EXPECT_TRUE(has("<rect x=\"100.0000\" y=\"200.0000\" width=\"199.0000\" height=\"199.0000\"  fill=\"#FF0000\""))
      << svg;
  EXPECT_TRUE(has("M 500.0000,100.0000 L 900.0000,300.0000 L 700.0000,800.0000 \" stroke=\"#00A000\"")) << svg;
  EXPECT_TRUE(has("x=\"1000.0000\"")) << svg;
  EXPECT_TRUE(has("font-size=\"50.0000\" ><![CDATA[12.5 mm\xC2\xB2]]>")) << svg;
}

}  // namespace
