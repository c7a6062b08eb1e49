/*
 * Fits an O-ring to a hearing shell at three points picked on the first reference model. Clicks
 * are stored in FSelection as view rays with their hits; RunFitting shoots the rays again, takes a
 * plane from the three hits and passes it to the fitting component with the linked models and the
 * edits' radii. The slot in FReferences decides a model's part, and FGrabbed runs beside
 * FSelection by index. The two new models are reset from their sources before a fitting and after
 * a failed one, so rebuilds can be repeated. One edition shows normal users a small panel whose
 * size slider writes into the same edits.
 */
#include "hearing/shell/qt/OHAFittingsFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <string>

#include "editing/FeatureMatrixUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/OVentOperationUnit.h"
#include "hearing/shell/qeHAFittingComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "tools/OShellFeatureUnit.h"
#include "tools/ecSketchFromPlaneIntersectionComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/qt/voSelectionListBoxQt.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOHAFittingsFeatureForm);

namespace {

constexpr uint8_t kOHAFittingsSkinEdition = 1;
// A squared distance, compared without a square root: a point 0.4 from the ray gives 0.16 and is
// grabbed, one 0.6 away gives 0.36 and is not.
constexpr float kOHAFittingsGrabDistance2 = 0.25f;
constexpr const char* kOHAFittingsNotImplemented = "Method not implemented yet.";
constexpr const char* kOHAFittingsUnableToRebuild = "Unable to rebuild HA Fittings (%s)";
constexpr const char* kOHAFittingsComponentFailed = "cannot rebuild qeHAFittingComponentA1";
// Slots of the reference models.
constexpr int32_t kOHAFittingsNone = 0, kOHAFittingsInner = 1, kOHAFittingsOuter = 2, kOHAFittingsNewNone = 3,
                  kOHAFittingsNewInner = 4;

bool OHAFittingsNormalUser() { return GlobalMordanaProperty().UserLevel == 0; }
bool OHAFittingsSkinEdition() { return GlobalMordanaProperty().Edition == kOHAFittingsSkinEdition; }

TPBSuperSpin* OHAFittingsSpin(QWidget* parent, const char* name, double value) {
  return NewRangeEdit<TPBSuperSpin>(parent, name, -100, 100, value, 2, 0.1);
}

// Where the ray from Origin along Direction first meets one of the model's
// facets in front of the origin; false when it meets none.
bool OHAFittingsRayHit(TSysModel& model, float cellSize, const TVector3f& origin, const TVector3f& direction,
                       TVector3f& hit, TSysFacet*& facet) {
  // The facet doubles as the answer. Cleared here, it stays null for a model without facets,
  // without a search cube or without a hit, and callers then leave their stored point alone.
  facet = nullptr;
  if (model.Facets.Count == 0) return false;
  // The cube is built for the first ray and reused afterwards, so the cell size counts only while
  // the model has none.
  if (!model.Facets.GetSearchCube()) model.Facets.CreateSearchCube(nullptr, cellSize);
  TFacetSearchCubeAbstract* cube = model.Facets.GetSearchCube();
  if (cube) cube->IntersectLine(origin, direction, 0, 1e6f, facet, hit);
  return facet != nullptr;
}

}  // namespace

