// The scanning workflow after a scan, headless with the real feature forms:
// the Scan button's question, the step driver, post-processing and its
// failures, the saves in their four modes with ScanInfo.txt, the error
// report, multiple scanning, the "-i" completion, the object prompt and the
// pontic library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QComboBox>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "editing/qt/OReduceFeatureFormUnit.h"
#include "editing/qt/OSplineCloseFeatureFormUnit.h"
#include "editing/qt/OTriangulateFeatureFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanproc/ewSubscanAlignmentComponentA.h"
#include "scanproc/ijReduceComponentA.h"
#include "skins/ScanInfoTextUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "support/ErrorText.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"
#include "tools/qt/qeScanSelectionHandlerComponentA.h"

using namespace skintest;

namespace {

// A closed box of 12 facets, 10 mm on a side, wound outwards.
void ScanningWorkflowAddBox(TSysModel& model) {
  // The bits of the index choose the corner: bit 0 is X, bit 1 is Y and bit 2 is Z. Index 5 has
  // bits 0 and 2 set and lies at (10, 0, 10).
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = model.AddVertex({i & 1 ? 10.0f : 0.0f, i & 2 ? 10.0f : 0.0f, i & 4 ? 10.0f : 0.0f});
  // The order of the three corners decides which way a facet looks. The first one, 0-2-1, runs
  // from the origin along Y and then to X, so its normal points to negative Z, out of the bottom.
  // Swapping two corners would turn a facet inwards and spoil the volume checks of the pontic
  // test.
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  // The facets share the 8 corners instead of adding their own. Tests below count on 8 points and
  // 12 facets.
  for (const auto& f : faces) model.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
}

// Searches all requests since the last Clear, for texts that need not be in the last message
// shown.
bool ScanningWorkflowContains(const std::vector<TMessageRequest>& requests, const std::string& text) {
  for (const TMessageRequest& r : requests)
    if (r.Text.find(text) != std::string::npos) return true;
  return false;
}

// Runs the workflow without a scanner: the tests click the toolbar's buttons, put a box where the
// scan's result belongs and drive the skin's steps. Files go to two folders of the test's own, one
// for saves and one that stands for the data root.
class ScanningWorkflowTest : public ScanningSkinTest {
 protected:
  void SetUp() override {
    // Comes first, because it creates the program folder and sets the user level to 0. The level
    // and the ear tree are then replaced below.
    ScanningSkinTest::SetUp();
    RegisterSimpleOperationForm();
    // An administrator's scan form shows its settings and starts no scan
    // of its own when the workflow opens it.
    GlobalMordanaProperty().UserLevel = 1;
    // Names in the stored form are looked up below this root: the tests expect
    // c:\Quorin\stored.stl at Quorin/stored.stl in it. The closing slash lets names be appended
    // directly.
    data = dir.File("data") + "/";
    ::setenv("WB_DATA_ROOT", data.c_str(), 1);
    out = dir.File("out") + "/";
    // Only the save folder is created. The data folder is left to the tests, and the one on scan
    // info relies on a folder in it that does not exist.
    std::filesystem::create_directories(out);
    MakeWorkflowTree("Mesh Optimization");
  }
  void TearDown() override {
    ::unsetenv("WB_DATA_ROOT");
    ScanningSkinTest::TearDown();
  }

  // The scan, one processing step (a simple operation of the caption) and
  // the save of its result with the model node below it; with the point
  // chain, a reduction and a triangulation follow the step.
  void MakeWorkflowTree(const std::string& operation, bool pointChain = false) {
    // Apart from the scan's own model, which is a child of the scan, all items stand at the top
    // level, where order is what relates them: each operation is followed by the node of the model
    // it makes.
    std::vector<TTreeItem> items = {{afPSkinScanPref, "Scan Preferences"},
                                    {afSScan, "Scan"},
                                    {afPModel, "Model Scan", 1},
                                    {afOSimpleOperation, "Process"}};
    // With the chain the order is Process, Model Processed, Reduce, Model Reduced, Triangulate,
    // Model Final, Save Model, Model Saved. Without it, Model Final is the result of Process
    // itself.
    if (pointChain)
      items.insert(items.end(), {{afPModelFeature, "Model Processed"},
                                 {afOReduce, "Reduce"},
                                 {afPModelFeature, "Model Reduced"},
                                 {afOTriangulate, "Triangulate"}});
    items.insert(items.end(),
                 {{afPModelFeature, "Model Final"}, {afOSaveModel, "Save Model"}, {afPModel, "Model Saved"}});
    // Writes over the ear tree of the same name, so a test may call this again to change the
    // operation. A skin that is already started keeps its tree; the new one counts from the next
    // start.
    MakeLinkedTree("ScanningTreeEarImpression.qvm", items, operation);
  }

