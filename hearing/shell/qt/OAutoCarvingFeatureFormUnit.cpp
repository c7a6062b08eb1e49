/*
 * Edits and runs an auto carving step on the output model. The controls hold the parameters,
 * Settings gathers them into one struct whenever they are needed, and Rebuild passes the cycle a
 * callback that calls Carve. FReferences and FTransforms are parallel arrays filled from the
 * front: slot i of one belongs to slot i of the other, and FReferenceCount is both the number in
 * use and the next free slot. The difference map compares the output with a separate input model,
 * and its colours show only while the form is visible.
 */
#include "hearing/shell/qt/OAutoCarvingFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "editing/FeatureMatrixUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "meshops/ivAutoCarvingComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOAutoCarvingFeatureForm);

namespace {

// The output's colour modes: plain, or coloured by the vertices' values.
constexpr uint8_t kAutoCarvingPlainColours = 1;
constexpr uint8_t kAutoCarvingValueColours = 4;

// The lower limit is 0 for every edit made here; the facet angle passes 180 as its upper limit in
// place of the default.
TPBNumEdit* AutoCarvingEdit(QWidget* parent, const char* name, double value, int decimals, double max = 1000000) {
  return NewRangeEdit<TPBNumEdit>(parent, name, 0, max, value, decimals);
}

}  // namespace

TOAutoCarvingFeatureForm::TOAutoCarvingFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FOperation(std::make_unique<TOAutoCarvingOperation>()),
      FColorMap(std::make_unique<TColorMapForm>(window)) {
  setWindowTitle(QStringLiteral("Auto Carving"));
  // The four tabs come before the connections, which use the widget pointers that the builders
  // set.
  BuildSettingsTab();
  BuildReferenceTab();
  BuildDiffMapTab();
  BuildDebugTab();
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
  // Qt emits clicked for a click and not for setChecked, so code that fills these boxes does not
  // start a difference map run.
  for (QCheckBox* box : {ChBoxDiffMapEnabled, ChBoxDetailed})
    connect(box, &QCheckBox::clicked, this, [this] { ChBoxDiffMapEnabledClick(); });
  connect(BtnShowOriginal, &QPushButton::pressed, this, [this] { BtnShowOriginalMouseDown(); });
  connect(BtnShowOriginal, &QPushButton::released, this, [this] { BtnShowOriginalMouseUp(); });
}

TOAutoCarvingFeatureForm::~TOAutoCarvingFeatureForm() {
  // UpdateColorMap leaves the output model's pointer in the map form; it is dropped first, so the
  // map holds no model while the members are destroyed.
  if (FColorMap) FColorMap->Model = nullptr;
}

// ---- Building the window

