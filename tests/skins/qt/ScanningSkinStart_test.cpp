// The scanning skin's start: the choice of the tree by the command line,
// its checks, and the binding of the tree's items.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "skins/SkinTreeUnit.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"

using namespace skintest;

namespace {

// Closes the two messages about a wrong application type; notFound in the test below carries the
// same sentence inside its own literal.
const char* const kTerminated = "Application is terminated!";

}  // namespace

TEST_F(ScanningSkinTest, StartTable) {
  // A path without an extension, as the lookup names it. The start has to find the file by this
  // stem, so the cases put nothing, ".txt", or ".txt" and ".dat" behind it to get no match, one
  // match and two.
  const std::string seq = dir.File("seq") + "/local";
  std::filesystem::create_directories(dir.File("seq"));
  // One start and what it must lead to. Setup runs after the loop has written the default tree and
  // presets, so a case states only where it differs. When Raised is set, Started, Message and
  // Check are not looked at.
  struct TCase {
    const char* Name;
    std::function<void()> Setup;
    std::vector<std::string> Arguments;
    bool Started;
    // The one message shown (empty: none), or the error the start raised.
    std::string Message;
    std::string Raised;
    std::function<void()> Check;
  };
  // Runs while the table is being built, since the cases call it inside their argument lists; both
  // job files therefore exist before the first case starts. The model path in the job is relative
  // and has a backslash, and the cases expect it below the job's own folder: scans\ear.stl becomes
  // scans/ear.stl in dir.
  const auto job = [&](const char* name) {
    std::ofstream(dir.File(name)) << "<Job><HearingAid><ScanModel>scans\\ear.stl</ScanModel></HearingAid></Job>";
    return dir.File(name);
  };
  // Called from Setup and not from the argument list, because the loop deletes the sequence files
  // just before each Setup.
  const auto lookup = [&](std::vector<const char*> sequenceFiles) {
    for (const char* ext : sequenceFiles) std::ofstream(seq + ext) << "GRAVIKSCANSEQFILEPATH=Server\\Teeth\\Die.txt\n";
    std::ofstream(dir.File("lookup.txt")) << "LOCALSCANSEQFILEPATH=" << seq << "\nINPUTMODELPATH=c:\\in\\ear.stl\n";
  };
  const std::string notFound = "Failed to load scanning tree " + program +
                               "Trees/ScanningTreeEarImpression.QVM. Please make sure the scanning tree exists and "
                               "the file is in qvm format. Application is terminated!";
  const std::vector<TCase> cases = {
      {"a tree without sources has one sub-tree",
       {},
       {},
       true,
       "",
       "",
       [&] {
         EXPECT_EQ(skin->SubTreeCount(), 1);
         EXPECT_EQ(skin->GetSubTreeSources(), 0);
         EXPECT_EQ(skin->GetCurrentStep(), 1);
         EXPECT_EQ(skin->GetTreeFile(), program + "Trees/ScanningTreeEarImpression.qvm");
         // Stops this check when there is no scan form, because its tree item is used below. The
         // assertion leaves only the lambda; the loop goes on with the next case.
         ASSERT_NE(skin->GetScanForm(), nullptr);
         EXPECT_NE(skin->GetScanSettingsForm(), nullptr);
         EXPECT_NE(skin->CurrentSaveForm(), nullptr);
         ASSERT_NE(skin->CurrentScanModelNode(), nullptr);
         EXPECT_EQ(skin->CurrentScanModelNode()->GetText(), "Model Scan 1");
         // Without sources the scan's own node is the one to open.
         TFeatureTreeItem* scan = ItemOfFeature(skin->GetScanForm());
         // Collapsed first, so that the expanded state seen afterwards can only come from
         // ExpandSubTree.
         scan->SetExpanded(false);
         skin->ExpandSubTree(0);
         EXPECT_TRUE(scan->GetExpanded());
       }},
      {"a job file in capitals",
       {},
       {"-f", job("job.XML")},
       true,
       "",
       "",
       [&] {
         EXPECT_EQ(skin->GetInputModelPath(), dir.File("scans/ear.stl"));
         EXPECT_EQ(host->Caption, dir.File("scans/ear.stl"));
         EXPECT_EQ(skin->GetTreeFile(), program + "Trees/ScanningTreeEarImpression.qvm");
       }},
      {"a job file in small letters",
       {},
       {"-f", job("job.xml")},
       true,
       "",
       "",
       [&] { EXPECT_EQ(skin->GetInputModelPath(), dir.File("scans/ear.stl")); }},
      {"another file behind -f is obsolete",
       {},
       {"-f", dir.File("old.qvm")},
       true,
       "This format should be obsolete (" + dir.File("old.qvm") + ")",
       "",
       [&] { EXPECT_EQ(skin->GetTreeFile(), program + "Trees/ScanningTreeEarImpression.qvm"); }},
      {"a tree extension in capitals is refused",
       [&] {
         // The tree really exists under the capital name, next to the .qvm one from the loop, so
         // the refusal is due to the extension and not to an absent file.
         MakeTree("ScanningTreeEarImpression.QVM", EarTree());
         TComponents presets = TypePresets(1, "EarImpression");
         // Entry 1 of TypePresets is the tree file and entry 2 the application file; changing the
         // order there would make these cases alter the wrong preset.
         presets[1].second = "Trees\\ScanningTreeEarImpression.QVM";
         WriteDefinitions("1.5", presets);
       },
       {},
       false,
       notFound,
       "",
       [&] { EXPECT_TRUE(host->Terminated); }},
      {"a tree that fits another type ends the program",
       [&] {
         // The application file of these presets is PelvaraDental.xml, which SetUp creates, so the
         // ear tree is the one thing at odds with type 4.
         TComponents presets = TypePresets(4, "Dental");
         presets[1].second = "Trees\\ScanningTreeEarImpression.qvm";
         // Nothing may start on a program that is closing.
         presets.push_back({"CheckBoxAutoStart", "-1"});
         WriteDefinitions("1.5", presets);
       },
       {},
       false,
       std::string("Illegal scanning tree for this application type. ") + kTerminated,
       "",
       [&] {
         EXPECT_TRUE(host->Terminated);
         // A start that succeeds stands at step 1, and with auto-start at step 2. Step 0 shows
         // that neither was reached.
         EXPECT_EQ(skin->GetCurrentStep(), 0);
         EXPECT_EQ(skin->GetProcessToolbar(), nullptr);
       }},
      {"an application file that fits another type ends the program",
       [&] {
         TComponents presets = TypePresets(1, "EarImpression");
         // Here the tree fits type 1 and the application file does not; the file exists, so its
         // name alone is refused.
         presets[2].second = "Trees\\PelvaraDental.xml";
         WriteDefinitions("1.5", presets);
       },
       {},
       false,
       std::string("Illegal application xml file for this application type. ") + kTerminated,
       "",
       [&] { EXPECT_TRUE(host->Terminated); }},
      {"a lookup without its sequence file",
       [&] { lookup({}); },
       {"-i", dir.File("lookup.txt")},
       false,
       "",
       "File " + seq + ".* does not exist",
       {}},
      {"a lookup with its sequence file",
       [&] { lookup({".txt"}); },
       {"-i", dir.File("lookup.txt")},
       true,
       "",
       "",
       [&] {
         EXPECT_EQ(forms.ControlValue(skin->GetScanForm(), "Edit_SequenceFile"), "Server\\Teeth\\Die.txt");
         EXPECT_EQ(skin->GetLocalScanSequencePath(), seq);
         // The caption shows INPUTMODELPATH just as the lookup spells it, unlike a job's model
         // path, which is resolved to a file first.
         EXPECT_EQ(host->Caption, "c:\\in\\ear.stl");
       }},
      {"a lookup with two sequence files",
       [&] {
         lookup({".txt", ".dat"});
       },
       {"-i", dir.File("lookup.txt")},
       false,
       "",
       "Multiple files " + seq + ".* having different extensions",
       {}},
      {"auto-start scans without asking",
       [&] {
         TComponents presets = TypePresets(1, "EarImpression");
         presets.push_back({"CheckBoxAutoStart", "-1"});
         WriteDefinitions("1.5", presets);
       },
       {},
       true,
       "",
       "",
       [&] {
         EXPECT_EQ(skin->GetCurrentStep(), 2);
         EXPECT_FALSE(skin->Button("btnekScanPerformScan")->GetEnabled());
       }},
      {"items of the same text bind the last",
       [&] {
         // Items are numbered as they are added, so the second model would be "Model Scan 2".
         // Renaming list position 4 gives it the text of position 2, and the two can be told apart
         // only by their place in the tree.
         MakeTree("ScanningTreeEarImpression.qvm",
                  {{afPSkinScanPref, "Scan Preferences"},
                   {afSScan, "Scan"},
                   {afPModel, "Model Scan", 1},
                   {afOSaveModel, "Save Model", 1},
                   {afPModel, "Model Scan", 1},
                   {afOSaveModel, "Save Model", 1}},
                  {{4, "Model Scan 1"}});
       },
       {},
       true,
       "",
       "",
       [&] {
         ASSERT_NE(skin->CurrentScanModelNode(), nullptr);
         EXPECT_EQ(skin->CurrentScanModelNode(), Document().FeatureTree.GetItem(5));
         // The save items were not renamed, so the number in the text tells which of the two was
         // bound.
         EXPECT_EQ(ItemOfFeature(skin->CurrentSaveForm())->GetText(), "Save Model 2");
       }},
      {"a tree without a scan form keeps no document",
       [&] {
         // The start answers false here without a message and without ending the program, unlike
         // the refusals above.
         MakeTree("ScanningTreeEarImpression.qvm",
                  {{afPSkinScanPref, "Scan Preferences"}, {afSCopy, "Copy"}, {afPModelFeature, "Model", 1}});
       },
       {},
       false,
       "",
       "",
       [&] { EXPECT_FALSE(host->Terminated); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // XDG_CONFIG_HOME points to this folder. Emptying it keeps user settings left by one case out
    // of the next.
    std::filesystem::remove_all(dir.File("config"));
    for (const std::string& file : {seq + ".txt", seq + ".dat"}) std::filesystem::remove(file);
    WriteDefinitions("1.5", TypePresets(1, "EarImpression"));
    MakeTree("ScanningTreeEarImpression.qvm", EarTree());
    // The sink lives as long as the fixture, so without this the counts below would include
    // messages of earlier cases.
    messages.Clear();
    if (c.Setup) c.Setup();
    if (!c.Raised.empty()) {
      try {
        Start(c.Arguments);
        // This records a failure without throwing, so the catch below does not see it.
        ADD_FAILURE() << "the start raised nothing";
      } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), c.Raised);
      }
      continue;
    }
    EXPECT_EQ(Start(c.Arguments), c.Started);
    if (c.Message.empty()) {
      EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
    } else {
      EXPECT_EQ(messages.Count(), 1u);
      EXPECT_EQ(messages.LastText(), c.Message);
    }
    // Also runs after a start that answered false: Start sets skin and host before it starts the
    // skin, and the fixture keeps the document that owns it.
    if (c.Check) c.Check();
  }
}

