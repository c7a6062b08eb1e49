// The last-scan skin without a window or a document: its toolbars (the
// twelve step buttons in their order with their pictures and hints, the
// separator before load and save, the two view toggles), and a batch start
// whose file names no tree (it returns at once, nothing clicked, the batch
// run's buttons hidden).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SorvikSkinScanUnit.h"
#include "support/TempDir.h"
#include "tests/skins/SkinTestSupport.h"

TEST(LastScanSkinToolbars, MakesTheTwelveStepsAndTheTwoViewToggles) {
  // The skin gets a pointer to the host, so the host is declared first and outlives it.
  TRecordingSkinHost host;
  TSorvikSkinScan skin;
  skin.SetHost(&host);
  skin.CreateToolbars();
  std::vector<std::string> names;
  // An entry without a button is a separator and is written as a bar and its size, so a single
  // list checks order, names, pictures and hints together.
  for (const TSkinToolbarEntry& e : skin.GetProcessToolbar()->Entries())
    names.push_back(e.Button
                        ? e.Button->Name() + "/" + std::to_string(e.Button->GetImageIndex()) + "/" + e.Button->GetHint()
                        : "|" + std::to_string(e.SeparatorSize));
  EXPECT_EQ(names, (std::vector<std::string>{"btnSorvikOpen/2/Open point cloud", "btnSorvikReduce/3/Reduce point cloud",
                                             "btnSorvikSplineExtract1/4/Find bottom curve",
                                             "btnSorvikTriangulate/5/Triangulate", "btnSorvikDecimate/6/Decimate",
                                             "btnSorvikRemoveArtefacts/7/Remove artefacts", "btnSorvikSmooth/8/Smooth",
                                             "btnSorvikLastTopCut/9/Cut top part", "btnSorvikSave/12/Save model",
                                             "btnSorvikSaveTransform/12/Save transformation", "|40",
                                             "btnSorvikLoadTree/0/Load tree", "btnSorvikSaveTree/1/Save tree"}));
  // Twelve buttons and one separator make the thirteen entries above. The size is asserted because
  // the loop and the later lines index into the list.
  ASSERT_EQ(skin.ProcessButtons.size(), 12u);
  // The list goes by step and not by place in the toolbar: step 0 is Load tree, which stands after
  // the separator. With no tree loaded it is the one step enabled, though hidden.
  for (size_t step = 0; step < skin.ProcessButtons.size(); ++step) {
    ASSERT_NE(skin.ProcessButtons[step], nullptr) << step;
    EXPECT_EQ(skin.ProcessButtons[step]->GetEnabled(), step == 0) << step;
  }
  EXPECT_FALSE(skin.ProcessButtons[0]->GetVisible()) << "Load tree hidden";
  EXPECT_EQ(skin.btnSorvikViewSplines->GetImageIndex(), 13);
  EXPECT_EQ(skin.btnSorvikViewDetails->GetImageIndex(), 15);
  EXPECT_TRUE(skin.btnSorvikViewSplines->GetEnabled());
  EXPECT_TRUE(skin.btnSorvikViewDetails->GetEnabled());
  // Compared with the setting and not with a fixed value, as the setting is global and the test
  // does not choose its start value.
  EXPECT_EQ(skin.btnSorvikViewSplines->GetDown(), GlobalBaseProperty().ShowSplines);
  EXPECT_FALSE(skin.btnSorvikViewDetails->GetDown());
  EXPECT_EQ(skin.GetViewToolbar()->GetCaption(), "View");

  // The splines toggle sets the display flag to its state.
  const bool saved = GlobalBaseProperty().ShowSplines;
  // With no window to click in, the test sets the button's state and calls the handler itself.
  // Reversing the state makes sure that an unchanged flag would fail.
  skin.btnSorvikViewSplines->SetDown(!saved);
  skin.ViewButtonClick(*skin.btnSorvikViewSplines);
  EXPECT_EQ(GlobalBaseProperty().ShowSplines, !saved);
  // The flag is shared by the whole process, so it is put back for the tests that follow. The
  // check above is an EXPECT, so this line runs even when it fails.
  GlobalBaseProperty().ShowSplines = saved;
}

TEST(LastScanSkinToolbars, ABatchFileWithoutATreeEndsTheStartAtOnce) {
  TTempDir dir;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped(messages);
  const std::string job = dir.File("job.txt");
  // The job gives a model and a size but no tree, which is the case under test.
  std::ofstream(job) << "INPUTMODELPATH=" << dir.File("scan.asc") << "\nSHOESIZE=40\n";
  TRecordingSkinHost host;
  host.Args = {"-i", job};
  TSorvikSkinScan skin;
  skin.SetHost(&host);
  // CreateToolbars is not called here, so the buttons checked below are made by the start itself.
  ASSERT_TRUE(skin.Start());
  EXPECT_FALSE(skin.Start()) << "a second start does nothing";
  EXPECT_EQ(skin.ParameterFileName, job);
  EXPECT_EQ(skin.GetCurrentStep(), 0) << "no tree, no step";
  // The batch run hides steps 0 to 2 and 11. Steps 3 and 10, the two next to those, stand for the
  // ones that stay visible.
  for (int32_t step : {0, 1, 2, 11}) EXPECT_FALSE(skin.ProcessButtons[size_t(step)]->GetVisible()) << step;
  for (int32_t step : {3, 10}) EXPECT_TRUE(skin.ProcessButtons[size_t(step)]->GetVisible()) << step;
  EXPECT_EQ(host.Visible["ToolbarSkin"], false);
  // A job without a tree is no error, so the user is told nothing.
  EXPECT_EQ(messages.Count(), 0u);
}
