// The transform form as a feature in a document: a new form and its
// defaults, typed values against the interactive type, the step buttons,
// the wait for its inputs, a failed type reported with the input kept, the
// mouse moves the document hands it, the undo bar with a scripted clock,
// references by tab with the Delete key, its 911-byte tree record, the
// registration types with their skip boxes, the collision colours and Move
// clear, the section views with their drag, the placement tools in the
// hearing-shell edition, and the alignment panels of the QA and compare
// editions (with stand-ins for the skins and their forms).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OperationFixtures.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureTree.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/HearingShellTransducerUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLTipFittings.h"
#include "meshops/HoleFixtures.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/OShellFeatureUnit.h"
#include "view/ExpressionEval.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

size_t TransformRecordAt(const std::vector<uint8_t>& file) { return editfix::RecordAt(file, 3, 7); }

// Where two files first differ; -1 when they are equal.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

class TransformForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    RegisterTransformForm();
    InitGlobalSymbolTable();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    doc.InitFeatureTree();
    opfix::MakeScanSphere(ball, 16, 9);
    model = Open(ball, "ball.stl");
    form = Insert(model);
  }
  void TearDown() override {
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }

  TFeatureTreeItem* Open(TSysModel& m, const std::string& name) {
    m.SaveToSTLFile(dir.File(name), nullptr);
    auto* file = doc.AddFileFeatureForm(dir.File(name));
    return GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  }
  TOTransformFeatureForm* Insert(TFeatureTreeItem* after) {
    auto* f = dynamic_cast<TOTransformFeatureForm*>(doc.InsertFeature(afOTransform, after, "NONE", false, false, true));
    EXPECT_NE(f, nullptr);
    messages.Clear();
    return f;
  }
  // The first vertex of the output against the input's moved by M.
  void ExpectOutputMovedBy(const TMatrix4x4f& m, const char* what) {
    const TVector3f in = form->GetInputModel()->Vertices.First->Position();
    const TVector3f out = form->GetOutputModel()->Vertices.First->Position();
    const TVector3f expected = PointTransform4x4f(in, m);
    EXPECT_NEAR(out.X, expected.X, 1e-4) << what;
    EXPECT_NEAR(out.Y, expected.Y, 1e-4) << what;
    EXPECT_NEAR(out.Z, expected.Z, 1e-4) << what;
  }
  void Show() {
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
  }
  // The form shown as an ICP registration onto a copy of its sphere moved
  // by (0.5, 0, 0.25), with MaxIterations passes and no stop distance.
  void ShowRegistrationOntoShiftedCopy(int32_t maxIterations) {
    opfix::MakeScanSphere(shifted, 16, 9);
    shifted.TransformBy(TranslationMatrix4x4f(0.5f, 0, 0.25f), true);
    TFeatureTreeItem* reference = Open(shifted, "reference.stl");
    Show();
    form->SelectTransformType(ttRegisterICP);
    form->AddFeatureLink(reference);
    ASSERT_EQ(form->RegisterModelItem(), reference);
    form->EditRegisterMaxIterations->SetValue(maxIterations);
    form->EditRegisterStopStepDist->SetValue(0);
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TAssyForm doc;
  TSysModel ball, shifted;
  TFeatureTreeItem* model = nullptr;
  TOTransformFeatureForm* form = nullptr;
};

TEST_F(TransformForm, ANewFormIsFreeAndOkWritesAnUnmovedCopy) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Transform");
  EXPECT_EQ(form->ComboBoxType->currentText().toStdString(), "Free");
  EXPECT_EQ(form->ComboBoxType->count(), 18);
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), IdentityMatrix4x4f));
  EXPECT_FLOAT_EQ(form->GetStepSize(), 1.0f);
  EXPECT_TRUE(form->RadioBtn1->isChecked());
  EXPECT_TRUE(form->ChBoxEnableSpaceBall->isChecked() && form->ChBoxEnableZMotion->isChecked() &&
              form->ChBoxZMotionDamped->isChecked());
  EXPECT_EQ(form->EditRegisterMaxIterations->GetValue(), 10);
  EXPECT_NEAR(form->EditShoeSize->GetValue(), 38, 1e-9);
  EXPECT_NEAR(form->EditSmallCollisions->GetValue(), 15, 1e-9);
  EXPECT_FALSE(form->EditSmallCollisions->isEnabled());
  const char* tabs[6] = {"Transform", "General", "Collision", "Advanced", "Simplified Collision", "2D views"};
  ASSERT_EQ(form->TC1->count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(form->TC1->tabText(i).toStdString(), tabs[i]);
  Show();
  form->BtnOK->click();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->GetState(), rsBuilt);
  ExpectOutputMovedBy(IdentityMatrix4x4f, "unmoved");
}

// The 2-D views' captions come from the document's language.
TEST_F(TransformForm, TheSectionViewCaptionsFollowTheLanguage) {
  struct TGermanShell : IDocumentShell {
    std::string LanguageText(const std::string& key, const std::string& defaultText) const override {
      if (key == "Mordana_OTransform_2DViewFront") return "Vorne";
      if (key == "Mordana_OTransform_2DViewSide") return "Seite";
      if (key == "Mordana_OTransform_2DViewTop") return "Oben";
      return defaultText;
    }
  } shell;
  EXPECT_EQ(form->View2D(vwFront).GetCaption(), "Front");
  doc.Shell = &shell;
  form->UpdateLanguage();
  EXPECT_EQ(form->View2D(vwFront).GetCaption(), "Vorne");
  EXPECT_EQ(form->View2D(vwSide).GetCaption(), "Seite");
  EXPECT_EQ(form->View2D(vwTop).GetCaption(), "Oben");
  doc.Shell = nullptr;
}

TEST_F(TransformForm, TypedValuesMoveOnlyWithFixed) {
  Show();
  form->EditARot->SetValue(90);
  form->EditXTrans->SetValue(10);
  form->BtnApply->click();
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), IdentityMatrix4x4f)) << "Free ignores the edits";
  ExpectOutputMovedBy(IdentityMatrix4x4f, "Free");
  form->SelectTransformType(ttFixed);
  EXPECT_TRUE(form->PanelStandard->isVisibleTo(form));
  form->BtnApply->click();
  const TMatrix4x4f expected = MatrixOfEdits({10, 0, 0, 90, 0, 0});
  ExpectOutputMovedBy(expected, "Fixed");
  // The spin buttons step the edit by the step size and apply.
  form->RadioBtn10->setChecked(true);
  EXPECT_FLOAT_EQ(form->GetStepSize(), 10.0f);
  form->SpinDownButtons[1]->click();
  EXPECT_NEAR(form->EditYTrans->GetValue(), -10, 1e-9);
  ExpectOutputMovedBy(MatrixOfEdits({10, -10, 0, 90, 0, 0}), "after the spin button");
  // The step size as the tree file restores it checks its button.
  form->SetStepSize(0.1f);
  EXPECT_TRUE(form->RadioBtn01->isChecked());
  form->SetStepSize(0.01f);
  EXPECT_TRUE(form->RadioBtn001->isChecked()) << "the shown step is the one used";
}

TEST_F(TransformForm, TypesShowTheirPanels) {
  const std::vector<std::pair<int32_t, QWidget*>> cases = {{ttFixed, form->PanelStandard},
                                                           {ttTemplate, form->PanelTemplate},
                                                           {ttRegister, form->PanelRegister},
                                                           {ttLastAlignment, form->PanelSettingsAlignment},
                                                           {ttLandmarkCorrelation, form->PanelLandmarkCorrelation},
                                                           {ttFromFile, form->PanelFile},
                                                           {ttPointToPoint, form->PanelPointToPoint},
                                                           {ttAutomaticLastAlignment, nullptr}};
  const std::vector<QWidget*> panels = {form->PanelStandard,
                                        form->PanelTemplate,
                                        form->PanelRegister,
                                        form->PanelSettingsAlignment,
                                        form->PanelLandmarkCorrelation,
                                        form->PanelFile,
                                        form->PanelPointToPoint};
  for (const auto& [type, shown] : cases) {
    form->SelectTransformType(type);
    for (QWidget* panel : panels)
      EXPECT_EQ(panel->isVisibleTo(form), panel == shown)
          << "type " << type << " " << panel->objectName().toStdString();
  }
  form->SelectTransformType(ttRegisterRBF);
  EXPECT_TRUE(form->ChBoxHighPrecision->isVisibleTo(form));
  EXPECT_FALSE(form->EditRegisterMaxIterations->isVisibleTo(form));
  form->SelectTransformType(ttRegisterICP);
  EXPECT_FALSE(form->ChBoxHighPrecision->isVisibleTo(form));
  EXPECT_TRUE(form->EditRegisterStopStepDist->isVisibleTo(form));
}

TEST_F(TransformForm, ARebuildWaitsForItsInputUnlessToldToIgnoreIt) {
  form->Rebuild();
  ExpectOutputMovedBy(IdentityMatrix4x4f, "a copy");
  form->SelectTransformType(ttPointToPoint);
  form->PointEdits[3]->SetValue(5);
  GetItemFeatureInterface(model)->SetState(rsNeedsRebuild);
  form->Rebuild();
  ExpectOutputMovedBy(IdentityMatrix4x4f, "waits");
  form->SetIgnoreRebuildState(true);
  form->Rebuild();
  ExpectOutputMovedBy(TranslationMatrix4x4f(5, 0, 0), "rebuilt although the input waits");
}

TEST_F(TransformForm, AnUnreadableFileIsReportedAndKeepsInputAndMatrix) {
  form->SelectTransformType(ttPointToPoint);
  form->PointEdits[3]->SetValue(2);
  form->Rebuild();
  const TMatrix4x4f before = form->CurrentMatrix();
  std::ofstream(dir.File("broken.wrl")) << "#VRML V2.0 utf8\nTransform { rotation 0 0 1";
  form->SelectTransformType(ttFromFile);
  form->editFilename->setText(QString::fromStdString(dir.File("broken.wrl")));
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  const std::string text = messages.LastText();
  EXPECT_EQ(text.rfind("Unable to perform transformation (", 0), 0u) << text;
  EXPECT_NE(text.find("), try to replace objects"), std::string::npos) << text;
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), before)) << "no half-read matrix";
  ExpectOutputMovedBy(IdentityMatrix4x4f, "the output is the input again");

  // "Browse" asks for a VRML file and writes the name into the edit.
  std::string asked;
  const TModelOpenDialog previous =
      SetModelOpenDialog([&](const std::string&, const std::string&, const std::string& filter, std::string& fileName) {
        asked = filter;
        fileName = "/data/poses/placement.wrl";
        return true;
      });
  form->BtnBrowse->click();
  SetModelOpenDialog(previous);
  EXPECT_EQ(asked, "VRML file|*.wrl");
  EXPECT_EQ(form->editFilename->text().toStdString(), "/data/poses/placement.wrl");
}

