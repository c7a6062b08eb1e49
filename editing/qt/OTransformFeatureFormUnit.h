#pragma once
// The transform form: the feature that moves the model flowing through its
// place in the tree rigidly by one current matrix. The type combo says where
// the matrix comes from: typed values ("Fixed"), the mouse and the 3-D mouse
// ("Free"), the centre of mass, another transform form, principal axes, a
// VRML file, two picked points, or the registration and alignment tools.
// While the user moves the model the poses are recorded in an undo list
// that a track bar and four buttons step through. Other tree items dropped
// on the form become its references by the tab that is open.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editing/FeatureMatrixUnit.h"
#include "editing/OTransform2DViewsUnit.h"
#include "editing/OTransformCollisionUnit.h"
#include "editing/OTransformOperationUnit.h"
#include "editing/OTransformShellPlacementUnit.h"
#include "editing/OTransformTubePlacementUnit.h"
#include "editing/OTransformUndoUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class QToolButton;
class QLineEdit;
class TFeatureTreeItem;
class TTreeFileReadContext;
class TPBNumEdit;
class TPBSpinEdit;
class ISelectionListBox;
class TvoSelectionComponentA;
class Tni2DWindow;
class TSysSketch;
class TOTransformFeatureForm;
class IHearingShellPlacement;
class TvoSlice;
class TOShellFeature;

// What the QA and last-compare skins tell the transform form: which of their
// transform forms are the manual and the automatic alignment forms (the
// form compares the document's active feature form with them), and what
// "Fast align" and "Reset" of the QA panel do to the skin's pre-alignment
// forms. Empty until a skin binds them. Each document has its own, so that
// two documents of an edition do not take each other's forms; a document
// without its own uses the shared one (the null document's).
struct TTransformAlignmentForms {
  const IFeatureEditor* QAManual = nullptr;
  const IFeatureEditor* QAAutomatic = nullptr;
  const IFeatureEditor* CompareManual = nullptr;
  const IFeatureEditor* CompareAutomatic = nullptr;
  // The last skins' alignment form (editions 7 and 8).
  const IFeatureEditor* LastAlignment = nullptr;
  std::function<void()> QAFastAlign;
  std::function<void()> QAResetPreAlignment;
};
TTransformAlignmentForms& TransformAlignmentForms(const TAssemblyForm* document = nullptr);
// What a document's transform forms use: its own entry, else the shared one.
const TTransformAlignmentForms& TransformAlignmentFormsFor(const TAssemblyForm* document);
// The document's own entry dropped (its skin or the document ends).
void ForgetTransformAlignmentForms(const TAssemblyForm* document);

// What the Advanced button of the electronics placement opens: a dialog of
// the hearing-shell edition, registered there; empty: nothing.
std::function<void(TOTransformFeatureForm& form)>& TransformAdvancedDialog();

class TOTransformFeatureForm : public TOFeatureForm, public IFeatureMatrix, public IViewInputEditor {
  Q_OBJECT
  WB_CLASS(TOTransformFeatureForm, TOFeatureForm)

