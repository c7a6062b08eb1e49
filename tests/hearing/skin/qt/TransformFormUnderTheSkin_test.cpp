// The transform form's hearing-shell branches under the modelling skin
// itself: the items it asks for by name come from the skin's binding of
// the document's tree, in the numbered scheme as well.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>

#include <memory>
#include <string>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "skins/SkinToolbarUnit.h"

namespace {

class TransformFormUnderTheSkin : public editfix::TBallDocumentTest {
 protected:
  void RegisterForms() override { RegisterTransformForm(); }
  void SetUp() override {
    TBallDocumentTest::SetUp();
    GlobalMordanaProperty().Edition = 1;
    GlobalMordanaProperty().UserLevel = 0;
    // The ball stands for the faceplate; its cut and the electronics are
    // transform forms behind it.
    faceplateCut = Insert<TOTransformFeatureForm>(afOTransform, model);
    place = Insert<TOTransformFeatureForm>(afOTransform, faceplateCut->GetTreeItem());
    auto owned = std::make_unique<TekSkinModelling>();
    skin = owned.get();
    doc.SetSkin(std::move(owned));
  }
  // How far the faceplate cut's output stands from its input in y.
  float FaceplateShiftY() const {
    return faceplateCut->GetOutputModel()->Vertices.First->Position().Y -
           faceplateCut->GetInputModel()->Vertices.First->Position().Y;
  }
  TOTransformFeatureForm* faceplateCut = nullptr;
  TOTransformFeatureForm* place = nullptr;
  TekSkinModelling* skin = nullptr;
};

TEST_F(TransformFormUnderTheSkin, TheElectronicsRebuildTheBoundFaceplateCut) {
  struct TCase {
    const char* Electronics;
    const char* Cut;
    const char* Faceplate;
  };
  for (const TCase& c : {TCase{"Transform Electronics", "Plane Cut Faceplate", "Model 15"},
                         TCase{"Transform 1", "Plane-Cut 2", "Model 15"}}) {
    SCOPED_TRACE(c.Electronics);
    place->GetTreeItem()->SetText(c.Electronics);
    faceplateCut->GetTreeItem()->SetText(c.Cut);
    model->SetText(c.Faceplate);
    skin->BindTreeItems();
    ASSERT_EQ(skin->NamedItem("Transform Electronics"), place->GetTreeItem());
    doc.GetItemModel(model)->TransparencyLevel = 0;
    faceplateCut->SetCurrentMatrix(TranslationMatrix4x4f(0, -4, 0));
    doc.EditItem(place->GetTreeItem());
    ASSERT_TRUE(place->isVisible());
    place->ChBoxSpecialDraw->setChecked(false);
    place->TimerEndTransformTimer();
    EXPECT_NEAR(FaceplateShiftY(), -4, 1e-4f);
    EXPECT_EQ(doc.GetItemModel(model)->TransparencyLevel, 95);
    place->BtnCancel->click();
  }
  // An unbound tree: the electronics form leaves the faceplate alone.
  place->GetTreeItem()->SetText("Transform");
  skin->BindTreeItems();
  doc.GetItemModel(model)->TransparencyLevel = 0;
  doc.EditItem(place->GetTreeItem());
  place->TimerEndTransformTimer();
  EXPECT_EQ(doc.GetItemModel(model)->TransparencyLevel, 0);
  place->BtnCancel->click();
}

// A press on another part goes through the skin: that part's button on
// the active-transform bar comes down and its form opens in place of the
// one pressed in, which is accepted. Back in model mode a form presses its
// own part's button.
TEST_F(TransformFormUnderTheSkin, APressOnAnotherPartOpensItsFormAndPressesItsButton) {
  // The transducer places a second ball; the electronics stand aside, so
  // that a ray from above meets the transducer alone.
  auto* transducer = Insert<TOTransformFeatureForm>(afOTransform, OpenFile(dir.File("ball.stl")));
  place->GetTreeItem()->SetText("Transform Electronics");
  transducer->GetTreeItem()->SetText("Transform Transducer");
  skin->BindTreeItems();
  skin->CreateToolbars();
  ASSERT_NE(skin->FBtnActiveTransducer, nullptr);
  doc.RebuildItem(transducer->GetTreeItem());
  doc.EditItem(place->GetTreeItem());
  ASSERT_TRUE(place->isVisible());
  place->SetCurrentMatrix(TranslationMatrix4x4f(30, 0, 0));
  place->Rebuild();
  ASSERT_TRUE(place->ShellMouseDown({0.3f, 50, 0.2f}, {0, -1, 0}));
  EXPECT_FALSE(place->isVisible());
  EXPECT_TRUE(transducer->isVisible());
  EXPECT_EQ(doc.GetActiveFeatureForm(), static_cast<IFeatureEditor*>(transducer));
  EXPECT_TRUE(skin->FBtnActiveTransducer->GetDown());
  EXPECT_FALSE(skin->FBtnActiveElectronic->GetDown());
  EXPECT_TRUE(skin->GetGlobalChanged());

  skin->FBtnActiveElectronic->SetDown(true);
  transducer->MouseDown(mbRight, TShiftState{}, 10, 10);
  EXPECT_FALSE(skin->FBtnActiveTransducer->GetDown()) << "view mode presses no part";
  transducer->MouseDown(mbRight, TShiftState{}, 10, 10);
  EXPECT_TRUE(skin->FBtnActiveTransducer->GetDown());
  EXPECT_FALSE(skin->FBtnActiveElectronic->GetDown());
  EXPECT_TRUE(transducer->isVisible()) << "its own form stays open";
  transducer->BtnCancel->click();
}

}  // namespace
