/*
 * Runs the form for choosing a component of an initial placement feature, changing its settings
 * and moving it with undo and redo. The palette shows at most five entries at a time; a press sets
 * the palette selection, CopySettingsToFeature makes that component the feature's current one, and
 * UpdateGroups then shows its settings group and restarts the undo history. FormShow and FormHide
 * bracket the work: the first fills the palette, builds the models that are still empty and turns
 * the feature's automatic callback off, the second turns it back on. A finished move ends in
 * EndTransformTimerTimer, which renews the ear cut, reports the placement and records an undo
 * step. Palette state is held as positions in PaletteIndexes, not as component indexes, so the two
 * must be converted before use.
 */
#include "hearing/placement/qt/OInitialPlacementFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <charconv>
#include <string>

#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/qt/PlacementFormParts.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Picture.h"
#include "platform/Registry.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/voGroupControlUnit.h"

// The two captions of BtnPlaceByPlane: the first shows while the plane mode is on and a press
// would finish it, the second while it is off.
WB_RESOURCESTRING(OInitialPlacementFeatureBaseFormUnit, rsInitialPlacementOK, "OK");
WB_RESOURCESTRING(OInitialPlacementFeatureBaseFormUnit, rsInitialPlacementByPlane, "Place By Plane");

namespace {

// The palette at creation: free components, the main electronics, the
// receiver and the initial vent; at show also the extra electronics, the
// faceplate and the reference components.
constexpr uint16_t kInitialFormCreatePalette =
    (1u << ctFreeFloating) | (1u << ctCUSTOM1) | (1u << ctCUSTOM2) | (1u << ctCUSTOM3);
// Each component type takes the bit numbered by its enumerator, so the types listed here must have
// values below 16 or their bits would be lost in the uint16_t.
constexpr uint16_t kInitialFormShowPalette =
    kInitialFormCreatePalette | (1u << ctCUSTOM4) | (1u << ctCUSTOM5) | (1u << ctCUSTOM6);
constexpr int32_t kInitialFormGap = 5;
constexpr int32_t kInitialFormWidth = 190;
// The thickness label ends at this x.
constexpr int32_t kInitialFormThicknessRight = 136;

// Two decimals, always with '.', whatever the locale.
QString InitialFormTwoDecimals(float value) {
  // The longest float in fixed form has a sign, 39 digits, a point and two decimals, 43
  // characters, so 48 always suffice and the result needs no error check. to_chars writes no
  // terminating zero, which is why the length is passed on: 1.5 gives the four characters 1.50.
  char buffer[48];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  return QString::fromLatin1(buffer, static_cast<int>(r.ptr - buffer));
}

// The matrices keep the translation in the fourth column and the axes in the first three, so both
// helpers walk down a column; axis 1 is the local Y direction.
TVector3f InitialFormOrigin(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }
TVector3f InitialFormAxis(const TMatrix4x4f& m, int c) { return {m[0][c], m[1][c], m[2][c]}; }

}  // namespace

// BuildControls has to come before SetMoveMode, UpdatePaletteButtons and UpdateLanguage, since the
// buttons and labels do not exist until then. An owner that is no TAssemblyForm, or a null one,
// leaves the assembly form unset, and Redraw then does nothing. PaletteDown counts buttons from 1,
// so 0 means that none is down.
TOInitialPlacementFeatureBaseForm::TOInitialPlacementFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Initial Placement"));
  SetHelpKeyword(this, QStringLiteral("!InitialPlacementFeature_InitialPlacement"));
  setObjectName(QStringLiteral("OInitialPlacementFeatureBaseForm"));
  if (auto* document = dynamic_cast<TAssemblyForm*>(owner)) SetAssemblyForm(document);
  BuildControls();
  PaletteFirst = 0;
  PaletteDown = 0;
  PaletteCount = 0;
  PaletteSelected = 0;
  SetMoveMode(false);
  PlaceByPlaneMode = false;
  Create2DWindows();
  UpdatePaletteButtons();
  UpdateLanguage();
}

// The lists, the ear cut and the windows with their models go with the
// members (each window before its model).
TOInitialPlacementFeatureBaseForm::~TOInitialPlacementFeatureBaseForm() {
  // Emptied in the destructor body, the windows are gone before the destruction of the members
  // begins, whatever order the members are declared in.
  for (auto& w : F2DWindows) w.reset();
}

