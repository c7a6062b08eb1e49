#pragma once
// The preferences window: the user level, the feature-tree switches,
// transparency sorting, lighting, colours, lights and material of the two
// program-wide records that the settings file keeps. A tool window that
// stays on top and is shown without being modal. The user level, lighting,
// statistics, 3-D display, lights and material act at once; everything else
// when Apply or OK is pressed.

#include <QFrame>
#include <cstdint>
#include <functional>
#include <optional>

#include "features/qt/ejStayOnTopForm.h"
#include "platform/Color.h"
#include "platform/ObjectRoot.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QScrollBar;
class QTabWidget;
class TMordanaMainForm;
class TPBSpinEdit;

// A patch of one colour; pressing it asks for another.
class TColorShape : public QFrame {
  Q_OBJECT
 public:
  explicit TColorShape(QWidget* parent = nullptr);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor color);
  std::function<void(TColorShape* sender)> OnMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TColor FColor = 0;
};

class TPreferencesForm : public TStayOnTopForm, public TObject {
  Q_OBJECT
 public:
  explicit TPreferencesForm(TMordanaMainForm* main);

  // Every control from the records (no control acts meanwhile).
  void FormShow();
  void OKBtnClick();
  void CancelBtnClick();
  void ApplyBtnClick();
  // Only the colour patches take their defaults.
  void DefaultBtnClick();
  void BackGroundColorShapeMouseDown(TColorShape* sender);
  void ComboBoxUserLevelChange();
  void RadioGroupLightingTypeClick();
  void RadioGroupTwoSidedLightingClick();
  void CheckBoxShowVisStatsClick();
  void ChBoxSeeRealClick();
  void ScrollBarLightAmbientChange(QScrollBar* sender);
  void ChBoxSortTrianglesClick();
  void ChBoxSortTrianglesRealTimeClick();

  // The checked item of a radio group; -1 when none.
  int32_t LightingTypeIndex() const;
  int32_t TwoSidedLightingIndex() const;
  void SetLightingTypeIndex(int32_t index);
  void SetTwoSidedLightingIndex(int32_t index);

  // Runs the colour dialog from Current; nothing when cancelled. Tests
  // replace it.
  std::function<std::optional<TColor>(TColor current)> RunColorDialog;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheetGeneral = nullptr;
  QWidget* TabSheetGraphics = nullptr;
  QWidget* TabSheetColors = nullptr;
  QWidget* TabSheetLights = nullptr;
  QComboBox* ComboBoxUserLevel = nullptr;
  QComboBox* ComboBoxExpansionState = nullptr;
  QCheckBox* CheckBoxAutoRebuild = nullptr;
  QCheckBox* CheckBoxAutoLoad = nullptr;
  QCheckBox* ChBoxAllowFileReset = nullptr;
  QCheckBox* ChBoxShowModelsDuringRebuild = nullptr;
  QCheckBox* ChBoxSortTriangles = nullptr;
  QCheckBox* ChBoxSortTrianglesRealTime = nullptr;
  TPBSpinEdit* EditSortTrianglesInterval = nullptr;
  QGroupBox* RadioGroupLightingType = nullptr;
  QGroupBox* RadioGroupTwoSidedLighting = nullptr;
  QCheckBox* CheckBoxShowVisStats = nullptr;
  QCheckBox* ChBoxSeeReal = nullptr;
  TColorShape* BackGroundColorShape = nullptr;
  TColorShape* TrianglesColorShape = nullptr;
  TColorShape* PointCloudColorShape = nullptr;
  TColorShape* ShadowColorShape = nullptr;
  TColorShape* TrianglePointsColorShape = nullptr;
  TColorShape* TriangleEdgesColorShape = nullptr;
  QScrollBar* ScrollBarLightAmbient = nullptr;
  QScrollBar* ScrollBarLightDiffuse = nullptr;
  QScrollBar* ScrollBarLightSpecular = nullptr;
  QScrollBar* ScrollBarMaterialAmbient = nullptr;
  QScrollBar* ScrollBarMaterialDiffuse = nullptr;
  QScrollBar* ScrollBarMaterialSpecular = nullptr;
  QScrollBar* ScrollBarMaterialShine = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* ApplyBtn = nullptr;
  QPushButton* DefaultBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildGeneral();
  void BuildGraphics();
  void BuildColors();
  void BuildLights();
  // The active document's view takes the lights and material again.
  void ReapplyLights();
  void UpdateSortingControls();

  TMordanaMainForm* FMain;
  QButtonGroup* FLightingTypeButtons = nullptr;
  QButtonGroup* FTwoSidedButtons = nullptr;
};

// The one instance, made by the program entry.
extern TPreferencesForm* PreferencesForm;
