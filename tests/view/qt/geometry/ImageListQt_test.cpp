// Copies of image-list pictures into bitmaps of other sizes.

#include "view/qt/ImageListQt.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace {

TEST(ImageListQt, CopiesAPictureOnWhite) {
  TImageList list(4, 3);
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage big(8, 6, QImage::Format_ARGB32);
  big.fill(Qt::transparent);
  big.setPixelColor(0, 0, Qt::blue);
  EXPECT_EQ(list.Add(red), 0);
  EXPECT_EQ(list.Add(big), 1);
  EXPECT_EQ(list.Count(), 2);

  // A larger bitmap: the picture at the top left, white around it.
  QImage glyph(6, 5, QImage::Format_RGB32);
  glyph.fill(Qt::black);
  ImageListBitmap(list, 0, glyph);
  EXPECT_EQ(glyph.size(), QSize(6, 5));
  EXPECT_EQ(glyph.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(glyph.pixelColor(3, 2), QColor(Qt::red));
  EXPECT_EQ(glyph.pixelColor(4, 2), QColor(Qt::white));
  EXPECT_EQ(glyph.pixelColor(0, 3), QColor(Qt::white));

  // A smaller one keeps its size and takes the picture's corner; the
  // see-through pixels show white.
  QImage small(2, 2, QImage::Format_RGB32);
  ImageListBitmap(list, 1, small);
  EXPECT_EQ(small.size(), QSize(2, 2));
  EXPECT_EQ(small.pixelColor(1, 1), QColor(Qt::white));
  EXPECT_EQ(small.pixelColor(0, 0).blue(), 255);

  // An index outside the list gives a white bitmap.
  ImageListBitmap(list, 5, small);
  EXPECT_EQ(small.pixelColor(0, 0), QColor(Qt::white));
}

}  // namespace
