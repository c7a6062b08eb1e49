#pragma once
// The editor of the die merge: the die to add, the reject distance and
// whether only the overlap is cut away.

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class TOTeethScanMergeFeature;
class TPBNumEdit;

class TOTeethScanMergeFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTeethScanMergeFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void GetSettingsFromFeature() override;
  void CopySettingsToFeature() override;
  void FeatureFormShown() override;
  void BtnApplyClick() override;
  // The document offers no link candidate: the die is linked by dropping
  // its tree item on the feature; this refreshes the list.
  void BtnAddClick() { FeatureFormShown(); }

  QGroupBox* GroupSettings = nullptr;
  QListWidget* ListBoxFeatureLinks = nullptr;
  QPushButton* BtnAdd = nullptr;
  QLabel* TntLabelError = nullptr;
  TPBNumEdit* PBNumEdit1 = nullptr;
  QCheckBox* CheckOnlyRemove = nullptr;

 private:
  TOTeethScanMergeFeature* Feature() const;
};

void RegisterTeethScanMergeEditor();
