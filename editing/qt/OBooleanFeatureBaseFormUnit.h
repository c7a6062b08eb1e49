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
  // Links the document's link candidate; says what to select when there is
  // none.
  void BtnAddLinkClick();
  // Without a second model a Boolean cannot be built: OK and Apply say so
  // (the error log keeps it too) and the editor stays open.
  void BtnOKClick() override;
  void BtnApplyClick() override;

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
  // False, after saying so, while no work shape is linked.
  bool HasWorkShape();
};

void RegisterBooleanFeatureEditor();
