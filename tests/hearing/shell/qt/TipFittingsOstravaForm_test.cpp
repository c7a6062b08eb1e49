// The hearing-shell transducer-exit editor with the skin stand-in, on a
// plate (20 x 20 x 4, top at y = 4) opened as a file, the tip fitting
// behind it, and the skin's wax-trap file, transformation and model node:
// which wax guards the name list offers and which it selects, what choosing
// one (or none) sets, the wax trap placed at the fitting's frame turned
// about its axis (numbers from numpy), and the shell copy the editor shows.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <memory>
#include <string>
#include <vector>

#include "editing/OTransformationFeatureUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "hearing/HearingShellSkinStandIn.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/shell/OShapeBoolFixtures.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/shell/qt/OTipFittingsOstravaFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TestPaths.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/hearing/qt/SelectMaterialsFixtures.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// The skin with the material host it also is.
class TipFittingsOstravaForm : public editfix::TDocumentFormTest {
 protected:
  // Features are registered before the base SetUp; then the plate and wax files are written,
  // opened and given their features, and last the skin is told which tree node plays which part.
  // An ASSERT that fails here leaves the later pointers null, so TearDown checks tip before using
  // it.
  void SetUp() override {
    RegisterTipFittingsFeature();
    RegisterTransformationFeatures();
    TDocumentFormTest::SetUp();
    TSysModel plate;
    oshapeboolfix::AddGridBox(plate, {-10, 0, -10}, {10, 4, 10}, 1.0f);
    plate.SaveToSTLFile(dir.File("plate.stl"), nullptr);
    component_test::WriteBox(dir.File("wax.stl"), {-1, -1, -1}, {1, 1, 1});
    TFeatureTreeItem* plateNode = OpenFile(dir.File("plate.stl"));
    tip = Insert<TOTipFittingsFeature>(afOTipFittings, plateNode);
    waxFile = dynamic_cast<TSFileFeatureForm*>(doc.AddFileFeatureForm(dir.File("wax.stl")));
    lockFile = dynamic_cast<TSFileFeatureForm*>(doc.AddFileFeatureForm(dir.File("wax.stl")));
    ASSERT_TRUE(tip && waxFile && lockFile);
    lockFile->SetFileName("");
    TFeatureTreeItem* waxNode = waxFile->GetTreeItem()->GetFirstChild();
    transform = Insert<TOTransformationFeature>(afOTransformation, waxNode);
    ASSERT_NE(transform, nullptr);
    // The node after the transformation in document order holds its result; the same index + 1
    // step finds the tip's shell node in the last test.
    const int32_t at = doc.GetFeatureIndex(transform);
    waxTrap = dynamic_cast<TPModelFeature*>(doc.GetItemByIndex(at + 1)->GetData());
    ASSERT_NE(waxTrap, nullptr);

    auto standIn = std::make_unique<selectfix::TSkinWithMaterialHost>();
    // The raw pointer is taken before the move further down: the document then owns the skin, and
    // the tests go on reaching it through this one.
    skin = standIn.get();
    THearingShellSkinStandIn& items = *skin;
    items.Items[TOTipFittingsOstravaForm::kTransducerExitNode] = tip->GetTreeItem();
    items.Items[TOTipFittingsOstravaForm::kFileWaxTrapNode] = waxFile->GetTreeItem();
    items.Items[TOTipFittingsOstravaForm::kFileLockNode] = lockFile->GetTreeItem();
    items.Items[TOTipFittingsOstravaForm::kWaxTrapTransformationNode] = transform->GetTreeItem();
    items.Items[TOTipFittingsOstravaForm::kWaxTrapModelNode] = waxTrap->GetTreeItem();
    items.StepList = &steps;
    items.MaterialsFile = &materials;
    items.OrderEar = &ear;
    skin->Selection = &selection;
    doc.SetSkin(std::move(standIn));

    // The order's model M1 and wax ID W3 decide the list: W1 is active and unrestricted, W2
    // inactive, W4 kept for M2, W5 for M1, and W3 is entered twice, first inactive, then active.
    // Four names are left, and both W3 entries fit the order, which makes the choice between them
    // testable.
    ear.HAidTypeID = "M1";
    ear.WaxID = "W3";
    const auto add = [&](const char* id, const char* name, bool active) {
      TWaxGuard* w = selectfix::AddCatalogueItem(*materials.GetWaxGuards(), id, name, active);
      return w;
    };
    add("W1", "Open", true);
    add("W2", "Retired", false);
    add("W3", "Old own", false);
    TWaxGuard* other = add("W4", "Other model", true);
    other->GetRestriction()->SetCategory(hircModel);
    other->GetRestriction()->AddID("M2");
    TWaxGuard* mine = add("W5", "Model one", true);
    mine->GetRestriction()->SetCategory(hircModel);
    mine->GetRestriction()->AddID("M1");
    guard = add("W3", "New own", true);
    guard->FileName = dir.File("wax.stl");
    guard->InnerModel = dir.File("inner.stl");
    guard->OuterModel = dir.File("outer.stl");
    guard->SetInnerDiameter(1.4f);
    guard->SetOuterDiameter(2.6f);
    guard->SetHeight(1.5f);
    guard->MaxTilt = 20;
    guard->FillTip = true;
  }
  void TearDown() override {
    // The editor is hidden before the base class tears the document down, since hiding it still
    // changes the shell node and the wax trap.
    if (tip && tip->GetForm()) tip->GetForm()->Hide();
    TDocumentFormTest::TearDown();
  }
  // The skin makes the editor by its class name.
  TOTipFittingsOstravaForm* Show() {
    std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor("TOTipFittingsOstravaForm", &doc);
    EXPECT_NE(dynamic_cast<TOTipFittingsOstravaForm*>(editor.get()), nullptr);
    tip->SetForm(editor);
    return dynamic_cast<TOTipFittingsOstravaForm*>(tip->ShowForm());
  }
  static std::vector<std::string> Names(const QComboBox* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i) names.push_back(list->itemText(i).toStdString());
    return names;
  }
  static float MaxY(const TSysModel& m) {
    float y = -1e9f;
    for (TSysVertex* v : m.Vertices) y = std::max(y, v->Y);
    return y;
  }
  // The fitting point at (1.5, 4, -2), picked from above.
  void PickPoint() {
    tip->FittingRayOrigin = {1.5f, 20, -2};
    tip->FittingRayDirection = {0, -1, 0};
  }

  selectfix::TSkinWithMaterialHost* skin = nullptr;
  // SetUp gives the skin the addresses of these objects, not copies, so a change a test makes to
  // steps or ear is what the skin reads next.
  selectfix::TSelectionCounter selection;
  TjaOstravaCustomizationStepList steps;
  THearingInstrumentMaterialsFile materials;
  THNItem_Ear ear;
  TWaxGuard* guard = nullptr;
  TOTipFittingsFeature* tip = nullptr;
  TSFileFeatureForm* waxFile = nullptr;
  TSFileFeatureForm* lockFile = nullptr;
  TOTransformationFeature* transform = nullptr;
  TPModelFeature* waxTrap = nullptr;
};

}  // namespace

