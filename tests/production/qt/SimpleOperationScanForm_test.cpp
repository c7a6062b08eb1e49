// The simple-operation form's scanner service tools through the form: a
// scan with extended scan data read from a point file, the operations
// chosen by caption, their page settings, labels, tree picks and messages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/FormatText.h"
#include "platform/Registry.h"
#include "platform/qt/RadioGroupQt.h"
#include "production/OSimpleOperationScanToolsUnit.h"
#include "production/SimpleOperationScanFixtures.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/zeLinearLag.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"
#include "scanproc/ScanLineFixtures.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Three subscans of four scan lines of ten points each; qualities and
// cameras cycle through the values a scan holds.
void ScanFormPoints(TSysModel& m) {
  // Expected counts in the tests follow from these two lists. The lengths 5 and 6 share no factor,
  // so 30 consecutive points hold each pairing of quality and camera value once, and the 120
  // points hold four such rounds. The point with n = 7 gets quality 10 (index 2) and camera value
  // 1 (index 1). Changing a list changes the counts of 48, 72 and 80 below.
  const float qualities[] = {30, 20, 10, 5, 30};
  const uint8_t cameras[] = {3, 1, 2, 1, 3, 2};
  int n = 0;
  // The subscan is the outer loop and n runs on through all three loops, so the points of a scan
  // line, and of a subscan, are stored one after another. The subscan labels checked further down
  // depend on this order.
  for (int16_t s = 0; s < 3; ++s)
    for (int16_t l = 0; l < 4; ++l)
      for (int i = 0; i < 10; ++i, ++n)
        m.AddVertex({float(i), float(l), float(s)})
            ->SetExtendedScanData({0, 0, 1}, {0, 0, 0}, 0, cameras[n % 6], s, int16_t(40 + l), qualities[n % 5]);
}

// Saves the generated scan to a file, opens it as a document and inserts the form on it. The tests
// then pick an operation by its caption, rebuild, and look at the output model, the page controls
// and the messages. Tests with other input assign a new form to the member, after which Run and
// Output work on that one.
class SimpleOperationScanFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // The form kind is registered before the base set-up and before the first Insert, which has to
    // find it. The assertion at the end is fatal, so a form that could not be made stops the test
    // before its body runs.
    RegisterSimpleOperationForm();
    TDocumentFormTest::SetUp();
    TSysModel scan;
    ScanFormPoints(scan);
    scan.SaveToFile(dir.File("scan.pta"), nullptr);
    node = OpenFile(dir.File("scan.pta"));
    form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, node);
    ASSERT_NE(form, nullptr);
  }
  // Chooses an operation and rebuilds the form once. The page settings a test wants have to be
  // made before the call, and they stay for later runs on the same form. A failed assertion in
  // here leaves this function but not the calling test.
  void Run(const char* caption) {
    form->ComboBoxOperation->setCurrentText(QString::fromLatin1(caption));
    // Catches a caption the combo box does not hold, which would otherwise rebuild with a
    // different operation selected.
    ASSERT_EQ(form->OperationCaption(), caption);
    // Clearing first ties LastText to this rebuild. The form's own ShownMessages is not cleared
    // here, so tests read its last entry.
    messages.Clear();
    form->Rebuild();
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  // The fixture deletes neither pointer. The node is the tree item of the scan opened in SetUp,
  // and it is not changed when a test moves on to another form.
  TFeatureTreeItem* node = nullptr;
  TOSimpleOperationFeatureForm* form = nullptr;
};

