#pragma once
// A paint target that records what is drawn on it, for tests of canvas
// painting without a window.

#include <string>
#include <vector>

#include "platform/PaintTarget.h"

struct TPaintCall {
  std::string Kind;  // "line", "polyline", "polygon", "ellipse", "rectangle", "text"
  std::vector<TPaintPoint> Points;
  TColor Pen = 0;
  int32_t PenWidth = 0;
  bool Filled = false;
  TColor Brush = 0;
  std::string Text;
  int32_t FontHeight = 0;
  TColor TextColour = 0;
};

class TRecordingPaintTarget : public TPaintTarget {
 public:
  TRecordingPaintTarget(int32_t W, int32_t H) : w_(W), h_(H) {}
  int32_t Width() const override { return w_; }
  int32_t Height() const override { return h_; }
  void SetPen(TColor Colour, int32_t Width) override {
    pen_ = Colour;
    penWidth_ = Width;
  }
  TColor PenColour() const override { return pen_; }
  void SetBrush(TColor Colour) override {
    brush_ = Colour;
    hasBrush_ = true;
  }
  void ClearBrush() override { hasBrush_ = false; }
  bool HasBrush() const override { return hasBrush_; }
  TColor BrushColour() const override { return brush_; }
  void Line(TPaintPoint A, TPaintPoint B) override { Add("line", {A, B}); }
  void Polyline(const std::vector<TPaintPoint>& Points) override { Add("polyline", Points); }
  void Polygon(const std::vector<TPaintPoint>& Points) override { Add("polygon", Points); }
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override { Add("ellipse", {{X1, Y1}, {X2, Y2}}); }
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override { Add("rectangle", {{X1, Y1}, {X2, Y2}}); }
  void TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t FontHeight, TColor Colour) override {
    Add("text", {{X, Y}});
    Calls.back().Text = Text;
    Calls.back().FontHeight = FontHeight;
    Calls.back().TextColour = Colour;
  }

  std::vector<TPaintCall> Calls;

 private:
  void Add(const char* kind, std::vector<TPaintPoint> points) {
    Calls.push_back({kind, std::move(points), pen_, penWidth_, hasBrush_, brush_, {}, 0, 0});
  }
  int32_t w_, h_;
  TColor pen_ = 0;
  int32_t penWidth_ = 1;
  TColor brush_ = 0xFFFFFF;
  bool hasBrush_ = false;
};
