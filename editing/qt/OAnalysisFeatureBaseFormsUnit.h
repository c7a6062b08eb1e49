#pragma once
// The editors of the curvature feature (search radius, automatic or typed,
// the crease settings and the grey band) and of the edge-mark feature (the
// crease threshold and length). After Apply they show the feature's
// settings again, so that a radius chosen automatically appears.

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class TOCurvatureFeature;
class TOEdgeMarkFeature;
class TPBNumEdit;
class TvoGroup;

class TOCurvatureFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOCurvatureFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void BtnApplyClick() override;

  TvoGroup* GroupSettings = nullptr;
  TPBNumEdit* PBNumEditRadius = nullptr;
  QCheckBox* TntCheckBoxAuto = nullptr;
  TPBNumEdit* PBNumEditEdgeValue = nullptr;
  TPBNumEdit* PBNumEditEdgeLength = nullptr;
  TPBNumEdit* PBNumEditGrayLevel = nullptr;

 private:
  TOCurvatureFeature* Feature() const;
};

class TOEdgeMarkFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOEdgeMarkFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void BtnApplyClick() override;

  TvoGroup* GroupSettings = nullptr;
  TPBNumEdit* PBNumEditEdgeValue = nullptr;
  TPBNumEdit* PBNumEditEdgeLength = nullptr;

 private:
  TOEdgeMarkFeature* Feature() const;
};

void RegisterAnalysisFeatureEditors();
