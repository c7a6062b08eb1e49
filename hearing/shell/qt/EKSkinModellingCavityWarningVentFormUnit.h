#pragma once
// The hearing-shell edition's warning: tells that building the vent made the shell fail, and sends the user back to the
// vent's control points.

#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"

class TAssemblyForm;

class TCavityWarningVentForm : public TEKSkinModellingWarningForm {
 public:
  explicit TCavityWarningVentForm(QWidget* parent = nullptr);
};

// Shows the dialog modally, translated through Document when given, and
// frees it.
void ShowCavityWarningVent(TAssemblyForm* document);
