/*
 * Runs the editor window for placing the parts of a hearing instrument: a five-button palette
 * picks a component, and the form shows the settings group and 2-D views that suit its type. The
 * palette position is the shared state; PaletteComponentIndex turns it into a component index, and
 * Current turns that into the object the handlers work on. Edits go straight to the feature, which
 * moves and rebuilds the geometry, while matrices of floating components are kept for undo and
 * redo. FormShow prepares the feature and FormHide reverses that, so the two must stay in step.
 */
#include "hearing/placement/qt/OPlaceComponentsFeatureBaseFormUnit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <charconv>
#include <string>

#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "features/LinkCandidate.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/qt/PlacementFormParts.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Picture.h"
#include "platform/Registry.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The palette at creation: free, main electronics and receiver; at every
// show also surface, attached, extra electronics, faceplate and reference
// components (the initial vent stays hidden).
constexpr uint16_t kPlaceFormCreatePalette = 25;
// Bit mask handed to ShowComponentTypes. 479 is 256+128+64+16+8+4+2+1, so bit 32 is the one left
// out of the lowest nine; the creation mask 25 is 16+8+1 and lies wholly inside it.
constexpr uint16_t kPlaceFormShowPalette = 479;
constexpr int32_t kPlaceFormGap = 5;
constexpr int32_t kPlaceFormWindowGap = 3;
constexpr int32_t kPlaceFormLeast2D = 160;
constexpr int32_t kPlaceFormWidth = 190;
constexpr const char* kPlaceFormViewCaptions[3] = {"Front view", "Side view", "Top view"};
constexpr const char* kPlaceFormVentStart = "Vent start";
constexpr const char* kPlaceFormVentExit = "Vent exit";

// One decimal, always with '.', whatever the locale.
QString PlaceFormOneDecimal(float value) {
  // Even the largest float needs 39 digits, a sign, the point and one decimal, 42 characters, so
  // 48 cannot overflow and the error code goes unchecked. The value is rounded: 4.26 gives "4.3".
  char buffer[48];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return QString::fromLatin1(buffer, static_cast<int>(r.ptr - buffer));
}

// The whole text as a number, with '.' or ',' as the decimal separator.
bool PlaceFormParseLength(const QString& text, float& value) {
  // "4,5" gives 4.5, while "4.5 mm" fails because parsing stops before the end of the text.
  std::string s = text.trimmed().toStdString();
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.empty()) return false;
  const char* first = s.data();
  // std::from_chars accepts a leading minus but no plus, so a plus is stepped over here.
  if (*first == '+') ++first;
  // With trailing characters value is already written although the result is false, so callers
  // must test the result before using it.
  const auto r = std::from_chars(first, s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// ---- Palette arithmetic

int32_t TPlacePalette::EntryOfButton(int32_t button) const {
  // Maps a button, 1 to 5, to a palette entry counted from 0. Above five entries the buttons are a
  // window that wraps round: with Count 8 and Start 6, button 4 shows (6 + 3) % 8 = entry 1. With
  // five or fewer, Start plays no part, and a button beyond Count yields -1.
  if (Count > 5) return (Start + button - 1) % Count;
  return button <= Count ? button - 1 : -1;
}

// Scrolls the window one entry on. Position, the selected entry, stays put, so the pressed button
// moves one place left and becomes -1 when it leaves the window.
void TPlacePalette::CycleForth() {
  if (Count <= 0) return;
  Start = (Start + 1) % Count;
  Pressed = Pressed - 1;
  if (Pressed <= 0) Pressed = -1;
  // The selection may have just come in at the right end. With Count 7, Start going from 0 to 1
  // and Position 5, (1 + 4) % 7 is 5, so button 5 goes down.
  if (Pressed == -1 && Position == (Start + 4) % Count) Pressed = 5;
}

// The mirror of CycleForth: the window moves one entry back and the pressed button one place
// right, or to -1 past button 5.
void TPlacePalette::CycleBack() {
  if (Count <= 0) return;
  Start = Start - 1;
  if (Start < 0) Start = Count - 1;
  // A button that was up stays up.
  if (Pressed > 0) Pressed = Pressed + 1;
  if (Pressed > 5) Pressed = -1;
  // The selection may have come in at the left end. With Count 7, Start wraps from 0 to 6, and a
  // Position of 6 then presses button 1.
  if (Pressed <= 0 && Position == Start) Pressed = 1;
}

// Makes the selected entry visible and presses its button, scrolling only if needed. With Count 8,
// Start 6 and Position 1, the distance is -5 + 8 = 3, so button 4 is pressed, in agreement with
// EntryOfButton. A distance above 4 lies outside the window, which then starts at the selection.
void TPlacePalette::Sync() {
  int32_t a = Position - Start;
  if (a < 0) a += Count;
  if (a > 4) {
    Start = Position;
    Pressed = 1;
  } else {
    Pressed = a + 1;
  }
}

// ---- The form

TOPlaceComponentsFeatureBaseForm::TOPlaceComponentsFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Final Placement"));
  SetHelpKeyword(this, QStringLiteral("!PlaceComponentsFeature_FinalPlacement"));
  setObjectName(QStringLiteral("OPlaceComponentsFeatureBaseForm"));
  // Must come first: the steps below, such as UpdateLanguage, and the later handlers work on the
  // controls made here.
  BuildControls();
  // The form acts on the feature at once: no OK, Cancel or Apply.
  if (BtnOK) BtnOK->hide();
  if (BtnCancel) BtnCancel->hide();
  if (BtnApply) BtnApply->hide();

  // The 2-D windows, a quarter of the view's smaller side, at least 160.
  auto* document = dynamic_cast<TAssyForm*>(owner);
  // The owner may be something other than a TAssyForm, or have no view. The windows are then
  // created with side 0, and Lay2DViewsOut gives them their real size later.
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  // A 1200 x 900 view gives min(300, 225) = 225; a 1000 x 600 view gives min(250, 150) = 150,
  // raised to 160.
  const int32_t side =
      view ? std::max(kPlaceFormLeast2D, std::min(view->GetViewWidth() / 4, view->GetViewHeight() / 4)) : 0;
  for (int32_t w = 0; w < 3; ++w) {
    F2DModels[static_cast<size_t>(w)] = std::make_unique<TSysModel>();
    auto window2D = std::make_unique<Tni2DWindow>();
    window2D->SetCaption(kPlaceFormViewCaptions[w]);
    window2D->PanelColor = 0x60C0C0C0;
    window2D->SetWidth(side);
    window2D->SetHeight(side);
    // The window gets a plain pointer; the form keeps ownership of the model in F2DModels at the
    // same index, so both arrays must be kept parallel.
    window2D->Model = F2DModels[static_cast<size_t>(w)].get();
    window2D->Visible = false;
    window2D->Anchors = TAnchors{akRight, akTop};
    // The index w is captured by value so that the shared handlers know which view the mouse is
    // in. The mouse-up handler is the same for the three views and takes no index.
    window2D->OnMouseDown = [this, w](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
      return Form2DMouseDown(w, b, s, x, y);
    };
    window2D->OnMouseUp = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
      return Form2DMouseUpFront(b, s, x, y);
    };
    window2D->OnMouseMove = [this, w](TShiftState s, int32_t x, int32_t y) { return Form2DMouseMove(w, s, x, y); };
    F2DWindows[static_cast<size_t>(w)] = std::move(window2D);
  }
  FPalette.Start = 0;
  // Button numbers start at 1, so 0 means that no button is down.
  FPalette.Pressed = 0;
  if (document) SetAssemblyForm(document);
  UpdateLanguage();
}

