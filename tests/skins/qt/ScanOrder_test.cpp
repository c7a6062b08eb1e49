// The two-ear order: saving the ears' scans with the order's status, the
// order buttons, and sending the order to a real FTP server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "features/qt/FeatureEditorFormUnit.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/ZipComponent.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/orders/HollinDispenserUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "scanproc/features/OShellAnnotationFeatureUnit.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/SafeNameUnit.h"
#include "skins/ScanOrderCommandsUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/qt/ScanLogInfoFormUnit.h"
#include "support/FtpServer.h"
#include "tests/skins/OrderTestSupport.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"

namespace {

using ordertest::WriteFile;
using skintest::ScanningSkinTest;
using testsupport::TFtpTestServer;

// Takes a two-ear order through scanning, saving, reopening, sending and fetching, with one
// started document and skin per ear. Index 0 is the left ear and 1 the right in ears, earDocuments
// and hosts alike. MakeOrder stores the order and points both save forms at its file names; a test
// then runs a command, which works from the stored order, and reads the result back with Stored.
// An order lives in two places, the current order file and an XML file in the order folder, and
// the tests expect both to agree after a command. The derived fixtures add a manufacturer's answer
// or an FTP server.
class ScanOrderTest : public skintest::ScanningSkinTest {
 protected:
  void SetUp() override {
    ScanningSkinTest::SetUp();
    // The slash lets the tests append "Quorin/..." directly. Paths the program writes as
    // c:\Quorin\... end up below this root.
    data = dir.File("data") + "/";
    ::setenv("WB_DATA_ROOT", data.c_str(), 1);
    WriteDefinitions("1.5", skintest::TypePresets(7, "EarImpressionRindel"));
    // The save writes the model that flows to the node after it.
    std::vector<skintest::TTreeItem> tree = skintest::EarTree();
    tree.push_back({afPModel, "Model Saved", 1});
    // Read while the tree file is being written, so a derived fixture has to set the flag in its
    // constructor; setting it after this SetUp would change nothing.
    if (withAnnotations) {
      tree.push_back({afOShellAudiologistEdit, "Annotations", 1});
      tree.push_back({afPModel, "Model Reviewed", 1});
    }
    MakeTree("ScanningTreeEarImpressionRindel.qvm", tree);
    for (int ear = 0; ear < 2; ++ear) {
      // Each start makes a new skin and document, and the fixture's own members follow the newest,
      // so both are noted before the next pass.
      ASSERT_TRUE(Start());
      ears[ear] = skin;
      earDocuments[ear] = &Document();
      TSysModel* model = Document().GetItemModel(skin->SubTree(0)->ScanModelItem);
      ASSERT_NE(model, nullptr);
      // A single triangle is enough for a save to have something to write. Tests that reopen a
      // scan recognise it by its facet count of 1.
      model->AddFacet(model->AddVertex({0, 0, 0}), model->AddVertex({10, 0, 0}), model->AddVertex({0, 10, 0}));
      // As after a scan: what feeds the save is built.
      for (TFeatureTreeItem* item = ItemOfFeature(skin->GetScanForm()); item; item = item->GetNext())
        if (IFeatureInterface* feature = GetFeatureInterface(item->GetData());
            feature && item->GetData() != skin->SubTree(0)->SaveForm)
          feature->SetState(rsBuilt);
    }
    // Both hosts know both documents, so a command given through either one can reach the other
    // ear.
    for (auto& h : hosts) {
      h->Ears[0] = earDocuments[0];
      h->Ears[1] = earDocuments[1];
    }
    // Commands run through the left ear's host unless a test picks another.
    host = hosts.front().get();
  }
  void TearDown() override {
    ::unsetenv("WB_DATA_ROOT");
    ScanningSkinTest::TearDown();
  }

  // The current order with its scans to be saved under the order's names.
  void MakeOrder(const std::string& action, const std::string& status, int32_t index = 1) {
    TScanInfoPars order;
    order.Name = "Patient";
    order.Reference = "R7";
    order.FileName = "R7-2024-01-02";
    order.Action = action;
    order.ScanOrderStatus = status;
    order.HistoryIndex = index;
    // Stored before the save forms are filled, because the commands read the order from disk and
    // not from this local object.
    order.SaveToBothPlaces();
    for (int ear = 0; ear < 2; ++ear)
      ASSERT_TRUE(forms.SetControlValue(ears[ear]->SubTree(0)->SaveForm, "EditFileName",
                                        OrderFolderFile(order.FileName, ear == 0 ? "-Left.hps" : "-Right.hps")));
  }
  // The native path of the file that MakeOrder names in Windows form in the ear's save form.
  std::string Scan(int ear) const { return data + "Quorin/R7-2024-01-02" + (ear == 0 ? "-Left.hps" : "-Right.hps"); }
  // Reads into a fresh object, so a check sees what is on disk and not what a skin still holds in
  // memory.
  TScanInfoPars Stored(const std::string& file) const {
    TScanInfoPars order;
    order.LoadFromFile(file);
    return order;
  }

