#pragma once
// The NURBS extraction: a prepared last turned into four or nine trimmed
// B-spline surfaces (lasts/qeSysObjectLastItemUnit.h) for an IGES file. The
// form holds the fitting parameters and runs the last item on rebuild; the
// IGES export edition shows a compact panel of its own (patch layout, and
// behind it degree, sample rate and patches) and is told after each Apply.

#include <cstdint>
#include <functional>
#include <string>

#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TniImageComponentA;
class TPBNumEdit;
class TPBSpinEdit;

// The edition that shows the compact panel.
constexpr int32_t kIGESExportEdition = 23;

class TONurbsExtractionFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TONurbsExtractionFeatureForm, TOFeatureForm)

 public:
  explicit TONurbsExtractionFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TONurbsExtractionFeatureForm() override;

  // Codes 4 and 5 run the last item; the others leave the output as it is.
  void Rebuild() override;
  void EndRebuild(uint8_t mode) override;
  // Both Apply buttons: the edition's step caption, the base Apply, then
  // the after-apply hook.
  void BtnApplyClick() override;
  void OpenGLDraw(int32_t mode) override;

  // The method code of an item text: "Zozur" 1, "Test" 2, "Trimmed Last" 3,
  // "Trimmed Last (1)" 4, "Trimmed Last (2)" 5, anything else 0.
  static uint8_t MethodCodeOf(const std::string& text);
  uint8_t GetMethodCode() const { return FMethodCode; }

  void ComboBoxNurbsExtractionMethodChange();
  void ComboBoxSorvikSkinNurbsExtractionMethodChange();
  void ScrollBarSorvikSkinDegreeChange();
  void ScrollBarSorvikSkinSampleRateChange();
  void EditSorvikSkinPatchesUChange();
  void EditSorvikSkinPatchesVChange();
  void Button1Click();
  // A parameter changed: a shown result gives way to the unconverted model
  // once, and Apply is offered again.
  void MarkChanged();
  void DisableApply();
  void LayoutEditionPanel();

  // Called after every Apply when set (the IGES export edition's step).
  std::function<void()> OnAfterApply;

  TPBSpinEdit* EditDegreeU = nullptr;
  TPBSpinEdit* EditDegreeV = nullptr;
  TPBSpinEdit* EditDataPointsU = nullptr;
  TPBSpinEdit* EditDataPointsV = nullptr;
  TPBSpinEdit* EditPatchesU = nullptr;
  TPBSpinEdit* EditPatchesV = nullptr;
  TPBSpinEdit* EditControlPointsU = nullptr;
  TPBSpinEdit* EditControlPointsV = nullptr;
  QCheckBox* ChBoxUKnotVectorPostProcess = nullptr;
  QCheckBox* ChBoxVKnotVectorPostProcess = nullptr;
  QCheckBox* ChBoxUDiscontinuous = nullptr;
  QComboBox* ComboBoxNurbsExtractionMethod = nullptr;
  TPBNumEdit* EditMiddleStartPct = nullptr;
  TPBNumEdit* EditMiddleEndPct = nullptr;

  QWidget* panelSorvikIGESExportSkin = nullptr;  // NOLINT(readability-identifier-naming)
  TniImageComponentA* Image1 = nullptr;
  QGroupBox* GroupBoxSorvikSkinPatchLayout = nullptr;
  QComboBox* ComboBoxSorvikSkinNurbsExtractionMethod = nullptr;
  QGroupBox* GroupBoxSorvikSkinGeneralSettings = nullptr;
  QScrollBar* ScrollBarSorvikSkinDegree = nullptr;
  QScrollBar* ScrollBarSorvikSkinSampleRate = nullptr;
  TPBNumEdit* EditSorvikSkinPatchesU = nullptr;
  TPBNumEdit* EditSorvikSkinPatchesV = nullptr;
  QPushButton* btnLastApply = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* Button1 = nullptr;

 protected:
  void FormShow() override;

 private:
  void SetDataPointsFromPanel();
  void PatchEditChange(TPBNumEdit* edit, TPBSpinEdit* target, const char* direction);

  uint8_t FMethodCode = 0;
  bool FCreating = true;
  bool FInNurbsRebuild = false;
};

// Makes the form known to the document's factory and its record (kind
// afONurbsExtraction) to the tree file.
void RegisterNurbsExtractionForm();
