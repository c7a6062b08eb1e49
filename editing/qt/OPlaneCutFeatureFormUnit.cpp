/*
 * Runs the window of the plane cut: it builds the tabs, turns their controls into settings and
 * leaves the geometry to FOperation. The operation works from a copy of the settings, so the code
 * refreshes FOperation.Settings from FormSettings before it calls for a plane, a rebuild or a
 * search. Up to three other tree items can be linked as dummy, simplified dummy and ear, and each
 * link is checked against the tree whenever it is used. Rebuild passes the cut to the shared
 * rebuild cycle, and the click handlers mostly update the plane first, then rebuild, then redraw.
 * The edition and user level decide which extra panels and checks apply.
 */
#include "editing/qt/OPlaneCutFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "editing/OTransformationFeatureUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/qt/voSelectionListBoxQt.h"

WB_REGISTER_CLASS(TOPlaneCutFeatureForm);

namespace {

constexpr char kOPlaneCutFeatureFormUnableToPerform[] = "Unable to perform plane cut (%s), try to replace objects";
constexpr TTextKey kOPlaneCutFeatureFormPlaneCutEarCaption{"Ostrava_PlaneCutEar_Caption", "Plane Cut Ear"};
constexpr TTextKey kOPlaneCutFeatureFormFinalPlacementCaption{"Ostrava_FinalPlacement_Caption", "Final Placement"};
constexpr TTextKey kPlaceBalls{"Mordana_OPlaneCut_PlaceBalls", "Please place 3 selection balls defining the cut plane"};
constexpr TTextKey kNoTopSpline{"Mordana_OPlaneCut_NoTopSpline",
                                "Unable to create top spline. Try to replace selection balls"};
// Range end for edits that need a bound but have no narrower limit of their own.
constexpr double kLargeValue = 1.0e6;

// One line high, because a link shows at most one item: SetLink empties the list before it adds a
// name.
QListWidget* OPlaneCutFeatureFormNewLinkList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setFixedHeight(24);
  return list;
}

// A titled group holding one list.
QGroupBox* NewListGroup(QWidget* parent, const char* name, const char* caption, QListWidget* list) {
  auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
  group->setObjectName(QString::fromLatin1(name));
  auto* rows = new QVBoxLayout(group);
  // The list was created with the tab as its parent. From here the group owns it and deletes it.
  list->setParent(group);
  rows->addWidget(list);
  return group;
}

QToolButton* NewArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setArrowType(arrow);
  button->setFixedSize(16, 11);
  return button;
}

// An up and a down arrow stacked, as the spin buttons beside an edit.
QWidget* NewSpinButtons(QWidget* parent, const char* name, QToolButton*& up, QToolButton*& down) {
  // Both buttons come back through the reference parameters so that the caller can connect them.
  // The object names derive from the given one: "SpinBtnOffset" gives "SpinBtnOffsetUp" and
  // "SpinBtnOffsetDown".
  auto* spin = new QWidget(parent);
  spin->setObjectName(QString::fromLatin1(name));
  auto* arrows = new QVBoxLayout(spin);
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  up = NewArrowButton(spin, (std::string(name) + "Up").c_str(), Qt::UpArrow);
  down = NewArrowButton(spin, (std::string(name) + "Down").c_str(), Qt::DownArrow);
  arrows->addWidget(up);
  arrows->addWidget(down);
  return spin;
}

// The hint serves as the visible text and as the tooltip, since no icon is set here.
QToolButton* NewPictureButton(QWidget* parent, const char* name, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromLatin1(hint));
  button->setToolTip(QString::fromLatin1(hint));
  return button;
}

// Level and edition are read from the global properties on each call, not cached, so a change
// shows at the next use.
bool OPlaneCutFeatureFormIsNormalUser() { return GlobalMordanaProperty().UserLevel == 0; }
uint8_t OPlaneCutFeatureFormEdition() { return GlobalMordanaProperty().Edition; }

}  // namespace

// The order matters. The tabs and edition panels must exist before ConnectControls, which
// dereferences controls from all of them, and the ball list wraps a list widget that
// BuildSettingsTab creates.
TOPlaneCutFeatureForm::TOPlaneCutFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Plane Cut"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_PlaneCut"));
  BuildSettingsTab();
  BuildGeneralTab();
  BuildOtherTabs();
  BuildEditionPanels();
  // Wide enough for all tab captions plus a small margin. It has to follow the building of the
  // tabs, because the size hint counts only those already added.
  TC1->setMinimumWidth(TC1->tabBar()->sizeHint().width() + 16);
  FBallList = std::make_unique<TSelectionListBoxQt>(ListBoxSelectionItems);
  // The selection gets a plain pointer while FBallList keeps ownership, which is why the
  // destructor takes the pointer back.
  FOperation.Balls().ListBox = FBallList.get();
  ConnectControls();
}

TOPlaneCutFeatureForm::~TOPlaneCutFeatureForm() {
  // The list box goes with the form; the selection must not write to it.
  FOperation.Balls().ListBox = nullptr;
}

// The new page goes after the existing ones, so the order of the calls fixes its index.
QWidget* TOPlaneCutFeatureForm::NewTab(const char* name, const char* caption) {
  auto* panel = new QWidget(TC1);
  panel->setObjectName(QString::fromLatin1(name));
  TC1->addTab(panel, QString::fromLatin1(caption));
  return panel;
}

