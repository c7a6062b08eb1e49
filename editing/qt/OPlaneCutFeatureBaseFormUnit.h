#pragma once
// The editors of the plane-cut feature and of its automatic variant. The
// user places up to three balls on the model with the left mouse button and
// drags them over the surface; every change of a ball or a control rebuilds
// the feature at once. The view shows the balls, an arrow at each towards
// the side that goes, the section of the model with the cut plane, a
// translucent disc in that plane and the model drawn see-through.

#include <memory>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TOPlaneCutAutoFeature;
class TOPlaneCutFeature;
class TPBNumEdit;
class TSysModel;
class TvoGroup;
class TvoSliceLayer;

class TOPlaneCutFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOPlaneCutFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOPlaneCutFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  // Any control: the preview dropped, the feature rebuilt, Apply disabled,
  // the view redrawn.
  void GUIChange();
  // An offset box changed: GUIChange for a step or a value set by code;
  // a typed value waits for OffsetTyped, when the typing ends.
  void OffsetChange(TPBNumEdit* edit);
  void OffsetTyped(TPBNumEdit* edit);
  void BtnClearClick();
  void GroupSettingsCollapse();

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // The feature's fixed radius when it asks for one, else a hundredth of
  // the input's size.
  float BallRadius() const;
  // The ball being dragged; -1 for none.
  int32_t DraggedBall() const { return FDragged; }
  // Computes the preview when it is missing and three balls hit: the
  // section, its centre, normal (the unswapped cut normal) and radius.
  void UpdatePreview();
  const TvoSliceLayer* PreviewSection() const { return FPreviewSection.get(); }
  const TVector3f& PreviewNormal() const { return FPreviewNormal; }
  const TVector3f& PreviewCentre() const { return FPreviewCentre; }
  float PreviewRadius() const { return FPreviewRadius; }

  TvoGroup* GroupSettings = nullptr;
  QLabel* TntLabel1 = nullptr;
  TPBNumEdit* EditOffset = nullptr;
  QLabel* TntLabel2 = nullptr;
  QCheckBox* ChBoxCloseCut = nullptr;
  QCheckBox* ChBoxLocal = nullptr;
  QCheckBox* ChBoxSwapCutDirection = nullptr;
  QPushButton* BtnClear = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  // The balls' hits, which the cut forgets as it runs.
  std::function<void()> KeepForCancel() override;
  TOPlaneCutFeature* Feature() const;
  // The model balls are picked and dragged on: the feature's input, else
  // its output (a feature later in a branch has no input of its own).
  TSysModel* PickModel() const;

 private:
  void DropPreview();
  void Redraw();
  void DrawTransparent(const TVector3f& viewDirection);

  TVector3f FPreviewNormal{};
  TVector3f FPreviewCentre{};
  float FPreviewRadius = 0;
  std::unique_ptr<TSysModel> FDisplayModel;
  std::unique_ptr<TvoSliceLayer> FPreviewSection;
  float FDefaultBallRadius = 1;
  int32_t FDragged = -1;
};

class TOPlaneCutAutoFeatureBaseForm : public TOPlaneCutFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOPlaneCutAutoFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void BtnAutoClick();

  QLabel* TntLabel3 = nullptr;
  QLabel* TntLabel4 = nullptr;
  QPushButton* BtnAuto = nullptr;
  TPBNumEdit* EditMaxOffset = nullptr;

 protected:
  // Auto is enabled only when the model has an opening whose plane is found.
  void FormShow() override;

 private:
  TOPlaneCutAutoFeature* AutoFeature() const;
};

void RegisterPlaneCutEditors();
