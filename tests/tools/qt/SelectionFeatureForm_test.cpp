// The selection feature's form in a document: its record in the tree file
// (read back by a python3 script, round trip, another version passed over,
// the combos at their first item after loading), the paint panels of the
// editions for a normal user and the plain form for an administrator, the
// message of a failed rebuild, and the combos after a language refresh.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "tools/SelectionHandlerFixtures.h"
#include "tools/qt/OSelectionFeatureFormUnit.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voSelectionHandlerForm.h"
#include "view/qt/voToolbar97.h"

namespace {

// A gauge that fails once, when the replay sets it up for its operations.
class TFailingGauge : public TGauge {
 public:
  // Clears the flag before throwing, so the calls that follow, including those of a later rebuild,
  // go through to the real gauge. The failing call itself leaves the gauge's maximum untouched.
  void SetMaxValue(int32_t value) override {
    if (Fail) {
      Fail = false;
      throw std::runtime_error("the gauge broke");
    }
    TGauge::SetMaxValue(value);
  }
  bool Fail = false;
};

// Gives the document a gauge the test can break. The member is mutable because the const getter
// has to hand out a pointer through which the gauge is changed.
class TGaugeDocument : public TAssyForm {
 public:
  TGauge* GetGauge() const override { return &gauge; }
  mutable TFailingGauge gauge;
};

// Walks the feature tree in its own order and drops items whose data is no selection form, so with
// two forms inserted one after the other, index 0 is the first of them.
std::vector<TOSelectionFeatureForm*> SelectionForms(TAssyForm& document) {
  std::vector<TOSelectionFeatureForm*> forms;
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<TOSelectionFeatureForm*>(document.FeatureTree.GetItem(i)->GetData())) forms.push_back(f);
  return forms;
}

std::vector<std::string> Lines(const TOSelectionFeatureForm& form) {
  std::vector<std::string> lines;
  for (int i = 0; i < form.ListBoxSelectionItems->count(); ++i)
    lines.push_back(form.ListBoxSelectionItems->item(i)->text().toStdString());
  return lines;
}

// Returns positions in the facet list instead of pointers, so that models belonging to two
// different documents can be compared. The lowest flag bit is the mark.
std::vector<int> MarkedFacets(const TSysModel& model) {
  std::vector<int> marked;
  int i = 0;
  for (const TSysFacet* f : model.Facets) {
    if (f->Flags & 1) marked.push_back(i);
    ++i;
  }
  return marked;
}

