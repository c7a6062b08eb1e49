/*
 * Hands three text lines, a picture and an OK button to the shared warning form, then shows the
 * result from a local object.
 */
#include "hearing/shell/qt/EKSkinModellingSplineCutErrorWarning2FormUnit.h"

// Each piece of the message has a language key of its own, so a reworded text must stay cut into
// matching lines.
TSplineCutErrorWarning2Form::TSplineCutErrorWarning2Form(QWidget* parent)
    : TEKSkinModellingWarningForm(
          "SplineCutErrorWarning2Form", "Common_Warning",
          {
              {"SCE2Warning_Label1", "The spline cut is no longer valid due to changes in the input"},
              {"SCE2Warning_Label2", "model or the placement of the electronics."},
              {"SCE2Warning_Label3", "Please update the spline cut."},
          },
          {"images\\Ostrava\\ModellingSplineCutErrorWarning2.bmp"}, /*okButton=*/true, parent) {}

void ShowSplineCutErrorWarning2(TAssemblyForm* document) {
  TSplineCutErrorWarning2Form form;
  ShowWarningFormModal(form, document);
}
