#pragma once
// The editor of the Boolean feature: the linked work shape, the operation
// and the two repair and closedness switches.

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class TOBooleanFeature;
class TvoGroup;

class TOBooleanFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOBooleanFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  // The link list shows the work shape's tree text.
  void FeatureFormShown() override;
  // Links the document's link candidate, when there is one.
  void BtnAddLinkClick();

  TvoGroup* GroupSettings = nullptr;
  QListWidget* ListBoxFeatureLinks = nullptr;
  QComboBox* TntComboBox = nullptr;
  QCheckBox* TntCheckBoxWatertight = nullptr;
  QCheckBox* TntCheckBoxCleanUp = nullptr;
  QPushButton* BtnAddLink = nullptr;

 protected:
  void FormShow() override;

 private:
  TOBooleanFeature* Feature() const;
};

void RegisterBooleanFeatureEditor();