// The document hands the open transform form the view's moves with this
// move's delta; without a context the view converts points unchanged.
TEST_F(TransformForm, TheDocumentHandsItsMouseMovesToTheFreeType) {
  TwyOpenGLWindowComponentA view;
  view.FixedViewWidth = 400;
  view.FixedViewHeight = 300;
  doc.SetView(&view);
  Show();
  ASSERT_EQ(doc.GetActiveFeatureForm(), form);
  view.MouseDown(mbLeft, {ssLeft, ssCtrl}, 100, 100);
  for (int i = 1; i <= 10; ++i) view.MouseMove({ssLeft, ssCtrl}, 100 + 6 * i, 100 + 8 * i);
  view.MouseUp(mbLeft, {ssCtrl}, 160, 180);
  const TMatrix4x4f& m = form->CurrentMatrix();
  const double turned =
      std::acos(std::clamp((double(m[0][0]) + m[1][1] + m[2][2] - 1) / 2, -1.0, 1.0)) * 180 / 3.14159265358979;
  EXPECT_NEAR(turned, 50.0, 1e-3) << "100 pixels at step size 1";
  const TMatrix4x4f shown = MatrixOfEdits(form->Edits());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(shown[i][j], m[i][j], 1e-5) << "the edits show the pose";
  ExpectOutputMovedBy(m, "the output follows");
  // Without a modifier the move is the view's.
  const TMatrix4x4f kept = m;
  view.MouseMove({ssLeft}, 300, 200);
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), kept));
  // Another type leaves every move to the view.
  form->SelectTransformType(ttFixed);
  view.MouseMove({ssLeft, ssCtrl}, 320, 220);
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), kept));
  doc.SetView(nullptr);
}

// Without a context the view's pick rays run along z through the pixel's
// window point; the pick takes the nearest vertex of any visible model.
TEST_F(TransformForm, PointToPointPicksTheVertexNearestToTheRay) {
  TSysModel marks;
  marks.AddFacet(marks.AddVertex({101.5f, 200, -3}), marks.AddVertex({140, 200, 7}), marks.AddVertex({140, 260, 7}));
  marks.AddFacet(marks.AddVertex({100.3f, 199.9f, 7}), marks.AddVertex({130, 150, 7}), marks.AddVertex({130, 100, 7}));
  TFeatureTreeItem* node = Open(marks, "marks.stl");
  ASSERT_NE(doc.GetItemModel(node), nullptr);
  TwyOpenGLWindowComponentA view;
  view.FixedViewWidth = 400;
  view.FixedViewHeight = 300;
  doc.SetView(&view);
  Show();
  form->SelectTransformType(ttPointToPoint);
  form->BtnPointToPointPick2->click();
  EXPECT_EQ(form->ArmedPick(), 2);
  form->MouseDown(mbLeft, {ssLeft}, 100, 100);
  EXPECT_EQ(form->ArmedPick(), 0) << "one pick, then disarmed";
  EXPECT_NEAR(form->PointEdits[3]->GetValue(), 100.3, 1e-5);
  EXPECT_NEAR(form->PointEdits[4]->GetValue(), 199.9, 1e-4);
  EXPECT_NEAR(form->PointEdits[5]->GetValue(), 7, 1e-5);
  EXPECT_NEAR(form->PointEdits[0]->GetValue(), 0, 1e-9) << "the first point stays";
  // Nothing within a unit of the ray: nothing is written, the pick stays armed.
  form->BtnPointToPointPick1->click();
  form->MouseDown(mbLeft, {ssLeft}, 20, 20);
  EXPECT_EQ(form->ArmedPick(), 1);
  doc.SetView(nullptr);
}

TEST_F(TransformForm, TheSpaceMouseMovesTheModelOnlyInItsMode) {
  Show();
  const auto handled = [&] { return form->SpaceBallMotion(100, 50, 200, 10, 0, 0, 16); };
  EXPECT_TRUE(handled());
  EXPECT_FALSE(MatrixEquals4x4f(form->CurrentMatrix(), IdentityMatrix4x4f));
  ExpectOutputMovedBy(form->CurrentMatrix(), "the output follows");
  // Without Z motion the distance along the view axis (here z) stays.
  form->ChBoxEnableZMotion->setChecked(false);
  const float z = form->CurrentMatrix()[2][3];
  EXPECT_TRUE(handled());
  EXPECT_FLOAT_EQ(form->CurrentMatrix()[2][3], z);
  // A right click in the view switches the 3-D mouse to the view.
  form->MouseDown(mbRight, {ssRight}, 10, 10);
  EXPECT_TRUE(form->GetRightMouseBtnDown());
  const TMatrix4x4f kept = form->CurrentMatrix();
  EXPECT_FALSE(handled()) << "the view moves";
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), kept));
  form->MouseDown(mbRight, {ssRight}, 10, 10);
  EXPECT_FALSE(form->GetRightMouseBtnDown());
  form->ChBoxEnableSpaceBall->setChecked(false);
  EXPECT_FALSE(handled());
  form->ChBoxEnableSpaceBall->setChecked(true);
  form->SelectTransformType(ttFixed);
  EXPECT_FALSE(handled()) << "only the Free type";
}

TEST_F(TransformForm, TheLockedPlaneHoldsTheModelInItsXzPlane) {
  Show();
  form->SetCurrentMatrix(MatrixOfEdits({1, 2, 3, 0, 30, 0}));
  form->ChBoxLockXZPlane->click();
  ASSERT_TRUE(form->ChBoxLockXZPlane->isChecked());
  // A push along the model's own y axis and a turn about its x axis.
  form->SetCurrentMatrix(MatrixMultiply4x4f(form->CurrentMatrix(), MatrixOfEdits({0, 4, 0, 20, 0, 0})));
  form->Rebuild();
  ExpectOutputMovedBy(MatrixOfEdits({1, 2, 3, 0, 30, 0}), "back in the plane, the turn undone");
}

TEST_F(TransformForm, TheUndoBarStepsThroughTheRecordedPoses) {
  int64_t now = 0;
  form->SetUndoClock([&now] { return now; }, 1000);
  Show();
  const auto drag = [&](int steps, int64_t every) {
    for (int i = 0; i < steps; ++i) {
      now += every;
      form->FreeMouseMove({ssLeft, ssAlt}, 100, 100, 10, 0);
    }
  };
  const auto x = [&] { return form->CurrentMatrix()[0][3]; };
  const int before = form->UndoList().Count();
  drag(1, 300);
  drag(1, 100);
  EXPECT_EQ(form->UndoList().Count(), before + 1) << "two moves within 250 ms record one item";
  drag(3, 300);
  now += 1000;  // a rest
  drag(3, 300);
  const int last = form->TrackBarUndo->maximum();
  EXPECT_EQ(last, form->UndoList().Count() - 1);
  EXPECT_EQ(form->TrackBarUndo->value(), last);
  const float atEnd = x();
  // "Undo!" goes back to where the model rested before the last drag.
  form->BtnUndoFRW->click();
  const int rest = form->TrackBarUndo->value();
  ASSERT_LT(rest, last);
  EXPECT_TRUE(form->UndoList().Item(rest).Resting);
  EXPECT_FLOAT_EQ(x(), form->UndoList().Item(rest).Matrix[0][3]);
  ExpectOutputMovedBy(form->CurrentMatrix(), "the output shows the recorded pose");
  form->BtnUndoFFW->click();
  EXPECT_EQ(form->TrackBarUndo->value(), last);
  EXPECT_FLOAT_EQ(x(), atEnd);
  // Two back, then a drag: the newer two are gone.
  form->BtnUdoRW->click();
  form->BtnUdoRW->click();
  now += 300;
  form->FreeMouseMove({ssLeft, ssAlt}, 100, 100, 0, 10);
  EXPECT_EQ(form->UndoList().Count(), last);
  EXPECT_EQ(form->TrackBarUndo->value(), last - 1);
  // Typed values under "Fixed" record too, and stepping back keeps the
  // recorded pose although the edits hold another.
  form->SelectTransformType(ttFixed);
  now += 300;
  form->EditZTrans->SetValue(4);
  form->BtnApply->click();
  const int fixedAt = form->TrackBarUndo->value();
  form->BtnUdoRW->click();
  EXPECT_FLOAT_EQ(form->CurrentMatrix()[2][3], form->UndoList().Item(fixedAt - 1).Matrix[2][3]);
  EXPECT_EQ(form->UndoList().Count(), fixedAt + 1) << "stepping records nothing";
  // Other types never record.
  form->SelectTransformType(ttPointToPoint);
  now += 300;
  form->BtnApply->click();
  EXPECT_EQ(form->UndoList().Count(), fixedAt + 1);
}

TEST_F(TransformForm, ReferencesGoWhereTheOpenTabSays) {
  std::vector<TFeatureTreeItem*> models;
  for (int i = 0; i < 7; ++i) {
    TSysModel m;
    opfix::MakeScanSphere(m, 8, 5);
    models.push_back(Open(m, "ref" + std::to_string(i) + ".stl"));
  }
  Show();
  form->TC1->setCurrentIndex(TOTransformFeatureForm::tabCollision);
  form->AddFeatureLink(models[0]);
  form->AddFeatureLink(models[0]);
  for (int i = 1; i < 6; ++i) form->AddFeatureLink(models[i]);
  EXPECT_EQ(form->ListBoxFixedModels->count(), 5) << "once each, five at most";
  EXPECT_EQ(form->FixedModelItem(0), models[0]);
  EXPECT_EQ(form->FixedModelItem(4), models[4]);
  // Delete removes the selected lines' slots.
  form->ListBoxFixedModels->item(1)->setSelected(true);
  form->ListBoxFixedModels->item(3)->setSelected(true);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(form->ListBoxFixedModels, &del);
  EXPECT_EQ(form->ListBoxFixedModels->count(), 3);
  EXPECT_EQ(form->FixedModelItem(1), nullptr);
  EXPECT_EQ(form->FixedModelItem(3), nullptr);
  EXPECT_EQ(form->FixedModelItem(2), models[2]);

  // A reference model only on the Transform tab with a registration type.
  form->TC1->setCurrentIndex(TOTransformFeatureForm::tabTransform);
  form->AddFeatureLink(models[6]);
  EXPECT_EQ(form->RegisterModelItem(), nullptr);
  form->SelectTransformType(ttRegisterICP);
  form->AddFeatureLink(models[6]);
  EXPECT_EQ(form->RegisterModelItem(), models[6]);
  EXPECT_EQ(form->ListBoxRegisterModel->item(0)->text().toStdString(), models[6]->GetText());
  EXPECT_GE(GetItemFeatureInterface(models[6])->GetDependants()->IndexOf(form->GetTreeItem()), 0)
      << "a change of the reference rebuilds the form";

  // Another transform form becomes the template with type 3 only.
  TOTransformFeatureForm* other = Insert(form->GetTreeItem()->GetNext());
  doc.EditItem(form->GetTreeItem());
  form->AddFeatureLink(other->GetTreeItem());
  EXPECT_EQ(form->TemplateTransformItem(), nullptr);
  form->SelectTransformType(ttTemplate);
  form->AddFeatureLink(form->GetTreeItem());
  EXPECT_EQ(form->TemplateTransformItem(), nullptr) << "not itself";
  form->AddFeatureLink(other->GetTreeItem());
  EXPECT_EQ(form->TemplateTransformItem(), other->GetTreeItem());

  // The simplified model is cut below the horizontal plane at once.
  form->TC1->setCurrentIndex(TOTransformFeatureForm::tabSimplifiedCollision);
  form->AddFeatureLink(models[5]);
  ASSERT_NE(form->SimplifiedCutModel(), nullptr);
  float minX, maxX, minY, maxY, minZ, maxZ;
  form->SimplifiedCutModel()->GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  EXPECT_LE(maxY, 0.11f);
  EXPECT_LT(minY, -1.0f);
}