  std::string data;
  bool withAnnotations = false;
  TekSkinScanning* ears[2] = {nullptr, nullptr};
  TAssyForm* earDocuments[2] = {nullptr, nullptr};
};

TEST_F(ScanOrderTest, SaveScanOrderSavesTheOrderedEarsAndKeepsTransferred) {
  // Action says which ears were ordered, Left and Right which files must exist afterwards, After
  // the status in both copies. With the left save blocked the right file is missing too and the
  // status stays Scanned: one failed ear stops the save, and a half-saved order is not marked
  // Saved. A transferred order is saved again without falling back to Saved.
  struct TCase {
    const char* Action;
    const char* Status;
    bool BlockLeft;
    bool Left;
    bool Right;
    const char* After;
  } cases[] = {
      {"Right", "Scanned", false, false, true, "Saved"},         {"Left", "Scanned", false, true, false, "Saved"},
      {"Both", "Scanned", false, true, true, "Saved"},           {"Both", "Scanned", true, false, false, "Scanned"},
      {"Both", "Transferred", false, true, true, "Transferred"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Action) + " " + c.Status + (c.BlockLeft ? " left blocked" : ""));
    // Files left by the previous case would make the existence checks below pass for the wrong
    // reason.
    std::filesystem::remove_all(data + "Quorin");
    MakeOrder(c.Action, c.Status);
    if (c.BlockLeft) {
      // The left scan's folder is a file: that save fails.
      WriteFile(data + "Quorin/blocked", "");
      ASSERT_TRUE(forms.SetControlValue(ears[0]->SubTree(0)->SaveForm, "EditFileName",
                                        "c:\\Quorin\\blocked\\R7-2024-01-02-Left.hps"));
    }
    SaveScanOrder(*host);
    EXPECT_EQ(std::filesystem::exists(Scan(0)), c.Left);
    EXPECT_EQ(std::filesystem::exists(Scan(1)), c.Right);
    EXPECT_EQ(Stored(ScanInfoFileName()).ScanOrderStatus, c.After);
    EXPECT_EQ(Stored(data + "Quorin/R7-2024-01-02.xml").ScanOrderStatus, c.After);
    // The overwrite box reads off after the command in the failing case too, so the permission to
    // replace a file does not linger in the form.
    EXPECT_EQ(forms.ControlValue(ears[0]->SubTree(0)->SaveForm, "ChBoxOverWrite"), "0");
  }
}

// A save form with no model node after it gets no model to write: its
// rebuild does nothing and is no saved scan.
TEST_F(ScanningSkinTest, ASaveWithNothingToWriteIsNoSave) {
  ::setenv("WB_DATA_ROOT", dir.File("data").c_str(), 1);
  WriteDefinitions("1.5", skintest::TypePresets(7, "EarImpressionRindel"));
  ASSERT_TRUE(Start());
  // A usable name is set, so the refusal below comes from the missing model and not from an empty
  // file name.
  ASSERT_TRUE(forms.SetControlValue(skin->SubTree(0)->SaveForm, "EditFileName", "c:\\Quorin\\R-Left.hps"));
  EXPECT_FALSE(skin->ApplySaveForm());
  ::unsetenv("WB_DATA_ROOT");
}

TEST_F(ScanOrderTest, TheLeftEarHandsOverToTheRightWhoseScanMarksTheOrderScanned) {
  // An administrator's scan forms open without starting a scan themselves.
  GlobalMordanaProperty().UserLevel = 1;
  MakeOrder("Both", "Entered");
  // Both ears hold a turn at the start. The left gives its own up after its scan, and the right
  // keeps its turn until its scan is done.
  for (TekSkinScanning* ear : ears) ear->SetEarTurn(true);
  host->Active = earDocuments[0];
  ears[0]->GoToStep(2);
  EXPECT_EQ(ears[0]->GetScanObjectKind(), 15) << "the left ear's document scans the left ear";
  // No scanner runs here: the state is set by hand, and the move to step 3 then makes the skin
  // treat the scan as finished.
  forms.SetScanState(ears[0]->GetScanForm(), 5);
  ears[0]->GoToStep(3);
  EXPECT_FALSE(ears[0]->GetEarTurn()) << messages.LastText();
  EXPECT_TRUE(ears[1]->GetEarTurn());
  EXPECT_EQ(ears[1]->GetScanObjectKind(), 16);
  ASSERT_FALSE(host->Activated.empty());
  EXPECT_EQ(host->Activated.back(), earDocuments[1]) << "the right ear's document is the active one";
  EXPECT_EQ(ears[1]->GetCurrentStep(), 2) << "the right ear's scan runs";
  // The status changes only after the last ordered ear; were it written here, an order with half
  // its scans could be saved.
  EXPECT_EQ(Stored(ScanInfoFileName()).ScanOrderStatus, "Entered") << "one ear is no scanned order";

  forms.SetScanState(ears[1]->GetScanForm(), 5);
  ears[1]->GoToStep(3);
  EXPECT_FALSE(ears[1]->GetEarTurn()) << "the right ear's turn ends with its scan";
  EXPECT_EQ(Stored(ScanInfoFileName()).ScanOrderStatus, "Scanned");
  EXPECT_EQ(Stored(data + "Quorin/R7-2024-01-02.xml").ScanOrderStatus, "Scanned");
  // Looked up on the right ear's host because its skin finished the order; the left host is not
  // the one asked.
  EXPECT_TRUE(hosts.back()->Enabled[kBtnSaveScan]) << "the right ear's skin updated the order buttons";
  EXPECT_FALSE(std::filesystem::exists(Scan(0))) << "scan only: nothing is saved or sent unasked";
  for (TekSkinScanning* ear : ears) EXPECT_TRUE(ear->Button("btnekScanSave")->GetEnabled());
}

