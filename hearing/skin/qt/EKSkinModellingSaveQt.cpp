/*
 * Gives the skin three callbacks for saving: one runs the save form, one shows the warning about
 * missing items, and one carries out a form's operation by its name. The skin calls them without
 * knowing the window classes behind them. InstallModellingSave has to run before they are used,
 * and the skin must then stay at its address, as each callback holds a pointer to it.
 */
#include "hearing/skin/qt/EKSkinModellingSaveQt.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <memory>
#include <string>

#include "editing/qt/ORemoveCracksFeatureFormUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSaveFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSaveMissingWarningFormUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingSave.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "skins/SkinHostUnit.h"

TModellingSaveChoices SaveFormChoices(const TEKSkinModellingSaveForm& form) {
  TModellingSaveChoices c;
  c.ID = form.EditID->text().toStdString();
  c.AutoSave = form.ChBoxAutoSave->isChecked();
  c.ModelingTree = form.ChBoxModelingTree->isChecked();
  c.MaterialList = form.ChBoxMaterialList->isChecked();
  c.MillingModel = form.ChBoxMillingModel->isChecked();
  c.SLS = form.ChBoxSLS->isChecked();
  c.SLA = form.ChBoxSLA->isChecked();
  c.OutputModel = form.ChBoxOutputModel->isChecked();
  c.Faceplate = form.ChBoxFaceplate->isChecked();
  c.Components = form.ChBoxComponents->isChecked();
  return c;
}

namespace {

// Answers whether the operation was found and started. A cut form knows just its two names and
// answers false for others at once; the crack and node forms pass names they don't match on to the
// host's forms.
bool RunSkinFormOperation(TekSkinModelling& skin, TObject* form, const std::string& operation) {
  if (auto* cut = dynamic_cast<TOSplineCutBFeatureForm*>(form)) {
    if (operation == "BtnEKSkinClearClick")
      cut->BtnEKSkinClearClick();
    else if (operation == "BtnOstravaStepVentClearClick")
      cut->BtnOstravaStepVentClearClick();
    else
      return false;
    return true;
  }
  if (auto* cracks = dynamic_cast<TORemoveCracksFeatureForm*>(form); cracks && operation == "BtnClearClick") {
    cracks->BtnClearClick();
    return true;
  }
  if (auto* node = dynamic_cast<TPFacetmodelFeatureForm*>(form); node && operation == "PopupMenuMR_SaveAsClick") {
    node->PopupMenuMR_SaveAsClick(nullptr);
    return true;
  }
  ISkinHost* host = skin.GetHost();
  return host && host->Forms().RunFormOperation(form, operation);
}

}  // namespace

void InstallModellingSave(TekSkinModelling& skin) {
  TekSkinModelling* target = &skin;
  skin.RunSaveForm = [target](TModellingSaveChoices& choices) {
    // The form is kept in FSaveForm between runs, so its check boxes stay as they were last left;
    // only the ID is filled in from choices.
    auto* form = dynamic_cast<TEKSkinModellingSaveForm*>(target->FSaveForm.get());
    if (!form) {
      // No parent: the skin owns the form and frees it.
      auto made = std::make_unique<TEKSkinModellingSaveForm>();
      // Take the pointer before the move, which leaves made empty.
      form = made.get();
      target->FSaveForm = std::move(made);
    }
    form->EditID->setText(QString::fromStdString(choices.ID));
    // Cancelling leaves choices untouched; accepting replaces them with what the form shows.
    if (form->exec() != QDialog::Accepted) return false;
    choices = SaveFormChoices(*form);
    return true;
  };
  // The document is fetched at each call, so the warning uses the skin's current one.
  skin.ShowSaveMissing = [target](const std::string& list) {
    return ShowSaveMissingWarning(list, target->GetDocument());
  };
  skin.RunFormOperation = [target](TObject* form, const std::string& operation) {
    return RunSkinFormOperation(*target, form, operation);
  };
}
