#pragma once
// The hearing-shell edition's question before the final save when process
// steps were skipped: it lists the components that were not built and lets
// the user stop the save ("&Cancel", the default) or save anyway
// ("&Ignore").

#include <string>

#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"

class TSaveMissingWarningForm : public TEKSkinModellingWarningForm {
 public:
  explicit TSaveMissingWarningForm(QWidget* parent = nullptr);

  // The names of the components that were not built, one a line.
  QLabel* LabelList = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnIgnore = nullptr;
};

// Shows the dialog modally with ListText in its list, translated through
// Document when given, and frees it. True only when the user chose Ignore;
// Cancel and closing the window answer false.
bool ShowSaveMissingWarning(const std::string& listText, TAssemblyForm* document);
