/*
 * Plans the scanner motions for the holes of the model above it and lets the user step through the
 * holes and their candidate positions. Rebuild copies the controls into the planner and runs it on
 * the output model; the planner's motions then feed the labels, the view and the drawing, mostly
 * through CurrentHole and CurrentCandidate. Motions point at boundary loops of the output model,
 * so a plan is dropped before the output is replaced, and a loop is looked up in the output before
 * it is touched. The form enters itself and its tree file record with the document when the
 * program loads.
 */
#include "production/qt/OMotionPlanningFeatureFormUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "scanner/planning/ibVisibilityCalculator.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "view/ibCamera.h"
#include "view/ibRenderer.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOMotionPlanningFeatureForm);

namespace {

// Multiplying turns radians into degrees, dividing goes back: 90 / 57.2958 = 1.5708. The controls
// and labels hold degrees, the planner and the placement radians.
constexpr double kOMotionPlanningDegrees = 180 / std::numbers::pi;
// The turntable's centre column, which a prescan sees but nobody scans.
constexpr float kOMotionPlanningColumnRadius = 1.5f;
constexpr float kOMotionPlanningColumnTop = 30.0f;
// A record of H + 512 bytes: the 16-byte block and room behind it.
constexpr int32_t kOMotionPlanningBlockSize = 512;
// Largest width and height of a hole's thumbnail in pixels. It is also the height of the strip, so
// a hole whose box starts inside the strip is not copied.
constexpr int32_t kOMotionPlanningThumbSize = 64;

QString OMotionPlanningText(std::string_view pattern, std::initializer_list<TFormatArg> args) {
  return QString::fromStdString(Format(pattern, args));
}

// Rotation and swing are expected in radians: the callers pass either the planner's own angles or
// spin edit degrees already divided by the factor above.
TScanAxisPosition OMotionPlanningPosition(double rotation, double linear, double swing) {
  TScanAxisPosition at;
  at.Rotation = static_cast<float>(rotation);
  at.Linear = static_cast<float>(linear);
  at.Swing = static_cast<float>(swing);
  return at;
}

// A boundary loop filled through the GLU tessellator (holes are seldom
// convex).
void APIENTRY OMotionPlanningTessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
// The tessellator chooses the primitive itself (triangles, fans or strips), so its choice is
// passed straight on to OpenGL.
void APIENTRY OMotionPlanningTessBegin(GLenum type) { glBegin(type); }
void APIENTRY OMotionPlanningTessEnd() { glEnd(); }
using TOMotionPlanningGLUCallback = void(APIENTRY*)();

// Draws the loop as a filled polygon in the current colour. The caller sets colour, lighting and
// culling, and must not have a glBegin open, as the callbacks issue their own.
void OMotionPlanningFillLoop(const TSysEdgeVertexPtrList& loop) {
  std::vector<GLdouble> coords;
  // All coordinates are gathered before the first one is handed over. The tessellator keeps
  // pointers into this vector until the polygon ends, and a vector that grew meanwhile would move
  // its contents away from them.
  for (const TSysVertex* v : loop) coords.insert(coords.end(), {v->X, v->Y, v->Z});
  // Three vertices of three coordinates are the least that enclose an area; a loop of two gives 6
  // values and draws nothing.
  if (coords.size() < 9) return;
  GLUtesselator* tess = gluNewTess();
  if (!tess) return;
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<TOMotionPlanningGLUCallback>(&OMotionPlanningTessVertex));
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<TOMotionPlanningGLUCallback>(&OMotionPlanningTessBegin));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<TOMotionPlanningGLUCallback>(&OMotionPlanningTessEnd));
  gluTessBeginPolygon(tess, nullptr);
  gluTessBeginContour(tess);
  // The same address serves twice: as the position to tessellate and as the data that comes back
  // to the vertex callback. A triangle has 9 values and is passed at i = 0, 3 and 6.
  for (size_t i = 0; i + 2 < coords.size(); i += 3) gluTessVertex(tess, &coords[i], &coords[i]);
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
}

TPBSpinEdit* OMotionPlanningSpin(QWidget* parent, const char* name, int min, int max, int value) {
  return NewSpinEdit(parent, name, min, max, value);
}

}  // namespace