void TOPlaneCutFeatureForm::BuildSettingsTab() {
  QWidget* p = PanelSettings;
  auto* tab = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  EditOffset = NewRangeEdit<TPBNumEdit>(p, "EditOffset", -kLargeValue, kLargeValue, 0, 2);
  auto* offsetRow = new QHBoxLayout;
  offsetRow->addWidget(EditOffset, 1);
  offsetRow->addWidget(NewSpinButtons(p, "SpinBtnOffset", SpinBtnOffsetUp, SpinBtnOffsetDown));
  offsetRow->addWidget(NewLabel(p, "LabelOffsetUnit", "mm"));
  // Read once, before anything is added: the label raises rowCount(), and a second call would put
  // the edit one row below its label.
  const int row = grid->rowCount();
  grid->addWidget(NewLabel(p, "LabelOffset", "Offset"), row, 0);
  grid->addLayout(offsetRow, row, 1);
  // The distance starts at zero and has no negative range, unlike the offset, which may lie on
  // either side of the plane.
  EditContractEdgeDist = NewRangeEdit<TPBNumEdit>(p, "EditContractEdgeDist", 0, kLargeValue, 0, 2);
  AddRow(grid, "LabelContractEdgeDist", "Contract edge distance", EditContractEdgeDist,
         NewLabel(p, "LabelContractUnit", "mm"));
  tab->addLayout(grid);
  GroupSelectionItems = new QGroupBox(QStringLiteral(" Selection items "), p);
  GroupSelectionItems->setObjectName(QStringLiteral("GroupSelectionItems"));
  auto* items = new QVBoxLayout(GroupSelectionItems);
  ListBoxSelectionItems = new QListWidget(GroupSelectionItems);
  ListBoxSelectionItems->setObjectName(QStringLiteral("ListBoxSelectionItems"));
  ListBoxSelectionItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBoxSelectionItems->setFixedHeight(60);
  items->addWidget(ListBoxSelectionItems);
  BtnClear = NewButton(GroupSelectionItems, "BtnClear", "Clear", "!Mordana_OPlaneCut_Clear");
  items->addWidget(BtnClear, 0, Qt::AlignLeft);
  tab->addWidget(GroupSelectionItems);
  ChBoxSwapCutDirrection = NewCheckBox(p, "ChBoxSwapCutDirrection", "Swap cutting dirrection", false);
  ChBoxLocal = NewCheckBox(p, "ChBoxLocal", "Local Plane Cut", false);
  ChBoxHAFillTipCut = NewCheckBox(p, "ChBoxHAFillTipCut", "HA fill tip cut", false);
  for (QCheckBox* box : {ChBoxSwapCutDirrection, ChBoxLocal, ChBoxHAFillTipCut}) tab->addWidget(box);
  tab->addStretch(1);
}

void TOPlaneCutFeatureForm::BuildGeneralTab() {
  // "Only selected" means nothing to a cut.
  ChBoxOnlySelected->hide();
  // The cast is unchecked and relies on the base form having given this group a vertical box
  // layout. Another layout type there would break this without a compile error.
  auto* boxes = static_cast<QVBoxLayout*>(GroupGeneral->layout());
  QWidget* g = GroupGeneral;
  ChBoxCloseCut = NewCheckBox(g, "ChBoxCloseCut", "Close cut", true);
  ChBoxCutPreview = NewCheckBox(g, "ChBoxCutPreview", "Cut preview", true);
  ChBoxClosePreview = NewCheckBox(g, "ChBoxClosePreview", "Close preview", false);
  ChBoxOnlyOnMouseRelease = NewCheckBox(g, "ChBoxOnlyOnMouseRelease", "Only on mouse release", true);
  ChBoxShowBalls = NewCheckBox(g, "ChBoxShowBalls", "Show Balls", true);
  ChBoxShowCuttingPlane = NewCheckBox(g, "ChBoxShowCuttingPlane", "Show Cutting Plane", true);
  ChBoxAutoPlaceBalls = NewCheckBox(g, "ChBoxAutoPlaceBalls", "Auto place balls on enter", false);
  chboxCreateSplines = NewCheckBox(g, "chboxCreateSplines", "Create splines", false);
  chboxCloseIntersectedHoles = NewCheckBox(g, "chboxCloseIntersectedHoles", "Close intersected holes", false);
  ChBoxDoNothing = NewCheckBox(g, "ChBoxDoNothing", "Do Nothing", false);
  for (QCheckBox* box :
       {ChBoxCloseCut, ChBoxCutPreview, ChBoxClosePreview, ChBoxOnlyOnMouseRelease, ChBoxShowBalls,
        ChBoxShowCuttingPlane, ChBoxAutoPlaceBalls, chboxCreateSplines, chboxCloseIntersectedHoles, ChBoxDoNothing})
    boxes->addWidget(box);
}

