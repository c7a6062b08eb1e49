// The last-details window: "----" in every value until filled, the captions
// and help keywords, texts of a batch file (UTF-8 bytes, any script) shown
// as they stand, the translation under the keywords, and the window reached
// through the services the skins use.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "lasts/qt/LastDetailsFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

// Drives the details window once as a plain form object and once only through the interface the
// skin services hand out. Texts travel from a job file on disk through the lookup table and
// SetValues to the labels, where they are compared byte for byte as UTF-8. QtTestApp() opens each
// test because Qt needs an application object before a widget is constructed, and
// RegisterLastSkinServices() has to come before the window is asked for.
TEST(LastDetailsForm, StartsEmptyWithItsCaptionsAndKeywords) {
  QtTestApp();
  TLastDetailsForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Last details");
  EXPECT_EQ(HelpKeyword(&form).toStdString(), "!Brenmark_LastDetails");
  EXPECT_EQ(form.GroupBox1->title().toStdString(), "Information");
  EXPECT_EQ(HelpKeyword(form.GroupBox1).toStdString(), "!Brenmark_Information");
  const std::pair<QLabel*, const char*> captions[] = {{form.Label1, "Last number"},
                                                      {form.Label2, "Size"},
                                                      {form.Label22, "Manufacturer"},
                                                      {form.Label23, "Manufacturer number"}};
  for (const auto& [label, text] : captions) EXPECT_EQ(label->text().toStdString(), text);
  EXPECT_EQ(HelpKeyword(form.Label23).toStdString(), "!Brenmark_ManufacturerNumber");
  for (const std::string& value : form.Values()) EXPECT_EQ(value, "----");
  EXPECT_FALSE(form.Visible());
}

TEST(LastDetailsForm, ShowsTheBatchFilesTextsUnchanged) {
  QtTestApp();
  TTempDir dir;
  const std::string job = dir.File("job.txt");
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // lookup reads them. Binary mode keeps the \r\n pairs as written on every platform. There is no
  // line for the manufacturer number, which the empty label checked below depends on.
  std::ofstream(job, std::ios::binary) << "LASTID=\xE6\x9C\xA8\xE5\x9E\x8B\xE3\x81\x90 12\r\nSHOWNSHOESIZE=42 2/3\r\n"
                                          "MANUFACTURER=M\xC3\xBCller & S\xC3\xB6hne\r\n";
  const auto table = LoadLookupFromFile(job);
  RegisterLastSkinServices();
  std::unique_ptr<ILastDetailsWindow> window = LastSkinServices().CreateDetailsWindow();
  ASSERT_NE(window, nullptr);
  window->SetValues({BatchUtf8Value(*table, kBatchLastIdName), BatchUtf8Value(*table, kBatchShownShoeSizeName),
                     BatchUtf8Value(*table, kBatchManufacturerName),
                     BatchUtf8Value(*table, kBatchManufacturerNumberName)});
  // The interface does not give access to the labels, hence the cast. The pointer is only
  // borrowed: window still owns the form.
  auto* form = dynamic_cast<TLastDetailsForm*>(window.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->lblLastNumber->text().toStdString(), "\xE6\x9C\xA8\xE5\x9E\x8B\xE3\x81\x90 12");
  EXPECT_EQ(form->lblLastSize->text().toStdString(), "42 2/3");
  EXPECT_EQ(form->lblManufacturerName->text().toStdString(), "M\xC3\xBCller & S\xC3\xB6hne");
  EXPECT_EQ(form->lblManufacturerNumber->text().toStdString(), "") << "an absent name leaves the label empty";
  window->SetVisible(true);
  EXPECT_TRUE(window->Visible());
  // The picture for a reviewer's eye, where the run keeps pictures.
  if (const char* shots = std::getenv("WB_SCREENSHOT_DIR"))
    form->grab().save(QString::fromStdString(std::string(shots) + "/last_details.png"));
  // Closing must hide the form and not destroy it, as the next line still asks the same object
  // through window.
  form->BtnCloseClick();
  EXPECT_FALSE(window->Visible());
}

TEST(LastDetailsForm, TranslatesUnderTheKeywordsWithoutTheirMark) {
  QtTestApp();
  TLastDetailsForm form;
  std::vector<std::string> keys;
  // The translator records its keys in call order and puts brackets round the text, so a caption
  // that went through it differs from one left alone: "Size" becomes "[Size]" while "----" stays.
  form.Translate([&keys](const std::string& key, const std::string& text) {
    keys.push_back(key);
    return "[" + text + "]";
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"Brenmark_LastDetails", "Brenmark_Information", "Brenmark_LastNumber",
                                            "Brenmark_Size", "Brenmark_Manufacturer", "Brenmark_ManufacturerNumber"}));
  EXPECT_EQ(form.Label2->text().toStdString(), "[Size]");
  EXPECT_EQ(form.lblLastSize->text().toStdString(), "----") << "values are not translated";
}