// The controls are built before the signals are connected, so their starting values set off no
// handler. The two handlers called at the end then bring the fitting method, the visible group and
// the Advanced panel into line with the controls.
TOHAFittingsFeatureForm::TOHAFittingsFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FPreviewSketchComponent(std::make_unique<TecSketchFromPlaneIntersectionComponentA>()),
      FFitting(std::make_unique<TqeHAFittingComponentA>()),
      FSelection(std::make_unique<TvoSelectionComponentA>()) {
  setWindowTitle(QStringLiteral("O-Ring"));
  SetHelpKeyword(this, QStringLiteral("!Ostrava_ORing_Caption"));
  FPreviewSketchComponent->Selection = false;
  FPreviewSketchComponent->LineWidth = 0.3f;
  FFitting->Selection = false;
  // A starting value: RunFitting sets bpClosestPoint before it runs the component, and takes the
  // outer radius from the edits as well.
  FFitting->PrimitiveSelectionMethod = bpLargestArea;
  FFitting->OuterRadius = 1;
  FFitting->InnerRadius = 1;
  FFitting->ImplicitSurface = true;
  FFitting->RefineSurface = true;
  FFitting->DecimateSurface = true;
  FSelection->Selection = false;
  FSelection->GridSize = 0.25f;
  FSelection->SelectBothVerticesAndFacets = false;
  BuildSettingsTab();
  BuildGeneralTab();
  BuildAdvancedTab();
  BuildEditionPanel();
  // Wraps the list widget that BuildGeneralTab made, so it cannot move above the build calls. The
  // destructor undoes the link that follows.
  FSelectionListBox = std::make_unique<TSelectionListBoxQt>(ListBoxSelectionItems);
  FSelection->ListBox = FSelectionListBox.get();

  // Qt emits activated for a choice made by the user, not for setCurrentIndex. That is why this
  // path may pass true and answer with a message.
  connect(ComboBoxApplication, &QComboBox::activated, this, [this] { ComboBoxApplicationChange(true); });
  connect(BtnClearRefModels, &QPushButton::clicked, this, [this] { BtnClearRefModelsClick(); });
  for (QPushButton* clear : {BtnClearSelections, BtnClearOstravaOring})
    connect(clear, &QPushButton::clicked, this, [this] { BtnClearSelectionsClick(); });
  connect(BtnApplyOstravaOring, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(TrackBarOstravaTransparancy, &QSlider::valueChanged, this, [this] { TrackBarOstravaTransparancyChange(); });
  connect(TrackBarOstravaSize, &QSlider::valueChanged, this, [this] { TrackBarOstravaSizeChange(); });
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
  ComboBoxApplicationChange();
  TC1Change(TC1->currentIndex());
}

TOHAFittingsFeatureForm::~TOHAFittingsFeatureForm() {
  // The list box goes with the form's widgets; the selection must not use it.
  FSelection->ListBox = nullptr;
}

// ---- Building the window

void TOHAFittingsFeatureForm::BuildSettingsTab() {
  auto* rows = new QVBoxLayout(PanelSettings);
  auto* application = new QGroupBox(QStringLiteral("Fitting application"), PanelSettings);
  application->setObjectName(QStringLiteral("GroupBoxApplication"));
  auto* applicationRows = new QGridLayout(application);
  ComboBoxApplication = NewComboBox(application, "ComboBoxApplication",
                                    {"O-ring (interior)", "O-ring (exterior)", "Bell bore"}, /*index=*/0);
  AddRow(applicationRows, "LabelApplication", "Method", ComboBoxApplication);
  rows->addWidget(application);

  auto* interior = new QGroupBox(QStringLiteral("O-ring (interor)"), PanelSettings);
  interior->setObjectName(QStringLiteral("GroupBoxInterior"));
  GroupBoxInterior = interior;
  auto* interiorRows = new QVBoxLayout(interior);
  // A circle's group: its radius and its sideways offset.
  const auto circleGroup = [](QWidget* parent, const char* name, const char* caption, const char* radiusName,
                              const char* radiusLabel, double radiusValue, const char* offsetName,
                              const char* offsetLabel, double offsetValue, TPBSuperSpin*& radius,
                              TPBSuperSpin*& offset) {
    auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
    group->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(group);
    radius = OHAFittingsSpin(group, radiusName, radiusValue);
    AddRow(grid, radiusLabel, "Radius", radius);
    offset = OHAFittingsSpin(group, offsetName, offsetValue);
    AddRow(grid, offsetLabel, "Offset", offset);
    return group;
  };
  interiorRows->addWidget(circleGroup(interior, "GroupBoxOuterCircle", "Outer circle [mm]",
                                      "PBSuperSpinOuterRadiusInterior", "LabelOuterRadiusInterior", 1.4,
                                      "PBSuperSpinOuterOffsetInterior", "LabelOuterOffsetInterior", 0.2,
                                      PBSuperSpinOuterRadiusInterior, PBSuperSpinOuterOffsetInterior));
  interiorRows->addWidget(circleGroup(interior, "GroupBoxInnerCircle", "Inner circle [mm]",
                                      "PBSuperSpinInnerRadiusInterior", "LabelInnerRadiusInterior", 1.0,
                                      "PBSuperSpinInnerOffsetInterior", "LabelInnerOffsetInterior", 0,
                                      PBSuperSpinInnerRadiusInterior, PBSuperSpinInnerOffsetInterior));
  rows->addWidget(interior);

  auto* exterior = new QGroupBox(QStringLiteral("O-ring (exteror)"), PanelSettings);
  exterior->setObjectName(QStringLiteral("GroupBoxExterior"));
  GroupBoxExterior = exterior;
  auto* exteriorRows = new QVBoxLayout(exterior);
  // The exterior method has a single circle; RunFitting hands its radius and offset to the
  // component as the outer ones.
  exteriorRows->addWidget(circleGroup(exterior, "GroupBoxCircle", "Circle [mm]", "PBSuperSpinRadiusExterior",
                                      "LabelRadiusExterior", 1.4, "PBSuperSpinOffsetExterior", "LabelOffsetExterior",
                                      0.2, PBSuperSpinRadiusExterior, PBSuperSpinOffsetExterior));
  rows->addWidget(exterior);

  auto* references = new QGroupBox(QStringLiteral("Reference models (mandatory)"), PanelSettings);
  references->setObjectName(QStringLiteral("GroupBoxReferenceModels"));
  auto* referenceRows = new QVBoxLayout(references);
  auto* legend = new QLabel(QStringLiteral("None, inner, outer, new-none, new-inner"), references);
  legend->setObjectName(QStringLiteral("LabelRefModel"));
  referenceRows->addWidget(legend);
  // Rows appear in the order of the legend above, because AddFeatureLink fills the first empty
  // slot and appends the item's text at the same time.
  ListBoxRefModel = NewLinkListBox(references, "ListBoxRefModel", 72);
  referenceRows->addWidget(ListBoxRefModel);
  auto* topLabel = new QLabel(QStringLiteral("Top Transform:"), references);
  topLabel->setObjectName(QStringLiteral("LabelTopTransform"));
  referenceRows->addWidget(topLabel);
  ListBoxTopTransform = NewLinkListBox(references, "ListBoxTopTransform", 20);
  referenceRows->addWidget(ListBoxTopTransform);
  BtnClearRefModels = NewButton(references, "BtnClearRefModels", "Clear", nullptr);
  referenceRows->addWidget(BtnClearRefModels);
  rows->addWidget(references);
  rows->addStretch(1);
}

void TOHAFittingsFeatureForm::BuildGeneralTab() {
  auto* items = new QGroupBox(QStringLiteral(" Selection items "), PanelGeneral);
  items->setObjectName(QStringLiteral("GroupBoxSelectionItems"));
  auto* itemRows = new QVBoxLayout(items);
  ListBoxSelectionItems = new QListWidget(items);
  ListBoxSelectionItems->setObjectName(QStringLiteral("ListBoxSelectionItems"));
  ListBoxSelectionItems->setMaximumHeight(72);
  itemRows->addWidget(ListBoxSelectionItems);
  BtnClearSelections = NewButton(items, "BtnClearSelections", "C&lear", nullptr);
  itemRows->addWidget(BtnClearSelections);
  // The group goes in front of the layout's last entry, or to the front of an empty layout: with
  // three entries it is inserted at index 2.
  if (auto* general = qobject_cast<QBoxLayout*>(PanelGeneral->layout()))
    general->insertWidget(general->count() > 0 ? general->count() - 1 : 0, items);
  else
    items->setParent(PanelGeneral);
}

void TOHAFittingsFeatureForm::BuildAdvancedTab() {
  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  // The tab's position has to agree with tabAdvanced, by which TC1Change decides whether this
  // panel shows.
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));
  auto* rows = new QVBoxLayout(PanelAdvanced);
  auto* spline = new QGroupBox(QStringLiteral("Spline settings"), PanelAdvanced);
  spline->setObjectName(QStringLiteral("GroupBoxSplineSettings"));
  auto* splineRows = new QGridLayout(spline);
  ChBoxImplicitSurfaceSpline = NewCheckBox(spline, "ChBoxImplicitSurfaceSpline", "Implicit surface", true);
  splineRows->addWidget(ChBoxImplicitSurfaceSpline, 0, 0, 1, 2);
  ChBoxRefineSpline = NewCheckBox(spline, "ChBoxRefineSpline", "Refine", true);
  splineRows->addWidget(ChBoxRefineSpline, 1, 0, 1, 2);
  ChBoxDecimateSpline = NewCheckBox(spline, "ChBoxDecimateSpline", "Decimate", true);
  splineRows->addWidget(ChBoxDecimateSpline, 2, 0, 1, 2);
  // Shown as the settings stood, not used.
  PBSuperSpinRefineCount = NewRangeEdit<TPBSuperSpin>(spline, "PBSuperSpinRefineCount", 0, 10, 2, 0, 1);
  PBSuperSpinRefineCount->setEnabled(false);
  AddRow(splineRows, "LabelRefineCount", "Refine count", PBSuperSpinRefineCount);
  PBSuperSpinImplicitEdgeLength =
      NewRangeEdit<TPBSuperSpin>(spline, "PBSuperSpinImplicitEdgeLength", 0, 10, 0.6, 2, 0.1);
  PBSuperSpinImplicitEdgeLength->setEnabled(false);
  AddRow(splineRows, "LabelImplicitEdgeLength", "Implicit edge length factor", PBSuperSpinImplicitEdgeLength);
  rows->addWidget(spline);
  rows->addStretch(1);
}

