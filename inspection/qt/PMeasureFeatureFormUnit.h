#pragma once
// The measure node: two marks put on the visible models by clicking in the
// view, their coordinates and distance read off in millimetres or inches
// times a scaling, and a dimension drawn between them. The form is the
// feature; its marks replay their stored rays on every show, so they follow
// the models that are visible then.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/PFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/Color.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TPBNumEdit;
class TSysModel;
class TwyOpenGLWindowComponentA;
class TssaClosestSelection;
class TvoSelectionComponentA;

struct TGLMatrices;

// The projected extra information shown while a mark is dragged: both marks
// moved along the view's normal N (towards the viewer) onto the plane
// N . x = 199, the corner C with the start's window height and the end's
// window column, the texts of the three dimensions and of the labels, and
// where the two angle texts go.
struct TMeasureExtraInfo {
  TVector3f Start{}, End{}, Corner{};
  std::string DiagonalText, HorizontalText, VerticalText;
  std::string LabelDiagonal, LabelHorizontal, LabelVertical, LabelAngleStart, LabelAngleEnd;
  std::string AngleStartText, AngleEndText;
  TVector3f StartAnchor{}, EndAnchor{};
};
// Inches selects the length unit; AngleUnit is the angle combo's index.
TMeasureExtraInfo ComputeMeasureExtraInfo(const TVector3f& p0, const TVector3f& p1, const TVector3f& normal,
                                          const TGLMatrices& matrices, bool inches, int32_t angleUnit, double scaling);

class TPMeasureFeatureForm : public TPFeatureForm {
  Q_OBJECT
  WB_CLASS(TPMeasureFeatureForm, TPFeatureForm)

 public:
  explicit TPMeasureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TPMeasureFeatureForm() override;

  float GetArrowLength() const { return FArrowLength; }
  float GetArrowWidth() const { return FArrowWidth; }
  float GetHeadLength() const { return FHeadLength; }
  float GetHeadAngle() const { return FHeadAngle; }
  TColor GetTextColor() const { return FTextColor; }
  TColor GetArrowColor() const { return FArrowColor; }
  // The tree file restores the six values through these.
  void SetArrowLength(float value);
  void SetArrowWidth(float value);
  void SetHeadLength(float value);
  void SetHeadAngle(float value);
  void SetTextColor(TColor color);
  void SetArrowColor(TColor color);

  TvoSelectionComponentA& GetMarks() const { return *FMarks; }
  TSysModel& GetPickModel() const { return *FPickModel; }
  int32_t MarkCount() const;
  TssaClosestSelection* Mark(int32_t index) const;

  void Rebuild() override {}
  void OpenGLDraw(int32_t mode) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // The view-independent halves of the mouse handling, for a pick ray
  // (Origin, unit Direction): place a mark or grab one of two; drag the
  // grabbed marks; release them all.
  void PlaceOrGrab(const TVector3f& origin, const TVector3f& direction);
  void DragTo(const TVector3f& origin, const TVector3f& direction);
  void ReleaseMarks();
  // Refills the pick model from the visible model nodes and replays the
  // marks on it.
  void RefillPickModel();
  void UpdateMeasureInfo();
  // The compact panel of the last-measurement edition for a normal user,
  // placed below the view's left corner; otherwise the full form.
  void ArrangeForLastMeasurement();

  void BtnOKClick();
  void BtnCancelClick();
  void BtnApplyClick();
  void btnResetClick();  // NOLINT(readability-identifier-naming)

  QLabel* MeasureStartInfo = nullptr;
  QLabel* MeasureEndInfo = nullptr;
  QLabel* MeasureDistanceInfo = nullptr;
  QGroupBox* GroupBoxExtraInfo = nullptr;
  QLabel* LabelExtraDiagonal = nullptr;
  QLabel* LabelExtraHorizontal = nullptr;
  QLabel* LabelExtraVertical = nullptr;
  QLabel* LabelExtraAngleStart = nullptr;
  QLabel* LabelExtraAngleEnd = nullptr;
  QComboBox* ComboBoxLengthUnit = nullptr;
  QComboBox* ComboBoxAngleUnit = nullptr;
  QCheckBox* CheckBoxEditInfo = nullptr;
  QCheckBox* CheckBoxShowMark = nullptr;
  TPBNumEdit* EditMaxWidth = nullptr;
  TPBNumEdit* editScaling = nullptr;  // NOLINT(readability-identifier-naming)
  QWidget* PanelExtra = nullptr;
  TPBNumEdit* EditHeadLength = nullptr;
  TPBNumEdit* EditHeadWidth = nullptr;
  TPBNumEdit* EditArrowLength = nullptr;
  TPBNumEdit* EditArrowWidth = nullptr;
  QPushButton* ButtonColorText = nullptr;
  QPushButton* ButtonColorArrow = nullptr;
  QPushButton* btnReset = nullptr;  // NOLINT(readability-identifier-naming)
  QWidget* PanelSorvikMeasurementSkin = nullptr;
  QLabel* LabelMeasureStartInfoSorvik = nullptr;
  QLabel* LabelMeasureEndInfoSorvik = nullptr;
  QLabel* LabelMeasureDistanceInfoSorvik = nullptr;
  QPushButton* Button1 = nullptr;

 protected:
  void FormShow() override;

 private:
  std::string GetText(const std::string& text) const;
  // A length in the chosen unit times the scaling.
  double InUnit(double length) const;
  double Scaling() const;
  void Redraw();
  void RedrawWhenVisible();
  void DrawMeasure();
  void DrawExtraInfo(TwyOpenGLWindowComponentA& view, const TVector3f& p0, const TVector3f& p1);
  void PaintColorButtons();

  std::unique_ptr<TSysModel> FPickModel;
  std::unique_ptr<TvoSelectionComponentA> FMarks;
  float FArrowLength = 50;
  float FArrowWidth = 2;
  float FHeadLength = 30;
  float FHeadAngle = 30;
  TColor FTextColor = 0;
  TColor FArrowColor = 0;
};

// The class and its tree-file record (registered at start).
void RegisterMeasureForm();
