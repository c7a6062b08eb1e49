#pragma once
// The hearing-shell edition's warning: tells that the plane cut and offset step has no plane yet.

#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"

class TAssemblyForm;

class TMissingPlaneCutWarningForm : public TEKSkinModellingWarningForm {
 public:
  explicit TMissingPlaneCutWarningForm(QWidget* parent = nullptr);
};

// Shows the dialog modally, translated through Document when given, and
// frees it.
void ShowMissingPlaneCutWarning(TAssemblyForm* document);