TOPlaceComponentsFeatureBaseForm::~TOPlaceComponentsFeatureBaseForm() = default;

// Creates the controls and connects them. Positions set here are relative to the parent group; the
// vertical stacking of the groups is left to GroupComponentPaletteCollapse, called at the end.
void TOPlaceComponentsFeatureBaseForm::BuildControls() {
  QWidget* c = ClientPanel;
  c->setMinimumWidth(kPlaceFormWidth);
  // Makes one group and hooks its folding to the stacking routine, so that the groups below close
  // up or make room when it is folded or unfolded.
  const auto group = [&](TvoGroup*& g, const char* name, const char* caption, const char* key, int32_t height) {
    g = NewGroup(c, name, caption, key);
    g->setGeometry(0, 0, kPlaceFormWidth, height);
    g->SetHeight(height);
    g->OnCollapse = [this](TObject*) { GroupComponentPaletteCollapse(); };
  };
  group(GroupPalette, "GroupPalette", "Component Palette", "!OPlaceComponentsFeatureBaseForm_ComponentPalette", 72);
  group(GroupFreeFloating, "GroupFreeFloating", "Settings", "!OPlaceComponentsFeature_GroupSettings", 72);
  const TPlacementPaletteRow row = BuildPlacementPaletteRow(GroupPalette);
  BtnCycleBack = row.Back;
  BtnCycleForth = row.Forth;
  FButtons = row.Buttons;
  FButtonGroup = new QButtonGroup(this);
  // Exclusive by hand: every button may be up.
  FButtonGroup->setExclusive(false);
  for (int32_t k = 0; k < 5; ++k) {
    // Ids run from 1 to 5, the numbering TPlacePalette uses, while FButtons is indexed from 0. The
    // click handler below gets the same k + 1.
    FButtonGroup->addButton(FButtons[static_cast<size_t>(k)], k + 1);
    connect(FButtons[static_cast<size_t>(k)], &QToolButton::clicked, this, [this, k] { BtnComponent1Click(k + 1); });
  }
  BtnComponent1 = FButtons[0];
  BtnComponent2 = FButtons[1];
  BtnComponent3 = FButtons[2];
  BtnComponent4 = FButtons[3];
  BtnComponent5 = FButtons[4];
  connect(BtnCycleBack, &QToolButton::clicked, this, [this] { BtnCycleBackClick(); });
  connect(BtnCycleForth, &QToolButton::clicked, this, [this] { BtnCycleForthClick(); });

  group(GroupTest, "GroupTest", "Feature Links", nullptr, 150);
  const auto edit = [&](QLineEdit*& e, const char* name, const char* text, int32_t top) {
    e = new QLineEdit(QString::fromLatin1(text), GroupTest);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(4, top, 110, 22);
  };
  const auto testButton = [&](QPushButton*& b, const char* name, int32_t top) {
    b = NewButton(GroupTest, name, "TntButton1", nullptr);
    b->setGeometry(118, top, 68, 22);
  };
  edit(TntEdit1, "TntEdit1", "Fillet", 36);
  edit(TntEdit2, "TntEdit2", "TipFittings", 62);
  edit(TntEdit3, "TntEdit3", "InnerShell", 88);
  edit(TntEdit4, "TntEdit4", "OuterShell", 114);
  testButton(TntButton1, "TntButton1", 36);
  testButton(TntButton2, "TntButton2", 62);
  testButton(TntButton3, "TntButton3", 88);
  testButton(TntButton4, "TntButton4", 114);
  GroupTest->hide();
  connect(TntButton1, &QPushButton::clicked, this, [this] { TntButton1Click(); });
  connect(TntButton2, &QPushButton::clicked, this, [this] { TntButton2Click(); });
  connect(TntButton3, &QPushButton::clicked, this, [this] { TntButton3Click(); });

  LblSelected = NewLabel(GroupFreeFloating, "LblSelected", "");
  LblSelected->setGeometry(4, 36, 100, 16);
  BtnFreeFloatMoveClear =
      NewButton(GroupFreeFloating, "BtnFreeFloatMoveClear", "Move clear", "!OPlaceComponentsFeature_MoveClear");
  BtnFreeFloatMoveClear->setGeometry(4, 40, 90, 24);

  group(GroupTransformElectronics, "GroupTransformElectronics", "Settings", "!OPlaceComponentsFeature_GroupSettings",
        96);
  TntLabel1 = NewLabel(GroupTransformElectronics, "TntLabel1", "");
  TntLabel1->setGeometry(4, 36, 10, 16);
  ChBoxLockToXZPlane = NewCheckBox(GroupTransformElectronics, "ChBoxLockToXZPlane", "Lock to XZ-plane", true);
  ChBoxLockToXZPlane->setGeometry(4, 36, 150, 20);
  BtnMainElecMoveClear = NewButton(GroupTransformElectronics, "BtnMainElecMoveClear", "Move clear",
                                   "!OPlaceComponentsFeatureBaseForm_MoveClear");
  BtnMainElecMoveClear->setGeometry(4, 62, 90, 24);
  ChboxPlaceByPlane = NewCheckBox(GroupTransformElectronics, "ChboxPlaceByPlane", "Place by plane", false);
  ChboxPlaceByPlane->setGeometry(100, 62, 88, 20);
  ChboxPlaceByPlane->hide();
  BtnDropDown =
      NewButton(GroupTransformElectronics, "BtnDropDown", "Drop down", "!OPlaceComponentsFeatureBaseForm_DropDown");
  BtnDropDown->setGeometry(100, 62, 80, 24);
  // Takes the same slot as ChboxPlaceByPlane, at 100, 62, and both start hidden.
  BtnDropDown->hide();

  group(GroupAdvanced, "GroupAdvanced", "Advanced", "!OPlaceComponentsFeature_GroupAdvanced", 64);
  ChBox2DViewsEnabled = NewCheckBox(GroupAdvanced, "ChBox2DViewsEnabled", "2D windows", false);
  ChBox2DViewsEnabled->setGeometry(4, 38, 150, 20);

  group(GroupTransducer, "GroupTransducer", "Settings", nullptr, 150);
  BtnTransducerMoveClear =
      NewButton(GroupTransducer, "BtnTransducerMoveClear", "Move clear", "!OPlaceComponentsFeature_MoveClear");
  BtnTransducerMoveClear->setGeometry(4, 36, 90, 24);
  LabelTubeLengthMoniker =
      NewLabel(GroupTransducer, "LabelTubeLengthMoniker", "Tube length", "!PlaceComponentsFeatureBaseForm_TubeLength");
  LabelTubeLengthMoniker->setGeometry(4, 66, 100, 18);
  LabelTubeLength = NewLabel(GroupTransducer, "LabelTubeLength", "0.0");
  LabelTubeLength->setGeometry(110, 66, 40, 18);
  Labelmm = NewLabel(GroupTransducer, "Labelmm", "mm", "!PlaceComponentsFeatureBaseForm_mm");
  Labelmm->setGeometry(152, 66, 30, 18);
  BtnAutoplace = NewButton(GroupTransducer, "BtnAutoplace", "Auto Place", "!OPlaceComponentsFeature_AutoPlace");
  BtnAutoplace->setGeometry(4, 90, 90, 24);
  LabelOptimalLengthMoniker = NewLabel(GroupTransducer, "LabelOptimalLengthMoniker", "Optimal tube length");
  LabelOptimalLengthMoniker->setGeometry(4, 120, 104, 18);
  EditOptimalLength = new QLineEdit(QStringLiteral("4.0"), GroupTransducer);
  EditOptimalLength->setObjectName(QStringLiteral("EditOptimalLength"));
  EditOptimalLength->setGeometry(110, 118, 40, 22);
  TntLabel2 = NewLabel(GroupTransducer, "TntLabel2", "mm", "!PlaceComponentsFeatureBaseForm_mm");
  TntLabel2->setGeometry(152, 120, 30, 18);

  group(GroupInitialVent, "GroupInitialVent", "Settings", nullptr, 66);
  BtnVentApply = NewButton(GroupInitialVent, "BtnVentApply", "Apply", nullptr);
  BtnVentApply->setGeometry(4, 36, 70, 24);
  BtnVentClear = NewButton(GroupInitialVent, "BtnVentClear", "Clear", nullptr);
  BtnVentClear->setGeometry(80, 36, 70, 24);
  GroupInitialVent->hide();

  // 250 ms after a start, the handler stops the timer before doing anything else, so one start
  // leads to one run.
  TransformEndTimer = NewTimer(this, "TransformEndTimer", 250, [this] { TransformEndTimerTimer(); });
  BtnUndo = PlacementSpeedButton(c, "BtnUndo");
  BtnUndo->setText(QStringLiteral("Undo"));
  BtnUndo->setGeometry(4, 0, 60, 24);
  BtnRedo = PlacementSpeedButton(c, "BtnRedo");
  BtnRedo->setText(QStringLiteral("Redo"));
  BtnRedo->setGeometry(68, 0, 60, 24);
  BtnUndo->hide();
  BtnRedo->hide();
  connect(BtnUndo, &QToolButton::clicked, this, [this] { BtnUndoClick(); });
  connect(BtnRedo, &QToolButton::clicked, this, [this] { BtnRedoClick(); });

  group(GroupOnSurface, "GroupOnSurface", "Settings", nullptr, 66);
  BntSurfaceClear = NewButton(GroupOnSurface, "BntSurfaceClear", "Clear", nullptr);
  BntSurfaceClear->setGeometry(4, 36, 70, 24);

  group(GroupAttached, "GroupAttached", "Settings", "!OPlaceComponentsFeature_GroupSettings", 96);
  BtnAttachedClear = NewButton(GroupAttached, "BtnAttachedClear", "Reset", "!OPlaceComponentsFeatureBaseForm_Reset");
  BtnAttachedClear->setGeometry(4, 64, 70, 24);
  ComboBoxAttachmentPoint = new QComboBox(GroupAttached);
  ComboBoxAttachmentPoint->setObjectName(QStringLiteral("ComboBoxAttachmentPoint"));
  ComboBoxAttachmentPoint->setGeometry(100, 36, 86, 22);
  TntLabel3 =
      NewLabel(GroupAttached, "TntLabel3", "Attachment point:", "!OPlaceComponentsFeatureBaseForm_AttachmentPoint");
  TntLabel3->setGeometry(4, 38, 94, 18);

  group(GroupRefence, "GroupRefence", "Settings", "!OPlaceComponentsFeature_GroupSettings", 40);

  // Only the palette and Advanced stand until a component is selected.
  for (TvoGroup* g :
       {GroupFreeFloating, GroupTransformElectronics, GroupTransducer, GroupOnSurface, GroupRefence, GroupAttached})
    g->hide();

  // QCheckBox::clicked is emitted for user clicks, not for setChecked. FormShow can therefore
  // preset the boxes without running these handlers, and calls ChBox2DViewsEnabledClick itself
  // when it needs the effect.
  connect(ChBox2DViewsEnabled, &QCheckBox::clicked, this, [this] { ChBox2DViewsEnabledClick(); });
  connect(ChBoxLockToXZPlane, &QCheckBox::clicked, this, [this] { ChBoxLockToXZPlaneClick(); });
  connect(ChboxPlaceByPlane, &QCheckBox::clicked, this, [this] { ChboxPlaceByPlaneClick(); });
  // One handler serves the three buttons because it takes nothing from the button; the work is
  // done by the feature's MoveClear.
  for (QPushButton* b : {BtnFreeFloatMoveClear, BtnMainElecMoveClear, BtnTransducerMoveClear})
    connect(b, &QPushButton::clicked, this, [this] { BtnFreeFloatMoveClearClick(); });
  connect(BtnAutoplace, &QPushButton::clicked, this, [this] { BtnAutoplaceClick(); });
  // textChanged also fires when the program sets the text, which is why FormShow raises FFilling
  // around its setText.
  connect(EditOptimalLength, &QLineEdit::textChanged, this, [this] { EditOptimalLengthChange(); });
  // activated reports choices by the user only, so ShowSettingsGroups can set the index without
  // moving the component.
  connect(ComboBoxAttachmentPoint, qOverload<int>(&QComboBox::activated), this,
          [this] { ComboBoxAttachmentPointChange(); });
  connect(BtnAttachedClear, &QPushButton::clicked, this, [this] { BtnAttachedResetClick(); });
  connect(BntSurfaceClear, &QPushButton::clicked, this, [this] { BntSurfaceClearClick(); });
  c->setMinimumHeight(300);
  GroupComponentPaletteCollapse();
}

