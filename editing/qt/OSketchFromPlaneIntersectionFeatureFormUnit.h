#pragma once
// The plane-intersection sketch operation form: the feature that adds the
// section of the model flowing through its place in the tree with a plane,
// as polylines on a new sketch. The plane passes through three points the
// user places on the model with the mouse (and drags there), or it is the
// plane x = constant swept across the model ("xy-plane"); the scroll bar
// moves it along its normal.

#include <cstdint>
#include <string>

#include "editing/OPlaneSketchOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QScrollBar;
class TPBNumEdit;

class TOSketchFromPlaneIntersectionFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSketchFromPlaneIntersectionFeatureForm, TOFeatureForm)

 public:
  explicit TOSketchFromPlaneIntersectionFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                                    QWidget* window = nullptr);
  ~TOSketchFromPlaneIntersectionFeatureForm() override;

  void Rebuild() override;
  // Apply also shows the sketches from then on.
  void BtnApplyClick() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  void CheckBoxDrawGridClick();
  void ScrollBarMovePlaneChange();
  void CheckBoxRealTimeClick();
  void CheckBoxXYPlaneClick();
  TPlaneSketchSettings Settings() const;
  TOPlaneSketchOperation& Operation() { return FOperation; }
  bool GetShowSketches() const { return FShowSketches; }

  TPBNumEdit* EditMaxDeviation = nullptr;
  QScrollBar* ScrollBarMovePlane = nullptr;
  QCheckBox* CheckBoxDrawGrid = nullptr;
  QCheckBox* CheckBoxRealTime = nullptr;
  QCheckBox* CheckBoxXYPlane = nullptr;

 private:
  void RayAt(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  void Redraw();

  TOPlaneSketchOperation FOperation;
  bool FShowSketches = false;
};

// Makes the form known to the document's factory and its record (kind
// afOPlaneSketch) to the tree file.
void RegisterPlaneSketchForm();
