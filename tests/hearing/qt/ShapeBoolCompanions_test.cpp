// The shape boolean's advanced transducer-exit dialog (every way of closing
// it writes its values back and enables the form) and the electronics
// placement's advanced dialog opened modally by the transform form (an
// unchanged thickness changes nothing; a changed one goes to the shell
// feature, never below its minimum, and 0.02 more to the inner surface's
// wall, and the stand-in skin is sent to step 7); and the "Finalize" step's
// ID tag handed to the skin's ID-tag form (outside the shell) or text-logo
// form (inside, with a pick along the inside ray).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "editing/qt/OShellFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/HearingShellSkinStandIn.h"
#include "hearing/shell/qt/AdvancedInitialPlacementFormUnit.h"
#include "hearing/shell/qt/AdvancedTransducerExitFormUnit.h"
#include "hearing/shell/qt/OIDTagFeatureFormUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "hearing/shell/qt/OTextLogoFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/qt/RadioGroupQt.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/hearing/shell/OShapeBoolFixtures.h"
#include "tools/OShellFeatureUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

class ShapeBoolCompanions : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterShapeBoolForm();
    RegisterTransformForm();
    RegisterShellForm();
    RegisterShellFeature();
    RegisterAdvancedInitialPlacement();
    RegisterIDTagForm();
    RegisterTextLogoForm();
    TDocumentFormTest::SetUp();
    oshapeboolfix::HollowBox()->SaveToSTLFile(dir.File("shell.stl"), nullptr);
    model = OpenFile(dir.File("shell.stl"));
    GlobalMordanaProperty().Edition = 0;
    GlobalMordanaProperty().UserLevel = 1;
  }
  TFeatureTreeItem* model = nullptr;
};

}  // namespace

