/*
 * Builds the loft operation form, runs the loft on rebuild and maps the form to its tree-file
 * record. The controls hold the operation's state: a rebuild snapshots them into the operation's
 * settings, adds up to two reference models and lets the operation fill the output model. The two
 * loft types share one panel, and the click handlers grey out what the chosen type or box does not
 * use. The record at the end writes one layout and reads five, finding controls by object name, so
 * those names are part of the file format. References are read as numbers first and become links
 * in a later step.
 */
#include "editing/qt/OLoftFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureTree.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "tools/qeCreateLoftComponentA.h"
#include "tools/qeCreateLoftComponentB.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOLoftFeatureForm);

namespace {

constexpr const char* kOLoftFeatureFormUnableToPerform = "Unable to perform loft (%s), try to change parameters";

// A row of Grid: the label (named "Label" and the control's name) and the
// control.
template <class T>
T* OLoftFeatureFormRow(QGridLayout* grid, T* control, const char* text) {
  // The label's name is derived from the control's, for example "LabelEditLevel" for "EditLevel".
  // LabelOf rebuilds the same string to find the label, so the two must change together.
  const std::string label = "Label" + control->objectName().toStdString();
  AddRow(grid, label.c_str(), text, control);
  return control;
}

// The value comes before the range here, while NewRangeEdit takes the range first. Without
// explicit limits an edit accepts -1000 to 1000.
TPBNumEdit* NumEdit(QWidget* parent, const char* name, double value, int decimals, double min = -1000,
                    double max = 1000) {
  return NewRangeEdit<TPBNumEdit>(parent, name, min, max, value, decimals);
}

}  // namespace

