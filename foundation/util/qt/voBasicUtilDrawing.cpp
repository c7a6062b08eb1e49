/*
 * Converts between TColor and QColor, paints linear gradients and measures wrapped text with Qt.
 * Both gradient functions end in the same loop, which fills one-pixel lines with colours from
 * Between. Right and bottom edges are exclusive there, so width is x2 - x1.
 */
#include "foundation/util/qt/voBasicUtilDrawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/Rounding.h"

QColor ColorToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

TColor QColorToColor(const QColor& color) { return RGBColor(color.red(), color.green(), color.blue()); }

namespace {

// The colour at step I of N from A to B, each channel rounded halves to even.
QColor Between(TColor a, TColor b, int32_t i, int32_t n) {
  // A single line gets the start colour; this also keeps the division by n - 1 away from zero.
  if (n <= 1) return ColorToQColor(a);
  // Dividing by n - 1 makes the last step exactly B. From 0 to 255 in three steps the middle is
  // 127.5, rounded to 128.
  double t = static_cast<double>(i) / (n - 1);
  auto mix = [t](int32_t x, int32_t y) { return static_cast<int>(RoundHalfEven(x + (y - x) * t)); };
  return QColor(mix(ColorRed(a), ColorRed(b)), mix(ColorGreen(a), ColorGreen(b)), mix(ColorBlue(a), ColorBlue(b)));
}

}  // namespace

int32_t GradientFillRect(QPainter* dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor colorStart,
                         TColor colorEnd, bool vertical) {
  if (!dc) return 0;
  int32_t width = x2 - x1, height = y2 - y1;
  // An empty area counts as success; only a missing painter returns 0.
  if (width <= 0 || height <= 0) return 1;
  // Line by line, so the colours are exact and the same on every platform.
  int32_t steps = vertical ? height : width;
  for (int32_t i = 0; i < steps; ++i) {
    QRect line = vertical ? QRect(x1, y1 + i, width, 1) : QRect(x1 + i, y1, 1, height);
    dc->fillRect(line, Between(colorStart, colorEnd, i, steps));
  }
  return 1;
}

int32_t GradientFillRectR(QPainter* dc, const QRect& rect, TColor colorStart, TColor colorEnd, bool vertical) {
  // QRect::right() is left + width - 1, so the exclusive edges are built from the size; right()
  // and bottom() would lose the last column and row.
  return GradientFillRect(dc, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(),
                          colorStart, colorEnd, vertical);
}

void MeasureTextRect(const std::string& text, int32_t fontSize, int32_t fontStyle, int32_t /*charset*/,
                     bool /*rightToLeft*/, const std::string& fontName, int32_t maxWidth, QRect& rect) {
  QFont font(QString::fromStdString(fontName), fontSize > 0 ? fontSize : 8);
  font.setBold((fontStyle & fsBold) != 0);
  font.setItalic((fontStyle & fsItalic) != 0);
  font.setUnderline((fontStyle & fsUnderline) != 0);
  font.setStrikeOut((fontStyle & fsStrikeOut) != 0);
  if (maxWidth < 1) {
    QScreen* screen = QGuiApplication::primaryScreen();
    maxWidth = screen ? screen->geometry().width() / 2 : 512;
  }
  QFontMetrics metrics(font);
  // The zero height does not limit the text; lines wrap at maxWidth and the bounds grow downwards.
  QRect bounds = metrics.boundingRect(QRect(0, 0, maxWidth, 0), Qt::TextWordWrap | Qt::TextExpandTabs,
                                      QString::fromStdString(text));
  // Only the size is kept; the result starts at 0, 0 whatever Rect held before.
  rect = QRect(0, 0, bounds.width(), bounds.height());
}
