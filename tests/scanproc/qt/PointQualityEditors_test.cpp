// The editors of the point-quality, homogenise-mesh and best-match features
// offscreen: all eight point-quality settings both ways, the results with
// the histogram (one chart point per density row) and the colour display,
// the scanner test form's verdict, the homogenise statistics and its
// apply-at-once rule around 1000 facets with the optimiser's buttons, and a
// best-match form whose input still needs rebuilding.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/wyOptimiseMeshComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "scanproc/HomogeniseFixtures.h"
#include "scanproc/PointQualityFixtures.h"
#include "scanproc/features/OHomogeniseMeshFeatureUnit.h"
#include "scanproc/qt/OBestMatchFeatureFormUnit.h"
#include "scanproc/qt/OHomogeniseMeshFeatureBaseFormUnit.h"
#include "scanproc/qt/OPointQualityFeatureBaseFormUnit.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"
#include "support/QtTestApp.h"
#include "view/qt/ValueEdits.h"

namespace {

// Does nothing unless WB_SCREENSHOT_DIR is set. The pictures are for looking at; no test compares
// them or checks that they were saved.
void PointQualityEditorsSnapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

std::string Text(const QLabel* label) { return label->text().toStdString(); }

TEST(PointQualityEditor, FillsAndWritesAllEightSettings) {
  QtTestApp();
  pqtest::TDataRoot root;
  TOPointQualityFeature f;
  f.MaxDistance = 0.3;
  f.MaxNumberPlanes = 6;
  f.OnlySelected = true;
  f.UseScanlineMarks = true;
  f.ReferenceType = qrSphere;
  f.BoxFitting = false;
  f.RemoveLowQuality = true;
  f.LowQualityLimit = 20;
  TOPointQualityFeatureBaseForm form;
  form.SetFeature(&f);
  // The form is not shown in this test, so the settings are fetched by an explicit call.
  form.GetSettingsFromFeature();
  // Compared exactly in double: a value that had passed through a float would come back as
  // 0.300000012 and fail.
  EXPECT_EQ(static_cast<double>(form.EditMaxDistance->GetValue()), 0.3);
  EXPECT_EQ(form.EditMaxPlanes->GetValue(), 6);
  EXPECT_TRUE(form.ChBoxOnlySelected->isChecked());
  EXPECT_TRUE(form.ChBoxUseScanlineMarks->isChecked());
  EXPECT_EQ(form.ComboBoxReference->currentText().toStdString(), "Sphere");
  EXPECT_FALSE(form.ChBoxBoxFitting->isChecked());
  EXPECT_TRUE(form.ChBoxRemoveLowQuality->isChecked());
  // The feature stores a limit, the box shows a named entry: 20 appears as SINGLE_CAMERA here, and
  // further down entry 4 is written back as 30. The index itself is never the stored value.
  EXPECT_EQ(form.ComboBoxQuality->currentText().toStdString(), "SINGLE_CAMERA");
  // Opening and closing the editor leaves every setting as it was.
  form.CopySettingsToFeature();
  EXPECT_TRUE(f.UseScanlineMarks);
  EXPECT_TRUE(f.RemoveLowQuality);
  EXPECT_EQ(f.LowQualityLimit, 20);
  EXPECT_EQ(f.ReferenceType, qrSphere);

  form.ComboBoxQuality->setCurrentIndex(4);
  form.EditMaxPlanes->SetValue(3);
  // For the reference type, unlike the quality box, the index is the enumeration value. The test
  // then calls the change handler itself, which sets box fitting to suit the type: on for this
  // gauge, off for the sphere.
  form.ComboBoxReference->setCurrentIndex(qrMitutoyoGauge);
  form.ComboBoxReferenceChange();
  EXPECT_TRUE(form.ChBoxBoxFitting->isChecked()) << "a plane gauge fits boxes";
  form.CopySettingsToFeature();
  EXPECT_EQ(f.LowQualityLimit, 30);
  EXPECT_EQ(f.MaxNumberPlanes, 3);
  EXPECT_EQ(f.ReferenceType, qrMitutoyoGauge);
  EXPECT_TRUE(f.BoxFitting);
  form.ComboBoxReference->setCurrentIndex(qrSphere);
  form.ComboBoxReferenceChange();
  EXPECT_FALSE(form.ChBoxBoxFitting->isChecked());
  // The type the list does not offer stays.
  f.ReferenceType = qrPlanesB;
  // With a type that has no entry, the box cannot represent the feature's value. Copying back must
  // therefore keep the stored type and not write whatever the box happens to show.
  form.GetSettingsFromFeature();
  form.CopySettingsToFeature();
  EXPECT_EQ(f.ReferenceType, qrPlanesB);
  // The AU gauge keeps its place in the list but cannot be chosen: the
  // entries after it keep their stored types.
  auto* items = qobject_cast<QStandardItemModel*>(form.ComboBoxReference->model());
  ASSERT_NE(items, nullptr);
  EXPECT_FALSE(items->item(qrAUGauge)->isEnabled());
  EXPECT_TRUE(qobject_cast<QListView*>(form.ComboBoxReference->view())->isRowHidden(qrAUGauge));
  EXPECT_EQ(form.ComboBoxReference->itemText(qrSphere).toStdString(), "Sphere");
}

// A flat sheet as the reference surface, a wavy one linked: distances up to
// about 1.5.
struct TSurfaceScene : pqtest::TQualityScene {
  TPModelFeature* Scan = nullptr;
  // The input is flattened to Z = 0 and serves as the reference surface, while the linked scan
  // keeps its waves and has twice the divisions each way. The maximum distance of 2 leaves room
  // above the largest waves.
  TSurfaceScene() {
    homtest::MakeUnevenSheet(Input, 12, 16);
    for (TSysVertex* v : Input.Vertices) v->Z = 0;
    Input.RecalcNormals(nullptr, true, true);
    Scan = AddNode("Scan 1");
    homtest::MakeUnevenSheet(*Scan->GetModel(), 24, 32);
    Feature->LinkFeature(Scan);
    Feature->ReferenceType = qrTriangleModel;
    Feature->BoxFitting = false;
    Feature->MaxDistance = 2;
  }
};

TEST(PointQualityEditor, ResultsHistogramAndColourDisplay) {
  QtTestApp();
  pqtest::TDataRoot root;
  TSurfaceScene s;
  TOPointQualityFeatureBaseForm form(&s.Doc);
  form.SetFeature(s.Feature);
  form.Show();
  ASSERT_EQ(form.ListBoxInputModels->count(), 1);
  EXPECT_EQ(form.ListBoxInputModels->item(0)->text().toStdString(), "Scan 1");
  form.BtnApplyClick();
  ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
  // Split at line breaks, the memo must give one piece per result line. A trailing break would add
  // an empty piece and fail: "a", break, "b", break splits into three.
  EXPECT_EQ(form.MemoResult->toPlainText().split('\n').size(), s.Feature->ResultLines.Count());
  EXPECT_EQ(form.MemoResult->toPlainText().split('\n')[1].toStdString(), s.Feature->ResultLines[1]);
  ASSERT_EQ(form.ComboBoxHistReference->count(), 1);
  EXPECT_EQ(form.ComboBoxHistReference->currentText().toStdString(), "Scan 1");
  // Slot 0 belongs to the only linked scan. The reference is taken after Apply, since the results
  // compared below come from that rebuild.
  const TijPointCloudQualityComponentA& c = *s.Feature->Slot(0).Component;
  ASSERT_NE(c.GetPDF(), nullptr);
  EXPECT_EQ(c.GetHistLimit(), s.Feature->MaxDistanceFound);
  // Each density row is one chart point, with column 0 as x and column 1 as y. Row 7 stands as a
  // sample from inside the curve.
  EXPECT_EQ(form.SeriesHistogram->count(), c.GetPDF()->Rows());
  EXPECT_EQ(form.SeriesHistogram->at(7).x(), c.GetPDF()->GetValue(7, 0));
  EXPECT_EQ(form.SeriesHistogram->at(7).y(), c.GetPDF()->GetValue(7, 1));
  // The labels are compared as text, so the number of decimals counts too: four for the median and
  // the 97.5 fraction, five for the largest distance.
  EXPECT_EQ(Text(form.LabelMedianValue), Format("%3.4f", {c.GetMedian()}));
  EXPECT_EQ(Text(form.LabelFrac97_5Value), Format("%3.4f", {c.GetFrac97_5()}));
  EXPECT_EQ(Text(form.LabelMaxFound), Format("%3.5f", {s.Feature->MaxDistanceFound}));
  // Makes sure that the scene really produces distances; with values near zero the colour checks
  // below would say little.
  EXPECT_GT(s.Feature->MaxDistanceFound, 1.0);
  form.PageControl->setCurrentIndex(2);
  PointQualityEditorsSnapshot(form, "point_quality_histogram.png");

  // The colour display: the scan mesh goes, the linked points take the
  // colours of their distances up to the scroll bar's share of the largest.
  EXPECT_FALSE(form.ScrollBarColor->isEnabled());
  form.ChBoxEnableColor->click();
  EXPECT_TRUE(form.ScrollBarColor->isEnabled());
  EXPECT_EQ(s.Scan->GetModel()->ColorFlags, 4);
  EXPECT_EQ(s.Output.Vertices.Count, 0);
  // The scroll bar counts in percent, so 50 puts the colour limit at half the largest distance
  // found.
  form.ScrollBarColor->setValue(50);
  EXPECT_EQ(Text(form.LabelColorLimit), Format("%3.5f", {s.Feature->MaxDistanceFound * 0.5}));
  int white = 0, coloured = 0;
  // The conditional picks one of the two counters and the increment applies to it. Exactly
  // 0xFFFFFF counts as white, any other value as coloured.
  for (TSysVertex* v : s.Scan->GetModel()->Vertices) (v->VertexColor == 0xFFFFFF ? white : coloured)++;
  EXPECT_GT(coloured, 100);
  EXPECT_GT(white, 0) << "the rim lies on the reference's open boundary";
  PointQualityEditorsSnapshot(form, "point_quality_colour.png");
  form.ChBoxEnableColor->click();
  EXPECT_FALSE(form.ScrollBarColor->isEnabled());
  EXPECT_EQ(s.Scan->GetModel()->ColorFlags, 1);
  // Closing makes the output a copy of the input again.
  form.Hide();
  // The output was empty while the colours were on, so an equal facet count shows that hiding has
  // filled it again.
  EXPECT_EQ(s.Output.Facets.Count, s.Input.Facets.Count);

  form.Show();
  form.BtnClear->click();
  EXPECT_EQ(form.ListBoxInputModels->count(), 0);
  EXPECT_TRUE(form.MemoResult->toPlainText().isEmpty());
  EXPECT_TRUE(s.Feature->GetLinks().empty());
  form.Hide();
}

TEST(PointQualityEditor, ScannerTestFormSaysPassedOrFailed) {
  QtTestApp();
  // The figure in brackets rises with the gap: a gap of 10 against the reference distance of 10
  // gives -1.00, and 0.5 more gives -0.50. The verdict changes between the two.
  const struct {
    float Gap;
    const char* Verdict;
  } cases[] = {{10, "Scanner passed test. (-1.00)"}, {10.5f, "Scanner failed test. (-0.50)"}};
  for (const auto& c : cases) {
    pqtest::TDataRoot root;
    pqtest::TQualityScene s;
    pqtest::MakeBlockMesh(s.Input, c.Gap);
    s.Feature->ReferenceDistance = 10;
    TOPointQualityFeaturePelvaraForm form(&s.Doc);
    form.SetFeature(s.Feature);
    EXPECT_EQ(form.windowTitle().toStdString(), "Quality evaulation");
    // Showing this form already runs the rebuild. The test never presses Apply, which is hidden
    // together with OK, and still finds the results ready.
    form.Show();
    EXPECT_FALSE(form.BtnOK->isVisible());
    EXPECT_FALSE(form.BtnApply->isVisible());
    EXPECT_TRUE(form.BtnQualityOK->isVisible());
    ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
    EXPECT_EQ(Text(form.LabelTestResult), c.Verdict);
    if (c.Gap == 10) PointQualityEditorsSnapshot(form, "scanner_test_passed.png");
    // The form's own button both closes it and removes the links from the feature.
    form.BtnQualityOK->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(s.Feature->GetLinks().empty());
  }
}

// The homogenise editor on a sheet of Facets facets (1000, or 999 with one
// taken away) in a document.
struct THomogeniseEditorScene {
  // Feature comes last because it is built with the document's address and is given pointers to
  // both models; being destroyed first, it never outlives them.
  TSysModel Input, Output;
  TAssyForm Doc;
  TOHomogeniseMeshFeature Feature{&Doc};
  explicit THomogeniseEditorScene(int facets) {
    // 20 by 25 cells with two triangles each make 1000 facets. Taking one away gives 999, so the
    // two sizes sit directly on either side of the limit.
    homtest::MakeUnevenSheet(Input, 20, 25);
    if (facets == 999) Input.DeleteFacet(Input.Facets.First, /*DeleteIsolatedVertices=*/false);
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
    Feature.SplitMaxEdgeLength = 1.5f;
  }
};

TEST(HomogeniseMeshEditor, StatisticsAndTheApplyAtOnceRule) {
  QtTestApp();
  for (const int facets : {999, 1000}) {
    THomogeniseEditorScene s(facets);
    ASSERT_EQ(s.Input.Facets.Count, facets);
    TOHomogeniseMeshFeatureBaseForm form(&s.Doc);
    EXPECT_EQ(form.windowTitle().toStdString(), "Homogenise mesh");
    form.SetFeature(&s.Feature);
    form.Show();
    // One block of statistics has 18 lines. Once there is a result, a second block follows it, so
    // the memo grows to 36 lines and the second heading is at index 18.
    const QStringList before = form.MemoOtherData->toPlainText().split('\n');
    ASSERT_EQ(before.size(), 18);
    EXPECT_EQ(before[0].toStdString(), "----------- Area homogenity (Before)  -----------");
    EXPECT_TRUE(Text(form.LabelAreaBefore).starts_with("(")) << Text(form.LabelAreaBefore);
    EXPECT_TRUE(form.BtnApply->isEnabled());
    // The output has been rebuilt once; a changed setting then applies at
    // once below 1000 facets, and only resets the preview from there on.
    s.Output.Clear();
    form.EditSplitMaxEdgeLength->SetValue(1.2);
    form.EditSplitMaxEdgeLength->ChangeValue();
    // Applied at once, the new value reaches the feature. On the larger mesh the feature keeps 1.5
    // and the change waits in the form, which is why Apply stays enabled there.
    EXPECT_EQ(s.Feature.SplitMaxEdgeLength, facets == 999 ? 1.2f : 1.5f);
    const QStringList after = form.MemoOtherData->toPlainText().split('\n');
    if (facets == 999) {
      // The output was emptied just before, so these facets come from the change alone. More than
      // the input has means that edges over 1.2 were split.
      EXPECT_GT(s.Output.Facets.Count, facets) << "split";
      EXPECT_FALSE(form.BtnApply->isEnabled());
      ASSERT_EQ(after.size(), 36);
      EXPECT_EQ(after[18].toStdString(), "----------- Area homogenity (After)  -----------");
      EXPECT_FALSE(Text(form.LabelAngleAfter).empty());
      PointQualityEditorsSnapshot(form, "homogenise_editor.png");
    } else {
      EXPECT_EQ(s.Output.Facets.Count, facets) << "the preview is the input again";
      EXPECT_TRUE(form.BtnApply->isEnabled());
      EXPECT_EQ(after.size(), 18);
    }
    // A method change never applies at once.
    s.Output.Clear();
    form.ComboBoxMethod->setCurrentIndex(ht_Swap);
    form.SettingChanged(/*method=*/true);
    // For both sizes the emptied output holds as many facets as the input again: the method change
    // reset the preview, even on the mesh of 999.
    EXPECT_EQ(s.Output.Facets.Count, facets);
    form.Hide();
  }
}

TEST(HomogeniseMeshEditor, OptimiserResetStepAndStat) {
  QtTestApp();
  THomogeniseEditorScene s(1000);
  TOHomogeniseMeshFeatureBaseForm form(&s.Doc);
  form.SetFeature(&s.Feature);
  form.Show();
  form.BtnStep->click();
  EXPECT_EQ(form.Optimiser(), nullptr) << "nothing to step before Reset";
  form.BtnReset->click();
  ASSERT_NE(form.Optimiser(), nullptr);
  // The optimiser works on the output model itself. Reset first fills the output with the input's
  // facets and then starts at the first vertex, so the input is not what gets moved.
  EXPECT_EQ(form.Optimiser()->OModel, &s.Output);
  EXPECT_EQ(s.Output.Facets.Count, 1000);
  EXPECT_EQ(form.Optimiser()->CurrentVertex(), s.Output.Vertices.First);
  form.EditStepCount->SetValue(40);
  form.BtnStep->click();
  // Stepping also selects the optimiser's method, in the feature and in the box alike, so that the
  // two agree when Apply is pressed next.
  EXPECT_EQ(s.Feature.HomogeniseType, ht_OptimiseA);
  EXPECT_EQ(form.ComboBoxMethod->currentIndex(), ht_OptimiseA);
  EXPECT_TRUE(form.BtnApply->isEnabled());
  EXPECT_NE(form.Optimiser()->CurrentVertex(), s.Output.Vertices.First);
  form.BtnStat->click();
  const QStringList memo = form.MemoOtherData->toPlainText().split('\n');
  ASSERT_EQ(memo.size(), 36);
  // Index 20 is the third line of the second block, which starts at 18. The check on the decimals
  // takes what follows the last point, so 1.234567 leaves six characters.
  EXPECT_TRUE(memo[20].toStdString().starts_with("MAX    = ")) << memo[20].toStdString();
  EXPECT_EQ(memo[20].split('.').last().size(), 6) << "six decimals";
  // Applied, the optimiser's method passes the input on.
  form.BtnApplyClick();
  EXPECT_EQ(s.Output.Facets.Count, 1000);
  form.Hide();
}

TEST(BestMatchForm, DoesNothingWhileItsInputNeedsRebuilding) {
  QtTestApp();
  TAssyForm doc;
  doc.InitFeatureTree();
  auto* node =
      dynamic_cast<TPModelFeature*>(doc.InsertFeature(afPModelFeature, doc.GetRootItem(), "NONE", false, false, false));
  ASSERT_NE(node, nullptr);
  homtest::MakeUnevenSheet(*node->GetModel(), 3, 3);
  auto* form = dynamic_cast<TOBestMatchFeatureForm*>(
      doc.InsertFeature(afOBestMatch, node->GetTreeItem(), "NONE", false, false, true));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetTreeItem()->GetText(), "Best match 1");
  ASSERT_NE(form->GetOutputModel(), nullptr);
  // Inserted below the node, the best match takes the node's model as its input; nothing links the
  // two by hand.
  ASSERT_EQ(form->GetInputModel(), node->GetModel());
  node->SetState(rsNeedsRebuild);
  const TRebuildState before = form->GetState();
  form->Rebuild();
  // An unchanged state means that Rebuild returned early and recorded neither success nor failure.
  // The output stays empty as well.
  EXPECT_EQ(form->GetState(), before);
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, 0);
  node->SetState(rsBuilt);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  // The 3 by 3 sheet has 18 facets, and all of them arrive in the output once the input counts as
  // built.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, 18);
  EXPECT_EQ(form->BtnBrowse->text().toStdString(), "Browse...");
}

