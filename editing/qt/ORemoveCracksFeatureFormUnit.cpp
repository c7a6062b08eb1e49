/*
 * Builds and drives the dialog in which a user marks artefacts on a model with closed splines,
 * tubes, paint strokes or plane cuts and has them removed. Widgets hold the settings, FOperation
 * holds the items and does the geometry, and Rebuild runs the items over the output model. A
 * pressed add button means a mouse press adds an item; with all of them up, the selected list
 * lines are edited instead. FBusy marks control changes made by code, so that handlers do not take
 * them for the user's. The end of the code registers the dialog and its tree-file record.
 */
#include "editing/qt/ORemoveCracksFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editing/ORemoveCracksRecordUnit.h"
#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"
#include "view/drawing/voSelectionComponentADraw.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/qt/voSelectionListBoxQt.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TORemoveCracksFeatureForm);

namespace {

// A text declared here also has to join the list in RegisterLanguageKeys, or it is not registered
// with the document.
constexpr TTextKey kUnableToRemove{"Mordana_ORemoveCracks_UnableToRemove",
                                   "Unable to remove artefacts (%s), try to replace objects"};
constexpr TTextKey kBoundaryCount{"Mordana_ORemoveCracks_BoundaryCount", "Boundary count: %d"};
// Shared by the three drag sliders, which pass their raw positions to one another, and used as the
// divisor in Settings. Changing the range in one place alone would shift the resulting parameter.
constexpr int kDragMaximum = 10;
constexpr int kORemoveCracksFeatureFormDeleteKey = 46;
// The output's colour flags: one colour for the model, or each facet's own.
constexpr uint8_t kModelColouring = 1;
// Painted facets show up under this flag; ShowSelectedItems sets it and DeselectAllItems goes back
// to the model colour.
constexpr uint8_t kFacetColouring = 2;
// Colours as $BBGGRR.
constexpr TColor kEndPoint = 0x808000;
// With blue in the high byte this is pure blue, and kGrabbed below, with green and red full, is
// yellow.
constexpr TColor kPoint = 0xFF0000;
constexpr TColor kHovered = 0xC0C0C0;
constexpr TColor kPlaneDisc = 0x808020;
constexpr TColor kORemoveCracksFeatureFormSection = 0x008000;
constexpr TColor kGrabbed = 0x00FFFF;
constexpr TColor kArrow = 0x808080;

// Being checkable, a button toggles on a click, so clicking a pressed one releases it. That leaves
// no add mode, which BtnSplineClick takes as a switch to editing.
QPushButton* NewAddButton(QWidget* parent, const char* name, const char* text) {
  QPushButton* b = NewButton(parent, name, text, nullptr);
  b->setCheckable(true);
  b->setToolTip(QString::fromLatin1(text));
  return b;
}

}  // namespace

