#pragma once
// The hearing-shell edition's save form: the shell's ID and which files the
// final save writes (storage files, production models, visualization
// models), in four collapsible groups. The nine choices persist per user
// under SOFTWARE\Quorin\Ostrava\SaveSettings; a first run shows the form's
// defaults (modelling tree, material list and the SLA model on). The skin
// reads EditID and the boxes after the form closes with OK.

#include <QDialog>

#include "platform/ObjectRoot.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TvoGroup;

// The key of the save settings, per user (read machine-wide when the user
// has none).
extern const char* const kOstravaSaveSettingsKey;

class TEKSkinModellingSaveForm : public QDialog, public TObject {
  Q_OBJECT

 public:
  explicit TEKSkinModellingSaveForm(QWidget* parent = nullptr);
  ~TEKSkinModellingSaveForm() override;

  // Loads the nine boxes from the user's key when it exists, else from the
  // machine-wide key when that exists, else leaves the defaults. A value
  // missing from the key (or not a number) keeps its box as it is and the
  // others are still read.
  void FormShow();
  // Writes the nine boxes to the user's key (made when missing; nothing is
  // written when it cannot be opened), then closes with OK.
  void BtnOKClick();
  // Lays the groups out after one folds or unfolds: "Storage Files" 5
  // pixels below "Settings", "Visualization Models" beside it,
  // "Production Models" 5 pixels below "Storage Files", the buttons and the
  // form's height below the lower of the two columns.
  void GroupSettingsCollapse();

  TvoGroup* GroupSettings = nullptr;
  TvoGroup* GroupStorageFiles = nullptr;
  TvoGroup* GroupProductionModels = nullptr;
  TvoGroup* GroupVisualizationModels = nullptr;
  QLabel* LabelID = nullptr;
  QLineEdit* EditID = nullptr;
  QCheckBox* ChBoxAutoSave = nullptr;
  QCheckBox* ChBoxModelingTree = nullptr;
  QCheckBox* ChBoxMaterialList = nullptr;
  QCheckBox* ChBoxMillingModel = nullptr;
  QCheckBox* ChBoxSLS = nullptr;
  QCheckBox* ChBoxSLA = nullptr;
  QCheckBox* ChBoxOutputModel = nullptr;
  QCheckBox* ChBoxFaceplate = nullptr;
  QCheckBox* ChBoxComponents = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct TStoredBox {
    const char* Value;
    QCheckBox* TEKSkinModellingSaveForm::*Box;
  };
  // The stored boxes in the order they are read.
  static const TStoredBox kStoredBoxes[9];
};
