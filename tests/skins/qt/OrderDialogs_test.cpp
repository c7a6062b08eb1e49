// The dialogs of the two-ear order and of the simple save: their enabling
// rules, what they store, and how they look (pixels of a picture taken
// without a window system, and pictures for a person to look at when
// WB_SCREENSHOT_DIR names a folder).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/kuSimpleSaveUnit.h"
#include "skins/qt/ScanLogInfoFormUnit.h"
#include "skins/qt/ScanStartFormUnit.h"
#include "skins/qt/SimpleSaveFormUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "tests/skins/OrderTestSupport.h"

namespace {

using ordertest::ReadAll;
using ordertest::WriteFile;

// The window is rendered through grab(), so it need not be shown first. The result of save() is
// not looked at: a folder that cannot be written leaves no picture but fails no test.
void SaveScreenshot(QWidget& window, const char* name) {
  if (const char* folder = std::getenv("WB_SCREENSHOT_DIR"))
    window.grab().save(QString::fromUtf8(folder) + "/" + QString::fromUtf8(name) + ".png");
}

// A new fixture is built for each test, so folders, stored files and messages start afresh. The
// members are constructed before SetUp runs, so none of them may be a widget.
class OrderDialogsTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is constructed, and the test bodies
  // build their dialogs right after this.
  void SetUp() override { QtTestApp(); }
  // Reads the current order back from disk, so a test compares what was really stored and not what
  // a dialog still holds in memory.
  TScanInfoPars StoredOrder() const {
    TScanInfoPars order;
    order.LoadFromFile(ScanInfoFileName());
    return order;
  }
  // An order file in the order folder.
  void WriteOrder(const std::string& fileName, const std::string& dateTime, const std::string& name,
                  const std::string& reference, const std::string& status, const std::string& action = "Both") {
    // FileName carries no folder and no extension: "ok-name" ends up as "ok-name.xml" in the order
    // folder. The dates are passed as text, which lets a test fix the sorting order.
    TScanInfoPars order;
    order.FileName = fileName;
    order.DateTime = dateTime;
    order.Name = name;
    order.Reference = reference;
    order.ScanOrderStatus = status;
    order.Action = action;
    order.SaveToOrderFolder();
  }

  // Declared first and so destroyed last: the folders outlast the sink and its scope.
  ordertest::TOrderFolders folders;
  TRecordingMessageSink messages;
  // Holds a reference to the recorder above, so it must stay declared after it. Messages of the
  // dialogs then land in the recorder, where the tests read them.
  TScopedMessageSink scopedMessages{messages};
};

// ---- The scan start dialog

TEST_F(OrderDialogsTest, ScanStartBeginNeedsNameReferenceEarAndAction) {
  // Both groups start with a choice made, so at first only the name and the reference are missing.
  TScanStartForm form;
  EXPECT_TRUE(form.TntChBoxImpressionBoth->isChecked());
  EXPECT_TRUE(form.TntChBoxActionScanOnly->isChecked());
  EXPECT_FALSE(form.BtnBegin->isEnabled());
  EXPECT_FALSE(form.BtnSend->isVisible());
  form.TntEditPatient->setText("Patient");
  EXPECT_FALSE(form.BtnBegin->isEnabled());
  form.TntEditRefNumber->setText("R7");
  EXPECT_TRUE(form.BtnBegin->isEnabled());
  // Each group is exclusive, and an empty group disables Begin.
  form.TntChBoxImpressionLeft->setChecked(true);
  EXPECT_FALSE(form.TntChBoxImpressionBoth->isChecked());
  // Check boxes, unlike radio buttons, can be unchecked by hand, so an exclusive group can end up
  // with nothing chosen.
  form.TntChBoxImpressionLeft->setChecked(false);
  EXPECT_FALSE(form.BtnBegin->isEnabled());
  form.TntChBoxImpressionRight->setChecked(true);
  form.TntChBoxActionScanAndSend->setChecked(true);
  EXPECT_FALSE(form.TntChBoxActionScanOnly->isChecked());
  EXPECT_TRUE(form.BtnBegin->isEnabled());
  // Clear restores the default ear as well as emptying the fields, and the empty name is enough to
  // disable Begin again.
  form.BtnClear->click();
  EXPECT_EQ(form.TntEditPatient->text(), "");
  EXPECT_TRUE(form.TntChBoxImpressionBoth->isChecked());
  EXPECT_FALSE(form.BtnBegin->isEnabled());
}

