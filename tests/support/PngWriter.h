#pragma once
// PNG files written with libpng for tests of the picture readers: any bit
// depth and colour type, rows given as the file stores them.

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace test_png {

struct TPalette {
  std::vector<png_color> colours;
};

// Rows: Height rows of packed samples (big-endian for 16 bits).
inline std::vector<uint8_t> Write(int32_t width, int32_t height, int32_t bitDepth, int32_t colorType,
                                  const std::vector<std::vector<uint8_t>>& rows, const TPalette& palette = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the test picture");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      [](png_structp) {});  // not libpng's default, which takes the output for a FILE
  png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.colours.empty())
    png_set_PLTE(png, info, palette.colours.data(), static_cast<int>(palette.colours.size()));
  png_write_info(png, info);
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The file with its header claiming another size (checksum mended).
inline std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    file[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    file[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t k = 12; k < 29; ++k) {  // chunk type and the 13 header bytes
    crc ^= file[k];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return file;
}

}  // namespace test_png
