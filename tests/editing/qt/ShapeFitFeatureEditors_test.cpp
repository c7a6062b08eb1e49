// The editors of the spline-fit, ear-mould offset and modify-silhouette
// features bound to their features: the template's spline names and the one
// Apply takes, the ear-mould's offsets, links and balls, and the silhouette
// editor's radius track bar both ways. Each editor is pictured.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <cmath>
#include <string>

#include "EditingFormFixtures.h"
#include "EditorFoldCheck.h"
#include "editing/OEarMouldOffsetFeatureUnit.h"
#include "editing/OModifySilhouetteFeatureUnit.h"
#include "editing/OSplineFitFeatureUnit.h"
#include "editing/qt/OEarMouldOffsetFeatureBaseFormUnit.h"
#include "editing/qt/OModifySilhouetteFeatureBaseFormUnit.h"
#include "editing/qt/OSplineFitFeatureBaseFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/LinkCandidate.h"
#include "features/PModelFeatureUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/QtTestApp.h"
#include "tools/LoftFixtures.h"
#include "tools/OFilletFeatureUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// A document with one model node holding two named splines.
struct TShapeFitFeatureEditorsEditorScene {
  TAssyForm Doc;
  TPModelFeature* Node = nullptr;
  TSysModel Input, Output;

  TShapeFitFeatureEditorsEditorScene() {
    QtTestApp();
    Doc.InitFeatureTree();
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Template 1");
    Node = new TPModelFeature(&Doc);
    item->SetData(Node);
    Node->SetTreeItem(item);
    Node->SetState(rsBuilt);
    TSysModel& model = *Node->GetModel();
    if (!model.Splines) model.Splines = std::make_unique<TSysSplineList>();
    for (const char* name : {"Upper", "Lower"}) {
      auto* s = new TSysSpline();
      s->Name = name;
      s->AddPoint({0, 0, name[0] == 'U' ? 5.0f : -5.0f});
      s->AddPoint({1, 0, 0});
      model.Splines->Add(s);
    }
    holefix::MakeRoundSphere(Input, 3, 10.0f);
    Output.Assign(Input);
  }
};

}  // namespace

TEST(ShapeFitFeatureEditors, SplineFitListsTheTemplatesSplinesAndApplyTakesTheSelectedOne) {
  TShapeFitFeatureEditorsEditorScene s;
  TOSplineFitFeature f(&s.Doc);
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  TOSplineFitFeatureBaseForm form(&s.Doc);
  form.SetFeature(&f);
  form.Show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("OSplineFitFeatureBaseForm"));
  // Nothing is selected in the tree: Add links nothing, the lists stay empty.
  form.BtnAddLinkTemplate->click();
  EXPECT_EQ(f.GetTemplate(), nullptr);
  EXPECT_EQ(form.ListReferenceSpline->count(), 0);
  // Dropping the node's tree item on the feature links it; the next
  // mouse-up in the view shows it.
  f.AddFeatureLink(s.Node->GetTreeItem());
  ASSERT_EQ(f.GetTemplate(), s.Node);
  form.UserMouseUp(mbLeft, TShiftState(), 0, 0);
  ASSERT_EQ(form.ListBoxFeatureLinkTemplate->count(), 1);
  EXPECT_EQ(form.ListBoxFeatureLinkTemplate->item(0)->text(), QStringLiteral("Template 1"));
  ASSERT_EQ(form.ListReferenceSpline->count(), 2);
  EXPECT_EQ(form.ListReferenceSpline->item(1)->text(), QStringLiteral("Lower"));
  form.ListReferenceSpline->item(1)->setSelected(true);
  editfix::SaveShot(form, "spline-fit-editor.png");
  form.BtnApplyClick();
  ASSERT_NE(f.GetReferenceSpline(), nullptr);
  EXPECT_EQ(f.GetReferenceSpline()->FirstPoint->Z, -5) << "a copy of the selected spline";
  EXPECT_TRUE(f.GetRebuildSucceeded());
  form.Hide();
}