void TOAutoCarvingFeatureForm::BuildSettingsTab() {
  auto* rows = new QVBoxLayout(PanelSettings);
  auto* group = new QGroupBox(QStringLiteral("Carving"), PanelSettings);
  group->setObjectName(QStringLiteral("GroupBoxCarving"));
  auto* grid = new QGridLayout(group);
  EditRadius = AutoCarvingEdit(group, "EditRadius", 4.0, 2);
  AddRow(grid, "LabelRadius", "Radius", EditRadius);
  ChBoxAutoRadius = NewCheckBox(group, "ChBoxAutoRadius", "Auto radius", true);
  // rowCount is the index just past the last row, so the box goes below what was added before it;
  // the order of these calls is the order on screen.
  grid->addWidget(ChBoxAutoRadius, grid->rowCount(), 0, 1, 2);
  EditAutoRadiusFactor = AutoCarvingEdit(group, "EditAutoRadiusFactor", 3.0, 2);
  AddRow(grid, "LabelAutoRadiusFactor", "Auto radius factor", EditAutoRadiusFactor);
  EditAmplitudeFactor = AutoCarvingEdit(group, "EditAmplitudeFactor", 1.1, 2);
  AddRow(grid, "LabelAmplitudeFactor", "Amplitude factor", EditAmplitudeFactor);
  EditMaxRemove = AutoCarvingEdit(group, "EditMaxRemove", 1.0, 2);
  AddRow(grid, "LabelMaxRemove", "Max remove", EditMaxRemove);
  EditMaxAngle = AutoCarvingEdit(group, "EditMaxAngle", 90.0, 1, 180);
  AddRow(grid, "LabelMaxAngle", "Max facet angle", EditMaxAngle);
  ChBoxCutFacets = NewCheckBox(group, "ChBoxCutFacets", "Cut intersection facets", false);
  grid->addWidget(ChBoxCutFacets, grid->rowCount(), 0, 1, 2);
  ChBoxIterateRemoving = NewCheckBox(group, "ChBoxIterateRemoving", "Iterate removing", true);
  grid->addWidget(ChBoxIterateRemoving, grid->rowCount(), 0, 1, 2);
  // The position in this list is the method number that Settings passes on, so reordering the
  // entries would change what each one does.
  ComboBoxRemove = NewComboBox(group, "ComboBoxRemove",
                               {"Closest vertex", "Closest facet", "Point projected to facet", "Intersection midpoint"},
                               /*index=*/3);
  AddRow(grid, "LabelRemove", "Remove direction method", ComboBoxRemove);
  ChBoxRefineMesh = NewCheckBox(group, "ChBoxRefineMesh", "Refine intersection mesh", false);
  grid->addWidget(ChBoxRefineMesh, grid->rowCount(), 0, 1, 2);
  ChBoxDoNotCarve = NewCheckBox(group, "ChBoxDoNotCarve", "Do not carve", false);
  grid->addWidget(ChBoxDoNotCarve, grid->rowCount(), 0, 1, 2);
  rows->addWidget(group);
  BtnShowOriginal = NewButton(PanelSettings, "BtnShowOriginal", "Show Original", nullptr);
  rows->addWidget(BtnShowOriginal);
  rows->addStretch(1);
}

void TOAutoCarvingFeatureForm::BuildReferenceTab() {
  PanelRefModels = new QWidget(TC1);
  PanelRefModels->setObjectName(QStringLiteral("PanelRefModels"));
  TC1->addTab(PanelRefModels, QStringLiteral("Ref. models"));
  auto* rows = new QVBoxLayout(PanelRefModels);
  auto* label = NewLabel(PanelRefModels, "LabelRefModels", "Models and transforms");
  rows->addWidget(label);
  ListBoxRefModels = NewLinkListBox(PanelRefModels, "ListBoxRefModels", 96);
  rows->addWidget(ListBoxRefModels);
  BtnClear = NewButton(PanelRefModels, "BtnClear", "C&lear All", nullptr);
  rows->addWidget(BtnClear);
  rows->addStretch(1);
}

void TOAutoCarvingFeatureForm::BuildDiffMapTab() {
  PanelDiffMap = new QWidget(TC1);
  PanelDiffMap->setObjectName(QStringLiteral("PanelDiffMap"));
  TC1->addTab(PanelDiffMap, QStringLiteral("Diff Map"));
  auto* rows = new QVBoxLayout(PanelDiffMap);
  auto* group = new QGroupBox(QStringLiteral("Difference map"), PanelDiffMap);
  group->setObjectName(QStringLiteral("GroupBoxDiffMap"));
  auto* grid = new QGridLayout(group);
  ChBoxDiffMapEnabled = NewCheckBox(group, "ChBoxDiffMapEnabled", "Enabled", true);
  grid->addWidget(ChBoxDiffMapEnabled, 0, 0, 1, 2);
  ChBoxDetailed = NewCheckBox(group, "ChBoxDetailed", "Detailed", true);
  grid->addWidget(ChBoxDetailed, 1, 0, 1, 2);
  PBNumEditAcceptDist = AutoCarvingEdit(group, "PBNumEditAcceptDist", 0.1, 2);
  AddRow(grid, "LabelAcceptDist", "Acceptable Distance", PBNumEditAcceptDist);
  PBNumEditMaxDist = AutoCarvingEdit(group, "PBNumEditMaxDist", 0.5, 2);
  AddRow(grid, "LabelMaxDist", "Max Distance", PBNumEditMaxDist);
  PBNumEditLimitDist = AutoCarvingEdit(group, "PBNumEditLimitDist", 2.0, 2);
  AddRow(grid, "LabelLimitDist", "Limit Distance", PBNumEditLimitDist);
  ChBoxAutoScale = NewCheckBox(group, "ChBoxAutoScale", "Auto scale", true);
  grid->addWidget(ChBoxAutoScale, grid->rowCount(), 0, 1, 2);
  rows->addWidget(group);
  rows->addStretch(1);
}

