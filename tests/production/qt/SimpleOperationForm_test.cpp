// The simple-operation form: its page for the chosen operation, the
// enabled state of the alignment's settings, and the rebuild's dispatch by
// caption with its failure text and the output restored.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/qt/SFileFeatureFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "formats/wyCompressionComponentA.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/voMotionProgramUnit.h"
#include "meshops/voCreateSafety2DContourComponentA.h"
#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "meshops/wyRemoveSliversComponentA.h"
#include "meshops/wySwapEdgeComponentA.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "production/OSimpleOperationTableUnit.h"

#include "meshops/ocCheckOcclusionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/ewSubscanAlignmentComponentA.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Drives the simple-operation form on a real document: SetUp builds a closed box, saves it as STL,
// opens the file and inserts the form on its node. A test picks an operation by its caption, sets
// the controls of that page, calls Rebuild and reads the outcome from the output model, the
// message log or the form's components. Tests that need another shape get a second form from
// FormOn. Messages pile up over a test, so they are cleared where a later check must see fresh
// ones.
class SimpleOperationFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // Must come before Insert, which asks for the form by its kind afOSimpleOperation.
    RegisterSimpleOperationForm();
    TDocumentFormTest::SetUp();
    // A closed box of 12 facets as the form's input.
    TSysModel box;
    TSysVertex* v[8];
    // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 (binary 101)
    // is (10, 0, 10).
    for (int i = 0; i < 8; ++i)
      v[i] = box.AddVertex({i & 1 ? 10.0f : 0.0f, i & 2 ? 10.0f : 0.0f, i & 4 ? 10.0f : 0.0f});
    // Two triangles per side, wound so that the normals point outwards: {0, 2, 1} runs (0,0,0),
    // (0,10,0), (10,0,0), whose normal points to negative z. The signed volume is therefore +1000,
    // on which the volume checks below depend. Turning one triple round would upset them.
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) box.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
    box.SaveToSTLFile(dir.File("box.stl"), nullptr);
    node = OpenFile(dir.File("box.stl"));
    form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, node);
    ASSERT_NE(form, nullptr);
  }
  // Works on the fixture's own form. The caption has to match the list's text exactly, since a
  // combo box that is not editable ignores a text it does not hold and keeps the old choice. Tests
  // with a form from FormOn set that form's combo box themselves.
  void Choose(const char* caption) { form->ComboBoxOperation->setCurrentText(QString::fromLatin1(caption)); }
  // The tab's text is the page's number as a string, such as "45", so it can be compared with the
  // operation table directly.
  std::string Page() const { return form->PageControl->tabText(form->PageControl->currentIndex()).toStdString(); }
  // Flattens the mesh into nine floats per facet, in facet order and corner order. Equal vectors
  // mean the same geometry in the same order; a model without facets gives an empty vector.
  static std::vector<float> Positions(const TSysModel& m) {
    std::vector<float> p;
    for (TSysFacet* f : m.Facets)
      for (int i = 0; i < 3; ++i) {
        const TVector3f q = f->Vertex[i]->Position();
        p.insert(p.end(), {q.X, q.Y, q.Z});
      }
    return p;
  }
  // A form on a new document whose input is the model saved as Name.
  TOSimpleOperationFeatureForm* FormOn(TSysModel& model, const char* name) {
    // The model reaches the form by way of an STL file, so the form works on what was read back
    // and not on the object passed in. The result can be null, which the callers check.
    model.SaveToSTLFile(dir.File(name), nullptr);
    TFeatureTreeItem* file = OpenFile(dir.File(name));
    return Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, file);
  }

  TTempDir dir;
  TFeatureTreeItem* node = nullptr;
  TOSimpleOperationFeatureForm* form = nullptr;
};

TEST_F(SimpleOperationFormTest, TheChosenOperationShowsItsPage) {
  EXPECT_EQ(form->OperationCaption(), "Split long edges") << "the list starts at item 4";
  Choose("Align subscans");
  // isHidden tells whether the control itself was hidden and does not depend on the form being on
  // screen, so the page can be tested without showing the form.
  EXPECT_FALSE(form->PageControl->isHidden());
  EXPECT_EQ(form->PageControl->tabText(form->PageControl->currentIndex()).toStdString(), "45");
  Choose("Check Occlusion");
  EXPECT_EQ(form->PageControl->tabText(form->PageControl->currentIndex()).toStdString(), "50");
  Choose("Swap normals");
  EXPECT_TRUE(form->PageControl->isHidden());
  Choose("Draw simple vector or ball");
  EXPECT_EQ(form->PageControl->tabText(form->PageControl->currentIndex()).toStdString(), "57");

  // The calibration file only for axis-based alignment; the point count
  // only without all points.
  EXPECT_FALSE(form->EditCalibrationFile->isEnabled());
  form->ChBoxAxisBased->setChecked(true);
  EXPECT_TRUE(form->EditCalibrationFile->isEnabled());
  EXPECT_TRUE(form->PBPointsPerSubscan->isEnabled());
  form->ChBoxAllPoints->setChecked(true);
  EXPECT_FALSE(form->PBPointsPerSubscan->isEnabled());
  EXPECT_FALSE(form->LabelPointsPerSubscan->isEnabled());
}