// Null when no feature is set or when it is of another class, so the handlers test the result
// before they use it.
TOPlaceComponentsFeature* TOPlaceComponentsFeatureBaseForm::Feature() const {
  return dynamic_cast<TOPlaceComponentsFeature*>(GetFeature());
}

// The component selected in the palette, or null when the palette is empty or its stored index is
// no longer within the feature's list. Callers cast the result to the kind they handle and return
// if that fails.
TdovComponent* TOPlaceComponentsFeatureBaseForm::Current() const {
  TOPlaceComponentsFeature* f = Feature();
  const int32_t i = PaletteComponentIndex();
  if (!f || i < 0 || i >= f->Components().Count()) return nullptr;
  return f->Components().GetComponent(i);
}

// Finds the component by type, not by selection, so it also works while another component is
// current.
THearingInstrumentMainElectronicsComponent* TOPlaceComponentsFeatureBaseForm::MainElectronics() const {
  TOPlaceComponentsFeature* f = Feature();
  if (!f) return nullptr;
  const int32_t i = f->Components().IndexOfType(ctCUSTOM1, 0);
  return i < 0 ? nullptr : dynamic_cast<THearingInstrumentMainElectronicsComponent*>(f->Components().GetComponent(i));
}

// True only if the main electronics are the selected component and are locked; the 2-D layout uses
// this to show just the third window.
bool TOPlaceComponentsFeatureBaseForm::MainElectronicsLockedCurrent() const {
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(Current());
  return main && main->LockToXZPlane;
}

void TOPlaceComponentsFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// The check box itself holds the setting, so there is no second flag to keep in step.
bool TOPlaceComponentsFeatureBaseForm::TwoDOn() const { return ChBox2DViewsEnabled->isChecked(); }

// An empty result means there is no place to store settings, and callers then skip the registry
// altogether. The trailing separator is part of the key.
std::string TOPlaceComponentsFeatureBaseForm::EditionRegistryKey() const {
  TOPlaceComponentsFeature* f = Feature();
  if (!f || f->EditionKey.empty()) return {};
  return "SOFTWARE\\Quorin\\" + f->EditionKey + "\\";
}

// The feature may arrive through this method or through SetFeature, so both try to fill the
// palette once the base class has stored the value.
void TOPlaceComponentsFeatureBaseForm::SetTreeItem(TFeatureTreeItem* value) {
  TOFeatureBaseForm::SetTreeItem(value);
  CreationPalette();
}

void TOPlaceComponentsFeatureBaseForm::SetFeature(TObject* value) {
  TOFeatureBaseForm::SetFeature(value);
  CreationPalette();
}

void TOPlaceComponentsFeatureBaseForm::CreationPalette() {
  // Acts only while FFirstShow still holds; a feature set later leaves the palette that FormShow
  // has filled as it is.
  TOPlaceComponentsFeature* f = Feature();
  if (!FFirstShow || !f) return;
  FRotationAccumulator = 0;
  FillPalette(kPlaceFormCreatePalette);
}

// ---- Palette

void TOPlaceComponentsFeatureBaseForm::FillPalette(uint16_t types) {
  // Rebuilds three parallel arrays: entry n of FPaletteArray is a component index, and FThumbnails
  // and FNames hold that component's picture and name. Start, Position and Pressed are not
  // touched, so after a refill the caller has to select an entry and call Sync, as FormShow does.
  TOPlaceComponentsFeature* f = Feature();
  FPaletteArray.clear();
  if (f && f->Components().Count() > 0) f->ShowComponentTypes(types, FPaletteArray);
  FPalette.Count = static_cast<int32_t>(FPaletteArray.size());
  FThumbnails.clear();
  FNames.clear();
  // With no feature the array is empty, so f is not dereferenced here.
  for (int32_t index : FPaletteArray) {
    TdovComponent* c = f->Components().GetComponent(index);
    FThumbnails.push_back(c->GetThumbnail());
    FNames.push_back(c->Name);
  }
  // Up to five entries fit without scrolling, so surplus buttons disappear and the arrows show
  // from six entries on.
  for (int32_t k = 0; k < 5; ++k) FButtons[static_cast<size_t>(k)]->setVisible(k < FPalette.Count);
  BtnCycleBack->setVisible(FPalette.Count > 5);
  BtnCycleForth->setVisible(FPalette.Count > 5);
  UpdatePaletteButtons();
}

// Redraws the five buttons from FPalette. Each is blanked first, because after scrolling or a
// refill it may stand for another entry or for none.
void TOPlaceComponentsFeatureBaseForm::UpdatePaletteButtons() {
  for (int32_t k = 1; k <= 5; ++k) {
    QToolButton* b = FButtons[static_cast<size_t>(k - 1)];
    b->setIcon(QIcon());
    b->setToolTip(QString());
    b->setText(QString());
    const int32_t entry = FPalette.EntryOfButton(k);
    if (entry >= 0 && entry < static_cast<int32_t>(FNames.size())) {
      TPicture* picture = FThumbnails[static_cast<size_t>(entry)];
      const QImage image = picture ? PlacementThumbnailImage(*picture) : QImage();
      // Without a usable thumbnail the button shows the entry's number counted from 1, so entry 0
      // reads "1".
      if (!image.isNull())
        b->setIcon(QIcon(QPixmap::fromImage(image)));
      else
        b->setText(QString::number(entry + 1));
      b->setToolTip(QString::fromStdString(FNames[static_cast<size_t>(entry)]));
    }
    // With Pressed at 0 or -1 no button matches and all are up, as when the selection has been
    // scrolled out of sight.
    b->setChecked(k == FPalette.Pressed);
  }
}

void TOPlaceComponentsFeatureBaseForm::BtnComponent1Click(int32_t tag) {
  // Qt has already toggled the clicked button when this runs. A second click on the selected one
  // would leave it up although its component is still current.
  if (tag == FPalette.Pressed) {
    // The pressed button stays down.
    FButtons[static_cast<size_t>(tag - 1)]->setChecked(true);
    return;
  }
  FPalette.Pressed = tag;
  // The button group is not exclusive, so the other four are released by hand.
  for (int32_t k = 1; k <= 5; ++k) FButtons[static_cast<size_t>(k - 1)]->setChecked(k == tag);
  if (tag <= FPalette.Count) {
    // The same mapping as EntryOfButton: with Count 8 and Start 6, tag 4 gives (4 + 6 - 1) % 8 =
    // 1. Position has to be set before the next line, since PaletteComponentIndex reads it.
    FPalette.Position = FPalette.Count > 5 ? (tag + FPalette.Start - 1) % FPalette.Count : tag - 1;
    if (TOPlaceComponentsFeature* f = Feature()) f->SetCurrentComponent(PaletteComponentIndex());
    SetMoveMode(CanMoveCurrent());
    ShowSettingsGroups();
  }
  Redraw();
}

