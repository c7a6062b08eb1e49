// The report node: its controls, when OK and Preview write the report, what
// Skip deletes, the list's keyboard moves and the view put back after
// browsing captures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureMenu.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/PFeatureFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qeRichTextRTF.h"
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "inspection/qt/qeReportComponentA.h"
#include "inspection/qt/qeReportTextFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/ShellOpen.h"
#include "platform/Streams.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/ibCamera.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Document whose messages are recorded for the tests to inspect. Messages is declared before
// scoped_, so the sink exists before it is installed and outlives the object that installed it,
// members being destroyed in reverse order.
class TReportDocument : public TAssyForm {
 public:
  TReportDocument() { InitFeatureTree(); }
  TRecordingMessageSink Messages;

 private:
  TScopedMessageSink scoped_{Messages};
};

// Gives each test a document holding one report node that has been shown once. Settings and the
// shell opener are global, so both are saved in SetUp and put back in TearDown; otherwise one
// test's changes would reach the next.
class GenerateReportForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget, and inserting the feature below
    // creates the form.
    QtTestApp();
    savedSettings = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoLoad = false;
    doc = std::make_unique<TReportDocument>();
    // The view is attached before the node is inserted; captures added later take their camera
    // from it.
    doc->SetView(&view);
    form = dynamic_cast<TPGenerateReportFeatureForm*>(doc->InsertGenerateReportFeature(nullptr));
    ASSERT_NE(form, nullptr);
    form->FormShow();
    // Records what would be opened and reports success, so a preview starts no outside program.
    previousOpener = SetShellOpener([this](const std::string& target) {
      opened.push_back(target);
      return true;
    });
  }
  void TearDown() override {
    // The installed lambda holds this fixture, so it is taken out before anything else goes.
    SetShellOpener(previousOpener);
    // The document points at view, a member of the fixture, and is therefore destroyed while view
    // still exists. The settings follow, once nothing of the document is left to use them.
    doc.reset();
    GlobalMordanaProperty() = savedSettings;
  }
  // Chooses the kind by its visible text and calls the handler directly. While the box is not
  // editable, a text that matches no entry leaves the former choice standing, so entry must be
  // spelt exactly as in the list.
  void Add(const char* entry) {
    form->ComboBoxReportItemType->setCurrentText(QString::fromLatin1(entry));
    form->BtnAddReportItemClick();
  }
  // sendEvent delivers at once, so the event can live on the stack and its effect can be checked
  // as soon as this returns.
  void Key(int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(form->ListBoxReportItems, &press);
  }
  // Snapshot of the item kinds in report order, which lets one comparison check both content and
  // sequence.
  std::vector<int> Kinds() const {
    std::vector<int> out;
    for (int32_t i = 0; i < form->Report().GetCount(); ++i) out.push_back(form->Report().GetItem(i)->Kind);
    return out;
  }

  TGlobalMordanaProperty savedSettings;
  TwyOpenGLWindowComponentA view;
  std::unique_ptr<TReportDocument> doc;
  TPGenerateReportFeatureForm* form = nullptr;
  TShellOpener previousOpener;
  std::vector<std::string> opened;
  TTempDir dir;
};