// Each test starts with a document that has a grid loaded from an STL file, and a selection
// feature can be inserted behind that model. Settings are global, so they are saved and put back
// around each test.
class SelectionFeatureForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The form kinds are registered before the document creates features or a tree file is read.
    RegisterPartAndSourceForms();
    RegisterSelectionFeatureForm();
    InitGlobalSymbolTable();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    // Level 1 and edition 0 together give the plain form; the test of the paint panels sets its
    // own pairs.
    GlobalMordanaProperty().UserLevel = 1;
    GlobalMordanaProperty().Edition = 0;
    doc.InitFeatureTree();
    TSysModel grid;
    selfix::FillGrid(grid);
    // The grid goes through a file in the temporary directory because the document adds file
    // features by path. The model the tests build on is the first child of that feature's tree
    // item.
    grid.SaveToSTLFile(dir.File("grid.stl"), nullptr);
    auto* file = doc.AddFileFeatureForm(dir.File("grid.stl"));
    model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  }
  void TearDown() override {
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  TOSelectionFeatureForm* Insert(TFeatureTreeItem* after) {
    auto* form =
        dynamic_cast<TOSelectionFeatureForm*>(doc.InsertFeature(afOSelection, after, "NONE", false, false, true));
    // A fatal assertion cannot be used in a function that returns a value, so this one records the
    // failure and the callers assert on the returned pointer before using it.
    EXPECT_NE(form, nullptr);
    if (form) form->SetToolbarForm(&bar);
    return form;
  }
  TTreeFileReadResult ReadBack(TAssyForm& into, const std::vector<uint8_t>& file) {
    // The receiving document needs its feature tree set up before records can be read into it.
    into.InitFeatureTree();
    return ReadTreeFileBytes(into, file, GlobalMordanaProperty(), "test");
  }
  // A square over the grid's left half, a paint stroke and a closed curve
  // on its right half, as the view would make them looking down -Z.
  static void MarkSome(TOSelectionFeatureForm& form) {
    // Works directly on the form's engine, past its toolbar, and leaves three operations in the
    // list. The form must have been opened by EditItem first, as the callers do.
    TvoSelectionComponentA& engine = form.Core().Engine();
    TssaViewState view{};
    engine.MarkSquare(false, {-5.5f, 5.5f, 5}, {-1, -5.5f, 5}, {-5.5f, -5.5f, 5}, {0, 0, -1}, 0, view, ssase_ThroughAll,
                      ssaef_Facets);
    // The stroke is centred at x = -3, inside the square's range of -5.5 to -1, so the two
    // operations overlap and their order can matter to the result.
    engine.MarkPaint(true, {-3, 0.2f, 5}, {0, 0, -1}, 0.8f, ssaef_Facets);
    // A second engine merely collects the corner points of the curve. It needs the same model
    // before StoreClosest is called, since the points are looked up on that model.
    TvoSelectionComponentA points;
    points.OModel = engine.OModel;
    for (TVector3f p : {TVector3f{1.3f, -3.2f, 5}, {4.2f, -3.1f, 5}, {3.1f, 3.3f, 5}})
      points.StoreClosest(p, {0, 0, -1});
    engine.MarkSpline(false, true, false, true, 0.2f, 0.25f, points, ssaef_Facets, false, 0, 0.1f, 0.5f, 0.01f);
  }

  // Before any widget.
  QApplication& app = QtTestApp();
  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  // Shared by the forms a test inserts, and declared before the document so that it outlives them.
  TvoSelectionHandlerForm bar;
  TGaugeDocument doc;
  TFeatureTreeItem* model = nullptr;
};