void TOHAFittingsFeatureForm::BuildEditionPanel() {
  // A direct child of the form that is put in no layout, so ShowEditionPanel and
  // GroupSettingsClick have to set its geometry themselves.
  OstravaORingSkinPanel = new QWidget(this);
  OstravaORingSkinPanel->setObjectName(QStringLiteral("OstravaORingSkinPanel"));
  OstravaORingSkinPanel->setAutoFillBackground(true);
  OstravaORingSkinPanel->setFixedWidth(201);
  auto* panel = new QVBoxLayout(OstravaORingSkinPanel);
  GroupSettings = NewGroup(OstravaORingSkinPanel, "GroupSettings", "Settings", "!Ostrava_ORing_GroupSettings");
  auto* settings = new QGridLayout(GroupSettings);
  TrackBarOstravaTransparancy = NewTrackBar(GroupSettings, "TrackBarOstravaTransparancy", 0, 10, 1, 5);
  QLabel* transparancy = AddRow(settings, "LabelOstravaTransparancy", "Transparancy", TrackBarOstravaTransparancy);
  SetHelpKeyword(transparancy, QStringLiteral("!Ostrava_ORing_LabelTransparancy"));
  // The slider counts tenths of a millimetre: 3 to 15 stands for 0.3 to 1.5, and the start at 10
  // agrees with the label's "1.0".
  TrackBarOstravaSize = NewTrackBar(GroupSettings, "TrackBarOstravaSize", 3, 15, 1, 10);
  TrackBarOstravaSize->setPageStep(1);
  QLabel* radius = AddRow(settings, "LabelOstravaSize", "Radius:", TrackBarOstravaSize);
  SetHelpKeyword(radius, QStringLiteral("!Ostrava_ORing_LabelRadius"));
  LabelOstravaRadius = NewLabel(GroupSettings, "LabelOstravaRadius", "1.0");
  auto* unit = NewLabel(GroupSettings, "LabelOstravaMM", "mm.");
  const int row = settings->rowCount();
  settings->addWidget(LabelOstravaRadius, row, 1);
  settings->addWidget(unit, row, 2);
  panel->addWidget(GroupSettings);
  auto* buttons = new QHBoxLayout;
  BtnApplyOstravaOring = NewButton(OstravaORingSkinPanel, "BtnApplyOstravaOring", "&Apply", "!Ostrava_ORing_BtnApply");
  BtnClearOstravaOring = NewButton(OstravaORingSkinPanel, "BtnClearOstravaOring", "&Clear", "!Ostrava_ORing_BtnClear");
  buttons->addWidget(BtnApplyOstravaOring);
  buttons->addWidget(BtnClearOstravaOring);
  panel->addLayout(buttons);
  panel->addStretch(1);
  FitGroups({GroupSettings}, [this] { GroupSettingsClick(); });
  // Hidden until FormShow has looked at the edition and the user level.
  OstravaORingSkinPanel->hide();
}

