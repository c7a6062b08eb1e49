/*
 * Carries out the paint calls of computing code on a QPainter. Pen and brush go to the painter at
 * once and their colours are also kept here, so that the getters can answer without asking Qt. The
 * figures then use whatever the painter holds, while text brings its own colour and font and puts
 * the old ones back.
 */
#include "view/qt/QPainterPaintTarget.h"

#include <QFont>
#include <QPen>
#include <QPolygon>
#include <algorithm>

namespace {

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

QPolygon ToPolygon(const std::vector<TPaintPoint>& Points) {
  QPolygon p;
  p.reserve(static_cast<int>(Points.size()));
  for (const TPaintPoint& x : Points) p.append(QPoint(x.X, x.Y));
  return p;
}

}  // namespace

TQPainterPaintTarget::TQPainterPaintTarget(QPainter& Painter, int32_t Width, int32_t Height)
    : painter_(Painter), width_(Width), height_(Height) {
  // Both calls write to the painter too, so that it starts in step with the fields: pen colour 0,
  // one pixel wide, and no fill.
  SetPen(0, 1);
  ClearBrush();
}

void TQPainterPaintTarget::SetPen(TColor Colour, int32_t Width) {
  penColour_ = Colour;
  QPen pen(ToQColor(Colour));
  pen.setWidth(Width);
  painter_.setPen(pen);
}

void TQPainterPaintTarget::SetBrush(TColor Colour) {
  brushColour_ = Colour;
  hasBrush_ = true;
  painter_.setBrush(ToQColor(Colour));
}

void TQPainterPaintTarget::ClearBrush() {
  // The last brush colour stays readable; only HasBrush tells whether it fills.
  hasBrush_ = false;
  painter_.setBrush(Qt::NoBrush);
}

void TQPainterPaintTarget::Line(TPaintPoint A, TPaintPoint B) { painter_.drawLine(A.X, A.Y, B.X, B.Y); }

void TQPainterPaintTarget::Polyline(const std::vector<TPaintPoint>& Points) {
  if (!Points.empty()) painter_.drawPolyline(ToPolygon(Points));
}

void TQPainterPaintTarget::Polygon(const std::vector<TPaintPoint>& Points) {
  if (!Points.empty()) painter_.drawPolygon(ToPolygon(Points), Qt::WindingFill);
}

void TQPainterPaintTarget::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // X2 and Y2 are exclusive, while QRect counts both its corners: X1 = 0 and X2 = 10 become
  // columns 0 to 9, a width of 10.
  painter_.drawEllipse(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)).normalized());
}

void TQPainterPaintTarget::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  painter_.drawRect(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)).normalized());
}

void TQPainterPaintTarget::TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t FontHeight, TColor Colour) {
  if (Text.empty() || FontHeight <= 0) return;
  painter_.save();
  QFont font = painter_.font();
  font.setPixelSize(FontHeight);
  painter_.setFont(font);
  painter_.setPen(ToQColor(Colour));
  // The rectangle only places the text and may be overrun; its width stays at least 1 when X lies
  // beyond the right edge.
  painter_.drawText(QRect(X, Y, std::max(1, width_ - X), FontHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                    QString::fromStdString(Text));
  painter_.restore();
}
