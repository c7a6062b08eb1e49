/*
 * Samples and filters bitmaps and provides small numeric, text and file checks. The bilinear
 * sampler reads 24-bit pictures only, and its byte variant rounds the same result. The convolution
 * first brings its picture to 24 bits through the copy routine and reads from that copy while it
 * writes. The remaining functions compute a reflectance ratio, a round scale step and a length
 * text, and recognise a file by extension and content; they share no state.
 */
#include "geometry/ImageHelpersUnit.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>

#include "foundation/util/FileUtils.h"
#include "platform/FormatText.h"

namespace {

// X clamped to [0, Size - 2] (NaN to 0), its cell index and the next index
// (the same one for a side of one pixel).
void Cell(float x, int32_t size, int32_t& i, int32_t& next, float& fraction) {
  const float top = static_cast<float>(std::max(size - 2, 0));
  // The negated test catches NaN, which would otherwise pass both comparisons and reach the
  // integer cast.
  if (!(x >= 0)) x = 0;
  if (x > top) x = top;
  i = static_cast<int32_t>(std::floor(x));
  next = std::min(i + 1, size - 1);
  fraction = x - static_cast<float>(i);
}

}  // namespace

void SampleBitmapBilinear(const TPicture& bitmap, std::array<float, 3>& c, float x, float y) {
  c = {0, 0, 0};
  if (bitmap.BitCount() != 24) throw Exception("Bitmap not 24 bit");
  if (bitmap.Empty()) return;
  int32_t i = 0, i1 = 0, j = 0, j1 = 0;
  float fx = 0, fy = 0;
  Cell(x, bitmap.Width(), i, i1, fx);
  Cell(y, bitmap.Height(), j, j1, fy);
  const uint8_t *row = bitmap.ScanLine(j), *below = bitmap.ScanLine(j1);
  // The four weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and 0.125.
  for (int32_t k = 0; k < 3; ++k)
    c[k] = row[3 * i + k] * (1 - fx) * (1 - fy) + row[3 * i1 + k] * fx * (1 - fy) + below[3 * i + k] * (1 - fx) * fy +
           below[3 * i1 + k] * fx * fy;
}

void SampleBitmapBilinearBytes(const TPicture& bitmap, std::array<uint8_t, 3>& bytes, float x, float y) {
  std::array<float, 3> c;
  SampleBitmapBilinear(bitmap, c, x, y);
  for (int32_t k = 0; k < 3; ++k) bytes[k] = static_cast<uint8_t>(std::clamp(std::nearbyint(c[k]), 0.0f, 255.0f));
}

void CopyGraphicToBitmap24(TPicture& bitmap, const TPicture& graphic) {
  // Building into a separate picture lets bitmap and graphic be the same object.
  TPicture copy(graphic.Width(), graphic.Height(), 24);
  const int32_t bytes = graphic.BytesPerPixel();
  for (int32_t row = 0; row < graphic.Height(); ++row) {
    const uint8_t* src = graphic.ScanLine(row);
    uint8_t* dst = copy.ScanLine(row);
    for (int32_t x = 0; x < graphic.Width(); ++x, src += bytes, dst += 3) {
      if (bytes == 1) {
        // An index beyond the palette becomes black.
        const uint32_t rgb = graphic.Palette().size() > *src ? graphic.Palette()[*src] : 0;
        dst[0] = rgb & 0xFF, dst[1] = (rgb >> 8) & 0xFF, dst[2] = (rgb >> 16) & 0xFF;
      } else if (bytes == 2) {
        const uint32_t v = src[0] | (src[1] << 8);
        // Repeating the top bits in the low ones spreads 0..31 over the full range: 31 gives 255
        // and 16 gives 132, where a plain shift would stop at 248.
        const auto expand = [](uint32_t five) { return static_cast<uint8_t>((five << 3) | (five >> 2)); };
        dst[0] = expand(v & 31), dst[1] = expand((v >> 5) & 31), dst[2] = expand((v >> 10) & 31);
      } else {
        std::copy(src, src + 3, dst);
      }
    }
  }
  bitmap = std::move(copy);
}

int32_t ClampByte(int32_t v) {
  if (v > 254) return 255;
  if (v <= 0) return 0;
  return v;
}