TEST_F(SimpleOperationFormTest, TheRebuildDispatchesByCaption) {
  // Fetched once and read after several rebuilds: the test counts on the form keeping the same
  // model object and replacing its content.
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(output, nullptr);
  // An operation whose rebuild leaves the model as it came.
  Choose("Mesh Optimization");
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(output->Facets.Count, 12);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();

  // One that cannot run without its pick: the form's failure text, the
  // input restored.
  Choose("Merge two impressions");
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  // The whole text is compared: the reason stands in brackets inside the form's fixed wording. The
  // 12 facets checked next show that the box is back in the output after the failure.
  EXPECT_EQ(messages.LastText(),
            "Unable to perform simple operation (no second impression picked), try to replace objects");
  EXPECT_EQ(output->Facets.Count, 12);

  // The alignment takes the page's settings (counts rounded up) and fails
  // on points without scan data.
  messages.Clear();
  Choose("Align subscans");
  // 2.2 must become 3, which tells rounding up from rounding to nearest (that would give 2); 450.5
  // becomes 451. The cut-off is a measure and not a count, so 0.25 stays as it is.
  form->PBMaxIterations->SetValue(2.2);
  form->PBPointsPerSubscan->SetValue(450.5);
  form->PBCutOff->SetValue(0.25);
  form->ChBoxStereoPoints->setChecked(false);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("No extended scan data"), std::string::npos) << messages.LastText();
  // The run failed, yet the settings are in the component: they are copied before it executes.
  EXPECT_EQ(form->SubscanAlignment().MaxIterations, 3);
  EXPECT_EQ(form->SubscanAlignment().PointsPerSubscan, 451);
  EXPECT_DOUBLE_EQ(form->SubscanAlignment().CutOff, 0.25);
  EXPECT_FALSE(form->SubscanAlignment().OnlyUseStereoPoints);
  EXPECT_EQ(output->Facets.Count, 12);
}

TEST_F(SimpleOperationFormTest, TheWorkflowsCalibrationGoesToBothComponents) {
  TkuCalibrationComponentA calibration;
  form->SetCalibration(&calibration);
  EXPECT_EQ(form->SubscanAlignment().Calibration, &calibration);
  EXPECT_EQ(form->OcclusionCheck().Calibration, &calibration);
  // The form outlives this test's local calibration object, so the pointer is withdrawn before the
  // object goes out of scope.
  form->SetCalibration(nullptr);
  EXPECT_EQ(form->SubscanAlignment().Calibration, nullptr);
}

