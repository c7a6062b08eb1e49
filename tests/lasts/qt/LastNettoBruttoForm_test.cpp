// The last net-to-gross form on the fixture last: Apply lowers the bottom
// and disables itself, the first edit puts the net last back; the
// difference values are Open3D's distances to the net last times 5; a cut
// line that parts nothing and a last without "feathCrv" fail inside the
// rebuild message with the net last kept; the edition panel's controls
// drive the settings; the record read back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/qt/OLastNettoBruttoFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "tests/support/PythonCheck.h"
#include "view/qt/ValueEdits.h"

namespace {

// Runs the net-to-gross form from a placed cut line to a lowered bottom and back, always comparing
// the output with the untouched input model. Apply builds the gross last, while an edit, Show
// blend or a failed build leaves the net last as the output. The settings exist twice, on the
// normal page and on the edition panel, and the tests change one side and read the other. Lengths
// in the edits are millimetres and the model's are units of 5 mm, hence the factor 5 in the
// checks.
class LastNettoBruttoForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastNettoBruttoForm(); }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TOLastNettoBruttoFeatureForm>(afOLastNettoBrutto, model);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->GetInputModel(), nullptr);
    AddLastCurves(*form->GetInputModel());
    // The order matters: the combined feather curve is made from the curves added above and must
    // exist before the item is edited, because showing the form places the cut line from it.
    ASSERT_TRUE(CombineLastFeatherCurves(form->GetInputModel()));
    doc.EditItem(form->GetTreeItem());
    ASSERT_GT(form->CutLine().PointCount, 10) << "placed at show";
  }
  TSysModel& Input() { return *form->GetInputModel(); }
  TSysModel& Output() { return *form->GetOutputModel(); }
  // The largest and smallest lowering of the output's vertices.
  void Lowering(float& least, float& most) {
    // Start values far outside any lowering of the last, so the first vertex replaces both.
    least = 1e9f;
    most = -1e9f;
    std::vector<const TSysVertex*> in;
    for (const TSysVertex* v : Input().Vertices) in.push_back(v);
    size_t i = 0;
    for (const TSysVertex* v : Output().Vertices) {
      // Pairs vertices by their order, so it holds only while the output keeps the count and order
      // of the input. A positive value means the vertex moved down.
      const float dy = in[i++]->Y - v->Y;
      least = std::min(least, dy);
      most = std::max(most, dy);
    }
  }
  // Compares without tolerance: putting the net last back must restore the exact coordinates. The
  // counts are compared first, which keeps the index into the input's vertices in range.
  bool OutputIsInput() {
    if (Output().Vertices.Count != Input().Vertices.Count) return false;
    std::vector<const TSysVertex*> in;
    for (const TSysVertex* v : Input().Vertices) in.push_back(v);
    size_t i = 0;
    for (const TSysVertex* v : Output().Vertices)
      if (VectorDistance3f(v->Position(), in[i++]->Position()) != 0) return false;
    return true;
  }
  TOLastNettoBruttoFeatureForm* form = nullptr;
};

TEST_F(LastNettoBruttoForm, ApplyLowersTheBottomAndTheFirstEditPutsTheNetLastBack) {
  EXPECT_TRUE(form->BtnApply->isEnabled());
  editfix::SaveShot(*form, "last-net-gross-form.png");
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  float least = 0, most = 0;
  Lowering(least, most);
  EXPECT_NEAR(least, 0.0f, 1e-6f) << "the top stays";
  EXPECT_NEAR(most, 0.6f, 1e-5f) << "3 mm is 0.6 units";
  EXPECT_FALSE(form->BtnApply->isEnabled());
  EXPECT_FALSE(form->btnLastApply->isEnabled());
  EXPECT_EQ(Output().ColorFlags, 1) << "no difference colours unless asked";
  EXPECT_EQ(form->UpperBlendLine().PointCount, 0);
  EXPECT_GE(form->editBlendAreaSize->GetValue(), 10.0) << "the automatic sizes written back";
  EXPECT_LE(form->editBlendAreaSizeToe->GetValue(), 40.0);
  EXPECT_DOUBLE_EQ(form->SorvikeditBlendAreaSizeHeel->GetValue(), form->editBlendAreaSizeHeel->GetValue());

  // The same with 4 mm, through the edition panel's edit.
  form->SorvikEditSoleHeight->SetValue(4.0);
  // The handler is called by the test after the value is set; it copies the value to the normal
  // page's edit and puts the net last back.
  form->SorvikEditSoleHeightChange();
  EXPECT_DOUBLE_EQ(form->editSoleHeight->GetValue(), 4.0);
  EXPECT_TRUE(form->BtnApply->isEnabled()) << "the edit put the net last back";
  EXPECT_TRUE(OutputIsInput());
  // Qt ignores click() on a disabled button, so this step also needs the edit to have enabled the
  // panel's Apply again.
  form->btnLastApply->click();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  Lowering(least, most);
  // 4 mm divided by 5 is 0.8 units.
  EXPECT_NEAR(most, 0.8f, 1e-5f);
  // The colour scale is in millimetres and follows the sole height: for 4 mm the tolerance is 0.4
  // and the range just over 4.
  EXPECT_NEAR(form->ColorScale().Tolerance, 0.4f, 1e-6f);
  EXPECT_NEAR(form->ColorScale().Range, 4.01f, 1e-5f);

  form->btnShowBlendClick();
  EXPECT_TRUE(OutputIsInput());
  EXPECT_GT(form->UpperBlendLine().PointCount, 0) << "Show blend draws both lines";
  EXPECT_EQ(form->LowerBlendLine().Color, 13132800u);
}

