/*
 * Fills the shared warning dialog with a two-line request to place three control points for the
 * plane cut, and shows it modally in one call.
 */
#include "hearing/shell/qt/EKSkinModellingMissingPlaneCutWarningFormUnit.h"

TMissingPlaneCutWarningForm::TMissingPlaneCutWarningForm(QWidget* parent)
    : TEKSkinModellingWarningForm("MissingPlaneCutWarningForm", "Common_Warning",
                                  {
                                      {"MPCWaring_Label1", "No plane cut was specified. Please place three"},
                                      {"MPCWaring_Label2", "control points to define the plane cut."},
                                  },
                                  {"images\\Ostrava\\ModellingMissingPlaneCutWarning.bmp"}, /*okButton=*/true, parent) {
}

void ShowMissingPlaneCutWarning(TAssemblyForm* document) {
  // The form is destroyed on return, and its result is dropped.
  TMissingPlaneCutWarningForm form;
  ShowWarningFormModal(form, document);
}