TEST_F(SimpleOperationFormTest, EveryOperationWithAPageShowsIt) {
  // The same index is used for the combo box and for the operation table, so both must list the
  // operations in the same order. An empty page name in the table means that the page control is
  // hidden.
  for (int32_t index = 0; index < kSimpleOperationCount; ++index) {
    form->ComboBoxOperation->setCurrentIndex(index);
    const std::string page = SimpleOperationPage(index);
    EXPECT_EQ(form->PageControl->isHidden(), page.empty()) << index;
    if (!page.empty()) {
      EXPECT_EQ(Page(), page) << index;
    }
  }
  form->resize(420, 520);
  form->show();
  for (const char* caption : {"Split long edges", "Simple Plane Cut", "Remove slivers (wyS new edition)",
                              "Analyse/Repair model files", "Draw simple vector or ball"}) {
    Choose(caption);
    const std::string name = "simple-operation-page-" + Page() + ".png";
    editfix::SaveShot(*form, name);
  }
  // The drawing page's edits follow their check boxes.
  EXPECT_FALSE(form->PBEditBallRadius->isEnabled());
  form->CheckBoxDrawBall->setChecked(true);
  EXPECT_TRUE(form->PBEditBallRadius->isEnabled());
  form->CheckBoxDrawVector->setChecked(false);
  EXPECT_FALSE(form->PBEditVectorLength->isEnabled());
  EXPECT_FALSE(form->EditDrawSimpleVectorDirection->isEnabled());
  // A new scan-spline index rebuilds the feature at once.
  Choose("Swap normals");
  form->PBSpinEditScanSplineIndex->SetValue(2);
  // No Rebuild call follows: ChangeValue has to trigger it. The volume of -1000 proves that it
  // ran, as swapping the normals turns the sign of the box's +1000.
  form->PBSpinEditScanSplineIndex->ChangeValue();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_NEAR(ModelVolume(form->GetOutputModel()), -1000, 0.01) << "rebuilt with the chosen operation";
  // The dot-plate list entered last shows in colour until it is left.
  const QColor silver = form->ListBoxDotPlateCam1->palette().color(QPalette::Base);
  EXPECT_EQ(silver, QColor(0xC0, 0xC0, 0xC0));
  // The handlers take the camera's number, and just that camera's list may change colour; the
  // other one is checked to be still silver.
  form->ListBoxDotPlateCamEnter(1);
  // In this colour value the lowest byte is red: 00 A0 A0 FF reads as blue A0, green A0, red FF,
  // hence QColor(0xFF, 0xA0, 0xA0).
  EXPECT_EQ(form->ListBoxDotPlateCam1->palette().color(QPalette::Base), QColor(0xFF, 0xA0, 0xA0))
      << "10526975 = $00A0A0FF";
  EXPECT_EQ(form->ListBoxDotPlateCam0->palette().color(QPalette::Base), silver);
  form->ListBoxDotPlateCamExit(1);
  EXPECT_EQ(form->ListBoxDotPlateCam1->palette().color(QPalette::Base), silver);
  // The printer-supports angle goes to the component at once.
  form->EditPrinterSupportAngle->SetValue(40);
  // The component is read without a Rebuild in between, so the edit's own handler must have passed
  // the angle on.
  form->EditPrinterSupportAngle->ChangeValue();
  EXPECT_FLOAT_EQ(form->PrinterSupports().GetSupportAngle(), 40);
}

TEST_F(SimpleOperationFormTest, TheChosenOperationAndThePagesComeBackFromTheTreeFile) {
  // Differs from the caption the form opens with, "Split long edges", so a choice lost in the file
  // could not pass unnoticed. The settings below belong to several pages; they are kept whichever
  // operation is chosen.
  Choose("Simple Plane Cut");
  form->EditSplitLongEdgesMaxDist->SetValue(2.5);
  form->ComboBoxSimplePlaneCutAxis->setCurrentIndex(1);
  form->ChBoxSimplePlaneCutSwap->setChecked(true);
  form->EditSimplePlaneCutOffset->SetValue(3.25);
  form->EditInspectDMCFile->setText(QStringLiteral("c:\\milling\\part.dmc"));
  form->RadioPlaneColour->setChecked(true);
  form->ScrollBarTransparency->setValue(40);
  form->MemoTransformMatrix->setPlainText(QStringLiteral("1 0 0 0"));
  form->ComboBoxThreshRemovePtsWithLowQual->setCurrentIndex(1);
  form->PBSuperSpinMaxCurvature->SetValue(0.75);
  form->EditRemoveSliversIterations->SetValue(4);
  form->ChBoxRepairModelsOverwrite->setChecked(true);
  form->EditTTFTextString->setText(QStringLiteral("QUORIN"));
  WriteTreeFile(doc, dir.File("tree.qvm"));
  TAssyForm again;
  again.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFile(again, dir.File("tree.qvm")).Complete);
  TOSimpleOperationFeatureForm* back = nullptr;
  // Walks the items of the tree that was read and keeps the last form of this type; the saved
  // document holds one.
  for (TFeatureTreeItem* item = again.FeatureTree.GetFirst(); item; item = item->GetNext())
    if (auto* f = dynamic_cast<TOSimpleOperationFeatureForm*>(item->GetData())) back = f;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->OperationCaption(), "Simple Plane Cut");
  // The decimals used here (2.5, 3.25, 0.75) are exact in binary, so they compare equal even if
  // the file stores them in single precision.
  EXPECT_DOUBLE_EQ(back->EditSplitLongEdgesMaxDist->GetValue(), 2.5);
  EXPECT_EQ(back->ComboBoxSimplePlaneCutAxis->currentIndex(), 1);
  EXPECT_TRUE(back->ChBoxSimplePlaneCutSwap->isChecked());
  EXPECT_DOUBLE_EQ(back->EditSimplePlaneCutOffset->GetValue(), 3.25);
  EXPECT_EQ(back->EditInspectDMCFile->text().toStdString(), "c:\\milling\\part.dmc");
  EXPECT_TRUE(back->RadioPlaneColour->isChecked());
  // Setting one radio button must leave the other one off after reading as well.
  EXPECT_FALSE(back->RadioErrorColour->isChecked());
  EXPECT_EQ(back->ScrollBarTransparency->value(), 40);
  EXPECT_EQ(back->MemoTransformMatrix->toPlainText().toStdString(), "1 0 0 0");
  EXPECT_EQ(back->ComboBoxThreshRemovePtsWithLowQual->currentIndex(), 1);
  EXPECT_DOUBLE_EQ(back->PBSuperSpinMaxCurvature->GetValue(), 0.75);
  EXPECT_DOUBLE_EQ(back->EditRemoveSliversIterations->GetValue(), 4);
  EXPECT_TRUE(back->ChBoxRepairModelsOverwrite->isChecked());
  EXPECT_EQ(back->EditTTFTextString->text().toStdString(), "QUORIN");
}