// The two choices build on each other: the second, with no entry selected, starts from the sizes,
// files and wax trap the first has set, and has to take them all away again.
TEST_F(TipFittingsOstravaForm, GuardListAndWhatAChoiceSets) {
  steps.GetTransducerExitStep()->ShowAdvanced = false;
  TOTipFittingsOstravaForm* form = Show();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->BtnOK->isVisible());
  EXPECT_FALSE(form->BtnApply->isVisible());
  EXPECT_TRUE(form->GroupSettings->GetCollapsed()) << "the step shows no advanced settings";
  EXPECT_EQ(form->GroupSettings->y(), form->GroupMain->y() + form->GroupMain->height() + 5);
  const int advancedBottom = form->GroupSettings->mapTo(form, QPoint(0, form->GroupSettings->height())).y();
  // Qt's height() leaves the window frame out, so the frame's share is worked out apart and added:
  // a group bottom at 400 with a 30 pixel frame asks for a height of 465.
  const int frame = form->frameGeometry().height() - form->geometry().height();
  EXPECT_EQ(form->height(), advancedBottom + frame + 35) << "the window's outer height as the groups' + 35";
  EXPECT_EQ(form->TBEKSkinTransparency->value(), 0) << "the shell's own transparency";
  // Restricted to another model, or inactive and not the order's: left out.
  EXPECT_EQ(Names(form->ComboBoxName), (std::vector<std::string>{"Open", "Old own", "Model one", "New own"}));
  EXPECT_EQ(form->ComboBoxName->currentIndex(), 3) << "the last with the order's wax ID";
  form->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/tip-fittings-ostrava.png"));

  // The order is moved to W1 first, so that the W3 expected below can only come from the choice.
  // Index 3 is current already and Qt signals no change for it, hence the direct call to the
  // handler.
  ear.WaxID = "W1";
  form->ComboBoxName->setCurrentIndex(3);
  form->ComboBoxNameChange();
  EXPECT_FLOAT_EQ(tip->InnerDiameter, 1.4f);
  EXPECT_FLOAT_EQ(tip->OuterDiameter, 2.6f);
  EXPECT_FLOAT_EQ(tip->Depth, 1.5f);
  EXPECT_EQ(tip->InnerTransducerExit, dir.File("inner.stl"));
  EXPECT_EQ(tip->OuterTransducerExit, dir.File("outer.stl"));
  EXPECT_FLOAT_EQ(tip->MaxTilt, 20);
  EXPECT_TRUE(tip->FillTip);
  EXPECT_EQ(ear.WaxID, "W3");
  EXPECT_EQ(waxFile->GetFileName(), dir.File("wax.stl"));
  EXPECT_EQ(selection.Shown, 1);
  EXPECT_TRUE(skin->Visible.at(materialhost::kBtnViewWaxTrap));

  // No choice: the defaults, no wax ID, no wax trap.
  ASSERT_GT(transform->GetInputModel()->Facets.Count, 0);
  form->ComboBoxName->setCurrentIndex(-1);
  form->ComboBoxNameChange();
  EXPECT_FLOAT_EQ(tip->InnerDiameter, 2.2f);
  EXPECT_FLOAT_EQ(tip->OuterDiameter, 3.2f);
  EXPECT_FLOAT_EQ(tip->Depth, 2.0f);
  EXPECT_TRUE(tip->InnerTransducerExit.empty() && tip->OuterTransducerExit.empty());
  EXPECT_FLOAT_EQ(tip->MaxTilt, 0);
  EXPECT_FALSE(tip->FillTip);
  EXPECT_TRUE(ear.WaxID.empty());
  EXPECT_TRUE(waxFile->GetFileName().empty());
  // Input and output are both checked, since clearing the file name alone could leave the old wax
  // trap's facets in the transformation.
  EXPECT_EQ(transform->GetInputModel()->Facets.Count, 0);
  EXPECT_EQ(dynamic_cast<TSysModel*>(transform->GetOutputModel())->Facets.Count, 0);
  EXPECT_FALSE(skin->Visible.at(materialhost::kBtnViewWaxTrap));
  EXPECT_EQ(selection.Shown, 2);
}

