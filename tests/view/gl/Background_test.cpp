// The view background and overlays drawn into an off-screen view and read
// back: text anchoring, the logo's corner, the corner picture and overlay
// places, and real text through the Qt rasterizer.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <memory>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/dovOverlayHandlerUnit.h"
#include "view/gl/OffscreenRender.h"
#include "view/gl/PinGLDriver.h"
#include "view/iqBackgroundUnit.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/qt/TextRasterizerQt.h"

namespace {

constexpr int kW = 200, kH = 120;

class BackgroundDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    off = std::make_unique<TOffscreenGLView>(kW, kH);
    PinGLDriverModules();
  }
  void TearDown() override { SetTextRasterizer({}); }

  // White, then Draw with blending by alpha; rows count from the bottom.
  QImage Render(const std::function<void()>& draw, const char* name = nullptr) {
    return RenderOffscreen(
        *off,
        [&] {
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          draw();
        },
        name);
  }
  static bool White(const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(255, 255, 255); }

  std::unique_ptr<TOffscreenGLView> off;
};

// A solid black block of 30 x 12 pixels for any text.
void InstallBlockRasterizer() {
  SetTextRasterizer([](const TTextRenderRequest&) {
    TPicture b(30, 12, 24);
    for (int y = 0; y < 12; ++y) std::fill(b.ScanLine(y), b.ScanLine(y) + b.RowBytes(), 0);
    return b;
  });
}

TEST_F(BackgroundDraw, RightAnchoredTextEndsTwentySixPixelsFromTheRightEdge) {
  InstallBlockRasterizer();
  TKVXBackground b;
  TKVXBackgroundText* right = b.AddText(std::make_unique<TKVXBackgroundText>());
  right->AddLine("R");
  right->AlignLeft = false;
  right->XOffset = 10;
  TKVXBackgroundText* top = b.AddText(std::make_unique<TKVXBackgroundText>());
  top->AddLine("T");
  top->AlignBottom = false;
  top->SetYOffset(-4);
  const QImage img = Render([&] { b.DrawTexts(off->View(), 0); });
  // Right block: columns kW-56 .. kW-27, rows 16 .. 27 from the bottom.
  EXPECT_FALSE(White(img, kW - 27, 16));
  EXPECT_TRUE(White(img, kW - 26, 16));
  EXPECT_FALSE(White(img, kW - 56, 27));
  EXPECT_TRUE(White(img, kW - 57, 27));
  EXPECT_TRUE(White(img, kW - 30, 15));
  // Top block: 16 from the left, 4 + 16 below the top.
  EXPECT_FALSE(White(img, 16, kH - 21));
  EXPECT_TRUE(White(img, 16, kH - 20));
  EXPECT_TRUE(White(img, 15, kH - 21));
  // The same view size reuses the images; a new width renders them again.
  Render([&] { b.DrawTexts(off->View(), 0); });
  EXPECT_EQ(right->RenderCount(), 1);
  off->View().SetBounds(kW - 10, kH);
  Render([&] { b.DrawTexts(off->View(), 0); });
  EXPECT_EQ(right->RenderCount(), 2);
  EXPECT_EQ(top->RenderCount(), 2);
}

TEST_F(BackgroundDraw, LogoSitsTwentyPixelsInsideTheCornerAndTheCornerPictureFlush) {
  setenv("WB_PROGRAM_DIR", testsupport::SourceDir(), 1);
  TKVXBackground b;
  ASSERT_TRUE(b.LoadLogo("Images\\logo\\QuorinLogo.bmp", "Images\\logo\\QuorinLogoMask.bmp"));
  b.LoadCornerPicture("Images\\logo\\BackgroundImage.jpg");
  unsetenv("WB_PROGRAM_DIR");
  ASSERT_TRUE(b.HasCornerPicture());
  QImage img = Render([&] { b.DrawLogo(off->View()); }, "background-logo");
  int minX = kW, maxX = -1, minY = kH, maxY = -1;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (White(img, x, y)) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  // The logo's 96 x 36 frame ends 20 pixels from the right and the bottom.
  EXPECT_LE(maxX, kW - 21);
  EXPECT_GE(maxX, kW - 30);
  EXPECT_GE(minX, kW - 116);
  EXPECT_GE(minY, 20);
  EXPECT_LE(maxY, 20 + 35);
  img = Render([&] { b.DrawCornerPicture(off->View()); });
  EXPECT_FALSE(White(img, kW - 1, 0));  // the picture's blue-grey corner
  EXPECT_TRUE(White(img, kW - 73, 0));
}

TEST_F(BackgroundDraw, OverlayIsDrawnAtItsAnchorOnlyWhileVisible) {
  TTempDir tmp;
  TPicture pic(10, 6, 24);
  for (int y = 0; y < 6; ++y) std::fill(pic.ScanLine(y), pic.ScanLine(y) + pic.RowBytes(), 0);
  pic.SaveToFile(tmp.File("o.bmp"));
  TdovOverlayHandler h(&off->View());
  h.Add(tmp.File("o.bmp"), 0xFFFFFF, 255, 8);
  QImage img = Render([&] { h.DrawAll(); });
  EXPECT_TRUE(White(img, kW - 1, 0));
  h.ShowOverlay(0, /*visible=*/true);
  img = Render([&] { h.DrawAll(); });
  EXPECT_FALSE(White(img, kW - 1, 0));
  EXPECT_FALSE(White(img, kW - 10, 5));
  EXPECT_TRUE(White(img, kW - 11, 5));
  EXPECT_TRUE(White(img, kW - 10, 6));
}

TEST_F(BackgroundDraw, QtRasterizerDrawsTheTextInItsColour) {
  InstallQtTextRasterizer();
  TKVXBackground b;
  TKVXBackgroundText* t = b.AddText(std::make_unique<TKVXBackgroundText>());
  t->SetLines({"A", "B"});
  t->FontColor = 0x0000FF;  // red
  t->FontSize = 14;
  const QImage img = Render([&] { b.DrawTexts(off->View(), 0); }, "background-text");
  // Two lines: the block is higher than wide, and its ink is red.
  EXPECT_GT(t->GetImageHeight(), t->GetImageWidth());
  int red = 0;
  for (int y = 16; y < 16 + t->GetImageHeight(); ++y) {
    for (int x = 16; x < 16 + t->GetImageWidth(); ++x) {
      const QRgb c = img.pixel(x, y);
      if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) ++red;
    }
  }
  EXPECT_GT(red, 10);
}

}  // namespace
