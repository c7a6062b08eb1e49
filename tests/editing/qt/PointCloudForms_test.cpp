// The triangulate, reduce and noise-reduction forms as features in a
// document: their rebuilds through the shared cycle, the messages they give
// (the advancing front's times only to an operator at the form), stepping
// by hand, the controls each type shows, the live noise preview, the
// compact panels, their tree-file records (the current ones and the older
// versions), and a picture of each form.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/ONoiseReductionFeatureFormUnit.h"
#include "editing/qt/OReduceFeatureFormUnit.h"
#include "editing/qt/OTriangulateFeatureFormUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/PlaneFixtures.h"
#include "meshops/TriangulateFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voMessageFormWide.h"

namespace {

// The error log as a document's shell receives it.
struct TLogShell : IDocumentShell {
  std::vector<std::string> Lines;
  void LogError(const std::string& line, const std::string& sender) override { Lines.push_back(sender + ": " + line); }
};

class PointCloudForms : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterTriangulateForm();
    RegisterReduceForm();
    RegisterNoiseReductionForm();
    TDocumentFormTest::SetUp();
  }

  // The cloud written as a PTA file (scan directions and qualities kept)
  // and opened; answers its model node.
  TFeatureTreeItem* Open(TSysModel& cloud, const std::string& name = "cloud.pta") {
    cloud.SaveToFile(dir.File(name), nullptr);
    return OpenFile(dir.File(name));
  }
  static void Sphere(TSysModel& m, int points, float radius) {
    trifix::MakeSphereCloud(m.Vertices, points, radius, 0);
    for (TSysVertex* v : m.Vertices) v->SetScanData(VectorScale3f(v->Position(), 1 / radius), 30);
  }
  // Points 10 apart: none has a neighbour within the advancing front's
  // largest gap, so the front cannot start.
  static void SparseCloud(TSysModel& m) {
    for (int i = 0; i < 8; ++i) m.AddVertex({10.0f * i, 0, 10.0f * (i % 3)})->SetScanData({0, -1, 0}, 30);
  }
  static void PlaneWithOutliers(TSysModel& m, int outliers, float step = 0.1f) {
    planefix::MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 60, step);
    for (int i = 0; i < outliers; ++i) m.AddVertex({0.3f * (i % 20), 0.3f * (i / 20), 5.0f + i % 7});
  }
};

// ---- Triangulate

TEST_F(PointCloudForms, TriangulateMeshesTheCloudAndSkipPassesIt) {
  TSysModel cloud;
  Sphere(cloud, 4000, 8);
  auto* form = Insert<TOTriangulateFeatureForm>(afOTriangulate, Open(cloud));
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_GT(form->GetOutputModel()->Facets.Count, 6000);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  form->chboxSkip->setChecked(true);
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, 0);
  EXPECT_EQ(form->GetOutputModel()->Vertices.Count, 4000);
}

// The advancing front's times go to the operator at the open form; a
// rebuild with the form closed (a rebuild of the whole tree) logs them
// instead of waiting for somebody to close a message.
TEST_F(PointCloudForms, TriangulateTimingMessageOnlyWhileTheFormShows) {
  TSysModel cloud;
  Sphere(cloud, 3000, 8);
  auto* form = Insert<TOTriangulateFeatureForm>(afOTriangulate, Open(cloud));
  form->ComboBoxType->setCurrentIndex(1);
  form->ChBoxUseScanNormalsNew->setChecked(true);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_GT(form->GetOutputModel()->Facets.Count, 1000);
  EXPECT_EQ(messages.Count(), 0u) << "hidden: " << messages.LastText();
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  messages.Clear();
  form->BtnApply->click();
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText().rfind("Init:", 0), 0u) << messages.LastText();
  form->BtnCancel->click();
}

