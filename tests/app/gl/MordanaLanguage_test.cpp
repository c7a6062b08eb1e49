// The main window's language store on the X server: the built-in texts
// without a store, extracting the program's keys into a language file for
// translators (also when a step fails), the language-support window for each
// user level, and a German language file that renames the menus and a
// document's texts and is chosen again at the next start.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/ExceptionHandler.h"
#include "app/gl/MainFormFixture.h"
#include "app/qt/MordanaLanguageSupportFormUnit.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "app/qt/MordanaSkinHostQt.h"
#include "features/AssyFormUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

namespace {

class LanguageTest : public TMainFormFixture {
 protected:
  // A main window whose program folder is the test's folder.
  TMordanaMainForm& MakeForm() {
    TMainFormFixture::MakeForm();
    GlobalBaseProperty().ProgramFolder = dir.Path().string() + "/";
    return *form;
  }
  // The English and German texts of a file's key.
  static std::pair<std::string, std::string> Texts(const std::string& file, const std::string& key) {
    TvoMultiLanguageSupport store;
    EXPECT_TRUE(store.LoadFromXML(file));
    TvoMultiLanguageSupportItem* item = store.FindKey(key);
    if (item == nullptr) return {"<missing>", "<missing>"};
    return {item->GetText(voLanguage_English), item->GetText(voLanguage_German)};
  }
  static bool Xmllint(const std::string& file) {
    return std::system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()) == 0;
  }
};

}  // namespace

TEST_F(LanguageTest, WithoutAStoreEveryTextIsItsDefaultAndNothingIsRegistered) {
  TMordanaMainForm& f = MakeForm();
  EXPECT_EQ(f.LanguageStore, nullptr);
  EXPECT_EQ(f.GetLanguageText("Mordana_MainForm_Exit1", "Exit"), "Exit");
  EXPECT_FALSE(f.TranslateControl(&f));
  EXPECT_TRUE(f.LanguageModeFlag());
  f.RegisterLanguageKey("Mordana_Test", "Test", "");
  f.SetDisplayLanguage(voLanguage_German);
  EXPECT_EQ(f.LanguageStore, nullptr);
  // A document asks through the main window.
  f.OpenDocument(/*loadDefaultTree=*/false);
  ASSERT_NE(f.ActiveDocument(), nullptr);
  EXPECT_EQ(f.ActiveDocument()->Document().Text("Mordana_AssyForm_UnsupportedFileFormat", "File format not supported"),
            "File format not supported");
}

TEST_F(LanguageTest, UpdateExtractsTheMatchingKeysAndKeepsTranslationsOnTheNextRun) {
  TMordanaMainForm& f = MakeForm();
  GlobalMordanaProperty().UserLevel = 1;
  f.OpenDocument(/*loadDefaultTree=*/false);
  TMordanaLanguageSupportForm& ls = *f.LanguageSupportForm;
  const std::string file = dir.File("Lang.xml");

  // Only the documents' keys that contain the match.
  ls.EditFileName->setText(QString::fromStdString(file));
  EXPECT_TRUE(ls.BtnUpdate->isEnabled());
  ls.EditMatch->setText(QStringLiteral("Scan"));
  ls.ChBoxIncludeMordana->setChecked(false);
  ls.BtnUpdateClick();
  EXPECT_TRUE(Xmllint(file));
  EXPECT_EQ(Texts(file, "Mordana_AssyForm_UnsupportedFileFormat").first, "<missing>");
  EXPECT_EQ(f.LanguageStore, nullptr);

  // With the program's own texts: the windows', the documents' and the
  // menu and message keys.
  ls.ChBoxIncludeMordana->setChecked(true);
  ls.BtnUpdateClick();
  EXPECT_TRUE(Xmllint(file));
  EXPECT_EQ(Texts(file, "Mordana_MainForm_Exit1").first, "Exit");
  EXPECT_EQ(Texts(file, "Mordana_MainForm_File1").first, "File");
  EXPECT_EQ(Texts(file, "Mordana_MainForm_Insert1").first, "Insert");
  EXPECT_EQ(Texts(file, "Mordana_MainForm_MaxNumberOfWindows").first, "The maximum number of windows allowed is");
  EXPECT_EQ(Texts(file, "Mordana_AssyForm_UnsupportedFileFormat").first, "File format not supported");
  EXPECT_EQ(Texts(file, "Mordana_LS_Display").first, "Display Language");
  EXPECT_EQ(f.LanguageStore, nullptr);

  // A translator's German text survives the next extraction.
  {
    TvoMultiLanguageSupport store;
    ASSERT_TRUE(store.LoadFromXML(file));
    store.FindKey("Mordana_MainForm_Exit1")->SetText(voLanguage_German, "Beenden");
    ASSERT_TRUE(store.SaveToXML(file));
  }
  ls.BtnUpdateClick();
  EXPECT_EQ(Texts(file, "Mordana_MainForm_Exit1"), std::make_pair(std::string("Exit"), std::string("Beenden")));
}

