#pragma once
// A writer of the enhanced-metafile records that the exports draw with: the
// header, mapping-mode and state records, solid pens and brushes, a font of
// a given height, lines, polylines, polygons, rectangles, ellipses and
// Unicode text in 32-bit logical coordinates, and the end record. The file
// is made for a fixed reference device whose pixel and millimetre sizes
// stand in the header. Pen, brush and font each keep one handle slot: a new
// one replaces the one before, so the handle table stays small however
// often the colours change.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/PaintTarget.h"

// An enhanced metafile held in memory: its size in logical units (pixels of
// the reference device) and the file's bytes, which the caller saves or
// copies.
struct TEnhancedMetafile {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Bytes;
};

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
  // Creates and selects a solid pen in the pen's slot.
  void SelectSolidPen(TColor Colour, int32_t Width);
  // Creates and selects a solid brush in the brush's slot.
  void SelectSolidBrush(TColor Colour);
  // Creates and selects a font whose character cell is Height units high.
  void SelectFont(int32_t Height, const std::string& FaceName);
  void SetTextColor(TColor Colour);
  // Text is placed by the top-left corner of its cell.
  void SetTextAlignTopLeft();
  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  void Polyline(const std::vector<TPaintPoint>& Points);
  void Polygon(const std::vector<TPaintPoint>& Points);
  // The box from (Left, Top) to (Right, Bottom), the far corner outside it.
  void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // UTF-8 text at (X, Y); AdvanceEach is the spacing of the characters
  // that the record carries (readers without the font use it).
  void TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t AdvanceEach);
  // Ends the record stream and answers the file's bytes.
  std::vector<uint8_t> Finish();

 private:
  void Record(uint32_t Type, const std::vector<uint32_t>& Params);
  void Poly(uint32_t Type, const std::vector<TPaintPoint>& Points);
  void Box(uint32_t Type, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // The handle of a slot, the object there before deleted (after the stock
  // object Stock is selected in its place).
  uint32_t Renew(uint32_t& Slot, uint32_t Stock);

  std::vector<uint8_t> bytes_;
  uint32_t records_ = 0;
  uint16_t handles_ = 1;
  uint32_t pen_ = 0;
  uint32_t brush_ = 0;
  uint32_t font_ = 0;
  int32_t frameWidth_;
  int32_t frameHeight_;
  bool finished_ = false;
};