// The planner is made in the initialiser list because the start angle edit below takes its first
// value from it. The handlers are connected at the very end, so that filling the controls runs
// none of them.
TOMotionPlanningFeatureForm::TOMotionPlanningFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window), FPlanner(std::make_unique<TkuMotionPlanningComponentA>()) {
  setWindowTitle(QStringLiteral("Motion Planning"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OMotionPlanning_Caption"));

  // Settings: the holes and their candidates.
  QWidget* p = PanelSettings;
  auto* settings = new QGridLayout(p);
  // Unbounded above until a plan gives the range, so that a stored hole
  // number reads back as it was.
  EditPlaneNumber = OMotionPlanningSpin(p, "EditPlaneNumber", 0, 1000000, 0);
  AddRow(settings, "LabelPlaneNumber", "Hole number", EditPlaneNumber);
  // The range stays 0 to 0 until a plan tells how many candidates there are; Rebuild and
  // EditPlaneNumberChange set the upper end.
  PBSpinEval = OMotionPlanningSpin(p, "PBSpinEval", 0, 0, 0);
  AddRow(settings, "LabelSpinEval", "Candidate", PBSpinEval);
  RadioButtonCamView = new QRadioButton(QStringLiteral("Optimal cameras: "), p);
  RadioButtonCamView->setObjectName(QStringLiteral("RadioButtonCamView"));
  // The two radio buttons share a parent, so Qt keeps them exclusive and SetViewForCandidate needs
  // to ask just this one.
  RadioButtonCamView->setChecked(true);
  RadioButtonLaserView = new QRadioButton(QStringLiteral("Optimal Lasers: "), p);
  RadioButtonLaserView->setObjectName(QStringLiteral("RadioButtonLaserView"));
  settings->addWidget(RadioButtonCamView, settings->rowCount(), 0, 1, 2);
  settings->addWidget(RadioButtonLaserView, settings->rowCount(), 0, 1, 2);
  // Pairs the address of each member with its object name, so that one loop makes the labels and
  // places them in this order. Their texts come from FillResultLabels once a plan exists.
  const std::pair<QLabel**, const char*> results[] = {{&LabelLength, "LabelLength"},
                                                      {&Label4, "Label4"},
                                                      {&Label5, "Label5"},
                                                      {&LabelOptSwing, "LabelOptSwing"},
                                                      {&LabelStartLinear, "LabelStartLinear"},
                                                      {&LabelProjArea, "LabelProjArea"},
                                                      {&LabelLaserProjArea, "LabelLaserProjArea"},
                                                      {&LabelMaxAngle, "LabelMaxAngle"},
                                                      {&LabelInitRank, "LabelInitRank"},
                                                      {&LabelCompTime, "LabelCompTime"},
                                                      {&LabelOptCriterion, "LabelOptCriterion"},
                                                      {&LabelOptValue, "LabelOptValue"},
                                                      {&LabelScanTime, "LabelScanTime"}};
  for (const auto& [label, name] : results) {
    *label = NewLabel(p, name, "");
    settings->addWidget(*label, settings->rowCount(), 0, 1, 2);
  }
  Label4->setText(QStringLiteral("Visibility: "));
  Label5->setText(QStringLiteral("Optimal rotation: "));
  ButtonSavePars = NewButton(p, "ButtonSavePars", "Save", nullptr);
  settings->addWidget(ButtonSavePars, settings->rowCount(), 1);
  // The empty row behind the last one takes all spare height, which keeps the rows above together
  // at the top.
  settings->setRowStretch(settings->rowCount(), 1);

  // Camera views: looking through the scanner and counting pixels.
  PanelCameraViews = new QWidget;
  PanelCameraViews->setObjectName(QStringLiteral("PanelCameraViews"));
  TC1->insertTab(1, PanelCameraViews, QStringLiteral("Camera views"));
  auto* views = new QGridLayout(PanelCameraViews);
  QWidget* c = PanelCameraViews;
  // The order of the entries matters: ComboBoxCameraViewChange takes the first four as cameras and
  // the last two as lasers, and looks up the device number by index.
  ComboBoxCameraView =
      NewComboBox(c, "ComboBoxCameraView", {"Camera 0", "Camera 1", "Camera 2", "Camera 3", "Laser 0", "Laser 1"}, 0);
  AddRow(views, "LabelCameraView", "Set view to ", ComboBoxCameraView);
  SpinEditObjectRotation = OMotionPlanningSpin(c, "SpinEditObjectRotation", 0, 360, 0);
  AddRow(views, "LabelObjectRotation", "Object rotation", SpinEditObjectRotation);
  SpinEditObjectTranslation = OMotionPlanningSpin(c, "SpinEditObjectTranslation", -10, 10, 0);
  AddRow(views, "LabelObjectTranslation", "Object translation", SpinEditObjectTranslation);
  SpinEditObjectSwing = OMotionPlanningSpin(c, "SpinEditObjectSwing", -180, 180, 0);
  AddRow(views, "LabelObjectSwing", "Object swing", SpinEditObjectSwing);
  views->addWidget(NewLabel(c, "LabelCalcVisibility", "Calculate visiblity for:"), views->rowCount(), 0, 1, 2);
  // This range is fixed and does not follow the plan; UpdateVisCalc checks the number against the
  // holes itself.
  SpinEditVisHole = OMotionPlanningSpin(c, "SpinEditVisHole", 0, 100, 0);
  AddRow(views, "LabelVisHole", "Hole", SpinEditVisHole);
  SpinEditVisCamera = OMotionPlanningSpin(c, "SpinEditVisCamera", 0, 4, 0);
  AddRow(views, "LabelVisCamera", "Camera", SpinEditVisCamera);
  SpinEditVisLaser = OMotionPlanningSpin(c, "SpinEditVisLaser", 0, 1, 0);
  AddRow(views, "LabelVisLaser", "Laser", SpinEditVisLaser);
  const std::pair<QLabel**, const char*> pixels[] = {{&LabelVisiblePixelsCamera, "LabelVisiblePixelsCamera"},
                                                     {&LabelTotalPixelsCamera, "LabelTotalPixelsCamera"},
                                                     {&LabelLaserPixelsCamera, "LabelLaserPixelsCamera"},
                                                     {&LabelTotalPixelsLaser, "LabelTotalPixelsLaser"},
                                                     {&LabelVisiblePixelsLaser, "LabelVisiblePixelsLaser"}};
  for (const auto& [label, name] : pixels) {
    *label = NewLabel(c, name, "");
    views->addWidget(*label, views->rowCount(), 0, 1, 2);
  }
  views->setRowStretch(views->rowCount(), 1);

  // General: the planner's settings below the base boxes.
  auto* planning = new QGroupBox(QStringLiteral("Motion planning"), PanelGeneral);
  planning->setObjectName(QStringLiteral("GroupMotionPlanning"));
  auto* g = new QGridLayout(planning);
  EditShowPlane = NewCheckBox(planning, "EditShowPlane", "Show plane", false);
  g->addWidget(EditShowPlane, 0, 0, 1, 2);
  // The index is the value the planner receives, so the order must stay. OpenGLDraw also tests for
  // index 2, Cut, before it draws the cut plane.
  ComboBoxHandleLargestHole = NewComboBox(planning, "ComboBoxHandleLargestHole", {"Process", "Skip", "Cut"}, 2);
  AddRow(g, "LabelHandleLargestHole", "Handle largest hole", ComboBoxHandleLargestHole);
  ComboBoxPathPanning =
      NewComboBox(planning, "ComboBoxPathPanning", {"Sorted by angle", "Mim. Spanning Tree", "Nearest Neighbour"}, 0);
  AddRow(g, "LabelPathPanning", "Path planning", ComboBoxPathPanning);
  // Rebuild chooses the cameras, lasers and axes by this index: 0 is Standard, 1 is Swing.
  ComboBoxScannerType = NewComboBox(planning, "ComboBoxScannerType", {"Standard", "Swing"}, 1);
  AddRow(g, "LabelScannerType", "Scanner type", ComboBoxScannerType);
  // Shown in degrees, although the planner holds the angle in radians; Rebuild converts it back.
  EditStartAngle = NewRangeEdit<TPBNumEdit>(planning, "EditStartAngle", -1e6, 1e6,
                                            FPlanner->StartPosition[0] * kOMotionPlanningDegrees, 2);
  AddRow(g, "LabelStartAngle", "Start angle", EditStartAngle);
  CheckBoxSplitHoles = NewCheckBox(planning, "CheckBoxSplitHoles", "Split holes", true);
  CheckBox_SubScansAlignment = NewCheckBox(planning, "CheckBox_SubScansAlignment", "Use SubScans Alignment", false);
  CheckBoxSkipBottomHoles = NewCheckBox(planning, "CheckBoxSkipBottomHoles", "Skip bottom holes", false);
  for (QCheckBox* box : {CheckBoxSplitHoles, CheckBox_SubScansAlignment, CheckBoxSkipBottomHoles})
    g->addWidget(box, g->rowCount(), 0, 1, 2);
  PBEditBottomHoleNormalThresh = NewRangeEdit<TPBNumEdit>(planning, "PBEditBottomHoleNormalThresh", -1, 1, 0, 2, 0.1);
  AddRow(g, "LabelBottomHoleNormalThresh", "Hole nomal threshhold", PBEditBottomHoleNormalThresh);
  CheckBoxCheckVisibilityForRotCentre =
      NewCheckBox(planning, "CheckBoxCheckVisibilityForRotCentre", "Check visibility for rotation centre", false);
  g->addWidget(CheckBoxCheckVisibilityForRotCentre, g->rowCount(), 0, 1, 2);
  EditCalibrationFile = new QLineEdit(planning);
  EditCalibrationFile->setObjectName(QStringLiteral("EditCalibrationFile"));
  Button_SelectOutputFile = NewButton(planning, "Button_SelectOutputFile", "...", nullptr);
  AddRow(g, "LabelCalibrationFile", "Calibration file", EditCalibrationFile, Button_SelectOutputFile);
  // The cast gives null if the base panel has another kind of layout; the group then remains a
  // child of the panel, but no layout places it.
  if (auto* general = qobject_cast<QVBoxLayout*>(PanelGeneral->layout())) general->insertWidget(1, planning);

  // The default calibration; a missing one leaves the planner without.
  try {
    FPlanner->LoadDefaultCalibration();
  } catch (const std::exception&) {
  }

  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
  // Both edits share one handler, since a new candidate needs the same refresh of labels and view
  // as a new hole.
  for (TPBSpinEdit* edit : {EditPlaneNumber, PBSpinEval})
    edit->OnChangeValue = [this](TObject*) { EditPlaneNumberChange(); };
  // The clicked signal comes from the user's clicks and not from setChecked, so code that sets a
  // button does not move the view.
  for (QRadioButton* radio : {RadioButtonCamView, RadioButtonLaserView})
    connect(radio, &QRadioButton::clicked, this, [this] { RadioButtonCamViewClick(); });
  // Unlike clicked, this signal is also sent when code changes the index.
  connect(ComboBoxCameraView, &QComboBox::currentIndexChanged, this, [this] { ComboBoxCameraViewChange(); });
  for (TPBSpinEdit* edit : {SpinEditObjectRotation, SpinEditObjectTranslation, SpinEditObjectSwing})
    edit->OnChangeValue = [this](TObject*) { ComboBoxCameraViewChange(); };
  for (TPBSpinEdit* edit : {SpinEditVisHole, SpinEditVisCamera, SpinEditVisLaser})
    edit->OnChangeValue = [this](TObject*) { UpdateVisCalc(); };
  for (QComboBox* combo : {ComboBoxPathPanning, ComboBoxScannerType})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { ComboBoxPathPanningChange(); });
  connect(ButtonSavePars, &QPushButton::clicked, this, [this] { ButtonSaveParsClick(); });
  connect(Button_SelectOutputFile, &QPushButton::clicked, this, [this] { Button_SelectOutputFileClick(); });
}

// The release stands in the body because the body runs before the members are destroyed, while the
// planner and its calculator still exist.
TOMotionPlanningFeatureForm::~TOMotionPlanningFeatureForm() {
  // The calculator's context lives in the document's view.
  FPlanner->VisibilityCalculator().Release();
}

// Rebuild writes this file after a plan that succeeded and replaces the previous contents.
std::string TOMotionPlanningFeatureForm::DiagnosticLogFile() { return NativePath("c:\\temp\\MotionPlanningLog.txt"); }

// Connects the planner with the document's view and starts without a plan. Until a rebuild has run
// there are no holes, so CurrentHole gives null and the labels keep their texts.
void TOMotionPlanningFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // From here on a finished rebuild also redraws the document; see AfterFinish in Rebuild.
  FFullRebuild = true;
  FPlanner->PathPlanning = static_cast<uint8_t>(std::clamp(ComboBoxPathPanning->currentIndex(), 0, 2));
  FPlanner->SetIterations(0);
  // Null if the form does not stand in a TAssyForm; the calculator is then given no view and no
  // renderer.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  FPlanner->VisibilityCalculator().SetOpenGLWindow(document ? document->GetView() : nullptr);
  FPlanner->VisibilityCalculator().SetRenderer(document ? document->GetRenderer() : nullptr);
  FPlanner->ResetMotions();
  // The default is loaded again at each showing, in place of a file chosen by hand. A failure is
  // swallowed so that the form still opens.
  try {
    FPlanner->LoadDefaultCalibration();
  } catch (const std::exception&) {
  }
  EditCalibrationFile->setText(QString::fromStdString(TkuMotionPlanningComponentA::DefaultCalibrationFile()));
}

