/*
 * Lets the user place one or two closed curves on a mesh, drag their points, preview the cut and
 * rebuild the model from it, with an optional step vent. The curves live in one of two places: in
 * fast mode in Op.BottomSpline() and Op.TopSpline(), otherwise as selections in FCutSelection,
 * whose marked facets Rebuild deletes. Clicks first collect balls in FBalls, and closing their
 * ring turns them into a curve. Edits raise out-of-date flags in Op, which the preview buttons
 * read before running the preview again. FormShow takes a search cube, a timer and a global
 * setting that FormHide gives back, so the two belong together.
 */
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Color.h"
#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOSplineCutBFeatureForm);

namespace {

constexpr uint8_t kSplineCutBShellEdition = 1;
// The constructor adds PanelAdvanced to TC1, and this index must match the place it gets there.
// AddFeatureLink and the currentChanged handler compare against it, so a tab put in front of the
// panel would make both look at the wrong one.
constexpr int32_t kSplineCutBFullConchaTab = 2;
constexpr const char* kSplineCutBUnable = "Unable to perform spline cut B (%s), try to replace balls";
// Colours here have red in the low byte, so this is red 255, green 160 and blue 160, a light red.
constexpr TColor kSplineCutBHighlight = 0xA0A0FF;
constexpr const char* kSplineCutBRegistryKey = "SOFTWARE\\Quorin\\Ostrava\\";
constexpr const char* kSplineCutBShowStepVentModel = "ShowStepVentModel";
constexpr const char* kSplineCutBShowImpression = "ShowImpression";
constexpr TColor kSplineCutBOverlayColor = 0x808000;
// The cut splines, and their tubes on the skin's spline display.
constexpr TColor kSplineCutBSplineColor = 0x8000;
// Levels run from 0 to 255, where ApplyTransparency maps 100 percent to 255, so 210 is about 82
// percent and the overlay stays faint over the cut model.
constexpr uint8_t kSplineCutBOverlayTransparency = 210;
// The skin panel's geometry: the preview buttons' top with and without the
// auto-place row, the gaps, and the buttons' room below the last group.
constexpr int32_t kSplineCutBSkinWidth = 390;
constexpr int32_t kSplineCutBSkinMargin = 4;
constexpr int32_t kSplineCutBSkinGroupGap = 5;
constexpr int32_t kSplineCutBSkinButtonRoom = 35;
constexpr int32_t kSplineCutBSkinButtonHeight = 25;
// Follows from the auto-place row in LayoutSkinSettings: the slider starts at 37 + 19 = 56, is 21
// high and so ends at 77, and a gap of 4 gives 81. Without that row the buttons move up to 37. A
// change to the row's height has to be carried over here.
constexpr int32_t kSplineCutBPreviewTopFullConcha = 81;
constexpr int32_t kSplineCutBPreviewTop = 37;

// A Boolean value of the form's key, when it exists and is a flag.
void SplineCutBReadFlag(QCheckBox* box, const char* name) {
  TRegistry registry;
  // Opened read-only, so looking up a flag creates no key. A missing key or value leaves the box
  // as the caller set it, which is why FormShow sets its default first.
  if (!registry.OpenKeyReadOnly(kSplineCutBRegistryKey) || !registry.ValueExists(name)) return;
  try {
    // Setting the state fires no click.
    box->setChecked(registry.ReadBool(name));
  } catch (const ERegistryException&) {
    // A value that is no flag leaves the box as it is.
  }
}

void SplineCutBWriteFlag(const QCheckBox* box, const char* name) {
  TRegistry registry;
  // The key is created on the first write. When it cannot be opened the choice is dropped without
  // a message and holds just for the running form.
  if (registry.OpenKey(kSplineCutBRegistryKey, /*canCreate=*/true)) registry.WriteBool(name, box->isChecked());
}

// Sliders hold whole numbers, so callers scale the position themselves: the auto-place radius uses
// 5 to 25 for 0.5 to 2.5. The range is set before the value because a slider clamps its value into
// the range it has at that moment.
QSlider* SplineCutBTrackBar(QWidget* parent, const char* name, int min, int max, int value) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(min, max);
  bar->setValue(value);
  return bar;
}

// High enough for a single row. SetLink clears the list before it adds an item, so a box shows at
// most one link.
QListWidget* SplineCutBLinkBox(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setFixedHeight(24);
  return list;
}

// For 0xA0A0FF the low byte gives red 255 and the other two give 160 each, so the result is
// "#ffa0a0", a form that a style sheet accepts.
QString SplineCutBColorName(TColor c) {
  // Colours are stored as $BBGGRR.
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)).name();
}

// The squared distance between the ray and the segment A-B.
float SplineCutBRaySegmentSqr(const TVector3f& o, const TVector3f& dir, const TVector3f& a, const TVector3f& b) {
  // With a direction of length one, the dot product below is the distance along the ray. Taking
  // that part away from the vector to the sample leaves its offset at right angles to the ray, and
  // the squared length of this offset is compared.
  const TVector3f d = VectorNormalize3f(dir);
  // Close to the largest float, so the first sample replaces it.
  float best = 3.4e38f;
  // Sampled finely enough for the 0.5 tolerance of the hover test.
  const int steps = std::max(1, static_cast<int>(VectorDistance3f(a, b) / 0.1f));
  // Both ends are sampled, since i runs from 0 up to and including steps. A segment 2 long gets
  // about 20 steps, one each 0.1. Two balls on the same spot give a length of 0, and the lower
  // limit of one step then prevents a division by zero.
  for (int i = 0; i <= steps; ++i) {
    const TVector3f p = VectorAdd3f(a, VectorScale3f(VectorSub3f(b, a), static_cast<float>(i) / steps));
    const TVector3f w = VectorSub3f(p, o);
    const TVector3f off = VectorSub3f(w, VectorScale3f(d, VectorDot3f(w, d)));
    best = std::min(best, VectorDot3f(off, off));
  }
  return best;
}

// Gates what belongs to the shell edition: the compact panel, the registry flags, the spline
// display node, the skin's loft weights and the start placement of the top spline.
bool SplineCutBIsShellEdition() { return GlobalMordanaProperty().Edition == kSplineCutBShellEdition; }

}  // namespace

// The three reference fields are the numbers SetLink stores next to each live link. The links
// themselves hold pointers, which mean nothing in another session, so they are not listed.
void TOSplineCutBFeatureForm::DeclareProperties(TPropertyTable<TOSplineCutBFeatureForm>& p) {
  WB_PROPERTY(FullConga);
  WB_PROPERTY(SplineSet);
  WB_FIELD(refFullTopModel_SAVEREF);
  WB_FIELD(refExtendedImpressionModel_SAVEREF);
  WB_FIELD(refKeepAreaTransform_SAVEREF);
}

