#pragma once
// The hearing-shell edition's warning: tells that the spline cut left the impression as it was.

#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"

class TAssemblyForm;

class TSplineCutErrorWarningForm : public TEKSkinModellingWarningForm {
 public:
  explicit TSplineCutErrorWarningForm(QWidget* parent = nullptr);
};

// Shows the dialog modally, translated through Document when given, and
// frees it.
void ShowSplineCutErrorWarning(TAssemblyForm* document);
