#include "view/qt/ValueEdits.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"

namespace {

const QColor kMaroon(128, 0, 0);

class ValueEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    InitGlobalSymbolTable();
  }
  void TearDown() override { FreeGlobalSymbolTable(); }

  // What a user's typing does to the edit: the whole text replaced at once.
  static void Type(TValueEdit& edit, const char* text) {
    edit.selectAll();
    edit.insert(QString::fromUtf8(text));
  }
  static QColor TextColour(const TValueEdit& edit) { return edit.palette().color(QPalette::Text); }
  template <class T>
  static void Count(T& edit, int& changes) {
    edit.OnChangeValue = [&changes, &edit](TObject* sender) {
      EXPECT_EQ(sender, static_cast<TObject*>(&edit));
      ++changes;
    };
  }
};

TEST_F(ValueEdits, AnIntegerEditKeepsItsRange) {
  TIntegerEdit edit;
  int changes = 0;
  Count(edit, changes);
  EXPECT_EQ(edit.text(), "0");
  const QColor normal = TextColour(edit);

  Type(edit, "150");
  EXPECT_EQ(edit.GetValue(), 100);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(edit.TextValid());
  EXPECT_EQ(TextColour(edit), kMaroon);
  EXPECT_EQ(edit.text(), "150");  // the text stays as typed
  Type(edit, "200");              // still above: the value was 100 already
  EXPECT_EQ(changes, 1);

  Type(edit, "3*4");
  EXPECT_EQ(edit.GetValue(), 12);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(edit.TextValid());
  EXPECT_EQ(TextColour(edit), normal);

  Type(edit, "2.5");  // more than 1e-4 from an integer
  EXPECT_FALSE(edit.TextValid());
  EXPECT_EQ(edit.GetValue(), 12);
  Type(edit, "2.00005");
  EXPECT_TRUE(edit.TextValid());
  EXPECT_EQ(edit.GetValue(), 2);
  for (const char* text : {"1/0", "0/0"}) {
    Type(edit, text);
    EXPECT_FALSE(edit.TextValid()) << text;
    EXPECT_EQ(edit.GetValue(), 2);
    Type(edit, "2");
  }

  Type(edit, "-7");
  EXPECT_EQ(edit.GetValue(), 0);  // below: the lower bound
  EXPECT_FALSE(edit.TextValid());
}

TEST_F(ValueEdits, AnInvalidTextAnnouncesItselfOnce) {
  TFloatEdit edit;
  int changes = 0;
  Count(edit, changes);
  Type(edit, "7");
  ASSERT_EQ(changes, 1);
  Type(edit, "2+");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(TextColour(edit), kMaroon);
  Type(edit, "2+*");
  Type(edit, "");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(edit.GetValue(), 7);
  // Definitions reach the global table and later evaluations.
  Type(edit, ":r=2.5; 2*r");
  EXPECT_EQ(edit.GetValue(), 5);
  EXPECT_EQ(EvaluateExpression("r"), 2.5L);
  Type(edit, "7");  // an unchanged value within range is announced too
  Type(edit, "7");
  EXPECT_EQ(changes, 5);
  Type(edit, "0/0");  // not a number is no value within the range
  EXPECT_EQ(edit.GetValue(), 100);
}

TEST_F(ValueEdits, SimpleValuesAreNotEvaluated) {
  TFloatEdit edit;
  edit.SimpleValue = true;
  Type(edit, "3*4");
  EXPECT_FALSE(edit.TextValid());
  Type(edit, "1,5");
  EXPECT_TRUE(edit.TextValid());
  EXPECT_EQ(edit.GetValue(), 1.5L);
  TIntegerEdit whole;
  whole.SimpleValue = true;
  Type(whole, "3*4");
  EXPECT_FALSE(whole.TextValid());
  Type(whole, "42");
  EXPECT_EQ(whole.GetValue(), 42);
}

