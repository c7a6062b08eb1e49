#pragma once
// A 2-D drawing surface in integer pixels, as computing code paints on a
// form's canvas without knowing the window library: a pen (colour, width), a
// brush (a fill colour or none) and the figures drawn with them. The window
// side implements it over its painter.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Color.h"

struct TPaintPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPaintPoint&, const TPaintPoint&) = default;
};

class TPaintTarget {
 public:
  virtual ~TPaintTarget() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetPen(TColor Colour, int32_t Width) = 0;
  virtual TColor PenColour() const = 0;
  // Figures are filled while a brush is set; ClearBrush draws outlines only.
  virtual void SetBrush(TColor Colour) = 0;
  virtual void ClearBrush() = 0;
  virtual bool HasBrush() const = 0;
  virtual TColor BrushColour() const = 0;
  virtual void Line(TPaintPoint A, TPaintPoint B) = 0;
  virtual void Polyline(const std::vector<TPaintPoint>& Points) = 0;
  virtual void Polygon(const std::vector<TPaintPoint>& Points) = 0;
  // The ellipse inside the box with corners (X1, Y1) and (X2, Y2).
  virtual void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) = 0;
  // The box with corners (X1, Y1) and (X2, Y2), the far corner outside it as
  // on a GDI canvas: outlined with the pen, filled while a brush is set.
  virtual void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) = 0;
  // UTF-8 text whose cell's top-left corner is (X, Y), in a font whose
  // character cell is FontHeight units high; no background.
  virtual void TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t FontHeight, TColor Colour) = 0;
};
