/*
 * Runs the message dialogs for real and checks their results, layout, position, clipboard text and
 * translation, and the folder chooser as well. A modal call blocks until its dialog closes, so
 * each test first queues an action with WhenModal, which then runs inside the dialog's own event
 * loop and has to end it. Values wanted afterwards are copied out in that action, because the
 * one-call functions leave no dialog to inspect once they return. Buttons are found by object
 * name, not by caption.
 */
#include "view/qt/voMessageFormWide.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

namespace {

// Runs Action on the modal dialog once it is open.
void WhenModal(std::function<void(QWidget*)> action) {
  // The zero timer cannot fire before an event loop runs, and the next one is that of the modal
  // dialog. Call this before exec; locals captured by reference must live until the dialog has
  // returned.
  QtTestApp();
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    action(modal);
  });
}

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  PressKey(target, key, modifiers, text);
}

QPushButton* Button(QWidget* form, const char* name) { return form->findChild<QPushButton*>(QString(name)); }

// Escape picks Cancel if there is one, else No, else a lone OK. Abort, Retry and Ignore offer none
// of these, so Escape leaves that dialog open.
TEST(MessageFormWide, DefaultAndCancelButtonsFollowTheSet) {
  struct TCase {
    TMsgDlgButtons Buttons;
    const char* Default;
    int Enter;
    int Escape;  // mrNone: Escape does nothing
  } cases[] = {
      {mbYes | mbNo | mbCancel, "Yes", mrYes, mrCancel},
      {mbYes | mbNo, "Yes", mrYes, mrNo},
      {mbOK, "OK", mrOk, mrOk},
      {mbOK | mbCancel, "OK", mrOk, mrCancel},
      {mbAbort | mbRetry | mbIgnore, "Retry", mrRetry, mrNone},
  };
  QtTestApp();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Default);
    auto form = CreateMessageDialogWide("Continue?", TMsgDlgType::mtConfirmation, c.Buttons);
    QPushButton* def = Button(form.get(), c.Default);
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->isDefault());
    WhenModal([&](QWidget* modal) {
      Press(modal, Qt::Key_Escape);
      // Return is sent only if Escape left the dialog open; without it exec would not come back.
      // The Enter value therefore decides the result where Escape is mrNone.
      if (modal->isVisible()) Press(modal, Qt::Key_Return);
    });
    EXPECT_EQ(form->exec(), c.Escape == mrNone ? c.Enter : c.Escape);
  }
  // Closing the window of a dialog without cancel button answers Cancel.
  auto form = CreateMessageDialogWide("x", TMsgDlgType::mtError, mbAbort | mbRetry);
  // Unlike Escape, closing the window ends the dialog even without a Cancel button, so callers can
  // receive mrCancel although they never offered it.
  WhenModal([](QWidget* modal) { modal->close(); });
  EXPECT_EQ(form->exec(), mrCancel);
}