void TOAutoCarvingFeatureForm::BuildDebugTab() {
  PanelDebug = new QWidget(TC1);
  PanelDebug->setObjectName(QStringLiteral("PanelDebug"));
  TC1->addTab(PanelDebug, QStringLiteral("DEBUG"));
  auto* rows = new QVBoxLayout(PanelDebug);
  // A click repaints and does not carve. ChBoxDEBUG is also read by Settings, and that part takes
  // effect at the next carve.
  const auto box = [this, rows](const char* name, const char* text, bool checked) {
    QCheckBox* b = NewCheckBox(PanelDebug, name, text, checked);
    rows->addWidget(b);
    connect(b, &QCheckBox::clicked, this, [this] { RedrawView(); });
    return b;
  };
  ChBoxDEBUG = box("ChBoxDEBUG", "DEBUG", false);
  ChBoxDEBUG1 = box("ChBoxDEBUG1", "View ref model", true);
  ChBoxDEBUG2 = box("ChBoxDEBUG2", "View ref model in grid", true);
  ChBoxDEBUG3 = box("ChBoxDEBUG3", "View model", false);
  ChBoxDEBUG4 = box("ChBoxDEBUG4", "View model in grid", false);
  ChBoxDEBUG5 = box("ChBoxDEBUG5", "Intersection lines, Last ref", false);
  ChBoxDEBUG6 = box("ChBoxDEBUG6", "remove distance", true);
  rows->addStretch(1);
}

void TOAutoCarvingFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Links

TFeatureTreeItem* TOAutoCarvingFeatureForm::ReferenceItem(int32_t slot) const {
  // Callers may pass any slot number; outside the arrays the answer is null, the same as for a
  // slot without a live item.
  if (slot < 0 || slot >= kMaxReferences) return nullptr;
  return LiveLinkItem(FAssemblyForm, FReferences[slot]);
}

TFeatureTreeItem* TOAutoCarvingFeatureForm::TransformItem(int32_t slot) const {
  if (slot < 0 || slot >= kMaxReferences) return nullptr;
  return LiveLinkItem(FAssemblyForm, FTransforms[slot]);
}

// A model opens a new slot and a transform joins the slot opened last. Picking A, T1, B, T2 gives
// the pairs A with T1 and B with T2, so the order of calls decides the pairing.
void TOAutoCarvingFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  // A visible form takes links only on its reference tab. A hidden one takes them whatever the
  // tab, which lets the links of a loaded record in.
  if (isVisible() && TC1->currentIndex() != tabRefModels) return;
  if (ListBoxRefModels->count() >= kMaxLines) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  if (kind == afPModel) {
    if (FReferenceCount >= kMaxReferences) return;
    // The count is the index of the first free slot, so it goes up only after the link is in
    // place.
    SetFormLink(FReferences[FReferenceCount], item, FTreeItem);
    ListBoxRefModels->addItem(QString::fromStdString(item->GetText()));
    ++FReferenceCount;
  } else if (kind == afOTransform) {
    // Nothing to pair with before the first model.
    if (FReferenceCount == 0) return;
    // The newest model sits at count minus one. A second transform for it replaces the first,
    // whose link is dropped before the slot is set again.
    TFormLink& transform = FTransforms[FReferenceCount - 1];
    DropFormLink(FAssemblyForm, transform, FTreeItem);
    SetFormLink(transform, item, FTreeItem);
    ListBoxRefModels->addItem(QString::fromStdString(item->GetText()));
  }
}

void TOAutoCarvingFeatureForm::BtnClearClick() {
  // Goes over all slots and not just the used ones, so both arrays are cleared whatever the count
  // says.
  for (int32_t i = 0; i < kMaxReferences; ++i) {
    DropFormLink(FAssemblyForm, FReferences[i], FTreeItem);
    DropFormLink(FAssemblyForm, FTransforms[i], FTreeItem);
  }
  ListBoxRefModels->clear();
  FReferenceCount = 0;
}

