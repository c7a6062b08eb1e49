// The report operation form: items inserted through its buttons (text,
// capture, page break, picture, distance with and without a linked
// difference map), Delete of the highest selected line, a preview pressed
// again while busy, the PDF pages, the record with its items (an unknown
// item type skipped by its head), the missing output and the edition panel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/DocumentSkinUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "inspection/qt/niReportComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Picture.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OGenerateReportFeatureFormUnit.h"
#include "support/RunCommand.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Returns the row texts from top to bottom, so one comparison checks content, order and count
// together. An empty list gives an empty vector.
std::vector<std::string> OReportLines(const QListWidget& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text().toStdString());
  return lines;
}

// A skin whose view toolbar only counts as shown or hidden.
class TOReportRecordingSkin : public TDocumentSkin {
 public:
  void HideViewToolbar() override { ToolbarShown = false; }
  void ShowViewToolbar() override { ToolbarShown = true; }
  // Starts as shown, so a later false can only come from a call to HideViewToolbar.
  bool ToolbarShown = true;
};

// Fixture that replaces the two dialogs with canned answers: the open dialog returns the picture
// written in SetUp, and the text prompt returns nextText. What the form asked for is kept in
// askedFile and askedCaption for the tests to compare.
class OGenerateReportFormTest : public editfix::TBallDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterDiffMapOperationForm();
    RegisterGenerateReportOperationForm();
  }
  void SetUp() override {
    TBallDocumentTest::SetUp();
    // Edition and user level live in a global object, so they are saved here and put back in
    // TearDown. Without that, the edition test would change the form seen by tests that run after
    // it.
    savedEdition = GlobalMordanaProperty().Edition;
    savedLevel = GlobalMordanaProperty().UserLevel;
    picture = dir.File("picture.bmp");
    TPicture(16, 8, 24).SaveToFile(picture);
    // The installed lambda captures this fixture, so the previous dialog is kept and must be
    // reinstalled before the fixture is destroyed.
    previousDialog = SetModelOpenDialog(
        [this](const std::string&, const std::string& initialFile, const std::string&, std::string& fileName) {
          askedFile = initialFile;
          fileName = picture;
          return true;
        });
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the dialog and the global values go back first, the base class is
    // torn down last.
    SetModelOpenDialog(previousDialog);
    GlobalMordanaProperty().Edition = savedEdition;
    GlobalMordanaProperty().UserLevel = savedLevel;
    TBallDocumentTest::TearDown();
  }
  // Inserts the form and replaces its text prompt. The result can be null, so callers assert on it
  // before use.
  TOGenerateReportFeatureForm* InsertReport() {
    auto* form = Insert<TOGenerateReportFeatureForm>(afOGenerateReport, model);
    if (form)
      form->TextPrompt = [this](const std::string& caption, const std::string& prompt, std::string& answer) {
        askedCaption = caption + "|" + prompt;
        // Read when the prompt runs, not when it is installed, so a test can change nextText
        // between clicks. Returning true even for an empty string stands for a prompt confirmed
        // with nothing typed.
        answer = nextText;
        return true;
      };
    return form;
  }
  // A difference map behind the ball, measuring against a larger ball.
  TODiffMapFeatureForm* InsertDiffMap() {
    // The sphere is scaled vertex by vertex, so its normals are recalculated before it is written
    // out as STL and opened again as the reference item.
    TSysModel big;
    meshfix::MakeSphere(big, 2);
    for (TSysVertex* v : big.Vertices) v->SetPosition({v->X * 10.5f, v->Y * 10.5f, v->Z * 10.5f});
    big.RecalcNormals(nullptr, true, true);
    big.SaveToSTLFile(dir.File("big.stl"), nullptr);
    TFeatureTreeItem* reference = OpenFile(dir.File("big.stl"));
    auto* map = Insert<TODiffMapFeatureForm>(afODiffMap, model);
    if (!map) return nullptr;
    // The reference link and the maximum distance are set before Rebuild, because the measured
    // distances depend on both. The outcome of the rebuild is not checked here; a test that needs
    // it asks GetRebuildSucceeded.
    map->AddFeatureLink(reference);
    map->EditMaxDist->SetValue(1.0);
    map->Rebuild();
    return map;
  }
  // Text, capture, page break, picture: four lines.
  void FillReport(TOGenerateReportFeatureForm& form) {
    nextText = "Hello";
    // Set before the text button is pressed, since the new text item takes its Value from this
    // field: 12 here, read back later as GetItem(0)->Value.
    form.EditFontSize->SetValue(12);
    form.btnInsertTextClick();
    form.btnInsertImageCaptureClick();
    form.btnPageBreakClick();
    form.btnInsertImageFileClick();
  }

  uint8_t savedEdition = 0;
  int32_t savedLevel = 0;
  std::string picture, askedFile, askedCaption, nextText;
  TModelOpenDialog previousDialog;
};