// A front that cannot start (every point farther than the largest gap from
// the next) fails the rebuild. With the form closed nobody is there to
// answer a message: the failure goes to the error log, and nothing is
// asked; at the open form the operator is told.
TEST_F(PointCloudForms, TriangulateFailureWithTheFormClosedIsLoggedNotAsked) {
  TLogShell shell;
  doc.Shell = &shell;
  TSysModel cloud;
  SparseCloud(cloud);
  auto* form = Insert<TOTriangulateFeatureForm>(afOTriangulate, Open(cloud));
  form->ComboBoxType->setCurrentIndex(1);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  ASSERT_EQ(shell.Lines.size(), 1u);
  EXPECT_EQ(shell.Lines[0], "TOTriangulateFeatureForm: Triangulate (" + form->GetTreeItem()->GetText() +
                                "): Unable to perform triangulation (Not enough staring vertices)");

  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  form->BtnApply->click();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(), "Unable to perform triangulation (Not enough staring vertices)");
  // What the operator is shown, the error log keeps as well.
  ASSERT_EQ(shell.Lines.size(), 2u);
  EXPECT_EQ(shell.Lines[1], "TOTriangulateFeatureForm: Unable to perform triangulation (Not enough staring vertices)");
  form->BtnCancel->click();
  doc.Shell = nullptr;
}

// A batch rebuild of a saved tree, as the workflows and an agent's runs
// make it, with the program's own message windows: the failed triangulation
// ends in the error log and shows no window (a watch closes any that shows
// and remembers it, so that the test cannot wait for a person either).
TEST_F(PointCloudForms, ABatchRebuildOfTheTreeShowsNoWindow) {
  TSysModel cloud;
  SparseCloud(cloud);
  auto* form = Insert<TOTriangulateFeatureForm>(afOTriangulate, Open(cloud));
  form->ComboBoxType->setCurrentIndex(1);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());

  TvoMessageDialogSink windows;
  TScopedMessageSink programSink(windows);
  std::vector<std::string> shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&shown] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    std::string text = modal->windowTitle().toStdString();
    for (const QLabel* label : modal->findChildren<QLabel*>()) text += " " + label->text().toStdString();
    shown.push_back(text);
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  });
  watch.start(50);
  TLogShell shell;
  TAssyForm back;
  back.Shell = &shell;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  for (int32_t i = 0; i < back.FeatureTree.Count(); ++i) back.RebuildItem(back.FeatureTree.GetItem(i));
  watch.stop();
  EXPECT_TRUE(shown.empty()) << "a window was shown: " << shown.front();
  ASSERT_EQ(shell.Lines.size(), 1u);
  EXPECT_NE(shell.Lines[0].find("Unable to perform triangulation (Not enough staring vertices)"), std::string::npos)
      << shell.Lines[0];
  auto* rebuilt = editfix::FirstFormOf<TOTriangulateFeatureForm>(back);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_FALSE(rebuilt->GetRebuildSucceeded());
  back.Shell = nullptr;
}

// "Reset" and "Step" on the open form: the drawn facets grow step by step,
// the statistics show, and "Check mesh" finds nothing.
TEST_F(PointCloudForms, TriangulateStepsByHandAndChecksTheMesh) {
  TSysModel cloud;
  Sphere(cloud, 3000, 8);
  auto* form = Insert<TOTriangulateFeatureForm>(afOTriangulate, Open(cloud));
  doc.EditItem(form->GetTreeItem());
  EXPECT_FALSE(form->StepBtn->isEnabled());
  form->EditStepCount->SetValue(30);
  form->ResetBtn->click();
  ASSERT_TRUE(form->StepBtn->isEnabled());
  ASSERT_NE(form->ResultMesh(), nullptr);
  int32_t facets = form->ResultMesh()->Facets.Count;
  for (int step = 0; step < 3; ++step) {
    form->StepBtn->click();
    EXPECT_GT(form->ResultMesh()->Facets.Count, facets);
    facets = form->ResultMesh()->Facets.Count;
  }
  EXPECT_NE(form->Label1->text().toStdString().find("Rule="), std::string::npos);
  EXPECT_TRUE(form->ShowResult());
  EXPECT_TRUE(form->ShowEdges());
  form->Button1->click();
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  form->TC1->setCurrentIndex(1);
  editfix::SaveShot(*form, "triangulate-form-steps.png");
  form->BtnCancel->click();
  // A rebuild with the form closed stops drawing the steps.
  form->Rebuild();
  EXPECT_FALSE(form->ShowResult());
  EXPECT_FALSE(form->ChBoxShowSteps->isChecked());
}