  // A started skin with the presets' extra settings.
  void StartWith(const TComponents& extra = {}, std::vector<std::string> arguments = {}) {
    // The extra settings are added behind the type's three presets, so the tree and the
    // application file stay those of type 1.
    TComponents presets = TypePresets(1, "EarImpression");
    presets.insert(presets.end(), extra.begin(), extra.end());
    WriteDefinitions("1.5", presets);
    // Each start reads the shipped definitions afresh.
    std::filesystem::remove(UserDefinitions());
    // Start makes a new document, host and skin, so host records begin empty, while the message
    // sink is shared and keeps its contents. A failed assertion returns from this helper only, not
    // from the test that called it.
    ASSERT_TRUE(Start(std::move(arguments)));
  }
  // As the scan form leaves a finished scan: the box in the scan's model,
  // scan state 5.
  void FinishScan() {
    TSysModel* scanned = Document().GetItemModel(skin->SubTree(0)->ScanModelItem);
    ASSERT_NE(scanned, nullptr);
    // Multiple scanning finishes several scans on one document. Without clearing, the second box
    // would be added to the first and give 24 facets.
    scanned->Clear();
    ScanningWorkflowAddBox(*scanned);
    forms.SetScanState(skin->GetScanForm(), 5);
  }
  // The Scan button, the scan's end and its post-processing, as the scan
  // form runs them.
  void ScanAndProcess() {
    // Leaves the skin at step 4 with a processed scan, unless multiple scanning moves it on to the
    // next one. A test that has not filled SaveAnswers gets a cancelled save dialog from the
    // finish, which is why many tests clear the dialogs and messages afterwards.
    Click("btnekScanPerformScan");
    FinishScan();
    skin->GoToStep(3);
  }
  TSysModel* SavedModel() { return Document().GetItemModel(skin->SubTree(0)->SavedModelItem); }
  // The name has to be one of the toolbar's buttons, since the pointer is used without a check;
  // the same holds for Enabled.
  void Click(const char* button) { skin->ProcessButtonClick(*skin->Button(button)); }
  bool Enabled(const char* button) { return skin->Button(button)->GetEnabled(); }
  // Reads the facet count of a binary STL file, which follows the 80 header bytes as a
  // little-endian number. Only its two low bytes are used, enough for 65535 facets: the bytes 12
  // and 0 give 12. A file that is absent or shorter than 84 bytes, such as one holding "old",
  // gives -1 and so never passes for a saved box.
  static int64_t FacetCountOf(const std::string& stl) {
    std::ifstream in(stl, std::ios::binary);
    char header[84] = {};
    in.read(header, 84);
    return in ? static_cast<uint8_t>(header[80]) | static_cast<uint8_t>(header[81]) << 8 : -1;
  }