TEST_F(SimpleOperationFormTest, OneCallOperationsOnTheBox) {
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(output, nullptr);
  Choose("Mesh Optimization");
  form->Rebuild();
  // "Mesh Optimization" leaves the model as it came, so its output serves as the record of the
  // input. 12 facets of nine floats make 108 values.
  const std::vector<float> input = Positions(*output);
  ASSERT_EQ(input.size(), 12u * 9u);
  // One row per operation with the facet count and signed volume it must leave. A negative facet
  // count is not checked, as for splitting edges, where the count is left open; NaN does the same
  // for the volume of results without facets.
  struct Case {
    const char* Caption;
    int32_t Facets;
    float Volume;  // NaN: not checked
  };
  const float any = std::nanf("");
  // Each rebuild starts from the input again and not from the last result. "Remove facets" leaves
  // 0 facets, yet "Force normals on outside" right after it finds 12. Mirroring alone would turn
  // the volume to -1000, so the +1000 expected there means that the facets' winding is turned
  // along with it.
  for (const Case& c : {Case{"Swap normals", 12, -1000}, Case{"Mirror in xy-plane", 12, 1000},
                        Case{"Extract points from model", 0, any}, Case{"Remove facets", 0, any},
                        Case{"Force normals on outside", 12, 1000}, Case{"Clear selections", 12, 1000},
                        Case{"Close small holes", 12, 1000}, Case{"Split long edges", -1, 1000}}) {
    messages.Clear();
    Choose(c.Caption);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << c.Caption << ": " << messages.LastText();
    if (c.Facets >= 0) {
      EXPECT_EQ(output->Facets.Count, c.Facets) << c.Caption;
    }
    // Holds for the rows with 0 facets too: the points stay when the facets go.
    EXPECT_GE(output->Vertices.Count, 8) << c.Caption;
    if (!std::isnan(c.Volume)) {
      EXPECT_NEAR(ModelVolume(output), c.Volume, 0.01) << c.Caption;
    }
  }
  // The captions without a branch leave the output as the input was.
  for (const char* caption :
       {"Extract preparation line", "Mesh Optimization", "Stitch", "Analyse/Repair model files",
        "Calibrate Using DotPlate", "Triangulate Using RBF", "Convert stl files to z3", "Create TSysObject"}) {
    Choose(caption);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << caption;
    // Compares corner by corner and in order, so even a reordered mesh would fail.
    EXPECT_EQ(Positions(*output), input) << caption;
  }
  Choose("Calculate volume and area");
  form->Rebuild();
  // Guards the index size - 2 below. The volume is shown first and the area last: 10 x 10 x 10 =
  // 1000 and 6 x 10 x 10 = 600.
  ASSERT_GE(form->ShownMessages.size(), 2u);
  EXPECT_EQ(form->ShownMessages[form->ShownMessages.size() - 2], "Object volume: 1000.000 mm^3");
  EXPECT_EQ(form->ShownMessages.back(), "Surface area: 600.000 mm^2");
  Choose("Show spline lengths");
  form->Rebuild();
  EXPECT_EQ(form->ShownMessages.back(), "No splines in model");
}

