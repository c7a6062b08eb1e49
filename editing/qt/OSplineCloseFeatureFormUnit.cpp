/*
 * Lets the user choose how holes in a mesh are closed, previews which boundaries would be taken
 * and runs the closing as part of a rebuild. The controls hold the settings: Settings() takes a
 * snapshot of them, which is copied into FOperation before each preview, click or rebuild. Mouse
 * picks go straight into FOperation as rays or a rectangle, followed by ShowBoundaryStatistics to
 * refresh the labels and the view. Whether a control is enabled is part of the settings too, so
 * the click handlers and ApplyReadEnabling decide which closure steps run. While FLoading is set,
 * handlers leave the picks alone and skip the preview.
 */
#include "editing/qt/OSplineCloseFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOSplineCloseFeatureForm);

namespace {

constexpr TTextKey kOSplineCloseFeatureFormUnableToClose{"Mordana_OSplineClose_UnableToClose",
                                                         "Unable to close the hole"};
constexpr TTextKey kTryModifyHole{"Mordana_OSplineClose_tryModifyHole", "try to modify hole"};

// The state the form itself gave a control, whatever its window's state:
// a locked form disables every child while it rebuilds, which must not turn
// the closure steps off.
bool Enabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }
// A box that is ticked but switched off by the form counts as off. Decimate Closure, for example,
// keeps its tick when Close Gap is cleared, yet the step is not run.
bool CheckedAndEnabled(const QCheckBox* box) { return box->isChecked() && Enabled(box); }

QString Counted(const char* text, int32_t value) { return QString::fromLatin1(text) + QString::number(value); }

// A numeric edit stepping by Step.
TPBSpinEdit* NewStepEdit(QWidget* parent, const char* name, int min, int max, int value, int step) {
  TPBSpinEdit* edit = NewSpinEdit(parent, name, min, max, value);
  edit->SetIncrement(step);
  return edit;
}

}  // namespace