TEST(MessageFormWide, LayoutFollowsTheTextAndTheButtons) {
  QtTestApp();
  const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
  std::string longText;
  for (int i = 0; i < 80; ++i) longText += "wrapping words ";
  auto wide = CreateMessageDialogWide(longText, TMsgDlgType::mtInformation, mbYes | mbNo | mbCancel | mbHelp);
  auto* message = wide->findChild<QLabel*>("Message");
  auto* image = wide->findChild<QLabel*>("Image");
  ASSERT_TRUE(message && image);
  EXPECT_LE(message->width(), halfScreen);
  EXPECT_GT(message->height(), 3 * wide->fontMetrics().height());
  EXPECT_EQ(image->geometry(), QRect(image->x(), image->y(), 32, 32));
  EXPECT_LT(image->geometry().right(), message->x());
  // Buttons in table order, one row, equal widths, centred.
  QStringList order;
  int lastLeft = -1;
  // findChildren lists the buttons in the order they were added to the form, so rising x positions
  // prove that the order on screen is the same.
  const QList<QPushButton*> buttons = wide->findChildren<QPushButton*>();
  for (QPushButton* b : buttons) {
    order << b->objectName();
    EXPECT_GT(b->x(), lastLeft);
    EXPECT_EQ(b->y(), buttons.front()->y());
    EXPECT_EQ(b->width(), buttons.front()->width());
    lastLeft = b->x();
  }
  EXPECT_EQ(order, QStringList({"Yes", "No", "Cancel", "Help"}));
  // Centred with the odd pixel of the space left over on the right.
  const int row = buttons.back()->geometry().right() + 1 - buttons.front()->x();
  // QRect::right() is the last pixel inside, hence the + 1 in the row width. The integer division
  // rounds down: with 101 pixels to spare, 50 go to the left and 51 to the right.
  EXPECT_EQ(buttons.front()->x(), (wide->width() - row) / 2);
  EXPECT_GT(buttons.front()->y(), message->geometry().bottom());

  // A one-line message with an icon is as high as the icon; the custom type
  // has none and is lower.
  auto small = CreateMessageDialogWide("Hi", TMsgDlgType::mtWarning, mbOK);
  auto custom = CreateMessageDialogWide("Hi", TMsgDlgType::mtCustom, mbOK);
  EXPECT_EQ(custom->findChild<QLabel*>("Image"), nullptr);
  const int iconDrop = small->findChild<QPushButton*>("OK")->y() - custom->findChild<QPushButton*>("OK")->y();
  // With an icon the text area is 32 high, without one only as high as the label. A label of 15
  // would therefore put the custom OK button 17 pixels higher.
  EXPECT_EQ(iconDrop, 32 - custom->findChild<QLabel*>("Message")->height());
  EXPECT_EQ(small->windowTitle(), "Warning");
  // An empty message keeps the width of its one button group.
  auto empty = CreateMessageDialogWide("", TMsgDlgType::mtCustom, mbOK);
  QPushButton* ok = Button(empty.get(), "OK");
  // Equal margins on both sides: in a form 100 wide, a button from 12 to 87 gives 100 - 87 - 1 =
  // 12.
  EXPECT_EQ(ok->x(), empty->width() - ok->geometry().right() - 1);
  EXPECT_LT(empty->width(), 3 * ok->width());
}

TEST(MessageFormWide, PositionVariantsKeepTheCentreOfTheOtherAxis) {
  QRect screen = QtTestApp().primaryScreen()->geometry();
  // The left and top edges are the frame's, the centre is computed from the
  // client size.
  QRect seen;
  int clientHeight = 0, clientWidth = 0;
  WhenModal([&](QWidget* modal) {
    seen = modal->frameGeometry();
    clientHeight = modal->height();
    Press(modal, Qt::Key_Return);
  });
  // A coordinate of -1 means centred on that axis, while 100 is used as it is. With a screen 1080
  // high and a client height of 120 the frame would start at y 480.
  EXPECT_EQ(MessageDlgPosWide("Placed", TMsgDlgType::mtWarning, mbOK, 0, 100, -1), mrOk);
  EXPECT_EQ(seen.x(), 100);
  EXPECT_EQ(seen.y(), (screen.height() - clientHeight) / 2);
  WhenModal([&](QWidget* modal) {
    seen = modal->frameGeometry();
    clientHeight = modal->height();
    clientWidth = modal->width();
    Press(modal, Qt::Key_Escape);
  });
  ShowMessagePosWide("Centred", -1, -1);
  EXPECT_EQ(seen.x(), (screen.width() - clientWidth) / 2);
  EXPECT_EQ(seen.y(), (screen.height() - clientHeight) / 2);
}

TEST(MessageFormWide, CtrlCCopiesCaptionMessageAndButtons) {
  QtTestApp();
  auto form = CreateMessageDialogWide("Save changes?", TMsgDlgType::mtConfirmation, mbYes | mbNo);
  QGuiApplication::clipboard()->setText("before");
  // Ctrl+Shift+C is not the copy shortcut, so the text put on the clipboard beforehand must
  // survive.
  Press(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "C");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  // Sent to a button rather than to the form, since a button normally has the focus; the copy has
  // to work from there too. Each caption is followed by three spaces, the last one included.
  Press(Button(form.get(), "No"), Qt::Key_C, Qt::ControlModifier, "c");
  const QString dashes = "---------------------------\r\n";
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            dashes + "Confirm\r\n" + dashes + "Save changes?\r\n" + dashes + "Yes   No   \r\n" + dashes);
}

