#pragma once
// The program's one picture type outside window code: a bitmap of 8, 16, 24
// or 32 bits per pixel, rows from the top, pixels packed as the bitmap file
// stores them (24 bits: blue, green, red). Loads Windows bitmaps (our own
// reader) and JPEG pictures (libjpeg); writes bitmaps. Every size and offset
// read from a file is checked before it is used.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

WB_DECLARE_EXCEPTION(EPictureError, Exception);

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

  // A 24-bit picture from rows of red, green, blue bytes (row 0 the top).
  static TPicture FromRGB(int32_t width, int32_t height, const std::function<const uint8_t*(int32_t row)>& rowOf);
  // A bitmap (by its "BM" signature) or a JPEG picture; raises EPictureError
  // with the file name for anything else, a damaged file or a missing one.
  static TPicture LoadFromFile(const std::string& fileName);
  static TPicture LoadFromMemory(const std::vector<uint8_t>& data, const std::string& nameForMessages);
  // An uncompressed bitmap file of the picture's bit count.
  void SaveToFile(const std::string& fileName) const;
  std::vector<uint8_t> SaveToMemory() const;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bitCount_ = 24;
  std::vector<uint8_t> pixels_;
  std::vector<uint32_t> palette_;
};
