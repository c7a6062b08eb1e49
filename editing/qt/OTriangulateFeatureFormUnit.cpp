/*
 * Builds the settings form of the point cloud triangulation in code and drives FOperation from it.
 * The widgets hold the settings: Settings() gathers them into one struct, which is handed to
 * FOperation before a run, a reset or a step. Rebuild wraps a run in a rebuild cycle and reports
 * to the operator or to the error output, depending on whether the form is visible. A compact
 * panel with one slider can take the place of the tabs; its value is written into the hidden edits
 * just before the run. The step buttons work on the output model without a rebuild cycle, and
 * OpenGLDraw shows the front they advance. The last part ties control names to the tree-file
 * records.
 */
#include "editing/qt/OTriangulateFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOTriangulateFeatureForm);

namespace {

// Each text is a language key with the English wording beside it. A text added here also has to
// join the list in RegisterLanguageKeys to be registered.
constexpr TTextKey kOTriangulateFeatureFormCannotRebuild{"Mordana_Common_cannot_rebuild", "cannot rebuild"};
constexpr TTextKey kOTriangulateFeatureFormUnableToPerform{"Mordana_OTriangulate_UnableToPerform",
                                                           "Unable to perform triangulation"};
constexpr TTextKey kAlternativeStart{"Mordana_OTriangulate_AlternativeStartingLocation",
                                     "Alternative starting location set. Click \"Apply\" to triangulate"};
constexpr TTextKey kCloseHoleRad{"Mordana_OTriangulate_CloseHoleRad", "Close holes radius"};

// Front drawing: shafts dark green (the current edge yellow), heads red;
// candidates of the edge's first end blue, of its second cyan.
constexpr TColor kShaft = 0x008000;
// A TColor has red in its lowest byte and blue in its highest, the reverse of the usual web order:
// 0x00FFFF is red plus green, so yellow, and 0xFF0000 is blue.
constexpr TColor kCurrentShaft = 0x00FFFF;
constexpr TColor kOTriangulateFeatureFormHead = 0x0000FF;
constexpr TColor kFirstEnd = 0xFF0000;
constexpr TColor kSecondEnd = 0xFFFF00;

// The compact panel's picture: scattered points, an arrow, and triangles
// over the same points. Drawn here, so the panel needs no picture file.
constexpr int kOTriangulateFeatureFormPictureWidth = 104;
constexpr int kOTriangulateFeatureFormPictureHeight = 44;

// A QPixmap needs a running QGuiApplication, so this has to be called when a form is built and not
// from a static initialiser.
QPixmap TriangulatePicture() {
  QPixmap picture(kOTriangulateFeatureFormPictureWidth, kOTriangulateFeatureFormPictureHeight);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF pts[] = {{4, 6}, {18, 4}, {34, 8}, {8, 20}, {24, 18}, {38, 24}, {6, 36}, {20, 32}, {36, 40}};
  // Each triple holds indices into pts, so moving a point moves the corners of the triangles that
  // share it. An added point has to be named in a triple to appear in the right half.
  const int tris[][3] = {{0, 1, 4}, {0, 3, 4}, {1, 2, 4}, {2, 4, 5}, {3, 4, 7}, {3, 6, 7}, {4, 5, 7}, {5, 7, 8}};
  // Moves the triangles into the right half: the shift is 104 - 42 = 62, so the points' x range of
  // 4 to 38 becomes 66 to 100, inside the picture's width.
  const double shift = kOTriangulateFeatureFormPictureWidth - 42;
  painter.setPen(QPen(QColor(40, 70, 140), 1.0));
  painter.setBrush(QColor(200, 220, 245));
  for (const auto& t : tris) {
    const QPointF corner[] = {pts[t[0]] + QPointF(shift, 0), pts[t[1]] + QPointF(shift, 0),
                              pts[t[2]] + QPointF(shift, 0)};
    painter.drawPolygon(corner, 3);
  }
  painter.setBrush(QColor(40, 70, 140));
  // The dots are drawn without the shift, so the left half shows the bare points and the right
  // half the triangles over the same pattern.
  for (const QPointF& p : pts) painter.drawEllipse(p, 1.8, 1.8);
  // The arrow fills the gap between the halves. With the shift at 62 its shaft runs from x 46 to
  // 52 and its head from 50 to the tip at 58, at half height, y 22.
  const double mid = kOTriangulateFeatureFormPictureHeight / 2.0;
  painter.setPen(QPen(QColor(220, 120, 20), 3.0));
  painter.drawLine(QPointF(46, mid), QPointF(shift - 10, mid));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(220, 120, 20));
  const QPointF head[] = {{shift - 4, mid}, {shift - 12, mid - 6}, {shift - 12, mid + 6}};
  painter.drawPolygon(head, 3);
  return picture;
}

// The starting value and the decimals come before the range here, while NewRangeEdit takes the
// range first. Num(parent, name, 50, 0, 0) therefore means the value 50, no decimals and a minimum
// of 0, with the maximum left at 1e9.
TPBNumEdit* Num(QWidget* parent, const char* name, double value, int decimals, double min = -1e9, double max = 1e9) {
  return NewRangeEdit<TPBNumEdit>(parent, name, min, max, value, decimals);
}

float Value(const TFloatEdit* edit) { return static_cast<float>(edit->GetValue()); }

}  // namespace

