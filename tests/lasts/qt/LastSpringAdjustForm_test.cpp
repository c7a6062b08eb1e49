// The last spring-adjust form on the fixture last (centred in the side
// view) with nine heel-standard files written for the test: the defaults,
// the toe spring on the target anchor line, the morph lifting the heel
// towards the standard, the difference values against Open3D, unequal
// sketches leaving the last, the line errors, and the record read back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "lasts/qt/OLastSpringAdjustFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "tests/support/PythonCheck.h"
#include "view/qt/ValueEdits.h"

namespace {

// A heel standard's profile: along the seat at the corner height, a sharp
// heel corner at x = -27, then up the back.
void SpringFormStandardFile(const std::string& file, float height) {
  TSysModel m;
  auto* s = new TSysSpline();
  // The seat runs from x = -12 to -25.5. The bound of -26.5 ends the loop before it reaches -27,
  // so the corner is added once, by the next line.
  for (float x = -12; x > -26.5f; x -= 1.5f) s->AddPoint({x, height, 0});
  s->AddPoint({-27, height, 0});
  // The back leans away as it rises: 1.5 above the corner x is -27.575, and 10.5 above it x is
  // -28.025.
  for (float y = height + 1.5f; y < height + 12; y += 1.5f) s->AddPoint({-27.5f - 0.05f * (y - height), y, 0});
  m.Splines->Add(s);
  m.SaveToVRML(file, "heelstandard", 0, 0, nullptr);
}

// Five millimetres make one model unit. A FileHeight of 12 gives 4 + 12 / 5 = 6.4, so a test can
// tell from the seat height which file was loaded.
float SpringFormCornerHeight(int32_t index) { return 4.0f + kLastHeelStandards[size_t(index)].FileHeight / 5.0f; }

// Fixture that needs the last, its curves and the folder of standards in place before the form is
// opened, because opening it generates the sketch lines the tests examine.
class LastSpringAdjustForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastSpringAdjustForm(); }
  void SetUp() override {
    // The fixture last moved to lie centred along X in the side view.
    RegisterForms();
    // This calls the set-up of a base further up and passes over the direct one, so that the last
    // can be shifted before it is saved and opened.
    TDocumentFormTest::SetUp();
    lastfix::MakeLast(last, lastOptions);
    for (TSysVertex* v : last.Vertices) v->X -= lastfix::kLastLength / 2;
    // The curves have points of their own, so they get the same shift as the mesh to stay on it.
    for (TSysSpline* s : *last.Splines)
      for (TSysVertex* v : s->Points()) v->X -= lastfix::kLastLength / 2;
    // An STL file holds facets but no curves, which is why the curves are added to the form's
    // input model further down.
    last.SaveToSTLFile(dir.File("last.stl"), nullptr);
    model = OpenFile(dir.File("last.stl"));
    std::filesystem::create_directories(dir.File("std"));
    for (int32_t i = 0; i < kLastHeelStandardCount; ++i)
      SpringFormStandardFile(LastHeelStandardFileName(dir.File("std"), i), SpringFormCornerHeight(i));
    form = Insert<TOLastSpringAdjustFeatureForm>(afOLastSpringAdjust, model);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->GetInputModel(), nullptr);
    AddLastCurves(*form->GetInputModel());
    form->editStandardFilePath->setText(QString::fromStdString(dir.File("std")));
    doc.EditItem(form->GetTreeItem());
    // Two source lines show that opening the form found both the curves and the standard.
    // Otherwise the last message is printed as the reason.
    ASSERT_EQ(form->Lines().Source->SketchPrimitives->Count, 2) << messages.LastText();
  }
  TSysModel& Input() { return *form->GetInputModel(); }
  TSysModel& Output() { return *form->GetOutputModel(); }
  TVector3f TargetToeEnd() {
    // The anchor line is the last primitive of the target sketch, and its final point is the toe
    // end. If that primitive is no polyline, the height of -100 makes the caller's comparison fail
    // without a null pointer being followed.
    auto* anchor = dynamic_cast<T2DPrimitivePolyLine*>(form->Lines().Target->SketchPrimitives->Last);
    return anchor ? anchor->GetPoint(anchor->PointCount() - 1) : TVector3f{0, -100, 0};
  }
  bool OutputIsInput() {
    // Equal counts let both vertex lists be walked in step without running off the end of the
    // input's.
    if (Output().Vertices.Count != Input().Vertices.Count) return false;
    const TSysVertex* a = Input().Vertices.First;
    for (const TSysVertex* v : Output().Vertices) {
      // The distance must be exactly zero: the output has to be a plain copy, and even a tiny
      // morph counts as a difference.
      if (VectorDistance3f(v->Position(), a->Position()) != 0) return false;
      a = a->Next;
    }
    return true;
  }
  TOLastSpringAdjustFeatureForm* form = nullptr;
};

