// The simple-operation form: its page for the chosen operation, the
// enabled state of the alignment's settings, and the rebuild's dispatch by
// caption with its failure text and the output restored.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <string>

#include "meshops/ocCheckOcclusionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/ewSubscanAlignmentComponentA.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

class SimpleOperationFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterSimpleOperationForm();
    TDocumentFormTest::SetUp();
    // A closed box of 12 facets as the form's input.
    TSysModel box;
    TSysVertex* v[8];
    for (int i = 0; i < 8; ++i)
      v[i] = box.AddVertex({i & 1 ? 10.0f : 0.0f, i & 2 ? 10.0f : 0.0f, i & 4 ? 10.0f : 0.0f});
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) box.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
    box.SaveToSTLFile(dir.File("box.stl"), nullptr);
    node = OpenFile(dir.File("box.stl"));
    form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, node);
    ASSERT_NE(form, nullptr);
  }
  void Choose(const char* caption) { form->ComboBoxOperation->setCurrentText(QString::fromLatin1(caption)); }

  TTempDir dir;
  TFeatureTreeItem* node = nullptr;
  TOSimpleOperationFeatureForm* form = nullptr;
};

TEST_F(SimpleOperationFormTest, TheChosenOperationShowsItsPage) {
  EXPECT_EQ(form->OperationCaption(), "Split long edges") << "the list starts at item 4";
  Choose("Align subscans");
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
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(output, nullptr);
  // An operation whose rebuild leaves the model as it came.
  Choose("Mesh Optimization");
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(output->Facets.Count, 12);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();

  // One this build has not: the form's failure text, the input restored.
  Choose("Change Calibration");
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to perform simple operation (The operation \"Change Calibration\" is not part of this build), "
            "try to replace objects");
  EXPECT_EQ(output->Facets.Count, 12);

  // The alignment takes the page's settings (counts rounded up) and fails
  // on points without scan data.
  messages.Clear();
  Choose("Align subscans");
  form->PBMaxIterations->SetValue(2.2);
  form->PBPointsPerSubscan->SetValue(450.5);
  form->PBCutOff->SetValue(0.25);
  form->ChBoxStereoPoints->setChecked(false);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("No extended scan data"), std::string::npos) << messages.LastText();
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
  form->SetCalibration(nullptr);
  EXPECT_EQ(form->SubscanAlignment().Calibration, nullptr);
}

}  // namespace