// Scrolling changes what the buttons show, not what is selected, so neither the feature nor the
// settings groups are told.
void TOPlaceComponentsFeatureBaseForm::BtnCycleForthClick() {
  FPalette.CycleForth();
  UpdatePaletteButtons();
}

void TOPlaceComponentsFeatureBaseForm::BtnCycleBackClick() {
  FPalette.CycleBack();
  UpdatePaletteButtons();
}

// Brings the buttons and the settings into line after Position was set by code and not by a click.
void TOPlaceComponentsFeatureBaseForm::SyncPaletteSelection() {
  FPalette.Sync();
  UpdatePaletteButtons();
  ShowSettingsGroups();
}

// Takes a component index, not a palette entry. A component that the palette does not list leaves
// Position alone, so a caller wanting a fallback sets Position beforehand.
void TOPlaceComponentsFeatureBaseForm::SelectPaletteComponent(int32_t index) {
  const auto it = std::find(FPaletteArray.begin(), FPaletteArray.end(), index);
  if (it != FPaletteArray.end()) FPalette.Position = static_cast<int32_t>(it - FPaletteArray.begin());
}

// Position may be left over from a longer palette, so it is clamped: 6 in a palette of four
// entries gives entry 3. Returns -1 for an empty palette.
int32_t TOPlaceComponentsFeatureBaseForm::PaletteComponentIndex() const {
  if (FPaletteArray.empty()) return -1;
  const int32_t p = std::clamp(FPalette.Position, 0, static_cast<int32_t>(FPaletteArray.size()) - 1);
  return FPaletteArray[static_cast<size_t>(p)];
}

// Carries out a change of selection: it picks the settings group by component type, refreshes the
// 2-D views, starts a new undo history and restacks the form. Without a component, or with a type
// not listed, no settings group is shown.
void TOPlaceComponentsFeatureBaseForm::ShowSettingsGroups() {
  TdovComponent* c = Current();
  TvoGroup* shown = nullptr;
  if (c) switch (c->GetComponentType()) {
      case ctCUSTOM1:
        shown = GroupTransformElectronics;
        break;
      case ctCUSTOM2:
        shown = GroupTransducer;
        break;
      case ctCUSTOM3:
        shown = GroupInitialVent;
        break;
      case ctGenericOnSurface:
        shown = GroupOnSurface;
        break;
      case ctCUSTOM6:
        shown = GroupRefence;
        break;
      case ctFreeFloating:
      case ctCUSTOM4:
        shown = GroupFreeFloating;
        break;
      case ctAttached:
        shown = GroupAttached;
        break;
      default:
        break;
    }
  for (TvoGroup* g : {GroupTransformElectronics, GroupTransducer, GroupInitialVent, GroupOnSurface, GroupRefence,
                      GroupFreeFloating, GroupAttached})
    g->setVisible(g == shown);

  UpdateComponentSections();
  Update2DViews();

  // The top window alone, at the top, for the plane-locked electronics.
  const bool locked = MainElectronicsLockedCurrent();
  View2D(0).Visible = TwoDOn() && !locked;
  View2D(1).Visible = TwoDOn() && !locked;
  // With a side of 160 the windows stand at 3, 166 and 329; the last is 166 + 160 + 3. The third
  // window moves up to 3 when the other two are hidden.
  View2D(2).SetTop(locked ? kPlaceFormWindowGap : View2D(1).Top + View2D(1).Height + kPlaceFormWindowGap);

  // The stored matrices belong to the component that was selected before. Kept, they would be
  // applied to the new one by Undo or Redo.
  FUndo.Clear();
  FRedo.Clear();
  BtnUndo->setEnabled(false);
  BtnUndo->hide();
  BtnRedo->setEnabled(false);
  BtnRedo->hide();
  // The baseline entry: the last matrix in FUndo stands for the component's present place, and
  // undoing stops at this first one. Components that do not float get no history.
  if (auto* floating = dynamic_cast<TdovFloatingComponent*>(c)) FUndo.Push(floating->GetMatrix());

  if (dynamic_cast<TdovGenericSurfaceComponent*>(c)) UpdateSurfaceHandles();
  if (auto* attached = dynamic_cast<THearingInstrumentAttachedComponent*>(c)) {
    // Entry 0 of the box is the start and entry 1 the exit, for sound bore and vent alike. The
    // items must already be there, which is why FormShow adds them before it calls
    // SyncPaletteSelection.
    const TAttachmentPoint a = attached->AttachmentPoint;
    if (a == at_SoundBoreExit || a == at_VentExit)
      ComboBoxAttachmentPoint->setCurrentIndex(1);
    else if (a == at_SoundBoreStart || a == at_VentStart)
      ComboBoxAttachmentPoint->setCurrentIndex(0);
  }
  Redraw();
  GroupComponentPaletteCollapse();
}

// Stacks the palette, the visible settings group, Advanced and the undo buttons, then fits the
// panel. It must run after any change that shows, hides or folds one of them. For a palette at 0
// with height 72, t is 77; a settings group of 96 puts Advanced at 178, and with its height of 64
// the bottom is 247.
void TOPlaceComponentsFeatureBaseForm::GroupComponentPaletteCollapse() {
  const int32_t t = GroupPalette->y() + GroupPalette->height() + kPlaceFormGap;
  GroupFreeFloating->move(GroupFreeFloating->x(), t);
  GroupTransformElectronics->move(GroupTransformElectronics->x(), t);
  for (TvoGroup* g :
       {GroupFreeFloating, GroupTransformElectronics, GroupTransducer, GroupOnSurface, GroupRefence, GroupAttached})
    if (!g->isHidden()) {
      // The other settings groups stand where the first one does.
      g->move(g->x(), t);
      GroupAdvanced->move(GroupAdvanced->x(), t + g->height() + kPlaceFormGap);
      break;
    }
  GroupInitialVent->move(GroupInitialVent->x(), t);
  int32_t bottom = GroupAdvanced->y() + GroupAdvanced->height() + kPlaceFormGap;
  // One visible button is enough to claim the row, as both stand at the same height.
  if (!BtnUndo->isHidden() || !BtnRedo->isHidden()) {
    const int32_t top = GroupAdvanced->y() + GroupAdvanced->height() + kPlaceFormGap;
    BtnUndo->move(BtnUndo->x(), top);
    BtnRedo->move(BtnRedo->x(), top);
    bottom = BtnUndo->y() + BtnUndo->height() + kPlaceFormGap;
  }
  // Equal minimum and maximum fix the panel's height, so that adjustSize can shrink the window as
  // well as enlarge it.
  ClientPanel->setMinimumHeight(bottom);
  ClientPanel->setMaximumHeight(bottom);
  adjustSize();
}