TEST_F(ScanOrderTest, OrderButtonsFollowTheStatus) {
  // Send needs saved files, so Scanned allows only the save. Downloaded is the reverse: it may be
  // sent again but not saved until its shell has been reviewed.
  struct TCase {
    const char* Status;
    bool Send;
    bool Save;
  } cases[] = {{"Entered", false, false},   {"Scanned", false, true},    {"Saved", true, true},
               {"Transferred", true, true}, {"Downloaded", true, false}, {"Empty", false, false}};
  for (const TCase& c : cases) {
    MakeOrder("Both", c.Status);
    UpdateScanOrderButtons(*host);
    EXPECT_EQ(host->Enabled[kBtnSend], c.Send) << c.Status;
    EXPECT_EQ(host->Enabled[kBtnSaveScan], c.Save) << c.Status;
    for (const char* always : {kBtnScanSettings, kBtnScan, kBtnScanLog}) EXPECT_TRUE(host->Enabled[always]);
  }
  std::filesystem::remove(ScanInfoFileName());
  // With no stored order the update must leave send as it is, so it is set by hand first. Save was
  // off after the last case and has to come on.
  host->Enabled[kBtnSend] = true;
  UpdateScanOrderButtons(*host);
  EXPECT_TRUE(host->Enabled[kBtnSend]);
  EXPECT_TRUE(host->Enabled[kBtnSaveScan]);
}

TEST(ScanOrderPassword, MatchesOnlyTheWholeText) {
  EXPECT_TRUE(PasswordMatches("secret", "secret"));
  EXPECT_TRUE(PasswordMatches("", ""));
  // Near misses: nothing, one letter short, a trailing space, wrong case at either end, and the
  // right text twice, which a comparison over the stored length alone would accept.
  for (const char* other : {"", "secre", "secret ", "Secret", "secreT", "secretsecret"})
    EXPECT_FALSE(PasswordMatches(other, "secret")) << other;
  // The explicit length of 7 keeps the zero byte in the string. A comparison that stops at a zero
  // byte would take it for "secret".
  EXPECT_FALSE(PasswordMatches(std::string("secret\0", 7), "secret"));
}

TEST_F(ScanOrderTest, ScanSettingsAskThePasswordUntilItIsRightOrEmpty) {
  // Answers are typed in order until one matches or is empty. In the first case "nope" and "secret
  // " each bring a message and "secret" opens the form. An empty answer gives up without a
  // message, except when the stored password is empty too: then it matches and the form opens.
  struct TCase {
    std::vector<std::string> Answers;
    const char* Stored;
    bool Shown;
    size_t Wrong;
  } cases[] = {
      {{"nope", "secret ", "secret"}, "secret", true, 2},
      {{"nope", ""}, "secret", false, 1},
      {{""}, "secret", false, 0},
      {{""}, "", true, 0},
  };
  TObject* settings = ears[0]->GetScanSettingsForm();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answers.back() + " / " + c.Stored);
    ASSERT_TRUE(forms.SetControlValue(settings, "TntEditPassWord", c.Stored));
    messages.Clear();
    host->Activated.clear();
    const int32_t saves = ears[0]->GetDefinitionsSaveCount();
    size_t asked = 0;
    // The command does not return while the form is open, so the click on OK is queued beforehand
    // and runs once the form handles events. It is queued only when the form is expected.
    if (c.Shown)
      QTimer::singleShot(0, [settings] {
        dynamic_cast<QWidget*>(settings)->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
      });
    // at() throws when the command asks more often than there are answers, so a loop that does not
    // end fails the test instead of hanging it.
    const bool shown = RunScanSettingsCommand(*host, [&] { return c.Answers.at(asked++); });
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(asked, c.Answers.size());
    size_t wrong = 0;
    for (const TMessageRequest& r : messages.Requests()) wrong += r.Text == "Wrong password.";
    EXPECT_EQ(wrong, c.Wrong);
    // The total equals the number of wrong answers, so no other message, such as one quoting the
    // input, can have appeared.
    EXPECT_EQ(messages.Count(), c.Wrong) << "the typed text is never shown";
    EXPECT_EQ(ears[0]->GetDefinitionsSaveCount(), saves + (c.Shown ? 1 : 0)) << "OK stores the left ear's settings";
    if (c.Shown) {
      // Right first, left last: the right document is activated to take over the settings, and the
      // left one is active again at the end.
      ASSERT_EQ(host->Activated.size(), 2U);
      EXPECT_EQ(host->Activated[0], earDocuments[1]) << "the right ear reloads the stored settings";
      EXPECT_EQ(host->Activated[1], earDocuments[0]);
    }
  }
}