TEST_F(ValueEdits, TheProgramsChangesAreQuiet) {
  TFloatEdit edit;
  int changes = 0;
  Count(edit, changes);
  edit.SetValue(12.345L);
  EXPECT_EQ(edit.text(), "12.35");
  Type(edit, "12.0");
  ASSERT_EQ(changes, 1);
  edit.SetValue(12);  // the stored value with a valid text: nothing
  EXPECT_EQ(edit.text(), "12.0");
  Type(edit, "x+");
  ASSERT_EQ(changes, 2);
  edit.SetValue(12);  // rewrites the text the user left invalid
  EXPECT_EQ(edit.text(), "12");
  EXPECT_TRUE(edit.TextValid());

  edit.SetValue(50);
  edit.SetMaxValue(20);
  EXPECT_EQ(edit.GetValue(), 20);
  EXPECT_EQ(edit.text(), "20");
  edit.SetMinValue(30);
  EXPECT_EQ(edit.GetValue(), 30);
  edit.SetMinValue(0);
  edit.SetMaxValue(100);
  edit.SetValue(std::numeric_limits<long double>::quiet_NaN());
  EXPECT_EQ(edit.GetValue(), 100);
  edit.SetValue(-5);
  EXPECT_EQ(edit.GetValue(), 0);

  edit.SetValue(2.5L);
  edit.SetDecimals(2);
  EXPECT_EQ(edit.GetFormatString(), "0.00");
  EXPECT_EQ(edit.GetDecimals(), 2);
  EXPECT_EQ(edit.text(), "2.50");
  edit.SetDecimals(0);
  EXPECT_EQ(edit.GetFormatString(), "0");
  EXPECT_EQ(edit.GetDecimals(), -1);
  EXPECT_EQ(edit.text(), "3");  // halves away from zero
  edit.SetDecimals(-3);
  EXPECT_EQ(edit.GetFormatString(), "0");
  for (const char* pattern : {"0.##", ".00", "0.0#"}) {
    edit.SetFormatString(pattern);
    EXPECT_EQ(edit.GetDecimals(), -1) << pattern;
  }
  edit.SetFormatString("0.000");
  EXPECT_EQ(edit.GetDecimals(), 3);
  EXPECT_EQ(changes, 2);

  TIntegerEdit whole;
  int wholeChanges = 0;
  Count(whole, wholeChanges);
  whole.SetValue(500);
  EXPECT_EQ(whole.GetValue(), 100);
  whole.SetMaxValue(10);
  EXPECT_EQ(whole.text(), "10");
  whole.SetValue(-1);
  EXPECT_EQ(whole.GetValue(), 0);
  EXPECT_EQ(wholeChanges, 0);
}

TEST_F(ValueEdits, TheSpinButtonAndTheArrowKeysStep) {
  TIntegerEdit edit;
  int changes = 0;
  Count(edit, changes);
  edit.resize(80, 24);
  edit.show();
  EXPECT_EQ(edit.SpinButton(), nullptr);
  PressKey(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.GetValue(), 0);  // without a spin button the arrows only move the caret

  edit.SetIncrement(5);
  ASSERT_NE(edit.SpinButton(), nullptr);
  QWidget* spin = edit.SpinButton();
  EXPECT_EQ(spin->width(), TValueEdit::kSpinWidth);
  EXPECT_EQ(spin->geometry().right(), edit.width() - 1 - edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
  EXPECT_EQ(edit.textMargins().right(), TValueEdit::kSpinWidth + 2);
  auto halves = spin->findChildren<QAbstractButton*>();
  ASSERT_EQ(halves.size(), 2);
  EXPECT_EQ(halves[0]->height(), (spin->height() + 1) / 2);
  EXPECT_EQ(halves[1]->y(), halves[0]->height() - 1);
  EXPECT_EQ(halves[1]->geometry().bottom(), spin->height() - 1);

  PressKey(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.GetValue(), 5);
  EXPECT_EQ(edit.cursorPosition(), edit.text().size());
  PressKey(&edit, Qt::Key_Up);
  PressKey(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.GetValue(), 5);
  EXPECT_EQ(changes, 3);
  ClickMouse(halves[0], {5, 3});
  EXPECT_EQ(edit.GetValue(), 10);
  ClickMouse(halves[1], {5, 3});
  ClickMouse(halves[1], {5, 3});
  ClickMouse(halves[1], {5, 3});
  EXPECT_EQ(edit.GetValue(), 0);  // clamped at the lower bound
  EXPECT_EQ(changes, 7);
  edit.setEnabled(false);
  EXPECT_FALSE(halves[0]->isEnabled());
  EXPECT_FALSE(halves[1]->isEnabled());
  edit.setEnabled(true);

  edit.SetIncrement(0);
  EXPECT_EQ(edit.SpinButton(), nullptr);
  EXPECT_EQ(edit.textMargins().right(), 0);
  PressKey(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.GetValue(), 0);

  TFloatEdit real;
  real.SetIncrement(0.25L);
  real.SetValue(1);
  real.StepUp();
  EXPECT_EQ(real.GetValue(), 1.25L);
  EXPECT_EQ(real.text(), "1.25");
}

TEST_F(ValueEdits, TheFocusSelectsTheText) {
  TFloatEdit edit;
  edit.SetValue(42);
  edit.show();
  EXPECT_EQ(edit.selectedText(), "");
  QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(&edit, &focus);
  EXPECT_EQ(edit.selectedText(), "42");
  edit.AutoSelect = false;
  edit.deselect();
  QCoreApplication::sendEvent(&edit, &focus);
  EXPECT_EQ(edit.selectedText(), "");
  edit.SetAlignment(taRightJustify);
  EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// Enter and Escape still reach the dialog's default and cancel buttons.
TEST_F(ValueEdits, DialogKeysReachTheDialog) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    QDialog dialog;
    auto* edit = new TFloatEdit(&dialog);
    edit->SetIncrement(1);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    edit->setFocus();
    PressKey(edit, key);
    EXPECT_EQ(dialog.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected) << key;
    EXPECT_FALSE(dialog.isVisible()) << key;
  }
}