// Creates the widgets page by page with their starting values and then connects them. FollowMode
// comes last because it reads the add buttons and touches controls of all three panels.
TORemoveCracksFeatureForm::TORemoveCracksFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Remove Artefacts"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_RemoveArtefacts_Caption"));
  auto* page = new QVBoxLayout(PanelSettings);

  auto* settings = new QGroupBox(QStringLiteral("Settings"), PanelSettings);
  settings->setObjectName(QStringLiteral("GroupBoxSettings"));
  auto* grid = new QGridLayout(settings);
  ChBoxSmoothGrid = NewCheckBox(settings, "ChBoxSmoothGrid", "Smooth Grid", true);
  grid->addWidget(ChBoxSmoothGrid, 0, 0, 1, 2);
  EditSmoothWindow = NewSpinEdit(settings, "EditSmoothWindow", 1, 11, 3);
  // Starting from 3, steps of two keep to the odd sizes 1, 3, 5, 7, 9 and 11.
  EditSmoothWindow->SetIncrement(2);
  AddRow(grid, "LabelSmoothWindow", "Smooth Window Size", EditSmoothWindow);
  EditEdgeLength = NewRangeEdit<TPBNumEdit>(settings, "EditEdgeLength", 1, 10000, 100, 2);
  AddRow(grid, "LabelEdgeLength", "Edge Length (% of original)", EditEdgeLength);
  ChBoxRefine = NewCheckBox(settings, "ChBoxRefine", "Refine Closure", true);
  grid->addWidget(ChBoxRefine, grid->rowCount(), 0, 1, 2);
  ChBoxDecimate = NewCheckBox(settings, "ChBoxDecimate", "Decimate Closure", true);
  grid->addWidget(ChBoxDecimate, grid->rowCount(), 0, 1, 2);
  EditDecimatePercentage = NewSpinEdit(settings, "EditDecimatePercentage", 0, 100, 20);
  AddRow(grid, "LabelDecimatePercentage", "Percentage (decimate)", EditDecimatePercentage);
  EditExtendSelection = NewSpinEdit(settings, "EditExtendSelection", 0, 20, 2);
  AddRow(grid, "LabelExtendSelection", "Extend Selections", EditExtendSelection);
  ChBoxDecimateFirst = NewCheckBox(settings, "ChBoxDecimateFirst", "Decimate prior to refinement", true);
  grid->addWidget(ChBoxDecimateFirst, grid->rowCount(), 0, 1, 2);
  ChBoxExactSelection = NewCheckBox(settings, "ChBoxExactSelection", "Exact Selection", true);
  grid->addWidget(ChBoxExactSelection, grid->rowCount(), 0, 1, 2);
  ChBoxReverseDirection = NewCheckBox(settings, "ChBoxReverseDirection", "Reverse Direction", false);
  grid->addWidget(ChBoxReverseDirection, grid->rowCount(), 0, 1, 2);
  PBSpinEditRadius = NewRangeEdit<TPBNumEdit>(settings, "PBSpinEditRadius", 0.01, 100, 1.0, 2, 0.01);
  LabelRadius = AddRow(grid, "LabelRadius", "Radius", PBSpinEditRadius);
  TBSplineDragParameter = NewTrackBar(settings, "TBSplineDragParameter", 0, kDragMaximum, 1, 5);
  AddRow(grid, "LabelSplineDragParameter", "Spline drag parameter", TBSplineDragParameter);
  EditDragScaleFactor = NewRangeEdit<TPBNumEdit>(settings, "EditDragScaleFactor", 0, 1000, 0.1, 2);
  AddRow(grid, "LabelDragScaleFactor", "Spline Scale factor", EditDragScaleFactor);
  page->addWidget(settings);

  auto* add = new QGroupBox(QStringLiteral("Add Selection"), PanelSettings);
  add->setObjectName(QStringLiteral("GroupBoxAddSelection"));
  auto* addRow = new QHBoxLayout(add);
  BtnSpline = NewAddButton(add, "BtnSpline", "Add Spline");
  BtnTube = NewAddButton(add, "BtnTube", "Add Tube");
  BtnPaint = NewAddButton(add, "BtnPaint", "Add Paint");
  BtnPlaneCut = NewAddButton(add, "BtnPlaneCut", "Add Plane Cut");
  for (QPushButton* b : {BtnSpline, BtnTube, BtnPaint, BtnPlaneCut}) addRow->addWidget(b);
  // The form starts out adding splines, so Mode() gives 0 until another button is clicked.
  BtnSpline->setChecked(true);
  page->addWidget(add);

  auto* list = new QGroupBox(QStringLiteral(" Selections"), PanelSettings);
  list->setObjectName(QStringLiteral("GroupBoxSelections"));
  auto* listColumn = new QVBoxLayout(list);
  ListBoxSelectionItems = new QListWidget(list);
  ListBoxSelectionItems->setObjectName(QStringLiteral("ListBoxSelectionItems"));
  ListBoxSelectionItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Delete in the list is handled by eventFilter, which sees the key before the list does.
  ListBoxSelectionItems->installEventFilter(this);
  listColumn->addWidget(ListBoxSelectionItems);
  auto* listButtons = new QHBoxLayout;
  BtnClear = NewButton(list, "BtnClear", "C&lear All", nullptr);
  BtnClear->setEnabled(false);
  btnAutodetect = NewButton(list, "btnAutodetect", "Auto detect", nullptr);
  listButtons->addWidget(BtnClear);
  listButtons->addWidget(btnAutodetect);
  listColumn->addLayout(listButtons);
  page->addWidget(list);
  page->addWidget(NewLabel(PanelSettings, "PanelEKSkin3", "Please select artefacts to be removed."));
  page->addStretch(1);
  ChBoxOnlySelected->hide();

  // Made without a parent; the tab widget takes ownership when the page is added below.
  PanelAdvanced = new QWidget;
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  auto* detect = new QGroupBox(QStringLiteral("Remove shoe last artifacts"), PanelAdvanced);
  auto* detectGrid = new QGridLayout(detect);
  // A default-constructed record supplies the starting values, so the defaults live in the
  // settings type and not in this layout code.
  const TArtefactDetectionSettings d;
  // The pointer member is taken by reference, so one call both creates the edit and stores it. The
  // label's object name is derived from the edit's, for example LabelEditSplinePointDist.
  auto edit = [&](TPBNumEdit*& e, const char* name, const char* label, double value, int decimals) {
    e = NewRangeEdit<TPBNumEdit>(detect, name, 0, 1000, value, decimals);
    AddRow(detectGrid, (std::string("Label") + name).c_str(), label, e);
  };
  edit(EditSplinePointDist, "EditSplinePointDist", "Spline max point distance:", d.SplinePointDist, 2);
  edit(EditSplineRadiusOffset, "EditSplineRadiusOffset", "Spline radius offset (%):", d.SplineRadiusOffset, 2);
  edit(EditSplineRadiusStep, "EditSplineRadiusStep", "Spline radius step:", d.SplineRadiusStep, 2);
  edit(EditSplineMaxRadius, "EditSplineMaxRadius", "Spline maximum radius:", d.SplineMaxRadius, 2);
  edit(EditValidSplineDot, "EditValidSplineDot", "Valid spline point dot:", d.ValidSplineDot, 2);
  edit(EditMinSplinePoints, "EditMinSplinePoints", "Minimum number of spline points:", d.MinSplinePoints, 0);
  edit(EditSplineMinRadius, "EditSplineMinRadius", "Spline minimum radius:", d.SplineMinRadius, 2);
  ChBoxShowBoundaryNormals = NewCheckBox(detect, "ChBoxShowBoundaryNormals", "Show boundary normals", false);
  detectGrid->addWidget(ChBoxShowBoundaryNormals, detectGrid->rowCount(), 0, 1, 2);
  LabelBoundaryCount = NewLabel(detect, "LabelBoundaryCount", "Boundary count: -");
  detectGrid->addWidget(LabelBoundaryCount, detectGrid->rowCount(), 0, 1, 2);
  BtnLastArtifacts = NewButton(detect, "BtnLastArtifacts", "Insert splines", nullptr);
  detectGrid->addWidget(BtnLastArtifacts, detectGrid->rowCount(), 0, 1, 2);
  advanced->addWidget(detect);
  advanced->addStretch(1);
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));

  // The skin panel repeats the add buttons, the list and Apply over the
  // whole form.
  PanelEKSkin = new QWidget(this);
  // This panel is in no layout of the form. SetupSkinLayout sizes it to the form and raises it, so
  // a later resize does not move it by itself.
  PanelEKSkin->setObjectName(QStringLiteral("PanelEKSkin"));
  PanelEKSkin->setAutoFillBackground(true);
  auto* skin = new QVBoxLayout(PanelEKSkin);
  auto* skinAdd = new QGroupBox(QStringLiteral("Add Selection"), PanelEKSkin);
  auto* skinAddRow = new QHBoxLayout(skinAdd);
  BtnTubeOstrava = NewAddButton(skinAdd, "BtnTubeOstrava", "Add Tube");
  BtnSplineOstrava = NewAddButton(skinAdd, "BtnSplineOstrava", "Add Spline");
  BtnPaintOstrava = NewAddButton(skinAdd, "BtnPaintOstrava", "Add Paint");
  BtnPlaneCutOstrava = NewAddButton(skinAdd, "BtnPlaneCutOstrava", "Add Plane Cut");
  for (QPushButton* b : {BtnPaintOstrava, BtnSplineOstrava, BtnTubeOstrava, BtnPlaneCutOstrava})
    skinAddRow->addWidget(b);
  skin->addWidget(skinAdd);
  auto* skinList = new QGroupBox(QStringLiteral(" Selections"), PanelEKSkin);
  auto* skinListColumn = new QVBoxLayout(skinList);
  ListBoxSelectionItemsOstrava = new QListWidget(skinList);
  ListBoxSelectionItemsOstrava->setObjectName(QStringLiteral("ListBoxSelectionItemsOstrava"));
  ListBoxSelectionItemsOstrava->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBoxSelectionItemsOstrava->installEventFilter(this);
  skinListColumn->addWidget(ListBoxSelectionItemsOstrava);
  BtnClearOstrava = NewButton(skinList, "BtnClearOstrava", "C&lear All", nullptr);
  BtnClearOstrava->setEnabled(false);
  skinListColumn->addWidget(BtnClearOstrava);
  skin->addWidget(skinList);
  BtnShowOriginal = NewButton(PanelEKSkin, "BtnShowOriginal", "Show Original", nullptr);
  BtnApplyEKSkin = NewButton(PanelEKSkin, "BtnApplyEKSkin", "&Apply ", nullptr);
  skin->addWidget(BtnShowOriginal);
  skin->addWidget(BtnApplyEKSkin);
  // The hearing-shell workflow folds this group where its step hides the
  // advanced settings.
  TvoGroup* skinAdvanced = NewGroup(PanelEKSkin, "GroupAdvanced", "Advanced", "");
  auto* skinAdvancedColumn = new QVBoxLayout(skinAdvanced);
  LabelEKSkinSize = NewLabel(skinAdvanced, "LabelEKSkinSize", "Selection radius");
  // Positions 0 to 2 stand for three radii; SetupSkinLayout widens the range to 0 to 6 for edition
  // 4.
  EKSkinTrackBarSize = NewTrackBar(skinAdvanced, "EKSkinTrackBarSize", 0, 2, 1, 2);
  EKSkinTrackBarSize->setEnabled(false);
  LabelEKSkinDrag = NewLabel(skinAdvanced, "LabelEKSkinDrag", "Point Dragging");
  TBEKSkinSplineDragParameter = NewTrackBar(skinAdvanced, "TBEKSkinSplineDragParameter", 0, kDragMaximum, 1, 5);
  CheckBox1 = NewCheckBox(skinAdvanced, "CheckBox1", "Reverse Direction", false);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelEKSkinSize, EKSkinTrackBarSize, LabelEKSkinDrag,
                                                    TBEKSkinSplineDragParameter, CheckBox1})
    skinAdvancedColumn->addWidget(w);
  FitGroups({skinAdvanced}, [] {});
  skin->addWidget(skinAdvanced);
  BtnOKEKSkin = NewButton(PanelEKSkin, "BtnOKEKSkin", "&OK", nullptr);
  // Stays hidden unless SetupSkinLayout shows it for edition 4.
  BtnOKEKSkin->hide();
  skin->addWidget(BtnOKEKSkin);
  skin->addStretch(1);
  PanelEKSkin->hide();

  const std::pair<QPushButton*, QPushButton*> twins[] = {{BtnSplineOstrava, BtnSpline},
                                                         {BtnTubeOstrava, BtnTube},
                                                         {BtnPaintOstrava, BtnPaint},
                                                         {BtnPlaneCutOstrava, BtnPlaneCut}};
  // Structured bindings cannot be captured directly in C++17, so the lambda copies both pointers
  // under the same names.
  for (const auto& [twin, main] : twins)
    connect(twin, &QPushButton::clicked, this, [main = main, twin = twin] {
      // The twin has already toggled when this runs. The main button is put in the opposite state
      // so that click() toggles it to match and emits clicked. A twin just pressed sets the main
      // one up, and the click then presses it. Calling setChecked alone would emit no clicked
      // signal and skip the mode change.
      main->setChecked(!twin->isChecked());
      main->click();
    });
  connect(BtnClearOstrava, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnApplyEKSkin, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(BtnOKEKSkin, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  // The original shows for as long as the button is held. FShowOriginal records this so that
  // FormHide can end it if the form closes before the release.
  connect(BtnShowOriginal, &QPushButton::pressed, this, [this] {
    FShowOriginal = true;
    ShowOriginalModel(FTreeItem, true);
    RedrawView();
  });
  connect(BtnShowOriginal, &QPushButton::released, this, [this] {
    FShowOriginal = false;
    ShowOriginalModel(FTreeItem, false);
    RedrawView();
  });
  // The twin's selection is copied over before the shared handler runs, because that handler ends
  // in RedrawView, which refills the twin list from the main one.
  connect(ListBoxSelectionItemsOstrava, &QListWidget::itemClicked, this, [this] {
    for (int i = 0; i < ListBoxSelectionItems->count() && i < ListBoxSelectionItemsOstrava->count(); ++i)
      ListBoxSelectionItems->item(i)->setSelected(ListBoxSelectionItemsOstrava->item(i)->isSelected());
    ListBoxSelectionItemsClick();
  });
  connect(EKSkinTrackBarSize, &QSlider::valueChanged, this, [this] { EKSkinTrackBarSizeChange(); });
  connect(TBEKSkinSplineDragParameter, &QSlider::valueChanged, this,
          [this] { TBSplineDragParameter->setValue(TBEKSkinSplineDragParameter->value()); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
    ChBoxReverseDirection->setChecked(on);
    // Stored explicitly because setChecked emits nothing when the main box already has this state.
    StoreSettingsInSelectedItems();
    RedrawView();
  });

  // The last-scan edition's panel below the settings.
  PanelLast = new QWidget(PanelSettings);
  PanelLast->setObjectName(QStringLiteral("PanelLast"));
  auto* last = new QVBoxLayout(PanelLast);
  PanelLastPaintSelection = new QWidget(PanelLast);
  auto* lastRadius = new QVBoxLayout(PanelLastPaintSelection);
  lastRadius->addWidget(NewLabel(PanelLastPaintSelection, "LabelLastRadius", "Selection radius"));
  TrackBarLastRadius = NewTrackBar(PanelLastPaintSelection, "TrackBarLastRadius", 0, 2, 1, 1);
  lastRadius->addWidget(TrackBarLastRadius);
  auto* marks = new QHBoxLayout;
  marks->addWidget(NewLabel(PanelLastPaintSelection, "LabelLastSmall", "small"));
  marks->addStretch(1);
  marks->addWidget(NewLabel(PanelLastPaintSelection, "LabelLastMedium", "medium"));
  marks->addStretch(1);
  marks->addWidget(NewLabel(PanelLastPaintSelection, "LabelLastLarge", "large"));
  lastRadius->addLayout(marks);
  PanelLastReverse = new QWidget(PanelLast);
  auto* lastReverse = new QVBoxLayout(PanelLastReverse);
  CheckBoxLastReverse = NewCheckBox(PanelLastReverse, "CheckBoxLastReverse", "Reverse selection", false);
  lastReverse->addWidget(CheckBoxLastReverse);
  PanelLastPointDragging = new QWidget(PanelLast);
  auto* lastDrag = new QVBoxLayout(PanelLastPointDragging);
  lastDrag->addWidget(NewLabel(PanelLastPointDragging, "LabelLastPointDrag", "Point Dragging"));
  TBLastSkinDragParameter = NewTrackBar(PanelLastPointDragging, "TBLastSkinDragParameter", 0, kDragMaximum, 1, 0);
  lastDrag->addWidget(TBLastSkinDragParameter);
  for (QWidget* w : {PanelLastPaintSelection, PanelLastReverse, PanelLastPointDragging}) last->addWidget(w);
  // The last entry of the page is its stretch, so inserting at count - 1 puts the panel above it.
  page->insertWidget(page->count() - 1, PanelLast);
  PanelLast->hide();
  connect(TrackBarLastRadius, &QSlider::valueChanged, this, [this] {
    // SyncLastRadiusSlider moves this slider to match the edit. Without the check that move would
    // write one of the three slider radii over the value just shown.
    if (FBusy) return;
    PBSpinEditRadius->SetValue(LastScanSliderRadius(TrackBarLastRadius->value()));
    PBSpinEditRadiusChange();
  });
  connect(CheckBoxLastReverse, &QCheckBox::toggled, this, [this](bool on) { ChBoxReverseDirection->setChecked(on); });
  connect(TBLastSkinDragParameter, &QSlider::valueChanged, this,
          [this] { TBSplineDragParameter->setValue(TBLastSkinDragParameter->value()); });

  // The adapter wraps the main list and is owned by the form, while the component receives a plain
  // pointer to it. The destructor takes that pointer back.
  FListBox = std::make_unique<TSelectionListBoxQt>(ListBoxSelectionItems);
  FOperation.Component().ListBox = FListBox.get();
  FRightClick = std::make_unique<TivRightClickTSysSplineComponentA>(this);
  FRightClick->SetOnEdited([this] {
    SetApplyEnabled(true);
    RedrawView();
  });

  // The group rule is applied here because setChecked(false) emits no clicked signal, so releasing
  // the others does not re-enter this handler.
  for (QPushButton* b : {BtnSpline, BtnTube, BtnPaint, BtnPlaneCut})
    connect(b, &QPushButton::clicked, this, [this, b] {
      // The add buttons act as one group of which all may be up.
      if (b->isChecked())
        for (QPushButton* other : {BtnSpline, BtnTube, BtnPaint, BtnPlaneCut})
          if (other != b) other->setChecked(false);
      BtnSplineClick();
    });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(btnAutodetect, &QPushButton::clicked, this, [this] { BtnLastArtifactsClick(); });
  connect(BtnLastArtifacts, &QPushButton::clicked, this, [this] { BtnLastArtifactsClick(); });
  connect(ListBoxSelectionItems, &QListWidget::itemClicked, this, [this] { ListBoxSelectionItemsClick(); });
  connect(ChBoxShowBoundaryNormals, &QCheckBox::toggled, this, [this] { RedrawView(); });
  for (QCheckBox* c :
       {ChBoxSmoothGrid, ChBoxRefine, ChBoxDecimate, ChBoxDecimateFirst, ChBoxExactSelection, ChBoxReverseDirection})
    connect(c, &QCheckBox::toggled, this, [this] { CloseSettingsChange(); });
  // These edits share one handler with the check boxes above. The radius has its own, since a new
  // radius also has to reach the selected tubes' geometry.
  for (TValueEdit* e : std::initializer_list<TValueEdit*>{EditSmoothWindow, EditEdgeLength, EditDecimatePercentage,
                                                          EditExtendSelection})
    e->OnChangeValue = [this](TObject*) { CloseSettingsChange(); };
  PBSpinEditRadius->OnChangeValue = [this](TObject*) { PBSpinEditRadiusChange(); };
  connect(TBSplineDragParameter, &QSlider::valueChanged, this,
          [this] { FOperation.Component().SetSplineDragParameter(Settings().DragParameter); });
  EditDragScaleFactor->OnChangeValue = [this](TObject*) {
    // Narrowed to float before the comparison: 0.1 as a double differs from 0.1f, so comparing
    // unconverted values would report a change where there is none.
    const auto value = static_cast<float>(EditDragScaleFactor->GetValue());
    if (value != FOperation.Component().GetSplineScaleFactor()) FOperation.Component().SetSplineScaleFactor(value);
  };
  FollowMode();
}

// The component merely borrows the list adapter. Clearing the pointer first keeps it from reaching
// a destroyed adapter while the form's members go away.
TORemoveCracksFeatureForm::~TORemoveCracksFeatureForm() { FOperation.Component().ListBox = nullptr; }

// Turns the add buttons into a mode number, 0 to 3, or -1 when none is pressed. The mouse handlers
// cast the result to TRemoveCracksMode, so the numbers must agree with that enumeration and -1
// must be ruled out before the cast.
int32_t TORemoveCracksFeatureForm::Mode() const {
  if (BtnSpline->isChecked()) return 0;
  if (BtnTube->isChecked()) return 1;
  if (BtnPaint->isChecked()) return 2;
  if (BtnPlaneCut->isChecked()) return 3;
  return -1;
}

// Takes a fresh snapshot of the controls on each call. Nothing is cached, so code that resets the
// controls must read the settings first if it still needs them.
TRemoveCracksSettings TORemoveCracksFeatureForm::Settings() const {
  TRemoveCracksSettings s;
  s.Closing.SmoothGrid = ChBoxSmoothGrid->isChecked();
  s.Closing.WindowSize = EditSmoothWindow->GetValue();
  s.Closing.EdgeLength = static_cast<float>(EditEdgeLength->GetValue());
  s.Closing.RefineClosure = ChBoxRefine->isChecked();
  s.Closing.DecimateClosure = ChBoxDecimate->isChecked();
  s.Closing.Percentage = EditDecimatePercentage->GetValue();
  s.Closing.Extends = EditExtendSelection->GetValue();
  s.Closing.DecimateFirst = ChBoxDecimateFirst->isChecked();
  s.ExactSelection = ChBoxExactSelection->isChecked();
  s.Reverse = ChBoxReverseDirection->isChecked();
  s.Radius = static_cast<float>(PBSpinEditRadius->GetValue());
  // Maps the slider to 0..1: position 5 of 10 gives 0.5. The cast comes before the division, which
  // would otherwise be done in integers and yield 0 for everything below 10.
  s.DragParameter = static_cast<float>(TBSplineDragParameter->value()) / kDragMaximum;
  s.DragScaleFactor = static_cast<float>(EditDragScaleFactor->GetValue());
  return s;
}

TArtefactDetectionSettings TORemoveCracksFeatureForm::DetectionSettings() const {
  TArtefactDetectionSettings d;
  d.SplinePointDist = static_cast<float>(EditSplinePointDist->GetValue());
  d.SplineRadiusOffset = static_cast<float>(EditSplineRadiusOffset->GetValue());
  d.SplineRadiusStep = static_cast<float>(EditSplineRadiusStep->GetValue());
  d.SplineMaxRadius = static_cast<float>(EditSplineMaxRadius->GetValue());
  d.ValidSplineDot = static_cast<float>(EditValidSplineDot->GetValue());
  d.MinSplinePoints = static_cast<float>(EditMinSplinePoints->GetValue());
  d.SplineMinRadius = static_cast<float>(EditSplineMinRadius->GetValue());
  return d;
}

// Gives the selected line numbers in ascending order. They double as item numbers for ItemAt, so
// list lines and component items must stay in the same order.
std::vector<int32_t> TORemoveCracksFeatureForm::SelectedLines() const {
  std::vector<int32_t> lines;
  for (int i = 0; i < ListBoxSelectionItems->count(); ++i)
    if (ListBoxSelectionItems->item(i)->isSelected()) lines.push_back(i);
  return lines;
}

// More than appearance depends on this: Rebuild passes the state of BtnApply to FOperation.Run.
// Callers therefore set it before a rebuild, disabled to show the unmodified input and enabled to
// run the items.
void TORemoveCracksFeatureForm::SetApplyEnabled(bool enabled) {
  BtnApply->setEnabled(enabled);
  if (BtnApplyEKSkin) BtnApplyEKSkin->setEnabled(enabled);
}

// Also refreshes the twin list and its buttons, so call it after changing the list, the selection
// or the Apply state.
void TORemoveCracksFeatureForm::RedrawView() {
  if (ListBoxSelectionItemsOstrava) CopyListToSkinListBox();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Converts view coordinates to a picking ray. Without a document it returns false and leaves both
// vectors untouched, so callers must check the result. A true result also tells them that
// FAssemblyForm is set.
bool TORemoveCracksFeatureForm::MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  if (!FAssemblyForm) return false;
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  return true;
}

// Finds the facet under the ray and then intersects the ray with it for the exact point. The input
// model is preferred, as in ShownPlane, so that a dragged point and the plane derived from it
// refer to the same surface. Use the hit only when the result is true.
bool TORemoveCracksFeatureForm::HitInput(const TVector3f& origin, const TVector3f& direction, TVector3f& hit) const {
  TSysModel* model = FInputModel ? FInputModel : FOutputModel;
  if (!model) return false;
  const TSysFacet* f = model->Facets.PickFacet(origin, direction, 0, /*ForwardOnly=*/true);
  return f && LineTriangleIntersect3f(origin, direction, f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                      f->Vertex[2]->Position(), hit);
}

// Returns the derived geometry of the selected plane cut, or null outside edit mode, without such
// an item or without a model. The result is cached per item, so code that alters the item's picks
// has to reset FShownPlane. With several plane cuts selected, the last one in the list is shown.
const TShownPlane* TORemoveCracksFeatureForm::ShownPlane() {
  TRemoveCrackPtr* plane = nullptr;
  if (FEditMode)
    for (int32_t i : SelectedLines())
      if (TRemoveCrackPtr* item = FOperation.Component().ItemAt(i); item && item->PlaneCut) plane = item;
  // A different item invalidates the cache, and so does having none selected.
  if (plane != FShownItem) FShownPlane.reset();
  FShownItem = plane;
  TSysModel* model = FInputModel ? FInputModel : FOutputModel;
  if (!plane || !model) return nullptr;
  if (!FShownPlane) {
    // Derived into a local first, so that a failure leaves the cache empty and the next call tries
    // again.
    auto shown = std::make_unique<TShownPlane>();
    // A plane whose picks no longer meet the model is not shown.
    if (!DeriveShownPlane(*model, *plane->PlaneCut, *shown)) return nullptr;
    FShownPlane = std::move(shown);
  }
  return FShownPlane.get();
}

void TORemoveCracksFeatureForm::CopyListToSkinListBox() {
  ListBoxSelectionItemsOstrava->clear();
  for (int i = 0; i < ListBoxSelectionItems->count(); ++i) {
    ListBoxSelectionItemsOstrava->addItem(ListBoxSelectionItems->item(i)->text());
    ListBoxSelectionItemsOstrava->item(i)->setSelected(ListBoxSelectionItems->item(i)->isSelected());
  }
  BtnClearOstrava->setEnabled(BtnClear->isEnabled());
  // WA_ForceDisabled tells whether the button itself was disabled. Asking isEnabled() would also
  // answer false while a parent is disabled during a rebuild.
  BtnApplyEKSkin->setEnabled(!BtnApply->testAttribute(Qt::WA_ForceDisabled));
}

// Carries the slider's position to the radius edit; SyncSizeSlider goes the other way. FBusy keeps
// the two from answering each other.
void TORemoveCracksFeatureForm::EKSkinTrackBarSizeChange() {
  const int32_t edition = GlobalMordanaProperty().Edition;
  // The quick-shell edition's slider does not choose the radius.
  if (edition == 15 || FBusy) return;
  PBSpinEditRadius->SetValue(SkinSliderRadius(edition, EKSkinTrackBarSize->value()));
  PBSpinEditRadiusChange();
}

// Brings the size slider in line with the radius edit and enables it for tubes and paint, the
// modes that have a radius.
void TORemoveCracksFeatureForm::SyncSizeSlider() {
  const bool shown = Mode() == 1 || Mode() == 2;
  const int32_t edition = GlobalMordanaProperty().Edition;
  EKSkinTrackBarSize->setEnabled(shown && edition != 15);
  LabelEKSkinSize->setEnabled(shown && edition != 15);
  // In these two editions the slider is not moved to follow the radius edit.
  if (edition == 4 || edition == 15) return;
  // The earlier value is saved and put back, so a caller that is already busy stays so. Unguarded,
  // moving the slider would overwrite a typed radius with the one belonging to its position.
  const bool busy = FBusy;
  FBusy = true;
  EKSkinTrackBarSize->setValue(SkinSliderPosition(static_cast<float>(PBSpinEditRadius->GetValue())));
  FBusy = busy;
}

// The last-scan counterpart of SyncSizeSlider. Tubes and paint show the radius slider, while the
// other modes show the reverse box in its place.
void TORemoveCracksFeatureForm::SyncLastRadiusSlider() {
  const bool radius = Mode() == 1 || Mode() == 2;
  const bool busy = FBusy;
  FBusy = true;
  TrackBarLastRadius->setValue(SkinSliderPosition(static_cast<float>(PBSpinEditRadius->GetValue())));
  FBusy = busy;
  PanelLastPaintSelection->setVisible(radius);
  PanelLastReverse->setVisible(!radius);
}

// Fits the form to the edition and user level, and runs from FormShow. Edition 7 gets the reduced
// settings page; editions 1, 4 and 15 get the skin panel, with editions 1 and 15 limiting it to
// user level 0.
void TORemoveCracksFeatureForm::SetupSkinLayout() {
  const TGlobalMordanaProperty& app = GlobalMordanaProperty();
  const bool normalUser = app.UserLevel == 0;
  const bool lastScan = app.Edition == 7 && normalUser;
  PanelLast->setVisible(lastScan);
  // The last scan's user sees the settings page alone, its size the form's,
  // placed where the other last forms go; the skin's steps accept it.
  TC1->tabBar()->setVisible(!lastScan);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) button->setVisible(!lastScan);
  if (lastScan) {
    btnAutodetect->show();
    // Copied by hand because the slider's signal fires on changes alone. The last-scan slider
    // starts at 0 and the main one at 5, so without this the parameter would be 0.5 while the
    // visible slider stands at 0.
    TBSplineDragParameter->setValue(TBLastSkinDragParameter->value());
    SyncLastRadiusSlider();
    TC1->setCurrentWidget(PanelSettings);
    PanelLast->raise();
    // The tab bar and buttons have just changed visibility. Activating the layout applies this at
    // once, so adjustSize measures the page as it now is.
    if (layout()) layout()->activate();
    adjustSize();
    if (LastScanPanelPlacer()) LastScanPanelPlacer()(*this, FAssemblyForm);
  }
  bool shown = false;
  if (app.Edition == 1) shown = normalUser;
  if (app.Edition == 4) shown = true;
  if (app.Edition == 15) shown = normalUser;
  PanelEKSkin->setVisible(shown);
  if (!shown) return;
  // Takes the form's size at this moment, hence after the show has begun and not in the
  // constructor.
  PanelEKSkin->setGeometry(rect());
  PanelEKSkin->raise();
  if (app.Edition == 4) {
    // Scanning: paint items only, with fine radii.
    FOperation.ClearItems();
    BtnClear->setEnabled(false);
    BtnOKEKSkin->show();
    for (QWidget* w : std::initializer_list<QWidget*>{BtnTubeOstrava, BtnPlaneCutOstrava, BtnSplineOstrava, CheckBox1,
                                                      LabelEKSkinDrag, TBEKSkinSplineDragParameter})
      w->hide();
    EKSkinTrackBarSize->setMaximum(6);
    EKSkinTrackBarSize->setValue(1);
    for (QPushButton* b : {BtnSpline, BtnTube, BtnPlaneCut}) b->setChecked(false);
    BtnPaint->setChecked(true);
    // Checking a button from code emits no clicked signal, so the handler is called directly to
    // leave edit mode and adapt the controls to painting.
    BtnSplineClick();
  }
}

