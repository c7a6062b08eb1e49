#pragma once
// The intersection cut form ("Intersection Cut"), an operation of the older
// design whose form is the feature: the band between a bottom and a top
// closed cut spline around the seam of an impression and its concha top is
// cut away, for the loft that follows in the tree to bridge. The splines are
// placed automatically from the rolling-ball contacts along the seam of two
// linked references, or entered with balls, and dragged.
//
// Two modes: the selection mode keeps the cut as two spline selections of a
// selection component (the first selecting, the second unselecting) and
// deletes what they select; the fast mode ("Fast (no undo )") cuts with the
// two splines directly and cannot be left once chosen.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "editing/HearingShellStepFormsUnit.h"
#include "features/HearingShellFormServicesUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/shell/HearingShellCutStartUnit.h"
#include "hearing/shell/OSplineCutBOperationUnit.h"
#include "hearing/shell/StepVentPlacementUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class TFeatureTreeItem;
class THNItem_Ear;
class THearingInstrumentMaterialsFile;
class TOStepVentFeature;
class TPBNumEdit;
class TPBSpinEdit;
class TSysModel;
class TivRightClickTSysSplineComponentA;
class TvoGroup;
class TvoSelectionComponentA;

class TOSplineCutBFeatureForm : public TOFeatureForm,
                                public IHearingShellIntersectionCut,
                                public IHearingShellStepVentCut,
                                public IHearingShellCutStart {
  Q_OBJECT
  WB_CLASS(TOSplineCutBFeatureForm, TOFeatureForm)

 private:
  // First of the members: the step-vent ID below is the placement's.
  std::unique_ptr<TOStepVentFeature> FStepVent;
  TStepVentPlacement FStepVentPlacement{*FStepVent};

 public:
  explicit TOSplineCutBFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                   QWidget* window = nullptr);
  ~TOSplineCutBFeatureForm() override;

  void Rebuild() override;
  // Its own keys, the step vent's and the point menu's; the point menu
  // follows the language too.
  void RegisterLanguageKeys(const std::string& filter) override;
  void UpdateLanguage() override;
  // A model node becomes the highlighted reference (full top, else extended
  // impression); a transform item the keep-area transform. Accepted while
  // the form is hidden or shows the "Full concha" tab.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void ReleaseKeepAreaTransform();
  // A mouse-down on a reference box: that box in the highlight colour (the
  // one a model node link goes to), the other in the button face colour.
  void HighlightReference(QListWidget* list);
  QListWidget* HighlightedReference() const { return FHighlighted; }
  // The three links at once (nil: none), as a read tree file gives them.
  void SetReferenceLinks(TFeatureTreeItem* fullTop, TFeatureTreeItem* impression, TFeatureTreeItem* keepArea);
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void BtnCancelClick() override;

  // The operations the skin and the buttons call.
  void BtnClearClick();
  void BtnEKSkinClearClick();
  void BtnAddNewSplineClick();
  void BtnAutoPlaceClick();
  void BtnAutoPlaceZelkSkin();
  void BtnPreviewClick();
  void BtnResetModelClick();
  void BtnShowOriginalWithSplines();
  void BtnPreviewWithSplines();
  void BtnPreviewOnly();
  void BtnSwapDirectionsClick();
  // Full concha with two selections: "First" and "Last" take turns;
  // otherwise the first is turned.
  void BtnEKSkinSwapClick();
  void ChBoxFastClick();
  void EditFilletRadiusChange();
  // The sort timer's tick: the impression overlay sorted for the view once
  // a transparent pass has drawn since the last sort; answers whether it
  // sorted.
  bool SortTick();
  // Selection mode: a spline selection through the balls entered (the
  // first selecting, the second unselecting); the balls go.
  void AddSplineSelectionThroughBalls();
  void StyleCutSplines() { Op.StyleCutSplines(); }
  void ProjectCutSplines() { Op.ProjectCutSplines(); }
  int32_t GetPlacedSplineCount() const;
  bool IsSplinePlacementOff() const { return Op.IsSplinePlacementOff(); }
  void SetupSkinPanel();
  // Each skin group 5 pixels below the one before; while the panel is the
  // form's client the form ends the buttons' room below the last group.
  void GroupSettingsCollapse();
  // Hearing-shell edition: the top spline from the outline of the order's
  // faceplate system part, as the customization's spline-cut step says.
  bool PlaceInitialTopSpline();
  // A ray's pick: with the splines set, grabs a control point of either
  // spline near the ray (fast mode) to drag; answers whether it did.
  bool GrabSplinePoint(const TVector3f& origin, const TVector3f& direction);
  bool DragSplinePoint(const TVector3f& origin, const TVector3f& direction);
  void ReleaseSplinePoint();
  bool IsFast() const;
  // The cut spline with the control point nearest to the ray (no limit).
  TSysSpline* FindSplineAt(const TVector3f& origin, const TVector3f& direction);
  // A control point of either spline within its point size of the ray.
  bool FindSplinePointNear(const TVector3f& origin, const TVector3f& direction) const;
  // The hover flag: the ray passes within 0.5 of the balls' path (more than
  // two balls, the splines not both set); answers whether it changed.
  bool UpdateHover(const TVector3f& origin, const TVector3f& direction);
  // The right button's add/remove-point menu at screen point At: fast mode
  // for the spline nearest the ray, selection mode for the spline selection
  // under it; answers whether it opened.
  bool PopupPointMenu(const TVector3f& origin, const TVector3f& direction, TPoint at);
  // Full concha: whether a left click along the ray starts the work over
  // (fast mode: beside a finished bottom spline with no top spline and no
  // balls; selection mode: one curve, the surface point hit farther than
  // its point size from each of its balls); then the set flags go.
  bool CheckFullConchaRestart(const TVector3f& origin, const TVector3f& direction);
  TivRightClickTSysSplineComponentA& RightClick() { return *FRightClick; }
  const TSysModel* ImpressionOverlay() const { return FImpressionOverlay.get(); }

  bool GetFullConga() const { return FFullConga; }
  void SetFullConga(bool value);
  bool GetSplineSet() const { return Op.BottomSet; }

  // What the hearing-shell skin's steps ask of the cut.
  void SetCutFullConcha(bool fullConcha) override { SetFullConga(fullConcha); }
  void ShowCutModel(uint8_t transparency) override;
  TSysModel* CutModel() const override { return GetOutputModel(); }
  int32_t GetSkinTransparencyPosition() const override;
  void SetSkinTransparencyPosition(int32_t position) override;
  bool CutIsFast() const override { return IsFast(); }
  bool CutSplinesOff() const override { return IsSplinePlacementOff(); }
  std::vector<std::vector<TVector3f>> CutSelectionPoints() const override;
  // Traced into a scratch model, so that the output keeps what it shows.
  void RetraceCutSelections() override;
  void SetCutPlacement(const TMatrix4x4f& placement) override { Op.PlacementTransform = placement; }
  void SetSplineSet(bool value) { Op.BottomSet = value; }

  // What the skin's start asks of the cut.
  void SetCutOrder(const THearingInstrumentMaterialsFile* materials, const THNItem_Ear* ear) override {
    SetMaterialsFile(materials);
    SetEarItem(ear);
  }
  const TSysSpline& GetBottomCutSpline() const override { return Op.BottomSpline(); }
  bool TakeCutStepVentID(const std::string& id) override;
  void RefreshCutSkinPanel() override { SetupSkinPanel(); }

  // The linked references' models while they are still in the tree.
  TSysModel* FullTopModel() const;
  TSysModel* ExtendedImpressionModel() const;
  TFeatureTreeItem* KeepAreaTransformItem() const;

  TOSplineCutBOperation Op;
  TvoSelectionComponentA& CutSelection() { return *FCutSelection; }
  TvoSelectionComponentA& Balls() { return *FBalls; }
  // The step vent's type, as the record keeps it.
  std::string& StepVentID = FStepVentPlacement.ID;
  // The step vent the form carries, and its four placement vectors as the
  // record keeps them: position, direction, top point and down vector.
  TOStepVentFeature& StepVent() { return *FStepVent; }
  TStepVentPlacement& StepVentPlacement() { return FStepVentPlacement; }
  std::array<TVector3f*, 4> StepVentVectors();
  // The combo's items: the feature's offered types, the stored ID's chosen
  // (else the first).
  void FillStepVentTypes();
  // The chosen type's limits taken; a placed vent clamped and updated.
  void ComboBoxOstravaStepVentTypeChange();
  void BtnOstravaStepVentClearClick();
  // After the skin wrote PlacementTransform.
  void RecomputeStepVentPlacement();
  void UpdateStepVentPlacement();
  // The mouse-down's first test: Define, or a handle near the ray; answers
  // whether the step vent took the click.
  bool PickStepVentHandle(const TVector3f& origin, const TVector3f& direction);
  // The drag of the active handle; answers whether the vent moved.
  bool DragStepVentHandle(const TVector3f& origin, const TVector3f& direction);
  void SetMaterialsFile(const THearingInstrumentMaterialsFile* file) { FStepVent->MaterialsFile = file; }
  const THearingInstrumentMaterialsFile* GetMaterialsFile() const { return FStepVent->MaterialsFile; }
  void SetEarItem(const THNItem_Ear* ear) { FStepVent->Ear = ear; }
  const THNItem_Ear* GetEarItem() const { return FStepVent->Ear; }
  // The loft that follows the cut calls it on its result.
  void CutStepVent(TSysModel& model);
  // The step-vent feature rebuilt on Model (its output for this one
  // rebuild); a failed rebuild, which the feature has reported, raises a
  // silent abort.
  void RebuildStepVent(TSysModel& model) override;
  // Hearing-shell edition: the skin's spline-display node ("Model 36")
  // built, showing the tubes of the two cut splines; nothing when the
  // skin's tree has no such node.
  void UpdateSplineDisplay();

  // The links in the tree file: the linked feature's identity while
  // linked, the stored tree position right after a read.
  int64_t refFullTopModel_SAVEREF = 0;             // NOLINT(readability-identifier-naming)
  int64_t refExtendedImpressionModel_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  int64_t refKeepAreaTransform_SAVEREF = 0;        // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOSplineCutBFeatureForm>& p);

  TPBNumEdit* EditFilletRadius = nullptr;
  QSlider* TrackBarAutoPlaceRadius = nullptr;
  QLabel* LabelRadius = nullptr;
  QCheckBox* ChBoxRemoveLoops = nullptr;
  QCheckBox* ChBoxFromEdge = nullptr;
  QCheckBox* ChBoxKeepLargest = nullptr;
  QCheckBox* ChBoxFast = nullptr;
  QSlider* TBSplineDragParameter = nullptr;
  QSlider* TBEKSkinDragParameter = nullptr;
  TPBNumEdit* EditDragScaleFactor = nullptr;
  TPBSpinEdit* EditTransparency = nullptr;
  QSlider* TrackBarEKSkinTransparency = nullptr;
  QRadioButton* RadioSwapSpline1 = nullptr;
  QRadioButton* RadioSwapSpline2 = nullptr;
  TPBNumEdit* EditStepVentRotation = nullptr;
  TPBNumEdit* EditStepVentDepthScale = nullptr;
  QComboBox* ComboBoxOstravaStepVentType = nullptr;
  // A speed button: it stays down until a click places the vent.
  QPushButton* BtnOstravaStepVentDefine = nullptr;
  QPushButton* BtnOstravaStepVentClear = nullptr;
  QCheckBox* ChBoxShowStepModel = nullptr;
  QCheckBox* cbShowImpression = nullptr;  // NOLINT(readability-identifier-naming)
  QListWidget* ListBoxFullTopReference = nullptr;
  QListWidget* ListBoxExtendedImpressionReference = nullptr;
  QListWidget* ListBoxKeepAreaTransform = nullptr;
  QListWidget* ListBoxTopModel = nullptr;
  QWidget* PanelGeneralTab = nullptr;
  QWidget* PanelAdvanced = nullptr;
  QPushButton* BtnAutoPlace = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* BtnAddNewSpline = nullptr;
  QPushButton* BtnSwapDirections = nullptr;
  QPushButton* BtnUpdateView = nullptr;
  QPushButton* BtnPreview = nullptr;
  QPushButton* BtnResetModel = nullptr;
  QWidget* PanelEKSkin = nullptr;
  TvoGroup* GroupSettings = nullptr;
  TvoGroup* GroupStepVent = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QPushButton* BtnEKSkinClear = nullptr;
  QPushButton* BtnEKSkinOriginal = nullptr;
  QPushButton* BtnEKSkinPreviewSplines = nullptr;
  QPushButton* BtnEKSkinPreview = nullptr;
  QPushButton* BtnEKSkinPlace = nullptr;
  QLabel* LabelAutoplace = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TLink {
    TFeatureTreeItem* Item = nullptr;
    TObject* Feature = nullptr;
  };
  TFeatureTreeItem* LiveItem(const TLink& link) const;
  void SetLink(TLink& link, QListWidget* list, int64_t& reference, TFeatureTreeItem* item);
  void ReadSettings();
  void ApplyTransparency();
  void ApplyDragParameter();
  // Both spline selections made from the two splines (selecting, then
  // unselecting), replayed and coloured.
  void MakeSplineSelections();
  void ShowSelectedFacets();
  void EnsureSplinesPlaced();
  void RunPreviewIfNeeded();
  void Redraw();
  // The input's search cube, built when missing; freed at hide and after a
  // rebuild of the hidden form.
  void BuildSearchCube(TSysModel& input);
  void FreeOwnSearchCube();
  // The settings group's controls: the auto-place row in full concha only,
  // the preview buttons below it and the group ending 5 pixels below them.
  void LayoutSkinSettings();
  // The placement frame from the operation's PlacementTransform, the tilt
  // and depth scale from their edits; and the edits from the placement.
  void SyncStepVentFrame();
  void ShowStepVentValues();
  // A failure of the step-vent feature (a missing CAD file) reported in the
  // form's style.
  void ReportStepVentFailure(const std::exception& e);

  std::unique_ptr<TvoSelectionComponentA> FCutSelection;
  std::unique_ptr<TvoSelectionComponentA> FBalls;
  std::unique_ptr<TSysModel> FBallScratch;
  std::unique_ptr<TivRightClickTSysSplineComponentA> FRightClick;
  TLink FFullTop;
  TLink FImpression;
  TLink FKeepArea;
  QListWidget* FHighlighted = nullptr;
  bool FFullConga = false;
  bool FFormLoading = false;
  bool FShownOnce = false;
  TSysModel* FSearchCubeModel = nullptr;
  bool FOverlay = false;
  TSysSpline* FGrabbed = nullptr;
  // A copy of the input at show, drawn transparent over the preview.
  std::unique_ptr<TSysModel> FImpressionOverlay;
  bool FSavedAcceleration = false;
  QTimer* FSortTimer = nullptr;
  bool FDrawnSinceSort = false;
};

// Makes the form known to the document's factory and its record (kind
// afOSplineCutB) to the tree file.
void RegisterSplineCutBForm();
void RegisterSplineCutBRecord();
