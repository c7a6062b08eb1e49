/*
 * Fills the shared warning dialog with four keyed text lines, one picture and an OK button for a
 * failed electronics placement, and wraps building and showing it in one call.
 */
#include "hearing/shell/qt/EKSkinModellingCavityWarningElectronicsFormUnit.h"

TCavityWarningElectronicsForm::TCavityWarningElectronicsForm(QWidget* parent)
    : TEKSkinModellingWarningForm("CavityWarningElectronicsForm", "Common_Warning",
                                  {
                                      {"CEWarning_Label1", "The placement of the electronics has resulted"},
                                      {"CEWarning_Label2", "in an error while modelling the hearing aid shell."},
                                      {"CEWarning_Label3", "Please return to the placement of the electonics"},
                                      {"CEWarning_Label4", "and ajust the position of the electronics."},
                                  },
                                  {"images\\Ostrava\\ModellingCavityWarningElectronics.bmp"}, /*okButton=*/true,
                                  parent) {}

void ShowCavityWarningElectronics(TAssemblyForm* document) {
  // The form lives on the stack, so it is destroyed when the modal call returns; its result is not
  // passed on.
  TCavityWarningElectronicsForm form;
  ShowWarningFormModal(form, document);
}