  std::string data, out;
};

TEST_F(ScanningWorkflowTest, ScanOnAFreshSkinStartsAtOnceAndAgainOnlyAfterTheQuestion) {
  StartWith();
  Click("btnekScanPerformScan");
  // No answer is scripted, so a question here would show up in the count.
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  EXPECT_EQ(skin->GetCurrentStep(), 2);
  EXPECT_FALSE(Enabled("btnekScanPerformScan")) << "the buttons are off while the scan runs";
  FinishScan();
  skin->GoToStep(3);
  // Post-processed and finished: the save dialog came and was cancelled.
  EXPECT_EQ(skin->GetCurrentStep(), 4);
  ASSERT_EQ(host->SaveDialogs.size(), 1u);
  // The box comes through the mesh optimization with all its facets, so 12 in the saved model's
  // node shows that the result went down the whole tree.
  EXPECT_EQ(SavedModel()->Facets.Count, 12);
  EXPECT_TRUE(Enabled("btnekScanSave"));

  // The second click asks; No leaves the scan, its step and its buttons.
  messages.ScriptAnswer(mrNo);
  Click("btnekScanPerformScan");
  ASSERT_EQ(messages.Count(), 1u);
  // The index is valid only because the assertion above stops the test when no message came.
  EXPECT_EQ(messages.Requests()[0].Text,
            "You are about to start a scan. Any previous unsaved scans will be lost. Do you want to continue?");
  EXPECT_EQ(messages.Requests()[0].Buttons, mbYes | mbNo);
  EXPECT_EQ(skin->GetCurrentStep(), 4);
  EXPECT_EQ(SavedModel()->Facets.Count, 12);
  EXPECT_TRUE(Enabled("btnekScanSave"));
  // Still the one dialog from the finish of the first scan; answering No must not lead to a save.
  EXPECT_EQ(host->SaveDialogs.size(), 1u);
}

TEST_F(ScanningWorkflowTest, GoingToStep4FromStep1RebuildsTheTreeBelowTheScanThenSaves) {
  StartWith();
  // The box is put in place without a click on the Scan button, so the skin is still at step 1 and
  // the driver has to pass through the steps between.
  FinishScan();
  // The scan form's rebuild would start a new scan; this test keeps the
  // finished one.
  dynamic_cast<TSScanFeatureForm*>(skin->GetScanForm())->Session().SetStartFlag(false);
  // Given before the jump, because step 4 opens its dialog within GoToStep.
  host->SaveAnswers = {out + "ear.stl"};
  ASSERT_EQ(skin->GetCurrentStep(), 1);
  skin->GoToStep(4);
  EXPECT_EQ(skin->GetCurrentStep(), 4);
  EXPECT_EQ(SavedModel()->Facets.Count, 12) << "step 3 rebuilt the processing below the scan";
  ASSERT_EQ(host->SaveDialogs.size(), 1u) << "step 4's own save in mode 0 (step 3 is no post-processing)";
  EXPECT_EQ(FacetCountOf(out + "ear.stl"), 12);
  EXPECT_FALSE(host->Terminated);
}

TEST_F(ScanningWorkflowTest, FinishingAScanSavesAsTheCommandLineAndAutoExitSay) {
  struct TCase {
    const char* Name;
    bool JobFile;
    bool AutoExit;
    bool Dialog;
    bool Written;
    bool Terminated;
  };
  // The dialog is cancelled in each case that shows one, so Written is false there. Auto-exit ends
  // the program even then. With a job file no dialog comes, and the file is written only when
  // auto-exit is on.
  const TCase cases[] = {
      {"no job, auto-exit off: dialog", false, false, true, false, false},
      {"no job, auto-exit on: dialog, then the end", false, true, true, false, true},
      {"-f, auto-exit off: nothing saved", true, false, false, false, false},
      {"-f, auto-exit on: the job's file, then the end", true, true, false, true, true},
  };
  // The model path is relative to the job's folder, so out/job.stl in the job is the same file as
  // out + "job.stl" below.
  std::ofstream(dir.File("job.xml")) << "<Job><HearingAid><ScanModel>out/job.stl</ScanModel></HearingAid></Job>";
  for (const TCase& c : cases) {
    // An earlier case may have written it; a leftover would look like a save of this one.
    std::filesystem::remove(out + "job.stl");
    std::vector<std::string> arguments;
    if (c.JobFile) arguments = {"-f", dir.File("job.xml")};
    StartWith({{"CheckBoxAutoExit", c.AutoExit ? "-1" : "0"}}, arguments);
    ScanAndProcess();
    EXPECT_EQ(host->SaveDialogs.size(), c.Dialog ? 1u : 0u) << c.Name;
    EXPECT_EQ(std::filesystem::exists(out + "job.stl"), c.Written) << c.Name;
    EXPECT_EQ(host->Terminated, c.Terminated) << c.Name;
  }
}

TEST_F(ScanningWorkflowTest, SilentSavesTable) {
  struct TCase {
    const char* Name;
    int32_t Mode;
    bool Exists;
    bool OverWrite;
    int32_t Answer;  // to the overwrite question; mrNone: none asked
    bool Written;
    bool Dialog;
    bool Terminated;
  };
  // The question comes only when the file exists and overwriting is off. Yes writes the file, and
  // No falls back to the dialog, which is cancelled here and leaves the old file. Mode 3 ends the
  // program in either case.
  const TCase cases[] = {
      {"mode 2 onto a new file", smSilent, false, false, mrNone, true, false, false},
      {"mode 2, existing, overwrite on: no question", smSilent, true, true, mrNone, true, false, false},
      {"mode 2, existing, overwrite off, Yes", smSilent, true, false, mrYes, true, false, false},
      {"mode 2, existing, overwrite off, No: the dialog", smSilent, true, false, mrNo, false, true, false},
      {"mode 3, existing, overwrite off, No: the dialog, then the end", smSilentAndExit, true, false, mrNo, false, true,
       true},
      {"mode 3 onto a new file, then the end", smSilentAndExit, false, false, mrNone, true, false, true},
  };
  const std::string file = out + "silent.stl";
  for (const TCase& c : cases) {
    StartWith();
    ScanAndProcess();  // processed; the finish's dialog is cancelled
    // Removes the dialog and messages of the finish, so that the counts below belong to SaveModel
    // alone.
    host->SaveDialogs.clear();
    messages.Clear();
    std::filesystem::remove(file);
    if (c.Exists) std::ofstream(file) << "old";
    TObject* save = skin->CurrentSaveForm();
    forms.SetControlValue(save, "ChBoxOverWrite", c.OverWrite ? "-1" : "0");
    // A silent save takes its name from the save form's dialog, so the name must be set before the
    // call.
    skin->SaveDialogOf(save).FileName = file;
    if (c.Answer != mrNone) messages.ScriptAnswer(c.Answer);
    skin->SaveModel(c.Mode);
    EXPECT_EQ(messages.Count(), c.Answer != mrNone ? 1u : 0u) << c.Name << ": " << messages.LastText();
    if (c.Answer != mrNone) {
      EXPECT_EQ(messages.Requests()[0].Text, file + " already exists. Do you want to overwrite this file?") << c.Name;
    }
    // Judged by the content and not by existence, since in most cases a file is there before the
    // save. "old" counts as -1, so an untouched file reads as not written.
    EXPECT_EQ(FacetCountOf(file) == 12, c.Written) << c.Name;
    EXPECT_EQ(host->SaveDialogs.size(), c.Dialog ? 1u : 0u) << c.Name;
    if (c.Dialog) {
      EXPECT_EQ(host->SaveDialogs[0].InitialDir, out) << c.Name << ": it opens in the file's folder";
    }
    EXPECT_EQ(host->Terminated, c.Terminated) << c.Name;
    // Yes to the question holds for this one save: a box that was off is still off afterwards, and
    // the next save would ask again.
    EXPECT_EQ(forms.ControlValue(save, "ChBoxOverWrite"), c.OverWrite ? "-1" : "0") << c.Name << ": restored";
  }
  // A name kept in the stored form (the order's "c:\Quorin\...") is asked
  // about as the file the user finds in the data folder.
  StartWith();
  ScanAndProcess();
  messages.Clear();
  // Created here, because neither the fixture nor a stream makes folders; the old file must exist
  // for the question to come.
  std::filesystem::create_directories(data + "Quorin");
  std::ofstream(data + "Quorin/stored.stl") << "old";
  TObject* save = skin->CurrentSaveForm();
  forms.SetControlValue(save, "ChBoxOverWrite", "0");
  skin->SaveDialogOf(save).FileName = "c:\\Quorin\\stored.stl";
  messages.ScriptAnswer(mrYes);
  skin->SaveModel(smSilent);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Requests()[0].Text,
            data + "Quorin/stored.stl already exists. Do you want to overwrite this file?");
  EXPECT_EQ(FacetCountOf(data + "Quorin/stored.stl"), 12);
}

