// The plane-cut form's final-placement sticker under the hearing-shell
// skin: the side boxes and the offset reach the skin's "Sticker Indent"
// form, each side by what it names, and the offset comes back from it when
// the form shows; without that item or in another edition nothing reaches
// a sticker form.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QSlider>

#include <memory>
#include <string>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/qt/ValueEdits.h"

namespace {

class PlaneCutStickerUnderTheSkin : public editfix::TBallDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterPlaneCutForm();
    RegisterShapeBoolForm();
  }
  void SetUp() override {
    TBallDocumentTest::SetUp();
    GlobalMordanaProperty().Edition = 1;
    GlobalMordanaProperty().UserLevel = 0;
    planeCut = Insert<TOPlaneCutFeatureForm>(afOPlaneCut, model);
    sticker = Insert<TOShapeBoolFeatureForm>(afOShapeBool, planeCut->GetTreeItem());
    auto owned = std::make_unique<TekSkinModelling>();
    skin = owned.get();
    doc.SetSkin(std::move(owned));
  }
  void NameSticker(const std::string& text) {
    sticker->GetTreeItem()->SetText(text);
    skin->BindTreeItems();
  }

  TOPlaneCutFeatureForm* planeCut = nullptr;
  TOShapeBoolFeatureForm* sticker = nullptr;
  TekSkinModelling* skin = nullptr;
};

TEST_F(PlaneCutStickerUnderTheSkin, TheSideAndOffsetReachTheSkinsSticker) {
  NameSticker("Sticker Indent");
  // The plane-cut box and the placement item that names the same side (the
  // items are Front, Rear, Left, Right).
  struct TSide {
    QCheckBox* Box;
    int Item;
  };
  for (const TSide side : {TSide{planeCut->CheckBoxFront, 0}, TSide{planeCut->CheckBoxRear, 1},
                           TSide{planeCut->CheckBoxRight, 3}, TSide{planeCut->CheckBoxLeft, 2}}) {
    side.Box->click();
    EXPECT_EQ(sticker->RadioGroupPlacement->GetItemIndex(), side.Item) << side.Box->objectName().toStdString();
  }
  planeCut->TrackBarXOffset->setValue(-3);
  EXPECT_EQ(sticker->TrackBarXOffset->value(), -3);
  EXPECT_DOUBLE_EQ(sticker->EditStickerOffsetX->GetValue(), -3);
  planeCut->CheckBoxLeft->click();
  EXPECT_EQ(sticker->RadioGroupPlacement->GetItemIndex(), -1) << "no side, no sticker";

  // Shown again, the form's offset is the sticker's, enabled with a side.
  planeCut->CheckBoxRear->click();
  sticker->TrackBarXOffset->setValue(4);
  doc.EditItem(planeCut->GetTreeItem());
  EXPECT_EQ(planeCut->TrackBarXOffset->value(), 4);
  EXPECT_TRUE(planeCut->TrackBarXOffset->isEnabled());
  EXPECT_EQ(planeCut->StickerOffset, 4);
}

TEST_F(PlaneCutStickerUnderTheSkin, NothingReachesAStickerTheSkinDoesNotHold) {
  struct TCase {
    const char* Name;
    int32_t Edition;
  };
  for (const TCase c : {TCase{"Shape boolean 7", 1}, TCase{"Sticker Indent", 0}}) {
    SCOPED_TRACE(std::string(c.Name) + " in edition " + std::to_string(c.Edition));
    GlobalMordanaProperty().Edition = c.Edition;
    NameSticker(c.Name);
    sticker->TrackBarXOffset->setValue(2);
    planeCut->CheckBoxFront->click();
    planeCut->TrackBarXOffset->setValue(-1);
    EXPECT_EQ(planeCut->StickerSide, 0);
    EXPECT_EQ(sticker->RadioGroupPlacement->GetItemIndex(), -1);
    EXPECT_EQ(sticker->TrackBarXOffset->value(), 2);
    planeCut->CheckBoxFront->click();
  }
}

}  // namespace
