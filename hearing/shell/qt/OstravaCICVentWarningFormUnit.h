#pragma once
// The hearing-shell edition's warning that the vent is too short to hold
// the half inner vent chosen for it: the user has to move the control
// points apart.

#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"

class TAssemblyForm;

class TCICVentWarningForm : public TEKSkinModellingWarningForm {
 public:
  explicit TCICVentWarningForm(QWidget* parent = nullptr);
};

// Shows the dialog modally, translated through Document when given, and
// frees it.
void ShowCICVentWarning(TAssemblyForm* document);
