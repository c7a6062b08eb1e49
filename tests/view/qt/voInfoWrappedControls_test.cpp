/*
 * Exercises the single controls that can be put into an info panel: their default sizes, their
 * value limits and when they announce a change. Input goes through simulated clicks and key
 * presses or through the setters, and counters in the callbacks show how often a control reported
 * back. The colour dialog is replaced by a scripted runner, so no test waits for a user.
 */
#include "view/qt/voInfoWrappedControls.h"

#include <gtest/gtest.h>

#include <QAction>

#include "foundation/util/qt/voBasicUtilDrawing.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"

namespace {

// The colour dialog answers from a script; it may change the custom colours
// it is given, as the user can before cancelling.
class TScriptedColorDialog {
 public:
  // The runner captures this, so the object has to stay alive and in place while it is installed.
  // It writes the colour and the custom colours even when confirm is false, which leaves it to the
  // picker to discard them.
  TScriptedColorDialog()
      : previous_(SetColorDialogRunner([this](TColor& color, std::vector<TColor>& custom) {
          ++asked;
          color = chosen;
          custom = {RGBColor(1, 2, 3), RGBColor(4, 5, 6)};
          return confirm;
        })) {}
  // Puts the earlier runner back, so that no later dialog calls into a destroyed object.
  ~TScriptedColorDialog() { SetColorDialogRunner(previous_); }
  int asked = 0;
  bool confirm = false;
  TColor chosen = RGBColor(10, 200, 30);