TOTriangulateFeatureForm::TOTriangulateFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Triangulate point cloud"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OTriangulate_Caption"));

  // The type chooses among all four tabs, so it sits above them.
  auto* typeHolder = new QWidget(this);
  // Label and combo box share a holder widget of their own, so that ArrangeCompactPanel can hide
  // the two together through the combo box's parent.
  auto* typeRow = new QHBoxLayout(typeHolder);
  typeRow->setContentsMargins(0, 0, 0, 0);
  typeRow->addWidget(NewLabel(typeHolder, "LabelType", "Type:"));
  // The position in this list is the value that counts: Settings() passes the index on as Type,
  // BtnDebugStepClick compares it with 3, and the tree-file record lists this box. Reordering the
  // entries would change what stored settings select.
  ComboBoxType = NewComboBox(
      typeHolder, "ComboBoxType",
      {"Expanding mesh (standard)", "Expanding mesh (new)", "Expand using point quality", "Neighbourhood"}, 0);
  typeRow->addWidget(ComboBoxType, 1);

  // "Standard 1": the point-set triangulation.
  TC1->setTabText(0, QStringLiteral("Standard 1"));
  auto* standard = new QVBoxLayout(PanelSettings);
  auto* parameters = new QGroupBox(QStringLiteral(" Triangulation  parameters "), PanelSettings);
  parameters->setObjectName(QStringLiteral("GroupBoxParameters"));
  auto* grid = new QGridLayout(parameters);
  EditPenaltyDistMax = Num(parameters, "EditPenaltyDistMax", 5.0, 2);
  AddRow(grid, "LabelPenaltyDistMax", "Penalty DistMax", EditPenaltyDistMax);
  EditMaxDistToVertex = Num(parameters, "EditMaxDistToVertex", 1.5, 2);
  // Sits without a label of its own in the third column of the row that AddRow has just appended,
  // which is rowCount() - 1.
  grid->addWidget(EditMaxDistToVertex, grid->rowCount() - 1, 2);
  EditNearestNaighboorMaxDist = Num(parameters, "EditNearestNaighboorMaxDist", 1.0, 2);
  AddRow(grid, "LabelNearestNaighboorMaxDist", "Nearest neighboor max distance", EditNearestNaighboorMaxDist);
  EditDot1Dot2Min = Num(parameters, "EditDot1Dot2Min", 0.1, 3);
  AddRow(grid, "LabelDot1Dot2Min", "Dot1, Dot2 Min", EditDot1Dot2Min);
  EditDot3Max = Num(parameters, "EditDot3Max", 0.99, 2);
  AddRow(grid, "LabelDot3Max", "Dot3 Max", EditDot3Max);
  ChBoxUsePointQuality = NewCheckBox(parameters, "ChBoxUsePointQuality", "Use Point Quality", false);
  // The triangulation has no setting for an even spread of its points: the
  // box is kept hidden, for the tree-file records that carry it.
  ChBoxHomogeniusDistribution =
      NewCheckBox(parameters, "ChBoxHomogeniusDistribution", "Homogenius distribution", /*checked=*/true);
  ChBoxHomogeniusDistribution->setVisible(false);
  // rowCount() is the next free row at this point. It is read once, since adding the box raises
  // the count.
  int row = grid->rowCount();
  grid->addWidget(ChBoxUsePointQuality, row, 0, 1, 2);
  EditPlanarFactor = Num(parameters, "EditPlanarFactor", 50, 0);
  AddRow(grid, "LabelPlanarFactor", "Planar factor", EditPlanarFactor);
  ChBoxUseScanNormals = NewCheckBox(parameters, "ChBoxUseScanNormals", "Use scan normals", true);
  grid->addWidget(ChBoxUseScanNormals, grid->rowCount(), 0, 1, 2);
  EditScanNormalDotThreshold = Num(parameters, "EditScanNormalDotThreshold", 0, 2);
  AddRow(grid, "LabelScanNormalDotThreshold", "Dot product threshold", EditScanNormalDotThreshold);
  ChBoxTriangulateIslands = NewCheckBox(parameters, "ChBoxTriangulateIslands", "Triangulate Islands", true);
  grid->addWidget(ChBoxTriangulateIslands, grid->rowCount(), 0, 1, 2);
  // The last argument is the minimum, so the number of facets cannot go below 0.
  PBNumMinFacets = Num(parameters, "PBNumMinFacets", 50, 0, 0);
  AddRow(grid, "LabelMinFacets", "Minimum number of facets", PBNumMinFacets);
  standard->addWidget(parameters);
  standard->addStretch(1);

  // "Standard 2": the point-set triangulation by hand.
  auto* byHand = new QWidget(TC1);
  byHand->setObjectName(QStringLiteral("PanelStandard2"));
  auto* byHandLayout = new QVBoxLayout(byHand);
  ChBoxShowSteps = NewCheckBox(byHand, "ChBoxShowSteps", "Show steps", true);
  ChBoxShowLines = NewCheckBox(byHand, "ChBoxShowLines", "Show Lines", true);
  byHandLayout->addWidget(ChBoxShowSteps);
  byHandLayout->addWidget(ChBoxShowLines);
  auto* manual = new QGroupBox(QStringLiteral(" Manual triangulation "), byHand);
  manual->setObjectName(QStringLiteral("GroupBoxManual"));
  auto* manualGrid = new QGridLayout(manual);
  EditStepCount = Num(manual, "EditStepCount", 1, 0, 0);
  AddRow(manualGrid, "LabelStepCount", "Step count", EditStepCount);
  ResetBtn = NewButton(manual, "ResetBtn", "Reset", "!Mordana_OTriangulate_Reset");
  StepBtn = NewButton(manual, "StepBtn", "Step", "!Mordana_OTriangulate_Step");
  // Stays disabled until ResetBtnClick has prepared a manual run for it to advance.
  StepBtn->setEnabled(false);
  row = manualGrid->rowCount();
  manualGrid->addWidget(ResetBtn, row, 0);
  manualGrid->addWidget(StepBtn, row, 1);
  byHandLayout->addWidget(manual);
  auto* first = new QGroupBox(QStringLiteral(" First facet "), byHand);
  first->setObjectName(QStringLiteral("GroupBoxFirstFacet"));
  auto* firstRow = new QHBoxLayout(first);
  EditStartX = Num(first, "EditStartX", 0, 2);
  EditStartY = Num(first, "EditStartY", -1, 2);
  EditStartZ = Num(first, "EditStartZ", 0, 2);
  for (TPBNumEdit* e : {EditStartX, EditStartY, EditStartZ}) firstRow->addWidget(e);
  byHandLayout->addWidget(first);
  Label1 = NewLabel(byHand, "Label1", "");
  LabelMeasuredScanLineDistance = NewLabel(byHand, "LabelMeasuredScanLineDistance", "0.00");
  byHandLayout->addWidget(Label1);
  byHandLayout->addWidget(LabelMeasuredScanLineDistance);
  byHandLayout->addStretch(1);
  // This tab and the next two go in at 1, 2 and 3, so any further page the base form brings moves
  // to the right. The code that follows refers to the pages by their widgets, not by these
  // positions.
  TC1->insertTab(1, byHand, QStringLiteral("Standard 2"));

  // "New": the advancing front.
  auto* front = new QWidget(TC1);
  front->setObjectName(QStringLiteral("PanelNew"));
  auto* frontLayout = new QVBoxLayout(front);
  auto* frontGrid = new QGridLayout;
  EditMaxGab = NewRangeEdit<TPBSuperSpin>(front, "EditMaxGab", 0, 1e6, 2.0, 2, 0.05);
  AddRow(frontGrid, "LabelMaxGab", "Max gab", EditMaxGab, NewLabel(front, "LabelMaxGabUnit", "[mm]"));
  ChBoxUseScanNormalsNew = NewCheckBox(front, "ChBoxUseScanNormalsNew", "Use scan normals", false);
  frontGrid->addWidget(ChBoxUseScanNormalsNew, frontGrid->rowCount(), 0, 1, 2);
  // The range of -1 to 1 is that of the dot product of two unit vectors, where 0 stands for a
  // right angle between them.
  EditScanNormalDotThresholdNew = NewRangeEdit<TPBSuperSpin>(front, "EditScanNormalDotThresholdNew", -1, 1, 0, 1, 0.1);
  AddRow(frontGrid, "LabelScanNormalDotThresholdNew", "Scan normal dot threshold", EditScanNormalDotThresholdNew);
  ChBoxMaxCurvature = NewCheckBox(front, "ChBoxMaxCurvature", "Max curvature", false);
  EditMaxCurvature = NewRangeEdit<TPBSuperSpin>(front, "EditMaxCurvature", 0, 1000, 1.0, 2, 0.01);
  row = frontGrid->rowCount();
  frontGrid->addWidget(ChBoxMaxCurvature, row, 0);
  frontGrid->addWidget(EditMaxCurvature, row, 1);
  frontLayout->addLayout(frontGrid);
  auto* start = new QGroupBox(QStringLiteral(" Start vector "), front);
  start->setObjectName(QStringLiteral("GroupBoxStartVector"));
  auto* startRow = new QHBoxLayout(start);
  EditXStart = Num(start, "EditXStart", 0, 6);
  EditYStart = Num(start, "EditYStart", -1, 6);
  EditZStart = Num(start, "EditZStart", 0, 6);
  for (TPBNumEdit* e : {EditXStart, EditYStart, EditZStart}) startRow->addWidget(e);
  ChBoxDefinedByMouse = NewCheckBox(start, "ChBoxDefinedByMouse", "Def. by mouse", false);
  startRow->addWidget(ChBoxDefinedByMouse);
  frontLayout->addWidget(start);
  auto* debug = new QGroupBox(QStringLiteral(" Debug "), front);
  debug->setObjectName(QStringLiteral("GroupBoxDebug"));
  auto* debugRow = new QHBoxLayout(debug);
  debugRow->addWidget(NewLabel(debug, "LabelDebugIterations", "Steps"));
  EditDebugIterations = Num(debug, "EditDebugIterations", -1, 0, -1, 1000000);
  debugRow->addWidget(EditDebugIterations);
  BtnDebugReset = NewButton(debug, "BtnDebugReset", "Reset", "!Mordana_OTriangulate_DebugReset");
  BtnDebugStep = NewButton(debug, "BtnDebugStep", "Step", "!Mordana_OTriangulate_DebugStep");
  debugRow->addWidget(BtnDebugReset);
  debugRow->addWidget(BtnDebugStep);
  frontLayout->addWidget(debug);
  frontLayout->addStretch(1);
  TC1->insertTab(2, front, QStringLiteral("New"));

  // "Neighborhood": the scanner's line order.
  auto* lines = new QWidget(TC1);
  lines->setObjectName(QStringLiteral("PanelNeighborhood"));
  auto* linesGrid = new QGridLayout(lines);
  ChBoxRemoveLoosePts = NewCheckBox(lines, "ChBoxRemoveLoosePts", "Remove Loose Pts", false);
  ChBoxDynamicSmoothing = NewCheckBox(lines, "ChBoxDynamicSmoothing", "Dynamic Smoothing", false);
  linesGrid->addWidget(ChBoxRemoveLoosePts, 0, 0, 1, 2);
  linesGrid->addWidget(ChBoxDynamicSmoothing, 1, 0, 1, 2);
  // Both levels are limited to 0 to 1 and shown with two decimals.
  EditStereoLevel = Num(lines, "EditStereoLevel", 0.1, 2, 0, 1);
  AddRow(linesGrid, "LabelStereoLevel", "Stereo", EditStereoLevel);
  EditSingleLevel = Num(lines, "EditSingleLevel", 0.5, 2, 0, 1);
  AddRow(linesGrid, "LabelSingleLevel", "Single", EditSingleLevel);
  ChBoxEnableMaxEdgeLength = NewCheckBox(lines, "ChBoxEnableMaxEdgeLength", "Enable Max Edge Length", true);
  linesGrid->addWidget(ChBoxEnableMaxEdgeLength, linesGrid->rowCount(), 0, 1, 2);
  EditFactor = Num(lines, "EditFactor", 6, 0);
  AddRow(linesGrid, "LabelFactor", "Factor", EditFactor);
  EditCalibFileNeighbour = new QLineEdit(lines);
  EditCalibFileNeighbour->setObjectName(QStringLiteral("EditCalibFileNeighbour"));
  // The button is there as the operators know it; the file is typed.
  AddRow(linesGrid, "LabelCalibFileNeighbour", "Default Calib File", EditCalibFileNeighbour,
         NewButton(lines, "BtnBrowseCalibFile", "Browse", "!Mordana_OTriangulate_Browse"));
  // rowCount() is the index just past the last row. The empty row there takes the spare height, so
  // the rows above stay together at the top of the page.
  linesGrid->setRowStretch(linesGrid->rowCount(), 1);
  TC1->insertTab(3, lines, QStringLiteral("Neighborhood"));
  TC1->setCurrentIndex(0);

  chboxSkip = NewCheckBox(PanelGeneral, "chboxSkip", "Skip", false);
  // Relies on PanelGeneral already having a QVBoxLayout from the base form. Index 1 makes the box
  // the second item there.
  qobject_cast<QVBoxLayout*>(PanelGeneral->layout())->insertWidget(1, chboxSkip);

  // Has to happen before the compact panel and the type row are inserted further down. They go in
  // at 0 and 1 of the form's layout and push the row of buttons from index 1 to 3, where itemAt(1)
  // would no longer find it.
  Button1 = NewButton(this, "Button1", "Check mesh", "!Mordana_OTriangulate_CheckMesh");
  // Beside OK, Cancel and Apply, below the tab control.
  if (auto* buttons = qobject_cast<QHBoxLayout*>(layout()->itemAt(1)->layout())) buttons->insertWidget(1, Button1);

  // The last-scan edition's panel, above the tab control.
  PanelLastTriangulate = new QWidget(this);
  PanelLastTriangulate->setObjectName(QStringLiteral("PanelLastTriangulate"));
  auto* compact = new QVBoxLayout(PanelLastTriangulate);
  auto* pictureHolder = new QWidget(PanelLastTriangulate);
  ImageLastTriangulate =
      NewPicture(pictureHolder, kOTriangulateFeatureFormPictureWidth, kOTriangulateFeatureFormPictureHeight);
  ImageLastTriangulate->setPixmap(TriangulatePicture());
  compact->addWidget(pictureHolder);
  // A first text only: ScrollBarCloseHolesThrChange rewrites the label whenever the compact panel
  // is arranged or the slider moves.
  Label9 = NewLabel(PanelLastTriangulate, "Label9", "Close holes radius: 0.50");
  compact->addWidget(Label9);
  auto* slider = new QHBoxLayout;
  slider->addWidget(NewLabel(PanelLastTriangulate, "LabelLarge", "Large", "!Brenmark_OTriangulate_Large"));
  ScrollBarCloseHolesThr = new QScrollBar(Qt::Horizontal, PanelLastTriangulate);
  ScrollBarCloseHolesThr->setObjectName(QStringLiteral("ScrollBarCloseHolesThr"));
  ScrollBarCloseHolesThr->setRange(0, 100);
  // Range and value are set before valueChanged is connected below, so this does not run the
  // slider's handler while the form is still being built.
  ScrollBarCloseHolesThr->setValue(TOTriangulateOperation::kSliderStart);
  slider->addWidget(ScrollBarCloseHolesThr, 1);
  slider->addWidget(NewLabel(PanelLastTriangulate, "LabelSmall", "Small", "!Brenmark_OTriangulate_Small"));
  compact->addLayout(slider);
  auto* buttons = new QHBoxLayout;
  btnSorvikSkinApply = NewButton(PanelLastTriangulate, "btnSorvikSkinApply", "Apply", "!Brenmark_OTriangulate_Apply");
  btnSorvikSkinDefault =
      NewButton(PanelLastTriangulate, "btnSorvikSkinDefault", "Default", "!Brenmark_OTriangulate_Default");
  btnAlternativeStartLocation = NewButton(PanelLastTriangulate, "btnAlternativeStartLocation",
                                          "Alternative start location", "!Brenmark_OTriangulate_AltStartPos");
  for (QPushButton* b : {btnSorvikSkinApply, btnSorvikSkinDefault, btnAlternativeStartLocation}) buttons->addWidget(b);
  compact->addLayout(buttons);
  PanelLastTriangulate->hide();
  if (auto* frame = qobject_cast<QVBoxLayout*>(layout())) {
    // After both inserts the order from the top is the compact panel, the type row, the tabs and
    // the buttons. ArrangeCompactPanel shows either the first of these or the others.
    frame->insertWidget(0, PanelLastTriangulate);
    frame->insertWidget(1, typeHolder);
  }

  // The signal also comes when code changes the index, so FLoading keeps a load of stored settings
  // from enabling Apply.
  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) BtnApply->setEnabled(true);
  });
  connect(ResetBtn, &QPushButton::clicked, this, [this] { ResetBtnClick(); });
  connect(StepBtn, &QPushButton::clicked, this, [this] { StepBtnClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(BtnDebugReset, &QPushButton::clicked, this, [this] { BtnDebugResetClick(); });
  connect(BtnDebugStep, &QPushButton::clicked, this, [this] { BtnDebugStepClick(); });
  // FShowSteps mirrors the box. setChecked on a box already in that state emits nothing, so code
  // that needs a definite value sets the field as well, as Rebuild does.
  connect(ChBoxShowSteps, &QCheckBox::toggled, this, [this](bool on) {
    FShowSteps = on;
    Redraw();
  });
  connect(ChBoxShowLines, &QCheckBox::toggled, this, [this] { Redraw(); });
  connect(ScrollBarCloseHolesThr, &QScrollBar::valueChanged, this, [this] { ScrollBarCloseHolesThrChange(); });
  connect(btnSorvikSkinApply, &QPushButton::clicked, this, [this] { btnSorvikSkinApplyClick(); });
  connect(btnSorvikSkinDefault, &QPushButton::clicked, this, [this] { btnSorvikSkinDefaultClick(); });
  connect(btnAlternativeStartLocation, &QPushButton::clicked, this, [this] { btnAlternativeStartLocationClick(); });
}

TOTriangulateFeatureForm::~TOTriangulateFeatureForm() = default;

// A snapshot of the widgets with the numbers narrowed to float. A new control needs a line here to
// reach FOperation, and an entry in kRecordNames as well if the tree file is to keep it.
// ChBoxHomogeniusDistribution is left out because no setting corresponds to it.
TTriangulateSettings TOTriangulateFeatureForm::Settings() const {
  TTriangulateSettings s;
  s.Type = ComboBoxType->currentIndex();
  s.Skip = chboxSkip->isChecked();
  s.PenaltyDistMax = Value(EditPenaltyDistMax);
  s.MaxDistToVertex = Value(EditMaxDistToVertex);
  s.NearestNeighbourMaxDist = Value(EditNearestNaighboorMaxDist);
  s.Dot1Dot2Min = Value(EditDot1Dot2Min);
  s.Dot3Max = Value(EditDot3Max);
  s.UsePointQuality = ChBoxUsePointQuality->isChecked();
  s.PlanarFactor = Value(EditPlanarFactor);
  s.UseScanNormals = ChBoxUseScanNormals->isChecked();
  s.ScanNormalDotThreshold = Value(EditScanNormalDotThreshold);
  s.TriangulateIslands = ChBoxTriangulateIslands->isChecked();
  s.MinFacets = Value(PBNumMinFacets);
  s.StepCount = Value(EditStepCount);
  s.FirstFacet = {Value(EditStartX), Value(EditStartY), Value(EditStartZ)};
  s.MaxGab = Value(EditMaxGab);
  s.UseScanNormalsNew = ChBoxUseScanNormalsNew->isChecked();
  s.ScanNormalDotThresholdNew = Value(EditScanNormalDotThresholdNew);
  s.UseMaxCurvature = ChBoxMaxCurvature->isChecked();
  s.MaxCurvature = Value(EditMaxCurvature);
  s.StartVector = {Value(EditXStart), Value(EditYStart), Value(EditZStart)};
  s.DefinedByMouse = ChBoxDefinedByMouse->isChecked();
  s.DebugIterations = Value(EditDebugIterations);
  s.RemoveLoosePoints = ChBoxRemoveLoosePts->isChecked();
  s.DynamicSmoothing = ChBoxDynamicSmoothing->isChecked();
  s.StereoLevel = Value(EditStereoLevel);
  s.SingleLevel = Value(EditSingleLevel);
  s.EnableMaxEdgeLength = ChBoxEnableMaxEdgeLength->isChecked();
  s.Factor = Value(EditFactor);
  s.CalibrationFile = EditCalibFileNeighbour->text().toStdString();
  return s;
}

void TOTriangulateFeatureForm::Rebuild() {
  // The operator at the form is told of a failure in a message; a rebuild
  // of the tree with the form closed (a batch or an agent's run) must not
  // wait for somebody to close one: its failure goes to the error log.
  const bool watched = isVisible();
  TRebuildCycle cycle;
  // With the form closed the cycle itself stays silent, and the failure is written out after
  // RunRebuildCycle instead.
  cycle.Report = {watched ? TRebuildReportStyle::rsTranslated : TRebuildReportStyle::rsSilent,
                  kOTriangulateFeatureFormUnableToPerform.Key, kOTriangulateFeatureFormUnableToPerform.Text};
  // Every type starts from the point cloud, so a rebuild from the tree makes
  // the mesh the form showed; a failure leaves the output as the run left it.
  cycle.RestoreOnFailure = false;
  // Both strings live outside the lambdas, which fill them by reference while the cycle runs, so
  // they can still be read after the cycle has ended.
  std::string timing;
  std::string failure;
  auto operate = [&](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(GetProgressMin());
    // With nobody watching, the steps are not shown, even if the settings ask for it. The field is
    // set separately because a box that is already clear sends no toggled signal.
    if (!isVisible()) {
      ChBoxShowSteps->setChecked(false);
      FShowSteps = false;
    }
    // In the compact panel the slider rules: it overwrites three edits of the hidden first tab,
    // including values typed there before. This has to precede Settings(), which would otherwise
    // pick up the old distances.
    if (FCompact) {
      const int32_t p = ScrollBarCloseHolesThr->value();
      EditNearestNaighboorMaxDist->SetValue(TOTriangulateOperation::SliderDistance(p));
      EditMaxDistToVertex->SetValue(TOTriangulateOperation::SliderDistance(p));
      EditPenaltyDistMax->SetValue(TOTriangulateOperation::SliderPenalty(p));
    }
    FOperation.Settings = Settings();
    // The point-set component reports on the main gauge whatever the box says.
    TGauge* main = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
    // The run gets the document's main gauge, which is null without a document. The gauge handed
    // to this lambda is used just for the start and end marks.
    const TTriangulateRunReport report = FOperation.Run(FInputModel, output, main, GetProgressMin(), GetProgressMax());
    // Stored before the result is tested, so the times are kept even when the next statement
    // throws.
    timing = report.Timing;
    // The point set could not be meshed: a failed rebuild, not a success
    // with a message beside it.
    if (report.PointSetResult != 0)
      throw Exception(FormText(FAssemblyForm, kOTriangulateFeatureFormCannotRebuild) + " wytriangulate");
    if (gauge) gauge->SetProgress(GetProgressMax());
  };
  // Notes the message and throws the same exception on, so the cycle still learns of the failure
  // and can treat it as one. An exception not derived from std::exception passes through without
  // leaving a text.
  cycle.Operate = [&](TSysModel& output, TGauge* gauge) {
    try {
      operate(output, gauge);
    } catch (const std::exception& e) {
      failure = e.what();
      throw;
    }
  };
  RunRebuildCycle(cycle);
  // Covers what Operate threw while the form was closed. With the form open the cycle's own report
  // has told the operator already, and a second one would repeat it.
  if (!watched && !failure.empty()) {
    const std::string line = "Triangulate (" + (FTreeItem ? FTreeItem->GetText() : std::string()) +
                             "): " + FormText(FAssemblyForm, kOTriangulateFeatureFormUnableToPerform) + " (" + failure +
                             ")";
    std::fprintf(stderr, "%s\n", line.c_str());
    // The line goes to the document's error log as well as to stderr; without a document stderr is
    // the one place left.
    if (FAssemblyForm) FAssemblyForm->LogError(line, "TOTriangulateFeatureForm");
  }
  // The times are for the operator at the form; a rebuild of the tree with
  // the form closed must not wait for somebody to close a message.
  if (!timing.empty()) {
    if (isVisible())
      ShowMessageWide(timing);
    else
      std::fprintf(stderr, "Triangulate (%s): %s\n", FTreeItem ? FTreeItem->GetText().c_str() : "", timing.c_str());
  }
}

void TOTriangulateFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // Called on show and on hide alike, so that a stepping session belongs to one showing of the
  // form.
  FOperation.DebugForget();
  ArrangeCompactPanel(LastScanCompactMode(afOTriangulate, this));
  // Puts the gauge at its starting mark, provided the form is set to show one and the cycle has
  // one to give.
  if (GetShowGauge())
    if (TGauge* gauge = CycleGauge()) gauge->SetProgress(GetProgressMin());
}

void TOTriangulateFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  FOperation.DebugForget();
  // btnSorvikSkinApplyClick leaves both buttons disabled. Without this the form could open next
  // time with Apply greyed out although nothing has been applied in that showing.
  BtnApply->setEnabled(true);
  btnSorvikSkinApply->setEnabled(true);
}

// Switches the form between the full tabs and the compact panel. FCompact is more than a matter of
// looks: Rebuild reads it to decide whether the slider overrides the distance edits.
void TOTriangulateFeatureForm::ArrangeCompactPanel(bool compact) {
  FCompact = compact;
  PanelLastTriangulate->setVisible(compact);
  TC1->setVisible(!compact);
  // The parent is the holder made in the constructor, so the "Type:" label disappears with the
  // box.
  ComboBoxType->parentWidget()->setVisible(!compact);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply, Button1}) button->setVisible(!compact);
  if (compact) {
    // Places the slider according to the distance already set, the opposite direction to
    // SliderDistance in Rebuild, so the panel opens on the current settings and not on the
    // slider's default.
    ScrollBarCloseHolesThr->setValue(
        TOTriangulateOperation::SliderFromDistance(EditNearestNaighboorMaxDist->GetValue()));
    // setValue sends no signal when the slider already stands at that value, so the label is
    // refreshed by a direct call. If the slider did move, the handler runs twice with the same
    // result.
    ScrollBarCloseHolesThrChange();
  }
  // The shown and hidden widgets have to be laid out before the form is fitted, or the fit would
  // use the sizes of the previous arrangement.
  if (layout()) layout()->activate();
  FitLastScanCompactForm(*this, FAssemblyForm, compact);
}

