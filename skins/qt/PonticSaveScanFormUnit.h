#pragma once
// The pontic library's "Add to Library" dialog: the library folder (typed or
// browsed), the tooth number in the notation the scan settings use and the
// choice to file the mirrored pontic too. OK closes the dialog only once
// every entry is usable; the checks are those of skins/ymToothNumberingUnit.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ObjectRoot.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TPonticSaveScanForm : public QDialog, public TObject {
  Q_OBJECT

 public:
  explicit TPonticSaveScanForm(QWidget* parent = nullptr);
  ~TPonticSaveScanForm() override;

  // Set before the dialog shows (the edit and the label follow them then).
  std::string LibraryFolder;
  int32_t Notation = 0;
  // Universal numbers after OK; the mirror number is 0 unless mirroring.
  int32_t ToothNumber = 0;
  int32_t MirrorToothNumber = 0;

  // The folder browser: title and start folder in, the chosen folder out
  // (empty when cancelled). A modal folder dialog unless replaced.
  std::function<QString(const QString& title, const QString& start)> BrowseFolder;

  // Checks the entries; on a failure shows why, focuses the edit at fault
  // and answers false.
  bool ValidateInput();

  QLineEdit* EditLibrary = nullptr;
  QPushButton* ButtonBrowse = nullptr;
  QLineEdit* EditToothNumber = nullptr;
  QLabel* LabelToothNumber = nullptr;
  QCheckBox* CheckBoxMirrorPontic = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BrowseClick();
  void OKClick();
};
