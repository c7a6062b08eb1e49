#pragma once
// The program's one picture type outside window code: a bitmap of 8, 16, 24
// or 32 bits per pixel, rows from the top, pixels packed as the bitmap file
// stores them (24 bits: blue, green, red). Loads Windows bitmaps (our own
// reader), PNG images (libpng) and JPEG pictures (libjpeg); writes bitmaps,
// JPEG and PNG files.
// A loaded PNG or JPEG keeps its pixels as a 24-bit bitmap and remembers what
// it was read from (a PNG also its bit depth, colour type and alpha), since
// some users accept only some kinds. Every size and offset read from a file
// is checked before it is used.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

WB_DECLARE_EXCEPTION(EPictureError, Exception);

// What a picture was read from; pictures made in code are bitmaps.
enum class TPictureFormat { Bitmap, PNG, JPEG };

class TPicture {
 public:
  TPicture() = default;
  // A white picture of Width x Height (at least 0) in BitCount 8, 16, 24 or
  // 32; an 8-bit picture gets a grey-ramp palette.
  TPicture(int32_t width, int32_t height, int32_t bitCount);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitCount() const { return bitCount_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  int32_t BytesPerPixel() const { return bitCount_ / 8; }
  int32_t RowBytes() const { return width_ * BytesPerPixel(); }
  // Row 0 is the top row.
  uint8_t* ScanLine(int32_t row) { return pixels_.data() + static_cast<size_t>(row) * RowBytes(); }
  const uint8_t* ScanLine(int32_t row) const { return pixels_.data() + static_cast<size_t>(row) * RowBytes(); }
  // The 256 palette entries of an 8-bit picture as $00RRGGBB.
  std::vector<uint32_t>& Palette() { return palette_; }
  const std::vector<uint32_t>& Palette() const { return palette_; }

  TPictureFormat Format() const { return format_; }
  // The bit depth per channel and the colour type (0 grey, 2 RGB, 3 palette,
  // 4 grey with alpha, 6 RGB with alpha) of the PNG file; 0 for other pictures.
  int32_t PngBitDepth() const { return pngBitDepth_; }
  int32_t PngColorType() const { return pngColorType_; }
  // One alpha byte a pixel, row 0 the top, for a PNG with an alpha channel
  // or a transparency chunk; null otherwise.
  bool HasAlphaChannel() const { return !alpha_.empty(); }
  const uint8_t* AlphaScanLine(int32_t row) const {
    return alpha_.empty() ? nullptr : alpha_.data() + static_cast<size_t>(row) * width_;
  }

  // A 24-bit picture from rows of red, green, blue bytes (row 0 the top).
  static TPicture FromRGB(int32_t width, int32_t height, const std::function<const uint8_t*(int32_t row)>& rowOf);
  // A bitmap (by its "BM" signature), a PNG or a JPEG picture; raises EPictureError
  // with the file name for anything else, a damaged file or a missing one.
  static TPicture LoadFromFile(const std::string& fileName);
  static TPicture LoadFromMemory(const std::vector<uint8_t>& data, const std::string& nameForMessages);
  // An uncompressed bitmap file of the picture's bit count.
  void SaveToFile(const std::string& fileName) const;
  std::vector<uint8_t> SaveToMemory() const;
  // A PNG file of 8 bits a channel: RGB, or RGBA when the picture has an
  // alpha channel. Raises EPictureError for an empty picture.
  std::vector<uint8_t> SaveToPNGMemory() const;
  // A 24-bit picture as a colour JPEG file of Quality (1 to 100); raises
  // EPictureError for another bit count and when the file cannot be written.
  void SaveToJPEGFile(const std::string& fileName, int32_t quality) const;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bitCount_ = 24;
  std::vector<uint8_t> pixels_;
  std::vector<uint32_t> palette_;
  TPictureFormat format_ = TPictureFormat::Bitmap;
  int32_t pngBitDepth_ = 0;
  int32_t pngColorType_ = 0;
  std::vector<uint8_t> alpha_;

  friend TPicture ReadPngPicture(const std::vector<uint8_t>& data, const std::string& name);
  friend TPicture ReadJpegPicture(const std::vector<uint8_t>& data, const std::string& name);
};
