#pragma once
// The Hole Close operation form ("Hole Close Feature"): the feature that
// closes the holes of the scan flowing through its place in the tree: all
// but the longest, one or several clicked in the view, one framed by a
// rubber-band rectangle, or those touching a selection. It shows the
// boundary statistics before closing and the share of surface the closing
// added after it. The scanning workflow uses it as its hole step and hands
// it its scan form's selection handler.

#include <string>

#include "editing/OSplineCloseOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TPBNumEdit;
class TPBSpinEdit;
class TPBSuperSpin;

class TOSplineCloseFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSplineCloseFeatureForm, TOFeatureForm)

 public:
  explicit TOSplineCloseFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TOSplineCloseFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // Left clicks choose holes: a ray in modes 1 and 2, the first corner of
  // the rectangle in mode 3.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // The frame of the last hole the grid closer laid its grid in.
  void OpenGLDraw(int32_t mode) override;

  // Recomputes the chosen boundaries and the labels.
  void ShowBoundaryStatistics();
  void ComboBoxTypeChange();
  void ComboBoxMethodChange();
  void BtnClearClick();
  void TC1Change(int index);
  void ChBoxSmoothClick();
  void ChBoxCloseGapClick();
  void ChBoxSmoothGapClick();
  void ChBoxDecimateClick();
  void ChBoxAutomaticEdgeLengthCalcClick();
  // The rectangle handler: the view finished the rubber band.
  void RectangleDone();
  // The enabled states a stored tree implies for the controls it set.
  void ApplyReadEnabling(bool extendSelectionStored);

  // The settings as the controls hold them, enabled states applied.
  TSplineCloseSettings Settings() const;
  TOSplineCloseOperation& Operation() { return FOperation; }
  // Read by the scanning workflow after a rebuild.
  float PercentageClosed() const { return FOperation.PercentageClosed; }
  // The scanning workflow's scan form's handler; nil for none.
  void SetSelectionHandler(ISelectionHandlerBox* handler) { FOperation.SelectionHandler = handler; }
  ISelectionHandlerBox* GetSelectionHandler() const { return FOperation.SelectionHandler; }

  QComboBox* ComboBoxType = nullptr;
  QComboBox* ComboBoxMethodSelect = nullptr;
  QCheckBox* CheckBoxSkipLargest = nullptr;
  QPushButton* BtnClear = nullptr;
  QGroupBox* GroupBoxSplineSettings = nullptr;
  QCheckBox* ChBoxSmooth = nullptr;
  QCheckBox* ChBoxCloseGap = nullptr;
  QCheckBox* ChBoxSmoothGap = nullptr;
  TPBSpinEdit* EditSmoothSelectionIterations = nullptr;
  TPBSpinEdit* EditExtendSelection = nullptr;
  QCheckBox* ChBoxDecimate = nullptr;
  TPBSpinEdit* EditDecimatePercentage = nullptr;
  QCheckBox* ChBoxRefine = nullptr;
  QCheckBox* ChBoxDecimateBeforeRefine = nullptr;
  TPBSpinEdit* EditDecimateRefineIterations = nullptr;
  TPBNumEdit* EditMinBoundaryLength = nullptr;
  QCheckBox* ChBoxUserDefined = nullptr;
  QGroupBox* GroupBoxRBFSettings = nullptr;
  QCheckBox* CheckBoxAddVertices = nullptr;
  TPBSpinEdit* ElSpinEditIter = nullptr;
  TPBSuperSpin* EditMaxBoundaryLength = nullptr;
  QCheckBox* CheckBoxConsiderIslands = nullptr;
  QCheckBox* ChBoxUnselectAll = nullptr;
  QWidget* PanelAdvanced = nullptr;
  TPBSpinEdit* EditSmoothWindow = nullptr;
  QCheckBox* ChBoxAutomaticEdgeLengthCalc = nullptr;
  QCheckBox* ChBoxStrongWeighting = nullptr;
  TPBSpinEdit* EditEdgeLength = nullptr;
  QCheckBox* CheckBoxColorAddedTriangles = nullptr;
  QLabel* LabelBoundaryCount = nullptr;
  QLabel* LabelBoundariesSelected = nullptr;
  QLabel* LabelShortBoundaries1 = nullptr;
  QLabel* LabelPercentageClosed = nullptr;

 protected:
  void FormShow() override;

 private:
  void ShowStatistics(const TSplineCloseStatistics& stats);
  void UpdateExtendSelectionEnabled();
  TGauge* MainGauge() const;

  TOSplineCloseOperation FOperation;
};

// Makes the form known to the document's factory and its record (kind
// afOSplineClose) to the tree file.
void RegisterSplineCloseForm();