TEST_F(ScanningWorkflowTest, ClosingAfterAnUnsavedScanAsksAndKeepsTheWindowUnlessSavedOrDiscarded) {
  struct TCase {
    const char* Name;
    int32_t Answer;
    const char* SaveAs;  // the save dialog's answer; empty: cancelled
    bool CanClose;
  };
  const TCase cases[] = {
      {"No: closes, nothing saved", mrNo, "", true},
      {"Cancel: stays open", mrCancel, "", false},
      {"Yes, the save dialog cancelled: stays open", mrYes, "", false},
      {"Yes, saved: closes", mrYes, "closed.stl", true},
  };
  for (const TCase& c : cases) {
    StartWith();
    messages.Clear();
    bool canClose = true;
    // Before any scan there is nothing to lose, so the window may close without a question.
    skin->CloseQuery(canClose);
    EXPECT_TRUE(canClose) << c.Name << ": a fresh skin closes";
    EXPECT_EQ(messages.Count(), 0u) << c.Name << ": and asks nothing: " << messages.LastText();
    ScanAndProcess();  // processed; the finish's dialog is cancelled
    messages.Clear();
    // The cases that save nothing look at none.stl, which is never given to the dialog and so must
    // not appear.
    const std::string file = out + (*c.SaveAs ? c.SaveAs : "none.stl");
    std::filesystem::remove(file);
    // Set only after ScanAndProcess. Given earlier, the answer would already serve the dialog at
    // the finish, and the scan would count as saved before the window is closed.
    if (*c.SaveAs) host->SaveAnswers = {file};
    messages.ScriptAnswer(c.Answer);
    // Starts from true, so a false can only come from CloseQuery.
    canClose = true;
    skin->CloseQuery(canClose);
    // At least one, because only the first request is judged and others may follow it.
    ASSERT_GE(messages.Count(), 1u) << c.Name;
    EXPECT_EQ(messages.Requests()[0].Text, "The scan has not been saved. Save it before closing?") << c.Name;
    EXPECT_EQ(canClose, c.CanClose) << c.Name << ": " << messages.LastText();
    EXPECT_EQ(FacetCountOf(file) == 12, *c.SaveAs != 0) << c.Name;
    if (*c.SaveAs) {
      messages.Clear();
      skin->CloseQuery(canClose);
      EXPECT_TRUE(canClose) << c.Name;
      EXPECT_EQ(messages.Count(), 0u) << c.Name << ": a saved scan is not asked about again";
    }
  }
}

TEST_F(ScanningWorkflowTest, ASilentSaveOfAModelWithoutFacetsRaisesAndWritesNothing) {
  // New file or existing one, whether it may be overwritten or not.
  for (bool exists : {false, true}) {
    StartWith();
    ScanAndProcess();
    // Empties the result after processing, so that the save itself meets the empty model and not a
    // step before it.
    Document().GetItemModel(skin->SubTree(0)->SavedModelItem)->ClearMesh();
    const std::string file = out + "empty.stl";
    std::filesystem::remove(file);
    if (exists) std::ofstream(file) << "old";
    // Overwriting is allowed, so neither round is held up by a question and both get as far as the
    // check for facets.
    forms.SetControlValue(skin->CurrentSaveForm(), "ChBoxOverWrite", "-1");
    skin->SaveDialogOf(skin->CurrentSaveForm()).FileName = file;
    EXPECT_EQ(ErrorOf([&] { skin->SaveModel(smSilentAndExit); }), "Failed to save model contains zero triangles.");
    // A new file must not be left behind empty, and an existing one must keep its bytes, so the
    // check has to come before the file is opened for writing.
    EXPECT_EQ(std::filesystem::exists(file), exists);
    if (exists) {
      EXPECT_EQ(ReadAll(file), "old");
    }
    EXPECT_FALSE(skin->GetModelSaved());
    // Mode 3 would end the program after a save; the error has to prevent that, or the scan would
    // be lost.
    EXPECT_FALSE(host->Terminated);
  }
}

TEST_F(ScanningWorkflowTest, ScanInfoLinesGoBesideTheSavedFileOrAreReportedMissing) {
  StartWith({{"CheckBoxShowScanInfo", "-1"}});
  ScanAndProcess();
  messages.Clear();
  // The second round saves to the same name; with overwriting off it would stop at a question.
  forms.SetControlValue(skin->CurrentSaveForm(), "ChBoxOverWrite", "-1");
  for (int i = 0; i < 2; ++i) {
    skin->SaveDialogOf(skin->CurrentSaveForm()).FileName = out + "ear.stl";
    skin->SaveModel(smSilent);
  }
  const std::string info = ReadAll(out + "ScanInfo.txt");
  // One line for each save: the second is added to ScanInfo.txt and does not replace the first.
  EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 2) << info;
  // Position 0 means that the file begins with this text. The line goes on with the scan time,
  // whose value differs from run to run and is not compared.
  EXPECT_EQ(info.find("File name;" + out + "ear.stl;Scan time;"), 0u) << info;
  EXPECT_NE(info.find(";Number of scan points;8;Final number of points;8;Final number of triangles;12;"),
            std::string::npos)
      << info;

  // The message names the folder the user can look for.
  skin->WriteScanInfo("c:\\nowhere\\ear.stl", "line");
  EXPECT_EQ(messages.LastText(), "Scan info not written to file (directory " + data + "nowhere/) does not exist");
}

TEST_F(ScanningWorkflowTest, AnIRunLeavesCompletedInItsLookupOnceSaved) {
  StartWith();
  const std::string lookup = dir.File("job.txt");
  // The values are of no use to the test; the keys only serve to show whether the lookup has been
  // rewritten.
  std::ofstream(lookup) << "LOCALSCANSEQFILEPATH=x\nINPUTMODELPATH=y\n";
  // Given after the start, so the start does not read the lookup and look for a sequence file
  // named x. The arguments are consulted again when a save is done.
  host->Args = {"-i", lookup};
  ScanAndProcess();
  EXPECT_NE(ReadAll(lookup).find("LOCALSCANSEQFILEPATH"), std::string::npos) << "nothing saved yet";
  skin->SaveDialogOf(skin->CurrentSaveForm()).FileName = out + "i.stl";
  skin->SaveModel(smSilent);
  std::string text = ReadAll(lookup);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The whole content is compared, so the former keys must be gone: the lookup is replaced and not
  // extended.
  EXPECT_EQ(text, "COMPLETED=YES");
}

