#pragma once
// The curves that earlier steps extracted from a last turned into its six
// named curves, edited on the surface: a pre-processing chain runs when the
// form has no curves yet (default centre and heel curves, smoothing,
// joining open ends, simplifying, spikes, trimming at the top part, end
// points near each other grouped); the user drags control points (grouped
// ends move together, none into the top part) and adds or removes them with
// the right-click menu; a post-processing chain (polylines, names by
// position, shared corners) runs at OK or in a hidden rebuild. The edited
// curves are kept in the tree file.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "features/qt/OFeatureFormUnit.h"
#include "lasts/LastSplineAdjustUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

class QCheckBox;
class QLabel;
class QScrollBar;
class QPushButton;
class TPBNumEdit;
class TSysModel;
class TivRightClickTSysSplineComponentA;

class TOLastSplineAdjustFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastSplineAdjustFeatureForm, TOFeatureForm)

 public:
  static constexpr float kTopPartGuard = 0.3f;

  explicit TOLastSplineAdjustFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                         QWidget* window = nullptr);
  ~TOLastSplineAdjustFeatureForm() override;

  void Rebuild() override;
  void BtnOKClick() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  void btnClearClick();  // NOLINT(readability-identifier-naming)
  void ScrollBarDragChange();
  // The press, drag and release with a view ray (the mouse handlers' work).
  bool PressAtRay(TMouseButton button, TShiftState shift, const TVector3f& origin, const TVector3f& direction);
  bool DragToRay(const TVector3f& origin, const TVector3f& direction);
  bool Release();
  // The output's curves follow the working curves (a rebuild when their
  // number differs).
  void SyncOutputCurves();

  TSysSplineList& WorkingCurves() { return FWorking; }
  const std::vector<TLastCurveGroup>& Groups() const { return FGroups; }
  // Curves read from the tree file; the next rebuild takes them over.
  void SetStoredCurves(std::unique_ptr<TSysSplineList> curves) { FStored = std::move(curves); }
  const TSysSplineList* StoredCurves() const { return FStored.get(); }
  void SetTopPart(std::unique_ptr<TSysModel> topPart);
  TSysModel* TopPart() { return FTopPart.get(); }

  QCheckBox* chboxSplineParameter = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditSplineParameter = nullptr;
  QCheckBox* chboxSplinePrecision = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditSplinePrecision = nullptr;
  QCheckBox* chboxSplineRadius = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditSplineRadius = nullptr;
  QCheckBox* chboxSimplify = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditSimplitySmoothness = nullptr;
  TPBNumEdit* EditMaxPointDistance = nullptr;
  QCheckBox* chboxConnectPoints = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditConnectPointDistance = nullptr;
  QCheckBox* chboxCreateCentreHeel = nullptr;        // NOLINT(readability-identifier-naming)
  QCheckBox* chboxConnectOpenEnds = nullptr;         // NOLINT(readability-identifier-naming)
  QCheckBox* chboxExcludeLastTopSpline = nullptr;    // NOLINT(readability-identifier-naming)
  QCheckBox* chboxCreateNewLastTopSpline = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* chboxSmoothSplines = nullptr;           // NOLINT(readability-identifier-naming)
  QCheckBox* chboxRemoveEdges = nullptr;             // NOLINT(readability-identifier-naming)
  QCheckBox* chboxLastTopPartHasBeenCut = nullptr;   // NOLINT(readability-identifier-naming)
  QCheckBox* chBoxCreatePolylines = nullptr;         // NOLINT(readability-identifier-naming)
  QCheckBox* chboxSetLastSplineNames = nullptr;      // NOLINT(readability-identifier-naming)
  QCheckBox* chboxRightLast = nullptr;               // NOLINT(readability-identifier-naming)
  QPushButton* btnClear = nullptr;                   // NOLINT(readability-identifier-naming)
  QWidget* PanelSorvikModellingSkin = nullptr;
  QLabel* ImageSplineAdjust = nullptr;
  QPushButton* Button1 = nullptr;
  QScrollBar* ScrollBarDrag = nullptr;

  // The gauge's steps of a rebuild with or without the pre-processing and
  // the final post-processing.
  int32_t StepCount(bool preProcessing, bool final) const;
  int32_t ProgressStart = 0;
  int32_t ProgressEnd = 100;

 protected:
  void FormShow() override;

 private:
  void PreProcess(TSysModel& output, const std::function<void()>& advance);
  void PostProcess(TSysModel& output, const std::function<void()>& advance);
  void ApplyCurveSettings(TSysSplineList& list) const;
  void GroupsFollow(const TSysVertex* moved);
  void RedrawView();
  bool MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;

  TSysSplineList FWorking;
  TSysSplineList FExcluded;
  std::vector<TLastCurveGroup> FGroups;
  std::unique_ptr<TSysModel> FTopPart;
  std::unique_ptr<TSysSplineList> FStored;
  std::unique_ptr<TivRightClickTSysSplineComponentA> FRightClick;
  bool FOkPressed = false;
  bool FDragging = false;
};

// Makes the form known to the document's factory and its record (kind
// afOLastSplineAdjust) to the tree file.
void RegisterLastSplineAdjustForm();
