// The pontic library's "Add to Library" dialog: what it shows for each
// notation, its folder browser and the checks that keep it open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <string>

#include "platform/MessageSink.h"
#include "skins/qt/PonticSaveScanFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

namespace {

// Works the save dialog the way an operator would: tests fill its edits, click its buttons and
// then read the edits, the captured messages and the fields left on the form. The fixture sets up
// the Qt application before a test builds a form, and lends a folder that exists. Browsing goes
// through a replaceable callback, so no system dialog opens. One test follows display and
// browsing; the other runs the refusals and then one accepted save.
class PonticSaveScanFormTest : public ::testing::Test {
 protected:
  void SetUp() override { QtTestApp(); }
  // Declared ahead of scopedMessages, whose initializer uses it: members are built in this order
  // and destroyed in reverse, so the sink outlives its scope.
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  TTempDir dir;
};

TEST_F(PonticSaveScanFormTest, ShowsTheFolderAndTheNotationAndBrowsesFromTheEdit) {
  TPonticSaveScanForm form;
  form.LibraryFolder = dir.Path().string() + "/";
  form.Notation = 1;
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.EditLibrary->text().toStdString(), dir.Path().string() + "/");
  EXPECT_EQ(form.LabelToothNumber->text(), "Tooth number (FDI notation)");
  EXPECT_TRUE(form.ButtonOK->isDefault());

  QString askedTitle, askedStart;
  QString answer = "/lab/pontics";
  form.BrowseFolder = [&](const QString& title, const QString& start) {
    askedTitle = title;
    askedStart = start;
    return answer;
  };
  form.ButtonBrowse->click();
  EXPECT_EQ(askedTitle, "Select library folder");
  EXPECT_EQ(askedStart.toStdString(), dir.Path().string() + "/");
  EXPECT_EQ(form.EditLibrary->text(), "/lab/pontics\\");
  answer.clear();
  form.ButtonBrowse->click();
  EXPECT_EQ(form.EditLibrary->text(), "/lab/pontics\\") << "a cancelled browse changes nothing";

  form.EditLibrary->setText(QString::fromStdString(dir.Path().string()));
  form.EditToothNumber->setText("21");
  const QImage picture = form.grab().toImage();
  // The label's text is drawn dark on the light dialog.
  const QRect label = form.LabelToothNumber->geometry();
  // The label's geometry is in its parent's coordinates, so it can index the grabbed picture only
  // while the label sits directly on the dialog and a logical pixel is one image pixel.
  int dark = 0;
  for (int y = label.top(); y <= label.bottom(); ++y)
    for (int x = label.left(); x <= label.right(); ++x) dark += picture.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(dark, 20);
  if (const char* folder = std::getenv("WB_SCREENSHOT_DIR"))
    picture.save(QString::fromUtf8(folder) + "/pontic-save.png");

  form.Notation = 0;
  form.hide();
  form.show();
  EXPECT_EQ(form.LabelToothNumber->text(), "Tooth number (UNN notation)");
}

TEST_F(PonticSaveScanFormTest, OKStaysOpenOnEachFailureAndFocusesTheEditAtFault) {
  const std::string library = dir.Path().string();
  struct TCase {
    std::string Folder, Tooth;
    const char* Message;
    bool FocusLibrary;
  };
  // Each case has a single fault, so its message and focus belong to that check alone. "12a" is no
  // number, while "49" is a number without a tooth, FDI quadrants ending at 8.
  const TCase cases[] = {
      {"", "12", "Library folder not specified.", true},
      {library + "/none", "12", "Library folder does not exist.", true},
      {library, "12a", "Invalid tooth number.", false},
      {library, "49", "Unidentified tooth number.", false},
  };
  for (const TCase& c : cases) {
    TPonticSaveScanForm form;
    form.Notation = 1;
    form.show();
    QApplication::processEvents();
    form.EditLibrary->setText(QString::fromStdString(c.Folder));
    form.EditToothNumber->setText(QString::fromStdString(c.Tooth));
    messages.Clear();
    form.ButtonOK->click();
    EXPECT_EQ(messages.LastText(), c.Message) << c.Tooth;
    EXPECT_TRUE(form.isVisible()) << c.Message;
    EXPECT_EQ(form.focusWidget(), c.FocusLibrary ? form.EditLibrary : form.EditToothNumber) << c.Message;
  }

  TPonticSaveScanForm form;
  form.Notation = 1;
  form.show();
  form.EditLibrary->setText(QString::fromStdString(library));
  // FDI 38 is the lower left third molar, 17 in the universal numbering; its mirror is FDI 48,
  // which is 32.
  form.EditToothNumber->setText("38");
  form.CheckBoxMirrorPontic->setChecked(true);
  messages.Clear();
  form.ButtonOK->click();
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.LibraryFolder, library + "\\");
  EXPECT_EQ(form.ToothNumber, 17);
  EXPECT_EQ(form.MirrorToothNumber, 32);
}

}  // namespace
