/*
 * Lets the user click points on a model, lays a curve through them over the surface and shows its
 * length. Clicks become selections in voscControlPoints, MakeSpline turns those into one curve in
 * voscSpline, and MeasureSpline builds a tube along the curve's samples and takes the length from
 * it. Measuring happens while drawing, and an empty TubeModel is the sign that it has to be done
 * again. Each selection component works on its own copy of the output, so selections and models
 * have to be replaced in the right order. Before a curve exists the mouse adds points; afterwards
 * it drags them.
 */
#include "inspection/qt/OSplineMeasureFeatureFormUnit.h"

#include <GL/gl.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ImageHelpersUnit.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Color.h"
#include "platform/Gauge.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOSplineMeasureFeatureForm);

namespace {

// The ray passes near a point within this squared distance.
constexpr float kNearSqrDistance = 0.25f;
// The curve the points make: radius, sampling, precision and the drawn
// points' size, as the spline selection takes them.
constexpr float kSplineRadius = 0.2f;
// These values are handed to MarkSpline in MakeSpline, so each rebuilding of the curve uses the
// same ones.
constexpr float kSplineParameter = 0.25f;
constexpr float kSplinePrecision = 0.01f;
constexpr float kPointSize = 0.5f;
constexpr float kDragScaleFactor = 0.1f;
constexpr float kDragParameter = 0;
constexpr float kPointRadius = 0.5f;

TColor Opaque(int32_t r, int32_t g, int32_t b) {
  // Sets the top byte to FF for full alpha. The calculation is done in uint32_t because 0xFF000000
  // does not fit a signed 32-bit number.
  return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(RGBColor(r, g, b)));
}

// The gauge is optional; without one the step is simply not reported.
void GaugeAt(TGauge* gauge, int32_t value) {
  if (gauge) gauge->SetProgress(value);
}

}  // namespace