// The order matters: all controls are made with their defaults first, then the signals are
// connected, and last the handlers are called by hand. Connecting earlier would run handlers that
// touch controls still unset.
TOLoftFeatureForm::TOLoftFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Loft feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OLoft_Caption"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(p, "LabelLoftType", "Type:"));
  ComboBoxLoftType = NewComboBox(p, "ComboBoxLoftType", {"Original spline based loft", "Hermite surface"}, 0);
  typeRow->addWidget(ComboBoxLoftType, 1);
  settings->addLayout(typeRow);

  GroupBoxLoftParameters = new QGroupBox(QStringLiteral(" Loft parameters"), p);
  GroupBoxLoftParameters->setObjectName(QStringLiteral("GroupBoxLoftParameters"));
  QWidget* g = GroupBoxLoftParameters;
  // Two columns: the rims and the surface on the left, what follows the
  // loft on the right.
  auto* columns = new QHBoxLayout(g);
  auto* grid = new QGridLayout;
  auto* after = new QGridLayout;
  columns->addLayout(grid);
  columns->addSpacing(12);
  columns->addLayout(after);
  ChBoxEquidistantBoundary = NewCheckBox(g, "ChBoxEquidistantBoundary", "Equidistant Boundary Offset", true);
  grid->addWidget(ChBoxEquidistantBoundary, 0, 0, 1, 2);
  EditOffSetEquidistant = OLoftFeatureFormRow(grid, NumEdit(g, "EditOffSetEquidistant", 0.6, 2), "Boundary Offset");
  EditOffSetMin = OLoftFeatureFormRow(grid, NumEdit(g, "EditOffSetMin", 0.4, 2), "Min. Boundary Offset");
  EditOffSetMax = OLoftFeatureFormRow(grid, NumEdit(g, "EditOffSetMax", 1.0, 2), "Max. Boundary Offset");
  EditOffsetFactorBoundary =
      OLoftFeatureFormRow(grid, NumEdit(g, "EditOffsetFactorBoundary", 0.4, 2), "Offset Factor Boundary");
  EditOffsetFactorMiddle =
      OLoftFeatureFormRow(grid, NumEdit(g, "EditOffsetFactorMiddle", 0.8, 2), "Offset Factor Middle");
  // Each tuple carries the address of the member pointer, so the assignment through bar fills
  // EditTopWeightTrackBar and EditBottomWeightTrackBar themselves. The slider sits in a small line
  // widget between its "low" and "high" labels.
  for (auto [bar, name, caption] : {std::tuple{&EditTopWeightTrackBar, "EditTopWeightTrackBar", "Top"},
                                    std::tuple{&EditBottomWeightTrackBar, "EditBottomWeightTrackBar", "Bottom"}}) {
    auto* line = new QWidget(g);
    line->setObjectName(QString::fromLatin1(name) + QStringLiteral("Panel"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    const std::string prefix = std::string("Label") + name;
    row->addWidget(NewLabel(line, (prefix + "Low").c_str(), "low"));
    *bar = NewTrackBar(line, name, 0, 10, 1, 5);
    row->addWidget(*bar, 1);
    row->addWidget(NewLabel(line, (prefix + "High").c_str(), "high"));
    // The grid row holds the line widget, but its label is named after the slider. That lets
    // LabelOf find the caption from the slider, which is what ComboBoxLoftTypeChange passes.
    AddRow(grid, prefix.c_str(), caption, line);
  }
  EditSubDivisions =
      OLoftFeatureFormRow(grid, NewSpinEdit(g, "EditSubDivisions", 1, 1000, 4), "Control Point Subdivisions");
  EditHermiteSubDivisions =
      OLoftFeatureFormRow(grid, NewSpinEdit(g, "EditHermiteSubDivisions", 1, 1000, 10), "Hermite Subdivisions");
  ChBoxPostProcess = NewCheckBox(g, "ChBoxPostProcess", "Post process Loft", true);
  after->addWidget(ChBoxPostProcess, after->rowCount(), 0, 1, 2);
  ChBoxAutoMinLength = NewCheckBox(g, "ChBoxAutoMinLength", "Automatic Edge Length Calculation", true);
  after->addWidget(ChBoxAutoMinLength, after->rowCount(), 0, 1, 2);
  EditMinLoftEdgeLength =
      OLoftFeatureFormRow(after, NumEdit(g, "EditMinLoftEdgeLength", 0.3, 2), "Min. Loft Edge Length");
  ChBoxRefineDecimate = NewCheckBox(g, "ChBoxRefineDecimate", "Decimate and Refine Loft", true);
  after->addWidget(ChBoxRefineDecimate, after->rowCount(), 0, 1, 2);
  // This edit has no row and Settings() does not read it. It exists for the tree-file record,
  // which names it at offset 48 in the newer layouts and at 44 in versions 2 and 3, so its value
  // survives a load and a save.
  EditDecimateRefine = NewSpinEdit(g, "EditDecimateRefine", 0, 1000, 2);
  // A child widget in no layout would otherwise appear at the panel's top left corner when the
  // panel is shown.
  EditDecimateRefine->hide();
  EditDecimatePercentage =
      OLoftFeatureFormRow(after, NewSpinEdit(g, "EditDecimatePercentage", 0, 100, 25), "Percentage (decimate)");
  EditExtendSelection =
      OLoftFeatureFormRow(after, NewSpinEdit(g, "EditExtendSelection", 0, 1000, 1), "Extend selection");
  ChBoxSwapEdges = NewCheckBox(g, "ChBoxSwapEdges", "Swap edges (only)", false);
  after->addWidget(ChBoxSwapEdges, after->rowCount(), 0, 1, 2);
  GroupBoxSmooth = new QGroupBox(QStringLiteral("Smooth"), g);
  GroupBoxSmooth->setObjectName(QStringLiteral("GroupBoxSmooth"));
  auto* smooth = new QGridLayout(GroupBoxSmooth);
  ChBoxSmooth = NewCheckBox(GroupBoxSmooth, "ChBoxSmooth", "Smooth", false);
  smooth->addWidget(ChBoxSmooth, 0, 0, 1, 2);
  EditIterations =
      OLoftFeatureFormRow(smooth, NewSpinEdit(GroupBoxSmooth, "EditIterations", 1, 10000, 2), "Iterations");
  EditLevel = OLoftFeatureFormRow(smooth, NumEdit(GroupBoxSmooth, "EditLevel", 0.625, 3, 1e-9, 1.0), "Level");
  after->addWidget(GroupBoxSmooth, after->rowCount(), 0, 1, 2);
  // Kept hidden for version 1 files, whose byte at offset 40 is this box. Settings() does not read
  // it.
  ChBoxCloseHole = NewCheckBox(g, "ChBoxCloseHole", "Close Hole", false);
  ChBoxCloseHole->hide();
  // The stretch goes to the row after the last one used, so spare height gathers at the bottom and
  // the rows stay together at the top.
  grid->setRowStretch(grid->rowCount(), 1);
  after->setRowStretch(after->rowCount(), 1);
  settings->addWidget(GroupBoxLoftParameters);
  settings->addStretch(1);

  // General: the two averages in place of "Only selected".
  ChBoxOnlySelected->hide();
  auto* averages = new QGridLayout;
  EditAverage1 =
      OLoftFeatureFormRow(averages, NewSpinEdit(GroupGeneral, "EditAverage1", 0, 1000, 3), "Average Boundary 1");
  EditAverage2 =
      OLoftFeatureFormRow(averages, NewSpinEdit(GroupGeneral, "EditAverage2", 0, 1000, 3), "Average Boundary 2");
  if (auto* boxes = qobject_cast<QVBoxLayout*>(GroupGeneral->layout())) boxes->addLayout(averages);

  PanelReference = new QWidget(TC1);
  PanelReference->setObjectName(QStringLiteral("PanelReference"));
  TC1->addTab(PanelReference, QStringLiteral("Ref. models"));
  auto* reference = new QVBoxLayout(PanelReference);
  auto* group = new QGroupBox(QStringLiteral(" Reference models (Ear + Faceplate)"), PanelReference);
  group->setObjectName(QStringLiteral("GroupBoxReference"));
  auto* rows = new QGridLayout(group);
  ChBoxOptimize = NewCheckBox(group, "ChBoxOptimize", "Optimize Loft w.r.t. Reference Ear", false);
  ChBoxOptimizeFacePlate = NewCheckBox(group, "ChBoxOptimizeFacePlate", "Optimize Loft w.r.t. FacePlate", false);
  rows->addWidget(ChBoxOptimize, 0, 0, 1, 2);
  rows->addWidget(ChBoxOptimizeFacePlate, 1, 0, 1, 2);
  ListBoxRefModel = NewLinkListBox(group, "ListBoxRefModel", 48);
  rows->addWidget(ListBoxRefModel, 2, 0);
  BtnClear = NewButton(group, "BtnClear", "Clear", "!Mordana_OLoft_Clear");
  rows->addWidget(BtnClear, 2, 1, Qt::AlignTop);
  reference->addWidget(group);
  reference->addStretch(1);

  // Wraps a handler so that it does nothing while FLoading is set. Values put into the controls
  // during loading then cause no chain of handler calls; whoever loads must bring the dependent
  // states up to date afterwards, as the record's AfterRead does.
  const auto quiet = [this](auto handler) {
    return [this, handler] {
      if (!FLoading) (this->*handler)();
    };
  };
  connect(ComboBoxLoftType, &QComboBox::currentIndexChanged, this, quiet(&TOLoftFeatureForm::ComboBoxLoftTypeChange));
  connect(ChBoxEquidistantBoundary, &QCheckBox::toggled, this,
          quiet(&TOLoftFeatureForm::ChBoxEquidistantBoundaryClick));
  connect(ChBoxPostProcess, &QCheckBox::toggled, this, quiet(&TOLoftFeatureForm::ChBoxPostProcessClick));
  connect(ChBoxAutoMinLength, &QCheckBox::toggled, this, quiet(&TOLoftFeatureForm::ChBoxAutoMinLengthClick));
  for (QCheckBox* box : {ChBoxRefineDecimate, ChBoxSmooth, ChBoxSwapEdges})
    connect(box, &QCheckBox::toggled, this, quiet(&TOLoftFeatureForm::ChBoxRefineDecimateClick));
  connect(EditTopWeightTrackBar, &QSlider::valueChanged, this, quiet(&TOLoftFeatureForm::EditTopWeightTrackBarChange));
  connect(EditBottomWeightTrackBar, &QSlider::valueChanged, this,
          quiet(&TOLoftFeatureForm::EditBottomWeightTrackBarChange));
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
  // The signals were connected after the defaults were set, so no handler has run yet. These calls
  // give the new form the enabled states and the tab visibility that match its defaults.
  ComboBoxLoftTypeChange();
  ChBoxAutoMinLengthClick();
  TC1Change(TC1->currentIndex());
}

TOLoftFeatureForm::~TOLoftFeatureForm() = default;

// Gives null for a control that was made without a label row, so callers test the result before
// using it. The search by name covers nested children too, which the labels inside the group boxes
// need.
QLabel* TOLoftFeatureForm::LabelOf(const QWidget* control) const {
  return findChild<QLabel*>(QStringLiteral("Label") + control->objectName());
}

// Takes a copy of the form's values, including those of disabled controls: the operation receives
// the spline offsets even for a Hermite loft and has to go by TypeIndex. The edits hold doubles
// and the settings hold floats, so those values are narrowed here.
TLoftSettings TOLoftFeatureForm::Settings() const {
  TLoftSettings s;
  s.TypeIndex = ComboBoxLoftType->currentIndex();
  s.EquidistantBoundary = ChBoxEquidistantBoundary->isChecked();
  s.OffSetEquidistant = static_cast<float>(EditOffSetEquidistant->GetValue());
  s.OffSetMin = static_cast<float>(EditOffSetMin->GetValue());
  s.OffSetMax = static_cast<float>(EditOffSetMax->GetValue());
  s.OffsetFactorBoundary = static_cast<float>(EditOffsetFactorBoundary->GetValue());
  s.OffsetFactorMiddle = static_cast<float>(EditOffsetFactorMiddle->GetValue());
  s.SubDivisions = EditSubDivisions->GetValue();
  s.HermiteSubDivisions = EditHermiteSubDivisions->GetValue();
  s.PostProcess = ChBoxPostProcess->isChecked();
  s.AutoMinLength = ChBoxAutoMinLength->isChecked();
  s.MinLoftEdgeLength = static_cast<float>(EditMinLoftEdgeLength->GetValue());
  s.RefineDecimate = ChBoxRefineDecimate->isChecked();
  s.DecimatePercentage = EditDecimatePercentage->GetValue();
  s.ExtendSelection = EditExtendSelection->GetValue();
  s.SwapEdges = ChBoxSwapEdges->isChecked();
  s.Smooth = ChBoxSmooth->isChecked();
  s.Iterations = EditIterations->GetValue();
  s.Level = static_cast<float>(EditLevel->GetValue());
  s.Average1 = EditAverage1->GetValue();
  s.Average2 = EditAverage2->GetValue();
  s.OptimizeEar = ChBoxOptimize->isChecked();
  s.OptimizeFacePlate = ChBoxOptimizeFacePlate->isChecked();
  // The weights come from the fields, not from the track bars. A bar moved while loading or in
  // spline mode has not reached its field yet, so Rebuild refreshes both before it calls this
  // method.
  s.WeightFactorTop = FWeightTop;
  s.WeightFactorBottom = FWeightBottom;
  return s;
}

// Recomputes the enabled states each time the form is shown, after the base class has done its own
// work.
void TOLoftFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ComboBoxLoftTypeChange();
}

