// Texture buffers of bitmaps and PNG images, RGBA arrays back to bitmaps,
// colour keys and the block-mean shrinker.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/RGBAImageUnit.h"
#include "support/PictureFixtures.h"
#include "support/PngWriter.h"
#include "support/RecordingGauge.h"
#include "support/TestPaths.h"

namespace {

// A picture whose pixel (x, y), y from the top, has red x, green y, blue 7.
TPicture Ramp(int32_t w, int32_t h) {
  // The colour triple is in the byte order of the scan lines, blue first, so x ends up in the red
  // byte at offset 2.
  return PictureOf(w, h, [](int32_t x, int32_t y) { return std::array<int32_t, 3>{7, y, x}; });
}

// The same colours as Ramp, but written red first as PNG stores them, so both sources share one
// set of expected texels. Alpha is x + y, at most 158 for 100 x 60, so it does not wrap.
TPicture RampPng(int32_t w, int32_t h, bool alpha) {
  std::vector<std::vector<uint8_t>> rows(h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      rows[y].insert(rows[y].end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7});
      if (alpha) rows[y].push_back(static_cast<uint8_t>(x + y));
    }
  return TPicture::LoadFromMemory(test_png::Write(w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, rows),
                                  "ramp.png");
}

// The width is that of the padded texture, not of the picture, and the row counts from the start
// of the buffer, which is the bottom of the picture.
const uint8_t* Texel(const TRGBAPixels& b, int32_t width, int32_t x, int32_t row) {
  return b.data() + (static_cast<size_t>(row) * width + x) * 4;
}

TEST(TextureBuffer, PaddedToPowersOfTwoBottomRowFirst) {
  struct Case {
    const char* name;
    TPicture picture;
    bool alpha;
  };
  const Case cases[] = {{"bitmap", Ramp(100, 60), false},
                        {"rgb png", RampPng(100, 60, /*alpha=*/false), false},
                        {"rgba png", RampPng(100, 60, /*alpha=*/true), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRGBAPixels b;
    int32_t w = 0, h = 0;
    // Set to the wrong answer first, so the call has to write it.
    bool hasAlpha = !c.alpha;
    GraphicToTextureRGBA(c.picture, b, w, h, hasAlpha);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 64);
    ASSERT_EQ(b.size(), 128u * 64 * 4);
    EXPECT_EQ(hasAlpha, c.alpha);
    // Buffer row 0 is the picture's bottom row (y = 59).
    const uint8_t* p = Texel(b, w, 30, 0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{30, 59, 7, c.alpha ? 89 : 255}));
    // Picture row y sits in buffer row 59 - y, so row 59 is the top of the picture and green is 0.
    p = Texel(b, w, 99, 59);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{99, 0, 7}));
    const uint8_t outsideAlpha = c.alpha ? 0 : 255;
    // The first column right of the picture, a texel in the last column, the first row above the
    // picture and the far corner.
    for (auto [x, row] : {std::pair{100, 0}, {127, 10}, {0, 60}, {127, 63}}) {
      p = Texel(b, w, x, row);
      EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255, 255, 255, outsideAlpha}))
          << x << "," << row;
    }
  }
  TRGBAPixels b;
  int32_t w = 0, h = 0;
  // One is itself a power of two, so the smallest picture gets no padding and the buffer is a
  // single texel of four bytes.
  GraphicToTextureRGBASimple(Ramp(1, 1), b, w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(b.size(), 4u);
}

TEST(TextureBuffer, RefusesOtherPicturesBeforeAllocating) {
  // Each picture is wrong in a way that leads to a different check or a different kind of input:
  // bitmap depth, graphic type, PNG depth, and two PNG colour types that share one message.
  const std::pair<TPicture, const char*> cases[] = {
      {TPicture(4, 4, 16), "Only 24 bit bitmaps supported"},
      {TPicture::LoadFromFile(testsupport::SourcePath("Images/logo/BackgroundImage.jpg")),
       "Graphic type not supported"},
      {TPicture::LoadFromMemory(test_png::Write(1, 1, 16, PNG_COLOR_TYPE_RGB, {std::vector<uint8_t>(6, 9)}), "16"),
       "Only PNG with bit depth 8 supported"},
      {TPicture::LoadFromMemory(test_png::Write(1, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0}}, {{{1, 2, 3}}}), "pal"),
       "Only RGB and RGBA type PNG images supported"},
      {TPicture::LoadFromMemory(test_png::Write(1, 1, 8, PNG_COLOR_TYPE_GRAY, {{0}}), "grey"),
       "Only RGB and RGBA type PNG images supported"},
  };
  for (const auto& [picture, message] : cases) {
    SCOPED_TRACE(message);
    // The three bytes are a marker: if they are still there after the exception, the buffer was
    // not resized before the picture was refused.
    TRGBAPixels b{1, 2, 3};
    int32_t w = -1, h = -1;
    bool hasAlpha = true;
    try {
      GraphicToTextureRGBA(picture, b, w, h, hasAlpha);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(b.size(), 3u);
  }
}