TEST_F(TransformForm, TheTreeRecordKeepsTheFormAndItsReferences) {
  TSysModel other;
  opfix::MakeScanSphere(other, 8, 5);
  TFeatureTreeItem* reference = Open(other, "reference.stl");
  form->SelectTransformType(ttLandmarkCorrelation);
  for (int i = 0; i < 7; ++i) form->AlignmentSelection().StoreClosest({float(i), 1, 2}, {0, 0, -1});
  form->SetStepSize(0.1f);
  form->SetCurrentMatrix(MatrixOfEdits({1, 2, 3, 10, 20, 30}));
  form->EditXTrans->SetValue(1.5);
  form->ChBoxInvert->setChecked(true);
  form->ChBoxEnableZMotion->setChecked(false);
  form->EditRegisterMaxIterations->SetValue(24);
  form->EditPhoneDist->SetValue(3.5);
  form->EditShoeSize->SetValue(41);
  form->TC1->setCurrentIndex(TOTransformFeatureForm::tabCollision);
  form->AddFeatureLink(reference);
  form->TC1->setCurrentIndex(TOTransformFeatureForm::tabTransform);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  // The record: 911 bytes, six of the seven picks at 767 + 24 i; the
  // seventh is said to be left out.
  ASSERT_EQ(messages.Count(), 1u) << messages.LastText();
  EXPECT_NE(messages.LastText().find("are stored in the tree file (left out: 1)"), std::string::npos)
      << messages.LastText();
  const size_t record = TransformRecordAt(file);
  ASSERT_NE(record, 0u) << "no transform record";
  uint32_t length = 0;
  uint16_t version = 0;
  std::memcpy(&length, &file[record + 2], 4);
  std::memcpy(&version, &file[record + 10], 2);
  EXPECT_EQ(length, 911u);
  EXPECT_EQ(version, 17);
  int32_t counts[2];
  std::memcpy(&counts[0], &file[record + kTreeFileDataOffset + 184], 4);
  std::memcpy(&counts[1], &file[record + kTreeFileDataOffset + 200], 4);
  EXPECT_EQ(counts[0], 6);
  EXPECT_EQ(counts[1], 6);
  float sixth[6];
  std::memcpy(sixth, &file[record + 767 + 24 * 5], 24);
  EXPECT_EQ(sixth[0], 5.0f);
  EXPECT_EQ(sixth[5], -1.0f);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* f = editfix::FirstFormOf<TOTransformFeatureForm>(back);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetTypeIndex(), ttLandmarkCorrelation);
  EXPECT_TRUE(f->PanelLandmarkCorrelation->isVisibleTo(f));
  EXPECT_FLOAT_EQ(f->GetStepSize(), 0.1f);
  EXPECT_TRUE(f->RadioBtn01->isChecked());
  EXPECT_TRUE(MatrixEquals4x4f(f->CurrentMatrix(), MatrixOfEdits({1, 2, 3, 10, 20, 30})));
  EXPECT_NEAR(f->EditXTrans->GetValue(), 1.5, 1e-6);
  EXPECT_TRUE(f->ChBoxInvert->isChecked());
  EXPECT_FALSE(f->ChBoxEnableZMotion->isChecked());
  EXPECT_EQ(f->EditRegisterMaxIterations->GetValue(), 24);
  EXPECT_NEAR(f->EditPhoneDist->GetValue(), 3.5, 1e-6);
  EXPECT_NEAR(f->EditShoeSize->GetValue(), 41, 1e-6);
  EXPECT_EQ(f->AlignmentSelection().Count, 6) << "each stored pick once";
  ASSERT_NE(f->FixedModelItem(0), nullptr);
  EXPECT_EQ(f->FixedModelItem(0)->GetText(), reference->GetText());
  EXPECT_EQ(f->TC1->currentIndex(), TOTransformFeatureForm::tabTransform);
  // The form's record is written again byte for byte.
  const std::vector<uint8_t> again = BuildTreeFile(back, GlobalMordanaProperty());
  const size_t againAt = TransformRecordAt(again);
  ASSERT_NE(againAt, 0u);
  ASSERT_GE(again.size(), againAt + 911);
  EXPECT_EQ(FirstDifference({file.begin() + long(record), file.begin() + long(record) + 911},
                            {again.begin() + long(againAt), again.begin() + long(againAt) + 911}),
            -1);
}

// Older records: version 12 is not read, version 1 has its own layout and
// no "Fixed" type.
TEST_F(TransformForm, OlderRecordsReadByTheirVersion) {
  form->SelectTransformType(ttFixed);
  form->ChBoxShowCubes->setChecked(true);
  form->ChBoxResetPlaneCut->setChecked(true);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t record = TransformRecordAt(file);
  ASSERT_NE(record, 0u);
  const auto readWithVersion = [&](uint16_t version, const std::function<void(std::vector<uint8_t>&)>& edit) {
    std::vector<uint8_t> changed = file;
    std::memcpy(&changed[record + 10], &version, 2);
    if (edit) edit(changed);
    auto back = std::make_unique<TAssyForm>();
    back->InitFeatureTree();
    EXPECT_TRUE(ReadTreeFileBytes(*back, changed, GlobalMordanaProperty(), "test").Complete);
    return back;
  };
  {
    auto back = readWithVersion(12, nullptr);
    auto* f = editfix::FirstFormOf<TOTransformFeatureForm>(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTypeIndex(), ttFree) << "the defaults";
    EXPECT_FALSE(f->ChBoxShowCubes->isChecked());
  }
  {
    // Version 1: the ten boxes without "Invert", "Reset plane cut" last.
    auto back = readWithVersion(1, [&](std::vector<uint8_t>& bytes) {
      uint8_t* boxes = &bytes[record + kTreeFileDataOffset + 100];
      std::fill(boxes, boxes + 10, 0);
      boxes[5] = 1;  // Show Cubes
      boxes[9] = 1;  // Reset plane cut
    });
    auto* f = editfix::FirstFormOf<TOTransformFeatureForm>(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTypeIndex(), ttFree) << "type 0 of version 1 is Free";
    EXPECT_TRUE(f->ChBoxShowCubes->isChecked());
    EXPECT_TRUE(f->ChBoxResetPlaneCut->isChecked());
    EXPECT_FALSE(f->ChBoxInvert->isChecked());
  }
}

// The model of a tree item, as the form's references see it.
TSysModel& ItemModel(TAssyForm& doc, TFeatureTreeItem* item) { return *doc.GetItemModel(item); }

TEST_F(TransformForm, RegistrationTypesTakeTheReferenceAndTheSkipBoxes) {
  ShowRegistrationOntoShiftedCopy(400);
  // The QA panel's skip counts only in the QA edition.
  GlobalMordanaProperty().Edition = 1;
  form->CheckBoxEKSkinSkip->setChecked(true);
  form->BtnApplyClick();
  EXPECT_NEAR(form->CurrentMatrix()[0][3], 0.5f, 0.05f);
  EXPECT_NEAR(form->CurrentMatrix()[2][3], 0.25f, 0.05f);
  ExpectOutputMovedBy(form->CurrentMatrix(), "registered");
  GlobalMordanaProperty().Edition = 6;
  form->BtnApplyClick();
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), IdentityMatrix4x4f));
  form->CheckBoxEKSkinSkip->setChecked(false);
  // The compare panel's skip counts in every edition; grid registration too.
  form->SelectTransformType(ttRegister);
  form->checkboxSorvikSkinCompareSkip->setChecked(true);
  form->BtnApplyClick();
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), IdentityMatrix4x4f));
  form->checkboxSorvikSkinCompareSkip->setChecked(false);

  // Type 17 moves the output itself onto the reference, leaves the matrix
  // alone and shows its statistics. Centres, not vertices: the STL load
  // orders the two files' vertices differently.
  form->SelectTransformType(ttewRegistration);
  form->BtnApplyClick();
  const TVector3f moved =
      VectorSub3f(form->GetOutputModel()->Facets.GetCenter(), form->GetInputModel()->Facets.GetCenter());
  EXPECT_NEAR(moved.X, 0.5f, 0.01f);
  EXPECT_NEAR(moved.Y, 0.0f, 0.01f);
  EXPECT_NEAR(moved.Z, 0.25f, 0.01f);
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), IdentityMatrix4x4f));
  const std::string mean = form->Label12->text().toStdString();
  EXPECT_EQ(mean.rfind("Mean error : ", 0), 0u) << mean;
  EXPECT_EQ(mean.size() - mean.find('.') - 1, 4u) << mean;
  EXPECT_EQ(form->Label41->text().toStdString().rfind("Std        : ", 0), 0u);
  EXPECT_FALSE(form->EditRegisterStopStepDist->isVisible());
  form->BtnCancel->click();
}

TEST_F(TransformForm, OnlyTheComparePanelsApplyGoesOnFromTheLastRegistration) {
  // Too few passes to reach the reference at once.
  ShowRegistrationOntoShiftedCopy(2);
  const auto shortBy = [&] {
    return std::hypot(form->CurrentMatrix()[0][3] - 0.5f, form->CurrentMatrix()[2][3] - 0.25f);
  };
  form->BtnApplyClick();
  const double once = shortBy();
  ASSERT_GT(once, 0.01);
  form->BtnApplyClick();
  EXPECT_NEAR(shortBy(), once, 1e-6) << "the form's Apply starts over";
  form->BtnSorvikSkinCompareApplyClick();
  const double twice = shortBy();
  EXPECT_LT(twice, once);
  form->BtnSorvikSkinCompareApplyClick();
  EXPECT_LT(shortBy(), twice);
  ExpectOutputMovedBy(form->CurrentMatrix(), "registered from the last result");
  form->BtnApplyClick();
  EXPECT_NEAR(shortBy(), once, 1e-6) << "and after it too";
  form->BtnCancel->click();
}

