// Rich text drawn into bitmaps: over the bitmap's own pixels, stretched by
// the scale, wrapped at the page width.

#include "view/qt/RichTextBitmapQt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextEdit>
#include <cstdlib>

#include "support/QtTestApp.h"

namespace {

struct TInk {
  int32_t left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

// The box of the dark pixels.
TInk RichTextBitmapQtInkOf(const TPicture& p) {
  TInk ink;
  for (int32_t y = 0; y < p.Height(); ++y)
    for (int32_t x = 0; x < p.Width(); ++x) {
      const uint8_t* q = p.ScanLine(y) + 3 * x;
      if (q[0] + q[1] + q[2] < 200) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
    }
  return ink;
}

TEST(RichTextToBitmap, DrawsOverTheBitmapStretchedByTheScale) {
  QtTestApp();
  QTextEdit edit;
  edit.setHtml("<p style='font-size:20px; color:black'><b>Report</b></p>");
  TPicture one(300, 120, 24);
  one.ScanLine(119)[3 * 299 + 2] = 0, one.ScanLine(119)[3 * 299 + 1] = 0;  // a blue mark in the corner
  TPicture two = one;
  RichTextToBitmap(edit, one, 1);
  RichTextToBitmap(edit, two, 2);
  if (const char* dir = std::getenv("WB_SHOT_DIR"))
    QImage(two.ScanLine(0), two.Width(), two.Height(), two.RowBytes(), QImage::Format_BGR888)
        .save(QString(dir) + "/images-richtext.png");
  const TInk a = RichTextBitmapQtInkOf(one), b = RichTextBitmapQtInkOf(two);
  ASSERT_GE(a.right, 0) << "no text drawn";
  EXPECT_LT(a.left, 10);
  EXPECT_LT(a.top, 15);
  // Scale 2: a page of half the size stretched twice as far.
  EXPECT_NEAR(b.right - b.left, 2 * (a.right - a.left), 6);
  EXPECT_NEAR(b.bottom - b.top, 2 * (a.bottom - a.top), 6);
  EXPECT_EQ(one.ScanLine(119)[3 * 299], 255);  // the bitmap's own pixels stay where there is no text
  EXPECT_EQ(one.ScanLine(119)[3 * 299 + 2], 0);

  TPicture untouched(50, 20, 24);
  for (float scale : {0.0f, -1.0f, 1000.0f}) RichTextToBitmap(edit, untouched, scale);
  EXPECT_LT(RichTextBitmapQtInkOf(untouched).right, 0);
  TPicture grey(300, 120, 8);
  RichTextToBitmap(edit, grey, 1);
  EXPECT_EQ(grey.BitCount(), 24);
  EXPECT_GE(RichTextBitmapQtInkOf(grey).right, 0);
}

TEST(RichTextToBitmap, WrapsAtThePageWidth) {
  QtTestApp();
  QTextEdit edit;
  edit.setLineWrapMode(QTextEdit::NoWrap);  // the edit's own wrapping plays no part
  edit.setHtml("<p style='font-size:14px'>one two three four five six seven eight nine ten eleven twelve</p>");
  TPicture narrow(120, 200, 24);
  RichTextToBitmap(edit, narrow, 1);
  const TInk ink = RichTextBitmapQtInkOf(narrow);
  ASSERT_GE(ink.right, 0);
  EXPECT_LT(ink.right, 120);
  EXPECT_GT(ink.bottom - ink.top, 40);  // several lines
}

}  // namespace
