/*
 * Offers many small model operations in one form: a list chooses the operation, a page shows its
 * settings, and a rebuild runs it. The caption ties these together, as the list position selects
 * the page and the caption's index selects the code. Aligning subscans and checking occlusion are
 * carried out by methods here that copy their page into a component and run it; other indices go
 * to RunOperation. A failing component raises an exception, which ends the rebuild cycle's
 * operation. Construction has a fixed order: component presets, pages, connections, then one run
 * of the handlers that set the starting state.
 */
#include "production/qt/OSimpleOperationFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/voMotionProgramUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/ocCheckOcclusionComponentA.h"
#include "meshops/voCreateSafety2DContourComponentA.h"
#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "meshops/wyRemoveSliversComponentA.h"
#include "meshops/wySwapEdgeComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "production/OSimpleOperationTableUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/ewSubscanAlignmentComponentA.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOSimpleOperationFeatureForm);

namespace {

constexpr TTextKey kModelIsNil{"Mordana_Common_ModelIsNil", "model is nil"};
constexpr TTextKey kLargestAreaProblem{"Mordana_OSimpleOperation_LargestAreaProblem",
                                       "could not determine largest area"};
constexpr TTextKey kUnableToPerform{"Mordana_OSimpleOperation_UnableToPerform", "Unable to perform simple operation"};
constexpr TTextKey kReplaceObjects{"Mordana_Common_ReplaceObjects", "try to replace objects"};

// Operations whose rebuild leaves the model as it came (they act through
// their page's buttons, or not at all).
bool SimpleOpFormRebuildsWithoutChange(int32_t index) {
  // Rebuild asks this after RunOperation has declined an index. For the numbers listed here that
  // is an accepted outcome, for others it becomes an error. The numbers are those
  // SimpleOperationIndex returns, so they have to be kept in step with the operation table.
  switch (index) {
    case 15:
    case 18:
    case 21:
    case 28:
    case 29:
    case 32:
    case 38:
    case 39:
      return true;
    default:
      return false;
  }
}

// Fractions go up: 2.1 becomes 3 and 3.0 stays 3, so a small positive entry does not turn into
// zero.
int32_t Ceiling(double value) { return static_cast<int32_t>(std::ceil(value)); }
// Rounds to the nearest whole number. Under the default rounding mode a half goes to the even
// neighbour, so 2.5 becomes 2 and 3.5 becomes 4; -1 stays -1.
int32_t Rounded(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// Runs a component from the input copy into the output with the main
// gauge over 0 to 100; its failure is the rebuild's.
void RunOnOutput(TOperationComponent& c, TSysModel* input, TSysModel& output, TGauge* gauge) {
  // A negative result alone counts as failure; zero and positive results pass. The component's own
  // message becomes the exception's text.
  if (RunSimpleOperationComponent(c, input, output, gauge) < 0) throw Exception(c.MessageText);
}

TPBSuperSpin* NewSpin(QWidget* page, const char* name, double min, double max, double value, int decimals,
                      double step) {
  return NewRangeEdit<TPBSuperSpin>(page, name, min, max, value, decimals, step);
}

}  // namespace

TOSimpleOperationFeatureForm::TOSimpleOperationFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FSubscanAlignment(std::make_unique<TewSubscanAlignmentComponentA>()),
      FOcclusionCheck(std::make_unique<TocCheckOcclusionComponentA>()),
      FSafetyContour(std::make_unique<TvoCreateSafety2DContourComponentA>()),
      FClosePlanarHole(std::make_unique<TkuClosePlanarHoleComponentA>()),
      FPlaneCut(std::make_unique<TwyPlaneCutComponentA>()),
      FPrinterSupports(std::make_unique<TvoGeneratePrinterSupportsComponentA>()),
      FCalibration(std::make_unique<TkuCalibrationComponentA>()) {
  // The presets are in place before any page is built or any handler connected.
  SetUpComponents();
  setWindowTitle(QStringLiteral("Simple Operation"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OSimpleOperation_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  QWidget* p = PanelSettings;
  QStringList captions;
  for (const char* caption : SimpleOperationCaptions()) captions << QString::fromLatin1(caption);
  // The captions go in as the table lists them, because the position in this list is later passed
  // to SimpleOperationPage. Sorting or filtering the list would bring up the wrong pages.
  ComboBoxOperation = NewComboBox(p, "ComboBoxOperation", captions, 4);
  ComboBoxOperation->setMaxVisibleItems(20);
  settings->addWidget(ComboBoxOperation);
  PageControl = new QTabWidget(p);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  // The operation list chooses the page.
  PageControl->tabBar()->hide();
  settings->addWidget(PageControl, 1);

  auto* align = new QWidget(PageControl);
  align->setObjectName(QStringLiteral("TabSheet45"));
  auto* grid = new QGridLayout(align);
  PBMaxIterations = NewSpin(align, "PBMaxIterations", 0, 1000, 3, 0, 1);
  AddRow(grid, "LabelMaxIterations", "Max iterations", PBMaxIterations);
  PBPointsPerSubscan = NewSpin(align, "PBPointsPerSubscan", 1, 1e7, 500, 0, 100);
  LabelPointsPerSubscan = AddRow(grid, "LabelPointsPerSubscan", "Points per subscan", PBPointsPerSubscan);
  ChBoxAllPoints = NewCheckBox(align, "ChBoxAllPoints", "All points", /*checked=*/false);
  // rowCount() is the first row past those in use, so the check box goes below the rows added so
  // far and spans label and edit.
  grid->addWidget(ChBoxAllPoints, grid->rowCount(), 0, 1, 2);
  PBCutOff = NewSpin(align, "PBCutOff", 0, 100, 0.1, 3, 0.01);
  AddRow(grid, "LabelCutOff", "Cutoff", PBCutOff);
  ChBoxStereoPoints = NewCheckBox(align, "ChBoxStereoPoints", "Only use stereo points", /*checked=*/true);
  grid->addWidget(ChBoxStereoPoints, grid->rowCount(), 0, 1, 2);
  ChBoxAxisBased = NewCheckBox(align, "ChBoxAxisBased", "Axis based alignment", /*checked=*/false);
  grid->addWidget(ChBoxAxisBased, grid->rowCount(), 0, 1, 2);
  EditCalibrationFile = new QLineEdit(align);
  EditCalibrationFile->setObjectName(QStringLiteral("EditCalibrationFile"));
  LabelCalibrationFile = AddRow(grid, "LabelCalibrationFile", "Calibration file", EditCalibrationFile);
  ButtonCalibrationFileBrowse = NewButton(align, "ButtonCalibrationFileBrowse", "...", nullptr);
  // rowCount() - 1 is the row AddRow has just filled, which puts the button beside the calibration
  // file edit. The call must therefore follow that AddRow directly.
  grid->addWidget(ButtonCalibrationFileBrowse, grid->rowCount() - 1, 2);
  grid->setRowStretch(grid->rowCount(), 1);
  // The tab's text is the key by which ComboBoxOperationChange finds the page. The tab bar is
  // hidden, so the user does not see it; renaming it would cut the page off from its operation.
  PageControl->addTab(align, QStringLiteral("45"));

  auto* occlusion = new QWidget(PageControl);
  occlusion->setObjectName(QStringLiteral("TabSheet50"));
  grid = new QGridLayout(occlusion);
  PBLaserHalfWidth = NewSpin(occlusion, "PBLaserHalfWidth", 0, 2, 0, 2, 0.05);
  AddRow(grid, "LabelLaserHalfWidth", "Laser Half-Width", PBLaserHalfWidth);
  EditCalibFileOcclusion = new QLineEdit(occlusion);
  EditCalibFileOcclusion->setObjectName(QStringLiteral("EditCalibFileOcclusion"));
  AddRow(grid, "LabelCalibFileOcclusion", "Default Calibration File", EditCalibFileOcclusion);
  ButtonCalibFileOcclusionBrowse = NewButton(occlusion, "ButtonCalibFileOcclusionBrowse", "...", nullptr);
  // As on the page before, the button joins the row just added, next to the file edit.
  grid->addWidget(ButtonCalibFileOcclusionBrowse, grid->rowCount() - 1, 2);
  PBNumOfGoodVeInFa = NewSpin(occlusion, "PBNumOfGoodVeInFa", 1, 3, 2, 0, 1);
  AddRow(grid, "LabelNumOfGoodVeInFa", "Level", PBNumOfGoodVeInFa);
  PBInitStep = NewSpin(occlusion, "PBInitStep", 0, 1, 0.04, 3, 0.01);
  AddRow(grid, "LabelInitStep", "Stop distance", PBInitStep);
  PBIterations = NewSpin(occlusion, "PBIterations", -1, 1e6, -1, 0, 1);
  AddRow(grid, "LabelIterations", "Iterations", PBIterations);
  PBSteps = NewSpin(occlusion, "PBSteps", -1, 1e6, -1, 0, 1);
  AddRow(grid, "LabelSteps", "Steps", PBSteps);
  PBDotProdThresh = NewSpin(occlusion, "PBDotProdThresh", 0, 1, 0.2, 2, 0.05);
  AddRow(grid, "LabelDotProdThresh", "Dot prod thresh", PBDotProdThresh);
  grid->addWidget(NewLabel(occlusion, "LabelOcclusionDebug", "DEBUG"), grid->rowCount(), 0);
  grid->setRowStretch(grid->rowCount(), 1);
  PageControl->addTab(occlusion, QStringLiteral("50"));
  // The connections made further down reach into the widgets of these pages, so the pages have to
  // be built first.
  BuildOperationPages();

  connect(ComboBoxOperation, &QComboBox::currentIndexChanged, this, [this] { ComboBoxOperationChange(); });
  connect(ChBoxAxisBased, &QCheckBox::toggled, this, [this] { ActivateCalibrationFileStuff(); });
  connect(ChBoxAllPoints, &QCheckBox::toggled, this, [this] { ActivateNumberOfPoints(); });
  // Both buttons share one handler, which tells from the chosen operation whose edit to fill.
  for (QPushButton* browse : {ButtonCalibrationFileBrowse, ButtonCalibFileOcclusionBrowse})
    connect(browse, &QPushButton::clicked, this, [this] { ButtonCalibrationFileBrowseClick(); });
  ConnectOperationPages();
  // Signals come with changes, and the starting values were set before the connections existed.
  // The handlers are therefore called once by hand; without that the calibration file row, for
  // instance, would start enabled although its check box is off.
  ComboBoxOperationChange();
  ActivateCalibrationFileStuff();
  ActivateNumberOfPoints();
  CheckBoxDrawVectorClick();
  CheckBoxDrawBallClick();
}

void TOSimpleOperationFeatureForm::SetUpComponents() {
  // Presets for the components that are not filled by AlignSubscans or CheckOcclusion. Those two
  // methods write their components' settings from the page at each run, so presets for them here
  // would be overwritten.
  FSafetyContour->Selection = false;
  FSafetyContour->SetMinRadius(8);
  TkuClosePlanarHoleComponentA& hole = *FClosePlanarHole;
  hole.Selection = false;
  hole.EdgeLengthStatistics = elsConstantValues;
  hole.MaxEgdeLength = 1;
  hole.CreateBoundaryList = true;
  hole.SplitLongEdges = true;
  hole.CreateNewVertices = true;
  hole.VertexMark = 0;
  hole.FacetMark = 0;
  FPlaneCut->Selection = false;
  FPlaneCut->MergeDistance = 0.001f;
  FPlaneCut->PlaneCutType = pct_Normal;
  FPlaneCut->RoughCut = false;
  TvoGeneratePrinterSupportsComponentA& s = *FPrinterSupports;
  s.Selection = false;
  s.SetSupportAngle(55);
  s.SetSupportInside(false);
  s.SetStrandThickness(0.2f);
  s.SetStrandSpacing(2);
  s.SetMinStrandSpacing(0.6f);
  s.SetMinObjectSpacing(0.6f);
  s.SetProjectionThickness(0.1f);
  s.SetProjectionLayerDistance(1);
  s.SetProjectionSteepness(45);
  s.SetProjectionLayerHeight(3.5f);
  s.SetInterfaceHeight(0.8f);
  s.SetFoundationHeight(1.5f);
  s.SetMaxStrandBottomAngle(75);
  s.SetAllowBorderStrands(false);
  s.SetFragileAngle(20);
  s.SetAreaStrandSpacing(3);
  s.SetDiscardLowestPoints(drReduced);
  s.SetLocalAreaDistance(2);
  s.SetSplitLongEdges(true);
  s.SetTopIntersectionExtra(-0.05f);
  s.SetBottomIntersectionExtra(-0.05f);
  s.SetLowestPointsIntersection(0.05f);
  s.SetMergeFoundationParts(true);
  s.SetMaximumStrandHeight(9999);
  s.SetThreeDimensionalInterfaces(false);
  s.SetOnlySupportLowestArea(false);
}

void TOSimpleOperationFeatureForm::ConnectOperationPages() {
  connect(BtnCreateSafetyContourSaveDXF, &QPushButton::clicked, this, [this] { BtnCreateSafetyContourSaveDXFClick(); });
  // The value edits report through a single callback, not a Qt signal. Assigning another function
  // later replaces this one instead of adding to it.
  EditPrinterSupportAngle->OnChangeValue = [this](TObject*) { EditPrinterSupportAngleChange(); };
  connect(BtnInspectDMCFileBrowse, &QPushButton::clicked, this, [this] { BtnInspectDMCFileBrowseClick(); });
  PBSpinEditScanSplineIndex->OnChangeValue = [this](TObject*) { PBSpinEditScanSplineIndexChange(); };
  connect(BtnRemoveSliversReset, &QPushButton::clicked, this, [this] { BtnRemoveSliversResetClick(); });
  connect(BtnRemoveSliversStep, &QPushButton::clicked, this, [this] { BtnRemveSliversStepClick(); });
  connect(BtnSwapEdgesReset, &QPushButton::clicked, this, [this] { BtnSwapEdgesResetClick(); });
  connect(BtnSwapEdgesStep, &QPushButton::clicked, this, [this] { BtnSwapEdgesStepClick(); });
  connect(BtnRepairModelsBrowse, &QPushButton::clicked, this, [this] { BtnRepairModelsBrowseClick(); });
  connect(BtnDMCVerifyBrowse1, &QPushButton::clicked, this, [this] { BtnDMCVerifyBrowse1Click(); });
  connect(BtnDMCVerifyBrowse2, &QPushButton::clicked, this, [this] { BtnDMCVerifyBrowse2Click(); });
  connect(BtnSkinDMCVerifyUpdate, &QPushButton::clicked, this, [this] { BtnSkinDMCVerifyUpdateClick(); });
  connect(CheckBoxDrawVector, &QCheckBox::toggled, this, [this] { CheckBoxDrawVectorClick(); });
  connect(CheckBoxDrawBall, &QCheckBox::toggled, this, [this] { CheckBoxDrawBallClick(); });
  // A list widget has no signal for gaining or losing the focus, so the form watches the events of
  // both lists itself.
  ListBoxDotPlateCam0->installEventFilter(this);
  ListBoxDotPlateCam1->installEventFilter(this);
  ConnectScanPages();
  ConnectViewPages();
}

bool TOSimpleOperationFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  // The watched list gives camera 0 or 1. Any other object gives -1, and both tests below then
  // fail.
  const int camera = watched == ListBoxDotPlateCam0 ? 0 : watched == ListBoxDotPlateCam1 ? 1 : -1;
  if (camera >= 0 && event->type() == QEvent::FocusIn) ListBoxDotPlateCamEnter(camera);
  if (camera >= 0 && event->type() == QEvent::FocusOut) ListBoxDotPlateCamExit(camera);
  // The event is passed on in each case, so the lists still handle their focus changes as usual.
  return TOFeatureForm::eventFilter(watched, event);
}

TOSimpleOperationFeatureForm::~TOSimpleOperationFeatureForm() = default;

std::string TOSimpleOperationFeatureForm::OperationCaption() const {
  return ComboBoxOperation->currentText().toStdString();
}

void TOSimpleOperationFeatureForm::SetCalibration(TkuCalibrationComponentA* calibration) {
  // Both components share the one calibration object, which therefore has to live for as long as
  // either of them may run with it.
  FSubscanAlignment->Calibration = calibration;
  FOcclusionCheck->Calibration = calibration;
}

void TOSimpleOperationFeatureForm::ComboBoxOperationChange() {
  // The page is found by its tab text, not by position: when the table names page "45", the tab
  // with that text is brought up. Pages can thus be added in any order.
  const std::string page = SimpleOperationPage(ComboBoxOperation->currentIndex());
  for (int i = 0; i < PageControl->count(); ++i)
    if (PageControl->tabText(i).toStdString() == page) {
      PageControl->setCurrentIndex(i);
      // An operation without a page may have hidden the whole control before, so it is shown again
      // here.
      PageControl->show();
      return;
    }
  // Pages of operations this build has not are not part of the form.
  PageControl->hide();
}

void TOSimpleOperationFeatureForm::ActivateCalibrationFileStuff() {
  // The calibration file matters to the axis-based alignment, so label, edit and button follow
  // that check box together. Disabling them keeps the text that was entered.
  const bool axisBased = ChBoxAxisBased->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{LabelCalibrationFile, EditCalibrationFile, ButtonCalibrationFileBrowse})
    w->setEnabled(axisBased);
}

void TOSimpleOperationFeatureForm::ActivateNumberOfPoints() {
  // The number of points has no meaning while all points are used, so the check box works the
  // other way round here: ticked disables the edit and its label.
  const bool some = !ChBoxAllPoints->isChecked();
  PBPointsPerSubscan->setEnabled(some);
  LabelPointsPerSubscan->setEnabled(some);
}

void TOSimpleOperationFeatureForm::ButtonCalibrationFileBrowseClick() {
  QLineEdit* edit = nullptr;
  const std::string caption = OperationCaption();
  // The comparison is with the list's English captions, so these strings must match the operation
  // table letter by letter. For any other operation the edit stays null and no dialog opens.
  if (caption == "Align subscans") edit = EditCalibrationFile;
  if (caption == "Check Occlusion") edit = EditCalibFileOcclusion;
  if (!edit) return;
  std::string chosen;
  // The name already entered is passed to the dialog, and it is replaced only when a file was
  // chosen.
  if (RunOpenDialog(std::string(), edit->text().toStdString(), "Calibration files (*.xml)|*.xml", chosen))
    edit->setText(QString::fromStdString(chosen));
}

void TOSimpleOperationFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // Brings the page in line with the operation selected at the time of showing, which may not be
  // the one the constructor started with.
  ComboBoxOperationChange();
  // The rest applies to the one edition alone: its panel is laid over the entire form and raised
  // above the other controls, and the window gets another title.
  if (GlobalMordanaProperty().Edition != kDMCVerifyEdition) return;
  PanelSkinDMCVerify->setGeometry(rect());
  PanelSkinDMCVerify->show();
  PanelSkinDMCVerify->raise();
  setWindowTitle(QStringLiteral("Verify DMC file"));
}