// The kind has no file code: the tree keeps it in a record of the
// program's own, the set-up file and the parameter grid with it.
TEST(BestMatchForm, TheTreeFileKeepsTheSetupFileAndTheParameters) {
  QtTestApp();
  TAssyForm doc;
  doc.InitFeatureTree();
  auto* form = dynamic_cast<TOBestMatchFeatureForm*>(
      doc.InsertFeature(afOBestMatch, doc.GetRootItem(), "NONE", false, false, false));
  ASSERT_NE(form, nullptr);
  form->EditSetupFile->setText(QStringLiteral("c:\\setups\\match.xml"));
  // The table takes ownership of the items. The cells are chosen with gaps between them, and one
  // holds a character outside ASCII, so both positions and text encoding are put to the test.
  form->StringGridParameters->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Tolerance")));
  form->StringGridParameters->setItem(0, 2, new QTableWidgetItem(QStringLiteral("0.05 \u00b5m")));
  form->StringGridParameters->setItem(3, 2, new QTableWidgetItem(QStringLiteral("last")));
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  // The root and the best match, which is why the feature is read from index 1.
  ASSERT_EQ(back.FeatureTree.Count(), 2);
  auto* read = dynamic_cast<TOBestMatchFeatureForm*>(back.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(back.FeatureTree.GetItem(1)->GetText(), "Best match 1");
  EXPECT_EQ(read->EditSetupFile->text(), QStringLiteral("c:\\setups\\match.xml"));
  // A cell that was never set has no item, so the null pointer is turned into an empty string.
  // This lets the untouched cell (1, 1) be compared like the others.
  const auto cell = [&](int row, int column) {
    const QTableWidgetItem* item = read->StringGridParameters->item(row, column);
    return item ? item->text() : QString();
  };
  EXPECT_EQ(cell(0, 1), QStringLiteral("Tolerance"));
  EXPECT_EQ(cell(0, 2), QStringLiteral("0.05 \u00b5m"));
  EXPECT_EQ(cell(3, 2), QStringLiteral("last"));
  EXPECT_EQ(cell(1, 1), QString());
  // Comparing whole files also catches what the single checks above do not look at, such as a
  // value that was dropped or added on reading.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file) << "saved again byte for byte";
}

}  // namespace