// Creates the groups with their controls first and connects the sliders and boxes last, so setting
// the starting values calls no handler. The y positions of the groups and of the undo row are
// provisional; GroupComponentPaletteCollapse sets them at the end.
void TOInitialPlacementFeatureBaseForm::BuildControls() {
  QWidget* c = ClientPanel;
  c->setMinimumWidth(kInitialFormWidth);
  // Takes the group pointer by reference and fills the member itself. Collapsing or expanding a
  // group changes its height, so OnCollapse lays out the whole column again.
  const auto group = [&](TvoGroup*& g, QWidget* parent, const char* name, const char* caption, const char* key,
                         int32_t height) {
    g = NewGroup(parent, name, caption, key);
    g->setGeometry(0, 0, kInitialFormWidth, height);
    g->SetHeight(height);
    g->OnCollapse = [this](TObject*) { GroupComponentPaletteCollapse(); };
  };

  group(GroupPalette, c, "GroupPalette", "Component Palette", "!OInitialPlacementFeatureBaseForm_ComponentPalette", 72);
  const TPlacementPaletteRow row = BuildPlacementPaletteRow(GroupPalette);
  BtnCycleBack = row.Back;
  BtnCycleForth = row.Forth;
  FButtons = row.Buttons;
  // k is captured by value, so each button keeps its own number. The handler takes tags 1 to 5,
  // while the array runs from 0 to 4.
  for (int32_t k = 0; k < 5; ++k)
    connect(FButtons[static_cast<size_t>(k)], &QToolButton::clicked, this, [this, k] { BtnComponent1Click(k + 1); });
  BtnComponent1 = FButtons[0];
  BtnComponent2 = FButtons[1];
  BtnComponent3 = FButtons[2];
  BtnComponent4 = FButtons[3];
  BtnComponent5 = FButtons[4];
  connect(BtnCycleBack, &QToolButton::clicked, this, [this] { BtnCycleBackClick(); });
  connect(BtnCycleForth, &QToolButton::clicked, this, [this] { BtnCycleForthClick(); });

  group(GroupTransformElectronics, c, "GroupTransformElectronics", "Settings",
        "!OInitialPlacementFeatureBaseForm_GroupSettings", 190);
  QWidget* e = GroupTransformElectronics;
  LblTrackbarCaption =
      NewLabel(e, "LblTrackbarCaption", "Max allowed tilt on dropdown", "!InitialPlacementFeature_MaxAllowedTilt");
  LblTrackbarCaption->setGeometry(4, 34, 180, 16);
  // The slider runs from 5 to 90, the same ends that the two degree labels below it show.
  TrackBarMaxTilt = NewTrackBar(e, "TrackBarMaxTilt", 5, 90, 5, 35);
  TrackBarMaxTilt->setGeometry(4, 52, 180, 22);
  LblZeroDegrees = NewLabel(e, "LblZeroDegrees", "5\u00B0", "!OInitialPlacementFeatureBaseForm_ZeroDegrees");
  LblZeroDegrees->setGeometry(4, 74, 30, 16);
  LblNinetyDegrees = NewLabel(e, "LblNinetyDegrees", "90\u00B0", "!OInitialPlacementFeatureBaseForm_NinetyDegrees");
  LblNinetyDegrees->setGeometry(156, 74, 30, 16);
  ChBoxLockToXZPlane = NewCheckBox(e, "ChBoxLockToXZPlane", "Lock to XZ-plane", false,
                                   "!OInitialPlacementFeatureBaseForm_LockToXZPlane");
  ChBoxLockToXZPlane->setGeometry(4, 94, 180, 20);
  BtnMainElecMoveClear =
      NewButton(e, "BtnMainElecMoveClear", "Move clear", "!OInitialPlacementFeatureBaseForm_MoveClear");
  BtnMainElecMoveClear->setGeometry(4, 118, 88, 24);
  BtnDropDown = NewButton(e, "BtnDropDown", "Drop down", "!OInitialPlacementFeatureBaseForm_DropDown");
  BtnDropDown->setGeometry(96, 118, 88, 24);
  BtnPlaceByPlane = NewButton(e, "BtnPlaceByPlane", "Place by Plane", "!OInitialPlacementFeatureBaseForm_PlaceByPlane");
  BtnPlaceByPlane->setGeometry(4, 144, 180, 24);
  ChBoxLockToInitalPlaneCut = NewCheckBox(e, "ChBoxLockToInitalPlaneCut", "Lock to inital plane cut", false,
                                          "!OInitialPlacementFeatureBaseForm_LockToInitialPlaneCut");
  ChBoxLockToInitalPlaneCut->setGeometry(4, 168, 180, 20);

  group(GroupFreeFloating, c, "GroupFreeFloating", "Settings", "!OInitialPlacementFeatureBaseForm_GroupSettings", 84);
  LblSelected = NewLabel(GroupFreeFloating, "LblSelected", "");
  LblSelected->setGeometry(4, 34, 180, 16);
  BtnFreeFloatMoveClear = NewButton(GroupFreeFloating, "BtnFreeFloatMoveClear", "Move clear",
                                    "!OInitialPlacementFeatureBaseForm_MoveClear");
  BtnFreeFloatMoveClear->setGeometry(4, 54, 88, 24);

  group(GroupTest, c, "GroupTest", "Feature Links", nullptr, 66);
  EditPCFeatureLink = new QLineEdit(QStringLiteral("PlaceComponents"), GroupTest);
  EditPCFeatureLink->setObjectName(QStringLiteral("EditPCFeatureLink"));
  EditPCFeatureLink->setGeometry(4, 36, 110, 22);
  BtnAddPCFeatureLink = NewButton(GroupTest, "BtnAddPCFeatureLink", "Add", nullptr);
  BtnAddPCFeatureLink->setGeometry(118, 36, 68, 22);
  GroupTest->hide();

  group(GroupInitialVent, c, "GroupInitialVent", "Settings", nullptr, 150);
  QWidget* v = GroupInitialVent;
  BtnVentApply = NewButton(v, "BtnVentApply", "Preview", nullptr);
  BtnVentApply->setGeometry(4, 34, 88, 24);
  BtnVentClear = NewButton(v, "BtnVentClear", "Clear", nullptr);
  BtnVentClear->setGeometry(96, 34, 88, 24);
  ChBoxAutoPreview = NewCheckBox(v, "ChBoxAutoPreview", "Auto Preview", false);
  ChBoxAutoPreview->setGeometry(4, 62, 180, 20);
  LabelDragParameter =
      NewLabel(v, "LabelDragParameter", "Drag parameter:", "!OInitialPlacementFeatureBaseForm_DragParameter");
  LabelDragParameter->setGeometry(4, 84, 180, 16);
  // The slider runs in whole steps from 0 to 100; the handlers divide by its maximum to get a drag
  // parameter between 0 and 1.
  TrackbarSplineDrag = NewTrackBar(v, "TrackbarSplineDrag", 0, 100, 10, 0);
  TrackbarSplineDrag->setGeometry(4, 100, 180, 22);
  BtnAutoGeneratePoints =
      NewButton(v, "BtnAutoGeneratePoints", "Auto generate points", "!InitialPlacementBaseForm_AutoGeneratePoints");
  BtnAutoGeneratePoints->setGeometry(4, 122, 180, 24);

  group(GroupTransducer, c, "GroupTransducer", "Settings", nullptr, 96);
  TntLabel2 = NewLabel(GroupTransducer, "TntLabel2",
                       "Place along center line:", "!InitialPlacementFeatureBaseForm_PlaceAlongCenterLine");
  TntLabel2->setGeometry(4, 34, 180, 16);
  TrackbarCenterLinePlacement = NewTrackBar(GroupTransducer, "TrackbarCenterLinePlacement", 0, 100, 10, 0);
  TrackbarCenterLinePlacement->setGeometry(4, 50, 180, 22);
  BtnTransducerMoveClear =
      NewButton(GroupTransducer, "BtnTransducerMoveClear", "Move clear", "!OInitialPlacementFeatureBaseForm_MoveClear");
  BtnTransducerMoveClear->setGeometry(4, 70, 88, 24);
  // On the panel rather than inside the receiver's group, so that it can show
  // for a reference component while the receiver's group is hidden.
  group(GroupReference, c, "GroupReference", "Settings", nullptr, 40);

  group(GroupOnSurface, c, "GroupOnSurface", "Settings", nullptr, 66);
  BntSurfaceClear = NewButton(GroupOnSurface, "BntSurfaceClear", "Clear", nullptr);
  BntSurfaceClear->setGeometry(4, 36, 70, 24);

  group(GroupAdvanced, c, "GroupAdvanced", "Advanced", "!OInitialPlacementFeatureBaseForm_GroupAdvanced", 104);
  QWidget* a = GroupAdvanced;
  LblGlobalThicknessMoniker = NewLabel(a, "LblGlobalThicknessMoniker",
                                       "Global thickness:", "!OInitialPlacementFeatureBaseForm_GlobalThickness");
  LblGlobalThicknessMoniker->setGeometry(4, 34, 96, 16);
  LabelGlobalThickness = NewLabel(a, "LabelGlobalThickness", "0.00");
  // The label spans x 104 to 136, and 136 is kInitialFormThicknessRight, the edge FormShow aligns
  // the real value to.
  LabelGlobalThickness->setGeometry(104, 34, 32, 16);
  LblMm = NewLabel(a, "LblMm", "mm", "!OInitialPlacementFeatureBaseForm_mm");
  LblMm->setGeometry(140, 34, 30, 16);
  TntLabel4 = NewLabel(a, "TntLabel4", "Vent length");
  SetHelpKeyword(TntLabel4, QStringLiteral("!OVentFeatureOstravaForm_VentLength"));
  TntLabel4->setGeometry(4, 54, 96, 16);
  lblVentlengthData = NewLabel(a, "lblVentlengthData", "0.00");
  lblVentlengthData->setGeometry(104, 54, 32, 16);
  TntLabel3 = NewLabel(a, "TntLabel3", "mm");
  SetHelpKeyword(TntLabel3, QStringLiteral("!OVentFeatureOstravaForm_mm"));
  TntLabel3->setGeometry(140, 54, 30, 16);
  ChBox2DViewsEnabled =
      NewCheckBox(a, "ChBox2DViewsEnabled", "2D windows", false, "!OInitialPlacementFeatureBaseForm_2DWindows");
  ChBox2DViewsEnabled->setGeometry(4, 76, 180, 20);

  BtnUndo = PlacementSpeedButton(c, "BtnUndo");
  BtnUndo->setText(QStringLiteral("Undo"));
  BtnUndo->setGeometry(4, 0, 60, 24);
  BtnRedo = PlacementSpeedButton(c, "BtnRedo");
  BtnRedo->setText(QStringLiteral("Redo"));
  BtnRedo->setGeometry(68, 0, 60, 24);
  // The buttons appear when there is a step to take back or to repeat, and UpdateGroups hides them
  // again when the selection changes.
  BtnUndo->hide();
  BtnRedo->hide();

  // The handler stops the timer as its first act, so one start of the timer gives one run.
  EndTransformTimer = NewTimer(this, "EndTransformTimer", 250, [this] { EndTransformTimerTimer(); });

  // UpdateGroups later shows the group that fits the selected component. They are hidden
  // explicitly because the layout code asks isHidden to find the group in use.
  for (TvoGroup* g : {GroupFreeFloating, GroupTransformElectronics, GroupInitialVent, GroupTransducer, GroupReference,
                      GroupOnSurface})
    g->hide();

  connect(BtnUndo, &QToolButton::clicked, this, [this] { BtnUndoClick(); });
  connect(BtnRedo, &QToolButton::clicked, this, [this] { BtnRedoClick(); });
  // valueChanged also fires when code sets a slider, which is why GetSettingsFromFeature blocks
  // the signals. The check boxes use clicked, which setChecked does not emit, so code can tick
  // them without running their handlers.
  connect(TrackBarMaxTilt, &QSlider::valueChanged, this, [this] { TrackBarMaxTiltChange(); });
  connect(ChBoxLockToXZPlane, &QCheckBox::clicked, this, [this] { ChBoxLockToXZPlaneClick(); });
  // One handler serves the three buttons, because MoveClear is called on the feature without
  // naming a component.
  for (QPushButton* b : {BtnMainElecMoveClear, BtnFreeFloatMoveClear, BtnTransducerMoveClear})
    connect(b, &QPushButton::clicked, this, [this] { BtnFreeFloatMoveClearClick(); });
  connect(BtnDropDown, &QPushButton::clicked, this, [this] { BtnDropDownClick(); });
  connect(BtnPlaceByPlane, &QPushButton::clicked, this, [this] { BtnPlaceByPlaneClick(); });
  connect(ChBoxLockToInitalPlaneCut, &QCheckBox::clicked, this, [this] { ChBoxLockToInitalPlaneCutClick(); });
  connect(BtnAddPCFeatureLink, &QPushButton::clicked, this, [this] { BtnAddPCFeatureLinkClick(); });
  connect(BtnVentApply, &QPushButton::clicked, this, [this] { BtnVentApplyClick(); });
  connect(BtnVentClear, &QPushButton::clicked, this, [this] { BtnVentClearClick(); });
  connect(ChBoxAutoPreview, &QCheckBox::clicked, this, [this] { ChBoxAutoPreviewClick(); });
  connect(TrackbarSplineDrag, &QSlider::valueChanged, this, [this] { TrackbarSplineDragChange(); });
  connect(BtnAutoGeneratePoints, &QPushButton::clicked, this, [this] { BtnAutoGeneratePointsClick(); });
  connect(TrackbarCenterLinePlacement, &QSlider::valueChanged, this, [this] { TrackbarCenterLinePlacementChange(); });
  connect(ChBox2DViewsEnabled, &QCheckBox::clicked, this, [this] { ChBox2DViewsEnabledClick(); });
  connect(BntSurfaceClear, &QPushButton::clicked, this, [this] { BntSurfaceClearClick(); });
  GroupComponentPaletteCollapse();
}