TOSplineMeasureFeatureForm::TOSplineMeasureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      voscControlPoints(std::make_unique<TvoSelectionComponentA>()),
      voscSpline(std::make_unique<TvoSelectionComponentA>()),
      TubeModel(std::make_unique<TSysModel>()),
      FPointsModel(std::make_unique<TSysModel>()),
      FSplineModel(std::make_unique<TSysModel>()) {
  setWindowTitle(QStringLiteral("Spline measure feature"));
  // The components hold plain pointers to models owned by the form. Whoever replaces one of these
  // models must set OModel again, as Operate does.
  voscControlPoints->OModel = FPointsModel.get();
  voscSpline->OModel = FSplineModel.get();
  voscSpline->AutoGridSize = true;

  auto* settings = new QVBoxLayout(PanelSettings);
  BtnClear = NewButton(PanelSettings, "BtnClear", "Clear", nullptr);
  BtnClear->setEnabled(false);
  settings->addWidget(BtnClear);
  GroupBox1 = new QGroupBox(QStringLiteral("Spline Measure"), PanelSettings);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* grid = new QGridLayout(GroupBox1);
  Label1 = NewLabel(GroupBox1, "Label1", "Length:");
  LabelLength = NewLabel(GroupBox1, "LabelLength", "0 mm.");
  Label2 = NewLabel(GroupBox1, "Label2", "Measure Unit");
  ComboBoxUnit = NewComboBox(GroupBox1, "ComboBoxUnit", {QStringLiteral("Millimeters"), QStringLiteral("Inches")}, 0);
  RadioButtonTube = new QRadioButton(QStringLiteral("Tube"), GroupBox1);
  RadioButtonTube->setObjectName(QStringLiteral("RadioButtonTube"));
  RadioButtonTube->setChecked(true);
  RadioButtonClosedSpline = new QRadioButton(QStringLiteral("Closed Spline"), GroupBox1);
  RadioButtonClosedSpline->setObjectName(QStringLiteral("RadioButtonClosedSpline"));
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(LabelLength, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(ComboBoxUnit, 1, 1);
  grid->addWidget(RadioButtonTube, 2, 0);
  grid->addWidget(RadioButtonClosedSpline, 2, 1);
  settings->addWidget(GroupBox1);
  settings->addStretch(1);

  // The radio buttons use clicked, which setChecked does not send, so only the user's choice
  // reaches RadioButtonKindClick.
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(ComboBoxUnit, &QComboBox::currentIndexChanged, this, [this] { ComboBoxUnitChange(); });
  connect(RadioButtonTube, &QRadioButton::clicked, this, [this] { RadioButtonKindClick(); });
  connect(RadioButtonClosedSpline, &QRadioButton::clicked, this, [this] { RadioButtonKindClick(); });
}

TOSplineMeasureFeatureForm::~TOSplineMeasureFeatureForm() {
  // The operations point into the models they were evaluated on.
  voscSpline->ClearSelections();
  // Done in the destructor's body because the members, models included, are destroyed only after
  // it has ended.
  voscControlPoints->ClearSelections();
}

// ---- State

int32_t TOSplineMeasureFeatureForm::ControlPointCount() const { return voscControlPoints->Count; }

TssaClosestSelection* TOSplineMeasureFeatureForm::ControlPoint(int32_t index) const {
  // May give null, for a missing selection or one without such data, and the loops over the points
  // test for it.
  TssaSelectionPtr* op = voscControlPoints->GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

TssaSplineSelection* TOSplineMeasureFeatureForm::Spline() const {
  // Only the first selection counts. That is enough because the curve is cleared before MakeSpline
  // is called again.
  return voscSpline->First ? voscSpline->First->DataAs<TssaSplineSelection>() : nullptr;
}

bool TOSplineMeasureFeatureForm::HasSpline() const { return voscSpline->Count > 0; }

TssaClosestSelection* TOSplineMeasureFeatureForm::ClosingPoint() const {
  const int32_t n = ControlPointCount();
  // The point a click must come near to finish the curve. With four points it is point 3 for a
  // tube and point 0 for a closed spline; a single point cannot be finished.
  if (n < 2) return nullptr;
  return ControlPoint(RadioButtonClosedSpline->isChecked() ? 0 : n - 1);
}

void TOSplineMeasureFeatureForm::ShowLength(float millimetres) {
  std::string text;
  // Lengths are kept in millimetres throughout; row 1 of the box, Inches, affects only the text.
  FormatLength(2, ComboBoxUnit->currentIndex() == 1, text, millimetres);
  LabelLength->setText(QString::fromStdString(text));
}

void TOSplineMeasureFeatureForm::EnableClear() { BtnClear->setEnabled(ControlPointCount() > 0); }

void TOSplineMeasureFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOSplineMeasureFeatureForm::MakeSpline() {
  // Adds a curve from the present control points to voscSpline. Callers clear that component
  // first, or the old curve would remain its first selection and still be the one measured.
  voscSpline->MarkSpline(/*Unselect=*/false, RadioButtonClosedSpline->isChecked(), /*SelectSmallest=*/false,
                         /*CutFacets=*/false, kSplineRadius, kSplineParameter, *voscControlPoints, ssaef_Facets,
                         /*RoundEnds=*/false, kDragParameter, kDragScaleFactor, kPointSize, kSplinePrecision);
}

// ---- Rebuild

void TOSplineMeasureFeatureForm::Rebuild() {
  // Length and label are zeroed before the cycle starts, so a rebuild that fails does not leave
  // the old number on display.
  ShowLength(0);
  FLength = 0;
  EnableClear();
  TRebuildCycle cycle;
  cycle.Mode = 3;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to perform spline measure (%s), try to replace objects", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) { Operate(output, gauge); };
  RunRebuildCycle(cycle);
}

void TOSplineMeasureFeatureForm::Operate(TSysModel& output, TGauge* gauge) {
  if (gauge) {
    gauge->SetMinValue(0);
    gauge->SetMaxValue(100);
  }
  GaugeAt(gauge, 10);
  // The operations' hits point into the models about to be replaced.
  voscSpline->ClearSelections();
  // The curve is dropped, but the control points stay: they are evaluated again on the new copy,
  // which is how the user's points survive a rebuild of the model.
  FPointsModel = std::make_unique<TSysModel>();
  FPointsModel->Assign(output);
  voscControlPoints->IModel = nullptr;
  voscControlPoints->OModel = FPointsModel.get();
  // Has to run before the hits are counted below, as it works on the model just assigned.
  if (voscControlPoints->Execute() != 0) throw Exception(voscControlPoints->MessageText);
  GaugeAt(gauge, 15);
  FSplineModel = std::make_unique<TSysModel>();
  FSplineModel->Assign(output);
  voscSpline->IModel = nullptr;
  voscSpline->OModel = FSplineModel.get();
  // Comes after OModel has been set, so the size is worked out for the new copy.
  voscSpline->UpdateGridSize();
  GaugeAt(gauge, 50);
  int32_t hits = 0;
  for (int32_t i = 0; i < ControlPointCount(); ++i)
    if (TssaClosestSelection* p = ControlPoint(i)) {
      // Found serves this form as the mark of a dragged point, and no point is being dragged after
      // a rebuild.
      p->Found = false;
      if (p->HitFacet) ++hits;
    }
  // A curve needs two points that lie on the model. Of three points with one that missed, two hits
  // remain and the curve is made; with a single hit there is none.
  if (hits > 1) MakeSpline();
  GaugeAt(gauge, 80);
  // An empty tube makes the next drawing measure the new curve.
  TubeModel = std::make_unique<TSysModel>();
  Redraw();
  GaugeAt(gauge, 100);
}

void TOSplineMeasureFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  Rebuild();
}

// ---- Controls

void TOSplineMeasureFeatureForm::ComboBoxUnitChange() {
  // The next drawing measures again and shows the length in the new unit.
  TubeModel = std::make_unique<TSysModel>();
  // Shows zero only until the redraw below has measured again.
  ShowLength(0);
  Redraw();
}

void TOSplineMeasureFeatureForm::BtnClearClick() {
  voscSpline->ClearSelections();
  voscControlPoints->ClearSelections();
  // With no points left, the rebuild makes no curve, shows a length of zero and disables the Clear
  // button.
  Rebuild();
}

void TOSplineMeasureFeatureForm::RadioButtonKindClick() {
  // Without a curve there is nothing to redo, as the chosen kind is read when the curve is made.
  if (HasSpline()) Rebuild();
}

// ---- View input

void TOSplineMeasureFeatureForm::PressAt(const TVector3f& origin, const TVector3f& direction, bool doubleClick) {
  // A press does one of three things: finish or remake the curve, grab a point of an existing
  // curve, or add a point. A double click or a press near the closing point comes first, but needs
  // at least two points.
  if ((doubleClick || NearEndPoint) && ControlPointCount() >= 2) {
    voscSpline->ClearSelections();
    TubeModel = std::make_unique<TSysModel>();
    MakeSpline();
    // The hover mark has done its work; left on, the next press would remake the curve instead of
    // grabbing a point.
    NearEndPoint = false;
  } else if (HasSpline()) {
    const TVector3f d = VectorNormalize3f(direction);
    TssaClosestSelection* grabbed = nullptr;
    // Starting at the limit rejects points 0.5 or more from the ray, as 0.5 squared is 0.25. With
    // squared distances of 0.2 and 0.1 the second point is grabbed; if none is nearer, nothing is.
    float best = kNearSqrDistance;
    for (int32_t i = 0; i < ControlPointCount(); ++i) {
      TssaClosestSelection* p = ControlPoint(i);
      if (!p || !p->HitFacet) continue;
      const float s = PointLineSqrDistance3f(p->HitPoint, origin, d);
      if (s < best) best = s, grabbed = p;
    }
    // Marks the point for MoveTo, which drags it, and for Release, which ends the drag.
    if (grabbed) grabbed->Found = true;
  } else {
    // The selection is stored before it is known whether the ray hit. On a hit the Found mark is
    // taken off again, since it would otherwise read as a drag; on a miss the new entry is
    // deleted.
    TssaSelectionPtr* op = voscControlPoints->StoreClosest(origin, direction);
    auto* p = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    // A click beside the model adds no point.
    if (p && p->Found)
      p->Found = false;
    else if (op)
      voscControlPoints->DeleteLast();
  }
  EnableClear();
  Redraw();
}

// Moves the grabbed point to where the ray meets the surface. The curve itself stays as it was
// during the drag and is remade in Release.
void TOSplineMeasureFeatureForm::MoveTo(const TVector3f& origin, const TVector3f& direction) {
  if (!HasSpline()) return;
  TssaClosestSelection* dragged = nullptr;
  for (int32_t i = 0; i < ControlPointCount() && !dragged; ++i)
    if (TssaClosestSelection* p = ControlPoint(i); p && p->Found) dragged = p;
  // The spline's copy of the output carries the facet search grid.
  TFacetSearchCubeAbstract* cube = FSplineModel ? FSplineModel->Facets.GetSearchCube() : nullptr;
  // No grabbed point or no search grid means there is nothing to move.
  if (!dragged || !cube) return;
  const TVector3f d = VectorNormalize3f(direction);
  TSysFacet* facet = nullptr;
  TVector3f hit{};
  cube->IntersectSegment(origin, VectorScale3f(d, 1e6f), facet, hit);
  // When the cursor leaves the model, the point keeps its last place on the surface.
  if (!facet) return;
  // Ray, facet and hit point are replaced together, so that they all describe the same hit.
  dragged->Point = origin;
  dragged->Direction = d;
  dragged->HitFacet = facet;
  dragged->HitPoint = hit;
  Redraw();
}

void TOSplineMeasureFeatureForm::HoverAt(const TVector3f& origin, const TVector3f& direction) {
  // Hovering matters only while points are still being added and there are enough to finish.
  if (HasSpline() || ControlPointCount() < 2) return;
  const TssaClosestSelection* closing = ClosingPoint();
  // Recomputed at each move, so leaving the point withdraws the mark. PressAt reads it to finish
  // the curve and DrawControlPoints to colour the point.
  NearEndPoint =
      closing && PointLineSqrDistance3f(closing->HitPoint, origin, VectorNormalize3f(direction)) < kNearSqrDistance;
  Redraw();
}

void TOSplineMeasureFeatureForm::Release() {
  bool moved = false;
  for (int32_t i = 0; i < ControlPointCount(); ++i)
    if (TssaClosestSelection* p = ControlPoint(i); p && p->Found) {
      // All marks are removed before the curve is remade, so the next mouse move finds nothing to
      // drag.
      p->Found = false;
      moved = true;
    }
  // Only a grabbed point calls for a new curve; releasing the button after a mere click keeps the
  // curve and its measured length.
  if (moved) {
    TubeModel = std::make_unique<TSysModel>();
    voscSpline->ClearSelections();
    MakeSpline();
  }
  Redraw();
}

void TOSplineMeasureFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  // Reacts to the left button only, and only with a document to give the ray and an output model
  // to express it in.
  if (button != mbLeft || !shift.Contains(ssLeft) || !document || !FOutputModel) return;
  TVector3f origin{}, direction{};
  // The ray is wanted in the output model's own coordinates, where the hit points lie, so the
  // distances compare like with like.
  document->GetMouseRayInModel(x, y, FOutputModel, origin, direction);
  PressAt(origin, direction, shift.Contains(ssDouble));
}

