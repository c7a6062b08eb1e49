#pragma once
// "Load Parts From Files": the three scans of an implant case read from STL
// files (cast with cylinders, cast with superstructure, superstructure
// alone) and which merge to run next. A merge is offered only once the
// merges before it are done.

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

class TMergeImplantByLoadingFilesForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMergeImplantByLoadingFilesForm(QWidget* parent = nullptr);

  // The radio buttons follow CylindersMerged and CastsMerged.
  void FormActivate();
  // The open dialog for one row; the chosen name goes into Edit.
  void BrowseInto(QLineEdit* Edit);

  bool CylindersMerged = false;
  bool CastsMerged = false;
  // Offers the cylinders' merge alone (what the scanning workflow runs).
  bool CylindersOnly = false;
  // Asks for a file name with the filter; empty for none. The open
  // dialog unless set (the tests script it).
  std::function<std::string(const QString& filter)> OpenDialog;

  QLineEdit* EditCastCylinders = nullptr;
  QLineEdit* EditCastSuperstructure = nullptr;
  QLineEdit* EditSuperstructure = nullptr;
  QPushButton* BtnCastCylinders = nullptr;
  QPushButton* BtnCastSuperstructure = nullptr;
  QPushButton* BtnSuperstructure = nullptr;
  QRadioButton* RadioMergeCylinders = nullptr;
  QRadioButton* RadioMergeCasts = nullptr;
  QRadioButton* RadioMergeSuperstructure = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};