TEST_F(OrderDialogsTest, ScanStartTakesOnlyTheChoicesOfThePreviousOrder) {
  TScanInfoPars previous;
  previous.Name = "Old patient";
  previous.Reference = "OLD";
  // Action holds the ear and not what follows the scan; that is SendAfterScan. "Right" with true
  // therefore checks ImpressionRight and ActionScanAndSend.
  previous.Action = "Right";
  previous.SendAfterScan = true;
  // The file has to exist before the form is constructed, because the form is checked straight
  // after construction with no further call.
  previous.SaveToFile(ScanInfoFileName());
  TScanStartForm form;
  EXPECT_TRUE(form.TntChBoxImpressionRight->isChecked());
  EXPECT_FALSE(form.TntChBoxImpressionBoth->isChecked());
  EXPECT_TRUE(form.TntChBoxActionScanAndSend->isChecked());
  EXPECT_EQ(form.TntEditPatient->text(), "");
  EXPECT_EQ(form.TntEditRefNumber->text(), "");
}

TEST_F(OrderDialogsTest, StoringAnOrderKeepsTheHistoryIndexAndNamesItsFiles) {
  TScanInfoPars previous;
  // No field of the form sets this index. Finding 5 again after two stores shows that
  // StoreScanInfo carries it over from the stored order.
  previous.HistoryIndex = 5;
  previous.SaveToFile(ScanInfoFileName());
  // The first ten characters of a stamp are its date: "2024-01-02 10.11.12" gives "2024-01-02".
  const std::string day = NowStamp().substr(0, 10);
  for (const char* patient : {"First", "Second"}) {
    TScanStartForm form;
    form.TntEditPatient->setText(patient);
    form.TntEditRefNumber->setText("R7");
    form.TntMemoComments->setPlainText("two\nlines");
    form.TntChBoxImpressionLeft->setChecked(true);
    ASSERT_TRUE(form.StoreScanInfo());
    // The name is made of the reference and the day, such as "R7-2024-01-02". The patient is not
    // part of it, so both passes get the same name.
    EXPECT_EQ(form.GetOrderFileName(), "R7-" + day);
  }
  const TScanInfoPars stored = StoredOrder();
  EXPECT_EQ(stored.HistoryIndex, 5);
  EXPECT_EQ(stored.ScanOrderStatus, "Entered");
  EXPECT_EQ(stored.Action, "Left");
  EXPECT_EQ(stored.Comments, "two\nlines");
  EXPECT_EQ(stored.DateTime.substr(0, 10), day);
  // The same reference on the same day: the second order's file replaced
  // the first's.
  TScanInfoPars orderFile;
  orderFile.LoadFromFile(folders.Orders() + "R7-" + day + ".xml");
  EXPECT_EQ(orderFile.Name, "Second");
  // Replacing the earlier order file is done silently: neither store reports a message.
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(OrderDialogsTest, ReferencesAndStoredNamesThatLeaveTheOrderFolderAreRefused) {
  // The cases are a climb to parent folders, a forward slash, a single backslash (escaped in the
  // literal) and a real tab character.
  for (const char* reference : {"../../x", "a/b", "a\\b", "bad\tname"}) {
    TScanStartForm form;
    form.TntEditPatient->setText("Patient");
    form.TntEditRefNumber->setText(reference);
    // Without this, a message left by the previous reference could satisfy the check of the
    // current one.
    messages.Clear();
    EXPECT_FALSE(form.StoreScanInfo()) << reference;
    EXPECT_NE(messages.LastText().find("cannot be used in a file name"), std::string::npos) << reference;
  }
  // The refusal comes before anything is written: there is no current order file, and even the
  // order folder has not been created.
  EXPECT_FALSE(FileExists(ScanInfoFileName()));
  EXPECT_FALSE(std::filesystem::exists(folders.Orders()));

  TScanInfoPars stored;
  // In send mode the file name comes from the stored order instead of the reference field, so a
  // name read from disk must pass the same check.
  stored.FileName = "../escaped";
  stored.SaveToFile(ScanInfoFileName());
  TScanStartForm send;
  send.SetSendMode();
  messages.Clear();
  EXPECT_FALSE(send.StoreScanInfo());
  EXPECT_NE(messages.LastText().find("cannot be used in a file name"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folders.data + "escaped.xml"));
}

TEST_F(OrderDialogsTest, SendModeConfirmsTheStoredOrder) {
  TScanInfoPars stored;
  stored.Name = "Patient";
  stored.Reference = "R7";
  stored.Comments = "note";
  stored.AttachedDocument = "c:\\forms\\order.pdf";
  // The old file name, the old date and the status "Saved" all differ from what a newly entered
  // order would get (today's date and "Entered"), so any of them being made anew would show below.
  stored.FileName = "R7-2024-01-02";
  stored.DateTime = "2024-01-02 10.11.12";
  stored.ScanOrderStatus = "Saved";
  stored.HistoryIndex = 3;
  stored.SaveToFile(ScanInfoFileName());
  TScanStartForm form;
  form.SetSendMode();
  EXPECT_EQ(form.windowTitle(), "Send dialog");
  EXPECT_EQ(form.height(), 330);
  // isHidden() is used because the form is never shown: isVisible() would be false for its
  // children whatever their own setting.
  EXPECT_FALSE(form.BtnSend->isHidden());
  EXPECT_TRUE(form.TntChBoxImpressionLeft->isHidden());
  EXPECT_TRUE(form.LabelImpressions->isHidden());
  EXPECT_EQ(form.BtnCancel->y(), form.BtnSend->y());
  EXPECT_EQ(form.TntEditPatient->text(), "Patient");
  EXPECT_EQ(form.TntEditAttachOrderForm->text(), "c:\\forms\\order.pdf");
  // Only the edited field may change. The file name, date, status and history index must survive,
  // since the order is being confirmed and not entered again.
  form.TntEditPatient->setText("Corrected");
  ASSERT_TRUE(form.StoreScanInfo());
  const TScanInfoPars after = StoredOrder();
  EXPECT_EQ(after.Name, "Corrected");
  EXPECT_EQ(after.FileName, "R7-2024-01-02");
  EXPECT_EQ(after.DateTime, "2024-01-02 10.11.12");
  EXPECT_EQ(after.ScanOrderStatus, "Saved");
  EXPECT_EQ(after.HistoryIndex, 3);
}

// ---- The simple-save dialogs

TEST_F(OrderDialogsTest, SimpleSaveNumbersScansFromTheCounter) {
  // The number is padded with zeros to five digits but never cut: 7 becomes "00007", while the six
  // digits of 123456 stay as they are. A missing counter counts as 1.
  struct {
    int32_t Counter;  // 0: no value yet
    const char* Shown;
  } cases[] = {{0, "00001"}, {7, "00007"}, {123456, "123456"}};
  for (const auto& c : cases) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kOrderNumberKey, /*canCreate=*/true));
    if (c.Counter == 0)
      registry.DeleteValue(kOrderNumberValue);
    else
      registry.WriteInteger(kOrderNumberValue, c.Counter);
    // The counter is set before the form is built and prepared, as the number shown is taken from
    // it by the end of PrepareShow.
    TSimpleSaveForm form;
    form.SetSaveType(1);
    form.PrepareShow();
    EXPECT_EQ(form.EditLabOrderNumber->text().toStdString(), c.Shown);
    EXPECT_EQ(form.windowTitle(), "Varnholt Save");
  }
  // A first save: scan 1, counter 2.
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kOrderNumberKey, /*canCreate=*/true));
  // The last case above left 123456 in the counter, so it is removed to get back to the state
  // before any save.
  registry.DeleteValue(kOrderNumberValue);
  TSimpleSaveForm form;
  form.SetSaveType(2);
  form.PrepareShow();
  form.EditPatientName->setText("Smith");
  form.ComboBoxOperator->setEditText("Ann");
  ASSERT_TRUE(form.SaveClick());
  // The scan ID uses the plain number, "-1", whereas the file name below has the padded "00001".
  EXPECT_EQ(form.OrderInfo()->ScanID, std::string(kDefaultScannerType) + "-1");
  // The counter holds the next number to hand out: the save used 1 and left 2.
  EXPECT_EQ(registry.ReadInteger(kOrderNumberValue), 2);
  // The path is built from the day, the operator as a folder, then patient, order number and the
  // scan's number within the day. Save type 2 gives the ending .stl; type 3, in the next test,
  // gives .pts.
  EXPECT_EQ(form.ScanFileName(), "c:\\Quorin\\" + NowStamp().substr(0, 10) + "\\Ann\\Smith-00001_1.stl");
}