TEST_F(GenerateReportForm, ControlsAndAddingByTheComboText) {
  EXPECT_EQ(form->windowTitle(), "Generate Report");
  EXPECT_TRUE(form->chboxShowScreenCapturePreview->isChecked());
  EXPECT_FALSE(form->chboxSkip->isChecked());
  ASSERT_EQ(form->ComboBoxReportItemType->count(), 4);
  EXPECT_EQ(form->ComboBoxReportItemType->currentText(), "Screen capture (3D)");
  EXPECT_EQ(form->PBSpinEditScaleScreenCapture3D->GetValue(), 48);
  EXPECT_EQ(form->PBSpinEditScaleScreenCapture2D->GetValue(), 48);
  EXPECT_EQ(form->Image1->size(), QSize(191, 111));
  // The preview bitmap is as wide as the image control that shows it.
  EXPECT_EQ(form->Report().PreviewBitmapWidth, 191);
  EXPECT_EQ(form->Report().ScreenCapture3DWidth, 1024);
  EXPECT_FALSE(form->BtnDelete->isEnabled());

  // Scale and caption are set before adding, because a new capture takes them from these controls.
  form->PBSpinEditScaleScreenCapture3D->SetValue(30);
  form->EditScreenCaptureCaption3D->setText(QStringLiteral("front"));
  Add("Screen capture (3D)");
  Add("Text");
  Add("Difference map");
  EXPECT_EQ(Kinds(), (std::vector<int>{rk3DCapture, rkText, rkDifference}));
  EXPECT_EQ(form->Report().GetItem(0)->Scale, 30);
  EXPECT_EQ(form->Report().GetItem(0)->Text, "front");
  EXPECT_NE(form->Report().GetItem(1)->RichText, nullptr);
  EXPECT_EQ(form->ListBoxReportItems->currentRow(), 2) << "the new item is selected";
  EXPECT_TRUE(form->BtnDelete->isEnabled());
  // The difference map added last is selected, and it has no text to edit.
  EXPECT_FALSE(form->BtnEditText->isEnabled());
  // An entry typed that is no kind adds nothing.
  form->ComboBoxReportItemType->setEditable(true);
  // Works just because the box has been made editable; a fixed list would ignore the text and keep
  // its current entry.
  form->ComboBoxReportItemType->setEditText(QStringLiteral("Chart"));
  form->BtnAddReportItemClick();
  EXPECT_EQ(form->Report().GetCount(), 3);

  // Change copies scale and caption into the selected capture.
  form->ListBoxReportItems->setCurrentRow(0);
  form->PBSpinEditScaleScreenCapture3D->SetValue(60);
  form->BtnApplyChangesToReportItemClick();
  EXPECT_EQ(form->Report().GetItem(0)->Scale, 60);
  // Row 0 is still selected, so the 3D capture goes and the other two keep their order.
  form->BtnDeleteClick();
  EXPECT_EQ(Kinds(), (std::vector<int>{rkText, rkDifference}));
  form->BtnClearClick();
  EXPECT_EQ(form->Report().GetCount(), 0);
  EXPECT_FALSE(form->BtnClear->isEnabled());
}

TEST_F(GenerateReportForm, OKWritesOnlyWhatChangedAndAFailedSaveStaysToBeWritten) {
  Add("Difference map");
  // Without an output path OK writes nothing but counts as done.
  form->BtnOKClick();
  // ReportUpToDate is what OK consults: set here although no file was made, cleared when the path
  // changes, set again by a successful write.
  EXPECT_TRUE(form->ReportUpToDate);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

  const std::string output = dir.File("out.docx");
  form->EditOutputDocumentPath->setText(QString::fromStdString(output));
  EXPECT_FALSE(form->ReportUpToDate) << "a changed path is a change";
  form->BtnOKClick();
  ASSERT_TRUE(std::filesystem::exists(output));
  EXPECT_TRUE(form->ReportUpToDate);
  // Removing the file makes a second write visible: it would put the file back.
  std::filesystem::remove(output);
  form->BtnOKClick();
  EXPECT_FALSE(std::filesystem::exists(output)) << "OK twice without changes writes once";

  // A save that fails says why and leaves the report to be written.
  form->EditOutputDocumentPath->setText(QString::fromStdString(dir.File("missing/folder/out.docx")));
  // Emptied first, so that a message found below must come from the failed save.
  doc->Messages.Clear();
  form->BtnOKClick();
  EXPECT_FALSE(form->ReportUpToDate);
  EXPECT_FALSE(doc->Messages.Requests().empty());
}

TEST_F(GenerateReportForm, PreviewWithoutAnOutputPathOpensATemporaryDocument) {
  Add("Difference map");
  form->BtnPreviewReportClick();
  // opened is filled by the opener installed in SetUp, so one entry means one document was handed
  // over, and it must really exist on disk.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(std::filesystem::path(opened[0]).extension(), ".docx");
  EXPECT_TRUE(std::filesystem::exists(opened[0]));
}

TEST_F(GenerateReportForm, SkipDeletesTheOutputButNeverTheTemplate) {
  const std::string output = dir.File("out.docx"), templ = dir.File("template.docx");
  // Each temporary stream closes at the end of its statement, so both files are complete on disk
  // before OK runs.
  std::ofstream(output) << "old report";
  std::ofstream(templ) << "template";
  form->chboxSkip->setChecked(true);
  form->EditTemplateDocumentPath->setText(QString::fromStdString(templ));
  form->EditOutputDocumentPath->setText(QString::fromStdString(output));
  form->BtnOKClick();
  EXPECT_FALSE(std::filesystem::exists(output));
  form->BtnOKClick();  // a missing output is no error
  // Covers both presses of OK, the one that deleted the file and the one that found nothing to
  // delete.
  EXPECT_TRUE(doc->Messages.Requests().empty());
  // Output and template now name the same file, and Skip must leave it alone.
  form->EditOutputDocumentPath->setText(QString::fromStdString(templ));
  form->BtnOKClick();
  EXPECT_TRUE(std::filesystem::exists(templ));
}

