/*
 * Turns 24-bit bitmaps into bottom-up RGBA arrays, writes or checks a checksum carried by a
 * bitmap's last pixel, and renders text through an installable callback. Both bitmap conversions
 * run through one shared loop and differ in whether a colour key applies. The callback is shared
 * state behind a mutex, and it has to be installed before text yields any pixels. Text images are
 * rendered on white first and then converted with white as the key.
 */
#include "geometry/RGBAImageUnit.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex& RasterizerLock() {
  static std::mutex lock;
  return lock;
}
// A function-local static is built on first use, so installing a rasterizer during static
// initialisation elsewhere does not depend on initialisation order.
TTextRasterizer& Rasterizer() {
  static TTextRasterizer rasterizer;
  return rasterizer;
}

// The font of the text pictures that labels show.
constexpr const char* kLabelFont = "MS Sans Serif";

// The stamp value, cut to the pixel's width.
constexpr uint32_t kStamp = 0x5A17C0DEu;

// Reads the bytes lowest first whatever the machine's byte order: 11 22 33 (hex) gives 0x332211.
// SetPixelValue is its exact inverse.
uint32_t PixelValue(const uint8_t* p, int32_t bytes) {
  uint32_t v = 0;
  for (int32_t i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
void SetPixelValue(uint8_t* p, int32_t bytes, uint32_t v) {
  for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

namespace {

void ConvertBitmap(const TPicture& bitmap, TRGBAPixels& pixels, bool keyed, TColor transparentColour, int32_t width,
                   int32_t height, uint8_t alpha) {
  if (bitmap.BitCount() != 24) throw Exception("Bitmap not 24 bit");
  if (width < 0) width = bitmap.Width();
  if (height < 0) height = bitmap.Height();
  pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  const uint8_t keyR = ColorRed(transparentColour), keyG = ColorGreen(transparentColour),
                keyB = static_cast<uint8_t>((transparentColour >> 16) & 0xFF);
  for (int32_t i = 0; i < height; ++i) {
    // With a bitmap 3 high, i = 0 reads row 2 and i = 2 reads row 0; i = 3 gives -1, which sends
    // the line to the white branch.
    const int32_t row = bitmap.Height() - 1 - i;  // array row i is picture row from the bottom
    uint8_t* out = pixels.data() + static_cast<size_t>(i) * width * 4;
    for (int32_t x = 0; x < width; ++x, out += 4) {
      if (row >= 0 && x < bitmap.Width()) {
        const uint8_t* p = bitmap.ScanLine(row) + 3 * x;
        // Scan lines hold blue first, so the outer two channels swap places.
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = (keyed && p[2] == keyR && p[1] == keyG && p[0] == keyB) ? 0 : alpha;
      } else {
        out[0] = out[1] = out[2] = 255;
        out[3] = alpha;
      }
    }
  }
}

}  // namespace

void BitmapToRGBA(const TPicture& bitmap, TRGBAPixels& pixels, TColor transparentColour, int32_t width, int32_t height,
                  uint8_t alpha) {
  ConvertBitmap(bitmap, pixels, /*keyed=*/true, transparentColour, width, height, alpha);
}

void BitmapToRGBAOpaque(const TPicture& bitmap, TRGBAPixels& pixels, int32_t width, int32_t height) {
  ConvertBitmap(bitmap, pixels, /*keyed=*/false, 0, width, height, 255);
}

bool StampBitmapChecksum(TPicture& bitmap, bool setStamp) {
  const int32_t bits = bitmap.BitCount();
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) throw Exception("Invalid pixel format");
  if (bitmap.Empty()) return false;
  const int32_t bytes = bits / 8;
  // 32 bits needs its own case because shifting a 32-bit value by 32 is undefined; 16 bits gives
  // 0xFFFF.
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
  uint32_t sum = 0;
  for (int32_t row = 0; row < bitmap.Height(); ++row) {
    const uint8_t* line = bitmap.ScanLine(row);
    for (int32_t x = 0; x < bitmap.Width(); ++x) sum = (sum + PixelValue(line + x * bytes, bytes)) & mask;
  }
  const uint32_t stamp = kStamp & mask;
  uint8_t* last = bitmap.ScanLine(bitmap.Height() - 1) + (bitmap.Width() - 1) * bytes;
  if (setStamp) {
    // Replaces the last pixel's share of the sum so that the total becomes the stamp. In 8 bits
    // the stamp is 0xDE: with sum 0x10 and last pixel 0x05 the pixel becomes 0xD3, and 0x0B + 0xD3
    // = 0xDE. Unsigned wrap-around does no harm because the mask reduces modulo a power of two.
    SetPixelValue(last, bytes, (PixelValue(last, bytes) + stamp - sum) & mask);
    return true;
  }
  if (sum != stamp) return false;
  // The value from before stamping is not stored, so the left neighbour's value stands in for it;
  // a bitmap one pixel wide keeps the stamped pixel.
  if (bitmap.Width() > 1) std::copy(last - bytes, last, last);
  return true;
}

bool CheckImageIntegrity(TPicture& bitmap, bool sign) { return StampBitmapChecksum(bitmap, sign); }

void SetTextRasterizer(TTextRasterizer rasterizer) {
  std::lock_guard<std::mutex> guard(RasterizerLock());
  Rasterizer() = std::move(rasterizer);
}

bool HasTextRasterizer() {
  std::lock_guard<std::mutex> guard(RasterizerLock());
  return static_cast<bool>(Rasterizer());
}

TPicture RenderTextToBitmap(const std::string& text, TColor colour, int32_t maxWidth, const std::string& fontName,
                            bool rightToLeft, uint8_t charset, int32_t style, int32_t size) {
  TTextRasterizer rasterizer;
  {
    // Only the copy is made under the lock. The rasterizer then runs unlocked, so it may take long
    // or call SetTextRasterizer itself without a deadlock.
    std::lock_guard<std::mutex> guard(RasterizerLock());
    rasterizer = Rasterizer();
  }
  if (!rasterizer) return TPicture();
  TTextRenderRequest request;
  request.Text = text;
  request.FontName = fontName;
  request.Size = size;
  request.Style = style;
  request.Colour = colour;
  request.MaxWidth = maxWidth;
  request.RightToLeft = rightToLeft;
  request.Charset = charset;
  return rasterizer(request);
}

void TextToRGBAImage(const std::string& text, TRGBAPixels& pixels, int32_t& width, int32_t& height, TColor colour,
                     int32_t size, int32_t style, uint8_t charset, bool rightToLeft) {
  pixels.clear();
  width = height = 0;
  if (text.empty()) return;
  const TPicture bitmap = RenderTextToBitmap(text, colour, 0, kLabelFont, rightToLeft, charset, style, size);
  if (bitmap.Empty()) return;
  width = bitmap.Width();
  height = bitmap.Height();
  // Only exact white turns transparent; a blended edge pixel such as 254, 254, 254 stays opaque.
  BitmapToRGBA(bitmap, pixels, 0xFFFFFF, width, height, 255);
}

void TextImageExtent(const std::string& text, int32_t size, int32_t style, int32_t& width, int32_t& height) {
  width = height = 0;
  if (text.empty()) return;
  const TPicture bitmap = RenderTextToBitmap(text, 0, 0, kLabelFont, /*rightToLeft=*/false, 0, style, size);
  if (bitmap.Empty()) return;
  width = bitmap.Width();
  height = bitmap.Height();
}
