#pragma once
// The quick-shell edition's "Save": which outputs the save step writes (the
// shell for SLS and SLA printers, the shell for display, the modelling
// tree) and the ID their file names start with.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TKestrelSaveForm : public QDialog {
  Q_OBJECT
 public:
  explicit TKestrelSaveForm(QWidget* parent = nullptr);

  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QCheckBox* ChBoxSLS = nullptr;
  QCheckBox* ChBoxSLA = nullptr;
  QCheckBox* ChBoxOutputModel = nullptr;
  QCheckBox* ChBoxModelingTree = nullptr;
  QLineEdit* EditID = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
};
