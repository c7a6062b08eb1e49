// The transform form as one of the hearing-shell skin's placement forms:
// the small panel of its part (electronics, extra electronics, tele coil,
// transducer) that shows instead of the full form for the normal user, the
// per-user values of the panels' boxes, and the transducer's placements at
// the end of its sound tube.

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTransformShellPlacementUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureTree.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/HearingShellTransducerUnit.h"
#include "features/OFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/OShellFeatureUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// TipFittingExit compares the program's Edition with this value. In another edition it answers
// false, so PrepareTransducerExit marks the exit as unavailable and the tube read-out counts a
// depth of 0.
constexpr int32_t kShellEdition = 1;
// SavedColour takes one of these two, depending on FRightMouseBtnDown. ApplyAndCollide paints the
// part with it unless the part collides, so a change of mode has to set SavedColour before the
// part is rebuilt.
constexpr TColor kViewModeColour = 0xD6A96B;
constexpr TColor kPlacementColour = 0x008000;
// TrackBar1Change turns the bar's position into a percentage of the channel, so one of the 25
// steps moves the transducer by 4 percent.
constexpr int32_t kCenterLinePositions = 25;
// Together with kLargestTilt this gives the size of a step: 50 degrees over 5 positions is 10
// degrees a position.
constexpr int32_t kMaxTiltPositions = 5;
// Degrees of the channel form's largest tilts at the bar's end.
constexpr double kLargestTilt = 50;
// Stands in the two thickness edits until SetupShellRole finds the skin's shell feature and shows
// its global thickness instead.
constexpr double kDefaultShellThickness = 0.60;

// These names are the keys to what users have already stored, read in ReadShellRegistry and
// written by the boxes' click handlers. With a changed name the old value is no longer found and
// the box falls back to its default.
const char* const kRegistry2DViews = "Enable2DViews";
const char* const kRegistryGrid = "ShowGrid";
// Spelled as the stored value is.
const char* const kRegistryLockPlaneCut = "LockToInintialPlaneCut";
const char* const kRegistryCenterElectronics = "CenterElectronicsInPlane";

// The panel starts hidden, because all five are built for every form and ShowShellPanel later
// shows at most one of them. The parent owns it.
QWidget* NewShellPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->hide();
  return panel;
}

// Hands the grid back through rows so that the caller can fill it. The grid is made with the group
// as its parent, so the group owns it and nobody else deletes it.
QGroupBox* NewShellGroup(QWidget* parent, const char* name, const char* caption, QGridLayout*& rows) {
  auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
  group->setObjectName(QString::fromLatin1(name));
  rows = new QGridLayout(group);
  return group;
}

// Sets a box without running its click handler.
void SetBox(QCheckBox* box, bool value) {
  // The blocker holds back the box's signals for this scope and then puts back the blocking state
  // it found, so nested use is fine.
  const QSignalBlocker block(box);
  box->setChecked(value);
}

// The fillet's three picked points where they met the shell; fewer when the
// fillet has no old-style points or one of them missed.
std::vector<TVector3f> FilletHitPoints(const TOFilletFeature& fillet) {
  // Callers take three points as a plane and anything less as no plane from points, so they must
  // test the size before indexing.
  std::vector<TVector3f> points;
  const TvoSelectionComponentA* selection = fillet.LegacyControlPoints.get();
  if (!selection) return points;
  // A missed pick is skipped and does not end the search. With four picks of which the second
  // missed, the result holds the first, third and fourth.
  for (int32_t i = 0; i < selection->Count && points.size() < 3; ++i) {
    TssaSelectionPtr* op = selection->GetSelection(i);
    const auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (d && d->Found) points.push_back(d->HitPoint);
  }
  return points;
}

// What a placement part looks like in the view: a model node's model, a
// form's or a feature's output.
TSysModel* PartModel(TAssemblyForm* document, TFeatureTreeItem* item) {
  // The order matters where an item could answer in more than one way: the document's model for
  // the item comes first, then the form's output, then the feature's. The result is borrowed and
  // is null when none of them has a model.
  if (!item) return nullptr;
  if (TSysModel* model = document->GetItemModel(item)) return model;
  if (auto* form = dynamic_cast<TOFeatureForm*>(item->GetData())) return form->GetOutputModel();
  if (auto* feature = dynamic_cast<TOFeature*>(item->GetData()))
    return dynamic_cast<TSysModel*>(feature->GetOutputModel());
  return nullptr;
}

// The hourglass while the channel form works, back on every way out.
struct TWaitCursorGuard {
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. That is why the
  // guard cannot be copied: a copy would restore a second time and take away somebody else's
  // cursor.
  TWaitCursorGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursorGuard() { QApplication::restoreOverrideCursor(); }
  TWaitCursorGuard(const TWaitCursorGuard&) = delete;
  TWaitCursorGuard& operator=(const TWaitCursorGuard&) = delete;
};

}  // namespace

// ---- Roles and panels

TOTransformFeatureForm::TShellRole TOTransformFeatureForm::ShellRole() const {
  // The role is not stored but found anew on each call, by comparing this form's tree item with
  // the items the skin knows by name. A form without the skin, without an item or under another
  // name has no role, and most methods here then do nothing.
  const IHearingShellPlacement* skin = HearingShellSkin();
  TFeatureTreeItem* own = GetTreeItem();
  // A missing own item must be caught here. NamedItem can give null for a name, and null would
  // then compare equal to null and yield a role.
  if (!skin || !own) return TShellRole::srNone;
  if (skin->NamedItem("Transform Electronics") == own) return TShellRole::srElectronics;
  if (skin->NamedItem("Transform Extra Electronics") == own) return TShellRole::srExtraElectronics;
  if (skin->NamedItem("Transform Tele Coil") == own) return TShellRole::srTeleCoil;
  if (skin->NamedItem("Transform Transducer") == own) return TShellRole::srTransducer;
  return TShellRole::srNone;
}

