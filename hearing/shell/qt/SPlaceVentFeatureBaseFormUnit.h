#pragma once
// The editor of the place-vent source ("Place Vent"): the vent path is
// clicked onto the outer reference model point by point and closed by a
// double click, a click on its last point or Apply; a closed path's points
// are dragged along the surface and added or removed from the right-click
// menu. The vent settings are shown for the user to see; the source takes
// the vent's shape from its vent item only. The "Links" tab lists the
// linked models.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/SFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;
class TSPlaceVentFeature;
class TSysModel;
class TivRightClickTSysSplineComponentA;
class TvoGroup;

class TSPlaceVentFeatureBaseForm : public TSFeatureBaseForm {
  Q_OBJECT
 public:
  static constexpr const char* kSettingsKey = "Mordana_SFeatureBaseForm_TC1_Settings";
  static constexpr const char* kSettingsText = "Settings";
  static constexpr const char* kLinksKey = "Mordana_SFeatureBaseForm_TC1_Links";
  static constexpr const char* kLinksText = "Links";
  // The squared distance of the mouse ray to the last point below which
  // the mouse is over it (the path's point size).
  static constexpr float kOverLastPointSqrDistance = 0.25f;

  explicit TSPlaceVentFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TSPlaceVentFeatureBaseForm() override;

  void FeatureFormShown() override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void BtnApplyClick() override;
  void SetApplyEnabled(bool value) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  void TC1Change(int index);
  void ComboBoxVentMethodChange();
  void BtnAutoGenerateClick();
  void BtnClearClick();
  void TBTransparencyChange();
  // The point menu changed the path: Apply when the count changed.
  void PointMenuChanged();

  TSPlaceVentFeature* Feature() const;
  bool OverLastPoint() const { return FOverLastPoint; }
  TivRightClickTSysSplineComponentA* PointMenu() const { return FPointMenu.get(); }

  QTabWidget* TC1 = nullptr;
  QWidget* PanelSettings = nullptr;
  QWidget* PanelLinks = nullptr;
  QListWidget* ListBoxFeatureLinks = nullptr;
  TvoGroup* GroupCommonVentSettings = nullptr;
  QComboBox* ComboBoxVentMethod = nullptr;
  QComboBox* ComboBoxVentType = nullptr;
  QDoubleSpinBox* SpinEditCommonSurfaceThickness = nullptr;
  QDoubleSpinBox* SpinEditCommonCylinderThickness = nullptr;
  QCheckBox* ChBoxSolidModel = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* BtnAutoGenerate = nullptr;
  TvoGroup* GroupCircular = nullptr;
  QDoubleSpinBox* SpinEditCircularRadius = nullptr;
  TvoGroup* GroupContourShape = nullptr;
  QLineEdit* Edit2DContourID = nullptr;
  QCheckBox* ChBoxContourRotate = nullptr;
  TvoGroup* GroupGeneralGUISettings = nullptr;
  QSlider* TBDragParameter = nullptr;
  QSlider* TBTransparency = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  // The ray under (X, Y) and slot 1's model; false without either.
  bool Ray(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  TSysModel* Surface() const;
  void Redraw();

  std::unique_ptr<TivRightClickTSysSplineComponentA> FPointMenu;
  bool FOverLastPoint = false;
  int32_t FMenuPointCount = 0;
};

void RegisterPlaceVentEditor();