// Controls get their start values before any handler is connected, so building the form triggers
// no placement, preview or registry write. When the owner is not a TAssemblyForm, the cast gives
// null and the step vent feature is created with that.
TOSplineCutBFeatureForm::TOSplineCutBFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FStepVent(std::make_unique<TOStepVentFeature>(dynamic_cast<TAssemblyForm*>(owner))),
      FCutSelection(std::make_unique<TvoSelectionComponentA>()),
      FBalls(std::make_unique<TvoSelectionComponentA>()),
      FBallScratch(std::make_unique<TSysModel>()) {
  setWindowTitle(QStringLiteral("Intersection Cut"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OSplineCutBFF_Caption"));
  FCutSelection->Selection = false;
  FCutSelection->GridSize = 1.0f;
  FCutSelection->SelectBothVerticesAndFacets = false;
  FBalls->Selection = false;
  FBalls->GridSize = 0.25f;

  QWidget* p = PanelSettings;
  auto* settings = new QGridLayout(p);
  EditFilletRadius = NewRangeEdit<TPBNumEdit>(p, "EditFilletRadius", 0.1, 100, 1.0, 1, 0.1);
  AddRow(settings, "LabelFilletRadius", "Fillet radius", EditFilletRadius);
  ChBoxRemoveLoops = NewCheckBox(p, "ChBoxRemoveLoops", "Remove loops", true);
  ChBoxFromEdge = NewCheckBox(p, "ChBoxFromEdge", "From edge", false);
  ChBoxKeepLargest = NewCheckBox(p, "ChBoxKeepLargest", "Keep largest", false);
  ChBoxFast = NewCheckBox(p, "ChBoxFast", "Fast (no undo )", false);
  // rowCount() is one past the last row in use, so each box opens a new row, spanning the label
  // and the edit column.
  for (QCheckBox* box : {ChBoxRemoveLoops, ChBoxFromEdge, ChBoxKeepLargest, ChBoxFast})
    settings->addWidget(box, settings->rowCount(), 0, 1, 2);
  TBSplineDragParameter = SplineCutBTrackBar(p, "TBSplineDragParameter", 0, 10, 5);
  AddRow(settings, "LabelDragParameter", "Drag parameter", TBSplineDragParameter);
  EditDragScaleFactor = NewRangeEdit<TPBNumEdit>(p, "EditDragScaleFactor", 0, 100, 0.1, 2);
  AddRow(settings, "LabelDragScaleFactor", "Drag scale factor", EditDragScaleFactor);
  EditTransparency = NewSpinEdit(p, "EditTransparency", 0, 100, 0);
  AddRow(settings, "LabelTransparency", "Transparency", EditTransparency);
  RadioSwapSpline1 = new QRadioButton(QStringLiteral("First"), p);
  RadioSwapSpline1->setObjectName(QStringLiteral("RadioSwapSpline1"));
  RadioSwapSpline1->setChecked(true);
  RadioSwapSpline2 = new QRadioButton(QStringLiteral("Last"), p);
  RadioSwapSpline2->setObjectName(QStringLiteral("RadioSwapSpline2"));
  auto* swaps = new QHBoxLayout;
  swaps->addWidget(RadioSwapSpline1);
  swaps->addWidget(RadioSwapSpline2);
  settings->addLayout(swaps, settings->rowCount(), 0, 1, 2);
  BtnAutoPlace = NewButton(p, "BtnAutoPlace", "Auto Place", nullptr);
  BtnClear = NewButton(p, "BtnClear", "Clear Last Spline", nullptr);
  BtnAddNewSpline = NewButton(p, "BtnAddNewSpline", "Add Spline", nullptr);
  BtnSwapDirections = NewButton(p, "BtnSwapDirections", "Swap", nullptr);
  BtnUpdateView = NewButton(p, "BtnUpdateView", "Update View", nullptr);
  BtnPreview = NewButton(p, "BtnPreview", "Preview", nullptr);
  BtnResetModel = NewButton(p, "BtnResetModel", "Reset model", nullptr);
  int row = settings->rowCount();
  int column = 0;
  // Fills two columns from left to right. The seven buttons take four rows, with the last one
  // holding BtnResetModel alone.
  for (QPushButton* b :
       {BtnAutoPlace, BtnClear, BtnAddNewSpline, BtnSwapDirections, BtnUpdateView, BtnPreview, BtnResetModel}) {
    settings->addWidget(b, row, column);
    if (++column == 2) {
      column = 0;
      ++row;
    }
  }
  EditStepVentRotation = NewRangeEdit<TPBNumEdit>(p, "EditStepVentRotation", -180, 180, 0, 2);
  AddRow(settings, "LabelStepVentRotation", "Step vent tilt", EditStepVentRotation);
  EditStepVentDepthScale = NewRangeEdit<TPBNumEdit>(p, "EditStepVentDepthScale", 0, 100, 1.0, 2);
  AddRow(settings, "LabelStepVentDepthScale", "Step vent depth scale", EditStepVentDepthScale);
  // An empty stretching row takes up the spare height, so the controls stay together at the top.
  settings->setRowStretch(settings->rowCount(), 1);

  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  TC1->addTab(PanelAdvanced, QStringLiteral("Full concha"));
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  ListBoxFullTopReference = SplineCutBLinkBox(PanelAdvanced, "ListBoxFullTopReference");
  ListBoxExtendedImpressionReference = SplineCutBLinkBox(PanelAdvanced, "ListBoxExtendedImpressionReference");
  ListBoxKeepAreaTransform = SplineCutBLinkBox(PanelAdvanced, "ListBoxKeepAreaTransform");
  ListBoxTopModel = SplineCutBLinkBox(PanelAdvanced, "ListBoxTopModel");
  const std::pair<const char*, QListWidget*> links[] = {
      {"Full top model for full concha:", ListBoxFullTopReference},
      {"Extended impression for full concha:", ListBoxExtendedImpressionReference},
      {"Keep area transform", ListBoxKeepAreaTransform},
      {"Top model", ListBoxTopModel}};
  for (const auto& [caption, list] : links) {
    advanced->addWidget(new QLabel(QString::fromLatin1(caption), PanelAdvanced));
    advanced->addWidget(list);
  }
  advanced->addStretch(1);

  // The skin's compact panel: it covers the tabs for normal users. Its
  // groups and the settings group's controls are placed by hand (see
  // LayoutSkinSettings and GroupSettingsCollapse).
  PanelEKSkin = new QWidget(this);
  PanelEKSkin->setObjectName(QStringLiteral("PanelEKSkin"));
  PanelEKSkin->setAutoFillBackground(true);
  PanelEKSkin->resize(kSplineCutBSkinWidth, 300);
  GroupSettings = NewGroup(PanelEKSkin, "GroupSettings", "Spline cut", "!Ostrava_SplineCut_GroupSettings");
  LabelAutoplace = NewLabel(GroupSettings, "LabelAutoplace", "Auto place radius:", "!Ostrava_SplineCut_LabelAutoplace");
  TrackBarAutoPlaceRadius = SplineCutBTrackBar(GroupSettings, "TrackBarAutoPlaceRadius", 5, 25, 10);
  LabelRadius = NewLabel(GroupSettings, "LabelRadius", "1.0");
  BtnEKSkinOriginal =
      NewButton(GroupSettings, "BtnEKSkinOriginal", "Original + Splines", "!Ostrava_SplineCut_Preview1");
  BtnEKSkinPreviewSplines =
      NewButton(GroupSettings, "BtnEKSkinPreviewSplines", "Preview + Splines", "!Ostrava_SplineCut_Preview2");
  BtnEKSkinPreview = NewButton(GroupSettings, "BtnEKSkinPreview", "Preview", "!Ostrava_SplineCut_Preview3");
  GroupStepVent = NewGroup(PanelEKSkin, "GroupStepVent", "Step vent", "!Ostrava_SplineCut_GroupStepVent");
  auto* sv = new QGridLayout(GroupStepVent);
  sv->setContentsMargins(8, 4, 8, 6);
  ComboBoxOstravaStepVentType = NewComboBox(GroupStepVent, "ComboBoxOstravaStepVentType", {"- None -"}, 0);
  SetHelpKeyword(AddRow(sv, "LabelStepVentType", "Step vent type:", ComboBoxOstravaStepVentType),
                 QStringLiteral("!Ostrava_SplineCut_LabelStepVentType"));
  ChBoxShowStepModel = NewCheckBox(GroupStepVent, "ChBoxShowStepModel", "Show step model", false,
                                   "!Ostrava_SplineCut_ChBoxShowStepModel");
  BtnOstravaStepVentDefine =
      NewButton(GroupStepVent, "BtnOstravaStepVentDefine", "Define", "!Ostrava_SplineCut_BtnDefine");
  // Stays pressed after the click. PickStepVentHandle reads the pressed state to know that the
  // next click defines the vent, and releases the button once it is defined.
  BtnOstravaStepVentDefine->setCheckable(true);
  BtnOstravaStepVentClear =
      NewButton(GroupStepVent, "BtnOstravaStepVentClear", "Clear", "!Ostrava_SplineCut_BtnClearStepVent");
  {
    const int row = sv->rowCount();
    sv->addWidget(BtnOstravaStepVentDefine, row, 0);
    sv->addWidget(BtnOstravaStepVentClear, row, 1);
  }
  sv->addWidget(ChBoxShowStepModel, sv->rowCount(), 0, 1, 2);
  GroupAdvanced = NewGroup(PanelEKSkin, "GroupAdvanced", "Advanced", "!Ostrava_SplineCut_GroupAdvanced");
  auto* ga = new QGridLayout(GroupAdvanced);
  ga->setContentsMargins(8, 4, 8, 6);
  // Has the same range as TBSplineDragParameter because positions are passed between the two bars
  // unchanged. A different range here would need scaling in both directions.
  TBEKSkinDragParameter = SplineCutBTrackBar(GroupAdvanced, "TBEKSkinDragParameter", 0, 10, 5);
  SetHelpKeyword(AddRow(ga, "LabelPointDragging", "Point Dragging:", TBEKSkinDragParameter),
                 QStringLiteral("!Ostrava_SplineCut_LabelPointDragging"));
  TrackBarEKSkinTransparency = SplineCutBTrackBar(GroupAdvanced, "TrackBarEKSkinTransparency", 0, 10, 3);
  SetHelpKeyword(AddRow(ga, "LabelTransparencyEKSkin", "Transparency:", TrackBarEKSkinTransparency),
                 QStringLiteral("!Ostrava_SplineCut_LabelTransparency"));
  cbShowImpression =
      NewCheckBox(GroupAdvanced, "cbShowImpression", "Show impression", true, "!Ostrava_SplineCut_ChBoxShowImpression");
  ga->addWidget(cbShowImpression, ga->rowCount(), 0, 1, 2);
  // "Clear" and "Place" sit in the buttons' room below the groups.
  BtnEKSkinClear = NewButton(PanelEKSkin, "BtnEKSkinClear", "Clear", "!Ostrava_SplineCut_BtnClear");
  BtnEKSkinPlace = NewButton(PanelEKSkin, "BtnEKSkinPlace", "Place", nullptr);
  FitGroups({GroupStepVent, GroupAdvanced}, [this] { GroupSettingsCollapse(); });
  GroupSettings->OnCollapse = [this](TObject*) { GroupSettingsCollapse(); };
  LayoutSkinSettings();
  // Stays hidden until SetupSkinPanel decides by edition and user level whether the panel or the
  // tabs are shown.
  PanelEKSkin->hide();

  connect(BtnAutoPlace, &QPushButton::clicked, this, [this] { BtnAutoPlaceClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnAddNewSpline, &QPushButton::clicked, this, [this] { BtnAddNewSplineClick(); });
  connect(BtnSwapDirections, &QPushButton::clicked, this, [this] { BtnSwapDirectionsClick(); });
  // In fast mode the curves are not held as selections, so there is nothing to run or to colour.
  connect(BtnUpdateView, &QPushButton::clicked, this, [this] {
    if (IsFast()) return;
    FCutSelection->Execute();
    ShowSelectedFacets();
  });
  connect(BtnPreview, &QPushButton::clicked, this, [this] { BtnPreviewClick(); });
  connect(BtnResetModel, &QPushButton::clicked, this, [this] { BtnResetModelClick(); });
  connect(BtnEKSkinClear, &QPushButton::clicked, this, [this] { BtnEKSkinClearClick(); });
  connect(BtnEKSkinPlace, &QPushButton::clicked, this, [this] { BtnAutoPlaceZelkSkin(); });
  connect(BtnEKSkinOriginal, &QPushButton::clicked, this, [this] { BtnShowOriginalWithSplines(); });
  connect(BtnEKSkinPreviewSplines, &QPushButton::clicked, this, [this] { BtnPreviewWithSplines(); });
  connect(BtnEKSkinPreview, &QPushButton::clicked, this, [this] { BtnPreviewOnly(); });
  connect(ChBoxFast, &QCheckBox::clicked, this, [this] { ChBoxFastClick(); });
  EditFilletRadius->OnChangeValue = [this](TObject*) { EditFilletRadiusChange(); };
  // The label follows each move, but the edit is written only for a move by the user.
  // SetupSkinPanel sets the bar from the edit: a radius of 5.0 asks for position 50, the bar stops
  // at 25, and without the check the edit would be cut down to 2.5. Position 12 shows and stores
  // 1.2.
  connect(TrackBarAutoPlaceRadius, &QSlider::valueChanged, this, [this](int position) {
    LabelRadius->setText(QString::asprintf("%1.1f", position / 10.0));
    if (FLoading) return;
    EditFilletRadius->SetValue(position / 10.0);
  });
  connect(TBSplineDragParameter, &QSlider::valueChanged, this, [this] { ApplyDragParameter(); });
  // The panel's bar only passes its position on, and the other bar's signal then runs
  // ApplyDragParameter. Both bars therefore end in the same code, and a value that is already set
  // raises no second signal.
  connect(TBEKSkinDragParameter, &QSlider::valueChanged, this,
          [this](int position) { TBSplineDragParameter->setValue(position); });
  EditTransparency->OnChangeValue = [this](TObject*) { ApplyTransparency(); };
  // The bar has eleven positions against 0 to 100 in the edit. Writing back while SetupSkinPanel
  // fills the bar would round a finer value that the user typed.
  connect(TrackBarEKSkinTransparency, &QSlider::valueChanged, this, [this](int position) {
    if (FLoading) return;
    EditTransparency->SetValue(TOSplineCutBOperation::TransparencyFromSkinPosition(position));
  });
  // Bound to clicked, which setChecked does not raise. FormShow can thus set the default and load
  // the stored flag without writing either of them back to the registry.
  connect(cbShowImpression, &QCheckBox::clicked, this, [this] {
    Redraw();
    if (SplineCutBIsShellEdition()) SplineCutBWriteFlag(cbShowImpression, kSplineCutBShowImpression);
  });
  connect(ChBoxShowStepModel, &QCheckBox::clicked, this, [this] {
    Redraw();
    if (SplineCutBIsShellEdition()) SplineCutBWriteFlag(ChBoxShowStepModel, kSplineCutBShowStepVentModel);
  });
  connect(BtnOstravaStepVentClear, &QPushButton::clicked, this, [this] { BtnOstravaStepVentClearClick(); });
  // Clearing and refilling the list changes the current index too. FillStepVentTypes raises
  // FLoading for that time, so that filling alone does not take a new item into the placement.
  connect(ComboBoxOstravaStepVentType, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) ComboBoxOstravaStepVentTypeChange();
  });
  // The two edits are the placement's tilt and depth scale.
  for (TPBNumEdit* edit : {EditStepVentRotation, EditStepVentDepthScale})
    edit->OnChangeValue = [this](TObject*) {
      if (FLoading) return;
      FStepVentPlacement.Tilt = static_cast<float>(EditStepVentRotation->GetValue());
      FStepVentPlacement.DepthScale = static_cast<float>(EditStepVentDepthScale->GetValue());
      // An unplaced vent just remembers the two values. There is no position to update yet, and
      // the preview stays valid.
      if (!FStepVentPlacement.IsPlaced()) return;
      UpdateStepVentPlacement();
      Op.StepVentPreviewOutOfDate = true;
      Redraw();
    };
  connect(TC1, &QTabWidget::currentChanged, this,
          [this](int index) { PanelAdvanced->setVisible(index == kSplineCutBFullConchaTab); });
  // The boxes are empty until linked: the press is taken on their viewports.
  for (QListWidget* box : {ListBoxFullTopReference, ListBoxExtendedImpressionReference})
    box->viewport()->installEventFilter(this);
  FStepVent->MaterialsFile = nullptr;
  // A borrowed pointer: FStepVent keeps ownership, so the feature must not be replaced without
  // setting this again.
  Op.StepVent = FStepVent.get();
  // Created stopped. FormShow starts it and FormHide stops it, so a hidden form does no sorting.
  FSortTimer = new QTimer(this);
  FSortTimer->setObjectName(QStringLiteral("TimerSortTriangles"));
  FSortTimer->setInterval(GlobalMordanaProperty().SortInterval);
  connect(FSortTimer, &QTimer::timeout, this, [this] { SortTick(); });
  FRightClick = std::make_unique<TivRightClickTSysSplineComponentA>(this);
  // A change made through the point menu alters a curve without going through this form's mouse
  // handlers, so the stale flags are raised here as they are in DragSplinePoint.
  FRightClick->SetOnEdited([this] {
    Op.BottomPreviewOutOfDate = Op.TopPreviewOutOfDate = true;
    Redraw();
  });
  Op.TreeStateChanged = [this] {
    if (FAssemblyForm) FAssemblyForm->IncTreeStateCounter();
  };
}

TOSplineCutBFeatureForm::~TOSplineCutBFeatureForm() {
  FCutSelection->ClearSelections();
  FBalls->ClearSelections();
}

// Hands out pointers into the form's own placement, not copies: a write through them changes the
// vent directly, and they are valid as long as the form exists.
std::array<TVector3f*, 4> TOSplineCutBFeatureForm::StepVentVectors() {
  TStepVentPlacement& p = FStepVentPlacement;
  return {&p.Position, &p.Direction, &p.TopPoint, &p.DownVector};
}

// ---- Step vent

void TOSplineCutBFeatureForm::SyncStepVentFrame() {
  // Called ahead of TakeItem, Update, Recompute, Pick and Drag, so each of them works with the
  // current transform and the values in the edits. In return, whatever changes tilt or depth scale
  // must call ShowStepVentValues, or the next call here overwrites the change with the old edit
  // values.
  FStepVentPlacement.PlacementTransform = Op.PlacementTransform;
  // The edits hold the tilt and depth scale (a read tree sets them alone).
  FStepVentPlacement.Tilt = static_cast<float>(EditStepVentRotation->GetValue());
  FStepVentPlacement.DepthScale = static_cast<float>(EditStepVentDepthScale->GetValue());
}

void TOSplineCutBFeatureForm::ShowStepVentValues() {
  const bool loading = FLoading;
  // Without the flag, setting the rotation would run the edits' shared handler, which reads both
  // edits. It would put the old depth scale into the placement before the line below could show
  // the new one. The former value is restored, not false, because a caller may be loading already.
  FLoading = true;
  EditStepVentRotation->SetValue(FStepVentPlacement.Tilt);
  EditStepVentDepthScale->SetValue(FStepVentPlacement.DepthScale);
  FLoading = loading;
}

// The placement calls that can throw all end here, so a failed collision is shown as a report and
// does not leave a mouse or show handler as an exception. The callers then go on with the
// placement as it stands.
void TOSplineCutBFeatureForm::ReportStepVentFailure(const std::exception& e) {
  ReportRebuildFailure({TRebuildReportStyle::rsLevelDependent, "%s", "", /*SlotOnlyWhileVisible=*/true},
                       ExceptionMessage(e));
}

void TOSplineCutBFeatureForm::FillStepVentTypes() {
  FStepVentPlacement.ActiveHandle = 0;
  // The ID and the down vector go to the feature before its list is dropped and asked for again.
  // In another order the list would be put together from the previous vent.
  FStepVent->SetStepVentID(StepVentID);
  // A placed vent keeps its type on offer even when the type is no longer
  // active: the feature tells placed from its down vector.
  FStepVent->vnStepVentSel = FStepVentPlacement.DownVector;
  FStepVent->ForgetOfferedStepVents();
  const auto& offered = FStepVent->GetOfferedStepVents();
  const bool loading = FLoading;
  FLoading = true;
  ComboBoxOstravaStepVentType->clear();
  for (const auto& [name, item] : offered) ComboBoxOstravaStepVentType->addItem(QString::fromStdString(name));
  const int32_t chosen = FStepVent->IndexOfOffered(StepVentID);
  // An ID that is not on offer falls back to the first entry, and an empty list to -1, which means
  // no choice. Since FLoading holds back the change handler here, SetupSkinPanel and Rebuild call
  // ComboBoxOstravaStepVentTypeChange themselves afterwards.
  ComboBoxOstravaStepVentType->setCurrentIndex(chosen >= 0 ? chosen : (offered.empty() ? -1 : 0));
  FLoading = loading;
  if (isVisible() && ComboBoxOstravaStepVentType->isEnabled()) ComboBoxOstravaStepVentType->setFocus();
}

void TOSplineCutBFeatureForm::ComboBoxOstravaStepVentTypeChange() {
  // Rows and offered entries share one index, because FillStepVentTypes adds the names in list
  // order. The checks below cover -1 for no choice, a list that has become shorter and an entry
  // that carries no item.
  const int index = ComboBoxOstravaStepVentType->currentIndex();
  const auto& offered = FStepVent->GetOfferedStepVents();
  if (index >= 0 && static_cast<size_t>(index) < offered.size() && offered[static_cast<size_t>(index)].second) {
    SyncStepVentFrame();
    try {
      FStepVentPlacement.TakeItem(*offered[static_cast<size_t>(index)].second, FImpressionOverlay.get(),
                                  GetInputModel());
    } catch (const std::exception& e) {
      ReportStepVentFailure(e);
    }
    // TakeItem may bring its own tilt and depth scale. They are shown at once, since the next
    // SyncStepVentFrame reads them back from the edits.
    ShowStepVentValues();
  }
  // Raised for an entry without an item as well: a preview made with the previous vent no longer
  // matches the choice.
  Op.StepVentPreviewOutOfDate = true;
}

bool TOSplineCutBFeatureForm::TakeCutStepVentID(const std::string& id) {
  // The ID is looked up in a fresh list before anything is stored. An unknown ID returns false and
  // leaves StepVentID and the combo box as they were.
  FStepVent->ForgetOfferedStepVents();
  if (FStepVent->IndexOfOffered(id) < 0) return false;
  StepVentID = id;
  FillStepVentTypes();
  return true;
}

void TOSplineCutBFeatureForm::BtnOstravaStepVentClearClick() {
  FStepVentPlacement.Clear();
  Op.StepVentPreviewOutOfDate = true;
  Redraw();
}

// Used when tilt or depth scale changes by hand. RecomputeStepVentPlacement is its counterpart for
// showing the form and for a rebuild.
void TOSplineCutBFeatureForm::UpdateStepVentPlacement() {
  SyncStepVentFrame();
  try {
    FStepVentPlacement.Update(FImpressionOverlay.get(), GetInputModel());
  } catch (const std::exception& e) {
    ReportStepVentFailure(e);
  }
}

void TOSplineCutBFeatureForm::RecomputeStepVentPlacement() {
  SyncStepVentFrame();
  try {
    FStepVentPlacement.Recompute(FImpressionOverlay.get(), GetInputModel());
  } catch (const std::exception& e) {
    ReportStepVentFailure(e);
  }
  // Drops a drag that was going on, because the handle may have moved away from under the mouse.
  // With 0 here, DragStepVentHandle does nothing until a handle is picked again.
  FStepVentPlacement.ActiveHandle = 0;
}

// True means that the click is used up, and MouseDown stops there. With false the same click goes
// on to the edge trace, the spline points or a new ball.
bool TOSplineCutBFeatureForm::PickStepVentHandle(const TVector3f& origin, const TVector3f& direction) {
  SyncStepVentFrame();
  TStepVentPickResult result = svpNotHandled;
  try {
    result = FStepVentPlacement.Pick(origin, direction, BtnOstravaStepVentDefine->isChecked(), FImpressionOverlay.get(),
                                     GetInputModel());
  } catch (const std::exception& e) {
    ReportStepVentFailure(e);
    // A failed pick still counts as handled. Otherwise a click meant for the vent would also drop
    // a ball on the model.
    result = svpHandled;
  }
  if (result == svpDefined) {
    BtnOstravaStepVentDefine->setChecked(false);
    ShowStepVentValues();
    Op.StepVentPreviewOutOfDate = true;
    Redraw();
  }
  return result != svpNotHandled;
}

bool TOSplineCutBFeatureForm::DragStepVentHandle(const TVector3f& origin, const TVector3f& direction) {
  if (FStepVentPlacement.ActiveHandle == 0) return false;
  SyncStepVentFrame();
  bool moved = false;
  try {
    moved = FStepVentPlacement.Drag(origin, direction, FImpressionOverlay.get(), GetInputModel());
  } catch (const std::exception& e) {
    ReportStepVentFailure(e);
  }
  // No movement means no redraw and no stale preview. A drag that threw ends here too, as moved is
  // still false.
  if (!moved) return false;
  ShowStepVentValues();
  Op.StepVentPreviewOutOfDate = true;
  Redraw();
  return true;
}

void TOSplineCutBFeatureForm::CutStepVent(TSysModel& model) { FStepVent->CutStepVent(model); }

void TOSplineCutBFeatureForm::RebuildStepVent(TSysModel& model) {
  FStepVent->SetOutputModel(&model);
  FStepVent->Rebuild();
  // The model belongs to the caller: the feature keeps no pointer to it.
  FStepVent->SetOutputModel(nullptr);
  // Checked after the output pointer is released, so a failed rebuild does not leave the feature
  // pointing at the caller's model. The exception keeps the caller from going on with a model that
  // was not cut.
  if (!FStepVent->GetRebuildSucceeded()) throw EAbort();
}

// Shows both cut splines as tubes in the model of the tree node "Model 36". Without a skin, that
// node or a model in it, nothing happens. Rebuild calls this in both modes, so the display follows
// the splines held in Op.
void TOSplineCutBFeatureForm::UpdateSplineDisplay() {
  if (!SplineCutBIsShellEdition()) return;
  IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  TFeatureTreeItem* node = skin ? skin->NamedItem("Model 36") : nullptr;
  TSysModel* display = node && IsModelNodeKind(TAssyForm::KindOf(node)) ? FAssemblyForm->GetItemModel(node) : nullptr;
  if (!display) return;
  if (IFeatureInterface* feature = GetItemFeatureInterface(node)) feature->SetState(rsBuilt);
  // Copied into the node's own model: the document's views hold that one.
  TSysModel tubes;
  for (TSysSpline* spline : {&Op.BottomSpline(), &Op.TopSpline()}) {
    // A tube needs at least two points, so an empty spline or a single point adds nothing. With
    // both splines empty the display model is emptied too.
    if (spline->PointCount < 2) continue;
    spline->BuildModel();
    if (TSysModel* tube = spline->GetModel()) tubes.AppendModel(*tube, /*SelectedOnly=*/false);
  }
  display->Assign(tubes);
  display->Color = kSplineCutBSplineColor;
  display->TransparencyLevel = 0;
  display->RenderInvalid = 1;
  Redraw();
}

bool TOSplineCutBFeatureForm::IsFast() const { return ChBoxFast->isChecked(); }

// The flag is held twice, for the form and for Op.Settings. Setting it here keeps them equal, and
// FormShow, BtnPreviewClick and Rebuild copy it once more before they use Op.
void TOSplineCutBFeatureForm::SetFullConga(bool value) {
  FFullConga = value;
  Op.Settings.FullConga = value;
}

void TOSplineCutBFeatureForm::ShowCutModel(uint8_t transparency) {
  TSysModel* output = GetOutputModel();
  if (!output) return;
  output->Color = 0x808080;
  output->TransparencyLevel = transparency;
  // Drawn in its facets' own colours, which mark what the cut selects.
  output->ColorFlags = 2;
  output->RenderInvalid = 1;
  Redraw();
}

int32_t TOSplineCutBFeatureForm::GetSkinTransparencyPosition() const { return TrackBarEKSkinTransparency->value(); }

void TOSplineCutBFeatureForm::SetSkinTransparencyPosition(int32_t position) {
  TrackBarEKSkinTransparency->setValue(position);
}

// Selections of another kind are skipped, so an index in the result need not be the index in
// FCutSelection. The reference into the growing vector is valid because it is used up before the
// next entry is added.
std::vector<std::vector<TVector3f>> TOSplineCutBFeatureForm::CutSelectionPoints() const {
  std::vector<std::vector<TVector3f>> selections;
  for (int32_t i = 0; i < FCutSelection->Count; ++i)
    if (auto* curve = FCutSelection->GetSelection(i)->DataAs<TssaSplineSelection>()) {
      std::vector<TVector3f>& points = selections.emplace_back();
      for (const auto& point : curve->Points) points.push_back(point->HitPoint);
    }
  return selections;
}

// Runs the selections from the input into a local model, so the shown output is left alone. The
// cut mesh itself is thrown away; what stays is what the run leaves in the selections.
void TOSplineCutBFeatureForm::RetraceCutSelections() {
  TSysModel* input = GetInputModel();
  if (!input || FCutSelection->Count == 0) return;
  TSysModel fresh;
  TSysModel* output = FCutSelection->OModel;
  FCutSelection->IModel = input;
  FCutSelection->OModel = &fresh;
  FCutSelection->Execute();
  FCutSelection->IModel = nullptr;
  // Must be put back before the method ends, because fresh is destroyed there and the selections
  // would keep a pointer to it.
  FCutSelection->OModel = output;
}

void TOSplineCutBFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Counts where the curves live in the current mode, as the two stores are not kept equal.
int32_t TOSplineCutBFeatureForm::GetPlacedSplineCount() const {
  return IsFast() ? Op.GetPlacedSplineCount() : FCutSelection->Count;
}

// ---- Links

TFeatureTreeItem* TOSplineCutBFeatureForm::LiveItem(const TLink& link) const {
  // The linked item may have been deleted since, so its pointer is compared but not followed. It
  // is trusted only when the walk through the tree meets it. Its data is compared as well, because
  // a new item can be created at the address of a deleted one. Null ends the walk.
  if (!link.Item || !link.Feature || !FAssemblyForm) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item == link.Item) return item->GetData() == link.Feature ? item : nullptr;
  }
}