// ---- Showing and hiding

void TOPlaceComponentsFeatureBaseForm::FormShow() {
  TOPlaceComponentsFeature* f = Feature();
  if (f && FFirstShow) {
    // Components the skin placed by a stored selection replay it once.
    for (int32_t i = 0; i < f->Components().Count(); ++i) {
      // The component is skipped unless it is marked PlaceFromSelection and has a stored
      // selection, and unless there is an input model to replay it on.
      auto* s = dynamic_cast<THearingInstrumentGenericSurfaceComponent*>(f->Components().GetComponent(i));
      TSysModel* input = f->GetInputModel();
      if (!s || !s->PlaceFromSelection || !input || s->Selection->Count == 0) continue;
      // The selection is pointed at the input model for the replay and afterwards at the
      // component's stage model, if there is one.
      s->Selection->OModel = input;
      s->Selection->Execute();
      if (auto* first = s->Selection->GetSelection(0)->DataAs<TssaClosestSelection>();
          first && first->Found && first->HitFacet) {
        // Point and direction are replaced only by a hit that was found and has a facet; otherwise
        // the stored values stay.
        s->IntersectionPoint = first->HitPoint;
        s->TiltDirection = first->HitFacet->Normal;
      }
      if (TSysModel* stage = f->StageModel(i)) s->Selection->OModel = stage;
    }
  }
  TOFeatureBaseForm::FormShow();
  if (!f) return;
  FSplineMenu = std::make_unique<TivRightClickTSysSplineComponentA>(this);
  SetMoveMode(false);
  ChBoxLockToXZPlane->setChecked(true);
  ChBoxLockToXZPlane->hide();
  // Both callbacks are taken off while the feature is set up, so the rebuild and placement below
  // cannot report a move or change that the user did not make. They are put back after
  // PlaceCurrentComponent; a return added in between would leave the feature without them.
  const auto savedMoved = f->OnMainElectronicsMoved;
  const auto savedChanged = f->OnMainElectronicsChanged;
  f->OnMainElectronicsMoved = nullptr;
  f->OnMainElectronicsChanged = nullptr;
  FillPalette(kPlaceFormShowPalette);
  if (THearingInstrumentMainElectronicsComponent* main = MainElectronics()) {
    // The lock is set before the plane is stored, the same order as in ChBoxLockToXZPlaneClick.
    main->LockToXZPlane = true;
    f->StoreMainElectronicsPlane();
  }
  const int32_t receiverIndex = f->Components().IndexOfType(ctCUSTOM2, 0);
  if (receiverIndex >= 0)
    if (auto* receiver =
            dynamic_cast<THearingInstrumentTransducerComponent*>(f->Components().GetComponent(receiverIndex))) {
      f->TransducerFromTipFitting();
      f->DetermineTransducerPlane();
      f->EvaluateTransducerAlignment();
      // The box shows a rounded value. Without FFilling, the change handler would write it back,
      // and a length of 4.26 would become 4.3 just by opening the form.
      FFilling = true;
      EditOptimalLength->setText(PlaceFormOneDecimal(receiver->OptimalTubeLength));
      FFilling = false;
    }
  f->Rebuild();
  // Entry 0 is the fallback if the feature's current component is not listed in the palette.
  FPalette.Position = 0;
  SelectPaletteComponent(f->GetCurrentComponent());
  // For the main electronics the cut model is built and marked current before the component is
  // placed.
  if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(Current())) {
    f->BuildMainElectronicsCutModel();
    f->CutModelCurrent = true;
  }
  f->PlaceCurrentComponent();
  f->OnMainElectronicsMoved = savedMoved;
  f->OnMainElectronicsChanged = savedChanged;
  for (QToolButton* b : FButtons) b->show();
  for (int32_t k = 5; k > FPalette.Count && k >= 1; --k) FButtons[static_cast<size_t>(k - 1)]->hide();
  BtnCycleBack->setVisible(FPalette.Count > 5);
  BtnCycleForth->setVisible(FPalette.Count > 5);
  ComboBoxAttachmentPoint->clear();
  // The items carry translated captions. ComboBoxAttachmentPointChange compares the chosen text
  // with the same lookups, so both places must use the same constants.
  ComboBoxAttachmentPoint->addItem(
      QString::fromStdString(FAssemblyForm ? FAssemblyForm->Text("", kPlaceFormVentStart) : kPlaceFormVentStart));
  ComboBoxAttachmentPoint->addItem(
      QString::fromStdString(FAssemblyForm ? FAssemblyForm->Text("", kPlaceFormVentExit) : kPlaceFormVentExit));
  ComboBoxAttachmentPoint->setCurrentIndex(0);
  // The output node is hidden and ApplyOnPlace is off while the form is open; FormHide sets both
  // back.
  f->SetOutputNodeVisible(false);
  f->ApplyOnPlace = false;
  if (auto* output = dynamic_cast<TSysModel*>(f->GetOutputModel())) output->Facets.FreeSearchCube();
  const std::string key = EditionRegistryKey();
  if (!key.empty()) {
    TRegistry registry;
    // Opened for reading only, so showing the form creates no key. If the value is absent, the
    // check box keeps its state.
    if (registry.OpenKeyReadOnly(key) && registry.ValueExists(kRegistryValue)) {
      try {
        ChBox2DViewsEnabled->setChecked(registry.ReadBool(kRegistryValue));
      } catch (const ERegistryException&) {
        // A value that is no number leaves the box as it is.
      }
    }
  }
  // Comes after the palette, the attachment box and the 2-D setting are filled, because
  // ShowSettingsGroups reads all three.
  SyncPaletteSelection();
  // setChecked has not run the click handler, so the windows are laid out here if the stored
  // setting turned them on.
  if (TwoDOn()) ChBox2DViewsEnabledClick();
}

// Undoes what FormShow set up. The timer is stopped early so that it cannot fire on a hidden form,
// and the 2-D windows are hidden one by one because they are drawn in the view, not in this
// window.
void TOPlaceComponentsFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  TransformEndTimer->stop();
  BtnCycleBack->hide();
  BtnCycleForth->hide();
  for (auto& w : F2DWindows) w->Visible = false;
  TOPlaceComponentsFeature* f = Feature();
  if (!f) return;
  f->Components().SetVisibleForAll(false);
  THearingInstrumentMainElectronicsComponent* main = MainElectronics();
  // The change is reported once, on closing, and only if the placement did change; the rebuild
  // follows the callback so that it takes in what the callback did.
  if (main && main->PlacementChanged && f->OnMainElectronicsChanged) {
    f->OnMainElectronicsChanged(f);
    f->Rebuild();
  }
  f->SetOutputNodeVisible(true);
  f->ApplyOnPlace = true;
  FSplineMenu.reset();
  // Ends the life of the list that GetModelList returned, so its pointer must not be kept beyond
  // this point.
  FModelList.reset();
}

