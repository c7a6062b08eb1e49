#pragma once
// The editor of the ear-mould offset feature: the offsets and the plane's
// control points ("Settings"), the linked fillet feature ("Links"). Three
// balls are placed and dragged on the impression; the preview surface and a
// disc of the opening's size on their plane are drawn in the view.

#include <cstdint>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;
class TOEarMouldOffsetFeature;
class TPBNumEdit;
class TvoGroup;

class TOEarMouldOffsetFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOEarMouldOffsetFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void FeatureFormShown() override;
  // Left button: with three balls, grabs the one nearest to the ray; with
  // fewer, places a new one where the ray meets the model.
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // The grabbed ball follows the mouse over the impression; off it, the
  // ball stays.
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  void SpinEditSurfaceOffsetChange();
  void SpinEditPlaneOffsetChange();
  void TBTransparencyChange();
  void CheckBoxDebugClick();
  void BtnAddLinkClick();
  void BtnClearLinksClick();
  void BntAutoClick();
  void BtnClearClick();
  float BallRadius() const;
  int32_t DraggedBall() const { return FDragged; }

  QTabWidget* PageControl1 = nullptr;
  TvoGroup* GroupOffset = nullptr;
  TvoGroup* GroupGUI = nullptr;
  TPBNumEdit* SpinEditSurfaceOffset = nullptr;
  TPBNumEdit* SpinEditPlaneOffset = nullptr;
  QPushButton* BntAuto = nullptr;
  QPushButton* BtnClear = nullptr;
  QSlider* TBTransparency = nullptr;
  QCheckBox* CheckBoxDebug = nullptr;
  QPushButton* BtnClearLinks = nullptr;
  QPushButton* BtnAddLink = nullptr;
  QListWidget* ListBoxFeatureLinks = nullptr;

 protected:
  void FormShow() override;
  TOEarMouldOffsetFeature* Feature() const;

 private:
  void Redraw();
  int32_t FDragged = -1;
  float FDefaultBallRadius = 1.0f;
};

void RegisterEarMouldOffsetFeatureEditor();