// The numbers are copied out and the parked array is zeroed before any link is made, so a second
// call adds nothing. Empty pairs close up: (12, 15), (0, 0), (20, 0) fill slot 0 with a model and
// its transform and slot 1 with a model alone.
void TOAutoCarvingFeatureForm::ResolveParkedPairs(const TTreeFileReadContext& context) {
  int32_t parked[kMaxReferences][2];
  std::copy(&ParkedPairs[0][0], &ParkedPairs[0][0] + 2 * kMaxReferences, &parked[0][0]);
  std::fill(&ParkedPairs[0][0], &ParkedPairs[0][0] + 2 * kMaxReferences, 0);
  for (const auto& pair : parked) {
    if (pair[0] <= 0) continue;
    // AddFeatureLink returns nothing, so a rise in the count is the sign that the model was
    // accepted. Without this test the transform of a refused model would replace the one of the
    // model before it.
    const int32_t before = FReferenceCount;
    AddFeatureLink(context.ItemAt(pair[0]));
    // The transform pairs with its own model only.
    if (FReferenceCount > before && pair[1] > 0) AddFeatureLink(context.ItemAt(pair[1]));
  }
}

// ---- Controls

void TOAutoCarvingFeatureForm::TC1Change(int index) {
  // The tab control shows the tab's own panel; the debug drawing follows
  // its tab.
  if (index == tabDebug || ChBoxDEBUG->isChecked()) RedrawView();
}

TAutoCarvingSettings TOAutoCarvingFeatureForm::Settings() const {
  TAutoCarvingSettings s;
  s.Radius = static_cast<float>(EditRadius->GetValue());
  s.AutoRadius = ChBoxAutoRadius->isChecked();
  s.AutoRadiusFactor = static_cast<float>(EditAutoRadiusFactor->GetValue());
  s.AmplitudeFactor = static_cast<float>(EditAmplitudeFactor->GetValue());
  s.MaxRemove = static_cast<float>(EditMaxRemove->GetValue());
  s.MaxAngleDegrees = static_cast<float>(EditMaxAngle->GetValue());
  s.CutFacets = ChBoxCutFacets->isChecked();
  s.Iterate = ChBoxIterateRemoving->isChecked();
  const int method = ComboBoxRemove->currentIndex();
  // currentIndex is -1 when nothing is selected; that and any number outside the list become 3,
  // the entry the box starts with.
  s.Method = method >= 0 && method <= 3 ? method : 3;
  s.RefineMesh = ChBoxRefineMesh->isChecked();
  s.DoNotCarve = ChBoxDoNotCarve->isChecked();
  s.Debug = ChBoxDEBUG->isChecked();
  s.DiffMapDetailed = ChBoxDetailed->isChecked();
  s.AcceptDistance = static_cast<float>(PBNumEditAcceptDist->GetValue());
  s.MaxDistance = static_cast<float>(PBNumEditMaxDist->GetValue());
  s.LimitDistance = static_cast<float>(PBNumEditLimitDist->GetValue());
  return s;
}

// The range, tolerance, model and scheme must be set before UpdateModelColors, which works on the
// map form they were given to. RenderInvalid follows once the colours are updated. Without an
// output model, or with the map switched off, nothing changes.
void TOAutoCarvingFeatureForm::UpdateColorMap() {
  if (!ChBoxDiffMapEnabled->isChecked() || !FOutputModel) return;
  // A hidden form leaves the output in plain colours even though the map's values are still
  // brought up to date.
  FOutputModel->ColorFlags = isVisible() ? kAutoCarvingValueColours : kAutoCarvingPlainColours;
  TColorMapForm& map = *FColorMap;
  map.AutoRange = ChBoxAutoScale->isChecked();
  map.Tolerance = static_cast<float>(PBNumEditAcceptDist->GetValue());
  map.Range = static_cast<float>(PBNumEditMaxDist->GetValue());
  map.Model = FOutputModel;
  map.Scheme = ChBoxDetailed->isChecked() ? 1 : 0;
  map.UpdateModelColors();
  FOutputModel->RenderInvalid = 1;
}