TEST_F(PointCloudForms, TriangulateCompactPanel) {
  TSysModel cloud;
  Sphere(cloud, 500, 5);
  auto* form = Insert<TOTriangulateFeatureForm>(afOTriangulate, Open(cloud));
  doc.EditItem(form->GetTreeItem());
  EXPECT_FALSE(form->PanelLastTriangulate->isVisible()) << "no skin: no compact panel";
  EXPECT_TRUE(form->ChBoxUsePointQuality->isVisible());
  EXPECT_FALSE(form->ChBoxHomogeniusDistribution->isVisible()) << "the triangulation has no such setting";
  editfix::SaveShot(*form, "triangulate-form.png");
  form->TC1->setCurrentIndex(2);
  editfix::SaveShot(*form, "triangulate-form-new.png");
  form->TC1->setCurrentIndex(3);
  editfix::SaveShot(*form, "triangulate-form-neighborhood.png");
  form->TC1->setCurrentIndex(0);
  form->EditNearestNaighboorMaxDist->SetValue(0.992);
  form->ArrangeCompactPanel(true);
  EXPECT_TRUE(form->PanelLastTriangulate->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_EQ(form->ScrollBarCloseHolesThr->value(), 41);
  EXPECT_EQ(form->Label9->text().toStdString(), "Close holes radius: 5.0 mm");
  editfix::SaveShot(*form, "triangulate-compact.png");
  form->btnSorvikSkinDefault->click();
  EXPECT_EQ(form->ScrollBarCloseHolesThr->value(), 50);
  EXPECT_EQ(form->EditStartY->GetValue(), 1);
  EXPECT_EQ(form->EditStartZ->GetValue(), 1);
  // A rebuild in compact mode takes its distances from the slider.
  form->ScrollBarCloseHolesThr->setValue(41);
  form->btnSorvikSkinApply->click();
  EXPECT_NEAR(form->EditNearestNaighboorMaxDist->GetValue(), 0.992, 1e-9);
  EXPECT_NEAR(form->EditMaxDistToVertex->GetValue(), 0.992, 1e-9);
  EXPECT_NEAR(form->EditPenaltyDistMax->GetValue(), 4.05, 1e-9);
  EXPECT_FALSE(form->btnSorvikSkinApply->isEnabled());
  messages.Clear();
  form->btnAlternativeStartLocation->click();
  EXPECT_EQ(messages.LastText(), "Alternative starting location set. Click \"Apply\" to triangulate");
  EXPECT_TRUE(form->btnSorvikSkinApply->isEnabled());
  form->ArrangeCompactPanel(false);
  form->BtnCancel->click();
}

// ---- Reduce

TEST_F(PointCloudForms, ReduceShowsTheControlsOfItsTypeAndThins) {
  TSysModel cloud;
  Sphere(cloud, 6000, 10);
  auto* form = Insert<TOReduceFeatureForm>(afOReduce, Open(cloud));
  struct Row {
    bool cluster, minDist, minDistLabel, neighbourhood, lse, weighted, triangulate, quality, plane;
  } table[] = {{true, true, false, false, false, true, false, false, false},
               {true, true, false, false, false, true, false, false, false},
               {false, true, true, true, true, false, false, false, false},
               {false, false, false, false, false, false, false, false, true},
               {true, true, false, false, false, true, false, false, false},
               {true, true, false, false, false, true, false, true, false},
               {true, false, false, false, false, false, true, false, false}};
  for (int type = 0; type < 7; ++type) {
    SCOPED_TRACE(type);
    form->ComboBoxType->setCurrentIndex(type);
    const Row& r = table[type];
    EXPECT_EQ(!form->EditMinClusterSize->isHidden(), r.cluster);
    EXPECT_EQ(!form->EditMinPointdist->isHidden(), r.minDist);
    EXPECT_EQ(!form->LabelMinPointdist->isHidden(), r.minDistLabel);
    EXPECT_EQ(!form->EditNeighbourhoodSize->isHidden(), r.neighbourhood);
    EXPECT_EQ(!form->RadioGroupLSEMethod->isHidden(), r.lse);
    EXPECT_EQ(!form->CheckBoxWeightedMean->isHidden(), r.weighted);
    EXPECT_EQ(!form->CheckBoxTriangulate->isHidden(), r.triangulate);
    EXPECT_EQ(!form->ComboBoxPointQuality->isHidden(), r.quality);
    EXPECT_EQ(!form->PanelPlaneExtraction->isHidden(), r.plane);
  }
  form->ComboBoxType->setCurrentIndex(0);
  form->EditPointDistance->SetValue(0.8);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_LT(form->GetOutputModel()->Vertices.Count, 3000);
  EXPECT_EQ(form->GetInputModel()->Vertices.Count, 6000) << "the input stays";
  doc.EditItem(form->GetTreeItem());
  editfix::SaveShot(*form, "reduce-form.png");
  form->BtnCancel->click();
}

// An empty cloud fails with the reduce component's reason inside the
// reduce message, and the output shows the input again.
TEST_F(PointCloudForms, ReduceOfAnEmptyCloudSaysWhy) {
  TSysModel cloud;
  Sphere(cloud, 200, 5);
  auto* form = Insert<TOReduceFeatureForm>(afOReduce, Open(cloud));
  form->GetInputModel()->Clear();
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to perform reduce (No points pressent.), try with another pointdistance");
}

TEST_F(PointCloudForms, ReduceCompactPanel) {
  TSysModel cloud;
  Sphere(cloud, 500, 5);
  auto* form = Insert<TOReduceFeatureForm>(afOReduce, Open(cloud));
  doc.EditItem(form->GetTreeItem());
  form->ArrangeCompactPanel(true);
  EXPECT_TRUE(form->PanelLastReduce->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_EQ(form->ScrollBarLastReduction->value(), 60) << "set once from the form's distances";
  EXPECT_EQ(form->Label9->text().toStdString(), "Average point distance: 1.10 mm");
  editfix::SaveShot(*form, "reduce-compact.png");
  form->ScrollBarLastReduction->setValue(240);
  EXPECT_NEAR(form->EditPointDistance->GetValue(), 0.6, 1e-9);
  EXPECT_NEAR(form->EditMinPointdist->GetValue(), 0.16, 1e-9);
  form->btnSorvikSkinDefault->click();
  EXPECT_NEAR(form->EditPointDistance->GetValue(), 0.3, 1e-9);
  EXPECT_NEAR(form->EditMinPointdist->GetValue(), 0.1, 1e-9);
  form->ArrangeCompactPanel(false);
  form->ArrangeCompactPanel(true);
  EXPECT_EQ(form->ScrollBarLastReduction->value(), 60);
  form->ArrangeCompactPanel(false);
  form->BtnCancel->click();
}

// ---- Noise reduction

// Shown, the form colours and counts the stray points; the threshold bar
// recolours without a run; Apply keeps every point and OK removes them.
TEST_F(PointCloudForms, NoisePreviewRecoloursAndOkRemoves) {
  TSysModel cloud;
  PlaneWithOutliers(cloud, 500);
  auto* form = Insert<TONoiseReductionFeatureForm>(afONoiseReduct, Open(cloud));
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->Label2->text().toStdString(), "Noise count: 500");
  editfix::SaveShot(*form, "noise-reduction-form.png");
  TSysModel* out = form->GetOutputModel();
  // No run: a mark on every point survives the recolouring.
  for (TSysVertex* v : out->Vertices) v->Flags |= 0x100;
  form->ScrollBar2->setValue(0);
  EXPECT_EQ(form->Label2->text().toStdString(), "Noise count: 0");
  EXPECT_EQ(form->LabelThreshold->text().toStdString(), "Neighbourhood: threshold: 0");
  for (TSysVertex* v : out->Vertices) ASSERT_TRUE(v->Flags & 0x100) << "a run replaced the points";
  form->ScrollBar2->setValue(10);
  EXPECT_EQ(form->Label2->text().toStdString(), "Noise count: 500");
  form->BtnApply->click();
  EXPECT_EQ(out->Vertices.Count, 3600 + 500) << "Apply only colours";
  form->BtnOK->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(out->Vertices.Count, 3600);
  for (TSysVertex* v : out->Vertices) ASSERT_EQ(v->VertexColor, 0u);
  // Hidden, later rebuilds remove too.
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->Vertices.Count, 3600);
}