TEST_F(TransformForm, CollisionColoursTheModelAndMoveClearPushesItOut) {
  // A small cube through the surface of a sphere of radius 10.
  TSysModel cube, sphere;
  offsetfix::MakeGridCube(cube, 3, 1.0f);
  cube.RecalcNormals(nullptr, true, true);
  offsetfix::MakeSphere10(sphere, 3);
  TFeatureTreeItem* fixed = Open(sphere, "sphere.stl");
  TFeatureTreeItem* moved = Open(cube, "cube.stl");
  TOTransformFeatureForm* place = Insert(moved);
  doc.EditItem(place->GetTreeItem());
  ASSERT_TRUE(place->isVisible());
  const uint32_t own = place->GetOutputModel()->Color;
  place->ChBoxEnableCollisionDetect->setChecked(true);
  place->SetCurrentMatrix(TranslationMatrix4x4f(9.6f, 1.5f, 0.5f));
  place->Rebuild();
  EXPECT_FALSE(place->CollidedFlag) << "no fixed model, nothing collides";
  EXPECT_EQ(place->GetOutputModel()->Color, own);
  place->TC1->setCurrentIndex(TOTransformFeatureForm::tabCollision);
  place->AddFeatureLink(fixed);
  place->Rebuild();
  EXPECT_TRUE(place->CollidedFlag);
  EXPECT_EQ(place->GetOutputModel()->Color, TTransformCollision::kCollidedColour);
  place->SetCurrentMatrix(TranslationMatrix4x4f(20, 0, 0));
  place->Rebuild();
  EXPECT_FALSE(place->CollidedFlag);
  EXPECT_EQ(place->GetOutputModel()->Color, own);

  place->SetCurrentMatrix(TranslationMatrix4x4f(9.6f, 1.5f, 0.5f));
  place->Rebuild();
  place->BtnMoveClear->click();
  place->Rebuild();
  EXPECT_FALSE(place->CollidedFlag);
  EXPECT_EQ(place->GetOutputModel()->Color, own);
  const std::string tool = testsupport::ToolPath("cgal_soups_meet");
  if (!tool.empty()) {
    holefix::WriteOff(ItemModel(doc, fixed), dir.File("a.off"));
    holefix::WriteOff(*place->GetOutputModel(), dir.File("b.off"));
    EXPECT_EQ(testsupport::RunCommand(tool + " '" + dir.File("a.off") + "' '" + dir.File("b.off") + "'"), "0\n");
  }
  // Shown as arrows and segments, and the picture of the tab.
  place->ChBoxShowLines->setChecked(true);
  place->ChBoxShowCubes->setChecked(true);
  editfix::SaveShot(*place, "transform-form-collision.png");
  place->BtnCancel->click();
}

TEST_F(TransformForm, SectionViewsFollowTheModel) {
  std::vector<TFeatureTreeItem*> models;
  for (int i = 0; i < 12; ++i) {
    TSysModel m;
    opfix::MakeScanSphere(m, 8, 5, 3.0f);
    m.TransformBy(TranslationMatrix4x4f(4.0f * i - 20, 0, 0), true);
    models.push_back(Open(m, "view" + std::to_string(i) + ".stl"));
  }
  Show();
  form->TC1->setCurrentIndex(TOTransformFeatureForm::tab2DViews);
  for (TFeatureTreeItem* item : models) form->AddFeatureLink(item);
  EXPECT_EQ(form->ListBox2DViewModels->count(), 11) << "eleven fill the list, a twelfth is ignored";
  EXPECT_EQ(form->ViewModelItem(10), models[10]);

  form->ChBox2DViewsEnabled->setChecked(true);
  form->ChBox2DViewsEnabledClick();
  for (T2DView v : {vwFront, vwSide, vwTop}) {
    EXPECT_TRUE(form->View2D(v).Visible);
    ASSERT_NE(form->CachedSketch(v), nullptr);
    EXPECT_GT(form->CachedSketch(v)->SketchPrimitives->Count, 0);
    // The moved model's own section and those of the view models by its planes.
    ASSERT_NE(form->View2D(v).Model->Sketches->FirstSketch, nullptr);
    EXPECT_GT(form->View2D(v).Model->Sketches->FirstSketch->SketchPrimitives->Count, 1);
  }
  // With the lock only "Top" shows, at the top.
  form->ChBoxLockXZPlane->setChecked(true);
  form->ChBoxLockXZPlaneClick();
  EXPECT_FALSE(form->View2D(vwFront).Visible);
  EXPECT_FALSE(form->View2D(vwSide).Visible);
  EXPECT_TRUE(form->View2D(vwTop).Visible);
  EXPECT_EQ(form->View2D(vwTop).Top, 3);
  form->ChBoxLockXZPlane->setChecked(false);
  form->ChBoxLockXZPlaneClick();

  // A drag to the right in "Front" moves the model along its own +x.
  const TMatrix4x4f before = form->CurrentMatrix();
  form->Start2DDrag(vwFront, {0, 0, 0}, /*rotate=*/false);
  EXPECT_TRUE(form->GetRightMouseBtnDown());
  EXPECT_TRUE(form->Dragging2D());
  form->Move2DDrag({1.5f, 0, 0});
  EXPECT_NEAR(form->CurrentMatrix()[0][3] - before[0][3], 1.5f, 1e-5f);
  EXPECT_NEAR(form->CurrentMatrix()[1][3] - before[1][3], 0, 1e-5f);
  ExpectOutputMovedBy(form->CurrentMatrix(), "dragged");
  // A right click during the drag leaves the mode.
  form->MouseDown(mbRight, TShiftState{}, 10, 10);
  EXPECT_TRUE(form->GetRightMouseBtnDown());
  form->MouseUp(mbLeft, TShiftState{}, 10, 10);
  EXPECT_FALSE(form->Dragging2D());
  form->BtnCancel->click();
}

// The hearing-shell skin as the placement forms see it: its items by node
// name, its mode, and what the forms tell it.
class TStandInShellSkin : public TDocumentSkin, public IHearingShellPlacement {
 public:
  TFeatureTreeItem* NamedItem(std::string_view name) const override {
    const auto it = Items.find(name);
    return it == Items.end() ? nullptr : it->second;
  }
  bool GetSimplifiedMode() const override { return Simplified; }
  void SetPlacementChanged(bool value) override { PlacementChanged = value; }
  void SetGlobalChanged(bool value) override { GlobalChanged = value; }
  void PressViewButton() override { ++ViewPresses; }
  bool GetViewMode() const override { return false; }
  void PressPlacementButton(TPlacementPart part) override { PartPresses.push_back(part); }
  void GoToProcessStep(uint8_t step) override { StepsGoneTo.push_back(step); }

  std::map<std::string, TFeatureTreeItem*, std::less<>> Items;
  bool Simplified = false;
  bool PlacementChanged = false;
  bool GlobalChanged = true;
  int32_t ViewPresses = 0;
  std::vector<TPlacementPart> PartPresses;
  std::vector<uint8_t> StepsGoneTo;
};

// A tree item of the skin's, named Text, holding a feature the test owns
// until the end of the test.
class TBoundItem {
 public:
  TBoundItem(TStandInShellSkin& skin, TFeatureTreeItem* sibling, const char* text, TObject* data)
      : Item(sibling->GetOwner()->Add(nullptr, text)) {
    Item->SetData(data);
    skin.Items[text] = Item;
  }
  ~TBoundItem() {
    Item->SetData(nullptr);
    Item->GetOwner()->Delete(Item);
  }
  TBoundItem(const TBoundItem&) = delete;
  TBoundItem& operator=(const TBoundItem&) = delete;
  TFeatureTreeItem* Item;
};

// The electronics (a small cube) placed in a shell whose vent is a sphere
// of radius 10; a second transform form stands for the faceplate forms the
// skin rebuilds.
class TransformFormInTheShell : public TransformForm {
 protected:
  void SetUp() override {
    TransformForm::SetUp();
    GlobalMordanaProperty().Edition = 1;
    GlobalMordanaProperty().UserLevel = 0;
    TSysModel cube, sphere, plate;
    offsetfix::MakeGridCube(cube, 3, 1.0f);
    cube.RecalcNormals(nullptr, true, true);
    offsetfix::MakeSphere10(sphere, 3);
    opfix::MakeScanSphere(plate, 8, 5, 3.0f);
    vent = Open(sphere, "vent.stl");
    faceplate = Open(plate, "faceplate.stl");
    faceplateForm = Insert(faceplate);
    place = Insert(Open(cube, "cube.stl"));
    auto owned = std::make_unique<TStandInShellSkin>();
    skin = owned.get();
    doc.SetSkin(std::move(owned));
    skin->Items["Initial Vent"] = vent;
    skin->Items["Transform Electronics"] = place->GetTreeItem();
    doc.EditItem(place->GetTreeItem());
    ASSERT_TRUE(place->isVisible());
    place->ChBoxEnableCollisionDetect->setChecked(true);
  }
  // Through the vent's surface.
  void Collide() {
    place->SetCurrentMatrix(TranslationMatrix4x4f(9.6f, 1.5f, 0.5f));
    place->Rebuild();
  }
  // How far the faceplate form's output stands from its input in y.
  float FaceplateShiftY() const {
    return faceplateForm->GetOutputModel()->Vertices.First->Position().Y -
           faceplateForm->GetInputModel()->Vertices.First->Position().Y;
  }
  TFeatureTreeItem* vent = nullptr;
  TFeatureTreeItem* faceplate = nullptr;
  TOTransformFeatureForm* faceplateForm = nullptr;
  TOTransformFeatureForm* place = nullptr;
  TStandInShellSkin* skin = nullptr;
};

TEST_F(TransformFormInTheShell, TheInitialVentIsAReferenceOfTheFullModeOnly) {
  Collide();
  EXPECT_TRUE(place->CollidedFlag) << "no fixed model, but the vent";
  EXPECT_EQ(place->GetOutputModel()->Color, TTransformCollision::kCollidedColour);
  // The union is made again at the next show; here by hand.
  for (const auto& [edition, simplified] : {std::pair{1, true}, std::pair{0, false}}) {
    GlobalMordanaProperty().Edition = edition;
    skin->Simplified = simplified;
    place->Collision().Invalidate();
    place->Rebuild();
    EXPECT_FALSE(place->CollidedFlag) << "edition " << edition << ", simplified " << simplified;
  }

  // The section views cut the vent too, in its own colour.
  constexpr TColor kVentColour = 0x123456;
  ItemModel(doc, vent).Color = kVentColour;
  const auto ventLoops = [&] {
    int32_t n = 0;
    for (const T2DPrimitive* p : *place->View2D(vwFront).Model->Sketches->FirstSketch->SketchPrimitives)
      n += p->Colour == kVentColour;
    return n;
  };
  place->ChBox2DViewsEnabled->setChecked(true);
  place->ChBox2DViewsEnabledClick();
  EXPECT_EQ(ventLoops(), 0) << "outside the edition";
  GlobalMordanaProperty().Edition = 1;
  skin->Simplified = false;
  place->Rebuild();
  EXPECT_GT(ventLoops(), 0);
  skin->Simplified = true;
  place->Rebuild();
  EXPECT_EQ(ventLoops(), 0) << "simplified mode";

  // A drag in a section view puts the skin's toolbar into view mode.
  place->Start2DDrag(vwTop, {0, 0, 0}, /*rotate=*/false);
  EXPECT_EQ(skin->ViewPresses, 1);
  place->MouseUp(mbLeft, TShiftState{}, 10, 10);
  place->BtnCancel->click();
}