// The panel and the normal controls exclude each other: showing one hides the tabs and the three
// standard buttons, and the reverse brings them back.
void TOHAFittingsFeatureForm::ShowEditionPanel(bool show) {
  OstravaORingSkinPanel->setVisible(show);
  TC1->setVisible(!show);
  for (QPushButton* b : {BtnOK, BtnCancel, BtnApply}) b->setVisible(!show);
  if (show) {
    // Stretched over the whole client area and raised, so that no sibling widget covers it.
    OstravaORingSkinPanel->setFixedWidth(width());
    OstravaORingSkinPanel->setGeometry(rect());
    OstravaORingSkinPanel->raise();
  }
}

// ---- Controls

void TOHAFittingsFeatureForm::ComboBoxApplicationChange(bool byUser) {
  // Both groups are hidden first, so at most the one that belongs to the method is visible. Index
  // 0 becomes fitting method 1 and index 1 becomes 2; every other index, including Qt's -1 for no
  // choice, becomes 0, at which RunFitting returns without touching the output.
  GroupBoxInterior->hide();
  GroupBoxExterior->hide();
  switch (ComboBoxApplication->currentIndex()) {
    case 0:
      GroupBoxInterior->show();
      FFitting->FittingMethod = 1;
      break;
    case 1:
      GroupBoxExterior->show();
      FFitting->FittingMethod = 2;
      break;
    default:
      FFitting->FittingMethod = 0;
      // Only the user's own choice is answered: a rebuild of a stored
      // "Bell bore" (hidden, while a tree loads) copies its input quietly.
      if (byUser && isVisible()) ShowMessageWide(kOHAFittingsNotImplemented);
      break;
  }
}

void TOHAFittingsFeatureForm::TC1Change(int index) { PanelAdvanced->setVisible(index == tabAdvanced); }

// Slider steps 0 to 10 become levels 0 to 100, so 5 gives 50. This changes how the present output
// is drawn without a rebuild; with no output yet, Rebuild applies the level in this edition.
void TOHAFittingsFeatureForm::TrackBarOstravaTransparancyChange() {
  if (FOutputModel) {
    FOutputModel->TransparencyLevel = static_cast<uint8_t>(TrackBarOstravaTransparancy->value() * 10);
    FOutputModel->RenderInvalid = 1;
  }
  RedrawView();
}

// Turns the one slider of the small panel into both radii of the interior method. The values go
// into the ordinary edits, which is where RunFitting reads them.
void TOHAFittingsFeatureForm::TrackBarOstravaSizeChange() {
  const double inner = TrackBarOstravaSize->value() * 0.1;
  PBSuperSpinInnerRadiusInterior->SetValue(inner);
  LabelOstravaRadius->setText(QString::number(inner, 'f', 1));
  // The outer circle keeps to the shell's wall: the shell feature's
  // thickness beyond the inner circle, less the offsets' difference.
  float thickness = 0;
  // Skin, named item and type are tested in turn. If one is missing the thickness stays 0, and
  // radius plus offset come out equal for both circles.
  if (IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm))
    if (TFeatureTreeItem* item = skin->NamedItem("Shell Feature"))
      if (auto* shell = dynamic_cast<TOShellFeature*>(item->GetData())) thickness = shell->GetGlobalThickness();
  // Keeps outer radius plus outer offset equal to inner radius plus inner offset plus thickness.
  // With inner radius 1.0, thickness 0.6 and offsets 0.2 and 0, the outer radius becomes 1.0 + 0.6
  // - 0.2 + 0 = 1.4.
  PBSuperSpinOuterRadiusInterior->SetValue(PBSuperSpinInnerRadiusInterior->GetValue() + thickness -
                                           PBSuperSpinOuterOffsetInterior->GetValue() +
                                           PBSuperSpinInnerOffsetInterior->GetValue());
}

void TOHAFittingsFeatureForm::GroupSettingsClick() {
  const int frame = frameGeometry().height() - geometry().height();
  resize(width(), GroupSettings->height() + GroupSettings->y() + BtnApplyOstravaOring->height() + frame + 10);
  // The panel does not follow the form's new size by itself, as no layout holds it.
  if (OstravaORingSkinPanel->isVisible()) OstravaORingSkinPanel->setGeometry(rect());
}

void TOHAFittingsFeatureForm::BtnOstravaORingHelpClick() { ShowHelp(AsObject(), 0); }

void TOHAFittingsFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Links

int32_t TOHAFittingsFeatureForm::ReferenceCount() const {
  // Counts the slots that hold an item pointer, without the check through LiveLinkItem that
  // ReferenceItem makes.
  int32_t count = 0;
  for (const TFormLink& link : FReferences)
    if (link.Item) ++count;
  return count;
}

// A slot number out of range answers null, as an empty slot does.
TFeatureTreeItem* TOHAFittingsFeatureForm::ReferenceItem(int32_t slot) const {
  if (slot < 0 || slot >= kReferenceCount) return nullptr;
  return LiveLinkItem(FAssemblyForm, FReferences[slot]);
}

// Looked up afresh for each use and not cached, so a relinked slot takes effect at once. Null
// means that the slot cannot be used now; picking and fitting both stop on it.
TSysModel* TOHAFittingsFeatureForm::ReferenceModel(int32_t slot) const {
  TFeatureTreeItem* item = ReferenceItem(slot);
  return item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
}

