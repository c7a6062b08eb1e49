// The hearing-shell skin's glyphs: 45 of 30 x 30 pixels and the window icon,
// every image a button names drawn and told apart from the others, and a
// sheet of them saved with the test output.

#include "hearing/shell/qt/EKSkinModellingIconModuleUnit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <set>

#include "support/QtTestApp.h"
#include "support/TestPaths.h"

namespace {

QImage Glyph(const TImageList& list, int index) {
  QImage image(list.Width(), list.Height(), QImage::Format_RGB32);
  ImageListBitmap(list, index, image);
  return image;
}

int InkedPixels(const QImage& image) {
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += image.pixel(x, y) != qRgb(255, 255, 255);
  return inked;
}

// The image indexes the skin's buttons show.
const std::set<int> kButtonImages = {1,  2,  4,  5,  7,  8,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                     24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 38, 39, 40, 41, 42, 43, 44};

}  // namespace

TEST(IconModule, HoldsTheButtonGlyphsAndTheWindowIcon) {
  QtTestApp();
  TEKSkinModellingIconModule module;
  ASSERT_EQ(module.ImageList1.Count(), 45);
  EXPECT_EQ(module.ImageList1.Width(), 30);
  EXPECT_EQ(module.ImageList1.Height(), 30);
  ASSERT_EQ(module.ImageList_ApplicationIcon.Count(), 1);
  EXPECT_EQ(module.ImageList_ApplicationIcon.Width(), 16);
  EXPECT_GT(InkedPixels(Glyph(module.ImageList_ApplicationIcon, 0)), 40);

  QImage sheet(9 * 34, 5 * 34, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (int i = 0; i < 45; ++i) {
    const QImage glyph = Glyph(module.ImageList1, i);
    painter.drawImage((i % 9) * 34 + 2, (i / 9) * 34 + 2, glyph);
    if (!kButtonImages.count(i)) continue;
    EXPECT_GT(InkedPixels(glyph), 60) << "image " << i << " is drawn";
    for (int j = 0; j < i; ++j) {
      if (kButtonImages.count(j)) {
        EXPECT_NE(glyph, Glyph(module.ImageList1, j)) << "images " << j << " and " << i << " differ";
      }
    }
  }
  painter.end();
  QDir().mkpath(testsupport::TestOutputDir());
  sheet.scaled(sheet.size() * 2).save(QString(testsupport::TestOutputDir()) + "/hearing-shell-icons.png");
}
