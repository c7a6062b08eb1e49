/*
 * Fills the shared warning dialog for a failure that either the electronics or the spline cut may
 * have caused, and shows it modally in one call.
 */
#include "hearing/shell/qt/EKSkinModellingCavityWarningElectronicsSplineFormUnit.h"

// Each text line pairs a translation key with its English text. The picture list takes two entries
// here, one for each possible cause.
TCavityWarningElectronicsSplineForm::TCavityWarningElectronicsSplineForm(QWidget* parent)
    : TEKSkinModellingWarningForm(
          "CavityWarningElectronicsSplineForm", "Common_Warning",
          {
              {"CESWarning_Label1", "The placement of the electronics or spline cut has resulted"},
              {"CESWarning_Label2", "in an error while modelling the hearing aid shell."},
              {"CESWarning_Label3", "Please return to the placement of the electonics or spline cut"},
              {"CESWarning_Label4", "and ajust the position of the eletronics or spline cut."},
          },
          {"images\\Ostrava\\ModellingCavityWarningElectronicsSpline1.bmp",
           "images\\Ostrava\\ModellingCavityWarningElectronicsSpline2.bmp"},
          /*okButton=*/true, parent) {}

void ShowCavityWarningElectronicsSpline(TAssemblyForm* document) {
  TCavityWarningElectronicsSplineForm form;
  ShowWarningFormModal(form, document);
}