// Updates the label and the buttons; the distance edits are left alone until Rebuild converts the
// slider's value. A radius of 0.5 gives "Close holes radius: 0.5 mm" when the English text is in
// use.
void TOTriangulateFeatureForm::ScrollBarCloseHolesThrChange() {
  const double radius = TOTriangulateOperation::SliderCloseHolesRadius(ScrollBarCloseHolesThr->value());
  Label9->setText(QString::fromStdString(FormText(FAssemblyForm, kCloseHoleRad) + ": " + Format("%3.1f mm", {radius})));
  BtnApply->setEnabled(true);
  btnSorvikSkinApply->setEnabled(true);
}

// Applies first and then disables both buttons, so the same settings are not run again by a second
// click. Moving the slider, Default or an alternative start enables the panel's button again.
void TOTriangulateFeatureForm::btnSorvikSkinApplyClick() {
  BtnApplyClick();
  BtnApply->setEnabled(false);
  btnSorvikSkinApply->setEnabled(false);
}

void TOTriangulateFeatureForm::btnSorvikSkinDefaultClick() {
  const TVector3f d = TOTriangulateOperation::kDefaultStart;
  EditStartX->SetValue(d.X);
  EditStartY->SetValue(d.Y);
  EditStartZ->SetValue(d.Z);
  // If the slider already stands at its default, no signal follows and its handler does not run.
  // The buttons are therefore enabled explicitly below, since the start direction may have changed
  // all the same.
  ScrollBarCloseHolesThr->setValue(TOTriangulateOperation::kDefaultSlider);
  BtnApply->setEnabled(true);
  btnSorvikSkinApply->setEnabled(true);
}