TEST_F(TransformFormInTheShell, TheElectronicsFormKeepsTheSkinInStep) {
  // Move clear out of the vent: the faceplate view follows, the skin's
  // changed flag is cleared; in the full mode the placement stays unmarked.
  skin->Items["Transform View Faceplate"] = faceplateForm->GetTreeItem();
  faceplateForm->SetCurrentMatrix(TranslationMatrix4x4f(0, 7, 0));
  Collide();
  ASSERT_TRUE(place->CollidedFlag);
  place->BtnMoveClear->click();
  place->Rebuild();
  EXPECT_FALSE(place->CollidedFlag);
  EXPECT_NEAR(FaceplateShiftY(), 7, 1e-4f);
  EXPECT_FALSE(skin->GlobalChanged);
  EXPECT_FALSE(skin->PlacementChanged);
  // In the simplified mode the vent is a fixed model like any other, and
  // Move clear marks the placement changed.
  skin->Simplified = true;
  place->TC1->setCurrentIndex(TOTransformFeatureForm::tabCollision);
  place->AddFeatureLink(vent);
  Collide();
  ASSERT_TRUE(place->CollidedFlag);
  place->BtnMoveClear->click();
  EXPECT_TRUE(skin->PlacementChanged);

  // Special draw: the electronics see the first reference from inside,
  // flipped, with everything in front of their own xz-plane cut away.
  const TSysModel& reference = ItemModel(doc, vent);
  place->ChBoxSpecialDraw->setChecked(true);
  place->SetCurrentMatrix(TranslationMatrix4x4f(0, 2, 0));
  place->Rebuild();
  place->TimerEndTransformTimer();
  const TSysModel* special = place->SpecialDrawModel();
  ASSERT_NE(special, nullptr);
  ASSERT_NE(special, &reference);
  EXPECT_GT(special->Facets.Count, 0);
  EXPECT_LT(special->Facets.Count, reference.Facets.Count);
  for (const TSysVertex* v : special->Vertices) ASSERT_LE(v->Position().Y, 2 + 1e-3f);
  int32_t inward = 0;
  for (const TSysFacet* f : special->Facets) inward += VectorDot3f(f->Normal, f->Vertex[0]->Position()) < 0;
  EXPECT_GT(inward, special->Facets.Count * 9 / 10) << "normals flipped";
  // Any other form draws the reference itself.
  skin->Items.erase("Transform Electronics");
  place->TimerEndTransformTimer();
  EXPECT_EQ(place->SpecialDrawModel(), &reference);
  skin->Items["Transform Electronics"] = place->GetTreeItem();

  // With the box off the skin's faceplate cut is rebuilt and its faceplate
  // model shown see-through.
  place->ChBoxSpecialDraw->setChecked(false);
  skin->Items["Plane Cut Faceplate"] = faceplateForm->GetTreeItem();
  skin->Items["Model 15"] = faceplate;
  faceplateForm->SetCurrentMatrix(TranslationMatrix4x4f(0, -4, 0));
  place->TimerEndTransformTimer();
  EXPECT_EQ(place->SpecialDrawModel(), nullptr);
  EXPECT_NEAR(FaceplateShiftY(), -4, 1e-4f);
  EXPECT_EQ(ItemModel(doc, faceplate).TransparencyLevel, 95);
  place->BtnCancel->click();
}

