// Bitmaps written and read back at every bit count, JPEG pictures, and
// damaged files: every cut of a valid bitmap is refused with an error.

#include "platform/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/ErrorText.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

TPicture Pattern(int32_t w, int32_t h, int32_t bits) {
  TPicture p(w, h, bits);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t i = 0; i < p.RowBytes(); ++i) p.ScanLine(y)[i] = static_cast<uint8_t>(y * 31 + i * 7);
  return p;
}

TEST(Picture, BitmapRoundTripKeepsRowsAndPaletteAtEveryBitCount) {
  for (int32_t bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    TPicture p = Pattern(5, 3, bits);  // odd width: rows are padded in the file
    if (bits == 8) p.Palette()[7] = 0x123456;
    const TPicture q = TPicture::LoadFromMemory(p.SaveToMemory(), "mem");
    ASSERT_EQ(q.Width(), 5);
    ASSERT_EQ(q.Height(), 3);
    ASSERT_EQ(q.BitCount(), bits);
    for (int32_t y = 0; y < 3; ++y) {
      EXPECT_EQ(std::vector<uint8_t>(q.ScanLine(y), q.ScanLine(y) + q.RowBytes()),
                std::vector<uint8_t>(p.ScanLine(y), p.ScanLine(y) + p.RowBytes()));
    }
    if (bits == 8) {
      EXPECT_EQ(q.Palette()[7], 0x123456u);
    }
  }
}

TEST(Picture, TopDownBitmapIsReadUpright) {
  TPicture p = Pattern(2, 2, 24);
  std::vector<uint8_t> data = p.SaveToMemory();
  // Negative height: the rows are stored from the top.
  const int32_t h = -2;
  std::memcpy(data.data() + 22, &h, 4);
  std::swap_ranges(data.begin() + 54, data.begin() + 62, data.begin() + 62);
  const TPicture q = TPicture::LoadFromMemory(data, "mem");
  EXPECT_EQ(q.ScanLine(0)[0], p.ScanLine(0)[0]);
  EXPECT_EQ(q.ScanLine(1)[0], p.ScanLine(1)[0]);
}

TEST(Picture, EveryCutOfABitmapIsAnErrorNotARead) {
  const std::vector<uint8_t> data = Pattern(4, 4, 8).SaveToMemory();
  for (size_t n = 0; n < data.size(); ++n) {
    std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(TPicture::LoadFromMemory(cut, "cut.bmp"), EPictureError) << n;
  }
}

