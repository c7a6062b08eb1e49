/*
 * Runs plane, line and hole extraction as one operation of the feature tree, with the method
 * chosen in a combo box. Rebuild hands Operate to the shared rebuild cycle; Operate copies the
 * control values into one of three extraction components, executes it, and keeps its numbers, the
 * labels and the result flags. OpenGLDraw reads those flags and the components to draw planes,
 * discs, an arrow or the hole over the model, and pressing OK clears the flags. Plane outlines are
 * fitted only at the first drawing after a rebuild, with PlanesFitted as the marker between the
 * two.
 */
#include "inspection/qt/OPlaneExtractionFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/ecHoleExtractionComponentA.h"
#include "inspection/ecLineExtractionComponentA.h"
#include "inspection/qt/IHoleExtractFeatureFormUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOPlaneExtractionFeatureForm);

namespace {

// The values are the row numbers of ComboBoxExtractionMethod and are compared with its
// currentIndex. The order here and the order of the captions in the constructor must change
// together.
enum TItem : int { kSelectedOnly, kExpand, kAutomatic, kLine, kHole, kRansac, kBox };

// Opaque (alpha in the top byte), as they are drawn with blending on.
constexpr TColor kOpaque = static_cast<TColor>(0xFF000000u);
constexpr TColor kPurple = RGBColor(128, 0, 128) | kOpaque;
constexpr TColor kDarkGreen = RGBColor(0, 128, 0) | kOpaque;
constexpr TColor kBlue = RGBColor(0, 0, 255) | kOpaque;
// The planes lie on the surfaces they were fitted to: they are drawn a
// little in front of them, or the depth test hides them there.
constexpr double kOPlaneExtractionFeatureFormPlaneDepthFar = 0.9999;

// Selecting a facet also selects its corners, for steps that look at vertices. Bit 0 of Flags is
// the selection mark; it is only added here, so vertices selected by themselves stay selected. A
// null model is accepted because the operation may have no input.
void SetSelectedFacetCorners(TSysModel* m) {
  if (!m) return;
  for (TSysFacet* f : m->Facets)
    if (f->Flags & 1)
      for (TSysVertex* v : f->Vertex) v->Flags |= 1;
}

std::string Triple(const TVector3f& v) {
  // Four decimals each: a vector of 0.5, 0 and 1 gives "(0.5000, 0.0000, 1.0000)".
  return Format("(%4.4f, %4.4f, %4.4f)", {double(v.X), double(v.Y), double(v.Z)});
}

// Returns the caption label so that the caller can hide it together with its field; hiding the
// field alone would leave the caption standing.
QLabel* AddRow(QWidget* parent, QFormLayout* rows, const char* caption, QWidget* field) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  rows->addRow(label, field);
  return label;
}

// Triangles from the outline's centroid to each pair of consecutive
// vertices, in one winding or in both.
void DrawFan(const std::vector<TVector3f>& outline, bool bothWindings) {
  // Fewer than three points span no area. The test also keeps the division by the size below from
  // meeting an empty outline.
  if (outline.size() < 3) return;
  TVector3f c{0, 0, 0};
  for (const TVector3f& p : outline) c = VectorAdd3f(c, p);
  // The mean of the vertices serves as the hub of the fan. A square outline gives four triangles
  // that all meet in its middle.
  c = VectorScale3f(c, 1.0f / static_cast<float>(outline.size()));
  glBegin(GL_TRIANGLES);
  for (size_t i = 0; i < outline.size(); ++i) {
    const TVector3f& a = outline[i];
    // The modulo joins the last vertex to the first: with four vertices, i = 3 pairs vertex 3 with
    // vertex 0.
    const TVector3f& b = outline[(i + 1) % outline.size()];
    glVertex3f(c.X, c.Y, c.Z);
    glVertex3f(a.X, a.Y, a.Z);
    glVertex3f(b.X, b.Y, b.Z);
    // The same triangle with a and b exchanged, so that it also faces the other way.
    if (bothWindings) {
      glVertex3f(c.X, c.Y, c.Z);
      glVertex3f(b.X, b.Y, b.Z);
      glVertex3f(a.X, a.Y, a.Z);
    }
  }
  glEnd();
}

