#pragma once
// A paint target that records into an enhanced metafile: what computing code
// paints on a canvas (sketches, legends) goes into a file of the given size
// in logical units, one unit a pixel of the metafile's reference device.
// Pens, brushes, fonts and text colours are written only when they change.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/files/EnhancedMetafileWriter.h"
#include "platform/PaintTarget.h"

class TMetafilePaintTarget : public TPaintTarget {
 public:
  TMetafilePaintTarget(int32_t Width, int32_t Height);

  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  void SetPen(TColor Colour, int32_t Width) override;
  TColor PenColour() const override { return penColour_; }
  void SetBrush(TColor Colour) override;
  void ClearBrush() override;
  bool HasBrush() const override { return hasBrush_; }
  TColor BrushColour() const override { return brushColour_; }
  void Line(TPaintPoint A, TPaintPoint B) override;
  void Polyline(const std::vector<TPaintPoint>& Points) override;
  void Polygon(const std::vector<TPaintPoint>& Points) override;
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override;
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override;
  void TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t FontHeight, TColor Colour) override;

  // Ends the drawing: the metafile gets the size and the file's bytes. Raises
  // when the drawing was closed before.
  void Close(TEnhancedMetafile& Metafile);

 private:
  // The pen and brush chosen last reach the file before a figure uses them.
  void Commit();

  TEnhancedMetafileWriter writer_;
  int32_t width_;
  int32_t height_;
  TColor penColour_ = 0;
  int32_t penWidth_ = 1;
  TColor brushColour_ = 0xFFFFFF;
  bool hasBrush_ = false;
  // What the file has selected.
  bool penWritten_ = false;
  TColor filePen_ = 0;
  int32_t filePenWidth_ = 0;
  bool fileHasBrush_ = false;
  bool fileBrushKnown_ = false;
  TColor fileBrush_ = 0;
  int32_t fileFontHeight_ = 0;
  bool textColourWritten_ = false;
  TColor fileTextColour_ = 0;
};