// Type 7 has buttons of 40 by 50 with captions and its own pictures; type 1 has buttons of 36 by
// 36 without captions. The rest of the layout must be the same for both.
TEST_F(ScanningSkinTest, TheProcessToolbarOfTheTwoEarTypeCaptionsItsButtons) {
  for (int type : {1, 7}) {
    SCOPED_TRACE(type);
    std::filesystem::remove_all(dir.File("config"));
    WriteDefinitions("1.5", type == 7 ? TypePresets(7, "EarImpressionRindel") : TypePresets(1, "EarImpression"));
    ASSERT_TRUE(Start());
    TSkinToolbar& bar = *skin->GetProcessToolbar();
    EXPECT_EQ(bar.ButtonCount(), 16);
    for (const char* name : {"btnekScanSave", "btnekAnnotations"}) {
      const TSkinButton& button = *bar.FindButton(name);
      EXPECT_EQ(button.GetWidth(), type == 7 ? 40 : 36) << name;
      EXPECT_EQ(button.GetHeight(), type == 7 ? 50 : 36) << name;
      // Both sides are truth values: for type 7 the caption must not be empty, for type 1 it must
      // be.
      EXPECT_EQ(button.GetCaption().empty(), type != 7) << name;
    }
    EXPECT_EQ(bar.FindButton("btnekScanSave")->GetImageIndex(), type == 7 ? 18 : 7);
    EXPECT_EQ(bar.FindButton("btnekAnnotations")->GetImageIndex(), type == 7 ? 16 : 9);
    // The toolbar sits in the document's left dock; the main window's
    // toolbars are put in front.
    EXPECT_EQ(host->Placed.back(), (std::pair<std::string, std::string>{"ProcessToolBar", "DockLeft"}));
    EXPECT_FALSE(host->Visible["Insert1"]);
    EXPECT_TRUE(host->Visible["Panel4"]);
    EXPECT_FALSE(host->Visible["Gauge1"]);
    EXPECT_FALSE(skin->GetViewToolbar()->GetVisible());
    EXPECT_EQ(host->Dialogs["OpenDialogModel"].Filter, "Quorin file (*.qvm)|*.qvm");
    EXPECT_FALSE(host->TreeVisible);
    EXPECT_EQ(host->TreeWidth, 0);
  }
}
