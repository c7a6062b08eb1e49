#pragma once
// The milling edition's question for the faceplate system of a shell whose
// order does not name one: a drop-down list of the installation's systems
// and an OK button that is enabled only once a system was picked.

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

class TFreskoChooseFaceplateSystemForm : public QDialog {
  Q_OBJECT

 public:
  explicit TFreskoChooseFaceplateSystemForm(const std::vector<std::string>& systems, QWidget* parent = nullptr);

  void ComboBoxFaceplateSystemChange();
  // The picked system; the first of the list when none was picked (empty
  // for an empty list).
  std::string SelectedSystem() const;

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* ComboBoxFaceplateSystem = nullptr;
  QPushButton* BtnOK = nullptr;

 private:
  std::vector<std::string> FSystems;
};

// Shows the dialog modally and answers its SelectedSystem.
std::string ChooseFaceplateSystem(const std::vector<std::string>& systems);
