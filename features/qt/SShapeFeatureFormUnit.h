#pragma once
// The shape source of the older design, where the form is the feature: a
// model made from parameters into the model node below it (a cylinder, a
// tube along a spline, an extruded polygon, a TrueType text, or an implicit
// sphere, peak, torus or blend of three cylinders). The type list shows the
// settings panel of the chosen type; the build itself is the Qt-free
// TShapeBuilder's.

#include <string>
#include <vector>

#include "features/ShapeBuildUnit.h"
#include "features/qt/SFeatureFormUnit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class TPBNumEdit;
class TPBSpinEdit;
class TPBSuperSpin;

class TSShapeFeatureForm : public TSFeatureForm {
  Q_OBJECT
  WB_CLASS(TSShapeFeatureForm, TSFeatureForm)

 public:
  explicit TSShapeFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);

  // Builds the chosen shape into the model node below. Without a next item
  // nothing is built and the rebuild succeeds; a next item that is no model
  // node and every generator failure say "Unable to create shape (...)" and
  // leave the state rsRebuilding.
  void Rebuild() override;
  // The spline tube's self-intersection diagnostics of its last build, in
  // the opaque pass (0).
  void OpenGLDraw(int32_t mode) override;

  // The controls' values as the builder takes them.
  TShapeSettings GetSettings() const;
  // The memo's lines as the tree file stores them (a last empty line does
  // not count), and back.
  std::vector<std::string> PolygonLines() const;
  void SetPolygonLines(const std::vector<std::string>& lines);

  void ComboBoxTypeChange();
  void ComboBoxFontChange();
  void ComboBoxRefineInputChange();

  TShapeBuilder Shapes;

  QComboBox* ComboBoxType = nullptr;
  TPBNumEdit* EditCylinderMaxDeviationCylinder = nullptr;
  TPBSpinEdit* SpinEditSubDivisionText = nullptr;
  QWidget* PanelSettingsCylinder = nullptr;
  TPBNumEdit* EditCylinderTopDiameter = nullptr;
  TPBNumEdit* EditCylinderBottomDiameter = nullptr;
  QCheckBox* ChBoxCylinderFillet = nullptr;
  TPBNumEdit* EditCylinderFilletRadius = nullptr;
  TPBNumEdit* EditCylinderHeight = nullptr;
  TPBSpinEdit* EditCylinderSlices = nullptr;
  QWidget* PanelSettingsSpline = nullptr;
  TPBNumEdit* EditSplineCylinderDiameter = nullptr;
  TPBNumEdit* EditSplinePointDistance = nullptr;
  QCheckBox* ChBoxMinimizeSelfIntersection = nullptr;
  TPBNumEdit* EditMinSearchAngle = nullptr;
  QWidget* PanelSettingsPolygon = nullptr;
  TPBSuperSpin* SpinEditFigureHeight = nullptr;
  TPBSpinEdit* SpinEditFigureLayers = nullptr;
  QCheckBox* ChBoxRefineInput = nullptr;
  TPBSpinEdit* SpinEditRefineNumber = nullptr;
  QCheckBox* ChBoxCloseBottom = nullptr;
  QCheckBox* ChBoxCloseTop = nullptr;
  QPlainTextEdit* MemoPolygonData = nullptr;
  TPBNumEdit* EditFigureExtrudeX = nullptr;
  TPBNumEdit* EditFigureExtrudeY = nullptr;
  TPBNumEdit* EditFigureExtrudeZ = nullptr;
  TPBNumEdit* EditFigureOffsetX = nullptr;
  TPBNumEdit* EditFigureOffsetY = nullptr;
  TPBNumEdit* EditFigureOffsetZ = nullptr;
  QWidget* PanelSettingsText = nullptr;
  QComboBox* ComboBoxFont = nullptr;
  TPBSpinEdit* SpinEditFontLayers = nullptr;
  TPBSuperSpin* SpinEditFontHeight = nullptr;
  TPBSuperSpin* SpinEditFontSize = nullptr;
  QLineEdit* EditText = nullptr;
  QWidget* PanelSettingsLookUpTable = nullptr;
  QCheckBox* ChBoxSkipBoundaryFacets = nullptr;
  QWidget* PanelSettingsSphere = nullptr;
  TPBNumEdit* EditSphereRadius = nullptr;
  TPBNumEdit* EditSphereSampleDist = nullptr;
  QWidget* PanelSettingsPeak = nullptr;
  TPBNumEdit* EditPeakSamplingDist = nullptr;
  QWidget* PanelSettingsTorus = nullptr;
  TPBNumEdit* EditToruSampleDist = nullptr;
  TPBNumEdit* EditTorusInnerRadius = nullptr;
  TPBNumEdit* EditTorusOuterRadius = nullptr;
  QWidget* PanelSettingsBlend3Cyl = nullptr;
  TPBNumEdit* EditBlendCylSampleDist = nullptr;
  TPBNumEdit* EditBlendCylFactor = nullptr;

 private:
  // The panels in the order of the type list.
  std::vector<QWidget*> FPanels;
};
