#pragma once
// The model node's editor: how the node's model is drawn (back faces,
// triangle points and edges, smooth shading, transparency, colours, the
// objects' surfaces). Every change reaches the model at once; Cancel does not
// take back what was shown.

#include <cstdint>

#include "features/qt/PFeatureBaseFormUnit.h"

class QCheckBox;
class QLabel;
class QSlider;
class QTabWidget;
class TPBSpinEdit;
class TPModelFeature;
class TRadioGroup;

class TPModelFeatureBaseForm : public TPFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TPModelFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // Writes the controls into the model, then recomputes its normals (for
  // the crease angle), tells its objects and redraws.
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // The controls' common change: control states, then the model.
  void HCIUpdate();
  void UpdateControlStates();
  void ChBoxEnableSmoothShadingClick();
  void TrackBarSmoothAngleChange();
  int32_t RememberedSmoothAngle() const { return FRememberedAngle; }

  QTabWidget* PageControl = nullptr;
  QWidget* PanelSettings = nullptr;
  QWidget* PanelAdvanced = nullptr;
  QWidget* PanelAccelerated = nullptr;
  QWidget* PanelObjects = nullptr;
  QCheckBox* ChBoxShowBackFace = nullptr;
  QCheckBox* ChBoxShowTrianglePoints = nullptr;
  TPBSpinEdit* EditSizeTrianglePoints = nullptr;
  QCheckBox* ChBoxShowTriangleEdges = nullptr;
  TPBSpinEdit* EditSizeTriangleEdges = nullptr;
  QCheckBox* ChBoxShowAsWireframe = nullptr;
  QCheckBox* ChBoxShowSplines = nullptr;
  QCheckBox* ChBoxShowPointNormals = nullptr;
  QCheckBox* ChBoxEnableSmoothShading = nullptr;
  QSlider* TrackBarSmoothAngle = nullptr;
  QLabel* LabelSmoothAngle = nullptr;
  QLabel* LabelDegree = nullptr;
  QLabel* LabelTransparency = nullptr;
  QSlider* TrackBarTransparencyLevel = nullptr;
  TRadioGroup* RadioGroupColors = nullptr;
  TRadioGroup* RadioGroupTransparencyMode = nullptr;
  QCheckBox* chboxUseGLNurbsRenderer = nullptr;
  QCheckBox* chboxTrimmedSurfaces = nullptr;
  QCheckBox* chboxPatchwireframe = nullptr;

 private:
  TPModelFeature* Node() const;

  int32_t FRememberedAngle = 0;
};
