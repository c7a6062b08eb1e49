// The editors of the morph, warp, average-model and teeth-registration
// features bound to their features: settings both ways, the link list, the
// picks in the view (match points, marked corners, guide pairs and their
// limit, arch points), the file lists with their buttons and keys, and the
// figures shown after Apply.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <string>
#include <vector>
#include "support/QtInput.h"

#include "EditingFormFixtures.h"
#include "EditorFoldCheck.h"
#include "editing/OAverageModelFeatureUnit.h"
#include "editing/OMorphFeatureUnit.h"
#include "editing/OTeethRegisterFeatureUnit.h"
#include "editing/OWarpFeatureUnit.h"
#include "editing/qt/OModelFileListFeatureBaseFormsUnit.h"
#include "editing/qt/OMorphFeatureBaseFormsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// A document with one model node (the destination, a sphere of radius 10
// around (30, 0, 0)) and a flat input plate at y = 0.
struct TEditorScene {
  TAssyForm Doc;
  TPModelFeature* Node = nullptr;
  TSysModel Input, Output;

  TEditorScene() {
    QtTestApp();
    Doc.InitFeatureTree();
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Destination 1");
    Node = new TPModelFeature(&Doc);
    item->SetData(Node);
    Node->SetTreeItem(item);
    Node->SetState(rsBuilt);
    holefix::MakeRoundSphere(*Node->GetModel(), 2, 10.0f);
    Node->GetModel()->TransformBy({{{1, 0, 0, 30}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, true);
    TSysVertex* a = Input.AddVertex({-10, 0, -10});
    TSysVertex* b = Input.AddVertex({10, 0, -10});
    TSysVertex* c = Input.AddVertex({10, 0, 10});
    TSysVertex* d = Input.AddVertex({-10, 0, 10});
    Input.AddFacet(a, c, b);
    Input.AddFacet(a, d, c);
    Input.RecalcNormals(nullptr, true, true);
    Output.Assign(Input);
  }
};

const TVector3f kMorphFeatureEditorsDown{0, -1, 0};

}  // namespace

TEST(MorphFeatureEditors, MorphSettingsLinkAndPicks) {
  TEditorScene s;
  TOMorphFeature f(&s.Doc);
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  f.LinkFeature(s.Node);
  f.ErrorAngle = 150;
  f.PreRegister = false;
  TOMorphFeatureBaseForm form(&s.Doc);
  form.SetFeature(&f);
  form.Show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Morph"));
  EXPECT_EQ(form.pos(), QPoint(4, 500));
  EXPECT_EQ(form.PBNumEditErrorAngle->GetValue(), 150);
  EXPECT_FALSE(form.TntCheckBoxPreregister->isChecked());
  EXPECT_EQ(form.TntTrackBarMorph->value(), 100);
  form.FeatureFormShown();
  ASSERT_EQ(form.ListBoxFeatureLinks->count(), 1);
  EXPECT_EQ(form.ListBoxFeatureLinks->item(0)->text(), QStringLiteral("Destination 1"));
  editfix::SaveShot(form, "morph-editor.png");
  form.PBNumEditErrorAngle->SetValue(90);
  form.TntCheckBoxPreregister->setChecked(true);
  form.CopySettingsToFeature();
  EXPECT_EQ(f.ErrorAngle, 90);
  EXPECT_TRUE(f.PreRegister);

  // A ray along x at the plate's height misses the plate; one through both
  // the plate (at x = 5) and the sphere sets both points at once.
  form.PickAlong(mbLeft, {5, 20, 0}, kMorphFeatureEditorsDown);
  EXPECT_EQ(VectorDistance3f(f.InputMatchPoint, {5, 0, 0}), 0);
  EXPECT_EQ(VectorLength3f(f.DestMatchPoint), 0) << "the ray missed the sphere";
  form.PickAlong(mbLeft, {30, 20, 0}, kMorphFeatureEditorsDown);
  EXPECT_NEAR(f.DestMatchPoint.Y, 10, 0.2) << "the sphere's top";
  EXPECT_EQ(f.InputMatchPoint.X, 5) << "a set point stays";
  form.TntButtonClearClick();
  EXPECT_EQ(VectorLength3f(f.InputMatchPoint) + VectorLength3f(f.DestMatchPoint), 0);
  form.PickAlong(mbLeft, {-3, 20, 1}, kMorphFeatureEditorsDown);
  EXPECT_EQ(f.InputMatchPoint.X, -3) << "after Clear the clicks pick again";

  // After a morph a left click marks the hit facet's nearest corner.
  f.MorphDone = true;
  form.PickAlong(mbLeft, {9, 20, -9.5f}, kMorphFeatureEditorsDown);
  int marked = 0;
  for (TSysVertex* v : s.Output.Vertices)
    if (v->Flags & 1) {
      ++marked;
      EXPECT_EQ(VectorDistance3f(v->Position(), {10, 0, -10}), 0);
    }
  EXPECT_EQ(marked, 1);
  form.Button2Click();
  for (TSysVertex* v : s.Output.Vertices) EXPECT_EQ(v->Flags & 1, 0u) << "Clear Vectors";
  form.Hide();
}

TEST(MorphFeatureEditors, WarpPairsTheirLimitAndTheBlend) {
  TEditorScene s;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TOWarpFeature f(&s.Doc);
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  f.LinkFeature(s.Node);
  f.fWarpValue = 0.4f;
  auto* form = dynamic_cast<TOWarpFeatureBaseForm*>(f.ShowForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->TntTrackBarWarp->value(), 40);
  form->FeatureFormShown();
  EXPECT_EQ(form->ListBoxFeatureLinks->count(), 1);
  editfix::SaveShot(*form, "warp-editor.png");
  // Left: the source on the output, then the target on the destination.
  form->PickAlong(mbLeft, {2, 20, 3}, kMorphFeatureEditorsDown);
  EXPECT_EQ(f.iSelect, 1);
  form->PickAlong(mbLeft, {2, 20, 3}, kMorphFeatureEditorsDown);
  EXPECT_EQ(f.iSelect, 1) << "the target ray misses the sphere: nothing";
  form->PickAlong(mbLeft, {30, 20, 0}, kMorphFeatureEditorsDown);
  EXPECT_EQ(f.iGuide, 1);
  EXPECT_NEAR(f.TargetGuides[0].Y, 10, 0.2);
  // Right: within 1.0 of its source the pair goes.
  form->PickAlong(mbRight, {3.5f, 20, 3}, kMorphFeatureEditorsDown);
  EXPECT_EQ(f.iGuide, 1) << "1.5 away";
  form->PickAlong(mbRight, {2.5f, 20, 3}, kMorphFeatureEditorsDown);
  EXPECT_EQ(f.iGuide, 0);
  // The arrays are full: the pick is refused with a message.
  f.iGuide = TOWarpFeature::kMaxGuides;
  f.iSelect = 0;
  form->PickAlong(mbLeft, {2, 20, 3}, kMorphFeatureEditorsDown);
  EXPECT_EQ(f.iGuide, TOWarpFeature::kMaxGuides);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_NE(sink.LastText().find("No more than 101 guide pairs"), std::string::npos) << sink.LastText();
  form->Button2Click();
  EXPECT_EQ(f.iGuide, 0) << "Clear Vectors";
  form->TntTrackBarWarp->setValue(70);
  EXPECT_FLOAT_EQ(f.fWarpValue, 0.7f);
  form->Hide();
}

TEST(MorphFeatureEditors, AverageFileListButtonsKeysAndFigures) {
  TEditorScene s;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  std::vector<std::string> answer{"/scans/a.stl", "/scans/b;1.stl", "/scans/c.stl"};
  const TModelFilesDialog previous = SetModelFilesDialog([&answer](std::vector<std::string>& files) {
    files = answer;
    return !answer.empty();
  });
  TOAverageModelFeature f(&s.Doc);
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  f.FileList = {"Time 1.000000  ;/scans/old.stl"};
  TOAverageModelFeatureBaseForm form(&s.Doc);
  form.SetFeature(&f);
  form.Show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("AverageModel"));
  ASSERT_EQ(form.TntListBox1->count(), 1);
  EXPECT_EQ(form.TntLabel3->text(), QStringLiteral("List count: 1"));
  form.TntButtonAddClick();
  EXPECT_EQ(form.TntListBox1->count(), 4);
  EXPECT_EQ(form.TntLabel3->text(), QStringLiteral("List count: 4"));
  EXPECT_EQ(f.FileList.size(), 1u) << "the list reaches the feature with Apply or OK";
  editfix::SaveShot(form, "average-model-editor.png");
  // Delete takes the selected lines; the keys do as the buttons.
  form.TntListBox1->item(0)->setSelected(true);
  form.TntListBox1->item(2)->setSelected(true);
  PressKey(&form, Qt::Key_Delete);
  ASSERT_EQ(form.TntListBox1->count(), 2);
  EXPECT_EQ(form.TntListBox1->item(0)->text(), QStringLiteral("/scans/a.stl"));
  EXPECT_EQ(form.TntListBox1->item(1)->text(), QStringLiteral("/scans/c.stl"));
  answer = {"/scans/d.stl"};
  PressKey(&form, Qt::Key_Insert);
  EXPECT_EQ(form.TntListBox1->count(), 3);
  answer.clear();  // a cancelled dialog adds nothing
  form.TntButtonAddClick();
  EXPECT_EQ(form.TntListBox1->count(), 3);
  // Apply: none of the files exists, so every one counts as an error.
  form.BtnApplyClick();
  EXPECT_EQ(f.FileList.size(), 3u);
  EXPECT_EQ(f.FileList[0], "Error! ;/scans/a.stl");
  EXPECT_EQ(form.TntLabel4->text(), QStringLiteral("Morph Errors: 3"));
  EXPECT_TRUE(form.TntLabel2->text().startsWith(QStringLiteral("Rebuild time:   ")));
  form.TntButtonClearClick();
  EXPECT_EQ(form.TntListBox1->count(), 0);
  EXPECT_EQ(form.TntLabel3->text(), QStringLiteral("List count: 0"));
  form.Hide();
  SetModelFilesDialog(previous);
}