// Follows the tab index: the reference page is visible just while its own tab is the current one.
void TOLoftFeatureForm::TC1Change(int index) { PanelReference->setVisible(index == tabReference); }

// Works from coarse to fine. The loops first switch whole groups by type, then the narrower
// handlers refine the result. The equidistant handler runs for the spline type alone, because for
// a Hermite surface it would turn one set of the offset edits on again after the first loop had
// disabled them. The decimate handler runs last for both types, since its result also depends on
// the type.
void TOLoftFeatureForm::ComboBoxLoftTypeChange() {
  const bool spline = ComboBoxLoftType->currentIndex() == ltSpline;
  for (QWidget* control :
       std::initializer_list<QWidget*>{EditOffSetEquidistant, EditOffSetMin, EditOffSetMax, EditOffsetFactorBoundary,
                                       EditOffsetFactorMiddle, EditSubDivisions}) {
    control->setEnabled(spline);
    if (QLabel* label = LabelOf(control)) label->setEnabled(spline);
  }
  ChBoxEquidistantBoundary->setEnabled(spline);
  for (QWidget* control :
       std::initializer_list<QWidget*>{EditHermiteSubDivisions, EditTopWeightTrackBar, EditBottomWeightTrackBar}) {
    control->setEnabled(!spline);
    if (QLabel* label = LabelOf(control)) label->setEnabled(!spline);
  }
  for (QSlider* bar : {EditTopWeightTrackBar, EditBottomWeightTrackBar})
    if (QLabel* label = findChild<QLabel*>(QStringLiteral("Label") + bar->objectName())) label->setEnabled(!spline);
  ChBoxSwapEdges->setEnabled(!spline);
  GroupBoxSmooth->setEnabled(!spline);
  // The offsets that the equidistant box rules out stay off.
  if (spline) ChBoxEquidistantBoundaryClick();
  ChBoxRefineDecimateClick();
}

