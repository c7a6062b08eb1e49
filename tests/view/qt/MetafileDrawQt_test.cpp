// Metafiles played onto a picture: the figures land where the stretch puts
// them, and damaged files draw what comes before the damage without reading
// past their bytes.

#include "view/qt/MetafileDrawQt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRectF>

#include "model/files/EnhancedMetafileWriter.h"
#include "model/files/MetafilePaintTarget.h"
#include "support/QtTestApp.h"

namespace {

TEnhancedMetafile Drawing() {
  TMetafilePaintTarget target(200, 100);
  target.SetPen(RGBColor(255, 0, 0), 1);
  target.SetBrush(RGBColor(255, 0, 0));
  target.Rectangle(0, 0, 100, 100);  // the left half red
  target.SetPen(RGBColor(0, 0, 255), 1);
  target.Polyline({{100, 50}, {200, 50}});
  target.TextOut(120, 10, "label", 12, RGBColor(0, 128, 0));
  TEnhancedMetafile metafile;
  target.Close(metafile);
  return metafile;
}

QImage Played(const TEnhancedMetafile& metafile, bool& played) {
  QtTestApp();
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  played = DrawEnhancedMetafile(painter, metafile, QRectF(0, 0, 400, 200));
  return image;
}

TEST(MetafileDraw, FiguresAreStretchedOntoTheTarget) {
  bool played = false;
  const QImage image = Played(Drawing(), played);
  ASSERT_TRUE(played);
  EXPECT_EQ(image.pixelColor(100, 100), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(300, 150), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(300, 100).blue(), 255);
  EXPECT_LT(image.pixelColor(300, 100).red(), 128);
}

TEST(MetafileDraw, DamagedFilesStopAtTheDamage) {
  const TEnhancedMetafile whole = Drawing();
  for (size_t cut = 0; cut < whole.Bytes.size(); cut += 3) {
    TEnhancedMetafile part = whole;
    part.Bytes.resize(cut);
    bool played = false;
    Played(part, played);
    EXPECT_EQ(played, cut >= 88) << cut;
  }
  // Every 32-bit value in turn made huge: counts, sizes and offsets.
  for (size_t at = 0; at + 4 <= whole.Bytes.size(); at += 4) {
    TEnhancedMetafile bad = whole;
    for (size_t i = 0; i < 4; ++i) bad.Bytes[at + i] = 0xFF;
    bool played = false;
    Played(bad, played);
  }
  TEnhancedMetafile empty = whole;
  empty.Width = 0;
  bool played = true;
  Played(empty, played);
  EXPECT_FALSE(played);
}

}  // namespace