// ---- Helpers

TOInitialPlacementFeature* TOInitialPlacementFeatureBaseForm::Feature() const {
  // Gives null when no feature is bound or when it is of another class, so callers must test the
  // result before use.
  return dynamic_cast<TOInitialPlacementFeature*>(GetFeature());
}

// Looks up the component behind the palette selection, which can differ from the feature's current
// component until CopySettingsToFeature has run. The index is checked against the component list
// as well, because PaletteIndexes is a snapshot and the list may have become shorter since.
TdovComponent* TOInitialPlacementFeatureBaseForm::SelectedItem() const {
  TOInitialPlacementFeature* f = Feature();
  const int32_t i = PaletteSelectedComponent();
  if (!f || i < 0 || i >= f->GetComponents().Count()) return nullptr;
  return f->GetComponents().GetComponent(i);
}

// Finds the first component of the type, or gives -1 when there is none or no feature is bound. A
// result of 0 or more therefore also proves that Feature() is not null, and callers rely on that.
int32_t TOInitialPlacementFeatureBaseForm::IndexOfKind(TComponentType type) const {
  TOInitialPlacementFeature* f = Feature();
  return f ? f->GetComponents().IndexOfType(type, 0) : -1;
}

THearingInstrumentMainElectronicsComponent* TOInitialPlacementFeatureBaseForm::MainElectronics() const {
  // The index test covers the missing feature too, so Feature() can be dereferenced below without
  // a test of its own.
  const int32_t i = IndexOfKind(ctCUSTOM1);
  return i < 0 ? nullptr
               : dynamic_cast<THearingInstrumentMainElectronicsComponent*>(Feature()->GetComponents().GetComponent(i));
}

void TOInitialPlacementFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// An empty result means that the feature has no place for stored settings; callers must then skip
// reading and writing instead of opening a key.
std::string TOInitialPlacementFeatureBaseForm::RegistryKey() const {
  TOInitialPlacementFeature* f = Feature();
  if (!f || f->RegistryKeyName.empty()) return {};
  return "SOFTWARE\\Quorin\\" + f->RegistryKeyName + "\\";
}

// Moves the current component to the given matrix, as undo and redo need it. When that component
// is the main electronics, the faceplate is taken along.
void TOInitialPlacementFeatureBaseForm::PlaceCurrentAt(const TMatrix4x4f& m) {
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(f->CurrentComponentItem())) {
    // The old matrix has to be read, and the faceplate moved, before SetCurrentMatrix below
    // overwrites it; afterwards the way from old to new could no longer be told.
    TMatrix4x4f old{};
    f->GetCurrentMatrix(old);
    f->FaceplateFollows(old, m);
  }
  f->SetCurrentMatrix(m);
}

