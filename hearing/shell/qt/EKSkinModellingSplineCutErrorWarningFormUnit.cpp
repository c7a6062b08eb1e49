/*
 * Describes one warning as data, four text lines and a picture, and leaves the building and
 * showing to the shared warning form.
 */
#include "hearing/shell/qt/EKSkinModellingSplineCutErrorWarningFormUnit.h"

TSplineCutErrorWarningForm::TSplineCutErrorWarningForm(QWidget* parent)
    : TEKSkinModellingWarningForm(
          "SplineCutErrorWarningForm", "Common_Warning",
          {
              {"SCEWarning_Label1", "The spline cut did not result in any sizing of the impression."},
              {"SCEWarning_Label2", "Please make sure the nessesary spline(s) are set and can"},
              {"SCEWarning_Label3", "be traced. If in doubt, use the different preview buttons "},
              {"SCEWarning_Label4", "present in the step."},
          },
          {"images\\Ostrava\\ModellingSplineCutErrorWarning.bmp"}, /*okButton=*/true, parent) {}

void ShowSplineCutErrorWarning(TAssemblyForm* document) {
  // The call below returns only after the dialog has closed, so a local form lives long enough;
  // its result is dropped.
  TSplineCutErrorWarningForm form;
  ShowWarningFormModal(form, document);
}