void TOSplineCutBFeatureForm::SetLink(TLink& link, QListWidget* list, int64_t& reference, TFeatureTreeItem* item) {
  // The old item is told to forget this form only when LiveItem still finds it, because otherwise
  // its pointer may be dead. Choosing the same item again skips this step.
  if (TFeatureTreeItem* old = LiveItem(link))
    if (IFeatureInterface* linked = GetItemFeatureInterface(old); linked && FTreeItem && old != item)
      linked->RemoveDependant(FTreeItem);
  list->clear();
  link = {};
  reference = 0;
  // The loop can come from the models linked before, so it is dropped on a change of link and
  // placed again later.
  Op.ClearIntersectionLoop();
  // A null item is the way to unlink: by now the box is empty, the link is reset and the reference
  // is 0.
  if (!item || !item->GetData()) return;
  link = {item, item->GetData()};
  reference = FeatureRefValue(item->GetData());
  list->addItem(QString::fromStdString(item->GetText()));
  if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && FTreeItem) linked->AddDependant(FTreeItem);
}

// FHighlighted tells AddFeatureLink which of the two model boxes the next picked model goes to,
// and null clears both. The transform box is left out because a transform can go to just one
// place.
void TOSplineCutBFeatureForm::HighlightReference(QListWidget* list) {
  FHighlighted = list;
  for (QListWidget* box : {ListBoxFullTopReference, ListBoxExtendedImpressionReference})
    box->setStyleSheet(
        box == list ? QStringLiteral("QListWidget { background: %1; }").arg(SplineCutBColorName(kSplineCutBHighlight))
                    : QString());
}