TEST_F(SimpleOperationFormTest, KeepLargestOfTwoSpheres) {
  TSysModel two;
  TSysModel big, small;
  meshfix::MakeSphere(big, 3);
  meshfix::MakeSphere(small, 1);
  for (TSysVertex* v : big.Vertices) v->SetPosition({v->X * 5, v->Y * 5, v->Z * 5});
  // The shift by 20 along x keeps the two pieces apart. With the limit of 10 below, a vertex left
  // over from the small sphere would be noticed, and the facet count must be that of the big one
  // alone.
  for (TSysVertex* v : small.Vertices) v->SetPosition({v->X + 20, v->Y, v->Z});
  two.AppendModel(big, false);
  two.AppendModel(small, false);
  TOSimpleOperationFeatureForm* f = FormOn(two, "two.stl");
  ASSERT_NE(f, nullptr);
  f->ComboBoxOperation->setCurrentText(QStringLiteral("Keep largest connected object"));
  f->Rebuild();
  EXPECT_TRUE(f->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(f->GetOutputModel()->Facets.Count, big.Facets.Count);
  for (TSysVertex* v : f->GetOutputModel()->Vertices) EXPECT_LT(v->X, 10);
}

TEST_F(SimpleOperationFormTest, StepButtonsWaitForResetThenAdvance) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 2);
  TOSimpleOperationFeatureForm* f = FormOn(sphere, "sphere.stl");
  ASSERT_NE(f, nullptr);
  f->ComboBoxOperation->setCurrentText(QStringLiteral("Remove slivers (wyS new edition)"));
  // Without a Reset there is no stepper: the click changes the status text and creates nothing.
  f->BtnRemoveSliversStep->click();
  EXPECT_EQ(f->LabelRemoveSliversStatus->text().toStdString(), "Press Reset before stepping");
  EXPECT_EQ(f->SliverStepper(), nullptr);
  f->BtnRemoveSliversReset->click();
  ASSERT_NE(f->SliverStepper(), nullptr);
  // The stepper works directly on the form's output model and not on a copy, so its steps change
  // what the form shows, and it must not outlive that model's facets.
  EXPECT_EQ(f->SliverStepper()->OModel, f->GetOutputModel());
  EXPECT_EQ(f->SliverStepper()->Iterations, 1);
  for (int i = 0; i < 5; ++i) f->BtnRemoveSliversStep->click();
  EXPECT_EQ(f->LabelRemoveSliversStatus->text().toStdString(), "Stepped");

  f->ComboBoxOperation->setCurrentText(QStringLiteral("Swap edges (wyS edition)"));
  f->BtnSwapEdgesStep->click();
  EXPECT_EQ(f->LabelSwapEdgesStatus->text().toStdString(), "Press Reset before stepping");
  // Set before Reset, because Reset builds the stepper with the value the edit holds at that
  // moment.
  f->EditSwapEdgesMaxNormalChange->SetValue(3);
  f->BtnSwapEdgesReset->click();
  ASSERT_NE(f->SwapStepper(), nullptr);
  EXPECT_FLOAT_EQ(f->SwapStepper()->MaxNormalChange, 3);
  // A new stepper stands on the first facet of the output; one step has to move it on.
  EXPECT_EQ(f->SwapStepper()->CurrentFacet(), f->GetOutputModel()->Facets.First);
  f->BtnSwapEdgesStep->click();
  EXPECT_NE(f->SwapStepper()->CurrentFacet(), f->GetOutputModel()->Facets.First) << "the step moves on";
  // Swapping an edge rearranges two facets and creates none, so the count stays that of the
  // sphere.
  EXPECT_EQ(f->GetOutputModel()->Facets.Count, sphere.Facets.Count);
  // A rebuild replaces the output's facets: the steppers go with them, and
  // a step asks for a Reset again instead of touching freed facets.
  f->Rebuild();
  EXPECT_EQ(f->SwapStepper(), nullptr);
  EXPECT_EQ(f->SliverStepper(), nullptr);
  f->BtnSwapEdgesStep->click();
  EXPECT_EQ(f->LabelSwapEdgesStatus->text().toStdString(), "Press Reset before stepping");
}

