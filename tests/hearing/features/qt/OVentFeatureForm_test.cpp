// The vent editor without a view: the combo box's items by feature kind and
// model, the fillet boxes against the stored switches, the transparency
// steps, clicks while "[NONE]" is chosen, and the scale dialog of the point
// menu changing the first point's section and the preview.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "view/qt/voGroupControlUnit.h"

#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/features/VentFixtures.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qt/OVentFeatureBaseFormUnit.h"
#include "hearing/features/qt/qeVentScaleFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/ExpressionEval.h"

namespace {

template <class TData>
void VentFormAdd(TVentList& list, const std::string& id, bool soundBore, bool fillets = false) {
  auto v = std::make_unique<TVent>();
  v->ID = id;
  v->Name = "Name " + id;
  v->Active = true;
  v->SoundBore = soundBore;
  v->CreateStartFillet = fillets;
  v->CreateEndFillet = fillets;
  auto data = std::make_unique<TData>();
  // The data types differ in their members, so each size is set only where TData has it; a type
  // without Diameter or Length still compiles.
  if constexpr (requires { data->Diameter; }) data->Diameter = 1.0f;
  if constexpr (requires { data->Length; }) data->Length = 3.0f;
  v->VentData = std::move(data);
  list.Add(std::move(v));
}

// One number stands for the whole shape. Absolute values keep points on opposite sides from
// cancelling out, so a widened section shows in the sum.
double VentFormVertexSum(TSysModel& m) {
  double sum = 0;
  for (TSysVertex* v : m.Vertices) sum += std::abs(v->X) + std::abs(v->Y) + std::abs(v->Z);
  return sum;
}

class VentForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of adding fixes the rows: "[NONE]" is 0, STD 1, HALF 2 and PLAIN 3. Only STD asks
    // for fillets, and SB goes into the separate list of sound bores.
    VentFormAdd<TStandardVentData>(*materials.GetVents(), "STD", false, true);
    VentFormAdd<THalfVentData>(*materials.GetVents(), "HALF", false);
    VentFormAdd<TStandardVentData>(*materials.GetVents(), "PLAIN", false);
    VentFormAdd<TStandardVentData>(*materials.GetSoundBores(), "SB", true);
    feature.MaterialsFile = &materials;
    feature.SetInputModel(input.get());
    output.Assign(*input);
    feature.SetOutputModel(&output);
    form.SetFeature(&feature);
  }
  ~VentForm() override { FreeGlobalSymbolTable(); }
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < form.ComboBoxVentName->count(); ++i)
      out.push_back(form.ComboBoxVentName->itemText(i).toStdString());
    return out;
  }
  // Finds the row through ListedIDs, which runs parallel to the combo box, and then calls the
  // change handler itself. The tests show the form first, because showing fills the list; an ID
  // that is not listed leaves the row as it is and still runs the handler.
  void Choose(const std::string& id) {
    for (size_t i = 0; i < form.ListedIDs().size(); ++i)
      if (form.ListedIDs()[i] == id) form.ComboBoxVentName->setCurrentIndex(static_cast<int>(i));
    form.ComboBoxVentNameChange(true);
  }

  const bool ready = (QtTestApp(), InitGlobalSymbolTable(), true);
  THearingInstrumentMaterialsFile materials;
  std::unique_ptr<TSysModel> input = ventfix::Impression();
  TSysModel output;
  TOVentFeature feature;
  TOVentFeatureBaseForm form;
};

}  // namespace

TEST_F(VentForm, ListsTheItemsOfTheFeaturesKind) {
  form.Show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Create vent");
  EXPECT_EQ(Items(), (std::vector<std::string>{"[NONE]", "Name STD", "Name HALF", "Name PLAIN"}));
  std::filesystem::create_directories(testsupport::TestOutputDir());
  form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/vent-editor-form.png"));
  form.Hide();
  // A solid model never offers half vents.
  feature.SetSolidModel(true);
  // Show rebuilds the items, hence the Hide and Show around each switch of the feature.
  form.Show();
  EXPECT_EQ(Items(), (std::vector<std::string>{"[NONE]", "Name STD", "Name PLAIN"}));
  form.Hide();
  feature.SetVentGUI(false);
  form.Show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Create sound bore");
  EXPECT_EQ(Items(), (std::vector<std::string>{"[NONE]", "Name SB"}));
}

