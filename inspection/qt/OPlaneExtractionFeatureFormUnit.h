#pragma once
// The plane, line and hole operation feature: plane fits (one plane from
// the selection, grown from it, every plane found automatically or by
// RANSAC, or a box's faces), the edge between two faces or the hole inside
// the selected area of the model flowing through its place in the tree,
// with the numbers of the fit shown and the result drawn until OK. The
// output is the input with its selection cleared.

#include <cstdint>
#include <memory>

#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class TecHoleExtractionComponentA;
class TecLineExtractionComponentA;
class TecPlaneExtractionComponentA;
class TPBNumEdit;

class TOPlaneExtractionFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOPlaneExtractionFeatureForm, TOFeatureForm)

 public:
  explicit TOPlaneExtractionFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TOPlaneExtractionFeatureForm() override;

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void BtnOKClick() override;
  void ComboBoxExtractionMethodChange();

  bool PlaneResult = false;
  bool PlanesResult = false;
  bool LineResult = false;
  bool HoleResult = false;
  bool PlanesFitted = false;
  TVector3f PlanePoint{};
  TVector3f PlaneNormal{0, 0, 1};

  QComboBox* ComboBoxExtractionMethod = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* LabelMaxDistance = nullptr;
  QLabel* LabelAverageDistance = nullptr;
  QCheckBox* CheckBoxProject = nullptr;
  QCheckBox* CheckBoxReduce = nullptr;
  QWidget* Panel2 = nullptr;
  QLabel* LabelPlaneNormal = nullptr;
  QLabel* LabelPlanePoint = nullptr;
  QWidget* PanelThresholds = nullptr;
  TPBNumEdit* EditMaxPlaneDist = nullptr;
  TPBNumEdit* EditMaxPointPointDist = nullptr;
  TPBNumEdit* EditMaxNormalChange = nullptr;
  QLabel* LabelMaxPointPointDist = nullptr;
  QLabel* LabelMaxNormalChange = nullptr;
  QWidget* PanelRANSAC = nullptr;
  TPBNumEdit* EditMaxNumberOfPlanes = nullptr;
  QWidget* PanelLineStraightness = nullptr;
  QLabel* LabelLineStraightness = nullptr;
  std::unique_ptr<TecPlaneExtractionComponentA> ecPlaneExtractionComponentA1;  // NOLINT(readability-identifier-naming)
  std::unique_ptr<TecLineExtractionComponentA> ecLineExtractionComponentA1;    // NOLINT(readability-identifier-naming)
  std::unique_ptr<TecHoleExtractionComponentA> ecHoleExtractionComponentA1;    // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;

 private:
  void Operate(TSysModel& output, TGauge* gauge);
  void ResetLabels();
  void DrawPlanes();
};

void RegisterPlaneExtractionOperationForm();