bool TOSplineCutBFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  // The press is noticed but not used up. The base class's answer is returned, so the list still
  // handles its own click.
  if (event->type() == QEvent::MouseButtonPress)
    for (QListWidget* box : {ListBoxFullTopReference, ListBoxExtendedImpressionReference})
      if (watched == box->viewport()) HighlightReference(box);
  return TOFeatureForm::eventFilter(watched, event);
}

void TOSplineCutBFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  Op.ClearIntersectionLoop();
  if (!item || !item->GetData()) return;
  // While the form shows, tree clicks count as links only on the full concha tab, so picking an
  // item for another purpose changes nothing. With the form hidden the tab is not asked.
  if (isVisible() && TC1->currentIndex() != kSplineCutBFullConchaTab) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  if (IsModelNodeKind(kind)) {
    if (FHighlighted == ListBoxFullTopReference)
      SetLink(FFullTop, ListBoxFullTopReference, refFullTopModel_SAVEREF, item);
    else if (FHighlighted == ListBoxExtendedImpressionReference)
      SetLink(FImpression, ListBoxExtendedImpressionReference, refExtendedImpressionModel_SAVEREF, item);
    else
      return;
    // One highlight takes one model. Left on, the next model picked in the tree would replace the
    // link just made.
    HighlightReference(nullptr);
  } else if (kind == afOTransform) {
    SetLink(FKeepArea, ListBoxKeepAreaTransform, refKeepAreaTransform_SAVEREF, item);
  } else {
    return;
  }
  // Reached only when a link was set; the other paths have returned, so Apply is not enabled
  // without a change.
  BtnApply->setEnabled(true);
}

void TOSplineCutBFeatureForm::ReleaseKeepAreaTransform() {
  SetLink(FKeepArea, ListBoxKeepAreaTransform, refKeepAreaTransform_SAVEREF, nullptr);
}

// Null in any place unlinks that box, since the three calls go through SetLink.
void TOSplineCutBFeatureForm::SetReferenceLinks(TFeatureTreeItem* fullTop, TFeatureTreeItem* impression,
                                                TFeatureTreeItem* keepArea) {
  SetLink(FFullTop, ListBoxFullTopReference, refFullTopModel_SAVEREF, fullTop);
  SetLink(FImpression, ListBoxExtendedImpressionReference, refExtendedImpressionModel_SAVEREF, impression);
  SetLink(FKeepArea, ListBoxKeepAreaTransform, refKeepAreaTransform_SAVEREF, keepArea);
}

TFeatureTreeItem* TOSplineCutBFeatureForm::KeepAreaTransformItem() const { return LiveItem(FKeepArea); }

TSysModel* TOSplineCutBFeatureForm::FullTopModel() const {
  TFeatureTreeItem* item = LiveItem(FFullTop);
  return item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
}

TSysModel* TOSplineCutBFeatureForm::ExtendedImpressionModel() const {
  TFeatureTreeItem* item = LiveItem(FImpression);
  return item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
}

// ---- Display

void TOSplineCutBFeatureForm::ApplyTransparency() {
  TSysModel* output = GetOutputModel();
  // A hidden form leaves the level alone. Rebuild sets its result to 0 and calls this last, so the
  // user's value comes back only while the form is on screen.
  if (!output || !isVisible()) return;
  // Maps 0 to 100 percent onto 0 to 255: 40 becomes 102 and 100 becomes 255.
  output->TransparencyLevel = static_cast<uint8_t>(std::lround(EditTransparency->GetValue() * 2.55));
  output->RenderInvalid = 1;
  Redraw();
}

void TOSplineCutBFeatureForm::ApplyDragParameter() {
  // The cast makes this a float division: position 5 of 10 gives 0.5, where whole numbers would
  // give 0.
  const float drag = static_cast<float>(TBSplineDragParameter->value()) / TBSplineDragParameter->maximum();
  const auto scale = static_cast<float>(EditDragScaleFactor->GetValue());
  for (TSysSpline* s : {&Op.BottomSpline(), &Op.TopSpline()}) {
    s->SetDragParameter(drag);
    s->DragScaleFactor = scale;
  }
  // The curves may live in the splines or in the selections, so both get the values. New curves
  // start with their own defaults, which is why MakeSplineSelections and
  // AddSplineSelectionThroughBalls call this after creating them.
  for (int32_t i = 0; i < FCutSelection->Count; ++i)
    if (auto* curve = FCutSelection->GetSelection(i)->DataAs<TssaSplineSelection>()) {
      curve->SetDragParameter(drag);
      curve->SetDragScaleFactor(scale);
    }
}

