/*
 * Fills the shared warning dialog with the text and picture for a vent that made the shell fail,
 * and shows it modally in one call.
 */
#include "hearing/shell/qt/EKSkinModellingCavityWarningVentFormUnit.h"

TCavityWarningVentForm::TCavityWarningVentForm(QWidget* parent)
    : TEKSkinModellingWarningForm("CavityWarningVentForm", "Common_Warning",
                                  {
                                      {"CVWarning_Label1", "The placement of the vent has resulted in an"},
                                      {"CVWarning_Label2", "error while modelling the hearing aid shell."},
                                      {"CVWarning_Label3", "Please return to the placement of the vent and"},
                                      {"CVWarning_Label4", "ajust the position of the vent control points."},
                                  },
                                  {"images\\Ostrava\\ModellingCavityWarningVent.bmp"}, /*okButton=*/true, parent) {}

void ShowCavityWarningVent(TAssemblyForm* document) {
  // The form is local, so nothing of it outlives the call, and the caller learns nothing about how
  // it was closed.
  TCavityWarningVentForm form;
  ShowWarningFormModal(form, document);
}
