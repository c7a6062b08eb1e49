#pragma once
// The last's bottom curve "feathCrv" edited on the surface: its control
// points are dragged (neighbours following by the drag weight), added or
// removed with the right-click menu, or reset to the input's curve. The
// edited curve replaces "feathCrv" in the output only when the form is
// closed with OK or rebuilt while hidden; while it is open the form draws
// the curve itself.

#include <cstdint>
#include <memory>

#include "features/qt/OFeatureFormUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

class QLabel;
class QPushButton;
class QScrollBar;
class TPBNumEdit;
class TivRightClickTSysSplineComponentA;

class TOLastSplineAdjust2FeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastSplineAdjust2FeatureForm, TOFeatureForm)

 public:
  explicit TOLastSplineAdjust2FeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                          QWidget* window = nullptr);
  ~TOLastSplineAdjust2FeatureForm() override;

  void Rebuild() override;
  void BtnOKClick() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  void btnResetClick();                 // NOLINT(readability-identifier-naming)
  void editControlPointSizeChange();    // NOLINT(readability-identifier-naming)
  void scrollbarDragParameterChange();  // NOLINT(readability-identifier-naming)
  void ScrollBarSkinDragChange();

  // The curve being edited (stored in the tree file).
  TSysSpline& EditedCurve() { return *FCurve; }
  TivRightClickTSysSplineComponentA& RightClickMenu() { return *FRightClick; }

  TPBNumEdit* editControlPointSize = nullptr;    // NOLINT(readability-identifier-naming)
  QScrollBar* scrollbarDragParameter = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnReset = nullptr;               // NOLINT(readability-identifier-naming)
  QWidget* PanelSorvikModellingSkin = nullptr;
  QLabel* ImageSplineAdjust = nullptr;
  QPushButton* btnSkinReset = nullptr;  // NOLINT(readability-identifier-naming)
  QScrollBar* ScrollBarSkinDrag = nullptr;

  int32_t ProgressStart = 0;
  int32_t ProgressEnd = 100;

 protected:
  void FormShow() override;

 private:
  void ShowEditionPanel();
  void RedrawView();
  bool MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;

  std::unique_ptr<TSysSpline> FCurve;
  std::unique_ptr<TivRightClickTSysSplineComponentA> FRightClick;
  float FShownSplineParameter = 1.0f;
  float FShownPrecision = 0.01f;
  bool FOkPressed = false;
};

// Makes the form known to the document's factory and its record (kind
// afOLastSplineAdjust2) to the tree file.
void RegisterLastSplineAdjust2Form();