TEST_F(SelectionFeatureForm, ItsRecordHoldsTheCountTheStreamSizeAndTheStreamAtTheirOffsets) {
  auto* form = Insert(model);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), "Selection feature");
  EXPECT_EQ(form->TC1->tabText(0), "Settings");
  doc.EditItem(form->GetTreeItem());
  MarkSome(*form);
  ASSERT_EQ(form->Core().Engine().Count, 3);
  form->BtnOKClick();
  // The engine's stream is saved separately after OK, to be compared byte for byte with what the
  // tree file contains.
  TMemoryStream own;
  form->Core().SaveToStream(own);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  std::ofstream(dir.File("tree.qvm"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  std::ofstream(dir.File("stream.bin"), std::ios::binary)
      .write(reinterpret_cast<const char*>(own.Memory()), static_cast<std::streamsize>(own.GetSize()));
  // Reads the file without the program's own reader, so an error that writer and reader share
  // cannot cancel out. Records start at 512 and begin with 12 packed little-endian bytes: valid,
  // length, group, code, version. The count and the stream size follow at 288 and 292, and the
  // stream at 288 + 224 = 512 within the record. A stream of 300 bytes therefore needs a length of
  // 812 for the rest to be 0.
  std::ofstream(dir.File("check.py")) << R"(
import struct, sys
data = open(sys.argv[1], "rb").read()
stream = open(sys.argv[2], "rb").read()
H = 288
at = 512
while at + 12 <= len(data):
    valid, length, group, code, version = struct.unpack_from("<HIHHH", data, at)
    if group == 3 and code == 11:
        count, size = struct.unpack_from("<ii", data, at + H)
        body = data[at + H + 224:at + H + 224 + size]
        print(version, count, size, length - (H + 224 + size), int(body == stream), len(stream))
    if length == 0:
        break
    at += length
)";
  const std::string out = testsupport::RunCommand("/usr/bin/python3 '" + dir.File("check.py") + "' '" +
                                                  dir.File("tree.qvm") + "' '" + dir.File("stream.bin") + "'");
  std::istringstream words(out);
  int version = 0, count = 0, size = 0, rest = -1, same = 0, streamSize = 0;
  ASSERT_TRUE(words >> version >> count >> size >> rest >> same >> streamSize) << out;
  EXPECT_EQ(version, 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(size, streamSize);
  // Keeps the comparison of the two streams from passing on empty or nearly empty data.
  EXPECT_GT(size, 100);
  EXPECT_EQ(rest, 0) << "the record ends with the stream";
  EXPECT_EQ(same, 1) << "the stream at offset 224 is the engine's";
}

TEST_F(SelectionFeatureForm, ReadBackItListsAndMarksTheSameAndAnotherVersionIsPassedOver) {
  auto* first = Insert(model);
  ASSERT_NE(first, nullptr);
  // Placed behind the first form, so the file holds two selection records in a known order; the
  // later steps damage one and rely on the other.
  auto* second = Insert(first->GetTreeItem());
  ASSERT_NE(second, nullptr);
  doc.EditItem(first->GetTreeItem());
  MarkSome(*first);
  // What the form showed is not kept: every operation carries its own.
  first->ComboBoxPrimitives->setCurrentIndex(1);
  // Together with the neighbouring lines this moves the combos off their first item, so that index
  // 0 after loading shows these settings were not stored.
  first->ComboBoxEffect->setCurrentIndex(2);
  first->ComboBoxOnOff->setCurrentIndex(1);
  first->BtnApplyClick();
  ASSERT_TRUE(first->GetRebuildSucceeded()) << messages.LastText();
  const std::vector<int> marked = MarkedFacets(*first->GetOutputModel());
  EXPECT_FALSE(marked.empty());
  const std::vector<std::string> lines = Lines(*first);
  ASSERT_EQ(lines.size(), 3u);
  first->BtnOKClick();
  doc.EditItem(second->GetTreeItem());
  // Gives the second form a single line, "All On", that cannot be confused with the three
  // operations of the first.
  second->ToolbarButtonClick(TSelectionTool::SelectAll);
  second->BtnOKClick();

  std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  {
    TAssyForm back;
    ASSERT_TRUE(ReadBack(back, file).Complete);
    std::vector<TOSelectionFeatureForm*> forms = SelectionForms(back);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(Lines(*forms[0]), lines);
    EXPECT_TRUE(forms[0]->BtnClear->isEnabled());
    for (QComboBox* combo : {forms[0]->ComboBoxPrimitives, forms[0]->ComboBoxEffect, forms[0]->ComboBoxOnOff})
      EXPECT_EQ(combo->currentIndex(), 0) << combo->objectName().toStdString();
    // Reading restores the list of operations; the marks on the output are checked after this
    // explicit rebuild.
    back.RebuildItem(forms[0]->GetTreeItem());
    ASSERT_TRUE(forms[0]->GetRebuildSucceeded()) << messages.LastText();
    ASSERT_NE(forms[0]->GetOutputModel(), nullptr);
    EXPECT_EQ(MarkedFacets(*forms[0]->GetOutputModel()), marked);
  }

  // The first selection record made version 2: its form keeps an empty
  // list, the next one reads as before.
  size_t at = 512;
  bool patched = false;
  // The limit of 12 bytes keeps the reads up to offset 11 inside the file.
  while (at + 12 <= file.size() && !patched) {
    // Puts the length together from its low byte upwards. The top byte is widened to unsigned
    // first, because shifting it by 24 as an int could run into the sign bit.
    const uint32_t length = file[at + 2] | file[at + 3] << 8 | file[at + 4] << 16 | uint32_t{file[at + 5]} << 24;
    const uint16_t group = file[at + 6] | file[at + 7] << 8, code = file[at + 8] | file[at + 9] << 8;
    if (group == 3 && code == 11) {
      // Changes the low byte of the version alone; the high byte stays 0, so the record now says
      // 2.
      file[at + 10] = 2;
      patched = true;
    }
    // A length of zero would keep the loop at the same record for ever.
    ASSERT_GT(length, 0u);
    at += length;
  }
  ASSERT_TRUE(patched);
  TAssyForm back;
  // Reading still counts as complete: a version the form does not know is skipped by the record's
  // length and is not treated as damage.
  ASSERT_TRUE(ReadBack(back, file).Complete);
  std::vector<TOSelectionFeatureForm*> forms = SelectionForms(back);
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0]->ListBoxSelectionItems->count(), 0);
  EXPECT_EQ(Lines(*forms[1]), std::vector<std::string>{"All On"});

  // A stream size beyond the record is refused, not read past.
  at = 512;
  while (at + 12 <= file.size()) {
    const uint32_t length = file[at + 2] | file[at + 3] << 8 | file[at + 4] << 16 | uint32_t{file[at + 5]} << 24;
    // The first record now has version 2, so asking for version 1 leads to the second form's
    // record, whose stream is actually read.
    if ((file[at + 6] | file[at + 7] << 8) == 3 && (file[at + 8] | file[at + 9] << 8) == 11 && file[at + 10] == 1) {
      // The stream size takes offsets 4 to 7 after the 288 bytes, so this is its top byte. With
      // 0x7F there the size is at least 2130706432, still positive but far larger than the file.
      file[at + 288 + 7] = 0x7F;
      break;
    }
    at += length;
  }
  TAssyForm damaged;
  EXPECT_FALSE(ReadBack(damaged, file).Complete);
}