TEST_F(LastNettoBruttoForm, TheDifferenceValuesAreOpen3DsDistancesToTheNetLastTimesFive) {
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The button's state is set before its handler is called, so the handler finds it pressed.
  form->btnShowDifference->setChecked(true);
  form->btnShowDifferenceClick();
  EXPECT_EQ(Output().ColorFlags, 4);
  EXPECT_EQ(form->ColorScale().Scheme, 3);
  // One flat list goes to the script: the two counts, the net last's vertices, three corner
  // indices per facet, then the points to measure. The script reads them in this order, so both
  // have to change together.
  std::vector<double> numbers{double(Input().Vertices.Count), double(Input().Facets.Count)};
  std::vector<const TSysVertex*> in;
  for (const TSysVertex* v : Input().Vertices) {
    numbers.insert(numbers.end(), {v->X, v->Y, v->Z});
    in.push_back(v);
  }
  for (const TSysFacet* f : Input().Facets)
    for (const TSysVertex* c : f->Vertex) {
      // Turns the corner pointer into its zero-based place among the vertices written above. The
      // search ends because a facet's corners belong to the same model.
      size_t k = 0;
      while (in[k] != c) ++k;
      numbers.push_back(double(k));
    }
  std::vector<float> ours;
  int i = 0;
  for (const TSysVertex* v : Output().Vertices)
    if (i++ % 7 == 0) {
      numbers.insert(numbers.end(), {v->X, v->Y, v->Z});
      // Every seventh vertex is sent, 0, 7, 14 and so on. The sign of the form's value is dropped
      // because Open3D's compute_distance gives unsigned distances.
      ours.push_back(std::fabs(v->Value));
    }
  // What is left after the counts, vertices and facets are the query points, three numbers each.
  // Open3D's scene takes float32 positions and uint32 indices, and repr prints each distance
  // without rounding it to fewer digits.
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
nv = int(num()); nf = int(num())
v = np.array([[num(), num(), num()] for _ in range(nv)], dtype=np.float32)
f = np.array([[int(num()), int(num()), int(num())] for _ in range(nf)], dtype=np.uint32)
q = np.array(data[pos:], dtype=np.float32).reshape(-1, 3)
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.core.Tensor(v), o3d.core.Tensor(f))
for d in scene.compute_distance(o3d.core.Tensor(q)).numpy(): print(repr(float(d)))
)";
  const std::vector<double> theirs = testsupport::RunPythonNumbers(dir, script, numbers);
  ASSERT_EQ(theirs.size(), ours.size());
  int moved = 0;
  for (size_t k = 0; k < ours.size(); ++k) {
    // A vertex 0.6 units from the net last must carry the value 3.0.
    EXPECT_NEAR(ours[k], theirs[k] * 5, 1e-3) << k;
    // Counts vertices more than 1 mm away, so the comparison cannot pass on unmoved vertices
    // alone.
    moved += ours[k] > 1.0f ? 1 : 0;
  }
  EXPECT_GT(moved, 10) << "the bottom is some 3 mm away";
  form->BtnOKClick();
  EXPECT_EQ(Output().ColorFlags, 1) << "hiding the form hides the difference colours";
  EXPECT_FALSE(form->ColorScale().isVisible());
}

TEST_F(LastNettoBruttoForm, ACutLineThatPartsNothingOrNoFeatherCurveFailsAndKeepsTheNetLast) {
  TSysSpline& cut = form->CutLine();
  // The line placed at show is replaced by a closed rectangle of 4 by 2 units at one Z, which does
  // not divide the last.
  cut.Clear();
  for (const TVector3f& p : std::vector<TVector3f>{{26, 10, 9}, {30, 10, 9}, {30, 12, 9}, {26, 12, 9}}) cut.AddPoint(p);
  cut.SetClosed(true);
  form->BtnApplyClick();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to build last netto/brutto (Unable to place blending area. Please change the location of the "
            "cut curve.)");
  EXPECT_TRUE(OutputIsInput());
  // Unlike after a successful build, Apply stays enabled, so the user can move the line and try
  // again.
  EXPECT_TRUE(form->BtnApply->isEnabled());

  lastfix::DropCurve(Input(), "feathCrv");
  // Cleared so that the text checked next can only come from the second attempt.
  messages.Clear();
  form->BtnApplyClick();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to build last netto/brutto (Unable to place cut line: feathCrv not found)");
  EXPECT_TRUE(OutputIsInput());
}