TEST_F(SimpleOperationScanFormTest, PointToolsRunFromTheirPages) {
  Run("Point Quality Colours");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(Output().ColorFlags, 4);
  int blue = 0;
  for (TSysVertex* v : Output().Vertices) blue += v->VertexColor == 0xFF0000;
  // The points of quality 30: two of the five list entries, so 120 * 2 / 5 = 48.
  EXPECT_EQ(blue, 48);

  form->ComboBoxThreshRemovePtsWithLowQual->setCurrentIndex(3);  // below SINGLE_CAMERA
  Run("Remove Non-Stereo Points");
  EXPECT_TRUE(form->GetRebuildSucceeded());
  // Qualities 10 and 5 go and 30, 20 and 30 stay: three of five, 120 * 3 / 5 = 72.
  EXPECT_EQ(Output().Vertices.Count, 72);

  form->PBRemoveCamPts->SetValue(1);
  Run("Remove camera points");
  EXPECT_TRUE(form->GetRebuildSucceeded());
  // More points than the 72 before, so a rebuild starts again from the input and not from the last
  // output. Four of the six camera values have bit 0 set, 120 * 4 / 6 = 80; the 40 points with
  // value 2 are gone.
  EXPECT_EQ(Output().Vertices.Count, 80);  // the points camera 0 saw (bits 3 and 1)

  Run("Upgrade All Points");
  for (TSysVertex* v : Output().Vertices) EXPECT_EQ(ScanDataOf(v)->ScanQuality, 30.0f);

  Run("Extract triangulated subscan");
  // Finding no triangulated subscan counts as success with an empty output, not as a failed
  // rebuild.
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->LabelSubscanCount->text().toStdString(), "0 subscans");
  EXPECT_EQ(Output().Vertices.Count, 0);
}

TEST_F(SimpleOperationScanFormTest, SubscanDisplayFollowsItsSpinEdits) {
  Run("Show SubScans and ScanLines");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // One subscan with its four scan lines of ten points.
  EXPECT_EQ(Output().Vertices.Count, 40);
  // Once round from the second point: back to subscan 0 and scan line 40
  // at the first point.
  EXPECT_EQ(form->TntLabelSubscan->text().toStdString(), "Show subscan of 3");
  EXPECT_EQ(form->TntLabelScanLine->text().toStdString(), "Show scanline of 5");
  form->PBSuperSpinSubScan->SetValue(2);
  form->PBSuperSpinScanLine->SetValue(1);
  form->PBSuperSpinScanLine->ChangeValue();
  EXPECT_EQ(Output().Vertices.Count, 10);
  for (TSysVertex* v : Output().Vertices) {
    EXPECT_EQ(ExtendedScanDataOf(v)->GetSubscan(), 2);
    EXPECT_EQ(ExtendedScanDataOf(v)->GetScanLine(), 41);
  }
  // The scan-line display of the labels: the points on scan line 42.
  form->TntLabel11Click();
  EXPECT_EQ(Output().Vertices.Count, 10);
  EXPECT_EQ(Output().Vertices.First->VertexColor, 0x8000u);
}

TEST_F(SimpleOperationScanFormTest, SubscanDisplayOfAMeshWithoutScanDataFails) {
  TSysModel box;
  TSysVertex* a = box.AddVertex({0, 0, 0});
  box.AddFacet(a, box.AddVertex({1, 0, 0}), box.AddVertex({0, 1, 0}));
  // STL holds bare triangles, so the reopened mesh has vertices but no extended scan data, which
  // both operations below need.
  box.SaveToSTLFile(dir.File("tri.stl"), nullptr);
  form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, OpenFile(dir.File("tri.stl")));
  Run("Show SubScans and ScanLines");
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("No extended data pressent or no vertices."), std::string::npos)
      << messages.LastText();
  Run("Point Quality Colours");
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("No extended data present or no vertices."), std::string::npos);
  // The single triangle is still in the output after the failed rebuild.
  EXPECT_EQ(Output().Facets.Count, 1);
}