TEST_F(OrderDialogsTest, SimpleSaveRemembersEntriesAndNumbersTheScansOfADay) {
  const std::string day = NowStamp().substr(0, 10);
  // Each pass builds a new form, so whatever carries over from the first to the second, the
  // remembered entries and the scan number alike, must outlive the form.
  for (const std::string ending : {"_1", "_2"}) {
    TSimpleSaveFormEx form;
    form.SetSaveType(3);
    form.PrepareShow();
    EXPECT_EQ(form.windowTitle(), "Kelmar Save");
    form.EditPatientName->setText("Smith");
    // A typed number is taken as it stands: "42" goes into the file name without padding.
    form.EditLabOrderNumber->setText("42");
    form.ComboBoxOperator->setEditText("Ann");
    // The second time the lab name comes from the remembered entries.
    EXPECT_EQ(form.BtnSave->isEnabled(), ending == "_2");
    form.EditLabName->setText("North lab");
    EXPECT_TRUE(form.BtnSave->isEnabled());
    ASSERT_TRUE(form.SaveClick());
    EXPECT_EQ(form.ScanFileName(), "c:\\Kelmar\\" + day + "\\Ann\\Smith-42" + ending + ".pts");
    // The scan itself is written by the save; then the order information.
    form.SaveOrderInfo();
  }
  // The form reports paths on drive c:, but the test finds the file under its data folder, with
  // forward slashes.
  const std::string info = ReadAll(folders.data + "Kelmar/" + day + "/Ann/Smith-42_2.xml");
  EXPECT_NE(info.find("<KelmarOrderInfo version=\"1.0\">"), std::string::npos);
  EXPECT_NE(info.find("North lab"), std::string::npos);

  // The operator typed is offered and chosen next time, with the entries.
  TSimpleSaveFormEx next;
  // The entries are filled in by the constructor, before SetSaveType or PrepareShow. Ann saved
  // twice, yet is listed once.
  ASSERT_EQ(next.ComboBoxOperator->count(), 1);
  EXPECT_EQ(next.ComboBoxOperator->currentText(), "Ann");
  EXPECT_EQ(next.EditPatientName->text(), "Smith");
  EXPECT_EQ(next.EditLabName->text(), "North lab");
  next.SetSaveType(3);
  // The other fields keep their remembered values, so changing the operator is enough for a
  // complete entry.
  next.ComboBoxOperator->setEditText("Bob");
  ASSERT_TRUE(next.SaveClick());
  TSimpleSaveOrderPars pars;
  pars.LoadFromFile(SimpleSaveParsFileName());
  // The new operator is added beside Ann, giving two, and becomes the current one.
  EXPECT_EQ(pars.OperatorCount(), 2);
  EXPECT_EQ(pars.Operator, "Bob");
}

