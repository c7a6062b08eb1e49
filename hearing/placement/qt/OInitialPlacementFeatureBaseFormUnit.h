#pragma once
// The editor of the initial placement: a tool window with a palette of the
// components to place, one settings group for the kind of the selected
// component (the module's drop-down, plane and lock settings, the receiver's
// place along the centre line, the initial vent's preview and drag
// parameter), an "Advanced" group with the shell thickness and the vent
// length, undo and redo of a floating component's placements, and three
// small section windows in the top right corner of the 3-D view that show
// the component's surroundings in three planes of its own frame; a drag in
// a window moves or turns the component in that plane. The edition's own
// form derives from this one and adds steps to its show and hide.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class TOInitialPlacementFeature;
class TPicture;
class TSysModel;
class TSysSketch;
class Tni2DWindow;
class TvoGroup;
class TivRightClickTSysSplineComponentA;

class TOInitialPlacementFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOInitialPlacementFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOInitialPlacementFeatureBaseForm() override;

  static constexpr const char* kAutoPreviewValue = "InitialVentAutoPreview";
  static constexpr const char* k2DWindowsValue = "2DWindowsEnabledInInitialPlacement";

  // The feature becomes known: before the first show the palette holds the
  // free components, the main electronics, the receiver and the vent.
  void SetTreeItem(TFeatureTreeItem* value) override;
  void SetFeature(TObject* value) override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  // ---- Palette
  // -1 with an empty palette.
  int32_t PaletteSelectedPosition() const;
  int32_t PaletteSelectedComponent() const;
  void PaletteSelect(int32_t position);
  // Unchanged when Index is not in the palette.
  void PaletteSelectByComponent(int32_t index);
  void UpdatePaletteButtons();
  void BtnCycleForthClick();
  void BtnCycleBackClick();
  // Tag: the button's number, 1 to 5.
  void BtnComponent1Click(int32_t tag);
  void SyncPalette();
  void UpdateGroups();
  void GroupComponentPaletteCollapse();
  QToolButton* ComponentButton(int32_t tag) const { return FButtons[static_cast<size_t>(tag - 1)]; }

  // ---- Buttons and boxes
  void ApplyInitialVent();
  void BtnFreeFloatMoveClearClick();
  void BtnDropDownClick();
  void BtnPlaceByPlaneClick();
  void ChBoxLockToXZPlaneClick();
  void ChBoxLockToInitalPlaneCutClick();
  void TrackBarMaxTiltChange();
  void TrackbarSplineDragChange();
  void TrackbarCenterLinePlacementChange();
  void BtnVentApplyClick();
  void BtnVentClearClick();
  void BtnAutoGeneratePointsClick();
  void ChBoxAutoPreviewClick();
  void BntSurfaceClearClick();
  // The feature link of the test group does nothing.
  void BtnAddPCFeatureLinkClick() {}
  void BtnUndoClick();
  void BtnRedoClick();
  void EndTransformTimerTimer();

  void SetMoveMode(bool value);
  bool GetMoveMode() const { return MoveMode; }

  // ---- The section windows
  void ChBox2DViewsEnabledClick();
  void UpdateComponentSections();
  // The caller owns the sketches.
  std::unique_ptr<TSysSketch> ComponentSectionSketch(const TVector3f& point, const TVector3f& normal, TSysModel* model,
                                                     const TMatrix4x4f& transform);
  std::unique_ptr<TSysSketch> ViewSectionSketch(const TVector3f& point, const TVector3f& normal,
                                                const TMatrix4x4f& transform);
  void Update2DViews();
  bool Form2DMouseDownFront(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseDownSide(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseDownTop(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseUpFront(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseMoveFront(TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseMoveSide(TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseMoveTop(TShiftState shift, int32_t x, int32_t y);
  // The steps of a 2-D drag with window points as ScreenToModel gives them
  // (0 front, 1 side, 2 top).
  bool Press2D(int32_t window, TMouseButton button, TShiftState shift, const TVector3f& point);
  void Move2D(int32_t window, const TVector3f& point);
  Tni2DWindow& View2D(int32_t window) const { return *F2DWindows[static_cast<size_t>(window)]; }
  TSysModel& View2DModel(int32_t window) const { return *F2DModels[static_cast<size_t>(window)]; }
  // Nil when not built.
  TSysSketch* ComponentSection(int32_t window) const { return FSections[static_cast<size_t>(window)].get(); }

  // ---- The 3-D view: the section windows take their events first.
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool SpaceBallMotion(float tx, float ty, float tz, float rx, float ry, float rz, float period) override;
  void OpenGLDraw(int32_t mode) override;
  // The ray (R, S) picks a component or grabs a handle of the main
  // electronics.
  void PickComponent(const TVector3f& r, const TVector3f& s);
  // The four curved arrows at the current surface component's tilt handle.
  void UpdateSurfaceHandles();
  // The picked point held by a place-by-plane drag; -1 for none.
  int32_t GrabbedPickedPoint() const { return FGrabbedPickedPoint; }

  // ---- Controls (the tree file stores controls by name)
  QToolButton* BtnUndo = nullptr;
  QToolButton* BtnRedo = nullptr;
  TvoGroup* GroupPalette = nullptr;
  QToolButton* BtnCycleBack = nullptr;
  QToolButton* BtnComponent1 = nullptr;
  QToolButton* BtnComponent2 = nullptr;
  QToolButton* BtnComponent3 = nullptr;
  QToolButton* BtnComponent4 = nullptr;
  QToolButton* BtnComponent5 = nullptr;
  QToolButton* BtnCycleForth = nullptr;
  TvoGroup* GroupTransformElectronics = nullptr;
  QLabel* LblTrackbarCaption = nullptr;
  QLabel* LblZeroDegrees = nullptr;
  QLabel* LblNinetyDegrees = nullptr;
  QSlider* TrackBarMaxTilt = nullptr;
  QCheckBox* ChBoxLockToXZPlane = nullptr;
  QPushButton* BtnMainElecMoveClear = nullptr;
  QPushButton* BtnDropDown = nullptr;
  QPushButton* BtnPlaceByPlane = nullptr;
  QCheckBox* ChBoxLockToInitalPlaneCut = nullptr;
  TvoGroup* GroupFreeFloating = nullptr;
  QLabel* LblSelected = nullptr;
  QPushButton* BtnFreeFloatMoveClear = nullptr;
  TvoGroup* GroupTest = nullptr;
  QLineEdit* EditPCFeatureLink = nullptr;
  QPushButton* BtnAddPCFeatureLink = nullptr;
  TvoGroup* GroupInitialVent = nullptr;
  QLabel* LabelDragParameter = nullptr;
  QPushButton* BtnVentApply = nullptr;
  QPushButton* BtnVentClear = nullptr;
  QCheckBox* ChBoxAutoPreview = nullptr;
  QSlider* TrackbarSplineDrag = nullptr;
  QPushButton* BtnAutoGeneratePoints = nullptr;
  TvoGroup* GroupTransducer = nullptr;
  QLabel* TntLabel2 = nullptr;
  QPushButton* BtnTransducerMoveClear = nullptr;
  QSlider* TrackbarCenterLinePlacement = nullptr;
  TvoGroup* GroupReference = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QLabel* LblGlobalThicknessMoniker = nullptr;
  QLabel* LblMm = nullptr;
  QLabel* LabelGlobalThickness = nullptr;
  QLabel* TntLabel4 = nullptr;
  QLabel* lblVentlengthData = nullptr;
  QLabel* TntLabel3 = nullptr;
  QCheckBox* ChBox2DViewsEnabled = nullptr;
  TvoGroup* GroupOnSurface = nullptr;
  QPushButton* BntSurfaceClear = nullptr;
  QTimer* EndTransformTimer = nullptr;

  // ---- Fields, in the order of the design
  int32_t PaletteSelected = 0;
  // Not owned: the components' thumbnails.
  std::vector<TPicture*> Glyphs;
  std::vector<std::string> Hints;
  TdovMatrixList UndoStack;
  TdovMatrixList RedoStack;
  int32_t PaletteFirst = 0;
  // 1 to 5; -1 while the pressed entry is scrolled out.
  int32_t PaletteDown = 0;
  int32_t PaletteCount = 0;
  std::vector<int32_t> PaletteIndexes;
  std::unique_ptr<TSysModel> EarCutModel;
  std::unique_ptr<TivRightClickTSysSplineComponentA> SplineMenu;
  // The handles of the main electronics and the drags' state.
  TVector3f MoveHandle{}, RotateHandleX{}, RotateHandleZ{};
  TVector3f DragPlanePoint{};
  TVector3f TwoDStartPoint{}, TwoDLastPoint{};
  TMatrix4x4f HandleGrabMatrix = IdentityMatrix4x4f;
  TMatrix4x4f TwoDStartMatrix = IdentityMatrix4x4f;
  TVector3f HandleGrabOffset{};
  bool RotateInVerticalPlanes = false;
  bool TwoDRotating = false;
  bool TwoDMoving = false;
  uint8_t GrabbedHandle = 0;
  TVector3f SurfaceGrabVector{};
  TVector3f SurfaceRotationAxis{};
  float SurfaceRotationDelta = 0;
  int32_t LastMouseX = 0, LastMouseY = 0;
  uint8_t SurfaceHandle = 0;
  // Start point, centre and axis of each of the four curved arrows.
  std::array<std::array<TVector3f, 3>, 4> SurfaceArcs{};
  bool PlaceByPlaneMode = false;

 protected:
  void FormShow() override;
  void FormHide() override;

  TOInitialPlacementFeature* Feature() const;
  // The palette-selected component; nil without one.
  TdovComponent* SelectedItem() const;
  THearingInstrumentMainElectronicsComponent* MainElectronics() const;
  int32_t IndexOfKind(TComponentType type) const;
  void Redraw();
  // "SOFTWARE\Quorin\<edition key>\"; empty without an edition key.
  std::string RegistryKey() const;
  // The component takes M; the faceplate follows the main electronics.
  void PlaceCurrentAt(const TMatrix4x4f& m);

 private:
  void BuildControls();
  void Create2DWindows();
  void CreationPalette();
  bool TwoDOn() const;
  void Lay2DWindowsOut();
  // The section windows' share of the view's events: true when one took it.
  bool TwoDMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool TwoDMouseMove(TShiftState shift, int32_t x, int32_t y);
  bool TwoDMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void Draw2DWindows(int32_t mode);
  // The 3-D view's parts of the mouse.
  void SurfacePress(TdovGenericSurfaceComponent& s, const TVector3f& r, const TVector3f& d);
  void PlanePointPress(const TVector3f& r, const TVector3f& d);
  void VentPress(THearingInstrumentInitialVentComponent& vent, TShiftState shift, const TVector3f& r,
                 const TVector3f& d);
  bool FreeMotion(TdovFloatingComponent& c, TShiftState shift, int32_t dx, int32_t dy);
  void HandleMove(THearingInstrumentMainElectronicsComponent& main, const TVector3f& r, const TVector3f& d);
  void SurfaceMove(TdovGenericSurfaceComponent& s, const TVector3f& r, const TVector3f& d);
  void SetMainHandles(THearingInstrumentMainElectronicsComponent& main);
  void DrawMainHandles(THearingInstrumentMainElectronicsComponent& main, int32_t mode);
  void DrawSurfaceHandles(TdovGenericSurfaceComponent& s);

  bool MoveMode = false;
  int32_t FGrabbedPickedPoint = -1;
  std::array<QToolButton*, 5> FButtons{};
  std::array<std::unique_ptr<TSysSketch>, 3> FSections;
  std::array<std::unique_ptr<TSysModel>, 3> F2DModels;
  std::array<std::unique_ptr<Tni2DWindow>, 3> F2DWindows;
};

void RegisterInitialPlacementEditor();