TEST_F(ScanOrderTest, SendWarnsOnlyAboutAnOrderSentBefore) {
  for (const char* status : {"Saved", "Downloaded", "Transferred"}) {
    MakeOrder("Both", status);
    messages.Clear();
    const bool sent = std::string(status) == "Transferred";
    EXPECT_EQ(WarnIfOrderTransferred(), sent) << status;
    EXPECT_EQ(messages.Count(), sent ? 1U : 0U) << status;
  }
  // Relies on Transferred being the last status in the loop, since each pass clears the messages.
  EXPECT_EQ(messages.LastText(), "Warning! The present scans have already been transferred to ftp.");
  std::filesystem::remove(ScanInfoFileName());
  EXPECT_FALSE(WarnIfOrderTransferred());
}

class ReopenOrderTest : public ScanOrderTest {
 protected:
  // Set in the constructor because the base SetUp already writes the tree that depends on it.
  ReopenOrderTest() { withAnnotations = true; }
  void SetUp() override {
    ScanOrderTest::SetUp();
    MakeOrder("Both", "Downloaded", 2);
    SaveScanOrder(*host);
    ASSERT_TRUE(std::filesystem::exists(Scan(0)) && std::filesystem::exists(Scan(1)));
    // With the models emptied, a facet seen later can only have come from reopening the saved
    // files.
    for (TekSkinScanning* ear : ears) ear->ClearScanModels();
    // The manufacturer answered the saved order.
    MakeOrder("Both", "Downloaded", 2);
  }
  TSysModel& ScanModel(int ear) { return *earDocuments[ear]->GetItemModel(ears[ear]->SubTree(0)->ScanModelItem); }
  TOShellAnnotationFeature& Annotations(int ear) {
    return *dynamic_cast<TOShellAnnotationFeature*>(ears[ear]->SubTree(0)->ShellAnnotation);
  }
  // The manufacturer's answer beside the modelling data; each ear is moved
  // by its ear's number along X.
  std::string WriteDispenserOrder(const std::string& text = "") {
    // For index 2 the name ends in R7-2024-01-02-02-OrderInfo.xml: the index is appended to the
    // order's name with two digits.
    const std::string file = NativePath(ModellingDataPath("R7-2024-01-02", 2) + "-OrderInfo.xml");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // Given text is written as it stands, which lets a test plant an unreadable answer; an empty
    // text means a valid order.
    if (!text.empty()) {
      WriteFile(file, text);
      return file;
    }
    THollinDispenserOrder order;
    order.LeftEar = std::make_unique<THollinDispenserEar>();
    order.LeftEar->RegistrationMatrix = TranslationMatrix4x4f(1, 0, 0);
    order.RightEar = std::make_unique<THollinDispenserEar>();
    order.RightEar->RegistrationMatrix = TranslationMatrix4x4f(2, 0, 0);
    order.SaveToFile(file);
    return file;
  }
  // Builds the entry by hand, as a stand-alone row of the scan log. Its status is separate from
  // the stored order's, so a test can vary it alone.
  TLoggedOrder Entry(const std::string& status) const {
    TLoggedOrder entry;
    entry.Name = "R7-2024-01-02";
    entry.HistoryIndex = 2;
    entry.Status = status;
    entry.ScanFiles[0] = OrderFolderFile(entry.Name, "-Left.hps");
    entry.ScanFiles[1] = OrderFolderFile(entry.Name, "-Right.hps");
    return entry;
  }
};

TEST_F(ReopenOrderTest, TheScanLogReopensBothEarsWithTheDispenserOrder) {
  EXPECT_EQ(ModellingDataPath("R7-2024-01-02", 2), "c:\\Quorin\\ModellingData\\R7-2024-01-02\\R7-2024-01-02-02");
  WriteDispenserOrder();
  // The status is in lower case on purpose: the answer must still be loaded, so the comparison may
  // not depend on case.
  ReopenLoggedOrder(*host, Entry("downloaded"));
  for (int ear = 0; ear < 2; ++ear) {
    SCOPED_TRACE(ear);
    EXPECT_EQ(ScanModel(ear).Facets.Count, 1) << "the saved scan is back";
    ASSERT_NE(Annotations(ear).DispenserOrder, nullptr);
    // Element [0][3] is the shift along X, 1 for the left ear and 2 for the right, so swapped ears
    // would show.
    EXPECT_FLOAT_EQ(Annotations(ear).Transform[0][3], static_cast<float>(ear + 1)) << "the ear's own placement";
    EXPECT_TRUE(Annotations(ear).ComponentFolder.ends_with(ear == 0 ? "-02-Left" : "-02-Right"));
    EXPECT_TRUE(ears[ear]->Button("btnekScanSave")->GetEnabled()) << "a loaded scan can be processed on";
  }
  EXPECT_EQ(host->Activated.back(), earDocuments[1]);
  // Each ear's skin names its document after its scan.
  EXPECT_EQ(hosts.front()->Caption, "R7-2024-01-02-Left.hps");
  EXPECT_EQ(hosts.back()->Caption, "R7-2024-01-02-Right.hps");
  EXPECT_TRUE(host->Enabled[kBtnSend]);
  EXPECT_FALSE(host->Enabled[kBtnSaveScan]) << "a downloaded order is not saved again";
}