void TOSplineCutBFeatureForm::ShowSelectedFacets() {
  TSysModel* output = GetOutputModel();
  if (!output) return;
  // Bit 0 of the flags marks a selected facet, and 255 is pure red in this colour order. Rebuild
  // deletes the facets with the same bit, so red shows what the cut takes away. The others go back
  // to the model's colour, which wipes marks from an earlier run.
  for (TSysFacet* f : output->Facets) f->SetColor((f->Flags & 1) ? 255u : output->Color);
  output->RenderRefresh = 1;
  ApplyTransparency();
  Redraw();
}

// ---- Splines and their placement

void TOSplineCutBFeatureForm::EditFilletRadiusChange() {
  Op.Settings.FilletRadius = static_cast<float>(EditFilletRadius->GetValue());
  Op.Settings.RemoveLoops = ChBoxRemoveLoops->isChecked();
  // The settings are taken in any case, but splines are placed only for a visible form that has
  // finished loading. Without the second check, filling the edit during FormShow could place new
  // splines over the user's own.
  if (!isVisible() || FFormLoading) return;
  Op.InputCopy = GetInputModel();
  Op.Output = GetOutputModel();
  Op.PlaceCutSplines(FullTopModel(), ExtendedImpressionModel());
  Redraw();
}

// Turns the two splines into selections, replacing those there were. The order matters: the bottom
// one selects and the top one, marked with Unselect, takes back from that selection.
// BtnSwapDirectionsClick later finds them as index 0 and 1.
void TOSplineCutBFeatureForm::MakeSplineSelections() {
  FCutSelection->ClearSelections();
  FCutSelection->IModel = GetInputModel();
  FCutSelection->OModel = GetOutputModel();
  FCutSelection->MarkSplineFrom(/*Unselect=*/false, false, /*CutFacets=*/true, Op.BottomSpline(), ssaef_Facets);
  FCutSelection->MarkSplineFrom(/*Unselect=*/true, false, /*CutFacets=*/true, Op.TopSpline(), ssaef_Facets);
  ApplyDragParameter();
  // Both flags together mean that the curves are complete. MouseDown then adds no more balls, so
  // the leftover ones are dropped below.
  Op.BottomSet = Op.TopSet = true;
  FBalls->ClearSelections();
}

void TOSplineCutBFeatureForm::AddSplineSelectionThroughBalls() {
  // Needs at least two balls and room for another curve, as two are the limit. Otherwise the balls
  // stay and the user can go on placing them.
  if (FBalls->Count <= 1 || FCutSelection->Count > 1 || !GetOutputModel()) return;
  FCutSelection->IModel = nullptr;
  FCutSelection->OModel = GetOutputModel();
  // The first curve selects what it encloses, the second takes it back.
  FCutSelection->MarkSpline(/*Unselect=*/FCutSelection->Count == 1, /*Closed=*/true, /*SelectSmallest=*/false,
                            /*CutFacets=*/true, /*Radius=*/0.15f, /*SplineParameter=*/0.25f, *FBalls, ssaef_Facets,
                            /*RoundEnds=*/false, /*DragParameter=*/0, /*DragScaleFactor=*/0.1f, /*PointSize=*/0.3f,
                            /*Precision=*/0.01f);
  GetOutputModel()->RecalcNormals(nullptr, true, true);
  ApplyDragParameter();
  Op.BottomSet = Op.TopSet = true;
  FBalls->ClearSelections();
  ShowSelectedFacets();
}

// Places the splines through EditFilletRadiusChange, then makes them usable for the mode. Fast
// mode projects them directly; the other mode needs an intersection loop of at least four points
// before it builds and runs selections. With a shorter loop the existing selections stay as they
// are.
void TOSplineCutBFeatureForm::BtnAutoPlaceClick() {
  Op.InputCopy = GetInputModel();
  Op.Output = GetOutputModel();
  EditFilletRadiusChange();
  if (IsFast()) {
    Op.BottomSet = Op.TopSet = true;
    Op.StyleCutSplines();
    Op.ProjectCutSplines();
  } else if (Op.IntersectionLoop().Count >= 4) {
    Op.StyleCutSplines();
    MakeSplineSelections();
    FCutSelection->Execute();
    ShowSelectedFacets();
  }
  Redraw();
}

void TOSplineCutBFeatureForm::BtnAutoPlaceZelkSkin() {
  // Cleared here because BtnAutoPlaceClick does so only by way of MakeSplineSelections, which fast
  // mode and a loop of fewer than four points do not reach.
  FCutSelection->ClearSelections();
  FBalls->ClearSelections();
  BtnAutoPlaceClick();
}

void TOSplineCutBFeatureForm::BtnClearClick() {
  if (IsFast()) {
    Op.ClearLastSpline();
  } else {
    // Goes back one stage per click. With no curve the balls go. With one curve, that curve goes
    // if the flags say it is finished; after Add Spline they are down, and just the balls of the
    // second curve go. With two curves the second goes and the flags stay up, so a click starts no
    // new curve by itself.
    if (FCutSelection->Count == 0) {
      FBalls->ClearSelections();
    } else if (FCutSelection->Count == 1) {
      FBalls->ClearSelections();
      if (Op.BottomSet && Op.TopSet) {
        FCutSelection->DeleteLast();
        Op.BottomSet = Op.TopSet = false;
      }
    } else {
      FCutSelection->DeleteLast();
    }
    Op.Hover = false;
    Op.ResetModel();
  }
  ApplyTransparency();
  Redraw();
}

// Empties both stores in either mode, then lets BtnClearClick reset the model and redraw. By then
// it finds no curve left to remove.
void TOSplineCutBFeatureForm::BtnEKSkinClearClick() {
  FCutSelection->ClearSelections();
  FBalls->ClearSelections();
  Op.BottomSpline().Clear();
  Op.TopSpline().Clear();
  Op.BottomSet = Op.TopSet = Op.Hover = false;
  Op.BottomPreviewOutOfDate = Op.TopPreviewOutOfDate = true;
  BtnClearClick();
}

void TOSplineCutBFeatureForm::BtnAddNewSplineClick() {
  // A second curve is possible only after the first and before there are two. Each mode counts in
  // its own store.
  const bool may =
      IsFast() ? Op.BottomSpline().PointCount > 0 && Op.TopSpline().PointCount == 0 : FCutSelection->Count == 1;
  if (!may) return;
  Op.Hover = false;
  Op.BottomSet = Op.TopSet = Op.BottomSpline().PointCount > 2;
}

void TOSplineCutBFeatureForm::BtnSwapDirectionsClick() {
  if (FCutSelection->Count == 0) return;
  // "Last" with a single curve falls back to index 0, so the button acts on the one there is.
  const int32_t index = RadioSwapSpline2->isChecked() && FCutSelection->Count > 1 ? 1 : 0;
  if (auto* curve = FCutSelection->GetSelection(index)->DataAs<TssaSplineSelection>()) curve->Reverse();
  // A reversed curve selects its other side. The selections run again in order, because the second
  // one works on what the first has marked.
  FCutSelection->Execute();
  ShowSelectedFacets();
}

void TOSplineCutBFeatureForm::BtnEKSkinSwapClick() {
  // With two curves each call moves the radio button to the other one and then reverses it, so
  // repeated calls take turns between the curves. In other cases the first curve is used.
  if (FFullConga && FCutSelection->Count == 2)
    (RadioSwapSpline1->isChecked() ? RadioSwapSpline2 : RadioSwapSpline1)->setChecked(true);
  else
    RadioSwapSpline1->setChecked(true);
  BtnSwapDirectionsClick();
}

void TOSplineCutBFeatureForm::ChBoxFastClick() {
  // The change goes one way: the curves move from the selections into the splines, and the box is
  // then disabled so that it cannot be unchecked by a click.
  if (!ChBoxFast->isChecked()) return;
  // The selections' curves become the splines, their surface points while
  // the form shows; there is no way back.
  for (int32_t i = 0; i < FCutSelection->Count && i < 2; ++i) {
    auto* curve = FCutSelection->GetSelection(i)->DataAs<TssaSplineSelection>();
    if (!curve || !curve->Spline) continue;
    TSysSpline& target = i == 0 ? Op.BottomSpline() : Op.TopSpline();
    target.Clear();
    for (TSysVertex* v : curve->Spline->Points()) target.AddPoint(v->Position());
    target.SetClosed(true);
  }
  // Done after the loop, since the points are read from curves that the selections hold.
  FCutSelection->ClearSelections();
  // A closed curve needs three points, so a spline with fewer counts as not placed, and the user
  // can still add to it by clicking.
  Op.BottomSet = Op.BottomSpline().PointCount > 2;
  Op.TopSet = Op.TopSpline().PointCount > 2;
  Op.StyleCutSplines();
  ChBoxFast->setEnabled(false);
  Op.ResetModel();
  Redraw();
}

// ---- Preview

void TOSplineCutBFeatureForm::BtnResetModelClick() {
  Op.ResetModel();
  ApplyTransparency();
}

void TOSplineCutBFeatureForm::BtnPreviewClick() {
  Op.InputCopy = GetInputModel();
  Op.Output = GetOutputModel();
  Op.Settings.FullConga = FFullConga;
  // The loft's weights: the skin's loft parameters for the order, else 2.
  Op.Settings.LoftWeightTop = Op.Settings.LoftWeightBottom = 2.0f;
  if (IHearingShellSkin* skin = SplineCutBIsShellEdition() ? FindHearingShellSkin(FAssemblyForm) : nullptr)
    if (const TLoftParameters* loft = skin->GetLoftParameters()) {
      Op.Settings.LoftWeightTop = loft->GetLoftParameterTop();
      Op.Settings.LoftWeightBottom = loft->GetLoftParameterBottom();
    }
  // The preview runs first; styling and projecting then prepare the splines for being drawn with
  // the result.
  Op.Preview(FullTopModel());
  Op.StyleCutSplines();
  Op.ProjectCutSplines();
  // Lowered last. If the preview leaves by an exception, the flags stay up and the next preview
  // button runs it again.
  Op.BottomPreviewOutOfDate = Op.TopPreviewOutOfDate = Op.StepVentPreviewOutOfDate = false;
  ApplyTransparency();
  Redraw();
}

void TOSplineCutBFeatureForm::EnsureSplinesPlaced() {
  // Places splines by itself only in full concha mode and only when the user has not begun: a
  // single ball, selection or bottom spline point is enough to leave the work alone.
  if (FFullConga && Op.BottomSpline().PointCount == 0 && FCutSelection->Count == 0 && FBalls->Count == 0)
    BtnAutoPlaceClick();
}

void TOSplineCutBFeatureForm::RunPreviewIfNeeded() {
  if (Op.BottomPreviewOutOfDate || Op.TopPreviewOutOfDate || Op.StepVentPreviewOutOfDate) BtnPreviewClick();
}