// Keeps the feature's highlighting opposite to the move mode: the current component is highlighted
// while it is not being moved.
void TOInitialPlacementFeatureBaseForm::SetMoveMode(bool value) {
  MoveMode = value;
  if (TOInitialPlacementFeature* f = Feature()) f->HighlightCurrent = !value;
}

// ---- The feature bound

void TOInitialPlacementFeatureBaseForm::SetTreeItem(TFeatureTreeItem* value) {
  // The base class goes first, so that CreationPalette sees the feature as the base class has left
  // it.
  TOFeatureBaseForm::SetTreeItem(value);
  CreationPalette();
}

void TOInitialPlacementFeatureBaseForm::SetFeature(TObject* value) {
  TOFeatureBaseForm::SetFeature(value);
  CreationPalette();
}

// Fills the palette with the smaller set of types while FFirstShow is set; FormShow fills it again
// with the larger set. The buttons stay blank at this stage, because UpdatePaletteButtons draws an
// entry only if it has a hint, and the hints are collected in FormShow.
void TOInitialPlacementFeatureBaseForm::CreationPalette() {
  TOInitialPlacementFeature* f = Feature();
  if (!FFirstShow) return;
  PaletteCount =
      f && f->GetComponents().Count() > 0 ? f->FilterComponents(kInitialFormCreatePalette, PaletteIndexes) : 0;
  if (!f) PaletteIndexes.clear();
  // PaletteFirst must stay below PaletteCount, or be 0 for an empty palette, since the cycling
  // code counts on from it modulo PaletteCount.
  if (PaletteFirst >= PaletteCount) PaletteFirst = 0;
  // Five entries or fewer fit on the buttons, so there is nothing to cycle through.
  BtnCycleBack->setVisible(PaletteCount > 5);
  BtnCycleForth->setVisible(PaletteCount > 5);
  UpdatePaletteButtons();
}

// ---- Palette

int32_t TOInitialPlacementFeatureBaseForm::PaletteSelectedPosition() const {
  // PaletteSelected keeps its number even when the palette is empty, so the emptiness has to be
  // turned into -1 here.
  return PaletteIndexes.empty() ? -1 : PaletteSelected;
}

// Translates the selected position into an index in the feature's component list. With
// PaletteIndexes holding 2, 5 and 7, position 1 gives component 5; an empty palette or a position
// past the end gives -1.
int32_t TOInitialPlacementFeatureBaseForm::PaletteSelectedComponent() const {
  const int32_t p = PaletteSelectedPosition();
  if (p < 0 || p >= static_cast<int32_t>(PaletteIndexes.size())) return -1;
  return PaletteIndexes[static_cast<size_t>(p)];
}

// Changes the form's selection alone. The feature's current component follows when
// CopySettingsToFeature runs, so a caller that wants both must call that next.
void TOInitialPlacementFeatureBaseForm::PaletteSelect(int32_t position) {
  PaletteSelected = position;
  if (TOInitialPlacementFeature* f = Feature())
    if (dynamic_cast<TdovGenericSurfaceComponent*>(f->CurrentComponentItem())) MoveMode = false;
}

// The reverse of PaletteSelectedComponent: with PaletteIndexes holding 2, 5 and 7, component 7
// selects position 2. A component that the palette does not list leaves the selection as it was.
void TOInitialPlacementFeatureBaseForm::PaletteSelectByComponent(int32_t index) {
  const auto it = std::find(PaletteIndexes.begin(), PaletteIndexes.end(), index);
  if (it != PaletteIndexes.end()) PaletteSelected = static_cast<int32_t>(it - PaletteIndexes.begin());
  if (TOInitialPlacementFeature* f = Feature())
    if (dynamic_cast<TdovGenericSurfaceComponent*>(f->CurrentComponentItem())) MoveMode = false;
}

// Redraws the five buttons from PaletteFirst, PaletteCount and PaletteDown without changing any of
// them, so it can be called after any change to the palette.
void TOInitialPlacementFeatureBaseForm::UpdatePaletteButtons() {
  for (int32_t k = 1; k <= 5; ++k) {
    QToolButton* b = FButtons[static_cast<size_t>(k - 1)];
    b->setIcon(QIcon());
    b->setToolTip(QString());
    b->setText(QString());
    // With more than five entries the buttons are a window that wraps round: for 7 entries
    // starting at 5 they show 5, 6, 0, 1 and 2. With five or fewer the entries sit in order from
    // the first button and PaletteFirst plays no part. An entry of -1 leaves the button blank.
    int32_t entry = -1;
    if (PaletteCount > 5)
      entry = (PaletteFirst + k - 1) % PaletteCount;
    else if (k <= PaletteCount)
      entry = k - 1;
    if (entry >= 0 && entry < static_cast<int32_t>(Hints.size())) {
      // An entry without a thumbnail, or with one that gives no image, shows its number counted
      // from 1 instead.
      TPicture* picture = entry < static_cast<int32_t>(Glyphs.size()) ? Glyphs[static_cast<size_t>(entry)] : nullptr;
      const QImage image = picture ? PlacementThumbnailImage(*picture) : QImage();
      if (!image.isNull())
        b->setIcon(QIcon(QPixmap::fromImage(image)));
      else
        b->setText(QString::number(entry + 1));
      b->setToolTip(QString::fromStdString(Hints[static_cast<size_t>(entry)]));
    }
    // PaletteDown of 0 or -1 matches no button, so all five are drawn up; this is the case when
    // the selected entry is outside the window.
    b->setChecked(k == PaletteDown);
  }
}

// Moves the window one entry on, so the pressed button slides one place to the left and drops out
// past the first. With 7 entries, window start 0 and entry 0 selected, one press leaves no button
// down; after the third press the window starts at 3, its last place shows (3 + 4) % 7 = 0, and
// button 5 goes down.
void TOInitialPlacementFeatureBaseForm::BtnCycleForthClick() {
  if (PaletteCount <= 0) return;
  PaletteFirst = (PaletteFirst + 1) % PaletteCount;
  PaletteDown = PaletteDown - 1;
  if (PaletteDown < 1) PaletteDown = -1;
  if (PaletteDown == -1 && PaletteSelectedPosition() == (PaletteFirst + 4) % PaletteCount) PaletteDown = 5;
  UpdatePaletteButtons();
}

// The mirror of BtnCycleForthClick. With 7 entries, window start 0 and entry 4 on button 5, the
// first press starts the window at 6 and leaves no button down; after the third it starts at 4 and
// button 1 goes down.
void TOInitialPlacementFeatureBaseForm::BtnCycleBackClick() {
  if (PaletteCount <= 0) return;
  PaletteFirst = PaletteFirst - 1;
  if (PaletteFirst < 0) PaletteFirst = PaletteCount - 1;
  // A button that was up stays up.
  if (PaletteDown > 0) PaletteDown = PaletteDown + 1;
  if (PaletteDown > 5) PaletteDown = -1;
  if (PaletteDown <= 0 && PaletteSelectedPosition() == PaletteFirst) PaletteDown = 1;
  UpdatePaletteButtons();
}