// The box chooses between one fixed offset and a range: checked leaves EditOffSetEquidistant
// usable, unchecked leaves the minimum, maximum and boundary factor. EditOffsetFactorMiddle
// applies either way and is left alone.
void TOLoftFeatureForm::ChBoxEquidistantBoundaryClick() {
  const bool equidistant = ChBoxEquidistantBoundary->isChecked();
  EditOffSetEquidistant->setEnabled(equidistant);
  for (TPBNumEdit* edit : {EditOffSetMin, EditOffSetMax, EditOffsetFactorBoundary}) edit->setEnabled(!equidistant);
}

void TOLoftFeatureForm::ChBoxPostProcessClick() {
  EditMinLoftEdgeLength->setEnabled(ChBoxPostProcess->isChecked());
  if (QLabel* label = LabelOf(EditMinLoftEdgeLength)) label->setEnabled(!ChBoxAutoMinLength->isChecked());
}

// A minimum length can be typed just when the automatic calculation is off. The box starts
// checked, so a new form begins with this edit disabled.
void TOLoftFeatureForm::ChBoxAutoMinLengthClick() {
  const bool manual = !ChBoxAutoMinLength->isChecked();
  EditMinLoftEdgeLength->setEnabled(manual);
  if (QLabel* label = LabelOf(EditMinLoftEdgeLength)) label->setEnabled(manual);
}