void ConvolveImage3x3(const std::array<int32_t, 9>& kernel, uint16_t divisor, TPicture& image) {
  // An integer division by zero would stop the program; refuse it instead.
  if (divisor == 0) throw Exception("The filter divisor must not be 0");
  TPicture source;
  CopyGraphicToBitmap24(source, image);
  if (image.BitCount() != 24) image = source;
  // The outermost pixels have no full neighbourhood and keep their values, so a picture under
  // three pixels wide or high is not filtered.
  for (int32_t row = 1; row < image.Height() - 1; ++row) {
    uint8_t* out = image.ScanLine(row);
    for (int32_t col = 1; col < image.Width() - 1; ++col)
      for (int32_t k = 0; k < 3; ++k) {
        // Nine products of a 32-bit weight and a byte can exceed 32 bits. The quotient is clamped
        // before it is narrowed for the same reason.
        int64_t sum = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
          const uint8_t* line = source.ScanLine(row + dy);
          for (int32_t dx = -1; dx <= 1; ++dx) sum += int64_t{kernel[(dy + 1) * 3 + dx + 1]} * line[3 * (col + dx) + k];
        }
        out[3 * col + k] =
            static_cast<uint8_t>(ClampByte(static_cast<int32_t>(std::clamp<int64_t>(sum / divisor, -1, 256))));
      }
  }
}

float FresnelRatio(float n, float angle) {
  const double c = std::cos(static_cast<double>(angle));
  const double g = std::sqrt(std::fabs(static_cast<double>(n) * n + c * c - 1));
  const double a = c * (g + c) - 1, b = c * (g - c) + 1;
  const double f = (g - c) * (g - c) / ((g + c) * (g + c)) * (1 + a * a / (b * b)) / 2;
  // The reflectance at angle 0, where c = 1 and g = n make f equal f0 and the ratio 1.
  const double f0 = (n - 1.0) * (n - 1.0) / ((n + 1.0) * (n + 1.0));
  // At n = 1 both reflectances vanish and their ratio is 0 / 0 (a fit whose
  // range reaches 1 met it): the ratio's limit as n tends to 1 stands in.
  const double cl = std::max(std::fabs(c), 1e-3);
  const double ratio = f0 > 0 ? f / f0 : (1 + (2 * cl * cl - 1) * (2 * cl * cl - 1)) / (2 * cl * cl * cl * cl);
  return static_cast<float>(ratio < 0.1 ? 0.1 : ratio);
}

double NiceScaleStep(int32_t& count, double length) {
  // A length that is not finite would never leave the scaling loops.
  if (!(length > 0) || !std::isfinite(length) || count <= 0) {
    count = 0;
    return 0;
  }
  // The product s * m stays length / count while s is brought into 1..10, so the step is a whole
  // number of halves of a power of ten. Length 100 with count 7 gives s = 2.857 and m = 5, hence a
  // step of 15 and a count of 7.
  double s = 2 * length / count, m = 0.5;
  while (s >= 10) s /= 10, m *= 10;
  while (s < 1) s *= 10, m /= 10;
  const double step = m * std::nearbyint(s);
  count = step != 0 ? static_cast<int32_t>(std::min(std::nearbyint(length / step + 0.5), 2147483647.0)) : 0;
  return step;
}

void FormatLength(int32_t width, bool inches, std::string& text, float length) {
  // Widening before taking the absolute value keeps the smallest 32-bit width from overflowing.
  const std::string pattern =
      "%" + std::to_string(std::llabs(static_cast<long long>(width))) + (inches ? "f inch." : "f mm.");
  text = Format(pattern, {inches ? length / 25.4 : static_cast<double>(length)});
}

bool IsKestrelTreeFile(const std::string& fileName) {
  if (ExtractFileExtUpper(fileName) != "QVM" || !FileExists(fileName)) return false;
  // A file shorter than the header is searched as far as it goes.
  std::ifstream in(fileName, std::ios::binary);
  char head[129];
  in.read(head, sizeof head);
  // Only the bytes actually read are searched, zero bytes included; a file that cannot be opened
  // yields none and the answer is false.
  return std::string_view(head, static_cast<size_t>(in.gcount())).find("Kestrel") != std::string_view::npos;
}
