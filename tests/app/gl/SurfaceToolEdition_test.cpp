// The surface tool edition in the main window: a new document opens the
// shipped template tree with its process buttons, the first one enabled.

#include <gtest/gtest.h>

#include <QProgressBar>
#include <filesystem>

#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/Gauge.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SurfaceToolSkinUnit.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "tests/app/gl/MainFormFixture.h"

namespace {

class SurfaceToolEdition : public TMainFormFixture {};

TEST_F(SurfaceToolEdition, ANewDocumentOpensTheShippedTreeWithItsButtons) {
  const std::string maker = testsupport::ToolPath("scanning-tree-maker");
  if (maker.empty()) GTEST_SKIP() << "this build makes no tree maker";
  // The tree maker runs as a separate process, so it gets Qt's offscreen platform to work without
  // a display, and leak detection is turned off for it. Its output is not looked at; the check for
  // the file below decides whether it worked.
  testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker + "' '" +
                          testsupport::SourcePath("skins/trees/SurfaceToolTree.txt") + "' '" + dir.Path().string() +
                          "' 2>&1");
  ASSERT_TRUE(std::filesystem::exists(dir.File("SurfaceToolTree.qvm")));
  MakeForm();
  // Set after MakeForm, because making the window puts the program's own edition and folder in
  // place, and before OpenDocument, which picks the skin and the tree by them.
  GlobalMordanaProperty().Edition = 24;
  GlobalBaseProperty().ProgramFolder = dir.Path().string() + "/";
  form->resize(1000, 700);
  ShowForm();
  form->OpenDocument(/*loadDefaultTree=*/true);
  ASSERT_NE(form->ActiveDocument(), nullptr);
  TAssyForm& doc = form->ActiveDocument()->Document();
  auto* skin = dynamic_cast<TSurfaceToolSkin*>(doc.GetSkin());
  ASSERT_NE(skin, nullptr);
  for (const char* text : {"Input Model", "Select Square", "Triangulate", "Normals on outside", "Model Final"})
    EXPECT_NE(skin->Item(text), nullptr) << text;
  // In a new document the steps begin at 1, and the buttons agree: opening is possible while
  // saving is still disabled.
  EXPECT_EQ(skin->CurrentStep(), 1);
  TSkinToolbar& bar = *skin->GetProcessToolbar();
  EXPECT_TRUE(bar.FindButton("btnOpen")->GetEnabled());
  EXPECT_FALSE(bar.FindButton("btnSave")->GetEnabled());
  // The document's progress shows on the main window's gauge.
  EXPECT_TRUE(form->Gauge1->isVisible());
  // The value is set through the document's gauge and read from the window's progress bar, which
  // proves that the two are connected.
  TGauge* gauge = doc.GetGauge();
  ASSERT_NE(gauge, nullptr);
  gauge->SetMinValue(0);
  gauge->SetMaxValue(100);
  gauge->SetProgress(35);
  // Gives the bar up to a second to follow; on a timeout the check below reports the value it did
  // reach.
  WaitUntil([&] { return form->Gauge1->value() == 35; }, 1000);
  EXPECT_EQ(form->Gauge1->value(), 35);
  EXPECT_EQ(form->Gauge1->maximum(), 100);
  // The toolbars lay their new buttons out once events run.
  WaitUntil([] { return false; }, 300);
  form->grab().save(QString(testsupport::TestOutputDir()) + "/surface-tool-edition.png");
}

}  // namespace
