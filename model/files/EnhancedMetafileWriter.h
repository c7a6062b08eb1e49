#pragma once
// A writer of the enhanced-metafile records the spline export draws with: the
// header, mapping-mode and state records, a stock brush, one solid pen,
// polylines and polygons in 32-bit logical coordinates, and the end record.
// The file is made for a fixed reference device whose pixel and millimetre
// sizes stand in the header.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/PaintTarget.h"

class TEnhancedMetafileWriter {
 public:
  // The reference device: 1600 x 1200 pixels on 400 x 300 mm.
  static constexpr int32_t kHorzRes = 1600;
  static constexpr int32_t kVertRes = 1200;
  static constexpr int32_t kHorzSize = 400;
  static constexpr int32_t kVertSize = 300;

  // Frame in hundredths of a millimetre: (0, 0) to (Width, Height).
  TEnhancedMetafileWriter(int32_t FrameWidth, int32_t FrameHeight);

  void SetMapModeAnisotropic();
  void SetWindowOrg(int32_t X, int32_t Y);
  void SetWindowExt(int32_t X, int32_t Y);
  void SetViewportExt(int32_t X, int32_t Y);
  void SetPolyFillModeWinding();
  void SetBkModeTransparent();
  void SetBkColor(TColor Colour);
  void SelectNullBrush();
  // Creates and selects a solid pen (handle 1).
  void SelectSolidPen(TColor Colour, int32_t Width);
  void Polyline(const std::vector<TPaintPoint>& Points);
  void Polygon(const std::vector<TPaintPoint>& Points);
  // Ends the record stream and answers the file's bytes.
  std::vector<uint8_t> Finish();

 private:
  void Record(uint32_t Type, const std::vector<uint32_t>& Params);
  void Poly(uint32_t Type, const std::vector<TPaintPoint>& Points);

  std::vector<uint8_t> bytes_;
  uint32_t records_ = 0;
  uint16_t handles_ = 1;
  int32_t frameWidth_;
  int32_t frameHeight_;
  bool finished_ = false;
};