// Builds the controls of all five panels whatever this form's role is, and leaves the choice to
// SetupShellRole. The form's layout must already exist and be a QVBoxLayout, as the cast does not
// check it.
void TOTransformFeatureForm::BuildShellPanels() {
  auto* frame = static_cast<QVBoxLayout*>(layout());
  const auto undo = [this](QWidget* panel, const char* name) {
    QPushButton* button = NewButton(panel, name, "Undo!", "!Ostrava_Transform_Undo");
    connect(button, &QPushButton::clicked, this, [this] { BtnUdoRWClick(); });
    return button;
  };
  const auto moveClear = [this](QWidget* panel, const char* name) {
    QPushButton* button = NewButton(panel, name, "Move clear", "!Ostrava_Transform_MoveClear");
    connect(button, &QPushButton::clicked, this, [this] { BtnMoveClearClick(); });
    return button;
  };
  // A panel starts with its "Move clear" and ends with its "Undo!".
  const auto open = [&](QWidget*& panel, const char* name, QPushButton*& clear, const char* clearName) {
    // Both panel and clear are members passed by reference and are set here. The returned layout
    // is where the caller puts the panel's middle part before calling close.
    panel = NewShellPanel(this, name);
    auto* rows = new QVBoxLayout(panel);
    clear = moveClear(panel, clearName);
    rows->addWidget(clear);
    return rows;
  };
  // Call this last for a panel: the "Undo!" button goes below whatever the layout holds by then,
  // and the panel joins the form's frame here.
  const auto close = [&](QWidget* panel, QVBoxLayout* rows, QPushButton*& button, const char* undoName) {
    button = undo(panel, undoName);
    rows->addWidget(button);
    frame->addWidget(panel);
  };
  // Each panel gets a "2D Views" box of its own, and the click handler is told which one was
  // clicked. SetupShellRole sets the four boxes alike from ChBox2DViewsEnabled, so they show one
  // shared choice.
  const auto views = [this](QWidget* panel, const char* name) {
    QCheckBox* box = NewCheckBox(panel, name, "2D Views", false, "!Ostrava_Transform_2DViews");
    connect(box, &QCheckBox::clicked, this, [this, box] { ShellPanel2DViewsClick(box); });
    return box;
  };

  // Electronics.
  PanelEKSkin = NewShellPanel(this, "PanelEKSkin");
  auto* electronics = new QVBoxLayout(PanelEKSkin);
  BtnEKSkinAuto = NewButton(PanelEKSkin, "BtnEKSkinAuto", "&Auto", "!Ostrava_Transform_Auto");
  BtnEKSkinDropDown = NewButton(PanelEKSkin, "BtnEKSkinDropDown", "&Drop down", "!Ostrava_Transform_DropDown");
  BtnMoveFreeUZ = NewButton(PanelEKSkin, "BtnMoveFreeUZ", "&Move clear", "!Ostrava_Transform_MoveClear");
  BtnByPlane = NewButton(PanelEKSkin, "BtnByPlane", "By Plane", "!Ostrava_Transform_ByPlane");
  // This button runs the form's own BtnMoveClearClick, while BtnMoveFreeUZ, which has nearly the
  // same caption, presses the channel form's button.
  BtnMoveClearEKSkin = moveClear(PanelEKSkin, "BtnMoveClearTC");
  for (QPushButton* button : {BtnEKSkinAuto, BtnEKSkinDropDown, BtnMoveFreeUZ, BtnByPlane, BtnMoveClearEKSkin})
    electronics->addWidget(button);
  // The string is the object name of a button on the channel form. It has to match that form
  // exactly, because ForwardToChannelForm skips a name it cannot find without a message.
  connect(BtnEKSkinAuto, &QPushButton::clicked, this, [this] { ForwardToChannelForm("btnAutoPlace"); });
  connect(BtnEKSkinDropDown, &QPushButton::clicked, this, [this] { ForwardToChannelForm("btnDrop"); });
  connect(BtnMoveFreeUZ, &QPushButton::clicked, this, [this] { ForwardToChannelForm("btnMoveClear"); });
  connect(BtnByPlane, &QPushButton::clicked, this, [this] { BtnByPlaneClick(); });
  QGridLayout* advancedRows = nullptr;
  QGroupBox* advanced = NewShellGroup(PanelEKSkin, "GroupEKSkinAdvanced", "Advanced", advancedRows);
  TrackBarMaxTilt = NewTrackBar(advanced, "TrackBarMaxTilt", 0, kMaxTiltPositions, 1, 0);
  AddRow(advancedRows, "LabelMaxTilt", "Max Tilt:", TrackBarMaxTilt);
  connect(TrackBarMaxTilt, &QSlider::valueChanged, this, [this] { TrackBarMaxTiltChange(); });
  EditShellThickness = NewRangeEdit<TPBNumEdit>(advanced, "EditShellThickness", 0, 10, kDefaultShellThickness, 2, 0.01);
  // Hidden but still wired: SetupShellRole fills it with the shell's thickness, and its handlers
  // are the same as those of the extra electronics' edit.
  EditShellThickness->hide();
  EditShellThickness->OnChangeValue = [this](TObject*) { ShellThicknessChange(EditShellThickness); };
  connect(EditShellThickness, &QLineEdit::returnPressed, this, [this] { ShellThicknessEnter(); });
  ChBox2DViewsEKSkin = views(advanced, "ChBox2DViewsEKSkin");
  // rowCount() gives the row after those in use, so the boxes land below one another in the order
  // they are added here. Moving these lines changes the order on screen.
  advancedRows->addWidget(ChBox2DViewsEKSkin, advancedRows->rowCount(), 0, 1, 2);
  ChBoxGrid = NewCheckBox(advanced, "ChBoxGrid", "Grid", false, "!Ostrava_Transform_Grid");
  ChBoxGrid->hide();
  advancedRows->addWidget(ChBoxGrid, advancedRows->rowCount(), 0, 1, 2);
  connect(ChBoxGrid, &QCheckBox::clicked, this, [this] { ChBoxShellGridClick(); });
  ChBoxLockInitialPlaneCut = NewCheckBox(advanced, "ChBoxLockInitialPlaneCut", "Lock to initial planecut", false,
                                         "!Ostrava_Transform_LockPlaneCut");
  advancedRows->addWidget(ChBoxLockInitialPlaneCut, advancedRows->rowCount(), 0, 1, 2);
  connect(ChBoxLockInitialPlaneCut, &QCheckBox::clicked, this, [this] { ChBoxLockInitialPlaneCutClick(); });
  electronics->addWidget(advanced);
  close(PanelEKSkin, electronics, BtnUndoEKSkin, "BtnUndoEKSkin");

  // Place by plane: the box is kept, so that its stored value has a home.
  PanelEKSkinPlaceByPlane = NewShellPanel(this, "PanelEKSkinPlaceByPlane");
  auto* byPlane = new QVBoxLayout(PanelEKSkinPlaceByPlane);
  QGridLayout* byPlaneRows = nullptr;
  QGroupBox* byPlaneGroup = NewShellGroup(PanelEKSkinPlaceByPlane, "GroupPlaceByPlane", "Place by plane", byPlaneRows);
  byPlaneRows->addWidget(NewLabel(byPlaneGroup, "LabelPlaceByPlane", "Place three control points."), 0, 0, 1, 2);
  BtnPlaceByPlaneClear = NewButton(byPlaneGroup, "BtnPlaceByPlaneClear", "Clear", "!Ostrava_Transform_Clear");
  BtnPlaceByPlaneCancel = NewButton(byPlaneGroup, "BtnPlaceByPlaneCancel", "Cancel", "!Ostrava_Transform_Cancel");
  byPlaneRows->addWidget(BtnPlaceByPlaneClear, 1, 0);
  byPlaneRows->addWidget(BtnPlaceByPlaneCancel, 1, 1);
  byPlane->addWidget(byPlaneGroup);
  connect(BtnPlaceByPlaneClear, &QPushButton::clicked, this, [this] { BtnPlaceByPlaneClearClick(); });
  connect(BtnPlaceByPlaneCancel, &QPushButton::clicked, this, [this] { BtnPlaceByPlaneCancelClick(); });
  ChBoxCenterElectronics = NewCheckBox(PanelEKSkinPlaceByPlane, "ChBoxCenterElectronics", "Center electronics in plane",
                                       true, "!Ostrava_Transform_CenterElectronics");
  connect(ChBoxCenterElectronics, &QCheckBox::clicked, this, [this] { ChBoxCenterElectronicsClick(); });
  byPlane->addWidget(ChBoxCenterElectronics);
  // Added to the frame by hand, because this panel has neither of the two buttons that open and
  // close supply.
  frame->addWidget(PanelEKSkinPlaceByPlane);

  // Extra electronics.
  QVBoxLayout* extra = open(PanelEKSkinExtraElectronics, "PanelEKSkinExtraElectronics", BtnMoveClearExtraElectronics,
                            "BtnMoveClearExtraElectronics");
  QGridLayout* extraRows = nullptr;
  QGroupBox* extraAdvanced =
      NewShellGroup(PanelEKSkinExtraElectronics, "GroupExtraElectronicsAdvanced", "Advanced", extraRows);
  EditShellThicknessExtraElectronics = NewRangeEdit<TPBNumEdit>(extraAdvanced, "EditShellThicknessExtraElectronics", 0,
                                                                10, kDefaultShellThickness, 2, 0.01);
  // Both thickness edits share one handler, which reads the edit passed to it, so each must pass
  // itself.
  EditShellThicknessExtraElectronics->OnChangeValue = [this](TObject*) {
    ShellThicknessChange(EditShellThicknessExtraElectronics);
  };
  connect(EditShellThicknessExtraElectronics, &QLineEdit::returnPressed, this, [this] { ShellThicknessEnter(); });
  AddRow(extraRows, "LabelShellThicknessExtraElectronics", "Shell thickness", EditShellThicknessExtraElectronics,
         NewLabel(extraAdvanced, "LabelShellThicknessUnit", "mm"));
  ChBox2DViewsExtraElectronics = views(extraAdvanced, "ChBox2DViewsExtraElectronics");
  extraRows->addWidget(ChBox2DViewsExtraElectronics, extraRows->rowCount(), 0, 1, 3);
  extra->addWidget(extraAdvanced);
  close(PanelEKSkinExtraElectronics, extra, BtnUndoExtraElectronics, "BtnUndoExtraElectronics");

  // Tele coil.
  QVBoxLayout* teleCoil =
      open(PanelOstravaTeleCoil, "PanelOstravaTeleCoil", BtnMoveClearTeleCoil, "BtnMoveClearTeleCoil");
  QGridLayout* teleRows = nullptr;
  QGroupBox* teleAdvanced = NewShellGroup(PanelOstravaTeleCoil, "GroupTeleCoilAdvanced", "Advanced", teleRows);
  ChBox2DViewsTeleCoil = views(teleAdvanced, "ChBox2DViewsTeleCoil");
  teleRows->addWidget(ChBox2DViewsTeleCoil, 0, 0);
  teleCoil->addWidget(teleAdvanced);
  close(PanelOstravaTeleCoil, teleCoil, BtnUndoTeleCoil, "BtnUndoTeleCoil");

  // Transducer.
  QVBoxLayout* transducer =
      open(PanelEKSkinTelphone, "PanelEKSkinTelphone", BtnMoveClearTelphone, "BtnMoveClearTelphone");
  QGridLayout* settingsRows = nullptr;
  QGroupBox* settings = NewShellGroup(PanelEKSkinTelphone, "GroupTelphoneSettings", "Settings", settingsRows);
  EditTubeLength = NewRangeEdit<TPBNumEdit>(settings, "EditTubeLength", -1e6, 1e6, 1.0, 2, 0.1);
  // Starts disabled, because a typed tube length has a meaning only while the transducer is locked
  // to the fillet's plane. LockTransducerToFillet switches it on and off.
  EditTubeLength->setEnabled(false);
  EditTubeLength->OnChangeValue = [this](TObject*) { LockTransducerToFillet(); };
  AddRow(settingsRows, "LabelTubeLength", "Tube length:", EditTubeLength,
         NewLabel(settings, "LabelTubeLengthUnit", "mm"));
  transducer->addWidget(settings);
  QGridLayout* telRows = nullptr;
  GroupTelphoneAdvanced = NewShellGroup(PanelEKSkinTelphone, "GroupTelphoneAdvanced", "Advanced", telRows);
  TrackBar1 = NewTrackBar(GroupTelphoneAdvanced, "TrackBar1", 0, kCenterLinePositions, 1, 0);
  LabelAlongCenterLine = AddRow(telRows, "LabelAlongCenterLine", "Along center line:", TrackBar1);
  EditTransducerTubeLength =
      NewRangeEdit<TPBNumEdit>(GroupTelphoneAdvanced, "EditTransducerTubeLength", 0, 1e6, 2.0, 2, 0.1);
  LabelOptimalTubeLengthUnit = NewLabel(GroupTelphoneAdvanced, "LabelOptimalTubeLengthUnit", "mm");
  LabelOptimalTubeLength = AddRow(telRows, "LabelOptimalTubeLength", "Optimal tube length", EditTransducerTubeLength,
                                  LabelOptimalTubeLengthUnit);
  EditTransducerTubeLength->OnChangeValue = [this](TObject*) { EditTransducerTubeLengthChange(); };
  ChBoxLockToFillet = NewCheckBox(GroupTelphoneAdvanced, "ChBoxLockToFillet", "Lock to fillet", false,
                                  "!Ostrava_Transform_LockToFillet");
  ChBoxLockToFillet->hide();
  telRows->addWidget(ChBoxLockToFillet, telRows->rowCount(), 0, 1, 3);
  ChBox2DViewsTelphone = views(GroupTelphoneAdvanced, "ChBox2DViewsTelphone");
  telRows->addWidget(ChBox2DViewsTelphone, telRows->rowCount(), 0, 1, 3);
  BtnEKSkinTelphoneAutoPlace =
      NewButton(GroupTelphoneAdvanced, "BtnEKSkinTelphoneAutoPlace", "Auto place", "!Ostrava_Transform_AutoPlace");
  telRows->addWidget(BtnEKSkinTelphoneAutoPlace, telRows->rowCount(), 0, 1, 3);
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  connect(BtnEKSkinTelphoneAutoPlace, &QPushButton::clicked, this, [this] { BtnEKSkinTelphoneAutoPlaceClick(); });
  transducer->addWidget(GroupTelphoneAdvanced);
  close(PanelEKSkinTelphone, transducer, BtnUndoTelphone, "BtnUndoTelphone");

  // These three controls belong to the full form and are only hooked up here, so they must have
  // been created before this method runs.
  EditPhoneDist->OnChangeValue = [this](TObject*) { EditPhoneDistChange(); };
  connect(InitialPlace, &QPushButton::clicked, this, [this] { InitialPlaceClick(); });
  connect(AutoPlace, &QPushButton::clicked, this, [this] { AutoPlaceClick(); });
}