// Makes the twins, sliders and visible settings agree with the pressed add button. Call it after a
// change of mode; ShowSelectedItems repeats the visibility rules for the kind of the selected
// item.
void TORemoveCracksFeatureForm::FollowMode() {
  const int32_t mode = Mode();
  const std::pair<QPushButton*, QPushButton*> twins[] = {{BtnSplineOstrava, BtnSpline},
                                                         {BtnTubeOstrava, BtnTube},
                                                         {BtnPaintOstrava, BtnPaint},
                                                         {BtnPlaneCutOstrava, BtnPlaneCut}};
  for (const auto& [twin, main] : twins) twin->setChecked(main->isChecked());
  SyncSizeSlider();
  if (PanelLast->isVisible()) SyncLastRadiusSlider();
  // When painting with the size slider in view, the slider decides the radius, so its position is
  // pushed to the edit even if it has not moved.
  if (mode == 2 && GlobalMordanaProperty().Edition != 15 && EKSkinTrackBarSize->isVisible()) EKSkinTrackBarSizeChange();
  PBSpinEditRadius->setVisible(mode == 1 || mode == 2);
  LabelRadius->setVisible(mode == 1 || mode == 2);
  // Reversal is offered for closed splines, exact selection for splines and tubes, and the radius
  // for tubes and paint.
  ChBoxReverseDirection->setVisible(mode == 0);
  ChBoxExactSelection->setEnabled(mode == 0 || mode == 1);
}

