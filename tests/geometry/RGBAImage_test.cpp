// RGBA arrays from bitmaps, the pixel-sum stamp of the program's own
// pictures, and text rendered through the installed rasterizer.

#include "geometry/RGBAImageUnit.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace {

TEST(RGBAImage, KeyColourIsTransparentButTheWhiteFillBeyondTheBitmapIsNot) {
  TPicture b(2, 1, 24);  // white
  uint8_t* p = b.ScanLine(0);
  p[0] = 0x40, p[1] = 0x80, p[2] = 0xFF;  // blue, green, red of the first pixel
  TRGBAPixels px;
  BitmapToRGBA(b, px, 0xFFFFFF, 3, 2, 200);
  ASSERT_EQ(px.size(), 3u * 2 * 4);
  EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.begin() + 12)),
            (std::vector<uint8_t>{0xFF, 0x80, 0x40, 200, 255, 255, 255, 0, 255, 255, 255, 200}));
  EXPECT_EQ(px[4 * 3 + 3], 200);  // the row above the bitmap: fill
  BitmapToRGBA(b, px, 0x4080FF, -1, -1, 255);
  EXPECT_EQ(px[3], 0);  // red in the lowest byte of the key
  BitmapToRGBAOpaque(b, px, -1, -1);
  EXPECT_EQ(px[7], 255);
  EXPECT_THROW(BitmapToRGBA(TPicture(1, 1, 32), px, 0, -1, -1, 255), Exception);
}

TEST(RGBAImage, BottomRowComesFirst) {
  TPicture b(1, 2, 24);
  b.ScanLine(1)[2] = 0;  // bottom pixel: no red
  TRGBAPixels px;
  BitmapToRGBAOpaque(b, px, -1, -1);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[4], 255);
}

TEST(RGBAImage, StampSetThenCheckedAndUnstampedPicturesFail) {
  for (int32_t bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    TPicture b(3, 2, bits);
    b.ScanLine(0)[1] = 9;
    EXPECT_FALSE(CheckImageIntegrity(b, false));
    EXPECT_TRUE(StampBitmapChecksum(b, true));
    TPicture copy = b;
    EXPECT_TRUE(CheckImageIntegrity(copy, false));
    copy = b;
    copy.ScanLine(0)[0] ^= 1;
    EXPECT_FALSE(CheckImageIntegrity(copy, false));
  }
}

TEST(RGBAImage, ShippedLogoCarriesTheStamp) {
  for (const char* name : {"QuorinLogo.bmp", "QuorinLogoMask.bmp"}) {
    TPicture b = TPicture::LoadFromFile(testsupport::SourcePath("Images/logo/") + name);
    EXPECT_TRUE(CheckImageIntegrity(b, false)) << name;
  }
}

TEST(RGBAImage, TextGoesThroughTheRasterizerWithWhiteTransparent) {
  TRGBAPixels px{1, 2, 3};
  int32_t w = 7, h = 7;
  SetTextRasterizer({});
  TextToRGBAImage("A", px, w, h, 0, 8, 0, 0, /*rightToLeft=*/false);
  EXPECT_TRUE(px.empty());
  EXPECT_EQ(w, 0);

  TTextRenderRequest seen;
  SetTextRasterizer([&](const TTextRenderRequest& r) {
    seen = r;
    TPicture b(4, 2, 24);
    b.ScanLine(0)[0] = 0;
    return b;
  });
  TextToRGBAImage("", px, w, h, 0, 8, 0, 0, /*rightToLeft=*/false);
  EXPECT_TRUE(px.empty());
  TextToRGBAImage("AB", px, w, h, 0x0000FF, 10, tsBold, 0, /*rightToLeft=*/true);
  SetTextRasterizer({});
  EXPECT_EQ(seen.Text, "AB");
  EXPECT_EQ(seen.FontName, "MS Sans Serif");
  EXPECT_EQ(seen.Size, 10);
  EXPECT_EQ(seen.Style, tsBold);
  EXPECT_TRUE(seen.RightToLeft);
  EXPECT_EQ(seen.MaxWidth, 0);
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 2);
  // The top row's first pixel (array row 1) is the drawn one; white is clear.
  EXPECT_EQ(px[(4 + 0) * 4 + 3], 255);
  EXPECT_EQ(px[3], 0);
}

}  // namespace