TEST_F(OGenerateReportFormTest, ButtonsInsertTheItemsAndDeleteTakesTheHighestSelected) {
  auto* form = InsertReport();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->BtnClear->isEnabled());
  EXPECT_FALSE(form->BtnDelete->isEnabled());
  FillReport(*form);
  EXPECT_EQ(askedCaption, "Enter text|Enter text:");
  EXPECT_EQ(askedFile, "*.bmp;*.gif;*.jpg");
  EXPECT_EQ(OReportLines(*form->ListBoxReportItems),
            (std::vector<std::string>{"Text: Hello", "Image capture", "Page break", "Image: " + picture}));
  EXPECT_EQ(form->Report().GetItem(0)->Value, 12);
  EXPECT_EQ(form->ListBoxReportItems->currentRow(), 3) << "the last line selected";
  EXPECT_TRUE(form->BtnClear->isEnabled());
  EXPECT_TRUE(form->BtnApply->isEnabled());

  // An empty answer adds nothing but still selects the last line.
  nextText.clear();
  // Moves the current row away from the end, so that finding row 3 afterwards proves the click
  // selected the last line again.
  form->ListBoxReportItems->setCurrentRow(0);
  form->btnInsertTextClick();
  EXPECT_EQ(form->Report().GetCount(), 4);
  EXPECT_EQ(form->ListBoxReportItems->currentRow(), 3);

  // Distance: refused without a linked map, taken with one.
  form->btnInsertDistanceClick();
  EXPECT_EQ(messages.LastText(), "Error: Reference to Difference Map component not set.");
  EXPECT_EQ(form->Report().GetCount(), 4);
  // Started at 1 so that the zeros must have been written by the callback and are not just
  // leftover initial values.
  float max = 1, mean = 1, absMean = 1;
  form->Report().DifferenceCallback(max, mean, absMean);
  EXPECT_EQ(max + mean + absMean, 0) << "zeros without a link";
  TODiffMapFeatureForm* map = InsertDiffMap();
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->GetRebuildSucceeded()) << messages.LastText();
  // From here on the same button and the same callback have a map to work with: the click adds a
  // fifth item at index 4, and the callback hands out the map's own figures.
  form->AddFeatureLink(map->GetTreeItem());
  ASSERT_EQ(form->LinkedDiffMap(), map);
  EXPECT_EQ(form->ListBoxDiffMap->item(0)->text().toStdString(), map->GetTreeItem()->GetText());
  form->btnInsertDistanceClick();
  EXPECT_EQ(form->Report().GetItem(4)->Kind, niDifference);
  form->Report().DifferenceCallback(max, mean, absMean);
  EXPECT_FLOAT_EQ(mean, map->DifferenceMap().MeanDistance);
  EXPECT_FLOAT_EQ(max, map->DifferenceMap().MaxAbsDistance);
  // The sign matters: the ball lies inside the larger reference, so its mean distance is negative.
  EXPECT_LT(mean, -0.3f);

  // Lines 1 and 3 selected: only 3 goes.
  form->ListBoxReportItems->clearSelection();
  form->ListBoxReportItems->item(1)->setSelected(true);
  form->ListBoxReportItems->item(3)->setSelected(true);
  EXPECT_TRUE(form->BtnDelete->isEnabled());
  form->BtnDeleteClick();
  EXPECT_EQ(OReportLines(*form->ListBoxReportItems),
            (std::vector<std::string>{"Text: Hello", "Image capture", "Page break", "Difference information"}));
  form->BtnClearClick();
  EXPECT_EQ(form->Report().GetCount(), 0);
  EXPECT_FALSE(form->BtnClear->isEnabled());
}