void TOPlaneCutFeatureForm::BuildOtherTabs() {
  // The pages are created in the order Dummy, Advanced, Auto. IsTab and ResolveParkedReferences
  // use TTab values as page indices, so reordering these calls without changing the enum would
  // send links to the wrong place.
  PanelDummy = NewTab("PanelDummy", "Dummy");
  auto* dummy = new QVBoxLayout(PanelDummy);
  ChBoxShowIntersectLines = NewCheckBox(PanelDummy, "ChBoxShowIntersectLines", "Show intersection lines", false);
  ChBoxEnIntersectTest = NewCheckBox(PanelDummy, "ChBoxEnIntersectTest", "Enable intersecion test", false);
  dummy->addWidget(ChBoxShowIntersectLines);
  dummy->addWidget(ChBoxEnIntersectTest);
  ListBoxDummyModel = OPlaneCutFeatureFormNewLinkList(PanelDummy, "ListBoxDummyModel");
  dummy->addWidget(NewListGroup(PanelDummy, "GroupDummyModel", " Dummy model transform", ListBoxDummyModel));
  ListBoxSimplifiedDummyModel = OPlaneCutFeatureFormNewLinkList(PanelDummy, "ListBoxSimplifiedDummyModel");
  dummy->addWidget(
      NewListGroup(PanelDummy, "GroupSimplifiedDummyModel", "Simplified dummy model", ListBoxSimplifiedDummyModel));
  dummy->addStretch(1);

  PanelAdvanced = NewTab("PanelAdvanced", "Advanced");
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  advanced->addWidget(
      NewLabel(PanelAdvanced, "LabelSmallCollisions", "Show arrow on small collision with length less than:"));
  EditSmallCollisions = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "EditSmallCollisions", 0, kLargeValue, 20.0, 1);
  advanced->addWidget(EditSmallCollisions);
  ListBoxEarModel = OPlaneCutFeatureFormNewLinkList(PanelAdvanced, "ListBoxEarModel");
  advanced->addWidget(NewListGroup(PanelAdvanced, "GroupEarModel", " Ear model ", ListBoxEarModel));
  ChBoxShowEarIntersect =
      NewCheckBox(PanelAdvanced, "ChBoxShowEarIntersect", "Show intersection between ear and dummy", false);
  ChBoxShowEar = NewCheckBox(PanelAdvanced, "ChBoxShowEar", "Show ear", false);
  ChBoxShowCutLines = NewCheckBox(PanelAdvanced, "ChBoxShowCutLines", "Show cut lines", true);
  for (QCheckBox* box : {ChBoxShowEarIntersect, ChBoxShowEar, ChBoxShowCutLines}) advanced->addWidget(box);
  advanced->addStretch(1);

  PanelAuto = NewTab("PanelAuto", "Auto");
  auto* autoTab = new QVBoxLayout(PanelAuto);
  QWidget* a = PanelAuto;
  auto* pan = new QGridLayout;
  ChBoxAutoPanEarCollision = NewCheckBox(a, "ChBoxAutoPanEarCollision", "Ear collision", true);
  ChBoxAutoPanShellCollision = NewCheckBox(a, "ChBoxAutoPanShellCollision", "Shell collision", true);
  pan->addWidget(ChBoxAutoPanEarCollision, 0, 0);
  pan->addWidget(ChBoxAutoPanShellCollision, 0, 1);
  ChBoxKeepAngle = NewCheckBox(a, "ChBoxKeepAngle", "Keep angle", false);
  // Hidden but still created, because the feature-tree record has a field bound to a control of
  // this name.
  ChBoxKeepAngle->hide();
  auto* buttons = new QHBoxLayout;
  BtnAutoPanDummy1 = NewPictureButton(a, "BtnAutoPanDummy1", "Pan by collision");
  BtnAutoPanDummy2 = NewPictureButton(a, "BtnAutoPanDummy2", "Pan by distance");
  BtnAutoMoveUpDown = NewPictureButton(a, "BtnAutoMoveUpDown", "Move balls down");
  for (QToolButton* b : {BtnAutoPanDummy1, BtnAutoPanDummy2, BtnAutoMoveUpDown}) buttons->addWidget(b);
  autoTab->addLayout(pan);
  autoTab->addLayout(buttons);
  auto* values = new QGridLayout;
  EditShellOffset = NewRangeEdit<TPBNumEdit>(a, "EditShellOffset", -kLargeValue, kLargeValue, 0.6, 2);
  AddRow(values, "LabelShellOffset", "ShellOffset", EditShellOffset);
  EditEarPenaltyFactor = NewRangeEdit<TPBNumEdit>(a, "EditEarPenaltyFactor", -kLargeValue, kLargeValue, 1.0, 2);
  AddRow(values, "LabelEarPenaltyFactor", "Ear penalty factor", EditEarPenaltyFactor);
  EditShellPenaltyFactor = NewRangeEdit<TPBNumEdit>(a, "EditShellPenaltyFactor", -kLargeValue, kLargeValue, 2.0, 2);
  AddRow(values, "LabelShellPenaltyFactor", "Shell penalty factor", EditShellPenaltyFactor);
  EditMaxIterations = NewSpinEdit(a, "EditMaxIterations", 0, 1000000, 4);
  AddRow(values, "LabelMaxIterations", "Max iterations", EditMaxIterations);
  EditInitialStepSize = NewRangeEdit<TPBNumEdit>(a, "EditInitialStepSize", 0, kLargeValue, 0.3, 2);
  AddRow(values, "LabelInitialStepSize", "Initial step size", EditInitialStepSize, NewLabel(a, "LabelStepUnit", "mm"));
  autoTab->addLayout(values);
  LabelIterationNr = NewLabel(a, "LabelIterationNr", "Iteration nr. -");
  LabelStepSize = NewLabel(a, "LabelStepSize", "Step size: -");
  Label7 = NewLabel(a, "Label7", "Penalty =");
  for (QLabel* label : {LabelIterationNr, LabelStepSize, Label7}) autoTab->addWidget(label);
  GaugeIteration = new QProgressBar(a);
  GaugeIteration->setObjectName(QStringLiteral("GaugeIteration"));
  // The range matches the percent values that the search reports through SearchHost.
  GaugeIteration->setRange(0, 100);
  GaugeIteration->setValue(0);
  GaugeIteration->setTextVisible(false);
  // The same sheet is set again by the Gauge callback of SearchHost, which switches the background
  // between this grey and white. A change of look has to be made in both places.
  GaugeIteration->setStyleSheet(
      QStringLiteral("QProgressBar { background: #c0c0c0; } QProgressBar::chunk { background: blue; }"));
  autoTab->addWidget(GaugeIteration);
  auto* placeGroup = new QGroupBox(QStringLiteral("Auto place B"), a);
  placeGroup->setObjectName(QStringLiteral("GroupAutoPlaceB"));
  auto* place = new QGridLayout(placeGroup);
  chboxAutoPlaceEarColl = NewCheckBox(placeGroup, "chboxAutoPlaceEarColl", "Ear collision", false);
  place->addWidget(chboxAutoPlaceEarColl, 0, 0, 1, 2);
  PBAutoPlaceEarCost = NewRangeEdit<TPBNumEdit>(placeGroup, "PBAutoPlaceEarCost", -kLargeValue, kLargeValue, 0.01, 3);
  AddRow(place, "LabelAutoPlaceEarCost", "Ear cost:", PBAutoPlaceEarCost);
  PBAutoPlaceShellCost =
      NewRangeEdit<TPBNumEdit>(placeGroup, "PBAutoPlaceShellCost", -kLargeValue, kLargeValue, 1000, 2);
  AddRow(place, "LabelAutoPlaceShellCost", "Shell cost:", PBAutoPlaceShellCost);
  PBMaxRot = NewRangeEdit<TPBNumEdit>(placeGroup, "PBMaxRot", -360, 360, 90, 1);
  AddRow(place, "LabelMaxRot", "Max rotate:", PBMaxRot);
  AutoPlace = NewButton(placeGroup, "AutoPlace", "Auto Place", "!Mordana_OPlaneCut_AutoPlace");
  place->addWidget(AutoPlace, place->rowCount(), 0, 1, 2);
  autoTab->addWidget(placeGroup);
  autoTab->addStretch(1);
}