TEST_F(PointCloudForms, NoiseReductionRefusesAMesh) {
  TSysModel mesh;
  planefix::MakeGridMesh(mesh, 5, 1.0f, [](float, float) { return 0.0f; });
  mesh.SaveToSTLFile(dir.File("mesh.stl"), nullptr);
  auto* file = doc.AddFileFeatureForm(dir.File("mesh.stl"));
  auto* form =
      Insert<TONoiseReductionFeatureForm>(afONoiseReduct, GetFeatureInterface(file)->GetTreeItem()->GetFirstChild());
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to perform noise reduction (model is not a point cloud), try to replace objects");
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, mesh.Facets.Count) << "the output shows the input";
}

// ---- Records

// A form that was accepted and saved removes its noise again after the tree
// is reopened; a new form keeps it until OK.
TEST_F(PointCloudForms, ANoiseFormReadFromATreeRemovesItsNoise) {
  TSysModel cloud;
  PlaneWithOutliers(cloud, 60, 0.4f);
  auto* noise = Insert<TONoiseReductionFeatureForm>(afONoiseReduct, Open(cloud));
  // At the default 0.3 the plane's points 0.4 apart would all be noise.
  noise->EditPointClusterDist->SetValue(0.5);
  noise->Rebuild();
  EXPECT_EQ(noise->GetOutputModel()->Vertices.Count, 3600 + 60) << "not accepted: only coloured";
  doc.EditItem(noise->GetTreeItem());
  noise->BtnOK->click();
  ASSERT_EQ(noise->GetOutputModel()->Vertices.Count, 3600);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* n = editfix::FirstFormOf<TONoiseReductionFeatureForm>(back);
  ASSERT_TRUE(n && n->GetOutputModel());
  n->Rebuild();
  ASSERT_TRUE(n->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(n->GetOutputModel()->Vertices.Count, 3600);
}

TEST_F(PointCloudForms, TheTreeKeepsEachFormsSettings) {
  TSysModel cloud;
  PlaneWithOutliers(cloud, 40);
  TFeatureTreeItem* model = Open(cloud);
  auto* triangulate = Insert<TOTriangulateFeatureForm>(afOTriangulate, model);
  auto* noise = Insert<TONoiseReductionFeatureForm>(afONoiseReduct, model);
  auto* reduce = Insert<TOReduceFeatureForm>(afOReduce, model);
  triangulate->ComboBoxType->setCurrentIndex(2);
  triangulate->EditPenaltyDistMax->SetValue(6.5);
  triangulate->EditStepCount->SetValue(12);
  triangulate->ChBoxShowLines->setChecked(false);
  triangulate->ChBoxMaxCurvature->setChecked(true);
  triangulate->ChBoxTriangulateIslands->setChecked(false);
  triangulate->PBNumMinFacets->SetValue(75);
  triangulate->EditMaxGab->SetValue(3.5);  // not in the record
  reduce->ComboBoxType->setCurrentIndex(5);
  reduce->EditPointDistance->SetValue(0.45);
  reduce->RadioGroupLSEMethod->SetItemIndex(2);
  reduce->ComboBoxPointQuality->setCurrentIndex(3);
  reduce->chboxSkip->setChecked(true);
  noise->ScrollBar2->setValue(25);
  noise->EditPointClusterDist->SetValue(0.8);
  noise->ComboBoxMethod->setCurrentIndex(1);
  EXPECT_FALSE(noise->RemoveOnRebuild);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* t = editfix::FirstFormOf<TOTriangulateFeatureForm>(back);
  auto* r = editfix::FirstFormOf<TOReduceFeatureForm>(back);
  auto* n = editfix::FirstFormOf<TONoiseReductionFeatureForm>(back);
  ASSERT_TRUE(t && r && n);
  EXPECT_EQ(t->ComboBoxType->currentIndex(), 2);
  EXPECT_NEAR(t->EditPenaltyDistMax->GetValue(), 6.5, 1e-6);
  EXPECT_EQ(t->EditStepCount->GetValue(), 12);
  EXPECT_FALSE(t->ChBoxShowLines->isChecked());
  EXPECT_TRUE(t->ChBoxMaxCurvature->isChecked());
  EXPECT_FALSE(t->ChBoxTriangulateIslands->isChecked());
  EXPECT_EQ(t->PBNumMinFacets->GetValue(), 75);
  EXPECT_NEAR(t->EditMaxGab->GetValue(), 2.0, 1e-6) << "the record does not hold it";
  EXPECT_EQ(r->ComboBoxType->currentIndex(), 5);
  EXPECT_FALSE(r->ComboBoxPointQuality->isHidden()) << "the type's controls after reading";
  EXPECT_NEAR(r->EditPointDistance->GetValue(), 0.45, 1e-6);
  EXPECT_EQ(r->RadioGroupLSEMethod->GetItemIndex(), 2);
  EXPECT_EQ(r->ComboBoxPointQuality->currentIndex(), 3);
  EXPECT_TRUE(r->chboxSkip->isChecked());
  EXPECT_EQ(n->ScrollBar2->value(), 25);
  EXPECT_NEAR(n->EditPointClusterDist->GetValue(), 0.8, 1e-6) << "carried by the hidden edit";
  EXPECT_EQ(n->ComboBoxMethod->currentIndex(), 1) << "the method, from the extension";
  EXPECT_TRUE(n->RemoveOnRebuild) << "a stored form removes its noise as after OK";
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file) << "written again byte for byte";

  // The record sizes: the triangulation's 224-byte block holds 61 bytes of
  // values; the noise record's block ends at 512, and the method follows in
  // a 10-byte extension (length, version 1, the method).
  // From 512 one record per item: length at +2, group at +6, kind code at +8.
  auto recordOf = [&](uint16_t kindCode) {
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(file[at] | file[at + 1] << 8); };
    for (size_t at = 512; at + 12 <= file.size();) {
      const uint32_t length = u16(at + 2) | static_cast<uint32_t>(u16(at + 4)) << 16;
      if (length < 12 || at + length > file.size()) break;
      if (u16(at + 6) == 3 && u16(at + 8) == kindCode)
        return std::vector<uint8_t>(file.begin() + long(at), file.begin() + long(at + length));
      at += length;
    }
    return std::vector<uint8_t>();
  };
  const std::vector<uint8_t> tri = recordOf(2), nr = recordOf(37);
  ASSERT_EQ(tri.size(), 288u + 224u);
  EXPECT_EQ(tri[288 + 57 + 4], 0) << "nothing after the 61 bytes";
  EXPECT_NE(tri[288 + 57 + 2], 0) << "the minimum facet count at H+57";
  ASSERT_EQ(nr.size(), 522u);
  EXPECT_EQ(nr[288 + 4], 25) << "the threshold at H+4";
  EXPECT_EQ(std::vector<uint8_t>(nr.begin() + 512, nr.end()), (std::vector<uint8_t>{10, 0, 0, 0, 1, 0, 1, 0, 0, 0}));

  // The record as version 1 was written before, 512 bytes: read as then,
  // with the method at its default.
  std::vector<uint8_t> older = file;
  const auto at = static_cast<std::ptrdiff_t>(editfix::RecordAt(older, 3, 37));
  ASSERT_NE(at, 0);
  older.erase(older.begin() + at + 512, older.begin() + at + 522);
  older[static_cast<size_t>(at) + 2] = 0;
  older[static_cast<size_t>(at) + 3] = 2;
  TAssyForm old;
  old.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(old, older, GlobalMordanaProperty(), "test").Complete);
  auto* o = editfix::FirstFormOf<TONoiseReductionFeatureForm>(old);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ScrollBar2->value(), 25);
  EXPECT_EQ(o->ComboBoxMethod->currentIndex(), 0);
}

