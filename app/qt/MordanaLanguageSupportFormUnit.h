#pragma once
// The language-support window: the display and input languages of the
// program's language store, and for an administrator without a store the
// extraction of the program's keys and English texts into a language file,
// which translators fill outside the program.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "platform/ObjectRoot.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMordanaMainForm;

class TMordanaLanguageSupportForm : public QDialog, public TObject {
  Q_OBJECT
 public:
  // Owned by Main, whose language operations it calls.
  explicit TMordanaLanguageSupportForm(TMordanaMainForm* main);

  // Sets what may be chosen for the store and the user level, then shows
  // the window modally; the result of the dialog.
  int ShowModal();
  // The enabled and visible states and the height for the user level and
  // whether a store exists: 210 with the update group, 93 for an
  // administrator otherwise, 67 for the normal user.
  void PrepareShow();
  // Both lists take Names; each selects its language, else the first entry.
  void FillLanguages(const std::vector<std::string>& names, const std::string& display, const std::string& input);

  void BtnOKClick();
  void BtnBrowseClick();
  void BtnUpdateClick();

  // Runs the open dialog and answers the chosen file (empty when
  // cancelled); tests replace it.
  std::function<std::string(QFileDialog& dialog)> RunOpenDialog;

  QLabel* LabelDisplay = nullptr;
  QComboBox* ComboBoxDisplayLanguage = nullptr;
  QPushButton* BtnOK = nullptr;
  QWidget* PanelAdvanced = nullptr;
  QLabel* LabelInput = nullptr;
  QComboBox* ComboBoxInputLanguage = nullptr;
  QGroupBox* GroupBoxXML = nullptr;
  QLineEdit* EditFileName = nullptr;
  QPushButton* BtnBrowse = nullptr;
  QLineEdit* EditMatch = nullptr;
  QPushButton* BtnUpdate = nullptr;
  QCheckBox* ChBoxIncludeMordana = nullptr;

 private:
  TMordanaMainForm* FMain;
};
