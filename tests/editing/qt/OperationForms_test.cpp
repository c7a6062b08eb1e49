// The decimate, clean-up, refine and smooth forms as features in a
// document: their rebuilds through the shared cycle, the controls that
// follow each other, the counts on show, their failures, their tree-file
// records, and a picture of each form.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <memory>
#include <string>
#include <vector>

#include "editing/OperationFixtures.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OCleanupFeatureFormUnit.h"
#include "editing/qt/ODecimateFeatureFormUnit.h"
#include "editing/qt/ORefineFeatureFormUnit.h"
#include "editing/qt/OSmoothFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

// Fixture for the tests below. A mesh built in memory is written as an STL file, opened as a model
// node of the document, and a feature form is inserted on that node. A test then sets the form's
// controls, calls Rebuild or clicks Apply, and compares the form's input and output models. The
// document, the folder and the recorded messages are inherited.
class OperationForms : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // Registering a form also sets how its kind is kept in a tree file.
    // OlderFixedBlocksReadIntoTheForms relies on this: it puts its own layouts in place of two
    // kinds and calls two of these functions again to get the current ones back.
    RegisterDecimateForm();
    RegisterCleanupForm();
    RegisterRefineForm();
    RegisterSmoothForm();
    TDocumentFormTest::SetUp();
  }

  // Model written as ball.stl and opened; answers its model node.
  TFeatureTreeItem* Open(TSysModel& model, const std::string& name = "ball.stl") {
    // STL holds loose triangles, so the document's model is a second mesh with its own vertices.
    // The model passed in stays as it was, and tests use its counts as the expected values.
    model.SaveToSTLFile(dir.File(name), nullptr);
    return OpenFile(dir.File(name));
  }
};

// The two edits are views of one target, and the one not being typed in is worked out from the
// other. The counts run 10000, then 5000 at 50 percent, then 1250 by count.
TEST_F(OperationForms, DecimateKeepsPercentageAndCountInStepAndReachesTheCount) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 50, 101);
  ASSERT_EQ(ball.Facets.Count, 10000);
  auto* form = Insert<TODecimateFeatureForm>(afODecimate, Open(ball));
  // Type 2 with the classic method runs nothing: the output keeps 10 000.
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(form->GetOutputModel()->Facets.Count, 10000);
  EXPECT_TRUE(form->GroupBoxQVM->isVisibleTo(form));
  EXPECT_FALSE(form->GroupBoxRune->isVisibleTo(form));

  form->ComboBoxType->setCurrentIndex(0);
  EXPECT_TRUE(form->GroupBoxRune->isVisibleTo(form));
  EXPECT_TRUE(form->EditPercentageOfOriginal->isEnabled());
  EXPECT_FALSE(form->EditTrianglesAfterCount->isEnabled());
  // The count follows at once, before a rebuild: 50% of 10000 is 5000.
  form->EditPercentageOfOriginal->setText("50");
  EXPECT_EQ(form->EditTrianglesAfterCount->GetValue(), 5000);
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, 5000);
  EXPECT_EQ(form->GetInputModel()->Facets.Count, 10000) << "the input stays";

  // Type 1 from the count; the percentage follows over the current output.
  form->ComboBoxType->setCurrentIndex(1);
  // The output holds 5000 facets by now, so 1250 reads as 1250 / 5000 = 25%. Measured against the
  // input's 10000 it would have been 12.5%.
  form->EditTrianglesAfterCount->setText("1250");
  EXPECT_EQ(form->EditPercentageOfOriginal->GetValue(), 25);
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, 1250);
}

// With ReleaseInputCopy set, the first rebuild uses up the input, so a later rebuild has to go on
// from the output. At 50% the facets go from N to N / 2 and then to N / 4.
TEST_F(OperationForms, DecimateReleasingTheInputEmptiesItAndKeepsTheOutput) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 40, 51);
  auto* form = Insert<TODecimateFeatureForm>(afODecimate, Open(ball));
  form->ReleaseInputCopy = true;
  // The new method is ticked on purpose: the exact half expected below is taken as the sign that
  // type 0 runs the classic method regardless of this box.
  form->ChBoxNewMethod->setChecked(true);
  form->ComboBoxType->setCurrentIndex(0);
  form->EditPercentageOfOriginal->SetValue(50);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, ball.Facets.Count / 2) << "the classic method ran";
  EXPECT_EQ(form->GetInputModel()->Vertices.Count, 0);
  // A second rebuild works on the output as it stands instead of copying
  // the emptied input over it.
  form->Rebuild();
  // Half of the half that was left. Had the emptied input been copied over the output again, no
  // facets would remain to count.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, ball.Facets.Count / 4);
}