// The check boxes are connected to clicked, which Qt sends for user clicks but not for setChecked.
// Code that sets a box itself must therefore call the handler or redraw on its own, as the lambdas
// below do.
void TOPlaneCutFeatureForm::ConnectControls() {
  connect(ChBoxSwapCutDirrection, &QCheckBox::clicked, this, [this] { ChBoxSwapCutDirrectionClick(); });
  connect(SpinBtnOffsetUp, &QToolButton::clicked, this, [this] { SpinOffset(/*up=*/true); });
  connect(SpinBtnOffsetDown, &QToolButton::clicked, this, [this] { SpinOffset(/*up=*/false); });
  connect(SpinButton1Up, &QToolButton::clicked, this, [this] { SpinOffset(/*up=*/true); });
  connect(SpinButton1Down, &QToolButton::clicked, this, [this] { SpinOffset(/*up=*/false); });
  EditOffsetEKSkin->OnChangeValue = [this](TObject*) { EditOffsetEKSkinChange(); };
  connect(ChBoxLocal, &QCheckBox::clicked, this, [this] { ChBoxLocalClick(); });
  connect(ChBoxShowEar, &QCheckBox::clicked, this, [this] { ChBoxShowEarClick(); });
  connect(ChBoxShowCutLines, &QCheckBox::clicked, this, [this] { Redraw(); });
  for (QPushButton* clear : {BtnClear, Button2, ButtonClear, BtnKestrelClear})
    connect(clear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnOstravaAuto, &QPushButton::clicked, this, [this] { BtnOstravaAutoClick(); });
  connect(BtnAutoPanDummy1, &QToolButton::clicked, this, [this] { BtnAutoPanDummy1Click(); });
  connect(BtnAutoPanDummy2, &QToolButton::clicked, this, [this] { BtnAutoPanDummy2Click(); });
  connect(BtnAutoMoveUpDown, &QToolButton::clicked, this, [this] { BtnAutoMoveUpDownClick(); });
  for (QPushButton* place : {AutoPlace, BtnEKSkinAutoPlace})
    connect(place, &QPushButton::clicked, this, [this] { AutoPlaceClick(); });
  // The edition panels' swap boxes set the one of the Settings tab.
  for (QCheckBox* swap : {ChBoxSwapCutDirectionEKSkin, ChBoxKestrelSwap})
    connect(swap, &QCheckBox::clicked, this, [this, swap] {
      // The click handler negates the offset, so it may run only when the direction really
      // changes. If both boxes already agree, running it would move the plane to the other side.
      if (ChBoxSwapCutDirrection->isChecked() == swap->isChecked()) return;
      // setChecked sends no clicked signal, hence the direct call of the handler after it.
      ChBoxSwapCutDirrection->setChecked(swap->isChecked());
      ChBoxSwapCutDirrectionClick();
    });
  connect(ChBoxEKSkinShowCutLines2, &QCheckBox::clicked, this, [this] {
    // The box being set has its own redraw on clicked, which setChecked does not trigger, so the
    // redraw follows here.
    ChBoxShowCutLines->setChecked(ChBoxEKSkinShowCutLines2->isChecked());
    Redraw();
  });
  for (QCheckBox* side : {CheckBoxFront, CheckBoxRear, CheckBoxRight, CheckBoxLeft})
    connect(side, &QCheckBox::clicked, this, [this, side] { SideBoxClick(side); });
  // Unlike clicked, valueChanged also fires when code moves the slider, so setting its value runs
  // the handler too.
  connect(TrackBarXOffset, &QSlider::valueChanged, this, [this] { TrackBarXOffsetChange(); });
  connect(CheckBoxLastSwapCutDir, &QCheckBox::clicked, this, [this] { CheckBoxLastSwapCutDirClick(); });
  connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
  ListBoxSelectionItems->installEventFilter(this);
  GroupSettings->OnCollapse = [this](TObject*) { GroupSettingsCollapse(); };
}

// Takes a snapshot of the controls. Later edits do not reach the operation until a caller assigns
// a new snapshot to FOperation.Settings.
TPlaneCutFormSettings TOPlaneCutFeatureForm::FormSettings() const {
  TPlaneCutFormSettings s;
  s.Offset = static_cast<float>(EditOffset->GetValue());
  s.SwapCutDirection = ChBoxSwapCutDirrection->isChecked();
  // Counts only in edition 7, for a normal user, in an assembly form that has a skin. In any other
  // case it is false, whatever the box shows. The cast is tested before GetSkin is called on its
  // result, so the order of the conditions must stay.
  s.LastSwapCutDirection = OPlaneCutFeatureFormEdition() == 7 && FAssemblyForm &&
                           dynamic_cast<TAssyForm*>(FAssemblyForm) &&
                           dynamic_cast<TAssyForm*>(FAssemblyForm)->GetSkin() && OPlaneCutFeatureFormIsNormalUser() &&
                           CheckBoxLastSwapCutDir->isChecked();
  s.ContractEdgeDist = static_cast<float>(EditContractEdgeDist->GetValue());
  s.Local = ChBoxLocal->isChecked();
  s.HAFillTipCut = ChBoxHAFillTipCut->isChecked();
  s.CloseCut = ChBoxCloseCut->isChecked();
  s.CutPreview = ChBoxCutPreview->isChecked();
  s.ClosePreview = ChBoxClosePreview->isChecked();
  s.CreateSplines = chboxCreateSplines->isChecked();
  s.CloseIntersectedHoles = chboxCloseIntersectedHoles->isChecked();
  s.DoNothing = ChBoxDoNothing->isChecked();
  s.AutoPlaceBalls = ChBoxAutoPlaceBalls->isChecked();
  s.EnableIntersectTest = ChBoxEnIntersectTest->isChecked();
  s.ShowEarIntersect = ChBoxShowEarIntersect->isChecked();
  s.ShowEar = ChBoxShowEar->isChecked();
  s.AutoPanEarCollision = ChBoxAutoPanEarCollision->isChecked();
  s.AutoPanShellCollision = ChBoxAutoPanShellCollision->isChecked();
  s.ShellOffset = static_cast<float>(EditShellOffset->GetValue());
  s.EarPenaltyFactor = static_cast<float>(EditEarPenaltyFactor->GetValue());
  s.ShellPenaltyFactor = static_cast<float>(EditShellPenaltyFactor->GetValue());
  s.MaxIterations = static_cast<int32_t>(EditMaxIterations->GetValue());
  s.InitialStepSize = static_cast<float>(EditInitialStepSize->GetValue());
  s.AutoPlaceEarCollision = chboxAutoPlaceEarColl->isChecked();
  s.AutoPlaceEarCost = static_cast<float>(PBAutoPlaceEarCost->GetValue());
  s.AutoPlaceShellCost = static_cast<float>(PBAutoPlaceShellCost->GetValue());
  s.MaxRotate = static_cast<float>(PBMaxRot->GetValue());
  return s;
}

