#pragma once
// The teeth measure node: a space analysis of a jaw. The widths of chosen
// teeth of a linked teeth setup node, each counted plus, minus or not at
// all, are summed with the length of an arch curve clicked on the visible
// models (counted the same way); the form shows every width, the curve
// length and the signed total, and the view shows the counted widths as
// green or red arrows and the curve as a tube. The link to the setup node
// is not owned and drops when that node is deleted.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "features/qt/PFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class TSysModel;
class TssaClosestSelection;
class TssaSplineSelection;
class TvoSelectionComponentA;
class TPTeethSetupFeatureForm;

class TPTeethMeasureFeatureForm : public TPFeatureForm {
  Q_OBJECT
  WB_CLASS(TPTeethMeasureFeatureForm, TPFeatureForm)

 public:
  explicit TPTeethMeasureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TPTeethMeasureFeatureForm() override;

  void Rebuild() override {}
  void OpenGLDraw(int32_t mode) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // Only a teeth setup item is taken.
  void AddFeatureLink(TFeatureTreeItem* item) override;

  // The view-independent halves of the mouse handling, for a pick ray.
  void ClickRay(const TVector3f& origin, const TVector3f& direction, bool doubleClick);
  void MoveRay(const TVector3f& origin, const TVector3f& direction, bool leftHeld);
  void Release();
  // Builds the tube when it is due (as the drawing does) and answers it.
  TSysModel& EnsureTube();

  void RefillPickModel();
  void UpdateWidths();
  void ButtonClearSplineClick();
  void TrackBarTransparencyLevelChange();
  void BtnOKClick();

  TPTeethSetupFeatureForm* LinkedTeethSetup() const;
  TSysModel& GetPickModel() const { return *FPickModel; }
  TSysModel& GetTubeModel() const { return *FTubeModel; }
  float MeasuredSplineLength = 0;
  bool HoverLastPoint = false;
  TvoSelectionComponentA& ControlPoints() const { return *voscControlPoints; }
  TvoSelectionComponentA& SplineOperations() const { return *voscSpline; }
  bool Grabbed(int32_t k) const;

  // Index 0 is tooth 1.
  std::array<QLabel*, 8> LabelLeft{}, LabelRight{}, LWidthLeft{}, LWidthRight{};
  std::array<QRadioButton*, 8> RBLeftPlus{}, RBLeftMinus{}, RBLeftNul{};
  std::array<QRadioButton*, 8> RBRightPlus{}, RBRightMinus{}, RBRightNul{};
  QLabel* LabelSpline = nullptr;
  QLabel* LWidthSpline = nullptr;
  QRadioButton* RBSplinePlus = nullptr;
  QRadioButton* RBSplineMinus = nullptr;
  QRadioButton* RBSplineNul = nullptr;
  QLabel* Label17 = nullptr;
  QLabel* LWidthTotal = nullptr;
  QPushButton* ButtonClearSpline = nullptr;
  QListWidget* ListBoxOuterTeethSetup = nullptr;
  QComboBox* ComboBoxLengthUnit = nullptr;
  QSlider* TrackBarTransparencyLevel = nullptr;
  QCheckBox* CheckBoxColouredTeeth = nullptr;

 protected:
  void FormShow() override;

 private:
  void Redraw();
  TssaClosestSelection* ControlPoint(int32_t k) const;
  TssaSplineSelection* LastSpline() const;
  void BuildSpline();
  void DrawControlPoints();
  void DrawSplineTube();
  void DrawColouredTeeth();

  std::unique_ptr<TSysModel> FPickModel;
  std::unique_ptr<TSysModel> FTubeModel;
  std::unique_ptr<TvoSelectionComponentA> voscControlPoints;
  std::unique_ptr<TvoSelectionComponentA> voscSpline;
  std::vector<bool> FGrabbed;
  // Guarded: deleting the setup item deletes its form, which empties this.
  QPointer<TPTeethSetupFeatureForm> FLinkedTeethSetup;
  bool FLinked = false;
};

// The class (registered at start).
void RegisterTeethMeasureForm();
