// Sampling the picture of an image control, and form frame sizes.

#include "view/qt/ImageHelpersQt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "support/QtTestApp.h"

namespace {

TEST(SampleImageBilinearBytes, SamplesTheShownPicture) {
  QtTestApp();
  QImage picture(3, 3, QImage::Format_RGB32);
  picture.fill(qRgb(30, 40, 50));
  // Only the left column differs from the fill, so a sample between columns 0 and 1 has to blend
  // two colours.
  for (int y = 0; y < 3; ++y) picture.setPixel(0, y, qRgb(10, 20, 30));
  QLabel image;
  // Starting from ones shows that the call itself writes the zeros.
  std::array<uint8_t, 3> bytes{1, 1, 1};
  SampleImageBilinearBytes(image, bytes, 0, 0);
  EXPECT_EQ(bytes, (std::array<uint8_t, 3>{0, 0, 0}));  // no picture
  image.setPixmap(QPixmap::fromImage(picture));
  // Halfway between columns 0 and 1 red is (10 + 30) / 2 = 20, green 30 and blue 40, stored blue
  // first.
  SampleImageBilinearBytes(image, bytes, 0.5f, 0.5f);
  EXPECT_EQ(bytes, (std::array<uint8_t, 3>{40, 30, 20}));  // blue, green, red
}

TEST(FormFrame, OuterSizeLessClientSize) {
  QtTestApp();
  QWidget form;
  form.resize(200, 100);
  form.show();
  EXPECT_EQ(FormFrameHeight(form), form.frameGeometry().height() - 100);
  EXPECT_EQ(FormFrameWidth(form), form.frameGeometry().width() - 200);
  EXPECT_GE(FormFrameHeight(form), 0);
}

}  // namespace