TFeatureTreeItem* TOHAFittingsFeatureForm::TopTransformItem() const {
  return LiveLinkItem(FAssemblyForm, FTopTransform);
}

// Sorts a dropped item by its kind. A model takes the first empty slot, so the order of dropping
// decides which part it plays; once the slots are full, further models are ignored. A transform
// replaces the one linked before, and items of other kinds are passed over.
void TOHAFittingsFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  if (kind == afPModel) {
    for (TFormLink& link : FReferences)
      if (!link.Item) {
        SetFormLink(link, item, FTreeItem);
        ListBoxRefModel->addItem(QString::fromStdString(item->GetText()));
        return;
      }
  } else if (kind == afOTransform) {
    // The old link is dropped before the new one is set, because SetFormLink overwrites the record
    // that says what to release.
    DropFormLink(FAssemblyForm, FTopTransform, FTreeItem);
    ListBoxTopTransform->clear();
    SetFormLink(FTopTransform, item, FTreeItem);
    ListBoxTopTransform->addItem(QString::fromStdString(item->GetText()));
  }
}

// Empties all slots together, which keeps the rows of the list and the slots in step; the next
// model dropped becomes the none model again.
void TOHAFittingsFeatureForm::BtnClearRefModelsClick() {
  ListBoxRefModel->clear();
  for (TFormLink& link : FReferences) DropFormLink(FAssemblyForm, link, FTreeItem);
}

// Second half of reading a record, called through the ResolveReferences handler. The numbers are
// copied and zeroed before the first link is made, so a second call finds zeros and adds nothing
// twice.
void TOHAFittingsFeatureForm::ResolveParkedReferences(const TTreeFileReadContext& context) {
  int32_t parked[kReferenceCount];
  for (int32_t i = 0; i < kReferenceCount; ++i) {
    parked[i] = ParkedReferences[i];
    ParkedReferences[i] = 0;
  }
  // Goes through AddFeatureLink, so a stored link gets the same kind check and list row as a
  // dropped one.
  for (const int32_t reference : parked)
    if (reference > 0) AddFeatureLink(context.ItemAt(reference));
}

// ---- Picking

int32_t TOHAFittingsFeatureForm::PickCount() const { return FSelection->Count; }

// Null when there is no selection at the index or it is of another type; callers test this before
// they use the hit.
TssaClosestSelection* TOHAFittingsFeatureForm::Pick(int32_t index) const {
  TssaSelectionPtr* op = FSelection->GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

// Tolerates an index beyond the marks, as FGrabbed can be shorter than the selection until
// PickDown or SelectionRead resizes it.
bool TOHAFittingsFeatureForm::IsGrabbed(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < FGrabbed.size() && FGrabbed[static_cast<size_t>(index)];
}

// Called after the selection was filled from a stream, which leaves FGrabbed untouched. The marks
// start as not grabbed.
void TOHAFittingsFeatureForm::SelectionRead() {
  FGrabbed.assign(static_cast<size_t>(FSelection->Count), false);
  FSelection->RefreshListBox();
}

// A press either grabs an existing point near the ray or, with fewer than three stored, adds a new
// one where the ray meets the none model. With three points present, a press away from them
// changes nothing. Answers whether a point was grabbed or added; without a none model it does
// nothing.
bool TOHAFittingsFeatureForm::PickDown(const TVector3f& origin, const TVector3f& direction) {
  TSysModel* none = ReferenceModel(kOHAFittingsNone);
  if (!none) return false;
  // Brings the marks to the selection's length first, so that the write at the nearest index below
  // stays in range.
  FGrabbed.resize(static_cast<size_t>(FSelection->Count), false);
  const TVector3f along = VectorNormalize3f(direction);
  // The point nearest to the ray's line is grabbed; the earlier one on a tie.
  int32_t nearest = -1;
  float best = kOHAFittingsGrabDistance2;
  for (int32_t i = 0; i < FSelection->Count; ++i) {
    TssaClosestSelection* c = Pick(i);
    if (!c || !c->Found) continue;
    const TVector3f w = VectorSub3f(c->HitPoint, origin);
    // Removes the part of w that runs along the ray and leaves the offset at right angles to it.
    // With the origin at zero, the ray along z and a hit at (0.3, 0, 5), the part along is 5, the
    // offset (0.3, 0, 0) and d2 0.09, near enough to grab. This needs the normalised direction.
    const TVector3f off = VectorSub3f(w, VectorScale3f(along, VectorDot3f(w, along)));
    const float d2 = VectorDot3f(off, off);
    // The limit shrinks to the best distance so far; the strict comparison is what lets the
    // earlier point win a tie.
    if (d2 < best) {
      best = d2;
      nearest = i;
    }
  }
  bool changed = false;
  if (nearest >= 0) {
    FGrabbed[static_cast<size_t>(nearest)] = true;
    changed = true;
  } else if (FSelection->Count < 3) {
    TVector3f hit;
    TSysFacet* facet = nullptr;
    if (OHAFittingsRayHit(*none, FSelection->GridSize, origin, along, hit, facet)) {
      // Recorded, not applied: the reference model's own selection stays.
      FSelection->IModel = nullptr;
      FSelection->OModel = none;
      TssaSelectionPtr* op = FSelection->StoreClosest(origin, along);
      if (TssaClosestSelection* c = op ? op->DataAs<TssaClosestSelection>() : nullptr) {
        // The ray is kept beside the hit, so that ReprojectPicks can find the point again on a
        // changed model.
        c->Point = origin;
        c->Direction = along;
        c->HitPoint = hit;
        c->HitFacet = facet;
        c->Found = true;
        // Adds the mark that belongs to the new point, keeping both lists the same length. It is
        // false, so dragging on from the same press does not move the point.
        FGrabbed.push_back(false);
        FSelection->RefreshListBox();
        changed = true;
      }
    }
  }
  UpdatePlaneAndSection();
  RedrawView();
  return changed;
}

// Moves the first grabbed point to where the present ray meets the none model. When the ray leaves
// the model the point stays at its last hit and stays grabbed, so the drag goes on once the ray
// returns. Answers whether a point moved.
bool TOHAFittingsFeatureForm::PickMove(const TVector3f& origin, const TVector3f& direction) {
  TSysModel* none = ReferenceModel(kOHAFittingsNone);
  if (!none) return false;
  bool moved = false;
  for (int32_t i = 0; i < FSelection->Count && !moved; ++i) {
    if (!IsGrabbed(i)) continue;
    TssaClosestSelection* c = Pick(i);
    const TVector3f along = VectorNormalize3f(direction);
    TVector3f hit;
    TSysFacet* facet = nullptr;
    if (c && OHAFittingsRayHit(*none, FSelection->GridSize, origin, along, hit, facet)) {
      c->Point = origin;
      c->Direction = along;
      // Ray and hit are replaced together; with the old ray left in place, the next ReprojectPicks
      // would put the point back where the drag began.
      c->HitPoint = hit;
      c->HitFacet = facet;
      c->Found = true;
      moved = true;
    }
  }
  // The plane and its section follow the drag, so the cut is computed again on every call with a
  // none model.
  UpdatePlaneAndSection();
  RedrawView();
  return moved;
}

// Ends the drag by clearing the marks; the points stay where the last move put them.
void TOHAFittingsFeatureForm::PickUp() { std::fill(FGrabbed.begin(), FGrabbed.end(), false); }

bool TOHAFittingsFeatureForm::MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  auto* view3D = dynamic_cast<IAssemblyView*>(FAssemblyForm);
  // False also without a document, since the cast of a null pointer gives null; origin and
  // direction are then not set.
  if (!view3D) return false;
  view3D->GetMouseRay(x, y, origin, direction);
  return true;
}

void TOHAFittingsFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin, direction;
  if (button == mbLeft && MouseRay(x, y, origin, direction)) PickDown(origin, direction);
}

// Moves a point just while the left button is held.
bool TOHAFittingsFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TVector3f origin, direction;
  if (shift.Contains(ssLeft) && MouseRay(x, y, origin, direction)) PickMove(origin, direction);
  // The view goes on with its own handling of the move.
  return false;
}

void TOHAFittingsFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  if (button == mbLeft) PickUp();
}

// Clears the points together with what was derived from them: marks, section and plane. The output
// is left alone here; at the next rebuild RunFitting finds too few points and restores the new
// models without fitting.
void TOHAFittingsFeatureForm::BtnClearSelectionsClick() {
  ListBoxSelectionItems->clear();
  FSelection->ClearSelections();
  FGrabbed.clear();
  FPreviewSketch.reset();
  PlaneCenter = PlaneNormal = PlaneDirection = {0, 0, 0};
  RedrawView();
}

// Shoots the stored rays again, needed after a read, where the points come back as rays, and
// whenever the none model has changed. A ray that now misses leaves its point as it was.
void TOHAFittingsFeatureForm::ReprojectPicks() {
  TSysModel* none = ReferenceModel(kOHAFittingsNone);
  if (!none) return;
  for (int32_t i = 0; i < FSelection->Count; ++i) {
    TssaClosestSelection* c = Pick(i);
    if (!c) continue;
    TVector3f hit;
    TSysFacet* facet = nullptr;
    if (OHAFittingsRayHit(*none, FSelection->GridSize, c->Point, c->Direction, hit, facet)) {
      c->HitPoint = hit;
      c->HitFacet = facet;
      c->Found = true;
    }
  }
}

// Derives the plane from the three hits and cuts the none model with it for the preview. The plane
// is zeroed first, so a return before it is computed leaves zero vectors and not those of earlier
// points.
void TOHAFittingsFeatureForm::UpdatePlaneAndSection() {
  PlaneCenter = PlaneNormal = PlaneDirection = {0, 0, 0};
  TSysModel* none = ReferenceModel(kOHAFittingsNone);
  if (!none || FSelection->Count != 3) return;
  TssaClosestSelection* picks[3] = {Pick(0), Pick(1), Pick(2)};
  for (TssaClosestSelection* c : picks)
    if (!c || !c->Found) return;
  // The order of picking sets the sign of the normal. For (0,0,0), (1,0,0) and (0,1,0) the
  // differences are (-1,0,0) and (0,-1,0), their cross product is (0,0,1), the centre is about
  // (0.33, 0.33, 0) and the direction (-1,0,0). Swapping the last two points turns the normal
  // round.
  const TVector3f p0 = picks[0]->HitPoint, p1 = picks[1]->HitPoint, p2 = picks[2]->HitPoint;
  const TVector3f cross = VectorCross3f(VectorSub3f(p0, p1), VectorSub3f(p0, p2));
  // Three points on a line span no plane.
  if (VectorSqrLength3f(cross) <= 0) return;
  PlaneNormal = VectorNormalize3f(cross);
  PlaneCenter = VectorScale3f(VectorAdd3f(p0, VectorAdd3f(p1, p2)), 0.33333334f);
  PlaneDirection = VectorNormalize3f(VectorSub3f(p0, p1));
  FPreviewSketch.reset();
  if (!none->Sketches) return;
  TSysSketchList& list = *none->Sketches;
  // The count before the cut shows whether a sketch was really added; without that test, one of
  // the model's own could be copied and deleted below.
  const int32_t before = list.SketchCount;
  TecSketchFromPlaneIntersectionComponentA& cut = *FPreviewSketchComponent;
  cut.IModel = nullptr;
  cut.OModel = none;
  cut.SetPlanePoint(PlaneCenter);
  cut.SetPlaneNormal(PlaneNormal);
  cut.SetXAxis(PlaneDirection);
  cut.MaxDeviation = 0.02f;
  cut.LineWidth = 0.1f;
  // The section is the form's; the model keeps only its own sketches.
  if (cut.Execute() == 0 && list.SketchCount > before && list.LastSketch) {
    // Copied before the delete, which takes the temporary sketch out of the model's list; the copy
    // belongs to the form.
    FPreviewSketch.reset(TSysSketch::CreateCopy(*list.LastSketch));
    list.Delete(list.LastSketch);
  }
}

