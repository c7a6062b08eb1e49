// The view background's text blocks, logo and corner picture as data, and
// the overlay handler's showing rules and placement.

#include "view/iqBackgroundUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/dovOverlayHandlerUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The program folder for one test.
class ProgramDir {
 public:
  // Points WB_PROGRAM_DIR at dir for the lifetime of the object; the destructor puts the previous
  // state back.
  explicit ProgramDir(const std::string& dir) {
    const char* old = std::getenv("WB_PROGRAM_DIR");
    had_ = old != nullptr;
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    if (had_) old_ = old;
    setenv("WB_PROGRAM_DIR", dir.c_str(), 1);
  }
  ~ProgramDir() {
    // A variable that was not set before is removed again, which differs from leaving it set to an
    // empty value.
    if (had_)
      setenv("WB_PROGRAM_DIR", old_.c_str(), 1);
    else
      unsetenv("WB_PROGRAM_DIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(BackgroundText, LinesAreJoinedWithLineFeedThenCarriageReturn) {
  TKVXBackgroundText t;
  t.SetLines({"A", "B"});
  // Setting lines does not render; the image is made when GetImage asks for it.
  EXPECT_FALSE(t.ImageValid());
  t.GetImage();
  EXPECT_EQ(t.GetJoinedText(), "A\n\rB");
  EXPECT_TRUE(t.ImageValid());
  t.Clear();
  EXPECT_EQ(t.GetJoinedText(), "");
  EXPECT_FALSE(t.ImageValid());
}

TEST(BackgroundText, OnlyAChangedTextWidthOrCharsetRendersAgain) {
  TKVXBackgroundText t;
  t.AddLine("x");
  t.GetImage();
  t.SetWrapWidth(300);
  t.SetCharset(0);
  // Rendering waits for GetImage, so several setters called before it cost one render at most.
  t.GetImage();
  EXPECT_EQ(t.RenderCount(), 2);  // the line, then the new width
  t.SetWrapWidth(300);
  t.GetImage();
  EXPECT_EQ(t.RenderCount(), 2);
  t.SetCharset(1);
  t.GetImage();
  EXPECT_EQ(t.RenderCount(), 3);
  t.SetYOffset(-12);
  EXPECT_EQ(t.YOffset, 12);
}

TEST(Background, GetTextAnswersNothingOutsideTheList) {
  TKVXBackground b;
  // The background takes ownership of the block and returns a plain pointer for filling it.
  b.AddText(std::make_unique<TKVXBackgroundText>())->AddLine("one");
  b.AddText(std::make_unique<TKVXBackgroundText>());
  EXPECT_EQ(b.GetText(-1), nullptr);
  EXPECT_EQ(b.GetText(2), nullptr);
  ASSERT_NE(b.GetText(0), nullptr);
  b.ClearTexts();
  // Clearing empties the blocks but keeps them, so indices held elsewhere still name the same
  // block.
  EXPECT_EQ(b.TextCount(), 2);
  EXPECT_TRUE(b.GetText(0)->GetLines().empty());
}

TEST(Background, ShippedLogoLoadsAndMissingOrUnstampedOnesAreLoggedNotFatal) {
  std::vector<std::string> log;
  TKVXBackground b;
  b.OnLog = [&](const std::string& m) { log.push_back(m); };
  {
    ProgramDir dir(testsupport::SourceDir());
    // The names are relative, with backslashes, and are looked up under the folder that ProgramDir
    // has set.
    EXPECT_TRUE(b.LoadLogo("Images\\logo\\QuorinLogo.bmp", "Images\\logo\\QuorinLogoMask.bmp"));
    EXPECT_TRUE(b.HasLogo());
    EXPECT_TRUE(log.empty());
    b.LoadCornerPicture("Images\\logo\\BackgroundImage.jpg");
    EXPECT_TRUE(b.HasCornerPicture());
    EXPECT_FALSE(b.LoadLogo("Images\\logo\\Missing.bmp", "Images\\logo\\QuorinLogoMask.bmp"));
    // A failed load also drops the logo that was loaded before it.
    EXPECT_FALSE(b.HasLogo());
    EXPECT_EQ(log.size(), 1u);
  }
  TTempDir tmp;
  ProgramDir dir(tmp.Path().string());
  TPicture(8, 4, 24).SaveToFile(tmp.File("logo.bmp"));
  TPicture(8, 4, 8).SaveToFile(tmp.File("mask.bmp"));
  std::ofstream(tmp.File("damaged.bmp")) << "BM not really";
  EXPECT_FALSE(b.LoadLogo("logo.bmp", "mask.bmp"));  // not stamped
  EXPECT_FALSE(b.LoadLogo("damaged.bmp", "mask.bmp"));
  // One entry comes from the missing file above and two from the loads just tried. The error text
  // then names the latest failure.
  EXPECT_EQ(log.size(), 3u);
  EXPECT_NE(b.GetLogoError().find("damaged.bmp"), std::string::npos);
  b.LoadCornerPicture("damaged.bmp");
  // The picture loaded earlier is gone too: a failed load does not fall back to it.
  EXPECT_FALSE(b.HasCornerPicture());
}

TEST(Overlays, OneAtATimeUnlessSeveralAreAllowed) {
  TdovOverlayHandler h(nullptr);
  // The files do not exist, yet each call still adds an overlay. The showing rules work on Visible
  // alone and need no picture.
  for (int i = 0; i < 3; ++i) h.Add("/nonexistent/overlay.bmp", 0xFFFFFF, 255, 0);
  h.ShowOverlay(0, /*visible=*/true);
  h.ShowOverlay(1, /*visible=*/true);
  h.ShowOverlay(2, /*visible=*/true);
  EXPECT_FALSE(h.GetOverlay(0)->Visible);
  EXPECT_FALSE(h.GetOverlay(1)->Visible);
  EXPECT_TRUE(h.GetOverlay(2)->Visible);
  h.SetAllowMultiple(/*value=*/true);
  h.ShowOverlay(0, /*visible=*/true);
  EXPECT_TRUE(h.GetOverlay(0)->Visible);
  EXPECT_TRUE(h.GetOverlay(2)->Visible);
  h.SetAllowMultiple(/*value=*/false);
  // Going back to one at a time hides all that were showing, including the one shown last.
  EXPECT_FALSE(h.GetOverlay(0)->Visible);
  EXPECT_FALSE(h.GetOverlay(2)->Visible);
  h.ShowOverlay(7, /*visible=*/true);  // outside: nothing shows
  EXPECT_EQ(h.GetOverlay(7), nullptr);
  EXPECT_FALSE(h.GetOverlay(0)->HasPicture());
}

TEST(Overlays, NineAnchorsPlaceThePictureInTheView) {
  TwyOpenGLWindowComponentA view;
  view.SetBounds(101, 51);
  TdovOverlayHandler h(&view);
  TdovOverlay* o = h.Add("", 0, 255, 0);
  // No picture supplies a size here, so it is set by hand for the placement sums.
  o->Width = 20;
  o->Height = 10;
  // Anchors run left to right, then row by row, so anchor 5 is the right end of the middle row.
  // Right is 101 - 20 = 81 and the last row 51 - 10 = 41; the centres (101 - 20) / 2 and (51 - 10)
  // / 2 round down to 40 and 20.
  const int expected[9][2] = {{0, 0}, {40, 0}, {81, 0}, {0, 20}, {40, 20}, {81, 20}, {0, 41}, {40, 41}, {81, 41}};
  for (uint8_t a = 0; a < 9; ++a) {
    o->Anchor = a;
    // No expected position is negative, so a value left unset would fail the checks.
    int32_t x = -1, y = -1;
    h.PlaceOverlay(*o, x, y);
    EXPECT_EQ(x, expected[a][0]) << int(a);
    EXPECT_EQ(y, expected[a][1]) << int(a);
  }
}

TEST(Overlays, DamagedBitmapGivesAnOverlayWithoutPicture) {
  TTempDir tmp;
  // Three bytes are the start of a bitmap header and no more, so there is nothing to decode.
  std::ofstream(tmp.File("o.bmp")) << "BM\x10";
  TPicture good(3, 2, 24);
  good.SaveToFile(tmp.File("good.bmp"));
  TdovOverlayHandler h(nullptr);
  EXPECT_FALSE(h.Add(tmp.File("o.bmp"), 0, 255, 4)->HasPicture());
  TdovOverlay* g = h.Add(tmp.File("good.bmp"), 0xFFFFFF, 128, 4);
  ASSERT_TRUE(g->HasPicture());
  EXPECT_EQ(g->Width, 3);
  // Byte 3 is the alpha of the first pixel. A pixel in the key colour becomes fully transparent,
  // whatever opacity was passed, here 128.
  EXPECT_EQ(g->Pixels[3], 0);  // white was the key
}

}  // namespace