TEST(Picture, DamagedHeadersAndOtherFilesAreRefused) {
  std::vector<uint8_t> data = Pattern(4, 4, 24).SaveToMemory();
  auto withField = [&](size_t offset, int32_t value) {
    std::vector<uint8_t> d = data;
    std::memcpy(d.data() + offset, &value, 4);
    return d;
  };
  EXPECT_THROW(TPicture::LoadFromMemory(withField(18, 100000), "w"), EPictureError);      // width
  EXPECT_THROW(TPicture::LoadFromMemory(withField(22, INT32_MIN), "h"), EPictureError);   // height
  EXPECT_THROW(TPicture::LoadFromMemory(withField(10, 0x7FFFFFF0), "o"), EPictureError);  // pixel offset
  EXPECT_THROW(TPicture::LoadFromMemory(withField(30, 1), "rle"), EPictureError);         // compression
  // A large claimed size over a few bytes of pixels reserves nothing.
  std::vector<uint8_t> huge = withField(18, 65535);
  const int32_t tall = 65535;
  std::memcpy(huge.data() + 22, &tall, 4);
  EXPECT_THROW(TPicture::LoadFromMemory(huge, "huge"), EPictureError);
  EXPECT_THROW(TPicture::LoadFromMemory({'G', 'I', 'F', '8'}, "gif"), EPictureError);
  EXPECT_THROW(TPicture::LoadFromMemory({0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, "cut.jpg"), EPictureError);
  EXPECT_THROW(TPicture::LoadFromFile("/nonexistent/picture.bmp"), EPictureError);
}

TEST(Picture, JpegPictureIsReadAsBlueGreenRed) {
  const TPicture p = TPicture::LoadFromFile(testsupport::SourcePath("Images/logo/BackgroundImage.jpg"));
  ASSERT_EQ(p.BitCount(), 24);
  EXPECT_EQ(p.Width(), 72);
  EXPECT_EQ(p.Height(), 72);
  // Top-left is white, the bottom-right corner the picture's blue-grey.
  EXPECT_GT(p.ScanLine(0)[0], 240);
  const uint8_t* br = p.ScanLine(71) + 3 * 71;
  EXPECT_GT(br[0], br[2]);  // more blue than red
}

// A noisy picture at full quality makes the encoder's output grow many
// times over; what is written reads back at its size and near its colours.
TEST(Picture, JpegIsWrittenAndReadBack) {
  TTempDir dir;
  TPicture p(300, 200, 24);
  uint32_t seed = 1;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t i = 0; i < p.RowBytes(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      p.ScanLine(y)[i] = static_cast<uint8_t>(i % 3 == 0 ? 200 + (seed >> 28) : (seed >> 24) / 8);
    }
  const std::string name = dir.File("noise.jpg");
  p.SaveToJPEGFile(name, 100);
  EXPECT_GT(std::filesystem::file_size(name), 40000u);
  const TPicture q = TPicture::LoadFromFile(name);
  ASSERT_EQ(q.Width(), 300);
  ASSERT_EQ(q.Height(), 200);
  EXPECT_GT(q.ScanLine(100)[3 * 150], 150);      // blue stays strong
  EXPECT_LT(q.ScanLine(100)[3 * 150 + 2], 100);  // red stays weak
  EXPECT_THROW(p.SaveToJPEGFile(dir.File("no/such/folder.jpg"), 90), EPictureError);
  EXPECT_THROW(Pattern(4, 4, 8).SaveToJPEGFile(dir.File("eight.jpg"), 90), EPictureError);
}

TEST(Picture, JpegClaimingAHugeSizeIsRefused) {
  std::ifstream in(testsupport::SourcePath("Images/logo/BackgroundImage.jpg"), std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint8_t marker[] = {0xFF, 0xC0};
  const auto frame = std::search(data.begin(), data.end(), std::begin(marker), std::end(marker));
  ASSERT_NE(frame, data.end());
  // Height and width of the frame header: 40000 x 40000, which a cut-short file would still be decoded to.
  for (size_t at : {5u, 7u}) frame[at] = 0x9C, frame[at + 1] = 0x40;
  // Baseline, and progressive: a progressive frame gets its whole coefficient
  // buffer when decoding starts, so the size must be refused before that.
  for (uint8_t kind : {0xC0, 0xC2}) {
    SCOPED_TRACE(int{kind});
    frame[1] = kind;
    EXPECT_EQ(ErrorOf([&] { TPicture::LoadFromMemory(data, "huge.jpg"); }),
              "Cannot read picture \"huge.jpg\": invalid picture size");
  }
  // 11585 x 11585 is within the largest size, but not in some kilobytes.
  frame[1] = 0xC0;
  for (size_t at : {5u, 7u}) frame[at] = 0x2D, frame[at + 1] = 0x41;
  EXPECT_NE(ErrorOf([&] { TPicture::LoadFromMemory(data, "large.jpg"); }).find("far more than"), std::string::npos);
}

// A file cut short was decoded in full, the missing rows grey, without error.
TEST(Picture, JpegEndingEarlyIsRefused) {
  std::ifstream in(testsupport::SourcePath("Images/logo/BackgroundImage.jpg"), std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(TPicture::LoadFromMemory(data, "whole.jpg").Height(), 72);
  const uint8_t scanStart[] = {0xFF, 0xDA};
  const size_t scan =
      size_t(std::search(data.begin(), data.end(), std::begin(scanStart), std::end(scanStart)) - data.begin());
  ASSERT_LT(scan, data.size());
  data.resize(scan + (data.size() - scan) / 2);
  EXPECT_EQ(ErrorOf([&] { TPicture::LoadFromMemory(data, "cut.jpg"); }),
            "Cannot read picture \"cut.jpg\": Premature end of JPEG file");
}

}  // namespace

#include "support/PngWriter.h"

namespace {

TEST(Picture, PngKeepsItsKindAndAlpha) {
  // 2 x 2 RGBA: red opaque, green half, blue clear, white opaque (top row first).
  const auto rgba = test_png::Write(2, 2, 8, PNG_COLOR_TYPE_RGBA,
                                    {{255, 0, 0, 255, 0, 255, 0, 128}, {0, 0, 255, 0, 255, 255, 255, 255}});
  const TPicture p = TPicture::LoadFromMemory(rgba, "a.png");
  EXPECT_EQ(p.Format(), TPictureFormat::PNG);
  EXPECT_EQ(p.PngBitDepth(), 8);
  EXPECT_EQ(p.PngColorType(), 6);
  ASSERT_TRUE(p.HasAlphaChannel());
  EXPECT_EQ((std::vector<uint8_t>(p.ScanLine(0), p.ScanLine(0) + 6)), (std::vector<uint8_t>{0, 0, 255, 0, 255, 0}));
  EXPECT_EQ(p.AlphaScanLine(0)[1], 128);
  EXPECT_EQ(p.AlphaScanLine(1)[0], 0);

  // 16 bits a channel and a palette are read (as 8-bit colours) and reported.
  const TPicture deep = TPicture::LoadFromMemory(
      test_png::Write(1, 1, 16, PNG_COLOR_TYPE_RGB, {{0x12, 0x34, 0x80, 0x00, 0xFF, 0xFF}}), "d.png");
  EXPECT_EQ(deep.PngBitDepth(), 16);
  EXPECT_EQ(deep.ScanLine(0)[2], 0x12);
  EXPECT_FALSE(deep.HasAlphaChannel());
  const TPicture pal = TPicture::LoadFromMemory(
      test_png::Write(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{1, 0}}, {{{10, 20, 30}, {40, 50, 60}}}), "p.png");
  EXPECT_EQ(pal.PngColorType(), 3);
  EXPECT_EQ(pal.ScanLine(0)[0], 60);  // blue of entry 1
  EXPECT_EQ(TPicture::LoadFromFile(testsupport::SourcePath("Images/logo/BackgroundImage.jpg")).Format(),
            TPictureFormat::JPEG);
}

TEST(Picture, DamagedPngIsAnError) {
  const auto good =
      test_png::Write(4, 4, 8, PNG_COLOR_TYPE_RGB, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 7)));
  for (size_t cut : {8ul, 20ul, 40ul, good.size() - 13}) {
    SCOPED_TRACE(cut);
    EXPECT_THROW(TPicture::LoadFromMemory(std::vector<uint8_t>(good.begin(), good.begin() + cut), "cut.png"),
                 EPictureError);
  }
  // A small file whose header claims more pixels than are taken on trust.
  EXPECT_EQ(ErrorOf([&] { TPicture::LoadFromMemory(test_png::WithClaimedSize(good, 40000, 40000), "huge.png"); }),
            "Cannot read picture \"huge.png\": invalid picture size");
  EXPECT_THROW(TPicture::LoadFromMemory(test_png::WithClaimedSize(good, 70000, 1), "wide.png"), EPictureError);
}

