#pragma once
// The quick-shell edition's "Options": the vent size and the shell's wall
// thickness, applied to the tree's vent and shell however the dialog is
// closed.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TKestrelSkinOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TKestrelSkinOptionsForm(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QComboBox* ComboBoxVentSize = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* ComboBoxShellThickness = nullptr;
  QPushButton* BtnOK = nullptr;
};