TEST_F(ReopenOrderTest, WithoutAReadableAnswerTheScansComeAlone) {
  // The first case has a good answer file but a status of Saved, so the file must be ignored. The
  // other two have the right status and a file that cannot be parsed. In all three the scans still
  // load.
  struct TCase {
    const char* Status;
    const char* OrderText;  // empty: a good order file
  } cases[] = {{"Saved", ""}, {"Downloaded", "<HollinDispenserOrder><broken"}, {"Downloaded", "not xml at all"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Status) + " " + c.OrderText);
    WriteDispenserOrder(c.OrderText);
    for (TekSkinScanning* ear : ears) ear->ClearScanModels();
    ReopenLoggedOrder(*host, Entry(c.Status));
    for (int ear = 0; ear < 2; ++ear) {
      EXPECT_EQ(ScanModel(ear).Facets.Count, 1);
      EXPECT_EQ(Annotations(ear).DispenserOrder, nullptr);
    }
  }
  // Only the left ear's scan is there: the right ear stays empty.
  std::filesystem::remove(Scan(1));
  // Both ears are emptied again; otherwise the right ear would keep the scan from the last case
  // and its missing file would go unnoticed.
  for (TekSkinScanning* ear : ears) ear->ClearScanModels();
  ReopenLoggedOrder(*host, Entry("Saved"));
  EXPECT_EQ(ScanModel(0).Facets.Count, 1);
  EXPECT_EQ(ScanModel(1).Facets.Count, 0);
}

TEST_F(ReopenOrderTest, ANameThatLeavesTheOrderFolderChangesNothing) {
  // Loads a valid order first, so that there is something to lose. The bad names below must be
  // refused before any ear is cleared.
  ReopenLoggedOrder(*host, Entry("Saved"));
  // A parent folder, both kinds of separator, a drive colon and a control character.
  for (const char* name : {"..", "a/b", "a\\b", "c:x", "new\nline"}) {
    TLoggedOrder entry = Entry("Downloaded");
    entry.Name = name;
    EXPECT_THROW(ReopenLoggedOrder(*host, entry), EUnsafeName) << name;
    EXPECT_EQ(ScanModel(0).Facets.Count, 1) << "nothing was cleared";
  }
}

TEST_F(ReopenOrderTest, ADownloadedShellOpensForReviewSeeThroughAndItsCloseAllowsTheSave) {
  WriteDispenserOrder();
  // The manufacturer's shell for each ear beside the order.
  for (const char* side : {"-Left", "-Right"}) {
    TSysModel shell;
    // The shell is smaller than the scan, 5 by 5 against 10 by 10, but also one facet.
    shell.AddFacet(shell.AddVertex({0, 0, 0}), shell.AddVertex({5, 0, 0}), shell.AddVertex({0, 5, 0}));
    ASSERT_EQ(SaveModelToHPS(NativePath(ModellingDataPath("R7-2024-01-02", 2) + side + "-Output.hps"), &shell, nullptr),
              1);
  }
  ReopenLoggedOrder(*host, Entry("Downloaded"));
  for (int ear = 0; ear < 2; ++ear) {
    SCOPED_TRACE(ear);
    TRecordingSkinHost& h = *hosts[static_cast<size_t>(ear)];
    TOShellAnnotationFeature& shell = Annotations(ear);
    EXPECT_TRUE(shell.Components().GetLoaded()) << "found under the order's stored name";
    auto* editor = dynamic_cast<TFeatureEditorForm*>(shell.GetForm());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible()) << "the shell opens for review";
    // The transparent button is pressed once, so the scan can be seen through the shell.
    EXPECT_EQ(h.Clicked, (std::vector<std::pair<std::string, bool>>{{"TransparentBtn", true}}));
    // The node after the annotation is the reviewed model; it is selected so that the result is
    // what shows.
    EXPECT_TRUE(ItemOfFeature(&shell)->GetNext()->GetSelected());
    EXPECT_FALSE(h.Enabled[kBtnSaveScan]);
    // Closing with OK ends the review: it releases the transparent button, which is the second
    // recorded click, and enables the save.
    editor->BtnOK->click();
    EXPECT_FALSE(h.Down["TransparentBtn"]) << "the view is opaque again";
    EXPECT_EQ(h.Clicked.size(), 2u);
    EXPECT_TRUE(h.Enabled[kBtnSaveScan]) << "the reviewed order may be saved";
  }
}

