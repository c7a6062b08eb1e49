/*
 * Checks both directions between an XML file of defaults and the features of a tree: applying
 * values to controls, help and error slots, and storing control values as XML. A Form element
 * belongs to every feature whose item text equals its name, and a Component to the control with
 * that object name. ApplyToTree looks for the attribute "name" and ApplyToTreeByName for "Name",
 * so a test must call the one that suits its XML. The fixture's message sink shows which values
 * were refused.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <cstdlib>
#include <string>

#include "features/FeatureTestSupport.h"
#include "features/FeatureTree.h"
#include "features/qt/XMLTreeDefaultsUnit.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/ValueEdits.h"

namespace {

using feature_test::TTestDocument;
using feature_test::TTestOperation;

// A form that is the feature: controls and a feature interface in one.
class TDefaultsForm : public QWidget, public TTestOperation {
 public:
  explicit TDefaultsForm(TAssemblyForm* document) : TTestOperation(document) {
    Num = Make<QDoubleSpinBox>("NumEdit1");
    // The default range of a double spin box starts at 0 and would clamp negative values.
    Num->setRange(-100, 100);
    Spin = Make<QSpinBox>("SpinEdit1");
    // Without this the default range from 0 would turn the -4 of the sample into 0.
    Spin->setRange(-100, 100);
    Check = Make<QCheckBox>("CheckBox1");
    Combo = Make<QComboBox>("ComboBox1");
    // Three entries make index 2, which the sample sets, a valid choice.
    Combo->addItems({"a", "b", "c"});
    Radio = Make<QRadioButton>("RadioButton1");
    Group = Make<TRadioGroup>("RadioGroup1");
    Group->SetItems({"x", "y"});
    Edit = Make<QLineEdit>("Edit1");
    Scroll = Make<QScrollBar>("ScrollBar1");
    Scroll->setRange(0, 100);
    Track = Make<QSlider>("TrackBar1");
    Track->setRange(0, 100);
  }
  template <class W>
  W* Make(const char* name) {
    // The form is the parent: it deletes the control and is where the control is found again by
    // name.
    auto* w = new W(this);
    w->setObjectName(name);
    return w;
  }
  QDoubleSpinBox* Num;
  QSpinBox* Spin;
  QCheckBox* Check;
  QComboBox* Combo;
  QRadioButton* Radio;
  TRadioGroup* Group;
  QLineEdit* Edit;
  QScrollBar* Scroll;
  QSlider* Track;
};

class XMLTreeDefaults : public ::testing::Test {
 protected:
  // Qt widgets need the application object, so it has to exist before the first form is made.
  void SetUp() override { QtTestApp(); }
  // The document takes the form over and the caller gets a plain pointer. The text becomes the
  // item text that the XML is matched against.
  TDefaultsForm* AddForm(const std::string& text) {
    return doc.Add(std::make_unique<TDefaultsForm>(&doc), text, afNone);
  }
  TTestDocument doc;
  TRecordingMessageSink sink;
  TScopedMessageSink scope{sink};
};

// One value for each control type. "numedit1" differs in case from the control's name and still
// matches, "-1" and "True" both mean checked, and the last entry names a control that the form
// does not have.
const char* kComponents = R"(
    <Component Name="numedit1" Value="2.5"/>
    <Component Name="SpinEdit1" Value="-4"/>
    <Component Name="CheckBox1" Value="-1"/>
    <Component Name="ComboBox1" Value="2"/>
    <Component Name="RadioButton1" Value="True"/>
    <Component Name="RadioGroup1" Value="1"/>
    <Component Name="Edit1" Value="text"/>
    <Component Name="ScrollBar1" Value="40"/>
    <Component Name="TrackBar1" Value="60"/>
    <Component Name="NoSuchControl" Value="1"/>)";

TEST_F(XMLTreeDefaults, TheTwoAppliersMatchTheirOwnAttribute) {
  TDefaultsForm* a = AddForm("Cut");
  TDefaultsForm* b = AddForm("Cut");  // the same text: the same defaults
  TDefaultsForm* c = AddForm("Other");
  TXMLTreeDefaults byName;
  ASSERT_TRUE(
      byName.LoadFromXML(std::string("<TreeDefaults><Form Name=\"Cut\">") + kComponents + "</Form></TreeDefaults>"));
  byName.ApplyToTree(doc.tree.GetFirst());
  // The Form element has only "Name", and attribute names are case-sensitive in XML, so this
  // applier finds nothing.
  EXPECT_FALSE(a->Check->isChecked());  // "name" only
  byName.ApplyToTreeByName(doc.tree.GetFirst());
  for (TDefaultsForm* f : {a, b}) {
    EXPECT_DOUBLE_EQ(f->Num->value(), 2.5);
    EXPECT_EQ(f->Spin->value(), -4);
    EXPECT_TRUE(f->Check->isChecked());
    EXPECT_EQ(f->Combo->currentIndex(), 2);
    EXPECT_TRUE(f->Radio->isChecked());
    EXPECT_EQ(f->Group->GetItemIndex(), 1);
    EXPECT_EQ(f->Edit->text(), "text");
    EXPECT_EQ(f->Scroll->value(), 40);
    EXPECT_EQ(f->Track->value(), 60);
  }
  EXPECT_FALSE(c->Check->isChecked());
  // The entry for the unknown control is passed over without a message.
  EXPECT_EQ(sink.Count(), 0u);

  // "name" anywhere below the root, for the other applier.
  TDefaultsForm* d = AddForm("Deep");
  TXMLTreeDefaults lower;
  // Neither the root's name nor the depth matters here: the root is X and the Form lies inside a
  // Group.
  ASSERT_TRUE(lower.LoadFromXML(
      "<X><Group><Form name=\"Deep\"><Component Name=\"CheckBox1\" Value=\"1\"/></Form></Group></X>"));
  lower.ApplyToTree(d->GetTreeItem());
  EXPECT_TRUE(d->Check->isChecked());
}

TEST_F(XMLTreeDefaults, ABadValueIsReportedAndTheRestApplied) {
  TDefaultsForm* f = AddForm("Cut");
  TXMLTreeDefaults xml;
  ASSERT_TRUE(xml.LoadFromXML(R"(<TreeDefaults><Form Name="Cut">
      <Component Name="SpinEdit1" Value="four"/>
      <Component Name="CheckBox1" Value="maybe"/>
      <Component Name="NumEdit1" Value="1.25"/></Form></TreeDefaults>)"));
  xml.ApplyToTreeByName(doc.tree.GetFirst());
  // One message for each of the two bad values, in the order of the elements.
  EXPECT_EQ(sink.Count(), 2u);
  EXPECT_NE(sink.Requests()[0].Text.find("'four'"), std::string::npos);
  EXPECT_NE(sink.Requests()[0].Text.find("SpinEdit1"), std::string::npos);
  // A refused value leaves the control as it was, here at a new spin box's 0.
  EXPECT_EQ(f->Spin->value(), 0);
  // This element stands behind both bad ones, so it shows that applying went on.
  EXPECT_DOUBLE_EQ(f->Num->value(), 1.25);
}

TEST_F(XMLTreeDefaults, HelpAndErrorSlotsBeyondTheTenthAreIgnored) {
  TDefaultsForm* f = AddForm("Cut");
  std::string xml = "<TreeDefaults><Form name=\"Cut\">";
  // Eleven entries, K0 to K10, are one more than there are slots. They fill the slots in file
  // order, so K10 is the one left out.
  for (int i = 0; i < 11; ++i)
    xml += "<Help name=\"K" + std::to_string(i) + "\"><Header>H" + std::to_string(i) +
           "</Header><Description>D</Description><AVI>m.avi</AVI></Help>";
  xml += "<Error name=\"E0\"><Header>Bad</Header><Description>Text</Description></Error></Form></TreeDefaults>";
  TXMLTreeDefaults defaults;
  ASSERT_TRUE(defaults.LoadFromXML(xml));
  defaults.ApplyToTree(doc.tree.GetFirst());
  const TFeatureSharedState& s = f->Shared();
  // Stops the test on null, because the lines below read through this slot.
  ASSERT_NE(s.HelpSlot(9), nullptr);
  EXPECT_EQ(s.HelpSlot(0)->Key, "K0");
  EXPECT_EQ(s.HelpSlot(9)->Key, "K9");
  EXPECT_EQ(s.HelpSlot(9)->Header, "H9");
  EXPECT_EQ(s.HelpSlot(9)->AVI, "m.avi");
  EXPECT_EQ(s.HelpSlot(10), nullptr);
  // Errors have slots of their own, counted from 0 however many help entries came before.
  EXPECT_EQ(s.ErrorSlot(0)->Key, "E0");
  EXPECT_EQ(s.ErrorSlot(0)->Header, "Bad");
}

TEST_F(XMLTreeDefaults, StoringTwiceLeavesOneElementAndTheFileIsValid) {
  // The title holds characters that XML must escape, so a name written raw would break the file or
  // the match.
  TDefaultsForm* f = AddForm("Cut & <Fill>");
  TXMLTreeDefaults xml;  // no root element yet
  f->Check->setChecked(true);
  // The first store creates the root, the Form and the Component; the next one for the same
  // control overwrites the value.
  xml.StoreControlValue(f, f->Check);
  f->Check->setChecked(false);
  xml.StoreControlValue(f, f->Check);
  f->Num->setValue(0.5);
  xml.StoreControlValue(f, f->Num);
  pugi::xml_node root = xml.GetRootElement();
  ASSERT_STREQ(root.name(), "TreeDefaults");
  pugi::xml_node form = root.child("Form");
  EXPECT_EQ(std::string(form.attribute("Name").value()), "Cut & <Fill>");
  // Three stores for two controls give two elements.
  EXPECT_EQ(std::distance(form.children("Component").begin(), form.children("Component").end()), 2);
  // The last store wins: a cleared check box is written as 0, a checked one as -1.
  EXPECT_EQ(std::string(form.find_child_by_attribute("Component", "Name", "CheckBox1").attribute("Value").value()),
            "0");
  EXPECT_EQ(std::string(form.find_child_by_attribute("Component", "Name", "NumEdit1").attribute("Value").value()),
            "0.5");

  // An existing element keeps its lower-case attribute.
  TXMLTreeDefaults old;
  ASSERT_TRUE(old.LoadFromXML("<TreeDefaults><Form name=\"Cut &amp; &lt;Fill&gt;\"/></TreeDefaults>"));
  f->Check->setChecked(true);
  old.StoreControlValue(f, f->Check);
  pugi::xml_node kept = old.GetRootElement().child("Form");
  // A pugixml attribute tests as false when it does not exist, so these two lines show that no
  // second attribute was added.
  EXPECT_TRUE(kept.attribute("name"));
  EXPECT_FALSE(kept.attribute("Name"));
  EXPECT_EQ(std::string(kept.child("Component").attribute("Value").value()), "-1");

  TTempDir dir;
  std::string file = (dir.Path() / "TreeDefaults.xml").string();
  xml.SaveToFile(file);
  // The result is 0 only if the shell finds xmllint and it accepts the file, so the test needs
  // that tool installed.
  EXPECT_EQ(std::system(("xmllint --noout --nonet '" + file + "' 2>/dev/null").c_str()), 0);
  TXMLTreeDefaults back;
  back.LoadFromFile(file);
  // Set away from 0.5 first, so that the value below can only come from the file.
  f->Num->setValue(0);
  back.ApplyToTreeByName(doc.tree.GetFirst());
  EXPECT_DOUBLE_EQ(f->Num->value(), 0.5);
}

// The older forms' value edits are stored and applied by their classes; a
// plain value edit is no control the file has a value for.
TEST_F(XMLTreeDefaults, ValueEditsByTheirClasses) {
  TDefaultsForm* f = AddForm("Cut");
  auto* num = f->Make<TPBNumEdit>("PBNum1");
  auto* super = f->Make<TPBSuperSpin>("PBSuper1");
  auto* spin = f->Make<TPBSpinEdit>("PBSpin1");
  auto* plain = f->Make<TFloatEdit>("Plain1");
  for (TFloatEdit* e : {static_cast<TFloatEdit*>(num), static_cast<TFloatEdit*>(super), plain}) {
    // A minimum of -10 leaves room for the -1.5 applied later.
    e->SetMinValue(-10);
    // 2.25, like -1.5 below, is exact in binary, so texts and values can be compared without a
    // tolerance.
    e->SetValue(2.25L);
  }
  spin->SetValue(7);
  int changes = 0;
  // Hooked up after the first SetValue, so only the change made by applying is counted.
  num->OnChangeValue = [&changes](TObject*) { ++changes; };
  TXMLTreeDefaults xml;
  for (QObject* c : {static_cast<QObject*>(num), static_cast<QObject*>(super), static_cast<QObject*>(spin),
                     static_cast<QObject*>(plain)})
    xml.StoreControlValue(f, c);
  pugi::xml_node form = xml.GetRootElement().child("Form");
  auto value = [&form](const char* name) {
    // A missing element or attribute reads as an empty text in pugixml, so no check for null is
    // needed.
    return std::string(form.find_child_by_attribute("Component", "Name", name).attribute("Value").value());
  };
  EXPECT_EQ(value("PBNum1"), "2.25");
  EXPECT_EQ(value("PBSuper1"), "2.25");
  EXPECT_EQ(value("PBSpin1"), "7");
  // Empty because nothing was stored for the plain edit.
  EXPECT_EQ(value("Plain1"), "");

  // The node is a handle into the document that xml holds, so these edits are what the apply below
  // reads.
  form.find_child_by_attribute("Component", "Name", "PBNum1").attribute("Value").set_value("-1.5");
  form.find_child_by_attribute("Component", "Name", "PBSpin1").attribute("Value").set_value("42");
  // Adds by hand the element that storing left out, to show that applying skips a plain edit as
  // well.
  form.append_child("Component").append_attribute("Name").set_value("Plain1");
  form.last_child().append_attribute("Value").set_value("9");
  xml.ApplyToTreeByName(doc.tree.GetFirst());
  EXPECT_EQ(num->GetValue(), -1.5L);
  EXPECT_EQ(num->text(), "-1.5");
  EXPECT_EQ(changes, 1);  // as a user's change
  EXPECT_EQ(spin->GetValue(), 42);
  // Still 2.25 although the file now says 9, and the sink stays empty.
  EXPECT_EQ(plain->GetValue(), 2.25L);
  EXPECT_EQ(sink.Count(), 0u);
}

}  // namespace