TEST_F(LanguageTest, AFailingExtractionStepFreesItsStore) {
  TMordanaMainForm& f = MakeForm();
  const std::string damaged = dir.File("damaged.xml");
  std::ofstream(damaged) << "<MultiLanguageSupport";
  EXPECT_THROW(f.ExtractKey(damaged, "Mordana_Test", "Test"), EReadError);
  EXPECT_EQ(f.LanguageStore, nullptr);
  // The damaged file is left as it was.
  std::ifstream in(damaged);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<MultiLanguageSupport");
  EXPECT_THROW(f.ExtractKey(dir.File("no/such/folder/x.xml"), "Mordana_Test", "Test"), EFCreateError);
  EXPECT_EQ(f.LanguageStore, nullptr);
  // Later extractions still work.
  const std::string good = dir.File("good.xml");
  f.ExtractKey(good, "Mordana_Test", "Test");
  EXPECT_EQ(Texts(good, "Mordana_Test").first, "Test");
}

// A last edition's batch run writes its keys through the skin host: the
// skin's, then the documents' under each filter, into a store of its own or
// into the one loaded.
TEST_F(LanguageTest, ASkinWritesItsKeysAndTheDocumentsIntoALanguageFile) {
  TMordanaMainForm& f = MakeForm();
  f.OpenDocument(/*loadDefaultTree=*/false);
  TMordanaSkinHost host(f);
  const std::string file = dir.File("Batch.xml");
  host.WriteLanguageFile(file,
                         [&] { f.RegisterLanguageKey("LastScan_Open point cloud", "Open point cloud", "LastScan"); },
                         {"Mordana", "LastScan"});
  EXPECT_TRUE(Xmllint(file));
  EXPECT_EQ(Texts(file, "LastScan_Open point cloud").first, "Open point cloud");
  EXPECT_EQ(Texts(file, "Mordana_AssyForm_UnsupportedFileFormat").first, "File format not supported");
  EXPECT_EQ(f.LanguageStore, nullptr);
  // With a store loaded the keys join it, and it stays.
  f.LanguageStore = std::make_unique<TvoMultiLanguageSupport>();
  const std::string second = dir.File("Second.xml");
  host.WriteLanguageFile(second, [&] { f.RegisterLanguageKey("LastScan_Smooth", "Smooth", "LastScan"); }, {});
  EXPECT_EQ(Texts(second, "LastScan_Smooth").first, "Smooth");
  EXPECT_NE(f.LanguageStore, nullptr);
  f.LanguageStore.reset();
  // A file that cannot be written raises, and no store is left behind.
  EXPECT_THROW(host.WriteLanguageFile(dir.File("no/such/folder/x.xml"), [] {}, {"Mordana"}), EFCreateError);
  EXPECT_EQ(f.LanguageStore, nullptr);
}