// Puts the closing controls and exact selection back to their defaults; radius and direction keep
// their values. FBusy is set throughout, as the change handlers would otherwise enable Apply and
// write the defaults into the selected items.
void TORemoveCracksFeatureForm::ResetCloseSettings() {
  const bool busy = FBusy;
  FBusy = true;
  const bool lastScan = GlobalMordanaProperty().Edition == 7;
  const TRemoveCrackClosing c = TRemoveCracksSettings::DefaultClosing(lastScan);
  ChBoxSmoothGrid->setChecked(c.SmoothGrid);
  EditSmoothWindow->SetValue(c.WindowSize);
  EditEdgeLength->SetValue(c.EdgeLength);
  ChBoxRefine->setChecked(c.RefineClosure);
  ChBoxDecimate->setChecked(c.DecimateClosure);
  EditDecimatePercentage->SetValue(c.Percentage);
  EditExtendSelection->SetValue(c.Extends);
  ChBoxDecimateFirst->setChecked(c.DecimateFirst);
  ChBoxExactSelection->setChecked(true);
  FBusy = busy;
}

// Loads the selected items' settings into the controls and colours their paint on the output. Each
// item overwrites the one before, so with several selected the controls end up showing the last.
// FBusy is false on return whatever it was before, so a caller cannot rely on it staying set.
void TORemoveCracksFeatureForm::ShowSelectedItems() {
  FBusy = true;
  FOperation.ClearPoints();
  // Shown paint items are coloured afresh over the model colour.
  if (FOutputModel) {
    // The base colour goes on first. Done after the loop, it would wipe the colours that
    // ShowPaintItem has just applied.
    FOutputModel->Facets.SetColor(FOutputModel->Color);
    FOperation.Bind(FInputModel, FOutputModel);
  }
  // Starts from the pressed button, then lets the item's kind decide. While a list line is edited
  // no button is down and Mode() is -1.
  int32_t mode = Mode();
  for (int32_t i : SelectedLines()) {
    TRemoveCrackPtr* item = FOperation.Component().ItemAt(i);
    if (!item) continue;
    if (item->SplineSel) {
      // Splines and tubes share one type and differ in Closed: a closed curve is a spline, an open
      // one the axis of a tube with a radius.
      mode = item->SplineSel->Closed ? 0 : 1;
      item->SplineSel->RebuildSpline(FOutputModel);
      if (!item->SplineSel->Closed) PBSpinEditRadius->SetValue(item->SplineSel->Radius);
      ChBoxExactSelection->setChecked(item->SplineSel->CutFacets);
    } else if (item->PlaneCut) {
      mode = 3;
    } else if (item->PaintSel) {
      mode = 2;
      FOperation.ShowPaintItem(*item);
      PBSpinEditRadius->SetValue(item->PaintSel->PaintRadius);
    }
    ChBoxReverseDirection->setChecked(item->Reverse);
    ChBoxSmoothGrid->setChecked(item->SmoothGrid);
    EditSmoothWindow->SetValue(item->WindowSize);
    EditEdgeLength->SetValue(item->EdgeLength);
    ChBoxRefine->setChecked(item->RefineClosure);
    ChBoxDecimate->setChecked(item->DecimateClosure);
    EditDecimatePercentage->SetValue(item->Percentage);
    EditExtendSelection->SetValue(item->Extends);
    ChBoxDecimateFirst->setChecked(item->DecimateFirst);
  }
  // These follow the item's kind, so a selected tube shows the radius although no add button is
  // pressed.
  PBSpinEditRadius->setVisible(mode == 1 || mode == 2);
  LabelRadius->setVisible(mode == 1 || mode == 2);
  ChBoxReverseDirection->setVisible(mode == 0);
  ChBoxExactSelection->setEnabled(mode == 0 || mode == 1);
  if (FOutputModel) {
    FOutputModel->ColorFlags = kFacetColouring;
    FOutputModel->RenderInvalid = 1;
  }
  FBusy = false;
}

