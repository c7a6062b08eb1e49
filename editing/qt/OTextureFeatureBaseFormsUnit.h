#pragma once
// The editors of the reduce-texture-size feature (the texture's current,
// used and new size, the new one derived automatically or typed) and of the
// scanner-texture feature (the size of a picture pixel on the model).

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class TOReduceTextureSizeFeature;
class TOTavorApplyTextureFeature;
class TPBNumEdit;

class TOReduceTextureSizeFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOReduceTextureSizeFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  // With Automatic the feature's new size is derived first; the current and
  // used sizes come from the feature's model.
  void GetSettingsFromFeature() override;
  // Checked: the feature's new size is derived at once; the new-size edits
  // show it and can be edited only while Automatic is clear.
  void chboxAutomaticClick();

  TPBNumEdit* editCurrentWidth = nullptr;
  TPBNumEdit* editCurrentHeight = nullptr;
  TPBNumEdit* editUsedWidth = nullptr;
  TPBNumEdit* editUsedHeight = nullptr;
  TPBNumEdit* editNewWidth = nullptr;
  TPBNumEdit* editNewHeight = nullptr;
  QCheckBox* chboxAutomatic = nullptr;

 private:
  TOReduceTextureSizeFeature* Feature() const;
  void ShowNewSize();
};

class TOTavorApplyTextureFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTavorApplyTextureFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  TPBNumEdit* editMMperPixel = nullptr;

 private:
  TOTavorApplyTextureFeature* Feature() const;
};

void RegisterTextureFeatureEditors();