TEST_F(OperationForms, CleanupCountsOnShowAndApplyRepairsTheTickedRows) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 24, 13);
  // The duplicate reuses the three vertices of an existing facet. The hanging triangle touches the
  // sphere at one vertex and has two new vertices of its own far from it.
  TSysFacet* f = ball.Facets.First->Next;
  ball.AddFacet(f->Vertex[0], f->Vertex[1], f->Vertex[2]);                                         // duplicate
  ball.AddFacet(ball.Vertices.First, ball.AddVertex({20, 20, 20}), ball.AddVertex({20, 21, 20}));  // hanging
  auto* form = Insert<TOCleanUpFeatureForm>(afOCleanup, Open(ball));
  // The baseline already includes the two added facets, so a full repair ends at facets - 2.
  const int32_t facets = form->GetInputModel()->Facets.Count;
  // The box and label arrays count from 0 while the comments here count rows from 1: index 5 is
  // row 6 and index 7 is row 8.
  for (int32_t row : {5, 7, 8}) form->ColourBoxes[row]->setChecked(true);
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->CountLabels[5]->text().toStdString(), "1");
  EXPECT_EQ(form->CountLabels[7]->text().toStdString(), "3");
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, facets) << "showing repairs none of the first seven rows";
  editfix::SaveShot(*form, "cleanup-form.png");

  // Row 8 repairs whenever ticked, row 6 (ticked from the start) on Apply.
  form->DeleteBoxes[7]->setChecked(true);
  form->BtnApply->click();
  EXPECT_EQ(form->CountLabels[5]->text().toStdString(), "0");
  EXPECT_EQ(form->CountLabels[7]->text().toStdString(), "0");
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, facets - 2);
  form->BtnCancel->click();

  // Hidden, a rebuild repairs silently.
  form->Rebuild();
  // The ticks of rows 6 and 8 must still be in force after Cancel. The result is facets - 2 again
  // and not fewer, because the rebuild starts from the unrepaired input.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, facets - 2);
}

// A point cloud fails with its reason; "Skip" and an empty model pass the
// input through untouched and silently.
TEST_F(OperationForms, CleanupRefusesAPointCloudAndPassesOnSkipAndEmptyModels) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 12, 7);
  auto* form = Insert<TOCleanUpFeatureForm>(afOCleanup, Open(ball));
  // This is the form's own input, not a copy. The test changes it in place between rebuilds to
  // produce the three cases: skipped, point cloud and empty.
  TSysModel* input = form->GetInputModel();
  // A stale normal shows whether the run recomputed them.
  input->Facets.First->Normal = {0, 0, 0};
  form->chboxSkip->setChecked(true);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, input->Facets.Count);
  EXPECT_EQ(form->GetOutputModel()->Facets.First->Normal.Z, 0.0f) << "skipped: no normals recomputed";
  form->chboxSkip->setChecked(false);

  while (input->Facets.First) input->DeleteFacet(input->Facets.First, false);
  // Deleting the facets has to leave their vertices behind, since vertices without facets are what
  // makes a point cloud. Skip was unticked first, as it would have let this model pass without an
  // error.
  ASSERT_TRUE(input->IsPointCloud());
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to perform cleanup model (model is a point cloud)");
  EXPECT_EQ(form->GetOutputModel()->Vertices.Count, input->Vertices.Count) << "the output shows the input";

  // The refusal above left a message, which would spoil the check that the empty model is passed
  // on silently.
  messages.Clear();
  input->Clear();
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(OperationForms, RefineApplyTwiceGivesWhatOneRebuildGives) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 12, 7);
  auto* form = Insert<TORefineFeatureForm>(afORefine, Open(ball));
  // The edge length belongs to the type at index 1, so its edit stays hidden until that type is
  // chosen.
  EXPECT_FALSE(form->PBSuperSpinMaxEdgeLength->isVisibleTo(form));
  form->ComboBoxType->setCurrentIndex(1);
  EXPECT_TRUE(form->PBSuperSpinMaxEdgeLength->isVisibleTo(form));
  form->PBSuperSpinMaxEdgeLength->SetValue(3.0);
  doc.EditItem(form->GetTreeItem());
  form->BtnApply->click();
  const int32_t once = form->GetOutputModel()->Facets.Count;
  // Guards the comparison below: if refining did nothing, two equal counts would prove nothing.
  EXPECT_GT(once, ball.Facets.Count);
  form->BtnApply->click();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, once) << "each rebuild starts from the input";
  editfix::SaveShot(*form, "refine-form.png");
  form->BtnCancel->click();
}