// ---- Links

bool TOPlaneCutFeatureForm::IsTab(TTab tab) const { return TC1->currentIndex() == tab; }

// Searches the tree for the linked item instead of trusting the stored pointer, which may point to
// an item deleted since. The pointer is only compared until a match is found, never followed. The
// data must match as well, so a new item at the same address or an item with a replaced feature
// does not pass for the old one. The cost grows with the number of items.
TFeatureTreeItem* TOPlaneCutFeatureForm::LiveItem(const TLink& link) const {
  if (!link.Item || !link.Feature || !FAssemblyForm) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item == link.Item) return item->GetData() == link.Feature ? item : nullptr;
  }
}

TFeatureTreeItem* TOPlaneCutFeatureForm::DummyItem() const { return LiveItem(FDummy); }
TFeatureTreeItem* TOPlaneCutFeatureForm::SimplifiedDummyItem() const { return LiveItem(FSimplifiedDummy); }
TFeatureTreeItem* TOPlaneCutFeatureForm::EarModelItem() const { return LiveItem(FEarModel); }

// Replaces a link in three steps: drop the dependency on the old item, empty the link and its
// list, then enter the new item. Passing null stops after the second step, which is how the Clear
// methods work.
void TOPlaneCutFeatureForm::SetLink(TLink& link, QListWidget* list, TFeatureTreeItem* item) {
  // The form no longer waits for what it no longer reads.
  if (TFeatureTreeItem* old = LiveItem(link))
    if (IFeatureInterface* linked = GetItemFeatureInterface(old); linked && FTreeItem && old != item)
      linked->RemoveDependant(FTreeItem);
  // This must come after the old item was looked up, since the link is the only place that
  // remembers it.
  list->clear();
  link = {};
  if (!item || !item->GetData()) return;
  // The data pointer is stored beside the item as the identity that LiveItem compares later.
  link = {item, item->GetData()};
  list->addItem(QString::fromStdString(item->GetText()));
  // Registers this form as a dependant of the linked item, the counterpart of the removal above.
  // Without a tree item of its own the form has nothing to register.
  if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && FTreeItem) linked->AddDependant(FTreeItem);
}

void TOPlaneCutFeatureForm::ClearDummyModel() { SetLink(FDummy, ListBoxDummyModel, nullptr); }

void TOPlaneCutFeatureForm::ClearSimplifiedDummyModel() {
  SetLink(FSimplifiedDummy, ListBoxSimplifiedDummyModel, nullptr);
}

// Sorts an item into one of the three links by its kind and, for plain models, by the open tab.
// Items that fit none are ignored without a rebuild. The form refuses itself, since it cannot
// depend on its own result.
void TOPlaneCutFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || item->GetData() == this) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  const bool hidden = !isVisible();
  // A transformation feature is taken as the dummy whatever tab is open.
  bool dummy = kind == afOTransformation;
  if (kind == afOTransform)
    if (auto* form = dynamic_cast<TOTransformFeatureForm*>(item->GetData()))
      dummy = hidden || (IsTab(tabDummy) && form->GetInputModel());
  if (dummy) {
    SetLink(FDummy, ListBoxDummyModel, item);
    // The balls are placed before the plane is computed, so that the plane follows their new
    // positions. The test of FOutputModel also guarantees that BallModel() is not null, as it
    // falls back to that model.
    if (ChBoxAutoPlaceBalls->isChecked() && FOutputModel) {
      FOperation.Settings = FormSettings();
      FOperation.AutoPlaceBalls(*BallModel(), Dummy());
    }
    ComputeFormPlane();
  } else if (kind == afPModel && IsTab(tabDummy)) {
    // A plain model could be the simplified dummy or the ear. Only the open tab tells them apart,
    // so a caller that adds links from code has to select the tab first.
    SetLink(FSimplifiedDummy, ListBoxSimplifiedDummyModel, item);
  } else if (kind == afPModel && IsTab(tabAdvanced)) {
    SetLink(FEarModel, ListBoxEarModel, item);
  } else {
    return;
  }
  // A hidden form only records the link and leaves the rebuild to others.
  if (!hidden) Rebuild();
}

