#pragma once
// The Spline Cut operation form: balls clicked on the mesh close into a
// curve (a click on the first ball or a double click), the curve's control
// points can be dragged and added or removed from the right-click menu,
// "Swap Direction" chooses which region goes, and the region the curve
// marks off is cut away when the form hides and in every rebuild of the
// hidden form. The hearing-shell skin drives it through ApplySelections,
// ClearBalls, AddBall and MakeCutSpline.

#include <memory>
#include <string>

#include "editing/OSplineCutOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QLabel;
class QPushButton;
class QSlider;
class TPBNumEdit;
class TivRightClickTSysSplineComponentA;

class TOSplineCutFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSplineCutFeatureForm, TOFeatureForm)

 public:
  explicit TOSplineCutFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                  QWidget* window = nullptr);
  ~TOSplineCutFeatureForm() override;

  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  // The rebuild whatever the state of Apply, then hidden; the dependants are
  // rebuilt whatever the rebuild's success.
  void BtnOKClick() override;
  void BtnApplyClick() override;
  void BtnClearClick();
  void ButtonSwapClick();
  void TBSplineDragParameterChange();
  void EditDragScaleFactorChange();
  void TBEKSkinDragParameterChange();

  // For the skins.
  void BindSelectionModels();
  void ApplySelections();
  void ClearBalls() { FOperation.ClearBalls(); }
  void AddBall(const TVector3f& point, const TVector3f& direction) {
    FOperation.BallComponent().StoreClosest(point, direction);
  }
  void MakeCutSpline() { FOperation.MakeCutSpline(); }

  // The hearing-shell edition shows the cut line on its own model node: the
  // skin's "Copy 5" item is marked built and its "Model 36" gets a thin
  // tube along the cut spline (emptied without one). Nothing happens in
  // other editions or when the skin does not hold both items.
  void UpdateCutLineDisplay();

  TOSplineCutOperation& Operation() { return FOperation; }
  TivRightClickTSysSplineComponentA& RightClickMenu() { return *FRightClick; }
  // The spline's drag parameter from the track bar.
  float DragParameter() const;

  QSlider* TBSplineDragParameter = nullptr;
  TPBNumEdit* EditDragScaleFactor = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* ButtonSwap = nullptr;
  QWidget* PanelEKSkin = nullptr;
  QSlider* TBEKSkinDragParameter = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QLabel* PanelEKSkinImage = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void SetSwapEnabled(bool enabled);
  void SetClearEnabled(bool enabled);
  void SetApplyButtonsEnabled(bool enabled);
  void RedrawView();
  // A ray through the view pixel; false without a document.
  bool MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;

  TOSplineCutOperation FOperation;
  std::unique_ptr<TivRightClickTSysSplineComponentA> FRightClick;
  // Nothing is drawn while the form's first rebuild runs.
  bool FShowing = false;
};

// Makes the form known to the document's factory and its record (kind
// afOSplineCut) to the tree file.
void RegisterSplineCutForm();