TEST_F(SelectionFeatureForm, AFailedRebuildRestoresTheInputKeepsTheListAndSaysWhy) {
  auto* form = Insert(model);
  ASSERT_NE(form, nullptr);
  doc.EditItem(form->GetTreeItem());
  MarkSome(*form);
  // A successful run with the same operations comes first, so the later failure can be traced to
  // the gauge and not to the selection.
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_FALSE(MarkedFacets(*form->GetOutputModel()).empty());
  // Removes earlier messages, so the text read below must come from the failed rebuild.
  messages.Clear();
  doc.gauge.Fail = true;
  form->BtnApplyClick();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to perform selection (cannot rebuild voSelectionComponentA1), try to replace balls");
  EXPECT_TRUE(MarkedFacets(*form->GetOutputModel()).empty()) << "the output is the input again";
  EXPECT_EQ(form->ListBoxSelectionItems->count(), 3);
  form->BtnCancelClick();
}

TEST_F(SelectionFeatureForm, NormalUsersOfThePaintEditionsGetTheirPanelAndAdministratorsThePlainForm) {
  auto* form = Insert(model);
  ASSERT_NE(form, nullptr);
  // One combination of settings and what should be seen. The flags are separate because they can
  // go together: edition 6 at level 0 shows its verify panel along with the plain tabs, while
  // editions 7 and 12 show the paint panel alone.
  struct TCase {
    int Edition, UserLevel;
    bool Sorvik, ShellQA, Plain;
  };
  for (const TCase& c :
       {TCase{7, 0, true, false, false}, TCase{12, 0, true, false, false}, TCase{6, 0, false, true, true},
        TCase{7, 1, false, false, true}, TCase{0, 0, false, false, true}}) {
    SCOPED_TRACE("edition " + std::to_string(c.Edition) + " level " + std::to_string(c.UserLevel));
    // Both settings are in place before EditItem, since opening the form is what picks the panel.
    GlobalMordanaProperty().Edition = static_cast<uint8_t>(c.Edition);
    GlobalMordanaProperty().UserLevel = c.UserLevel;
    // Lets go of the tool the previous case pressed; otherwise a leftover brush could satisfy the
    // check below, or spoil it for a plain case.
    bar.ReleaseTools();
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->panelSorvikSkin->isVisible(), c.Sorvik);
    EXPECT_EQ(form->PanelEKSkinVerifySelection->isVisible(), c.ShellQA);
    EXPECT_EQ(form->TC1->isVisible(), c.Plain);
    if (c.Plain) {
      EXPECT_EQ(form->size(), form->layout()->sizeHint()) << "the plain form at its full size";
      EXPECT_GE(form->height(), form->TC1->height() + form->BtnOK->height());
    }
    const bool paint = c.Sorvik || c.ShellQA;
    EXPECT_EQ(bar.BtnOSelectionPaint->isChecked(), paint) << "the medium brush is pressed";
    if (paint) {
      EXPECT_FLOAT_EQ(static_cast<float>(form->PBSpinEditRadius->GetValue()), 0.8f);
    }
    if (c.Sorvik) {
      // The installation has no pictures here: their frames are left out
      // rather than shown empty.
      EXPECT_FALSE(form->ImageSorvikSmooth->isVisible());
      EXPECT_FALSE(form->ImageSorvikCompare->isVisible());
      if (c.Edition == 7) {
        EXPECT_EQ(form->LabelSorvikSkinDescription->text(), "Paint the areas that should be smoothed");
      }
      // The form is the panel, at the size its contents need.
      EXPECT_EQ(form->panelSorvikSkin->geometry(), form->rect());
      EXPECT_EQ(form->size(), form->panelSorvikSkin->sizeHint());
    }
    form->BtnCancelClick();
  }
  // Brushes and the track bar.
  GlobalMordanaProperty().Edition = 7;
  GlobalMordanaProperty().UserLevel = 0;
  doc.EditItem(form->GetTreeItem());
  // The button is looked up by its object name, so renaming it in the form makes this return null.
  form->findChild<QPushButton*>("BitBtnSorvikLargeBrush")->click();
  EXPECT_FLOAT_EQ(static_cast<float>(form->PBSpinEditRadius->GetValue()), 2.0f);
  form->findChild<QPushButton*>("BitBtnSorvikSquare")->click();
  // Choosing the square also releases the brush that opening the panel had pressed, so one tool is
  // active at a time.
  EXPECT_TRUE(bar.BtnOSelectionSquare->isChecked());
  EXPECT_FALSE(bar.BtnOSelectionPaint->isChecked());
  form->BtnCancelClick();

  // The form goes 60 pixels right of the tree and its bottom 30 below the
  // document's.
  EXPECT_EQ(SelectionPanelPlacement(QRect(100, 200, 150, 500), QRect(100, 200, 800, 600), QSize(220, 300)),
            QPoint(100 + 150 + 60, 200 + 600 + 30 - 300));
  // Without a tree rectangle the document's left edge takes its place: 10 + 60 = 70 across, and 20
  // + 600 + 30 - 300 = 350 down.
  EXPECT_EQ(SelectionPanelPlacement(QRect(), QRect(10, 20, 800, 600), QSize(220, 300)), QPoint(70, 350));
}

