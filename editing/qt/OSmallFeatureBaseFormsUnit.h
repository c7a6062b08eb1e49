/*
 * Each editor pairs two copy directions around a private typed accessor for its feature. The
 * control pointers are null only until the constructor has created the widgets, which belong to
 * the form.
 */
#pragma once
// The editors of the fast-decimate, prepare-CAD-model and debug (Gaussian
// noise) features: a few settings each, copied to and from the feature.

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QComboBox;
class TODebugFeature;
class TOFastDecimateFeature;
class TOPrepareCADModelFeature;
class TPBNumEdit;
class TPBSuperSpin;
class TvoGroup;

class TOFastDecimateFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOFastDecimateFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  // Does nothing while settings are being loaded or when no matching feature is attached.
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  TvoGroup* GroupSettings = nullptr;
  // The facet count to reach, shown as "Facet Count After".
  TPBNumEdit* PBNumEdit1 = nullptr;
  TPBNumEdit* PBNumEditArea = nullptr;
  QCheckBox* TntCheckBox1 = nullptr;

 private:
  // Null when the attached feature is of another class.
  TOFastDecimateFeature* Feature() const;
};

class TOPrepareCADModelFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOPrepareCADModelFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  // The item index equals the method's enumeration value.
  QComboBox* ComboBoxMethod = nullptr;

 private:
  TOPrepareCADModelFeature* Feature() const;
};

class TODebugFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TODebugFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  TvoGroup* GroupGauss = nullptr;
  TPBSuperSpin* PBSMeanGauss = nullptr;
  TPBSuperSpin* PBSStdGauss = nullptr;
  QCheckBox* ChBoxOnlySelected = nullptr;

 private:
  TODebugFeature* Feature() const;
};

// Registers the three editors under their class names; the source file calls it during static
// initialization.
void RegisterSmallFeatureEditors();
