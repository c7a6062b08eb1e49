// The square-selection form in a document: the toolbar and the projection
// while it shows and after, its list kept in the tree file (and a record of
// another version passed over), and a list too large for its record refused.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tools/SelectionHandlerFixtures.h"
#include "tools/qt/OSurfaceToolSquareSelectionFeatureFormUnit.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voSelectionHandlerForm.h"
#include "view/qt/voToolbar97.h"

namespace {

// The main window's selection toolbar and its perspective button.
class TToolbarWindow : public TvoSelectionHandlerForm {
 public:
  // The button is checkable because QAbstractButton ignores setChecked on one that is not, and the
  // tests read its checked state back. Its parent is this window, which deletes it.
  TToolbarWindow() : perspective(new QToolButton(this)) { perspective->setCheckable(true); }
  QAbstractButton* PerspectiveButton() const override { return perspective; }
  QToolButton* perspective;
};

// The receiving document gets its tree before the bytes are read into it, as SetUp does for doc.
// Callers decide whether the result has to be Complete.
TTreeFileReadResult ReadBack(TAssyForm& into, const std::vector<uint8_t>& file) {
  into.InitFeatureTree();
  return ReadTreeFileBytes(into, file, GlobalMordanaProperty(), "test");
}

// Walks the tree by index, so the forms come out in tree order; the cast drops items holding other
// kinds of feature. The pointers are borrowed from the document.
std::vector<TOSurfaceToolSquareSelectionFeatureForm*> SquareForms(TAssyForm& document) {
  std::vector<TOSurfaceToolSquareSelectionFeatureForm*> forms;
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<TOSurfaceToolSquareSelectionFeatureForm*>(document.FeatureTree.GetItem(i)->GetData()))
      forms.push_back(f);
  return forms;
}

class SquareSelectionForm : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterSurfaceToolSquareSelectionForm();
    InitGlobalSymbolTable();
    // A copy of the whole settings object, taken before two of its flags change; TearDown assigns
    // it back so that later tests in the process see the old values.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    doc.InitFeatureTree();
    TSysModel grid;
    selfix::FillGrid(grid);
    grid.SaveToSTLFile(dir.File("grid.stl"), nullptr);
    auto* file = doc.AddFileFeatureForm(dir.File("grid.stl"));
    // The grid goes through an STL file so that it enters the tree as a file feature. The item
    // kept is that feature's first child, after which the tests insert their forms.
    model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  }
  void TearDown() override {
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  TOSurfaceToolSquareSelectionFeatureForm* Insert(TFeatureTreeItem* after) {
    auto* form = dynamic_cast<TOSurfaceToolSquareSelectionFeatureForm*>(
        doc.InsertFeature(afOSurfaceToolSquareSelection, after, "NONE", false, false, true));
    // A function that returns a value cannot use ASSERT_NE, so a null form is recorded here and
    // returned, and each caller stops on it.
    EXPECT_NE(form, nullptr);
    if (form) form->voSelectionHandlerComponentA1->SetToolbarForm(&window);
    return form;
  }
  // A square over the grid's left half, drawn looking down -Z.
  static void MarkLeftHalf(TvoSelectionHandlerComponentA& box) {
    TssaViewState view{};
    // Three corners are given and the fourth, (0, 5.5), follows: x runs from -5.5 to 0 and y from
    // -5.5 to 5.5.
    box.SelectionComponent().MarkSquare(false, {-5.5f, 5.5f, 5}, {0, -5.5f, 5}, {-5.5f, -5.5f, 5}, {0, 0, -1}, 0, view,
                                        ssase_ThroughAll, ssaef_Facets);
  }

  // Before any widget.
  QApplication& app = QtTestApp();
  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // Declared after the sink it refers to, so it is destroyed first.
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TToolbarWindow window;
  // Declared after window, so the document goes first and its forms do not outlive the toolbar
  // whose address Insert gave them.
  TAssyForm doc;
  TFeatureTreeItem* model = nullptr;
};