// The one place where controls are written back to items. With FBusy set the controls are being
// filled from an item or from defaults, and storing then would copy half-loaded values.
void TORemoveCracksFeatureForm::StoreSettingsInSelectedItems() {
  if (FBusy) return;
  FOperation.StoreSettings(SelectedLines(), Settings());
}

// Returns the form to a state without a selection: no shown plane, no points, default settings and
// a plainly coloured output. It touches no items, and callers that still need the controls' values
// must save them first.
void TORemoveCracksFeatureForm::DeselectAllItems() {
  // Cleared before anything can draw. After a deletion the pointer may refer to a freed item, and
  // a new item at the same address would wrongly match the cached plane.
  FShownPlane.reset();
  FShownItem = nullptr;
  ListBoxSelectionItems->clearSelection();
  FOperation.ClearPoints();
  ResetCloseSettings();
  // With no line selected this loads nothing; it repaints the output in its base colour.
  ShowSelectedItems();
  // Must follow ShowSelectedItems, which switches the output to facet colours.
  if (FOutputModel) FOutputModel->ColorFlags = kModelColouring;
  RedrawView();
}

void TORemoveCracksFeatureForm::CloseSettingsChange() {
  if (FBusy) return;
  SetApplyEnabled(true);
  StoreSettingsInSelectedItems();
}