TEST(MorphFeatureEditors, TeethPointsFollowTheirLines) {
  TEditorScene s;
  std::vector<std::string> answer{"/scans/11.stl", "/scans/12.stl", "/scans/13.stl"};
  const TModelFilesDialog previous = SetModelFilesDialog([&answer](std::vector<std::string>& files) {
    files = answer;
    return true;
  });
  TOTeethRegisterFeature f(&s.Doc);
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  auto* form = dynamic_cast<TOTeethRegisterFeatureBaseForm*>(f.ShowForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Teeth Registration"));
  form->TntButtonAddClick();
  ASSERT_EQ(f.PointList.size(), 3u) << "one point per file";
  // A click places the point of the first selected line.
  form->TntListBox1->item(1)->setSelected(true);
  form->TntListBox1->item(2)->setSelected(true);
  EXPECT_TRUE(form->PickAlong({4, 20, -2}, kMorphFeatureEditorsDown));
  EXPECT_EQ(VectorDistance3f(f.PointList[1], {4, 0, -2}), 0);
  EXPECT_EQ(VectorLength3f(f.PointList[2]), 0);
  EXPECT_FALSE(form->PickAlong({40, 20, 0}, kMorphFeatureEditorsDown)) << "off the output";
  editfix::SaveShot(*form, "teeth-registration-editor.png");
  editorfix::ExpectFormFollowsFold(*form, *form->voGroupSettings, 30);
  // Deleting line 0 keeps the placed point with its file.
  form->TntListBox1->clearSelection();
  form->TntListBox1->item(0)->setSelected(true);
  form->TntButtonDeleteClick();
  ASSERT_EQ(f.PointList.size(), 2u);
  EXPECT_EQ(VectorDistance3f(f.PointList[0], {4, 0, -2}), 0);
  EXPECT_EQ(form->TntListBox1->item(0)->text(), QStringLiteral("/scans/12.stl"));
  form->CopySettingsToFeature();
  EXPECT_EQ(f.FileList, (std::vector<std::string>{"/scans/12.stl", "/scans/13.stl"}));
  form->TntButtonClearClick();
  EXPECT_TRUE(f.PointList.empty());
  // Apply with no file: nothing was measured, and the label says so.
  form->BtnApplyClick();
  EXPECT_EQ(form->TntLabel1->text(), QStringLiteral("Abs Mean Error: not measured"));
  EXPECT_TRUE(form->TntLabel2->text().startsWith(QStringLiteral("Rebuild time:   ")));
  form->Hide();
  SetModelFilesDialog(previous);
}