TEST_F(OGenerateReportFormTest, PreviewRunsOnceWhileBusyAndRendersPages) {
  auto* form = InsertReport();
  ASSERT_NE(form, nullptr);
  FillReport(*form);
  form->EditReportTitle->setText(QStringLiteral("Ball report"));
  const std::string pdf = dir.File("report.pdf");
  int previews = 0;
  int topDuring = 0;
  bool busyDuring = false;
  // Gives the form a known position, so that y = 50 after the preview shows it was moved back and
  // not merely left on the screen.
  form->move(40, 50);
  auto skin = std::make_unique<TOReportRecordingSkin>();
  // The document takes ownership of the skin, so a plain pointer is kept for reading its flag. It
  // stays usable as long as the document holds this skin.
  TOReportRecordingSkin* recording = skin.get();
  doc.SetSkin(std::move(skin));
  bool toolbarDuring = true;
  // Stands in for the preview window and runs inside btnPreviewClick, which makes it the place to
  // observe the busy state. The values are copied to locals because the form has restored itself
  // by the time the click returns.
  form->ShowPreview = [&](int32_t height, const std::string& title) {
    ++previews;
    toolbarDuring = recording->ToolbarShown;
    busyDuring = form->Busy() && !form->btnPreview->isEnabled() && !form->BtnOK->isEnabled();
    topDuring = form->pos().y();
    // Presses preview again from within the preview. The busy check has to turn this call away,
    // otherwise the two would call each other without end.
    form->btnPreviewClick();
    EXPECT_EQ(height, 200);
    EXPECT_TRUE(form->Report().PrintReportToPdf(height, title, pdf));
  };
  form->btnPreviewClick();
  EXPECT_EQ(previews, 1) << "a preview pressed while busy runs once";
  EXPECT_TRUE(busyDuring);
  EXPECT_EQ(topDuring, -1000) << "off the screen meanwhile";
  EXPECT_FALSE(toolbarDuring) << "the skin's view toolbar hidden meanwhile";
  EXPECT_TRUE(recording->ToolbarShown);
  EXPECT_EQ(form->pos().y(), 50);
  EXPECT_FALSE(form->Busy());
  EXPECT_TRUE(form->btnPreview->isEnabled());
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // Needs the pdfinfo and pdftoppm tools on the machine running the tests.
  const std::string pages = testsupport::RunCommand("pdfinfo " + pdf + " | grep Pages");
  EXPECT_NE(pages.find('2'), std::string::npos) << pages << " (the page break makes a second page)";
  const std::string out = std::string(testsupport::TestOutputDir()) + "/oreport-page";
  std::filesystem::create_directories(testsupport::TestOutputDir());
  testsupport::RunCommand("pdftoppm -r 40 -png " + pdf + " " + out);
  // pdftoppm appends the page number to the given prefix, so the first of two pages ends in
  // -1.png.
  EXPECT_TRUE(std::filesystem::exists(out + "-1.png"));
}

TEST_F(OGenerateReportFormTest, RecordKeepsTheItemsAndSkipsAnUnknownType) {
  auto* form = InsertReport();
  ASSERT_NE(form, nullptr);
  TODiffMapFeatureForm* map = InsertDiffMap();
  ASSERT_NE(map, nullptr);
  form->AddFeatureLink(map->GetTreeItem());
  FillReport(*form);
  form->btnInsertDistanceClick();
  form->EditReportTitle->setText(QStringLiteral("Title"));
  form->ChBoxEnableDiffMap->setChecked(true);
  form->EditImageHeight->SetValue(150);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  // Offset of the report's record within the file. The assertion stops the test at 0, before the
  // fixed offsets below are read from the wrong place.
  const size_t at = editfix::RecordAt(file, 3, 34);
  ASSERT_GT(at, 0u);
  uint32_t length = 0;
  // The fields are copied out with memcpy because their offsets in the byte vector need not be
  // aligned for the type.
  std::memcpy(&length, &file[at + 2], 4);
  // Sizes of the five items in list order: text, capture, page break, picture, distance. They add
  // up to 836, so the record is 768 + 836 = 1604 bytes long.
  const uint32_t itemBytes = 266 + 292 + 6 + 262 + 10;
  EXPECT_EQ(length, 768u + itemBytes);
  uint16_t version = 0;
  std::memcpy(&version, &file[at + 10], 2);
  EXPECT_EQ(version, 2);
  int32_t count = 0, height = 0;
  std::memcpy(&count, &file[at + 288 + 272], 4);
  std::memcpy(&height, &file[at + 288 + 4], 4);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(height, 150);
  EXPECT_EQ(file[at + 288 + 16], 5) << "the title's length byte";
  int32_t size = 0;
  int16_t type = 0;
  // The first item follows directly after the fixed 768 bytes. Its head is a four-byte size and a
  // two-byte type, and the size counts the head as well: a page break is nothing but its 6-byte
  // head.
  std::memcpy(&size, &file[at + 768], 4);
  std::memcpy(&type, &file[at + 768 + 4], 2);
  EXPECT_EQ(size, 266);
  EXPECT_EQ(type, 1);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOGenerateReportFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(OReportLines(*again->ListBoxReportItems), OReportLines(*form->ListBoxReportItems));
  EXPECT_EQ(again->EditReportTitle->text().toStdString(), "Title");
  EXPECT_EQ(again->EditImageHeight->GetValue(), 150);
  EXPECT_TRUE(again->ChBoxEnableDiffMap->isChecked());
  ASSERT_NE(again->LinkedDiffMap(), nullptr);
  // Writing the document that was read back gives the same number of bytes, so no item or link was
  // dropped or doubled on the way.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()).size(), file.size());

  // The picture item (the fourth) made an unknown type: skipped by its size.
  std::vector<uint8_t> changed = file;
  // Skips text, capture and page break: 266 + 292 + 6 = 564 bytes into the items, which is at +
  // 1332.
  const size_t fourth = at + 768 + 266 + 292 + 6;
  const int16_t unknown = 77;
  // Overwrites the type and leaves the size of 262 in place. The reader can then step to at +
  // 1594, and the distance item found there shows that it landed on the right byte.
  std::memcpy(&changed[fourth + 4], &unknown, 2);
  TAssyForm skipped;
  skipped.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(skipped, changed, GlobalMordanaProperty(), "test").Complete);
  auto* fewer = editfix::FirstFormOf<TOGenerateReportFeatureForm>(skipped);
  ASSERT_NE(fewer, nullptr);
  EXPECT_EQ(OReportLines(*fewer->ListBoxReportItems),
            (std::vector<std::string>{"Text: Hello", "Image capture", "Page break", "Difference information"}));

  // Version 1 kept its captures in a form no longer read: they are skipped.
  std::vector<uint8_t> old = file;
  const uint16_t one = 1;
  // Changes the version from 2 to 1 and leaves the item bytes as they are. The capture disappears
  // from the list, yet the page break behind it is still read, so its 292 bytes were stepped over.
  std::memcpy(&old[at + 10], &one, 2);
  TAssyForm first;
  first.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(first, old, GlobalMordanaProperty(), "test").Complete);
  auto* older = editfix::FirstFormOf<TOGenerateReportFeatureForm>(first);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(OReportLines(*older->ListBoxReportItems),
            (std::vector<std::string>{"Text: Hello", "Page break", "Image: " + picture, "Difference information"}));
}

