// The scanning skin's texts in the program's language: the hints it shows
// without a store and with translations, and the keys a new language file
// gets from it (with a filter, written and read back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "scanproc/qt/IAnnotationsPelvaraFeatureBaseFormUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "support/RunCommand.h"
#include "tests/skins/qt/LanguageStoreShell.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"

namespace skintest {
namespace {

// Starts the scanning skin on a dental tree. The tests then hang a language store on the document,
// or leave it off, and compare hints and registered keys.
class ScanningLanguageTest : public ScanningSkinTest {
 protected:
  // The base class prepares the folder and the skin first. The editor, the tree and the
  // definitions have to be in place before Start, and a failed start ends the test here, before
  // its body runs.
  void SetUp() override {
    ScanningSkinTest::SetUp();
    RegisterAnnotationsPelvaraFeatureEditor();
    MakeTree("ScanningTreeDental.qvm", EarTree());
    WriteDefinitions("1.5", TypePresets(4, "Dental"));
    ASSERT_TRUE(Start());
  }
  // Looks the button up anew on each call, so the result is the hint it has now, after whatever
  // update came before.
  std::string Hint(const char* button) { return skin->GetProcessToolbar()->FindButton(button)->GetHint(); }
};

// Ties a button to its language key and to the text it shows when the store has no entry for that
// key.
struct THint {
  const char* Control;
  const char* Key;
  const char* Default;
};
// These buttons sit on the process toolbar and are read through Hint. The default of the scan
// button is "Scan start", which differs from the "Scan model" it is made with.
const THint kProcessHints[] = {
    {"btnekScanPreferences", "Pelvara_strScanSettings", "Scan settings"},
    {"btnekScanPerformScan", "Pelvara_strScanModel", "Scan start"},
    {"btnekScanSave", "Pelvara_strSaveModel", "Save model"},
    {"btnekTransform", "Pelvara_strTransformModel", "Transform model"},
    {"btnekRemoveArtifacts", "Pelvara_strRemoveArtifacts", "Remove artifacts"},
    {"btnekMergeImplant", "Pelvara_strMergeImplant", "Merge implant"},
    {"btnekLoadModel", "Pelvara_strLoadModel", "Load model"},
    {"btnekScanSaveAndExit", "Pelvara_strSaveModelAndExit", "Save model and exit"},
    {"btnekScanErrorReport", "Pelvara_strErrorReport", "Error report"},
    {"btnekAnnotations", "Pelvara_strAnnotations", "Annotations"},
    {"btnekUndoDieAlign", "Pelvara_strUndoDieAlign", "Undo die alignment"},
    {"btnekRedoDieAlign", "Pelvara_strRedoDieAlign", "Redo die alignment"},
    {"btnekRedoRegistration", "Pelvara_strRedoRegistration", "Redo die registration alignment"},
};
// The view buttons belong to the host, so their hints are read from the ones it recorded and not
// from the process toolbar.
const THint kViewHints[] = {
    {"ToolbarPelvaraVisualBtnDie", "Pelvara_strShowDie", "Show Die"},
    {"ToolbarPelvaraVisualBtnCast", "Pelvara_strShowCast", "Show Cast"},
    {"ToolbarPelvaraVisualBtnBite", "Pelvara_strShowBite", "Show Bite"},
    {"ToolbarPelvaraVisualBtnShowHoles", "Pelvara_strShowDistanceField", "Show Distance Field"},
};

// With no store, UpdateLanguage falls back to the default passed with each key, and buttons
// outside the two tables are left alone.
TEST_F(ScanningLanguageTest, WithoutAStoreEveryHintIsItsDefault) {
  // Records the state before the update. Since the hint changes from "Scan model" to "Scan start",
  // the test can tell that UpdateLanguage really set the defaults.
  ASSERT_EQ(Hint("btnekScanPerformScan"), "Scan model");
  skin->UpdateLanguage();
  for (const THint& h : kProcessHints) EXPECT_EQ(Hint(h.Control), h.Default) << h.Control;
  for (const THint& h : kViewHints) EXPECT_EQ(host->Hints[h.Control], h.Default) << h.Control;
  // These keep the texts they were made with.
  EXPECT_EQ(Hint("btnekCastAutoAlign"), "Automatic cast alignment");
  EXPECT_EQ(Hint("btnekTwoSideAlign"), "Two-sided cast registration");
  EXPECT_EQ(Hint("btnEvaluateQuality"), "Test");
}

// Hints come from the display language of the store. Creating the die-selection editor adds its
// own keys, but a text that is already stored wins over the editor's default.
TEST_F(ScanningLanguageTest, TranslatedHintsFollowTheStoreAndTheDieEditorKeepsStoredTexts) {
  TLanguageStoreShell shell;
  Document().Shell = &shell;
  // The keys have to be registered first, because FindKey gives null for an unknown key and the
  // loops below use its result directly.
  for (const THint& h : kProcessHints) shell.Store.RegisterText(h.Key, h.Default, "", true);
  for (const THint& h : kViewHints) shell.Store.RegisterText(h.Key, h.Default, "", true);
  // Registered before the editor exists and with a wording of its own, so the last check can tell
  // a kept text from one the editor wrote over it.
  shell.Store.RegisterText("Pelvara_IAnnotations_Clear", "Remove all", "", true);
  // Each translation is built from its key, as in "de Pelvara_strLoadModel", so a button wired to
  // the wrong key shows a text that does not match.
  for (const THint& h : kProcessHints)
    shell.Store.FindKey(h.Key)->SetText(voLanguage_German, std::string("de ") + h.Key);
  for (const THint& h : kViewHints) shell.Store.FindKey(h.Key)->SetText(voLanguage_German, std::string("de ") + h.Key);
  // The language is switched before UpdateLanguage, which reads the texts at the time of the call.
  shell.Store.SetDisplayLanguage(voLanguage_German);
  skin->UpdateLanguage();
  for (const THint& h : kProcessHints) EXPECT_EQ(Hint(h.Control), std::string("de ") + h.Key) << h.Control;
  for (const THint& h : kViewHints) EXPECT_EQ(host->Hints[h.Control], std::string("de ") + h.Key) << h.Control;
  // The die-selection editor's keys are in the store now; a stored English
  // text stays.
  ASSERT_NE(skin->GetAnnotationsInspection(), nullptr);
  ASSERT_NE(shell.Store.FindKey("Pelvara_IAnnotations_SelectStr2"), nullptr);
  EXPECT_EQ(shell.Store.FindKey("Pelvara_IAnnotations_SelectStr2")->GetText(voLanguage_English),
            "each die which should be scanned.");
  EXPECT_EQ(shell.Store.FindKey("Pelvara_IAnnotations_Clear")->GetText(voLanguage_English), "Remove all");
  // The shell is local and the document outlives it, so the pointer is cleared before the shell is
  // destroyed.
  Document().Shell = nullptr;
}

// RegisterLanguageKeys adds the keys whose names contain the filter, in a fixed order. Each case
// also saves the store and loads it back.
TEST_F(ScanningLanguageTest, ALanguageFileGetsTheRegisteredKeysThatContainTheFilter) {
  // The order is part of the check: it is the order of registration, and the list is compared as a
  // whole. A newly registered key that contains "Pelvara_str" has to be added here at its place.
  const std::vector<std::string> registered = {"Pelvara_strScanSettings",
                                               "Pelvara_strScanModel",
                                               "Pelvara_strSaveModel",
                                               "Pelvara_strSaveModelAndExit",
                                               "Pelvara_strFormatObsolete",
                                               "Pelvara_strFileNotQVMFormat",
                                               "Pelvara_strStartDir",
                                               "Pelvara_strBuilding",
                                               "Pelvara_strPostProcessing",
                                               "Pelvara_strScan",
                                               "Pelvara_strAlreadyExists",
                                               "Pelvara_strSaveModelNotIncluded",
                                               "Pelvara_strScanTime",
                                               "Pelvara_strTotalTime",
                                               "Pelvara_strNumberOfScanPoints",
                                               "Pelvara_strFinalNumberOfPoints",
                                               "Pelvara_strFinalNumberOfTriangles",
                                               "Pelvara_strAcquisitionDate",
                                               "Pelvara_strScanInfoNotWritten",
                                               "Pelvara_strDoesNotExist",
                                               "Pelvara_strShowDie",
                                               "Pelvara_strShowCast",
                                               "Pelvara_strShowBite",
                                               "Pelvara_strShowDistanceField",
                                               "Pelvara_strScanNotSaved",
                                               "Pelvara_strApplicationTypeOnRestart"};
  struct TCase {
    const char* Filter;
    std::vector<std::string> Keys;  // every key of the file, in order
  };
  // The filter may match anywhere in a key: "Show" picks four of the names above from their
  // middle. "Pelvara_str" leaves out the editor's keys, which go on with "IAnnotations" after the
  // underscore.
  const TCase cases[] = {
      {"Pelvara_str", registered},
      {"Show", {"Pelvara_strShowDie", "Pelvara_strShowCast", "Pelvara_strShowBite", "Pelvara_strShowDistanceField"}},
      {"IAnnotations_Select", {"Pelvara_IAnnotations_SelectStr1", "Pelvara_IAnnotations_SelectStr2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Filter);
    // A new store for each case keeps the keys of one filter from showing up in the next.
    TLanguageStoreShell shell;
    Document().Shell = &shell;
    // The host collects the filters of its own prompt keys over several calls. Emptied here, it
    // must hold exactly the current filter afterwards.
    host->PromptKeyFilters.clear();
    skin->RegisterLanguageKeys(c.Filter);
    // Detached before the checks, since a failed assertion leaves the test at once and would
    // otherwise leave the document pointing at a destroyed shell.
    Document().Shell = nullptr;
    EXPECT_EQ(shell.Keys(), c.Keys);
    EXPECT_EQ(host->PromptKeyFilters, std::vector<std::string>{c.Filter});
    const std::string file = dir.File(std::string("language-") + c.Filter + ".xml");
    ASSERT_TRUE(shell.Store.SaveToXML(file));
    // Runs where the tool is installed. Error output is merged in, so "rc=0" alone means that the
    // file is well-formed and that nothing was reported.
    if (testsupport::HaveTool("xmllint")) {
      EXPECT_EQ(testsupport::RunCommand("xmllint --noout '" + file + "' 2>&1; echo rc=$?"), "rc=0\n");
    }
    // A separate store reads the file, so the keys found below can have come from nowhere but the
    // file.
    TvoMultiLanguageSupport read;
    ASSERT_TRUE(read.LoadFromXML(file));
    for (const std::string& key : c.Keys) EXPECT_NE(read.FindKey(key), nullptr) << key;
  }
  // A new file offers the registered default, not the text the scan button
  // shows without one.
  TLanguageStoreShell shell;
  Document().Shell = &shell;
  skin->RegisterLanguageKeys("");
  Document().Shell = nullptr;
  // The same key has two defaults: registration stores "Scan model", while the hint lookup falls
  // back to "Scan start". A language file has to carry the registered one.
  EXPECT_EQ(shell.Store.FindKey("Pelvara_strScanModel")->GetText(voLanguage_English), "Scan model");
  EXPECT_NE(shell.Store.FindKey("Mordana_Skin_ProcessToolBar"), nullptr);
  // These keys are looked up with a default but not registered, so a new language file does not
  // list them.
  for (const char* lookedUpOnly : {"Pelvara_strTransformModel", "Pelvara_strUndoDieAlign", "Pelvara_strFileNotFound"})
    EXPECT_EQ(shell.Store.FindKey(lookedUpOnly), nullptr) << lookedUpOnly;
}

}  // namespace
}  // namespace skintest
