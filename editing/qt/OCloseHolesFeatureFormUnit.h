#pragma once
// The close-holes operation form ("Close hole feature"): the feature that
// repairs the open boundaries of the model flowing through its place in the
// tree, in one of six modes: two that close every hole, one that closes the
// clicked holes, one that adds a facet between three clicked vertices, and
// two that turn facets over where they are clicked. The kind has no file
// code: the tree file keeps it in a record of the program's own (the
// controls, then the clicks).

#include <string>

#include "editing/OCloseHolesOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class TPBNumEdit;
class TPBSpinEdit;

class TOCloseHolesFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOCloseHolesFeatureForm, TOFeatureForm)

 public:
  explicit TOCloseHolesFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                   QWidget* window = nullptr);
  ~TOCloseHolesFeatureForm() override;

  void Rebuild() override;
  // Left clicks in modes 2 to 5.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  // The output back to the input, the loops or clicks of the mode shown,
  // the groups of the mode.
  void RefreshMode();
  void RefreshSelectionList();
  void ComboBoxTypeChange();
  void BtnClearClick();
  void BtnRemoveLastClick();

  TCloseHolesSettings Settings() const;
  TOCloseHolesOperation& Operation() { return FOperation; }

  QComboBox* ComboBoxType = nullptr;
  QGroupBox* GroupBoxAngles = nullptr;
  TPBNumEdit* EditAngle1 = nullptr;
  TPBNumEdit* EditAngle2 = nullptr;
  QCheckBox* ChBoxLinkToOthers = nullptr;
  TPBSpinEdit* EditMaxBoundarySize = nullptr;
  QGroupBox* GroupBoxSelection = nullptr;
  QListWidget* ListBoxSelectionItems = nullptr;
  QPushButton* BtnRemoveLast = nullptr;
  QPushButton* BtnClear = nullptr;
  QLabel* LabelBoundaryCount = nullptr;

 protected:
  void FormShow() override;

 private:
  TOCloseHolesOperation FOperation;
};

// Makes the form known to the document's factory.
void RegisterCloseHolesForm();