// Builds the controls first and connects them last, so that filling in defaults runs no handler.
// The name strings are also the keys by which the fixed layouts of older tree records find their
// controls, so renaming one would cut it off from saved trees.
TOSplineCloseFeatureForm::TOSplineCloseFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Hole Close Feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OSplineClose_Caption"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* top = new QGridLayout;
  // The position in this list is the mode number: MouseDown takes rays for 1 and 2 and a rectangle
  // for 3, and saved trees hold the index. New entries can only go at the end, and the limit of 4
  // in the record reader would have to grow with them.
  ComboBoxType =
      NewComboBox(p, "ComboBoxType",
                  {"Automatic closing of all holes", "Automatic closing of single hole",
                   "Automatic closing of multiple holes", "User defined closing", "Automatic closing using selection"},
                  0);
  AddRow(top, "LabelType", "Type:", ComboBoxType);
  // Index 0 is the spline method; ComboBoxMethodChange shows the spline group for it and the
  // curvature group for the other entry.
  ComboBoxMethodSelect = NewComboBox(p, "ComboBoxMethodSelect", {"Spline Closing", "Curvature Minimizing"}, 0);
  AddRow(top, "LabelMethod", "Method:", ComboBoxMethodSelect);
  settings->addLayout(top);
  auto* skipRow = new QHBoxLayout;
  CheckBoxSkipLargest = NewCheckBox(p, "CheckBoxSkipLargest", "Skip Largest Boundary", true);
  BtnClear = NewButton(p, "BtnClear", "Clear", "!Mordana_OSplineClose_BtnClear");
  skipRow->addWidget(CheckBoxSkipLargest, 1);
  skipRow->addWidget(BtnClear);
  settings->addLayout(skipRow);

  GroupBoxSplineSettings = new QGroupBox(QStringLiteral(" Spline settings "), p);
  GroupBoxSplineSettings->setObjectName(QStringLiteral("GroupBoxSplineSettings"));
  QWidget* g = GroupBoxSplineSettings;
  auto* spline = new QGridLayout(g);
  ChBoxSmooth = NewCheckBox(g, "ChBoxSmooth", "Smooth Grid", true);
  ChBoxCloseGap = NewCheckBox(g, "ChBoxCloseGap", "Close Gap", true);
  ChBoxSmoothGap = NewCheckBox(g, "ChBoxSmoothGap", "Smooth Gap", false);
  spline->addWidget(ChBoxSmooth, 0, 0, 1, 2);
  spline->addWidget(ChBoxCloseGap, 1, 0, 1, 2);
  spline->addWidget(ChBoxSmoothGap, 2, 0, 1, 2);
  EditSmoothSelectionIterations = NewSpinEdit(g, "EditSmoothSelectionIterations", 0, 100000, 10);
  QLabel* smoothIterations =
      AddRow(spline, "LabelSmoothSelectionIterations", "Smooth Iteartions", EditSmoothSelectionIterations);
  EditExtendSelection = NewSpinEdit(g, "EditExtendSelection", 0, 1000, 2);
  AddRow(spline, "LabelExtendSelection", "Extend Selections", EditExtendSelection);
  ChBoxDecimate = NewCheckBox(g, "ChBoxDecimate", "Decimate Closure", true);
  spline->addWidget(ChBoxDecimate, spline->rowCount(), 0, 1, 2);
  EditDecimatePercentage = NewSpinEdit(g, "EditDecimatePercentage", 1, 100, 25);
  AddRow(spline, "LabelDecimatePercentage", "Percentage (decimate)", EditDecimatePercentage);
  ChBoxRefine = NewCheckBox(g, "ChBoxRefine", "Refine Closure", true);
  spline->addWidget(ChBoxRefine, spline->rowCount(), 0, 1, 2);
  ChBoxDecimateBeforeRefine = NewCheckBox(g, "ChBoxDecimateBeforeRefine", "Decimate Before Refine", true);
  spline->addWidget(ChBoxDecimateBeforeRefine, spline->rowCount(), 0, 1, 2);
  EditDecimateRefineIterations = NewSpinEdit(g, "EditDecimateRefineIterations", 0, 1000, 1);
  AddRow(spline, "LabelDecimateRefineIterations", "Decimate/Refine Iteartions", EditDecimateRefineIterations);
  EditMinBoundaryLength = NewRangeEdit<TPBNumEdit>(g, "EditMinBoundaryLength", 0, 1000000, 5, 2);
  AddRow(spline, "LabelMinBoundaryLength", "Boundary length threshold", EditMinBoundaryLength);
  ChBoxUserDefined = NewCheckBox(g, "ChBoxUserDefined", "User Defined Closing (Obsolute)", false);
  spline->addWidget(ChBoxUserDefined, spline->rowCount(), 0, 1, 2);
  // These controls are out of sight but still needed. Settings() reads Smooth Gap and its
  // iterations, and older tree records set those two and Decimate Before Refine by name, so a
  // saved tree can switch on a step the user does not see.
  for (QWidget* hidden : {static_cast<QWidget*>(ChBoxSmoothGap), static_cast<QWidget*>(smoothIterations),
                          static_cast<QWidget*>(EditSmoothSelectionIterations),
                          static_cast<QWidget*>(ChBoxDecimateBeforeRefine), static_cast<QWidget*>(ChBoxUserDefined)})
    hidden->hide();
  settings->addWidget(GroupBoxSplineSettings);

  GroupBoxRBFSettings = new QGroupBox(QStringLiteral(" Curvature settings "), p);
  GroupBoxRBFSettings->setObjectName(QStringLiteral("GroupBoxRBFSettings"));
  QWidget* r = GroupBoxRBFSettings;
  auto* rbf = new QGridLayout(r);
  CheckBoxAddVertices = NewCheckBox(r, "CheckBoxAddVertices", "Add Vertices", true);
  rbf->addWidget(CheckBoxAddVertices, 0, 0);
  ElSpinEditIter = NewSpinEdit(r, "ElSpinEditIter", -1, 100000, -1);
  rbf->addWidget(ElSpinEditIter, 0, 1);
  EditMaxBoundaryLength = NewRangeEdit<TPBSuperSpin>(r, "EditMaxBoundaryLength", 0, 9999999, 65, 0, 2);
  AddRow(rbf, "LabelMaxBoundaryLength", "Max boundary Length", EditMaxBoundaryLength);
  CheckBoxConsiderIslands = NewCheckBox(r, "CheckBoxConsiderIslands", "Consider Islands", false);
  rbf->addWidget(CheckBoxConsiderIslands, rbf->rowCount(), 0, 1, 2);
  settings->addWidget(GroupBoxRBFSettings);

  ChBoxUnselectAll = NewCheckBox(p, "ChBoxUnselectAll", "Unselect All", true);
  settings->addWidget(ChBoxUnselectAll);
  LabelBoundaryCount = NewLabel(p, "LabelBoundaryCount", "Boundary count: ");
  LabelBoundariesSelected = NewLabel(p, "LabelBoundariesSelected", "Boundaries selected: ");
  LabelShortBoundaries1 = NewLabel(p, "LabelShortBoundaries1", "Short boundaries:");
  LabelPercentageClosed = NewLabel(p, "LabelPercentageClosed", "Percentage Closed:");
  for (QLabel* label : {LabelBoundaryCount, LabelBoundariesSelected, LabelShortBoundaries1, LabelPercentageClosed})
    settings->addWidget(label);
  // Stays hidden until ShowStatistics has a count to put into it.
  LabelBoundaryCount->hide();
  settings->addStretch(1);

  auto* advancedTab = new QWidget(TC1);
  advancedTab->setObjectName(QStringLiteral("TabAdvanced"));
  auto* advancedLayout = new QVBoxLayout(advancedTab);
  auto* advanced = new QGroupBox(QStringLiteral(" Advanced feature settings  "), advancedTab);
  PanelAdvanced = advanced;
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  auto* adv = new QGridLayout(PanelAdvanced);
  // From 3 in steps of 2 between 1 and 11, the arrows go through the odd sizes 1, 3, 5, 7, 9 and
  // 11.
  EditSmoothWindow = NewStepEdit(PanelAdvanced, "EditSmoothWindow", 1, 11, 3, 2);
  AddRow(adv, "LabelSmoothWindow", "Smooth Window Size", EditSmoothWindow);
  ChBoxAutomaticEdgeLengthCalc =
      NewCheckBox(PanelAdvanced, "ChBoxAutomaticEdgeLengthCalc", "Automatic Edge Length (Obsolute)", false);
  adv->addWidget(ChBoxAutomaticEdgeLengthCalc, adv->rowCount(), 0, 1, 2);
  ChBoxStrongWeighting = NewCheckBox(PanelAdvanced, "ChBoxStrongWeighting", "Strong Distance Weighting", true);
  adv->addWidget(ChBoxStrongWeighting, adv->rowCount(), 0, 1, 2);
  EditEdgeLength = NewSpinEdit(PanelAdvanced, "EditEdgeLength", 1, 1000, 100);
  AddRow(adv, "LabelEdgeLength", "Edge Length (% of original)", EditEdgeLength);
  CheckBoxColorAddedTriangles = NewCheckBox(PanelAdvanced, "CheckBoxColorAddedTriangles", "Color added facets", false);
  adv->addWidget(CheckBoxColorAddedTriangles, adv->rowCount(), 0, 1, 2);
  advancedLayout->addWidget(PanelAdvanced);
  advancedLayout->addStretch(1);
  // TC1Change expects this page at index 2, behind the pages at 0 and 1, so a tab inserted before
  // it would break the switching of PanelAdvanced.
  TC1->addTab(advancedTab, QStringLiteral("Advanced"));
  TC1->setTabText(1, QStringLiteral("General"));

  // currentIndexChanged also fires when code sets the index, for instance while a record is read,
  // which is why ComboBoxTypeChange has to check FLoading.
  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  connect(ComboBoxMethodSelect, &QComboBox::currentIndexChanged, this, [this] { ComboBoxMethodChange(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
  // QCheckBox::clicked comes from a user's click and not from setChecked. Boxes filled from a
  // record therefore run none of these handlers, and ApplyReadEnabling has to set the dependent
  // controls afterwards.
  const auto onClick = [this](QCheckBox* box, void (TOSplineCloseFeatureForm::*handler)()) {
    connect(box, &QCheckBox::clicked, this, [this, handler] { (this->*handler)(); });
  };
  onClick(ChBoxSmooth, &TOSplineCloseFeatureForm::ChBoxSmoothClick);
  onClick(CheckBoxColorAddedTriangles, &TOSplineCloseFeatureForm::ChBoxSmoothClick);
  onClick(ChBoxCloseGap, &TOSplineCloseFeatureForm::ChBoxCloseGapClick);
  for (QCheckBox* box : {ChBoxSmoothGap, CheckBoxAddVertices, ChBoxUnselectAll, CheckBoxSkipLargest})
    onClick(box, &TOSplineCloseFeatureForm::ChBoxSmoothGapClick);
  for (QCheckBox* box : {ChBoxDecimate, ChBoxRefine, ChBoxDecimateBeforeRefine})
    onClick(box, &TOSplineCloseFeatureForm::ChBoxDecimateClick);
  EditDecimateRefineIterations->OnChangeValue = [this](TObject*) {
    if (!FLoading) ChBoxDecimateClick();
  };
  onClick(ChBoxAutomaticEdgeLengthCalc, &TOSplineCloseFeatureForm::ChBoxAutomaticEdgeLengthCalcClick);
  onClick(ChBoxStrongWeighting, &TOSplineCloseFeatureForm::ChBoxAutomaticEdgeLengthCalcClick);
  // The index was set before the signal was connected, so the group for the first method has to be
  // shown by hand.
  ComboBoxMethodChange();
}

TOSplineCloseFeatureForm::~TOSplineCloseFeatureForm() = default;

// The optional steps of the gap closure count only when ticked and enabled, while the other boxes
// count by their tick alone. Numbers are passed on even when their step is off: with Close Gap
// cleared, DecimateSelection is false but DecimatePercentage is still 25 by default.
TSplineCloseSettings TOSplineCloseFeatureForm::Settings() const {
  TSplineCloseSettings s;
  s.Mode = ComboBoxType->currentIndex();
  s.Method = ComboBoxMethodSelect->currentIndex();
  s.SkipLargest = CheckBoxSkipLargest->isChecked();
  s.SmoothGrid = ChBoxSmooth->isChecked();
  s.SmoothGridWindow = EditSmoothWindow->GetValue();
  s.ConnectBoundaries = ChBoxCloseGap->isChecked();
  s.SmoothSelection = CheckedAndEnabled(ChBoxSmoothGap);
  s.SmoothSelectionIterations = EditSmoothSelectionIterations->GetValue();
  // The extension has no check box of its own; the edit's enabled state, kept by
  // UpdateExtendSelectionEnabled, is the switch.
  s.ExtendSelection = Enabled(EditExtendSelection);
  s.NumExtendSelection = EditExtendSelection->GetValue();
  s.DecimateSelection = CheckedAndEnabled(ChBoxDecimate);
  s.DecimatePercentage = EditDecimatePercentage->GetValue();
  s.RefineSelection = CheckedAndEnabled(ChBoxRefine);
  s.NumDecimateRefine = EditDecimateRefineIterations->GetValue();
  s.MinBoundaryLength = static_cast<float>(EditMinBoundaryLength->GetValue());
  s.AddVertices = CheckBoxAddVertices->isChecked();
  s.Iterations = ElSpinEditIter->GetValue();
  s.MaxBoundaryLength = static_cast<float>(EditMaxBoundaryLength->GetValue());
  s.UnselectAll = ChBoxUnselectAll->isChecked();
  s.ConsiderIslands = CheckBoxConsiderIslands->isChecked();
  s.StrongWeightGrid = ChBoxStrongWeighting->isChecked();
  s.PercentageEdgeLength = static_cast<float>(EditEdgeLength->GetValue());
  s.ColorAddedFacets = CheckBoxColorAddedTriangles->isChecked();
  return s;
}

// Null while the form belongs to no document, so users of the result must allow for that.
TGauge* TOSplineCloseFeatureForm::MainGauge() const { return FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr; }

void TOSplineCloseFeatureForm::ShowStatistics(const TSplineCloseStatistics& stats) {
  LabelBoundaryCount->setText(Counted("Boundary count: ", stats.Boundaries));
  LabelBoundaryCount->show();
  LabelBoundariesSelected->setText(Counted("Boundaries selected: ", stats.Selected));
  LabelShortBoundaries1->setText(Counted("Short boundaries: ", stats.Short));
}

// Previews the choice without closing anything, which is why the closed percentage goes back to 0.
// It does nothing until both the input and the output model exist, so handlers may call it before
// the first rebuild.
void TOSplineCloseFeatureForm::ShowBoundaryStatistics() {
  if (!FInputModel || !FOutputModel) return;
  FOperation.Settings = Settings();
  ShowStatistics(FOperation.ShowBoundaryStatistics(*FOutputModel, *FInputModel));
  LabelPercentageClosed->setText(Counted("Percentage Closed: ", 0));
  // Set before Redraw, so the redraw that follows already finds the model marked.
  FOutputModel->RenderInvalid = 1;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOSplineCloseFeatureForm::Rebuild() {
  FOperation.Settings = Settings();
  // Asked only after the settings have been copied, so the answer is about the current controls
  // and not those of the previous run.
  if (!FOperation.CanRebuild()) return;
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated,
                  kOSplineCloseFeatureFormUnableToClose.Key,
                  kOSplineCloseFeatureFormUnableToClose.Text,
                  false,
                  kTryModifyHole.Key,
                  kTryModifyHole.Text};
  // Holds the work that RunRebuildCycle carries out between its own steps. The gauge handed in is
  // ignored in favour of the document's, and that same pointer goes to both Close and SetProgress.
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    TGauge* gauge = MainGauge();
    // With no input model the output serves as its own input, so the closing works on the mesh in
    // place.
    TSysModel& input = FInputModel ? *FInputModel : output;
    const TSplineCloseStatistics stats =
        FOperation.Close(output, input, gauge, [this, gauge](int32_t percent) { SetProgress(gauge, percent); });
    ShowStatistics(stats);
    // PercentageClosed is a fraction. In the default rounding mode nearbyint sends halves to the
    // even neighbour, so 0.125 gives 12.5 and is shown as 12, where std::round would give 13.
    const double shown = std::nearbyint(FOperation.PercentageClosed * 100.0);
    LabelPercentageClosed->setText(Counted("Percentage Closed: ", static_cast<int32_t>(shown)));
  };
  RunRebuildCycle(cycle);
}

// A left click adds one ray in modes 1 and 2 and starts a rectangle drag in mode 3; modes 0 and 4
// take no picks here. The base class sees the event first in each case. The mode is read from
// fresh settings, so a click follows the list as it stands now.
void TOSplineCloseFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (button != mbLeft || !FAssemblyForm || !FOutputModel) return;
  FOperation.Settings = Settings();
  const int32_t mode = FOperation.Settings.Mode;
  if (mode == 1 || mode == 2) {
    TVector3f origin{}, direction{};
    FAssemblyForm->ModelPointAt(origin, direction, FOutputModel, x, y);
    FOperation.AddRay(origin, direction);
  } else if (mode == 3) {
    // The corners are not known yet at this point. They arrive through RectangleDone, which stores
    // them and refreshes the statistics again.
    FAssemblyForm->BeginViewDragA(
        {x, y}, [this] { RectangleDone(); }, this);
  } else {
    return;
  }
  ShowBoundaryStatistics();
}

