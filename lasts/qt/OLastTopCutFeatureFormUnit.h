#pragma once
// The last top cut: removes the open top of a scanned last with two planes
// hinged on a common line. Three selection balls give the first plane, a
// fourth (placed by the form, movable) the second one, turned from the
// first by editRotAngle about their common line. The part on the cut side
// of both planes is subtracted with a wedge-shaped solid after the holes
// the cut lines run into are closed, and the closed cut line goes into the
// output as "topCrv".

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/qeCloseHolesComponentC.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TPBNumEdit;

class TOLastTopCutFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastTopCutFeatureForm, TOFeatureForm)

 public:
  explicit TOLastTopCutFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                   QWidget* window = nullptr);
  ~TOLastTopCutFeatureForm() override;

  void Rebuild() override;
  void BtnOKClick() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // The view's input as rays (the mouse handlers call these).
  void RayDown(const TVector3f& origin, const TVector3f& direction);
  void RayMove(const TVector3f& origin, const TVector3f& direction);
  void RayUp() { FDragged = -1; }

  void editPlaneOffsetChange();       // NOLINT(readability-identifier-naming)
  void chboxSwapCutDirectionClick();  // NOLINT(readability-identifier-naming)
  void btnClearClick();               // NOLINT(readability-identifier-naming)
  void ScrollBarLastOffsetChange();

  // The planes and cut lines of the balls on the output model. With fewer
  // than four balls only the first plane (three balls) is computed and the
  // lines are cleared. Raises "Unable to find plane intersection".
  void UpdateCutLines();
  // One closed cut line, or two open ones joined end to end into one.
  bool ConnectCutLines();
  // Closes the holes that open cut lines end in (at most six).
  void CloseIntersectedHoles();
  // The closed solid subtracted from the last, in world coordinates.
  std::unique_ptr<TSysModel> BuildCutWedge() const;
  bool CutTopPart();

  TvoSelectionComponentA& Balls() { return FBalls; }
  const TSysSplineList& CutLines() const { return FCutLines; }
  int32_t DraggedBall() const { return FDragged; }
  // The first plane (centre and unit normal), the second plane's normal,
  // the hinge line's point and direction.
  const TVector3f& PlaneCentre() const { return FK; }
  const TVector3f& PlaneNormal() const { return FN; }
  const TVector3f& SecondNormal() const { return FM; }
  const TVector3f& FourthBall() const { return FB4; }
  const TVector3f& Hinge() const { return FH; }
  const TVector3f& HingeDirection() const { return FD; }

  TPBNumEdit* editRotAngle = nullptr;          // NOLINT(readability-identifier-naming)
  TPBNumEdit* editPlaneOffset = nullptr;       // NOLINT(readability-identifier-naming)
  QCheckBox* chboxSwapCutDirection = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* chboxSkip = nullptr;              // NOLINT(readability-identifier-naming)
  QCheckBox* chboxCreateSplineOnly = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnClear = nullptr;             // NOLINT(readability-identifier-naming)
  QWidget* panelSorvikScanSkin = nullptr;      // NOLINT(readability-identifier-naming)
  QScrollBar* ScrollBarLastOffset = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* ImageScan = nullptr;
  QLabel* ImageModelling = nullptr;

  TpuCavityComponentB puCavityComponentB1;          // NOLINT(readability-identifier-naming)
  TqeCloseHolesComponentC qeCloseHolesComponentC1;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;

 private:
  void ShowEditionPanel();
  // From the view's and the controls' handlers: a failure goes to the
  // application's exception handler.
  void UpdateCutLinesOrReport();
  void RefreshBalls();
  void Redraw();

  TvoSelectionComponentA FBalls;
  TSysSplineList FCutLines;
  int32_t FDragged = -1;
  TVector3f FPickOffset{};
  TVector3f FK{}, FN{0, 1, 0}, FB4{}, FM{0, 1, 0}, FD{0, 0, 1}, FE{1, 0, 0}, FH{};
  QWidget* FSettingsRow = nullptr;
};

// Makes the form known to the document's factory and its record (kind
// afOLastTopCut) to the tree file.
void RegisterLastTopCutForm();