void TOLoftFeatureForm::ChBoxRefineDecimateClick() {
  const bool refine = ChBoxRefineDecimate->isChecked();
  const bool hermite = ComboBoxLoftType->currentIndex() == ltHermite;
  EditDecimateRefine->setEnabled(refine);
  EditDecimatePercentage->setEnabled(refine);
  // Two features use this value. With decimation off, a Hermite loft with smoothing on still
  // enables it, while a spline loft with the same boxes does not. For the spline type the whole
  // smooth group is disabled, so its edits below need no change of their own.
  EditExtendSelection->setEnabled(refine || (hermite && ChBoxSmooth->isChecked()));
  if (hermite)
    for (QWidget* control : std::initializer_list<QWidget*>{EditIterations, EditLevel})
      control->setEnabled(ChBoxSmooth->isChecked());
}

// In spline mode the bar is ignored and the last weight is kept. Otherwise the bar's range and
// position, together with the present weight, go to LoftTrackBarWeight, and its result replaces
// the weight.
void TOLoftFeatureForm::EditTopWeightTrackBarChange() {
  if (ComboBoxLoftType->currentIndex() == ltSpline) return;
  FWeightTop = LoftTrackBarWeight(EditTopWeightTrackBar->minimum(), EditTopWeightTrackBar->maximum(),
                                  EditTopWeightTrackBar->value(), FWeightTop);
}

void TOLoftFeatureForm::EditBottomWeightTrackBarChange() {
  if (ComboBoxLoftType->currentIndex() == ltSpline) return;
  FWeightBottom = LoftTrackBarWeight(EditBottomWeightTrackBar->minimum(), EditBottomWeightTrackBar->maximum(),
                                     EditBottomWeightTrackBar->value(), FWeightBottom);
}

// The link is looked up through LiveLinkItem on each call and the result may be null, so callers
// such as Rebuild test it before asking for a model.
TFeatureTreeItem* TOLoftFeatureForm::FirstReferenceItem() const { return LiveLinkItem(FAssemblyForm, FFirstReference); }
TFeatureTreeItem* TOLoftFeatureForm::SecondReferenceItem() const {
  return LiveLinkItem(FAssemblyForm, FSecondReference);
}

// Adds a picked tree item as the next reference model. The number of list entries decides the
// slot: with 0 entries it becomes the first reference, with 1 the second, and with 2 the pick is
// ignored. List and links must therefore change together, as BtnClearClick does. Null items, items
// without data and other kinds of node are ignored.
void TOLoftFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  // Either kind of model node: a file opened into the tree is a model feature.
  if (!item || !item->GetData() || !IsModelNodeKind(TAssyForm::KindOf(item))) return;
  // While the form is visible, a pick in the tree counts just when the reference tab is open. A
  // hidden form skips this test.
  if (isVisible() && TC1->currentIndex() != tabReference) return;
  if (ListBoxRefModel->count() >= 2) return;
  // The slot is chosen from the count before the name is added; adding the name first would send
  // the first pick to the second slot.
  SetFormLink(ListBoxRefModel->count() == 0 ? FFirstReference : FSecondReference, item, FTreeItem);
  ListBoxRefModel->addItem(QString::fromStdString(item->GetText()));
}

// Empties the list and both links in one go, so the next pick starts again at the first slot.
void TOLoftFeatureForm::BtnClearClick() {
  ListBoxRefModel->clear();
  DropFormLink(FAssemblyForm, FFirstReference, FTreeItem);
  DropFormLink(FAssemblyForm, FSecondReference, FTreeItem);
}

void TOLoftFeatureForm::SetOptimizeLoft(bool value) { ChBoxOptimize->setChecked(value); }

bool TOLoftFeatureForm::GetOptimizeLoft() const { return ChBoxOptimize->isChecked(); }

// Reads the result kept by the component of the type selected now. If the type is changed after a
// rebuild, the answer comes from the other component. The casts to the common base give both
// branches of the conditional one type.
bool TOLoftFeatureForm::GetBoundaryPointsAboveFaceplate() const {
  const TqeLoftComponent& component = ComboBoxLoftType->currentIndex() == ltHermite
                                          ? static_cast<const TqeLoftComponent&>(FOperation.HermiteLoft())
                                          : static_cast<const TqeLoftComponent&>(FOperation.SplineLoft());
  return component.LoftOptimizationResult == stBoundaryPointsAboveFaceplate;
}

