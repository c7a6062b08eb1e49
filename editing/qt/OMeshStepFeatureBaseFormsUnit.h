#pragma once
// The editors of the offset-surface, decimate and refine-mesh features. The
// decimate and refine editors share their layout: a method (a facet count
// or a percentage of the input's facets) and the two edits, kept in step
// from the facet count of the feature's input.

#include <cstdint>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QRadioButton;
class TODecimateFeature;
class TOOffsetSurfaceFeature;
class TOModelOperationFeature;
class TORefineFeature;
class TPBNumEdit;
class TPBSpinEdit;
class TvoGroup;

class TOOffsetSurfaceFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOOffsetSurfaceFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  TvoGroup* GroupSettings = nullptr;
  TPBNumEdit* PBSpinEditOffset = nullptr;
  QCheckBox* ChBoxCleanMesh = nullptr;

 private:
  TOOffsetSurfaceFeature* Feature() const;
};

class TOTargetCountFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTargetCountFeatureBaseForm(TComponent* owner, QWidget* window, const char* caption);

  // The chosen method's edit enabled, the other disabled.
  void rbTrianglesAfterClick();
  // The other edit brought into line with the one that changed.
  virtual void editTrianglesAfterChange() = 0;
  void GroupMethodCollapse();

  TvoGroup* GroupMethod = nullptr;
  TvoGroup* GroupSettings = nullptr;
  QRadioButton* rbTrianglesAfter = nullptr;
  QRadioButton* rbPercentage = nullptr;
  TPBNumEdit* editTrianglesAfter = nullptr;
  TPBNumEdit* editPercentage = nullptr;

 protected:
  void FormShow() override;
  // The facet count of the feature's input, else of its output, else
  // 10000.
  int32_t ReferenceCount() const;
};

class TODecimateFeatureBaseForm : public TOTargetCountFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TODecimateFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void editTrianglesAfterChange() override;

 private:
  TODecimateFeature* Feature() const;
};

class TORefineFeatureBaseForm : public TOTargetCountFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TORefineFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void editTrianglesAfterChange() override;
  // Afterwards Apply stays enabled only when the rebuild failed.
  void BtnApplyClick() override;

 protected:
  void FormShow() override;

 private:
  TORefineFeature* Feature() const;
};

// The editors' classes for the editor registry.
void RegisterMeshStepEditors();