// Shows the given panel and hides the other four; null brings back the full form. The
// place-by-plane panel is switched in and out through here too.
void TOTransformFeatureForm::ShowShellPanel(QWidget* panel) {
  for (QWidget* p :
       {PanelEKSkin, PanelEKSkinPlaceByPlane, PanelEKSkinExtraElectronics, PanelOstravaTeleCoil, PanelEKSkinTelphone})
    p->setVisible(p == panel);
  // Taken before FShellPanel is overwritten. A form that had no panel and gets none keeps its size
  // and its visible controls untouched.
  const bool hadPanel = FShellPanel != nullptr;
  FShellPanel = panel;
  if (!panel && !hadPanel) return;
  // Like the alignment panels, a panel is the whole client.
  const bool full = !panel && !FAlignmentPanel;
  // The tabs and the OK, Cancel and Apply buttons return only when neither a shell panel nor an
  // alignment panel has the client area.
  TC1->setVisible(full);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) button->setVisible(full);
  // The layout must take in the changed visibility first, or adjustSize would still work with the
  // size of the former contents.
  if (layout()) layout()->activate();
  adjustSize();
}

namespace {

// The "Advanced" groups take the height their shown rows were laid out
// for, but never less than their rows need in this style's fonts.
void FitGroupHeight(QGroupBox* Group, int Height) {
  if (!Group) return;
  // Lifts the limits an earlier call may have left, since the height differs between the modes.
  // With 57 asked for and a size hint of 70, the group becomes 70 high.
  Group->setMinimumHeight(0);
  Group->setMaximumHeight(QWIDGETSIZE_MAX);
  Group->setFixedHeight(std::max(Height, Group->sizeHint().height()));
}

}  // namespace

// Brings the form into the state its role and the skin's mode ask for: stored boxes, colours,
// thickness, the controls to show and the models of the 2-D views. It may run again after a change
// of mode, so what one mode hides is shown again explicitly by the other.
void TOTransformFeatureForm::SetupShellRole(TShellRole role) {
  IHearingShellPlacement* skin = HearingShellSkin();
  if (!skin || role == TShellRole::srNone) {
    ShowShellPanel(nullptr);
    return;
  }
  // Has to come first, since the panels' "2D Views" boxes are copied below from
  // ChBox2DViewsEnabled, which this call sets.
  ReadShellRegistry();
  if (FInputModel && FInputModel->Vertices.Count > 0) {
    // Only the upper corner of the bounds is kept, in FHandleMax; the minima are dropped. A model
    // without vertices has no bounds, so the former corner then stays.
    float minX = 0, minY = 0, minZ = 0;
    FInputModel->GetBounds(minX, FHandleMax.X, minY, FHandleMax.Y, minZ, FHandleMax.Z);
  }
  for (QCheckBox* box : {ChBox2DViewsEKSkin, ChBox2DViewsExtraElectronics, ChBox2DViewsTeleCoil, ChBox2DViewsTelphone})
    SetBox(box, ChBox2DViewsEnabled->isChecked());
  SetBox(ChBoxGrid, ChBoxLockXZPlane->isChecked());
  SavedColour = FRightMouseBtnDown ? kViewModeColour : kPlacementColour;
  if (FOutputModel) FOutputModel->Color = SavedColour;
  // Must stay ahead of the AddFeatureLink calls below, which link the models for the present role
  // and mode.
  UnlinkReferences();
  const bool simplified = skin->GetSimplifiedMode();
  // User level 0 gets the small panel. At other levels everything below is still set up, but the
  // last line passes null and the full form shows.
  const bool normalUser = GlobalMordanaProperty().UserLevel == 0;
  if (TOShellFeature* shell = SkinShellFeature()) {
    EditShellThickness->SetValue(shell->GetGlobalThickness());
    EditShellThicknessExtraElectronics->SetValue(shell->GetGlobalThickness());
  }
  QWidget* panel = nullptr;
  TTextKey caption{"Mordana_OTransformationFF_strElectronicsPlacement", "Electronics Placement"};
  switch (role) {
    case TShellRole::srElectronics:
      BtnEKSkinAuto->hide();
      BtnEKSkinDropDown->hide();
      ChBoxGrid->setVisible(!simplified);
      panel = PanelEKSkin;
      break;
    case TShellRole::srExtraElectronics: {
      // One simple model has no wall of its own to set.
      for (const char* name : {"LabelShellThicknessExtraElectronics", "EditShellThicknessExtraElectronics"})
        if (auto* widget = PanelEKSkinExtraElectronics->findChild<QWidget*>(QString::fromLatin1(name)))
          widget->setVisible(!simplified);
      if (auto* unit = PanelEKSkinExtraElectronics->findChild<QLabel*>(QStringLiteral("LabelShellThicknessUnit")))
        unit->hide();
      if (auto* group =
              PanelEKSkinExtraElectronics->findChild<QGroupBox*>(QStringLiteral("GroupExtraElectronicsAdvanced")))
        FitGroupHeight(group, simplified ? 57 : 83);
      panel = PanelEKSkinExtraElectronics;
      caption = {"Mordana_OTransformationFF_strExtraElectronicsPlacement", "Extra Electronics Placement"};
      break;
    }
    case TShellRole::srTeleCoil:
      panel = PanelOstravaTeleCoil;
      caption = {"Mordana_OTransformationFF_strTeleCoilPlacement", "Tele Coil Placement"};
      break;
    case TShellRole::srTransducer:
      // Simplified mode places the transducer from its exit, which is worked out here.
      // InitialPlaceClick and AutoPlaceClick return at once while ExitAvailable is false.
      if (simplified) PrepareTransducerExit();
      PrepareFilletCheck();
      // The two modes show opposite sets of controls: the bar along the centre line in full mode,
      // the optimal tube length and "Auto place" in simplified mode.
      LabelAlongCenterLine->setVisible(!simplified);
      TrackBar1->setVisible(!simplified);
      TrackBar1->setEnabled(!simplified);
      BtnEKSkinTelphoneAutoPlace->setVisible(simplified);
      LabelOptimalTubeLength->setVisible(simplified);
      EditTransducerTubeLength->setVisible(simplified);
      EditTransducerTubeLength->setEnabled(simplified);
      LabelOptimalTubeLengthUnit->setVisible(simplified);
      FitGroupHeight(GroupTelphoneAdvanced, simplified ? 79 : 102);
      panel = PanelEKSkinTelphone;
      caption = {"Mordana_OTransformationFF_strTransducerPlacement", "Transducer Placement"};
      break;
    case TShellRole::srNone:
      break;
  }
  // The 2-D views show the shell's parts the placement is judged against.
  TC1->setCurrentWidget(Panel2DViews);
  // The linked models depend on the mode, and the electronics' form leaves out "Model 39". A name
  // the skin does not know is passed over in the loop below.
  std::vector<const char*> views;
  if (simplified) {
    views = {"Model 14"};
  } else {
    views = {"Model 58", "Model 35"};
  }
  if (role != TShellRole::srElectronics) views.push_back("Model 39");
  for (const char* name : views)
    if (TFeatureTreeItem* item = skin->NamedItem(name)) AddFeatureLink(item);
  setWindowTitle(QString::fromStdString(FormText(FAssemblyForm, caption)));
  ShowShellPanel(normalUser ? panel : nullptr);
}