TEST_F(OrderDialogsTest, SimpleSaveRefusesUnsafeEntriesAndUnknownTypes) {
  TSimpleSaveForm form;
  form.SetSaveType(1);
  // Patient and number are valid here, so the refusal can only come from the operator. That entry
  // becomes a folder in the scan's path, where "../" would climb out.
  form.EditPatientName->setText("Smith");
  form.EditLabOrderNumber->setText("1");
  form.ComboBoxOperator->setEditText("../../etc");
  EXPECT_FALSE(form.SaveClick());
  EXPECT_NE(messages.LastText().find("The operator \"../../etc\" cannot be used"), std::string::npos);
  // A refused save leaves no scan name, and the entries are not remembered either.
  EXPECT_EQ(form.ScanFileName(), "");
  EXPECT_FALSE(FileExists(SimpleSaveParsFileName()));

  // Type 0 is refused by both dialogs with one text, and a type belonging to the other dialog with
  // another: 3 for the simple dialog, 1 for the Ex one.
  struct {
    bool Ex;
    int32_t Type;
    const char* Error;
  } types[] = {{false, 0, "Windows save type not supported"},
               {false, 3, "Unknow windows save type"},
               {true, 1, "Unknow windows save type"},
               {true, 0, "Windows save type not supported"}};
  for (const auto& t : types) {
    std::unique_ptr<TSimpleSaveFormBase> dialog;
    if (t.Ex)
      dialog = std::make_unique<TSimpleSaveFormEx>();
    else
      dialog = std::make_unique<TSimpleSaveForm>();
    // Matches none of the expected texts, so a call that does not throw fails the comparison
    // below.
    std::string error = "(none)";
    try {
      dialog->SetSaveType(t.Type);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, t.Error) << t.Ex << " " << t.Type;
    // After the exception the dialog holds no order information, so the pointer is null.
    EXPECT_EQ(dialog->OrderInfo(), nullptr);
  }
}

