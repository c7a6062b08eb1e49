#pragma once
// The fillet operation form: three points picked on an ear impression give
// a cut plane, and the cut edge is rounded by the loft fillet or by a
// rolling ball. The hearing-shell and quick-shell editions show a compact
// panel with one size track bar.

#include <cstdint>

#include "editing/OFilletOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSlider;
class TPBNumEdit;
class TPBSpinEdit;

class TOFilletFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOFilletFeatureForm, TOFeatureForm)

 public:
  explicit TOFilletFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOFilletFeatureForm() override;

  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void AddFeatureLink(TFeatureTreeItem* item) override;

  void BtnClearClick();
  void Change();
  void ChBoxPostProcessClick();
  void ComboBoxTypeChange();
  void TrackBarSizeChange();
  void TrackBarKestrelSkinChange();
  // Every Apply button of the form and its panels.
  void SetApplyEnabled(bool enabled);
  bool ApplyEnabled() const;

  TFilletSettings FormSettings() const;
  TOFilletOperation& Operation() { return FOperation; }

  QComboBox* ComboBoxType = nullptr;
  QCheckBox* CheckBoxSwap = nullptr;
  QPushButton* BtnClear = nullptr;
  QGroupBox* GroupBoxLoftFillet = nullptr;
  TPBNumEdit* PBSpinEditPlateauDistance = nullptr;
  TPBNumEdit* PBSpinEditWallDistance = nullptr;
  TPBSpinEdit* EditSubDivisions = nullptr;
  TPBNumEdit* EditOffSetEquidistant = nullptr;
  TPBNumEdit* EditOffsetFactorMiddle = nullptr;
  QCheckBox* CheckBoxVertical = nullptr;
  QCheckBox* ChBoxPostProcess = nullptr;
  TPBNumEdit* EditMinLoftEdgeLength = nullptr;
  QCheckBox* ChBoxGeneric = nullptr;
  TPBNumEdit* EditExtend = nullptr;
  TPBSpinEdit* EditGenericVersion = nullptr;
  QGroupBox* GroupBoxGeneralFillet = nullptr;
  TPBNumEdit* EditGeneralFilletRadius = nullptr;
  TPBNumEdit* EditGeneralFilletSampleDistance = nullptr;
  QRadioButton* RadioBtnRound = nullptr;
  QRadioButton* RadioBtnFlat = nullptr;

  QWidget* PanelEKSkin = nullptr;
  QSlider* TrackBarSize = nullptr;
  QCheckBox* CheckBoxSwapEKSkin = nullptr;
  QPushButton* ButtonClearEKSkin = nullptr;
  QPushButton* BtnEKSkinApply = nullptr;
  TPBNumEdit* EditEKSkinExtend = nullptr;
  QWidget* PanelKestrelSkin = nullptr;
  QSlider* TrackBarKestrelSkin = nullptr;
  QCheckBox* ChBoxKestrelSwap = nullptr;
  QPushButton* BtnKestrelSkinClear = nullptr;
  QPushButton* BtnKestrelSkinApply = nullptr;
  TPBNumEdit* EditKestrelExtend = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  // One compact panel: its bar, swap box, Clear and Apply buttons and
  // extend edit.
  QWidget* BuildCompactPanel(const char* prefix, int32_t positions, QSlider*& bar, QCheckBox*& swap,
                             QPushButton*& clear, QPushButton*& apply, TPBNumEdit*& extend);
  // Nil shows the tabs again.
  void ShowCompactPanel(QWidget* panel);
  bool PickRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction);
  void Redraw();

  TOFilletOperation FOperation;
};

// Makes the form known to the document's factory and its record (kind
// afOFillet) to the tree file.
void RegisterFilletForm();