TEST_F(ScanningWorkflowTest, TheErrorReportSavesThePointsAndTheTextBesideThem) {
  StartWith();
  ScanAndProcess();
  // Drops the dialog of the finish, so that entry 0 below is the one of the error report.
  host->SaveDialogs.clear();
  host->ErrorReportText = "The scan shows a step at the top.";
  host->SaveAnswers = {out + "report.pts"};
  Click("btnekScanErrorReport");
  ASSERT_EQ(host->SaveDialogs.size(), 1u);
  EXPECT_EQ(host->SaveDialogs[0].FilterIndex, 2) << "the points filter";
  EXPECT_TRUE(std::filesystem::exists(out + "report.pts"));
  // The text takes the name of the chosen points file with .txt in place of .pts.
  EXPECT_EQ(ReadAll(out + "report.txt"), "The scan shows a step at the top.");
  EXPECT_EQ(skin->SaveDialogOf(skin->CurrentSaveForm()).FilterIndex, 1) << "and back to the filter it had";

  // Cancelled, nothing is saved or written.
  host->ErrorReportText.clear();
  // An empty report text stands for a cancelled prompt. The save dialog must then not open at all,
  // so the record is emptied first.
  host->SaveDialogs.clear();
  Click("btnekScanErrorReport");
  EXPECT_TRUE(host->SaveDialogs.empty());
}

// A spline close below the scan closes the holes that the scan form's
// selection handler marks.
TEST_F(ScanningWorkflowTest, TheSplineCloseTakesTheScanFormsSelectionHandler) {
  // Done before the tree is made and loaded, because the cast below needs the real form behind the
  // item.
  RegisterSplineCloseForm();
  MakeLinkedTree("ScanningTreeEarImpression.qvm", {{afPSkinScanPref, "Scan Preferences"},
                                                   {afSScan, "Scan"},
                                                   {afPModel, "Model Scan", 1},
                                                   {afOSplineClose, "Close"},
                                                   {afPModelFeature, "Model Final"},
                                                   {afOSaveModel, "Save Model"},
                                                   {afPModel, "Model Saved"}});
  StartWith();
  auto* close = dynamic_cast<TOSplineCloseFeatureForm*>(skin->CurrentSplineCloseForm());
  ASSERT_NE(close, nullptr);
  // Empty after the start. Together with the last check this shows that the handler is handed over
  // during the scan or its processing, not when the tree is loaded.
  EXPECT_EQ(close->GetSelectionHandler(), nullptr);
  ScanAndProcess();
  auto* scan = dynamic_cast<TSScanFeatureForm*>(skin->GetScanForm());
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(close->GetSelectionHandler(), static_cast<ISelectionHandlerBox*>(scan->qeScanSelectionHandlerComponentA1));
}

TEST_F(ScanningWorkflowTest, TheFinalViewFollowsTheSetting) {
  struct TCase {
    const char* View;
    std::vector<int32_t> Shown;
    std::string Message;
  };
  const TCase cases[] = {
      {"1", {1}, ""},
      {"3", {3}, ""},
  };
  for (const TCase& c : cases) {
    StartWith({{"ComboBoxFinalView", c.View}});
    ScanAndProcess();
    EXPECT_EQ(host->Views, c.Shown) << c.View;
  }
  // A value no view has: the post-processing ends in its message.
  StartWith();
  FinishScan();
  // Set on the form of the running skin, just before the post-processing reads it.
  ASSERT_TRUE(forms.SetControlValue(skin->GetScanSettingsForm(), "ComboBoxFinalView", "-1"));
  messages.Clear();
  skin->PostProcess();
  // The whole list is searched, because other messages may follow the one about the view.
  EXPECT_TRUE(ScanningWorkflowContains(messages.Requests(),
                                       "Post-processing could not complete: Failed to zoom after processing. "
                                       "Unknown zoom type"))
      << messages.LastText();
}

TEST_F(ScanningWorkflowTest, AFailedPostProcessingStepSavesNothingAndAllowsANewScan) {
  // The sub-scan alignment needs the scan's calibration, which this scan
  // never received (as with a scan server's obsolete calibration); a step
  // whose rebuild fails stops it the same way.
  for (const char* operation : {"Align subscans", "Estimate Swing position"}) {
    // The second round replaces the tree of the first; StartWith then loads it into a new
    // document.
    MakeWorkflowTree(operation);
    std::ofstream(dir.File("job.xml")) << "<Job><HearingAid><ScanModel>out/x.stl</ScanModel></HearingAid></Job>";
    // A job file with auto-exit on is the combination that writes and ends without asking when all
    // goes well. That nothing is written and the program stays open is therefore the work of the
    // failure.
    StartWith({{"CheckBoxAutoExit", "-1"}}, {"-f", dir.File("job.xml")});
    Click("btnekScanPerformScan");
    FinishScan();
    messages.Clear();
    skin->GoToStep(3);
    // The alignment refuses with an error text of its own, while a step whose rebuild merely fails
    // is reported by its item's text, "Process 1".
    const std::string expected = std::string(operation) == "Align subscans"
                                     ? "Post-processing could not complete: Invalid calibration file for assignment "
                                       "into subscan alignment!"
                                     : "Post-processing could not complete: \"Process 1\" failed.";
    EXPECT_EQ(messages.LastText(), expected) << operation;
    EXPECT_FALSE(std::filesystem::exists(out + "x.stl")) << operation;
    EXPECT_FALSE(host->Terminated) << operation;
    // The user must be able to scan again, but not to save what the failed step left. The button's
    // colour and the gauge must also be back in their resting state.
    EXPECT_TRUE(Enabled("btnekScanPerformScan")) << operation;
    EXPECT_FALSE(Enabled("btnekScanSave")) << operation;
    EXPECT_FALSE(Enabled("btnekScanSaveAndExit")) << operation;
    EXPECT_EQ(skin->Button("btnekScanPerformScan")->GetColour(), kSkinButtonFace) << operation;
    EXPECT_FALSE(host->Gauge.GetVisible()) << operation;
  }
}