// ---- The scan log

TEST_F(OrderDialogsTest, ScanLogListsSavedSentAndAnsweredOrdersNewestFirst) {
  // A and C share their date and time, which leaves the name to decide between them. The
  // lower-case "alpha", "r1" and "transferred" show that case matters neither for sorting nor for
  // the status. D and E have statuses that are not listed.
  WriteOrder("A", "2024-01-02 10.00.00", "Bravo", "R2", "Saved");
  WriteOrder("B", "2024-01-03 09.00.00", "Alpha", "r1", "transferred");
  WriteOrder("C", "2024-01-02 10.00.00", "alpha", "R3", "Downloaded");
  WriteOrder("D", "2024-01-04 10.00.00", "Entered one", "R4", "Entered");
  WriteOrder("E", "2024-01-05 10.00.00", "Empty one", "R5", "Empty");
  // A file cut off in its first tag must neither stop the listing nor add a row.
  WriteFile(folders.Orders() + "broken.xml", "<TScanInfoPars");
  TScanLogInfoForm form;
  QTableWidget& grid = *form.stringGridScanLog;
  // Joins a column's texts from top to bottom, so one comparison checks both the order and the
  // number of rows.
  auto column = [&](int c) {
    std::string text;
    for (int r = 0; r < grid.rowCount(); ++r) text += grid.item(r, c)->text().toStdString() + ";";
    return text;
  };
  // Equal dates go by name, in the date's direction.
  EXPECT_EQ(column(1), "Alpha;Bravo;alpha;");
  EXPECT_EQ(column(4), "transferred;Saved;Downloaded;");
  // SortBy starts the reference ascending, and the click after it flips that. Compared by
  // character code, "r1" would come after "R3".
  form.SortBy(2);
  EXPECT_EQ(column(2), "r1;R2;R3;");
  form.HeaderClicked(2);
  EXPECT_EQ(column(2), "R3;R2;r1;");
  // Twice on the date header: newest first again.
  form.HeaderClicked(0);
  EXPECT_EQ(column(1), "alpha;Bravo;Alpha;");
  EXPECT_EQ(form.ComboSortItem->currentIndex(), 0);
  form.HeaderClicked(0);
  EXPECT_EQ(column(1), "Alpha;Bravo;alpha;");
  // A real click on the name header: the name's direction flips.
  QHeaderView& header = *grid.horizontalHeader();
  // The header's viewport receives the mouse events. Eight pixels in from the section's left edge
  // keeps the click off the border, where a header may start resizing.
  ClickMouse(header.viewport(), QPoint(header.sectionViewportPosition(1) + 8, header.height() / 2));
  // "Alpha" and "alpha" are equal names, so the date decides in the same descending direction: 3
  // January comes before 2 January.
  EXPECT_EQ(column(1), "Bravo;Alpha;alpha;");
  EXPECT_EQ(form.ComboSortItem->currentIndex(), 1);
  // The right button selects the row under it and opens the order menu.
  ClickMouse(grid.viewport(), QPoint(20, grid.rowViewportPosition(2) + 5), Qt::RightButton);
  EXPECT_EQ(grid.currentRow(), 2);
  EXPECT_TRUE(form.PopupMenuOrder->isVisible());
  // An open popup menu keeps taking the mouse and keyboard input, so it is closed before going on.
  form.PopupMenuOrder->close();
  // The grid fits its texts: every column at least 82 + 6 wide.
  for (int c = 0; c < 6; ++c) EXPECT_GE(grid.columnWidth(c), 88) << c;
  // The form is sized from its grid with fixed allowances, 170 in height and 24 in width.
  EXPECT_EQ(form.height(), grid.height() + 170);
  EXPECT_EQ(form.width(), grid.width() + 24);
}

