#pragma once
// The paint target of computing code over a QPainter: pens and brushes in
// the system's colours, figures in integer pixels.

#include <QPainter>

#include "platform/PaintTarget.h"

class TQPainterPaintTarget : public TPaintTarget {
 public:
  // The painter must be active on a device of the given size.
  TQPainterPaintTarget(QPainter& Painter, int32_t Width, int32_t Height);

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

 private:
  QPainter& painter_;
  int32_t width_;
  int32_t height_;
  TColor penColour_ = 0;
  TColor brushColour_ = 0xFFFFFF;
  bool hasBrush_ = false;
};