// Acts in mode 0 alone. Culling is turned off so that faces seen from behind are drawn too, and
// neither GL state is put back here.
void TOLoftFeatureForm::OpenGLDraw(int32_t mode) {
  if (mode != 0) return;
  glDisable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
}

// Runs the loft inside the shared rebuild cycle and reports a failure itself afterwards. The
// lambda does the work and notes the error text in locals captured by reference; they are read
// once RunRebuildCycle has returned.
void TOLoftFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // The failure is shown below: the normal user's slot depends on how far
  // the rebuild came.
  cycle.Report = {TRebuildReportStyle::rsSilent, "", ""};
  std::string failure;
  bool failed = false;
  // Cleared before each run, because the message for the normal user at the end depends on it; a
  // value left from an earlier rebuild would select the wrong text.
  FOperation.LastResult = 0;
  cycle.Operate = [this, &failure, &failed](TSysModel& output, TGauge* gauge) {
    try {
      if (gauge) gauge->SetProgress(GetProgressMin());
      // The Hermite surface does not take the faceplate: the box says so.
      if (ComboBoxLoftType->currentIndex() == ltHermite) {
        // The box is cleared before Settings() reads it, so the operation sees the faceplate
        // optimization as off.
        ChBoxOptimizeFacePlate->setChecked(false);
        // Recomputes both weights from the bars' present positions. This covers bars that were set
        // by a file load or moved in spline mode, when their handlers left the weights unchanged,
        // and it has to come before Settings().
        EditTopWeightTrackBarChange();
        EditBottomWeightTrackBarChange();
      }
      FOperation.Settings = Settings();
      TFeatureTreeItem* first = FirstReferenceItem();
      TFeatureTreeItem* second = SecondReferenceItem();
      // The count comes from the list and the models from the links. When a link no longer yields
      // an item, the count stays as picked and a null model is passed, so Run has to cope with
      // both.
      FOperation.Run(output, ListBoxRefModel->count(), first ? FAssemblyForm->GetItemModel(first) : nullptr,
                     second ? FAssemblyForm->GetItemModel(second) : nullptr);
      // The shell's step vent is cut into the lofted shell: a vent that
      // cannot be cut fails the loft (the vent has said why).
      if (ComboBoxLoftType->currentIndex() == ltHermite)
        if (IHearingShellStepVentCut* cut = SkinStepVentCut()) {
          // The cut changes the mesh that the loft has just produced, so the facet and vertex
          // normals are computed anew after it.
          cut->RebuildStepVent(output);
          output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
        }
      if (gauge) gauge->SetProgress(GetProgressMax());
    } catch (const EAbort&) {
      // A silent abort fails the rebuild without a word.
      throw;
    } catch (const std::exception& e) {
      // Set for real errors but not for an abort, which is how the code after the cycle tells a
      // silent stop from a failure worth a message. The exception is thrown on so that the cycle
      // also learns of it.
      failed = true;
      failure = e.what();
      throw;
    }
  };
  RunRebuildCycle(cycle);
  if (!failed) return;
  // A user level other than 0 gets the exception text inside the message. Level 0 gets a text
  // chosen by key: "rebuild" when the operation left a nonzero result, "missing" when LastResult
  // is still 0.
  if (GlobalMordanaProperty().UserLevel != 0)
    ShowMessageWide(Format(kOLoftFeatureFormUnableToPerform, {failure}));
  else
    ShowErrorByKey(FOperation.LastResult != 0 ? "rebuild" : "missing");
}

// Finds the step vent of the hearing shell by walking from the document to its skin, to the named
// item, to the item's data. Each step may fail, and the method then returns null, which Rebuild
// takes as nothing to cut. Editions other than 1 stop at once.
IHearingShellStepVentCut* TOLoftFeatureForm::SkinStepVentCut() const {
  if (GlobalMordanaProperty().Edition != 1) return nullptr;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  const auto* skin = document ? dynamic_cast<IHearingShellPlacement*>(document->GetSkin()) : nullptr;
  TFeatureTreeItem* item = skin ? skin->NamedItem("Spline Cut Full") : nullptr;
  return item ? dynamic_cast<IHearingShellStepVentCut*>(item->GetData()) : nullptr;
}

void TOLoftFeatureForm::RegisterLanguageKeys(const std::string& filter) { TOFeatureForm::RegisterLanguageKeys(filter); }