TEST(Picture, PngIsWrittenAtEveryBitCountAndReadBack) {
  for (int32_t bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    TPicture p = Pattern(5, 3, bits);
    if (bits == 8) p.Palette()[7] = 0x123456;
    const TPicture q = TPicture::LoadFromMemory(p.SaveToPNGMemory(), "mem.png");
    ASSERT_EQ(q.Width(), 5);
    ASSERT_EQ(q.Height(), 3);
    EXPECT_FALSE(q.HasAlphaChannel());
    // The same colours as the bitmap file gives them, as blue, green, red.
    const TPicture viaBitmap = TPicture::LoadFromMemory(p.SaveToMemory(), "mem.bmp");
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        uint8_t expected[3];
        const uint8_t* b = viaBitmap.ScanLine(y) + x * viaBitmap.BytesPerPixel();
        if (bits == 8) {
          const uint32_t c = viaBitmap.Palette()[b[0]];
          expected[0] = c & 0xFF, expected[1] = (c >> 8) & 0xFF, expected[2] = (c >> 16) & 0xFF;
        } else if (bits == 16) {
          const uint32_t v = b[0] | (b[1] << 8);
          expected[0] = (v & 31) * 255 / 31, expected[1] = ((v >> 5) & 31) * 255 / 31,
          expected[2] = ((v >> 10) & 31) * 255 / 31;
        } else {
          expected[0] = b[0], expected[1] = b[1], expected[2] = b[2];
        }
        EXPECT_EQ((std::vector<uint8_t>(q.ScanLine(y) + 3 * x, q.ScanLine(y) + 3 * x + 3)),
                  (std::vector<uint8_t>(expected, expected + 3)));
      }
  }
  // Alpha survives the round trip.
  const auto rgba = test_png::Write(2, 1, 8, PNG_COLOR_TYPE_RGBA, {{255, 0, 0, 255, 0, 255, 0, 128}});
  const TPicture q = TPicture::LoadFromMemory(TPicture::LoadFromMemory(rgba, "a.png").SaveToPNGMemory(), "b.png");
  ASSERT_TRUE(q.HasAlphaChannel());
  EXPECT_EQ(q.AlphaScanLine(0)[1], 128);
  EXPECT_THROW(TPicture().SaveToPNGMemory(), EPictureError);
}

}  // namespace