TEST_F(SquareSelectionForm, ShowsTheSquareToolsInAParallelViewAndGivesBothBackOnHide) {
  auto* form = Insert(model);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), "Remove Selection");
  EXPECT_EQ(form->size(), QSize(202, 217));
  QToolButton* rim = window.BtnOSelectionRim;
  QToolButton* closest = window.BtnOSelectionClosest;
  // A button another form hid stays hidden.
  SetToolbarButtonVisible(window.BtnOSelectionPlane, false);
  // Checked beforehand, so that both its clearing during the edit and its return on cancel can be
  // seen.
  window.perspective->setChecked(true);

  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  // A braced list in a range-for needs one element type; the casts bring these members to the
  // QToolButton* of rim and closest.
  for (QToolButton* b : {rim, closest, static_cast<QToolButton*>(window.BtnOSelectionSpline),
                         static_cast<QToolButton*>(window.BtnOSelectionReduce)})
    EXPECT_FALSE(ToolbarButtonVisible(b)) << b->objectName().toStdString();
  for (QToolButton* b : {window.BtnOSelectionCircle, window.BtnOSelectionSquare, window.BtnOSelectionInvert,
                         window.BtnOSelectionUndo, window.BtnOSelectionUnselectAll, window.BtnOSelectionSelectAll})
    EXPECT_TRUE(ToolbarButtonVisible(b)) << b->objectName().toStdString();
  EXPECT_TRUE(window.BtnOSelectionSquare->isChecked());
  EXPECT_TRUE(form->voSelectionHandlerComponentA1->EditLength->isEnabled());
  EXPECT_FALSE(window.perspective->isChecked());
  EXPECT_FALSE(window.perspective->isEnabled());

  form->BtnCancel->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(ToolbarButtonVisible(rim));
  EXPECT_TRUE(ToolbarButtonVisible(closest));
  EXPECT_FALSE(ToolbarButtonVisible(window.BtnOSelectionPlane));
  EXPECT_TRUE(window.perspective->isChecked());
  EXPECT_TRUE(window.perspective->isEnabled());

  // Begun in a parallel view with the square already down: both stay.
  window.perspective->setChecked(false);
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(window.BtnOSelectionSquare->isChecked());
  form->BtnCancel->click();
  EXPECT_FALSE(window.perspective->isChecked());
  EXPECT_TRUE(window.BtnOSelectionSquare->isChecked());
}