TEST_F(OperationForms, SmoothShowsItsControlsPerTypeAndRefusesKpbTwo) {
  TSysModel ball;
  opfix::MakeNoisySphere(ball, 16, 10, 10.0f, 0.1f);
  auto* form = Insert<TOSmoothFeatureForm>(afOSmooth, Open(ball));
  // One row per type index, one column per control. The level column stands for two controls,
  // EditLevel and ChBoxKeepBound, which come and go together.
  struct Row {
    bool iterations, lambda, kpb, level, curvature;
  } table[] = {{true, true, true, false, false},
               {true, false, false, false, false},
               {true, false, false, true, false},
               {true, true, false, false, true},
               {false, false, false, false, false}};
  for (int type = 0; type < 5; ++type) {
    SCOPED_TRACE(type);
    form->ComboBoxType->setCurrentIndex(type);
    // The form is not on screen yet, so isVisible would be false whatever the type. isHidden reads
    // the control's own state instead.
    EXPECT_EQ(!form->EditIterations->isHidden(), table[type].iterations);
    EXPECT_EQ(!form->EditLambda->isHidden(), table[type].lambda);
    EXPECT_EQ(!form->EditKpb->isHidden(), table[type].kpb);
    EXPECT_EQ(!form->EditLevel->isHidden(), table[type].level);
    EXPECT_EQ(!form->ChBoxKeepBound->isHidden(), table[type].level);
    EXPECT_EQ(!form->PBNumEditCurvature->isHidden(), table[type].curvature);
  }
  form->ComboBoxType->setCurrentIndex(0);
  // The limit itself is refused: Kpb has to be below 2, so exactly 2 is the smallest value that
  // fails.
  form->EditKpb->SetValue(2);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to perform smooth (Kpb should be smaller than 2.)");
  TSysModel* out = form->GetOutputModel();
  TSysModel* in = form->GetInputModel();
  // Equal counts are required before the loop below, which walks both models in step and indexes
  // xs by the output's vertices.
  ASSERT_EQ(out->Vertices.Count, in->Vertices.Count);
  std::vector<float> xs;
  for (TSysVertex* w : in->Vertices) xs.push_back(w->X);
  size_t i = 0;
  for (TSysVertex* v : out->Vertices) ASSERT_EQ(v->X, xs[i++]) << "the output shows the input";
  doc.EditItem(form->GetTreeItem());
  editfix::SaveShot(*form, "smooth-form.png");
  form->BtnCancel->click();
}

