// Enhanced-metafile records, little-endian, each a type, a size and its
// parameters.

#include "model/files/EnhancedMetafileWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Exceptions.h"

namespace {

enum : uint32_t {
  kEmrHeader = 1,
  kEmrPolygon = 3,
  kEmrPolyline = 4,
  kEmrSetWindowExtEx = 9,
  kEmrSetWindowOrgEx = 10,
  kEmrSetViewportExtEx = 11,
  kEmrEof = 14,
  kEmrSetMapMode = 17,
  kEmrSetBkMode = 18,
  kEmrSetPolyFillMode = 19,
  kEmrSetBkColor = 25,
  kEmrSelectObject = 37,
  kEmrCreatePen = 38,
};
constexpr uint32_t kHeaderSize = 108;
constexpr uint32_t kNullBrush = 0x80000005;

void Put(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutAt(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t ColorRef(TColor c) { return static_cast<uint32_t>(c) & 0xFFFFFF; }

}  // namespace

TEnhancedMetafileWriter::TEnhancedMetafileWriter(int32_t FrameWidth, int32_t FrameHeight)
    : frameWidth_(FrameWidth), frameHeight_(FrameHeight) {
  bytes_.resize(kHeaderSize, 0);
  ++records_;
}

void TEnhancedMetafileWriter::Record(uint32_t Type, const std::vector<uint32_t>& Params) {
  Put(bytes_, Type);
  Put(bytes_, static_cast<uint32_t>(8 + 4 * Params.size()));
  for (uint32_t p : Params) Put(bytes_, p);
  ++records_;
}

void TEnhancedMetafileWriter::SetMapModeAnisotropic() { Record(kEmrSetMapMode, {8}); }
void TEnhancedMetafileWriter::SetWindowOrg(int32_t X, int32_t Y) {
  Record(kEmrSetWindowOrgEx, {static_cast<uint32_t>(X), static_cast<uint32_t>(Y)});
}
void TEnhancedMetafileWriter::SetWindowExt(int32_t X, int32_t Y) {
  Record(kEmrSetWindowExtEx, {static_cast<uint32_t>(X), static_cast<uint32_t>(Y)});
}
void TEnhancedMetafileWriter::SetViewportExt(int32_t X, int32_t Y) {
  Record(kEmrSetViewportExtEx, {static_cast<uint32_t>(X), static_cast<uint32_t>(Y)});
}
void TEnhancedMetafileWriter::SetPolyFillModeWinding() { Record(kEmrSetPolyFillMode, {2}); }
void TEnhancedMetafileWriter::SetBkModeTransparent() { Record(kEmrSetBkMode, {1}); }
void TEnhancedMetafileWriter::SetBkColor(TColor Colour) { Record(kEmrSetBkColor, {ColorRef(Colour)}); }
void TEnhancedMetafileWriter::SelectNullBrush() { Record(kEmrSelectObject, {kNullBrush}); }

void TEnhancedMetafileWriter::SelectSolidPen(TColor Colour, int32_t Width) {
  const uint32_t handle = handles_++;
  Record(kEmrCreatePen, {handle, 0, static_cast<uint32_t>(Width), 0, ColorRef(Colour)});
  Record(kEmrSelectObject, {handle});
}

void TEnhancedMetafileWriter::Poly(uint32_t Type, const std::vector<TPaintPoint>& Points) {
  if (Points.empty()) return;
  int32_t minX = Points[0].X, maxX = Points[0].X, minY = Points[0].Y, maxY = Points[0].Y;
  for (const TPaintPoint& p : Points) {
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  std::vector<uint32_t> params = {static_cast<uint32_t>(minX), static_cast<uint32_t>(minY), static_cast<uint32_t>(maxX),
                                  static_cast<uint32_t>(maxY), static_cast<uint32_t>(Points.size())};
  for (const TPaintPoint& p : Points) {
    params.push_back(static_cast<uint32_t>(p.X));
    params.push_back(static_cast<uint32_t>(p.Y));
  }
  Record(Type, params);
}

void TEnhancedMetafileWriter::Polyline(const std::vector<TPaintPoint>& Points) { Poly(kEmrPolyline, Points); }
void TEnhancedMetafileWriter::Polygon(const std::vector<TPaintPoint>& Points) { Poly(kEmrPolygon, Points); }

std::vector<uint8_t> TEnhancedMetafileWriter::Finish() {
  if (finished_) throw Exception("The metafile is already finished");
  finished_ = true;
  Record(kEmrEof, {0, 16, 20});
  // Device bounds in reference pixels, the frame, signature and version,
  // sizes and counts, no description or palette, the reference device.
  auto px = [](int64_t hundredths, int32_t res, int32_t size) {
    return static_cast<uint32_t>((hundredths * res + 50 * size) / (100 * size));
  };
  std::vector<uint8_t>& b = bytes_;
  PutAt(b, 0, kEmrHeader);
  PutAt(b, 4, kHeaderSize);
  PutAt(b, 8, 0);
  PutAt(b, 12, 0);
  PutAt(b, 16, px(frameWidth_, kHorzRes, kHorzSize));
  PutAt(b, 20, px(frameHeight_, kVertRes, kVertSize));
  PutAt(b, 24, 0);
  PutAt(b, 28, 0);
  PutAt(b, 32, static_cast<uint32_t>(frameWidth_));
  PutAt(b, 36, static_cast<uint32_t>(frameHeight_));
  PutAt(b, 40, 0x464D4520);
  PutAt(b, 44, 0x10000);
  PutAt(b, 48, static_cast<uint32_t>(b.size()));
  PutAt(b, 52, records_);
  PutAt(b, 56, handles_);  // 16-bit count, then a reserved 16-bit zero
  PutAt(b, 60, 0);
  PutAt(b, 64, 0);
  PutAt(b, 68, 0);
  PutAt(b, 72, kHorzRes);
  PutAt(b, 76, kVertRes);
  PutAt(b, 80, kHorzSize);
  PutAt(b, 84, kVertSize);
  PutAt(b, 88, 0);
  PutAt(b, 92, 0);
  PutAt(b, 96, 0);
  PutAt(b, 100, kHorzSize * 1000);
  PutAt(b, 104, kVertSize * 1000);
  return std::move(bytes_);
}
