/*
 * Edits a copy of the shape boolean form's transducer-exit values in a separate dialog.
 * AdvancedExitPair matches the dialog's edits with the form's, and both events walk the same
 * pairs: showEvent copies from the form and disables it, hideEvent copies back and enables it.
 * Without an owner the dialog shows its built-in values and writes nothing.
 */
#include "hearing/shell/qt/AdvancedTransducerExitFormUnit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// The pairs of dialog and form edits, in the dialog's order.
std::pair<TPBNumEdit*, TPBNumEdit*> AdvancedExitPair(TAdvancedTransducerExitForm& d, TOShapeBoolFeatureForm& f,
                                                     int index) {
  // The default case serves index 5, but it would also take any index out of range. A further edit
  // needs a case of its own here and a higher kAdvancedExitEdits.
  switch (index) {
    case 0:
      return {d.EditExitInnerDiameter, f.EditExitInnerDiameter};
    case 1:
      return {d.EditExitOuterDiameter, f.EditExitOuterDiameter};
    case 2:
      return {d.EditExitHeight, f.EditExitHeight};
    case 3:
      return {d.EditExitFilletRadius, f.EditExitFilletRadius};
    case 4:
      return {d.EditExitTrapDiameter, f.EditExitTrapDiameter};
    default:
      return {d.EditExitTrapDepth, f.EditExitTrapDepth};
  }
}

// Must equal the number of pairs above: 6 covers indexes 0 to 5, and a smaller count would leave
// the last edits out of both copies.
constexpr int kAdvancedExitEdits = 6;

}  // namespace

TAdvancedTransducerExitForm::TAdvancedTransducerExitForm(TOShapeBoolFeatureForm* owner)
    // No child of the form: disabling the form would disable it too.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FOwner(owner) {
  setObjectName(QStringLiteral("AdvancedTransducerExitForm"));
  setWindowTitle(QStringLiteral("Advanced"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Transducer Exit"), this);
  group->setObjectName(QStringLiteral("GroupTransducerExit"));
  auto* grid = new QGridLayout(group);
  // The values given here matter only without an owner, since showEvent otherwise replaces them.
  const auto edit = [group](const char* name, double value) {
    return NewRangeEdit<TPBNumEdit>(group, name, 0, 1000, value, 2);
  };
  EditExitInnerDiameter = edit("EditExitInnerDiameter", 2.1);
  AddRow(grid, "LabelExitInnerDiameter", "Inner diameter", EditExitInnerDiameter);
  EditExitOuterDiameter = edit("EditExitOuterDiameter", 3.2);
  AddRow(grid, "LabelExitOuterDiameter", "Outer diameter", EditExitOuterDiameter);
  EditExitHeight = edit("EditExitHeight", 2.0);
  AddRow(grid, "LabelExitHeight", "Height", EditExitHeight);
  EditExitFilletRadius = edit("EditExitFilletRadius", 0.3);
  AddRow(grid, "LabelExitFilletRadius", "Outer fillet radius", EditExitFilletRadius);
  EditExitTrapDiameter = edit("EditExitTrapDiameter", 3.0);
  EditExitTrapDepth = edit("EditExitTrapDepth", 0.3);
  // These two have no row in the grid, but they remain in the pairs, so the form's trap values
  // travel through them and back. Removing them would leave AdvancedExitPair with null edits.
  for (TPBNumEdit* hidden : {EditExitTrapDiameter, EditExitTrapDepth}) {
    hidden->setEnabled(false);
    hidden->hide();
  }
  layout->addWidget(group);
  BtnOK = NewButton(this, "BtnOK", "&OK", nullptr);
  BtnOK->setDefault(true);
  layout->addWidget(BtnOK, 0, Qt::AlignRight);
  // The values are written by hideEvent, so closing with Escape keeps them just as OK does; there
  // is no way to cancel.
  connect(BtnOK, &QPushButton::clicked, this, [this] { hide(); });
}

void TAdvancedTransducerExitForm::showEvent(QShowEvent* event) {
  if (FOwner) {
    for (int i = 0; i < kAdvancedExitEdits; ++i) {
      const auto [mine, theirs] = AdvancedExitPair(*this, *FOwner, i);
      mine->SetValue(theirs->GetValue());
    }
    // Keeps the user from changing the form while the dialog holds copies, as hideEvent would
    // overwrite such changes.
    FOwner->setEnabled(false);
  }
  QDialog::showEvent(event);
}

void TAdvancedTransducerExitForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!FOwner) return;
  // Values are written back without checking whether they changed.
  for (int i = 0; i < kAdvancedExitEdits; ++i) {
    const auto [mine, theirs] = AdvancedExitPair(*this, *FOwner, i);
    theirs->SetValue(mine->GetValue());
  }
  // Follows the copy, so the form already holds the new values when it can be used again.
  FOwner->setEnabled(true);
}