// One form of each kind sits on the same model, so after reading, FirstFormOf finds each form by
// its type alone. The settings are checked one by one and then as a whole file.
TEST_F(OperationForms, TheTreeKeepsEachFormsSettings) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 24, 13);
  TFeatureTreeItem* model = Open(ball);
  auto* smooth = Insert<TOSmoothFeatureForm>(afOSmooth, model);
  auto* refine = Insert<TORefineFeatureForm>(afORefine, model);
  auto* cleanup = Insert<TOCleanUpFeatureForm>(afOCleanup, model);
  auto* decimate = Insert<TODecimateFeatureForm>(afODecimate, model);
  decimate->ComboBoxType->setCurrentIndex(0);
  decimate->EditPercentageOfOriginal->SetValue(40);
  decimate->ChBoxNewMethod->setChecked(true);
  decimate->EditDistFromOriginalThreshold->SetValue(0.05);
  cleanup->DeleteBoxes[9]->setChecked(true);
  cleanup->ColourBoxes[2]->setChecked(true);
  cleanup->EditSmallFacets->SetValue(0.25);
  cleanup->chboxSkip->setChecked(true);
  refine->ComboBoxType->setCurrentIndex(1);
  refine->PBSuperSpinMaxEdgeLength->SetValue(1.5);
  smooth->ComboBoxType->setCurrentIndex(3);
  smooth->EditIterations->SetValue(7);
  smooth->PBNumEditCurvature->SetValue(2.5);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* d = editfix::FirstFormOf<TODecimateFeatureForm>(back);
  auto* c = editfix::FirstFormOf<TOCleanUpFeatureForm>(back);
  auto* r = editfix::FirstFormOf<TORefineFeatureForm>(back);
  auto* s = editfix::FirstFormOf<TOSmoothFeatureForm>(back);
  ASSERT_TRUE(d && c && r && s);
  EXPECT_EQ(d->ComboBoxType->currentIndex(), 0);
  EXPECT_TRUE(d->GroupBoxRune->isVisibleTo(d)) << "the type's group after reading";
  EXPECT_EQ(d->EditPercentageOfOriginal->GetValue(), 40);
  EXPECT_TRUE(d->ChBoxNewMethod->isChecked());
  // 0.05 has no exact binary form, hence the tolerance in place of an exact comparison.
  EXPECT_NEAR(d->EditDistFromOriginalThreshold->GetValue(), 0.05, 1e-6);
  EXPECT_TRUE(c->DeleteBoxes[9]->isChecked());
  // This box was not touched above. It is ticked from the start, and that state has to come
  // through the file as well.
  EXPECT_TRUE(c->DeleteBoxes[5]->isChecked());
  EXPECT_TRUE(c->ColourBoxes[2]->isChecked());
  EXPECT_NEAR(c->EditSmallFacets->GetValue(), 0.25, 1e-6);
  EXPECT_TRUE(c->chboxSkip->isChecked());
  EXPECT_EQ(r->ComboBoxType->currentIndex(), 1);
  // Visibility follows from the type that was read: index 1 brings the edge length back into view
  // without the user choosing it.
  EXPECT_TRUE(r->PBSuperSpinMaxEdgeLength->isVisibleTo(r));
  EXPECT_NEAR(r->PBSuperSpinMaxEdgeLength->GetValue(), 1.5, 1e-6);
  EXPECT_EQ(s->ComboBoxType->currentIndex(), 3);
  EXPECT_EQ(s->EditIterations->GetValue(), 7);
  EXPECT_NEAR(s->PBNumEditCurvature->GetValue(), 2.5, 1e-6);
  EXPECT_FALSE(s->EditKpb->isVisibleTo(s));
  // Comparing the whole file also covers stored settings that have no check of their own above.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file) << "written again byte for byte";
}

// Trees of the older program versions hold the decimate and smooth settings
// as fixed blocks (version 2). Such a block, written here by a layout of that
// version, reads into the current forms, and the type's controls follow.
TEST_F(OperationForms, OlderFixedBlocksReadIntoTheForms) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 12, 7);
  TFeatureTreeItem* model = Open(ball);
  auto* decimate = Insert<TODecimateFeatureForm>(afODecimate, model);
  auto* smooth = Insert<TOSmoothFeatureForm>(afOSmooth, model);
  decimate->ComboBoxType->setCurrentIndex(1);
  decimate->EditTrianglesAfterCount->SetValue(321);
  decimate->EditDistFromOriginalThreshold->SetValue(0.25);
  smooth->EditIterations->SetValue(9);
  smooth->EditKpb->SetValue(0.5);
  smooth->CheckBoxOnlyEdgeSwapping->setChecked(true);

  using T = TFixedFieldType;
  TFixedRecordLayout oldDecimate;
  oldDecimate.Kind = afODecimate;
  oldDecimate.WriteVersion = 2;
  oldDecimate.BlockSize = 24;
  // Offsets are in bytes within the block. The last field is a four-byte single at 20, which ends
  // exactly at the block size of 24; the bytes between the fields belong to no control here.
  oldDecimate.Fields = {ControlField(4, T::Int32, "ComboBoxType"),
                        ControlField(12, T::Int32, "EditTrianglesAfterCount"),
                        ControlField(20, T::Single, "EditDistFromOriginalThreshold")};
  TFixedRecordLayout oldSmooth;
  oldSmooth.Kind = afOSmooth;
  oldSmooth.WriteVersion = 2;
  oldSmooth.BlockSize = 28;
  TFixedField type;
  type.Offset = 4;
  type.Type = T::Int16;
  // The type is written by this function and not taken from the combo box, because the old number
  // is one higher than the index: 3 in the file must come back as index 2.
  type.Get = [](TFeatureTreeItem&, const TTreeFileWriteContext&) {
    TFixedFieldValue v;
    v.Int = 3;  // "Refine with Edge Swapping", counted from 1
    return v;
  };
  oldSmooth.Fields = {type, ControlField(8, T::Int32, "EditIterations"), ControlField(12, T::Single, "EditKpb"),
                      ControlField(24, T::Bool, "CheckBoxOnlyEdgeSwapping")};
  // The order matters: the old layouts are in place just while the file is built. The current
  // records are registered again before reading, so it is they that must cope with a version 2
  // block.
  RegisterTreeFileKind(afODecimate, FixedRecord(oldDecimate));
  RegisterTreeFileKind(afOSmooth, FixedRecord(oldSmooth));
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  RegisterDecimateForm();
  RegisterSmoothForm();

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* d = editfix::FirstFormOf<TODecimateFeatureForm>(back);
  auto* s = editfix::FirstFormOf<TOSmoothFeatureForm>(back);
  ASSERT_TRUE(d && s);
  EXPECT_EQ(d->ComboBoxType->currentIndex(), 1);
  EXPECT_EQ(d->EditTrianglesAfterCount->GetValue(), 321);
  EXPECT_TRUE(d->EditTrianglesAfterCount->isEnabled()) << "the type's edit after reading";
  EXPECT_FALSE(d->EditPercentageOfOriginal->isEnabled());
  EXPECT_NEAR(d->EditDistFromOriginalThreshold->GetValue(), 0.25, 1e-6);
  EXPECT_EQ(s->ComboBoxType->currentIndex(), 2);
  // Index 2 is the type that shows EditLevel, as in the table of the smooth test. It hides
  // EditKpb, yet the value 0.5 in that edit must still be read.
  EXPECT_FALSE(s->EditLevel->isHidden()) << "the type's controls after reading";
  EXPECT_EQ(s->EditIterations->GetValue(), 9);
  EXPECT_NEAR(s->EditKpb->GetValue(), 0.5, 1e-6);
  EXPECT_TRUE(s->CheckBoxOnlyEdgeSwapping->isChecked());
}

