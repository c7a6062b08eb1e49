#pragma once
// The editor of the register feature: destination and auxiliary model, the
// registration kind with its settings, and the two match points picked in
// the view (the destination's in blue, the input's in red). The scanning
// workflow uses three variants: automatic and two-sided cast alignment,
// which stay closed to OK and Apply once the cast is aligned, and the
// alignment of a two-sided impression.

#include <cstdint>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class TORegisterFeature;
class TPBNumEdit;
class TvoGroup;

class TORegisterFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TORegisterFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void GetSettingsFromFeature() override;
  void CopySettingsToFeature() override;
  void FeatureFormShown() override;
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void BtnOKClick() override;
  void BtnApplyClick() override;

  // The pick itself, for a ray from Origin along Direction.
  void PickAlong(const TVector3f& Origin, const TVector3f& Direction);
  // No points, the output a copy of the input, the auxiliary model back.
  void BtnResetClick();
  // Both combo boxes: the kind decides which settings apply.
  void ComboBoxTransformTypeChange();
  // The document's link candidate, when it offers one, as destination or
  // as auxiliary model; Clear drops the auxiliary model.
  void BtnAddClick();
  void BtnAddAuxClick();
  void BtnClearAuxClick();
  void GroupSettingsCollapse();
  void GroupAdvancedCollapse();

  TvoGroup* GroupSettings = nullptr;
  TPBNumEdit* PBNumEdit1 = nullptr;
  QListWidget* ListBoxFeatureLinks = nullptr;
  QPushButton* BtnAdd = nullptr;
  QLabel* TntLabelError = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QListWidget* ListBoxFeatureLinkAux = nullptr;
  QPushButton* BtnAddAux = nullptr;
  QPushButton* BtnClearAux = nullptr;
  QComboBox* TntComboBoxTransformType = nullptr;
  TPBNumEdit* PBNumEditRadius = nullptr;
  TPBNumEdit* PBNumEditSurface = nullptr;
  QComboBox* TntComboBoxRoughRegType = nullptr;
  QCheckBox* CheckBoxDrawVectors = nullptr;
  QCheckBox* CheckBoxDrawSteps = nullptr;
  QCheckBox* CheckBoxOnlySelected = nullptr;
  QPushButton* BtnReset = nullptr;

 protected:
  void FormShow() override;
  void keyPressEvent(QKeyEvent* event) override;
  TORegisterFeature* Feature() const;
  // Hides and folds the Settings and Advanced groups (the workflow forms).
  void HideSettingGroups();
};

// The cast forms: the inherited Apply button reads "&OK " and runs OK, an
// extra "&Apply " runs Apply; both are enabled while the cast is not
// aligned yet.
class TOCastAutoRegisterForm : public TORegisterFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOCastAutoRegisterForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // OK right after an Apply that nothing has changed since closes without
  // a rebuild: each rebuild moves the auxiliary model on from where it is,
  // so a second one would move it twice.
  void BtnOKClick() override;
  void BtnApplyClick() override;
  void BtnCancelClick() override;
  // A change that asks for Apply also asks OK to rebuild again.
  void SetApplyEnabled(bool value) override;
  void GroupInfoCollapse();

  TvoGroup* GroupInfo = nullptr;
  QLabel* ImageInfo = nullptr;
  QPushButton* BtnApply2 = nullptr;

 protected:
  void FormShow() override;

 private:
  // The last Apply's rebuild stands: it succeeded, the feature is built and
  // its match points are the ones it used.
  bool AppliedResultStands() const;
  bool FApplied = false;
  TVector3f FAppliedInputPoint{}, FAppliedDestPoint{};
};

class TOCastTwoSideRegisterForm : public TOCastAutoRegisterForm {
  Q_OBJECT
 public:
  explicit TOCastTwoSideRegisterForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void GetSettingsFromFeature() override;
  void BtnCancelClick() override;
  // The inherited Reset, then the cast counts as not aligned.
  void BtnReset2Click();

  TvoGroup* GroupMark = nullptr;
  QLabel* ImageMark = nullptr;
  QPushButton* BtnReset2 = nullptr;
};

class TOFeatureRegistrerImpressionForm : public TORegisterFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOFeatureRegistrerImpressionForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void GroupInfoCollapse();
  // The workflow's help: the picture (below the program folder) PictureLeft
  // pixels from the left, the last line of the text, Cancel off.
  void SetWorkflowHelp(const std::string& picture, int32_t pictureLeft, const std::string& lastLine);

  TvoGroup* GroupInfo = nullptr;
  QLabel* ImageInfo = nullptr;
  QLabel* LabelInfo3 = nullptr;

 protected:
  void FormShow() override;
};

void RegisterRegisterFeatureEditors();