// Gives the operation one interface to two kinds of placement, a transformation feature or a
// transform form. With no live link, or another kind of data, the callbacks stay empty and must be
// tested before use. The callbacks hold plain pointers to the feature, so the result is made
// afresh for each use and should not be stored.
TPlaneCutDummy TOPlaneCutFeatureForm::Dummy() const {
  TPlaneCutDummy d;
  TFeatureTreeItem* item = DummyItem();
  if (!item) return d;
  if (auto* feature = dynamic_cast<TOTransformationFeature*>(item->GetData())) {
    d.Model = feature->GetInputModel();
    d.Output = feature->OutputMesh();
    d.GetMatrix = [feature] { return feature->GetMatrix(); };
    d.SetMatrix = [feature](const TMatrix4x4f& m) { feature->SetMatrix(m); };
    d.Rebuild = [feature] { feature->Rebuild(); };
  } else if (auto* form = dynamic_cast<TOTransformFeatureForm*>(item->GetData())) {
    d.Model = form->GetInputModel();
    d.Output = form->GetOutputModel();
    d.GetMatrix = [form] { return form->CurrentMatrix(); };
    d.SetMatrix = [form](const TMatrix4x4f& m) { form->SetCurrentMatrix(m); };
    d.Rebuild = [form] {
      // The placement written here is the form's own matrix.
      const bool ignored = form->GetIgnoreRebuildState();
      form->SetIgnoreRebuildState(true);
      form->Rebuild();
      form->SetIgnoreRebuildState(ignored);
    };
  }
  return d;
}

// Null means that no ear is linked or that its item has left the tree.
TSysModel* TOPlaneCutFeatureForm::EarModel() const {
  TFeatureTreeItem* item = EarModelItem();
  return item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
}

TSysModel* TOPlaneCutFeatureForm::SimplifiedDummyModel() const {
  TFeatureTreeItem* item = SimplifiedDummyItem();
  return item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
}

void TOPlaneCutFeatureForm::ResolveParkedReferences(const TTreeFileReadContext& context) {
  // The numbers are copied and cleared first, so a second call adds nothing. Zero or less means no
  // reference. With 7, 0 and 9 parked, item 7 is offered as the dummy, the simplified dummy is
  // skipped, and item 9 goes in with the Advanced tab open.
  const int32_t first = ParkedFirst, second = ParkedSecond, third = ParkedThird;
  ParkedFirst = ParkedSecond = ParkedThird = 0;
  // Each reference goes in by the tab its link expects.
  if (first > 0) AddFeatureLink(context.ItemAt(first));
  if (second > 0) {
    // AddFeatureLink tells a simplified dummy from an ear by the current tab, so the tab has to
    // change before the call.
    TC1->setCurrentIndex(tabDummy);
    AddFeatureLink(context.ItemAt(second));
  }
  if (third > 0) {
    TC1->setCurrentIndex(tabAdvanced);
    AddFeatureLink(context.ItemAt(third));
  }
  // The tabs were switched only to steer the links. The form ends on the Settings tab even if
  // nothing was parked.
  TC1->setCurrentIndex(tabSettings);
}

// ---- Plane and rebuild

TSysModel* TOPlaneCutFeatureForm::BallModel() const {
  // A model already bound to the balls goes first, then the output, then the input. The result is
  // null when none of them exists.
  if (TSysModel* bound = FOperation.BoundModel()) return bound;
  return FOutputModel ? FOutputModel : FInputModel;
}

// Passes on whether the form is visible, and the input model may be null here.
void TOPlaneCutFeatureForm::ComputeFormPlane() {
  FOperation.Settings = FormSettings();
  FOperation.ComputeFormPlane(isVisible(), FInputModel);
}

void TOPlaneCutFeatureForm::RefreshFromInput() {
  FOperation.Settings = FormSettings();
  // The operation takes both models by reference, so both must exist. The redraw happens in either
  // case.
  if (FInputModel && FOutputModel) FOperation.RefreshFromInput(*FInputModel, *FOutputModel, isVisible());
  Redraw();
}

// Reads visibility and the full-rebuild flag at the moment of the call, so it has to run while
// FullRebuild still has the flag set. The dummy and the gauge are left for the caller to fill in.
TPlaneCutRebuildContext TOPlaneCutFeatureForm::RebuildContext() const {
  TPlaneCutRebuildContext context;
  context.Input = FInputModel;
  context.Hidden = !isVisible();
  context.FullRebuild = FFullRebuild;
  context.ShellEdition = OPlaneCutFeatureFormEdition() == 1;
  context.Ear = EarModel();
  return context;
}

void TOPlaneCutFeatureForm::Rebuild() {
  // Looked up once and kept on the stack for the whole rebuild: the context holds a pointer to it,
  // and the lambda below captures it by reference. The cycle must therefore finish with both
  // before this method returns.
  const TPlaneCutDummy dummy = Dummy();
  // Without a linked dummy the GetMatrix callback is empty, and the identity matrix takes its
  // place.
  FOperation.DummyMatrix = dummy.GetMatrix ? dummy.GetMatrix() : IdentityMatrix4x4f;
  FOperation.Settings = FormSettings();
  TRebuildCycle cycle;
  // The hearing-shell edition rebuilds whatever its inputs wait for.
  cycle.WaitForInputs = OPlaneCutFeatureFormEdition() != 1;
  cycle.Report = {TRebuildReportStyle::rsLevelDependent, kOPlaneCutFeatureFormUnableToPerform, "",
                  /*SlotOnlyWhileVisible=*/false};
  // Remembers the gauge handed to Operate. It stays null when the cycle ends without running the
  // operation.
  TGauge* used = nullptr;
  cycle.Operate = [&](TSysModel& output, TGauge* gauge) {
    used = gauge;
    const bool visible = isVisible();
    if (visible && FInputModel) {
      // A copy of the input as it was before this cut, made only while the form is visible.
      // FormHide releases it.
      FDisplayModel = std::make_unique<TSysModel>();
      FDisplayModel->Assign(*FInputModel);
    }
    TPlaneCutRebuildContext context = RebuildContext();
    context.Dummy = &dummy;
    context.Gauge = gauge;
    FOperation.Rebuild(output, context);
    // The list is rebuilt after the operation so that it shows the balls as the cut left them. Old
    // lines go first.
    FBallList->ClearLines();
    FOperation.Balls().RefreshListBox();
  };
  RunRebuildCycle(cycle);
  // Sets the progress back to zero after the cycle, using the cycle's own gauge if the operation
  // never ran.
  if (TGauge* gauge = used ? used : CycleGauge()) gauge->SetProgress(0);
}