// The form owns the list and refills the same object at each call, so a later call changes what an
// earlier caller holds. Components that are invisible or have no display model are left out.
TFeatureModelList* TOPlaceComponentsFeatureBaseForm::GetModelList() {
  if (!FModelList) FModelList = std::make_unique<TFeatureModelList>();
  FModelList->Clear();
  if (TOPlaceComponentsFeature* f = Feature())
    for (int32_t i = 0; i < f->Components().Count(); ++i)
      if (f->Components().GetComponent(i)->GetVisible())
        if (TSysModel* m = f->DisplayModel(i)) FModelList->Add(m);
  return FModelList.get();
}

// ---- Settings

void TOPlaceComponentsFeatureBaseForm::Lay2DViewsOut() {
  // Puts the windows in a column at the right edge. A 1200 x 900 view gives a side of min(225,
  // 300) = 225, a left edge of 1200 - 225 - 3 = 972 and tops at 3, 231 and 459.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  const int32_t width = view ? view->GetViewWidth() : 0, height = view ? view->GetViewHeight() : 0;
  const int32_t s = std::max(kPlaceFormLeast2D, std::min(height / 4, width / 4));
  const bool locked = MainElectronicsLockedCurrent();
  int32_t top = kPlaceFormWindowGap;
  for (int32_t w = 0; w < 3; ++w) {
    Tni2DWindow& win = View2D(w);
    win.View = view;
    win.RightMargin = kPlaceFormWindowGap;
    win.SetWidth(s);
    win.SetHeight(s);
    win.SetLeft(width - s - kPlaceFormWindowGap);
    win.SetTop(top);
    top += s + kPlaceFormWindowGap;
    // The third window is always shown here; the first two give way when the selected main
    // electronics are locked, and the third then takes the top place.
    win.Visible = w == 2 || !locked;
  }
  if (locked) View2D(2).SetTop(kPlaceFormWindowGap);
}

// Stores the choice in the registry, then shows or hides the windows. The layout comes before
// Update2DViews, since it gives the windows their view, size and visibility.
void TOPlaceComponentsFeatureBaseForm::ChBox2DViewsEnabledClick() {
  if (!FAssemblyForm) return;
  const std::string key = EditionRegistryKey();
  if (!key.empty()) {
    TRegistry registry;
    if (registry.OpenKey(key, /*canCreate=*/true)) registry.WriteBool(kRegistryValue, TwoDOn());
  }
  if (TwoDOn()) {
    UpdateComponentSections();
    Lay2DViewsOut();
    if (TOPlaceComponentsFeature* f = Feature()) f->PlaceCurrentComponent();
    Update2DViews();
  } else {
    for (auto& w : F2DWindows) w->Visible = false;
  }
  Redraw();
}

void TOPlaceComponentsFeatureBaseForm::ChBoxLockToXZPlaneClick() {
  TOPlaceComponentsFeature* f = Feature();
  THearingInstrumentMainElectronicsComponent* main = MainElectronics();
  if (!f || !main) return;
  main->LockToXZPlane = ChBoxLockToXZPlane->isChecked();
  // The plane is stored again after each change of the lock, whichever component is selected.
  f->StoreMainElectronicsPlane();
  Redraw();
}

// Placing by plane and move mode exclude each other. Unticking the box does not switch move mode
// back on.
void TOPlaceComponentsFeatureBaseForm::ChboxPlaceByPlaneClick() {
  if (ChboxPlaceByPlane->isChecked()) SetMoveMode(false);
}

void TOPlaceComponentsFeatureBaseForm::BtnFreeFloatMoveClearClick() {
  TOPlaceComponentsFeature* f = Feature();
  if (!f) return;
  // Lives until the handler returns and so spans both the move and the redraw.
  TPlacementWaitCursor wait;
  f->MoveClear();
  Redraw();
}

// Works only while the receiver is the selected component; the label is refreshed afterwards from
// the tube length the feature holds by then.
void TOPlaceComponentsFeatureBaseForm::BtnAutoplaceClick() {
  TOPlaceComponentsFeature* f = Feature();
  auto* receiver = dynamic_cast<THearingInstrumentTransducerComponent*>(Current());
  if (!f || !receiver) return;
  f->AutoPlaceTransducer();
  ShowTubeLength(*receiver);
}

void TOPlaceComponentsFeatureBaseForm::ShowTubeLength(const THearingInstrumentTransducerComponent& receiver) {
  LabelTubeLength->setText(PlaceFormOneDecimal(receiver.TubeLength));
}

// Changes the first component of type ctCUSTOM2, whether or not it is selected. The length is
// stored but nothing is placed again here.
void TOPlaceComponentsFeatureBaseForm::EditOptimalLengthChange() {
  if (FFilling) return;
  TOPlaceComponentsFeature* f = Feature();
  if (!f) return;
  const int32_t i = f->Components().IndexOfType(ctCUSTOM2, 0);
  auto* receiver =
      i < 0 ? nullptr : dynamic_cast<THearingInstrumentTransducerComponent*>(f->Components().GetComponent(i));
  if (!receiver) return;
  // Half-typed texts ("", "4.", "-") are normal while typing: they keep the
  // length and only mark the edit.
  float value = 0;
  FOptimalLengthInvalid = !PlaceFormParseLength(EditOptimalLength->text(), value);
  EditOptimalLength->setStyleSheet(FOptimalLengthInvalid ? QStringLiteral("color: red") : QString());
  if (!FOptimalLengthInvalid) receiver->OptimalTubeLength = value;
}

// Translates the chosen caption back into an attachment point. A text that matches neither caption
// keeps the old point, and the component is placed only if the frame there is usable.
void TOPlaceComponentsFeatureBaseForm::ComboBoxAttachmentPointChange() {
  TOPlaceComponentsFeature* f = Feature();
  auto* attached = dynamic_cast<THearingInstrumentAttachedComponent*>(Current());
  if (!f || !attached) return;
  const std::string text = ComboBoxAttachmentPoint->currentText().toStdString();
  const std::string start = FAssemblyForm ? FAssemblyForm->Text("", kPlaceFormVentStart) : kPlaceFormVentStart;
  const std::string exit = FAssemblyForm ? FAssemblyForm->Text("", kPlaceFormVentExit) : kPlaceFormVentExit;
  if (text == start)
    attached->AttachmentPoint = at_VentStart;
  else if (text == exit)
    attached->AttachmentPoint = at_VentExit;
  if (TakeAttachmentFrame(*attached)) {
    UpdateSurfaceHandles();
    f->PlaceCurrentComponent();
  }
}