// Passes a typed or slid radius to the selected tubes and then to the stored settings. The
// operation is bound first so that it works on the current models.
void TORemoveCracksFeatureForm::PBSpinEditRadiusChange() {
  if (FBusy) return;
  SetApplyEnabled(true);
  FOperation.Bind(FInputModel, FOutputModel);
  FOperation.SetTubeRadius(SelectedLines(), static_cast<float>(PBSpinEditRadius->GetValue()));
  StoreSettingsInSelectedItems();
  RedrawView();
}

// Serves all four add buttons once their group state is settled. It ends any hover or paint stroke
// of the former mode, drops the selection and adapts the controls.
void TORemoveCracksFeatureForm::BtnSplineClick() {
  if (PanelLast->isVisible()) TrackBarLastRadius->setValue(1);
  // Releasing the last pressed button counts as choosing to edit. Set before DeselectAllItems,
  // since that redraws and the drawing depends on it.
  FEditMode = Mode() < 0;
  FOperation.SetHover(false);
  FOperation.EndPaint();
  DeselectAllItems();
  FollowMode();
  RedrawView();
}

// Switches from adding to editing: the buttons are released so that Mode() becomes -1, and points
// picked for an unfinished item are dropped.
void TORemoveCracksFeatureForm::ListBoxSelectionItemsClick() {
  for (QPushButton* b : {BtnSpline, BtnTube, BtnPaint, BtnPlaneCut}) b->setChecked(false);
  FEditMode = true;
  FOperation.ClearPoints();
  FOperation.SetHover(false);
  ShowSelectedItems();
  RedrawView();
}

// Deletes the selected items on the delete key and refreshes the shown settings on other keys.
// With Shift or Ctrl held nothing happens, so a selection can be extended from the keyboard.
void TORemoveCracksFeatureForm::ListBoxSelectionItemsKeyDown(int key, TShiftState shift) {
  if (shift.Contains(ssShift) || shift.Contains(ssCtrl)) return;
  if (key != kORemoveCracksFeatureFormDeleteKey) {
    ShowSelectedItems();
    return;
  }
  // The selected lines are read before DeselectAllItems clears them. The return value is the
  // number of items left, which decides the state of the buttons.
  const int32_t left = FOperation.DeleteItems(SelectedLines(), FStartModel.get());
  DeselectAllItems();
  SetApplyEnabled(left > 0);
  BtnClear->setEnabled(left > 0);
  // With no items left the output must go back to the plain input. Apply was disabled just above,
  // so this rebuild shows it unmodified.
  if (left == 0) {
    ResetCloseSettings();
    Rebuild();
    FEditMode = false;
    FActiveSpline = nullptr;
  }
  RedrawView();
}

bool TORemoveCracksFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBoxSelectionItems && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    TShiftState shift;
    if (key->modifiers() & Qt::ShiftModifier) shift.Include(ssShift);
    if (key->modifiers() & Qt::ControlModifier) shift.Include(ssCtrl);
    ListBoxSelectionItemsKeyDown(key->key() == Qt::Key_Delete ? kORemoveCracksFeatureFormDeleteKey : key->key(), shift);
    // Delete is consumed here; other keys go on to the list for its own navigation.
    return key->key() == Qt::Key_Delete;
  }
  return TOFeatureForm::eventFilter(watched, event);
}

// Selects the new item, which the list shows last, and loads it through the normal click handler.
// That handler also releases the add button, so one press of a button yields one item of a kind
// finished by clicks.
void TORemoveCracksFeatureForm::AfterItemAdded() {
  SetApplyEnabled(true);
  BtnClear->setEnabled(true);
  const int n = ListBoxSelectionItems->count();
  if (n > 0) {
    ListBoxSelectionItems->clearSelection();
    ListBoxSelectionItems->item(n - 1)->setSelected(true);
  }
  ListBoxSelectionItemsClick();
  // The release turns edit mode on.
  FEditMode = false;
}

// Describes the work in a cycle record and lets RunRebuildCycle carry it out. Whether the items
// are applied or the input is shown unchanged depends on BtnApply.
void TORemoveCracksFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // The last-scan edition reports in a message box whatever the user level.
  const bool lastScan = GlobalMordanaProperty().Edition == 7;
  cycle.Report = {lastScan ? TRebuildReportStyle::rsPlain : TRebuildReportStyle::rsLevelDependent, kUnableToRemove.Text,
                  "", /*SlotOnlyWhileVisible=*/false};
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    // A hidden form's rebuild runs every item from the first.
    if (!isVisible()) FOperation.SetStartIndex(0);
    // The cycle supplies the model to write to, so the operation is bound to that one and not to
    // FOutputModel.
    FOperation.Bind(FInputModel, &output);
    // The locked form disables its children while it rebuilds: Apply's own
    // state is what counts.
    const bool apply = !BtnApply->testAttribute(Qt::WA_ForceDisabled);
    // A result other than zero means failure; the exception carries the component's message out of
    // the cycle.
    if (FOperation.Run(apply) != 0) throw Exception(FOperation.Component().MessageText);
    // 254 has all bits of a byte set but the lowest, so this clears bit 0 and keeps the rest: 5
    // becomes 4.
    output.Facets.AndFlags(254);
    output.RenderInvalid = 1;
    if (!isVisible()) FOperation.Component().FreeItemCaches();
  };
  RunRebuildCycle(cycle);
  // After a success there is nothing left to apply. A failure leaves the button enabled for
  // another try, and a hidden form keeps it enabled so that later rebuilds run the items.
  if (isVisible() && GetRebuildSucceeded()) SetApplyEnabled(false);
  RedrawView();
}