TEST_F(SimpleOperationFormTest, InspectDMCFileMatchesTheAnalysisRunDirectly) {
  const std::string dmc = dir.File("part.dmc");
  {
    // The block closes the stream, so the file is complete on disk before the form reads it.
    std::ofstream out(dmc);
    // Sharp turns on short segments rate high; the garbage line is skipped.
    out << "#AUTO\nPA 0,10000,0\nLI 1000,0,0\nLI 0,1000,20000\ngarbage line\nLI 100,0,0\nLI 0,100,0\n"
           "LI 100,0,0\nEN\n";
  }
  Choose("Inspect DMC file.");
  form->EditInspectDMCFile->setText(QString::fromStdString(dmc));
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_NE(form->DMCInspection(), nullptr);
  // Reads and analyses the same file without the form, as the reference for the lists compared
  // below.
  std::unique_ptr<TMotionProgramPath> direct = ReadMotionProgram(dmc);
  AnalyseMotionProgram(dmc, *direct);
  ASSERT_EQ(form->DMCInspection()->Slices.size(), direct->Slices.size());
  // Both sides index slice 0 below, so there must be exactly one. The sizes were compared just
  // before, which covers the form's list too.
  ASSERT_EQ(direct->Slices.size(), 1u);
  std::vector<float> a, b;
  int spheres = 0;
  for (TvoSliceVertex* v : *form->DMCInspection()->Slices[0]) {
    const auto* r = dynamic_cast<const TvoDMCAnalyser*>(v->Data);
    // A vertex without analysis data is entered as -1, so a record missing on one side shows up as
    // a difference instead of shortening the list.
    a.push_back(r ? r->CornerValue : -1);
    // Counts the corners rated above 2e8; the sharp turns of the program must give at least one.
    spheres += r && r->CornerValue > 2e8f;
  }
  for (TvoSliceVertex* v : *direct->Slices[0]) {
    const auto* r = dynamic_cast<const TvoDMCAnalyser*>(v->Data);
    b.push_back(r ? r->CornerValue : -1);
  }
  EXPECT_EQ(a, b);
  // One PA line and five LI lines give six vertices.
  EXPECT_EQ(a.size(), 6u) << "the garbage line is skipped";
  EXPECT_GT(spheres, 0);
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, 12) << "the model is not changed";
  form->show();
  // Hiding is what releases the inspection list, so a pointer from DMCInspection must not be kept
  // beyond it.
  form->hide();
  EXPECT_EQ(form->DMCInspection(), nullptr) << "hiding frees the list";
  // A file that is not there leaves no list.
  form->EditInspectDMCFile->setText(QString::fromStdString(dir.File("missing.dmc")));
  // A missing file does not make the rebuild fail: it succeeds and the list is null, so a caller
  // has to check the list and not the success flag.
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->DMCInspection(), nullptr);
}

TEST_F(SimpleOperationFormTest, ZThreeConversionTakesThePickedFileFeaturesFolder) {
  TSysModel box;
  box.LoadFromFile(dir.File("box.stl"), nullptr, 0, 100, false);
  TwyCompressionComponentA writer;
  std::filesystem::create_directories(dir.File("z3"));
  writer.SaveToFile(&box, dir.File("z3/part.z3"));
  box.SaveToSTLFile(dir.File("z3/source.stl"), nullptr);
  // The tree item of the file feature itself. The form is inserted on its first child, while the
  // pick further down needs the file feature.
  TFeatureTreeItem* source = GetFeatureInterface(doc.AddFileFeatureForm(dir.File("z3/source.stl")))->GetTreeItem();
  TOSimpleOperationFeatureForm* f = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, source->GetFirstChild());
  ASSERT_NE(f, nullptr);
  f->ComboBoxOperation->setCurrentText(QStringLiteral("Convert files : .z3 --> .stl"));
  f->Rebuild();
  // The rebuild with no file picked must leave the folder alone.
  EXPECT_FALSE(std::filesystem::exists(dir.File("z3/part.stl"))) << "nothing without a picked file";
  f->AddFeatureLink(node);  // a model node is not a file feature
  EXPECT_EQ(f->FileLoadItem(), nullptr);
  f->AddFeatureLink(source);
  // The check on the link's kind let this one through, where the model node before it was refused.
  EXPECT_EQ(f->FileLoadItem(), source);
  ASSERT_EQ(f->ListBoxFileLoad->count(), 1);
  EXPECT_EQ(f->ListBoxFileLoad->item(0)->text().toStdString(), source->GetText());
  f->Rebuild();
  EXPECT_TRUE(f->GetRebuildSucceeded()) << messages.LastText();
  // The file picked is source.stl, yet part.z3 beside it is the one converted: the pick stands for
  // its folder.
  EXPECT_TRUE(std::filesystem::exists(dir.File("z3/part.stl")));
  // A pick while another operation is chosen is not taken.
  f->ComboBoxOperation->setCurrentText(QStringLiteral("Swap normals"));
  // Offers a proper file feature, so the refusal is due to the operation chosen; the earlier pick
  // stays in place.
  f->AddFeatureLink(GetFeatureInterface(doc.AddFileFeatureForm(dir.File("box.stl")))->GetTreeItem());
  EXPECT_EQ(f->FileLoadItem(), source);
}

