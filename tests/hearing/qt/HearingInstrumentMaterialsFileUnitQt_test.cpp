#include "hearing/data/qt/HearingInstrumentMaterialsFileUnitQt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "support/QtTestApp.h"

namespace {

// A palette whose state colours are told apart easily.
QPalette TestPalette() {
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 0, 160));
  palette.setColor(QPalette::Active, QPalette::Button, QColor(200, 200, 200));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
  return palette;
}

// One entry drawn into Rect of a white picture with a white brush and a
// black pen, as a list box prepares its canvas.
QImage Entry(const THearingInstrumentColorList& colors, const std::string& id, QStyle::State state, const QRect& rect) {
  QImage image(140, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::black);
  DrawColor(colors, id, painter, state, rect, TestPalette());
  return image;
}

// The colour "R", named "Red".
void AddRed(THearingInstrumentColorList& colors) {
  THearingInstrumentColor* red = colors.Items(colors.AddNew());
  red->ID = "R";
  red->Name = "Red";
  red->Color = 0x0000FF;
}

}  // namespace

TEST(HearingInstrumentColorDraw, SwatchAndFrameSitWhereTheEntrySays) {
  QtTestApp();
  THearingInstrumentColorList colors;
  AddRed(colors);
  // Left 10, top 5, 100 x 20: h = 15, the swatch covers x 13..26 and y 8..21,
  // the frame runs through x 12 and 27, y 7 and 22.
  const QRect rect(10, 5, 100, 20);
  const QImage image = Entry(colors, "R", QStyle::State_Enabled, rect);
  auto at = [&](int x, int y) { return image.pixelColor(x, y).rgb(); };
  const QRgb redPixel = QColor(255, 0, 0).rgb(), black = QColor(Qt::black).rgb(), white = QColor(Qt::white).rgb();
  for (QPoint p : {QPoint(13, 8), QPoint(26, 8), QPoint(13, 21), QPoint(26, 21), QPoint(20, 15)})
    EXPECT_EQ(at(p.x(), p.y()), redPixel) << p.x() << "," << p.y();
  for (QPoint p : {QPoint(12, 7), QPoint(27, 7), QPoint(27, 22), QPoint(12, 22), QPoint(20, 7), QPoint(12, 15)})
    EXPECT_EQ(at(p.x(), p.y()), black) << p.x() << "," << p.y();
  for (QPoint p : {QPoint(11, 6), QPoint(28, 15), QPoint(20, 23), QPoint(9, 15)})
    EXPECT_EQ(at(p.x(), p.y()), white) << p.x() << "," << p.y();
  // The name starts at the left edge plus the height.
  bool textLeft = false, textRight = false;
  for (int y = rect.top(); y < rect.top() + rect.height(); ++y) {
    for (int x = 28; x < 30; ++x) textLeft = textLeft || at(x, y) != white;
    for (int x = 30; x < rect.right(); ++x) textRight = textRight || at(x, y) != white;
  }
  EXPECT_FALSE(textLeft);
  EXPECT_TRUE(textRight);
}

TEST(HearingInstrumentColorDraw, StatesAndTheUnspecifiedEntry) {
  QtTestApp();
  THearingInstrumentColorList colors;
  AddRed(colors);
  const QRect rect(10, 5, 100, 20);
  struct Case {
    const char* id;
    QStyle::State state;
    QColor background, frame, swatch;
  };
  const QColor highlight(0, 0, 160), button(200, 200, 200), grey(128, 128, 128);
  const QColor defaultColor(0xB5, 0x92, 0x73);
  const Case cases[] = {
      {"R", QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_HasFocus, highlight, Qt::black, Qt::red},
      {"R", QStyle::State_Enabled | QStyle::State_HasFocus, button, Qt::black, Qt::red},
      {"R", QStyle::State_None, Qt::white, grey, Qt::red},
      {"missing", QStyle::State_Enabled, Qt::white, Qt::black, defaultColor},
  };
  QImage sheet(140, 40 * 5, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter sheetPainter(&sheet);
  int row = 0;
  for (const Case& c : cases) {
    const QImage image = Entry(colors, c.id, c.state, rect);
    EXPECT_EQ(image.pixelColor(11, 6), c.background) << row;
    EXPECT_EQ(image.pixelColor(12, 7), c.frame) << row;
    EXPECT_EQ(image.pixelColor(20, 15), c.swatch) << row;
    sheetPainter.drawImage(0, 40 * row++, image);
  }
  sheetPainter.drawImage(0, 40 * row, Entry(colors, "R", QStyle::State_Enabled, rect));
  sheetPainter.end();
  // A folder named by WB_SHOT_DIR gets the picture (four times enlarged), to be looked at.
  if (const char* dir = std::getenv("WB_SHOT_DIR"))
    sheet.scaled(sheet.size() * 4).save(QDir(dir).filePath("materials-color-entries.png"));
}
