#pragma once
// The step-vent editor ("Step vent"): the user picks the step vent type,
// clicks the shell with Define down to place it and drags the four handles
// to move, turn, tilt and scale it, with the crossings of the step vent and
// the shell drawn live. While the form is open the feature shows the uncut
// shell; Apply cuts it.
//
// All picking and ray casting works on the shell display model, a copy of
// the feature's input (of its output without one), drawn transparent in
// $808000 once Apply has cut the step vent. In the hearing-shell edition OK,
// Cancel and the links are hidden and "Show step model" is kept in the
// registry value "ShowStepVentModel" below the edition's key.

#include <cstdint>
#include <memory>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "hearing/features/StepVentHandlesUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TOStepVentFeature;
class TSysModel;
class TvoGroup;

class TOStepVentFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  static constexpr const char* kShowStepVentModelValue = "ShowStepVentModel";
  // The depth sort of the transparent models runs at most this often.
  static constexpr int kSortIntervalMs = 250;

  explicit TOStepVentFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOStepVentFeatureBaseForm() override;

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // Pass 0 the handles; pass 1 the shell display model, the step-vent model
  // and the collision lines.
  void OpenGLDraw(int32_t mode) override;
  // The link label follows a new fillet link.
  void FeatureFormShown() override;
  void BtnApplyClick() override;

  void GroupCollapse();
  void ChBoxShowStepModelClick();
  void ComboBoxStepVentTypeChange();
  // The list opens above the form: the form leaves the top meanwhile.
  void ComboBoxStepVentTypeDropDown();
  void ComboBoxStepVentTypeCloseUp();
  void TimerSortTrianglesTimer();
  void BtnAddBasisModelLinkClick();
  void BtnOstravaStepVentClearClick();

  TOStepVentFeature* Feature() const;
  // Made from the feature's models when missing; nil without either.
  TSysModel* EnsureDisplayModel();
  TSysModel* DisplayModel() const { return FDisplayModel.get(); }
  TStepVentHandles& Handles() { return FHandles; }
  bool ShowShell() const { return FShowShell; }
  // The feature's edition key; empty outside the hearing-shell edition.
  bool InShellEdition() const;

  TvoGroup* GroupStepVent = nullptr;
  QLabel* Label10 = nullptr;
  QToolButton* BtnOstravaStepVentDefine = nullptr;
  QToolButton* BtnOstravaStepVentClear = nullptr;
  QComboBox* ComboBoxStepVentType = nullptr;
  QCheckBox* ChBoxShowStepModel = nullptr;
  TvoGroup* GroupLinks = nullptr;
  QLabel* LabelLink = nullptr;
  QPushButton* BtnAddBasisModelLink = nullptr;
  QTimer* TimerSortTriangles = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ShowLinkCaption();
  void Redraw();

  TStepVentHandles FHandles;
  int64_t FLastSortMs = -1000000;
  std::unique_ptr<TSysModel> FDisplayModel;
  bool FShowShell = false;
  bool FThemeApplied = false;
};

void RegisterStepVentEditor();
