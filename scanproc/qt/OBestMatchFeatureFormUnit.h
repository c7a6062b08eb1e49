#pragma once
// The best-match operation form, of the older design in which the form is
// the feature: a fixed place in the tree that passes the model on
// unchanged. Its settings tab holds a set-up file name and a grid of named
// parameters, which its rebuild does not read. The kind has no file code:
// the tree file keeps both in a record of the program's own.

#include "features/qt/OFeatureFormUnit.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

class TOBestMatchFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOBestMatchFeatureForm, TOFeatureForm)

 public:
  explicit TOBestMatchFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                  QWidget* window = nullptr);

  // Nothing while an input still needs rebuilding; otherwise the output
  // becomes a copy of the input. A failure shows "Unable to perform best
  // match".
  void Rebuild() override;

  QLineEdit* EditSetupFile = nullptr;
  QPushButton* BtnBrowse = nullptr;
  QTableWidget* StringGridParameters = nullptr;
};

void RegisterBestMatchForm();