// Turns the numbers parked by the record into links, through the same AddFeatureLink that serves
// picks in the tree. The parked values are copied and zeroed first, so a second call adds nothing.
// Zero means no reference: with 7 and 0 parked, item 7 alone is linked, as the first reference. An
// item that cannot be found arrives as null and is ignored there.
void TOLoftFeatureForm::ResolveParkedReferences(const TTreeFileReadContext& context) {
  const int32_t first = ParkedFirstReference, second = ParkedSecondReference;
  ParkedFirstReference = ParkedSecondReference = 0;
  for (const int32_t reference : {first, second})
    if (reference > 0) AddFeatureLink(context.ItemAt(reference));
}

// ---- The tree-file record

namespace {

// Size of the whole block, well beyond the fields in use: the last one starts at 92 and takes 4
// bytes, so the fields end at 96.
constexpr int32_t kOLoftFeatureFormBlockSize = 480;

// Null when the item's data is not this form; the record's callbacks each test for that.
TOLoftFeatureForm* OLoftFeatureFormFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOLoftFeatureForm*>(item.GetData());
}

// Ties an offset in the block to a control by its object name, for a span of record versions. Both
// ends count, so 5, 5 means version 5 alone.
TFixedField Field(int32_t offset, TFixedFieldType type, const char* control, uint16_t first, uint16_t last) {
  TFixedField field = ControlField(offset, type, control, first);
  field.LastVersion = last;
  return field;
}

// A link is stored as a number for the tree item. Writing asks the context for that number;
// reading just parks it in the form, and ResolveParkedReferences looks the item up later. The
// lambdas copy the flag that picks the slot, since they outlive this call.
TFixedField ReferenceField(int32_t offset, uint16_t first, uint16_t last, bool second) {
  TFixedField field;
  field.Offset = offset;
  field.Type = TFixedFieldType::Int32;
  field.FirstVersion = first;
  field.LastVersion = last;
  field.Get = [second](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TOLoftFeatureForm* form = OLoftFeatureFormFormOf(item))
      value.Int = context.ReferenceOf(second ? form->SecondReferenceItem() : form->FirstReferenceItem());
    return value;
  };
  field.Set = [second](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOLoftFeatureForm* form = OLoftFeatureFormFormOf(item))
      (second ? form->ParkedSecondReference : form->ParkedFirstReference) = static_cast<int32_t>(value.Int);
  };
  return field;
}