TEST(MessageFormWide, CaptionsAreTranslatedAndHelpDoesNotClose) {
  QtTestApp();
  TvoMultiLanguageSupport store;
  // Constructing the store is enough to make it the global one; the dialog looks up its texts
  // there, so the store has to exist before the dialog is created.
  ASSERT_EQ(GlobalLanguageSupport(), &store);
  store.AddKey("voMessageFormWide_rsMsgDlgYes");
  store.FindKey("voMessageFormWide_rsMsgDlgYes")->SetText(voLanguage_German, "&Ja");
  store.AddKey("voMessageFormWide_rsMsgDlgConfirm");
  store.FindKey("voMessageFormWide_rsMsgDlgConfirm")->SetText(voLanguage_German, "Bestätigen");
  store.SetDisplayLanguage(voLanguage_German);
  int helped = 0;
  TApplicationHelpHandler previous = SetApplicationHelpHandler([&](int32_t context, const std::string& file) {
    EXPECT_EQ(context, 77);
    EXPECT_EQ(file, "manual.chm");
    ++helped;
  });
  QString yes, title;
  WhenModal([&](QWidget* modal) {
    // The object name stays "Yes" while the caption is translated, so the lookup works in any
    // language.
    yes = Button(modal, "Yes")->text();
    title = modal->windowTitle();
    // Help calls the handler with the context and file of this dialog and leaves the dialog open,
    // so the No button is still needed to end it.
    Button(modal, "Help")->click();
    EXPECT_TRUE(modal->isVisible());
    Button(modal, "No")->click();
  });
  EXPECT_EQ(MessageDlgPosHelpWide("?", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbHelp, 77, -1, -1, "manual.chm"),
            mrNo);
  // The handler refers to the local counter and must be removed before the test returns.
  SetApplicationHelpHandler(previous);
  EXPECT_EQ(yes, "&Ja");
  EXPECT_EQ(title, QString::fromUtf8("Bestätigen"));
  EXPECT_EQ(helped, 1);
}

// AskYesNo names no dialog class and reaches the screen through the installed sink. It uses the
// standard title of a confirmation, whereas MessageBoxWide shows the caption it is given.
TEST(MessageFormWide, TheSinkShowsComputingCodesMessages) {
  QtTestApp();
  TvoMessageDialogSink sink;
  TScopedMessageSink installed(sink);
  QString title, text;
  WhenModal([&](QWidget* modal) {
    title = modal->windowTitle();
    text = modal->findChild<QLabel*>("Message")->text();
    Button(modal, "Yes")->click();
  });
  EXPECT_TRUE(AskYesNo("Delete the scan?"));
  EXPECT_EQ(title, "Confirm");
  EXPECT_EQ(text, "Delete the scan?");
  WhenModal([&](QWidget* modal) {
    title = modal->windowTitle();
    Press(modal, Qt::Key_Escape);
  });
  EXPECT_EQ(MessageBoxWide("Stop?", "Scanner", TMsgDlgType::mtWarning, mbYes | mbNo), mrNo);
  EXPECT_EQ(title, "Scanner");
}

TEST(MessageFormWide, ChosenFoldersEndInOneSeparator) {
  TTempDir dir;
  std::filesystem::create_directories(dir.Path() / "Data");
  const std::string data = (dir.Path() / "Data").string();
  std::string result;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Pick");
    // The chooser opens in the parent of the given folder, so accepting without a further choice
    // returns Data itself.
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir.Path().string());
    // QFileDialog::accept is protected, but as a slot it can still be invoked by name.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  EXPECT_TRUE(SelectDirectoryWide("Pick", 0, data, result));
  EXPECT_EQ(result, data + "/");
  WhenModal([&](QWidget* modal) { qobject_cast<QFileDialog*>(modal)->reject(); });
  EXPECT_FALSE(SelectDirectoryWide("Pick", 0, data, result));
  // After a cancel the result is the starting folder as passed in, without a separator added, so
  // callers have to look at the return value first.
  EXPECT_EQ(result, data);
  // A path that already ends in a separator, the root included, is returned unchanged.
  EXPECT_EQ(IncludeTrailingSeparator("/"), "/");
  EXPECT_EQ(IncludeTrailingSeparator("/data/"), "/data/");
}

}  // namespace