TEST_F(SimpleOperationFormTest, RepairBatchWritesItsLinesIntoTheMemo) {
  std::filesystem::create_directories(dir.File("batch"));
  form->GetOutputModel()->SaveToSTLFile(dir.File("batch/one.stl"), nullptr);
  // Called directly with the folder instead of through Rebuild. The folder holds the one model
  // just saved, hence one OK line and a total of 1.
  form->RepairModels(dir.File("batch"));
  const QStringList lines = form->MemoRepairModels->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 9);
  EXPECT_EQ(lines[0].toStdString(), "OK   : " + dir.File("batch/one.stl"));
  EXPECT_EQ(lines[2].toStdString(), "Total OK    = 1");
}

TEST_F(SimpleOperationFormTest, CloudAndShoeLastOperationsCallTheirRoutines) {
  TSysModel* output = form->GetOutputModel();
  Choose("Convert to Corvane point cloud");
  form->editPointsPerSlice->SetValue(36);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(output->Facets.Count, 0);
  // Needed beside the next check, since 0 % 36 is 0 and an empty cloud would pass it.
  EXPECT_GT(output->Vertices.Count, 0);
  EXPECT_EQ(output->Vertices.Count % 36, 0) << "whole slices of 36 points";

  // Without the named last curves the grading says which one it misses;
  // the output is the input again.
  messages.Clear();
  Choose("Last grading");
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("curve heelCrv not found"), std::string::npos) << messages.LastText();
  // The operation before left 0 facets, so these 12 come from the input being put back after the
  // failure.
  EXPECT_EQ(output->Facets.Count, 12);

  Choose("Combine last top and bottom curves");
  form->Rebuild();
  // Unlike the grading, this operation does not fail on a model without the curves; the box keeps
  // its 12 facets.
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(output->Facets.Count, 12);
}

TEST_F(SimpleOperationFormTest, VerifyDMCPanelLoadsTheGeometryAndInspectsTheProgram) {
  form->resize(420, 300);
  form->show();
  EXPECT_TRUE(form->PanelSkinDMCVerify->isHidden()) << "only in the verify-DMC edition";
  form->hide();

  std::filesystem::create_directories(dir.File("program"));
  // The environment belongs to the whole process, so the variable is removed again at the end of
  // the test. The folder is given with its closing slash.
  setenv("WB_PROGRAM_DIR", (dir.File("program") + "/").c_str(), 1);
  TSysModel small;
  meshfix::MakeSphere(small, 1);
  small.SaveToSTLFile(dir.File("program/default.stl"), nullptr);
  const std::string dmc = dir.File("verify.dmc");
  // The stream is a temporary that closes at the end of this statement, so the program is fully
  // written before the form opens it.
  std::ofstream(dmc) << "PA 0,10000,0\nLI 100,0,0\nLI 0,100,0\nLI 100,0,0\n";
  auto* file = dynamic_cast<TSFileFeatureForm*>(doc.AddFileFeatureForm(dir.File("box.stl")));
  ASSERT_NE(file, nullptr);
  // Gives the form the file feature whose geometry the panel's Update button replaces; the checks
  // on GetFileName below read the same object.
  form->SkinFileFeature = [file] { return file; };
  Choose("Inspect DMC file.");
  // Set while the form is hidden, because the edition takes effect when the form is shown: the
  // panel then appears and the title changes.
  GlobalMordanaProperty().Edition = TOSimpleOperationFeatureForm::kDMCVerifyEdition;
  form->show();
  EXPECT_FALSE(form->PanelSkinDMCVerify->isHidden());
  EXPECT_EQ(form->windowTitle().toStdString(), "Verify DMC file");
  // The panel must fill the form completely, otherwise the ordinary page would show at its edges.
  EXPECT_EQ(form->PanelSkinDMCVerify->geometry(), form->rect());
  editfix::SaveShot(*form, "simple-operation-verify-dmc.png");
  // The panel hides the form below it: where the OK and Apply buttons sit,
  // the panel's plain window colour shows.
  const QImage shot = form->grab().toImage();
  const QColor window = form->PanelSkinDMCVerify->palette().color(QPalette::Window);
  // One point at the middle of the bottom row and one near its right end, both 20 pixels above the
  // lower edge. At 420 by 300 they are (210, 280) and (380, 280).
  for (const QPoint& p :
       {QPoint(form->width() / 2, form->height() - 20), QPoint(form->width() - 40, form->height() - 20)})
    EXPECT_EQ(shot.pixelColor(p), window) << p.x() << "," << p.y();

  form->EditSkinDMCVerifyFileName->setText(QString::fromStdString(dmc));
  form->EditSkinDMCVerifyGeometryFileName->setText(QString::fromStdString(dir.File("missing.stl")));
  // One click does the whole chain: it copies the program's name into the inspection edit, loads
  // the geometry and runs the inspection.
  form->BtnSkinDMCVerifyUpdate->click();
  EXPECT_EQ(form->EditInspectDMCFile->text().toStdString(), dmc);
  EXPECT_EQ(file->GetFileName(), dir.File("program") + "/default.stl") << "no geometry: the program's default";
  ASSERT_NE(form->DMCInspection(), nullptr) << messages.LastText();
  EXPECT_EQ(form->DMCInspection()->Slices.size(), 1u);

  form->EditSkinDMCVerifyGeometryFileName->setText(QString::fromStdString(dir.File("box.stl")));
  form->BtnSkinDMCVerifyUpdate->click();
  // With a geometry file that exists, the name given in the panel replaces the default loaded by
  // the first click.
  EXPECT_EQ(file->GetFileName(), dir.File("box.stl"));
  form->hide();
  unsetenv("WB_PROGRAM_DIR");
}