TEST_F(SimpleOperationScanFormTest, EditPointCloudNeedsItsReferencePick) {
  Run("Edit point cloud");
  // A missing reference is reported by message while the rebuild itself succeeds, unlike the
  // missing scan data in the test above, which fails it.
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Failed to edit point cloud. Make sure a reference model is selected.");
  // A reference plane at z = 0 from x -1 to 10: subscans 1 and 2 lie
  // farther than 0.5.
  TSysModel plane;
  // The rectangle reaches beyond the scan's x 0 to 9 and y 0 to 3, so the distance of a point is
  // simply its z: 0, 1 or 2 for the three subscans.
  TSysVertex* v[4] = {plane.AddVertex({-1, -1, 0}), plane.AddVertex({10, -1, 0}), plane.AddVertex({10, 10, 0}),
                      plane.AddVertex({-1, 10, 0})};
  plane.AddFacet(v[0], v[1], v[2]);
  plane.AddFacet(v[0], v[2], v[3]);
  plane.SaveToSTLFile(dir.File("plane.stl"), nullptr);
  TFeatureTreeItem* reference = OpenFile(dir.File("plane.stl"));
  // The pick lands in the list of the operation that is selected at the time, here the point cloud
  // list. The operation therefore has to be chosen before the link is added.
  form->AddFeatureLink(reference);
  EXPECT_EQ(form->ListBoxPointCloudEdit->count(), 1);
  ASSERT_NE(form->PointCloudReference(), nullptr);
  form->EditPointCloudDistance->SetValue(0.5);
  form->CheckBoxApplyPrevMarkedPoints->setChecked(false);
  Run("Edit point cloud");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  int marked = 0;
  for (TSysVertex* p : Output().Vertices) marked += p->Flags & 1u;
  // Bit 0 of Flags is the mark. Subscans 1 and 2, at distances 1 and 2, exceed 0.5: 2 * 40 = 80
  // points marked, none removed yet.
  EXPECT_EQ(marked, 80);
  form->RadioGroupEditPointCloud->SetItemIndex(1);
  Run("Edit point cloud");
  // With the second radio entry the 80 distant points are removed instead of marked, which leaves
  // subscan 0.
  EXPECT_EQ(Output().Vertices.Count, 40);
  // A pick of an item without a model is ignored.
  form->ComboBoxOperation->setCurrentText(QStringLiteral("Compare two dotplate calibration point sets"));
  form->AddFeatureLink(reference->GetParent());
  EXPECT_EQ(form->TntListBoxReference->count(), 0);
  form->AddFeatureLink(reference);
  EXPECT_EQ(form->TntListBoxReference->count(), 1);
}

TEST_F(SimpleOperationScanFormTest, ChangeCalibrationMovesCalibrationPoints) {
  TSysModel points;
  for (int i = 0; i < 20; ++i) {
    TSysVertex* p = points.AddVertex({float(i), 5, -float(i)});
    p->SetCalibData(0, 0, 0, 0, 0, 0, {0.1f * float(i), float(i % 4), 0.05f * float(i)}, 0, -1, -1, {});
  }
  points.SaveToFile(dir.File("calib.pta"), nullptr);
  form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, OpenFile(dir.File("calib.pta")));
  // The form is given just the Y parts, while the direct call below spells out both vectors. The
  // other parts come from the values the edits start with.
  form->EditOY->SetValue(30);
  form->EditDY->SetValue(0.02);
  Run("Change Calibration");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel expected;
  // The expected points come from a copy of the form's input put through the same operation
  // directly. Equal input and equal arithmetic allow exact comparison of the floats.
  expected.Assign(*form->GetInputModel());
  SimpleOpChangeCalibration(expected, {0, 30, 0}, {1, 0.02f, 0});
  TSysVertex* e = expected.Vertices.First;
  for (TSysVertex* p : Output().Vertices) {
    EXPECT_EQ(p->Position().X, e->Position().X);
    EXPECT_EQ(p->Position().Z, e->Position().Z);
    e = expected.Vertices.NextOf(e);
  }
  // Guards against both sides agreeing because nothing moved. It looks at the second point because
  // the first was built with zero axis positions and z = 0.
  EXPECT_NE(Output().Vertices.First->Next->Position().Z, form->GetInputModel()->Vertices.First->Next->Position().Z);
}

