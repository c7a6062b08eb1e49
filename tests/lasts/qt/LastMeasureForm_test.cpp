// The last-measures window: its rows placed after the hidden templates
// (18 apart from the template's top), the group's height from the row
// count, "-" for a measure that could not be taken, and the picture read
// back: text in every row and none below the last.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <filesystem>
#include <string>

#include "lasts/LastFixtures.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qt/LastMeasureFormUnit.h"
#include "platform/NumberText.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"

namespace {

TniLastMeasurementDefinitions ThreeMeasures() {
  TniLastMeasurementDefinitions d;
  d.SetDefaults();
  for (const char* key : {"LAST_MEASURE_BOTTOMWIDTH", "LAST_MEASURE_ENTRANCEVOLUME", "LAST_MEASURE_JOINTVOLUME",
                          "LAST_MEASURE_LOWERINSTEPGIRTH", "LAST_MEASURE_BOTTOMSHANKLENGTH", "LAST_MEASURE_ANATOMYHEEL",
                          "LAST_MEASURE_ANATOMYBALL", "LAST_MEASURE_TOEHEIGHT", "LAST_MEASURE_INSTEPGIRTH"})
    d.SetValue(key, "");
  return d;
}

QLabel* Row(TLastMeasureForm& form, const char* kind, int i) {
  return form.GroupBoxMeasures->findChild<QLabel*>(QString("Measure%1%2").arg(kind).arg(i));
}

// Pixels clearly darker than the window's background in the rectangle.
int DarkPixels(const QImage& image, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(image.pixel(x, y)) < 110) ++n;
  return n;
}

TEST(LastMeasureForm, RowsAfterTheTemplates) {
  QtTestApp();
  TSysModel last;
  lastfix::MakeLast(last);
  const int32_t curves = last.Splines->SplineCount;
  const TniLastMeasurementDefinitions defs = ThreeMeasures();
  TLastMeasureForm form;
  EXPECT_EQ(form.windowTitle(), "Last measures");
  EXPECT_EQ(form.ShoeSize, -1);
  form.Model = &last;
  form.ShoeSize = 40;
  form.Definitions = &defs;
  form.ShowMeasures();
  EXPECT_EQ(last.Splines->SplineCount, curves) << "the caller's model gained curves";
  ASSERT_EQ(form.Measures()->Count(), 3);
  const char* captions[] = {"Bottom length (A)", "Shank length (B)", "Joint girth (G)"};
  for (int i = 0; i < 3; ++i) {
    QLabel* name = Row(form, "Name", i);
    QLabel* value = Row(form, "Value", i);
    ASSERT_TRUE(name && value) << i;
    EXPECT_EQ(name->geometry(), QRect(16, 24 + 18 * i, form.lblMeasureName->width(), 13)) << i;
    EXPECT_EQ(value->geometry(), QRect(152, 24 + 18 * i, form.lblMeasureValue->width(), 13)) << i;
    EXPECT_EQ(name->text().toStdString(), captions[i]);
    EXPECT_EQ(value->text().toStdString(), FormatFixed(form.Measures()->GetItem(i)->Value, 1) + " mm");
  }
  EXPECT_EQ(Row(form, "Value", 1)->text(), "156.0 mm");
  EXPECT_EQ(form.GroupBoxMeasures->height(), 97);
  EXPECT_EQ(form.height(), 97);
  EXPECT_TRUE(form.lblMeasureName->isHidden());
  EXPECT_TRUE(form.lblMeasureValue->isHidden());

  form.show();
  QApplication::processEvents();
  const QImage picture = form.grab().toImage();
  std::filesystem::create_directories(testsupport::TestOutputDir());
  picture.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/LastMeasureForm.png"));
  const QPoint group = form.GroupBoxMeasures->pos();
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(DarkPixels(picture, QRect(group + QPoint(16, 24 + 18 * i), QSize(100, 13))), 20) << "name " << i;
    EXPECT_GT(DarkPixels(picture, QRect(group + QPoint(152, 24 + 18 * i), QSize(40, 13))), 10) << "value " << i;
  }
  // Nothing between the last row and the group's bottom edge.
  EXPECT_EQ(DarkPixels(picture, QRect(group + QPoint(16, 24 + 18 * 3), QSize(180, 97 - 24 - 18 * 3 - 6))), 0);

  // Without inFeathCrv only the shank length can be taken; the rows are
  // rebuilt, not added.
  lastfix::DropCurve(last, "inFeathCrv");
  form.ShowMeasures();
  EXPECT_EQ(Row(form, "Value", 0)->text(), "-");
  EXPECT_EQ(Row(form, "Value", 1)->text(), "156.0 mm");
  EXPECT_EQ(Row(form, "Value", 2)->text(), "-");
  EXPECT_EQ(form.GroupBoxMeasures->findChildren<QLabel*>().size(), 8);

  // One row.
  TniLastMeasurementDefinitions one;
  one.SetValue("LAST_MEASURE_SHANKLENGTH", "Y");
  one.SetValue("SHANKLENGTH", "100");
  form.Definitions = &one;
  form.ShowMeasures();
  EXPECT_EQ(form.GroupBoxMeasures->height(), 18 + 2 * 24 - 5);
  EXPECT_EQ(form.GroupBoxMeasures->findChildren<QLabel*>().size(), 4);
}

}  // namespace
