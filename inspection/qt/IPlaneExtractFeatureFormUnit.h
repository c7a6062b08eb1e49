#pragma once
// The plane extraction inspection feature: one plane fitted to the
// selected facets of the inspected model, as selected, grown from the
// selection, or grown from a reference plane feature. Its point and normal
// are read by the measures, the line extraction and the feature alignment;
// the plane is drawn as its translucent outline polygon with the outline
// around it, and picked by that drawing.

#include <cstdint>
#include <memory>

#include "inspection/qt/IFeatureExtractionFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class TecPlaneExtractionComponentA;
class TPBSuperSpin;
class TvoSelectionHandlerComponentA;

class TIPlaneExtractFeatureForm : public TIFeatureExtractionFeatureForm {
  Q_OBJECT
  WB_CLASS(TIPlaneExtractFeatureForm, TIFeatureExtractionFeatureForm)

 public:
  explicit TIPlaneExtractFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TIPlaneExtractFeatureForm() override;

  // The reference plane of "Expand from ref. plane": another plane form.
  TObject* RefFeatureForm_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TIPlaneExtractFeatureForm>& p) { WB_FIELD(RefFeatureForm_SAVELINK); }

  // The fitted plane in the linked model's own coordinates.
  TVector3f PlanePoint{};
  TVector3f PlaneNormal{0, 0, 1};
  // 0 "Use selected only", 1 "Expand from selected", 5 "Expand from ref. plane".
  uint8_t MethodCode = 0;

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void DrawForPick() override;
  void AddFeatureLink(TFeatureTreeItem* item) override;

  void ComboBoxPlaneExtractionMethodChange();
  void BtnClearPlaneRefClick();
  // The outline polygon of the last fit, model coordinates; empty before.
  std::vector<TVector3f> OutlinePolygon() const;

  QComboBox* ComboBoxPlaneExtractionMethod = nullptr;
  QGroupBox* GroupBoxExpandSelected = nullptr;
  TPBSuperSpin* PBSuperSpinMaxPlaneDist = nullptr;
  TPBSuperSpin* PBSuperSpinMaxPointPointDist = nullptr;
  TPBSuperSpin* PBSuperSpinMaxNormalChange = nullptr;
  QGroupBox* GroupBoxExpandRef = nullptr;
  TPBSuperSpin* PBSuperSpinMaxDistToRefPlane = nullptr;
  TPBSuperSpin* PBSuperSpinMaxNormalDifference = nullptr;
  TPBSuperSpin* PBSuperSpinMaxDistToRefPlaneCoM = nullptr;
  QPushButton* BtnClearPlaneRef = nullptr;
  TvoSelectionHandlerComponentA* voSelectionHandlerComponentA1 = nullptr;      // NOLINT(readability-identifier-naming)
  std::unique_ptr<TecPlaneExtractionComponentA> ecPlaneExtractionComponentA1;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void PrepareComponent();
  void DrawPlane();
};

void RegisterPlaneExtractForm();