void TOSplineCloseFeatureForm::RectangleDone() {
  // Runs as the drag's callback, so the pointers MouseDown tested are tested again.
  if (!FAssemblyForm || !FOutputModel) return;
  TVector3f p1{}, p2{}, p3{}, view{};
  FAssemblyForm->GetViewCorners(p1, p2, p3, FOutputModel);
  FAssemblyForm->GetViewDirection(view);
  // GetViewCorners is given the model, but GetViewDirection is not, so for a model with a
  // transform the direction is turned into the model's own coordinates here. Corners and direction
  // must share one system before SetRectangle takes them.
  if (FOutputModel->Transform) {
    TVector3f own;
    FOutputModel->WorldToModelVector(view, own);
    view = own;
  }
  FOperation.SetRectangle(p1, p2, p3, view);
  ShowBoundaryStatistics();
}

void TOSplineCloseFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // Mode 0 only prepares the drawing state and leaves it set. With culling off, OpenGL draws back
  // faces too, so the inside of the mesh can be seen through an open hole.
  if (mode == 0) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    return;
  }
  const TqeCloseHolesComponentC::THoleFrame& frame = FOperation.HoleCloser.GetHoleFrame();
  // Nothing is drawn until the hole closer has a valid frame. Then a sphere marks its origin, and
  // three arrows run from there to the origin plus each axis.
  if (!frame.Valid) return;
  DrawSphere3D(frame.Origin, 0x800000, 10, 0.25f);
  const TColor colours[3] = {0xFF0000, 0x0000FF, 0x00FFFF};
  for (int k = 0; k < 3; ++k)
    DrawArrow3D(frame.Origin, VectorAdd3f(frame.Origin, frame.Axes[k]), colours[k], colours[k], 20.0f, 0.3f, 0.05f);
}

void TOSplineCloseFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ComboBoxMethodChange();
  ShowBoundaryStatistics();
}

void TOSplineCloseFeatureForm::ComboBoxTypeChange() {
  // Picks belong to the mode they were made in, so a change by the user discards them. During
  // loading the change comes from the record, and clearing would lose the picks stored with it.
  if (FLoading) return;
  FOperation.ModeChanged = true;
  BtnClearClick();
  ShowBoundaryStatistics();
}

void TOSplineCloseFeatureForm::ComboBoxMethodChange() {
  const bool spline = ComboBoxMethodSelect->currentIndex() == 0;
  GroupBoxSplineSettings->setVisible(spline);
  GroupBoxRBFSettings->setVisible(!spline);
  // The inner layout is activated before the outer one and adjustSize comes last, so the window
  // takes its size from the group now visible and not from the one just hidden.
  if (PanelSettings->layout()) PanelSettings->layout()->activate();
  TC1->updateGeometry();
  if (layout()) layout()->activate();
  adjustSize();
}

void TOSplineCloseFeatureForm::BtnClearClick() {
  FOperation.ClearPoints();
  if (!FLoading) ShowBoundaryStatistics();
}

void TOSplineCloseFeatureForm::TC1Change(int index) { PanelAdvanced->setVisible(index == 2); }

