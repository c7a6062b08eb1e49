// Painting into a texture image: the bilinear blend of a colour into the
// four texels around a position, alpha kept, and texels beyond the image
// skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "model/core/ibSysTexture.h"
#include "production/PaintTextureUnit.h"

namespace {

// A W x H image of grey 100 with alpha 200, and a guard of 16 bytes behind
// its pixels that painting must never touch.
struct TPaintImage {
  TTextureImage Image;
  std::vector<uint8_t> Bytes;
  TPaintImage(int w, int h) : Image(w, h, 0), Bytes(static_cast<size_t>(w) * h * 4 + 16, 0xEE) {
    for (size_t i = 0; i + 16 < Bytes.size(); i += 4) Bytes[i] = Bytes[i + 1] = Bytes[i + 2] = 100, Bytes[i + 3] = 200;
    Image.Data = Bytes.data();
  }
  ~TPaintImage() { Image.Data = nullptr; }
  const uint8_t* Texel(int x, int y) const { return &Bytes[(static_cast<size_t>(y) * Image.Width + x) * 4]; }
  int Changed() const {
    int n = 0;
    for (size_t i = 0; i + 16 < Bytes.size(); i += 4)
      n += Bytes[i] != 100 || Bytes[i + 1] != 100 || Bytes[i + 2] != 100;
    return n;
  }
  bool GuardIntact() const {
    for (size_t i = Bytes.size() - 16; i < Bytes.size(); ++i)
      if (Bytes[i] != 0xEE) return false;
    return true;
  }
};

constexpr uint32_t kPaintRed = 0x0000FF;  // $00BBGGRR
constexpr uint32_t kPaintMix = 0x804020;  // red 0x20, green 0x40, blue 0x80

}  // namespace

TEST(PaintTextureTest, TexelCentreSetsOneTexel) {
  TPaintImage p(8, 4);
  BlendPaintTexel(p.Image, 3, 2, kPaintMix);
  EXPECT_EQ(p.Texel(3, 2)[0], 0x20);
  EXPECT_EQ(p.Texel(3, 2)[1], 0x40);
  EXPECT_EQ(p.Texel(3, 2)[2], 0x80);
  EXPECT_EQ(p.Texel(3, 2)[3], 200) << "alpha stays";
  EXPECT_EQ(p.Changed(), 1) << "the neighbours keep their colour";
}

TEST(PaintTextureTest, HalfTexelBlendsAQuarterIntoFour) {
  TPaintImage p(8, 4);
  BlendPaintTexel(p.Image, 2.5, 1.5, kPaintRed);
  // round(0.75 * 100 + 0.25 * 255) = 139, round(0.75 * 100) = 75.
  for (const auto& [x, y] : {std::pair{2, 1}, {3, 1}, {2, 2}, {3, 2}}) {
    SCOPED_TRACE(x * 10 + y);
    EXPECT_EQ(p.Texel(x, y)[0], 139);
    EXPECT_EQ(p.Texel(x, y)[1], 75);
    EXPECT_EQ(p.Texel(x, y)[2], 75);
    EXPECT_EQ(p.Texel(x, y)[3], 200);
  }
  EXPECT_EQ(p.Changed(), 4);
}

TEST(PaintTextureTest, BlendBeyondTheImageSkipsThoseTexels) {
  struct TCase {
    double X, Y;
    int Changed;
  };
  // Last column, last row, the corner, before the first, far off, NaN.
  const TCase cases[] = {{7.5, 1.5, 2}, {2.5, 3.5, 2}, {7.5, 3.5, 1},   {-0.5, -0.5, 1},
                         {-1.5, 0, 0},  {8, 0, 0},     {1e30, 1e30, 0}, {-1e30, 2, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.X);
    SCOPED_TRACE(c.Y);
    TPaintImage p(8, 4);
    BlendPaintTexel(p.Image, c.X, c.Y, kPaintRed);
    EXPECT_EQ(p.Changed(), c.Changed);
    EXPECT_TRUE(p.GuardIntact()) << "nothing written behind the image";
  }
  TPaintImage p(8, 4);
  BlendPaintTexel(p.Image, std::numeric_limits<double>::quiet_NaN(), 1, kPaintRed);
  EXPECT_EQ(p.Changed(), 0);
}