TEST_F(ScanningWorkflowTest, TheScanHandsTheSubTreesProcessingSettingsToThePlanner) {
  // Both forms are registered before the tree is made, since their controls are set by name below.
  RegisterReduceForm();
  RegisterTriangulateForm();
  MakeWorkflowTree("Align subscans", /*pointChain=*/true);
  StartWith();
  TObject* align = skin->CurrentAlignForm();
  TObject* reduce = skin->CurrentReduceForm();
  TObject* triangulate = skin->CurrentTriangulateForm();
  ASSERT_TRUE(align && reduce && triangulate);
  // Control values are text, with "-1" for a ticked box and "0" for an empty one. Different
  // numbers are used for most settings, so a value that lands in the wrong field is noticed.
  const std::vector<std::tuple<TObject*, const char*, const char*>> values = {
      {align, "PBMaxIterations", "7"},
      {align, "PBPointsPerSubscan", "2500"},
      {align, "ChBoxAllPoints", "-1"},
      {align, "PBCutOff", "0.25"},
      {align, "ChBoxStereoPoints", "0"},
      {reduce, "ComboBoxType", "4"},
      {reduce, "EditPointDistance", "0.5"},
      {reduce, "EditMinClusterSize", "3"},
      {triangulate, "EditNearestNaighboorMaxDist", "1.25"},
      {triangulate, "EditPenaltyDistMax", "6.5"},
      {triangulate, "EditMaxDistToVertex", "2.25"},
      {triangulate, "EditDot1Dot2Min", "0.15"},
      {triangulate, "EditDot3Max", "0.95"},
      {triangulate, "EditScanNormalDotThreshold", "0.2"},
      {triangulate, "EditPlanarFactor", "70"},
      {triangulate, "EditStartX", "1.5"},
      {triangulate, "EditStartY", "-2.5"},
      {triangulate, "EditStartZ", "3.5"},
      {triangulate, "ChBoxUseScanNormals", "0"},
      {triangulate, "ChBoxUsePointQuality", "-1"},
  };
  for (const auto& [form, control, value] : values) ASSERT_TRUE(forms.SetControlValue(form, control, value)) << control;
  TkuMotionPlanningComponentA* planner = forms.ScanPlanner(skin->GetScanForm());
  ASSERT_NE(planner, nullptr);
  // Set against the expected result, so that the false below shows the hand-over cleared it.
  planner->Triangulator->UseStartPoint = true;
  // The hand-over happens in the click, before any scan data exists, so the planner can be checked
  // without FinishScan.
  Click("btnekScanPerformScan");
  EXPECT_TRUE(planner->UseSubscanAlignment);
  const TewSubscanAlignmentComponentA& a = *planner->SubscanAlignment;
  EXPECT_EQ(a.MaxIterations, 7);
  EXPECT_EQ(a.PointsPerSubscan, 2500);
  EXPECT_TRUE(a.AllPoints);
  EXPECT_DOUBLE_EQ(a.CutOff, 0.25);
  EXPECT_FALSE(a.OnlyUseStereoPoints);
  EXPECT_TRUE(planner->ReduceWithQuality);
  // The planner has a plain reducer and one that regards quality. Both get the same distance and
  // cluster size, whichever of them type 4 selects.
  EXPECT_FLOAT_EQ(planner->PointReducer->PointDistance, 0.5f);
  EXPECT_EQ(planner->PointReducer->MinClusterSize, 3);
  EXPECT_FLOAT_EQ(planner->QualityReducer->PointDistance, 0.5f);
  EXPECT_EQ(planner->QualityReducer->MinClusterSize, 3);
  const TwyTriangulateComponentA& t = *planner->Triangulator;
  EXPECT_FLOAT_EQ(t.NeighbourRadius, 1.25f);
  EXPECT_FLOAT_EQ(t.PenaltyDistMax, 6.5f);
  EXPECT_FLOAT_EQ(t.MaxDistToVertex, 2.25f);
  EXPECT_FLOAT_EQ(t.Dot1Dot2Min, 0.15f);
  EXPECT_FLOAT_EQ(t.Dot3Max, 0.95f);
  EXPECT_FLOAT_EQ(t.ScanNormalDotThreshold, 0.2f);
  EXPECT_FLOAT_EQ(t.PlanarFactor, 70.0f);
  // EditStartX, Y and Z are copied into the start point even though its use is switched off, so
  // both the values and the flag are checked.
  EXPECT_FLOAT_EQ(t.StartPoint[0], 1.5f);
  EXPECT_FLOAT_EQ(t.StartPoint[1], -2.5f);
  EXPECT_FLOAT_EQ(t.StartPoint[2], 3.5f);
  EXPECT_FALSE(t.UseScanNormals);
  EXPECT_TRUE(t.UsePointQuality);
  EXPECT_FALSE(t.UseStartPoint) << "the planner picks its own start";

  // Another operation in the alignment's place turns alignment off; a
  // reduction the planner cannot do stops the scan before it starts.
  MakeWorkflowTree("Swap normals", /*pointChain=*/true);
  StartWith();
  // Fetched again, because StartWith made a new document and the former pointer belongs to the
  // scan form of the old one.
  planner = forms.ScanPlanner(skin->GetScanForm());
  ASSERT_NE(planner, nullptr);
  // Turned on by hand, so that the false below proves the click turned it off and does not merely
  // show a default.
  planner->UseSubscanAlignment = true;
  ASSERT_TRUE(forms.SetControlValue(skin->CurrentReduceForm(), "ComboBoxType", "1"));
  EXPECT_EQ(ErrorOf([&] { Click("btnekScanPerformScan"); }), "Unsupported reduce type.");
  // Off although the click ended in an error, so the alignment is settled before the reduction is
  // checked.
  EXPECT_FALSE(planner->UseSubscanAlignment);
  EXPECT_TRUE(host->Activated.empty()) << "the scan form did not open";
}

