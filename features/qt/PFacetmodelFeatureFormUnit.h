#pragma once
// The model node of the older design: a part form that owns one mesh model,
// sets how the model is displayed and saves it in the model formats.
// Operations read and write the model it holds through the document's model
// flow.

#include <cstdint>
#include <memory>
#include <string>

#include "features/FeatureInterfaceUnit.h"
#include "features/qt/PFeatureFormUnit.h"

class QCheckBox;
class QLabel;
class QSlider;
class TPBSpinEdit;
class TRadioGroup;
class TSysModel;

class TPFacetmodelFeatureForm : public TPFeatureForm, public IModelNodeForm {
  Q_OBJECT
  WB_CLASS(TPFacetmodelFeatureForm, TPFeatureForm)

 public:
  explicit TPFacetmodelFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                   QWidget* window = nullptr);
  ~TPFacetmodelFeatureForm() override;

  TSysModel* GetModel() const { return FModel.get(); }
  TSysModel* GetNodeModel() override { return FModel.get(); }
  bool GetNodeWireframe() const override { return FWireframe; }
  int32_t GetWireframeLineWidth() const { return FWireframeLineWidth; }

  void SetVisible(bool value) override;
  // Counts the model into the menu, then ends as built.
  void Rebuild() override;
  TFeatureModelList* GetModelList() override;
  void GetFormState(TFeatureFormState& state) override;
  void SetFormState(TFeatureFormState& state) override;

  void BtnApplyClick();
  void BtnOKClick();
  void TC1Change();
  void ChBoxEnableSmoothShadingClick();
  void TrackBarSmoothAngleChange();
  void SizeCheckBoxClick();
  void PopupMenuMR_SetColorClick(TObject* sender);  // NOLINT(readability-identifier-naming)
  void PopupMenuMR_SaveAsClick(TObject* sender);    // NOLINT(readability-identifier-naming)
  // Writes the model to FileName by its extension (".stl" without one);
  // answers whether it was written.
  bool SaveModelAs(const std::string& fileName);
  void CopyModelFrom(TPFacetmodelFeatureForm& other);
  void GetSettingsFromModel() override;
  void ApplySettingsToModel();

  QWidget* PanelAccelerated = nullptr;
  QWidget* PanelObjects = nullptr;
  QCheckBox* ChBoxEnableSmoothShading = nullptr;
  QSlider* TrackBarSmoothAngle = nullptr;
  QLabel* LabelSmoothAngle = nullptr;
  QLabel* LabelDegree = nullptr;
  QCheckBox* ChBoxShowBackFace = nullptr;
  QCheckBox* ChBoxShowTrianglePoints = nullptr;
  QLabel* LabelSizeTrianglePoints = nullptr;
  TPBSpinEdit* EditSizeTrianglePoints = nullptr;
  QCheckBox* ChBoxShowTriangleEdges = nullptr;
  QLabel* LabelSizeTriangleEdges = nullptr;
  TPBSpinEdit* EditSizeTriangleEdges = nullptr;
  QCheckBox* ChBoxShowAsWireframe = nullptr;
  QLabel* LabelSizeWireframeLines = nullptr;
  TPBSpinEdit* EditSizeWireframeLines = nullptr;
  QCheckBox* ChBoxShowSplines = nullptr;
  QSlider* TrackBarTransparencyLevel = nullptr;
  QSlider* TrackBar1 = nullptr;
  TRadioGroup* RadioGroupColors = nullptr;
  QCheckBox* ChBoxShowPointNormals = nullptr;
  TRadioGroup* RadioGroupTransparencyMode = nullptr;
  QCheckBox* chboxUseGLNurbsRenderer = nullptr;
  QCheckBox* chboxTrimmedSurfaces = nullptr;
  QCheckBox* chboxPatchwireframe = nullptr;

  TFeatureMenuItem* PopupMenuMR_FacetCount = nullptr;   // NOLINT(readability-identifier-naming)
  TFeatureMenuItem* PopupMenuMR_VertexCount = nullptr;  // NOLINT(readability-identifier-naming)
  TFeatureMenuItem* PopupMenuMR_SplineCount = nullptr;  // NOLINT(readability-identifier-naming)
  TFeatureMenuItem* PopupMenuMR_SketchCount = nullptr;  // NOLINT(readability-identifier-naming)
  TFeatureMenuItem* PopupMenuMR_ObjectCount = nullptr;  // NOLINT(readability-identifier-naming)

  bool DisplaySettingsChanged() const { return FSettingsChanged; }

 protected:
  void FormShow() override;

 private:
  bool FWireframe = false;
  int32_t FWireframeLineWidth = 2;
  std::unique_ptr<TFeatureModelList> FModelList;
  bool FSettingsChanged = false;
  int32_t FRememberedAngle = 70;
  std::unique_ptr<TSysModel> FModel;
};
