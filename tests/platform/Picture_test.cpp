// Bitmaps written and read back at every bit count, JPEG pictures, and
// damaged files: every cut of a valid bitmap is refused with an error.

#include "platform/Picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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
  EXPECT_THROW(TPicture::LoadFromMemory({'G', 'I', 'F', '8'}, "gif"), EPictureError);
  EXPECT_THROW(TPicture::LoadFromMemory({0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, "cut.jpg"), EPictureError);
  EXPECT_THROW(TPicture::LoadFromFile("/nonexistent/picture.bmp"), EPictureError);
}

TEST(Picture, JpegPictureIsReadAsBlueGreenRed) {
  const TPicture p = TPicture::LoadFromFile(WB_SOURCE_DIR "/Images/logo/BackgroundImage.jpg");
  ASSERT_EQ(p.BitCount(), 24);
  EXPECT_EQ(p.Width(), 72);
  EXPECT_EQ(p.Height(), 72);
  // Top-left is white, the bottom-right corner the picture's blue-grey.
  EXPECT_GT(p.ScanLine(0)[0], 240);
  const uint8_t* br = p.ScanLine(71) + 3 * 71;
  EXPECT_GT(br[0], br[2]);  // more blue than red
}

}  // namespace
