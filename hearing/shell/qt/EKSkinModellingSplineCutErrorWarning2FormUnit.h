#pragma once
// The hearing-shell edition's warning: tells that a change of the model or of the electronics made the spline cut
// invalid.

#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"

class TAssemblyForm;

class TSplineCutErrorWarning2Form : public TEKSkinModellingWarningForm {
 public:
  explicit TSplineCutErrorWarning2Form(QWidget* parent = nullptr);
};

// Shows the dialog modally, translated through Document when given, and
// frees it.
void ShowSplineCutErrorWarning2(TAssemblyForm* document);