// Describes the run as a cycle and leaves its execution to RunRebuildCycle. The old plan is
// dropped before the cycle starts, so no hole keeps pointing at an old loop even if the cycle ends
// before Operate is reached.
void TOMotionPlanningFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to perform motion planning (%s)", ""};
  // The plan's loops belong to the output about to be replaced.
  FPlanner->SetIterations(0);
  FPlanner->ResetMotions();
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    TkuMotionPlanningComponentA& planner = *FPlanner;
    // Degrees to radians: 90 * 2 * pi / 360 = 1.5708.
    planner.StartPosition[0] = EditStartAngle->GetValue() * 2 * std::numbers::pi / 360;
    // A combo box without a selection has index -1, which the cast alone would turn into 255; the
    // clamp makes it 0, Process.
    planner.HandleLargestHole = static_cast<uint8_t>(std::clamp(ComboBoxHandleLargestHole->currentIndex(), 0, 2));
    planner.SplitBadHoles = true;
    switch (ComboBoxScannerType->currentIndex()) {
      // Cameras 0, 1, 3 and 4 with lasers 0 and 1. Of the axes only number 0 is enabled, which
      // FillResultLabels shows as the rotation.
      case 0:
        planner.CameraEnabled = {true, true, false, true, true, false};
        planner.LaserEnabled = {true, true, false};
        planner.AxisEnabled = {true, false, false};
        planner.AxisCount = 2;
        break;
      // Cameras 0 and 1 with laser 0. Besides the rotation, axis 2 is enabled, which the labels
      // show as the swing.
      case 1:
        planner.CameraEnabled = {true, true, false, false, false, false};
        planner.LaserEnabled = {true, false, false};
        planner.AxisEnabled = {true, false, true};
        planner.AxisCount = 3;
        break;
      // Reached when no entry is selected (index -1). The exception leaves before the output model
      // has been changed.
      default:
        throw Exception("Unknown scanner type");
    }
    // The planner works in place on the output, which holds the input
    // without the turntable's column; the copy stands by for a failed
    // bottom cut.
    auto trimmed = std::make_unique<TSysModel>();
    trimmed->Assign(output);
    RemoveVerticesInCylinder(*trimmed, kOMotionPlanningColumnTop, kOMotionPlanningColumnRadius);
    output.Assign(*trimmed);
    planner.IModel = trimmed.get();
    planner.OModel = &output;
    planner.Selection = GetOnlySelected();
    planner.UseSubscanAlignment = CheckBox_SubScansAlignment->isChecked();
    planner.SkipBottomHoles = CheckBoxSkipBottomHoles->isChecked();
    planner.BottomHoleNormalThreshold = PBEditBottomHoleNormalThresh->GetValue();
    planner.CheckVisibilityForRotationCentre = CheckBoxCheckVisibilityForRotCentre->isChecked();
    // Takes both model pointers back from the planner on every way out, exceptions included. It is
    // declared after the trimmed copy and therefore destroyed before it, so the planner does not
    // keep a pointer to a freed model.
    struct TPlannerModelsGuard {
      TkuMotionPlanningComponentA& planner;
      ~TPlannerModelsGuard() { planner.IModel = planner.OModel = nullptr; }
    } models{planner};
    // A negative result means failure. The exception carries the planner's message and skips the
    // log, the ranges and the labels below.
    if (planner.Execute() < 0) throw Exception(planner.MessageText);
    // A diagnostic copy of the plan; a folder that cannot be written does
    // not fail the planning.
    {
      std::vector<std::string> lines;
      planner.ReportMotions(lines);
      std::error_code ec;
      // With an error code argument this call reports a failed folder instead of throwing, and a
      // stream that did not open ignores what is written to it.
      std::filesystem::create_directories(std::filesystem::path(DiagnosticLogFile()).parent_path(), ec);
      std::ofstream log(DiagnosticLogFile(), std::ios::binary | std::ios::trunc);
      // The stream is binary, so the line ends are written exactly as given; text mode on Windows
      // would add a second carriage return.
      for (const std::string& line : lines) log << line << "\r\n";
    }
    const int32_t holes = static_cast<int32_t>(planner.Motions.size());
    EditPlaneNumber->SetMinValue(0);
    // Holes count from zero: 12 holes give 0 to 11. Without holes the upper end is 0 and not -1.
    EditPlaneNumber->SetMaxValue(std::max(0, holes - 1));
    PBSpinEval->SetMinValue(0);
    // The range comes from the first hole; EditPlaneNumberChange sets it again for the hole
    // chosen. CurrentCandidate clamps the number in any case.
    if (holes > 0)
      PBSpinEval->SetMaxValue(std::max(0, static_cast<int32_t>(planner.Motions[0]->Configurations.size()) - 1));
    FillResultLabels();
    // After a run limited to the selection the lowest flag bit of the output's facets is cleared;
    // 254 keeps the other seven, so flags of 5 become 4.
    if (GetOnlySelected()) output.Facets.AndFlags(254);
    if (gauge) gauge->SetProgress(0);
  };
  // Ended in every case: a rebuild before the form was first shown left
  // the feature rebuilding. Only the redraw waits for the full rebuild.
  cycle.AfterFinish = [this] {
    if (FFullRebuild && FAssemblyForm) FAssemblyForm->Redraw();
  };
  RunRebuildCycle(cycle);
}