TEST_F(ShapeBoolCompanions, AdvancedExitDialogWritesBackHoweverItCloses) {
  auto* form = Insert<TOShapeBoolFeatureForm>(afOShapeBool, model);
  ASSERT_NE(form, nullptr);
  form->show();
  const std::function<void(TAdvancedTransducerExitForm&)> closers[] = {
      [](TAdvancedTransducerExitForm& d) { d.BtnOK->click(); },
      [](TAdvancedTransducerExitForm& d) { d.close(); },
      [](TAdvancedTransducerExitForm& d) { d.hide(); },
  };
  double value = 1.5;
  int round = 0;
  for (const auto& close : closers) {
    SCOPED_TRACE(round++);
    form->EditExitTrapDepth->SetValue(0.35);
    form->BtnAdvancedClick();
    TAdvancedTransducerExitForm* dialog = form->AdvancedDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_FALSE(form->isEnabled());
    EXPECT_DOUBLE_EQ(dialog->EditExitTrapDepth->GetValue(), 0.35) << "taken from the form";
    EXPECT_FALSE(dialog->EditExitTrapDiameter->isVisibleTo(dialog));
    dialog->EditExitInnerDiameter->SetValue(value);
    dialog->EditExitOuterDiameter->SetValue(value + 1);
    dialog->EditExitHeight->SetValue(value + 2);
    dialog->EditExitFilletRadius->SetValue(value / 10);
    dialog->EditExitTrapDepth->SetValue(0.45);
    close(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_DOUBLE_EQ(form->EditExitInnerDiameter->GetValue(), value);
    EXPECT_DOUBLE_EQ(form->EditExitOuterDiameter->GetValue(), value + 1);
    EXPECT_DOUBLE_EQ(form->EditExitHeight->GetValue(), value + 2);
    EXPECT_NEAR(form->EditExitFilletRadius->GetValue(), value / 10, 1e-9);
    EXPECT_DOUBLE_EQ(form->EditExitTrapDepth->GetValue(), 0.45);
    EXPECT_EQ(form->AdvancedDialog(), dialog) << "made once";
    value += 0.25;
  }
  form->BtnAdvancedClick();
  editfix::SaveShot(*form->AdvancedDialog(), "shape-bool-advanced-exit.png");
  form->AdvancedDialog()->hide();
  editfix::SaveShot(*form, "shape-bool-form.png");
  form->hide();
}

TEST_F(ShapeBoolCompanions, AdvancedPlacementSetsAChangedThicknessAndGoesToStepSeven) {
  auto* shell =
      dynamic_cast<TOShellFeature*>(doc.InsertFeature(afOShellFeature, model, "Shell Feature", false, false, true));
  ASSERT_NE(shell, nullptr);
  shell->SetMinimumThickness(0.4f);
  shell->SetGlobalThickness(0.8f);
  auto* inner = dynamic_cast<TOShellFeatureForm*>(doc.InsertFeature(afOShell, model, "NONE", false, false, true));
  ASSERT_NE(inner, nullptr);
  auto* transform =
      dynamic_cast<TOTransformFeatureForm*>(doc.InsertFeature(afOTransform, model, "NONE", false, false, true));
  ASSERT_NE(transform, nullptr);
  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  THearingShellSkinStandIn* skin = standIn.get();
  skin->Items["Shell Feature"] = shell->GetTreeItem();
  skin->Items["Shell Inner Surface"] = inner->GetTreeItem();
  doc.SetSkin(std::move(standIn));
  GlobalMordanaProperty().Edition = 1;
  inner->EditWallThickness->SetValue(0.7);

  struct TCase {
    const char* Name;
    double Typed;  // < 0: left as shown
    float Thickness;
    size_t Steps;
    double Wall;
  };
  const TCase cases[] = {
      {"unchanged", -1, 0.8f, 0, 0.7}, {"changed", 1.1, 1.1f, 1, 1.12}, {"below the minimum", 0.2, 0.4f, 2, 0.22}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    transform->show();
    bool sawValue = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = AdvancedInitialPlacementDialogOf(*transform);
      ASSERT_NE(dialog, nullptr);
      sawValue = std::fabs(dialog->EditShellThickness->GetValue() - shell->GetGlobalThickness()) < 1e-6;
      EXPECT_FALSE(transform->isEnabled());
      if (c.Typed < 0) editfix::SaveShot(*dialog, "advanced-initial-placement.png");
      if (c.Typed >= 0) dialog->EditShellThickness->SetValue(c.Typed);
      dialog->BtnOK->click();
    });
    transform->BtnAdvancedClick();
    EXPECT_TRUE(sawValue) << "the dialog shows the shell feature's thickness";
    EXPECT_TRUE(transform->isEnabled());
    EXPECT_FLOAT_EQ(shell->GetGlobalThickness(), c.Thickness);
    EXPECT_EQ(skin->StepsGoneTo.size(), c.Steps);
    if (!skin->StepsGoneTo.empty()) {
      EXPECT_EQ(skin->StepsGoneTo.back(), 7);
    }
    EXPECT_NEAR(inner->EditWallThickness->GetValue(), c.Wall, 1e-6);
    EXPECT_EQ(transform->isVisible(), c.Steps == 0) << "hidden after a change";
    transform->hide();
  }
}