void TOAutoCarvingFeatureForm::ChBoxDiffMapEnabledClick() {
  // While a form is loading, its controls may hold a mix of old and new values, so no difference
  // map is run from them.
  if (FLoading || LoadingSettings()) return;
  const TAutoCarvingSettings settings = Settings();
  // Handed over even when there is no output model yet, so the operation has the new settings
  // either way.
  FOperation->TakeDifferenceMapSettings(settings);
  const bool enabled = ChBoxDiffMapEnabled->isChecked();
  if (FOutputModel) {
    // The map needs two different models; when the output is the input itself there is nothing to
    // compare.
    if (enabled && FInputModel && FInputModel != FOutputModel)
      FOperation->RunDifferenceMap(*FOutputModel, *FInputModel, settings);
    FOutputModel->ColorFlags = enabled ? kAutoCarvingValueColours : kAutoCarvingPlainColours;
    FOutputModel->RenderInvalid = 1;
  }
  RedrawView();
  if (enabled) {
    UpdateColorMap();
    FColorMap->show();
  }
}

void TOAutoCarvingFeatureForm::BtnShowOriginalMouseDown() {
  FShowOriginal = true;
  // Mode 0 reaches the end of OpenGLDraw, where the original model is shown or hidden, so the
  // switch happens at once and the redraw then paints the result.
  OpenGLDraw(0);
  RedrawView();
}

void TOAutoCarvingFeatureForm::BtnShowOriginalMouseUp() {
  FShowOriginal = false;
  OpenGLDraw(0);
  RedrawView();
}

void TOAutoCarvingFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  // The base class has already handled the press; the reminder comes only for the left button
  // while no model is linked.
  if (button == mbLeft && FReferenceCount == 0) {
    ShowMessageWide(kNoReferenceText);
    RedrawView();
  }
}

// ---- Drawing

void TOAutoCarvingFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (mode != 0) return;
  if (ChBoxDEBUG->isChecked()) {
    // Without a document the debug models are drawn as seen along the negative Z axis.
    TVector3f view{0, 0, -1};
    if (FAssemblyForm) FAssemblyForm->GetViewDirection(view);
    const TivAutoCarvingComponentA& carving = FOperation->Carving();
    if (ChBoxDEBUG5->isChecked())
      for (const auto& temporary : FOperation->TemporaryReferences())
        DrawSysModel(temporary.get(), view, 0, ChBoxDEBUG2->isChecked(), 1, nullptr, true, 1.0f);
    if (ChBoxDEBUG1->isChecked() && carving.DebugObjectPieces())
      DrawSysModel(carving.DebugObjectPieces(), view, 0, ChBoxDEBUG2->isChecked(), 1, nullptr, true, 1.0f);
    if (ChBoxDEBUG3->isChecked() && carving.DebugMeshPieces())
      DrawSysModel(carving.DebugMeshPieces(), view, 0, ChBoxDEBUG4->isChecked(), 1, nullptr, true, 1.0f);
    if (ChBoxDEBUG6->isChecked()) {
      glDisable(GL_BLEND);
      glEnable(GL_LIGHTING);
      for (const TIntersectionDetails& d : carving.DebugDetails())
        DrawArrow3D(d.TargetPoint, d.DeepestPoint, TColor(0x0000FF), TColor(0x0000FF), 10, 0.1f, 0.01f);
    }
  }
  // Only on a change: showing a node asks for another paint.
  if (FShownOriginal != int(FShowOriginal)) {
    ShowOriginalModel(FTreeItem, FShowOriginal);
    FShownOriginal = int(FShowOriginal);
  }
}

// ---- Showing

void TOAutoCarvingFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  TC1->setCurrentIndex(tabSettings);
  // setCurrentIndex signals only when the index changes, so the handler is called by hand for a
  // form that already stands on the settings tab.
  TC1Change(tabSettings);
  FShowOriginal = false;
  // -1 matches neither 0 nor 1, so the next draw in mode 0 sets the original model's visibility
  // even when FShowOriginal is false.
  FShownOriginal = -1;
  FColorMap->show();
  RedrawView();
  // While this flag is set, Rebuild's callback skips the carving and only recalculates the
  // normals, so opening the form does not start a carve. The guard clears the flag even when
  // Rebuild throws.
  FShowing = true;
  struct TShowingGuard {
    bool& Flag;
    ~TShowingGuard() { Flag = false; }
  } guard{FShowing};
  Rebuild();
}

void TOAutoCarvingFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  FColorMap->hide();
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
  // The value colours belong to the open editor, so the output goes back to plain when it closes;
  // BtnOKClick does the same.
  if (FOutputModel) {
    FOutputModel->ColorFlags = kAutoCarvingPlainColours;
    FOutputModel->RenderInvalid = 1;
  }
}

void TOAutoCarvingFeatureForm::BtnOKClick() {
  TOFeatureForm::BtnOKClick();
  if (FOutputModel) {
    FOutputModel->ColorFlags = kAutoCarvingPlainColours;
    FOutputModel->RenderInvalid = 1;
  }
}

// ---- Rebuild

void TOAutoCarvingFeatureForm::Carve(TSysModel& output, TGauge* gauge) {
  const bool visible = isVisible();
  const bool diffMap = visible && ChBoxDiffMapEnabled->isChecked();
  const TAutoCarvingSettings settings = Settings();
  TSysModel* input = FInputModel && FInputModel != &output ? FInputModel : nullptr;
  if (diffMap && input) FOperation->RunDifferenceMap(output, *input, settings);
  output.ColorFlags = diffMap ? kAutoCarvingValueColours : kAutoCarvingPlainColours;
  int32_t from = 0, to = 100;
  if (gauge) {
    gauge->SetProgress(0);
    if (visible) {
      gauge->SetMinValue(0);
      gauge->SetMaxValue(100);
    } else {
      // A hidden form leaves the gauge's limits alone and takes at most 100 units from where the
      // gauge stands: from 0 with a maximum of 60, the carving runs from 0 to 60.
      from = gauge->GetProgress();
      to = std::min(from + 100, gauge->GetMaxValue());
    }
  }
  std::vector<TAutoCarvingReference> references;
  for (int32_t i = 0; i < FReferenceCount; ++i) {
    TFeatureTreeItem* item = ReferenceItem(i);
    TSysModel* model = item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
    // A slot whose item or model is gone is left out, so the list can be shorter than
    // FReferenceCount.
    if (!model) continue;
    TAutoCarvingReference r;
    r.Model = model;
    if (TFeatureTreeItem* transform = TransformItem(i))
      if (const auto* placement = dynamic_cast<const IFeatureMatrix*>(transform->GetData())) {
        r.HasTransform = true;
        r.Matrix = IdentityMatrix4x4f;
        placement->GetMatrix(r.Matrix);
      }
    references.push_back(r);
  }
  // Ends without a message, and FHasBeenCarved stays as Rebuild reset it.
  if (references.empty()) return;
  const TAutoCarvingOutcome outcome = FOperation->Carve(output, references, settings, gauge, from, to);
  if (outcome.HasBeenCarved) {
    FHasBeenCarved = true;
    // Messages appear only with a visible form. A carve that succeeded can still bring one, when
    // its result is 1; one that failed shows its message from the branch below.
    if (visible && outcome.Result == 1) ShowMessageWide(outcome.Message);
    if (diffMap && input) {
      // The values from the first run describe the surface before the carving, so they are worked
      // out again before the colours are updated.
      FOperation->RunDifferenceMap(output, *input, settings);
      UpdateColorMap();
      RedrawView();
    }
  } else if (visible) {
    ShowMessageWide(outcome.Message);
  }
}

void TOAutoCarvingFeatureForm::Rebuild() {
  // Reset before the cycle starts, so the flag is true only if this rebuild's own carve reports
  // success.
  FHasBeenCarved = false;
  TRebuildCycle cycle;
  cycle.InputCopyWhenHidden = true;
  cycle.Report = {TRebuildReportStyle::rsPlain, kFailureText, ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (!FShowing && FReferenceCount > 0) Carve(output, gauge);
    // Runs with or without a carve, after any facets have moved, so the normals fit the final
    // surface.
    output.RecalcNormals(nullptr, true, true);
  };
  RunRebuildCycle(cycle);
}