// Trees of older program versions: a triangulation record of version 6 sets
// what its first 26 names hold and leaves the islands and their facet count
// at their defaults; versions 1 and 2 and the reduce record of version 1 are
// fixed blocks with an 80-bit extended value.
TEST_F(PointCloudForms, OlderRecordsReadIntoTheForms) {
  TSysModel cloud;
  PlaneWithOutliers(cloud, 10);
  TFeatureTreeItem* model = Open(cloud);
  auto* triangulate = Insert<TOTriangulateFeatureForm>(afOTriangulate, model);
  auto* reduce = Insert<TOReduceFeatureForm>(afOReduce, model);
  triangulate->ComboBoxType->setCurrentIndex(3);
  triangulate->EditDot1Dot2Min->SetValue(0.25);
  triangulate->ChBoxRemoveLoosePts->setChecked(true);
  triangulate->ChBoxTriangulateIslands->setChecked(false);
  triangulate->PBNumMinFacets->SetValue(99);
  reduce->ComboBoxType->setCurrentIndex(2);
  reduce->EditMinClusterSize->SetValue(7);
  reduce->EditNeighbourhoodSize->SetValue(0.75);
  reduce->CheckBoxMeanReduceFirst->setChecked(false);

  const std::vector<std::string>& all = TriangulateRecordNames();
  ASSERT_EQ(all.size(), 28u);
  const std::vector<std::string> names(all.begin(), all.begin() + 26);
  RegisterTreeFileKind(afOTriangulate, NamedControlRecord(afOTriangulate, 6, names, {}, 224, {}));
  using T = TFixedFieldType;
  TFixedRecordLayout oldReduce;
  oldReduce.Kind = afOReduce;
  oldReduce.WriteVersion = 1;
  oldReduce.BlockSize = 34;
  oldReduce.Fields = {ControlField(0, T::Int32, "ComboBoxType"), ControlField(8, T::Extended, "EditMinClusterSize"),
                      ControlField(25, T::Single, "EditNeighbourhoodSize"),
                      ControlField(33, T::Bool, "CheckBoxMeanReduceFirst")};
  RegisterTreeFileKind(afOReduce, FixedRecord(oldReduce));
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());

  // And a version-2 triangulation block, with its step count as an extended.
  TFixedRecordLayout oldTriangulate;
  oldTriangulate.Kind = afOTriangulate;
  oldTriangulate.WriteVersion = 2;
  oldTriangulate.BlockSize = 72;
  triangulate->EditStepCount->SetValue(17);
  oldTriangulate.Fields = {ControlField(0, T::Int32, "ComboBoxType"), ControlField(32, T::Extended, "EditStepCount"),
                           ControlField(69, T::Bool, "ChBoxHomogeniusDistribution")};
  triangulate->ChBoxHomogeniusDistribution->setChecked(false);
  RegisterTreeFileKind(afOTriangulate, FixedRecord(oldTriangulate));
  const std::vector<uint8_t> version2 = BuildTreeFile(doc, GlobalMordanaProperty());
  RegisterTriangulateForm();
  RegisterReduceForm();

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* t = editfix::FirstFormOf<TOTriangulateFeatureForm>(back);
  auto* r = editfix::FirstFormOf<TOReduceFeatureForm>(back);
  ASSERT_TRUE(t && r);
  EXPECT_EQ(t->ComboBoxType->currentIndex(), 3);
  EXPECT_NEAR(t->EditDot1Dot2Min->GetValue(), 0.25, 1e-6);
  EXPECT_TRUE(t->ChBoxRemoveLoosePts->isChecked());
  EXPECT_TRUE(t->ChBoxTriangulateIslands->isChecked()) << "version 6 holds no islands";
  EXPECT_EQ(t->PBNumMinFacets->GetValue(), 50);
  EXPECT_EQ(r->ComboBoxType->currentIndex(), 2);
  EXPECT_FALSE(r->EditNeighbourhoodSize->isHidden()) << "the type's controls after reading";
  EXPECT_EQ(r->EditMinClusterSize->GetValue(), 7);
  EXPECT_NEAR(r->EditNeighbourhoodSize->GetValue(), 0.75, 1e-6);
  EXPECT_FALSE(r->CheckBoxMeanReduceFirst->isChecked());

  TAssyForm second;
  second.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(second, version2, GlobalMordanaProperty(), "test").Complete);
  auto* t2 = editfix::FirstFormOf<TOTriangulateFeatureForm>(second);
  ASSERT_TRUE(t2);
  EXPECT_EQ(t2->ComboBoxType->currentIndex(), 3);
  EXPECT_EQ(t2->EditStepCount->GetValue(), 17);
  EXPECT_FALSE(t2->ChBoxHomogeniusDistribution->isChecked());
}

}  // namespace