TEST(RGBAToBitmap, RoundTripsAndCutsTheRectangleToTheImage) {
  const TPicture original = Ramp(5, 4);
  TRGBAPixels px;
  BitmapToRGBAOpaque(original, px, -1, -1);
  // A width or height of -1 takes everything up to the edge of the image, here all 5 columns and 4
  // rows.
  const TPicture whole = RGBAToBitmap(px.data(), 5, 4, 0, -1, 0, -1);
  ASSERT_EQ(whole.Width(), 5);
  ASSERT_EQ(whole.Height(), 4);
  // Fifteen bytes are the 5 pixels of a row; only these are compared, not what may pad the scan
  // line.
  for (int32_t y = 0; y < 4; ++y)
    EXPECT_EQ((std::vector<uint8_t>(whole.ScanLine(y), whole.ScanLine(y) + 15)),
              (std::vector<uint8_t>(original.ScanLine(y), original.ScanLine(y) + 15)));

  // Columns 1..2 of array rows 1..2 (picture rows 2 and 1 from the top), upright.
  const TPicture sub = RGBAToBitmap(px.data(), 5, 4, 1, 2, 1, 2);
  ASSERT_EQ(sub.Width(), 2);
  ASSERT_EQ(sub.Height(), 2);
  EXPECT_EQ(sub.ScanLine(0)[2], 1);  // red = x
  EXPECT_EQ(sub.ScanLine(0)[1], 1);  // green = picture row
  EXPECT_EQ(sub.ScanLine(1)[1], 2);

  // Rectangles reaching past the image are cut to it instead of reading beyond the array.
  const struct {
    // Columns 3 to 12 leave 3 and 4, so the width is 2. Columns -2 to 1 leave 0 and 1, and rows -1
    // to 1 leave 0 and 1. A start beyond the image gives a size of zero in that direction and no
    // error.
    int32_t x, w, y, h, expectW, expectH;
  } cut[] = {{3, 10, 0, -1, 2, 4}, {-2, 4, -1, 3, 2, 2}, {6, 2, 0, 1, 0, 1}, {0, 1, 100, 1, 1, 0}};
  for (const auto& c : cut) {
    const TPicture b = RGBAToBitmap(px.data(), 5, 4, c.x, c.w, c.y, c.h);
    EXPECT_EQ(b.Width(), c.expectW) << c.x << " " << c.w;
    EXPECT_EQ(b.Height(), c.expectH) << c.y << " " << c.h;
  }
  // Of the two columns left, the second pixel's red byte must be 4, which shows that the cut
  // shortens the right end and does not shift the start.
  EXPECT_EQ(RGBAToBitmap(px.data(), 5, 4, 3, 10, 0, 1).ScanLine(0)[3 + 2], 4);  // rightmost column
}

TEST(ClearColourAlpha, ClearsOnlyTheKeyColour) {
  TRGBAPixels px = {0x40, 0x80, 0xFF, 200, 0xFF, 0x80, 0x40, 200, 0x40, 0x80, 0xFE, 200};
  // The key has red in its lowest byte: 0xFF8040 is red 0x40, green 0x80, blue 0xFF. The second
  // texel has red and blue exchanged and the third is one off in blue, so both must keep their
  // alpha.
  ClearColourAlpha(px.data(), 3, 1, 0xFF8040);
  EXPECT_EQ(px[3], 0);
  EXPECT_EQ(px[7], 200);
  EXPECT_EQ(px[11], 200);
}

