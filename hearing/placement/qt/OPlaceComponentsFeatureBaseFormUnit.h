#pragma once
// The editor of the final placement: a narrow tool window beside the 3-D
// view with a palette of the instrument's components, one settings group
// for the kind of the selected component, an "Advanced" group, and undo and
// redo of a free component's placement. It has no OK, Cancel or Apply of
// its own: changes act on the feature at once, and the feature is rebuilt
// when the window is hidden. In the view the user picks components, moves
// and turns free ones with Shift, Alt and Ctrl drags and the 3-D mouse,
// drags the three handles of the main electronics, tilts, offsets and turns
// surface components, and moves the current component in three section
// windows of its own frame.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QButtonGroup;
class TOPlaceComponentsFeature;
class TPicture;
class TSysModel;
class TSysSketch;
class Tni2DWindow;
class TvoGroup;
class TivRightClickTSysSplineComponentA;

// The palette's arithmetic, without a window: which entry a button shows
// and what the cycle buttons do to the start and the pressed button.
struct TPlacePalette {
  int32_t Position = 0;
  int32_t Start = 0;
  // 1 to 5; -1 (or 0 at creation) none.
  int32_t Pressed = 0;
  int32_t Count = 0;
  // The entry button Button (1 to 5) shows; -1 for none.
  int32_t EntryOfButton(int32_t button) const;
  void CycleForth();
  void CycleBack();
  // The start and the pressed button that show Position.
  void Sync();
};

class TOPlaceComponentsFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOPlaceComponentsFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOPlaceComponentsFeatureBaseForm() override;

  static constexpr const char* kRegistryValue = "2DWindowsEnabledInFinalPlacement";
  // The pixels of an Alt or Ctrl drag that make one unit or one degree.
  static constexpr float kDragPixelsPerUnit = 4.472136f;

  // The feature becomes known: before the first show the palette holds the
  // free components, the main electronics and the receiver.
  void SetTreeItem(TFeatureTreeItem* value) override;
  void SetFeature(TObject* value) override;

  // ---- Palette
  void UpdatePaletteButtons();
  // Tag: the button's number, 1 to 5.
  void BtnComponent1Click(int32_t tag);
  void BtnCycleForthClick();
  void BtnCycleBackClick();
  void SyncPaletteSelection();
  void SelectPaletteComponent(int32_t index);
  // The component index of the selected entry, -1 with an empty palette.
  int32_t PaletteComponentIndex() const;
  void ShowSettingsGroups();
  void GroupComponentPaletteCollapse();
  // Fills the palette with the components of the type set (bit n for the
  // type of ordinal n) and shows the buttons the count needs.
  void FillPalette(uint16_t types);
  const TPlacePalette& Palette() const { return FPalette; }
  const std::vector<int32_t>& PaletteArray() const { return FPaletteArray; }
  QToolButton* ComponentButton(int32_t tag) const { return FButtons[static_cast<size_t>(tag - 1)]; }

  // ---- Settings
  void ChBox2DViewsEnabledClick();
  void ChBoxLockToXZPlaneClick();
  void ChboxPlaceByPlaneClick();
  void BtnFreeFloatMoveClearClick();
  void BtnAutoplaceClick();
  // LabelTubeLength shows the receiver's tube length.
  void ShowTubeLength(const THearingInstrumentTransducerComponent& receiver);
  void EditOptimalLengthChange();
  // The edit held no number at its last change.
  bool OptimalLengthInvalid() const { return FOptimalLengthInvalid; }
  void ComboBoxAttachmentPointChange();
  void BtnAttachedResetClick();
  void BntSurfaceClearClick();
  void TransformEndTimerTimer();
  void BtnUndoClick();
  void BtnRedoClick();
  void TntButton1Click();
  void TntButton2Click();
  void TntButton3Click();
  const TdovMatrixList& UndoStack() const { return FUndo; }
  const TdovMatrixList& RedoStack() const { return FRedo; }

  // ---- Interaction (window pixels, Y down)
  void SetMoveMode(bool value);
  bool GetMoveMode() const { return FMoveMode; }
  bool CanMoveCurrent() const;
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool SpaceBallMotion(float tx, float ty, float tz, float rx, float ry, float rz, float period) override;
  void OpenGLDraw(int32_t mode) override;
  TFeatureModelList* GetModelList() override;
  void PickAt(const TVector3f& p, const TVector3f& d);
  // The surface press of the current surface component along the ray.
  void SurfacePress(const TVector3f& p, const TVector3f& d);
  // A left press while the main electronics is placed by three picked
  // points: a new point on the shell until three are held, then the held
  // point under the mouse.
  void PlaneByPointsPress(const TVector3f& p, const TVector3f& d);
  // A left press on the initial vent's spline: a new point or a grabbed one
  // while it is entered or complete, the end of the entry on a double click
  // or on its last point.
  void VentSplinePress(THearingInstrumentInitialVentComponent& vent, TSysModel* output, TShiftState shift,
                       const TVector3f& p, const TVector3f& d);
  // A move of the grabbed surface handle along the ray; false when the ray
  // gives no point (it runs in the handle's plane).
  bool SurfaceMove(const TVector3f& p, const TVector3f& d);
  void UpdateSurfaceHandles();
  void UpdateComponentSections();
  void Update2DViews();
  bool Form2DMouseDown(int32_t window, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseUpFront(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseMove(int32_t window, TShiftState shift, int32_t x, int32_t y);
  // A 2-D drag from Start to Point of the window's plane (tests feed the
  // points as ScreenToModel gives them).
  void Start2DDrag(int32_t window, const TVector3f& start, bool rotate);
  void Move2DDrag(int32_t window, const TVector3f& point);
  Tni2DWindow& View2D(int32_t window) const { return *F2DWindows[static_cast<size_t>(window)]; }
  TSysSketch* ComponentSketch(int32_t window) const { return FSketches[static_cast<size_t>(window)].get(); }
  uint8_t SurfaceMode() const { return FSurfaceMode; }
  uint8_t GrabbedHandle() const { return FHandle; }
  const std::array<TVector3f, 3>& HandlePositions() const { return FHandlePositions; }
  // The four curved arrows: position, tangent, centre.
  const std::array<std::array<TVector3f, 3>, 4>& RotationArrows() const { return FArrows; }

  // ---- Controls (the tree file stores controls by name)
  TvoGroup* GroupPalette = nullptr;
  TvoGroup* GroupFreeFloating = nullptr;
  QToolButton* BtnCycleBack = nullptr;
  QToolButton* BtnComponent1 = nullptr;
  QToolButton* BtnComponent2 = nullptr;
  QToolButton* BtnComponent3 = nullptr;
  QToolButton* BtnComponent4 = nullptr;
  QToolButton* BtnComponent5 = nullptr;
  QToolButton* BtnCycleForth = nullptr;
  TvoGroup* GroupTest = nullptr;
  QLabel* LblSelected = nullptr;
  TvoGroup* GroupTransformElectronics = nullptr;
  QLabel* TntLabel1 = nullptr;
  QCheckBox* ChBoxLockToXZPlane = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QCheckBox* ChBox2DViewsEnabled = nullptr;
  QPushButton* BtnFreeFloatMoveClear = nullptr;
  QPushButton* BtnMainElecMoveClear = nullptr;
  QCheckBox* ChboxPlaceByPlane = nullptr;
  QPushButton* BtnDropDown = nullptr;
  TvoGroup* GroupTransducer = nullptr;
  TvoGroup* GroupInitialVent = nullptr;
  QPushButton* BtnVentApply = nullptr;
  QPushButton* BtnVentClear = nullptr;
  QLineEdit* TntEdit1 = nullptr;
  QLineEdit* TntEdit2 = nullptr;
  QLineEdit* TntEdit3 = nullptr;
  QLineEdit* TntEdit4 = nullptr;
  QPushButton* TntButton1 = nullptr;
  QPushButton* TntButton2 = nullptr;
  QPushButton* TntButton3 = nullptr;
  QPushButton* TntButton4 = nullptr;
  QPushButton* BtnTransducerMoveClear = nullptr;
  QLabel* LabelTubeLengthMoniker = nullptr;
  QLabel* Labelmm = nullptr;
  QLabel* LabelTubeLength = nullptr;
  QPushButton* BtnAutoplace = nullptr;
  QLabel* LabelOptimalLengthMoniker = nullptr;
  QLabel* TntLabel2 = nullptr;
  QLineEdit* EditOptimalLength = nullptr;
  QTimer* TransformEndTimer = nullptr;
  QToolButton* BtnUndo = nullptr;
  QToolButton* BtnRedo = nullptr;
  TvoGroup* GroupOnSurface = nullptr;
  QPushButton* BntSurfaceClear = nullptr;
  TvoGroup* GroupAttached = nullptr;
  QPushButton* BtnAttachedClear = nullptr;
  QComboBox* ComboBoxAttachmentPoint = nullptr;
  QLabel* TntLabel3 = nullptr;
  TvoGroup* GroupRefence = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  TOPlaceComponentsFeature* Feature() const;
  TdovComponent* Current() const;
  THearingInstrumentMainElectronicsComponent* MainElectronics() const;
  bool MainElectronicsLockedCurrent() const;
  void Redraw();
  bool TwoDOn() const;
  void Lay2DViewsOut();
  // The registry key of the edition, empty without an edition key.
  std::string EditionRegistryKey() const;
  void BuildControls();
  void CreationPalette();
  // The attached component takes the frame of its attachment point; true
  // when the point has a direction (the component is then applied).
  bool TakeAttachmentFrame(THearingInstrumentAttachedComponent& attached);
  // The frame (origin, the window's in-plane axes p, q and their normal)
  // of window W for matrix M.
  void WindowFrame(int32_t window, const TMatrix4x4f& m, TVector3f& o, TVector3f& p, TVector3f& q, TVector3f& n) const;
  void MainElectronicsMove(const TVector3f& p, const TVector3f& d);
  void DrawMainElectronicsHandles(int32_t mode);
  void DrawSurfaceHandles();

  TPlacePalette FPalette;
  std::vector<TPicture*> FThumbnails;
  std::vector<std::string> FNames;
  TdovMatrixList FUndo;
  TdovMatrixList FRedo;
  std::vector<int32_t> FPaletteArray;
  std::array<QToolButton*, 5> FButtons{};
  QButtonGroup* FButtonGroup = nullptr;

  // Interaction state.
  TVector3f FGrabOffset{};
  uint8_t FSurfaceMode = 0;
  TVector3f FRingAxis{};
  std::array<std::array<TVector3f, 3>, 4> FArrows{};
  std::array<TVector3f, 3> FHandlePositions{};
  TVector3f FGrabPoint{};
  TVector3f FDragStart{};
  TMatrix4x4f FSavedMatrix = IdentityMatrix4x4f;
  TVector3f FHandleGrabOffset{};
  bool FSideView = false;
  uint8_t FHandle = 0;
  bool F2DRotate = false;
  bool F2DTranslate = false;
  int32_t F2DWindow = -1;
  bool FMoveMode = false;
  int32_t FLastX = 0;
  int32_t FLastY = 0;
  float FRotationAccumulator = 0;
  // The plane point grabbed by the last press, -1 for none.
  int32_t FPickedPlanePoint = -1;
  bool FOptimalLengthInvalid = false;
  bool FFilling = false;

  std::array<std::unique_ptr<TSysSketch>, 3> FSketches;
  std::array<std::unique_ptr<Tni2DWindow>, 3> F2DWindows;
  std::array<std::unique_ptr<TSysModel>, 3> F2DModels;
  std::unique_ptr<TFeatureModelList> FModelList;
  // Made at every show, freed at hide.
  std::unique_ptr<TivRightClickTSysSplineComponentA> FSplineMenu;
};

void RegisterPlaceComponentsEditor();
