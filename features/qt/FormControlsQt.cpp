/*
 * Finds the named controls of a form, sorts them into the classes that can be stored, and gets or
 * sets their values. Collect does the walk behind FormComponents, and both kinds of name lookup
 * build on that list. FormControlClass is the one place that decides how a control is stored. The
 * value functions test the object's type themselves, so a new control type has to be added both
 * there and here.
 */
#include "features/qt/FormControlsQt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>

#include "platform/Reflection.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/qt/ValueEdits.h"

// The first match wins, so the order of the tests matters. The value edits that are stored come
// before the TValueEdit test, which keeps the remaining ones from being taken for something else
// further down.
TFormControlClass FormControlClass(const QObject* c) {
  using K = TFormControlClass;
  if (!c) return K::None;
  if (qobject_cast<const TPBSuperSpin*>(c)) return K::SuperSpin;
  if (qobject_cast<const TPBNumEdit*>(c) || qobject_cast<const QDoubleSpinBox*>(c)) return K::NumEdit;
  if (qobject_cast<const TPBSpinEdit*>(c) || qobject_cast<const QSpinBox*>(c)) return K::SpinEdit;
  if (qobject_cast<const TValueEdit*>(c)) return K::None;  // not an edit of text
  if (qobject_cast<const QCheckBox*>(c)) return K::CheckBox;
  if (qobject_cast<const QComboBox*>(c)) return K::ComboBox;
  if (qobject_cast<const QRadioButton*>(c)) return K::RadioButton;
  if (qobject_cast<const TRadioGroup*>(c)) return K::RadioGroup;
  if (qobject_cast<const QLineEdit*>(c)) return K::Edit;
  if (qobject_cast<const QPlainTextEdit*>(c) || qobject_cast<const QTextEdit*>(c)) return K::Memo;
  if (qobject_cast<const QScrollBar*>(c)) return K::ScrollBar;
  if (qobject_cast<const QSlider*>(c)) return K::TrackBar;
  // Asked last, so a widget of one of the classes above is stored by its plain value even if it
  // also implements the interface.
  if (dynamic_cast<const IStreamedComponent*>(c)) return K::Streamed;
  return K::None;
}

namespace {

// Qt gives its internal widgets names with this prefix, such as qt_scrollarea_viewport. A form's
// own control named this way would not be listed.
bool IsQtPart(const QObject* o) { return o->objectName().startsWith(QLatin1String("qt_")); }

// Another form that is a feature keeps its own controls.
bool IsOtherForm(const QObject* o, const QWidget& form) {
  auto* w = qobject_cast<const QWidget*>(o);
  // Holds for every child widget that is a window of its own, a plain dialog included.
  return w && w != &form && w->isWindow();
}

void Collect(QObject* parent, QWidget& form, std::vector<QObject*>& out) {
  for (QObject* child : parent->children()) {
    if (IsOtherForm(child, form)) continue;
    // Qt's own containers (a tab control's page stack, a scroll area's
    // viewport) are no controls, but the form's pages inside them are.
    if (IsQtPart(child)) {
      if (FormControlClass(child) == TFormControlClass::None) Collect(child, form, out);
      continue;
    }
    // A TValueEdit of class None still counts as a control here, so its inner widgets stay out of
    // the list.
    bool control = FormControlClass(child) != TFormControlClass::None || qobject_cast<const TValueEdit*>(child);
    // An object without a name is not listed but is still entered, so a named edit on an unnamed
    // panel is found. A parent comes before its children.
    if (!child->objectName().isEmpty()) out.push_back(child);
    // A control's inner widgets (a spin box's edit, a memo's scroll bars)
    // are not the form's.
    if (!control) Collect(child, form, out);
  }
}

}  // namespace

std::vector<QObject*> FormComponents(QWidget& form) {
  std::vector<QObject*> out;
  Collect(&form, form, out);
  return out;
}

// Walks the whole form on each call. When two components share a name, the first one made in the
// walk's order is found.
QObject* FindFormComponent(QWidget& form, std::string_view name) {
  for (QObject* c : FormComponents(form))
    if (SameName(c->objectName().toStdString(), name)) return c;
  return nullptr;
}

QObject* TFormComponentFinder::Search(std::string_view Name) const {
  // A QPointer turns null when its object is deleted, which is why each one is tested before its
  // name is read.
  for (const QPointer<QObject>& c : components_)
    if (c && SameName(c->objectName().toStdString(), Name)) return c.data();
  return nullptr;
}