// Splits presses three ways: the left button adds to an item while an add button is down, or grabs
// a spline or plane point in edit mode; another button opens the spline menu in edit mode. Without
// a document or an output model, only the base form sees the press.
void TORemoveCracksFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin, direction;
  if (!MouseRay(x, y, origin, direction) || !FOutputModel) return;
  FOperation.Bind(FInputModel, FOutputModel);
  if (button == mbLeft && !FEditMode && Mode() >= 0) {
    const auto mode = static_cast<TRemoveCracksMode>(Mode());
    const auto press = FOperation.Press(mode, origin, direction, shift.Contains(ssDouble), Settings());
    // A press may just add a point to an unfinished item; the list and buttons change once an item
    // is complete.
    if (press == TORemoveCracksOperation::TPress::ItemAdded) AfterItemAdded();
  } else if (button == mbLeft && FEditMode) {
    // Assigned even when nothing is hit, which drops the spline of an earlier press. Splines take
    // precedence over the points of a plane.
    FActiveSpline = FOperation.Component().PickSplineItem(origin, direction);
    if (FActiveSpline) {
      FActiveSpline->CurveMouseDown(button, shift, origin, direction, FOutputModel, nullptr, nullptr);
      SetApplyEnabled(true);
    } else if (const TShownPlane* shown = ShownPlane()) {
      const float limit = TORemoveCracksOperation::kPointRadius * TORemoveCracksOperation::kPointRadius;
      // Starting at the squared point radius means a ray passing outside a drawn sphere grabs
      // nothing. Among overlapping spheres, the one whose centre lies closest to the ray wins.
      float best = limit;
      FGrabbedPoint = -1;
      for (int i = 0; i < 3; ++i)
        if (const float d = PointLineSqrDistance3f(shown->Points[i], origin, direction); d < best) {
          best = d;
          FGrabbedPoint = i;
        }
      if (FGrabbedPoint >= 0) {
        TVector3f hit;
        // Remembers how far the point's centre lies from where the ray met the surface, so the
        // point does not jump under the cursor. A centre at x = 12 hit at x = 10 gives 2, which
        // FreeMouseMove adds to the ray's origin. A ray that misses the model gives no offset.
        FGrabOffset = HitInput(origin, direction, hit) ? VectorSub3f(shown->Points[FGrabbedPoint], hit) : TVector3f{};
        SetApplyEnabled(true);
      }
    }
  } else if (button != mbLeft && FEditMode) {
    if (TssaSplineSelection* spline = FOperation.Component().PickSplineItem(origin, direction)) {
      // The menu position is shifted by 4 and 18 view units so that it does not open right at the
      // cursor.
      const TPoint at = FAssemblyForm->ViewToScreen({x + 4, y + 18});
      FRightClick->Popup(at.X, at.Y, origin, direction, spline, FOutputModel, /*updateLength=*/true);
    }
  }
  RedrawView();
}

// Handles one kind of drag per move, in the order paint stroke, plane point, spline, and otherwise
// updates the hover. Returns true when the move was used.
bool TORemoveCracksFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TVector3f origin, direction;
  if (!MouseRay(x, y, origin, direction)) return false;
  if (shift.Contains(ssLeft) && FOperation.PaintInProgress()) {
    FOperation.PaintMove(origin, direction, Settings().Radius);
    if (FOutputModel) FOutputModel->RenderInvalid = 1;
    RedrawView();
    return true;
  }
  if (shift.Contains(ssLeft) && FGrabbedPoint >= 0 && FShownItem && FShownItem->PlaneCut) {
    const TVector3f from = VectorAdd3f(origin, FGrabOffset);
    TVector3f hit;
    // Off the model the point stays where it was, though the move still counts as handled.
    if (HitInput(from, direction, hit)) {
      TRemoveCrackPlaneCut& plane = *FShownItem->PlaneCut;
      // The cut stores its picks as rays, an origin and a direction each, and not as surface
      // points. The table selects the pair belonging to the grabbed point.
      TVector3f* rays[3][2] = {{&plane.pt1, &plane.vn1}, {&plane.pt2, &plane.vn2}, {&plane.pt3, &plane.vn3}};
      *rays[FGrabbedPoint][0] = from;
      *rays[FGrabbedPoint][1] = direction;
      // The rays have changed, so the cached geometry is stale; the next ShownPlane call derives
      // it anew.
      FShownPlane.reset();
      // Counts the items ahead of this one: the third item gets index 2. Results from that item on
      // no longer hold, so the next run must start there or earlier.
      int32_t index = 0;
      for (const TRemoveCrackPtr* i = FOperation.Component().First; i && i != FShownItem; i = i->Next) ++index;
      FOperation.LowerStartIndex(index);
    }
    RedrawView();
    return true;
  }
  if (shift.Contains(ssLeft) && FActiveSpline) {
    // The spline works in view coordinates and gets this callback to turn them into picking rays.
    FActiveSpline->CurveMouseMove(shift, x, y, FOutputModel, nullptr,
                                  [this](int32_t px, int32_t py, TVector3f& o, TVector3f& d) {
                                    FAssemblyForm->ModelPointAt(o, d, nullptr, px, py);
                                  });
    RedrawView();
    return true;
  }
  if (!FEditMode && Mode() >= 0 && FOperation.UpdateHover(static_cast<TRemoveCracksMode>(Mode()), origin, direction)) {
    RedrawView();
    return true;
  }
  return false;
}

// Finishes whatever the press began: a dragged plane point, a spline edit, a newly added item or a
// paint stroke.
void TORemoveCracksFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  FGrabbedPoint = -1;
  if (FEditMode && FActiveSpline) {
    FActiveSpline->CurveMouseUp(button, shift, x, y, FOutputModel);
  } else if (!FEditMode) {
    const int n = ListBoxSelectionItems->count();
    // Completes AfterItemAdded: the new last line is selected and no add button is down, so
    // editing may begin with the next press.
    if (n > 0 && ListBoxSelectionItems->item(n - 1)->isSelected() && Mode() < 0) FEditMode = true;
    if (FOperation.EndPaint()) {
      SetApplyEnabled(true);
      BtnClear->setEnabled(true);
      // Each press-drag-release makes one paint item: the next press starts
      // another.
      if (n > 0) {
        ListBoxSelectionItems->clearSelection();
        ListBoxSelectionItems->item(n - 1)->setSelected(true);
      }
    }
  }
  RedrawView();
}

// Pointers to the shown plane and active spline are dropped along with the items they refer to.
// Apply is disabled before the rebuild, so the output returns to the unmodified input.
void TORemoveCracksFeatureForm::BtnClearClick() {
  FShownPlane.reset();
  FShownItem = nullptr;
  FOperation.ClearItems();
  FEditMode = false;
  FActiveSpline = nullptr;
  SetApplyEnabled(false);
  BtnClear->setEnabled(false);
  ResetCloseSettings();
  Rebuild();
}

// Replaces the present items with detected ones. Clearing first also rebuilds the output, so
// detection does not start from an earlier removal's result.
void TORemoveCracksFeatureForm::BtnLastArtifactsClick() {
  BtnClearClick();
  if (!FOutputModel) return;
  FOperation.Bind(FInputModel, FOutputModel);
  const int32_t loops = FOperation.DetectArtefacts(DetectionSettings(), Settings(), CycleGauge());
  LabelBoundaryCount->setText(QString::fromStdString(Format(kBoundaryCount.Text, {loops})));
  ResetCloseSettings();
  FOutputModel->RenderInvalid = 1;
  // The detected items are merely listed so far; they change the model when the user applies them.
  SetApplyEnabled(true);
  BtnClear->setEnabled(true);
  RedrawView();
}

// Prepares a session: copies the starting model, clears leftover selection and hover state, shows
// the plain input and lays out the panels. Apply is switched twice on purpose, off for the rebuild
// and then on if there are items.
void TORemoveCracksFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // A private copy, made from the input if there is one and from the output otherwise. DeleteItems
  // receives it, and FormHide releases it.
  FStartModel = std::make_unique<TSysModel>();
  if (FInputModel)
    FStartModel->Assign(*FInputModel);
  else if (FOutputModel)
    FStartModel->Assign(*FOutputModel);
  FOperation.SetHover(false);
  DeselectAllItems();
  FOperation.SetStartIndex(0);
  SetApplyEnabled(false);
  FEditMode = false;
  FOperation.EndPaint();
  BtnClear->setEnabled(FOperation.Component().Count > 0);
  // The output shows the unchanged input while the list holds the items.
  Rebuild();
  CheckBox1->setChecked(ChBoxReverseDirection->isChecked());
  SetupSkinLayout();
  FollowMode();
  // Opened on items, the form offers to apply them.
  SetApplyEnabled(FOperation.Component().Count > 0);
  CopyListToSkinListBox();
  // Handed over directly, because the slider reports changes and not the value it starts with.
  FOperation.Component().SetSplineDragParameter(Settings().DragParameter);
}

