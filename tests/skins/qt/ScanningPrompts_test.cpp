// The scanning edition's object prompt and error report: their buttons'
// answers, the default button, and the windows as they show (pictured).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "platform/MessageSink.h"
#include "skins/qt/EKSkinScanningBoundingBoxFormUnit.h"
#include "skins/qt/ErrorReportFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"

namespace {

// Grabs the widget into the test output folder, which is made on first use. The picture is for
// looking at and is compared with nothing.
void Picture(QWidget& widget, const std::string& name) {
  std::filesystem::create_directories(testsupport::TestOutputDir());
  widget.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + name));
}

class ScanningPromptsTest : public ::testing::Test {
 protected:
  // Qt needs its application object before any widget exists, so this comes before a test builds
  // its form.
  void SetUp() override {
    QtTestApp();
    // The glyphs ship in the program folder's pictures.
    ::setenv("WB_PROGRAM_DIR", testsupport::SourcePath("").c_str(), 1);
  }
  // The environment belongs to the whole process, so the variable would otherwise reach tests that
  // run later.
  void TearDown() override { ::unsetenv("WB_PROGRAM_DIR"); }
};

TEST_F(ScanningPromptsTest, EachButtonAnswersItsResultAndTheDefaultIsTheSettingsPicture) {
  TObjectPrompt prompt;
  prompt.ClientWidth = 417;
  // In button order: Press(0) must give mrOk and Press(4) mrYesToAll.
  const int32_t results[5] = {mrOk, mrYes, mrRetry, mrIgnore, mrYesToAll};
  for (int32_t i = 0; i < 5; ++i) {
    // A new form for each press, so that no result is left over from the button before.
    TEKSkinScanningBBInfoForm form(prompt);
    form.Press(i);
    EXPECT_EQ(form.Answer(), results[i]) << i;
    EXPECT_EQ(form.result(), results[i]) << i;
  }
  struct TCase {
    int32_t DefaultImage;
    const char* Button;  // null: none is the default
  };
  // DefaultImage counts the buttons from 0: 0 is Small and 3 is Bite. 7 lies past the five buttons
  // and leaves the form without a default.
  const TCase cases[] = {{0, "BtnBBSmall"}, {3, "BtnBBBite"}, {7, nullptr}};
  for (const TCase& c : cases) {
    prompt.DefaultImage = c.DefaultImage;
    TEKSkinScanningBBInfoForm form(prompt);
    // Looks at every button, so a second default beside the expected one fails too.
    for (QPushButton* b : form.Buttons)
      EXPECT_EQ(b->isDefault(), c.Button && b->objectName() == c.Button)
          << c.DefaultImage << " " << b->objectName().toStdString();
  }
}

TEST_F(ScanningPromptsTest, ThePromptShowsItsTextPicturesAndLabels) {
  // Only the width and the default are set here; the text and the five labels expected below are
  // what a prompt holds from the start.
  TObjectPrompt prompt;
  prompt.ClientWidth = 417;
  prompt.DefaultImage = 1;
  TEKSkinScanningBBInfoForm form(prompt);
  form.show();
  // Lets Qt handle the pending show and layout events before the size is read and the picture
  // taken.
  QApplication::processEvents();
  EXPECT_EQ(form.windowTitle().toStdString(), "Information");
  EXPECT_EQ(form.width(), 417);
  EXPECT_EQ(form.LabelText->text().toStdString(), "Please select the size of the object (scanning cylinder):");
  const char* labels[5] = {"Small", "Medium", "Large", "Bite", "Impression"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(form.Labels[static_cast<size_t>(i)]->text().toStdString(), labels[i]);
    EXPECT_FALSE(form.Buttons[static_cast<size_t>(i)]->icon().isNull()) << labels[i] << ": its glyph is shown";
  }
  Picture(form, "ObjectPrompt.png");
  form.hide();
}

TEST_F(ScanningPromptsTest, TheDentalPromptShowsTheObjectsPictures) {
  TObjectPrompt prompt;
  prompt.Text = "Please insert the object into the scanner and select the scan type:";
  const char* objects[5] = {"Die", "Bridge", "Cast", "Bite", "Wax-up"};
  const char* glyphs[5] = {"DentalDie", "DentalBridge", "DentalCast", "DentalBite", "DentalWaxup"};
  // The glyphs are paths with backslashes, such as images\Pelvara\DentalDie.bmp for button 0; an
  // icon that is not null shows that the form found the file.
  for (int i = 0; i < 5; ++i) prompt.Buttons[i] = {objects[i], std::string("images\\Pelvara\\") + glyphs[i] + ".bmp"};
  prompt.ClientWidth = 552;
  TEKSkinScanningBBInfoForm form(prompt);
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.width(), 552);
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(form.Buttons[static_cast<size_t>(i)]->icon().isNull()) << objects[i] << ": its picture is shown";
  Picture(form, "DentalPrompt.png");
  form.hide();
}

TEST_F(ScanningPromptsTest, TheErrorReportGivesItsTextOnOk) {
  TErrorReportForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Error Report");
  form.TntMemo1->setPlainText(QStringLiteral("Holes at the canal's tip."));
  form.show();
  QApplication::processEvents();
  Picture(form, "ErrorReport.png");
  // click() runs the connected slots before it returns, so the result can be read without a modal
  // loop. The text must outlast the closing of the dialog.
  form.BtnOK->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Report(), "Holes at the canal's tip.");
  TErrorReportForm cancelled;
  cancelled.BtnCancel->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

}  // namespace
