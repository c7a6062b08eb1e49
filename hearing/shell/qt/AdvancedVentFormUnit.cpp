/*
 * Edits a copy of the vent form's diameters, offsets and half vent length in a separate dialog.
 * AdvancedVentPairs joins the edits of both sides; showEvent copies from the vent form and
 * disables it, and hideEvent copies back, enables the apply buttons and then the form. The new
 * values are left for the user to apply there.
 */
#include "hearing/shell/qt/AdvancedVentFormUnit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "hearing/shell/qt/OVentFeatureFormUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// The dialog's edits beside the vent form's, in the dialog's order.
std::array<std::pair<TPBNumEdit*, TPBNumEdit*>, 5> AdvancedVentPairs(TAdvancedVentForm& d, TOVentFeatureForm& f) {
  // Both copy directions use this list, so an edit missing here would be neither loaded nor
  // written back. A further pair also needs a larger array size in the return type.
  return {{{d.EditVentOuterDiameter, f.EditVentOuterDiameter},
           {d.EditVentInnerDiameter, f.EditVentInnerDiameter},
           {d.EditVentOuterOffsetFromSurface, f.EditVentOuterOffsetFromSurface},
           {d.EditVentInnerOffsetFromSurface, f.EditVentInnerOffsetFromSurface},
           {d.EditHalfVentFixedLength, f.EditHalfVentFixedLength}}};
}

}  // namespace

TAdvancedVentForm::TAdvancedVentForm(TOVentFeatureForm* ventForm)
    // No child of the vent form: disabling the form would disable it too.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FVentForm(ventForm) {
  setObjectName(QStringLiteral("AdvancedVentForm"));
  setWindowTitle(QStringLiteral("Advanced"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Vent"), this);
  group->setObjectName(QStringLiteral("GroupVent"));
  auto* grid = new QGridLayout(group);
  int row = 0;
  // Adds one line of caption, edit and unit and moves row on, so the order of the calls below is
  // the order on screen: the outer diameter gets row 0 and the half vent length row 4. The range
  // reaches below zero because the offsets may be negative, as their starting values are.
  const auto edit = [&](const char* label, const char* name, const char* caption, double value) {
    auto* e = NewRangeEdit<TPBNumEdit>(group, name, -10000, 10000, value, 2);
    grid->addWidget(NewLabel(group, label, caption), row, 0);
    grid->addWidget(e, row, 1);
    // The unit label is named after its caption label, for example LabelVentOuterDiameterUnit. The
    // temporary string lives until the call returns, so the pointer is valid throughout it.
    grid->addWidget(NewLabel(group, (std::string(label) + "Unit").c_str(), "mm"), row, 2);
    ++row;
    return e;
  };
  EditVentOuterDiameter = edit("LabelVentOuterDiameter", "EditVentOuterDiameter", "Outer diameter", 3.5);
  EditVentInnerDiameter = edit("LabelVentInnerDiameter", "EditVentInnerDiameter", "Inner diameter", 1.6);
  EditVentOuterOffsetFromSurface =
      edit("LabelVentOuterOffsetFromSurface", "EditVentOuterOffsetFromSurface", "Outer offset", -1.4);
  EditVentInnerOffsetFromSurface =
      edit("LabelVentInnerOffsetFromSurface", "EditVentInnerOffsetFromSurface", "Inner offset", -1.6);
  EditHalfVentFixedLength = edit("LabelHalfVentFixedLength", "EditHalfVentFixedLength", "Half vent length", 8.0);
  layout->addWidget(group);
  BtnOK = NewButton(this, "BtnOK", "&OK", nullptr);
  BtnOK->setDefault(true);
  layout->addWidget(BtnOK, 0, Qt::AlignRight);
  // Escape hides the dialog as well, so it also ends in hideEvent and keeps the values.
  connect(BtnOK, &QPushButton::clicked, this, [this] { hide(); });
}

void TAdvancedVentForm::showEvent(QShowEvent* event) {
  if (FVentForm) {
    for (const auto& [mine, theirs] : AdvancedVentPairs(*this, *FVentForm)) mine->SetValue(theirs->GetValue());
    // While the dialog is open the vent form must not change, since hideEvent overwrites its five
    // edits.
    FVentForm->setEnabled(false);
  }
  QDialog::showEvent(event);
}

void TAdvancedVentForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!FVentForm) return;
  for (const auto& [mine, theirs] : AdvancedVentPairs(*this, *FVentForm)) theirs->SetValue(mine->GetValue());
  // Both buttons are enabled even if no value changed, and either may be null. On a form that is
  // still disabled they become usable only with the call below.
  for (QPushButton* apply : {FVentForm->BtnApply, FVentForm->ButtonApply})
    if (apply) apply->setEnabled(true);
  FVentForm->setEnabled(true);
}
