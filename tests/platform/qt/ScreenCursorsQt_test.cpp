/*
 * Builds a small cursor file in memory, writes it to a temporary folder and loads it under a
 * number, then shows it as the application's override cursor. Files that are missing or hold no
 * picture must leave their number without a cursor.
 */
#include "platform/qt/ScreenCursorsQt.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/QtTestApp.h"
#include "support/TempDir.h"

namespace {

// Low byte first, the byte order of cursor files; Put32 builds on it and so puts the low half
// first.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A 16 x 16 cursor file of 32-bit pixels with its hot spot at (3, 5).
std::vector<uint8_t> CursorFile() {
  std::vector<uint8_t> b;
  // The pixels take 1024 bytes. A mask row has 16 bits but is padded to 4 bytes, so the mask takes
  // 64, and with the 40-byte header the image comes to 1128.
  const uint32_t pixels = 16 * 16 * 4, mask = 16 * 4, image = 40 + pixels + mask;
  Put16(b, 0);  // reserved
  Put16(b, 2);  // a cursor
  Put16(b, 1);
  b.push_back(16);
  b.push_back(16);
  b.push_back(0);
  b.push_back(0);
  // In a cursor file these two fields hold the hot spot, x before y.
  Put16(b, 3);
  Put16(b, 5);
  Put32(b, image);
  // The picture starts at byte 22, after the 6-byte file header and the single 16-byte entry.
  Put32(b, 6 + 16);
  Put32(b, 40);
  Put32(b, 16);
  Put32(b, 32);  // the colour and the mask image
  Put16(b, 1);
  Put16(b, 32);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (uint32_t i = 0; i < 16 * 16; ++i) Put32(b, 0xFF0000FFu);
  b.insert(b.end(), mask, 0);
  return b;
}

}  // namespace

TEST(ScreenCursors, ALoadedCursorFileIsShownByNumberAndTheArrowComesBack) {
  QtTestApp();
  TTempDir dir;
  const std::vector<uint8_t> bytes = CursorFile();
  std::ofstream(dir.File("Translate.cur"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(dir.File("Broken.cur")) << "no picture";
  EXPECT_FALSE(LoadScreenCursor(40, dir.File("Missing.cur")));
  EXPECT_FALSE(LoadScreenCursor(40, dir.File("Broken.cur")));
  EXPECT_FALSE(HasScreenCursor(40));
  ASSERT_TRUE(LoadScreenCursor(41, dir.File("Translate.cur")));
  EXPECT_EQ(ScreenCursorOf(41).pixmap().width(), 16);
  EXPECT_EQ(ScreenCursorOf(40).shape(), Qt::ArrowCursor) << "nothing loaded shows the arrow";

  SetScreenCursor(41);
  EXPECT_EQ(GetScreenCursor(), 41);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().width(), 16);
  // Qt keeps override cursors on a stack. Each change must replace the top one, or the single
  // return to 0 would leave an older cursor showing.
  SetScreenCursor(40);
  SetScreenCursor(0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one restore brings the arrow back";
}