TEST_F(OrderDialogsTest, EmptyScanLogKeepsTheGridAtItsMinimum) {
  // No order was written, so the order folder does not exist when the form looks for its files.
  TScanLogInfoForm form;
  EXPECT_EQ(form.stringGridScanLog->rowCount(), 0);
  EXPECT_EQ(form.stringGridScanLog->height(), 92);
  EXPECT_GE(form.stringGridScanLog->width(), 360);
}

TEST_F(OrderDialogsTest, OpeningAnOrderNeedsItsScansAndMakesItCurrent) {
  // An order for the right ear alone needs one scan file. As the only row, it is opened without
  // being selected first.
  WriteOrder("R7-2024-01-02", "2024-01-02 10.00.00", "Patient", "R7", "Saved", "Right");
  TScanLogInfoForm form;
  form.OpenOrder();
  EXPECT_EQ(messages.LastText(), "Data files not found for order.");
  // The order becomes the current one even though its scans were not found; only the dialog's
  // acceptance depends on them.
  EXPECT_EQ(StoredOrder().FileName, "R7-2024-01-02");
  EXPECT_NE(form.result(), QDialog::Accepted);

  // The scan's name is the order's file name, the ear and .hps. The same form finds it on the
  // second try, so files are looked up at each opening.
  WriteFile(folders.Orders() + "R7-2024-01-02-Right.hps", "scan");
  form.OpenOrder();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // Index 1 is the right ear. The left one, index 0, stays empty because the order does not
  // include it.
  EXPECT_EQ(form.GetScanFileName(0), "");
  EXPECT_EQ(form.GetScanFileName(1), "c:\\Quorin\\R7-2024-01-02-Right.hps");
  ASSERT_NE(form.GetSelectedOrder(), nullptr);

  TScanLogInfoForm browse;
  // This callback supplies the file in place of a file dialog, which would wait for a person.
  browse.ChooseScanFile = [] { return std::string("/scans/other.stl"); };
  browse.Browse();
  EXPECT_EQ(browse.result(), QDialog::Accepted);
  EXPECT_EQ(browse.GetScanFileName(0), "/scans/other.stl");
  // A browsed file belongs to no order, so a caller must expect null here even after acceptance.
  EXPECT_EQ(browse.GetSelectedOrder(), nullptr);

  // A stored name that leaves the order folder opens nothing.
  WriteOrder("ok-name", "2024-01-03 10.00.00", "Other", "R8", "Saved");
  TScanInfoPars tampered;
  tampered.LoadFromFile(folders.Orders() + "ok-name.xml");
  tampered.FileName = "../../outside";
  // Saved under an explicit path, because SaveToOrderFolder would build the path from the changed
  // name. Its date of 3 January makes it the newest order and so the first row, the one opened
  // below.
  tampered.SaveToFile(folders.Orders() + "ok-name.xml");
  TScanLogInfoForm unsafe;
  messages.Clear();
  unsafe.OpenOrder();
  EXPECT_NE(messages.LastText().find("cannot be used in a file name"), std::string::npos) << messages.LastText();
  EXPECT_EQ(unsafe.GetScanFileName(0), "");
}