TEST_F(SimpleOperationScanFormTest, DotplateComparisonTakesAModelFeatureAndStepsImages) {
  TSysModel plate;
  // The rotation tells the two images of the plate apart. Each image is a grid of 4 by 3 points,
  // and image 1 lies at z = 1.
  const TScanAxisPosition images[2] = {{0, 0, 0, 0}, {0.3f, 0, 0, 0}};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 12; ++i)
      plate.AddVertex({float(i % 4), float(i / 4), float(k)})
          ->SetExtendedScanData({0, 0, 1}, {images[k].Rotation, 0, 0}, 0, 3, 0, 0, 30);
  plate.SaveToFile(dir.File("plate.pta"), nullptr);
  TFeatureTreeItem* referenceNode = OpenFile(dir.File("plate.pta"));
  TObject* referenceForm = referenceNode->GetData();
  // The comparison's reference is picked as a model feature, so the opened form is converted first
  // and the feature's own tree item is used for the link.
  auto* feature = doc.ConvertModelFormToFeature(referenceForm);
  ASSERT_NE(feature, nullptr);
  TFeatureTreeItem* reference = GetFeatureInterface(feature)->GetTreeItem();
  ASSERT_EQ(TAssyForm::KindOf(reference), afPModelFeature);
  form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, OpenFile(dir.File("plate.pta")));
  // Without the reference nothing happens.
  Run("Compare two dotplate calibration point sets");
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_TRUE(form->ArrowPairs().empty());
  form->AddFeatureLink(reference);
  EXPECT_EQ(form->TntListBoxReference->count(), 1);
  Run("Compare two dotplate calibration point sets");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The plate is compared with a second opening of the same file, so the 12 points of the shown
  // image all find a partner.
  EXPECT_EQ(form->ArrowPairs().size(), 12u);
  EXPECT_EQ(form->TntLabelAxisPos->text().toStdString(), "Rot 0.000 Lin 0.000 Swing0.000");
  form->PBImage->SetValue(1);
  form->PBImage->ChangeValue();
  EXPECT_EQ(form->ArrowPairs().size(), 12u);
  // The label shows degrees: 0.3 radians * 57.29578 = 17.189. The image changes through
  // ChangeValue alone, without a rebuild.
  EXPECT_EQ(form->TntLabelAxisPos->text().toStdString(), "Rot 17.189 Lin 0.000 Swing0.000");
  // The images are numbered 0 and 1, so 2 is past the last one: no arrows, and the points all turn
  // white.
  form->PBImage->SetValue(2);
  form->PBImage->ChangeValue();
  EXPECT_TRUE(form->ArrowPairs().empty());
  for (TSysVertex* v : Output().Vertices) EXPECT_EQ(v->VertexColor, 0xFFFFFFu);
}

TEST_F(SimpleOperationScanFormTest, DotPlatePicksGoToTheListEnteredLast) {
  form->ComboBoxOperation->setCurrentText(QStringLiteral("Calibrate Using DotPlate"));
  // Entering a list makes it the target of the next pick. Without this call the test would not
  // show that the pick follows the list entered.
  form->ListBoxDotPlateCamEnter(1);
  form->AddFeatureLink(node);
  EXPECT_EQ(form->ListBoxDotPlateCam1->count(), 1);
  EXPECT_EQ(form->ListBoxDotPlateCam0->count(), 0);
  EXPECT_NE(form->DotPlateModel(1), nullptr);
  EXPECT_EQ(form->DotPlateModel(0), nullptr);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
}