// Extending is on when Close Gap and at least one of Smooth Gap, Decimate and Refine are ticked.
// Close Gap with Refine alone turns it on; Close Gap with none of the three turns it off. Ticks
// alone are looked at, so it makes no difference whether those boxes are enabled.
void TOSplineCloseFeatureForm::UpdateExtendSelectionEnabled() {
  const bool anyGapStep = ChBoxSmoothGap->isChecked() || ChBoxDecimate->isChecked() || ChBoxRefine->isChecked();
  EnableEdit(EditExtendSelection, ChBoxCloseGap->isChecked() && anyGapStep);
}

// Also serves the facet colour box, for which it merely sets the same state again.
void TOSplineCloseFeatureForm::ChBoxSmoothClick() { EnableEdit(EditSmoothWindow, ChBoxSmooth->isChecked()); }

// Clearing Close Gap disables its steps but keeps their ticks, so ticking it again brings back the
// earlier choice. An edit that belongs to a step comes back only if that step is ticked.
void TOSplineCloseFeatureForm::ChBoxCloseGapClick() {
  const bool gap = ChBoxCloseGap->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(ChBoxSmoothGap), static_cast<QWidget*>(ChBoxDecimate),
                     static_cast<QWidget*>(ChBoxRefine)})
    w->setEnabled(gap);
  EnableEdit(EditDecimateRefineIterations, gap);
  EnableEdit(EditSmoothSelectionIterations, gap && ChBoxSmoothGap->isChecked());
  EnableEdit(EditDecimatePercentage, gap && ChBoxDecimate->isChecked());
  UpdateExtendSelectionEnabled();
}