// "Add" links the model node selected in the tree, and nothing while the
// selected item is no model node.
TEST(ShapeFitFeatureEditors, AddLinksTheModelNodeSelectedInTheTree) {
  TShapeFitFeatureEditorsEditorScene s;
  TFeatureTreeItem* other = s.Doc.FeatureTree.Add(nullptr, "Template 2");
  auto* second = new TPModelFeature(&s.Doc);
  other->SetData(second);
  second->SetTreeItem(other);
  for (TFeatureTreeItem* item : {s.Node->GetTreeItem(), other})
    item->SetImageIndex(static_cast<int32_t>(afPModelFeature));
  TOSplineFitFeature f(&s.Doc);
  TOSplineFitFeatureBaseForm form(&s.Doc);
  form.SetFeature(&f);
  s.Doc.GetRootItem()->SetSelected(true);
  form.BtnAddLinkTemplate->click();
  EXPECT_EQ(f.GetTemplate(), nullptr) << "the root is no model node";
  s.Doc.FeatureTree.DeselectAll();
  other->SetSelected(true);
  form.BtnAddLinkTemplate->click();
  EXPECT_EQ(f.GetTemplate(), second);
  EXPECT_EQ(GetLinkCandidate(&s.Doc), second);
}

TEST(ShapeFitFeatureEditors, EarMouldOffsetsLinksAndBalls) {
  TShapeFitFeatureEditorsEditorScene s;
  loftfix::MakeGappedCylinder(s.Input, 24, 24);
  s.Input.RecalcNormals(nullptr, true, true);
  s.Output.Assign(s.Input);
  TOEarMouldOffsetFeature f(&s.Doc);
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  f.SetSurfaceOffset(0.7f);
  TOFilletFeature fillet(&s.Doc);
  TOEarMouldOffsetFeatureBaseForm form(&s.Doc);
  form.SetFeature(&f);
  f.PrepareWorkModel();
  form.Show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("EarMould offset"));
  ASSERT_EQ(form.PageControl1->count(), 2);
  EXPECT_EQ(form.PageControl1->tabText(0), QStringLiteral("Settings"));
  EXPECT_EQ(form.PageControl1->tabText(1), QStringLiteral("Links"));
  EXPECT_FLOAT_EQ(static_cast<float>(form.SpinEditSurfaceOffset->GetValue()), 0.7f);
  EXPECT_EQ(form.TBTransparency->value(), 5);
  EXPECT_NEAR(form.BallRadius(), 0.21, 0.01) << "a hundredth of the capsule's 21 mm height";

  // The edits set the feature at once; the track bar the models' transparency.
  form.SpinEditPlaneOffset->SetValue(0.35);
  form.SpinEditPlaneOffset->OnChangeValue(nullptr);
  EXPECT_FLOAT_EQ(f.GetPlaneOffset(), 0.35f);
  form.TBTransparency->setValue(3);
  EXPECT_EQ(s.Input.TransparencyLevel, 30);
  EXPECT_EQ(s.Output.TransparencyLevel, 30);
  form.CheckBoxDebug->click();
  EXPECT_TRUE(f.Debug);

  // Links: Add has no candidate; a dropped fillet shows, Clear lets it go.
  form.BtnAddLink->click();
  EXPECT_EQ(form.ListBoxFeatureLinks->count(), 0);
  f.LinkFeature(&fillet);
  form.FeatureFormShown();
  EXPECT_EQ(form.ListBoxFeatureLinks->count(), 1);
  EXPECT_EQ(f.GetLink(), &fillet);
  form.BtnClearLinks->click();
  EXPECT_EQ(f.GetLink(), nullptr);
  // Add takes the fillet selected in the tree, and nothing of another kind.
  TFeatureTreeItem* filletItem = s.Doc.FeatureTree.Add(nullptr, "Fillet 1");
  filletItem->SetData(&fillet);
  fillet.SetTreeItem(filletItem);
  filletItem->SetImageIndex(static_cast<int32_t>(afOFillet));
  s.Node->GetTreeItem()->SetSelected(true);
  form.BtnAddLink->click();
  EXPECT_EQ(f.GetLink(), nullptr) << "a model node is no fillet";
  s.Doc.FeatureTree.DeselectAll();
  filletItem->SetSelected(true);
  form.BtnAddLink->click();
  EXPECT_EQ(f.GetLink(), &fillet);
  EXPECT_EQ(form.ListBoxFeatureLinks->count(), 1);
  form.BtnClearLinks->click();
  fillet.SetTreeItem(nullptr);
  filletItem->SetData(nullptr);

  // Balls placed along rays (the view's picks); a fourth press grabs the
  // nearest ball instead of adding one.
  for (int i = 0; i < 3; ++i) {
    const double a = 0.1 + 2.0944 * i;
    const TVector3f from{static_cast<float>(20 * std::cos(a)), static_cast<float>(20 * std::sin(a)), -3};
    ASSERT_NE(f.AddBall(*f.WorkModel, from, VectorNormalize3f({-from.X, -from.Y, 0})), nullptr);
  }
  f.ComputePlane(false);
  EXPECT_NEAR(f.BoundaryRadius, loftfix::kRadius, 5e-3);
  form.PageControl1->setCurrentIndex(0);
  editfix::SaveShot(form, "ear-mould-editor.png");
  form.BntAutoClick();
  EXPECT_EQ(VectorLength3f(f.PlaneNormal), 0) << "Auto measures around the plane point only";
  form.BtnClear->click();
  EXPECT_EQ(f.BallCount(), 0);
  form.Hide();
}