TEST_F(LanguageTest, TheLanguageSupportWindowFitsTheUserLevelAndTheStore) {
  TMordanaMainForm& f = MakeForm();
  TMordanaLanguageSupportForm& ls = *f.LanguageSupportForm;
  GlobalMordanaProperty().UserLevel = 0;
  ls.PrepareShow();
  EXPECT_EQ(ls.height(), 67);
  if (const char* shots = std::getenv("WB_SHOT_DIR")) ls.grab().save(QDir(shots).filePath("language-support-67.png"));
  EXPECT_FALSE(ls.ComboBoxDisplayLanguage->isEnabled());
  EXPECT_TRUE(ls.ComboBoxInputLanguage->isHidden());
  EXPECT_TRUE(ls.GroupBoxXML->isHidden());

  GlobalMordanaProperty().UserLevel = 1;
  ls.PrepareShow();
  EXPECT_EQ(ls.height(), 210);
  // The whole update group lies inside the window.
  EXPECT_LE(ls.GroupBoxXML->mapTo(&ls, QPoint(0, ls.GroupBoxXML->height())).y(), 210);
  if (const char* shots = std::getenv("WB_SHOT_DIR")) ls.grab().save(QDir(shots).filePath("language-support-210.png"));
  EXPECT_FALSE(ls.ComboBoxInputLanguage->isHidden());
  EXPECT_FALSE(ls.ComboBoxInputLanguage->isEnabled());
  EXPECT_FALSE(ls.GroupBoxXML->isHidden());
  EXPECT_TRUE(ls.GroupBoxXML->isEnabled());
  ls.EditFileName->setText(QStringLiteral("  "));
  EXPECT_FALSE(ls.BtnUpdate->isEnabled());

  f.LanguageStore = std::make_unique<TvoMultiLanguageSupport>();
  ls.PrepareShow();
  EXPECT_EQ(ls.height(), 93);
  if (const char* shots = std::getenv("WB_SHOT_DIR")) ls.grab().save(QDir(shots).filePath("language-support-93.png"));
  EXPECT_TRUE(ls.ComboBoxInputLanguage->isEnabled());
  EXPECT_TRUE(ls.GroupBoxXML->isHidden());
}

