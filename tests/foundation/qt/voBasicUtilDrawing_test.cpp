#include "foundation/util/qt/voBasicUtilDrawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "support/QtTestApp.h"

namespace {

TEST(BasicUtilDrawing, GradientRunsFromTheFirstCornerToTheSecond) {
  QImage image(12, 6, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    EXPECT_EQ(GradientFillRect(&painter, 1, 1, 11, 5, RGBColor(255, 0, 0), RGBColor(0, 0, 255), false), 1);
  }
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));   // outside untouched
  EXPECT_EQ(image.pixelColor(11, 5), QColor(Qt::white));  // right and bottom edges excluded
  EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(10, 4), QColor(0, 0, 255));
  for (int x = 2; x <= 10; ++x) {
    EXPECT_LT(image.pixelColor(x, 2).red(), image.pixelColor(x - 1, 2).red());
    EXPECT_EQ(image.pixelColor(x, 1), image.pixelColor(x, 4));  // horizontal: columns are uniform
  }
  {
    QPainter painter(&image);
    GradientFillRectR(&painter, QRect(0, 0, 12, 6), RGBColor(0, 0, 0), RGBColor(250, 250, 250), /*vertical=*/true);
  }
  EXPECT_EQ(image.pixelColor(5, 0), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(250, 250, 250));
  EXPECT_EQ(image.pixelColor(0, 3), image.pixelColor(11, 3));
  EXPECT_EQ(GradientFillRect(nullptr, 0, 0, 5, 5, 0, 0, false), 0);
}

TEST(BasicUtilDrawing, MeasuredTextWrapsWithinTheWidth) {
  QtTestApp();
  QRect one, wrapped, bold, wide;
  MeasureTextRect("word", 10, 0, 1, /*rightToLeft=*/false, "Sans", 400, one);
  EXPECT_GT(one.width(), 0);
  EXPECT_GT(one.height(), 0);
  std::string many = "word word word word word word word word word word word word";
  MeasureTextRect(many, 10, 0, 1, /*rightToLeft=*/false, "Sans", 120, wrapped);
  EXPECT_LE(wrapped.width(), 120);
  EXPECT_GE(wrapped.height(), 3 * one.height());
  MeasureTextRect(many, 10, fsBold, 1, /*rightToLeft=*/false, "Sans", 0, wide);  // half the screen
  EXPECT_GT(wide.width(), 120);
  MeasureTextRect("a\nb", 10, 0, 1, /*rightToLeft=*/false, "Sans", 400, bold);
  EXPECT_GE(bold.height(), 2 * one.height() - 2);
}

}  // namespace