TEST_F(ScanningWorkflowTest, MultipleScanningNumbersItsScansInTheDatedFolderAndStartsTheNext) {
  StartWith({{"CheckBoxShowScanInfo", "-1"}});
  // This box is on the scan form and not among the scan settings, so it cannot be given through
  // the presets.
  forms.SetControlValue(skin->GetScanForm(), "CheckBoxMultipleScanning", "-1");
  // The only click of the test. The second scan begins because finishing the first starts it,
  // which the step 2 in the loop confirms.
  Click("btnekScanPerformScan");
  for (int scan = 1; scan <= 2; ++scan) {
    FinishScan();
    messages.Clear();
    skin->GoToStep(3);
    // The counter has the number of the scan just saved, the same one as in its file name: the
    // first round leaves 1 and MultipleScanNo1.stl.
    EXPECT_EQ(skin->GetMultipleScanCounter(), scan);
    EXPECT_TRUE(
        std::filesystem::exists(data + "temp/" + DateStamp() + "/MultipleScanNo" + std::to_string(scan) + ".stl"))
        << scan;
    EXPECT_EQ(skin->GetCurrentStep(), 2) << "the next scan started at once";
    // The scan info setting is on, so the dialog would come after a single scan; in a series it
    // would hold up the next one.
    EXPECT_FALSE(ScanningWorkflowContains(messages.Requests(), "Scan time :")) << "no information dialog";
  }
  EXPECT_TRUE(host->SaveDialogs.empty());
}

TEST_F(ScanningWorkflowTest, TheObjectPromptSetsTheScanningCylinder) {
  struct TCase {
    int32_t Answer;
    int32_t Position;  // -1: cancelled
  };
  // The prompt's pictures answer with standard dialog results: Ok is position 0 and Yes position
  // 1, while Retry and Ignore both give 2. Cancel stops the scan.
  const TCase cases[] = {{mrOk, 0}, {mrYes, 1}, {mrRetry, 2}, {mrIgnore, 2}, {mrCancel, -1}};
  for (const TCase& c : cases) {
    // The track bar starts at 1. The prompt must offer that as its default, and the answers for 0
    // and 2 show that the setting really changes.
    StartWith({{"CheckBoxPromptCylinderDiam", "-1"}, {"EditCylDiameterTrackBar", "1"}});
    host->PromptAnswer = c.Answer;
    // Cancel raises out of the click; ErrorOf turns that into text and gives "(no error)" when
    // nothing was raised.
    const std::string raised = ErrorOf([&] { Click("btnekScanPerformScan"); });
    ASSERT_EQ(host->Prompts.size(), 1u) << c.Answer;
    EXPECT_EQ(host->Prompts[0].DefaultImage, 1) << "the default is the setting's picture";
    EXPECT_EQ(host->Prompts[0].ClientWidth, 417);
    if (c.Position < 0) {
      EXPECT_EQ(raised, "Scan cancelled by the user!");
      EXPECT_TRUE(host->Activated.empty()) << "the scan form did not open";
      continue;
    }
    EXPECT_EQ(raised, "(no error)") << c.Answer;
    EXPECT_EQ(Setting("EditCylDiameterTrackBar"), std::to_string(c.Position)) << c.Answer;
  }
  // Without "Prompt" an ear-impression scan starts without it.
  StartWith();
  Click("btnekScanPerformScan");
  EXPECT_TRUE(host->Prompts.empty());
  EXPECT_EQ(skin->GetCurrentStep(), 2);
}

// ---- The pontic library

// The volume of a loaded STL file: positive when its facets face outwards.
double VolumeOf(const std::string& stl, int64_t& facets) {
  TSysModel model;
  // Loaded without repair, so the facets are judged with the winding they have in the file.
  model.LoadFromFile(stl, nullptr, 0, 100, /*Repair=*/false);
  facets = model.Facets.Count;
  return ModelVolume(&model);
}