// The hole whose number is in the edit, or null without a plan. The number is clamped: 7 with 5
// holes gives hole 4. The planner owns the result, which is valid until the motions are reset.
const TkuMotion* TOMotionPlanningFeatureForm::CurrentHole() const {
  const auto& motions = FPlanner->Motions;
  if (motions.empty()) return nullptr;
  const int32_t k = std::clamp(EditPlaneNumber->GetValue(), 0, static_cast<int32_t>(motions.size()) - 1);
  return motions[static_cast<size_t>(k)].get();
}

// Null if there is no hole or the hole has no candidates. Clamping lets a number left over from a
// hole with more candidates still find one here.
const TkuEvalOcclusion* TOMotionPlanningFeatureForm::CurrentCandidate() const {
  const TkuMotion* hole = CurrentHole();
  if (!hole || hole->Configurations.empty()) return nullptr;
  const int32_t k = std::clamp(PBSpinEval->GetValue(), 0, static_cast<int32_t>(hole->Configurations.size()) - 1);
  return hole->Configurations[static_cast<size_t>(k)].get();
}

// Writes the chosen hole and candidate into the labels. If either is missing it returns at once
// and the earlier texts stay.
void TOMotionPlanningFeatureForm::FillResultLabels() {
  const TkuMotion* hole = CurrentHole();
  const TkuEvalOcclusion* c = CurrentCandidate();
  if (!hole || !c) return;
  std::string cameras = "Optimal Cameras: ", lasers = "Optimal Lasers: ";
  // Lists the numbers of the devices used: cameras 0 and 3 give "Optimal Cameras: 0 3 ".
  for (int32_t i = 0; i < kMotionCameraCount; ++i)
    if (c->UsesCamera(i)) cameras += Format("%d ", {i});
  for (int32_t i = 0; i < kMotionLaserCount; ++i)
    if (c->UsesLaser(i)) lasers += Format("%d ", {i});
  RadioButtonCamView->setText(QString::fromStdString(cameras));
  RadioButtonLaserView->setText(QString::fromStdString(lasers));
  LabelLength->setText(OMotionPlanningText("Length: %f", {hole->Length}));
  // Fractions become percent, 0.25 showing as 25; the best value comes first and the initial one
  // in brackets.
  Label4->setText(OMotionPlanningText("Visibility: %f (%f)", {c->BestVisibility * 100, c->InitialVisibility * 100}));
  // The candidate's best angle, with the hole's own axis position in brackets, both converted to
  // degrees.
  Label5->setText(OMotionPlanningText("Optimal rotation: %f (%f)", {c->BestAxisPosition[0] * kOMotionPlanningDegrees,
                                                                    hole->AxisPosition[0] * kOMotionPlanningDegrees}));
  LabelOptSwing->setText(OMotionPlanningText(
      "Optimal swing: %f (%f)",
      {c->BestAxisPosition[2] * kOMotionPlanningDegrees, hole->AxisPosition[2] * kOMotionPlanningDegrees}));
  LabelStartLinear->setText(OMotionPlanningText("Linear motion: [%f ; %f]", {c->BestLinearStart, c->BestLinearEnd}));
  LabelProjArea->setText(OMotionPlanningText("Image proj. area: %f (%f)", {c->BestCameraArea, c->BestMeanArea}));
  LabelLaserProjArea->setText(OMotionPlanningText("Laser proj. area: %f", {c->BestLaserArea}));
  // The planner keeps no largest angle per hole: the label shows its
  // caption alone.
  LabelMaxAngle->setText(QStringLiteral("Max angle: "));
  LabelInitRank->setText(OMotionPlanningText("Init. rank: %d", {c->Rank}));
  // A candidate without a stopwatch shows 0 seconds.
  const double seconds = c->StopWatch ? c->StopWatch->TotalSeconds() : 0.0;
  LabelCompTime->setText(OMotionPlanningText("Comp. time: %f (%d)", {seconds, c->EvaluationCount}));
  LabelOptCriterion->setText(
      OMotionPlanningText("Opt. criterion type: %d", {static_cast<int32_t>(hole->EvaluationMethod)}));
  LabelOptValue->setText(OMotionPlanningText("Opt. criterion: %f", {c->BestCriterion}));
  // These times belong to the whole plan and not to the hole shown: travel 12 and scan 30 appear
  // as 42, followed by 12 and 30.
  LabelScanTime->setText(OMotionPlanningText(
      "Scan time : %f (%f,%f)", {FPlanner->TravelTime + FPlanner->ScanTime, FPlanner->TravelTime, FPlanner->ScanTime}));
}