// The settings store and the data root in the test's folder while it runs.
class TSimpleOpScanEnvironment {
 public:
  // Sets two variables of the whole process, so the object has to exist before the code under test
  // looks up its settings or data root, and has to outlive that use.
  explicit TSimpleOpScanEnvironment(const std::string& folder) {
    for (auto& [name, value] : saved_) {
      const char* old = std::getenv(name);
      // The old value is copied because a later setenv may invalidate the pointer from getenv. An
      // empty optional means the variable was not set, which differs from set to an empty text.
      value = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("WB_DATA_ROOT", (folder + "/root").c_str(), 1);
  }
  // A variable that was unset before is removed again and not left empty, so later tests in the
  // process see the environment they would have had.
  ~TSimpleOpScanEnvironment() {
    for (const auto& [name, value] : saved_)
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
  }

 private:
  std::pair<const char*, std::optional<std::string>> saved_[2] = {{"XDG_CONFIG_HOME", {}}, {"WB_DATA_ROOT", {}}};
};

TEST_F(SimpleOperationScanFormTest, AxisCalibrationsShowTheirReportAndRebuildEitherWay) {
  TSysModel points;
  scanopfix::LagPoints(points);
  points.SaveToFile(dir.File("lag.pta"), nullptr);
  form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, OpenFile(dir.File("lag.pta")));
  Run("Calibrate rotation lag");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(Output().ColorFlags, 4);
  EXPECT_NEAR(form->Calibration().RotationLag->Lag, 0.01, 1e-4);
  // A copy, not a reference: a later Run may add messages and move the vector's contents.
  const std::string report = form->ShownMessages.back();
  // Searching backwards from position 0 can match just at the start, so this says the report does
  // not begin with the failure text.
  EXPECT_EQ(report.rfind("Calibration failed", 0), std::string::npos) << report;
  EXPECT_NE(report.find("Estimated planes : 3"), std::string::npos) << report;
  // The swing-and-linear fit cannot be made from one swing position: it
  // fails, the report says so, the rebuild still succeeds and the
  // calibration stays.
  const double lag = form->Calibration().RotationLag->Lag;
  Run("Calibrate linear axis");
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->Calibration().RotationLag->Lag, lag);
  EXPECT_NE(form->ShownMessages.back().find("Estimated planes"), std::string::npos);
  EXPECT_FALSE(form->LabelMeanError->text().isEmpty());
  // Even after the failed fit the page shows the axis the calibration holds.
  EXPECT_EQ(form->EditDX->GetValue(), form->Calibration().LinearAxis->Orientation.X);
}

TEST_F(SimpleOperationScanFormTest, CalibrateLinearAxisWritesTheAxisAndItsMeanError) {
  TSysModel points;
  scanopfix::SwingPoints(points, 0.01f);
  points.SaveToFile(dir.File("swing.pta"), nullptr);
  form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, OpenFile(dir.File("swing.pta")));
  Run("Calibrate linear axis");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(Output().ColorFlags, 4);
  const std::string& report = form->ShownMessages.back();
  EXPECT_EQ(report.find("Calibration failed"), std::string::npos) << report;
  EXPECT_NE(report.find("##### Calibration swing axis #####"), std::string::npos) << report;
  // The axis the points were scanned with, and the fit's deviation as its
  // square.
  const TVector3d o = form->Calibration().LinearAxis->Orientation;
  // Ratios to X give the direction without depending on the length or sign of the fitted vector.
  EXPECT_NEAR(o.Y / o.X, 0.003, 1e-4);
  EXPECT_NEAR(o.Z / o.X, -0.002, 1e-4);
  EXPECT_EQ(form->EditDX->GetValue(), o.X);
  EXPECT_EQ(form->EditDY->GetValue(), o.Y);
  EXPECT_EQ(form->EditDZ->GetValue(), o.Z);
  const double sd = form->Calibration().StdDev;
  // The bounds are half and twice the 0.01 passed to SwingPoints.
  EXPECT_GT(sd, 0.005);
  EXPECT_LT(sd, 0.02);
  // The label holds the square of the deviation with six decimals; a deviation of exactly 0.01
  // would read 0.000100.
  EXPECT_EQ(form->LabelMeanError->text().toStdString(), Format("%.6f", {sd * sd}));
}

