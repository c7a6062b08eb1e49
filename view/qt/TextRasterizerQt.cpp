#include "view/qt/TextRasterizerQt.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QString>
#include <algorithm>

#include "geometry/RGBAImageUnit.h"

namespace {

// Line breaks in any of the forms the texts carry (LF CR between the lines
// of a text block, CR LF from files) become one break each.
QString NormalisedBreaks(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

TPicture Rasterize(const TTextRenderRequest& request) {
  QFont font(QString::fromStdString(request.FontName));
  font.setPointSize(std::max(request.Size, 1));
  font.setBold((request.Style & tsBold) != 0);
  font.setItalic((request.Style & tsItalic) != 0);
  font.setUnderline((request.Style & tsUnderline) != 0);
  font.setStrikeOut((request.Style & tsStrikeOut) != 0);
  // White is the transparent key: smoothed edges would leave a light fringe.
  font.setStyleStrategy(QFont::NoAntialias);
  int32_t maxWidth = request.MaxWidth;
  if (maxWidth <= 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    maxWidth = screen != nullptr ? screen->size().width() / 2 : 640;
  }
  const QString text = NormalisedBreaks(request.Text);
  const int flags =
      Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignTop | (request.RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  QImage probe(1, 1, QImage::Format_RGB888);
  QRect bounds;
  {
    QPainter painter(&probe);
    painter.setFont(font);
    bounds = painter.boundingRect(QRect(0, 0, maxWidth, 0), flags, text);
  }
  const int w = std::min(bounds.width(), maxWidth), h = bounds.height();
  if (text.isEmpty() || w <= 0 || h <= 0) return TPicture();
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setLayoutDirection(request.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    painter.setPen(QColor(ColorRed(request.Colour), ColorGreen(request.Colour), (request.Colour >> 16) & 0xFF));
    painter.drawText(QRect(0, 0, w, h), flags, text);
  }
  return TPicture::FromRGB(w, h, [&](int32_t row) { return image.constScanLine(row); });
}

}  // namespace

void InstallQtTextRasterizer() { SetTextRasterizer(Rasterize); }