// Handles a new hole or candidate number. Without a plan it runs one and stops there; otherwise it
// moves the highlight, adjusts the candidate range, refreshes the labels and turns the view.
void TOMotionPlanningFeatureForm::EditPlaneNumberChange() {
  // The tree file's reader sets the hole number before any plan exists.
  if (FLoading) return;
  const auto& motions = FPlanner->Motions;
  const int32_t holes = static_cast<int32_t>(motions.size());
  // With 5 holes the numbers 0 to 4 stay and others go back to 0. The max keeps 0 acceptable when
  // there is no plan.
  if (EditPlaneNumber->GetValue() < 0 || EditPlaneNumber->GetValue() >= std::max(1, holes))
    EditPlaneNumber->SetValue(0);
  if (holes == 0) {
    // The flag is off for this one run, which keeps AfterFinish from redrawing, and then returns
    // to its former value.
    const bool full = FFullRebuild;
    FFullRebuild = false;
    Rebuild();
    FFullRebuild = full;
    return;
  }
  // The marks are removed from all loops first, so that no earlier hole stays highlighted beside
  // the new one.
  for (const auto& m : motions)
    if (m->Loop && LoopAlive(m->Loop)) m->Loop->Highlighted = 0;
  // Not null here: the branch above has returned if there are no holes.
  const TkuMotion* hole = CurrentHole();
  if (hole->Loop && LoopAlive(hole->Loop)) hole->Loop->Highlighted = 1;
  PBSpinEval->SetMaxValue(std::max(0, static_cast<int32_t>(hole->Configurations.size()) - 1));
  FillResultLabels();
  SetViewForCandidate();
}