TEST_F(ScanningWorkflowTest, SaveOfAPonticFilesItAndItsMirrorInTheLibrary) {
  StartWith();
  ScanAndProcess();
  TObject* settings = skin->GetScanSettingsForm();
  // Type 6 makes the Save button open the pontic dialog in place of the save dialog. It is set
  // after the processing, so scan and finish run as for an ear impression.
  forms.SetControlValue(settings, "ComboBoxTS0ApplicationType", "6");
  forms.SetControlValue(settings, "RadioToothNumberingFDI", "-1");
  forms.SetControlValue(settings, "CheckBoxMirrorPontic", "-1");
  // The installed settings name the dental design program's customer
  // library beside the program: the dialog starts there once it exists.
  const std::string shipped = ReadAll(testsupport::SourcePath("skins/shipped/Pelvara.xml"));
  const std::string key = "Name=\"EditPonticLibraryFolder\" Value=\"";
  const size_t at = shipped.find(key);
  ASSERT_NE(at, std::string::npos);
  // Cuts out the text between the key and the next quote: the end is searched from behind the key,
  // and the length is the distance between the two. For Value="abc" that is 3.
  const std::string installed = shipped.substr(at + key.size(), shipped.find('"', at + key.size()) - at - key.size());
  forms.SetControlValue(settings, "EditPonticLibraryFolder", installed);
  // Without an answer the dialog counts as cancelled, yet its request is recorded, which is all
  // that this first click is for.
  host->PonticAnswer.reset();
  Click("btnekScanSave");
  ASSERT_EQ(host->PonticDialogs.size(), 1u);
  EXPECT_EQ(host->PonticDialogs[0].LibraryFolder, "") << "no such library beside the program";
  host->PonticDialogs.clear();
  // Lies next to the program folder in dir, not in it. Once it exists, the same setting that gave
  // an empty folder before must lead the dialog here.
  const std::string customer = dir.File("DentalDesign/Library/Customer/Pontics/Customer Library 1");
  std::filesystem::create_directories(customer);
  const std::string library = out + "library/";
  std::filesystem::create_directories(library);
  TPonticSaveInput answer;
  answer.LibraryFolder = library;
  answer.Mirror = true;
  answer.ToothNumber = 3;
  answer.MirrorToothNumber = 14;
  host->PonticAnswer = answer;
  host->SaveDialogs.clear();
  Click("btnekScanSave");
  ASSERT_EQ(host->PonticDialogs.size(), 1u);
  // Compares the folders themselves and not their names, because the dialog may get the path in
  // another spelling.
  EXPECT_TRUE(std::filesystem::equivalent(NativePath(host->PonticDialogs[0].LibraryFolder), customer))
      << host->PonticDialogs[0].LibraryFolder;
  EXPECT_TRUE(host->PonticDialogs[0].Mirror);
  EXPECT_EQ(host->PonticDialogs[0].Notation, tnFDI);
  EXPECT_TRUE(host->SaveDialogs.empty()) << "no save dialog for pontics";
  EXPECT_EQ(Setting("EditPonticLibraryFolder"), library) << "the settings keep the chosen folder";

  // The dialog was opened with the FDI notation, but the file names take the numbers of the answer
  // as they are: 3 and 14.
  const std::string first = library + "Pontic Unn3.stl", second = library + "Pontic Unn14.stl";
  int64_t firstFacets = 0, secondFacets = 0;
  EXPECT_GT(VolumeOf(first, firstFacets), 0);
  // Mirroring one axis turns each facet inside out. The volume is positive only if the order of
  // the corners was reversed as well; otherwise the box would count as -1000.
  EXPECT_GT(VolumeOf(second, secondFacets), 0) << "the mirror faces outwards too";
  EXPECT_EQ(firstFacets, 12);
  EXPECT_EQ(secondFacets, 12);
  TSysModel a, b;
  a.LoadFromFile(first, nullptr, 0, 100, false);
  b.LoadFromFile(second, nullptr, 0, 100, false);
  std::vector<TVector3f> mirrored;
  // The mirror changes the sign of X alone: (10, 0, 10) becomes (-10, 0, 10). An X of 0 becomes
  // -0, which compares equal to 0 and disturbs neither the sorting nor the comparison.
  for (TSysVertex* v : a.Vertices) mirrored.push_back({-v->X, v->Y, v->Z});
  std::vector<TVector3f> got;
  for (TSysVertex* v : b.Vertices) got.push_back(v->Position());
  // The two files may list their vertices in a different order, so both sets are sorted by X, Y
  // and Z before they are compared in pairs.
  auto less = [](const TVector3f& p, const TVector3f& q) { return std::tie(p.X, p.Y, p.Z) < std::tie(q.X, q.Y, q.Z); };
  std::sort(mirrored.begin(), mirrored.end(), less);
  std::sort(got.begin(), got.end(), less);
  // Must hold before the loop, which indexes both lists with the size of one.
  ASSERT_EQ(got.size(), mirrored.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_FLOAT_EQ(got[i].X, mirrored[i].X);
    EXPECT_FLOAT_EQ(got[i].Y, mirrored[i].Y);
    EXPECT_FLOAT_EQ(got[i].Z, mirrored[i].Z);
  }
  // A second opinion from an independent STL checker where it is installed; the checks above stand
  // without it.
  if (testsupport::HaveTool("admesh"))
    for (const std::string& file : {first, second}) {
      const std::string report = testsupport::RunCommand("admesh '" + file + "'");
      EXPECT_EQ(testsupport::NumberAfter(report, "Number of facets"), 12) << report;
      EXPECT_EQ(testsupport::NumberAfter(report, "Facets reversed"), 0) << report;
      EXPECT_GT(testsupport::NumberAfter(report, "Volume   :"), 0) << report;
    }
}

TEST_F(ScanningWorkflowTest, APonticMirrorThatCannotBeWrittenLeavesTheFirstFileAndSaysSo) {
  StartWith();
  ScanAndProcess();
  forms.SetControlValue(skin->GetScanSettingsForm(), "ComboBoxTS0ApplicationType", "6");
  const std::string library = out + "library/";
  // A folder where the mirror's file would go.
  std::filesystem::create_directories(library + "Pontic Unn19.stl");
  TPonticSaveInput answer;
  answer.LibraryFolder = library;
  answer.Mirror = true;
  answer.ToothNumber = 30;
  answer.MirrorToothNumber = 19;
  host->PonticAnswer = answer;
  messages.Clear();
  Click("btnekScanSave");
  // The first file is written before the mirror is tried and is kept when the mirror fails.
  EXPECT_TRUE(std::filesystem::is_regular_file(library + "Pontic Unn30.stl"));
  EXPECT_EQ(messages.LastText(), "Failed to mirror pontic");

  // Cancelled: nothing more is written or asked.
  host->PonticAnswer.reset();
  // Removed so that a file found after the second click could only have been written by it.
  std::filesystem::remove(library + "Pontic Unn30.stl");
  Click("btnekScanSave");
  // Two in all: the dialog of the first click and the cancelled one.
  EXPECT_EQ(host->PonticDialogs.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(library + "Pontic Unn30.stl"));
}

}  // namespace