TEST_F(TipFittingsOstravaForm, WaxTrapFollowsTheFittingFrame) {
  steps.GetTransducerExitStep()->ShowAdvanced = true;
  PickPoint();
  tip->MaxTilt = 20;
  // (0.2, 1, 0.1) has length 1.0247, so d = (0.19518, 0.9759, 0.09759), about 12.6 degrees off the
  // y axis and within MaxTilt 20, so it is not held back. With offset 0.5 the hit (1.5, 4, -2)
  // moves to (1.59759, 4.48795, -1.951205).
  tip->SetFittingDirection({0.2f, 1, 0.1f});
  tip->OffsetHeight = 0.5f;
  tip->SetRotation(30);
  TOTipFittingsOstravaForm* form = Show();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->GroupSettings->GetCollapsed());
  ASSERT_TRUE(form->HasPoint());
  // numpy: F (columns X, Y = -d, Z, origin hit + 0.5 d) times Ry(30).
  const float expected[3][4] = {{0.8493695f, -0.19518f, 0.4903837f, 1.59759f},
                                {-0.2179438f, -0.9759001f, -0.0109329f, 4.48795f},
                                {0.4806994f, -0.09759f, -0.8714381f, -1.951205f}};
  // m[r][c] is row then column, with the origin in column 3. The turn about the fitting's own Y
  // changes columns 0 and 2 only; column 1 stays -d.
  const TMatrix4x4f m = transform->GetMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], expected[r][c], 2e-5) << r << c;
  TSysModel* trap = waxTrap->GetModel();
  ASSERT_GT(trap->Facets.Count, 0);
  EXPECT_EQ(trap->TransparencyLevel, 40);
  // The placed box is centred on the fitting's origin.
  float sx = 0, sy = 0, sz = 0;
  // The box in wax.stl runs from -1 to 1 on each axis, so its vertices average to zero and, once
  // placed, to the matrix's translation, whatever the turn.
  for (TSysVertex* v : trap->Vertices) sx += v->X, sy += v->Y, sz += v->Z;
  const float n = float(trap->Vertices.Count);
  EXPECT_NEAR(sx / n, 1.59759f, 1e-4);
  EXPECT_NEAR(sy / n, 4.48795f, 1e-4);
  EXPECT_NEAR(sz / n, -1.951205f, 1e-4);

  // A drag of the offset handle moves the wax trap at once.
  const TVector3f g = form->OffsetHandle();
  form->PressRay({g.X - 20, g.Y, g.Z}, {1, 0, 0}, {1, 0, 0});
  ASSERT_EQ(form->Dragged(), TOTipFittingsFeatureBaseForm::thOffset);
  const TVector3f a = form->Axis();
  // The ray shifted by one axis length passes through G + a, which asks for offset 0.5 + 1 = 1.5,
  // the upper end of the handle's range. There is no Release before the checks: the transformation
  // has to follow during the drag.
  form->MoveRay({g.X - 20 + a.X, g.Y + a.Y, g.Z + a.Z}, {1, 0, 0});
  TMatrix4x4f frame{};
  ASSERT_TRUE(tip->GetFittingFrame(frame));
  const TMatrix4x4f moved = transform->GetMatrix();
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(moved[r][3], frame[r][3], 1e-4) << "the origin follows the drag";

  form->BtnClearClick();
  EXPECT_EQ(trap->Facets.Count, 0) << "no fitting point, no wax trap";
  form->hide();
  EXPECT_EQ(trap->TransparencyLevel, 0);
}

