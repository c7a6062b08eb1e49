/*
 * Lets the user change the shell's thickness in a modal dialog and passes a changed value on to
 * the skin. The work hangs on showing and hiding: showEvent loads the thickness and disables the
 * transform form, while hideEvent enables it again, writes a changed value and sends the skin back
 * a step. SkinObjects finds the two targets for both events. A handler registered at start-up
 * makes one dialog per transform form, reuses it and deletes it with the form.
 */
#include "hearing/shell/qt/AdvancedInitialPlacementFormUnit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormControlsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "tools/OShellFeatureUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// Under another edition the dialog still opens, but SkinObjects fails, so nothing is loaded or
// written.
constexpr uint8_t kAdvancedPlacementShellEdition = 1;

}  // namespace

TAdvancedInitialPlacementForm::TAdvancedInitialPlacementForm(TOTransformFeatureForm* owner)
    // No child of the form: disabling the form would disable it too.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FOwner(owner) {
  setObjectName(QStringLiteral("AdvancedInitialPlacementForm"));
  setWindowTitle(QStringLiteral("Advanced"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Electronics Placement"), this);
  group->setObjectName(QStringLiteral("GroupElectronicsPlacement"));
  auto* grid = new QGridLayout(group);
  EditShellThickness = NewRangeEdit<TPBNumEdit>(group, "EditShellThickness", 0, 100, 0.6, 2);
  AddRow(grid, "LabelShellThickness", "Shell Thickness", EditShellThickness);
  layout->addWidget(group);
  BtnOK = NewButton(this, "BtnOK", "&OK", nullptr);
  BtnOK->setDefault(true);
  layout->addWidget(BtnOK, 0, Qt::AlignRight);
  // Hiding is all that OK does, since hideEvent writes the value. Escape hides the dialog too and
  // so keeps the value as well.
  connect(BtnOK, &QPushButton::clicked, this, [this] { hide(); });
}

// Callers must go by the result and not by the pointers: if just one of the two objects is found,
// its pointer is set although the result is false.
bool TAdvancedInitialPlacementForm::SkinObjects(TOShellFeature*& shell, QWidget*& innerSurface) const {
  shell = nullptr;
  innerSurface = nullptr;
  if (GlobalMordanaProperty().Edition != kAdvancedPlacementShellEdition || !FOwner) return false;
  const IHearingShellSkin* skin = FindHearingShellSkin(FOwner->GetAssemblyForm());
  if (!skin) return false;
  TFeatureTreeItem* shellItem = skin->NamedItem("Shell Feature");
  TFeatureTreeItem* innerItem = skin->NamedItem("Shell Inner Surface");
  shell = shellItem ? dynamic_cast<TOShellFeature*>(shellItem->GetData()) : nullptr;
  innerSurface = innerItem ? dynamic_cast<QWidget*>(innerItem->GetData()) : nullptr;
  return shell && innerSurface;
}

void TAdvancedInitialPlacementForm::showEvent(QShowEvent* event) {
  TOShellFeature* shell = nullptr;
  QWidget* inner = nullptr;
  // Without the skin objects the edit keeps its last value, 0.6 at first.
  if (SkinObjects(shell, inner)) EditShellThickness->SetValue(static_cast<double>(shell->GetGlobalThickness()));
  if (FOwner) FOwner->setEnabled(false);
  QDialog::showEvent(event);
}

void TAdvancedInitialPlacementForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Comes before the early returns, so the form is enabled again even when there is nothing to
  // write.
  if (FOwner) FOwner->setEnabled(true);
  TOShellFeature* shell = nullptr;
  QWidget* inner = nullptr;
  if (!SkinObjects(shell, inner)) return;
  // For a shell of 0.604 an edit of 0.60 differs by 0.004 and is dropped below; 0.65 differs by
  // 0.046 and is written.
  const auto value = static_cast<float>(EditShellThickness->GetValue());
  // The edit shows two decimals; a value that only rounds differently is
  // the same thickness.
  if (std::fabs(value - shell->GetGlobalThickness()) < 0.005f) return;
  shell->SetGlobalThickness(value);
  // A thickness of 0.80 sets the wall to 0.82. A form without this edit is passed over and the
  // steps below still run.
  if (QObject* wall = FindFormComponent(*inner, "EditWallThickness"))
    SetControlFloat(wall, static_cast<double>(value + kInnerSurfaceExtra));
  // FOwner needs no test here, because SkinObjects succeeds only with an owner.
  FOwner->hide();
  if (IHearingShellSkin* skin = FindHearingShellSkin(FOwner->GetAssemblyForm()))
    skin->GoToProcessStep(kElectronicsStep);
}

namespace {

// Each transform form's dialog, made on first use and freed with the form.
std::map<const QObject*, QPointer<TAdvancedInitialPlacementForm>>& AdvancedInitialPlacementDialogs() {
  // The QPointer turns null if a dialog is deleted elsewhere, and the handler then makes a new
  // one.
  static std::map<const QObject*, QPointer<TAdvancedInitialPlacementForm>> dialogs;
  return dialogs;
}

}  // namespace

TAdvancedInitialPlacementForm* AdvancedInitialPlacementDialogOf(const TOTransformFeatureForm& form) {
  auto& dialogs = AdvancedInitialPlacementDialogs();
  const auto found = dialogs.find(&form);
  return found == dialogs.end() ? nullptr : found->second.data();
}

void RegisterAdvancedInitialPlacement() {
  TransformAdvancedDialog() = [](TOTransformFeatureForm& form) {
    TAdvancedInitialPlacementForm* dialog = AdvancedInitialPlacementDialogOf(form);
    if (!dialog) {
      dialog = new TAdvancedInitialPlacementForm(&form);
      AdvancedInitialPlacementDialogs()[&form] = dialog;
      // The dialog is the connection's context, so the slot is dropped if the dialog goes first.
      // The form is already being destroyed here, so its address serves only as the map key.
      QObject::connect(&form, &QObject::destroyed, dialog, [dialog](QObject* gone) {
        AdvancedInitialPlacementDialogs().erase(gone);
        delete dialog;
      });
    }
    // Blocks until the dialog is hidden.
    dialog->exec();
  };
}

namespace {
// The constant exists for its initialiser, which runs the registration during static
// initialisation.
const bool kAdvancedInitialPlacementRegistered = (RegisterAdvancedInitialPlacement(), true);
}  // namespace