// The base does the applying; the handler then highlights the chosen hole and moves the view,
// which Rebuild does not do.
void TOMotionPlanningFeatureForm::BtnApplyClick() {
  TOFeatureForm::BtnApplyClick();
  // Without a plan the handler would only rebuild once more (and show a
  // failure a second time).
  if (GetRebuildSucceeded() && !FPlanner->Motions.empty()) EditPlaneNumberChange();
}

void TOMotionPlanningFeatureForm::RadioButtonCamViewClick() { SetViewForCandidate(); }

void TOMotionPlanningFeatureForm::TC1Change(int /*index*/) {}

// Moves the view's camera to camera or laser i of the calibration. Without a view, with a negative
// number or with a device the calibration lacks, the view stays as it is. It does not redraw; the
// callers do that afterwards.
void TOMotionPlanningFeatureForm::LookThrough(bool camera, int32_t i) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  TkuCalibrationComponentA& calibration = FPlanner->Calibration();
  if (!view || i < 0) return;
  // Cameras and lasers are numbered separately, so the number is checked against the kind that was
  // asked for.
  if (camera ? !calibration.CameraIsValid(i) : !calibration.LaserIsValid(i)) return;
  if (camera)
    SetCameraView(i, calibration, *view->Camera);
  else
    SetLaserView(i, calibration, *view->Camera);
}

// Turns and shifts the object to a scanner axis position. The position is remembered even without
// a view, because OpenGLDraw uses it to place the cameras and lasers around the object.
void TOMotionPlanningFeatureForm::PlaceObject(const TScanAxisPosition& at) {
  FPlacement = at;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr) {
    TMatrix4x4f m;
    FPlanner->Calibration().ObjectToScannerMatrix(at, m);
    // The matrix is taken over transposed. The transpose of a rotation is its inverse, so without
    // this the object would turn the other way.
    view->ObjectTransform->SetFromMatrix(m, /*Transpose=*/true);
  }
  if (FOutputModel) FOutputModel->RenderInvalid = 1;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Looks through the candidate's first camera or first laser, as the radio buttons say. The view's
// camera is set before the object is placed, since PlaceObject ends with the redraw that shows
// both.
void TOMotionPlanningFeatureForm::SetViewForCandidate() {
  const TkuEvalOcclusion* c = CurrentCandidate();
  if (!c) return;
  if (RadioButtonCamView->isChecked())
    LookThrough(true, c->FirstCamera());
  else
    LookThrough(false, c->FirstLaser());
  // The object stands halfway along the linear motion: a start of -4 and an end of 10 give 3.
  PlaceObject(OMotionPlanningPosition(c->BestAxisPosition[0], (c->BestLinearStart + c->BestLinearEnd) / 2,
                                      c->BestAxisPosition[2]));
}

void TOMotionPlanningFeatureForm::ComboBoxCameraViewChange() {
  // Items 2 and 3 are the scanner's cameras 3 and 4.
  static constexpr int32_t kViews[6] = {0, 1, 3, 4, 0, 1};
  const int index = ComboBoxCameraView->currentIndex();
  // Index 3 looks through camera 4 and index 5 through laser 1. With no entry selected the camera
  // stays and just the object moves.
  if (index >= 0 && index < 6) LookThrough(index < 4, kViews[index]);
  // Both angles are converted to radians; the translation goes in unchanged.
  PlaceObject(OMotionPlanningPosition(SpinEditObjectRotation->GetValue() / kOMotionPlanningDegrees,
                                      SpinEditObjectTranslation->GetValue(),
                                      SpinEditObjectSwing->GetValue() / kOMotionPlanningDegrees));
}