// Puts a random direction into the start edits but does not triangulate yet. The panel's Apply
// button is enabled for that, and the message tells the operator to press it.
void TOTriangulateFeatureForm::btnAlternativeStartLocationClick() {
  const TVector3f d = TOTriangulateOperation::RandomStartDirection();
  EditStartX->SetValue(d.X);
  EditStartY->SetValue(d.Y);
  EditStartZ->SetValue(d.Z);
  btnSorvikSkinApply->setEnabled(true);
  ShowMessageWide(FormText(FAssemblyForm, kAlternativeStart));
}

void TOTriangulateFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The inherited handling runs for every button; what follows is for the left button alone.
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // The mouse ray comes from TAssyForm, so another kind of document, or none, ends the handling
  // here.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document) return;
  TVector3f origin{}, direction{};
  // Both vectors start at zero, so a call that fills in nothing is caught by the length test.
  // Written as "not greater than 0", that test also turns away a direction containing NaN.
  document->GetMouseRay(x, y, origin, direction);
  // Without a view there is no ray, and a zero direction starts no front.
  if (!(VectorLength3f(direction) > 0)) return;
  // The tick reaches FOperation with the next Settings(). The ray has no control on the form to
  // hold it, so it goes straight into ComponentB.
  ChBoxDefinedByMouse->setChecked(true);
  FOperation.ComponentB.EyePoint = origin;
  FOperation.ComponentB.ViewDirection = direction;
}