// Selects the entry under the pressed button and passes it on to the feature and the groups. The
// tag counts from 1.
void TOInitialPlacementFeatureBaseForm::BtnComponent1Click(int32_t tag) {
  if (tag == PaletteDown) {
    // The pressed button stays down.
    FButtons[static_cast<size_t>(tag - 1)]->setChecked(true);
    return;
  }
  PaletteDown = tag;
  // The buttons are set by hand so that exactly one of them is down.
  for (int32_t k = 1; k <= 5; ++k) FButtons[static_cast<size_t>(k - 1)]->setChecked(k == tag);
  if (tag > PaletteCount) return;
  // The same mapping as in UpdatePaletteButtons, and the two must agree or a button would select
  // something other than what it shows. With 7 entries and a window start of 5, button 4 gives (4
  // + 5 - 1) % 7 = 1.
  const int32_t entry = PaletteCount > 5 ? (tag + PaletteFirst - 1) % PaletteCount : tag - 1;
  PaletteSelect(entry);
  TOInitialPlacementFeature* f = Feature();
  const int32_t index = PaletteSelectedComponent();
  const bool vent = f && index >= 0 && index < f->GetComponents().Count() &&
                    dynamic_cast<THearingInstrumentInitialVentComponent*>(f->GetComponents().GetComponent(index));
  // The initial vent and the plane mode work with the move mode off; other components start ready
  // to be moved. UpdateGroups runs after this and may still switch the move mode off for a surface
  // component.
  SetMoveMode(!(PlaceByPlaneMode || vent));
  // This makes the selected component the current one. It must come before UpdateGroups, which
  // takes the undo baseline from the feature's current component.
  CopySettingsToFeature();
  UpdateGroups();
}

// Brings the pressed button into line with the selection, moving the window if need be.
void TOInitialPlacementFeatureBaseForm::SyncPalette() {
  if (PaletteCount > 0) {
    // k is the distance from the window's start to the selection, wrapped round the end. With 7
    // entries and a start of 5, selection 1 gives -4 + 7 = 3 and so button 4, while selection 3
    // gives 5, which is outside the window, so the window is moved to start at 3.
    int32_t k = PaletteSelectedPosition() - PaletteFirst;
    if (k < 0) k += PaletteCount;
    if (k > 4) {
      PaletteFirst = PaletteSelectedPosition();
      PaletteDown = 1;
    } else {
      PaletteDown = k + 1;
    }
  } else {
    PaletteDown = -1;
  }
  UpdatePaletteButtons();
  UpdateGroups();
}

// Shows the settings group for the selected component's type and hides the others; with nothing
// selected, or a type without a group, none is shown. It also begins a new undo history, so
// calling it in the middle of a series of moves discards their steps.
void TOInitialPlacementFeatureBaseForm::UpdateGroups() {
  TdovComponent* selected = SelectedItem();
  TvoGroup* shown = nullptr;
  if (selected) switch (selected->GetComponentType()) {
      case ctCUSTOM1:
        shown = GroupTransformElectronics;
        break;
      case ctCUSTOM2:
        shown = GroupTransducer;
        break;
      case ctCUSTOM3:
        shown = GroupInitialVent;
        break;
      case ctCUSTOM6:
        shown = GroupReference;
        break;
      case ctFreeFloating:
      case ctCUSTOM4:
        shown = GroupFreeFloating;
        break;
      case ctGenericOnSurface:
      case ctCUSTOM5:
        shown = GroupOnSurface;
        break;
      default:
        break;
    }
  for (TvoGroup* g : {GroupTransformElectronics, GroupTransducer, GroupInitialVent, GroupReference, GroupFreeFloating,
                      GroupOnSurface})
    g->setVisible(g == shown);
  if (selected) LblSelected->setText(QString::fromStdString(selected->Name));

  // The stacks hold bare matrices with no note of their component, so steps kept across a change
  // of selection would be applied to the wrong one.
  UndoStack.Clear();
  RedoStack.Clear();
  BtnUndo->hide();
  BtnRedo->hide();
  TOInitialPlacementFeature* f = Feature();
  TdovComponent* current = f ? f->CurrentComponentItem() : nullptr;
  // The first entry is the baseline, the placement the component had when it was selected. Undo
  // can go back to it but does not remove it.
  if (auto* floating = dynamic_cast<TdovFloatingComponent*>(current)) UndoStack.Push(floating->GetMatrix());
  if (dynamic_cast<TdovSurfaceComponent*>(current)) SetMoveMode(false);
  // The turn handles belong to the faceplate now shown, not to the last one
  // pressed.
  if (dynamic_cast<TdovGenericSurfaceComponent*>(current)) UpdateSurfaceHandles();

  UpdateComponentSections();
  // The layout comes last because it depends on which group has just become visible.
  GroupComponentPaletteCollapse();
}

// Stacks the visible groups below the palette and fits the panel to them. It has to run after any
// group is shown, hidden, collapsed or expanded.
void TOInitialPlacementFeatureBaseForm::GroupComponentPaletteCollapse() {
  const int32_t y = GroupPalette->y() + GroupPalette->height() + kInitialFormGap;
  for (TvoGroup* g :
       {GroupFreeFloating, GroupTransformElectronics, GroupInitialVent, GroupTest, GroupTransducer, GroupReference})
    g->move(g->x(), y);
  // isHidden is used instead of isVisible because the latter is false for all children while the
  // form itself is not on screen. With the palette 72 high at the top, y is 77, and a visible
  // GroupTransducer of height 96 puts GroupAdvanced at 77 + 96 + 5 = 178.
  for (TvoGroup* g : {GroupFreeFloating, GroupTransformElectronics, GroupTransducer, GroupInitialVent, GroupReference})
    if (!g->isHidden()) {
      GroupAdvanced->move(GroupAdvanced->x(), y + g->height() + kInitialFormGap);
      break;
    }
  // The surface group shares the settings' place.
  GroupOnSurface->move(GroupOnSurface->x(), y);
  // For the initial vent the panel ends below GroupAdvanced. Otherwise the undo row follows: with
  // GroupAdvanced at 178 and 104 high, the row sits at 287 and the panel ends at 287 + 24 + 5 =
  // 316.
  int32_t bottom = 0;
  if (!GroupInitialVent->isHidden()) {
    bottom = GroupAdvanced->y() + GroupAdvanced->height() + kInitialFormGap;
  } else {
    const int32_t top = GroupAdvanced->y() + GroupAdvanced->height() + kInitialFormGap;
    BtnUndo->move(BtnUndo->x(), top);
    BtnRedo->move(BtnRedo->x(), top);
    bottom = BtnUndo->y() + BtnUndo->height() + kInitialFormGap;
  }
  // Equal minimum and maximum fix the panel's height, and adjustSize then lets the window take up
  // the change.
  ClientPanel->setMinimumHeight(bottom);
  ClientPanel->setMaximumHeight(bottom);
  adjustSize();
}

