// Controls inside a folded collapsible group are stored and preset like any
// others: the group itself adds nothing to a form's streams or defaults.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>

#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/XMLTreeDefaultsUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/QtTestApp.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// "Settings" open and "Advanced" folded, as the forms show them; without
// groups the same controls sit on the form itself.
struct TAdvancedForm : QWidget {
  // Without groups both parents stay the form itself, so the same controls are made with the same
  // names in the same order, and a difference between two streams can come from the groups alone.
  explicit TAdvancedForm(bool grouped) {
    QWidget* settings = this;
    QWidget* advanced = this;
    if (grouped) {
      settings = NewGroup(this, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
      Advanced = NewGroup(this, "GroupAdvanced", "Advanced", "!Mordana_Common_GroupAdvanced");
      // Folded before its check box is added, so the control is created inside a group that is
      // already closed.
      Advanced->SetCollapsed(true);
      advanced = Advanced;
    }
    Distance = new QDoubleSpinBox(settings);
    Distance->setObjectName("PBNumEditDistance");
    Distance->setRange(0, 100);
    Transparent = NewCheckBox(advanced, "ChBoxTransparent", "Transparent", /*checked=*/false);
  }
  // Stays null on a form built without groups, so it may be used on grouped forms alone.
  TvoGroup* Advanced = nullptr;
  QDoubleSpinBox* Distance;
  QCheckBox* Transparent;
};

std::vector<uint8_t> Stream(TAdvancedForm& form) {
  TMemoryStream out;
  WriteComponentState(form, out);
  return out.Bytes();
}

TEST(GroupedFormControls, AFoldedGroupRoundTripsAsBefore) {
  QtTestApp();
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  TAdvancedForm grouped(/*grouped=*/true), plain(/*grouped=*/false);
  for (TAdvancedForm* f : {&grouped, &plain}) {
    f->Distance->setValue(2.5);
    f->Transparent->setChecked(true);
  }
  const std::vector<uint8_t> bytes = Stream(grouped);
  // Equal bytes also mean that forms with and without groups can read each other's streams.
  EXPECT_EQ(bytes, Stream(plain)) << "the groups add no entry";

  TAdvancedForm back(/*grouped=*/true);
  TReadOnlyMemoryStream in(bytes);
  ReadComponentState(back, in);
  EXPECT_DOUBLE_EQ(back.Distance->value(), 2.5);
  EXPECT_TRUE(back.Transparent->isChecked());
  // Setting a control inside the group must not unfold it; 32 is the height of the folded group.
  EXPECT_TRUE(back.Advanced->GetCollapsed());
  EXPECT_EQ(back.Advanced->height(), 32);

  // A group has no value to offer as a default, hence the empty text.
  EXPECT_EQ(TreeDefaultsValueText(grouped.Advanced), "");
  TXMLTreeDefaults defaults;
  // The lower-case name must still find ChBoxTransparent. Both values differ from those just
  // loaded, true to 0 and 2.5 to 7.25, so a default that was not applied would show.
  ASSERT_TRUE(
      defaults.LoadFromXML("<TreeDefaults><Form Name=\"Form\"><Component Name=\"chboxtransparent\" Value=\"0\"/>"
                           "<Component Name=\"PBNumEditDistance\" Value=\"7.25\"/></Form></TreeDefaults>"));
  defaults.ApplyComponents(defaults.GetRootElement().child("Form"), back);
  EXPECT_FALSE(back.Transparent->isChecked());
  EXPECT_DOUBLE_EQ(back.Distance->value(), 7.25);
  EXPECT_TRUE(back.Advanced->GetCollapsed());
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

}  // namespace