TEST_F(SelectionFeatureForm, TheToolbarReachesItAfterItsLinesLoseTheirSelectionAndALanguageRefreshKeepsTheCombos) {
  auto* form = Insert(model);
  ASSERT_NE(form, nullptr);
  doc.EditItem(form->GetTreeItem());
  form->ToolbarButtonClick(TSelectionTool::SelectAll);
  // A selected line decides what the radius group is about, which the title confirms before the
  // toolbar takes over.
  form->ListBoxSelectionItems->item(0)->setSelected(true);
  EXPECT_EQ(form->GroupBoxRadiusSelection->title(), " All On Selection ");
  // Reached through the interface, the way the main window would see the form, so the test also
  // covers the form implementing it.
  auto* handler = dynamic_cast<ISelectionToolbarHandler*>(form);
  ASSERT_NE(handler, nullptr);
  // As the main window hands a click on the Circle tool to this form.
  bar.BtnOSelectionCircle->setChecked(true);
  // Comes before the tool click, so the group can show the new tool's settings instead of those of
  // the selected line.
  handler->DeselectSelectionList();
  handler->SelectionToolbarClick("BtnOSelectionCircle");
  EXPECT_FALSE(form->ListBoxSelectionItems->item(0)->isSelected());
  EXPECT_EQ(form->GroupBoxRadiusSelection->title(), " Circle Selection ");
  EXPECT_TRUE(form->ComboBoxEffect->isEnabled());
  EXPECT_FLOAT_EQ(static_cast<float>(form->PBSpinEditLength->GetValue()), 2.0f);

  form->ComboBoxEffect->setCurrentIndex(2);
  form->ComboBoxPrimitives->setCurrentIndex(1);
  // Refilling a combo with translated texts would normally lose its current item. The count of 4
  // shows that no items were added twice, and the unchanged indices show that the choice was put
  // back.
  form->UpdateLanguage();
  EXPECT_EQ(form->ComboBoxEffect->count(), 4);
  EXPECT_EQ(form->ComboBoxEffect->currentIndex(), 2);
  EXPECT_EQ(form->ComboBoxEffect->currentText(), "Volume");
  EXPECT_EQ(form->ComboBoxPrimitives->currentIndex(), 1);
  form->BtnCancelClick();
}

}  // namespace