TEST_F(GenerateReportForm, ModifiedArrowKeysMoveTheItemButNotPastTheEnds) {
  Add("Text");
  Add("Difference map");
  Add("Screen capture (3D)");
  // Text, difference map, 3D capture. Each move below is judged against this order.
  const std::vector<int> start = Kinds();
  form->ListBoxReportItems->setCurrentRow(0);
  // Alt and Ctrl both count as the modifier: Alt is tried here at the top end, Ctrl at the bottom
  // end and for the real move.
  Key(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Kinds(), start);
  EXPECT_EQ(form->ListBoxReportItems->currentRow(), 0);
  form->ListBoxReportItems->setCurrentRow(2);
  Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Kinds(), start);
  EXPECT_EQ(form->ListBoxReportItems->currentRow(), 2);
  form->ListBoxReportItems->setCurrentRow(0);
  Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Kinds(), (std::vector<int>{rkDifference, rkText, rk3DCapture}));
  EXPECT_EQ(form->ListBoxReportItems->currentRow(), 1) << "the selection follows the moved item";
  // Undoes the move through the button's handler, which also takes the selection back to row 0.
  form->btnUpClick(true);
  EXPECT_EQ(Kinds(), start);
  EXPECT_EQ(form->ListBoxReportItems->currentRow(), 0);
  // A plain Delete removes the selected item, so two of the three remain.
  Key(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(form->Report().GetCount(), 2);
}

TEST_F(GenerateReportForm, BrowsingCapturesWithoutPreviewsIsUndoneByOKAndCancel) {
  // The capture is taken at X = 5 and the view then moved to 1, so 5 always means the capture's
  // view and 1 the user's.
  view.Camera->Eye.X = 5;
  Add("Screen capture (3D)");
  view.Camera->Eye.X = 1;
  // Shown again after the camera moved, so that the view to return to has X = 1 and not the one
  // present in SetUp.
  form->FormShow();
  form->chboxShowScreenCapturePreview->setChecked(false);
  form->ListBoxReportItems->setCurrentRow(0);
  // Selecting a row in code is no click, so the click handler that applies the capture's view is
  // called explicitly.
  form->ListBoxReportItemsClick();
  EXPECT_FLOAT_EQ(view.Camera->Eye.X, 5) << "the capture's view is shown";
  form->BtnCancelClick();
  EXPECT_FLOAT_EQ(view.Camera->Eye.X, 1);
  // A second round, since OK has to put the view back just as Cancel does.
  form->FormShow();
  form->ListBoxReportItemsClick();
  EXPECT_FLOAT_EQ(view.Camera->Eye.X, 5);
  form->BtnOKClick();
  EXPECT_FLOAT_EQ(view.Camera->Eye.X, 1);
}

// Returns the first report node in tree order, or null when the document has none, which readCount
// below turns into -1.
TPGenerateReportFeatureForm* ReportIn(TAssyForm& document) {
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<TPGenerateReportFeatureForm*>(document.FeatureTree.GetItem(i)->GetData())) return f;
  return nullptr;
}