// Shared by four boxes. Only Smooth Gap changes what is enabled; for Skip Largest, Add Vertices
// and Unselect All the refreshed statistics are the point.
void TOSplineCloseFeatureForm::ChBoxSmoothGapClick() {
  EnableEdit(EditSmoothSelectionIterations, ChBoxSmoothGap->isChecked());
  UpdateExtendSelectionEnabled();
  if (!FLoading) ShowBoundaryStatistics();
}

void TOSplineCloseFeatureForm::ChBoxDecimateClick() {
  EnableEdit(EditDecimatePercentage, ChBoxDecimate->isChecked());
  // Must come before the next line, which reads the enabled state this call has just set.
  UpdateExtendSelectionEnabled();
  EnableEdit(EditDecimateRefineIterations, Enabled(EditExtendSelection));
  // Zero iterations disable both boxes, which Settings() reports as steps not taken although the
  // ticks remain. Raising the number above zero enables them again.
  const bool steps = EditDecimateRefineIterations->GetValue() > 0;
  ChBoxDecimate->setEnabled(steps);
  ChBoxRefine->setEnabled(steps);
}

void TOSplineCloseFeatureForm::ChBoxAutomaticEdgeLengthCalcClick() {
  EnableEdit(EditEdgeLength, !ChBoxAutomaticEdgeLengthCalc->isChecked());
}

// Brings the enabled states in line with values just read from a record, doing what the click
// handlers would have done. It should run after all controls have been filled, since it works from
// their ticks.
void TOSplineCloseFeatureForm::ApplyReadEnabling(bool extendSelectionStored) {
  EnableEdit(EditSmoothWindow, ChBoxSmooth->isChecked());
  const bool gap = ChBoxCloseGap->isChecked();
  ChBoxSmoothGap->setEnabled(gap);
  ChBoxDecimate->setEnabled(gap);
  ChBoxRefine->setEnabled(gap);
  EnableEdit(EditSmoothSelectionIterations, ChBoxSmoothGap->isChecked());
  // A record that does not keep whether the extension edit was enabled
  // gets the state its check boxes imply, so the reopened tree extends the
  // closure exactly when the saved one did.
  if (!extendSelectionStored) UpdateExtendSelectionEnabled();
  // Shows the group of the method that was read, whether or not the index changed during reading.
  ComboBoxMethodChange();
}

// Registers the same two texts that Rebuild puts into its failure report, so a new message there
// needs an entry here too. Without a document there is nowhere to register them.
void TOSplineCloseFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kOSplineCloseFeatureFormUnableToClose, kTryModifyHole})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}