TEST_F(LastSpringAdjustForm, DefaultsAndTheToeSpringOnTheAnchorLine) {
  EXPECT_DOUBLE_EQ(form->editA->GetValue(), 0.01);
  EXPECT_DOUBLE_EQ(form->editB->GetValue(), 2.0);
  EXPECT_DOUBLE_EQ(form->editP->GetValue(), 0.4);
  EXPECT_EQ(form->ComboBoxStandard->count(), 9);
  EXPECT_EQ(form->ComboBoxStandard->currentIndex(), 7);
  EXPECT_TRUE(form->ComboBoxStandard->currentText().endsWith(QStringLiteral(" Heel 10mm")));
  // The label says 10mm while the file height is 12, so the file has to be chosen by the table's
  // FileHeight and not by the text shown.
  EXPECT_EQ(kLastHeelStandards[7].FileHeight, 12);
  // The default standard's file is the 12 mm one: its seat height says so.
  const TSysSpline* standard = form->StandardSpline(7);
  ASSERT_NE(standard, nullptr);
  EXPECT_NEAR(standard->FirstPoint->Y, SpringFormCornerHeight(7), 1e-4);
  EXPECT_EQ(form->ComboBoxToespring->count(), 13);
  EXPECT_EQ(form->ComboBoxToespring->currentText(), QStringLiteral("5 mm"));
  // 5 mm at five millimetres to the unit is a height of 1.
  EXPECT_FLOAT_EQ(TargetToeEnd().Y, 1.0f);

  form->ComboBoxToespring->setCurrentIndex(0);
  EXPECT_EQ(form->ComboBox2->currentIndex(), 0) << "the panel's box follows";
  EXPECT_FLOAT_EQ(TargetToeEnd().Y, 3.0f) << "15 mm is 3 units";
  // Here the change starts at the panel's box and must reach the main one, the reverse of the toe
  // spring step above.
  form->ComboBox1->setCurrentIndex(2);
  EXPECT_EQ(form->ComboBoxStandard->currentIndex(), 2);
  // The line is fetched after the change of standard. Its point 1 is the heel point, at the corner
  // height of file 2.
  auto* heelLine = dynamic_cast<T2DPrimitivePolyLine*>(form->Lines().Standard->SketchPrimitives->First);
  ASSERT_NE(heelLine, nullptr);
  EXPECT_NEAR(heelLine->GetPoint(1).Y, SpringFormCornerHeight(2), 1e-3) << "the new standard's heel point";
  EXPECT_FLOAT_EQ(TargetToeEnd().Y, 3.0f) << "the toe spring stays chosen";
  editfix::SaveShot(*form, "last-spring-adjust-form.png");
}

TEST_F(LastSpringAdjustForm, ApplyMorphsTheLastAndItsDifferenceIsOpen3DsDistanceTimesFive) {
  form->ComboBoxStandard->setCurrentIndex(0);
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const TSysSpline* before = Input().Splines->FindByName("inFeathCrv");
  const TSysSpline* after = Output().Splines->FindByName("inFeathCrv");
  ASSERT_TRUE(before && after);
  // Half a unit is 2.5 mm, well beyond rounding.
  EXPECT_GT(after->FirstPoint->Y - before->FirstPoint->Y, 0.5f) << "the heel end rises";
  form->chboxShowDiffMap->setChecked(true);
  // Qt's setChecked does not emit clicked, so the click handler is called by hand.
  form->chboxShowDiffMapClick();
  EXPECT_EQ(Output().ColorFlags, 4);
  EXPECT_EQ(form->ColorScale().Scheme, 3);

  // One flat list feeds the script, which reads it in this order: the two counts, the input's
  // vertices, three indices for each facet, then the query points up to the end.
  std::vector<double> numbers{double(Input().Vertices.Count), double(Input().Facets.Count)};
  std::vector<const TSysVertex*> in;
  for (const TSysVertex* v : Input().Vertices) {
    numbers.insert(numbers.end(), {v->X, v->Y, v->Z});
    in.push_back(v);
  }
  for (const TSysFacet* f : Input().Facets)
    for (const TSysVertex* c : f->Vertex) {
      // Facets point to their corners while Open3D wants indices, so each corner is looked up in
      // the vertex list. The search stops only at a match, so every corner must be in that list.
      size_t k = 0;
      while (in[k] != c) ++k;
      numbers.push_back(double(k));
    }
  std::vector<float> ours;
  int i = 0;
  for (const TSysVertex* v : Output().Vertices)
    if (i++ % 11 == 0) {
      numbers.insert(numbers.end(), {v->X, v->Y, v->Z});
      // The stored value carries a sign and Open3D's distance does not, so the magnitudes are
      // compared.
      ours.push_back(std::fabs(v->Value));
    }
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
    // The form gives millimetres and Open3D gives model units, hence the factor of 5.
    EXPECT_NEAR(ours[k], theirs[k] * 5, 1e-3) << k;
    moved += ours[k] > 1.0f ? 1 : 0;
  }
  // Without this count, a last that had not moved at all would pass with zeros on both sides.
  EXPECT_GT(moved, 10) << "the heel moved by millimetres";
  form->BtnOKClick();
  EXPECT_EQ(Output().ColorFlags, 1) << "hiding the form hides the difference colours";
}