TEST_F(ScanningSkinTest, DentalToolbarShowsTheStepsAndColoursTheHolesByApplication) {
  // Dental is the application counted from 1, with 0 for types that have none. The holes button
  // recolours the boundary for implants and for application 2 and leaves it alone for application
  // 1. The die button is kept down only for application 1.
  struct TCase {
    int Type;
    const char* Name;
    int Dental;
    const char* Button;
    // The boundary colour while down and after up; 0: left alone.
    TColor Down, Up;
    // The button the skin keeps down while its step is shown; empty: none.
    const char* Follows;
  } cases[] = {
      {5, "Implant", 0, "ToolbarPelvaraVisualBtnShowHoles", 0x800000, 0x808080, ""},
      {4, "Dental", 2, "ToolbarPelvaraVisualBtnShowHoles", 0x800000, 0x808080, ""},
      {4, "Dental", 1, "ToolbarPelvaraVisualBtnShowHoles", 0, 0, ""},
      {4, "Dental", 1, "ToolbarPelvaraVisualBtnDie", 0, 0, "ToolbarPelvaraVisualBtnDie"},
      {5, "Implant", 0, "ToolbarPelvaraVisualBtnDie", 0, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Dental) + " " + c.Button);
    std::ofstream(program + "Trees/Pelvara" + c.Name + ".xml") << "<SkinDefinitions ver=\"1.5\"/>";
    MakeTree(std::string("ScanningTree") + c.Name + ".qvm", skintest::EarTree());
    skintest::TComponents presets = skintest::TypePresets(c.Type, c.Name);
    // The combo's index is the application less one.
    if (c.Dental > 0) presets.push_back({"ComboBoxDentalApplication", std::to_string(c.Dental - 1)});
    WriteDefinitions("1.5", presets);
    // Each case starts from the shipped definitions, not the user's copy.
    std::filesystem::remove(UserDefinitions());
    ASSERT_TRUE(Start());
    // Every start adds a host, so the newest belongs to this case.
    TRecordingSkinHost& h = *hosts.back();
    h.Active = &Document();
    h.Down.clear();
    // A colour that no command sets, so an untouched value can be told from one that was set. A 0
    // in the table means this colour must survive.
    GlobalBaseProperty().MarkedBoundaryColour = 0x123456;
    DentalToolbarCommand(h, c.Button, /*down=*/true);
    EXPECT_EQ(GlobalBaseProperty().MarkedBoundaryColour, c.Down ? c.Down : 0x123456);
    if (*c.Follows) {
      EXPECT_TRUE(h.Down[c.Follows]);
    }
    DentalToolbarCommand(h, c.Button, /*down=*/false);
    EXPECT_EQ(GlobalBaseProperty().MarkedBoundaryColour, c.Up ? c.Up : 0x123456);
    if (*c.Follows) {
      EXPECT_FALSE(h.Down[c.Follows]);
    } else {
      EXPECT_TRUE(h.Down.empty());
    }
  }
}

class UploadOrderTest : public ScanOrderTest {
 protected:
  void SetUp() override {
    ScanOrderTest::SetUp();
    // Skipping in SetUp also keeps the test body from running, so a machine without a usable FTP
    // server reports a skip and not a failure.
    if (!server.Available()) GTEST_SKIP() << server.Reason();
    TObject* settings = ears[0]->GetScanSettingsForm();
    ASSERT_TRUE(forms.SetControlValue(settings, "EditFtpHost", " ftp://" + server.Host()));
    ASSERT_TRUE(forms.SetControlValue(settings, "EditFtpUserName", server.User()));
    ASSERT_TRUE(forms.SetControlValue(settings, "EditFtpPassword", server.Password()));
    ASSERT_TRUE(forms.SetControlValue(settings, "EditFtpDefaultOrderDir", "orders"));
    ASSERT_TRUE(forms.SetControlValue(settings, "EditZipPassword", zipPassword));
  }
  // The entries of an archive on the server, empty when it is not there.
  std::set<std::string> Sent(const std::string& name) const {
    // A set, because the order of entries within the archive does not matter.
    std::set<std::string> entries;
    const std::string file = server.Root() + "/orders/" + name;
    if (!std::filesystem::exists(file)) return entries;
    TZipReader reader(file);
    for (const TZipEntry& e : reader.Entries()) entries.insert(e.FileName);
    return entries;
  }

  TFtpTestServer server;
  // A distinctive text, so the tests can search messages for it and be sure it was not shown.
  std::string zipPassword = "zip-Secret-9";
};

