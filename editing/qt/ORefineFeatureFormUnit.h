#pragma once
// The refine operation form: the feature that subdivides the facets of the
// mesh flowing through its place in the tree, all (or the selected) ones, or
// those with a side longer than a limit in at most two passes, keeping the
// user's selection.

#include <string>

#include "editing/ORefineOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QLabel;
class TPBSuperSpin;

class TORefineFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TORefineFeatureForm, TOFeatureForm)

 public:
  explicit TORefineFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TORefineFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // The edge-length limit shows for type 1 only.
  void ComboBoxTypeChange();
  TRefineSettings Settings() const;
  TORefineOperation& Operation() { return FOperation; }

  QComboBox* ComboBoxType = nullptr;
  TPBSuperSpin* EditMaxEdgeAngle = nullptr;
  QLabel* LabelMaxEdgeLength = nullptr;
  TPBSuperSpin* PBSuperSpinMaxEdgeLength = nullptr;

 protected:
  void FormShow() override;

 private:
  TORefineOperation FOperation;
};

// Makes the form known to the document's factory and its record (kind
// afORefine) to the tree file.
void RegisterRefineForm();