void TOSplineCutBFeatureForm::BtnShowOriginalWithSplines() {
  EnsureSplinesPlaced();
  Op.ShowSplines = true;
  Op.StyleCutSplines();
  Op.ProjectCutSplines();
  FOverlay = false;
  Op.ResetModel();
  // ResetModel takes away the previewed cut, so the next preview button has to run it again. With
  // the flags down, RunPreviewIfNeeded would skip it and the uncut model would stay on screen.
  Op.BottomPreviewOutOfDate = Op.TopPreviewOutOfDate = Op.StepVentPreviewOutOfDate = true;
  ApplyTransparency();
  Redraw();
}

void TOSplineCutBFeatureForm::BtnPreviewWithSplines() {
  EnsureSplinesPlaced();
  Op.ShowSplines = true;
  // Lets OpenGLDraw add the faint copy of the input over the cut model, provided cbShowImpression
  // is checked as well.
  FOverlay = true;
  RunPreviewIfNeeded();
  Redraw();
}

void TOSplineCutBFeatureForm::BtnPreviewOnly() {
  EnsureSplinesPlaced();
  Op.ShowSplines = false;
  FOverlay = false;
  RunPreviewIfNeeded();
  Redraw();
}

// ---- Mouse

bool TOSplineCutBFeatureForm::GrabSplinePoint(const TVector3f& origin, const TVector3f& direction) {
  FGrabbed = nullptr;
  TSysModel* model = GetInputModel();
  if (!model) return false;
  // The first spline that accepts the press is taken, so where points lie close together the top
  // one goes first.
  for (TSysSpline* s : {&Op.TopSpline(), &Op.BottomSpline()}) {
    s->AllSet = true;
    if (s->MouseDown(mbLeft, TShiftState{ssLeft}, origin, direction, model, nullptr, nullptr, 0)) {
      FGrabbed = s;
      return true;
    }
  }
  return false;
}

bool TOSplineCutBFeatureForm::DragSplinePoint(const TVector3f& origin, const TVector3f& direction) {
  if (!FGrabbed) return false;
  TSysModel* model = GetInputModel();
  // MouseMove asks for a ray from screen coordinates. The ray is already known here, so the
  // callback ignores its coordinates and returns that ray, and the zeros passed below have no
  // effect on it.
  const TSplineUnprojectMethod ray = [&](int32_t, int32_t, TVector3f& o, TVector3f& d) {
    o = origin;
    d = direction;
  };
  const bool moved = FGrabbed->MouseMove(TShiftState{ssLeft}, 0, 0, model, nullptr, ray, true, false);
  if (moved) Op.BottomPreviewOutOfDate = Op.TopPreviewOutOfDate = true;
  return moved;
}

void TOSplineCutBFeatureForm::ReleaseSplinePoint() {
  if (!FGrabbed) return;
  FGrabbed->MouseUp(mbLeft, TShiftState{}, 0, 0, GetInputModel());
  FGrabbed = nullptr;
  // The splines are projected once the point is let go, not during each move of the drag.
  Op.ProjectCutSplines();
}

bool TOSplineCutBFeatureForm::FindSplinePointNear(const TVector3f& origin, const TVector3f& direction) const {
  TSysModel* model = GetInputModel();
  if (!model) return false;
  for (const TSysSpline* s : {&Op.BottomSpline(), &Op.TopSpline()})
    if (s->FindPointNearRay(origin, direction, model)) return true;
  return false;
}

// Picks the spline that has the point nearest to the ray, with no limit on the distance: any
// spline with points can be returned, and null comes back only when both are empty. On a tie the
// bottom one stays, because only a smaller distance replaces it.
TSysSpline* TOSplineCutBFeatureForm::FindSplineAt(const TVector3f& origin, const TVector3f& direction) {
  TSysSpline* best = nullptr;
  float bestDistance = 3.4e38f;
  const TVector3f d = VectorNormalize3f(direction);
  for (TSysSpline* s : {&Op.BottomSpline(), &Op.TopSpline()})
    for (TSysVertex* v : s->Points()) {
      const TVector3f w = VectorSub3f(v->Position(), origin);
      const TVector3f off = VectorSub3f(w, VectorScale3f(d, VectorDot3f(w, d)));
      if (VectorDot3f(off, off) < bestDistance) {
        bestDistance = VectorDot3f(off, off);
        best = s;
      }
    }
  return best;
}

bool TOSplineCutBFeatureForm::PopupPointMenu(const TVector3f& origin, const TVector3f& direction, TPoint at) {
  if (IsFast()) {
    TSysSpline* spline = FindSplineAt(origin, direction);
    return spline &&
           FRightClick->PopupForSpline(at.X, at.Y, origin, direction, spline, GetInputModel(), /*updateLength=*/true);
  }
  FCutSelection->OModel = GetOutputModel();
  TssaSplineSelection* curve = FCutSelection->FindSplineSelectionAt(origin, direction);
  if (!curve) return false;
  FRightClick->Popup(at.X, at.Y, origin, direction, curve, GetInputModel(), /*updateLength=*/true);
  return true;
}

bool TOSplineCutBFeatureForm::CheckFullConchaRestart(const TVector3f& origin, const TVector3f& direction) {
  // MouseDown calls this before it reads the two set flags. A restart lowers them, so the same
  // click goes on and places the first ball of the new curve.
  if (!FFullConga) return false;
  bool restart = false;
  // Fast mode: a click beside a finished bottom spline starts the top one.
  if (IsFast())
    restart = Op.BottomSpline().PointCount > 2 && Op.TopSpline().PointCount == 0 && FBalls->Count == 0 &&
              !FindSplinePointNear(origin, direction);
  else if (FCutSelection->Count == 1)
    if (auto* curve = FCutSelection->GetSelection(0)->DataAs<TssaSplineSelection>()) {
      // Stays null when the ray misses the model or there is no search cube. A click beside the
      // model therefore starts no second curve.
      TSysFacet* facet = nullptr;
      TVector3f hit{};
      TSysModel* input = GetInputModel();
      if (TFacetSearchCubeAbstract* cube = input && input->Facets.Count > 0 ? input->Facets.GetSearchCube() : nullptr)
        cube->IntersectLine(origin, direction, 0, 1e6f, facet, hit);
      // Holds a squared distance, so it is compared with the squared point size: with a size of
      // 0.3 the click must be more than 0.3 away, which is 0.09 squared. A curve without points
      // keeps the start value and counts as far off.
      float nearest = 1000000;
      for (const auto& point : curve->Points)
        if (point) nearest = std::min(nearest, VectorSqrDistance3f(point->HitPoint, hit));
      // Away from the first curve's balls a click begins the second curve.
      restart = facet && nearest > curve->PointSize * curve->PointSize;
    }
  if (restart) {
    Op.Hover = false;
    Op.BottomSet = Op.TopSet = false;
  }
  return restart;
}

// The order decides who gets a click: the right button opens the point menu; the left one goes to
// the vent's handles, then the edge trace, then a restart for full concha. Finished curves end the
// click, in fast mode after trying to grab a point. Otherwise a double click or a hovered ring
// closes the curve, and any other click adds a ball.
void TOSplineCutBFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  auto* view = dynamic_cast<IAssemblyView*>(FAssemblyForm);
  if (!view || !GetInputModel()) return;
  TVector3f origin, direction;
  view->GetMouseRayInModel(x, y, GetInputModel(), origin, direction);
  if (button == mbRight) {
    PopupPointMenu(origin, direction, FAssemblyForm->ViewToScreen({x + 4, y + 18}));
    return;
  }
  if (button != mbLeft) return;
  if (PickStepVentHandle(origin, direction)) return;
  if (ChBoxFromEdge->isChecked()) {
    // The sharp edge under the click becomes the seam loop.
    Op.InputCopy = GetInputModel();
    // The trace takes two points, so the second is set 10000 units along the ray. The direction is
    // normalized first, to make that a true length.
    Op.TraceIntersectionLoop(origin, VectorAdd3f(origin, VectorScale3f(VectorNormalize3f(direction), 1e4f)));
    Redraw();
    return;
  }
  CheckFullConchaRestart(origin, direction);
  const bool set = Op.BottomSet && Op.TopSet;
  if (set && IsFast()) {
    GrabSplinePoint(origin, direction);
    return;
  }
  if (set) return;
  if (shift.Contains(ssDouble) || Op.Hover) {
    if (!IsFast()) {
      AddSplineSelectionThroughBalls();
      return;
    }
    // Three balls are the least that make a closed curve. With fewer the click is ignored and the
    // balls stay.
    if (FBalls->Count <= 2) return;
    // The bottom spline is filled first, and the next ring goes to the top one.
    TSysSpline& target = Op.BottomSpline().PointCount == 0 ? Op.BottomSpline() : Op.TopSpline();
    for (int32_t i = 0; i < FBalls->Count; ++i)
      if (auto* c = FBalls->GetSelection(i)->DataAs<TssaClosestSelection>(); c && c->Found)
        target.AddPoint(c->HitPoint);
    target.SetClosed(true);
    FBalls->ClearSelections();
    Op.BottomSet = Op.BottomSpline().PointCount > 0;
    Op.TopSet = Op.TopSpline().PointCount > 0;
    // Runs after the set flags are up and before the redraw, so the new curve appears oriented,
    // styled and lying on the model.
    Op.OrientCutSplines();
    Op.StyleCutSplines();
    Op.ProjectCutSplines();
    Redraw();
    return;
  }
  FBalls->IModel = nullptr;
  FBalls->OModel = GetInputModel();
  TssaSelectionPtr* ball = FBalls->MarkClosest(/*Unselect=*/true, origin, direction, ssaef_Facets);
  auto* c = ball ? ball->DataAs<TssaClosestSelection>() : nullptr;
  // A click that hits nothing still leaves an entry in the list. It is removed, because the tests
  // on the number of balls would otherwise count it.
  if (ball && (!c || !c->Found)) FBalls->DeleteLast();
  // The model pointer is needed only for marking and is not kept between clicks.
  FBalls->OModel = nullptr;
  Redraw();
}

bool TOSplineCutBFeatureForm::UpdateHover(const TVector3f& origin, const TVector3f& direction) {
  const bool was = Op.Hover;
  Op.Hover = false;
  // Hover marks a ring that a click would close, so it needs at least three balls and an
  // unfinished curve.
  if (FBalls->Count > 2 && !(Op.BottomSet && Op.TopSet)) {
    std::vector<TVector3f> path;
    for (int32_t i = 0; i < FBalls->Count; ++i)
      if (auto* c = FBalls->GetSelection(i)->DataAs<TssaClosestSelection>(); c && c->Found) path.push_back(c->HitPoint);
    // The index wraps around, so three balls give the sides 0-1, 1-2 and 2-0, the last being the
    // one that a click would add. The tolerance is 0.5, squared to match the function's result.
    for (size_t i = 0; i < path.size() && !Op.Hover; ++i)
      Op.Hover = SplineCutBRaySegmentSqr(origin, direction, path[i], path[(i + 1) % path.size()]) < 0.5f * 0.5f;
  }
  // Reports a change, not the state itself, so that FreeMouseMove redraws once on entering or
  // leaving the ring and not for each mouse move.
  return Op.Hover != was;
}