// ---- Drawing and the top-cut preview

void TOHAFittingsFeatureForm::RefreshTopCutPreview() {
  // Needs a linked transform that offers a matrix and an output to cut. Without them it returns
  // early, and OpenGLDraw draws no preview unless one was made before.
  TFeatureTreeItem* item = TopTransformItem();
  const auto* placement = item ? dynamic_cast<const IFeatureMatrix*>(item->GetData()) : nullptr;
  if (!placement || !FOutputModel) return;
  TMatrix4x4f matrix = IdentityMatrix4x4f;
  placement->GetMatrix(matrix);
  // The preview model is made once and refilled afterwards; it lives until FormHide.
  if (!FTopCutPreview) FTopCutPreview = std::make_unique<TSysModel>();
  FTopCutPreview->Clear();
  MakeVentTopCutPreview(*FOutputModel, matrix, *FTopCutPreview);
  FTopCutPreview->RenderInvalid = 1;
  // The next model node is hidden so that it is not drawn along with the preview.
  if (IFeatureInterface* below = GetItemFeatureInterface(NearestModelNode(FTreeItem, +1))) below->SetVisible(false);
}

// Splits its work by mode: a nonzero mode draws the top-cut preview, mode 0 the section and the
// picked points.
void TOHAFittingsFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (!FAssemblyForm) return;
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  if (mode != 0) {
    if (FTopCutPreview && FOutputModel) {
      // An output marked invalid means the preview is out of date. The mark is passed on to the
      // preview and cleared on the output; left set, it would have the cut made again on every
      // draw.
      if (FOutputModel->RenderInvalid) {
        RefreshTopCutPreview();
        FTopCutPreview->RenderInvalid = FOutputModel->RenderInvalid;
        FOutputModel->RenderInvalid = 0;
      }
      FTopCutPreview->TransparencyLevel = FOutputModel->TransparencyLevel;
      DrawSysModel(FTopCutPreview.get(), view, static_cast<uint8_t>(mode), false, 1, nullptr, /*Lighting=*/true, 1.0f);
    }
    return;
  }
  if (FPreviewSketch) FPreviewSketch->Draw(view, false, true, 0);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  for (int32_t i = 0; i < FSelection->Count; ++i)
    if (TssaClosestSelection* c = Pick(i); c && c->Found)
      DrawSphere3D(c->HitPoint, TColor(IsGrabbed(i) ? 0x00FFFF : 0xFF0000), 10, 0.5f);
}

// ---- Showing

void TOHAFittingsFeatureForm::FormShow() {
  // The theme is applied on the first show alone; the flag is set after the test and regardless of
  // the edition.
  if (OHAFittingsSkinEdition() && !FShownOnce && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  FShownOnce = true;
  TOFeatureForm::FormShow();
  ComboBoxApplicationChange();
  // The hits have to be renewed before the plane is taken from them, as the none model may have
  // changed while the form was hidden.
  ReprojectPicks();
  UpdatePlaneAndSection();
  if (OHAFittingsSkinEdition()) {
    const bool normal = OHAFittingsNormalUser();
    ShowEditionPanel(normal);
    if (normal) {
      TrackBarOstravaTransparancyChange();
      // Without the blocker, setting the slider would run its handler and overwrite both stored
      // radii. A stored 1.04 shows as slider 10 and "1.0", yet the edit keeps 1.04 until the user
      // moves the slider.
      const QSignalBlocker block(TrackBarOstravaSize);
      // Rounded to the nearest step, because the cast alone cuts off the fraction: 1.38 gives 13.8
      // and so 14, not 13. A radius beyond the slider's range is held at its end.
      TrackBarOstravaSize->setValue(static_cast<int>(std::nearbyint(PBSuperSpinInnerRadiusInterior->GetValue() * 10)));
      LabelOstravaRadius->setText(QString::number(TrackBarOstravaSize->value() * 0.1, 'f', 1));
    }
  }
  RefreshTopCutPreview();
}

void TOHAFittingsFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  // Drops the preview, so nothing of it is drawn while the form is hidden; the next FormShow makes
  // it again if a transform is linked.
  FTopCutPreview.reset();
}

// ---- Rebuild

