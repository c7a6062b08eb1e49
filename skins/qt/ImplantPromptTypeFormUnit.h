#pragma once
// The implant scan-type prompt ("Scan Type"): what the operator has put in
// the scanner (the cast with its cylinders, the cast with the
// superstructure, the superstructure alone) or whether the scans are to be
// merged. The button of PreferredChoice takes the focus when the prompt
// opens.

#include <QDialog>
#include <cstdint>

#include "platform/ObjectRoot.h"

class QLabel;
class QPushButton;

class TImplantPromptTypeForm : public QDialog, public TObject {
  Q_OBJECT

 public:
  explicit TImplantPromptTypeForm(QWidget* parent = nullptr);
  ~TImplantPromptTypeForm() override;

  // Hides "Cast+Superstructure"; the form narrows to 397 pixels.
  void HideCastSuperstructure();
  // Sets Choice and closes with OK (Choice 4 for Export and Clear).
  void Choose(int32_t choice);

  // 0 Cast+Cylinders, 1 Cast+Superstructure, 2 Superstructure, 3 Merge,
  // 4 Export or Clear.
  int32_t Choice = 0;
  int32_t PreferredChoice = 0;

  QLabel* LabelText = nullptr;
  QPushButton* BtnCastCylinders = nullptr;
  QPushButton* BtnCastSuperstructure = nullptr;
  QPushButton* BtnSuperstructure = nullptr;
  QPushButton* BtnMerge = nullptr;
  QPushButton* BtnExport = nullptr;
  QPushButton* BtnClear = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};