// A form with value edits as an operator sees it: the spin button at the
// right edge, an invalid text in maroon.
TEST_F(ValueEdits, AFormWithValueEdits) {
  QWidget form;
  form.setStyleSheet("");
  auto* layout = new QVBoxLayout(&form);
  auto* radius = new TPBNumEdit(&form);
  radius->SetIncrement(0.5L);
  radius->SetValue(2.5L);
  auto* count = new TPBSpinEdit(&form);
  count->SetIncrement(1);
  auto* wrong = new TPBSuperSpin(&form);
  for (QWidget* w : {static_cast<QWidget*>(new QLabel("Radius", &form)), static_cast<QWidget*>(radius),
                     static_cast<QWidget*>(new QLabel("Count", &form)), static_cast<QWidget*>(count),
                     static_cast<QWidget*>(new QLabel("Invalid", &form)), static_cast<QWidget*>(wrong)})
    layout->addWidget(w);
  auto* off = new TPBSpinEdit(&form);
  off->SetIncrement(1);
  off->setEnabled(false);
  layout->addWidget(off);
  form.resize(180, 200);
  form.show();
  Type(*count, "2*3");
  Type(*wrong, "1/(2+");
  EXPECT_EQ(count->GetValue(), 6);
  const QImage shot = form.grab().toImage();
  if (const char* dir = std::getenv("WB_SHOT_DIR")) shot.save(QDir(dir).filePath("value-edits.png"));

  // Maroon pixels only in the invalid edit.
  auto maroonIn = [&shot](const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        QColor c = shot.pixelColor(x, y);
        if (c.red() > 90 && c.green() < 40 && c.blue() < 40) ++n;
      }
    return n;
  };
  EXPECT_GT(maroonIn(wrong->geometry()), 10);
  EXPECT_EQ(maroonIn(radius->geometry()), 0);
  // The spin button's glyphs: dark pixels in its upper and lower halves.
  const QRect spin = count->SpinButton()->geometry().translated(count->pos());
  auto darkIn = [&shot](const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(shot.pixel(x, y)) < 40) ++n;
    return n;
  };
  const QRect upper(spin.left() + 2, spin.top() + 2, spin.width() - 4, spin.height() / 2 - 3);
  const QRect lower(spin.left() + 2, spin.center().y() + 2, spin.width() - 4, spin.height() / 2 - 3);
  EXPECT_GE(darkIn(upper), 8);
  EXPECT_GE(darkIn(lower), 8);
  // A disabled edit's glyphs are grey with a white edge, nothing dark.
  const QRect offSpin = off->SpinButton()->geometry().translated(off->pos());
  EXPECT_EQ(darkIn(offSpin.adjusted(2, 2, -2, -2)), 0);
  int grey = 0;
  for (int y = offSpin.top(); y <= offSpin.bottom(); ++y)
    for (int x = offSpin.left(); x <= offSpin.right(); ++x)
      if (shot.pixel(x, y) == qRgb(128, 128, 128)) ++grey;
  EXPECT_GE(grey, 16);
}

}  // namespace