bool TOSplineMeasureFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document || !FOutputModel) return false;
  TVector3f origin{}, direction{};
  document->GetMouseRayInModel(x, y, FOutputModel, origin, direction);
  // With the left button held the move is a drag, otherwise it is hovering. Either way the method
  // returns false.
  if (shift.Contains(ssLeft))
    MoveTo(origin, direction);
  else
    HoverAt(origin, direction);
  return false;
}

void TOSplineMeasureFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  // Called for whichever button is released; without a grabbed point it just redraws.
  Release();
}

// ---- Length and drawing

float TOSplineMeasureFeatureForm::MeasureSpline() {
  TssaSplineSelection* curve = Spline();
  // No curve, or one with fewer than two points, has a length of zero.
  if (!curve || !curve->Spline || curve->Spline->PointCount < 2) return FLength = 0;
  // This runs at every drawing, so a tube with facets counts as up to date and its length is
  // reused. Code that changes the curve or the unit must therefore empty TubeModel, or the old
  // length stays.
  if (TubeModel && TubeModel->Facets.Count > 0) return FLength;
  // The curve as it lies on the surface (its samples): what the user laid
  // on the model is measured, not the chords between the clicked points.
  FTubePoints.Clear();
  if (curve->Samples)
    for (int32_t i = 0; i < curve->Samples->Count(); ++i)
      FTubePoints.Add(new TSysVertex(curve->Samples->Get(i)->Position()));
  // The samples can be too few even when the curve has its points; a single sample gives no
  // stretch to measure.
  if (FTubePoints.Count() < 2) return FLength = 0;
  TubeModel = std::make_unique<TSysModel>();
  TqeCreateSplineCylinderComponentA tube;
  for (int32_t i = 0; i < FTubePoints.Count(); ++i) tube.ControlPoints.Add(FTubePoints.Get(i));
  // The tube is as thick as the curve: a radius of 0.2 gives a diameter of 0.4.
  tube.SplineCylinderDiameter = 2 * curve->Radius;
  tube.SplineType = stCatmullRom;
  tube.PerformSubdivision = false;
  tube.CloseSplineEnd = false;
  tube.CloseSplineEndSphere = false;
  tube.Closed = curve->Closed;
  tube.OModel = TubeModel.get();
  // The exception is caught in OpenGLDraw. FLength and the label are only written after this line,
  // once the tube has succeeded.
  if (tube.Execute() != 0) throw Exception(tube.MessageText);
  FLength = tube.SplineLength;
  TubeModel->Color = static_cast<uint32_t>(RGBColor(0, 128, 0));
  TubeModel->ColorFlags = 1;
  TubeModel->RenderInvalid = 1;
  ShowLength(FLength);
  return FLength;
}