void TOHAFittingsFeatureForm::RestoreNewReferences() {
  // Makes the new-none and new-inner models fresh copies of none and inner. Fitting from them as
  // an earlier run left them would build on that run's result.
  TSysModel* none = ReferenceModel(kOHAFittingsNone);
  TSysModel* inner = ReferenceModel(kOHAFittingsInner);
  TSysModel* newNone = ReferenceModel(kOHAFittingsNewNone);
  TSysModel* newInner = ReferenceModel(kOHAFittingsNewInner);
  const std::pair<TSysModel*, TSysModel*> pairs[] = {{newNone, none}, {newInner, inner}};
  // A pair with a missing model is skipped. The test for the same model in both slots matters,
  // since Clear would otherwise empty the source before it is copied.
  for (const auto& [target, source] : pairs)
    if (target && source && target != source) {
      target->Clear();
      target->Assign(*source);
      target->RenderInvalid = 1;
    }
}

// Prepares the component and runs it. It returns quietly, leaving the output as the cycle supplied
// it, when the method is 0, a reference model is missing or fewer than three points are picked; a
// component that fails raises an exception.
void TOHAFittingsFeatureForm::RunFitting(TSysModel& output, TGauge* gauge) {
  ComboBoxApplicationChange();
  const uint8_t method = FFitting->FittingMethod;
  TSysModel* models[kReferenceCount];
  bool all = true;
  for (int32_t i = 0; i < kReferenceCount; ++i) {
    models[i] = ReferenceModel(i);
    all = all && models[i];
  }
  // All slots are required for both methods, although the exterior one does not pass the outer
  // model on.
  if ((method != 1 && method != 2) || !all) return;
  // Done before the points are counted, so a rebuild after the points were cleared also takes the
  // earlier fitting out of the new models.
  RestoreNewReferences();
  if (FSelection->Count <= 2) return;
  ReprojectPicks();
  UpdatePlaneAndSection();
  // The input as it stood: the output is rewritten from it.
  TSysModel copy;
  // The component reads its input while it writes the output, so the two must be different models.
  // If there is no separate input, the output's present content is copied and used in its place.
  TSysModel* input = GetInputModel();
  if (!input || input == &output) {
    copy.Assign(output);
    input = &copy;
  }
  TqeHAFittingComponentA& f = *FFitting;
  f.IModel = input;
  f.OModel = &output;
  f.RefModelNone = models[kOHAFittingsNone];
  f.RefModelInner = models[kOHAFittingsInner];
  f.RefModelNewNone = models[kOHAFittingsNewNone];
  f.RefModelNewInner = models[kOHAFittingsNewInner];
  if (method == 1) {
    f.RefModelOuter = models[kOHAFittingsOuter];
    f.OuterRadius = static_cast<float>(PBSuperSpinOuterRadiusInterior->GetValue());
    f.OuterOffset = static_cast<float>(PBSuperSpinOuterOffsetInterior->GetValue());
    f.InnerRadius = static_cast<float>(PBSuperSpinInnerRadiusInterior->GetValue());
    f.InnerOffset = static_cast<float>(PBSuperSpinInnerOffsetInterior->GetValue());
  } else {
    f.RefModelOuter = nullptr;
    f.OuterRadius = static_cast<float>(PBSuperSpinRadiusExterior->GetValue());
    f.OuterOffset = static_cast<float>(PBSuperSpinOffsetExterior->GetValue());
  }
  f.ImplicitSurface = ChBoxImplicitSurfaceSpline->isChecked();
  f.RefineSurface = ChBoxRefineSpline->isChecked();
  f.DecimateSurface = ChBoxDecimateSpline->isChecked();
  // These come from UpdatePlaneAndSection above; for three points on one line they are zero
  // vectors.
  f.PlaneCenter = PlaneCenter;
  f.PlaneNormal = PlaneNormal;
  f.PlaneDirection = PlaneDirection;
  f.PrimitiveSelectionMethod = bpClosestPoint;
  // The first picked point becomes the reference for bpClosestPoint, so the order of picking
  // matters here as well as for the normal.
  TssaClosestSelection* first = Pick(0);
  f.ClosestReferencePoint = first ? first->HitPoint : TVector3f{0, 0, 0};
  f.ProgressGauge = gauge;
  const int32_t result = f.Execute();
  f.ProgressGauge = nullptr;
  // The input may be the local copy, which is gone when this method returns; the component
  // outlives it and must not keep the pointer.
  f.IModel = nullptr;
  // The component's own text goes to the log, while the exception carries the fixed message.
  // Rebuild catches it, restores the new models and passes it on.
  if (result != 0) {
    if (!f.MessageText.empty()) LogFailure(f.MessageText);
    throw Exception(kOHAFittingsComponentFailed);
  }
}

// Hands the fitting to the shared rebuild cycle as its Operate step.
void TOHAFittingsFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // The view's choice of shown items is left as it is.
  cycle.Mode = 4;
  cycle.InputCopyWhenHidden = true;
  cycle.Report = {TRebuildReportStyle::rsLevelDependent, kOHAFittingsUnableToRebuild, "",
                  /*SlotOnlyWhileVisible=*/true};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // The gauge is optional, so it is tested here; RunFitting passes it on as it is.
    if (gauge) gauge->SetProgress(0);
    try {
      RunFitting(output, gauge);
    } catch (...) {
      // The new models go back to what they were made from; the cycle puts
      // the input back into the output.
      RestoreNewReferences();
      throw;
    }
    // Sets the slider's level on the rebuilt output, so the view agrees with the panel without the
    // slider being touched; the mark makes the output be prepared for drawing again.
    if (OHAFittingsSkinEdition()) {
      output.TransparencyLevel = static_cast<uint8_t>(TrackBarOstravaTransparancy->value() * 10);
      output.RenderInvalid = 1;
    }
  };
  RunRebuildCycle(cycle);
  RedrawView();
}
