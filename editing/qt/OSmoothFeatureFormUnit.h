#pragma once
// The smooth operation form: the feature that smooths the mesh flowing
// through its place in the tree by one of five methods; each method shows
// the settings it reads.

#include <string>

#include "editing/OSmoothOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QLabel;
class TPBNumEdit;
class TPBSpinEdit;

class TOSmoothFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSmoothFeatureForm, TOFeatureForm)

 public:
  explicit TOSmoothFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOSmoothFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void ComboBoxTypeChange();
  TSmoothSettings Settings() const;

  QComboBox* ComboBoxType = nullptr;
  QWidget* PanelSettingsTaubin = nullptr;
  TPBSpinEdit* EditIterations = nullptr;
  TPBNumEdit* EditLambda = nullptr;
  TPBNumEdit* EditKpb = nullptr;
  TPBNumEdit* EditLevel = nullptr;
  TPBNumEdit* PBNumEditCurvature = nullptr;
  QCheckBox* CheckBoxOnlyEdgeSwapping = nullptr;
  QCheckBox* ChBoxKeepBound = nullptr;
  QCheckBox* ChBoxMeshOptimize = nullptr;
  QLabel* LabelIterations = nullptr;
  QLabel* LabelLambda = nullptr;
  QLabel* LabelKpb = nullptr;
  QLabel* LabelLevel = nullptr;
  QLabel* LabelCurvature = nullptr;

 protected:
  void FormShow() override;

 private:
  TOSmoothOperation FOperation;
};

// Makes the form known to the document's factory and its record (kind
// afOSmooth) to the tree file.
void RegisterSmoothForm();