void TOSplineMeasureFeatureForm::DrawControlPoints() {
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  const bool closed = RadioButtonClosedSpline->isChecked();
  const int32_t n = ControlPointCount();
  // Compared by address in the loop below, so exactly one point can take the hover colour.
  const TssaClosestSelection* closing = ClosingPoint();
  for (int32_t i = 0; i < n; ++i) {
    const TssaClosestSelection* p = ControlPoint(i);
    if (!p || !p->HitFacet) continue;
    // Blue unless a case below applies, and the first that fits wins: dragged is yellow, the
    // closing point under the cursor grey, the ends of an open curve teal. With four points on an
    // open curve, points 0 and 3 are teal and 1 and 2 blue.
    TColor colour = Opaque(0, 0, 255);
    if (p->Found)
      colour = Opaque(255, 255, 0);
    else if (p == closing && NearEndPoint)
      colour = Opaque(192, 192, 192);
    else if (!closed && (i == 0 || i == n - 1))
      colour = Opaque(0, 128, 128);
    DrawSphere3D(p->HitPoint, colour, 10, kPointRadius);
  }
}

void TOSplineMeasureFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // All of this feature's own drawing belongs to mode 0; the other modes get the base class only.
  if (mode != 0) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Points and tube are stored in model coordinates, so the model's own transform is applied
  // before they are drawn.
  if (FOutputModel && FOutputModel->Transform) MultGLMatrix(*FOutputModel->Transform);
  DrawControlPoints();
  // An exception must not leave this method here, or the matrix pushed above would never be
  // popped.
  try {
    MeasureSpline();
  } catch (const std::exception&) {
    // A curve the tube cannot follow shows no tube and no length.
    TubeModel = std::make_unique<TSysModel>();
  }
  if (TubeModel && TubeModel->Facets.Count > 0) {
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Used as it stands when there is no assembly form to ask for the view direction.
    TVector3f view{0, 0, -1};
    if (FAssemblyForm) FAssemblyForm->GetViewDirection(view);
    TVector3f local = view;
    // The tube is drawn in model space, so the direction is turned into that space too; without an
    // output model the world direction serves.
    if (FOutputModel) FOutputModel->WorldToModelVector(view, local);
    DrawSysModel(TubeModel.get(), local, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  }
  // Pairs with the push above and takes the model's transform off again for whatever is drawn
  // next.
  glPopMatrix();
}

// ---- Registration

void RegisterSplineMeasureForm() {
  // Spline measures are not stored in tree files.
  RegisterFeatureClass("TOSplineMeasureFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSplineMeasureFeatureForm>(document); });
}