TEST_F(UploadOrderTest, SendsTheOrderedFilesAndMarksTheOrderTransferred) {
  const std::string attachment = dir.File("order form.pdf");
  WriteFile(attachment, "%PDF-1.4");
  // The order is only scanned, not saved. That both scans are in the archive shows that the upload
  // saves them itself first.
  MakeOrder("Both", "Scanned");
  TScanInfoPars order = Stored(ScanInfoFileName());
  order.AttachedDocument = attachment;
  // The upload reads the stored order, so the attachment has to be written back before the call.
  order.SaveToBothPlaces();
  ears[0]->UploadOrder();
  EXPECT_EQ(messages.LastText(), "File transfer finished successfully");
  // The archive is named after the order plus its index in two digits, here 01. The attachment
  // carries the order's name in front of its own.
  EXPECT_EQ(Sent("R7-2024-01-02-01.zip"),
            (std::set<std::string>{"R7-2024-01-02.xml", "R7-2024-01-02-Left.hps", "R7-2024-01-02-Right.hps",
                                   "R7-2024-01-02-order form.pdf"}));
  // The copy of the attachment went with the archive; the archive too.
  EXPECT_FALSE(std::filesystem::exists(data + "Quorin/R7-2024-01-02-order form.pdf"));
  EXPECT_EQ(Stored(ScanInfoFileName()).ScanOrderStatus, "Transferred");
  EXPECT_EQ(Stored(data + "Quorin/R7-2024-01-02.xml").ScanOrderStatus, "Transferred");
  // The last, empty label clears the gauge's text once the transfer is over.
  EXPECT_EQ(host->GaugeLabels,
            (std::vector<std::string>{"Preparing data for uploading", "Upload order to Ftp server", ""}));
  EXPECT_FALSE(host->Gauge.GetVisible());
  EXPECT_EQ(host->Gauge.GetMaxValue(), 100);
  EXPECT_TRUE(host->Enabled[kBtnSend]);

  // "Left" sends two files; a missing attachment is left out unsaid.
  messages.Clear();
  std::filesystem::remove_all(data + "Quorin");
  MakeOrder("Left", "Saved");
  order = Stored(ScanInfoFileName());
  order.AttachedDocument = dir.File("gone.pdf");
  order.SaveToBothPlaces();
  // The second order has the same name and index, so the first archive must go or it could be
  // taken for the new one.
  std::filesystem::remove(server.Root() + "/orders/R7-2024-01-02-01.zip");
  ears[0]->UploadOrder();
  // The success message is the only one; a second would mean that the missing attachment was
  // reported.
  EXPECT_EQ(messages.Count(), 1u) << messages.LastText();
  EXPECT_EQ(Sent("R7-2024-01-02-01.zip"), (std::set<std::string>{"R7-2024-01-02.xml", "R7-2024-01-02-Left.hps"}));
}

TEST_F(UploadOrderTest, ADownloadedOrderGoesUnderTheNextIndexWhichAFailureLeaves) {
  // A downloaded order goes out as a new round: index 1 becomes 2 and the archive ends in -02, and
  // 9 becomes 10 with -10. A saved order keeps its index, so 9 gives -09. When the send fails, the
  // index and status in both copies stay as they were, so the next attempt uses the same number
  // again.
  struct TCase {
    const char* Status;
    int32_t Index;
    // "", "login" or "zip": where the send fails.
    std::string Fail;
    const char* Archive;
    int32_t Stored;
    const char* StatusAfter;
    const char* Message;
  } cases[] = {
      {"Downloaded", 1, "", "R7-2024-01-02-02.zip", 2, "Transferred", "File transfer finished successfully"},
      {"Downloaded", 1, "login", "", 1, "Downloaded", "Ftp server connected, but unable to log in - "},
      {"Downloaded", 1, "zip", "", 1, "Downloaded", "Unable to create zip file prior to sending - "},
      {"Saved", 9, "", "R7-2024-01-02-09.zip", 9, "Transferred", "File transfer finished successfully"},
      {"Downloaded", 9, "", "R7-2024-01-02-10.zip", 10, "Transferred", "File transfer finished successfully"},
      {"Downloaded", 9, "login", "", 9, "Downloaded", "Ftp server connected, but unable to log in - "},
  };
  const std::string wrong = "Wrong-Secret-4";
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Status) + " " + std::to_string(c.Index) + " " + c.Fail);
    // The upload creates this folder, so after a failed case its absence proves that nothing
    // reached the server.
    std::filesystem::remove_all(server.Root() + "/orders");
    std::filesystem::remove_all(data + "Quorin");
    messages.Clear();
    MakeOrder("Both", c.Status, c.Index);
    // Set in each pass, so the wrong password of one case does not carry over to the next.
    ASSERT_TRUE(forms.SetControlValue(ears[0]->GetScanSettingsForm(), "EditFtpPassword",
                                      c.Fail == "login" ? wrong : server.Password()));
    if (c.Fail == "zip") {
      // The right scan cannot be saved, so the archive misses it.
      WriteFile(data + "Quorin/blocked", "");
      ASSERT_TRUE(forms.SetControlValue(ears[1]->SubTree(0)->SaveForm, "EditFileName",
                                        "c:\\Quorin\\blocked\\R7-2024-01-02-Right.hps"));
    }
    ears[0]->UploadOrder();
    for (const std::string& file : {ScanInfoFileName(), data + "Quorin/R7-2024-01-02.xml"}) {
      EXPECT_EQ(Stored(file).HistoryIndex, c.Stored) << file;
      EXPECT_EQ(Stored(file).ScanOrderStatus, c.StatusAfter) << file;
    }
    // Only the start is compared, since the failure messages go on with a reason after the dash.
    EXPECT_EQ(messages.LastText().rfind(c.Message, 0), 0u) << messages.LastText();
    for (const std::string& secret : {wrong, server.Password(), zipPassword})
      EXPECT_EQ(messages.LastText().find(secret), std::string::npos);
    // Three entries: the order's XML and the two scans.
    if (c.Fail.empty())
      EXPECT_EQ(Sent(c.Archive).size(), 3u) << c.Archive;
    else
      EXPECT_FALSE(std::filesystem::exists(server.Root() + "/orders"));
  }
}