// Copies the positions out of the vertex list. A null list gives an empty outline, which DrawFan
// ignores.
std::vector<TVector3f> OutlineOf(const TSysVertexList* list) {
  std::vector<TVector3f> outline;
  if (list)
    for (const TSysVertex* v : *list) outline.push_back(v->Position());
  return outline;
}

}  // namespace

// Creates the three components, then the controls panel by panel, and connects the combo box last.
// The panels all exist from here on; changing the method only shows or hides them.
TOPlaneExtractionFeatureForm::TOPlaneExtractionFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      ecPlaneExtractionComponentA1(std::make_unique<TecPlaneExtractionComponentA>()),
      ecLineExtractionComponentA1(std::make_unique<TecLineExtractionComponentA>()),
      ecHoleExtractionComponentA1(std::make_unique<TecHoleExtractionComponentA>()) {
  setWindowTitle(QStringLiteral("Plane extraction"));
  // Starting values only: Operate sets the method again before it executes a component.
  ecPlaneExtractionComponentA1->ExtractionMethod = emExpandFromReference;
  ecLineExtractionComponentA1->ExtractionMethod = leTwoPlanesFromMarkedPoints;
  ecHoleExtractionComponentA1->ExtractionMethod = heFromSelected;

  auto* settings = new QVBoxLayout(PanelSettings);
  // The panels' rows never squeeze into each other.
  settings->setSizeConstraint(QLayout::SetMinimumSize);
  // The captions stand in the order of TItem, as the row number alone tells the code which method
  // was chosen.
  ComboBoxExtractionMethod = NewComboBox(
      PanelSettings, "ComboBoxExtractionMethod",
      {QStringLiteral("Use selected only"), QStringLiteral("Expand from selected"),
       QStringLiteral("All planes automatic"), QStringLiteral("LINE extraction"), QStringLiteral("HOLE extraction"),
       QStringLiteral("All planes automatic RANSAC"), QStringLiteral("BOX extraction")},
      0);
  settings->addWidget(ComboBoxExtractionMethod);

  Panel1 = new QWidget(PanelSettings);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panel1 = new QVBoxLayout(Panel1);
  // The dashes stand for "no result yet"; ResetLabels writes the same texts again, so a change
  // here belongs there too.
  LabelMaxDistance = NewLabel(Panel1, "LabelMaxDistance", "Max distance to plane: -");
  LabelAverageDistance = NewLabel(Panel1, "LabelAverageDistance", "Average distance to plane: - ");
  CheckBoxProject = NewCheckBox(Panel1, "CheckBoxProject", "Project points", false);
  CheckBoxReduce = NewCheckBox(Panel1, "CheckBoxReduce", "Reduce points", false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{LabelMaxDistance, LabelAverageDistance, CheckBoxProject, CheckBoxReduce})
    panel1->addWidget(w);

  Panel2 = new QWidget(PanelSettings);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* panel2 = new QFormLayout(Panel2);
  LabelPlaneNormal = NewLabel(Panel2, "LabelPlaneNormal", "(-, -, -)");
  LabelPlanePoint = NewLabel(Panel2, "LabelPlanePoint", "(-, -, -)");
  AddRow(Panel2, panel2, "Plane normal:", LabelPlaneNormal);
  AddRow(Panel2, panel2, "Plane point:", LabelPlanePoint);

  PanelThresholds = new QWidget(PanelSettings);
  PanelThresholds->setObjectName(QStringLiteral("PanelThresholds"));
  auto* thresholds = new QFormLayout(PanelThresholds);
  EditMaxPlaneDist = NewRangeEdit<TPBNumEdit>(PanelThresholds, "EditMaxPlaneDist", -1e6, 1e6, 0.7, -1);
  EditMaxPointPointDist = NewRangeEdit<TPBNumEdit>(PanelThresholds, "EditMaxPointPointDist", -1e6, 1e6, 0.5, -1);
  EditMaxNormalChange = NewRangeEdit<TPBNumEdit>(PanelThresholds, "EditMaxNormalChange", -1e6, 1e6, 0.1, -1);
  AddRow(PanelThresholds, thresholds, "Max distance to plane:", EditMaxPlaneDist);
  // The captions of these two rows are kept in members because RANSAC and box extraction hide the
  // rows while the distance row above remains.
  LabelMaxPointPointDist = AddRow(PanelThresholds, thresholds, "Max point - point distance:", EditMaxPointPointDist);
  LabelMaxNormalChange = AddRow(PanelThresholds, thresholds, "Max normal change:", EditMaxNormalChange);

  PanelRANSAC = new QWidget(PanelSettings);
  PanelRANSAC->setObjectName(QStringLiteral("PanelRANSAC"));
  auto* ransac = new QFormLayout(PanelRANSAC);
  EditMaxNumberOfPlanes = NewRangeEdit<TPBNumEdit>(PanelRANSAC, "EditMaxNumberOfPlanes", 1, 1000, 10, 0);
  AddRow(PanelRANSAC, ransac, "Max number of planes:", EditMaxNumberOfPlanes);

  PanelLineStraightness = new QWidget(PanelSettings);
  PanelLineStraightness->setObjectName(QStringLiteral("PanelLineStraightness"));
  auto* line = new QVBoxLayout(PanelLineStraightness);
  LabelLineStraightness = NewLabel(PanelLineStraightness, "LabelLineStraightness", "Line straightness: -");
  line->addWidget(LabelLineStraightness);

  for (QWidget* w :
       std::initializer_list<QWidget*>{Panel1, Panel2, PanelThresholds, PanelRANSAC, PanelLineStraightness})
    settings->addWidget(w);
  settings->addStretch(1);
  // Connected after the box has been filled, so filling it does not call the handler before the
  // panels exist.
  connect(ComboBoxExtractionMethod, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxExtractionMethodChange(); });
  // Called by hand once, since the first row was chosen before the connection was made and the
  // panels still have to match it.
  ComboBoxExtractionMethodChange();
}