TEST(ShapeFitFeatureEditors, SilhouetteRadiusTrackBarBothWays) {
  TShapeFitFeatureEditorsEditorScene s;
  TOModifySilhouetteFeature f(&s.Doc);
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  f.Radius = 25;
  TOModifySilhouetteFeatureBaseForm form(&s.Doc);
  form.SetFeature(&f);
  form.Show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Modify silhouette"));
  EXPECT_EQ(form.TrackBarRadius->value(), 5) << "25 between 10 and 40";
  EXPECT_EQ(form.lblRadius->text(), QStringLiteral("Radius: 25.00 mm"));
  EXPECT_FALSE(form.BtnApply->isEnabled());
  ASSERT_NE(form.Silhouettes(), nullptr) << "the outline found on show";
  EXPECT_GT(form.Silhouettes()->SplineCount, 0);
  editfix::SaveShot(form, "modify-silhouette-editor.png");
  struct TCase {
    int Position;
    float Radius;
  };
  for (const TCase c : {TCase{0, 10}, TCase{10, 40}, TCase{3, 19}}) {
    form.TrackBarRadius->setValue(c.Position);
    form.CopySettingsToFeature();
    EXPECT_FLOAT_EQ(f.Radius, c.Radius) << c.Position;
  }
  EXPECT_EQ(form.lblRadius->text(), QStringLiteral("Radius: 19.00 mm"));
  // A press with no hover starts no drag.
  form.UserMouseDown(mbLeft, TShiftState(), 10, 10);
  EXPECT_FALSE(form.Dragging());
  // Clear drops the drags and rebuilds: the input shape again.
  auto item = std::make_unique<TModifySilhouetteItem>();
  item->ViewDir = {0, 0, -1};
  item->ptMouseStart = {12, 0, 50};
  item->vMouseStart = {0, 0, -1};
  item->ptMouseEnd = {15, 0, 50};
  item->vMouseEnd = {0, 0, -1};
  f.AddItem(std::move(item));
  f.Rebuild();
  const auto moved = [&s] {
    double d = 0;
    auto in = s.Input.Vertices.begin();
    for (TSysVertex* v : s.Output.Vertices) {
      d = std::max<double>(d, VectorDistance3f(v->Position(), (*in)->Position()));
      ++in;
    }
    return d;
  };

  ASSERT_GT(moved(), 1);
  form.btnClear->click();
  EXPECT_TRUE(f.Items.empty());
  EXPECT_EQ(moved(), 0);
  editorfix::ExpectFormFollowsFold(form, *form.GroupSettings, 20);
  form.Hide();
}
