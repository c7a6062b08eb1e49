// Drawing a labelled measurement line with QPainter.

#include "view/qt/DimensionLineQt.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QString>

#include "geometry/ScanPointHelpersUnit.h"

namespace {

// The lowest byte is red, so 0x00004F becomes (79, 0, 0); the top byte is ignored.
QColor ColourOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

void DrawDimensionLine(const TVector3f& A, const TVector3f& B, const std::string& Text, int32_t PenColour,
                       int32_t FontColour, int32_t PenWidth, QPainter& Canvas, float Scale, const TVector2f& Origin,
                       int32_t Mode) {
  const QString text = QString::fromStdString(Text);
  // The metrics come from the font set on the canvas, so the caller chooses the font before the
  // call.
  const QFontMetrics metrics = Canvas.fontMetrics();
  const int32_t h = metrics.height();
  const int32_t w = metrics.horizontalAdvance(text);
  Canvas.save();
  Canvas.setBackgroundMode(Qt::TransparentMode);
  Canvas.setBrush(Qt::NoBrush);
  int32_t x, y;
  DimensionTextPosition(A, B, Scale, Origin, Mode, w, h, x, y);
  // The position is the text's top left corner.
  Canvas.setPen(ColourOf(FontColour));
  // Qt places text by its baseline, hence the added ascent: a top at 100 with an ascent of 12
  // draws at 112.
  Canvas.drawText(x, y + metrics.ascent(), text);
  Canvas.setPen(QPen(ColourOf(PenColour), PenWidth));
  int32_t ax, ay, bx, by;
  DimensionScreenPoint(A, Scale, Origin, ax, ay);
  DimensionScreenPoint(B, Scale, Origin, bx, by);
  // Drawn after the text, so the line lies on top wherever the two cross.
  Canvas.drawLine(ax, ay, bx, by);
  // Gives the caller back the pen, brush and background mode changed above.
  Canvas.restore();
}