TOPlaneExtractionFeatureForm::~TOPlaneExtractionFeatureForm() = default;

// ---- Rebuild

void TOPlaneExtractionFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Mode = 1;
  cycle.InputCopyWhenHidden = true;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to extract plane (%s)", ""};
  // Operate does the work when the cycle calls it and signals failure by throwing the component's
  // message; the report text has its %s for that message.
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) { Operate(output, gauge); };
  RunRebuildCycle(cycle);
}

void TOPlaneExtractionFeatureForm::Operate(TSysModel& output, TGauge* gauge) {
  TSysModel* input = GetInputModel();
  // The outlines belong to the previous result from now on. Without this reset DrawPlanes would go
  // on showing them for the new one.
  PlanesFitted = false;
  // Both models are marked because the components read the input and write the output. This has to
  // come before Execute, which works from the selection.
  SetSelectedFacetCorners(&output);
  SetSelectedFacetCorners(input);
  const int item = ComboBoxExtractionMethod->currentIndex();
  const bool project = CheckBoxProject->isChecked();

  // The plane component is set up for every method, but it is executed only in the last branch,
  // for the five plane methods.
  TecPlaneExtractionComponentA& plane = *ecPlaneExtractionComponentA1;
  plane.IModel = input;
  plane.OModel = &output;
  plane.ProgressGauge = gauge;
  plane.MaxAlowedPointPlaneDist = static_cast<float>(EditMaxPlaneDist->GetValue());
  plane.MaxAlowedPointPointDist = static_cast<float>(EditMaxPointPointDist->GetValue());
  plane.MaxNormalChange = static_cast<float>(EditMaxNormalChange->GetValue());
  // Rounded to the nearest whole number, not cut off: 9.6 gives 10 planes.
  plane.MaxNumberOfPlanes = static_cast<int32_t>(std::lround(double(EditMaxNumberOfPlanes->GetValue())));
  plane.ProjectPlanePoints = project;
  plane.ReducePlanePoints = CheckBoxReduce->isChecked();
  switch (item) {
    case kSelectedOnly:
      plane.ExtractionMethod = emUseSelectedOnly;
      break;
    case kExpand:
      plane.ExtractionMethod = emExpandFromSelected;
      break;
    case kAutomatic:
      plane.ExtractionMethod = emAutomatic;
      break;
    case kRansac:
      plane.ExtractionMethod = emAutomaticRANSAC;
      break;
    case kBox:
      plane.ExtractionMethod = emExtractBox;
      break;
    // Line and hole extraction keep the plane component's method as it is, since they do not
    // execute it.
    default:
      break;
  }

  // The components copy the input into the output before they work.
  if (item == kLine) {
    TecLineExtractionComponentA& c = *ecLineExtractionComponentA1;
    c.ExtractionMethod = leTwoPlanesFromMarkedPoints;
    c.IModel = input;
    c.OModel = &output;
    c.ProgressGauge = gauge;
    c.ProgressStart = 0;
    c.ProgressEnd = 100;
    c.ProjectPoints = project;
    // A result other than 0 means failure. The exception leaves Operate before LineResult is set
    // and before the label is written.
    if (c.Execute() != 0) throw Exception(c.MessageText);
    LineResult = true;
    // Projecting moves points, so facet and vertex normals computed for the old positions no
    // longer fit.
    if (project) output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    if (input) input->RenderInvalid = 1;
    LabelLineStraightness->setText(
        QString::fromStdString("Line straightness: " + Format("%4.4f", {double(c.GetLineStraightness())})));
  } else if (item == kHole) {
    TecHoleExtractionComponentA& c = *ecHoleExtractionComponentA1;
    c.ExtractionMethod = heFromSelected;
    c.IModel = input;
    c.OModel = &output;
    c.ProgressGauge = gauge;
    c.ProgressStart = 0;
    c.ProgressEnd = 100;
    if (c.Execute() != 0) throw Exception(c.MessageText);
    HoleResult = true;
  } else {
    if (plane.Execute() != 0) throw Exception(plane.MessageText);
    // Point and normal are copied into the form, where they stay readable apart from the
    // component.
    PlanePoint = plane.ResultPoint;
    PlaneNormal = plane.ResultNormal;
    // PlaneResult is true only for the two methods that start from the selection, while
    // PlanesResult is set after each successful plane method. Drawing accepts either of them.
    PlaneResult = item == kSelectedOnly || item == kExpand;
    PlanesResult = true;
    LabelMaxDistance->setText(
        QString::fromStdString(Format("Max distance to plane: %4.3f", {double(plane.GetMaxPointPlaneDistance())})));
    LabelAverageDistance->setText(QString::fromStdString(
        Format("Average distance to plane: %4.3f", {double(plane.GetAveragePointPlaneDistance())})));
    LabelPlaneNormal->setText(QString::fromStdString(Triple(PlaneNormal)));
    LabelPlanePoint->setText(QString::fromStdString(Triple(PlanePoint)));
    if (project) output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  }
  // Asks for the model's drawing data to be made anew, as its geometry and flags have changed.
  output.RenderInvalid = 1;
  // The output hands on no selection.
  for (TSysVertex* v : output.Vertices) v->Flags &= ~1u;
  // The mask removes bit 0 and leaves the other flags: a value of 5 becomes 4. It must follow
  // Execute, which still needs the marks.
  for (TSysFacet* f : output.Facets) f->Flags &= ~1u;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Controls

void TOPlaneExtractionFeatureForm::ResetLabels() {
  LabelMaxDistance->setText(QStringLiteral("Max distance to plane: -"));
  LabelAverageDistance->setText(QStringLiteral("Average distance to plane: - "));
  LabelPlaneNormal->setText(QStringLiteral("(-, -, -)"));
  LabelPlanePoint->setText(QStringLiteral("(-, -, -)"));
  LabelLineStraightness->setText(QStringLiteral("Line straightness: -"));
}

void TOPlaneExtractionFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // The numbers go back to dashes when the window is shown; the next successful rebuild fills in
  // those of its method.
  ResetLabels();
  ComboBoxExtractionMethodChange();
}

