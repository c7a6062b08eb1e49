#pragma once
// The paint-sketch operation form: the editor of the sketches that the model
// flowing through its place in the tree carries. The user draws polylines
// and ellipses on the one sketch shown, sets how they are drawn, steps
// through, adds and deletes sketches, can look straight at the sketch with
// the view's rotation locked, and writes a polyline to a polyline-list file
// or takes one from such a file or a DXF drawing.

#include <cstdint>
#include <string>

#include "editing/OPaintSketchOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TPBSpinEdit;
class TPBSuperSpin;

class TOPaintSketchFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOPaintSketchFeatureForm, TOFeatureForm)

 public:
  explicit TOPaintSketchFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TOPaintSketchFeatureForm() override;

  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  void ShowPrimitiveSettings();
  void ApplyPrimitiveSettings();
  void ShowSketchSettings();
  void ResetPrimitiveControls();
  void HidePrimitivePanels();
  void UpdateStatusBar();

  // The tools.
  void BtnSelectClick();
  void BtnPolylineClick();
  void BtnElipseClick();
  void BtnSavePrimitivesOnSketchClick();
  void BtnLoadPrimitivesOnSketchClick();
  // The control rules.
  void ComboBoxThicknessMetricChange();
  void ComboBoxDrawStyleChange();
  void ComboBoxPolylineEditStyleChange();
  // Sketch navigation.
  void SpinBtnSketchDownClick();
  void SpinBtnSketchUpClick();
  void BtnNewSketchClick();
  void BtnDeleteSketchClick();
  void BtnLockSketchClick();
  // Writing and reading a polyline.
  void BtnSave2DPrimitivesOnSketchClick();
  void BtnLoad2DPrimitivesOnSketchClick();
  // A colour chosen for the primitive or the sketch border, as the colour
  // dialog's OK gives it.
  void SetPrimitiveColour(TColor colour);
  void SetSketchBorderColour(TColor colour);

  TOPaintSketchOperation& Operation() { return FOperation; }

  QToolButton* BtnSelect = nullptr;
  QToolButton* BtnPolyline = nullptr;
  QToolButton* BtnElipse = nullptr;
  QToolButton* BtnSavePrimitivesOnSketch = nullptr;
  QToolButton* BtnLoadPrimitivesOnSketch = nullptr;
  QComboBox* ComboBoxDrawStyle = nullptr;
  TPBSuperSpin* EditLineThickness = nullptr;
  QComboBox* ComboBoxThicknessMetric = nullptr;
  QFrame* ShapeColor = nullptr;
  QLabel* LabelSketch = nullptr;
  QToolButton* SpinBtnSketchUp = nullptr;
  QToolButton* SpinBtnSketchDown = nullptr;
  QAbstractButton* BtnNewSketch = nullptr;
  QAbstractButton* BtnDeleteSketch = nullptr;
  QToolButton* btnLockSketch = nullptr;
  TPBSpinEdit* EditSketchBorderWidth = nullptr;
  QFrame* ShapeSketchColor = nullptr;
  TPBSuperSpin* EditSketchWidth = nullptr;
  TPBSuperSpin* EditSketchHeight = nullptr;
  QCheckBox* ChBoxDrawGrid = nullptr;
  QCheckBox* ChBoxDrawAxis = nullptr;
  TPBSuperSpin* EditGridSize = nullptr;
  QWidget* PanelPolyline = nullptr;
  TPBSuperSpin* EditPolylineWidth = nullptr;
  QComboBox* ComboBoxPolylineEditStyle = nullptr;
  QCheckBox* ChBoxPolylineClosed = nullptr;
  QWidget* PanelElipse = nullptr;
  TPBSuperSpin* EditElipseRotation = nullptr;
  QWidget* PanelSavePrimitives = nullptr;
  QComboBox* ComboBoxSave2DPrimitiveType = nullptr;
  TPBSuperSpin* PBSuperSpinScaleOutputPrimitive = nullptr;
  QLineEdit* EditXMLPrimitivesOutputPath = nullptr;
  QAbstractButton* BtnSelectXMLPrimitivesOutputFile = nullptr;
  QAbstractButton* BtnSave2DPrimitivesOnSketch = nullptr;
  QWidget* PanelLoadPrimitives = nullptr;
  TPBSpinEdit* PBSpinLoadPrimitiveIndex = nullptr;
  TPBSuperSpin* PBSuperSpinScaleInputPrimitive = nullptr;
  QLineEdit* EditXMLPrimitivesInputPath = nullptr;
  QAbstractButton* BtnSelectXMLPrimitivesInputFile = nullptr;
  QAbstractButton* BtnLoad2DPrimitivesOnSketch = nullptr;
  QLabel* StatusBar = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void BuildPrimitiveControls(QWidget* parent);
  void BuildSketchControls(QWidget* parent);
  void BuildFilePanels(QWidget* parent);
  void ConnectControls();
  // The current sketch as the label and the buttons show it.
  void ShowSketchNumber();
  // The sketch controls' values written into the current sketch.
  void ApplySketchSettings();
  TColor ShapeColour(const QFrame* shape) const;
  void PickColour(QFrame* shape);
  void RayAt(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  void Redraw();

  TOPaintSketchOperation FOperation;
  bool FUpdating = false;
};

// Makes the form known to the document's factory, and its record (kind
// afOPaintSketch, which has no file code: a record of the program's own) to
// the tree file. The record keeps the controls; the drawn primitives are
// the model's sketches, not the feature's.
void RegisterPaintSketchForm();
