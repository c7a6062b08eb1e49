#pragma once
// The editors of the point-quality feature. The general one has three tabs:
// the linked models, the result text and the reference; the measuring
// settings; the histogram of one linked model's distances with its figures
// and a colour display of the distances on the linked models. The scanning
// edition's "Quality evaulation" form runs the scanner test at once and
// says whether the scanner passed.

#include <cstdint>
#include <memory>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineSeries;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QValueAxis;
class TOPointQualityFeature;
class TPBNumEdit;
class TPBSpinEdit;
class TniColorMap;
class TvoGroup;
class QChartView;

class TOPointQualityFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOPointQualityFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOPointQualityFeatureBaseForm() override;

  // All eight settings that CopySettingsToFeature writes back.
  void GetSettingsFromFeature() override;
  void CopySettingsToFeature() override;
  // The linked models' names in "Input models:".
  void FeatureFormShown() override;
  void OpenGLDraw(int32_t mode) override;
  void BtnOKClick() override;
  void BtnApplyClick() override;

  void BtnClearClick();
  // The result text, the reference list and the histogram.
  void ShowResults();
  // The histogram and figures of the model chosen under "Reference".
  void ShowHistogram();
  void ChBoxEnableColorClick();
  void ScrollBarColorChange();
  // The plane references check "Box fitting", the sphere unchecks it.
  void ComboBoxReferenceChange();
  // The colour limit the scroll bar gives.
  double ColorLimit() const;
  TniColorMap& ColorMap() { return *FColorMap; }

  QTabWidget* PageControl = nullptr;
  // "Settings"
  QListWidget* ListBoxInputModels = nullptr;
  QPushButton* BtnClear = nullptr;
  QPlainTextEdit* MemoResult = nullptr;
  QComboBox* ComboBoxReference = nullptr;
  // "General"
  QCheckBox* ChBoxOnlySelected = nullptr;
  QCheckBox* ChBoxUseScanlineMarks = nullptr;
  QCheckBox* ChBoxBoxFitting = nullptr;
  QCheckBox* ChBoxKeyFeature = nullptr;
  QCheckBox* ChBoxShowGauge = nullptr;
  TPBNumEdit* EditMaxDistance = nullptr;
  TPBSpinEdit* EditMaxPlanes = nullptr;
  QCheckBox* ChBoxRemoveLowQuality = nullptr;
  QComboBox* ComboBoxQuality = nullptr;
  // "Histogram"
  QLabel* LabelMeanValue = nullptr;
  QLabel* LabelStdValue = nullptr;
  QLabel* LabelMeanAbsValue = nullptr;
  QLabel* LabelMedianValue = nullptr;
  QLabel* LabelFrac2_5Value = nullptr;   // NOLINT(readability-identifier-naming)
  QLabel* LabelFrac97_5Value = nullptr;  // NOLINT(readability-identifier-naming)
  QComboBox* ComboBoxHistReference = nullptr;
  QChartView* ChartHistogram = nullptr;
  QLineSeries* SeriesHistogram = nullptr;
  QCheckBox* ChBoxEnableColor = nullptr;
  QScrollBar* ScrollBarColor = nullptr;
  QLabel* LabelColorMin = nullptr;
  QLabel* LabelColorLimit = nullptr;
  QLabel* LabelMaxFound = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  TOPointQualityFeature* Feature() const;

 private:
  void ColourLinkedModels(uint8_t mode);
  QValueAxis* FAxisX = nullptr;
  QValueAxis* FAxisY = nullptr;
  std::unique_ptr<TniColorMap> FColorMap;
  // While the form closes, the colour display leaves the output alone.
  bool FClosing = false;
};

class TOPointQualityFeaturePelvaraForm : public TOPointQualityFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOPointQualityFeaturePelvaraForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // The settings back from the feature, the form closed, the links
  // emptied.
  void BtnQualityOKClick();
  void CancelForm() override { BtnQualityOKClick(); }

  QWidget* PanelQuality = nullptr;
  QPushButton* BtnQualityOK = nullptr;
  TvoGroup* GroupScannerAccuracy = nullptr;
  QLabel* ImageScannerAccuracy = nullptr;
  QLabel* LabelTestResult = nullptr;

 protected:
  // The scanner test runs at once.
  void FormShow() override;
};

void RegisterPointQualityEditors();
