#pragma once
// The hearing-shell edition's warning: tells that the electronics or the spline cut made the shell fail, with a picture
// of each.

#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"

class TAssemblyForm;

class TCavityWarningElectronicsSplineForm : public TEKSkinModellingWarningForm {
 public:
  explicit TCavityWarningElectronicsSplineForm(QWidget* parent = nullptr);
};

// Shows the dialog modally, translated through Document when given, and
// frees it.
void ShowCavityWarningElectronicsSpline(TAssemblyForm* document);
