// The material selection written into the document's view background: the
// lines of a full order (every list, the chosen optional parts, the
// non-blank comment lines), one text block refilled each time, and the text
// drawn into the view.

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "features/DocumentViewHooks.h"
#include "geometry/RGBAImageUnit.h"
#include "tests/hearing/qt/SelectMaterialsFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/view/gl/OffscreenRender.h"
#include "view/gl/PinGLDriver.h"
#include "view/iqBackgroundUnit.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/qt/TextRasterizerQt.h"

namespace {

class SelectMaterialsBackground : public selectfix::TSelectMaterialsTest {
 protected:
  void SetUp() override {
    TSelectMaterialsTest::SetUp();
    // The background's text drawn through Qt, as the program does.
    InstallQtTextRasterizer();
    off = std::make_unique<TOffscreenGLView>(480, 320);
    PinGLDriverModules();
    doc.SetView(&off->View());
  }
  void TearDown() override {
    doc.SetView(nullptr);
    TSelectMaterialsTest::TearDown();
    off.reset();
    SetTextRasterizer({});
  }
  std::unique_ptr<TOffscreenGLView> off;
};

TEST_F(SelectMaterialsBackground, AFullOrderIsListedInTheFirstTextBlock) {
  AddOptional("OPT", oct_Amplifier, csOptionalOff);
  AddOptional("OPT2", oct_Telecoil, csOptionalOff);
  ChooseOptional("OPT");
  ChooseOptional("OPT2");
  form->Journal->Comments = "First order line\r\n   \r\nSecond order line";
  form->Clinic->Comments = "Dispenser line";
  off->View().Repaint();
  const QImage before = off->ToImage();
  form->ShowSelectionInView();
  TKVXBackground* background = doc.GetBackground();
  ASSERT_NE(background, nullptr);
  ASSERT_NE(background->GetText(0), nullptr);
  const std::vector<std::string> expected{
      "Category: Custom",
      "Model: Model M1",
      "Size: Small (Two splines)",
      "Faceplate system: System one",
      "Transducer: Receiver one",
      "Wax guard: Guard one",
      "Optional components: Part OPT, Part OPT2",
      "Vent: Vent one",
      "Dispenser line",
      "First order line",
      "Second order line",
  };
  EXPECT_EQ(background->GetText(0)->GetLines(), expected);
  // Shown again, the block is refilled rather than added to.
  form->Journal->Comments.clear();
  form->ShowSelectionInView();
  EXPECT_EQ(background->TextCount(), 1);
  EXPECT_EQ(background->GetText(0)->GetLines(), std::vector<std::string>(expected.begin(), expected.end() - 2));
  off->View().Repaint();
  const QImage after = off->ToImage();
  after.save(QString(testsupport::TestOutputDir()) + "/SelectMaterialsBackground.png");
  EXPECT_NE(after, before) << "the lines are drawn into the view";
}

// A form that no skin's document owns writes into the program's active
// document, and into none without a program.
TEST_F(SelectMaterialsBackground, WithoutItsSkinsDocumentTheActiveDocumentShowsTheSelection) {
  host.Document = nullptr;
  form->ShowSelectionInView();
  TKVXBackground* background = doc.GetBackground();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->TextCount(), 0) << "no program, no active document";
  struct TOneDocumentShell : IDocumentShell {
    TAssyForm* Active = nullptr;
    int32_t ActiveDocumentIndex() const override { return Active ? 0 : -1; }
    TAssyForm* DocumentAt(int32_t index) const override { return index == 0 ? Active : nullptr; }
  } shell;
  shell.Active = &doc;
  SetProgramShell(&shell);
  form->ShowSelectionInView();
  SetProgramShell(nullptr);
  ASSERT_EQ(background->TextCount(), 1);
  EXPECT_EQ(background->GetText(0)->GetLines().front(), "Category: Custom");
}

}  // namespace
