#pragma once
// The free alignment: the linked model steered by hand with the
// six-degree-of-freedom device while the form is the open editor. A right
// click in the view pauses the steering (the device moves the view
// instead) and a second one resumes it. The increment is kept with the
// tree, so a hand alignment survives saving and opening the tree.

#include "inspection/qt/IAlignFeatureFormUnit.h"

class TIFreeAlignFeatureForm : public TIAlignFeatureForm {
  Q_OBJECT
  WB_CLASS(TIFreeAlignFeatureForm, TIAlignFeatureForm)

 public:
  explicit TIFreeAlignFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                  QWidget* window = nullptr);
  ~TIFreeAlignFeatureForm() override;

  bool MotionPaused = false;

  // Always rebuilds: the device steers it whatever its inputs' states.
  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // Not handled while paused. Otherwise the device's translation
  // (0.03 TX, 0.02 TY, -0.03 TZ) and rotation vector (RX, RY, -RZ), both
  // turned from the eye into the model frame, add 0.2 times the translation
  // and a turn by -0.001 times the rotation vector's length (radians) to
  // OwnTransform; then the rebuild.
  bool SpaceBallMotion(float tx, float ty, float tz, float rx, float ry, float rz, float period) override;

 protected:
  void FormShow() override;

 private:
  // Eye directions into model directions: the view's own rotation and the
  // camera's undone; the identity without a view.
  TMatrix3x3f EyeToModel() const;
};

void RegisterFreeAlignForm();
