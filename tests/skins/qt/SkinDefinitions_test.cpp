// The scanning skin's definitions file: the user's copy, its upgrade from
// older versions, the scan settings the user confirms and the two
// passwords kept in it.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/qt/FormControlsQt.h"
#include "platform/DataProtection.h"
#include "scanner/qt/PSkinScanPrefFeatureFormUnit.h"
#include "support/RunCommand.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"

using namespace skintest;

namespace {

bool XmllintReads(const std::string& file) {
  return testsupport::RunCommand("xmllint --noout '" + file + "' >/dev/null 2>&1 && echo ok") == "ok\n";
}

// The Value of the first Form's Component Name, or "missing".
std::string StoredValue(const std::string& file, const std::string& name) {
  const std::string text = ReadAll(file);
  const std::string key = "Name=\"" + name + "\" Value=\"";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "missing";
  return text.substr(at + key.size(), text.find('"', at + key.size()) - at - key.size());
}

}  // namespace

class SkinDefinitionsTest : public ScanningSkinTest {
 protected:
  // The scan settings dialog as the Scan settings button shows it, closed
  // with OK.
  void ConfirmScanSettings() {
    QTimer::singleShot(0, [this] {
      auto* form = dynamic_cast<QWidget*>(skin->GetScanSettingsForm());
      form->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    skin->ProcessButtonClick(*skin->Button("btnekScanPreferences"));
  }
};

TEST_F(SkinDefinitionsTest, TheUserWorksOnACopyOfTheShippedFile) {
  ASSERT_TRUE(Start());
  // At the current version nothing is written: the copy is the shipped file.
  EXPECT_EQ(skin->SkinDefinitionsFileName(), UserDefinitions());
  EXPECT_EQ(ReadAll(UserDefinitions()), ReadAll(program + "Pelvara.xml"));
  EXPECT_EQ(skin->GetDefinitionsSaveCount(), 0);
  // A confirmed dialog writes the user's copy alone.
  const std::string shipped = ReadAll(program + "Pelvara.xml");
  ConfirmScanSettings();
  EXPECT_EQ(skin->GetDefinitionsSaveCount(), 1);
  EXPECT_EQ(ReadAll(program + "Pelvara.xml"), shipped);
  EXPECT_NE(ReadAll(UserDefinitions()), shipped);
  EXPECT_TRUE(XmllintReads(UserDefinitions()));
}

TEST_F(SkinDefinitionsTest, AFileOfVersionOneIsUpgradedInOneStartAndSavedOnce) {
  TComponents presets = TypePresets(1, "EarImpression");
  presets[0].second = "4";
  for (const char* old : {"CheckBoxTS0ShPoints", "PBSuperSpinTS1BBMin", "PBSuperSpinTS0BBBottom"})
    presets.push_back({old, "1"});
  WriteDefinitions("1.0", presets,
                   "    <Help name=\"Modes\"><Description>old text</Description></Help>\n"
                   "    <Help name=\"General\"><Description>general</Description></Help>\n");
  // The first-generation settings form that version 1.1 retired.
  std::string text = ReadAll(program + "Pelvara.xml");
  text.insert(text.find("  <Form "), "  <Form Name=\"Scan Preferences\"><Component Name=\"X\" Value=\"1\"/></Form>\n");
  std::ofstream(program + "Pelvara.xml", std::ios::binary | std::ios::trunc) << text;

  ASSERT_TRUE(Start());
  EXPECT_EQ(skin->GetDefinitionsSaveCount(), 1);
  const std::string saved = ReadAll(UserDefinitions());
  EXPECT_NE(saved.find("ver=\"1.5\""), std::string::npos);
  EXPECT_EQ(saved.find("<Form Name=\"Scan Preferences\">"), std::string::npos);
  // Version 1.1 renewed the Modes help; 1.4 retired it with the others.
  for (const char* gone : {"old text", "Help name=\"Modes\"", "Help name=\"General\""})
    EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
  for (const char* gone : {"CheckBoxTS0ShPoints", "PBSuperSpinTS1BBMin", "PBSuperSpinTS0BBBottom"})
    EXPECT_EQ(StoredValue(UserDefinitions(), gone), "missing") << gone;
  // Whatever the type was, version 1.4 starts with the ear impression.
  EXPECT_EQ(StoredValue(UserDefinitions(), "ComboBoxTS0ApplicationType"), "1");
  EXPECT_EQ(skin->GetApplicationType(), 1);
  EXPECT_TRUE(XmllintReads(UserDefinitions()));

  // The next start finds the current version and writes nothing.
  ASSERT_TRUE(Start());
  EXPECT_EQ(skin->GetDefinitionsSaveCount(), 0);
  EXPECT_EQ(ReadAll(UserDefinitions()), saved);
}

TEST_F(SkinDefinitionsTest, VersionOnePointFourMovesTheWindowOnce) {
  TComponents presets = TypePresets(1, "EarImpression");
  presets.insert(presets.end(), {{"PBSuperSpinFormSizeLeft", "10"},
                                 {"PBSuperSpinFormSizeTop", "20"},
                                 {"PBSuperSpinFormSizeHeight", "700"},
                                 {"PBSuperSpinFormSizeWidth", "900"}});
  WriteDefinitions("1.4", presets);
  ASSERT_TRUE(Start());
  EXPECT_EQ(host->Bounds, (std::vector<std::vector<int32_t>>{{10, 20, 900, 700}}));
  for (const char* gone : {"PBSuperSpinFormSizeLeft", "PBSuperSpinFormSizeWidth"})
    EXPECT_EQ(StoredValue(UserDefinitions(), gone), "missing");
  ASSERT_TRUE(Start());
  EXPECT_TRUE(host->Bounds.empty());

  // A geometry that is not four whole numbers leaves the window where it is.
  std::filesystem::remove_all(dir.File("config"));
  presets.back().second = "wide";
  WriteDefinitions("1.4", presets);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(host->Bounds.empty());
  EXPECT_EQ(StoredValue(UserDefinitions(), "PBSuperSpinFormSizeWidth"), "missing");
}

TEST_F(SkinDefinitionsTest, ConfirmingStoresOnlyThePagesOfTheType) {
  ASSERT_TRUE(Start());
  TObject* settings = skin->GetScanSettingsForm();
  // General is shown for the ear impression, Dental is not.
  ASSERT_TRUE(forms.SetControlValue(settings, "CheckBoxAutoExit", "-1"));
  ASSERT_TRUE(forms.SetControlValue(settings, "PBSpinDecDie", "7"));
  ConfirmScanSettings();
  EXPECT_EQ(StoredValue(UserDefinitions(), "CheckBoxAutoExit"), "-1");
  EXPECT_EQ(StoredValue(UserDefinitions(), "PBSpinDecDie"), "missing");
  EXPECT_EQ(StoredValue(UserDefinitions(), "EditFtpHost"), "missing");
  // The IP page never adds a control.
  EXPECT_EQ(StoredValue(UserDefinitions(), "ComboBoxScannerName"), "missing");
}

TEST_F(SkinDefinitionsTest, PasswordsAreStoredProtectedAndComeBackAfterARestart) {
  TComponents presets = TypePresets(7, "EarImpressionRindel");
  // Written in the clear by an older version: taken as it stands.
  presets.push_back({"EditZipPassword", "old-zip"});
  WriteDefinitions("1.5", presets);
  ASSERT_TRUE(Start());
  EXPECT_EQ(Setting("EditZipPassword"), "old-zip");
  TObject* settings = skin->GetScanSettingsForm();
  ASSERT_TRUE(forms.SetControlValue(settings, "EditFtpPassword", "ftp-s3cret"));
  ConfirmScanSettings();
  const std::string saved = ReadAll(UserDefinitions());
  for (const char* clear : {"ftp-s3cret", "old-zip"}) EXPECT_EQ(saved.find(clear), std::string::npos) << clear;
  EXPECT_TRUE(IsProtectedText(StoredValue(UserDefinitions(), "EditFtpPassword")));
  EXPECT_TRUE(IsProtectedText(StoredValue(UserDefinitions(), "EditZipPassword")));
  EXPECT_TRUE(XmllintReads(UserDefinitions()));

  ASSERT_TRUE(Start());
  EXPECT_EQ(Setting("EditFtpPassword"), "ftp-s3cret");
  EXPECT_EQ(Setting("EditZipPassword"), "old-zip");
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();

  // A key that is gone: the user is told, without the password, and types it
  // again.
  std::filesystem::remove(DataProtectionKeyFile());
  ASSERT_TRUE(Start());
  EXPECT_EQ(Setting("EditFtpPassword"), "");
  ASSERT_GE(messages.Count(), 1u);
  for (const TMessageRequest& request : messages.Requests()) {
    EXPECT_EQ(request.Text.find("ftp-s3cret"), std::string::npos);
    EXPECT_EQ(request.Text.find(StoredValue(UserDefinitions(), "EditFtpPassword")), std::string::npos);
  }
}