void TORemoveCracksFeatureForm::FormHide() {
  // The form can close while Show Original is held down, so the original view is ended here
  // without waiting for the release.
  if (FShowOriginal) {
    FShowOriginal = false;
    ShowOriginalModel(FTreeItem, false);
  }
  TOFeatureForm::FormHide();
  FStartModel.reset();
  // A rebuild started while the form is hidden runs every item.
  SetApplyEnabled(true);
  FOperation.Component().FreeItemCaches();
  // Binds the operation to the form's own models again, as the last rebuild may have bound it to
  // another output.
  FOperation.Bind(FInputModel, FOutputModel);
}

// Deselecting first takes the paint colours off the output before the base form accepts it.
void TORemoveCracksFeatureForm::BtnOKClick() {
  DeselectAllItems();
  TOFeatureForm::BtnOKClick();
}

void TORemoveCracksFeatureForm::BtnApplyClick() {
  // Has to come before DeselectAllItems, which clears the selection and resets the controls; in
  // the reverse order the pending edits would be lost.
  StoreSettingsInSelectedItems();
  DeselectAllItems();
  TOFeatureForm::BtnApplyClick();
}

void TORemoveCracksFeatureForm::BtnCancelClick() {
  TOFeatureForm::BtnCancelClick();
  ListBoxSelectionItems->clearSelection();
  ResetCloseSettings();
}

// Draws in passes: solid parts such as arrows, spheres and the section in pass 0, the see-through
// disc and tubes in the others. Closed curves are drawn in either kind of pass.
void TORemoveCracksFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (!FAssemblyForm || !isVisible()) return;
  if (mode == 0 && ChBoxShowBoundaryNormals->isChecked()) {
    glEnable(GL_LIGHTING);
    const auto& normals = FOperation.BoundaryNormals();
    const auto& centres = FOperation.BoundaryCentres();
    // The two arrays run in parallel. Each arrow starts at a boundary's centre and extends five
    // times its normal.
    for (size_t i = 0; i < normals.size(); ++i)
      DrawArrow3D(centres[i], VectorAdd3f(centres[i], VectorScale3f(normals[i], 5)), 0x008000, 0x008000, 45, 0.5f,
                  0.1f);
  }
  if (!FEditMode && mode == 0 && FOperation.PointCount() > 0) {
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    const bool tube = Mode() == 1;
    const bool hover = FOperation.Hover() && FOperation.PointCount() >= 2;
    // Spline and tube swap the colours of end and inner points, and of the two hover flags at most
    // one is set, by mode.
    DrawStoredPoints(FOperation.PointSelection(), hover && !tube, hover && tube, tube ? kPoint : kEndPoint,
                     tube ? kEndPoint : kPoint, kPoint, kHovered, TORemoveCracksOperation::kPointRadius);
  }
  if (const TShownPlane* shown = ShownPlane()) {
    if (mode != 0) {
      glEnable(GL_BLEND);
      glDisable(GL_LIGHTING);
      // With culling on, the disc would vanish when seen from behind.
      glDisable(GL_CULL_FACE);
      DrawDisc3D(shown->Centre, shown->Normal, kPlaneDisc, shown->Radius);
      glDisable(GL_BLEND);
      glEnable(GL_LIGHTING);
    } else {
      if (shown->Section) DrawSliceLayer3D(*shown->Section, kORemoveCracksFeatureFormSection, 2);
      glEnable(GL_LIGHTING);
      glEnable(GL_CULL_FACE);
      // The arrows' tips are shifted two units along the plane's normal, or against it when the
      // item is reversed, so they show the chosen direction.
      const TVector3f n = VectorScale3f(shown->Normal, FShownItem->Reverse ? -2.0f : 2.0f);
      for (int i = 0; i < 3; ++i) {
        DrawSphere3D(shown->Points[i], i == FGrabbedPoint ? kGrabbed : kPoint, 10,
                     TORemoveCracksOperation::kPointRadius);
        // The point on the disc's edge in the direction of the pick, found by scaling the unit
        // vector from the centre to the radius. With the centre at the origin, radius 10 and a
        // pick at (3, 4, 0), it is (6, 8, 0).
        const TVector3f rim =
            VectorAdd3f(shown->Centre,
                        VectorScale3f(VectorNormalize3f(VectorSub3f(shown->Points[i], shown->Centre)), shown->Radius));
        DrawArrow3D(rim, VectorAdd3f(shown->Points[i], n), kArrow, kArrow, 30, 1, 0.2f);
      }
    }
  }
  if (FEditMode) {
    TVector3f view{0, 0, -1};
    FAssemblyForm->GetViewDirection(view);
    for (int32_t i : SelectedLines()) {
      TRemoveCrackPtr* item = FOperation.Component().ItemAt(i);
      if (!item || !item->SplineSel) continue;
      if (item->SplineSel->Closed)
        item->SplineSel->DrawCurve(view, 0, false, 1, 0, nullptr);
      else if (mode != 0)
        item->SplineSel->DrawCurve(view, 1, false, 1, 95, nullptr);
    }
  }
}

void TORemoveCracksFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kUnableToRemove, kBoundaryCount})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The tree-file record

namespace {

// Null when the tree item holds no form or one of another type, so the record callbacks below test
// it before use.
TORemoveCracksFeatureForm* ORemoveCracksFeatureFormFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TORemoveCracksFeatureForm*>(item.GetData());
}

}  // namespace

// Registers the factory that creates the form for a document, then the layout of its file record:
// a 4-byte item count followed by the entries as a tail of varying length. The count must be read
// before the tail, which depends on it.
void RegisterRemoveCracksForm() {
  RegisterFeatureClass("TORemoveCracksFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TORemoveCracksFeatureForm>(document); });
  TFixedRecordLayout layout;
  layout.Kind = afORemoveCracks;
  layout.WriteVersion = kRemoveCracksRecordVersion;
  // Records from version 1 up to the current one are accepted; new ones are written in the current
  // version.
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = kRemoveCracksRecordVersion;
  layout.BlockSize = 4;
  TFixedField count;
  count.Offset = 0;
  count.Type = TFixedFieldType::Int32;
  count.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue v;
    if (TORemoveCracksFeatureForm* form = ORemoveCracksFeatureFormFormOf(item))
      v.Int = form->Operation().Component().Count;
    return v;
  };
  // The entries come later in the record, so the count is just kept until ReadTail uses it.
  count.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& v) {
    if (TORemoveCracksFeatureForm* form = ORemoveCracksFeatureFormFormOf(item))
      form->FPendingEntries = static_cast<int32_t>(v.Int);
  };
  layout.Fields = {count};
  layout.TailOffset = kRemoveCracksEntriesAt;
  layout.WriteTail = [](TFeatureTreeItem& item) {
    TMemoryStream s;
    if (TORemoveCracksFeatureForm* form = ORemoveCracksFeatureFormFormOf(item))
      WriteCrackEntries(form->Operation().Component(), s);
    // Copies the bytes out, as the stream and its buffer end with this function. Without a form
    // the result is empty.
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.GetSize());
  };
  layout.ReadTail = [](TStream& record, TFeatureTreeItem& item) {
    TORemoveCracksFeatureForm* form = ORemoveCracksFeatureFormFormOf(item);
    if (!form) return;
    // Fetching the version may move the stream, so the position is saved and restored; the entries
    // are read from where the tail begins. The version goes along because the entry format depends
    // on it.
    const int64_t at = record.GetPosition();
    const uint16_t version = FixedRecordVersion(record);
    record.SetPosition(at);
    form->Operation().ClearItems();
    // A negative count in the file is treated as zero, so -3 reads no entries.
    const TCrackEntriesRead read = ReadCrackEntries(form->Operation().Component(), record,
                                                    std::max(0, form->FPendingEntries), version, record.GetSize());
    // The form is brought up to date before an error is thrown, so after a partial read the Clear
    // button still matches the items that did arrive.
    form->FPendingEntries = 0;
    form->BtnClear->setEnabled(form->Operation().Component().Count > 0);
    if (!read.Message.empty()) throw EReadError(read.Message);
  };
  RegisterTreeFileKind(afORemoveCracks, FixedRecord(std::move(layout)));
}

namespace {
// The comma expression runs the registration while static objects are initialised and then yields
// true, so no other code has to call it.
const bool kORemoveCracksFeatureFormRegistered = (RegisterRemoveCracksForm(), true);
}  // namespace