// Counts pixels for the hole, camera and laser chosen on the tab, at the object angles set above
// them, with a calculator of its own that lives for this call. The labels are filled in every
// case; if no hole matches, they show the counts of a calculator that has not computed.
void TOMotionPlanningFeatureForm::UpdateVisCalc() {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TibVisibilityCaculator calculator;
  calculator.SetOpenGLWindow(document ? document->GetView() : nullptr);
  calculator.SetRenderer(document ? document->GetRenderer() : nullptr);
  calculator.SetModel(FOutputModel);
  // A list of borrowed pointers in the type the calculator takes; the planner still owns the
  // motions.
  std::vector<TObject*> motions;
  for (const auto& m : FPlanner->Motions) motions.push_back(m.get());
  calculator.SetMotions(&motions);
  calculator.SetCalibration(&FPlanner->Calibration());
  const int32_t k = SpinEditVisHole->GetValue();
  if (k >= 0 && k < static_cast<int32_t>(FPlanner->Motions.size())) {
    for (const auto& m : FPlanner->Motions)
      if (m->Loop && LoopAlive(m->Loop)) m->Loop->Highlighted = 0;
    TkuMotion& hole = *FPlanner->Motions[static_cast<size_t>(k)];
    if (hole.Loop && LoopAlive(hole.Loop)) {
      hole.Loop->Highlighted = 1;
      calculator.Compute(hole.Loop, SpinEditVisCamera->GetValue(),
                         SpinEditObjectSwing->GetValue() / kOMotionPlanningDegrees, 0,
                         SpinEditObjectRotation->GetValue() / kOMotionPlanningDegrees, SpinEditVisLaser->GetValue());
      // The view changes only after a computation that worked; the redraw also shows the new
      // highlight.
      if (calculator.Ok) {
        LookThrough(true, SpinEditVisCamera->GetValue());
        if (FAssemblyForm) FAssemblyForm->Redraw();
      }
    }
  }
  LabelVisiblePixelsCamera->setText(OMotionPlanningText("Visible pixels camera: %d", {calculator.CameraVisiblePixels}));
  LabelTotalPixelsCamera->setText(OMotionPlanningText("Total pixels camera: %d", {calculator.CameraHolePixels}));
  LabelLaserPixelsCamera->setText(OMotionPlanningText("Laser pixels camera: %d", {calculator.LitAndSeenPixels}));
  LabelTotalPixelsLaser->setText(OMotionPlanningText("Total pixels laser: %d", {calculator.LaserHolePixels}));
  LabelVisiblePixelsLaser->setText(OMotionPlanningText("Visible pixels laser: %d", {calculator.LaserVisiblePixels}));
}

// Rebuild does not read this combo box, so this handler and FormShow must keep the planner's value
// in step. A change takes effect with the next plan.
void TOMotionPlanningFeatureForm::ComboBoxPathPanningChange() {
  FPlanner->PathPlanning = static_cast<uint8_t>(std::clamp(ComboBoxPathPanning->currentIndex(), 0, 2));
}

// Writes the planner's report as text with Windows line ends, replacing an existing file, and
// throws if that fails.
void TOMotionPlanningFeatureForm::SaveReport(const std::string& fileName) {
  std::vector<std::string> lines;
  FPlanner->ReportMotions(lines);
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
  // Written text may still sit in the buffer, so an error such as a full disk can show only after
  // the flush. The test behind it also catches a file that could not be opened.
  out.flush();
  if (!out) throw Exception("Cannot write " + fileName);
}

void TOMotionPlanningFeatureForm::ButtonSaveParsClick() {
  std::string chosen;
  if (!RunModelSaveDialog(std::string(), "Text file|*.txt", chosen)) return;
  // A name without an extension gets one: "plan" becomes "plan.txt", while "plan.log" stays.
  if (ExtractFileExtUpper(chosen).empty()) chosen += ".txt";
  SaveReport(chosen);
}

// The name is shown after the load, so a load that throws leaves the earlier name in place. The
// present plan is not computed again.
void TOMotionPlanningFeatureForm::LoadCalibrationFile(const std::string& fileName) {
  FPlanner->Calibration().LoadFromFile(fileName);
  EditCalibrationFile->setText(QString::fromStdString(fileName));
}

void TOMotionPlanningFeatureForm::Button_SelectOutputFileClick() {
  std::string chosen;
  const std::string current = EditCalibrationFile->text().toStdString();
  // The dialog starts in the folder of the file now shown; cancelling it keeps the present
  // calibration.
  if (!RunOpenDialog(ExtractFilePath(current), std::string(), "Calibration file|*.cal; *.xml", chosen)) return;
  LoadCalibrationFile(chosen);
}

// Tells whether the output model still has this loop. It compares addresses and never reads
// through the pointer, so it may be asked about a loop that has already been freed. Without an
// output model the answer is no.
bool TOMotionPlanningFeatureForm::LoopAlive(const void* loop) const {
  if (!FOutputModel) return false;
  for (const TSysEdgeVertexPtrList* b : FOutputModel->Boundaries)
    if (b == loop) return true;
  return false;
}