// ---- Settings

void TOInitialPlacementFeatureBaseForm::CopySettingsToFeature() {
  TOFeatureBaseForm::CopySettingsToFeature();
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  // With no valid selection the feature keeps the current component it has.
  if (PaletteSelectedComponent() >= 0) f->SetCurrentComponent(PaletteSelectedComponent());
  // The loop goes through all components, not just the selected one, because each slider and box
  // holds the setting of one kind whether or not its group is visible.
  for (int32_t i = 0; i < f->GetComponents().Count(); ++i) {
    TdovComponent* c = f->GetComponents().GetComponent(i);
    if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c)) {
      main->LockToXZPlane = ChBoxLockToXZPlane->isChecked();
      main->SetTiltLimitZ(TrackBarMaxTilt->value());
      main->LockToInitialPlane = ChBoxLockToInitalPlaneCut->isChecked();
    } else if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c)) {
      // A slider value of 25 out of 100 becomes 0.25. The maximum is held to at least 1 so that
      // the division cannot be by zero.
      vent->Spline->SetDragParameter(static_cast<float>(TrackbarSplineDrag->value()) /
                                     static_cast<float>(std::max(1, TrackbarSplineDrag->maximum())));
    }
  }
}

void TOInitialPlacementFeatureBaseForm::GetSettingsFromFeature() {
  TOFeatureBaseForm::GetSettingsFromFeature();
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  // Filling the controls changes nothing in the feature.
  const QSignalBlocker tilt(TrackBarMaxTilt), drag(TrackbarSplineDrag);
  for (int32_t i = 0; i < f->GetComponents().Count(); ++i) {
    TdovComponent* c = f->GetComponents().GetComponent(i);
    if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c)) {
      TrackBarMaxTilt->setValue(main->GetTiltLimitZ());
      // No blocker is needed for the boxes, since setChecked does not emit the clicked signal they
      // are connected to.
      ChBoxLockToXZPlane->setChecked(main->LockToXZPlane);
      ChBoxLockToInitalPlaneCut->setChecked(main->LockToInitialPlane);
    } else if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c)) {
      // The reverse of the division in CopySettingsToFeature, cut down to a whole step: 0.455 of a
      // maximum of 100 sets the slider to 45.
      TrackbarSplineDrag->setValue(static_cast<int>(vent->Spline->GetDragParameter() * TrackbarSplineDrag->maximum()));
    }
  }
  PaletteSelectByComponent(f->GetCurrentComponent());
}

// ---- Showing and hiding

void TOInitialPlacementFeatureBaseForm::FormShow() {
  // Both objects live from show to hide. They are made before the base class's FormShow, so they
  // exist for whatever runs during it.
  EarCutModel = std::make_unique<TSysModel>();
  SplineMenu = std::make_unique<TivRightClickTSysSplineComponentA>(this);
  TOFeatureBaseForm::FormShow();
  TOInitialPlacementFeature* f = Feature();
  if (f) {
    // The steps below make one component after another current; v remembers the user's choice so
    // that it can be put back once they are done.
    const int32_t v = f->GetCurrentComponent();
    PaletteCount = f->FilterComponents(kInitialFormShowPalette, PaletteIndexes);
    if (PaletteFirst >= PaletteCount) PaletteFirst = 0;
    if (THearingInstrumentMainElectronicsComponent* main = MainElectronics()) {
      f->SetCurrentComponent(IndexOfKind(ctCUSTOM1));
      if (main->UseMandrel) main->SetMandrelMode(true);
      ChBoxLockToInitalPlaneCut->setChecked(main->LockToInitialPlane);
      ChBoxLockToXZPlane->setChecked(main->LockToInitialPlane);
      ChBoxLockToXZPlane->setEnabled(!ChBoxLockToInitalPlaneCut->isChecked());
      main->LockToXZPlane = ChBoxLockToXZPlane->isChecked();
    }
    // The tip has to be computed before it is classified, and the receiver is made the current
    // component for both calls.
    if (IndexOfKind(ctCUSTOM2) >= 0) {
      f->SetCurrentComponent(IndexOfKind(ctCUSTOM2));
      f->ComputeTransducerTip();
      f->ClassifyTransducerTip();
    }
    // While the form is open, EndTransformTimerTimer reports a finished placement itself; FormHide
    // turns the automatic callback on again.
    f->SetAutomaticCallBack(false);
    f->Rebuild();
    if (ChBoxLockToXZPlane->isChecked()) f->StoreXZPlane();
    if (const int32_t ventIndex = IndexOfKind(ctCUSTOM3); ventIndex >= 0) {
      f->SetCurrentComponent(ventIndex);
      auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(f->GetComponents().GetComponent(ventIndex));
      TSysModel* display = f->DisplayModel(ventIndex);
      // A spline of fewer than two points has no tube to build, whatever its
      // flag says (trees stored before new vents started incomplete).
      if (vent && vent->Spline->AllSet && vent->Spline->PointCount > 1 && (!display || display->Facets.Count == 0))
        ApplyInitialVent();
    }
    f->BuildFaceplateDisplayModel();
    // Puts back the component that was current when the form opened, before the calls below that
    // work on the current one.
    f->SetCurrentComponent(v);
    f->HighlightCurrent = true;
    f->UpdateCurrentComponent();
    PaletteSelectByComponent(v);
    // This holds for a window that starts at entry 0; SyncPalette at the end works out the final
    // button from the real window start.
    PaletteDown = PaletteSelectedPosition() + 1;
    LabelGlobalThickness->setText(InitialFormTwoDecimals(f->GlobalThickness));
    LabelGlobalThickness->adjustSize();
    // Right aligned, so that the number ends just before its unit however long it is. adjustSize
    // must come first, because the position is taken from the new width: a width of 40 gives x =
    // 96.
    LabelGlobalThickness->move(kInitialFormThicknessRight - LabelGlobalThickness->width(), LabelGlobalThickness->y());
    const std::string key = RegistryKey();
    if (!key.empty()) {
      TRegistry registry;
      // Opened for reading, so showing the form creates no key. If the key is missing, the boxes
      // keep their state.
      if (registry.OpenKeyReadOnly(key)) {
        try {
          if (registry.ValueExists(kAutoPreviewValue))
            ChBoxAutoPreview->setChecked(registry.ReadBool(kAutoPreviewValue));
        } catch (const ERegistryException&) {
          // A value that is no number leaves the box as it is.
        }
        // A try block of its own, so that an unreadable first value does not keep this one from
        // being read.
        try {
          if (registry.ValueExists(k2DWindowsValue)) {
            const bool on = registry.ReadBool(k2DWindowsValue);
            // setChecked does not emit clicked, so the handler is called by hand, and just when
            // the state really changes.
            if (on != ChBox2DViewsEnabled->isChecked()) {
              ChBox2DViewsEnabled->setChecked(on);
              ChBox2DViewsEnabledClick();
            }
          }
        } catch (const ERegistryException&) {
        }
      }
    }
    // Glyphs and Hints run parallel to PaletteIndexes: entry n of all three belongs to the same
    // component. Whoever refills one has to refill the others.
    Glyphs.clear();
    Hints.clear();
    for (int32_t index : PaletteIndexes) {
      TdovComponent* c = f->GetComponents().GetComponent(index);
      Glyphs.push_back(c->GetThumbnail());
      Hints.push_back(c->Name);
    }
    for (QToolButton* b : FButtons) b->show();
    // Buttons past the last entry are hidden; with three entries these are buttons 4 and 5.
    for (int32_t k = PaletteCount + 1; k <= 5; ++k) FButtons[static_cast<size_t>(k - 1)]->hide();
    BtnCycleBack->setVisible(PaletteCount > 5);
    BtnCycleForth->setVisible(PaletteCount > 5);
    if (auto* output = dynamic_cast<TSysModel*>(f->GetOutputModel())) output->Facets.FreeSearchCube();
  }
  // This must run before SyncPalette. It builds the ear cut but also pushes an undo step and shows
  // the Undo button; SyncPalette then calls UpdateGroups, which clears that step and leaves just
  // the baseline.
  EndTransformTimerTimer();
  SyncPalette();
}

void TOInitialPlacementFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  // Stopped before EarCutModel is released, because a late tick would create the model again for a
  // hidden form.
  EndTransformTimer->stop();
  BtnCycleBack->hide();
  BtnCycleForth->hide();
  SplineMenu.reset();
  EarCutModel.reset();
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  if (THearingInstrumentMainElectronicsComponent* main = MainElectronics()) {
    f->SetCurrentComponent(IndexOfKind(ctCUSTOM1));
    main->LockToXZPlane = false;
  }
  SetMoveMode(false);
  // The callback goes back on before the final placement is reported, so the feature is in its
  // normal state when listeners are told.
  f->SetAutomaticCallBack(true);
  f->FirePlacementChanged();
  if (const int32_t ventIndex = IndexOfKind(ctCUSTOM3); ventIndex >= 0)
    if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(f->GetComponents().GetComponent(ventIndex));
        vent && vent->VentChanged) {
      // The flag is cleared after the call, so a changed vent is reported once and not again at
      // the next hide unless it changes anew.
      if (f->OnInitialVentChanged) f->OnInitialVentChanged(nullptr);
      vent->VentChanged = false;
    }
}

// ---- Buttons and boxes

void TOInitialPlacementFeatureBaseForm::ApplyInitialVent() {
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  // BuildInitialVent has to run first, since the length shown below is read from the feature after
  // the build.
  f->BuildInitialVent();
  lblVentlengthData->setText(InitialFormTwoDecimals(f->VentLength));
}

void TOInitialPlacementFeatureBaseForm::BtnFreeFloatMoveClearClick() {
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  // A local object, so the wait cursor lasts until the method returns, the redraw request
  // included.
  TPlacementWaitCursor wait;
  f->MoveClear();
  Redraw();
}

void TOInitialPlacementFeatureBaseForm::BtnDropDownClick() {
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  f->DropDown();
  // Called directly instead of waiting for the timer: the drop is a finished move, so the ear cut,
  // the placement callback and the undo step follow at once.
  EndTransformTimerTimer();
}

// One button both starts and ends the mode. While it is on, the other controls of the group are
// disabled and the move mode is off; ending it is treated as a finished move.
void TOInitialPlacementFeatureBaseForm::BtnPlaceByPlaneClick() {
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  PlaceByPlaneMode = !PlaceByPlaneMode;
  const bool on = PlaceByPlaneMode;
  BtnPlaceByPlane->setText(
      QString::fromStdString(LoadTranslatedResString(on ? rsInitialPlacementOK : rsInitialPlacementByPlane)));
  for (QWidget* w :
       std::initializer_list<QWidget*>{BtnMainElecMoveClear, BtnDropDown, TrackBarMaxTilt, ChBoxLockToXZPlane,
                                       ChBoxLockToInitalPlaneCut, LblTrackbarCaption, LblZeroDegrees, LblNinetyDegrees})
    w->setEnabled(!on);
  if (on) {
    SetMoveMode(false);
    // Points picked in an earlier round are dropped, so the new plane starts from an empty
    // selection.
    if (f->PickedPoints) f->PickedPoints->ClearSelections();
  } else {
    EndTransformTimerTimer();
  }
  Redraw();
}

void TOInitialPlacementFeatureBaseForm::ChBoxLockToXZPlaneClick() {
  TOInitialPlacementFeature* f = Feature();
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(SelectedItem());
  if (!f || !main) return;
  main->LockToXZPlane = ChBoxLockToXZPlane->isChecked();
  // The plane is stored after the flag is set, and this happens when the box is cleared as well as
  // when it is ticked.
  f->StoreXZPlane();
  Redraw();
}

// The lock to the initial plane cut governs the other lock: ticking it ticks and disables the XZ
// box, clearing it clears and enables that box.
void TOInitialPlacementFeatureBaseForm::ChBoxLockToInitalPlaneCutClick() {
  TOInitialPlacementFeature* f = Feature();
  auto* main = f ? dynamic_cast<THearingInstrumentMainElectronicsComponent*>(f->CurrentComponentItem()) : nullptr;
  if (!main) return;
  const bool checked = ChBoxLockToInitalPlaneCut->isChecked();
  main->LockToInitialPlane = checked;
  if (checked)
    f->LockToInitialPlaneCut();
  else
    main->AlreadyAligned = false;
  ChBoxLockToXZPlane->setChecked(checked);
  ChBoxLockToXZPlane->setEnabled(!checked);
  // A locked component cannot be dragged, so the move mode follows the inverse of the box.
  SetMoveMode(!checked);
  f->UpdateCurrentComponent();
  EndTransformTimerTimer();
}

void TOInitialPlacementFeatureBaseForm::TrackBarMaxTiltChange() {
  if (THearingInstrumentMainElectronicsComponent* main = MainElectronics()) {
    // One slider sets the tilt limit about both axes, so the two stay equal after a change by
    // hand.
    main->SetTiltLimitZ(TrackBarMaxTilt->value());
    main->SetTiltLimitX(TrackBarMaxTilt->value());
  }
}

void TOInitialPlacementFeatureBaseForm::TrackbarSplineDragChange() {
  const int32_t i = IndexOfKind(ctCUSTOM3);
  if (i < 0) return;
  // The test for a negative index above also rules out a missing feature, so Feature() needs no
  // test here.
  if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(Feature()->GetComponents().GetComponent(i)))
    vent->Spline->SetDragParameter(static_cast<float>(TrackbarSplineDrag->value()) /
                                   static_cast<float>(std::max(1, TrackbarSplineDrag->maximum())));
}