// ---- Stepping by hand

void TOTriangulateFeatureForm::ResetBtnClick() {
  // Stepping needs a model to read from and one to write to. Without either, the click does
  // nothing and Step stays as it was.
  if (!FInputModel || !FOutputModel) return;
  FOperation.Settings = Settings();
  FOperation.ManualReset(*FInputModel, *FOutputModel);
  // Enabled after ManualReset has returned, so a reset that throws does not open the way to a
  // step.
  StepBtn->setEnabled(true);
  Redraw();
}

void TOTriangulateFeatureForm::StepBtnClick() {
  // The settings are gathered anew for each step, so a value changed between two clicks goes along
  // with the next step.
  FOperation.Settings = Settings();
  // A step that reports false leaves the statistics text and the view untouched.
  if (!FOperation.ManualStep()) return;
  Label1->setText(QString::fromStdString(FOperation.ComponentA.StatisticsText));
  Redraw();
}

void TOTriangulateFeatureForm::Button1Click() { FOperation.CheckMesh(); }

void TOTriangulateFeatureForm::BtnDebugResetClick() {
  if (!FInputModel || !FOutputModel) return;
  FOperation.Settings = Settings();
  FOperation.DebugReset(*FInputModel, *FOutputModel);
  // Marks the model before Redraw asks for a new picture, so that the drawing can already see that
  // its content has changed.
  FOutputModel->RenderInvalid = 1;
  Redraw();
}