// Moves the component's point and direction to the attachment point and marks it applied. On
// false, point and direction have already been overwritten, but Normal and the applied state are
// unchanged.
bool TOPlaceComponentsFeatureBaseForm::TakeAttachmentFrame(THearingInstrumentAttachedComponent& attached) {
  TOPlaceComponentsFeature* f = Feature();
  if (!f) return false;
  // Starts from zero vectors, so a frame that is not filled in has length 0 and fails the test
  // below. The x axis is requested but not kept.
  TVector3f position{}, z{}, x{};
  f->GetAttachmentFrame(attached.AttachmentPoint, position, z, x);
  attached.IntersectionPoint = position;
  attached.TiltDirection = z;
  // The limit is on the squared length: 0.1 corresponds to a length of about 0.32, so a unit
  // vector passes with 1.
  if (VectorSqrLength3f(attached.TiltDirection) <= 0.1f) return false;
  attached.Normal = attached.TiltDirection;
  attached.SetApplied(true);
  return true;
}

void TOPlaceComponentsFeatureBaseForm::BtnAttachedResetClick() {
  TOPlaceComponentsFeature* f = Feature();
  auto* attached = dynamic_cast<THearingInstrumentAttachedComponent*>(Current());
  if (!f || !attached) return;
  // Offset and rotation are cleared before the frame is taken again, so the component returns to
  // the plain attachment point. Unlike the combo box handler, this one places it whatever the
  // frame test says.
  attached->Offset = 0;
  attached->Rotation = 0;
  TakeAttachmentFrame(*attached);
  UpdateSurfaceHandles();
  f->PlaceCurrentComponent();
}

void TOPlaceComponentsFeatureBaseForm::BntSurfaceClearClick() {
  TOPlaceComponentsFeature* f = Feature();
  auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(Current());
  if (!f || !s) return;
  // The selection, the vectors derived from it and the models built from them are cleared
  // together; leaving one out would keep part of the old placement alive.
  s->Selection->ClearSelections();
  s->Point = s->Normal = s->TiltDirection = s->IntersectionPoint = TVector3f{0, 0, 0};
  s->Offset = 0;
  s->Marked = false;
  s->Rotation = 0;
  // Gives the index of the same component as Current, since both read the palette position.
  const int32_t i = PaletteComponentIndex();
  f->ResetStageModel(i);
  if (TSysModel* display = f->DisplayModel(i)) display->Clear();
  Redraw();
}

// Closes a transformation: the matrix reached goes on the undo list, and the component is then
// applied. Components that do not float are applied without an undo entry.
void TOPlaceComponentsFeatureBaseForm::TransformEndTimerTimer() {
  TransformEndTimer->stop();
  TOPlaceComponentsFeature* f = Feature();
  if (!f) return;
  if (auto* floating = dynamic_cast<TdovFloatingComponent*>(Current())) {
    FUndo.Push(floating->GetMatrix());
    BtnUndo->setEnabled(true);
    BtnUndo->show();
    // A new move starts a new branch, so the undone matrices no longer follow from the present one
    // and are dropped.
    if (FRedo.Count() > 0) {
      FRedo.Clear();
      BtnRedo->setEnabled(false);
      BtnRedo->hide();
    }
  }
  f->ApplyCurrentComponent();
  GroupComponentPaletteCollapse();
}

// Steps back by one matrix. With FUndo holding A, B, C, C goes to FRedo, FUndo keeps A, B, and the
// component is set to B.
void TOPlaceComponentsFeatureBaseForm::BtnUndoClick() {
  TOPlaceComponentsFeature* f = Feature();
  auto* floating = dynamic_cast<TdovFloatingComponent*>(Current());
  if (!f || !floating) return;
  // A move still waiting for the timer is recorded first; otherwise it would have no entry of its
  // own and Redo could not bring it back.
  if (TransformEndTimer->isActive()) TransformEndTimerTimer();
  // The baseline pushed at selection stays.
  if (FUndo.Count() <= 1) return;
  // Must precede the Delete below, which removes this entry from FUndo.
  FRedo.Push(FUndo.Last());
  BtnRedo->setEnabled(true);
  BtnRedo->show();
  FUndo.Delete(FUndo.Count() - 1);
  if (FUndo.Count() <= 1) BtnUndo->hide();
  floating->SetMatrix(FUndo.Last());
  f->PlaceCurrentComponent();
  GroupComponentPaletteCollapse();
  Redraw();
}

// The reverse of BtnUndoClick: with A, B in FUndo and C in FRedo, C moves back and becomes the
// component's matrix. It is read from FUndo because the FRedo entry is deleted by then.
void TOPlaceComponentsFeatureBaseForm::BtnRedoClick() {
  TOPlaceComponentsFeature* f = Feature();
  auto* floating = dynamic_cast<TdovFloatingComponent*>(Current());
  if (!f || !floating || FRedo.Count() == 0) return;
  FUndo.Push(FRedo.Last());
  BtnUndo->setEnabled(true);
  BtnUndo->show();
  FRedo.Delete(FRedo.Count() - 1);
  if (FRedo.Count() == 0) BtnRedo->hide();
  floating->SetMatrix(FUndo.Last());
  f->PlaceCurrentComponent();
  GroupComponentPaletteCollapse();
  Redraw();
}

// This and the next two handlers take the link candidate of the assembly form and pass it to the
// feature; a candidate that is no TFeature is ignored.
void TOPlaceComponentsFeatureBaseForm::TntButton1Click() {
  if (TOPlaceComponentsFeature* f = Feature())
    if (auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm))) f->LinkFillet(candidate);
}

void TOPlaceComponentsFeatureBaseForm::TntButton2Click() {
  if (TOPlaceComponentsFeature* f = Feature())
    if (auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm))) f->LinkTipFitting(candidate);
}

void TOPlaceComponentsFeatureBaseForm::TntButton3Click() {
  if (TOPlaceComponentsFeature* f = Feature())
    if (auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm))) f->LinkInnerShell(candidate);
}

void RegisterPlaceComponentsEditor() {
  // The class is registered by name with a function that creates the form on demand. Ownership
  // passes to the caller through the unique_ptr, so the name must match the one used for the
  // lookup.
  RegisterFeatureEditorClass("TOPlaceComponentsFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOPlaceComponentsFeatureBaseForm>(document);
                             });
}

namespace {
// Initialising this constant runs the registration at program start. The comma expression discards
// the void call and yields true, which serves only to give the constant a value.
const bool kPlaceComponentsEditorRegistered = (RegisterPlaceComponentsEditor(), true);
}  // namespace