// Goes back to a fixed starting state first, so the outcome depends on the chosen row and not on
// the one before it. Use selected only and HOLE extraction leave all three optional panels hidden;
// Panel1 and Panel2 are not touched.
void TOPlaneExtractionFeatureForm::ComboBoxExtractionMethodChange() {
  PanelRANSAC->setVisible(false);
  PanelLineStraightness->setVisible(false);
  PanelThresholds->setVisible(false);
  for (QWidget* w : std::initializer_list<QWidget*>{EditMaxPointPointDist, EditMaxNormalChange, LabelMaxPointPointDist,
                                                    LabelMaxNormalChange})
    w->setVisible(true);
  const int item = ComboBoxExtractionMethod->currentIndex();
  if (item == kExpand || item == kAutomatic) PanelThresholds->setVisible(true);
  if (item == kLine) PanelLineStraightness->setVisible(true);
  if (item == kRansac) PanelRANSAC->setVisible(true);
  // These two use the distance threshold alone. RANSAC thus shows the plane count and "Max
  // distance to plane", and a box shows just the distance.
  if (item == kRansac || item == kBox) {
    PanelThresholds->setVisible(true);
    for (QWidget* w : std::initializer_list<QWidget*>{EditMaxPointPointDist, EditMaxNormalChange,
                                                      LabelMaxPointPointDist, LabelMaxNormalChange})
      w->setVisible(false);
  }
}