void TOTriangulateFeatureForm::BtnDebugStepClick() {
  // Index 3, "Neighbourhood", is not stepped here. The click raises the iteration count by one,
  // from -1 to 0 for instance, and the new count is used when the settings are next gathered for a
  // run.
  if (ComboBoxType->currentIndex() == 3) {
    EditDebugIterations->SetValue(EditDebugIterations->GetValue() + 1);
    return;
  }
  if (!FOutputModel) return;
  FOperation.Settings = Settings();
  // The model is marked just when the step reports true. The redraw follows in either case,
  // because the arrows and candidates come from FOperation and not from the model.
  if (FOperation.DebugStep(*FOutputModel)) FOutputModel->RenderInvalid = 1;
  Redraw();
}

void TOTriangulateFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Drawing

bool TOTriangulateFeatureForm::ShowEdges() const { return ChBoxShowLines->isChecked(); }

// Translates the operation's edge kinds into those the drawing code uses. A kind added to the
// operation's enum comes out as Other until it gets a case here.
TTriangulateEdge TOTriangulateFeatureForm::EdgeKind(const TSysFacet& facet, int32_t edge) const {
  using K = TOTriangulateOperation::TEdgeKind;
  switch (FOperation.EdgeKind(facet, edge)) {
    case K::Marked:
      return TTriangulateEdge::Marked;
    case K::CurrentFront:
      return TTriangulateEdge::CurrentFront;
    case K::SecondCurrent:
      return TTriangulateEdge::SecondCurrent;
    default:
      return TTriangulateEdge::Other;
  }
}

void TOTriangulateFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // The overlay belongs to mode 0 and needs a debug front prepared by stepping; otherwise the
  // inherited drawing is all there is.
  if (mode != 0 || !FOperation.DebugPrepared()) return;
  const std::vector<TFrontArrow> arrows = FOperation.FrontArrows();
  // Kept in a local list because the candidates are gone through twice, first for the spheres and
  // then for their texts.
  const std::vector<TFrontCandidate> candidates = FOperation.FrontCandidates();
  // Culling is off so that faces turned away from the viewer are drawn too, and blending is off so
  // that the colours cover what lies behind them. On return blending, culling and lighting are all
  // disabled.
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  for (const TFrontArrow& a : arrows)
    DrawArrow3D(a.From, a.To, a.Current ? kCurrentShaft : kShaft, kOTriangulateFeatureFormHead, 45, 0.08f, 0.015f);
  for (const TFrontCandidate& c : candidates) DrawSphere3D(c.Position, c.End == 0 ? kFirstEnd : kSecondEnd, 10, 0.02f);
  // Lighting ends before the texts, whose colour would otherwise depend on the light.
  glDisable(GL_LIGHTING);
  // Each text gives the end of the edge, the candidate's index and its score: index 12 with a
  // score of 0.875 at the first end reads " 0_12 0.875".
  for (const TFrontCandidate& c : candidates)
    DrawText3D(c.Position, Format(c.End == 0 ? " 0_%d %3.3f" : " 1_%d %3.3f", {c.Index, c.Score}));
}

void TOTriangulateFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // The texts are registered with the document, so without one there is nothing more to do after
  // the inherited part.
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kOTriangulateFeatureFormCannotRebuild, kOTriangulateFeatureFormUnableToPerform,
                               kAlternativeStart, kCloseHoleRad})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The tree-file record

namespace {

// The order is part of the file format. An older version of the record holds the first so many of
// these names, as the table in RegisterTriangulateForm states, so a new name goes at the end and
// existing ones keep their place. The strings must equal the object names of the controls.
const std::vector<std::string> kRecordNames = {"ComboBoxType",
                                               "EditPenaltyDistMax",
                                               "EditMaxDistToVertex",
                                               "EditDot1Dot2Min",
                                               "EditScanNormalDotThreshold",
                                               "ChBoxShowSteps",
                                               "ChBoxShowLines",
                                               "EditStepCount",
                                               "EditNearestNaighboorMaxDist",
                                               "EditStartX",
                                               "EditStartY",
                                               "EditStartZ",
                                               "ChBoxKeyFeature",
                                               "ChBoxShowGauge",
                                               "ChBoxOnlySelected",
                                               "EditPlanarFactor",
                                               "ChBoxUseScanNormals",
                                               "ChBoxHomogeniusDistribution",
                                               "ChBoxUsePointQuality",
                                               "ChBoxMaxCurvature",
                                               "ChBoxUseScanNormalsNew",
                                               "ChBoxDefinedByMouse",
                                               "ChBoxRemoveLoosePts",
                                               "ChBoxSurfaceCheck",
                                               "ChBoxRemoveBoundaryPts",
                                               "EditBoundaryIterations",
                                               "ChBoxTriangulateIslands",
                                               "PBNumMinFacets"};

constexpr int32_t kRecordBlock = 224;

// Versions 1 and 2 have fixed byte positions instead of the name list. The offsets include gaps:
// two Bools lie at 24 and 25, the Extended follows at 32 and the next Single at 44. They describe
// files already written, so they must not be closed up or moved.
TFixedRecordLayout OlderTriangulateRecords() {
  using T = TFixedFieldType;
  TFixedRecordLayout layout;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  layout.Fields = {ControlField(0, T::Int32, "ComboBoxType"),
                   ControlField(4, T::Single, "EditPenaltyDistMax"),
                   ControlField(8, T::Single, "EditMaxDistToVertex"),
                   ControlField(12, T::Single, "EditDot1Dot2Min"),
                   ControlField(16, T::Single, "EditDot3Max"),
                   ControlField(20, T::Single, "EditScanNormalDotThreshold"),
                   ControlField(24, T::Bool, "ChBoxShowSteps"),
                   ControlField(25, T::Bool, "ChBoxShowLines"),
                   ControlField(32, T::Extended, "EditStepCount"),
                   ControlField(44, T::Single, "EditNearestNaighboorMaxDist"),
                   ControlField(48, T::Single, "EditStartX"),
                   ControlField(52, T::Single, "EditStartY"),
                   ControlField(56, T::Single, "EditStartZ"),
                   ControlField(60, T::Bool, "ChBoxKeyFeature"),
                   ControlField(61, T::Bool, "ChBoxShowGauge"),
                   ControlField(62, T::Bool, "ChBoxOnlySelected"),
                   ControlField(64, T::Single, "EditPlanarFactor"),
                   ControlField(68, T::Bool, "ChBoxUseScanNormals"),
                   ControlField(69, T::Bool, "ChBoxHomogeniusDistribution", 2)};
  return layout;
}

}  // namespace

const std::vector<std::string>& TriangulateRecordNames() { return kRecordNames; }

void RegisterTriangulateForm() {
  // The string has to stay the same as the name under which the form is looked up. The lambda
  // builds a new form for the document and hands its ownership to the caller.
  RegisterFeatureClass("TOTriangulateFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOTriangulateFeatureForm>(document); });
  // The pairs give a version and the number of names it holds. Version 3 has 18 and ends with
  // ChBoxHomogeniusDistribution, version 4 adds ChBoxUsePointQuality as the 19th, and version 7
  // has all 28. Adding a name therefore takes a new version, a new pair and a higher current
  // version.
  RegisterTreeFileKind(
      afOTriangulate, NamedControlRecord(afOTriangulate, 7, kRecordNames, {{3, 18}, {4, 19}, {5, 22}, {6, 26}, {7, 28}},
                                         kRecordBlock, OlderTriangulateRecords()));
}

namespace {
// Has to stay below kRecordNames. Objects in one source file are initialised from top to bottom,
// and the registration passes that list on, which would still be empty if this constant came
// first.
const bool kOTriangulateFeatureFormRegistered = (RegisterTriangulateForm(), true);
}  // namespace