TEST_F(LastNettoBruttoForm, TheEditionPanelDrivesTheSettingsAndTheRecordKeepsThem) {
  GlobalMordanaProperty().Edition = kLastNetGrossEdition;
  GlobalMordanaProperty().UserLevel = 0;
  // Set while the normal page is still in use. Opening the form again under the new edition has to
  // carry 3.5 over to the panel.
  form->editSoleHeight->SetValue(3.5);
  form->hide();
  doc.EditItem(form->GetTreeItem());
  EXPECT_FALSE(form->panelSorvikNettoBruttoSkin->isHidden());
  EXPECT_TRUE(form->TC1->isHidden());
  EXPECT_DOUBLE_EQ(form->SorvikEditSoleHeight->GetValue(), 3.5) << "the panel takes the settings";
  editfix::SaveShot(*form, "last-net-gross-panel.png");
  // The two ends of the scroll bar map to the ends of the drag parameter, 100 to 1.0 and 0 to 0.0.
  // Dragging leaves both end points of the cut line free to move.
  form->ScrollBarDrag->setValue(100);
  EXPECT_FLOAT_EQ(form->CutLine().GetDragParameter(), 1.0f);
  EXPECT_FLOAT_EQ(form->CutLine().DragScaleFactor, 0.1f);
  EXPECT_FALSE(form->CutLine().DragStartPointFixed);
  EXPECT_FALSE(form->CutLine().DragEndPointFixed);
  form->ScrollBarDrag->setValue(0);
  EXPECT_FLOAT_EQ(form->CutLine().GetDragParameter(), 0.0f);

  form->SorvikComboBoxPlacementMethod->setCurrentIndex(1);
  EXPECT_EQ(form->ComboBoxPlacementMethod->currentIndex(), 1);
  EXPECT_FALSE(form->SorvikPanelDistanceToFeatureLine->isHidden());
  // isHidden() reads the widget's own flag. The page around this panel is hidden in this edition,
  // so isVisible() would be false whatever the method chosen.
  EXPECT_FALSE(form->PanelDistanceToFeatureLine->isHidden());
  form->SorvikEditToeDist->SetValue(6.5);
  form->SorvikEditToeDist->ChangeValue();
  EXPECT_DOUBLE_EQ(form->EditToeDist->GetValue(), 6.5);

  // While automatic blending is on, the sizes are not open to editing. Unchecking the panel's box
  // unlocks the edits on both sides.
  EXPECT_FALSE(form->editBlendAreaSizeToe->isEnabled());
  form->SorvikChBoxAutoBlend->setChecked(false);
  form->SorvikChBoxAutoBlendClick();
  EXPECT_FALSE(form->ChBoxAutoBlend->isChecked());
  EXPECT_TRUE(form->editBlendAreaSizeToe->isEnabled());
  EXPECT_TRUE(form->SorvikeditBlendAreaSizeHeel->isEnabled());
  form->SorvikeditBlendAreaSizeHeel->SetValue(12.5);
  form->SorvikeditBlendAreaSizeHeelChange();
  EXPECT_DOUBLE_EQ(form->editBlendAreaSizeHeel->GetValue(), 12.5);
  form->BtnPlaceClick();
  // Makes the last check of this test meaningful: the line has points when the file is written, so
  // an empty line after reading shows it was left out of the record.
  ASSERT_GT(form->CutLine().PointCount, 4) << "placed above the feather curve";
  // Changed again after placing, so the record must hold 4.5 and not the 3.5 set at the start.
  form->editSoleHeight->SetValue(4.5);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 59);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record[10], 1) << "version 1";
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastNettoBruttoFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_DOUBLE_EQ(read->editSoleHeight->GetValue(), 4.5);
  EXPECT_EQ(read->ComboBoxPlacementMethod->currentIndex(), 1);
  EXPECT_DOUBLE_EQ(read->EditToeDist->GetValue(), 6.5);
  EXPECT_DOUBLE_EQ(read->editBlendAreaSizeHeel->GetValue(), 12.5);
  EXPECT_FALSE(read->ChBoxAutoBlend->isChecked());
  EXPECT_EQ(read->CutLine().PointCount, 0) << "the cut line is not stored";
}

}  // namespace