// Draws on top of the model in three steps. The thumbnails belong to pass 0 and the cut plane to
// the other passes; the filled holes, the devices and the arrows are drawn in whichever pass
// calls.
void TOMotionPlanningFeatureForm::OpenGLDraw(int32_t pass) {
  if (!FPlanner) return;
  TkuMotionPlanningComponentA& planner = *FPlanner;
  TkuCalibrationComponentA& calibration = planner.Calibration();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  // 1. The holes filled, each copied as a thumbnail into the strip along
  // the view's bottom edge.
  int32_t thumbX = 0;
  for (const auto& m : planner.Motions) {
    if (!m->Loop || !LoopAlive(m->Loop)) continue;
    // Without lighting and culling the fill has one flat colour and shows from both sides. Both
    // states are switched on again before the next step.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glColor3f(0.8f, 0.2f, 0.2f);
    OMotionPlanningFillLoop(*m->Loop);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    // Outside pass 0 the holes are just filled, so a thumbnail is not copied again in a later
    // pass.
    if (!view || pass != 0) continue;
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The bounds start inverted, so that the first projected vertex sets all four of them.
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (const TSysVertex* v : *m->Loop) {
      GLdouble sx, sy, sz;
      if (gluProject(v->X, v->Y, v->Z, model, projection, viewport, &sx, &sy, &sz) != GL_TRUE) continue;
      x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
    }
    // The box is cut at the viewport's left and bottom edges and rounded outwards: from 10.4 to
    // 20.2 it starts at 10 and, with the ceil below, is 11 pixels wide.
    const int32_t sx = static_cast<int32_t>(std::floor(std::max<double>(x0, viewport[0])));
    const int32_t sy = static_cast<int32_t>(std::floor(std::max<double>(y0, viewport[1])));
    const int32_t w = std::min(static_cast<int32_t>(std::ceil(x1)) - sx, kOMotionPlanningThumbSize);
    const int32_t h = std::min(static_cast<int32_t>(std::ceil(y1)) - sy, kOMotionPlanningThumbSize);
    // Leaves out an empty box, a thumbnail that no longer fits, and a hole starting inside the
    // strip, where earlier thumbnails would be copied along. In a view 800 wide, 760 + 64 does not
    // fit, but a narrower hole later in the list still may.
    if (w <= 0 || h <= 0 || thumbX + w > viewport[2] || sy <= viewport[1] + kOMotionPlanningThumbSize) continue;
    // Window coordinates for the copy's target.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit becomes one pixel, so the raster position can be given in window coordinates.
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // glCopyPixels writes at the current raster position; this is the thumbnail's lower left
    // corner.
    glRasterPos2i(viewport[0] + thumbX, viewport[1]);
    glCopyPixels(sx, sy, w, h, GL_COLOR);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Pushing and popping matrices does not restore the matrix mode, so the modelview matrix is
    // made current again by hand.
    glMatrixMode(GL_MODELVIEW);
    // The next thumbnail joins on the right: after widths of 40 and 64 the third starts at 104.
    thumbX += w;
  }
  // 2. The scanner's cameras and lasers where the placed object sees them.
  const TkuEvalOcclusion* c = CurrentCandidate();
  TMatrix4x4f toObject;
  // The view's transform moves the object, so the devices are drawn in object coordinates. They go
  // through the reverse of the matrix PlaceObject sets, for the same placement.
  calibration.ScannerToObjectMatrix(FPlacement, toObject);
  const auto inObject = [&toObject](const TVector3d& p) { return PointTransform4x4f(Vector3dTo3f(p), toObject); };
  for (int32_t i = 0; i < kMotionCameraCount; ++i) {
    if (!calibration.CameraIsValid(i)) continue;
    TVector3d centre;
    calibration.GetCameraPosition(i, centre);
    // The cameras the chosen candidate uses get a colour and the others are black; without a
    // candidate all count as unused. The lasers below follow the same rule with colours of their
    // own.
    DrawSphere3D(inObject(centre), TColor(c && c->UsesCamera(i) ? 0xFFFF00 : 0x000000), 10, 1.0f);
  }
  for (int32_t i = 0; i < kMotionLaserCount; ++i) {
    if (!calibration.LaserIsValid(i)) continue;
    DrawSphere3D(inObject(calibration.LaserPositionWorld(i)), TColor(c && c->UsesLaser(i) ? 0x8000 : 0xFF), 10, 1.0f);
  }
  // 3. The cut plane, or the holes' viewing arrows.
  if (EditShowPlane->isChecked()) {
    // The plane needs a plan, since its point and normal come from the planner, and it is shown
    // only if the largest hole is to be cut.
    if (pass != 0 && ComboBoxHandleLargestHole->currentIndex() == 2 && c) {
      const TVector3f p = planner.BottomPoint;
      const TVector3f n = VectorNormalize3f(planner.BottomNormal);
      // The helper axis must not run along the normal, or the cross product would shrink to zero.
      // A normal of (0, 0, 1) takes the X axis and gives u = (0, 1, 0) and v = (-1, 0, 0); a
      // normal of (1, 0, 0) takes the Y axis.
      TVector3f u = VectorCross3f(n, std::fabs(n.X) < 0.9f ? MakeVector3f(1, 0, 0) : MakeVector3f(0, 1, 0));
      u = VectorNormalize3f(u);
      const TVector3f v = VectorNormalize3f(VectorCross3f(n, u));
      // Seen from either side.
      glDisable(GL_CULL_FACE);
      DrawParallelogram3D(VectorAdd3f(p, VectorScale3f(u, 20)), VectorSub3f(p, VectorScale3f(u, 20)),
                          VectorAdd3f(p, VectorScale3f(v, 20)), TColor(static_cast<int32_t>(0x800000E0u)));
      glEnable(GL_CULL_FACE);
    }
  } else {
    for (const auto& m : planner.Motions)
      DrawArrow3D(m->Centre, VectorAdd3f(m->Centre, m->Normal), TColor(0xFF), TColor(0x8000), 15, 0.6f, 0.06f);
  }
}

namespace {

// Ties byte offsets in the stored block to controls by their object names, so a control renamed in
// the constructor must be renamed here too. Four bools fill bytes 0 to 3, the angle starts at 8
// and the hole number at 12, which ends the data at byte 16. Settings not listed, such as the path
// planning, are not kept in this record.
TTreeFileKindHandler MotionPlanningRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afOMotionPlanning;
  layout.BlockSize = kOMotionPlanningBlockSize;
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge"),
                   ControlField(2, TFixedFieldType::Bool, "ChBoxOnlySelected"),
                   ControlField(3, TFixedFieldType::Bool, "EditShowPlane"),
                   ControlField(8, TFixedFieldType::Single, "EditStartAngle"),
                   ControlField(12, TFixedFieldType::Int32, "EditPlaneNumber")};
  return LoadingFixedRecord(std::move(layout));
}

}  // namespace

void RegisterMotionPlanningForm() {
  // The factory makes a form with the document as its owner; the other constructor arguments keep
  // their defaults.
  RegisterFeatureClass("TOMotionPlanningFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOMotionPlanningFeatureForm>(document); });
  RegisterTreeFileKind(afOMotionPlanning, MotionPlanningRecord());
}

namespace {
// The comma expression runs the registration while the program's static objects are initialised
// and then yields true. Both registries must therefore be usable at that time.
const bool kOMotionPlanningFeatureFormRegistered = (RegisterMotionPlanningForm(), true);
}  // namespace