void TOSimpleOperationFeatureForm::resizeEvent(QResizeEvent* event) {
  TOFeatureForm::resizeEvent(event);
  // The panel lies outside any layout, so it has to be fitted again by hand. The null test covers
  // a resize that comes before the panel is built, and a hidden panel gets its size from FormShow.
  if (PanelSkinDMCVerify && PanelSkinDMCVerify->isVisible()) PanelSkinDMCVerify->setGeometry(rect());
}

void TOSimpleOperationFeatureForm::AlignSubscans(TSysModel& output, TGauge* gauge) {
  TewSubscanAlignmentComponentA& c = *FSubscanAlignment;
  // Counts are rounded up, so an entry of 2.2 allows three iterations. The values are read from
  // the page at each run, and nothing of an earlier run carries over in the settings written here.
  c.MaxIterations = Ceiling(PBMaxIterations->GetValue());
  c.PointsPerSubscan = Ceiling(PBPointsPerSubscan->GetValue());
  c.AllPoints = ChBoxAllPoints->isChecked();
  c.CutOff = PBCutOff->GetValue();
  c.OnlyUseStereoPoints = ChBoxStereoPoints->isChecked();
  c.AxisBasedAlignment = ChBoxAxisBased->isChecked();
  c.CalibrationFile = EditCalibrationFile->text().toStdString();
  // A failure leaves this method as an exception, so there is no result for the caller to test.
  RunOnOutput(c, GetInputModel(), output, gauge);
}

