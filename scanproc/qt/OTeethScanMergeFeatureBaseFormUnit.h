#pragma once
// The editor of the die merge: the die to add, the reject distance and
// whether only the overlap is cut away.

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TOTeethScanMergeFeature;
class TPBNumEdit;
class TvoGroup;

class TOTeethScanMergeFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTeethScanMergeFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void GetSettingsFromFeature() override;
  void CopySettingsToFeature() override;
  void FeatureFormShown() override;
  void BtnApplyClick() override;
  // Links the document's link candidate as the die, when it offers one,
  // and refreshes the list.
  void BtnAddClick();
  // The form ends 72 pixels below the group's height, folded or not.
  void GroupSettingsCollapse();

  TvoGroup* GroupSettings = nullptr;
  QListWidget* ListBoxFeatureLinks = nullptr;
  QPushButton* BtnAdd = nullptr;
  QLabel* TntLabelError = nullptr;
  TPBNumEdit* PBNumEdit1 = nullptr;
  QCheckBox* CheckOnlyRemove = nullptr;

 private:
  TOTeethScanMergeFeature* Feature() const;
};

void RegisterTeethScanMergeEditor();