// ---- Their look

QImage TestHeader() {
  // One solid colour, so a pixel check need not know which part of the picture it hits.
  QImage picture(200, 40, QImage::Format_RGB32);
  picture.fill(QColor(20, 60, 140));
  return picture;
}

TEST_F(OrderDialogsTest, DialogsTakeTheSkinStyleAndShowForAPerson) {
  const std::string header = folders.dir.File("header.png");
  ASSERT_TRUE(TestHeader().save(QString::fromStdString(header)));
  const TColor formColour = RGBColor(230, 240, 250);
  const TColor labelColour = RGBColor(140, 20, 20);

  WriteOrder("R7-2024-01-02", "2024-01-02 10.11.12", "Patient One", "R7", "Saved");
  WriteOrder("R8-2024-01-03", "2024-01-03 09.10.11", "Patient Two", "R8", "Downloaded", "Left");
  TScanInfoPars current;
  current.Name = "Patient One";
  current.Reference = "R7";
  current.FileName = "R7-2024-01-02";
  current.Action = "Both";
  // The dialogs built below read this current order, and the send dialog shows it.
  current.SaveToFile(ScanInfoFileName());

  TScanStartForm start;
  start.ApplyLook(header, labelColour, /*boldButtons=*/true, formColour);
  start.TntEditPatient->setText("Patient One");
  start.TntEditRefNumber->setText("R7");
  const QImage startPicture = start.grab().toImage();
  // A point near the top left lies in the header picture, and one near the bottom right lies clear
  // of the controls and shows the form's own colour.
  EXPECT_EQ(startPicture.pixelColor(5, 5), QColor(20, 60, 140));
  EXPECT_EQ(startPicture.pixelColor(start.width() - 4, start.height() - 4), QColor(230, 240, 250));
  EXPECT_TRUE(start.BtnBegin->font().bold());
  EXPECT_EQ(start.LabelName->palette().color(QPalette::WindowText), QColor(140, 20, 20));
  SaveScreenshot(start, "scan-start");
  TScanStartForm send;
  send.ApplyLook(header, labelColour, /*boldButtons=*/false, formColour);
  send.SetSendMode();
  SaveScreenshot(send, "scan-start-send");

  // The simple-save dialog gets no ApplyLook call. It finds its header picture under the program
  // folder, so the file must be there before the dialog is prepared.
  ASSERT_TRUE(std::filesystem::create_directories(folders.program + "Skins/Pelvara skin/Form images"));
  ASSERT_TRUE(TestHeader().save(
      QString::fromStdString(folders.program + "Skins/Pelvara skin/Form images/SimpleSaveImage1.jpg")));
  TSimpleSaveForm simple;
  simple.SetSaveType(1);
  simple.PrepareShow();
  simple.EditPatientName->setText("Smith");
  // Fits the dialog to its contents before the header's position is read from its geometry.
  simple.adjustSize();
  EXPECT_EQ(simple.grab().toImage().pixelColor(simple.ImageHeader->geometry().center()).blue(), 140);
  SaveScreenshot(simple, "simple-save");
  TSimpleSaveFormEx simpleEx;
  simpleEx.SetSaveType(3);
  simpleEx.PrepareShow();
  simpleEx.adjustSize();
  SaveScreenshot(simpleEx, "simple-save-ex");

  TScanLogInfoForm log;
  log.ApplyLook(header, labelColour, /*boldButtons=*/false, formColour);
  const QImage logPicture = log.grab().toImage();
  EXPECT_EQ(logPicture.pixelColor(5, 5), QColor(20, 60, 140));
  SaveScreenshot(log, "scan-log");
}

}  // namespace