TEST_F(SimpleOperationFormTest, SafetyContourWithOrWithoutTheCentreBoxAndItsDXF) {
  Choose("Create safety 2D countour");
  form->EditCreateSafetyContourMinRadius->SetValue(3);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_FLOAT_EQ(form->SafetyContour().GetMinRadius(), 3);
  // Fetches the sketch from the output anew at each call, because a rebuild may replace it, and
  // counts 0 when there is none.
  auto primitives = [this] {
    TSysModel* m = form->GetOutputModel();
    return m->Sketches && m->Sketches->FirstSketch ? m->Sketches->FirstSketch->SketchPrimitives->Count : 0;
  };
  const int32_t withBox = primitives();
  form->ChBoxSafetyContourCenterBox->setChecked(false);
  form->Rebuild();
  // The centre box is a single primitive of the sketch, so leaving it out lowers the count by
  // exactly one.
  EXPECT_EQ(primitives(), withBox - 1) << "no square without \"Center box.\"";
  form->ChBoxSafetyContourCenterBox->setChecked(true);
  form->SaveSafetyContourDXF(dir.File("contour.dxf"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("contour.dxf"))) << messages.LastText();
}

TEST_F(SimpleOperationFormTest, ComponentOperationsRunOnASphere) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 3);
  for (TSysVertex* v : sphere.Vertices) v->SetPosition({v->X * 5, v->Y * 5, v->Z * 5});
  TOSimpleOperationFeatureForm* f = FormOn(sphere, "sphere.stl");
  ASSERT_NE(f, nullptr);
  // Points the data root at a folder this test does not create, so the scan examination finds no
  // raw file there.
  setenv("WB_DATA_ROOT", dir.File("root").c_str(), 1);
  // The order matters at the end: the check after the loop reads what "Examine scan data (temp.)"
  // left behind, so that caption has to stay last.
  for (const char* caption :
       {"Flatten ij", "Edge Sharpening", "Color Vertices by Curvature", "UnStitch", "Remove texture", "Flatten",
        "Invert spline area selection", "Create 3D Printer Supports", "Remove slivers (wyS new edition)",
        "Swap edges (wyS edition)", "Examine scan data (temp.)"}) {
    // Cleared per caption, so a failure prints the text of the operation that caused it and not of
    // an earlier one.
    messages.Clear();
    f->ComboBoxOperation->setCurrentText(QString::fromLatin1(caption));
    f->Rebuild();
    EXPECT_TRUE(f->GetRebuildSucceeded()) << caption << ": " << messages.LastText();
  }
  // Finding no scan file counts as success with an empty result, not as a failed rebuild.
  EXPECT_EQ(f->GetOutputModel()->Vertices.Count, 0) << "no raw scan file below the data root: no points";
  // The preparation-line points need a slice of points in every angular
  // step; a sphere this coarse has none in some, and the rebuild says so.
  f->ComboBoxOperation->setCurrentText(QStringLiteral("Find points used to extract preparation line"));
  f->Rebuild();
  EXPECT_FALSE(f->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("No points found in one slice"), std::string::npos) << messages.LastText();
  unsetenv("WB_DATA_ROOT");
}

}  // namespace
