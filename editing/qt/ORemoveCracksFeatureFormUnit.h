#pragma once
// The Remove Artefacts operation form: artefact items are marked on the
// surface one by one (a closed curve, a tube, paint strokes or three points
// of a local plane), listed one line each, edited by dragging their control
// points, and cut away with their holes closed when Apply or OK rebuilds.
// Apply decides whether a rebuild runs the items: while the form shows, the
// output stays the input until Apply; a rebuild of the hidden form runs
// every item. "Auto detect" rings every open boundary with a closed curve.

#include <memory>
#include <vector>

#include "editing/ORemoveCracksOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TPBNumEdit;
class TPBSpinEdit;
class TSelectionListBoxQt;
class TivRightClickTSysSplineComponentA;

class TORemoveCracksFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TORemoveCracksFeatureForm, TOFeatureForm)

 public:
  explicit TORemoveCracksFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TORemoveCracksFeatureForm() override;

  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void BtnOKClick() override;
  void BtnApplyClick() override;
  void BtnCancelClick() override;

  void BtnSplineClick();
  void BtnClearClick();
  void BtnLastArtifactsClick();
  void ListBoxSelectionItemsClick();
  // Delete (46) deletes the selected items; with Shift or Ctrl nothing.
  void ListBoxSelectionItemsKeyDown(int key, TShiftState shift);
  void CloseSettingsChange();
  void PBSpinEditRadiusChange();
  void ShowSelectedItems();
  void DeselectAllItems();
  void StoreSettingsInSelectedItems();
  void ResetCloseSettings();

  TORemoveCracksOperation& Operation() { return FOperation; }
  TivRightClickTSysSplineComponentA& RightClickMenu() { return *FRightClick; }
  // The add mode of the button that is down; -1 with none (edit mode).
  int32_t Mode() const;
  bool EditMode() const { return FEditMode; }
  TRemoveCracksSettings Settings() const;
  TArtefactDetectionSettings DetectionSettings() const;
  std::vector<int32_t> SelectedLines() const;
  // The entry count a record announced, until its entries are read.
  int32_t FPendingEntries = 0;

  QCheckBox* ChBoxSmoothGrid = nullptr;
  TPBSpinEdit* EditSmoothWindow = nullptr;
  TPBNumEdit* EditEdgeLength = nullptr;
  QCheckBox* ChBoxRefine = nullptr;
  QCheckBox* ChBoxDecimate = nullptr;
  TPBSpinEdit* EditDecimatePercentage = nullptr;
  TPBSpinEdit* EditExtendSelection = nullptr;
  QCheckBox* ChBoxDecimateFirst = nullptr;
  QCheckBox* ChBoxExactSelection = nullptr;
  QCheckBox* ChBoxReverseDirection = nullptr;
  QLabel* LabelRadius = nullptr;
  TPBNumEdit* PBSpinEditRadius = nullptr;
  QSlider* TBSplineDragParameter = nullptr;
  TPBNumEdit* EditDragScaleFactor = nullptr;
  QPushButton* BtnSpline = nullptr;
  QPushButton* BtnTube = nullptr;
  QPushButton* BtnPaint = nullptr;
  QPushButton* BtnPlaneCut = nullptr;
  QListWidget* ListBoxSelectionItems = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* btnAutodetect = nullptr;
  QWidget* PanelAdvanced = nullptr;
  TPBNumEdit* EditSplinePointDist = nullptr;
  TPBNumEdit* EditSplineRadiusOffset = nullptr;
  TPBNumEdit* EditSplineRadiusStep = nullptr;
  TPBNumEdit* EditSplineMaxRadius = nullptr;
  TPBNumEdit* EditValidSplineDot = nullptr;
  TPBNumEdit* EditMinSplinePoints = nullptr;
  TPBNumEdit* EditSplineMinRadius = nullptr;
  QCheckBox* ChBoxShowBoundaryNormals = nullptr;
  QLabel* LabelBoundaryCount = nullptr;
  QPushButton* BtnLastArtifacts = nullptr;

  // The panel of the hearing-shell, scanning and quick-shell editions.
  QWidget* PanelEKSkin = nullptr;
  QPushButton* BtnTubeOstrava = nullptr;
  QPushButton* BtnSplineOstrava = nullptr;
  QPushButton* BtnPaintOstrava = nullptr;
  QPushButton* BtnPlaneCutOstrava = nullptr;
  QListWidget* ListBoxSelectionItemsOstrava = nullptr;
  QPushButton* BtnClearOstrava = nullptr;
  QPushButton* BtnShowOriginal = nullptr;
  QPushButton* BtnApplyEKSkin = nullptr;
  QLabel* LabelEKSkinSize = nullptr;
  QSlider* EKSkinTrackBarSize = nullptr;
  QLabel* LabelEKSkinDrag = nullptr;
  QSlider* TBEKSkinSplineDragParameter = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* BtnOKEKSkin = nullptr;
  // The last-scan edition's compact panel.
  QWidget* PanelLast = nullptr;
  QWidget* PanelLastPaintSelection = nullptr;
  QSlider* TrackBarLastRadius = nullptr;
  QWidget* PanelLastReverse = nullptr;
  QCheckBox* CheckBoxLastReverse = nullptr;
  QWidget* PanelLastPointDragging = nullptr;
  QSlider* TBLastSkinDragParameter = nullptr;
  void SyncLastRadiusSlider();
  bool ShowOriginalHeld() const { return FShowOriginal; }
  void CopyListToSkinListBox();
  void EKSkinTrackBarSizeChange();
  // The slider's position from "Radius", enabled only while it shows.
  void SyncSizeSlider();

 protected:
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AfterItemAdded();
  void SetApplyEnabled(bool enabled);
  void FollowMode();
  void RedrawView();
  bool MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;

  TORemoveCracksOperation FOperation;
  std::unique_ptr<TSelectionListBoxQt> FListBox;
  std::unique_ptr<TivRightClickTSysSplineComponentA> FRightClick;
  std::unique_ptr<TSysModel> FStartModel;
  // The plane item shown in edit mode, derived again once its picks move.
  const TShownPlane* ShownPlane();
  bool HitInput(const TVector3f& origin, const TVector3f& direction, TVector3f& hit) const;
  TRemoveCrackPtr* FShownItem = nullptr;
  std::unique_ptr<TShownPlane> FShownPlane;
  int32_t FGrabbedPoint = -1;
  TVector3f FGrabOffset{};
  TssaSplineSelection* FActiveSpline = nullptr;
  void SetupSkinLayout();
  bool FShowOriginal = false;
  bool FEditMode = false;
  bool FBusy = false;
};

// Makes the form known to the document's factory and its record (kind
// afORemoveCracks) to the tree file.
void RegisterRemoveCracksForm();