TEST_F(OGenerateReportFormTest, AnEmptyReportIsARecordOf768Bytes) {
  ASSERT_NE(InsertReport(), nullptr);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 34);
  ASSERT_GT(at, 0u);
  uint32_t length = 0;
  // Starts at -1, so the 0 expected below has to come from the file.
  int32_t count = -1;
  std::memcpy(&length, &file[at + 2], 4);
  std::memcpy(&count, &file[at + 288 + 272], 4);
  EXPECT_EQ(length, 768u);
  EXPECT_EQ(count, 0);
}

TEST_F(OGenerateReportFormTest, WithoutAnOutputModelTheRebuildSaysSo) {
  // Constructed directly instead of through Insert, so it has no output model. The form inserted
  // with the ball further down rebuilds, even though its report holds no items.
  TOGenerateReportFeatureForm form;
  form.Rebuild();
  EXPECT_FALSE(form.GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to generate report (Output model is NIL)");
  auto* inserted = InsertReport();
  ASSERT_NE(inserted, nullptr);
  inserted->Rebuild();
  EXPECT_TRUE(inserted->GetRebuildSucceeded()) << messages.LastText();
}

TEST_F(OGenerateReportFormTest, TheEditionPanelMirrorsTheForm) {
  GlobalMordanaProperty().UserLevel = 0;
  GlobalMordanaProperty().Edition = 12;
  auto* form = InsertReport();
  ASSERT_NE(form, nullptr);
  FillReport(*form);
  // A Qt widget counts as visible only while its parents are shown, so the form has to be shown
  // before the panel is checked.
  form->show();
  EXPECT_TRUE(form->PanelEKSkinVerify->isVisible());
  EXPECT_EQ(OReportLines(*form->ListBoxEKSkinVerifyReportItems), OReportLines(*form->ListBoxReportItems));
  EXPECT_EQ(form->btnEKSkinVerifyClear->isEnabled(), form->BtnClear->isEnabled());
  form->EditEKSkinVerifyReportTitle->setText(QStringLiteral("From the panel"));
  EXPECT_EQ(form->EditReportTitle->text().toStdString(), "From the panel");
  form->EditEKSkinVerifyFontSize->SetValue(14);
  // SetValue is followed by an explicit ChangeValue, which stands for the user's edit being taken
  // over; the title above reaches the main field through setText alone.
  form->EditEKSkinVerifyFontSize->ChangeValue();
  EXPECT_EQ(form->EditFontSize->GetValue(), 14);
  // A click in the panel's list selects the main list's line.
  form->ListBoxEKSkinVerifyReportItems->clearSelection();
  form->ListBoxEKSkinVerifyReportItems->item(2)->setSelected(true);
  EXPECT_TRUE(form->ListBoxReportItems->item(2)->isSelected());
  EXPECT_EQ(form->SelectedIndex(), 2);
  editfix::SaveShot(*form, "oreport-edition12.png");
  form->hide();
  // The edition is changed while the form is hidden, and the next show picks it up: the same form
  // that had the panel at edition 12 appears without it.
  GlobalMordanaProperty().Edition = 0;
  form->show();
  EXPECT_FALSE(form->PanelEKSkinVerify->isVisible());
  editfix::SaveShot(*form, "oreport-full.png");
  form->hide();
}

}  // namespace
