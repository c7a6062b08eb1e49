/*
 * Places labels and check boxes at given points, empties group boxes and carries the values of one
 * form's controls over to another's. The two creators share one template. The value copy builds on
 * the name lookup: it walks the source's descendants, looks up each name in the target and hands
 * the pair to a chain of typed copies. No state is kept between calls.
 */
#include "view/qt/niUtilUnitControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>

#include "platform/Reflection.h"
#include "platform/qt/RadioGroupQt.h"

namespace {

// Text, parent, left and top in this order, as the forms place them.
template <class TControl>
TControl* CreateAt(const std::string& caption, int32_t left, int32_t top, QWidget* parent) {
  auto* control = new TControl();
  control->setText(QString::fromStdString(caption));
  control->setParent(parent);
  // Has to follow setParent, which moves the widget to (0, 0) of its new parent.
  control->move(left, top);
  // setParent also hides the widget, so without this a control added to a visible form would not
  // appear.
  control->show();
  return control;
}

// Copies Get's value from Source into Target when both are of class T;
// false when Source is not one.
template <class T, class TGet, class TSet>
bool CopyAs(QObject* source, QObject* target, TGet get, TSet set) {
  auto* from = qobject_cast<T*>(source);
  if (!from) return false;
  // A namesake of another class is left alone, yet the result is still true: the source's kind is
  // settled, so the chain of attempts ends here.
  if (auto* to = qobject_cast<T*>(target)) set(to, get(from));
  return true;
}

}  // namespace

QLabel* CreateLabelAt(const std::string& caption, int32_t left, int32_t top, QWidget* parent) {
  return CreateAt<QLabel>(caption, left, top, parent);
}

QCheckBox* CreateCheckBoxAt(const std::string& caption, int32_t left, int32_t top, QWidget* parent) {
  return CreateAt<QCheckBox>(caption, left, top, parent);
}

// Looks up a direct child afresh after each delete, since a destroyed child leaves the list and
// takes its own children with it. A layout is not a widget and stays.
void FreeGroupBoxControls(QWidget* groupBox) {
  while (QWidget* child = groupBox->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

QObject* FindComponent(QObject* owner, std::string_view name) {
  if (!owner || name.empty()) return nullptr;
  for (QObject* component : owner->findChildren<QObject*>())
    if (SameName(component->objectName().toStdString(), name)) return component;
  return nullptr;
}

// The setters run with signals on, so a changed value can trigger the target's handlers while
// later controls still hold their old values.
void CopyControlValues(QObject* source, QObject* target) {
  if (!source || !target) return;
  for (QObject* from : source->findChildren<QObject*>()) {
    // Qt's own parts of a control (a spin box's edit) are not the form's.
    if (from->objectName().isEmpty() || from->objectName().startsWith(QLatin1String("qt_"))) continue;
    // Searches the whole target for each name. If two source components of one kind share a name,
    // both write to the same match and the later one wins.
    QObject* to = FindComponent(target, from->objectName().toStdString());
    if (!to) continue;
    // The first class that matches decides.
    static_cast<void>(
        CopyAs<QDoubleSpinBox>(
            from, to, [](auto* c) { return c->value(); }, [](auto* c, double v) { c->setValue(v); }) ||
        CopyAs<QSpinBox>(
            from, to, [](auto* c) { return c->value(); }, [](auto* c, int v) { c->setValue(v); }) ||
        CopyAs<QCheckBox>(
            from, to, [](auto* c) { return c->isChecked(); }, [](auto* c, bool v) { c->setChecked(v); }) ||
        CopyAs<QComboBox>(
            from, to, [](auto* c) { return c->currentIndex(); }, [](auto* c, int v) { c->setCurrentIndex(v); }) ||
        CopyAs<QRadioButton>(
            from, to, [](auto* c) { return c->isChecked(); }, [](auto* c, bool v) { c->setChecked(v); }) ||
        CopyAs<TRadioGroup>(
            from, to, [](auto* c) { return c->GetItemIndex(); }, [](auto* c, int v) { c->SetItemIndex(v); }) ||
        CopyAs<QLineEdit>(
            from, to, [](auto* c) { return c->text(); }, [](auto* c, const QString& v) { c->setText(v); }) ||
        CopyAs<QScrollBar>(
            from, to, [](auto* c) { return c->value(); }, [](auto* c, int v) { c->setValue(v); }) ||
        CopyAs<QPlainTextEdit>(
            from, to, [](auto* c) { return c->toPlainText(); },
            [](auto* c, const QString& v) { c->setPlainText(v); }) ||
        CopyAs<QTextEdit>(
            from, to, [](auto* c) { return c->toPlainText(); }, [](auto* c, const QString& v) { c->setPlainText(v); }));
  }
}

void SetDockCaption(QWidget* dock, const std::string& text) { dock->setWindowTitle(QString::fromStdString(text)); }