TEST(ShrinkGraphic, AveragesBlocksWithinThePicture) {
  TPicture p(3, 3, 24);
  // All three channels get 10 times the pixel's index, 0 to 80, so reading any one of them is
  // enough.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) std::fill_n(p.ScanLine(y) + 3 * x, 3, static_cast<uint8_t>(10 * (3 * y + x)));
  TRecordingGauge gauge;
  // Three pixels at scale 0.5 make 1.5, which becomes 2, so the last column and row of blocks are
  // only one pixel thick. They must be divided by the pixels they really hold: (20 + 50) / 2 = 35.
  ASSERT_EQ(ShrinkGraphicUniform(&p, 10, &gauge, 0.5, 20), &p);
  ASSERT_EQ(p.Width(), 2);
  ASSERT_EQ(p.Height(), 2);
  // Blocks {0,1,3,4}, {2,5}, {6,7}, {8}, times 10, means truncated.
  EXPECT_EQ(p.ScanLine(0)[0], 20);
  EXPECT_EQ(p.ScanLine(0)[3], 35);
  EXPECT_EQ(p.ScanLine(1)[0], 65);
  EXPECT_EQ(p.ScanLine(1)[3], 80);
  // The gauge runs from the position given first to the one given last, so a caller can chain
  // several steps on one gauge.
  EXPECT_EQ(gauge.positions.front(), 10);
  EXPECT_EQ(gauge.positions.back(), 20);
}

TEST(ShrinkGraphic, IntegerFactorsGiveBlockMeans) {
  const TPicture source = Ramp(12, 6);
  for (int32_t k : {2, 3}) {
    SCOPED_TRACE(k);
    TPicture p = source;
    ASSERT_NE(ShrinkGraphic(&p, 0, nullptr, 1.0 / k, 1.0 / k, 100), nullptr);
    ASSERT_EQ(p.Width(), 12 / k);
    ASSERT_EQ(p.Height(), 6 / k);
    for (int32_t y = 0; y < p.Height(); ++y)
      for (int32_t x = 0; x < p.Width(); ++x) {
        // The mean of k consecutive values starting at k x, truncated.
        EXPECT_EQ(p.ScanLine(y)[3 * x + 2], (k * x * k + k * (k - 1) / 2) / k);
        EXPECT_EQ(p.ScanLine(y)[3 * x + 1], (k * y * k + k * (k - 1) / 2) / k);
        EXPECT_EQ(p.ScanLine(y)[3 * x], 7);
      }
  }
}

TEST(ShrinkGraphic, UnacceptableInputAndEdgeScales) {
  TRecordingGauge gauge;
  TPicture p = Ramp(4, 4);
  EXPECT_EQ(ShrinkGraphic(nullptr, 0, &gauge, 0.5, 0.5, 50), nullptr);
  // Even without a picture the gauge is moved to its end position, so a progress display does not
  // stall.
  EXPECT_EQ(gauge.positions.back(), 50);
  // A scale above one, a negative one and NaN are refused; NaN needs care because its ordered
  // comparisons are false.
  for (auto [sx, sy] : {std::pair{1.5, 0.5}, {0.5, -0.1}, {std::nan(""), 0.5}})
    EXPECT_EQ(ShrinkGraphic(&p, 0, nullptr, sx, sy, 1), nullptr);
  TPicture thin = Ramp(1, 4), sixteen(4, 4, 16);
  EXPECT_EQ(ShrinkGraphic(&thin, 0, nullptr, 0.5, 0.5, 1), nullptr);
  EXPECT_EQ(ShrinkGraphic(&sixteen, 0, nullptr, 0.5, 0.5, 1), nullptr);
  // Refused pictures keep their size.
  EXPECT_EQ(p.Width(), 4);
  EXPECT_EQ(thin.Width(), 1);

  // A scale of exactly one is accepted and keeps the pixels: the red byte at (3, 3) is still 3.
  ASSERT_EQ(ShrinkGraphic(&p, 0, nullptr, 1, 1, 1), &p);
  EXPECT_EQ(p.ScanLine(3)[3 * 3 + 2], 3);
  // Zero is a valid scale, unlike a negative one, and leaves a picture without columns. The return
  // value is still the picture, so callers must check the size before reading pixels.
  ASSERT_EQ(ShrinkGraphic(&p, 0, nullptr, 0, 0.5, 1), &p);
  EXPECT_EQ(p.Width(), 0);
  EXPECT_EQ(p.Height(), 2);
  TPicture q = Ramp(5, 4);
  ASSERT_EQ(ShrinkGraphic(&q, 0, nullptr, 0.5, 0, 1), &q);
  EXPECT_EQ(q.Width(), 2);  // 2.5 rounds to the even 2
  EXPECT_EQ(q.Height(), 0);
  // A tiny scale makes one block of the whole picture.
  TPicture r = Ramp(5, 4);
  // The height 4 * 1e-300 rounds to zero, which must not make the call fail.
  ASSERT_EQ(ShrinkGraphic(&r, 0, nullptr, 0.2, 1e-300, 1), &r);
  EXPECT_EQ(r.Height(), 0);
}

}  // namespace