TEST_F(ShapeBoolCompanions, FinalizeHandsTheIDTagToTheIDTagOrTheTextLogoForm) {
  auto* tag = Insert<TOIDTagFeatureForm>(afOIDTag, model);
  auto* logo = Insert<TOTextLogoFeatureForm>(afOTextLogo, model);
  auto* base = Insert<TOTransformFeatureForm>(afOTransform, model);
  auto* form = Insert<TOShapeBoolFeatureForm>(afOShapeBool, model);
  ASSERT_TRUE(tag && logo && base && form);
  form->ComboBoxType->setCurrentIndex(4);
  form->AddFeatureLink(base->GetTreeItem());
  ASSERT_NE(form->StickerBaseItem(), nullptr);
  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  standIn->Items[TOShapeBoolFeatureForm::kFinalizeNode] = form->GetTreeItem();
  standIn->Items[TOShapeBoolFeatureForm::kIDTagNode] = tag->GetTreeItem();
  standIn->Items[TOShapeBoolFeatureForm::kTextLogoNode] = logo->GetTreeItem();
  doc.SetSkin(std::move(standIn));
  GlobalMordanaProperty().Edition = 1;
  form->show();
  EXPECT_TRUE(form->PanelEKSkinSticker->isVisible());
  EXPECT_EQ(form->windowTitle().toStdString(), "Finalize");
  editfix::SaveShot(*form->PanelEKSkinSticker, "shape-bool-finalize-panel.png");

  struct TCase {
    bool Inside;
    const char* Text;
  };
  for (const TCase& c : {TCase{false, "AB12"}, TCase{true, "CD34"}}) {
    SCOPED_TRACE(c.Text);
    if (c.Inside) {
      form->ChBoxInsideShell->setChecked(true);
      form->CheckBoxFront->click();
      EXPECT_EQ(form->RadioGroupPlacement->GetItemIndex(), 0);
    }
    form->EditIDTag->setText(QString::fromLatin1(c.Text));
    emit form->EditIDTag->textEdited(form->EditIDTag->text());
    EXPECT_TRUE(form->IDTagChanged());
    form->Rebuild();
    EXPECT_FALSE(form->IDTagChanged());
    EXPECT_EQ(tag->EditText->text().toStdString(), c.Inside ? "" : c.Text);
    EXPECT_EQ(logo->EditText->text().toStdString(), c.Inside ? c.Text : "");
    EXPECT_EQ(logo->Selection().Count, c.Inside ? 1 : 0);
    EXPECT_DOUBLE_EQ(logo->PBNumEditTextMaxHeight->GetValue(), 5) << "text height position 2 + 3";
    EXPECT_EQ(form->GetOutputModel()->Facets.Count,
              form->GetInputModel() ? form->GetInputModel()->Facets.Count : form->GetOutputModel()->Facets.Count)
        << "no sticker carved";
  }
  // The inside ray runs from the base's (0, -2, 0) towards the front: it
  // meets the cavity's wall at x = 6, whose normal faces -x; the text's X
  // is up x normal = (0, 0, 1).
  ASSERT_TRUE(form->HasInsideRay());
  EXPECT_NEAR(form->InsideRayOrigin().Y, -2, 1e-6f);
  EXPECT_NEAR(logo->PickPoint().X, 6, 1e-4f);
  EXPECT_NEAR(logo->A.Z, 1, 1e-5f);
  form->hide();
}

// A transform dropped on the transducer exit is the visual cut's plane (its
// origin, its Y axis): the shown form keeps the shell cut open there, closed
// at the plane, as an extra model; hiding frees it.
TEST_F(ShapeBoolCompanions, VisualCutAtTheTransformsPlane) {
  auto* plane = Insert<TOTransformFeatureForm>(afOTransform, model);
  auto* form = Insert<TOShapeBoolFeatureForm>(afOShapeBool, model);
  ASSERT_TRUE(plane && form);
  form->AddFeatureLink(plane->GetTreeItem());
  ASSERT_NE(form->VisualCutItem(), nullptr);
  EXPECT_EQ(form->PhoneExitItem(), nullptr) << "the phone-exit box is off";
  form->show();
  ASSERT_NE(form->VisualCutModel(), nullptr);
  TFeatureModelList* extra = form->GetModelList();
  ASSERT_NE(extra, nullptr);
  ASSERT_EQ(extra->Count(), 1);
  float x0, x1, y0, y1, z0, z1;
  form->VisualCutModel()->GetBounds(x0, x1, y0, y1, z0, z1);
  EXPECT_NEAR(y1, 0, 1e-4f) << "the side beyond y = 0 is cut away";
  EXPECT_NEAR(y0, -4, 1e-4f);
  IFeatureInterface* output = GetItemFeatureInterface(ModelNodeAfterItem(form->GetTreeItem()));
  ASSERT_NE(output, nullptr);
  EXPECT_FALSE(output->GetVisible()) << "the cut shows in place of the output";
  form->hide();
  EXPECT_EQ(form->VisualCutModel(), nullptr);
  EXPECT_EQ(form->GetModelList(), nullptr);
  EXPECT_TRUE(output->GetVisible());
  // "Hide vaxtrap" hides the model after the phone-exit transform.
  form->ChBoxPhoneExitModelTransform->setChecked(true);
  form->AddFeatureLink(plane->GetTreeItem());
  ASSERT_EQ(form->PhoneExitItem(), plane->GetTreeItem());
  IFeatureInterface* placed = GetItemFeatureInterface(ModelNodeAfterItem(plane->GetTreeItem()));
  ASSERT_NE(placed, nullptr);
  form->ChBoxHideVaxTrap->setChecked(true);
  EXPECT_FALSE(placed->GetVisible());
  form->ChBoxHideVaxTrap->setChecked(false);
  EXPECT_TRUE(placed->GetVisible());
}
