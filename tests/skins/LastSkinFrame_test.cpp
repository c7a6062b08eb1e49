// The shoe-last skin frame on the last measurement skin without a window or
// a document: the tree files it refuses and the messages, the batch start
// that has no tree (no step is clicked, the batch's hidden buttons), the
// results of a run that lacks the measure form, and the toolbars it makes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/MessageSink.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SorvikSkinMeasurementUnit.h"
#include "support/TempDir.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

std::string LastSkinFrameFileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TLastTreeCase {
  const char* Name;
  bool Exists;
  const char* Message;  // empty: loaded
};

}  // namespace

TEST(LastSkinFrame, RefusesMissingAndOtherTreeFiles) {
  TTempDir dir;
  const TLastTreeCase cases[] = {
      {"missing.qvm", false, "File does not exist: "},
      {"tree.txt", true, "File not in QVM format: "},
      {"tree.qvm.bak", true, "File not in QVM format: "},
      {"TREE.QVM", true, ""},
      {"tree.qvm", true, ""},
  };
  for (const TLastTreeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingMessageSink messages;
    TScopedMessageSink scoped(messages);
    const std::string file = dir.File(c.Name);
    if (c.Exists) std::ofstream(file) << "x";
    TRecordingSkinHost host;
    TSorvikSkinMeasurement skin;
    skin.SetHost(&host);
    skin.CreateToolbars();
    const bool loaded = skin.LoadTree(file);
    EXPECT_EQ(loaded, *c.Message == '\0');
    if (!loaded) {
      ASSERT_EQ(skin.Messages.size(), 1u);
      EXPECT_EQ(skin.Messages[0], c.Message + file);
      EXPECT_EQ(skin.GetCurrentStep(), 0);
    } else {
      // Without a document nothing binds: the warning comes once.
      EXPECT_EQ(skin.Messages, std::vector<std::string>{"Warning: Incompatible tree file!"});
      EXPECT_EQ(skin.GetCurrentStep(), 1);
      EXPECT_TRUE(skin.btnSorvikViewSplines->GetEnabled()) << "view buttons enabled once a tree is loaded";
    }
    EXPECT_EQ(messages.Count(), skin.Messages.size());
  }
}

TEST(LastSkinFrame, ABatchFileWithoutATreeClicksNoStep) {
  TTempDir dir;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped(messages);
  const std::string job = dir.File("job.txt");
  std::ofstream(job) << "LASTID=L 1\nSHOESIZE=40\n";
  TRecordingSkinHost host;
  host.Args = {"-i", job};
  TSorvikSkinMeasurement skin;
  skin.SetHost(&host);
  ASSERT_TRUE(skin.Start());
  EXPECT_FALSE(skin.Start()) << "a second start does nothing";
  EXPECT_EQ(skin.ParameterFileName, job);
  EXPECT_EQ(skin.GetCurrentStep(), 0);
  EXPECT_TRUE(host.SaveDialogs.empty()) << "no tree to save was asked for";
  for (int32_t step : {0, 1, 2}) EXPECT_FALSE(skin.ProcessButtons[size_t(step)]->GetVisible()) << step;
  EXPECT_TRUE(skin.ProcessButtons[3]->GetVisible());
  EXPECT_EQ(host.Visible["ToolbarSkin"], false);

  // Completed without a measure form: every measure is -1, COMPLETED first
  // and nothing of the input kept.
  ASSERT_TRUE(skin.WriteResults());
  std::string expected = "COMPLETED=YES\r\n";
  for (const char* name : TSorvikSkinMeasurement::kResultNames) expected += std::string(name) + "=-1\r\n";
  EXPECT_EQ(LastSkinFrameFileText(job), expected);
}

TEST(LastSkinFrame, AMissingBatchTreeEndsTheStart) {
  TTempDir dir;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped(messages);
  const std::string job = dir.File("job.txt");
  // A file name in UTF-8 (as the calling program writes it) is that file.
  const std::string tree = dir.File("M\xC3\xBCller.qvm");
  std::ofstream(job) << "TREEPATH=" << tree << "\n";
  TRecordingSkinHost host;
  host.Args = {"-i", job};
  TSorvikSkinMeasurement skin;
  skin.SetHost(&host);
  EXPECT_FALSE(skin.Start());
  EXPECT_EQ(messages.LastText(), "File does not exist: " + tree);
}

TEST(LastSkinFrame, MakesTheMeasurementToolbars) {
  TRecordingSkinHost host;
  TSorvikSkinMeasurement skin;
  skin.SetHost(&host);
  skin.CreateToolbars();
  std::vector<std::string> names;
  for (const TSkinToolbarEntry& e : skin.GetProcessToolbar()->Entries())
    names.push_back(e.Button ? e.Button->Name() + "/" + std::to_string(e.Button->GetImageIndex())
                             : "|" + std::to_string(e.SeparatorSize));
  EXPECT_EQ(names, (std::vector<std::string>{"btnSorvikOpen/2", "btnSorvikLastMeasure/3", "btnSorvikManualMeasure/4",
                                             "btnSorvikSave/5", "|40", "btnSorvikLoadTree/0", "btnSorvikSaveTree/1"}));
  for (const TSkinToolbarEntry& e : skin.GetProcessToolbar()->Entries()) {
    if (!e.Button) continue;
    EXPECT_EQ(e.Button->GetWidth(), 36);
    EXPECT_EQ(e.Button->GetHeight(), 36);
    EXPECT_TRUE(e.Button->GetAllowAllUp());
    EXPECT_EQ(e.Button->GetEnabled(), e.Button->Name() == "btnSorvikLoadTree") << e.Button->Name();
  }
  EXPECT_FALSE(skin.ProcessButtons[0]->GetVisible());
  EXPECT_EQ(skin.btnSorvikViewSplines->GetGroupIndex(), 6);
  EXPECT_EQ(skin.btnSorvikViewDetails->GetGroupIndex(), 7);
  EXPECT_FALSE(skin.btnSorvikViewSplines->GetEnabled());
  EXPECT_TRUE(skin.btnSorvikViewDetails->GetEnabled());
  EXPECT_EQ(skin.GetViewToolbar()->GetCaption(), "View");
  // The process toolbar in the document's left dock; the view toolbar
  // floats once its buttons are made.
  ASSERT_GE(host.Placed.size(), 2u);
  EXPECT_EQ(host.Placed[host.Placed.size() - 2], (std::pair<std::string, std::string>{"ProcessToolBar", "DockLeft"}));
  EXPECT_EQ(host.Placed.back(), (std::pair<std::string, std::string>{"ViewToolBar", "Floating"}));
  EXPECT_EQ(host.Visible["ToolbarQuorin1"], false);
  EXPECT_EQ(host.Visible["Gauge1"], true);
}