std::vector<TFixedField> LoftFields() {
  using T = TFixedFieldType;
  // Offsets are absolute and belong to files already written, so an entry must keep its place.
  // Bytes that no entry names, such as 2 and 3 here, carry no control.
  std::vector<TFixedField> f = {Field(0, T::Bool, "ChBoxKeyFeature", 1, 5), Field(1, T::Bool, "ChBoxShowGauge", 1, 5),
                                Field(4, T::Int32, "EditSubDivisions", 1, 5)};
  // Versions 4 and 5.
  const std::pair<int32_t, std::pair<T, const char*>> current[] = {{8, {T::Int32, "EditHermiteSubDivisions"}},
                                                                   {12, {T::Bool, "ChBoxOptimize"}},
                                                                   {13, {T::Bool, "ChBoxOptimizeFacePlate"}},
                                                                   {14, {T::Bool, "ChBoxEquidistantBoundary"}},
                                                                   {16, {T::Single, "EditOffSetEquidistant"}},
                                                                   {20, {T::Single, "EditOffSetMin"}},
                                                                   {24, {T::Single, "EditOffSetMax"}},
                                                                   {28, {T::Single, "EditOffsetFactorBoundary"}},
                                                                   {32, {T::Single, "EditOffsetFactorMiddle"}},
                                                                   {36, {T::Bool, "ChBoxPostProcess"}},
                                                                   {40, {T::Single, "EditMinLoftEdgeLength"}},
                                                                   {44, {T::Bool, "ChBoxRefineDecimate"}},
                                                                   {48, {T::Int32, "EditDecimateRefine"}},
                                                                   {52, {T::Int32, "EditDecimatePercentage"}},
                                                                   {60, {T::Int32, "EditExtendSelection"}},
                                                                   {64, {T::Bool, "ChBoxSwapEdges"}},
                                                                   {65, {T::Bool, "ChBoxSmooth"}},
                                                                   {68, {T::Int32, "EditIterations"}},
                                                                   {72, {T::Single, "EditLevel"}}};
  for (const auto& [offset, field] : current) f.push_back(Field(offset, field.first, field.second, 4, 5));
  // In version 5, the layout that is written, the two references follow the smoothing values at 76
  // and 80, and the loft type and the two bars come after them at 84, 88 and 92.
  f.push_back(ReferenceField(76, 5, 5, false));
  f.push_back(ReferenceField(80, 5, 5, true));
  f.push_back(Field(84, T::Int32, "ComboBoxLoftType", 5, 5));
  // The bar's position is stored, not the weight derived from it; Rebuild works the weight out
  // again from the position.
  f.push_back(Field(88, T::Int32, "EditTopWeightTrackBar", 5, 5));
  f.push_back(Field(92, T::Int32, "EditBottomWeightTrackBar", 5, 5));
  f.push_back(ReferenceField(64, 4, 4, false));
  f.push_back(ReferenceField(68, 4, 4, true));
  f.push_back(Field(72, T::Int32, "ComboBoxLoftType", 4, 4));
  f.push_back(Field(76, T::Int32, "EditTopWeightTrackBar", 4, 4));
  f.push_back(Field(80, T::Int32, "EditBottomWeightTrackBar", 4, 4));
  // Versions 1 to 3 kept the boxes in bytes and the singles 4 bytes
  // earlier; version 3 added the faceplate box before the equidistant one.
  f.push_back(Field(8, T::Bool, "ChBoxOptimize", 1, 3));
  // Byte 9 changed its meaning: in versions 1 and 2 it is the equidistant box, in version 3 the
  // faceplate box, with the equidistant box moved to byte 10.
  f.push_back(Field(9, T::Bool, "ChBoxEquidistantBoundary", 1, 2));
  f.push_back(Field(9, T::Bool, "ChBoxOptimizeFacePlate", 3, 3));
  f.push_back(Field(10, T::Bool, "ChBoxEquidistantBoundary", 3, 3));
  const char* singles[5] = {"EditOffSetEquidistant", "EditOffSetMin", "EditOffSetMax", "EditOffsetFactorBoundary",
                            "EditOffsetFactorMiddle"};
  // Gives the offsets 12, 16, 20, 24 and 28 in the order of the array, so the names must stay in
  // this order. The last single ends at 32, where the post process box follows.
  for (int32_t i = 0; i < 5; ++i) f.push_back(Field(12 + 4 * i, T::Single, singles[i], 1, 3));
  f.push_back(Field(32, T::Bool, "ChBoxPostProcess", 1, 3));
  f.push_back(Field(36, T::Single, "EditMinLoftEdgeLength", 1, 3));
  f.push_back(Field(40, T::Bool, "ChBoxCloseHole", 1, 1));
  // Version 1 has one reference, at 44. Version 2 uses that place for EditDecimateRefine and moves
  // the reference to 60, and version 3 adds the second one at 64. Files of versions 1 and 2
  // therefore bring back one reference at most.
  f.push_back(ReferenceField(44, 1, 1, false));
  f.push_back(Field(40, T::Bool, "ChBoxRefineDecimate", 2, 3));
  f.push_back(Field(44, T::Int32, "EditDecimateRefine", 2, 3));
  f.push_back(Field(48, T::Int32, "EditDecimatePercentage", 2, 3));
  f.push_back(Field(56, T::Int32, "EditExtendSelection", 2, 3));
  f.push_back(ReferenceField(60, 2, 3, false));
  f.push_back(ReferenceField(64, 3, 3, true));
  return f;
}

// Describes the record to the tree file: versions 1 to 5 can be read and 5 is written, so an old
// file takes on the newest layout when it is saved again. A new layout needs its own version
// number here and its own spans in LoftFields.
TTreeFileKindHandler LoftRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afOLoft;
  layout.WriteVersion = 5;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 5;
  layout.BlockSize = kOLoftFeatureFormBlockSize;
  layout.Fields = LoftFields();
  // Handlers connected through the quiet wrapper stay silent while loading, so the enabled states
  // that depend on the loft type are brought up to date here in one call.
  layout.AfterRead = [](TFeatureTreeItem& item) {
    if (TOLoftFeatureForm* form = OLoftFeatureFormFormOf(item)) form->ComboBoxLoftTypeChange();
  };
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOLoftFeatureForm* form = OLoftFeatureFormFormOf(item)) form->ResolveParkedReferences(context);
  };
  return LoadingFixedRecord(layout);
}

}  // namespace

// Registers two things that belong together: the factory that creates the form by class name for a
// document, and the record under which such a node is kept in the tree file.
void RegisterLoftForm() {
  RegisterFeatureClass("TOLoftFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLoftFeatureForm>(document); });
  RegisterTreeFileKind(afOLoft, LoftRecord());
}

namespace {
// The comma expression runs the registration while this constant is initialized, normally before
// main. The registries it calls must already be usable at that point, whatever the order in which
// other units are initialized.
const bool kOLoftFeatureFormRegistered = (RegisterLoftForm(), true);
}  // namespace