TEST_F(LanguageTest, AGermanLanguageFileRenamesTheProgramAndIsChosenAgainAtTheNextStart) {
  {
    TvoMultiLanguageSupport store;
    const struct {
      const char* Key;
      const char* English;
      const char* German;
    } texts[] = {{"Mordana_MainForm_File1", "File", "Datei"},
                 {"Mordana_MainForm_Exit1", "Exit", "Beenden"},
                 {"Mordana_LS_Display", "Display Language", "Anzeigesprache"},
                 {"Mordana_AssyForm_UnsupportedFileFormat", "File format not supported",
                  "Dateiformat nicht unterst\xC3\xBCtzt"}};
    for (const auto& t : texts) {
      store.RegisterText(t.Key, t.English, "", /*overwrite=*/true);
      store.FindKey(t.Key)->SetText(voLanguage_German, t.German);
    }
    ASSERT_TRUE(store.SaveToXML(dir.File("MordanaLanguages.xml")));
  }
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  ASSERT_NE(f.LanguageStore, nullptr);
  EXPECT_FALSE(f.LanguageModeFlag());
  EXPECT_EQ(f.File1->title().toStdString(), "File");
  f.OpenDocument(/*loadDefaultTree=*/false);
  TAssyForm& doc = f.ActiveDocument()->Document();

  TMordanaLanguageSupportForm& ls = *f.LanguageSupportForm;
  ls.PrepareShow();
  EXPECT_TRUE(ls.ComboBoxDisplayLanguage->isEnabled());
  ASSERT_EQ(ls.ComboBoxDisplayLanguage->count(), 2);
  EXPECT_EQ(ls.ComboBoxDisplayLanguage->itemText(1).toStdString(), "German");
  ls.ComboBoxDisplayLanguage->setCurrentIndex(1);
  ls.show();
  ls.BtnOKClick();
  EXPECT_EQ(f.File1->title().toStdString(), "Datei");
  EXPECT_EQ(f.Exit1->text().toStdString(), "Beenden");
  EXPECT_EQ(ls.LabelDisplay->text().toStdString(), "Anzeigesprache");
  EXPECT_EQ(doc.Text("Mordana_AssyForm_UnsupportedFileFormat", "File format not supported"),
            "Dateiformat nicht unterst\xC3\xBCtzt");

  // An administrator picks both languages at once; each choice counts.
  GlobalMordanaProperty().UserLevel = 1;
  ls.PrepareShow();
  ls.ComboBoxDisplayLanguage->setCurrentIndex(0);
  ls.ComboBoxInputLanguage->setCurrentIndex(1);
  ls.BtnOKClick();
  EXPECT_EQ(f.LanguageStore->GetDisplayLanguage(), voLanguage_English);
  EXPECT_EQ(f.LanguageStore->GetInputLanguage(), voLanguage_German);
  EXPECT_EQ(f.File1->title().toStdString(), "File");
  ls.ComboBoxDisplayLanguage->setCurrentIndex(1);
  ls.BtnOKClick();

  // The documents register their keys in English, and the program stays German.
  f.RegisterDocumentKeys("Mordana_AssyForm");
  ASSERT_NE(f.LanguageStore->FindKey("Mordana_AssyForm_OverrideExistingFile"), nullptr);
  EXPECT_EQ(f.LanguageStore->FindKey("Mordana_AssyForm_OverrideExistingFile")->GetText(voLanguage_English),
            "Overwrite existing file?");
  EXPECT_EQ(f.LanguageStore->GetDisplayLanguage(), voLanguage_German);
  EXPECT_EQ(f.File1->title().toStdString(), "Datei");

  form.reset();
  TMordanaMainForm& again = MakeForm();
  ShowForm();
  ASSERT_NE(again.LanguageStore, nullptr);
  EXPECT_EQ(again.LanguageStore->GetDisplayLanguage(), voLanguage_German);
  EXPECT_EQ(again.File1->title().toStdString(), "Datei");
  EXPECT_EQ(again.LanguageSupportForm->ComboBoxDisplayLanguage->currentText().toStdString(), "German");
}

// A batch run's language file, named with a language: the store is
// replaced and both languages follow; a file that cannot be read changes
// nothing.
TEST_F(LanguageTest, ASkinLoadsABatchLanguageFileInTheLanguageItNames) {
  const std::string file = dir.File("Batch.xml");
  {
    TvoMultiLanguageSupport store;
    store.RegisterText("Mordana_MainForm_File1", "File", "", /*overwrite=*/true);
    store.FindKey("Mordana_MainForm_File1")->SetText(voLanguage_German, "Datei");
    ASSERT_TRUE(store.SaveToXML(file));
  }
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  TMordanaSkinHost host(f);
  const std::string before = f.File1->title().toStdString();
  EXPECT_FALSE(host.LoadLanguageFile(dir.File("missing.xml"), static_cast<int32_t>(voLanguage_German)));
  EXPECT_EQ(f.LanguageStore, nullptr);
  EXPECT_EQ(f.File1->title().toStdString(), before);
  ASSERT_TRUE(host.LoadLanguageFile(file, static_cast<int32_t>(voLanguage_German)));
  ASSERT_NE(f.LanguageStore, nullptr);
  EXPECT_EQ(f.File1->title().toStdString(), "Datei");
  EXPECT_EQ(f.LanguageStore->GetDisplayLanguage(), voLanguage_German);
  EXPECT_EQ(f.LanguageStore->GetInputLanguage(), voLanguage_German);
}