void TOInitialPlacementFeatureBaseForm::TrackbarCenterLinePlacementChange() {
  if (TOInitialPlacementFeature* f = Feature())
    f->PlaceTransducerOnCenterLine(static_cast<float>(TrackbarCenterLinePlacement->value()) / 100.0f);
}

void TOInitialPlacementFeatureBaseForm::BtnVentApplyClick() {
  ApplyInitialVent();
  Redraw();
}

void TOInitialPlacementFeatureBaseForm::BtnVentClearClick() {
  if (TOInitialPlacementFeature* f = Feature()) f->ClearInitialVent();
  Redraw();
}

void TOInitialPlacementFeatureBaseForm::BtnAutoGeneratePointsClick() {
  if (TOInitialPlacementFeature* f = Feature()) f->AutoGenerateVentPoints(5);
  Redraw();
}

void TOInitialPlacementFeatureBaseForm::ChBoxAutoPreviewClick() {
  const std::string key = RegistryKey();
  if (key.empty()) return;
  TRegistry registry;
  // The key is created on the first write. FormShow reads the value back the next time the form
  // opens.
  if (registry.OpenKey(key, /*canCreate=*/true)) registry.WriteBool(kAutoPreviewValue, ChBoxAutoPreview->isChecked());
}

void TOInitialPlacementFeatureBaseForm::BntSurfaceClearClick() {
  TOInitialPlacementFeature* f = Feature();
  auto* s = f ? dynamic_cast<TdovGenericSurfaceComponent*>(f->CurrentComponentItem()) : nullptr;
  if (!s) return;
  s->Selection->ClearSelections();
  // The picks, the vectors derived from them and the displayed model are reset together, so that
  // nothing of the old position is left; the component itself stays in the list.
  s->Point = s->Normal = s->TiltDirection = s->IntersectionPoint = TVector3f{0, 0, 0};
  s->Offset = 0;
  s->Marked = false;
  s->Rotation = 0;
  if (TSysModel* display = f->DisplayModel(f->GetCurrentComponent())) display->Clear();
  Redraw();
}

// ---- Undo and redo

void TOInitialPlacementFeatureBaseForm::BtnUndoClick() {
  // Takes back the last step. With A, B and C on the undo stack, C moves to the redo stack and the
  // component goes to B, the new last entry. Components that do not float have no matrix history,
  // so nothing happens for them.
  TOInitialPlacementFeature* f = Feature();
  if (!f || !dynamic_cast<TdovFloatingComponent*>(f->CurrentComponentItem())) return;
  // A move whose timer is still running has not been recorded yet. Recording it first makes it the
  // step that is undone, instead of the one before it.
  if (EndTransformTimer->isActive()) EndTransformTimerTimer();
  // The baseline pushed at selection stays.
  if (UndoStack.Count() <= 1) return;
  RedoStack.Push(UndoStack.Last());
  BtnRedo->show();
  UndoStack.Delete(UndoStack.Count() - 1);
  if (UndoStack.Count() <= 1) BtnUndo->hide();
  // EndTransformTimerTimer must not be called after this: it would push the restored matrix as a
  // new step and empty the redo stack.
  PlaceCurrentAt(UndoStack.Last());
  f->UpdateCurrentComponent();
  Redraw();
}

// The mirror of BtnUndoClick: with A and B on the undo stack and C on the redo stack, C goes back
// on the undo stack and the component moves to it. The last entry of the undo stack thus remains
// the present placement.
void TOInitialPlacementFeatureBaseForm::BtnRedoClick() {
  TOInitialPlacementFeature* f = Feature();
  if (!f || !dynamic_cast<TdovFloatingComponent*>(f->CurrentComponentItem()) || RedoStack.Count() == 0) return;
  UndoStack.Push(RedoStack.Last());
  BtnUndo->show();
  RedoStack.Delete(RedoStack.Count() - 1);
  if (RedoStack.Count() == 0) BtnRedo->hide();
  PlaceCurrentAt(UndoStack.Last());
  f->UpdateCurrentComponent();
  Redraw();
}

// Closes a move. For an instrument with main electronics it cuts the inner shell anew and reports
// the placement; for a floating current component it records the new matrix. It can be called
// directly as well as by the timer, since it stops the timer first.
void TOInitialPlacementFeatureBaseForm::EndTransformTimerTimer() {
  EndTransformTimer->stop();
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  if (THearingInstrumentMainElectronicsComponent* main = MainElectronics()) {
    if (EarCutModel)
      EarCutModel->Clear();
    else
      EarCutModel = std::make_unique<TSysModel>();
    // Without an inner shell, or with an empty one, the ear cut stays empty, but the redraw and
    // the callback still take place.
    TPModelFeature* inner = f->GetInnerShellLink();
    TSysModel* shell = inner ? inner->GetModel() : nullptr;
    if (shell && shell->Facets.Count > 0) {
      // The normals are flipped on a local copy, so the feature's shell is untouched. The cutter
      // gets plain pointers to this copy and to EarCutModel, and both outlive it.
      TSysModel flipped;
      flipped.Assign(*shell);
      flipped.FlipNormals();
      const TMatrix4x4f m = main->GetMatrix();
      TwyPlaneCutComponentA cut;
      cut.IModel = &flipped;
      cut.OModel = EarCutModel.get();
      cut.PlanePoint = InitialFormOrigin(m);
      // Axis 1 of the main electronics is the plane's normal and its origin lies on the plane, so
      // the cut follows the component's own XZ plane.
      cut.PlaneNormal = VectorNormalize3f(InitialFormAxis(m, 1));
      // A cut that fails leaves the ear cut empty; the placement goes on.
      if (cut.Execute() != 0) EarCutModel->Clear();
    }
    // Drawn with its back faces culled.
    EarCutModel->DisplayFlags = static_cast<uint8_t>(EarCutModel->DisplayFlags & ~8u);
    // Marks the model as changed, so that the display does not go on using what it prepared for
    // the former ear cut.
    EarCutModel->RenderInvalid = 1;
    Redraw();
    f->FirePlacementChanged();
  }
  if (auto* floating = dynamic_cast<TdovFloatingComponent*>(f->CurrentComponentItem())) {
    UndoStack.Push(floating->GetMatrix());
    BtnUndo->show();
    // A new move starts a new branch, so the steps undone before it can no longer be repeated.
    if (RedoStack.Count() > 0) {
      RedoStack.Clear();
      BtnRedo->hide();
    }
  }
}

// Registers a factory under the form's class name. The factory hands ownership of a new form to
// its caller and gives the document to the form as its owner.
void RegisterInitialPlacementEditor() {
  RegisterFeatureEditorClass("TOInitialPlacementFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOInitialPlacementFeatureBaseForm>(document);
                             });
}

namespace {
// The constant exists for its initialiser, which registers the editor when the program or library
// is loaded. The order of such initialisers across source files is not fixed, so
// RegisterFeatureEditorClass must not depend on another file's static objects being ready.
const bool kInitialPlacementEditorRegistered = (RegisterInitialPlacementEditor(), true);
}  // namespace
