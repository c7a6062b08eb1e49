#pragma once
// The extend-holes operation form ("Extend Holes Feature"): the feature that
// widens the small holes of the mesh flowing through its place in the tree
// before a hole closing. The holes a limit on the vertex count or on the
// length takes are previewed in the view and counted; the rebuild widens
// them and cleans the mesh.

#include <string>

#include "editing/OExtendHolesOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QLabel;
class TPBNumEdit;
class TPBSpinEdit;
class TPBSuperSpin;

class TOExtendHolesFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOExtendHolesFeatureForm, TOFeatureForm)

 public:
  explicit TOExtendHolesFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TOExtendHolesFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // The preview: the output back to the input with the chosen loops
  // highlighted, and the counts.
  void ShowBoundaryThresholds();
  // Which limit is enabled follows the threshold mode.
  void ComboBoxThresholdChange();

  TExtendHolesSettings Settings() const;
  TOExtendHolesOperation& Operation() { return FOperation; }

  QComboBox* ComboBoxThreshold = nullptr;
  TPBSpinEdit* EditMinBoundaryFacets = nullptr;
  TPBNumEdit* EditMinBoundaryLength = nullptr;
  TPBSpinEdit* EditNumExtensions = nullptr;
  QCheckBox* ChBoxContractSplit = nullptr;
  QCheckBox* CheckBoxCurvatureCheck = nullptr;
  TPBSuperSpin* PBSuperSpinMaxCurv = nullptr;
  TPBSuperSpin* PBSuperSpinIslandThreshold = nullptr;
  QCheckBox* ChBoxDeleteLoops = nullptr;
  QLabel* LabelBoundaryCountT = nullptr;
  QLabel* LabelBoundariesSelected = nullptr;

 protected:
  void FormShow() override;

 private:
  void EnableLimits();

  TOExtendHolesOperation FOperation;
};

// Makes the form known to the document's factory and its record (kind
// afOExtendHoles) to the tree file.
void RegisterExtendHolesForm();
