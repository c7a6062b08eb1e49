// The auto fill trigger in a document with a bent tube: its links (a fill
// form taken without a dependant link and replaced by the next, the
// extract-channel form with the trigger its dependant, other items
// ignored), its rebuild with a traced channel and a vent (the vent gets the
// channel's markers; with "Auto fill enabled" off it only passes its input
// through) and its record, the two links back after reopening.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QTabWidget>
#include <string>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OFilletFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/OExtractChannelFixtures.h"
#include "hearing/shell/OVentOperationUnit.h"
#include "hearing/shell/qt/OAutoFillTriggerFeatureFormUnit.h"
#include "hearing/shell/qt/OExtractChannelFeatureFormUnit.h"
#include "hearing/shell/qt/OVentFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

class AutoFillTriggerForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterAutoFillTriggerForm();
    RegisterExtractChannelForm();
    RegisterTransformForm();
    RegisterVentForm();
    RegisterFilletForm();
    TDocumentFormTest::SetUp();
    extractchannelfix::TTube tube;
    tube.Angle = 1.6;
    tube.A = 4;
    tube.B = 2.5;
    extractchannelfix::MakeTube(tube)->SaveToSTLFile(dir.File("tube.stl"), nullptr);
    tubeNode = OpenFile(dir.File("tube.stl"));
    channel = Insert<TOExtractChannelFeatureForm>(afOExtractChannel, tubeNode);
    // The trigger right behind the channel: it waits for nothing else.
    trigger = Insert<TOAutoFillTriggerFeatureForm>(afOAutoFillTrigger, channel->GetTreeItem());
    transform = Insert<TOTransformFeatureForm>(afOTransform, trigger->GetTreeItem());
    vent = Insert<TOVentFeatureForm>(afOVent, transform->GetTreeItem());
    fillet = Insert<TOFilletFeatureForm>(afOFillet, vent->GetTreeItem());
  }
  static std::string ListText(QListWidget* list) { return list->count() ? list->item(0)->text().toStdString() : ""; }
  static bool DependsOn(TFeatureTreeItem* item, TFeatureTreeItem* dependant) {
    IFeatureInterface* f = GetItemFeatureInterface(item);
    return f && f->GetDependants()->IndexOf(dependant) >= 0;
  }

  TFeatureTreeItem* tubeNode = nullptr;
  TOExtractChannelFeatureForm* channel = nullptr;
  TOTransformFeatureForm* transform = nullptr;
  TOVentFeatureForm* vent = nullptr;
  TOFilletFeatureForm* fillet = nullptr;
  TOAutoFillTriggerFeatureForm* trigger = nullptr;
};

}  // namespace

TEST_F(AutoFillTriggerForm, LinksTheFillFormAndTheChannel) {
  ASSERT_TRUE(channel && transform && vent && fillet && trigger);
  EXPECT_FALSE(trigger->CheckBoxAutoFillEnabled->isChecked());
  TFeatureTreeItem* self = trigger->GetTreeItem();
  trigger->AddFeatureLink(vent->GetTreeItem());
  EXPECT_EQ(trigger->FillFormItem(), vent->GetTreeItem());
  EXPECT_EQ(ListText(trigger->ListBoxFillForm), vent->GetTreeItem()->GetText());
  EXPECT_FALSE(DependsOn(vent->GetTreeItem(), self)) << "the fill form is not waited for";
  trigger->AddFeatureLink(fillet->GetTreeItem());
  EXPECT_EQ(trigger->FillFormItem(), fillet->GetTreeItem());
  EXPECT_EQ(trigger->ListBoxFillForm->count(), 1);
  trigger->AddFeatureLink(channel->GetTreeItem());
  EXPECT_EQ(trigger->ExtractChannelFormItem(), channel->GetTreeItem());
  EXPECT_EQ(ListText(trigger->ListBoxExtractChannelForm), channel->GetTreeItem()->GetText());
  EXPECT_TRUE(DependsOn(channel->GetTreeItem(), self));
  for (TFeatureTreeItem* other : {tubeNode, transform->GetTreeItem()}) trigger->AddFeatureLink(other);
  EXPECT_EQ(trigger->FillFormItem(), fillet->GetTreeItem());
  EXPECT_EQ(trigger->ExtractChannelFormItem(), channel->GetTreeItem());

  // Through the tree file.
  trigger->CheckBoxAutoFillEnabled->setChecked(true);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  ASSERT_GT(editfix::RecordAt(file, 3, 46), 0u);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOAutoFillTriggerFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->FillFormItem(), nullptr);
  ASSERT_NE(again->ExtractChannelFormItem(), nullptr);
  EXPECT_EQ(again->FillFormItem()->AbsoluteIndex(), fillet->GetTreeItem()->AbsoluteIndex());
  EXPECT_EQ(again->ExtractChannelFormItem()->AbsoluteIndex(), channel->GetTreeItem()->AbsoluteIndex());
  EXPECT_TRUE(again->CheckBoxAutoFillEnabled->isChecked());
  EXPECT_TRUE(DependsOn(again->ExtractChannelFormItem(), again->GetTreeItem()));
  editfix::SaveShot(*trigger, "auto-fill-trigger-form.png");
}

TEST_F(AutoFillTriggerForm, RebuildHasTheChannelFillTheVent) {
  // The channel traced from a click on the tube's entry cap, with the
  // electronics transform and the vent linked, the vent on the tube.
  doc.EditItem(channel->GetTreeItem());
  channel->Rebuild();
  ASSERT_TRUE(channel->PickStartRay({0.3f, -10, 0.2f}, {0, 1, 0}));
  ASSERT_TRUE(channel->IsTraced());
  channel->TC1->setCurrentIndex(TOExtractChannelFeatureForm::tabReferences);
  channel->AddFeatureLink(transform->GetTreeItem());
  channel->AddFeatureLink(vent->GetTreeItem());
  // The electronics placed at the channel's end, so that the vent walk
  // has a wall to mark.
  channel->CheckBoxAutoPlaceEnabled->setChecked(true);
  channel->SpinEditAutoPlaceIterations->SetValue(2);
  channel->Rebuild();
  ASSERT_TRUE(channel->GetRebuildSucceeded()) << messages.LastText();
  channel->hide();
  vent->AddFeatureLink(tubeNode);
  ASSERT_EQ(vent->ReferenceModelItem(), tubeNode);
  trigger->AddFeatureLink(vent->GetTreeItem());
  trigger->AddFeatureLink(channel->GetTreeItem());

  vent->Operation().ClearMarkers();
  trigger->Rebuild();
  ASSERT_TRUE(trigger->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(vent->Operation().MarkerCount(), 0) << "auto fill is off";
  ASSERT_NE(trigger->GetOutputModel(), nullptr);
  EXPECT_EQ(trigger->GetOutputModel()->Facets.Count, doc.GetItemModel(tubeNode)->Facets.Count);

  // The markers the channel gives the vent itself.
  ASSERT_TRUE(channel->AutoFillVent());
  const int32_t given = vent->Operation().MarkerCount();
  ASSERT_GE(given, 2) << "the walked markers and the last one";
  vent->Operation().ClearMarkers();
  trigger->CheckBoxAutoFillEnabled->setChecked(true);
  trigger->Rebuild();
  ASSERT_TRUE(trigger->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(vent->Operation().MarkerCount(), given);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}