// Clearing the four flags ends the drawing of the result. The components keep their values, and
// the next successful Operate raises the flags it needs.
void TOPlaneExtractionFeatureForm::BtnOKClick() {
  TOFeatureForm::BtnOKClick();
  PlaneResult = false;
  PlanesResult = false;
  LineResult = false;
  HoleResult = false;
}

// ---- Drawing

void TOPlaneExtractionFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // In mode 0 only the base class draws; the results are added in the other modes.
  if (mode == 0) return;
  // Needed for the half-transparent planes. Blending is also why the disc and arrow colours carry
  // a full alpha byte.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (PlaneResult || PlanesResult) DrawPlanes();
  if (LineResult) {
    const TecLineExtractionComponentA& c = *ecLineExtractionComponentA1;
    DrawArrow3D(c.LineStart, c.LineEnd, kBlue, kBlue, 1, 0.1f, 0.1f);
    for (const auto& [point, normal, colour] :
         {std::tuple{c.Plane1Point, c.Plane1Normal, kDarkGreen}, std::tuple{c.Plane2Point, c.Plane2Normal, kPurple}}) {
      // Two discs at the same point, one with the normal and one against it, so the plane shows
      // from either side.
      DrawDisc3D(point, normal, colour, 6);
      DrawDisc3D(point, VectorNegate3f(normal), colour, 6);
    }
  }
  if (HoleResult) DrawHoleResult(*ecHoleExtractionComponentA1);
}

void TOPlaneExtractionFeatureForm::DrawPlanes() {
  TecPlaneExtractionComponentA& plane = *ecPlaneExtractionComponentA1;
  if (!PlanesFitted) {
    // The outlines need the planes' points, which live in the output.
    if (plane.OModel) plane.FitPlanes();
    // Set even when there is no output model to fit, so the fit is tried once per rebuild and not
    // at every redraw.
    PlanesFitted = true;
  }
  // The single-winding fan would vanish from behind with culling on, and without lighting the
  // colour is the one given by glColor4f.
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  // Compresses the depths slightly towards the viewer: a depth of 0.5 is stored as 0.49995 and
  // wins against a surface at the same place.
  glDepthRange(0, kOPlaneExtractionFeatureFormPlaneDepthFar);
  const int item = ComboBoxExtractionMethod->currentIndex();
  if (item == kSelectedOnly || item == kExpand) {
    glColor4f(1, 0, 0, 0.5f);
    // These methods give one plane, so the first outline is enough; an empty list draws nothing.
    if (!plane.Outlines.empty()) DrawFan(OutlineOf(plane.Outlines.front().get()), /*bothWindings=*/false);
  } else {
    const size_t n = plane.Outlines.size();
    for (size_t i = 0; i < n; ++i) {
      // Spreads the colours from red to yellow over the planes: three planes get green parts of 0,
      // 0.5 and 1. A single plane takes 0, which avoids dividing by n - 1 = 0.
      const float g = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
      glColor4f(1, g, 0, 0.5f);
      DrawFan(OutlineOf(plane.Outlines[i].get()), /*bothWindings=*/true);
    }
  }
  // The full range is put back, or whatever is drawn next would be pulled forward as well.
  glDepthRange(0, 1);
}

// ---- Registration

void RegisterPlaneExtractionOperationForm() {
  // The form is created with the document as owner; the line below adds the record that keeps its
  // component state in tree files.
  RegisterFeatureClass("TOPlaneExtractionFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOPlaneExtractionFeatureForm>(document); });
  RegisterTreeFileKind(afOPlaneExtraction, ComponentStateRecord(afOPlaneExtraction, 1));
}