 private:
  TColorDialogRunner previous_;
};

TEST(InfoButton, AutomaticWidthOnceItHasAParent) {
  QtTestApp();
  QRect measured;
  MeasureTextRect("OK", 9, 0, 0, /*rightToLeft=*/false, "Tahoma", 0, measured);
  TvoInfoButton loose;
  loose.SetCaption("OK");
  const int before = loose.width();
  loose.UpdateSize();
  EXPECT_EQ(loose.width(), before) << "no parent: no automatic width";
  QWidget parent;
  auto* button = new TvoInfoButton(&parent);
  button->SetCaption("OK");
  // Asking for the height also applies the automatic width, the measured text plus 20, as the next
  // two checks show.
  EXPECT_EQ(button->GetRequiredHeight(300), 20);
  EXPECT_EQ(button->width(), measured.width() + 20);
  EXPECT_EQ(button->minimumWidth(), measured.width() + 20);
  auto* fixed = new TvoInfoButton(&parent);
  fixed->SetCaption("OK");
  // An explicit size turns the automatic width off: UpdateSize then keeps 80 whatever the caption
  // needs.
  fixed->SetSize(80);
  fixed->UpdateSize();
  EXPECT_EQ(fixed->width(), 80);

  int links = 0;
  button->Link = [&](TObject* sender) {
    EXPECT_EQ(sender, button);
    ++links;
  };
  // The right mouse button and the space bar both follow the link, hence two calls.
  ClickMouse(button, QPoint(3, 3), Qt::RightButton);
  PressKey(button, Qt::Key_Space);
  EXPECT_EQ(links, 2);
  QAction action("Go");
  int triggered = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
  // Binding replaces the caption with the text of the action, and a click then triggers that
  // action.
  button->BindAction(&action);
  EXPECT_EQ(button->GetCaption(), "Go");
  ClickMouse(button, QPoint(3, 3));
  EXPECT_EQ(triggered, 1);
}

TEST(InfoColorPicker, ASquareWhoseCancelChangesNothing) {
  QtTestApp();
  TScriptedColorDialog dialog;
  TvoInfoColorPicker picker;
  EXPECT_EQ(picker.size(), QSize(24, 24));
  picker.SetSize(16);
  EXPECT_EQ(picker.size(), QSize(16, 16));
  picker.SetColor(RGBColor(200, 0, 0));
  int changes = 0;
  // Attached after SetColor, so the counter covers only what the dialog causes.
  picker.OnChange = [&](TObject*) { ++changes; };
  ClickMouse(&picker, QPoint(4, 4));
  EXPECT_EQ(dialog.asked, 1);
  EXPECT_EQ(picker.GetColor(), RGBColor(200, 0, 0));
  EXPECT_TRUE(picker.CustomColors().empty());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(picker.grab().toImage().pixelColor(8, 8), QColor(200, 0, 0));
  dialog.confirm = true;
  picker.Pick();
  EXPECT_EQ(picker.GetColor(), RGBColor(10, 200, 30));
  EXPECT_EQ(picker.CustomColors().size(), 2u);
  EXPECT_EQ(changes, 1);
}

// Three characters from index 1 stay selected through every alignment change, and OnChange fires
// for SetText alone: the count is still 1 after four calls of SetAlignment.
TEST(InfoEdit, AlignmentKeepsTheSelectionAndThePasswordIsMasked) {
  QtTestApp();
  TvoInfoEdit edit;
  EXPECT_EQ(edit.width(), 213);
  int changes = 0;
  edit.OnChange = [&](TObject*) { ++changes; };
  edit.SetText("abcdef");
  edit.setSelection(1, 3);
  for (TAlignment a : {TAlignment::taRightJustify, TAlignment::taCenter, TAlignment::taLeftJustify}) {
    edit.SetAlignment(a);
    EXPECT_EQ(edit.selectionStart(), 1);
    EXPECT_EQ(edit.selectionLength(), 3);
  }
  edit.SetAlignment(TAlignment::taRightJustify);
  EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
  EXPECT_EQ(changes, 1);

  TvoPasswordInfoEdit password;
  password.SetText("s3cret");
  EXPECT_EQ(password.echoMode(), QLineEdit::Password);
  EXPECT_EQ(password.GetText(), "s3cret");
  EXPECT_EQ(password.displayText().toStdString().find("s3cret"), std::string::npos);
}

TEST(InfoValueControls, DefaultsOfTheOtherKinds) {
  QtTestApp();
  TvoInfoNumEdit num;
  EXPECT_EQ(num.GetMinValue(), 0);
  EXPECT_EQ(num.GetDecimals(), 2);
  EXPECT_EQ(num.GetIncrement(), 0.01L);
  EXPECT_NE(num.SpinButton(), nullptr);
  EXPECT_EQ(num.width(), 60);
  // Values below the minimum of 0 are raised to it, so -3 reads back as 0.
  num.SetValue(-3);
  EXPECT_EQ(num.GetValue(), 0.0f);
  num.SetValue(1234.5f);
  EXPECT_EQ(num.GetValue(), 1234.5f);
  // Typed text is an expression, and its value announces the change.
  InitGlobalSymbolTable();
  int changes = 0;
  num.OnChange = [&](TObject*) { ++changes; };
  // Evaluation runs between InitGlobalSymbolTable and FreeGlobalSymbolTable, so keep the typed
  // text and the read of its value inside that pair.
  num.setText(QStringLiteral("2*1.25"));
  EXPECT_EQ(num.GetValue(), 2.5f);
  EXPECT_EQ(changes, 1);
  FreeGlobalSymbolTable();
  TvoInfoCombobox combo;
  EXPECT_FALSE(combo.isEditable());
  combo.addItems({"a", "b"});
  // A plain QComboBox selects its first entry when it is filled; this one must stay at -1 until an
  // index is set.
  EXPECT_EQ(combo.GetItemIndex(), -1) << "filling selects nothing";
  combo.SetItemIndex(1);
  combo.addItem("c");
  EXPECT_EQ(combo.GetItemIndex(), 1);
  TvoInfoListBox list;
  EXPECT_EQ(list.size(), QSize(213, 200));
  TvoInfoMemo memo;
  EXPECT_EQ(memo.height(), 100);
  TvoInfoTrackBar track;
  EXPECT_EQ(track.height(), 26);
  TvoInfoDateTimePicker picker;
  picker.SetDateTime(45000.5);  // 15 March 2023, noon
  EXPECT_EQ(picker.date(), QDate(2023, 3, 15));
  // The whole part counts days and the fraction is the time of day, so .5 has to survive the round
  // trip as noon.
  EXPECT_DOUBLE_EQ(picker.GetDateTime(), 45000.5);
  TvoInfoCheckListBox checks;
  checks.AddItem("one", /*checked=*/true);
  EXPECT_TRUE(checks.GetChecked(0));
  // An index past the end reads as unchecked instead of failing.
  EXPECT_FALSE(checks.GetChecked(5));
  TvoInfoTntPanel panel;
  EXPECT_EQ(panel.width(), 213);
  EXPECT_EQ(panel.GetHeight(), 200);
  panel.SetRatio(0.5f);
  EXPECT_EQ(panel.height(), 106);  // 213 / 2 rounded half to even
  // The ratio still rules, so the requested 30 is ignored.
  panel.SetHeight(30);
  EXPECT_EQ(panel.height(), 106);
}

}  // namespace