void TOSimpleOperationFeatureForm::CheckOcclusion(TSysModel& output, TGauge* gauge) {
  TocCheckOcclusionComponentA& c = *FOcclusionCheck;
  c.CalibFile = EditCalibFileOcclusion->text().toStdString();
  c.LaserHalfWidth = static_cast<float>(PBLaserHalfWidth->GetValue());
  // Counts on this page go to the nearest whole number, unlike those of the alignment, which are
  // rounded up.
  c.NumOfGoodVeInFa = Rounded(PBNumOfGoodVeInFa->GetValue());
  c.OcclusionCheckInitStep = static_cast<float>(PBInitStep->GetValue());
  c.OcclusionCheckDotProdThresh = static_cast<float>(PBDotProdThresh->GetValue());
  // The edits allow -1 as their lowest value, and the rounding hands it on unchanged.
  c.DebugSteps = Rounded(PBSteps->GetValue());
  c.DebugIterations = Rounded(PBIterations->GetValue());
  RunOnOutput(c, GetInputModel(), output, gauge);
}

void TOSimpleOperationFeatureForm::Rebuild() {
  // A rebuild puts the input's mesh into the output: the step components
  // would go on stepping (and drawing) facets that are gone.
  FSliverStepper.reset();
  FSwapStepper.reset();
  TRebuildCycle cycle;
  // The values are matched to the report's fields by position, so their order counts: first key
  // and text of the failure message, then the flag, then key and text of the replacement message.
  cycle.Report = {TRebuildReportStyle::rsTranslated,
                  kUnableToPerform.Key,
                  kUnableToPerform.Text,
                  false,
                  kReplaceObjects.Key,
                  kReplaceObjects.Text};
  // The operations get the document's gauge. The one the cycle passes to Operate is left unnamed
  // and unused, and without a document the pointer is null.
  TGauge* gauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
  cycle.Operate = [this, gauge](TSysModel& output, TGauge*) {
    const std::string caption = OperationCaption();
    // The index comes from the caption, not from the list position, so the branches below depend
    // on the table alone.
    const int32_t index = SimpleOperationIndex(caption);
    if (index == kSimpleOperationAlignSubscans) {
      AlignSubscans(output, gauge);
    } else if (index == kSimpleOperationCheckOcclusion) {
      CheckOcclusion(output, gauge);
    } else if (!RunOperation(index, output, gauge) && !SimpleOpFormRebuildsWithoutChange(index)) {
      // Reached when RunOperation returned false and the index is not among those that leave the
      // model as it is. Index 15, for example, passes quietly after such a false, while an
      // unlisted index ends here with its caption in the message.
      throw Exception("The operation \"" + caption + "\" is not part of this build");
    }
  };
  cycle.AfterFinish = [this] {
    // Raised inside the cycle as an exception with the translated text, so a missing output model
    // does not go by in silence.
    if (!FOutputModel) throw Exception(FormText(FAssemblyForm, kModelIsNil));
  };
  RunRebuildCycle(cycle);
}

std::string TOSimpleOperationFeatureForm::LargestAreaText() const {
  // Makes the translated text available to members of the class, since the key itself is local to
  // these definitions.
  return FormText(FAssemblyForm, kLargestAreaProblem);
}

void TOSimpleOperationFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // The texts are registered with the document, so without one the work ends with the base class.
  if (!FAssemblyForm) return;
  // A text key added at the top has to be added to this list too, or it will not be registered.
  for (const TTextKey& text : {kModelIsNil, kLargestAreaProblem, kUnableToPerform, kReplaceObjects})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

void RegisterSimpleOperationForm() {
  RegisterFeatureClass("TOSimpleOperationFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSimpleOperationFeatureForm>(document); });
  // The record keeps the state of the form's components and carries version 1. The form needs no
  // reader or writer of its own here, as ComponentStateRecord supplies both.
  RegisterTreeFileKind(afOSimpleOperation, ComponentStateRecord(afOSimpleOperation, 1));
}

namespace {
// The constant's value is not the point: initializing it performs the registration during static
// initialization.
const bool kRegistered = (RegisterSimpleOperationForm(), true);
}  // namespace