TEST_F(TransformForm, AlignmentPanelsOfTheQAAndCompareEditions) {
  GlobalMordanaProperty().UserLevel = 0;
  GlobalMordanaProperty().Edition = 6;
  // The skin's forms are stand-ins here: this form is the automatic one.
  TransformAlignmentForms() = {};
  TransformAlignmentForms().QAAutomatic = form;
  form->SelectTransformType(ttRegisterICP);
  Show();
  ASSERT_EQ(form->ShownAlignmentPanel(), form->PanelEKSkinVerifyARegister);
  EXPECT_TRUE(form->PanelEKSkinVerifyARegister->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_TRUE(form->CheckBoxEKSkinVerifyICP->isChecked());
  EXPECT_EQ(form->TrackBarEKSkinIterations->maximum(), 250);
  EXPECT_EQ(form->TrackBarEKSkinIterations->value(), 10);
  form->CheckBoxEKSkinVerifyICP->click();
  EXPECT_EQ(form->GetTypeIndex(), ttRegister);
  EXPECT_EQ(form->TrackBarEKSkinIterations->maximum(), 100);
  form->CheckBoxEKSkinVerifyICP->click();
  EXPECT_EQ(form->TrackBarEKSkinIterations->maximum(), 250);
  EXPECT_EQ(form->TrackBarEKSkinIterations->tickInterval(), 24);
  form->TrackBarEKSkinIterations->setValue(70);
  EXPECT_EQ(form->EditRegisterMaxIterations->GetValue(), 70);
  EXPECT_EQ(form->TrackBarEKSkinIterations->toolTip().toStdString(), "Applied iterations: 70");
  form->CheckBoxEKSkinSkip->click();
  EXPECT_EQ(form->GetTypeIndex(), ttFixed);
  EXPECT_FALSE(form->CheckBoxEKSkinVerifyICP->isEnabled());
  form->CheckBoxEKSkinSkip->click();
  EXPECT_EQ(form->GetTypeIndex(), ttRegisterICP);
  EXPECT_TRUE(form->CheckBoxEKSkinVerifyICP->isChecked());
  form->BtnEKSkinApply->click();
  EXPECT_FALSE(form->BtnEKSkinApply->isEnabled());
  EXPECT_FALSE(form->BtnApply->isEnabled());
  editfix::SaveShot(*form, "transform-form-qa-automatic.png");
  form->BtnCancelClick();

  // At the administrator level the full form shows.
  GlobalMordanaProperty().UserLevel = 1;
  Show();
  EXPECT_EQ(form->ShownAlignmentPanel(), nullptr);
  EXPECT_TRUE(form->TC1->isVisible());
  form->BtnCancelClick();

  // The compare edition's automatic panel: no progress windows, and the
  // aligned model saved five times larger.
  GlobalMordanaProperty().UserLevel = 0;
  GlobalMordanaProperty().Edition = 12;
  TransformAlignmentForms() = {};
  TransformAlignmentForms().CompareAutomatic = form;
  Show();
  ASSERT_EQ(form->ShownAlignmentPanel(), form->PanelSorvikSkinCompareARegister);
  EXPECT_FALSE(form->ShowProgress);
  EXPECT_FALSE(form->ShowProgressChart);
  form->CheckBoxSorvikSkinCompareICP->click();
  EXPECT_EQ(form->ComboBoxType->currentIndex(), ttRegister);
  EXPECT_EQ(form->GetTypeIndex(), ttRegisterICP) << "the type stays";
  form->SaveAlignedModel(dir.File("aligned.obj"));
  EXPECT_EQ(messages.LastText(), "Error: File extension is not STL");
  EXPECT_FALSE(std::filesystem::exists(dir.File("aligned.obj")));
  form->SaveAlignedModel(dir.File("aligned.STL"));
  EXPECT_EQ(messages.LastText(), "Aligned model saved to file");
  TSysModel saved;
  saved.LoadFromFile(dir.File("aligned.STL"), nullptr, 0, 100, false);
  float minX, maxX, minY, maxY, minZ, maxZ;
  saved.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  EXPECT_NEAR(maxX - minX, 100, 1.0);
  editfix::SaveShot(*form, "transform-form-compare-automatic.png");
  form->BtnCancelClick();
  TransformAlignmentForms() = {};
}

TEST_F(TransformForm, EachDocumentHasItsOwnCompareAlignmentForms) {
  GlobalMordanaProperty().UserLevel = 0;
  GlobalMordanaProperty().Edition = 12;
  TransformAlignmentForms() = {};
  // A second document of the edition binds this form: not this document's.
  TAssyForm other;
  TransformAlignmentForms(&other).CompareAutomatic = form;
  Show();
  EXPECT_EQ(form->ShownAlignmentPanel(), nullptr);
  form->BtnCancelClick();
  TransformAlignmentForms(&doc).CompareAutomatic = form;
  TransformAlignmentForms(&other).CompareAutomatic = nullptr;
  Show();
  EXPECT_EQ(form->ShownAlignmentPanel(), form->PanelSorvikSkinCompareARegister);
  form->BtnCancelClick();
  ForgetTransformAlignmentForms(&doc);
  ForgetTransformAlignmentForms(&other);
  Show();
  EXPECT_EQ(form->ShownAlignmentPanel(), nullptr) << "dropped with its document";
  form->BtnCancelClick();
}

// The output's vertices as an STL file's bytes.
std::vector<char> StlBytes(TSysModel& m, const std::string& file) {
  m.SaveToSTLFile(file, nullptr);
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The largest difference between the numbers of two binary STL files of
// the same size; infinity when the sizes differ.
double StlDifference(const std::vector<char>& a, const std::vector<char>& b) {
  if (a.size() != b.size() || a.size() < 84) return std::numeric_limits<double>::infinity();
  double worst = 0;
  for (size_t facet = 84; facet + 50 <= a.size(); facet += 50)
    for (size_t k = 0; k < 12; ++k) {
      float x = 0, y = 0;
      std::memcpy(&x, &a[facet + 4 * k], 4);
      std::memcpy(&y, &b[facet + 4 * k], 4);
      worst = std::max(worst, std::fabs(double(x) - y));
    }
  return worst;
}

TEST_F(TransformForm, ARegistrationAndAPlacementComeBackFromTheTreeFile) {
  // A registration onto a moved copy, then a placement cleared of a sphere.
  TSysModel moved, sphere;
  opfix::MakeScanSphere(moved, 16, 9);
  moved.TransformBy(TranslationMatrix4x4f(0.5f, 0, 0.25f), true);
  offsetfix::MakeSphere10(sphere, 3);
  TFeatureTreeItem* reference = Open(moved, "reference.stl");
  TFeatureTreeItem* fixed = Open(sphere, "sphere.stl");
  Show();
  form->SelectTransformType(ttRegisterICP);
  form->AddFeatureLink(reference);
  form->EditRegisterMaxIterations->SetValue(400);
  form->BtnOKClick();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  TOTransformFeatureForm* place = Insert(form->GetTreeItem());
  doc.EditItem(place->GetTreeItem());
  place->TC1->setCurrentIndex(TOTransformFeatureForm::tabCollision);
  place->AddFeatureLink(fixed);
  place->ChBoxEnableCollisionDetect->setChecked(true);
  place->SelectTransformType(ttFree);
  place->SetCurrentMatrix(TranslationMatrix4x4f(0.5f, 0, 18.5f));
  place->Rebuild();
  ASSERT_TRUE(place->CollidedFlag);
  place->BtnMoveClear->click();
  EXPECT_FALSE(place->CollidedFlag);
  place->BtnOKClick();
  const std::vector<char> registered = StlBytes(*form->GetOutputModel(), dir.File("registered.stl"));
  const std::vector<char> placed = StlBytes(*place->GetOutputModel(), dir.File("placed.stl"));

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  std::vector<TOTransformFeatureForm*> forms;
  for (int32_t i = 0; TFeatureTreeItem* item = back.GetItemByIndex(i); ++i)
    if (auto* f = dynamic_cast<TOTransformFeatureForm*>(item->GetData())) forms.push_back(f);
  ASSERT_EQ(forms.size(), 2u);
  // Each rebuilt from its inputs as they came back.
  for (TOTransformFeatureForm* f : forms) {
    f->SetIgnoreRebuildState(true);
    f->Rebuild();
    ASSERT_TRUE(f->GetRebuildSucceeded());
  }
  EXPECT_EQ(forms[0]->GetTypeIndex(), ttRegisterICP);
  ASSERT_NE(forms[0]->RegisterModelItem(), nullptr);
  // The same facets, each corner within an ulp or so: the first build's
  // input arrived through another path than the tree file's.
  EXPECT_LT(StlDifference(StlBytes(*forms[0]->GetOutputModel(), dir.File("registered2.stl")), registered), 1e-5);
  EXPECT_LT(StlDifference(StlBytes(*forms[1]->GetOutputModel(), dir.File("placed2.stl")), placed), 1e-5);
}

TEST_F(TransformForm, ThePicturesOfTheForm) {
  Show();
  editfix::SaveShot(*form, "transform-form.png");
  form->SelectTransformType(ttFixed);
  editfix::SaveShot(*form, "transform-form-fixed.png");
  form->SelectTransformType(ttRegisterICP);
  editfix::SaveShot(*form, "transform-form-register.png");
  form->SelectTransformType(ttRegistrationPenalized);
  editfix::SaveShot(*form, "transform-form-register-penalized.png");
  for (int tab = 1; tab < 6; ++tab) {
    form->TC1->setCurrentIndex(tab);
    editfix::SaveShot(*form, "transform-form-tab" + std::to_string(tab) + ".png");
  }
  form->BtnCancel->click();
}

TEST_F(TransformFormInTheShell, HandlesTurnTheElectronicsAndAPressPicksTheNearestPart) {
  // Without the vent (simplified mode) nothing stands in front of the cube.
  skin->Simplified = true;
  ASSERT_EQ(place->ShownShellPanel(), place->PanelEKSkin);
  editfix::SaveShot(*place, "transform-form-electronics-panel.png");
  const TShellHandles handles = place->CurrentShellHandles();
  EXPECT_NEAR(handles.At[shY].Y, 3, 1e-5);
  EXPECT_NEAR(handles.At[shX].X, 2, 1e-5);
  // From above, 0.58 off the y handle: the handle, nearer than the cube's top.
  ASSERT_TRUE(place->ShellMouseDown({0.5f, 30, 0.3f}, {0, -1, 0}));
  EXPECT_EQ(place->ShellDrag().Handle, shY);
  place->ShellMouseUp();
  EXPECT_EQ(place->ShellDrag().Handle, shNone);
  // From the side at the cube's height: the part itself, no drag.
  ASSERT_TRUE(place->ShellMouseDown({-20, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(place->ShellDrag().Handle, shNone);
  EXPECT_EQ(place->PickedShellPart(), place->GetTreeItem());
  // A ray that meets nothing is not taken.
  EXPECT_FALSE(place->ShellMouseDown({-20, 8, 0}, {1, 0, 0}));

  // Looking down z at the x handle: it swings x towards y.
  ASSERT_TRUE(place->ShellMouseDown({2, 0, 30}, {0, 0, -1}));
  ASSERT_EQ(place->ShellDrag().Handle, shX);
  EXPECT_TRUE(place->ShellDrag().TurnAboutY);
  skin->PlacementChanged = false;
  EXPECT_TRUE(place->ShellMouseMove({2, 2, 30}, {0, 0, -1}));
  const TMatrix4x4f& m = place->CurrentMatrix();
  EXPECT_NEAR(m[0][0], std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(m[1][0], std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(m[2][2], 1, 1e-5);
  EXPECT_TRUE(skin->PlacementChanged);
  const TVector3f in = place->GetInputModel()->Vertices.First->Position();
  const TVector3f out = place->GetOutputModel()->Vertices.First->Position();
  EXPECT_NEAR(VectorDistance3f(out, PointTransform4x4f(in, m)), 0, 1e-4);
  place->MouseUp(mbLeft, TShiftState{}, 10, 10);
  EXPECT_EQ(place->ShellDrag().Handle, shNone);
  place->BtnCancel->click();
}

TEST_F(TransformFormInTheShell, ThreePointsOnAFlatAreaStandTheElectronicsOnIt) {
  // "Model 58" is a box whose top at y = 6 is the flat area.
  TSysModel box;
  offsetfix::MakeGridCube(box, 4, 4.0f, [](const TVector3f& p) { return VectorAdd3f(p, {0, 2, 0}); });
  box.RecalcNormals(nullptr, true, true);
  skin->Items["Model 58"] = Open(box, "box.stl");
  const auto pick = [&] {
    for (const TVector3f at : {TVector3f{1, 30, 0}, TVector3f{-1, 30, 1}, TVector3f{0, 30, -1}})
      EXPECT_TRUE(place->ShellMouseDown(at, {0, -1, 0}));
  };
  place->BtnByPlane->click();
  ASSERT_EQ(place->ShownShellPanel(), place->PanelEKSkinPlaceByPlane);
  editfix::SaveShot(*place, "transform-form-place-by-plane-panel.png");
  EXPECT_EQ(place->BtnPlaceByPlaneCancel->text().toStdString(), "Cancel");
  // A ray that misses the box stores no point.
  EXPECT_FALSE(place->ShellMouseDown({50, 30, 0}, {0, -1, 0}));
  EXPECT_EQ(place->PlaceByPlanePointCount(), 0);
  pick();
  EXPECT_EQ(place->BtnPlaceByPlaneCancel->text().toStdString(), "OK");
  const TMatrix4x4f& m = place->CurrentMatrix();
  EXPECT_NEAR(m[1][1], 1, 1e-5) << "y along the area's normal";
  EXPECT_NEAR(m[1][3], 6, 1e-4);
  EXPECT_NEAR(m[0][1] * m[0][1] + m[2][1] * m[2][1], 0, 1e-8);

  // With three points a press takes a point instead: not from behind the
  // area, nor off every point.
  EXPECT_FALSE(place->ShellMouseDown({1, -30, 0}, {0, 1, 0}));
  EXPECT_FALSE(place->ShellMouseDown({3, 30, 3}, {0, -1, 0}));
  EXPECT_EQ(place->PlaceByPlaneDraggedPoint(), -1);
  ASSERT_TRUE(place->ShellMouseDown({1.2f, 30, 0.1f}, {0, -1, 0}));
  EXPECT_EQ(place->PlaceByPlaneDraggedPoint(), 0);
  // Dragged onto the box's side, it tilts the plane and the part with it.
  EXPECT_TRUE(place->ShellMouseMove({30, 2, 0}, {-1, 0, 0}));
  const auto* moved = place->PlaceByPlaneSelection().GetSelection(0)->DataAs<TssaClosestSelection>();
  EXPECT_NEAR(VectorDistance3f(moved->HitPoint, {4, 2, -0.1f}), 0, 1e-4);
  EXPECT_LT(m[1][1], 0.9f);
  EXPECT_EQ(place->PlaceByPlanePointCount(), 3);
  // A ray off the box leaves the point.
  EXPECT_TRUE(place->ShellMouseMove({30, 30, 0}, {-1, 0, 0}));
  EXPECT_NEAR(VectorDistance3f(moved->HitPoint, {4, 2, -0.1f}), 0, 1e-4);
  place->MouseUp(mbLeft, TShiftState{}, 10, 10);
  EXPECT_EQ(place->PlaceByPlaneDraggedPoint(), -1);

  // A part standing upside down before keeps its side.
  TMatrix4x4f flipped = IdentityMatrix4x4f;
  flipped[1][1] = flipped[2][2] = -1;
  place->SetCurrentMatrix(flipped);
  place->BtnPlaceByPlaneClear->click();
  EXPECT_EQ(place->PlaceByPlanePointCount(), 0);
  pick();
  EXPECT_NEAR(place->CurrentMatrix()[1][1], -1, 1e-5);
  place->BtnPlaceByPlaneCancel->click();
  EXPECT_EQ(place->ShownShellPanel(), place->PanelEKSkin);

  // The administrator has no place by plane.
  GlobalMordanaProperty().UserLevel = 1;
  place->BtnByPlane->click();
  EXPECT_NE(place->ShownShellPanel(), place->PanelEKSkinPlaceByPlane);
  place->BtnCancel->click();
}

TEST_F(TransformFormInTheShell, TheChannelFormDropsTheElectronics) {
  // A stand-in for the channel form: its buttons count their clicks.
  std::map<std::string, int> clicks;
  for (const char* name : {"btnResetLock", "btnDrop", "btnMoveClear"}) {
    auto* button = new QPushButton(faceplateForm);
    button->setObjectName(QString::fromLatin1(name));
    QObject::connect(button, &QPushButton::clicked, [&clicks, name] { ++clicks[name]; });
  }
  skin->Items["Extract Channel"] = faceplateForm->GetTreeItem();
  place->BtnEKSkinDropDown->click();
  EXPECT_EQ(clicks["btnResetLock"], 1);
  EXPECT_EQ(clicks["btnDrop"], 1);
  skin->Simplified = true;
  skin->PlacementChanged = false;
  place->BtnMoveFreeUZ->click();
  EXPECT_EQ(clicks["btnResetLock"], 2);
  EXPECT_EQ(clicks["btnMoveClear"], 1);
  EXPECT_TRUE(skin->PlacementChanged);
  EXPECT_TRUE(place->ChBoxEnableCollisionDetect->isChecked()) << "the collision box comes back";
  // "Max Tilt:" sets both of its largest tilts.
  std::vector<TPBSuperSpin*> tilts;
  for (const char* name : {"SuperSpinElectronicMaxUDTilt", "SuperSpinElectronicMaxLRTilt"}) {
    tilts.push_back(new TPBSuperSpin(faceplateForm));
    tilts.back()->setObjectName(QString::fromLatin1(name));
  }
  place->TrackBarMaxTilt->setValue(2);
  for (TPBSuperSpin* tilt : tilts) EXPECT_DOUBLE_EQ(tilt->GetValue(), 20);
  place->BtnCancel->click();
}

TEST_F(TransformFormInTheShell, LockToTheInitialPlaneCutStandsTheElectronicsInsideIt) {
  TOPlaneCutAndOffsetFeature cut;
  cut.PlanePoint = {0, 3, 0};
  cut.PlaneNormal = {0, 1, 0};
  const TBoundItem item(*skin, vent, "Plane Cut and Offset", &cut);
  place->SetCurrentMatrix(MatrixMultiply4x4f(TranslationMatrix4x4f(1, 7, 2), EulerToMatrix4x4f(0.3, 0.2, 0)));
  place->ChBoxLockInitialPlaneCut->click();
  EXPECT_TRUE(place->ChBoxLockXZPlane->isChecked());
  const TMatrix4x4f& m = place->CurrentMatrix();
  EXPECT_NEAR(m[1][1], 1, 1e-5) << "y along the cut's normal";
  EXPECT_NEAR(m[1][3], 2.5f, 1e-5) << "half a millimetre inside the cut";
  // Off again: the plane lock follows the skin's mode.
  place->ChBoxLockInitialPlaneCut->click();
  EXPECT_FALSE(place->ChBoxLockXZPlane->isChecked());
  place->BtnCancel->click();
}

TEST_F(TransformFormInTheShell, AShellThicknessTypedInThePanelReachesTheShell) {
  TOShellFeature shell;
  shell.SetGlobalThickness(0.8f);
  const TBoundItem shellItem(*skin, vent, "Shell Feature", &shell);
  // The inner-surface form stands in with its offset edit.
  auto* offset = new TPBNumEdit(faceplateForm);
  offset->setObjectName(QStringLiteral("EditOffset"));
  skin->Items["Shell Inner Surface"] = faceplateForm->GetTreeItem();
  place->BtnCancel->click();
  doc.EditItem(place->GetTreeItem());
  EXPECT_DOUBLE_EQ(place->EditShellThickness->GetValue(), 0.8f) << "shown from the shell";
  place->EditShellThickness->SetValue(1.25);
  place->EditShellThickness->ChangeValue();
  EXPECT_FLOAT_EQ(shell.GetGlobalThickness(), 1.25f);
  EXPECT_NEAR(offset->GetValue(), 1.27, 1e-9);
  // Enter accepts the form and moves the skin on to step 7.
  place->EditShellThickness->show();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(place->EditShellThickness, &enter);
  EXPECT_FALSE(place->isVisible());
  EXPECT_EQ(doc.GetActiveFeatureForm(), nullptr);
  EXPECT_EQ(skin->StepsGoneTo, std::vector<uint8_t>{7});
}

TEST_F(TransformFormInTheShell, TheRightButtonSwitchesTheColourAndTheSkinsToolbar) {
  place->Rebuild();
  EXPECT_EQ(place->GetOutputModel()->Color, 0x008000u);
  const int32_t presses = skin->ViewPresses;
  place->MouseDown(mbRight, TShiftState{}, 10, 10);
  EXPECT_TRUE(place->GetRightMouseBtnDown());
  EXPECT_EQ(place->GetOutputModel()->Color, 0xD6A96Bu);
  EXPECT_EQ(skin->ViewPresses, presses + 1);
  EXPECT_TRUE(skin->PartPresses.empty());
  place->MouseDown(mbRight, TShiftState{}, 10, 10);
  EXPECT_EQ(place->GetOutputModel()->Color, 0x008000u);
  EXPECT_EQ(skin->ViewPresses, presses + 1);
  // Back in model mode the toolbar shows the part being placed.
  EXPECT_EQ(skin->PartPresses, std::vector{IHearingShellPlacement::TPlacementPart::ppElectronics});
  place->BtnCancel->click();
}

TEST_F(TransformFormInTheShell, APressOnAnotherPartOpensItsFormThroughTheSkin) {
  using TPart = IHearingShellPlacement::TPlacementPart;
  // The vent's sphere (radius 10 round the origin) stands in front of the
  // cube seen from the side; the faceplate form is the transducer.
  skin->Items["Transform Transducer"] = faceplateForm->GetTreeItem();
  skin->GlobalChanged = false;
  ASSERT_TRUE(place->ShellMouseDown({-20, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(place->PickedShellPart(), vent);
  EXPECT_EQ(skin->PartPresses, std::vector{TPart::ppVent});
  EXPECT_TRUE(skin->GlobalChanged);
  // The own part changes nothing of the skin.
  skin->Simplified = true;
  skin->GlobalChanged = false;
  skin->PartPresses.clear();
  ASSERT_TRUE(place->ShellMouseDown({-20, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(place->PickedShellPart(), place->GetTreeItem());
  EXPECT_TRUE(skin->PartPresses.empty());
  EXPECT_FALSE(skin->GlobalChanged);
  // The transducer (its input, a sphere of radius 3) moved above the cube,
  // and seen from above: it is nearer than the cube.
  faceplateForm->SetCurrentMatrix(TranslationMatrix4x4f(0, 10, 0));
  faceplateForm->Rebuild();
  ASSERT_TRUE(place->ShellMouseDown({0.2f, 40, 0.2f}, {0, -1, 0}));
  EXPECT_EQ(place->PickedShellPart(), faceplateForm->GetTreeItem());
  EXPECT_EQ(skin->PartPresses, std::vector{TPart::ppTransducer});
  place->BtnCancel->click();
}

// The skin of the shell tests with the tip fitting's exit as well.
class TStandInTransducerSkin : public TStandInShellSkin, public IHearingShellTransducerExit {
 public:
  bool GetTransducerExit(TTipFittingExitInput& exit) const override {
    if (!HasExit) return false;
    exit = Exit;
    return true;
  }
  TTipFittingExitInput Exit;
  bool HasExit = true;
};

// The transducer (a cube of side 2) placed at a tip fitting (a cube of side
// 4 at y = 20) whose exit was picked from above: the exit is at the top,
// y = 22, the tube runs down and the fitting's own tube ends at y = 21. A
// small ball (radius 0.6) stands against the side of a transducer at the
// end of a straight tube. The user's settings store is a
// fresh folder.
class TransducerInTheShell : public TransformForm {
 protected:
  void SetUp() override {
    TransformForm::SetUp();
    if (const char* kept = std::getenv("XDG_CONFIG_HOME")) savedConfig = kept;
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    GlobalMordanaProperty().Edition = 1;
    GlobalMordanaProperty().UserLevel = 0;
    TSysModel cube, ball;
    offsetfix::MakeGridCube(cube, 3, 1.0f);
    cube.RecalcNormals(nullptr, true, true);
    offsetfix::MakeGridCube(fitting, 2, 2.0f, [](const TVector3f& p) { return VectorAdd3f(p, {0, 20, 0}); });
    fitting.RecalcNormals(nullptr, true, true);
    offsetfix::MakeSphere10(ball, 3);
    TMatrix4x4f shrink = IdentityMatrix4x4f;
    shrink[0][0] = shrink[1][1] = shrink[2][2] = 0.06f;
    shrink[1][3] = 15.4f;
    shrink[2][3] = 1.2f;
    ball.TransformBy(shrink, true);
    ball.RecalcNormals(nullptr, true, true);
    obstacle = Open(ball, "obstacle.stl");
    place = Insert(Open(cube, "transducer.stl"));
    auto owned = std::make_unique<TStandInTransducerSkin>();
    skin = owned.get();
    doc.SetSkin(std::move(owned));
    skin->Items["Transform Transducer"] = place->GetTreeItem();
    skin->Simplified = true;
    skin->Exit.Model = &fitting;
    skin->Exit.ExitPoint = {0, 40, 0};
    skin->Exit.ExitDirection = {0, -1, 0};
    skin->Exit.FittingDirection = {0, 1, 0};
    skin->Exit.Depth = 1;
    doc.EditItem(place->GetTreeItem());
    ASSERT_TRUE(place->isVisible());
  }
  void TearDown() override {
    if (savedConfig.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    TransformForm::TearDown();
  }
  void ShowAgain() {
    place->BtnCancel->click();
    doc.EditItem(place->GetTreeItem());
    ASSERT_TRUE(place->isVisible());
  }
  // The obstacle as the collision test's reference.
  void LinkObstacle() {
    place->TC1->setCurrentIndex(TOTransformFeatureForm::tabCollision);
    place->AddFeatureLink(obstacle);
    place->Collision().Invalidate();
    place->ChBoxEnableCollisionDetect->setChecked(true);
  }
  std::string savedConfig;
  TSysModel fitting;
  TFeatureTreeItem* obstacle = nullptr;
  TOTransformFeatureForm* place = nullptr;
  TStandInTransducerSkin* skin = nullptr;
};

TEST_F(TransducerInTheShell, ThePanelShowsAndAutoPlaceStandsTheTransducerAtTheOptimalLength) {
  EXPECT_EQ(place->ShownShellPanel(), place->PanelEKSkinTelphone);
  EXPECT_FALSE(place->TC1->isVisible());
  EXPECT_TRUE(place->BtnEKSkinTelphoneAutoPlace->isVisible());
  EXPECT_FALSE(place->TrackBar1->isVisible());
  editfix::SaveShot(*place, "transform-form-transducer-panel.png");
  const TTransducerExit& exit = place->TransducerExit();
  ASSERT_TRUE(exit.ExitAvailable);
  EXPECT_NEAR(exit.ExitPoint.Y, 22, 1e-5);
  EXPECT_NEAR(exit.TubeEnd.Y, 21, 1e-5);
  EXPECT_FLOAT_EQ(exit.TopY, 1);

  place->BtnEKSkinTelphoneAutoPlace->click();
  const TMatrix4x4f& m = place->CurrentMatrix();
  EXPECT_NEAR(m[1][3], 21 - 2 - 1, 1e-5);
  EXPECT_NEAR(m[1][1], 1, 1e-6);
  const TVector3f in = place->GetInputModel()->Vertices.First->Position();
  const TVector3f out = place->GetOutputModel()->Vertices.First->Position();
  EXPECT_NEAR(VectorDistance3f(out, PointTransform4x4f(in, m)), 0, 1e-4);

  // "Spline length:" and "Optimal tube length" follow each other.
  place->EditPhoneDist->SetValue(3.5);
  place->EditPhoneDist->ChangeValue();
  EXPECT_DOUBLE_EQ(place->EditTransducerTubeLength->GetValue(), 3.5);
  place->EditTransducerTubeLength->SetValue(1.25);
  place->EditTransducerTubeLength->ChangeValue();
  EXPECT_DOUBLE_EQ(place->EditPhoneDist->GetValue(), 1.25);

  // The full mode places along the centre line instead; the administrator
  // sees the full form.
  skin->Simplified = false;
  ShowAgain();
  EXPECT_TRUE(place->TrackBar1->isVisible());
  EXPECT_FALSE(place->BtnEKSkinTelphoneAutoPlace->isVisible());
  GlobalMordanaProperty().UserLevel = 1;
  ShowAgain();
  EXPECT_EQ(place->ShownShellPanel(), nullptr);
  EXPECT_TRUE(place->TC1->isVisible());
  place->BtnCancel->click();
}

TEST_F(TransducerInTheShell, AutoPlaceBendsTheTubeAroundACollision) {
  LinkObstacle();
  place->ChBoxFastExit->setChecked(true);
  place->ChBoxFastExitClick();
  place->PBMaxIte->SetValue(1000);
  // Straight down the tube the transducer runs into the ball.
  place->InitialPlace->click();
  EXPECT_TRUE(place->CollidedFlag);
  EXPECT_NEAR(place->CurrentMatrix()[1][3], 22 - 6.6f, 1e-4);

  place->AutoPlace->click();
  EXPECT_TRUE(messages.LastText().empty()) << messages.LastText();
  EXPECT_FALSE(place->CollidedFlag);
  EXPECT_LE(place->TubeSearch().EvaluationCount, 1000);
  EXPECT_TRUE(place->Collision().Component.CollisionSpeed) << "Fast exit restored";
  // The transducer hangs from the exit on a tube of two halves.
  const TVector3f origin{place->CurrentMatrix()[0][3], place->CurrentMatrix()[1][3], place->CurrentMatrix()[2][3]};
  EXPECT_GT(VectorDistance3f(origin, {0, 22, 0}), 4.6f);

  // Without an exit section the button reports it, nothing moves, and the
  // collision test gets its fast exit back all the same.
  const TMatrix4x4f before = place->CurrentMatrix();
  skin->Exit.Model = nullptr;
  place->AutoPlace->click();
  EXPECT_EQ(messages.LastText(), "cannot find phone exit slice");
  EXPECT_TRUE(MatrixEquals4x4f(place->CurrentMatrix(), before));
  EXPECT_TRUE(place->Collision().Component.CollisionSpeed);
  // Without a usable exit direction the buttons do nothing.
  skin->Exit.ExitDirection = {0, 0, 0};
  ShowAgain();
  messages.Clear();
  place->AutoPlace->click();
  place->InitialPlace->click();
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_TRUE(MatrixEquals4x4f(place->CurrentMatrix(), before));
  place->BtnCancel->click();
}

TEST_F(TransducerInTheShell, ThePanelBoxesKeepTheirValuesInTheUserStore) {
  place->ChBox2DViewsTelphone->click();
  EXPECT_TRUE(place->ChBox2DViewsEnabled->isChecked());
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(TOTransformFeatureForm::kShellRegistryKey));
  EXPECT_TRUE(registry.ReadBool("Enable2DViews"));
  place->ChBoxCenterElectronics->click();
  place->ChBoxLockInitialPlaneCut->click();
  registry.CloseKey();
  ASSERT_TRUE(registry.OpenKeyReadOnly(TOTransformFeatureForm::kShellRegistryKey));
  EXPECT_FALSE(registry.ReadBool("CenterElectronicsInPlane"));
  EXPECT_TRUE(registry.ReadBool("LockToInintialPlaneCut"));

  // Values written elsewhere are read at the next show; a value that is no
  // number leaves its box alone.
  registry.CloseKey();
  ASSERT_TRUE(registry.OpenKey(TOTransformFeatureForm::kShellRegistryKey, false));
  registry.WriteBool("Enable2DViews", false);
  registry.WriteBool("ShowGrid", true);
  registry.WriteBool("CenterElectronicsInPlane", true);
  registry.WriteString("LockToInintialPlaneCut", "yes");
  ShowAgain();
  EXPECT_FALSE(place->ChBox2DViewsEnabled->isChecked());
  EXPECT_FALSE(place->ChBox2DViewsTelphone->isChecked());
  // The grid box follows the plane lock once read.
  EXPECT_EQ(place->ChBoxGrid->isChecked(), place->ChBoxLockXZPlane->isChecked());
  EXPECT_TRUE(place->ChBoxCenterElectronics->isChecked());
  EXPECT_TRUE(place->ChBoxLockInitialPlaneCut->isChecked());
  place->BtnCancel->click();
}

TEST_F(TransducerInTheShell, TheFilletCheckFollowsTheTransducersTurn) {
  // A fitting that aligns to the transducer, a fillet plane across a ball
  // of radius 10 at y = 6 (its section there a circle of radius 8).
  THearingInstrumentMaterialsFile materials;
  auto aligned = std::make_unique<TTipFitting>();
  aligned->ID = "A";
  aligned->Active = true;
  aligned->AlignToTransducer = ot_Yes;
  aligned->FittingData = std::make_unique<TftNormalData>();
  materials.GetTipFittings()->Add(std::move(aligned));
  TOFilletFeature fillet;
  fillet.TipFittings = &materials;
  fillet.SetTipFitting_ID("A");
  fillet.PlanePoint = {0, 6, 0};
  fillet.PlaneNormal = {0, 2, 0};
  TSysModel ball;
  offsetfix::MakeSphere10(ball, 4);
  skin->Items["model 22"] = Open(ball, "shell.stl");
  const TBoundItem item(*skin, obstacle, "fillet Tip", &fillet);
  skin->Simplified = false;
  ShowAgain();
  EXPECT_FALSE(place->ChBoxLockXZPlane->isChecked()) << "the full mode does not lock the plane";
  struct TCase {
    double Degrees;
    bool Simplified;
    TFilletCheck Result;
  };
  for (const TCase& c : {TCase{0, false, TFilletCheck::fcAligned}, TCase{1.4, false, TFilletCheck::fcAligned},
                         TCase{10, false, TFilletCheck::fcNear}, TCase{17.6, false, TFilletCheck::fcOff},
                         TCase{10, true, TFilletCheck::fcOff}}) {
    skin->Simplified = c.Simplified;
    place->SetCurrentMatrix(EulerToMatrix4x4f(c.Degrees * std::numbers::pi / 180, 0, 0));
    place->EvaluateFilletCheck();
    EXPECT_EQ(place->FilletCheckResult(), c.Result) << c.Degrees;
  }
  EXPECT_NEAR(place->FilletCheckNormal().Y, 1, 1e-6);
  // A fitting that does not align: no check.
  fillet.SetTipFitting_ID("");
  ShowAgain();
  EXPECT_EQ(place->FilletCheckResult(), TFilletCheck::fcNone);
  place->BtnCancel->click();
}

TEST_F(TransducerInTheShell, ATypedTubeLengthLocksTheTransducerToTheFillet) {
  TOFilletFeature fillet;
  fillet.PlanePoint = {0, 10, 0};
  fillet.PlaneNormal = {0, 1, 0};
  const TBoundItem item(*skin, obstacle, "fillet Tip", &fillet);
  skin->Simplified = false;
  ShowAgain();
  // The read-out: from the fillet's centre to the port at (0, 3, 0), less
  // the fitting's depth 1 and 1.65.
  place->SetCurrentMatrix(TranslationMatrix4x4f(0, 2, 0));
  place->Rebuild();
  EXPECT_NEAR(place->EditTubeLength->GetValue(), 5 - 1 - 1.65, 1e-4);
  // Without the plane lock a typed length only disables the edit.
  place->ChBoxLockXZPlane->setChecked(false);
  place->EditTubeLength->setEnabled(true);
  place->EditTubeLength->SetValue(3);
  place->EditTubeLength->ChangeValue();
  EXPECT_FALSE(place->EditTubeLength->isEnabled());
  // With it the transducer goes onto the plane 3 inside the fillet.
  place->ChBoxLockXZPlane->setChecked(true);
  place->SetCurrentMatrix(MatrixMultiply4x4f(TranslationMatrix4x4f(1, 2, 0), EulerToMatrix4x4f(0.2, 0, 0)));
  place->EditTubeLength->SetValue(3);
  place->EditTubeLength->ChangeValue();
  EXPECT_NEAR(place->CurrentMatrix()[1][3], 7, 1e-5);
  EXPECT_NEAR(place->CurrentMatrix()[1][1], 1, 1e-5);
  EXPECT_TRUE(place->EditTubeLength->isEnabled());
  // A fillet without its plane (nor three points) leaves the pose alone.
  fillet.PlaneNormal = {0, 0, 0};
  const TMatrix4x4f before = MatrixMultiply4x4f(TranslationMatrix4x4f(1, 2, 0), EulerToMatrix4x4f(0.2, 0, 0));
  place->SetCurrentMatrix(before);
  place->EditTubeLength->ChangeValue();
  EXPECT_TRUE(MatrixEquals4x4f(place->CurrentMatrix(), before));
  place->BtnCancel->click();
}

// A traced channel running straight along x from the origin, 25 long.
class TStandInChannel : public TObject, public IHearingShellChannel {
 public:
  bool IsTraced() const override { return Traced; }
  void GetChannelPoint(float percent, TVector3f& point, TVector3f& direction) const override {
    point = {percent / 4, 0, 0};
    direction = {1, 0, 0};
  }
  bool Traced = true;
};

TEST_F(TransducerInTheShell, AlongTheCenterLineFromItsStartToItsEnd) {
  TStandInChannel channel;
  const TBoundItem item(*skin, obstacle, "Extract Channel", &channel);
  skin->Simplified = false;
  ShowAgain();
  ASSERT_TRUE(place->TrackBar1->isEnabled());
  // The cube reaches 1 below its origin: it stands 1 back along the line.
  place->TrackBar1->setValue(25);
  EXPECT_NEAR(place->CurrentMatrix()[0][3], 25 - 1, 1e-5);
  EXPECT_NEAR(place->CurrentMatrix()[0][1], 1, 1e-6) << "y along the line";
  place->TrackBar1->setValue(0);
  EXPECT_NEAR(place->CurrentMatrix()[0][3], -1, 1e-5);
  // An untraced channel places nothing.
  channel.Traced = false;
  const TMatrix4x4f before = place->CurrentMatrix();
  place->TrackBar1->setValue(10);
  EXPECT_TRUE(MatrixEquals4x4f(place->CurrentMatrix(), before));
  place->BtnCancel->click();
}

}  // namespace