TEST_F(TipFittingsOstravaForm, ShellCopyCutAtTheLockPlane) {
  PickPoint();
  // Element [1][3] is the plane's height in y. At 2 it halves the plate, which reaches from 0 to
  // 4, and takes the fitting on its top away as well.
  skin->TopPlaneMatrix[1][3] = 2;
  TOTipFittingsOstravaForm* form = Show();
  ASSERT_NE(form, nullptr);
  const TSysModel* preview = form->PreviewModel();
  ASSERT_NE(preview, nullptr);
  ASSERT_GT(preview->Facets.Count, 0);
  EXPECT_NEAR(MaxY(*preview), 2, 1e-4) << "cut at the lock plane";
  TFeatureModelList* list = form->GetModelList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 1);
  const int32_t own = doc.GetFeatureIndex(tip);
  auto* shellNode = dynamic_cast<TPModelFeature*>(doc.GetItemByIndex(own + 1)->GetData());
  ASSERT_NE(shellNode, nullptr);
  EXPECT_FALSE(shellNode->GetVisible()) << "the copy stands in for it";
  // One slider step is 10 levels of transparency, so 3 gives 30, on the hidden shell and on the
  // copy alike.
  form->TBEKSkinTransparency->setValue(3);
  EXPECT_EQ(dynamic_cast<TSysModel*>(tip->GetOutputModel())->TransparencyLevel, 30);
  EXPECT_EQ(preview->TransparencyLevel, 30);

  // With a lock model loaded the copy stays whole.
  lockFile->SetFileName(dir.File("wax.stl"));
  // The file name was set on the node, not through the form, so the preview is rebuilt by hand,
  // and the model is asked for anew instead of going by the earlier pointer.
  form->RebuildPreview();
  EXPECT_GT(MaxY(*form->PreviewModel()), 4.5f) << "the fitting stands out of the plate";
  form->hide();
  EXPECT_TRUE(shellNode->GetVisible());
}
