#pragma once
// The decimate operation form: the feature that reduces the triangles of the
// mesh flowing through its place in the tree, to a percentage of the
// original, to a count, or (new method) as far as a largest deviation
// allows. The percentage and count edits follow each other over the output's
// facet count. The scanning workflow writes its cast decimation into the
// percentage edit and may set ReleaseInputCopy; in the last-scan edition a
// normal user sees a one-slider panel.

#include <string>

#include "editing/ODecimateOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TPBSpinEdit;
class TPBSuperSpin;

class TODecimateFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TODecimateFeatureForm, TOFeatureForm)

 public:
  explicit TODecimateFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TODecimateFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void BtnApplyClick() override;

  // Shows the group of the chosen type and enables its edit.
  void ComboBoxTypeChange();
  void EditPercentageOfOriginalChange();
  void EditTrianglesAfterCountChange();
  // Also the General tab's boxes: the original is handed over again.
  void SettingsChangedClick();
  void ScrollBarLastDecimateChange();
  void btnSorvikSkinDefaultClick();
  void btnSorvikSkinApplyClick();
  // Shows the compact panel in place of the form's controls, or hides it.
  void ArrangeCompactPanel(bool compact);

  // The settings as the controls hold them.
  TDecimateSettings Settings() const;
  TODecimateOperation& Operation() { return FOperation; }
  bool SettingsChanged() const { return FSettingsChanged; }

  // Set by the scanning workflow: the classic method runs and the input
  // model is emptied once copied, to save memory.
  bool ReleaseInputCopy = false;

  QComboBox* ComboBoxType = nullptr;
  QGroupBox* GroupBoxRune = nullptr;
  TPBSpinEdit* EditPercentageOfOriginal = nullptr;
  TPBSpinEdit* EditTrianglesAfterCount = nullptr;
  QGroupBox* GroupBoxQVM = nullptr;
  TPBSuperSpin* EditSliverThreshold = nullptr;
  TPBSuperSpin* EditDistFromOriginalThreshold = nullptr;
  QCheckBox* ChBoxFast = nullptr;
  QCheckBox* ChBoxNewMethod = nullptr;
  QCheckBox* ChBoxNewPointMode = nullptr;
  QWidget* PanelLastDecimate = nullptr;
  QLabel* ImageLastDecimate = nullptr;
  QLabel* Label6 = nullptr;
  QScrollBar* ScrollBarLastDecimate = nullptr;
  QLabel* Label9 = nullptr;
  QPushButton* btnSorvikSkinDefault = nullptr;
  QPushButton* btnSorvikSkinApply = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void UpdateCompactLabels();
  int32_t OutputFacets() const;

  TODecimateOperation FOperation;
  bool FSettingsChanged = false;
  bool FCompactInitialised = false;
};

// Makes the form known to the document's factory and its record (kind
// afODecimate) to the tree file.
void RegisterDecimateForm();
