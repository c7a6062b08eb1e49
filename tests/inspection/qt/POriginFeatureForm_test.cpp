// The origin node: the axes' settings in force against the edits, and its
// tree-file record.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <cstring>
#include <memory>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/POriginFeatureFormUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "view/qt/ValueEdits.h"

namespace {

class TOriginDocument : public TAssyForm {
 public:
  TOriginDocument() { InitFeatureTree(); }
  TRecordingMessageSink Messages;

 private:
  // Must stay below Messages, so that the sink it refers to is built before it and destroyed after
  // it.
  TScopedMessageSink scoped_{Messages};
};

class OriginForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    savedSettings = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoLoad = false;
    doc = std::make_unique<TOriginDocument>();
    origin = dynamic_cast<TPOriginFeatureForm*>(doc->InsertOriginFeature(nullptr));
    // A fatal failure in SetUp makes the test body be skipped, so the tests can use origin without
    // checking it.
    ASSERT_NE(origin, nullptr);
  }
  void TearDown() override {
    // The document, with the origin node in its tree, is destroyed before the settings it ran
    // under are restored.
    doc.reset();
    GlobalMordanaProperty() = savedSettings;
  }
  static TPOriginFeatureForm* OriginIn(TOriginDocument& document) {
    // Nodes of other kinds cast to null and are passed over; the first origin form is the answer.
    for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
      if (auto* form = dynamic_cast<TPOriginFeatureForm*>(document.FeatureTree.GetItem(i)->GetData())) return form;
    return nullptr;
  }

  TGlobalMordanaProperty savedSettings;
  std::unique_ptr<TOriginDocument> doc;
  TPOriginFeatureForm* origin = nullptr;
};

TEST_F(OriginForm, DefaultsAndOnlyOKTakesTheEdits) {
  // The interface gives the values in force, as opposed to the edits on the form, so the two can
  // be compared.
  const IOriginAxes& axes = *origin;
  EXPECT_TRUE(axes.ColouredArrows());
  EXPECT_TRUE(axes.ShowText());
  EXPECT_FLOAT_EQ(axes.ArrowLength(), 10);
  EXPECT_FLOAT_EQ(axes.HeadLength(), 1.6f);
  EXPECT_FLOAT_EQ(axes.HeadWidth(), 0.5f);
  EXPECT_DOUBLE_EQ(static_cast<double>(origin->EditArrowLength->GetMaxValue()), 50);
  EXPECT_DOUBLE_EQ(static_cast<double>(origin->EditHeadLength->GetMaxValue()), 20);
  EXPECT_DOUBLE_EQ(static_cast<double>(origin->EditHeadWidth->GetMaxValue()), 10);

  origin->EditArrowLength->SetValue(25);
  origin->ChBoxShowText->setChecked(false);
  origin->BtnCancelClick();
  EXPECT_FLOAT_EQ(axes.ArrowLength(), 10) << "Cancel leaves the drawn axes as they were";
  EXPECT_TRUE(axes.ShowText());
  // Cancel left the edits filled in, so OK now takes the 25 and the cleared box without their
  // being entered again.
  origin->BtnOKClick();
  EXPECT_FLOAT_EQ(axes.ArrowLength(), 25);
  EXPECT_FALSE(axes.ShowText());
}

TEST_F(OriginForm, ASetterWithTheValueInForceKeepsTheUnappliedEdit) {
  origin->EditHeadLength->SetValue(7);
  origin->ChBoxColoredArrows->setChecked(false);
  // 1.6 is already in force, so the setter leaves the edit alone and the pending 7 survives.
  // Setting 3 further down is a real change and overwrites that 7.
  origin->SetHeadLength(1.6f);
  origin->SetColoredArrows(true);
  EXPECT_DOUBLE_EQ(static_cast<double>(origin->EditHeadLength->GetValue()), 7);
  EXPECT_FALSE(origin->ChBoxColoredArrows->isChecked());
  origin->SetHeadLength(3);
  origin->SetShowText(false);
  EXPECT_FLOAT_EQ(origin->GetHeadLength(), 3);
  EXPECT_DOUBLE_EQ(static_cast<double>(origin->EditHeadLength->GetValue()), 3);
  EXPECT_FALSE(origin->ChBoxShowText->isChecked());
}

TEST_F(OriginForm, ItsRecordGoesBackByteForByte) {
  // These values differ from the defaults, so a reader that skipped them would be noticed. The
  // text flag is left at its default of true.
  origin->SetColoredArrows(false);
  origin->SetArrowLength(33.5f);
  origin->SetHeadLength(4);
  origin->SetHeadWidth(2.25f);
  origin->SetVisible(false);
  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());

  TOriginDocument again;
  ReadTreeFileBytes(again, file, GlobalMordanaProperty(), "test");
  TPOriginFeatureForm* read = OriginIn(again);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->GetColoredArrows());
  EXPECT_TRUE(read->GetShowText());
  EXPECT_FLOAT_EQ(read->GetArrowLength(), 33.5f);
  EXPECT_FLOAT_EQ(read->GetHeadWidth(), 2.25f);
  // Reading has to fill the edits as well as the values in force; otherwise a later OK would put
  // the old edits back.
  EXPECT_DOUBLE_EQ(static_cast<double>(read->EditArrowLength->GetValue()), 33.5);
  EXPECT_FALSE(read->OriginVisible());
  EXPECT_EQ(BuildTreeFile(again, GlobalMordanaProperty()), file);
}

}  // namespace