TEST_F(LastSpringAdjustForm, UnequalSketchesLeaveTheLastAndLineErrorsAreRaised) {
  // An extra completed line leaves the target sketch unequal to the source. The rebuild then still
  // succeeds, but passes the input through unmorphed.
  NewLastSpringPolyLine(*form->Lines().Target, 0)->UpdateCompleteness(true);
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(OutputIsInput());

  lastfix::DropCurve(Input(), "heelCrv");
  try {
    // The method is called directly, not through a rebuild, so that its exception reaches the
    // test.
    form->GenerateFromStandard();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to find back curve");
  }
  // The error leaves no source lines behind, not even those of the earlier successful run.
  EXPECT_EQ(form->Lines().Source->SketchPrimitives->Count, 0);
  // A folder without the standards: no spline to find the heel point on.
  form->editStandardFilePath->setText(QString::fromStdString(dir.File("none")));
  // The heel curve is still missing, yet a different message comes: the standard's heel point is
  // looked for before the back curve.
  try {
    form->GenerateFromStandard();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to detect standard heel point");
  }
}

TEST_F(LastSpringAdjustForm, TheRecordIsReadBackByteForByte) {
  // A, P and the standard are moved off their defaults of 0.01, 0.4 and 7, so a value that is not
  // read back shows up.
  form->editA->SetValue(0.02);
  form->editP->SetValue(0.5);
  form->ComboBoxStandard->setCurrentIndex(3);
  form->ComboBoxToespring->setCurrentIndex(4);
  form->chboxShowProfile->setChecked(true);
  form->AddFeatureLink(model);
  EXPECT_EQ(form->ListBoxHeelStandard->count(), 1);
  EXPECT_NE(form->refHeelStandardModel_SAVEREF, 0);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 56);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record[10], 1) << "version 1";
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastSpringAdjustFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  // Both sides are narrowed to float because 0.02 has no exact binary form and differs between the
  // two precisions.
  EXPECT_FLOAT_EQ(float(read->editA->GetValue()), 0.02f);
  EXPECT_EQ(read->ComboBoxStandard->currentIndex(), 3);
  // The test never set this panel box itself, so reading a record must also bring it into line
  // with the main box.
  EXPECT_EQ(read->ComboBox1->currentIndex(), 3);
  EXPECT_EQ(read->ComboBoxToespring->currentIndex(), 4);
  EXPECT_EQ(read->editStandardFilePath->text().toStdString(), dir.File("std"));
  EXPECT_EQ(read->ListBoxHeelStandard->count(), 1) << "the dropped model node found again";
  const std::vector<uint8_t> again = lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 56);
  EXPECT_EQ(again, record);
}

TEST_F(LastSpringAdjustForm, TheEditionPanelMirrorsTheBoxes) {
  GlobalMordanaProperty().Edition = kLastSpringEdition;
  GlobalMordanaProperty().UserLevel = 0;
  // The form picks its layout when it is opened, so it is hidden and opened again after the
  // edition and user level change.
  form->hide();
  doc.EditItem(form->GetTreeItem());
  EXPECT_FALSE(form->panelSorvikModifyShapeSkin->isHidden());
  EXPECT_TRUE(form->TC1->isHidden());
  EXPECT_FALSE(form->ImageSpringAdjust->pixmap().isNull()) << "the panel's picture from the program folder";
  form->ComboBox2->setCurrentIndex(0);
  EXPECT_EQ(form->ComboBoxToespring->currentIndex(), 0);
  EXPECT_FLOAT_EQ(TargetToeEnd().Y, 3.0f);
  form->btnShowGrid->setChecked(true);
  form->chboxSorvikShowGridClick();
  // The grid sketch is filled by the handler just called.
  EXPECT_EQ(form->Lines().Grid->SketchPrimitives->Count, 22);
  form->btnShowDifference->setChecked(true);
  form->chboxSorvikShowDifferenceClick();
  EXPECT_TRUE(form->chboxShowDiffMap->isChecked());
  // Unlike the direct handler calls above, click() emits the button's signal, so the connection
  // behind it is tested too.
  form->Button1->click();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  editfix::SaveShot(*form, "last-spring-adjust-panel.png");
  // These settings are global, so they are put back for whatever runs next.
  GlobalMordanaProperty().Edition = 0;
  GlobalMordanaProperty().UserLevel = 1;
}

}  // namespace
