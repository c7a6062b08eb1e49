// The tests draw and measure text in the one font they fix, whatever the
// machine's fontconfig would give for the families the code asks for.

#include "support/TestFont.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include "support/QtTestApp.h"

namespace {

TEST(TestFont, EveryFamilyTheCodeNamesResolvesToTheFixedFont) {
  QtTestApp();
  ASSERT_FALSE(testsupport::TestFontFile().empty()) << "fonts-dejavu-core is not installed";
  for (const char* family : {"Arial", "Times New Roman", "MS Sans Serif", "Helvetica", "Courier New", ""}) {
    SCOPED_TRACE(family);
    QFont font(family);
    EXPECT_EQ(QFontInfo(font).family().toStdString(), testsupport::TestFontFamily());
    font.setBold(true);
    EXPECT_EQ(QFontInfo(font).family().toStdString(), testsupport::TestFontFamily());
  }
  // The same text measures the same whichever family was asked for.
  QFont arial("Arial"), times("Times New Roman");
  arial.setPixelSize(20);
  times.setPixelSize(20);
  EXPECT_EQ(QFontMetrics(arial).horizontalAdvance("Impression 42"),
            QFontMetrics(times).horizontalAdvance("Impression 42"));
}

}  // namespace
