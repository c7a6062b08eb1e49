#pragma once
// The spline measure operation: the user clicks control points on the
// model, the curve through them is made on a double click (or a click on
// the point that closes it), and the form shows the length of the spline in
// millimetres or inches. The model flows through unchanged; the length
// lives only in the form. The points and the curve are kept by two
// selection components, each on a copy of the output of its own.

#include <cstdint>
#include <memory>

#include "features/qt/OFeatureFormUnit.h"
#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TssaClosestSelection;
class TssaSelectionPtr;
class TssaSplineSelection;
class TvoSelectionComponentA;

class TOSplineMeasureFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSplineMeasureFeatureForm, TOFeatureForm)

 public:
  explicit TOSplineMeasureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                      QWidget* window = nullptr);
  ~TOSplineMeasureFeatureForm() override;

  void Rebuild() override;
  // Opaque pass only: the control points, then the tube (made first when
  // it is not, which also measures the length).
  void OpenGLDraw(int32_t mode) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;

  // The view's input by the ray it gives, in the output model's frame:
  // a left press (DoubleClick as the view reports it), a move with the
  // left button held, a release.
  void PressAt(const TVector3f& origin, const TVector3f& direction, bool doubleClick);
  void MoveTo(const TVector3f& origin, const TVector3f& direction);
  void Release();
  // Without a spline and with at least two points: whether the ray passes
  // near the point that would close the curve (NearEndPoint).
  void HoverAt(const TVector3f& origin, const TVector3f& direction);
  // Makes the tube and shows the length when a spline exists and the tube
  // is not made yet; answers the length in millimetres (0 without one).
  float MeasureSpline();

  void ComboBoxUnitChange();
  void BtnClearClick();
  void RadioButtonKindClick();

  int32_t ControlPointCount() const;
  bool HasSpline() const;
  // The point that would close the curve: the first with "Closed Spline",
  // the last with "Tube"; null with fewer than two points.
  TssaClosestSelection* ClosingPoint() const;
  TssaClosestSelection* ControlPoint(int32_t index) const;

  QPushButton* BtnClear = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* LabelLength = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* ComboBoxUnit = nullptr;
  QRadioButton* RadioButtonTube = nullptr;
  QRadioButton* RadioButtonClosedSpline = nullptr;

  std::unique_ptr<TvoSelectionComponentA> voscControlPoints;
  std::unique_ptr<TvoSelectionComponentA> voscSpline;
  bool NearEndPoint = false;
  std::unique_ptr<TSysModel> TubeModel;

 protected:
  void FormShow() override;

 private:
  void Operate(TSysModel& output, TGauge* gauge);
  void MakeSpline();
  void ShowLength(float millimetres);
  void EnableClear();
  TssaSplineSelection* Spline() const;
  void DrawControlPoints();
  void Redraw();

  std::unique_ptr<TSysModel> FPointsModel;
  std::unique_ptr<TSysModel> FSplineModel;
  // The spline's points, copied once for the tube (which does not own its
  // control points).
  TObjectListOf<TSysVertex> FTubePoints{true};
  float FLength = 0;
};

void RegisterSplineMeasureForm();
