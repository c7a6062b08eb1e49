// The colour-scale window drawing the banded scheme: 10 % beyond the range
// at both ends, so the colours beyond the range show at the top and the
// bottom, bands of one colour between, and the scale texture made when the
// window shows.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <set>

#include "inspection/qt/ColorMapFormUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"

TEST(ColorMapForm, TheBandedScaleShowsBeyondTheRangeAndItsTextureIsMadeAtShow) {
  QtTestApp();
  TTextureHandler handler;
  TSysModel model;
  model.TextureHandler = &handler;
  TSysVertex* a = model.AddVertex({0, 0, 0});
  model.AddFacet(a, model.AddVertex({1, 0, 0}), model.AddVertex({0, 1, 0}));
  TColorMapForm form;
  form.Scheme = 3;
  form.Range = 1.0f;
  form.Tolerance = 0.1f;
  form.Model = &model;
  form.show();
  ASSERT_EQ(model.Textures.size(), 1u) << "made at show";
  form.UpdateModelColors();
  const QImage scale = form.PaintBox1->grab().toImage();
  QDir().mkpath(testsupport::TestOutputDir());
  form.grab().save(QString(testsupport::TestOutputDir()) + "/colormap-banded.png");
  const int h = scale.height();
  ASSERT_GT(h, 100);
  // Dark red above, dark violet below: the colours beyond the range.
  EXPECT_EQ(scale.pixelColor(5, 2), QColor(79, 0, 0));
  EXPECT_EQ(scale.pixelColor(5, h - 3), QColor(63, 0, 95));
  EXPECT_EQ(scale.pixelColor(5, h / 2 + 3), QColor(127, 127, 127)) << "the grey band";
  std::set<QRgb> colours;
  for (int y = 1; y < h - 1; ++y)
    if (y != h / 2) colours.insert(scale.pixel(5, y));
  EXPECT_LE(colours.size(), 19u);
  EXPECT_GE(colours.size(), 10u);
  form.hide();
}