TEST_F(VentForm, FilletBoxesStoreTheirChoiceAndAnotherVentResetsIt) {
  form.Show();
  Choose("STD");
  EXPECT_EQ(feature.GetSelectedVentID(), "STD");
  EXPECT_TRUE(form.ChBoxFilletStart->isChecked()) << "the item asks for fillets";
  form.ChBoxFilletStart->click();
  // From the box that STD had ticked, the first click stores 1 and the second 0.
  EXPECT_EQ(feature.GetApplyFilletStart(), 1);
  form.ChBoxFilletStart->click();
  EXPECT_EQ(feature.GetApplyFilletStart(), 0);
  form.ChBoxFilletEnd->click();
  EXPECT_EQ(feature.GetApplyFilletEnd(), 1);
  Choose("PLAIN");
  // 2 is neither of the values the clicks store: choosing another vent drops the stored choice,
  // and the box follows the item again. PLAIN was added without fillets, so its box is clear.
  EXPECT_EQ(feature.GetApplyFilletStart(), 2);
  EXPECT_EQ(feature.GetApplyFilletEnd(), 2);
  EXPECT_FALSE(form.ChBoxFilletStart->isChecked());
  Choose("");
  EXPECT_EQ(feature.GetSelectedVentID(), "");
  EXPECT_EQ(feature.Vent, nullptr);
}

TEST_F(VentForm, TransparencyMovesInStepsOf15) {
  form.Show();
  // Positions 1, 4 and 17 give 15, 60 and 255, and the level has to reach the output model as well
  // as the feature.
  for (int position : {1, 4, 17}) {
    form.TBTransparency->setValue(position);
    EXPECT_EQ(feature.GetTransparencyLevel(), position * 15);
    EXPECT_EQ(output.TransparencyLevel, position * 15);
  }
  // This slider counts tenths: 3 is a drag of 0.3.
  form.TBDragParameter->setValue(3);
  EXPECT_FLOAT_EQ(feature.GetPointDrag(), 0.3f);
}

TEST_F(VentForm, NoPointsWhileNoneIsChosen) {
  form.Show();
  ASSERT_EQ(form.ComboBoxVentName->currentIndex(), 0);
  // Neither the plain click nor the double click may start or finish the curve: it keeps no
  // points, and AllSet stays false.
  form.UserMouseDown(mbLeft, TShiftState{ssLeft}, 100, 100);
  form.UserMouseUp(mbLeft, TShiftState{}, 100, 100);
  form.UserMouseDown(mbLeft, TShiftState{ssLeft, ssDouble}, 100, 100);
  EXPECT_EQ(feature.GetSpline()->PointCount, 0);
  EXPECT_FALSE(feature.GetSpline()->AllSet);
}

TEST_F(VentForm, ScaleDialogChangesTheFirstSectionAndThePreview) {
  std::unique_ptr<TSysSpline> path = ventfix::VentSpline(*input);
  // Only positions are handed over, so the feature's spline gets points of its own and path keeps
  // its vertices.
  for (TSysVertex* v : path->Points()) feature.GetSpline()->AddPoint(v->Position());
  feature.GetSpline()->AllSet = true;
  form.Show();
  Choose("STD");
  TqeSplineEditVentComponentA* editor = form.SplineEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Menu.Items[editor->ScaleItem].Caption, "Scale");
  EXPECT_EQ(editor->Menu.Items[editor->PreviewItem].Caption, "Preview");
  form.BtnPreviewClick();
  ASSERT_NE(feature.GetPreviewModel(), nullptr);
  // Only the sum is kept, since changing the scale may replace the preview model.
  const double before = VentFormVertexSum(*feature.GetPreviewModel());
  TSysVertex* first = feature.GetSpline()->FirstPoint;
  // ScaleClick works on the menu's point, so that is set first. The call returns with the dialog
  // still open, which is why the test can change Value afterwards and then close it with done.
  editor->SetMenuPoint(first);
  editor->ScaleClick();
  EXPECT_FLOAT_EQ(editor->ScaleDialog().Value, 1.0f);
  editor->ScaleDialog().Value = 1.4f;
  // The new value counts even though the dialog ends with result 0.
  editor->ScaleDialog().done(0);
  ASSERT_NE(VentSplineCPInfoOf(first), nullptr);
  EXPECT_FLOAT_EQ(VentSplineCPInfoOf(first)->Scaling, 1.4f);
  ASSERT_NE(feature.GetPreviewModel(), nullptr);
  EXPECT_GT(feature.GetPreviewModel()->Facets.Count, 0);
  EXPECT_NE(VentFormVertexSum(*feature.GetPreviewModel()), before) << "the wider first section";
}

