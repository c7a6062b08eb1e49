#pragma once
// The reduce operation form: the feature that thins the point cloud flowing
// through its place in the tree to an average point distance by one of
// seven methods; each method shows the settings it reads. In the last-scan
// edition a normal user sees a one-slider panel that sets both distances.

#include <string>

#include "editing/OReduceOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TPBNumEdit;
class TRadioGroup;

class TOReduceFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOReduceFeatureForm, TOFeatureForm)

 public:
  explicit TOReduceFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOReduceFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // Shows the controls the chosen type reads.
  void ComboBoxTypeChange();
  void ScrollBarLastReductionChange();
  void btnSorvikSkinDefaultClick();
  void btnSorvikSkinApplyClick();
  // Shows the compact panel in place of the form's controls, or hides it;
  // the first time it shows, the slider is set from the distances.
  void ArrangeCompactPanel(bool compact);

  // The settings as the controls hold them.
  TReduceSettings Settings() const;
  TOReduceOperation& Operation() { return FOperation; }

  QComboBox* ComboBoxType = nullptr;
  TPBNumEdit* EditPointDistance = nullptr;
  TPBNumEdit* EditMinClusterSize = nullptr;
  TPBNumEdit* EditMinPointdist = nullptr;
  TPBNumEdit* EditNeighbourhoodSize = nullptr;
  TRadioGroup* RadioGroupLSEMethod = nullptr;
  QCheckBox* CheckBoxMeanReduceFirst = nullptr;
  QCheckBox* ChBoxRemoveNoise = nullptr;
  QCheckBox* CheckBoxWeightedMean = nullptr;
  QCheckBox* CheckBoxTriangulate = nullptr;
  TPBNumEdit* PBNumEditMaxEdgeLength = nullptr;
  TPBNumEdit* PBNumEditIter = nullptr;
  QComboBox* ComboBoxPointQuality = nullptr;
  QCheckBox* chboxSkip = nullptr;
  QWidget* PanelPlaneExtraction = nullptr;
  TPBNumEdit* EditPlaneMin = nullptr;
  TPBNumEdit* EditPlaneMax = nullptr;
  // The labels and units that follow their controls.
  QLabel* LabelMinClusterSize = nullptr;
  QLabel* LabelMinPointdist = nullptr;
  QLabel* LabelMinPointdistUnit = nullptr;
  QLabel* LabelNeighbourhoodSize = nullptr;
  QLabel* LabelNeighbourhoodSizeUnit = nullptr;
  QLabel* LabelMaxEdgeLength = nullptr;
  QLabel* LabelIter = nullptr;
  QLabel* LabelPointQuality = nullptr;
  QWidget* PanelLastReduce = nullptr;
  QLabel* ImageLastReduce = nullptr;
  QLabel* Label9 = nullptr;
  QScrollBar* ScrollBarLastReduction = nullptr;
  QPushButton* btnSorvikSkinApply = nullptr;
  QPushButton* btnSorvikSkinDefault = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  TOReduceOperation FOperation;
  bool FCompactInitialised = false;
};

// Makes the form known to the document's factory and its record (kind
// afOReduce) to the tree file.
void RegisterReduceForm();
