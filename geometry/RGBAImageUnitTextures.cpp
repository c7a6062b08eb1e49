// Pictures to power-of-two texture buffers and RGBA arrays back to bitmaps,
// and the block-mean shrinker.

#include <algorithm>
#include <cmath>

#include "geometry/RGBAImageUnit.h"
#include "platform/Gauge.h"

namespace {

// Trunc(N / Scale) cut to Limit (a tiny scale must not overflow the cast).
int32_t BlockEdge(int32_t n, double scale, int32_t limit) {
  // The minimum is taken while still in floating point: 3 / 1e-12 would not fit an int32_t, but is
  // cut to limit before the cast. The scale must not be 0, which ShrinkGraphic ensures by handling
  // zero scales separately.
  return static_cast<int32_t>(std::min(n / scale, static_cast<double>(limit)));
}

// 300 gives 512, 256 stays 256, and 0 gives 1, so an empty picture still gets a texture of one
// pixel.
int32_t PowerOfTwoAtLeast(int32_t n) {
  int32_t p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace

void GraphicToTextureRGBA(const TPicture& graphic, TRGBAPixels& buffer, int32_t& width, int32_t& height,
                          bool& hasAlpha) {
  hasAlpha = false;
  switch (graphic.Format()) {
    case TPictureFormat::Bitmap:
      if (graphic.BitCount() != 24) throw Exception("Only 24 bit bitmaps supported");
      break;
    case TPictureFormat::PNG:
      if (graphic.PngBitDepth() != 8) throw Exception("Only PNG with bit depth 8 supported");
      if (graphic.PngColorType() != 2 && graphic.PngColorType() != 6)
        throw Exception("Only RGB and RGBA type PNG images supported");
      // The colour type alone is not enough: without an alpha channel in the picture,
      // AlphaScanLine is not used and the texture is opaque.
      hasAlpha = graphic.PngColorType() == 6 && graphic.HasAlphaChannel();
      break;
    default:
      throw Exception("Graphic type not supported");
  }
  width = PowerOfTwoAtLeast(graphic.Width());
  height = PowerOfTwoAtLeast(graphic.Height());
  const uint8_t outsideAlpha = hasAlpha ? 0 : 255;
  // Filling with 255 makes the area beyond the picture white in advance, so the loop only has to
  // set alpha there.
  buffer.assign(static_cast<size_t>(width) * height * 4, 255);
  for (int32_t i = 0; i < height; ++i) {
    uint8_t* out = buffer.data() + static_cast<size_t>(i) * width * 4;
    // A picture 300 high in a 512 buffer puts row 299 at i = 0 and row 0 at i = 299; from i = 300
    // on the row is negative and no scan line may be fetched.
    const int32_t row = graphic.Height() - 1 - i;
    const bool inside = row >= 0;
    const uint8_t* line = inside ? graphic.ScanLine(row) : nullptr;
    const uint8_t* alpha = inside && hasAlpha ? graphic.AlphaScanLine(row) : nullptr;
    for (int32_t j = 0; j < width; ++j, out += 4) {
      if (inside && j < graphic.Width()) {
        out[0] = line[3 * j + 2];
        out[1] = line[3 * j + 1];
        out[2] = line[3 * j];
        out[3] = alpha ? alpha[j] : 255;
      } else {
        out[3] = outsideAlpha;
      }
    }
  }
}

void GraphicToTextureRGBASimple(const TPicture& graphic, TRGBAPixels& buffer, int32_t& width, int32_t& height) {
  bool hasAlpha = false;
  GraphicToTextureRGBA(graphic, buffer, width, height, hasAlpha);
}

TPicture RGBAToBitmap(const uint8_t* pixels, int32_t imageWidth, int32_t imageHeight, int32_t srcX, int32_t subWidth,
                      int32_t srcY, int32_t subHeight) {
  imageWidth = std::max(imageWidth, 0);
  imageHeight = std::max(imageHeight, 0);
  // Work in 64 bits so that a far-off rectangle cannot overflow; then cut it
  // to the image, so that no pixel outside the array is read.
  int64_t x0 = srcX, y0 = srcY;
  // The far edge is taken from the uncut start, so cutting the start also shortens the rectangle:
  // srcX -5 with subWidth 20 covers columns 0 to 14, not 0 to 19.
  int64_t x1 = subWidth < 0 ? imageWidth : x0 + subWidth;
  int64_t y1 = subHeight < 0 ? imageHeight : y0 + subHeight;
  x0 = std::clamp<int64_t>(x0, 0, imageWidth);
  y0 = std::clamp<int64_t>(y0, 0, imageHeight);
  // Using x0 as the lower bound keeps the width from going negative; a rectangle wholly right of
  // the image ends up 0 wide.
  x1 = std::clamp<int64_t>(x1, x0, imageWidth);
  y1 = std::clamp<int64_t>(y1, y0, imageHeight);
  if (pixels == nullptr) return TPicture(0, 0, 24);
  const auto w = static_cast<int32_t>(x1 - x0), h = static_cast<int32_t>(y1 - y0);
  TPicture bitmap(w, h, 24);
  for (int32_t i = 0; i < h; ++i) {
    // The offset is computed in 64 bits, since four bytes a pixel can exceed the int32_t range in
    // a large image.
    const uint8_t* src = pixels + ((y0 + i) * static_cast<int64_t>(imageWidth) + x0) * 4;
    uint8_t* dst = bitmap.ScanLine(h - 1 - i);
    for (int32_t x = 0; x < w; ++x, src += 4) {
      dst[3 * x] = src[2];
      dst[3 * x + 1] = src[1];
      dst[3 * x + 2] = src[0];
    }
  }
  return bitmap;
}

// The colour must match exactly in all three channels; the other pixels keep the alpha they have.
void ClearColourAlpha(uint8_t* pixels, int32_t width, int32_t height, TColor transparentColour) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const uint8_t r = transparentColour & 0xFF, g = (transparentColour >> 8) & 0xFF, b = (transparentColour >> 16) & 0xFF;
  uint8_t* end = pixels + static_cast<size_t>(width) * height * 4;
  for (uint8_t* p = pixels; p < end; p += 4)
    if (p[0] == r && p[1] == g && p[2] == b) p[3] = 0;
}

TPicture* ShrinkGraphic(TPicture* graphic, int32_t progressFrom, TGauge* gauge, double scaleX, double scaleY,
                        int32_t progressTo) {
  // Maps a fraction of the work onto the caller's range: from 20 to 60, a fraction of 0.5 reports
  // 40. It ends at progressTo on refusal as well, so a caller's overall progress does not stall.
  const auto report = [&](double fraction) {
    if (gauge != nullptr)
      gauge->SetProgress(progressFrom + static_cast<int32_t>(std::nearbyint((progressTo - progressFrom) * fraction)));
  };
  report(0);
  // The null test must stay first, as the later terms dereference graphic. A NaN scale fails the
  // comparisons and is refused too.
  const bool acceptable = graphic != nullptr && scaleX >= 0 && scaleX <= 1 && scaleY >= 0 && scaleY <= 1 &&
                          graphic->Width() >= 2 && graphic->Height() >= 2 && graphic->BitCount() == 24;
  if (!acceptable) {
    report(1);
    return nullptr;
  }
  const int32_t width = graphic->Width(), height = graphic->Height();
  // Halves round to even: 0.5 of 5 pixels gives 2, and a small scale can give 0, in which case the
  // loops below do nothing.
  const auto scaled = [](double scale, int32_t n) { return static_cast<int32_t>(std::nearbyint(scale * n)); };
  if (scaleX == 1 && scaleY == 1) {
  } else if (scaleX == 0) {
    *graphic = TPicture(0, scaled(scaleY, height), 24);
  } else if (scaleY == 0) {
    *graphic = TPicture(scaled(scaleX, width), 0, 24);
  } else {
    const TPicture source = *graphic;
    const int32_t w = scaled(scaleX, width), h = scaled(scaleY, height);
    TPicture target(w, h, 24);
    for (int32_t row = 0; row < h; ++row) {
      // The divisor is at least 1, so a target of a single row does not divide by zero.
      report(static_cast<double>(row) / std::max(h - 1, 1));
      // A block ends where the next begins, so no source row is counted twice. At scale 0.4, row 0
      // covers source rows 0 and 1 (1 / 0.4 = 2.5, cut to 2) and row 1 covers rows 2 to 4.
      const int32_t r0 = BlockEdge(row, scaleY, height), r1 = BlockEdge(row + 1, scaleY, height);
      uint8_t* dst = target.ScanLine(row);
      for (int32_t col = 0; col < w; ++col) {
        const int32_t c0 = BlockEdge(col, scaleX, width), c1 = BlockEdge(col + 1, scaleX, width);
        // The sums are 64 bits wide because a tiny scale can make one block cover the whole
        // picture.
        uint64_t sum[3] = {0, 0, 0};
        uint64_t count = 0;
        for (int32_t r = r0; r < r1; ++r) {
          const uint8_t* src = source.ScanLine(r);
          for (int32_t c = c0; c < c1; ++c, ++count)
            for (int32_t k = 0; k < 3; ++k) sum[k] += src[3 * c + k];
        }
        if (count == 0) continue;  // a block wholly outside the source stays white
        // The mean is cut, not rounded: 10 and 13 average to 11.
        for (int32_t k = 0; k < 3; ++k) dst[3 * col + k] = static_cast<uint8_t>(sum[k] / count);
      }
    }
    *graphic = std::move(target);
  }
  report(1);
  return graphic;
}

TPicture* ShrinkGraphicUniform(TPicture* graphic, int32_t progressFrom, TGauge* gauge, double scale,
                               int32_t progressTo) {
  return ShrinkGraphic(graphic, progressFrom, gauge, scale, scale, progressTo);
}