void TOPlaneCutFeatureForm::FullRebuild() {
  // RebuildContext picks the flag up during the rebuild. It is cleared at once, so that later
  // plain rebuilds are not full ones.
  FFullRebuild = true;
  Rebuild();
  FFullRebuild = false;
}

// Does nothing while the preview box is off or the form is hidden, so handlers can call it without
// testing either.
void TOPlaneCutFeatureForm::PreviewRebuild(bool full) {
  if (!ChBoxCutPreview->isChecked() || !isVisible()) return;
  if (full)
    FullRebuild();
  else
    Rebuild();
}

void TOPlaneCutFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOPlaneCutFeatureForm::BtnOKClick() {
  // The flag surrounds the base class handler, so that any rebuild it starts is a full one.
  FFullRebuild = true;
  TOFeatureForm::BtnOKClick();
  FFullRebuild = false;
  if (OPlaneCutFeatureFormEdition() != 7) return;
  // In this edition the cut counts as done only with exactly three balls. Marking the rebuild as
  // failed also makes the spline test below skip its message, so the user sees one message at
  // most.
  if (FOperation.BallCount() != 3 && GetRebuildSucceeded()) {
    ShowMessageWide(FormText(FAssemblyForm, kPlaceBalls));
    SetRebuildSucceeded(false);
  }
  // Exactly one spline named "planecut" is accepted: none and two both fail. Without an output
  // model the count stays at zero, which fails as well.
  int32_t splines = 0;
  if (FOutputModel)
    for (TSysSpline* s = FOutputModel->Splines->FindByName("planecut"); s; s = s->FindNextByName()) ++splines;
  if (splines != 1 && GetRebuildSucceeded()) {
    ShowMessageWide(FormText(FAssemblyForm, kNoTopSpline));
    SetRebuildSucceeded(false);
  }
}

// ---- Show and hide

void TOPlaneCutFeatureForm::FormShow() {
  // The theme is applied at the first show only. FThemeApplied keeps later shows from repeating
  // it.
  if (OPlaneCutFeatureFormEdition() == 1 && !FThemeApplied && FAssemblyForm) {
    // The theme reaches the edition panels through the form.
    FAssemblyForm->ApplyTheme(AsObject());
    FThemeApplied = true;
  }
  // A drag cut short by hiding the form must not go on when it is shown again.
  FOperation.DraggingDummy = FOperation.RotatingDummy = FOperation.DraggingBall = false;
  TOFeatureForm::FormShow();
  FOperation.Settings = FormSettings();
  // Comes after the base class has shown the form and the settings were read, and before the
  // refresh, so that the refresh and the first rebuild already see the placed balls.
  if (ChBoxAutoPlaceBalls->isChecked() && FOutputModel) FOperation.AutoPlaceBalls(*FOutputModel, Dummy());
  if (FInputModel) FOperation.TakeEdgeStatistics(*FInputModel);
  RefreshFromInput();
  ArrangeForEdition();
  if (ChBoxCutPreview->isChecked()) FullRebuild();
  Redraw();
  {
    // The edition panels repeat boxes of the ordinary tabs. At show the tabs win and their state
    // is copied over, with signals blocked so that the copying is not taken for a change.
    const QSignalBlocker b1(ChBoxSwapCutDirectionEKSkin), b2(ChBoxKestrelSwap), b3(ChBoxEKSkinShowCutLines2);
    ChBoxSwapCutDirectionEKSkin->setChecked(ChBoxSwapCutDirrection->isChecked());
    ChBoxKestrelSwap->setChecked(ChBoxSwapCutDirrection->isChecked());
    ChBoxEKSkinShowCutLines2->setChecked(ChBoxShowCutLines->isChecked());
  }
  // The second offset edit is brought in line last, after everything above that may have touched
  // the first.
  MirrorOffset();
  TakeSkinStickerOffset();
}

void TOPlaneCutFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  // The copy made by Rebuild is needed only while the form is shown, so its memory is freed here.
  FDisplayModel.reset();
  // Unbinds the model from the balls, so that a hidden form does not keep pointing at it.
  FOperation.Balls().OModel = nullptr;
}

// ---- Controls

void TOPlaneCutFeatureForm::MirrorOffset() {
  // While FLoading is set, EditOffsetEKSkinChange returns early, so the value written here is not
  // sent back to the first edit. The earlier flag is restored instead of cleared, because the call
  // may come in the middle of a load.
  const bool loading = FLoading;
  FLoading = true;
  EditOffsetEKSkin->SetValue(EditOffset->GetValue());
  FLoading = loading;
}

void TOPlaneCutFeatureForm::ChBoxSwapCutDirrectionClick() {
  // The plane stays where it is: only the kept side changes.
  EditOffset->SetValue(-EditOffset->GetValue());
  MirrorOffset();
  ComputeFormPlane();
  PreviewRebuild(/*full=*/true);
  Redraw();
}

void TOPlaneCutFeatureForm::SpinOffset(bool up) {
  // Moves by one unit per click, so 0.25 becomes 1.25 or -0.75. The arrows beside both offset
  // edits end up here, which is why the second edit is updated next.
  EditOffset->SetValue(EditOffset->GetValue() + (up ? 1 : -1));
  MirrorOffset();
  ComputeFormPlane();
  if (ChBoxCutPreview->isChecked()) FullRebuild();
  Redraw();
}

void TOPlaneCutFeatureForm::EditOffsetEKSkinChange() {
  // Ignores values written by MirrorOffset and reacts only to real edits of the second field.
  if (FLoading) return;
  EditOffset->SetValue(EditOffsetEKSkin->GetValue());
}

void TOPlaneCutFeatureForm::ChBoxLocalClick() {
  // The plane is computed before the preview, since the local setting is passed to the operation
  // with the refreshed settings.
  ComputeFormPlane();
  PreviewRebuild(/*full=*/true);
  Redraw();
}

void TOPlaneCutFeatureForm::ChBoxShowEarClick() {
  // Rebuilds whether or not the cut preview is on, unlike the swap and local boxes, which go
  // through PreviewRebuild.
  Rebuild();
  ComputeFormPlane();
  Redraw();
}