// Copies four bytes in the machine's own byte order; memcpy is used because the offset need not be
// aligned. The caller must ensure that at + 4 lies within the data.
int32_t I32At(const std::vector<uint8_t>& bytes, size_t at) {
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The start of the capture item whose caption is Caption (its length byte
// sits 94 bytes into the item).
size_t CaptureAt(const std::vector<uint8_t>& file, const std::string& caption) {
  // Captions are stored behind a length byte, so "bare" is searched as the byte 4 followed by its
  // letters. The first match wins, so a test's captions must not occur earlier in the file in that
  // form.
  const std::string key = std::string(1, static_cast<char>(caption.size())) + caption;
  const auto it = std::search(file.begin(), file.end(), key.begin(), key.end());
  EXPECT_NE(it, file.end());
  return static_cast<size_t>(it - file.begin()) - 94;
}

// Fills a report with six items, writes and reads it, and compares items and bytes. The same bytes
// are then patched into older and damaged forms to see how many items the reader still returns.
TEST_F(GenerateReportForm, ItsRecordKeepsTheItemsAndGoesBackByteForByte) {
  TqeReportComponentA& r = form->Report();
  const std::vector<uint8_t> rtf{'{', '\\', 'r', 't', 'f', '1', ' ', 'A', '}'};
  r.AddRichTextItem(std::make_unique<TMemoryStream>(rtf));
  // There is no adder for page breaks in use here, so a text item is turned into one.
  r.AddTextItem("", 0)->Kind = rkPageBreak;
  r.AddRichTextItem(std::make_unique<TMemoryStream>(std::vector<uint8_t>{'x'}));
  r.AddDifferenceItem();
  // Set before the capture is added, because the item takes the camera as it is then; Z = 3 is
  // looked for after reading.
  view.Camera->Eye = {1, 2, 3};
  TReportItemPointer* bare = r.Add3DCaptureItem();
  bare->Text = "bare";
  bare->Scale = 33;
  // Without a tree state the item has its shortest form, which makes the fixed offsets below
  // checkable.
  bare->TreeState.reset();
  TReportItemPointer* kept = r.Add2DCaptureItem();
  kept->Text = "kept";
  kept->TreeState = std::make_unique<TTreeState>();
  // One state of a derived type and one of the plain type, to show that reading restores the type
  // as well as the fields.
  auto slice = std::make_unique<TP2DSliceFeatureFormState>();
  slice->AssyFeature = afP2DSlice;
  slice->Name = "Slice";
  auto plain = std::make_unique<TFeatureFormState>();
  plain->AssyFeature = afPOrigin;
  plain->Name = "Origin";
  plain->FeatureVisible = true;
  kept->TreeState->States.push_back(std::move(slice));
  kept->TreeState->States.push_back(std::move(plain));
  kept->TreeState->Text = "Slice";
  // The items were changed directly and not through the form, so the list is brought up to date by
  // hand.
  r.RefreshItemsList();
  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());

  const size_t at = CaptureAt(file, "bare");
  // Offsets count from the item's start: its whole length of 362 comes first, the scale of 33 is
  // at 350, and at 354 stands -1 for this item without a tree state.
  EXPECT_EQ(I32At(file, at), 362);
  EXPECT_EQ(I32At(file, at + 354), -1);
  EXPECT_EQ(I32At(file, at + 350), 33);

  TReportDocument again;
  ReadTreeFileBytes(again, file, GlobalMordanaProperty(), "test");
  TPGenerateReportFeatureForm* read = ReportIn(again);
  ASSERT_NE(read, nullptr);
  const TqeReportComponentA& back = read->Report();
  // Six items were added and five return, so those after the page break move down by one: the bare
  // capture is at index 3 and the kept one at 4.
  ASSERT_EQ(back.GetCount(), 5) << "the page break is not stored";
  EXPECT_EQ(back.GetItem(0)->RichText->Bytes(), rtf);
  EXPECT_EQ(back.GetItem(1)->Kind, rkText);
  EXPECT_EQ(back.GetItem(2)->Kind, rkDifference);
  const TReportItemPointer& b = *back.GetItem(3);
  EXPECT_EQ(b.Kind, rk3DCapture);
  EXPECT_EQ(b.Text, "bare");
  EXPECT_EQ(b.Scale, 33);
  EXPECT_FLOAT_EQ(b.Camera->Eye.Z, 3);
  EXPECT_EQ(b.TreeState, nullptr);
  const TReportItemPointer& k = *back.GetItem(4);
  ASSERT_NE(k.TreeState, nullptr);
  ASSERT_EQ(k.TreeState->States.size(), 2u);
  EXPECT_NE(dynamic_cast<const TP2DSliceFeatureFormState*>(k.TreeState->States[0].get()), nullptr);
  EXPECT_EQ(k.TreeState->States[0]->Name, "Slice");
  EXPECT_EQ(k.TreeState->States[1]->Name, "Origin");
  EXPECT_TRUE(k.TreeState->States[1]->FeatureVisible);
  EXPECT_EQ(k.TreeState->Text, "Slice");
  const std::vector<uint8_t> rewritten = BuildTreeFile(again, GlobalMordanaProperty());
  // The form of mismatch with four iterators stops at the shorter range, so the files are equal
  // just when both ends are reached; otherwise the position of the first difference is printed.
  const auto diff = std::mismatch(rewritten.begin(), rewritten.end(), file.begin(), file.end());
  EXPECT_TRUE(diff.first == rewritten.end() && diff.second == file.end())
      << "first difference at " << (diff.first - rewritten.begin()) << " of " << file.size() << ", capture at " << at;

  // Older versions: version 2 knows no difference items, version 1 keeps its
  // count at H + 272 and its items from byte 1280 of the record.
  const size_t end = CaptureAt(file, "kept") + static_cast<size_t>(I32At(file, CaptureAt(file, "kept")));
  // Searches for the start of the report's record by its header: bytes 1 and 0, a length at offset
  // 2 and the byte 11 at offset 8. The length must reach exactly to end, where the last capture
  // stops, which keeps a chance match of the other bytes from being taken.
  size_t record = 0;
  while (record < at && !(file[record] == 1 && file[record + 1] == 0 && file[record + 8] == 11 &&
                          I32At(file, record + 2) == static_cast<int32_t>(end - record)))
    ++record;
  // Stops the test if no header was found, since every patch below is placed relative to record.
  ASSERT_LT(record, at);
  // Reads into a fresh document each time. -1 means that no report node was read, which keeps that
  // case apart from a report with 0 items.
  const auto readCount = [&](const std::vector<uint8_t>& bytes) {
    TReportDocument older;
    ReadTreeFileBytes(older, bytes, GlobalMordanaProperty(), "test");
    TPGenerateReportFeatureForm* f = ReportIn(older);
    return f ? f->Report().GetCount() : -1;
  };
  std::vector<uint8_t> v2 = file;
  // The byte at offset 10 of the record holds its version. With the rest unchanged, the difference
  // item is dropped and four of five remain.
  v2[record + 10] = 2;
  EXPECT_EQ(readCount(v2), 4);
  const std::vector<uint8_t> firstItem{5, 0, 0, 0, 19, 0, 0, 0, 9, 0};
  // The pattern begins with the count of 5 as a four-byte number; adding 4 steps over it to the
  // first item, because version 1 keeps its count elsewhere.
  const size_t items =
      static_cast<size_t>(std::search(file.begin() + record, file.begin() + end, firstItem.begin(), firstItem.end()) -
                          file.begin()) +
      4;
  ASSERT_LT(items, end);
  // Builds the version 1 record from the current one: everything up to 288 bytes into the record
  // is kept, zeros fill up to byte 1280, the count goes to 288 + 272, and the unchanged items
  // follow.
  std::vector<uint8_t> v1(file.begin(), file.begin() + record + 288);
  v1.resize(record + 1280, 0);
  v1[record + 288 + 272] = 5;
  v1.insert(v1.end(), file.begin() + items, file.begin() + end);
  // The record has a new size, so its length field must be rewritten before the rest of the file
  // is appended; it is measured here, while v1 still ends with the record.
  const int32_t length = static_cast<int32_t>(v1.size() - record);
  std::memcpy(v1.data() + record + 2, &length, 4);
  v1[record + 10] = 1;
  v1.insert(v1.end(), file.begin() + end, file.end());
  // Five items are declared, but the difference item is dropped here as in version 2.
  EXPECT_EQ(readCount(v1), 4);

  // An item of size 3 ends the read with a message; the items before it stay.
  std::vector<uint8_t> damaged = file;
  const int32_t three = 3;
  // Overwrites the length of the bare capture, 362, with 3. It is the fourth stored item, so the
  // three before it are expected back.
  std::memcpy(damaged.data() + at, &three, 4);
  TReportDocument third;
  ReadTreeFileBytes(third, damaged, GlobalMordanaProperty(), "test");
  ASSERT_NE(ReportIn(third), nullptr);
  EXPECT_EQ(ReportIn(third)->Report().GetCount(), 3);
  EXPECT_FALSE(third.Messages.Requests().empty());
}

TEST_F(GenerateReportForm, TheTextEditorKeepsEditsOnOKOnlyAndStoresRTF) {
  Add("Text");
  TReportItemPointer* item = form->Report().GetItem(0);
  // Queues the user's part before the editor opens: the zero timer fires from the event loop that
  // runs while BtnEditTextClick waits. ok and typed are captured by value because the lambda runs
  // after answer has returned.
  const auto answer = [this](bool ok, const std::string& typed) {
    QTimer::singleShot(0, form, [this, ok, typed] {
      TReportTextForm& editor = *form->TextForm;
      editor.RichEdit->setPlainText(QString::fromStdString(typed));
      editor.btnCenterJustify->setChecked(true);
      // The left handler is called while the centre button is checked, and centred text is
      // expected below: the alignment follows the checked button, not the handler's name.
      editor.btnLeftJustifyClick();
      // Saves a picture of the editor if the variable names a file; unset, it changes nothing.
      if (const char* keep = std::getenv("REPORT_TEXT_SHOT")) editor.grab().save(QString::fromLatin1(keep));
      (ok ? editor.BtnOK : editor.BtnCancel)->click();
    });
  };
  answer(true, "Findings");
  ASSERT_TRUE(form->BtnEditTextClick());
  EXPECT_EQ(item->Text, "Findings");
  EXPECT_EQ(form->MemoDisplayText->toPlainText(), "Findings");
  // Kept to be read back as RTF and, after the cancelled edit, to prove that the stored bytes did
  // not change.
  const std::vector<uint8_t> stored = item->RichText->Bytes();
  TRichText text;
  std::string error;
  ASSERT_TRUE(ReadRichTextRTF(std::string(stored.begin(), stored.end()), text, error)) << error;
  ASSERT_FALSE(text.Paragraphs.empty());
  EXPECT_EQ(text.Paragraphs[0].Alignment, TRichTextAlignment::raCenter);
  // at(0) throws when the paragraph has no run, which fails the test cleanly where an index would
  // be undefined. Font and size were not set by the test, so these are the editor's defaults.
  EXPECT_EQ(text.Paragraphs[0].Runs.at(0).FontName, "Arial");
  EXPECT_EQ(text.Paragraphs[0].Runs.at(0).Size, 10);

  answer(false, "Thrown away");
  EXPECT_FALSE(form->BtnEditTextClick());
  EXPECT_EQ(item->Text, "Findings") << "Cancel leaves the item's text as it was";
  EXPECT_EQ(item->RichText->Bytes(), stored);

  // The first line becomes a bold heading of size 14 and the following line plain text of size 10.
  const TRichText titled = TReportTextForm::MakeTitledRichEdit({"Title", "line"});
  ASSERT_EQ(titled.Paragraphs.size(), 2u);
  EXPECT_TRUE(titled.Paragraphs[0].Runs[0].Bold);
  EXPECT_EQ(titled.Paragraphs[0].Runs[0].Size, 14);
  EXPECT_EQ(titled.Paragraphs[1].Runs[0].Size, 10);
  EXPECT_FALSE(titled.Paragraphs[1].Runs[0].Bold);
}

TEST_F(GenerateReportForm, ApplyingATreeStateJumpsTheViewAndClearsTheFlagAfter) {
  // The flag is static and shared by all views, so it is put back to false below before the next
  // check.
  TwyOpenGLWindowComponentA::SkipAnimations = true;
  TObjectTransform target;
  target.Translation = {4, 5, 6};
  // Timing shows that the call jumps: it has to return in under a second with the target already
  // reached.
  const auto begin = std::chrono::steady_clock::now();
  view.AnimateTransformTo(target, /*Aligned=*/true, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  EXPECT_FLOAT_EQ(view.ObjectTransform->Translation.Y, 5);
  TwyOpenGLWindowComponentA::SkipAnimations = false;

  // An empty state is enough here, as the check is just that ApplyTreeState leaves the flag
  // cleared when it returns.
  TTreeState state;
  form->ApplyTreeState(state);
  EXPECT_FALSE(TwyOpenGLWindowComponentA::SkipAnimations);
}

// A form with a 2-D view of its own: it marks the metafile it is given.
class TReportDrawing2DForm : public TPFeatureForm {
 public:
  TReportDrawing2DForm(TAssyForm* document, bool draws, int32_t mark)
      : TPFeatureForm(document), Draws(draws), Mark(mark) {}
  // Counts each request, even a refused one, so the test can see how far the walk went. The width
  // carries Mark and so tells which form drew; marks must stay below 256 to fit the single byte.
  bool Draw2D(TMetafile*& picture) override {
    ++Asked;
    if (!Draws) return false;
    picture->Width = Mark;
    picture->Bytes = {static_cast<uint8_t>(Mark)};
    return true;
  }
  bool Draws;
  int32_t Mark;
  int Asked = 0;
};

TEST_F(GenerateReportForm, The2DCaptureIsTheFirstShownFormThatDraws) {
  TFeatureTree& tree = doc->FeatureTree;
  // The tree reads silent, folder with inner beneath it, then outer. The walk meets a form that
  // refuses first, then one that can be hidden by folding, then one always in sight.
  TFeatureTreeItem* silent = tree.Add(nullptr, "silent");
  TFeatureTreeItem* folder = tree.Add(nullptr, "folder");
  TFeatureTreeItem* inner = tree.Add(folder, "inner");
  TFeatureTreeItem* outer = tree.Add(nullptr, "outer");
  std::vector<std::unique_ptr<TReportDrawing2DForm>> forms;
  // The forms are owned by the vector and merely referred to by the tree items. They land in call
  // order: index 0 is silent, 1 is inner, 2 is outer.
  const auto place = [&](TFeatureTreeItem* item, bool draws, int32_t mark) {
    forms.push_back(std::make_unique<TReportDrawing2DForm>(doc.get(), draws, mark));
    item->SetData(forms.back().get());
    return forms.back().get();
  };
  TReportDrawing2DForm* first = place(silent, false, 0);
  place(inner, true, 7);
  place(outer, true, 9);

  TReportItemPointer* item = form->Report().Add2DCaptureItem();
  TEnhancedMetafile metafile;
  folder->SetExpanded(false);
  ASSERT_TRUE(form->Report().ScreenCapture2DCallback(metafile, item));
  EXPECT_EQ(metafile.Width, 9) << "a form under a folded parent is passed over";
  // The silent form was asked and refused, and the walk went on from it.
  EXPECT_EQ(first->Asked, 1);
  folder->SetExpanded(true);
  ASSERT_TRUE(form->Report().ScreenCapture2DCallback(metafile, item));
  EXPECT_EQ(metafile.Width, 7);
  // The count of 1 is from the first walk; in the second, inner drew before outer was reached.
  EXPECT_EQ(forms[2]->Asked, 1) << "the walk ends at the first that draws";
  // Only 2-D captures are drawn; none that draws gives none.
  EXPECT_FALSE(form->Report().ScreenCapture2DCallback(metafile, form->Report().Add3DCaptureItem()));
  forms[1]->Draws = forms[2]->Draws = false;
  EXPECT_FALSE(form->Report().ScreenCapture2DCallback(metafile, item));
  // 10 pixels of the 400 mm by 1600 pixel reference device.
  EXPECT_EQ(TPGenerateReportFeatureForm::MetafileExtent(400, 1600), 250);
  // The failed call did not leave the earlier width of 7 in place: the metafile is now 10 wide.
  EXPECT_EQ(metafile.Width, 10);
  // The forms die with the vector at the end of this body, before TearDown destroys the document,
  // so the items must let go of them first.
  for (TFeatureTreeItem* i : {silent, inner, outer}) i->SetData(nullptr);
}

TEST_F(GenerateReportForm, PopupEntriesAddCapturesAndWritingMovesTheGaugeInTheFormsRange) {
  TFeatureMenu& menu = form->GetPopupMenu();
  ASSERT_NE(menu.Find("PopupMenuMR_Add3DScreenShot"), nullptr);
  ASSERT_NE(menu.Find("PopupMenuMR_Add2DScreenShot"), nullptr);
  EXPECT_EQ(menu.Find("PopupMenuMR_Add3DScreenShot")->Caption, "Add 3D screen shot");
  EXPECT_EQ(menu.Find("PopupMenuMR_Add2DScreenShot")->Caption, "Add 2D screen shot");
  // Shows that the popup entry takes its scale from the 2D control just as the Add button does for
  // a 3D capture.
  form->PBSpinEditScaleScreenCapture2D->SetValue(30);
  menu.Find("PopupMenuMR_Add2DScreenShot")->Click();
  menu.Find("PopupMenuMR_Add3DScreenShot")->Click();
  EXPECT_EQ(Kinds(), (std::vector<int>{rk2DCapture, rk3DCapture}));
  EXPECT_EQ(form->Report().GetItem(0)->Scale, 30);

  std::vector<int32_t> positions;
  TGauge* gauge = doc->GetGauge();
  // Notes the gauge position at each change. The callback refers to locals of this test, so it is
  // removed again right after the write.
  doc->SetGaugeChanged([&] { positions.push_back(gauge->GetProgress()); });
  // The form is given the part from 20 to 60 of the gauge: the lowest position seen must be 20 and
  // the last one 60.
  form->SetProgressMin(20);
  form->SetProgressMax(60);
  form->EditOutputDocumentPath->setText(QString::fromStdString(dir.File("gauge.docx")));
  form->BtnOKClick();
  doc->SetGaugeChanged(nullptr);
  // Must be fatal, since the minimum and the last element of an empty vector are undefined.
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(*std::min_element(positions.begin(), positions.end()), 20);
  EXPECT_EQ(positions.back(), 60);
}

TEST_F(GenerateReportForm, LanguageKeysHoldTheComponentsTexts) {
  TvoMultiLanguageSupport* store = GlobalLanguageSupport();
  std::unique_ptr<TvoMultiLanguageSupport> own;
  // Another test may already have set up the global store; if not, one is made here and kept alive
  // to the end of the test.
  if (store == nullptr) {
    own = std::make_unique<TvoMultiLanguageSupport>();
    store = own.get();
  }
  form->RegisterLanguageKeys("");
  EXPECT_NE(store->FindKey("Mordana_qeReportComp_Difference info"), nullptr);
}

TEST_F(GenerateReportForm, TheQAAndCompareEditionsShowTheCompactPanel) {
  const uint8_t saved = GlobalMordanaProperty().Edition;
  Add("Text");
  form->ListBoxReportItems->setCurrentRow(0);
  // Edition 0 comes last, so its round checks that the list and image move back out of the compact
  // panel after three rounds inside it.
  for (uint8_t edition : {6, 12, 21, 0}) {
    GlobalMordanaProperty().Edition = edition;
    form->FormShow();
    const bool compact = edition != 0;
    // Edition is a uint8_t and would be printed as a character, hence the cast to int in the
    // message.
    EXPECT_EQ(form->PanelSorvikSkinStdCompare->isVisibleTo(form), compact) << int(edition);
    EXPECT_EQ(form->PanelSorvikSkinStdCompare->isAncestorOf(form->ListBoxReportItems), compact) << int(edition);
    EXPECT_EQ(form->PanelSorvikSkinStdCompare->isAncestorOf(form->Image1), compact) << int(edition);
    // The remaining two checks hold for the compact layout alone, where the form shrinks to the
    // panel's size.
    if (!compact) continue;
    EXPECT_FALSE(form->ListBoxSorvikSkinStdCompare->isVisibleTo(form));
    EXPECT_EQ(form->size(), form->PanelSorvikSkinStdCompare->size());
  }
  EXPECT_TRUE(form->TC1->isAncestorOf(form->ListBoxReportItems)) << "back on the settings page";

  // The panel's buttons follow the page's and press the same handlers.
  GlobalMordanaProperty().Edition = 6;
  form->FormShow();
  form->UpdateButtons();
  EXPECT_TRUE(form->btnSorvikSkinStdCompareEdit->isEnabled());
  EXPECT_TRUE(form->btnSorvikSkinStdCompareDelete->isEnabled());
  EXPECT_EQ(HelpKeyword(form->btnSorvikSkinStdCompareEdit), "!Brenmark_PGenerateReport_Edit");
  EXPECT_EQ(HelpKeyword(form->chboxSorvikSkinSkip), "!Brenmark_PGenerateReport_Skip");
  EXPECT_EQ(HelpKeyword(form->btnSorvikSkinStdComparePreview), "!Brenmark_PGenerateReport_ReportPreview");
  // The two Skip boxes mirror each other: a click on the panel's box sets the page's, and clearing
  // the page's clears the panel's.
  form->chboxSorvikSkinSkip->click();
  EXPECT_TRUE(form->chboxSkip->isChecked());
  form->chboxSkip->setChecked(false);
  EXPECT_FALSE(form->chboxSorvikSkinSkip->isChecked());
  Add("Difference map");
  form->ListBoxReportItems->setCurrentRow(1);
  // Pressed through the widget this time, so the connection to the handler is tested too: the map
  // moves from row 1 to row 0.
  form->btnUp->click();
  EXPECT_EQ(Kinds(), (std::vector<int>{rkDifference, rkText}));
  form->btnSorvikSkinStdCompareClear->click();
  EXPECT_EQ(form->Report().GetCount(), 0);
  // With the list empty, the panel's Delete is disabled along with the page's.
  EXPECT_FALSE(form->btnSorvikSkinStdCompareDelete->isEnabled());

  Add("Text");
  Add("Screen capture (3D)");
  form->show();
  // Lets pending layout and paint events run, so the grabbed picture shows the form in its final
  // state.
  QApplication::processEvents();
  const QImage shot = form->grab().toImage();
  if (const char* keep = std::getenv("REPORT_COMPACT_SHOT")) shot.save(QString::fromLatin1(keep));
  form->hide();
  GlobalMordanaProperty().Edition = saved;
}

TEST_F(GenerateReportForm, Screenshot) {
  Add("Text");
  Add("Difference map");
  Add("Screen capture (3D)");
  form->show();
  QApplication::processEvents();
  const QImage shot = form->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // Goes to the test's temporary folder; a lasting copy is written just when the environment
  // variable gives a path.
  shot.save(QString::fromStdString(dir.File("form.png")));
  if (const char* keep = std::getenv("REPORT_FORM_SHOT")) shot.save(QString::fromLatin1(keep));
  // The list shows its three lines on a light background.
  EXPECT_EQ(form->ListBoxReportItems->count(), 3);
  form->hide();
}

}  // namespace
