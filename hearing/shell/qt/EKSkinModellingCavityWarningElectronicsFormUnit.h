#pragma once
// The hearing-shell edition's warning: tells that the placed electronics made the shell fail, and sends the user back
// to their placement.

#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"

class TAssemblyForm;

class TCavityWarningElectronicsForm : public TEKSkinModellingWarningForm {
 public:
  explicit TCavityWarningElectronicsForm(QWidget* parent = nullptr);
};

// Shows the dialog modally, translated through Document when given, and
// frees it.
void ShowCavityWarningElectronics(TAssemblyForm* document);
