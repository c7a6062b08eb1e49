#pragma once
// The controls of a form that is a feature, as its stored streams and the
// form defaults see them: the form's named controls in the order they were
// made (a depth-first walk that does not enter a control and passes over
// Qt's own parts), their class, and their values.
//
// Numeric edits are the value edits of the older forms' classes, TPBNumEdit
// and TPBSuperSpin (floats) and TPBSpinEdit (integers), or QDoubleSpinBox
// and QSpinBox; a plain TFloatEdit or TIntegerEdit is stored by none of the
// streams. The other kinds are Qt's widgets: check
// boxes QCheckBox, radio buttons QRadioButton, combo boxes QComboBox, radio
// groups TRadioGroup, edits QLineEdit, memos QPlainTextEdit or QTextEdit,
// scroll bars QScrollBar, track bars QSlider. A QObject that implements
// IStreamedComponent (the selection handlers) carries a block of its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "features/StreamedComponent.h"

class QObject;
class QWidget;

enum class TFormControlClass {
  None,
  NumEdit,    // TPBNumEdit, QDoubleSpinBox
  SuperSpin,  // TPBSuperSpin: a float too, but not in the named-control lists
  SpinEdit,
  CheckBox,
  ComboBox,
  RadioButton,
  RadioGroup,
  Edit,
  Memo,
  ScrollBar,
  TrackBar,
  Streamed,
};

TFormControlClass FormControlClass(const QObject* control);

// The named components of the form in the order they were made. The form's
// own sub-forms (other feature forms among its children) are not entered.
std::vector<QObject*> FormComponents(QWidget& form);
// The component of that name, compared without regard to letter case; null
// when none.
QObject* FindFormComponent(QWidget& form, std::string_view name);
// The same for a reader that looks up many names: gathering walks every
// child of the form, so the components are gathered once and again only
// when a name is not among them (a handler may make or free controls while
// values are read; freed ones are skipped).
class TFormComponentFinder {
 public:
  explicit TFormComponentFinder(QWidget& Form) : form_(Form) {}
  QObject* Find(std::string_view Name);

 private:
  QObject* Search(std::string_view Name) const;
  QWidget& form_;
  std::vector<QPointer<QObject>> components_;
  bool gathered_ = false;
};

// Values by class; a control of another class answers 0 or empty and takes
// nothing. Setting a value signals the change as a user's change would (a
// value edit's OnChangeValue fires).
double ControlFloat(const QObject* control);
void SetControlFloat(QObject* control, double value);
int32_t ControlInt(const QObject* control);  // spin edit, index, position
void SetControlInt(QObject* control, int32_t value);
bool ControlChecked(const QObject* control);
void SetControlChecked(QObject* control, bool value);
// Edits and memos; a memo's lines are joined by CR LF.
std::string ControlText(const QObject* control);
void SetControlText(QObject* control, const std::string& text);
// A value as a script or a listing writes it: a check box "1" ("true",
// "yes") or anything else, value edits a number, lists, spin edits and
// bars an integer, other controls their text. A number that does not
// convert raises std::invalid_argument.
void SetControlFromText(QObject* control, const std::string& value);
