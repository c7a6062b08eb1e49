/*
 * Supplies the fixed texts, picture and OK button of the short-vent warning to the shared warning
 * form, and shows that form modally for a document.
 */
#include "hearing/shell/qt/OstravaCICVentWarningFormUnit.h"

TCICVentWarningForm::TCICVentWarningForm(QWidget* parent)
    : TEKSkinModellingWarningForm("CICVentWarningForm", "Common_Warning",
                                  {
                                      {"CICVentWarning_Label1", "The specified vent is too short to create the"},
                                      {"CICVentWarning_Label2", "selected half inner vent."},
                                      {"CICVentWarning_Label3", "Please adjust the control points to create a"},
                                      {"CICVentWarning_Label4", "longer vent."},
                                  },
                                  {"images\\Ostrava\\ModellingCICVentWarning.bmp"}, /*okButton=*/true, parent) {}

void ShowCICVentWarning(TAssemblyForm* document) {
  // The form is a local without a parent, so it is destroyed on return and each call starts with a
  // fresh dialog.
  TCICVentWarningForm form;
  ShowWarningFormModal(form, document);
}