 public:
  explicit TOTransformFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                  QWidget* window = nullptr);
  ~TOTransformFeatureForm() override;

  static constexpr int32_t kFixedModelSlots = 5;
  static constexpr int32_t kViewModelSlots = 11;
  // The tabs of TC1, by index.
  enum TTab : int32_t { tabTransform, tabGeneral, tabCollision, tabAdvanced, tabSimplifiedCollision, tab2DViews };

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // The 2-D views' captions follow the language; they stand in the
  // document's view.
  void UpdateLanguage() override;
  // The QA and last-compare panels show for the normal user only.
  void UpdateForUserLevel(int32_t userLevel) override;
  void BtnApplyClick() override;
  void BtnOKClick() override;
  void AddFeatureLink(TFeatureTreeItem* item) override;

  // The current matrix, for forms that link this one.
  void GetMatrix(TMatrix4x4f& M) const override { M = FOperation.CurrentMatrix; }
  const TMatrix4x4f& CurrentMatrix() const { return FOperation.CurrentMatrix; }
  void SetCurrentMatrix(const TMatrix4x4f& m) { FOperation.CurrentMatrix = m; }
  TOTransformOperation& Operation() { return FOperation; }
  const TTransformUndoList& UndoList() const { return FUndoList; }
  // Replaces the undo list's clock (tests script it).
  void SetUndoClock(TTransformUndoList::TCounter counter, int64_t frequency);

  // Selects the type as the combo does, when it differs.
  void SelectTransformType(int32_t index);
  // Takes the step size and checks its radio button (0.1, 1 or 10).
  void SetStepSize(float value);
  float GetStepSize() const { return FOperation.StepSize; }
  uint8_t GetTypeIndex() const { return FOperation.TypeIndex; }
  void ComboBoxTypeChange();
  // Opens the registered advanced dialog (modally).
  void BtnAdvancedClick();
  void StepBtnClick();
  // Spin button Index (0..5: X, Y, Z, aX, aY, aZ) adds or takes the step.
  void SpinBtnClick(int32_t index, bool up);
  void MatrixFromEdits();
  // Apply's and OK's first step: a pose typed in type "Free", then
  // MatrixFromEdits.
  void TakeEdits();
  // The six edits show the current pose.
  void ShowPoseInEdits();
  TTransformEdits Edits() const;

  // The view's input, forwarded by the document.
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y, int32_t dX, int32_t dY);
  bool MouseDeltaMove(TShiftState shift, int32_t x, int32_t y, int32_t dX, int32_t dY) override {
    return FreeMouseMove(shift, x, y, dX, dY);
  }
  bool SpaceBallMotion(float tx, float ty, float tz, float rx, float ry, float rz, float period) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool GetRightMouseBtnDown() const { return FRightMouseBtnDown; }
  void SetRightMouseBtnDown(bool value);
  bool GetIgnoreRebuildState() const { return IgnoreRebuildState; }
  void OpenGLDraw(int32_t mode) override;
  void SetIgnoreRebuildState(bool value) { IgnoreRebuildState = value; }
  bool IgnoreRebuildState = false;

  void ChBoxLockXZPlaneClick();
  void TimerEndTransformTimer();

  // The undo track bar and its buttons.
  void UndoSnapshot();
  void TrackBarUndoChange();
  void BtnUdoRWClick();
  void BtnUndoFWClick();
  void BtnUndoFRWClick();
  void BtnUndoFFWClick();

  void BtnBrowseClick();
  // Arms the pick of the first (1) or the second (2) point.
  void BtnPointToPointPickClick(int32_t point);
  int32_t ArmedPick() const { return FArmedPick; }
  void BtnPToPAddClick();

  // The Delete key in one of the reference lists.
  void ReferenceListKeyDown(QListWidget* list, int32_t key);

  // The references, while their items are still in the tree; nil otherwise.
  TFeatureTreeItem* TemplateTransformItem() const;
  TFeatureTreeItem* RegisterModelItem() const;
  TFeatureTreeItem* PlaneCutItem() const;
  TFeatureTreeItem* FixedModelItem(int32_t slot) const;
  TFeatureTreeItem* ViewModelItem(int32_t slot) const;
  TFeatureTreeItem* SimplifiedModelItem() const;
  TSysModel* SimplifiedCutModel() const { return FSimplifiedCutModel.get(); }
  // Every reference dropped, each linked item losing this form as its
  // dependant.
  void UnlinkReferences();
  // The plane-cut reference alone, with its list line.
  void ClearPlaneCutReference();
  TvoSelectionComponentA& AlignmentSelection() { return *FAlignmentSelection; }

  // ---- Last alignment and landmarks
  // The settings panel's values into the operation's last state.
  void TakeLastAlignmentState();
  const TLastAlignmentState& LastAlignmentState() const { return FOperation.LastAlignment; }
  // Type 8's aligned points (where the picks lie on the output).
  const std::vector<TVector3f>& AlignPoints() const { return FOperation.AlignPoints; }
  int32_t DraggedAlignPoint() const { return FAlignmentDrag == 1 ? FDragIndex : -1; }
  // A left click of types 8 and 9 along the ray (world coordinates): a new
  // toe or heel point, or the next landmark. True when it took the click.
  bool AlignmentPick(const TVector3f& origin, const TVector3f& direction);
  // The left button in the 3-D view for type 8 (rays in the output's
  // frame): with fewer than two points a new pick; with two, a drag of the
  // point near the ray (squared distance below 0.25) or a turn of the heel
  // handle. True when the form took the press, the move or the release.
  bool AlignmentMouseDown(const TVector3f& origin, const TVector3f& direction);
  bool AlignmentMouseMove(const TVector3f& origin, const TVector3f& direction);
  bool AlignmentMouseUp();
  const THeelFrame& HeelFrame() const { return FOperation.HeelFrame; }
  bool TurningHeel() const { return FAlignmentDrag == 2; }
  void UpdateLandmarkPrompt();
  void chboxToeSpringUnknownClick();
  // "Default": the toe and heel points from the last's reference points.
  void btnLastAlignmentDefaultClick();
  // 0 "Heel ball", 1 "Heel back".
  int32_t DefaultHeelPoint = 0;
  // The last editions' panel: its prompt by the number of points.
  void UpdateAlignmentPrompt();
  void ButtonLastApplyClick();
  void ButtonLastResetClick();
  QWidget* PanelLast = nullptr;
  TPBNumEdit* PBNumEdit1 = nullptr;
  TPBNumEdit* PBNumEdit2 = nullptr;
  TPBNumEdit* PBNumEdit3 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QComboBox* ComboBoxDefaultHeelPoint = nullptr;
  QLabel* PanelLastAlignment1 = nullptr;
  QPushButton* ButtonLastApply = nullptr;
  QPushButton* ButtonLastReset = nullptr;
  QPushButton* btnLastAlignmentDefault2 = nullptr;
  // The panel's own list of the points and its picture.
  QListWidget* ListBoxLastPoints = nullptr;
  QLabel* ImageLastAlignment = nullptr;
  // Half the floor's width (x) and depth (z) under the aligned last, from
  // the output of the last type-8 rebuild.
  float LastBoxHalfX() const { return FLastBoxHalfX; }
  float LastBoxHalfZ() const { return FLastBoxHalfZ; }
  // Type 9 with six landmarks: the landmark being dragged, -1 when none.
  int32_t DraggedLandmark() const { return FAlignmentDrag == 3 ? FDragIndex : -1; }
  // OK in the last editions with fewer than two points: the warning's text,
  // empty when there is none.
  std::string MissingLastPointsText() const;

  // The tree file's stored references, parked until the whole tree is read.
  struct TParkedReferences {
    int32_t Template = 0, PlaneCut = 0, RegisterModel = 0, Simplified = 0;
    std::array<int32_t, kFixedModelSlots> Fixed{};
  };
  TParkedReferences Parked;
  // The one value of the record that is no setting: kept as it came.
  int32_t RecordKeptValue = 0;
  // Links the parked references as the tree file wants them linked.
  void ResolveParkedReferences(const TTreeFileReadContext& context);

  uint32_t SavedColour = 0;
  bool ShowProgressChart = true;
  bool ShowProgress = true;
  float HeelAngle = 0;
  bool CollidedFlag = false;

  // ---- Collision
  void ChBoxFastExitClick();
  void CheckBoxSmallCollisionsClick();
  void EditSmallCollisionsClick();
  void ChBoxSimplifiedCollisionClick();
  void BtnMoveClearClick();
  // The test at the end of a rebuild: colours the output and, with "Stop on
  // collision", pushes the matrix once.
  void CollisionTest();
  TTransformCollision& Collision() { return FCollision; }
  // The fixed models' models by slot, nil for an empty slot.
  std::vector<TSysModel*> FixedModels() const;
  TSysModel* SpecialDrawModel() const;
  // The hearing-shell skin of the document in its edition; null elsewhere.
  IHearingShellPlacement* HearingShellSkin() const;
  // This form is the one the skin bound as its electronics placement.
  bool IsSkinElectronicsForm() const;
  // The skin's "Initial Vent" model, which the placements must also keep
  // clear of; null outside the skin's full mode.
  TSysModel* InitialVentModel() const;
  // After an interactive change of the electronics: the faceplate view
  // follows them.
  void NotifySkinElectronicsMoved();

  // ---- 2-D views
  void ChBox2DViewsEnabledClick();
  Tni2DWindow& View2D(T2DView view) const { return *F2DWindows[view]; }
  TSysSketch* CachedSketch(T2DView view) const { return FCachedSketches[view].get(); }
  // The window's model shows the sections by the moved model's planes.
  void Refresh2DViews();
  bool Form2DMouseDown(T2DView view, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseMove(T2DView view, TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseUpFront(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool Dragging2D() const { return F2DDragView >= 0; }
  // The drag's points as the window's plane gives them (tests feed them).
  void Start2DDrag(T2DView view, const TVector3f& point, bool rotate);
  void Move2DDrag(const TVector3f& point);

  // ---- Edition panels
  void SetupForEdition();
  void BtnEKSkinFastAlignClick();
  void BtnEKSkinResetClick();
  void RadioGroupSpaceballActionClick();
  void CheckBoxEKSkinVerifyICPClick();
  void TrackBarEKSkinIterationsChange();
  void CheckBoxEKSkinSkipClick();
  void PBEditOffsetReferenceChange();
  void BtnAlignApplyClick();
  void CheckBoxSorvikSkinCompareICPClick();
  void TrackBarSorvikSkinCompareIterationsChange();
  // The compare panel's Apply: the registration goes on from the last result.
  void BtnSorvikSkinCompareApplyClick();
  void BtnSorvikSkinCompareResetClick();
  // Saves a copy of the output scaled by 5 as binary STL; the dialog's
  // answer is FileName (empty: the dialog was cancelled).
  void SaveAlignedModel(const std::string& fileName);
  void BtnSorvikSkinCompareSaveClick();
  QWidget* ShownAlignmentPanel() const;

  // ---- Hearing-shell placement panels (OTransformFeatureFormShell.cpp)
  // The part this form places for the hearing-shell skin, by the item the
  // skin bound it to; srNone outside the skin's edition.
  enum class TShellRole : uint8_t { srNone, srElectronics, srExtraElectronics, srTeleCoil, srTransducer };
  TShellRole ShellRole() const;
  // The panel of the role that shows instead of the full form; null when
  // the full form shows.
  QWidget* ShownShellPanel() const { return FShellPanel; }
  // The per-user values of the placement boxes: read into the boxes when
  // the key exists, and one written at each click.
  static constexpr const char* kShellRegistryKey = "SOFTWARE\\Quorin\\Ostrava\\";
  void ReadShellRegistry();
  void WriteShellRegistry(const char* name, bool value);
  // A "2D Views" box of a panel: the 2-D views follow it.
  void ShellPanel2DViewsClick(QCheckBox* box);
  void ChBoxShellGridClick();
  void ChBoxLockInitialPlaneCutClick();
  void ChBoxCenterElectronicsClick();
  // A tube length typed while the plane is locked stands the transducer on
  // the fillet's plane that far inside.
  void LockTransducerToFillet();
  // A shell thickness typed in a panel: the skin's shell feature takes it,
  // its inner surface stays 0.02 further in.
  void ShellThicknessChange(TPBNumEdit* edit);
  // Enter in a thickness edit: the form is accepted and the skin moves on.
  void ShellThicknessEnter();
  // The transducer.
  void PrepareTransducerExit();
  const TTransducerExit& TransducerExit() const { return FTransducerExit; }
  void AutoPlaceTransducer();
  void BtnEKSkinTelphoneAutoPlaceClick() { AutoPlaceTransducer(); }
  // "Along center line:": the transducer stands on the channel's centre
  // line at the bar's share of it.
  void TrackBar1Change();
  void EditPhoneDistChange();
  void EditTransducerTubeLengthChange();
  // The tube length from the fillet to the transducer's port.
  void UpdateTubeLengthReadOut();
  // The sound-exit spline group's placement at the end of a bent tube.
  void InitialPlaceClick();
  void AutoPlaceClick();
  // The output := the input where CurrentMatrix puts it, tested against the
  // references; false when that failed (the output then equals the input).
  bool ApplyAndCollide();
  const TBentTubeSearch& TubeSearch() const { return FTubeSearch; }
  // The left button in the 3-D view for a placement form (world rays): a
  // handle of this form near the ray starts its drag, else the part nearest
  // along the ray is picked. True when the press was taken.
  bool ShellMouseDown(const TVector3f& origin, const TVector3f& direction);
  bool ShellMouseMove(const TVector3f& origin, const TVector3f& direction);
  void ShellMouseUp();
  // After the right button switched between moving the view and the part.
  void ShellModeToggled();
  const TShellHandleDrag& ShellDrag() const { return FShellDrag; }
  TShellHandles CurrentShellHandles() const { return ShellHandles(FOperation.CurrentMatrix, FHandleMax); }
  // Place by plane: three points picked on a flat area of the shell stand
  // the electronics on it.
  void BtnByPlaneClick();
  void BtnPlaceByPlaneCancelClick();
  void BtnPlaceByPlaneClearClick();
  // A pick of the next point (world ray); true when the press was taken.
  bool PlaceByPlanePick(const TVector3f& origin, const TVector3f& direction);
  void PlaceByPlane();
  int32_t PlaceByPlanePointCount() const;
  // With three points a press takes the point near the ray on the side
  // facing the viewer, and a move slides it over the model, the part
  // following; -1 while none is dragged.
  bool MarkPlaceByPlanePoint(const TVector3f& origin, const TVector3f& direction);
  bool PlaceByPlaneMouseMove(const TVector3f& origin, const TVector3f& direction);
  int32_t PlaceByPlaneDraggedPoint() const { return FPlaceByPlaneDrag; }
  const TvoSelectionComponentA& PlaceByPlaneSelection() const { return *FPlaceByPlaneSelection; }
  // "&Auto", "&Drop down" and "&Move clear" of the electronics: the skin's
  // channel form does them; the lock is reset first.
  void ForwardToChannelForm(const char* buttonName);
  // "Max Tilt:": the channel form's largest tilts, up to 50 degrees.
  void TrackBarMaxTiltChange();
  // The transducer against the tip's fillet: prepared at every show when
  // the fillet's fitting aligns to the transducer, evaluated at the end of
  // every drag, drawn as a disc in the check's colour.
  void PrepareFilletCheck();
  void EvaluateFilletCheck();
  TFilletCheck FilletCheckResult() const { return FFilletCheckActive ? FFilletCheck : TFilletCheck::fcNone; }
  const TVector3f& FilletCheckNormal() const { return FFilletNormal; }
  // The skin's placement item the last press picked; null when none.
  TFeatureTreeItem* PickedShellPart() const { return FPickedShellPart; }
  QWidget* PanelEKSkin = nullptr;
  QPushButton* BtnMoveClearEKSkin = nullptr;
  QCheckBox* ChBox2DViewsEKSkin = nullptr;
  QCheckBox* ChBoxGrid = nullptr;
  QCheckBox* ChBoxLockInitialPlaneCut = nullptr;
  TPBNumEdit* EditShellThickness = nullptr;
  QPushButton* BtnUndoEKSkin = nullptr;
  QPushButton* BtnEKSkinAuto = nullptr;
  QPushButton* BtnEKSkinDropDown = nullptr;
  QPushButton* BtnMoveFreeUZ = nullptr;
  QPushButton* BtnByPlane = nullptr;
  QSlider* TrackBarMaxTilt = nullptr;
  QWidget* PanelEKSkinPlaceByPlane = nullptr;
  QPushButton* BtnPlaceByPlaneClear = nullptr;
  QPushButton* BtnPlaceByPlaneCancel = nullptr;
  QCheckBox* ChBoxCenterElectronics = nullptr;
  QWidget* PanelEKSkinExtraElectronics = nullptr;
  QPushButton* BtnMoveClearExtraElectronics = nullptr;
  QCheckBox* ChBox2DViewsExtraElectronics = nullptr;
  TPBNumEdit* EditShellThicknessExtraElectronics = nullptr;
  QPushButton* BtnUndoExtraElectronics = nullptr;
  QWidget* PanelOstravaTeleCoil = nullptr;
  QPushButton* BtnMoveClearTeleCoil = nullptr;
  QCheckBox* ChBox2DViewsTeleCoil = nullptr;
  QPushButton* BtnUndoTeleCoil = nullptr;
  QWidget* PanelEKSkinTelphone = nullptr;
  QPushButton* BtnMoveClearTelphone = nullptr;
  TPBNumEdit* EditTubeLength = nullptr;
  QLabel* LabelAlongCenterLine = nullptr;
  QSlider* TrackBar1 = nullptr;
  TPBNumEdit* EditTransducerTubeLength = nullptr;
  QLabel* LabelOptimalTubeLength = nullptr;
  QLabel* LabelOptimalTubeLengthUnit = nullptr;
  QCheckBox* ChBoxLockToFillet = nullptr;
  QCheckBox* ChBox2DViewsTelphone = nullptr;
  QGroupBox* GroupTelphoneAdvanced = nullptr;
  QPushButton* BtnEKSkinTelphoneAutoPlace = nullptr;
  QPushButton* BtnUndoTelphone = nullptr;

  static void DeclareProperties(TPropertyTable<TOTransformFeatureForm>& p);

  // ---- Controls (the tree file stores several by name)
  QComboBox* ComboBoxType = nullptr;
  QWidget* PanelStandard = nullptr;
  std::array<TPBNumEdit*, 6> PoseEdits{};
  TPBNumEdit* EditXTrans = nullptr;
  TPBNumEdit* EditYTrans = nullptr;
  TPBNumEdit* EditZTrans = nullptr;
  TPBNumEdit* EditARot = nullptr;
  TPBNumEdit* EditBRot = nullptr;
  TPBNumEdit* EditCRot = nullptr;
  std::array<QToolButton*, 6> SpinUpButtons{};
  std::array<QToolButton*, 6> SpinDownButtons{};
  QGroupBox* GroupStep = nullptr;
  QRadioButton* RadioBtn001 = nullptr;
  QRadioButton* RadioBtn01 = nullptr;
  QRadioButton* RadioBtn1 = nullptr;
  QRadioButton* RadioBtn10 = nullptr;
  QWidget* PanelTemplate = nullptr;
  QListWidget* ListBoxTemplateTransform = nullptr;
  QCheckBox* ChBoxInvert = nullptr;
  QWidget* PanelRegister = nullptr;
  QListWidget* ListBoxRegisterModel = nullptr;
  TPBSpinEdit* EditRegisterMaxIterations = nullptr;
  TPBNumEdit* EditRegisterStopStepDist = nullptr;
  TPBNumEdit* EditRegisterOffsetDist = nullptr;
  QCheckBox* ChBoxHighPrecision = nullptr;
  TPBSpinEdit* EditReducePointsStart = nullptr;
  TPBSpinEdit* EditReducePointsEnd = nullptr;
  QLabel* LabelRegisterMaxIterations = nullptr;
  QLabel* LabelRegisterStopStepDist = nullptr;
  QLabel* LabelRegisterOffsetDist = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label41 = nullptr;
  QWidget* PanelSettingsAlignment = nullptr;
  TPBNumEdit* EditShoeSize = nullptr;
  TPBNumEdit* EditHeelHeight = nullptr;
  TPBNumEdit* EditToeHeight = nullptr;
  QCheckBox* chboxToeSpringUnknown = nullptr;
  QPushButton* btnLastAlignmentDefault = nullptr;
  QListWidget* ListBoxAlignmentSelections = nullptr;
  QWidget* PanelLandmarkCorrelation = nullptr;
  QLabel* LabelCorrelationInfo = nullptr;
  QWidget* PanelFile = nullptr;
  QLineEdit* editFilename = nullptr;
  QPushButton* BtnBrowse = nullptr;
  QWidget* PanelPointToPoint = nullptr;
  std::array<TPBNumEdit*, 6> PointEdits{};
  QPushButton* BtnPointToPointPick1 = nullptr;
  QPushButton* BtnPointToPointPick2 = nullptr;
  QPushButton* BtnPToPAdd = nullptr;
  QCheckBox* ChBoxLockXZPlane = nullptr;
  QSlider* TrackBarUndo = nullptr;
  QWidget* PanelUndo = nullptr;
  QToolButton* BtnUdoRW = nullptr;
  QToolButton* BtnUndoFRW = nullptr;
  QToolButton* BtnUndoFW = nullptr;
  QToolButton* BtnUndoFFW = nullptr;
  // General tab.
  QCheckBox* ChBoxEnableSpaceBall = nullptr;
  QCheckBox* ChBoxEnableZMotion = nullptr;
  QCheckBox* ChBoxZMotionDamped = nullptr;
  QCheckBox* ChBoxStopOnCollision = nullptr;
  // Collision tab.
  QWidget* PanelCollision = nullptr;
  QListWidget* ListBoxFixedModels = nullptr;
  QCheckBox* ChBoxEnableCollisionDetect = nullptr;
  QCheckBox* ChBoxShowCubes = nullptr;
  QCheckBox* ChBoxShowLines = nullptr;
  QCheckBox* ChBoxFastExit = nullptr;
  QCheckBox* CheckBoxSmallCollisions = nullptr;
  TPBNumEdit* EditSmallCollisions = nullptr;
  QLabel* LabelSmallCollisions = nullptr;
  QPushButton* BtnMoveClear = nullptr;
  QCheckBox* ChBoxMoveClearBackface = nullptr;
  // Advanced tab.
  QWidget* PanelAdvanced = nullptr;
  QCheckBox* ChBoxResetPlaneCut = nullptr;
  QListWidget* ListBoxPlaneCut = nullptr;
  QCheckBox* ChBoxEnableSpline = nullptr;
  QListWidget* ListBoxPhoneExitFeature = nullptr;
  QLabel* LabelSplineLength = nullptr;
  TPBNumEdit* EditPhoneDist = nullptr;
  TPBNumEdit* EditExitMinDist = nullptr;
  TPBSpinEdit* PBMaxIte = nullptr;
  QCheckBox* ChBoxPlaceExit = nullptr;
  QPushButton* InitialPlace = nullptr;
  QPushButton* AutoPlace = nullptr;
  // Simplified collision tab.
  QWidget* PanelSimplifiedCollision = nullptr;
  QListWidget* ListBoxSimplifiedModel = nullptr;
  QCheckBox* ChBoxSimplifiedCollision = nullptr;
  QCheckBox* ChBoxSpecialDraw = nullptr;
  // 2-D views tab.
  QWidget* Panel2DViews = nullptr;
  QListWidget* ListBox2DViewModels = nullptr;
  QCheckBox* ChBox2DViewsEnabled = nullptr;
  QTimer* TimerEndTransform = nullptr;
  // QA edition panels.
  QWidget* PanelEKSkinVerifyMRegister = nullptr;
  QRadioButton* RadioEKSkinMoveModel = nullptr;
  QRadioButton* RadioEKSkinMoveView = nullptr;
  QPushButton* BtnEKSkinFastAlign = nullptr;
  QPushButton* BtnEKSkinReset = nullptr;
  QWidget* PanelEKSkinVerifyARegister = nullptr;
  QCheckBox* CheckBoxEKSkinVerifyICP = nullptr;
  QSlider* TrackBarEKSkinIterations = nullptr;
  QPushButton* BtnEKSkinApply = nullptr;
  QCheckBox* CheckBoxEKSkinSkip = nullptr;
  TPBNumEdit* PBEditOffsetReference = nullptr;
  QLabel* LabelOffsetReference = nullptr;
  // Last-compare edition panels.
  QWidget* panelSorvikSkinCompareMRegister = nullptr;
  QPushButton* BtnSorvikSkinCompareReset = nullptr;
  QRadioButton* RadioSorvikSkinMoveModel = nullptr;
  QRadioButton* RadioSorvikSkinMoveView = nullptr;
  QWidget* PanelSorvikSkinCompareARegister = nullptr;
  QCheckBox* CheckBoxSorvikSkinCompareICP = nullptr;
  QSlider* TrackBarSorvikSkinCompareIterations = nullptr;
  QPushButton* BtnSorvikSkinCompareApply = nullptr;
  QCheckBox* checkboxSorvikSkinCompareSkip = nullptr;
  QPushButton* BtnSorvikSkinCompareSave = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TLink {
    TFeatureTreeItem* Item = nullptr;
    TObject* Feature = nullptr;
    // This form was made the item's dependant.
    bool Depends = false;
  };
  void BuildTransformTab();
  void BuildOtherTabs();
  void BuildAlignmentPanels();
  void Build2DViews();
  void ShowAlignmentPanel(QWidget* panel);
  void RebuildCachedSketches();
  void Lay2DViewsOut();
  // The registration settings of the panel and the skip boxes.
  TTransformRegistration RegistrationInput() const;
  void ShowRegistrationResult();
  QWidget* NewTab(const char* name, const char* caption);
  TFeatureTreeItem* LiveItem(const TLink& link) const;
  // Link becomes Item, shown alone in List (when given); with Depend this
  // form waits for the item.
  void ReplaceLink(TLink& link, QListWidget* list, TFeatureTreeItem* item, bool depend);
  void DropLink(TLink& link);
  void RebuildSimplifiedCutModel(const TVector3f& planePoint, float mergeDistance);
  bool IsTab(TTab tab) const;
  // Pick of a vertex for the armed point-to-point edit.
  void PickPointToPoint(int32_t x, int32_t y);
  void MoveUndoPosition(int32_t position);
  TTransformRebuildInput RebuildInput() const;

  TOTransformOperation FOperation;
  TTransformUndoList FUndoList;
  bool FUndoGuard = false;
  // While an undo step rebuilds: type "Fixed" keeps the item's matrix.
  bool FApplyingUndo = false;
  // Set while the form writes the pose into the edits itself; FTypedPose
  // tells that the user changed them since.
  bool FShowingPose = false;
  bool FTypedPose = false;
  bool FRightMouseBtnDown = false;
  int32_t FArmedPick = 0;
  // Set while the form writes the found toe spring into its edit.
  bool FShowingToeSpring = false;
  // While the compare panel's Apply rebuilds: the pose it goes on from.
  std::optional<TMatrix4x4f> FRegisterStart;
  // 0 none, 1 a point (FDragIndex), 2 the heel handle, 3 a landmark
  // (FDragIndex).
  int32_t FAlignmentDrag = 0;
  float FLastBoxHalfX = 25, FLastBoxHalfZ = 25;
  // Whether line I of either point list is selected.
  bool AlignmentLineSelected(int32_t i) const;
  // Selects line I alone in both point lists (-1: none).
  void SelectAlignmentLine(int32_t i);
  void AttachAlignmentLists();
  void LandmarkMouseUp();
  bool LandmarkMouseDown(const TVector3f& origin, const TVector3f& direction);
  int32_t FDragIndex = -1;
  TVector3f FPickOffset{};
  float FTurnStartAngle = 0;
  void ConnectLastAlignmentControls();
  void BuildLastPanel();
  // Types 8 and 9: the points, the heel handle, the dimensions, the floor.
  void DrawLastAlignment(int32_t mode);
  TLink FTemplateTransform;
  TLink FRegisterModel;
  TLink FPlaneCutFeature;
  TLink FSimplifiedModel;
  std::array<TLink, kFixedModelSlots> FFixedModels{};
  std::array<TLink, kViewModelSlots> FViewModels{};
  std::unique_ptr<TSysModel> FSimplifiedCutModel;
  // The union of the fixed models, built when the collision test needs it.
  TTransformCollision FCollision;
  // The first fixed model while "Special draw first collision object" is
  // on, or for the skin's electronics the part of its flipped copy behind
  // the electronics.
  TSysModel* FSpecialDrawModel = nullptr;
  std::unique_ptr<TSysModel> FSpecialDrawFlipped;
  std::unique_ptr<TSysModel> FSpecialDrawCut;
  void RefreshSpecialDraw();
  // The simplified cut model where the current matrix puts it.
  std::unique_ptr<TSysModel> FSimplifiedProbe;
  std::array<std::unique_ptr<Tni2DWindow>, k2DViewCount> F2DWindows;
  std::array<std::unique_ptr<TSysModel>, k2DViewCount> F2DModels;
  std::array<std::unique_ptr<TSysSketch>, k2DViewCount> FCachedSketches;
  int32_t F2DDragView = -1;
  bool F2DRotate = false;
  TVector3f F2DStart{};
  TMatrix4x4f F2DStartMatrix{};
  QWidget* FAlignmentPanel = nullptr;
  void BuildShellPanels();
  void ShowShellPanel(QWidget* panel);
  void SetupShellRole(TShellRole role);
  // The bent-tube search of the sound-exit group, set up from the exit.
  void StartTubeSearch();
  // The skin's tip fitting; false outside the skin's edition or without one.
  bool TipFittingExit(TTipFittingExitInput& exit) const;
  QWidget* FShellPanel = nullptr;
  TTransducerExit FTransducerExit;
  TBentTubeSearch FTubeSearch;
  std::unique_ptr<TvoSlice> FPhoneExitSlice;
  bool FPhoneDistGuard = false;
  void DrawShellHandles();
  // The input copy's largest coordinates, which place the handles.
  TVector3f FHandleMax{};
  TShellHandleDrag FShellDrag;
  TFeatureTreeItem* FPickedShellPart = nullptr;
  bool FHandlesTurnAboutY = true;
  int32_t FPlaceByPlaneDrag = -1;
  TVector3f FPlaceByPlanePickOffset{};
  // The fillet's normal and where it meets the shell, for the transducer's
  // check; false when the fillet does not align to the transducer.
  bool FilletPlane(TVector3f& normal, TVector3f& hit) const;
  TOShellFeature* SkinShellFeature() const;
  void DrawFilletCheck(bool transparent);
  bool FFilletCheckActive = false;
  TFilletCheck FFilletCheck = TFilletCheck::fcNone;
  TVector3f FFilletNormal{0, 1, 0};
  TVector3f FFilletCentre{};
  float FFilletRadius = 0;
  TVector3f FTransducerAxis{0, 1, 0};
  std::unique_ptr<TvoSlice> FFilletNearSection;
  float FFilletNearRadius = 0;
  std::unique_ptr<TvoSelectionComponentA> FPlaceByPlaneSelection;
  std::unique_ptr<TvoSelectionComponentA> FAlignmentSelection;
  std::unique_ptr<ISelectionListBox> FAlignmentList;
};

// Makes the form known to the document's factory and its record (kind
// afOTransform) to the tree file.
void RegisterTransformForm();
// The record alone.
void RegisterTransformRecord();