// A miss gathers the whole form again before it answers null, so each name that is not on the form
// costs a full walk. The first call always gathers.
QObject* TFormComponentFinder::Find(std::string_view Name) {
  if (gathered_)
    if (QObject* c = Search(Name)) return c;
  components_.clear();
  for (QObject* c : FormComponents(form_)) components_.emplace_back(c);
  gathered_ = true;
  return Search(Name);
}

double ControlFloat(const QObject* c) {
  if (auto* e = qobject_cast<const TFloatEdit*>(c)) return static_cast<double>(e->GetValue());
  if (auto* s = qobject_cast<const QDoubleSpinBox*>(c)) return s->value();
  return 0;
}

void SetControlFloat(QObject* c, double value) {
  if (auto* e = qobject_cast<TFloatEdit*>(c)) {
    e->SetValue(value);
    // SetValue is followed by ChangeValue so that the edit reports the change. The spin box below
    // signals by itself, but only if its value really differs, and it holds the value to its range
    // and decimals.
    e->ChangeValue();
  }
  if (auto* s = qobject_cast<QDoubleSpinBox*>(c)) s->setValue(value);
}

int32_t ControlInt(const QObject* c) {
  if (auto* e = qobject_cast<const TIntegerEdit*>(c)) return e->GetValue();
  if (auto* s = qobject_cast<const QSpinBox*>(c)) return s->value();
  if (auto* b = qobject_cast<const QComboBox*>(c)) return b->currentIndex();
  if (auto* g = qobject_cast<const TRadioGroup*>(c)) return g->GetItemIndex();
  if (auto* s = qobject_cast<const QAbstractSlider*>(c)) return s->value();
  return 0;
}

// A combo box index outside the list becomes -1, no selection: with three items 2 is kept and 5
// gives -1. Qt's spin boxes and sliders move a value beyond their range to the nearest limit.
void SetControlInt(QObject* c, int32_t value) {
  if (auto* e = qobject_cast<TIntegerEdit*>(c)) {
    e->SetValue(value);
    e->ChangeValue();
  } else if (auto* s = qobject_cast<QSpinBox*>(c))
    s->setValue(value);
  else if (auto* b = qobject_cast<QComboBox*>(c))
    b->setCurrentIndex(value >= -1 && value < b->count() ? value : -1);
  else if (auto* g = qobject_cast<TRadioGroup*>(c))
    g->SetItemIndex(value);
  else if (auto* s = qobject_cast<QAbstractSlider*>(c))
    s->setValue(value);
}

bool ControlChecked(const QObject* c) {
  if (auto* b = qobject_cast<const QAbstractButton*>(c)) return b->isChecked();
  return false;
}

void SetControlChecked(QObject* c, bool value) {
  // Checking a radio button unchecks the others of its exclusive group, while unchecking the
  // checked one has no effect in Qt. A stored group is thus restored by the entry that holds 1.
  if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setChecked(value);
}

std::string ControlText(const QObject* c) {
  QString text;
  if (auto* e = qobject_cast<const QLineEdit*>(c))
    text = e->text();
  else if (auto* m = qobject_cast<const QPlainTextEdit*>(c))
    text = m->toPlainText();
  else if (auto* t = qobject_cast<const QTextEdit*>(c))
    text = t->toPlainText();
  else
    return std::string();
  // Folding CR LF to LF first keeps the next step from turning an existing CR LF into CR CR LF.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text.toStdString();
}

void SetControlFromText(QObject* control, const std::string& value) {
  switch (FormControlClass(control)) {
    case TFormControlClass::CheckBox:
    case TFormControlClass::RadioButton:
      // The comparison minds letter case: "True" unchecks the box.
      SetControlChecked(control, value == "1" || value == "true" || value == "yes");
      break;
    case TFormControlClass::NumEdit:
    case TFormControlClass::SuperSpin:
      SetControlFloat(control, std::stod(value));
      break;
    case TFormControlClass::SpinEdit:
    case TFormControlClass::ComboBox:
    case TFormControlClass::RadioGroup:
    case TFormControlClass::ScrollBar:
    case TFormControlClass::TrackBar:
      // Conversion stops at the first character that does not fit, so "2.5" sets 2. A number too
      // large for the type raises std::out_of_range.
      SetControlInt(control, std::stoi(value));
      break;
    default:
      SetControlText(control, value);
  }
}

void SetControlText(QObject* c, const std::string& text) {
  QString t = QString::fromStdString(text);
  if (auto* e = qobject_cast<QLineEdit*>(c)) {
    e->setText(t);
    return;
  }
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  if (auto* m = qobject_cast<QPlainTextEdit*>(c))
    m->setPlainText(t);
  else if (auto* x = qobject_cast<QTextEdit*>(c))
    x->setPlainText(t);
}