TEST_F(UploadOrderTest, AStoredFileNameThatLeavesTheOrderFolderIsRefused) {
  MakeOrder("Both", "Saved");
  TScanInfoPars order = Stored(ScanInfoFileName());
  order.FileName = "../../outside";
  // Only the current order file gets the bad name. SaveToBothPlaces would itself have to build a
  // path in the order folder from it.
  order.SaveToFile(ScanInfoFileName());
  ears[0]->UploadOrder();
  EXPECT_NE(messages.LastText().find("cannot be used in a file name"), std::string::npos) << messages.LastText();
  EXPECT_FALSE(std::filesystem::exists(server.Root() + "/orders"));
  EXPECT_FALSE(std::filesystem::exists(data + "outside.xml"));
}

TEST_F(UploadOrderTest, GetShellFetchesUnpacksAndMarksTheOrderDownloaded) {
  ordertest::MakeZipWithPython(server.Root() + "/orders/R7-2024-01-02-02-Manufacturer.zip",
                               {"R7-2024-01-02-02-Left.stl", "R7-2024-01-02-02-OrderInfo.xml"}, "shell ");
  // One entry points out of the target folder. The whole archive must be refused, which is why a
  // harmless entry is packed next to it.
  ordertest::MakeZipWithPython(server.Root() + "/orders/R8-2024-01-03-01-Manufacturer.zip", {"fine.stl", "../x.stl"},
                               "shell ");
  // Index 2 has a manufacturer's archive on the server, index 3 has none, and the last order's
  // archive cannot be unpacked. Only the first may change the status; the others stay Transferred.
  struct TCase {
    const char* FileName;
    int32_t Index;
    const char* Message;
    const char* Status;
  } cases[] = {
      {"R7-2024-01-02", 2, "Modelling data downloaded successfully.", "Downloaded"},
      {"R7-2024-01-02", 3, "Modelling data not found on Ftp server.", "Transferred"},
      {"R8-2024-01-03", 1, "Unable to unzip downloaded file - ", "Transferred"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.FileName) + " " + std::to_string(c.Index));
    std::filesystem::remove_all(data + "Quorin");
    TScanInfoPars order;
    order.FileName = c.FileName;
    order.DateTime = "2024-01-02 10.11.12";
    order.ScanOrderStatus = "Transferred";
    order.HistoryIndex = c.Index;
    // The log lists the order folder, so the copy there is enough, and with the folder emptied
    // first it is the single row.
    order.SaveToOrderFolder();
    messages.Clear();
    TScanLogInfoForm log;
    // The host provides the gauge and the left ear the FTP settings made in SetUp.
    log.SetTransferSource(host, ears[0]);
    ASSERT_EQ(log.stringGridScanLog->rowCount(), 1);
    log.GetShell();
    EXPECT_EQ(messages.LastText().rfind(c.Message, 0), 0u) << messages.LastText();
    EXPECT_EQ(Stored(data + "Quorin/" + c.FileName + ".xml").ScanOrderStatus, c.Status);
    // The row on screen must follow the stored status without the log being opened again.
    EXPECT_EQ(log.stringGridScanLog->item(0, 4)->text().toStdString(), c.Status);
    EXPECT_FALSE(host->Gauge.GetVisible());
    EXPECT_EQ(host->Gauge.GetMaxValue(), 100);
    // Unpacked where the main window looks for the modelling data.
    const std::string shell = data + "Quorin/ModellingData/" + c.FileName + "/" + c.FileName + "-02-Left.stl";
    EXPECT_EQ(std::filesystem::exists(shell), std::string(c.Status) == "Downloaded") << shell;
  }
  // The refused archive is the last case, so its folder has not been cleared since and these
  // checks still see what it left.
  EXPECT_FALSE(std::filesystem::exists(data + "Quorin/ModellingData/x.stl"));
  EXPECT_FALSE(std::filesystem::exists(data + "Quorin/ModellingData/R8-2024-01-03/fine.stl"));
}

}  // namespace
