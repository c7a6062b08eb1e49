#pragma once
// The angle measure: the angle between two plane features (their normals),
// two line features or two cylinder features (their axes), each moved by
// its own model's placement; "Show outer" gives 360 degrees minus it. It is
// drawn as an arc with two legs at the planes' common edge ("True display")
// or at the first plane's centre ("Local display"), with the value in a
// billboard label, and reported as "Angle" for planes and cylinders.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "inspection/qt/IMeasureFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class TRadioGroup;

class TIAngleMeasureFeatureForm : public TIMeasureFeatureForm {
  Q_OBJECT
  WB_CLASS(TIAngleMeasureFeatureForm, TIMeasureFeatureForm)

 public:
  explicit TIAngleMeasureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TIAngleMeasureFeatureForm() override;

  // References: plane, line and cylinder features; other kinds raise
  // "Angle measure not available for selected geometric feature.".
  void OpenGLDraw(int32_t mode) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    ReferenceMouseDown(button, shift, x, y);
  }
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override { return ReferenceMouseMove(shift, x, y); }
  bool GetReportData(int32_t reportType, std::string& caption, std::vector<std::string>& values,
                     std::vector<std::string>& names, std::vector<std::string>& bookmarks,
                     std::string& tableCaption) override;
  void UpdateResultLine() override;

  void BtnClearAngleRefClick() { BtnClearReferencesClick(); }
  void RadioGroupAngleDisplayClick();
  void RadioGroupIntersectionDisplayClick();
  // Whether the references are the two features the chosen method takes
  // (sets PairKind: 0 plane/plane, 1 line/line, 2 cylinder/cylinder);
  // otherwise the method's requirement message shows.
  bool CheckReferences() override;

  // ---- Results of the last rebuild (world coordinates)
  TVector3f Direction1{}, Point1{};
  TVector3f Direction2{}, Point2{};
  TVector3f LinePoint{}, LineDirection{};
  TVector3f SegmentA{}, SegmentB{};
  TMatrix4x4f Transform1{}, Transform2{};
  TMatrix3x3f Rotation1{}, Rotation2{};
  double Angle = 0;
  bool GeometryValid = false;

  // What the last draw laid out: the arc's centre and its two legs (unit).
  bool ArcDrawn = false;
  TVector3f ArcCentre{}, ArcLeg1{}, ArcLeg2{};

  QGroupBox* GroupBoxAngleMeasureMethod = nullptr;
  QComboBox* ComboBoxMeasureMethod = nullptr;
  QGroupBox* GroupBoxPlanePlane = nullptr;
  TRadioGroup* RadioGroupIntersectionDisplay = nullptr;
  TRadioGroup* RadioGroupAngleDisplay = nullptr;
  QGroupBox* GroupBoxMeasureResult = nullptr;
  QLabel* LabelAngleMeasureResult = nullptr;
  QLabel* LabelAngle = nullptr;
  QGroupBox* GroupBoxAngleReferences = nullptr;
  QListWidget* ListBoxAngleMeasureRefForm = nullptr;
  QPushButton* BtnClearAngleRef = nullptr;

 protected:
  void Measure() override;
  const char* RebuildFailureText() const override { return "Unable to rebuild angle measure (%s)"; }

 private:
  void MeasurePlanes();
  // LabelAngle and the memo show Value.
  void ShowAngle(double value);
  bool ShowOuter() const;
};

void RegisterAngleMeasureForm();