TEST_F(OperationForms, ThePicturesOfTheDecimateForm) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 24, 13);
  auto* form = Insert<TODecimateFeatureForm>(afODecimate, Open(ball));
  // The form has to be on screen here, as the isVisible checks and the pictures below depend on
  // it.
  doc.EditItem(form->GetTreeItem());
  editfix::SaveShot(*form, "decimate-form.png");
  form->ComboBoxType->setCurrentIndex(0);
  editfix::SaveShot(*form, "decimate-form-percentage.png");
  form->ArrangeCompactPanel(true);
  EXPECT_TRUE(form->PanelLastDecimate->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  // The bar's position is not the percentage itself: position 30 stands for 50%, and both the edit
  // and the label must follow it.
  form->ScrollBarLastDecimate->setValue(30);
  EXPECT_EQ(form->EditPercentageOfOriginal->GetValue(), 50);
  EXPECT_EQ(form->Label6->text().toStdString(), "Reduce to: 50% of original");
  editfix::SaveShot(*form, "decimate-compact.png");
  // The panel's picture, read back from the drawn panel: its left half (the
  // fine mesh) holds more non-background pixels than its right (few facets).
  QApplication::processEvents();
  const QImage panel = form->PanelLastDecimate->grab().toImage();
  // A pixel near the panel's corner, where no mesh is drawn, gives the background colour to
  // compare with.
  const QRgb ground = panel.pixel(1, 1);
  // The picture's label is located in the panel's coordinates, so the frame and the other controls
  // of the panel do not enter the counts.
  const QImage shown = panel.copy(
      QRect(form->ImageLastDecimate->mapTo(form->PanelLastDecimate, QPoint(0, 0)), form->ImageLastDecimate->size()));
  int left = 0, right = 0, dark = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb c = shown.pixel(x, y);
      if (c == ground) continue;
      (x < shown.width() / 2 ? left : right)++;
      // Counts dark blue line pixels. For (0, 0, 128) blue leads red by 128 and the grey value is
      // 20, so it counts. For (150, 200, 255) blue leads by 105, but the grey value of 191 is too
      // light.
      if (qBlue(c) > qRed(c) + 60 && qGray(c) < 120) dark++;
    }
  const QSize drawn = form->ImageLastDecimate->pixmap().size();
  // At least a quarter of the pixmap's area must differ from the background; a pixmap of 200 x 100
  // would need more than 5000 such pixels.
  EXPECT_GT(left + right, drawn.width() * drawn.height() / 4) << "the picture area is empty";
  EXPECT_GT(dark, 300) << "no mesh lines drawn";
  EXPECT_GT(left, right);
  form->ArrangeCompactPanel(false);
  form->BtnCancel->click();
}

}  // namespace