TEST_F(SquareSelectionForm, ItsListComesBackFromTheTreeFileAndAnotherVersionIsPassedOver) {
  auto* first = Insert(model);
  ASSERT_NE(first, nullptr);
  auto* second = Insert(first->GetTreeItem());
  ASSERT_NE(second, nullptr);
  doc.EditItem(first->GetTreeItem());
  MarkLeftHalf(*first->voSelectionHandlerComponentA1);
  // Invert adds a second entry after the square, so the saved list has an order to keep as well as
  // contents.
  first->voSelectionHandlerComponentA1->ToolbarButtonClick(TSelectionTool::Invert);
  first->BtnOKClick();
  ASSERT_TRUE(first->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_NE(first->GetOutputModel(), nullptr);
  // This count is what the reloaded form must reach again. The two bounds rule out an empty
  // result, which would match too easily.
  const int marked = selfix::SelectedFacets(*first->GetOutputModel());
  EXPECT_GT(marked, 0);
  EXPECT_LT(marked, 200);
  doc.EditItem(second->GetTreeItem());
  second->voSelectionHandlerComponentA1->ToolbarButtonClick(TSelectionTool::SelectAll);
  second->BtnOKClick();

  std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  {
    TAssyForm back;
    ASSERT_TRUE(ReadBack(back, file).Complete);
    std::vector<TOSurfaceToolSquareSelectionFeatureForm*> forms = SquareForms(back);
    ASSERT_EQ(forms.size(), 2u);
    TvoSelectionHandlerComponentA& box = *forms[0]->voSelectionHandlerComponentA1;
    ASSERT_EQ(box.ListBox->count(), 2);
    EXPECT_EQ(box.ListBox->item(0)->text(), "Square On");
    EXPECT_EQ(box.ListBox->item(1)->text(), "Invert");
    EXPECT_TRUE(box.BtnClear->isEnabled());
    // Matching entry names would not show that the square's corners survived; rebuilding from the
    // list that was read and comparing facet counts does.
    back.RebuildItem(forms[0]->GetTreeItem());
    ASSERT_TRUE(forms[0]->GetRebuildSucceeded()) << messages.LastText();
    ASSERT_NE(forms[0]->GetOutputModel(), nullptr);
    EXPECT_EQ(selfix::SelectedFacets(*forms[0]->GetOutputModel()), marked);
  }

  // The first square record made version 2: its form keeps its defaults,
  // the next one reads as before.
  size_t at = 512;
  bool patched = false;
  // Walks record by record. The bound of 12 bytes keeps the reads, up to offset 10, inside the
  // file, and the walk ends at the first match so that the second form's record stays untouched.
  while (at + 12 <= file.size() && !patched) {
    // Little-endian, lowest byte first: bytes 42, 1, 0, 0 give 42 + 256 = 298, and a record at 512
    // is followed by one at 810. The top byte is widened to unsigned first, since shifting a
    // promoted int by 24 could reach the sign bit.
    const uint32_t length = file[at + 2] | file[at + 3] << 8 | file[at + 4] << 16 | uint32_t{file[at + 5]} << 24;
    const uint16_t group = file[at + 6] | file[at + 7] << 8, code = file[at + 8] | file[at + 9] << 8;
    if (group == 3 && code == 67) {
      EXPECT_EQ(file[at + 10], 1);
      file[at + 10] = 2;
      patched = true;
    }
    // A zero length would leave the position where it is and loop forever.
    ASSERT_GT(length, 0u);
    at += length;
  }
  ASSERT_TRUE(patched);
  TAssyForm back;
  ReadBack(back, file);
  std::vector<TOSurfaceToolSquareSelectionFeatureForm*> forms = SquareForms(back);
  // Both forms are still created; passing over the record costs the first one its list only.
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0]->voSelectionHandlerComponentA1->ListBox->count(), 0);
  ASSERT_EQ(forms[1]->voSelectionHandlerComponentA1->ListBox->count(), 1);
  EXPECT_EQ(forms[1]->voSelectionHandlerComponentA1->ListBox->item(0)->text(), "All On");
}

TEST_F(SquareSelectionForm, AListTooLargeForItsRecordIsRefusedWithTheFeaturesName) {
  auto* form = Insert(model);
  ASSERT_NE(form, nullptr);
  doc.EditItem(form->GetTreeItem());
  TvoSelectionComponentA& engine = form->voSelectionHandlerComponentA1->SelectionComponent();
  // A long paint stroke: 24 bytes a point.
  TssaSelectionPtr* paint = engine.MarkPaint(false, {0, 0, 5}, {0, 0, -1}, 0.5f, ssaef_Facets);
  auto* strokes = paint->DataAs<TssaPaintSelection>();
  // The points repeat after 63 steps, as 9 and 7 share no factor; i = 10 gives (-3, 0). The second
  // limit ends the loop if strokes stop adding entries, and the assertion below then fails. At 24
  // bytes each, 3000 points take 72000 bytes.
  for (int i = 0; strokes->ClosestSelections->Count < 3000 && i < 20000; ++i)
    strokes->AddStroke(false, {static_cast<float>(i % 9 - 4), static_cast<float>(i % 7 - 3), 5}, {0, 0, -1}, 0.5f,
                       ssaef_Facets);
  ASSERT_EQ(strokes->ClosestSelections->Count, 3000);
  form->BtnOKClick();
  const std::string name = form->GetTreeItem()->GetText();

  try {
    BuildTreeFile(doc, GlobalMordanaProperty());
    ADD_FAILURE() << "the tree was built";
  } catch (const EWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + name + "\""), std::string::npos) << e.what();
  }
  // Drops earlier messages, so the text checked below has to come from this save. Here the refusal
  // is a false result and a message, where BuildTreeFile throws.
  messages.Clear();
  const std::string path = dir.File("big.qvm");
  EXPECT_FALSE(doc.SaveTreeFile(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_NE(messages.LastText().find(name), std::string::npos) << messages.LastText();

  // With a shorter list the same tree saves.
  engine.ClearSelections();
  engine.AddAll(false, ssaef_Facets);
  EXPECT_TRUE(doc.SaveTreeFile(path));
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