void TOPlaneCutFeatureForm::BtnClearClick() {
  // After the balls are gone, the refresh works on the output again from the input and redraws.
  FOperation.ClearBalls();
  RefreshFromInput();
}

void TOPlaneCutFeatureForm::BtnOstravaAutoClick() {
  FOperation.Settings = FormSettings();
  // The search makes do with either model, preferring the input, while the cut below needs both.
  // The button is greyed out when no plane is found.
  const bool found = FOperation.FindEarPlane(FInputModel ? FInputModel : FOutputModel);
  BtnOstravaAuto->setEnabled(found);
  if (!found || !FInputModel || !FOutputModel) return;
  FOperation.AutoEarPlaneCut(*FInputModel, *FOutputModel);
  RefreshFromInput();
}

// Bundles what a search needs from the window: redrawing, rebuilding and showing its progress. The
// callbacks capture this form, so the host must not outlive it. The handlers below pass it as a
// temporary, which means that a search has to be done with it when the call returns.
TPlaneCutSearchHost TOPlaneCutFeatureForm::SearchHost() {
  TPlaneCutSearchHost host;
  host.Redraw = [this] { Redraw(); };
  host.Rebuild = [this](bool full) {
    if (full)
      FullRebuild();
    else
      Rebuild();
  };
  host.Progress = [this](int32_t count, float step) {
    // The texts follow printf rules, so a step of 0.3 shows as "Step size: 0.300".
    LabelIterationNr->setText(QString::fromStdString(Format("Iteration nr.: %d", {count})));
    LabelStepSize->setText(QString::fromStdString(Format("Step size: %3.3f", {step})));
  };
  host.Penalty = [this](float penalty) {
    Label7->setText(QString::fromStdString(Format("Penalty = %3.3f", {penalty})));
  };
  host.Gauge = [this](int32_t percent, bool white) {
    // Sets the whole sheet again for each report, because the background colour can only be
    // changed together with the rest of it.
    GaugeIteration->setStyleSheet(QStringLiteral("QProgressBar { background: %1; } QProgressBar::chunk { "
                                                 "background: blue; }")
                                      .arg(white ? QStringLiteral("white") : QStringLiteral("#c0c0c0")));
    GaugeIteration->setValue(percent);
  };
  return host;
}

void TOPlaneCutFeatureForm::BtnAutoPanDummy1Click() {
  // The operation takes both models by reference, so a click before they exist does nothing.
  if (!FInputModel || !FOutputModel) return;
  FOperation.Settings = FormSettings();
  FOperation.AutoPanByCollision(*FInputModel, *FOutputModel, Dummy(), SearchHost());
}

void TOPlaneCutFeatureForm::BtnAutoPanDummy2Click() {
  if (!FInputModel || !FOutputModel) return;
  FOperation.Settings = FormSettings();
  // Passes the ear model as well, which may be null when none is linked.
  FOperation.AutoPanByDistance(*FInputModel, *FOutputModel, Dummy(), EarModel(), SearchHost());
}

void TOPlaneCutFeatureForm::BtnAutoMoveUpDownClick() {
  // Needs the input model only, unlike the two pan searches.
  if (!FInputModel) return;
  FOperation.Settings = FormSettings();
  FOperation.AutoMoveBallsDown(*FInputModel, SearchHost());
}

void TOPlaneCutFeatureForm::AutoPlaceClick() {
  // The simplified dummy is required and is passed by reference. The ear is optional and may be
  // null.
  TSysModel* simplified = SimplifiedDummyModel();
  if (!FInputModel || !simplified) return;
  FOperation.Settings = FormSettings();
  try {
    FOperation.AutoPlace(*FInputModel, Dummy(), *simplified, EarModel(), SearchHost());
  } catch (const std::exception& e) {
    // An exception leaves the placement half done, so it is ended before the message appears.
    // Catching it here also matters because Qt does not support exceptions that escape from a
    // slot.
    FOperation.EndPlacement();
    ShowMessageWide(ExceptionMessage(e));
  }
}

// ---- Language

void TOPlaneCutFeatureForm::UpdateLanguage() {
  TOFeatureForm::UpdateLanguage();
  // Runs after the base class, so that this edition's caption replaces whatever title was set
  // there.
  if (OPlaneCutFeatureFormEdition() == 1)
    setWindowTitle(QString::fromStdString(FormText(FAssemblyForm, kOPlaneCutFeatureFormFinalPlacementCaption)));
}

void TOPlaneCutFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // The texts are registered with the assembly form, so without one only the base class part is
  // done. A new text key of this form has to be added to the list below.
  if (!FAssemblyForm) return;
  for (const TTextKey& text :
       {kOPlaneCutFeatureFormPlaneCutEarCaption, kOPlaneCutFeatureFormFinalPlacementCaption, kPlaceBalls, kNoTopSpline})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

void TOPlaneCutFeatureForm::UpdateForUserLevel(int32_t /*userLevel*/) {
  // A hidden form needs nothing now, since FormShow arranges it anyway at the next show.
  if (isVisible()) ArrangeForEdition();
}

bool TOPlaneCutFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  // A key in the ball list redraws (its selection shows on the balls).
  if (watched == ListBoxSelectionItems && event->type() == QEvent::KeyPress) Redraw();
  return TOFeatureForm::eventFilter(watched, event);
}

// ---- Registration

void RegisterPlaneCutForm() {
  // The factory is registered under the class name as a string, which has to stay the same for a
  // lookup by that name to find it.
  RegisterFeatureClass("TOPlaneCutFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOPlaneCutFeatureForm>(document); });
  RegisterPlaneCutRecord();
}

namespace {
// The comma expression runs the registration for its side effect and yields true. This happens
// while static objects are initialised, and the order between source files is not fixed, so the
// registries must be usable before their own file has been initialised.
const bool kOPlaneCutFeatureFormRegistered = (RegisterPlaneCutForm(), true);
}  // namespace