bool TOSplineCutBFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  auto* view = dynamic_cast<IAssemblyView*>(FAssemblyForm);
  if (!view || !GetInputModel()) return false;
  TVector3f origin, direction;
  view->GetMouseRayInModel(x, y, GetInputModel(), origin, direction);
  if (!shift.Contains(ssLeft)) {
    if (UpdateHover(origin, direction)) Redraw();
    return false;
  }
  if (FStepVentPlacement.ActiveHandle != 0) {
    DragStepVentHandle(origin, direction);
    // While a handle or a spline point is held the answer is true, even if this move changed
    // nothing. Plain hovering gives false.
    return true;
  }
  if (!FGrabbed) return false;
  if (DragSplinePoint(origin, direction)) Redraw();
  return true;
}

void TOSplineCutBFeatureForm::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {
  // Told of each release, whether or not a spline point is held, so that a drag of the vent ends
  // here too.
  FStepVentPlacement.MouseUp();
  if (!FGrabbed) return;
  ReleaseSplinePoint();
  Redraw();
}

void TOSplineCutBFeatureForm::OpenGLDraw(int32_t mode) {
  TVector3f view{0, 0, 1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(view);
  // Mode 1 is the transparent pass, which draws the overlay and the vent's body; mode 0 draws the
  // handles, balls and splines. The flag tells SortTick that the overlay may need sorting for the
  // current view.
  if (mode == 1) {
    FDrawnSinceSort = true;
    if (FOverlay && cbShowImpression->isChecked() && FImpressionOverlay)
      DrawSysModel(FImpressionOverlay.get(), view, 1, false, 1, nullptr, true, 1.0f);
    FStepVentPlacement.DrawTransparent(ChBoxShowStepModel->isChecked(), view);
    return;
  }
  if (mode != 0) return;
  FStepVentPlacement.DrawHandles();
  // Balls are shown only while a ring is being built, and they change colour when a click would
  // close it.
  if (!(Op.BottomSet && Op.TopSet))
    for (int32_t i = 0; i < FBalls->Count; ++i)
      if (auto* c = FBalls->GetSelection(i)->DataAs<TssaClosestSelection>(); c && c->Found)
        DrawSphere3D(c->HitPoint, TColor(Op.Hover ? 0x808000 : 0xC0C0C0), 10, 0.3f);
  // With selections present, those hold the curves, so the splines in Op are not drawn beside
  // them.
  if (FCutSelection->Count == 0 && Op.ShowSplines)
    for (TSysSpline* s : {&Op.BottomSpline(), &Op.TopSpline()}) {
      if (s->PointCount == 0) continue;
      s->Draw(view, 0, false, 1, 0, nullptr);
      s->DrawPoints();
    }
}

bool TOSplineCutBFeatureForm::SortTick() {
  // Sorting at most once per tick, and only for what a transparent pass
  // has shown since, keeps the overlay in order without a busy view.
  if (!FDrawnSinceSort || !FImpressionOverlay) return false;
  TVector3f view{0, 0, 1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(view);
  FImpressionOverlay->SortFacetsByDepth(view);
  FDrawnSinceSort = false;
  Redraw();
  return true;
}

// ---- Show, hide, cancel

bool TOSplineCutBFeatureForm::PlaceInitialTopSpline() {
  IHearingShellSkin* skin = SplineCutBIsShellEdition() ? FindHearingShellSkin(FAssemblyForm) : nullptr;
  TjaOstravaCustomizationStepList* steps = skin ? skin->GetCustomizationStepList() : nullptr;
  TjaOstravaCustomizationStepSplineCut* step = steps ? steps->GetSplineCutStep() : nullptr;
  THearingInstrumentMaterialsFile* materials = skin ? skin->GetMaterialsFile() : nullptr;
  THNItem_Ear* ear = skin ? skin->GetOrderEar() : nullptr;
  // Each link in the chain can be missing, and any gap means that no start placement was asked for
  // or none is possible. The caller then keeps the top spline empty.
  if (!step || step->InitialPlacement == sam_None || !materials || !ear || !ear->Electronics ||
      ear->Electronics->ElectronicsName.empty() || !materials->GetFaceplateSystems())
    return false;
  // The ear's faceplate system, by its name.
  const TFaceplateSystems& systems = *materials->GetFaceplateSystems();
  for (int32_t i = 0; i < systems.Count(); ++i) {
    const TFaceplateSystem* system = systems.Items(i);
    if (!system || system->Name != ear->Electronics->ElectronicsName) continue;
    Op.Output = GetOutputModel();
    // The first system with the right name decides, and its result is returned even if the
    // placement fails; no further system is tried.
    return Op.PlaceInitialTopSpline(system->GetSTLDir(), step->InitialPlacement == sam_TopSTL ? 1 : 2);
  }
  return false;
}

void TOSplineCutBFeatureForm::SetupSkinPanel() {
  if (!SplineCutBIsShellEdition()) {
    PanelEKSkin->hide();
    TC1->show();
    return;
  }
  // Copies the edits into the panel's coarser bars. The flag keeps the radius and transparency
  // bars from writing their rounded or clamped positions back.
  FLoading = true;
  TrackBarEKSkinTransparency->setValue(
      TOSplineCutBOperation::SkinPositionFromTransparency(static_cast<int32_t>(EditTransparency->GetValue())));
  LabelAutoplace->setVisible(FFullConga);
  TrackBarAutoPlaceRadius->setVisible(FFullConga);
  LabelRadius->setVisible(FFullConga);
  TrackBarAutoPlaceRadius->setValue(static_cast<int>(std::nearbyint(EditFilletRadius->GetValue() * 10)));
  LabelRadius->setText(QString::asprintf("%1.1f", TrackBarAutoPlaceRadius->value() / 10.0));
  // This bar does pass its position on, but the other one already has that value, so nothing
  // changes.
  TBEKSkinDragParameter->setValue(TBSplineDragParameter->value());
  FLoading = false;
  if (!FFullConga) {
    // Without full concha there is a single curve, so a second one left over from an earlier
    // setting is removed from whichever store the mode uses.
    if (FCutSelection->Count > 1) FCutSelection->DeleteLast();
    if (IsFast() && Op.TopSpline().PointCount > 0) Op.TopSpline().Clear();
  }
  if (!Op.TopSet) PlaceInitialTopSpline();
  // The panel as the whole client sizes the form itself (GroupSettingsCollapse);
  // the tabs are sized by the form's layout.
  const bool client = GlobalMordanaProperty().UserLevel == 0;
  TC1->setVisible(!client);
  for (QPushButton* b : {BtnOK, BtnCancel, BtnApply}) b->setVisible(!client);
  if (client) {
    // GroupSettingsCollapse sets a fixed size for the form, and the layout's own size rule would
    // overwrite it.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    PanelEKSkin->setGeometry(0, 0, kSplineCutBSkinWidth, PanelEKSkin->height());
    PanelEKSkin->show();
    PanelEKSkin->raise();
  } else {
    // The administrator works with the tabs, which hold every control of
    // the panel; a panel laid over them would hide them.
    PanelEKSkin->hide();
    // Undoes the fixed size from an earlier show with the compact panel. Without this the old
    // limits would still bind the form when the layout takes over its size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
  }
  LayoutSkinSettings();
  Op.ShowSplines = true;
  // The collision is run against the input copy at every update.
  FillStepVentTypes();
  // Called by hand because the list was filled with FLoading raised. The placement is then
  // recomputed against the model that is shown now.
  ComboBoxOstravaStepVentTypeChange();
  RecomputeStepVentPlacement();
}

void TOSplineCutBFeatureForm::LayoutSkinSettings() {
  // With a panel width of 390 this is 390 - 8 - 16 = 366.
  const int32_t inner = std::max(PanelEKSkin->width() - 2 * kSplineCutBSkinMargin - 16, 0);
  const int32_t top = FFullConga ? kSplineCutBPreviewTopFullConcha : kSplineCutBPreviewTop;
  for (QWidget* w : {static_cast<QWidget*>(LabelAutoplace), static_cast<QWidget*>(TrackBarAutoPlaceRadius),
                     static_cast<QWidget*>(LabelRadius)})
    w->setVisible(FFullConga);
  // The auto-place row fills the room between the header and the buttons.
  LabelAutoplace->setGeometry(8, kSplineCutBPreviewTop, inner, 17);
  TrackBarAutoPlaceRadius->setGeometry(8, kSplineCutBPreviewTop + 19, std::max(inner - 44, 0), 21);
  LabelRadius->setGeometry(8 + std::max(inner - 40, 0), kSplineCutBPreviewTop + 21, 40, 17);
  const int32_t gap = 4;
  const int32_t third = std::max((inner - 2 * gap) / 3, 0);
  int32_t x = 8;
  for (QPushButton* b : {BtnEKSkinOriginal, BtnEKSkinPreviewSplines, BtnEKSkinPreview}) {
    // The last button takes what the division leaves over. From 366 the first two get 119 each and
    // the third 366 - 2 * 123 = 120, so the row ends flush with the room inside the group.
    b->setGeometry(x, top, b == BtnEKSkinPreview ? inner - 2 * (third + gap) : third, kSplineCutBSkinButtonHeight);
    x += third + gap;
  }
  // The height follows the buttons: 81 + 25 + 5 = 111 with the auto-place row and 67 without. The
  // groups below are then stacked again, since this group's height has changed.
  GroupSettings->SetHeight(top + kSplineCutBSkinButtonHeight + kSplineCutBSkinGroupGap);
  GroupSettingsCollapse();
}

void TOSplineCutBFeatureForm::GroupSettingsCollapse() {
  const int32_t width = std::max(PanelEKSkin->width() - 2 * kSplineCutBSkinMargin, 0);
  int32_t top = 0;
  for (TvoGroup* group : {GroupSettings, GroupStepVent, GroupAdvanced}) {
    group->setGeometry(kSplineCutBSkinMargin, top, width, group->height());
    // Each group starts below the real height of the one above, so folding one moves the rest up.
    // In Qt bottom() is the last row inside the rectangle, hence the + 1.
    top = group->geometry().bottom() + 1 + kSplineCutBSkinGroupGap;
  }
  const int32_t bottom = GroupAdvanced->geometry().bottom() + 1;
  // At the full width of 390 the groups are 382 wide and each button gets 189: one runs from 4 to
  // 193, the other from 197 to 386.
  const int32_t half = (width - kSplineCutBSkinMargin) / 2;
  BtnEKSkinClear->setGeometry(kSplineCutBSkinMargin, bottom + kSplineCutBSkinGroupGap, half,
                              kSplineCutBSkinButtonHeight);
  BtnEKSkinPlace->setGeometry(2 * kSplineCutBSkinMargin + half, bottom + kSplineCutBSkinGroupGap,
                              width - half - kSplineCutBSkinMargin, kSplineCutBSkinButtonHeight);
  // isHidden asks for the widget's own state, which is right even while the form is not yet on
  // screen. Only when the panel stands in for the tabs does it set the form's size; otherwise the
  // form's layout does.
  if (!PanelEKSkin->isHidden() && TC1->isHidden()) {
    // A Qt widget's height is its client height; the window frame comes on
    // top of it.
    setFixedSize(kSplineCutBSkinWidth, bottom + kSplineCutBSkinButtonRoom);
    PanelEKSkin->setGeometry(rect());
  } else {
    PanelEKSkin->resize(PanelEKSkin->width(), bottom + kSplineCutBSkinButtonRoom);
  }
}

void TOSplineCutBFeatureForm::FormShow() {
  // Keeps EditFilletRadiusChange from placing splines while the form is still being filled.
  // Lowered again as the very last step.
  FFormLoading = true;
  if (SplineCutBIsShellEdition() && !FShownOnce && FAssemblyForm) {
    // Once in a document: its theme, and the advanced group folded unless
    // the customization's spline-cut step asks for it open.
    FAssemblyForm->ApplyTheme(AsObject());
    IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
    TjaOstravaCustomizationStepList* steps = skin ? skin->GetCustomizationStepList() : nullptr;
    TjaOstravaCustomizationStepSplineCut* step = steps ? steps->GetSplineCutStep() : nullptr;
    GroupAdvanced->SetCollapsed(!(step && step->ShowAdvanced));
    FShownOnce = true;
  }
  TOFeatureForm::FormShow();
  // The default comes first and the stored flags after it, so that a missing registry value leaves
  // the impression shown.
  cbShowImpression->setChecked(true);
  if (SplineCutBIsShellEdition()) {
    SplineCutBReadFlag(ChBoxShowStepModel, kSplineCutBShowStepVentModel);
    SplineCutBReadFlag(cbShowImpression, kSplineCutBShowImpression);
  }
  // The transparent overlay is sorted by the form; the program's own
  // acceleration comes back at hide.
  FSortTimer->setInterval(GlobalMordanaProperty().SortInterval);
  FSortTimer->start();
  // Kept for FormHide, which writes it back. The setting is global, so a show without its hide
  // would leave it off for other parts of the program.
  FSavedAcceleration = GlobalBaseProperty().UseAcceleration;
  GlobalBaseProperty().UseAcceleration = false;
  Op.ClearIntersectionLoop();
  Op.BottomPreviewOutOfDate = Op.TopPreviewOutOfDate = Op.StepVentPreviewOutOfDate = true;
  FOverlay = false;
  Op.InputCopy = GetInputModel();
  Op.Output = GetOutputModel();
  Op.Settings.FullConga = FFullConga;
  Op.Settings.FilletRadius = static_cast<float>(EditFilletRadius->GetValue());
  Op.Settings.RemoveLoops = ChBoxRemoveLoops->isChecked();
  if (TSysModel* input = GetInputModel()) {
    // 62 is binary 111110: bit 0, the selection mark, and the bits from 6 up are cleared, while
    // bits 1 to 5 are kept. Marks from earlier work would otherwise count as part of this cut.
    for (TSysFacet* f : input->Facets) f->Flags &= 62u;
    FImpressionOverlay = std::make_unique<TSysModel>();
    // A copy owned by the form, because SortTick reorders its facets for drawing and the input's
    // own order must not change.
    FImpressionOverlay->Assign(*input);
    FImpressionOverlay->Color = kSplineCutBOverlayColor;
    FImpressionOverlay->TransparencyLevel = kSplineCutBOverlayTransparency;
    BuildSearchCube(*input);
  }
  Op.StyleCutSplines();
  if (IsFast()) {
    Op.ProjectCutSplines();
    // Read after projecting, so the flags describe the splines as they will be used.
    // SetupSkinPanel relies on TopSet when it decides about a start placement.
    Op.BottomSet = Op.BottomSpline().PointCount > 2;
    Op.TopSet = Op.TopSpline().PointCount > 2;
  } else {
    // Existing selections count as finished curves. Without any, the bottom spline decides for
    // both flags.
    Op.BottomSet = Op.TopSet = FCutSelection->Count == 0 ? Op.BottomSpline().PointCount > 2 : true;
    FCutSelection->IModel = GetInputModel();
    FCutSelection->OModel = GetOutputModel();
  }
  ApplyDragParameter();
  // A linked item may have been deleted while the form was hidden. Its name is then taken out of
  // the box, so the user does not see a link that leads nowhere.
  if (!LiveItem(FFullTop)) ListBoxFullTopReference->clear();
  if (!LiveItem(FImpression)) ListBoxExtendedImpressionReference->clear();
  if (!LiveItem(FKeepArea)) ListBoxKeepAreaTransform->clear();
  SetupSkinPanel();
  ApplyTransparency();
  FFormLoading = false;
}

void TOSplineCutBFeatureForm::BuildSearchCube(TSysModel& input) {
  // GetSearchCube would build one itself: the member tells whether it is there.
  if (input.Facets.Count == 0 || input.Facets.SearchCube) return;
  input.Facets.CreateSearchCube(nullptr, 1.0f);
  // Set only for a cube built here. A cube that was already there leaves this untouched, so
  // FreeOwnSearchCube will not free what belongs to others.
  FSearchCubeModel = &input;
}

void TOSplineCutBFeatureForm::FreeOwnSearchCube() {
  // Only a cube the form built, on the model it still works on: one that
  // another part made stays, and a freed private copy is not touched.
  if (FSearchCubeModel && FSearchCubeModel == GetInputModel()) FSearchCubeModel->Facets.FreeSearchCube();
  // Reset in any case, so a later call cannot free the same cube twice.
  FSearchCubeModel = nullptr;
}

void TOSplineCutBFeatureForm::FormHide() {
  // The search cube is kept only while the form works on the model.
  FreeOwnSearchCube();
  // Runs after the cube is freed, so that the comparison in FreeOwnSearchCube still sees the input
  // model the form was working on.
  TOFeatureForm::FormHide();
  GlobalBaseProperty().UseAcceleration = FSavedAcceleration;
  FSortTimer->stop();
  FImpressionOverlay.reset();
  Op.BottomPreviewOutOfDate = Op.TopPreviewOutOfDate = Op.StepVentPreviewOutOfDate = true;
  Op.ClearIntersectionLoop();
  // Ends a drag that was still going on, so that no grabbed spline is carried over to the next
  // show.
  ReleaseSplinePoint();
}

void TOSplineCutBFeatureForm::BtnCancelClick() {
  TOFeatureForm::BtnCancelClick();
  Op.ResetModel();
  Redraw();
}

// ---- Rebuild

void TOSplineCutBFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsLevelDependent, kSplineCutBUnable, "", /*SlotOnlyWhileVisible=*/true};
  cycle.InputCopyWhenHidden = true;
  // Operate holds this by reference and can only record the failure. It is read once
  // RunRebuildCycle has returned, at the end of this method.
  bool failed = false;
  cycle.Operate = [this, &failed](TSysModel& output, TGauge*) {
    TSysModel* input = GetInputModel();
    // Without an input there is nothing to cut, and if input and output were the same model, the
    // cut would eat into its own source.
    if (!input || input == &output) return;
    Op.InputCopy = input;
    Op.Output = &output;
    Op.Settings.FullConga = FFullConga;
    Op.Settings.FilletRadius = static_cast<float>(EditFilletRadius->GetValue());
    Op.Settings.RemoveLoops = ChBoxRemoveLoops->isChecked();
    BuildSearchCube(*input);
    if (IsFast()) {
      Op.RebuildCut(FullTopModel(), ExtendedImpressionModel(), SplineCutBIsShellEdition());
      // A vent without a model yet has its type and placement worked out here, so a rebuild does
      // not depend on the form having been shown first.
      if (!FStepVent->GetPlacedModel()) {
        FillStepVentTypes();
        ComboBoxOstravaStepVentTypeChange();
        RecomputeStepVentPlacement();
      }
    } else {
      // Splines that were placed but not yet turned into selections are converted now, since this
      // branch cuts by selections alone.
      if (isVisible() && Op.BottomSpline().PointCount > 0 && FCutSelection->Count == 0) MakeSplineSelections();
      if (SplineCutBIsShellEdition() && !FFullConga && FCutSelection->Count > 1) FCutSelection->DeleteLast();
      FCutSelection->IModel = nullptr;
      FCutSelection->OModel = &output;
      // No selections is not a failure: the model then passes through uncut. With some, -1 from
      // the run marks the rebuild as failed, but the steps below still go on.
      failed = FCutSelection->Count > 0 && FCutSelection->Execute() == -1;
      // Each curve keeps whether its last application could follow it
      // across the model.
      for (int32_t i = 0; i < FCutSelection->Count && i < 2; ++i)
        if (auto* curve = FCutSelection->GetSelection(i)->DataAs<TssaSplineSelection>(); curve && !curve->Valid)
          failed = true;
      // Collected first and deleted afterwards, because deleting a facet changes the list that the
      // loop is walking through.
      std::vector<TSysFacet*> selected;
      for (TSysFacet* f : output.Facets)
        if (f->Flags & 1) selected.push_back(f);
      for (TSysFacet* f : selected) output.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
      output.FreeVertexFacetLinks();
      // The output belongs to the rebuild cycle, so the selections keep no pointer to it.
      FCutSelection->OModel = nullptr;
    }
    UpdateSplineDisplay();
    // The cut has changed which facets meet at the rim, so normals are computed anew before the
    // mesh is cleaned.
    output.RecalcNormals(nullptr, true, true);
    CleanMesh(&output);
    Op.PreviewApplied = true;
    output.SysObjects->Assign(*input->SysObjects);
    output.TransparencyLevel = 0;
    output.RenderInvalid = 1;
  };
  RunRebuildCycle(cycle);
  if (failed) {
    // Set after the cycle, which saw no exception and so took the run for a success. The feature
    // is then marked as still needing a rebuild.
    SetRebuildSucceeded(false);
    SetState(rsNeedsRebuild);
  }
  ApplyTransparency();
  // With the form hidden no FormHide follows to tidy up, so the loop and the search cube built for
  // this run are released here. A visible form keeps both for its further work.
  if (!isVisible()) {
    Op.ClearIntersectionLoop();
    FreeOwnSearchCube();
  }
}

void TOSplineCutBFeatureForm::UpdateLanguage() {
  TOFeatureForm::UpdateLanguage();
  if (const TvoMultiLanguageSupport* store = GlobalLanguageSupport()) FRightClick->UpdateLanguage(*store);
}

void TOSplineCutBFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  FStepVent->RegisterLanguageKeys(filter);
  // The step vent feature and the point menu keep texts of their own, so they are given the same
  // filter here. Without a language store the menu is skipped.
  if (TvoMultiLanguageSupport* store = GlobalLanguageSupport()) FRightClick->RegisterLanguageKeys(*store, filter);
  if (!FAssemblyForm) return;
  FAssemblyForm->RegisterText("Mordana_OSplineCutBFF_strError1", "Step vent CAD file not found!", filter);
  FAssemblyForm->RegisterText("Mordana_OSplineCutBFF_strError2",
                              "Invalid step vent position. Try moving or rotating it.", filter);
}
