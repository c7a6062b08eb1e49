// Building, clearing and copying the controls of feature forms.

#include "view/qt/niUtilUnitControls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>

#include "platform/qt/RadioGroupQt.h"
#include "support/QtTestApp.h"

namespace {

// One control of every kind that is copied, one that is not, and an unnamed
// one, inside a group as forms have them.
struct TForm : QWidget {
  // The limits and items set here make room for the values the copy test uses. With the default
  // two decimals the spin box would round 2.125, and a combo box without items would refuse index
  // 2.
  TForm() {
    auto* group = Named<QGroupBox>(this, "GroupSettings");
    NumEdit = Named<QDoubleSpinBox>(group, "NumEdit1");
    NumEdit->setDecimals(3);
    SpinEdit = Named<QSpinBox>(group, "SpinEdit1");
    CheckBox = Named<QCheckBox>(this, "CheckBox1");
    ComboBox = Named<QComboBox>(this, "ComboBox1");
    ComboBox->addItems({"a", "b", "c"});
    RadioButton = Named<QRadioButton>(this, "RadioButton1");
    RadioGroup = Named<TRadioGroup>(this, "RadioGroup1");
    RadioGroup->SetItems({"x", "y", "z"});
    LineEdit = Named<QLineEdit>(this, "Edit1");
    ScrollBar = Named<QScrollBar>(this, "ScrollBar1");
    ScrollBar->setRange(0, 100);
    PlainMemo = Named<QPlainTextEdit>(this, "Memo1");
    TrackBar = Named<QSlider>(this, "TrackBar1");
    TrackBar->setRange(0, 100);
    // Stays without an object name, so nothing links it to its counterpart on a second form.
    NoName = new QLineEdit(this);
  }
  // A control of class W named Name on Parent.
  template <class W>
  static W* Named(QWidget* parent, const char* name) {
    // The Qt parent owns the control and deletes it with the form, so the raw pointers below need
    // no clean-up of their own.
    W* control = new W(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
  }
  QDoubleSpinBox* NumEdit;
  QSpinBox* SpinEdit;
  QCheckBox* CheckBox;
  QComboBox* ComboBox;
  QRadioButton* RadioButton;
  TRadioGroup* RadioGroup;
  QLineEdit* LineEdit;
  QScrollBar* ScrollBar;
  QPlainTextEdit* PlainMemo;
  QSlider* TrackBar;
  QLineEdit* NoName;
};

TEST(FormControls, CopyControlValuesBetweenTwoInstancesOfAForm) {
  QtTestApp();
  // Two separate instances have the same control names, and those names are what pairs a control
  // of one form with its counterpart on the other.
  TForm a, b;
  a.NumEdit->setValue(2.125);
  a.SpinEdit->setValue(7);
  a.CheckBox->setChecked(true);
  a.ComboBox->setCurrentIndex(2);
  a.RadioButton->setChecked(true);
  a.RadioGroup->SetItemIndex(1);
  a.LineEdit->setText("text");
  a.ScrollBar->setValue(40);
  a.PlainMemo->setPlainText("one\ntwo");
  a.TrackBar->setValue(60);
  a.NoName->setText("unnamed");
  CopyControlValues(&a, &b);
  EXPECT_DOUBLE_EQ(b.NumEdit->value(), 2.125);
  EXPECT_EQ(b.SpinEdit->value(), 7);
  EXPECT_TRUE(b.CheckBox->isChecked());
  EXPECT_EQ(b.ComboBox->currentIndex(), 2);
  EXPECT_TRUE(b.RadioButton->isChecked());
  EXPECT_EQ(b.RadioGroup->GetItemIndex(), 1);
  EXPECT_EQ(b.LineEdit->text(), "text");
  EXPECT_EQ(b.ScrollBar->value(), 40);
  EXPECT_EQ(b.PlainMemo->toPlainText(), "one\ntwo");
  // The slider of form a stands at 60, within the range both forms set, so 0 here means skipped
  // and not clamped.
  EXPECT_EQ(b.TrackBar->value(), 0) << "track bars are not copied";
  EXPECT_EQ(b.NoName->text(), "") << "unnamed controls are not copied";

  // A namesake of another kind, or none, is skipped.
  TForm c;
  // The name CheckBox1 now leads to a line edit, a control of another kind, and Edit1 leads to
  // nothing on form c. Both controls must keep their defaults.
  c.LineEdit->setObjectName("CheckBox1");
  c.CheckBox->setObjectName("Renamed");
  CopyControlValues(&a, &c);
  EXPECT_EQ(c.LineEdit->text(), "");
  EXPECT_FALSE(c.CheckBox->isChecked());
  // The skipped controls do not end the copy; the other pairs still get their values.
  EXPECT_EQ(c.SpinEdit->value(), 7);
}

TEST(FormControls, CreateFindAndFree) {
  QtTestApp();
  QWidget form;
  auto* group = new QGroupBox(&form);
  QLabel* label = CreateLabelAt("Größe", 5, 7, group);
  QCheckBox* box = CreateCheckBoxAt("Keep", 5, 30, group);
  EXPECT_EQ(label->text(), "Größe");
  EXPECT_EQ(label->parentWidget(), group);
  EXPECT_EQ(label->pos(), QPoint(5, 7));
  EXPECT_EQ(box->text(), "Keep");
  EXPECT_EQ(box->pos(), QPoint(5, 30));
  // Children made before the form is shown become visible together with it, so the check box needs
  // no show() of its own.
  form.show();
  EXPECT_TRUE(box->isVisible());
  box->setObjectName("ChBoxKeep");
  // The search ignores case: chboxkeep finds ChBoxKeep.
  EXPECT_EQ(FindComponent(&form, "chboxkeep"), box);
  EXPECT_EQ(FindComponent(&form, "Missing"), nullptr);
  // The group and the label have empty object names here, yet an empty name must not match them.
  EXPECT_EQ(FindComponent(&form, ""), nullptr);
  // A QPointer turns null when its object is destroyed, while the plain label pointer would dangle
  // after the next call.
  QPointer<QLabel> gone = label;
  FreeGroupBoxControls(group);
  // The controls are gone as soon as the call returns, without a turn of the event loop. The group
  // itself stays and is searched on the next line.
  EXPECT_TRUE(gone.isNull());
  EXPECT_TRUE(group->findChildren<QWidget*>().isEmpty());
  SetDockCaption(&form, "Tools");
  EXPECT_EQ(form.windowTitle(), "Tools");
}

}  // namespace