TEST_F(SimpleOperationScanFormTest, LagsFromTwoScansAtTwoSpeeds) {
  // The face of the second scan turned by 0.02 and moved 3 mm along x.
  TSysModel first, second;
  scanopfix::LagTargetScan(first, 20, 0);
  scanopfix::LagTargetScan(second, 23, 0.02);
  first.SaveToFile(dir.File("first.pta"), nullptr);
  second.SaveToFile(dir.File("second.pta"), nullptr);
  form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, OpenFile(dir.File("first.pta")));
  form->CheckBoxLagTwoScans->setChecked(true);
  const double rotationBefore = form->Calibration().RotationLag->Lag;
  const double linearBefore = form->Calibration().LinearLag->Lag;
  // Without the second scan nothing is measured; the rebuild succeeds.
  Run("Calibrate rotation lag");
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->ShownMessages.back(),
            "Failed to calibrate the lag from two scans. Make sure the second scan is selected.");
  EXPECT_EQ(form->Calibration().RotationLag->Lag, rotationBefore);
  TFeatureTreeItem* secondNode = OpenFile(dir.File("second.pta"));
  form->AddFeatureLink(secondNode);
  ASSERT_EQ(form->ListBoxLagSecondScan->count(), 1);
  EXPECT_EQ(form->ListBoxLagSecondScan->item(0)->text().toStdString(), secondNode->GetText());
  ASSERT_NE(form->LagSecondScan(), nullptr);
  // The speeds belong to the scans in order: 1 to the form's input, 3 to the picked second scan.
  // The lag is the shift divided by the difference of the speeds.
  form->EditLagVelocity1->SetValue(1);
  form->EditLagVelocity2->SetValue(3);
  Run("Calibrate rotation lag");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  std::string report = form->ShownMessages.back();
  EXPECT_EQ(report.rfind("#### Rotation lag calibration\nPts in scan 1: 1800\nPts in scan 2: 1800\n", 0), 0u) << report;
  EXPECT_EQ(report.find("Calibration failed"), std::string::npos) << report;
  const double rotation = form->Calibration().RotationLag->Lag;
  // A turn of 0.02 over a speed difference of 3 - 1 = 2 gives 0.01.
  EXPECT_NEAR(rotation, 0.01, 2e-4);
  EXPECT_NE(report.find(Format("Lag : %7.5f min.", {rotation})), std::string::npos) << report;
  EXPECT_TRUE(form->Calibration().RotationLag->Valid);
  // A rotation run leaves the linear lag alone; the check after the linear run below shows the
  // reverse.
  EXPECT_EQ(form->Calibration().LinearLag->Lag, linearBefore);
  // The scans' points stay as they were.
  ASSERT_EQ(Output().Vertices.Count, 1800);
  TSysVertex* in = form->GetInputModel()->Vertices.First;
  int32_t moved = 0;
  for (TSysVertex* v : Output().Vertices) {
    // Input and output are walked side by side, which relies on the equal order and the count
    // asserted just above.
    moved += !(v->Position().X == in->Position().X && v->Position().Z == in->Position().Z);
    in = form->GetInputModel()->Vertices.NextOf(in);
  }
  EXPECT_EQ(moved, 0);

  // Equal speeds are refused: the report ends with the reason, the lag stays.
  form->EditLagVelocity2->SetValue(1);
  Run("Calibrate rotation lag");
  EXPECT_TRUE(form->GetRebuildSucceeded());
  report = form->ShownMessages.back();
  EXPECT_NE(report.find("\nCalibration failed: Both scans were made at the same speed (1.00); the lag needs two "
                        "different speeds.\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(form->Calibration().RotationLag->Lag, rotation);

  // The linear lag takes the same pick: the shift along the first face's
  // normal over the speeds' difference, as the lag itself measures it.
  form->EditLagVelocity2->SetValue(4);
  Run("Calibrate linear lag");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // Measures the lag without the form. It holds pointers to the vertex lists of first and second,
  // so both models have to stay alive and unchanged while it is used.
  TzeLinearLag direct;
  direct.Points1 = &first.Vertices;
  direct.Points2 = &second.Vertices;
  direct.Velocity1 = 1;
  direct.Velocity2 = 4;
  ASSERT_EQ(direct.Calibrate(), 0) << direct.MessageText;
  // The faces are 23 - 20 = 3 mm apart and the speeds differ by 4 - 1 = 3, so the size is 1; the
  // sign is negative for a face that moved towards larger x.
  EXPECT_NEAR(direct.Lag, -1, 0.05);
  // Exact equality also requires that the points keep their coordinates through saving and
  // loading, since the form works on the files and the direct call on the models in memory.
  EXPECT_EQ(form->Calibration().LinearLag->Lag, direct.Lag);
  EXPECT_EQ(form->ShownMessages.back().rfind("#### Linear lag calibration\n", 0), 0u);
  EXPECT_EQ(form->Calibration().RotationLag->Lag, rotation);

  // A second scan without a vertical face: refused, the linear lag stays.
  TSysModel flat;
  scanopfix::LagTargetScan(flat, 23, 0, /*vertical=*/false);
  flat.SaveToFile(dir.File("flat.pta"), nullptr);
  form->AddFeatureLink(OpenFile(dir.File("flat.pta")));
  // The new pick replaced the earlier second scan; the list still has one entry.
  EXPECT_EQ(form->ListBoxLagSecondScan->count(), 1);
  Run("Calibrate linear lag");
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_NE(
      form->ShownMessages.back().find("Calibration failed: No vertical face of scan 1 has a matching face in scan 2."),
      std::string::npos)
      << form->ShownMessages.back();
  EXPECT_EQ(form->Calibration().LinearLag->Lag, direct.Lag);
}

TEST_F(SimpleOperationScanFormTest, EstimateSwingPositionReadsTheScannersCalibration) {
  // Created first, so it is destroyed last, after the other objects of the test.
  TSimpleOpScanEnvironment environment(dir.Path().string());
  // Two planes 10 degrees apart about x, far from each other.
  TSysModel planes;
  for (int k = 0; k < 2; ++k) {
    // 57.29578 is degrees per radian. For k = 0 the normal is (0, 0, 1); for k = 1 it is about (0,
    // -0.174, 0.985), tilted by 10 degrees. The vector t lies in the plane at right angles to n,
    // and the planes sit 20 and 60 along their normals.
    const float a = 10.0f * float(k) / 57.29578f;
    const TVector3f n{0, -std::sin(a), std::cos(a)}, t{0, std::cos(a), std::sin(a)};
    for (int i = -15; i <= 15; ++i)
      for (int j = -15; j <= 15; ++j)
        planes.AddVertex(VectorAdd3f(VectorScale3f(n, 20.0f + 40.0f * k),
                                     VectorAdd3f({0.5f * i, 0, 0}, VectorScale3f(t, 0.5f * j))));
  }
  planes.SaveToFile(dir.File("planes.pta"), nullptr);
  form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, OpenFile(dir.File("planes.pta")));
  // Without a calibration file the rebuild fails and the points stay.
  Run("Estimate Swing position");
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText().rfind("Unable to perform simple operation (", 0), 0u) << messages.LastText();
  // Two grids of 31 by 31 points, 1922 in all, still there after the failure.
  EXPECT_EQ(Output().Vertices.Count, 2 * 31 * 31);

  auto calibration = scantest::MakeCalibration();
  // The parts are marked valid before saving, because the operation takes its calibration from the
  // file and not from this object.
  calibration->CameraModels[0]->Valid = true;
  calibration->CameraModels[0]->LaserUsedForCalibration = 0;
  calibration->LinearAxis->Valid = calibration->RotationLag->Valid = calibration->LinearLag->Valid =
      calibration->SwingAxis->Valid = true;
  std::string file;
  calibration->SaveToFile(dir.File("Scanner.xml"), file);
  {
    // The block ends the store's life before the next Run looks for the calibration. The key has
    // to be creatable, since the settings folder is new in this test.
    TRegistry store(TRegistryRoot::rrCurrentUser);
    ASSERT_TRUE(store.OpenKey(kScannerSettingsKey, /*CanCreate=*/true));
    store.WriteString(kDefaultCalibrationFileValue, file);
  }
  // The same form now succeeds, so the calibration file is looked for again at the rebuild and the
  // earlier failure is not kept.
  Run("Estimate Swing position");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const std::string& shown = form->ShownMessages.back();
  EXPECT_NE(shown.find("Plane 1: n ("), std::string::npos) << shown;
  EXPECT_NE(shown.find("angle 10.0"), std::string::npos) << shown;
  std::ifstream log(dir.File("root/temp/SwingPositions.txt"));
  std::string first, second;
  std::getline(log, first);
  std::getline(log, second);
  // The first plane is the zero position, and the log writes decimals with a comma. The second
  // line starts with the 10 degrees between the planes; the blank after the number rules out 100
  // or 10,5.
  EXPECT_EQ(first, "0 0,000");
  EXPECT_EQ(second.rfind("10 ", 0), 0u) << second;
  // The planes are shown on the calibration page.
  EXPECT_EQ(form->Calibration().PlaneExtraction->Outlines.size(), 2u);
}

}  // namespace