// Called after FRightMouseBtnDown has changed. It recolours the part and then presses the skin's
// matching button, so that the skin's buttons agree with the form's mode.
void TOTransformFeatureForm::ShellModeToggled() {
  IHearingShellPlacement* skin = HearingShellSkin();
  if (!skin || ShellRole() == TShellRole::srNone) return;
  // The part's colour tells the mode: moving the view or the part.
  SavedColour = FRightMouseBtnDown ? kViewModeColour : kPlacementColour;
  Rebuild();
  if (FRightMouseBtnDown) {
    skin->PressViewButton();
  } else {
    using TPart = IHearingShellPlacement::TPlacementPart;
    switch (ShellRole()) {
      case TShellRole::srTransducer:
        skin->PressPlacementButton(TPart::ppTransducer);
        break;
      case TShellRole::srElectronics:
        skin->PressPlacementButton(TPart::ppElectronics);
        break;
      case TShellRole::srExtraElectronics:
        skin->PressPlacementButton(TPart::ppExtraElectronics);
        break;
      default:
        // Only the tele coil is left here: the other three parts have their own cases, and srNone
        // has returned at the top.
        skin->PressPlacementButton(TPart::ppTeleCoil);
        break;
    }
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- The boxes' stored values

void TOTransformFeatureForm::ReadShellRegistry() {
  TRegistry registry;
  if (!registry.OpenKeyReadOnly(kShellRegistryKey)) return;
  const auto read = [&](const char* name, QCheckBox* box) {
    if (!registry.ValueExists(name)) return;
    // The catch is inside the helper, so one unreadable value does not stop the reading of those
    // after it. SetBox keeps the loading from running handlers that would write the value straight
    // back.
    try {
      SetBox(box, registry.ReadBool(name));
    } catch (const ERegistryException&) {
      // A value that is no number leaves the box as it is.
    }
  };
  read(kRegistry2DViews, ChBox2DViewsEnabled);
  read(kRegistryGrid, ChBoxGrid);
  read(kRegistryLockPlaneCut, ChBoxLockInitialPlaneCut);
  read(kRegistryCenterElectronics, ChBoxCenterElectronics);
}

// A registry failure is reported to the user and ends here, so the click handler that called goes
// on and the choice still holds in the open form.
void TOTransformFeatureForm::WriteShellRegistry(const char* name, bool value) {
  try {
    TRegistry registry;
    if (registry.OpenKey(kShellRegistryKey, true)) registry.WriteBool(name, value);
  } catch (const ERegistryException& e) {
    ShowMessageWide(e.what());
  }
}

void TOTransformFeatureForm::ShellPanel2DViewsClick(QCheckBox* box) {
  // The panel's box only stands in for the full form's. setChecked does not emit clicked, so the
  // full form's handler is called by hand on the next line.
  ChBox2DViewsEnabled->setChecked(box->isChecked());
  ChBox2DViewsEnabledClick();
  WriteShellRegistry(kRegistry2DViews, box->isChecked());
}

void TOTransformFeatureForm::ChBoxShellGridClick() {
  WriteShellRegistry(kRegistryGrid, ChBoxGrid->isChecked());
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::ChBoxLockInitialPlaneCutClick() {
  // Stored before the tests below, so the choice is kept even when the form is hidden or the skin
  // has no usable plane cut.
  WriteShellRegistry(kRegistryLockPlaneCut, ChBoxLockInitialPlaneCut->isChecked());
  IHearingShellPlacement* skin = HearingShellSkin();
  if (!skin || !isVisible() || ShellRole() != TShellRole::srElectronics) return;
  if (!ChBoxLockInitialPlaneCut->isChecked()) {
    // Without the lock to the initial cut, the general plane lock falls back to the mode's
    // default: on in simplified mode, off otherwise.
    ChBoxLockXZPlane->setChecked(skin->GetSimplifiedMode());
    return;
  }
  TFeatureTreeItem* item = skin->NamedItem("Plane Cut and Offset");
  const auto* cut = item ? dynamic_cast<const TOPlaneCutAndOffsetFeature*>(item->GetData()) : nullptr;
  // A normal whose length is under a millionth has no direction, since 1e-12 is compared with the
  // squared length. Normalising it below would give a meaningless lock plane.
  if (!cut || VectorSqrLength3f(cut->PlaneNormal) < 1e-12f) return;
  // Half a millimetre inside the impression's first cut.
  FOperation.LockPoint = VectorSub3f(cut->PlanePoint, VectorScale3f(cut->PlaneNormal, 0.5f));
  FOperation.LockNormal = VectorNormalize3f(cut->PlaneNormal);
  // Works from LockPoint and LockNormal, so both must be set before it. The new pose then goes to
  // the edits before Rebuild.
  FOperation.ConstrainToLockPlane();
  TimerEndTransformTimer();
  ChBoxLockXZPlane->setChecked(true);
  ShowPoseInEdits();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Puts the transducer on a plane at the typed tube length from the fillet, and runs on each change
// of EditTubeLength. Nothing happens for other roles or while the form is hidden.
void TOTransformFeatureForm::LockTransducerToFillet() {
  IHearingShellPlacement* skin = HearingShellSkin();
  if (!skin || !isVisible() || ShellRole() != TShellRole::srTransducer) return;
  // With the plane lock off, a tube length cannot steer the pose, so the edit is disabled and the
  // pose left alone.
  if (!ChBoxLockXZPlane->isChecked()) {
    EditTubeLength->setEnabled(false);
    return;
  }
  TFeatureTreeItem* item = skin->NamedItem("fillet Tip");
  const auto* fillet = item ? dynamic_cast<const TOFilletFeature*>(item->GetData()) : nullptr;
  if (!fillet) return;
  std::vector<TVector3f> points = FilletHitPoints(*fillet);
  TVector3f lockPoint, lockNormal;
  const float length = static_cast<float>(EditTubeLength->GetValue());
  if (points.size() == 3) {
    FilletLockPlane(points, length, lockPoint, lockNormal);
  } else if (VectorSqrLength3f(fillet->PlaneNormal) > 1e-12f) {
    // The plane the fillet keeps stands for its three points.
    lockNormal = VectorNormalize3f(fillet->PlaneNormal);
    // The plane lies the tube length behind the fillet's, against its normal. With a fillet point
    // at y = 10, the normal (0, 1, 0) and a length of 3, it runs through y = 7.
    lockPoint = VectorSub3f(fillet->PlanePoint, VectorScale3f(lockNormal, length));
  } else {
    // Without three points there is no plane: the pose stays.
    return;
  }
  FOperation.LockPoint = lockPoint;
  FOperation.LockNormal = lockNormal;
  FOperation.ConstrainToLockPlane(skin->GetSimplifiedMode());
  TimerEndTransformTimer();
  ChBoxLockXZPlane->setChecked(true);
  // Goes through SetBox, so that clearing the grid here does not overwrite the user's stored grid
  // choice.
  SetBox(ChBoxGrid, false);
  EditTubeLength->setEnabled(true);
  ShowPoseInEdits();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::ChBoxCenterElectronicsClick() {
  WriteShellRegistry(kRegistryCenterElectronics, ChBoxCenterElectronics->isChecked());
}

// ---- The transducer

bool TOTransformFeatureForm::TipFittingExit(TTipFittingExitInput& exit) const {
  if (GlobalMordanaProperty().Edition != kShellEdition) return false;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  const auto* source = document ? dynamic_cast<const IHearingShellTransducerExit*>(document->GetSkin()) : nullptr;
  return source && source->GetTransducerExit(exit);
}

void TOTransformFeatureForm::PrepareTransducerExit() {
  // Without a usable exit the flag is cleared explicitly, so a result from an earlier call cannot
  // be taken for a present one.
  TTipFittingExitInput fitting;
  if (!TipFittingExit(fitting)) {
    FTransducerExit.ExitAvailable = false;
    return;
  }
  ::PrepareTransducerExit(fitting, FInputModel, FTransducerExit);
  // The exit's own upper corner replaces the one SetupShellRole took from the model's bounds.
  // Without an exit, those bounds stay in force.
  if (FTransducerExit.ExitAvailable) FHandleMax = FTransducerExit.Max;
}

void TOTransformFeatureForm::AutoPlaceTransducer() {
  // Works from the exit that PrepareTransducerExit stored, so that must have run and found one.
  // The tube length comes from the edit that simplified mode shows.
  FOperation.CurrentMatrix =
      AutoPlaceTransducerMatrix(FTransducerExit, static_cast<float>(EditTransducerTubeLength->GetValue()));
  // Type "Fixed" takes its pose from the edits.
  ShowPoseInEdits();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::EditPhoneDistChange() {
  // The two tube length edits mirror each other. The guard stops the second leg, so the value set
  // here is not sent back to EditPhoneDist while that edit is still handling its own change.
  FPhoneDistGuard = true;
  EditTransducerTubeLength->SetValue(EditPhoneDist->GetValue());
  FPhoneDistGuard = false;
}

void TOTransformFeatureForm::EditTransducerTubeLengthChange() {
  if (!FPhoneDistGuard) EditPhoneDist->SetValue(EditTransducerTubeLength->GetValue());
}

// Shows the distance from the fillet to the transducer's present pose, less what the fitting's
// depth accounts for in the helpers. It reads 0 when the skin has no "fillet Tip" or the fillet
// gives no usable plane.
void TOTransformFeatureForm::UpdateTubeLengthReadOut() {
  float length = 0;
  IHearingShellPlacement* skin = HearingShellSkin();
  TFeatureTreeItem* fillet = skin ? skin->NamedItem("fillet Tip") : nullptr;
  const auto* feature = fillet ? dynamic_cast<const TOFilletFeature*>(fillet->GetData()) : nullptr;
  if (feature) {
    TTipFittingExitInput fitting;
    // A skin without an exit counts as depth 0, so the read-out still works without a tip fitting.
    const float depth = TipFittingExit(fitting) ? fitting.Depth : 0;
    const std::vector<TVector3f> points = FilletHitPoints(*feature);
    if (points.size() == 3) {
      // Old-style points are preferred. A fillet that has them but with fewer than three hits does
      // not fall through to its plane, so the length stays 0.
      length = TubeLengthReadOut(points, feature->Extend, feature->SwapDirection, FOperation.CurrentMatrix, depth);
    } else if (!feature->LegacyControlPoints && VectorSqrLength3f(feature->PlaneNormal) > 1e-12f) {
      // The plane the fillet keeps is through its points' centre, its
      // normal already turned as SwapDirection asks.
      TVector3f k = feature->PlanePoint;
      // The fillet's extension moves its centre along the normal. A point at y = 4 with the normal
      // (0, 1, 0) and Extend 1.5 gives y = 5.5; a value of zero or less moves nothing.
      if (feature->Extend > 0)
        k = VectorAdd3f(k, VectorScale3f(VectorNormalize3f(feature->PlaneNormal), feature->Extend));
      length = TubeLengthFromFilletCentre(k, FOperation.CurrentMatrix, depth);
    }
  }
  EditTubeLength->SetValue(length);
  EditTubeLength->update();
}

// One trial of the current pose. The result tells whether the trial could be carried out, not
// whether the part collides: that is in CollidedFlag, and a collision still returns true.
bool TOTransformFeatureForm::ApplyAndCollide() {
  if (!FOutputModel || !FInputModel) return false;
  bool succeeded = true;
  try {
    // Starts from the untouched input on each call. Transforming the output in place would pile
    // one trial's pose on top of the last.
    FOutputModel->Assign(*FInputModel);
    FOutputModel->TransformBy(FOperation.CurrentMatrix, true);
    // Gathers the obstacles before the test, which runs against this union.
    FCollision.Union(FixedModels(), ChBoxSpecialDraw->isChecked(), InitialVentModel());
    // The search runs with the full test whatever the "Fast exit" box says:
    // it needs every crossing's length.
    CollidedFlag = FCollision.Test(*FOutputModel, static_cast<float>(EditSmallCollisions->GetValue()),
                                   CheckBoxSmallCollisions->isChecked(), /*fastExit=*/false);
    FOutputModel->Color = CollidedFlag ? TTransformCollision::kCollidedViewColour : SavedColour;
  } catch (const Exception&) {
    // After a failure the output is the untransformed input and counts as free of collisions, so
    // the search must go by the false result and not by the flag.
    succeeded = false;
    CollidedFlag = false;
    FOutputModel->Assign(*FInputModel);
  }
  FOutputModel->RenderInvalid = 1;
  return succeeded;
}

// Connects the search to this form: it asks for a pose through ApplyAndCollide and then weighs it
// by CollisionLength. Both callbacks capture this form and may be called only while it lives.
void TOTransformFeatureForm::StartTubeSearch() {
  FTubeSearch.ApplyAndCollide = [this](const TMatrix4x4f& m) {
    // Each trial overwrites the form's own pose. After a search CurrentMatrix is therefore the
    // last pose tried, and the caller has to place the best one again.
    FOperation.CurrentMatrix = m;
    return ApplyAndCollide();
  };
  FTubeSearch.CollisionLength = [this] {
    // Adds up the crossings left by the most recent test, so the order is pose first, length
    // second. Crossings of 1.2 and 0.8 give 2.0; a free pose gives 0.
    double length = 0;
    TpuFacetIntersectList& crossings = FCollision.Component.GetIntersections();
    for (int32_t i = 0; i < crossings.Count(); ++i) length += crossings.Get(i)->GetLength();
    return length;
  };
  FTubeSearch.ExitPoint = FTransducerExit.ExitPoint;
  FTubeSearch.ExitNormal = FTransducerExit.ExitNormal;
  FTubeSearch.SplineLength = EditPhoneDist->GetValue();
  FTubeSearch.MaxIterations = PBMaxIte->GetValue();
  FTubeSearch.EvaluationCount = 0;
  // Comes after ExitPoint and ExitNormal have been handed over, since the frame is that of this
  // exit.
  FTubeSearch.SetExitFrame();
}

// Puts the transducer once at a starting pose on the bent tube, without searching. The exit's
// slice is held from here through Rebuild and dropped afterwards, on failure as well.
void TOTransformFeatureForm::InitialPlaceClick() {
  if (!FTransducerExit.ExitAvailable) return;
  try {
    TTipFittingExitInput exit;
    TSysModel* fitting = TipFittingExit(exit) ? exit.Model : nullptr;
    FPhoneExitSlice = FindPhoneExitSlice(fitting, FTransducerExit.ExitPoint, FTransducerExit.ExitNormal);
    StartTubeSearch();
    const std::array<double, 2> a = InitialTubeAngles(FTransducerExit);
    // Starts from the two angles found for the exit, with half the spline length as the third
    // value and no shift in the last two. A length of 12 gives 6 there.
    FTubeSearch.PlaceOnBentTube({a[0], a[1], FTubeSearch.SplineLength / 2, 0, 0});
    ShowPoseInEdits();
  } catch (const Exception& e) {
    FPhoneExitSlice.reset();
    ShowMessageWide(e.what());
    return;
  }
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  FPhoneExitSlice.reset();
}

void TOTransformFeatureForm::AutoPlaceClick() {
  // Reset before the early return, so that a click without an exit does not leave the count of an
  // earlier search standing.
  FTubeSearch.EvaluationCount = 0;
  if (!FTransducerExit.ExitAvailable) return;
  // The search needs the full collision test; the box's choice comes back
  // on every way out, a failure included.
  struct TRestoreSpeed {
    TOTransformFeatureForm& Form;
    // Runs when the function is left, so the final Rebuild below still works with the full test
    // and with the exit's slice. The speed is read from the box at that moment.
    ~TRestoreSpeed() {
      Form.Collision().Component.CollisionSpeed = Form.ChBoxFastExit->isChecked();
      Form.FPhoneExitSlice.reset();
    }
  } restore{*this};
  FCollision.Component.CollisionSpeed = false;
  try {
    TTipFittingExitInput exit;
    TSysModel* fitting = TipFittingExit(exit) ? exit.Model : nullptr;
    FPhoneExitSlice = FindPhoneExitSlice(fitting, FTransducerExit.ExitPoint, FTransducerExit.ExitNormal);
    StartTubeSearch();
    const std::array<double, 2> a = InitialTubeAngles(FTransducerExit);
    TTubeParameters q{a[0], a[1], FTubeSearch.SplineLength / 2, 0, 0};
    const bool placeExit = ChBoxPlaceExit->isChecked();
    // The last two parameters take part only when "place exit" is ticked. Otherwise their steps
    // are 0, so the search has no move to make there and they stay at their starting value of 0.
    const TTubeParameters steps =
        placeExit ? TTubeParameters{0.03, 0.05, 0.1, 0.2, 0.2} : TTubeParameters{0.03, 0.05, 0.1, 0, 0};
    FTubeSearch.TubeCoordinateDescent(q, steps, 0.11);
    // The last trial of the search need not be its best, so the result in q is placed once more
    // before the edits show it.
    FTubeSearch.PlaceOnBentTube(q);
    ShowPoseInEdits();
    if (placeExit) {
      IHearingShellPlacement* skin = HearingShellSkin();
      // Needed only when the exit took part in the search. A skin without these items is passed
      // over, and the transducer is placed all the same.
      if (TFeatureTreeItem* plate = skin ? skin->NamedItem("Plane Cut Faceplate") : nullptr; plate && FAssemblyForm)
        FAssemblyForm->RebuildItem(plate);
      if (TFeatureTreeItem* model = skin ? skin->NamedItem("Model 15") : nullptr; model && FAssemblyForm)
        if (TSysModel* m = FAssemblyForm->GetItemModel(model)) {
          m->TransparencyLevel = 95;
          m->RenderInvalid = 1;
        }
    }
  } catch (const Exception& e) {
    ShowMessageWide(e.what());
    return;
  }
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Handles

bool TOTransformFeatureForm::ShellMouseDown(const TVector3f& origin, const TVector3f& direction) {
  FPickedShellPart = nullptr;
  IHearingShellPlacement* skin = HearingShellSkin();
  if (!skin || ShellRole() == TShellRole::srNone || !FAssemblyForm) return false;
  if (FShellPanel == PanelEKSkinPlaceByPlane) return PlaceByPlanePick(origin, direction);
  float best = 1000000;
  // The position in this list is the key to the part: kParts below has the same order, so index 2
  // is the electronics in both. Change the two together. The vent comes last, so leaving it out in
  // simplified mode shifts no other index.
  std::vector<TFeatureTreeItem*> parts;
  for (const char* name :
       {"Transform Extra Electronics", "Transform Tele Coil", "Transform Electronics", "Transform Transducer"})
    parts.push_back(skin->NamedItem(name));
  if (!skin->GetSimplifiedMode()) parts.push_back(skin->NamedItem("Initial Vent"));
  std::vector<TSysModel*> models;
  // Missing items keep their place as null models, so an index into models is also an index into
  // parts.
  for (TFeatureTreeItem* item : parts) models.push_back(PartModel(FAssemblyForm, item));
  const int32_t part = NearestModelAlongRay(models, origin, direction, best);
  const TShellHandles handles = CurrentShellHandles();
  // Tested before the part is used, so a handle that is hit wins and the click does not open
  // another part's form. best carries over from the search among the parts.
  if (const TShellHandle handle = PickShellHandle(handles, origin, direction, best); handle != shNone) {
    TVector3f view = direction;
    FAssemblyForm->GetViewDirection(view);
    // The drag keeps the pose, the ray and the way of turning from this moment; ShellMouseMove
    // works from that record until the button is released.
    FShellDrag =
        StartShellHandleDrag(handle, handles, FOperation.CurrentMatrix, origin, direction,
                             HandlesTurnTowardsY(FOperation.CurrentMatrix, view, ChBoxLockXZPlane->isChecked()));
    FAssemblyForm->Redraw();
    return true;
  }
  // Neither a handle nor a part was hit, so the click is left to the caller.
  if (part < 0) return false;
  FPickedShellPart = parts[part];
  if (FPickedShellPart != GetTreeItem()) {
    skin->SetGlobalChanged(true);
    // The skin opens the clicked part's form; this one is accepted, so
    // nothing of this form may be touched after the call.
    using TPart = IHearingShellPlacement::TPlacementPart;
    constexpr TPart kParts[] = {TPart::ppExtraElectronics, TPart::ppTeleCoil, TPart::ppElectronics, TPart::ppTransducer,
                                TPart::ppVent};
    skin->PressPlacementButton(kParts[part]);
  }
  return true;
}

// A drag of a place-by-plane point comes before a handle's drag. False means that nothing is being
// dragged here and the move is free for other uses.
bool TOTransformFeatureForm::ShellMouseMove(const TVector3f& origin, const TVector3f& direction) {
  if (FPlaceByPlaneDrag >= 0) return PlaceByPlaneMouseMove(origin, direction);
  if (FShellDrag.Handle == shNone) return false;
  if (IHearingShellPlacement* skin = HearingShellSkin()) {
    if (isVisible()) skin->SetGlobalChanged(true);
    if (skin->GetSimplifiedMode()) skin->SetPlacementChanged(true);
  }
  // Stopped and started again around each move, so its work waits until the mouse rests and does
  // not slow the drag.
  TimerEndTransform->stop();
  FOperation.CurrentMatrix = DragShellHandle(FShellDrag, FOperation.CurrentMatrix, origin, direction);
  ShowPoseInEdits();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  TimerEndTransform->start();
  NotifySkinElectronicsMoved();
  return true;
}

void TOTransformFeatureForm::ShellMouseUp() {
  if (FPlaceByPlaneDrag >= 0) {
    FPlaceByPlaneDrag = -1;
    if (FAssemblyForm) FAssemblyForm->Redraw();
  }
  if (FShellDrag.Handle == shNone) return;
  FShellDrag = TShellHandleDrag{};
  // Evaluated once at the end of a drag and not on each move, as it may cut the shell anew.
  EvaluateFilletCheck();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Draws the electronics' three handles with their arrows, or the picked points while place by
// plane is open. What is being dragged gets the kDragged colour.
void TOTransformFeatureForm::DrawShellHandles() {
  if (ShellRole() != TShellRole::srElectronics) return;
  constexpr TColor kDragged = 0x00FFFF;
  constexpr TColor kColours[3] = {0xFF0000, 0x800080, 0x808000};
  constexpr int32_t kSlices = 10;
  constexpr float kRadius = 0.5f;
  if (FShellPanel == PanelEKSkinPlaceByPlane) {
    for (int32_t i = 0; i < FPlaceByPlaneSelection->Count; ++i) {
      TssaSelectionPtr* op = FPlaceByPlaneSelection->GetSelection(i);
      const auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
      if (d && d->Found) DrawSphere3D(d->HitPoint, FPlaceByPlaneDrag == i ? kDragged : kColours[0], kSlices, kRadius);
    }
    return;
  }
  const TShellHandles handles = CurrentShellHandles();
  // The handle values serve as indexes into At and kColours, so the order of the enumeration and
  // of the colours must agree.
  for (int32_t i = 0; i < 3; ++i)
    DrawSphere3D(handles.At[i], FShellDrag.Handle == i ? kDragged : kColours[i], kSlices, kRadius);
  if (!FAssemblyForm) return;
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  // A drag of the y handle keeps the way the others turned before it.
  if (FShellDrag.Handle == shNone)
    FHandlesTurnAboutY = HandlesTurnTowardsY(FOperation.CurrentMatrix, view, ChBoxLockXZPlane->isChecked());
  else if (FShellDrag.Handle != shY)
    FHandlesTurnAboutY = FShellDrag.TurnAboutY;
  // With no drag the way of turning follows the pose and the view; while another handle than y is
  // dragged, it is the one recorded when the drag began. Without that, the arrows could flip in
  // the middle of a movement.
  const bool turnAboutY = FHandlesTurnAboutY;
  // The screen's downward direction at the y handle: from the ray through
  // the view's centre to the one ten pixels below it, both taken at the
  // handle's depth.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  // The spheres are drawn by now; only the arrows need a viewport and its mouse rays.
  if (!document) return;
  TPoint size{};
  document->GetViewportSize(size);
  TVector3f centreOrigin{}, centreDirection{}, lowOrigin{}, lowDirection{};
  document->GetMouseRay(size.X / 2, size.Y / 2, centreOrigin, centreDirection);
  document->GetMouseRay(size.X / 2, size.Y / 2 + 10, lowOrigin, lowDirection);
  // Gives the point of the ray nearest to the y handle. For a ray from (0, 0, 0) along (0, 0, -1)
  // and a handle at (3, 1, -20), the dot product is 20 and the point is (0, 0, -20).
  const auto atHandleDepth = [&](const TVector3f& o, const TVector3f& d) {
    const TVector3f u = VectorNormalize3f(d);
    return VectorAdd3f(o, VectorScale3f(u, VectorDot3f(VectorSub3f(handles.At[shY], o), u)));
  };
  TVector3f down = VectorSub3f(atHandleDepth(lowOrigin, lowDirection), atHandleDepth(centreOrigin, centreDirection));
  // Two rays that meet at that depth give no direction, so a fixed one stands in and the
  // normalising below has something to work on.
  if (VectorSqrLength3f(down) < 1e-20f) down = {0, -1, 0};
  constexpr TColor kArrowColour = 0x808080;
  for (const TShellHandleArrow& arrow :
       ShellHandleArrows(handles, FOperation.CurrentMatrix, turnAboutY, VectorNormalize3f(down), view))
    DrawArrow3D(arrow.From, arrow.To, kArrowColour, kArrowColour, 40, 0.4f, 0.08f);
}

// ---- Fillet check

namespace {

// The section of Model by the plane nearest to Point, owned by the caller,
// with its centroid and the largest distance from it; null when the plane
// meets nothing or the cut fails.
std::unique_ptr<TvoSlice> NearestSection(TSysModel* model, const TVector3f& point, const TVector3f& normal,
                                         TVector3f& centre, float& radius) {
  // centre and radius are written only on success, so they must not be read after null. The cut is
  // made on a copy, which leaves the shown model as it is.
  if (!model) return nullptr;
  std::unique_ptr<TvoSliceLayer> layer;
  try {
    TSysModel copy;
    copy.Assign(*model);
    layer.reset(SliceModelByPlaneCut(&copy, point, normal));
  } catch (const Exception&) {
    return nullptr;
  }
  TvoSlice* nearest = layer ? NearestSliceInLayer(*layer, point) : nullptr;
  if (!nearest || nearest->Count == 0) return nullptr;
  // The layer goes away at the end of this function. The slice has to be taken out of it first, as
  // the caller keeps it for longer.
  layer->Remove(nearest);
  std::unique_ptr<TvoSlice> slice(nearest);
  centre = slice->Centroid();
  radius = 0;
  // Vertices at 3, 5 and 4 from the centroid give a radius of 5, so a disc of that size around the
  // centroid reaches the whole outline.
  for (const TvoSliceVertex* v : *slice) radius = std::max(radius, VectorDistance3f(v->Position, centre));
  return slice;
}

}  // namespace

// Finds the fillet's plane as a unit normal and a point on it, valid only when the result is true.
// A fillet whose tip fitting does not align to the transducer has no plane to check against.
bool TOTransformFeatureForm::FilletPlane(TVector3f& normal, TVector3f& hit) const {
  IHearingShellPlacement* skin = HearingShellSkin();
  TFeatureTreeItem* item = skin ? skin->NamedItem("fillet Tip") : nullptr;
  const auto* fillet = item ? dynamic_cast<const TOFilletFeature*>(item->GetData()) : nullptr;
  if (!fillet || !fillet->TipFittingAlignsToTransducer()) return false;
  const std::vector<TVector3f> points = FilletHitPoints(*fillet);
  if (points.size() == 3) {
    // The first point's pick ray onto the shell.
    TSysModel* shell = PartModel(FAssemblyForm, skin->NamedItem("model 22"));
    const auto* first = fillet->LegacyControlPoints->GetSelection(0)->DataAs<TssaClosestSelection>();
    return shell && FilletNormal(points, fillet->SwapDirection, normal) &&
           IntersectRayWithModel(*shell, first->Point, first->Direction, hit);
  }
  // A fillet of this build keeps the plane its three points gave, through
  // their centre.
  if (VectorSqrLength3f(fillet->PlaneNormal) < 1e-12f) return false;
  normal = VectorNormalize3f(fillet->PlaneNormal);
  hit = fillet->PlanePoint;
  return true;
}

void TOTransformFeatureForm::PrepareFilletCheck() {
  // Switched off first, so each early return below leaves the check off and nothing of an earlier
  // fillet is drawn.
  FFilletCheckActive = false;
  FFilletCheck = TFilletCheck::fcNone;
  FFilletNearSection.reset();
  IHearingShellPlacement* skin = HearingShellSkin();
  TVector3f normal, hit;
  if (!skin || !FilletPlane(normal, hit)) return;
  SetBox(ChBoxLockXZPlane, skin->GetSimplifiedMode());
  SetBox(ChBoxGrid, false);
  TSysModel* shell = PartModel(FAssemblyForm, skin->NamedItem("model 22"));
  // The section itself is not kept; only its centre and radius stay, for the discs.
  if (!NearestSection(shell, hit, normal, FFilletCentre, FFilletRadius)) return;
  FFilletNormal = normal;
  // Must be set before the call below, which does nothing while the check is not active.
  FFilletCheckActive = true;
  EvaluateFilletCheck();
}

void TOTransformFeatureForm::EvaluateFilletCheck() {
  if (!FFilletCheckActive || ShellRole() != TShellRole::srTransducer) return;
  IHearingShellPlacement* skin = HearingShellSkin();
  const TMatrix4x4f& m = FOperation.CurrentMatrix;
  // Column 3 of the matrix is its shift, and taking it off leaves the turned y axis. With a shift
  // of (5, 2, 0) and no turn, (0, 1, 0) goes to (5, 3, 0) and the difference is (0, 1, 0) again.
  FTransducerAxis = VectorNormalize3f(VectorSub3f(PointTransform4x4f({0, 1, 0}, m), {m[0][3], m[1][3], m[2][3]}));
  FFilletNearSection.reset();
  FFilletCheck = ::EvaluateFilletCheck(FFilletNormal, FTransducerAxis, skin && skin->GetSimplifiedMode());
  // Only the near case needs a second section, cut through the fillet's centre but square to the
  // transducer's axis. It shows where the shell would be met if the fillet followed the
  // transducer.
  if (FFilletCheck == TFilletCheck::fcNear) {
    TVector3f normal, hit, centre;
    if (!FilletPlane(normal, hit)) {
      FFilletCheck = TFilletCheck::fcNone;
      return;
    }
    TSysModel* shell = PartModel(FAssemblyForm, skin->NamedItem("model 22"));
    FFilletNearSection = NearestSection(shell, FFilletCentre, FTransducerAxis, centre, FFilletNearRadius);
  }
}

// Expected in both drawing passes. The near section's outline belongs to the opaque pass; the
// discs have see-through colours and are drawn in the transparent one.
void TOTransformFeatureForm::DrawFilletCheck(bool transparent) {
  if (!FFilletCheckActive || ShellRole() != TShellRole::srTransducer) return;
  constexpr TColor kSectionColour = 0x00FFFF;
  constexpr TColor kNearColour = 0x80208080;
  constexpr TColor kAlignedColour = 0x80208020;
  constexpr TColor kOffColour = 0x80202080;
  if (FFilletCheck == TFilletCheck::fcNear) {
    if (!transparent && FFilletNearSection) DrawSlice3D(*FFilletNearSection, kSectionColour, 2);
    if (transparent) DrawDisc3D(FFilletCentre, FTransducerAxis, kNearColour, FFilletNearRadius);
  } else if (transparent && FFilletCheck != TFilletCheck::fcNone) {
    // These discs lie in the fillet's own plane, unlike the near case, where the disc follows the
    // transducer's axis.
    DrawDisc3D(FFilletCentre, FFilletNormal, FFilletCheck == TFilletCheck::fcAligned ? kAlignedColour : kOffColour,
               FFilletRadius);
  }
}

// ---- Place by plane

void TOTransformFeatureForm::BtnByPlaneClick() {
  if (GlobalMordanaProperty().UserLevel != 0) return;
  IHearingShellPlacement* skin = HearingShellSkin();
  FPlaceByPlaneSelection->ClearSelections();
  // The points are picked on this model. When it is missing the selection has no model, and
  // PlaceByPlanePick turns down the clicks.
  FPlaceByPlaneSelection->OModel =
      skin && FAssemblyForm ? PartModel(FAssemblyForm, skin->NamedItem("Model 58")) : nullptr;
  // Set again on each opening, because the third point of an earlier round changed the caption to
  // "OK".
  BtnPlaceByPlaneCancel->setText(
      QString::fromStdString(FormText(FAssemblyForm, {"Mordana_OTransformationFF_strCancel", "Cancel"})));
  ShowShellPanel(PanelEKSkinPlaceByPlane);
}

void TOTransformFeatureForm::BtnPlaceByPlaneCancelClick() {
  // The same handler serves the button as "Cancel" and as "OK". It goes back to the electronics'
  // panel and leaves the pose as the last PlaceByPlane set it.
  ShowShellPanel(PanelEKSkin);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::BtnPlaceByPlaneClearClick() {
  FPlaceByPlaneSelection->ClearSelections();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

int32_t TOTransformFeatureForm::PlaceByPlanePointCount() const { return FPlaceByPlaneSelection->Count; }

bool TOTransformFeatureForm::PlaceByPlanePick(const TVector3f& origin, const TVector3f& direction) {
  TvoSelectionComponentA& selection = *FPlaceByPlaneSelection;
  if (!selection.OModel) return false;
  // Once three points are there, a click no longer adds one but takes hold of one to drag.
  if (selection.Count > 2) return MarkPlaceByPlanePoint(origin, direction);
  TssaSelectionPtr* op = selection.StoreClosest(origin, direction);
  const auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  if (!d || !d->Found) {
    // StoreClosest leaves an entry even for a ray that missed. It is removed, so that Count is the
    // number of good points and the third one really completes the plane.
    selection.DeleteLast();
    return false;
  }
  if (selection.Count == 3) {
    BtnPlaceByPlaneCancel->setText(
        QString::fromStdString(FormText(FAssemblyForm, {"Mordana_OTransformationFF_strOK", "OK"})));
    PlaceByPlane();
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

bool TOTransformFeatureForm::MarkPlaceByPlanePoint(const TVector3f& origin, const TVector3f& direction) {
  // The square of 0.5, the radius of the drawn spheres, so a point is caught where its sphere is
  // seen.
  constexpr float kCatchSqrDistance = 0.25f;
  TvoSelectionComponentA& selection = *FPlaceByPlaneSelection;
  const TVector3f d = VectorNormalize3f(direction);
  FPlaceByPlaneDrag = -1;
  float best = kCatchSqrDistance;
  for (int32_t i = 0; i < selection.Count; ++i) {
    TssaSelectionPtr* op = selection.GetSelection(i);
    const auto* c = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (!c || !c->Found) continue;
    const TVector3f offset = VectorSub3f(c->HitPoint, origin);
    const float along = VectorDot3f(offset, d);
    // Squared distance of the point from the ray, by Pythagoras. With an offset of (3, 0.3, 0) and
    // the direction (1, 0, 0), it is 9.09 - 9 = 0.09, which is below 0.25, so the point is caught.
    const float sqrDistance = VectorSqrLength3f(offset) - along * along;
    if (sqrDistance >= best) continue;
    // The stored facet may belong to a model rebuilt since: the point's own
    // pick ray finds it again. A point on the far side cannot be taken.
    TSysFacet* f = selection.OModel->Facets.PickFacet(c->Point, c->Direction, 0, /*ForwardOnly=*/true);
    if (!f || VectorDot3f(f->Normal, d) >= 0) continue;
    // Narrows the limit with each find, so of several points within reach the nearest to the ray
    // is taken.
    best = sqrDistance;
    FPlaceByPlaneDrag = i;
    // Kept, so that the point does not jump onto the cursor's ray.
    FPlaceByPlanePickOffset = VectorSub3f(c->HitPoint, VectorAdd3f(origin, VectorScale3f(d, along)));
  }
  if (FPlaceByPlaneDrag < 0) return false;
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

bool TOTransformFeatureForm::PlaceByPlaneMouseMove(const TVector3f& origin, const TVector3f& direction) {
  TvoSelectionComponentA& selection = *FPlaceByPlaneSelection;
  TssaSelectionPtr* op = FPlaceByPlaneDrag >= 0 ? selection.GetSelection(FPlaceByPlaneDrag) : nullptr;
  auto* c = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  if (!c || !selection.OModel) return false;
  // The offset from MarkPlaceByPlanePoint is added to the ray, so the point keeps its distance
  // from the cursor during the drag.
  const TVector3f p = VectorAdd3f(origin, FPlaceByPlanePickOffset);
  const TVector3f d = VectorNormalize3f(direction);
  // A ray off the model leaves the point where it was.
  TSysFacet* f = selection.OModel->Facets.PickFacet(p, d, 0, /*ForwardOnly=*/true);
  TVector3f hit{};
  if (f && LineTriangleIntersect3f(p, d, f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(),
                                   hit)) {
    // The ray is stored along with the hit, because MarkPlaceByPlanePoint later uses the point's
    // own ray to find its facet again.
    c->Point = p;
    c->Direction = d;
    c->HitPoint = hit;
    c->HitFacet = f;
    c->Found = true;
    // The part follows the plane of the moved point.
    PlaceByPlane();
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
  // Also true when the ray misses the model: the drag is still going on and the move belongs to
  // it.
  return true;
}

// Places the electronics on the plane through the three picked points. If one of them is missing,
// it returns before anything is changed.
void TOTransformFeatureForm::PlaceByPlane() {
  std::array<TVector3f, 3> p{};
  for (int32_t i = 0; i < 3; ++i) {
    TssaSelectionPtr* op = FPlaceByPlaneSelection->GetSelection(i);
    const auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (!d || !d->Found) return;
    p[i] = d->HitPoint;
  }
  // The frame nothing else supplies is the part's own pose before: the
  // plane's normal and axis keep its sides.
  const TMatrix4x4f reference = FOperation.CurrentMatrix;
  OrientPlanePoints(p, reference);
  // Declared out here because section points into it and is still needed for the final matrix
  // after the cutting block.
  std::unique_ptr<TvoSliceLayer> layer;
  const TvoSlice* section = nullptr;
  TSysModel* first = FixedModels().empty() ? nullptr : FixedModels().front();
  if (ChBoxCenterElectronics->isChecked() && first) {
    // A first frame from the points alone says where to cut: column 3 is its centre and column 1,
    // its y axis, is the plane's normal. The section found there then takes part in the final
    // frame.
    const TMatrix4x4f frame = PlaneFrameOfPoints(p, nullptr, reference);
    const TVector3f centre{frame[0][3], frame[1][3], frame[2][3]};
    const TVector3f normal{frame[0][1], frame[1][1], frame[2][1]};
    TSysModel copy;
    copy.Assign(*first);
    try {
      layer.reset(SliceModelByPlaneCut(&copy, centre, normal));
      if (layer) section = NearestSliceInLayer(*layer, centre);
    } catch (const Exception&) {
      // A shell the plane cannot cut leaves the points' own frame.
      section = nullptr;
    }
  }
  // With a null section, because centring is off, there is no fixed model or the cut failed, the
  // frame rests on the three points alone.
  FOperation.CurrentMatrix = PlaneFrameOfPoints(p, section, reference);
  ShowPoseInEdits();
  Rebuild();
  NotifySkinElectronicsMoved();
  TimerEndTransformTimer();
}

void TOTransformFeatureForm::TrackBarMaxTiltChange() {
  IHearingShellPlacement* skin = HearingShellSkin();
  TFeatureTreeItem* item = skin ? skin->NamedItem("Extract Channel") : nullptr;
  auto* channel = item ? dynamic_cast<QWidget*>(item->GetData()) : nullptr;
  if (!channel) return;
  // Position 2 of 5 gives 50 * 2 / 5 = 20 degrees. The lower limit of 1 keeps an empty range from
  // dividing by zero.
  const double tilt = kLargestTilt * TrackBarMaxTilt->value() / std::max(1, TrackBarMaxTilt->maximum());
  for (const char* name : {"SuperSpinElectronicMaxUDTilt", "SuperSpinElectronicMaxLRTilt"})
    if (auto* edit = channel->findChild<TPBSuperSpin*>(QString::fromLatin1(name))) edit->SetValue(tilt);
}

// Lets the channel form do the placing by clicking its buttons, and afterwards brings this form
// and the skin up to date. Nothing happens when "Extract Channel" is missing or is not a widget.
void TOTransformFeatureForm::ForwardToChannelForm(const char* buttonName) {
  IHearingShellPlacement* skin = HearingShellSkin();
  TFeatureTreeItem* item = skin ? skin->NamedItem("Extract Channel") : nullptr;
  auto* channel = item ? dynamic_cast<QWidget*>(item->GetData()) : nullptr;
  if (!channel) return;
  const TWaitCursorGuard wait;
  const bool collisions = ChBoxEnableCollisionDetect->isChecked();
  // Off while the channel form moves the part, so the steps on the way are not tested. One Rebuild
  // at the end tests the final pose, if the user had the test on.
  ChBoxEnableCollisionDetect->setChecked(false);
  // The lock is reset before the wanted button is pressed, so the order in this list matters.
  for (const char* name : {"btnResetLock", buttonName})
    if (auto* button = channel->findChild<QPushButton*>(QString::fromLatin1(name))) button->click();
  ChBoxEnableCollisionDetect->setChecked(collisions);
  if (collisions) Rebuild();
  NotifySkinElectronicsMoved();
  TimerEndTransformTimer();
  // Compared as text: two equal literals need not have the same address.
  if (std::string_view(buttonName) == "btnMoveClear" && skin->GetSimplifiedMode()) skin->SetPlacementChanged(true);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Shell thickness

TOShellFeature* TOTransformFeatureForm::SkinShellFeature() const {
  IHearingShellPlacement* skin = HearingShellSkin();
  TFeatureTreeItem* item = skin ? skin->NamedItem("Shell Feature") : nullptr;
  return item ? dynamic_cast<TOShellFeature*>(item->GetData()) : nullptr;
}

void TOTransformFeatureForm::ShellThicknessChange(TPBNumEdit* edit) {
  IHearingShellPlacement* skin = HearingShellSkin();
  TOShellFeature* shell = SkinShellFeature();
  TFeatureTreeItem* inner = skin ? skin->NamedItem("Shell Inner Surface") : nullptr;
  auto* innerForm = inner ? dynamic_cast<QWidget*>(inner->GetData()) : nullptr;
  // All three must be there before either value is changed, or the wall and the inner surface
  // would drift apart. Values set while the form is hidden are not passed on.
  if (!isVisible() || !shell || !innerForm) return;
  const double value = edit->GetValue();
  shell->SetGlobalThickness(static_cast<float>(value));
  // The inner surface stays just clear of the wall.
  if (auto* offset = innerForm->findChild<TPBNumEdit*>(QStringLiteral("EditOffset"))) offset->SetValue(value + 0.02);
}

void TOTransformFeatureForm::ShellThicknessEnter() {
  // Fetched before the form is accepted, so the step change at the end needs nothing more from
  // this form.
  IHearingShellPlacement* skin = HearingShellSkin();
  const TShellRole role = ShellRole();
  if (!skin || !isVisible() || (role != TShellRole::srElectronics && role != TShellRole::srExtraElectronics)) return;
  // Enter ends the placement: the form is accepted and the skin moves on
  // to its initial electronics placement step.
  constexpr uint8_t kElectronicsPlacementStep = 7;
  AcceptForm();
  skin->GoToProcessStep(kElectronicsPlacementStep);
}

// ---- Along the centre line

void TOTransformFeatureForm::TrackBar1Change() {
  IHearingShellPlacement* skin = HearingShellSkin();
  TFeatureTreeItem* item = skin ? skin->NamedItem("Extract Channel") : nullptr;
  const auto* channel = item ? dynamic_cast<const IHearingShellChannel*>(item->GetData()) : nullptr;
  // An untraced channel is traced by its own form first; here it places
  // nothing.
  if (!channel || !channel->IsTraced() || !FInputModel) return;
  TVector3f q, d;
  // Position 10 of 25 asks for the point at 40 percent of the channel, with the channel's
  // direction there.
  channel->GetChannelPoint(static_cast<float>(100.0 * TrackBar1->value() / std::max(1, TrackBar1->maximum())), q, d);
  float smallestY = 0;
  bool first = true;
  for (const TSysVertex* v : FInputModel->Vertices) {
    // The first vertex sets the value instead of being compared with 0. Heights of 2 and 5
    // therefore give 2; starting from 0 would wrongly keep 0. A model without vertices stays at 0.
    smallestY = first ? v->Position().Y : std::min(smallestY, v->Position().Y);
    first = false;
  }
  // The pose comes from the channel's point, its unit direction and the model's lowest y, and
  // replaces the former pose altogether, turns included.
  FOperation.CurrentMatrix = CenterLineMatrix(q, VectorNormalize3f(d), smallestY);
  ShowPoseInEdits();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}