// Shown before the edition hands over the materials file (a tree just read),
// the editor keeps the stored choice; with the file it shows it.
TEST_F(VentForm, StoredChoiceSurvivesAShowWithoutMaterials) {
  feature.MaterialsFile = nullptr;
  // The ID is stored while there is no list to look it up in; the show must not take the lone
  // "[NONE]" row for a choice and overwrite it.
  feature.SetSelectedVentID("PLAIN");
  form.Show();
  EXPECT_EQ(Items(), (std::vector<std::string>{"[NONE]"}));
  EXPECT_EQ(feature.GetSelectedVentID(), "PLAIN");
  form.Hide();
  feature.MaterialsFile = &materials;
  form.Show();
  EXPECT_EQ(form.ComboBoxVentName->currentIndex(), 3);
  // The stored ID is resolved to the very entry in the materials' list, not to a copy.
  EXPECT_EQ(feature.Vent, materials.GetVents()->Find("PLAIN"));
}

// The compact layout with point dragging fixed by the customisation: the
// track bar goes, the groups under Settings start folded, and each group
// sits 5 under the one above, whatever folds.
TEST_F(VentForm, CompactLayoutFoldsAndStacksTheGroups) {
  // VentPointDragging outlives this test, so the destructor puts the old value back on every way
  // out of the body.
  struct TRestore {
    float Saved = VentPointDragging;
    ~TRestore() { VentPointDragging = Saved; }
  } restore;
  VentPointDragging = 0.3f;
  form.CompactLayout = true;
  form.Show();
  EXPECT_TRUE(form.TBDragParameter->isHidden());
  EXPECT_TRUE(form.LabelPointDragging->isHidden());
  EXPECT_FLOAT_EQ(feature.GetPointDrag(), 0.3f);
  EXPECT_FALSE(form.GroupSettings->GetCollapsed());
  EXPECT_TRUE(form.GroupVisualization->GetCollapsed());
  EXPECT_TRUE(form.GroupLinks->GetCollapsed());
  // Reads the geometry afresh at each call, so it can be repeated after a fold. The form's height
  // has to be the top margin, the bottom edge of the last group, three button heights and 20.
  const auto stacked = [&] {
    EXPECT_EQ(form.GroupVisualization->y(), form.GroupSettings->y() + form.GroupSettings->height() + 5);
    EXPECT_EQ(form.GroupLinks->y(), form.GroupVisualization->y() + form.GroupVisualization->height() + 5);
    EXPECT_EQ(form.height(), form.layout()->contentsMargins().top() + form.GroupLinks->y() + form.GroupLinks->height() +
                                 3 * form.BtnApply->sizeHint().height() + 20);
  };
  stacked();
  const int folded = form.height();
  form.GroupVisualization->SetCollapsed(false);
  stacked();
  EXPECT_GT(form.height(), folded);
  // Unfolded, the group ends 5 under the auto-preview box, which took the
  // track bar's row.
  const QRect box = form.ChBoxAutoPreview->geometry();
  // Within the grid's rounding of a pixel.
  EXPECT_NEAR(form.GroupVisualization->height(), box.y() + box.height() + 5, 1);
  EXPECT_LT(form.ChBoxAutoPreview->y(), form.TBTransparency->y() + 2 * form.TBTransparency->height());
  std::filesystem::create_directories(testsupport::TestOutputDir());
  form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/vent-form-compact.png"));
  // Folding the first group moves both groups below it, so the whole chain is checked once more.
  form.GroupSettings->SetCollapsed(true);
  stacked();
}
