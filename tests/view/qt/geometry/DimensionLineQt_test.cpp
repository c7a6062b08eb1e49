// A labelled measurement line drawn on a picture.

#include "view/qt/DimensionLineQt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "geometry/ScanPointHelpersUnit.h"
#include "support/QtTestApp.h"

namespace {

// The box round the pixels of the colour.
QRect InkOf(const QImage& image, QRgb colour) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

TEST(DrawDimensionLine, DrawsTheLineAndTheLabelWhereTheModeSays) {
  QtTestApp();
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  // The canvas is shifted so that the screen's negative y lies in view.
  painter.translate(0, 200);
  const TVector3f a{10, 20, 0}, b{90, 20, 0};
  // Red pen (0x0000FF: red in the lowest byte), blue text.
  DrawDimensionLine(a, b, "12.5 mm", 0x0000FF, 0xFF0000, 3, painter, 2, {0, 0}, 0);
  const QFontMetrics metrics = painter.fontMetrics();
  painter.end();

  const QRect line = InkOf(image, qRgb(255, 0, 0));
  ASSERT_FALSE(line.isEmpty());
  EXPECT_NEAR(line.left(), 20, 2);
  EXPECT_NEAR(line.right(), 180, 2);
  EXPECT_NEAR(line.center().y(), 200 - 40, 2);
  EXPECT_LE(line.height(), 4);

  const QRect text = InkOf(image, qRgb(0, 0, 255));
  ASSERT_FALSE(text.isEmpty());
  int32_t x, y;
  DimensionTextPosition(a, b, 2, {0, 0}, 0, metrics.horizontalAdvance("12.5 mm"), metrics.height(), x, y);
  // The label's ink lies in the text box that starts at the position.
  EXPECT_GE(text.left(), x - 1);
  EXPECT_LE(text.right(), x + metrics.horizontalAdvance("12.5 mm") + 1);
  EXPECT_GE(text.top(), 200 + y - 1);
  EXPECT_LE(text.bottom(), 200 + y + metrics.height() + 1);
}
