/*
 * Measure turns two picked features into world-space directions and points, derives the angle and
 * a segment to anchor the drawing, and leaves all of it in public fields that OpenGLDraw,
 * GetReportData and UpdateResultLine read later. CheckReferences has to succeed first, because it
 * sets PairKind, which selects the feature casts, the geometry and the report text from then on.
 * The outer/inner and true/local choices are read again at each draw, so changing them needs only
 * a Redraw. Single-precision vectors are stored, while the angle and the plane overlap are
 * computed in double.
 */
#include "inspection/qt/IAngleMeasureFeatureFormUnit.h"

#include <GL/gl.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qt/ICylinderExtractFeatureFormUnit.h"
#include "inspection/qt/ILineExtractFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "platform/Color.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/GLOverlayDrawing.h"

WB_REGISTER_CLASS(TIAngleMeasureFeatureForm);

namespace {

// These texts are both the combo box entries and the keys that CheckReferences compares with
// currentText(). If an entry's text differed from its constant, none of the method checks would
// match and any valid pair would be accepted.
const QString kAnglePlanePlane = QStringLiteral("Plane-Plane");
const QString kAngleLineLine = QStringLiteral("Line-Line");
const QString kAngleCylCyl = QStringLiteral("Cylinder-Cylinder");
constexpr const char* kAngleRefused = "Angle measure not available for selected geometric feature.";
constexpr float kAngleArcRadius = 2.0f;
constexpr int32_t kAngleArcSegments = 20;
constexpr float kAngleLegLength = 3.0f;
// Outline points this far from the common line are not on it.
constexpr double kAngleFarFromLine = 1e9;
// Start value for a range that has seen no point yet; AngleHasExtremes recognises it afterwards,
// so the two must change together.
constexpr double kAngleNoExtreme = 1e20;

void AngleVertex(const TVector3f& p) { glVertex3f(p.X, p.Y, p.Z); }

// The outline of a plane feature moved by Transform.
std::vector<TVector3f> AngleOutline(const TIPlaneExtractFeatureForm& plane, const TMatrix4x4f& transform) {
  // The ring is a local copy, so moving its points leaves the plane feature's own outline as it
  // was.
  std::vector<TVector3f> ring = plane.OutlinePolygon();
  for (TVector3f& v : ring) v = PointTransform4x4f(v, transform);
  return ring;
}

// The mean of the corner points, not the centre of area: (0,0,0), (4,0,0), (4,2,0) and (0,2,0)
// give (2,1,0). An empty ring gives the zero vector instead of a division by zero.
TVector3f AngleCentroid(const std::vector<TVector3f>& ring) {
  TVector3d sum{};
  for (const TVector3f& v : ring) sum = VectorAdd3d(sum, Vector3fTo3d(v));
  return ring.empty() ? TVector3f{} : Vector3dTo3f(VectorScale3d(sum, 1.0 / static_cast<double>(ring.size())));
}

// The extremes of the outline's parameters along the line (Point, unit
// Direction); they stay at their start values without an outline.
void AngleRange(const std::vector<TVector3f>& ring, const TVector3d& point, const TVector3d& direction, double& lo,
                double& hi) {
  lo = kAngleNoExtreme;
  hi = -kAngleNoExtreme;
  for (const TVector3f& v : ring) {
    // t is the distance along the line and off the part perpendicular to it. With the line through
    // the origin along (1,0,0), the corner (3,4,0) has t = 3 and off = (0,4,0), length 4, so it
    // counts with 3. The split holds only for a unit direction.
    const TVector3d d = VectorSub3d(Vector3fTo3d(v), point);
    const double t = VectorDot3d(d, direction);
    const TVector3d off = VectorSub3d(d, VectorScale3d(direction, t));
    if (VectorLength3d(off) > kAngleFarFromLine) continue;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
}

// Both limits work out at 1e18 in size: lo must lie below 1e18 and hi above -1e18. Untouched start
// values of 1e20 and -1e20 fail, while real coordinates pass.
bool AngleHasExtremes(double lo, double hi) { return lo < kAngleNoExtreme - 9.9e19 && hi > -kAngleNoExtreme + 9.9e19; }

}  // namespace

TIAngleMeasureFeatureForm::TIAngleMeasureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIMeasureFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Angle measure"));
  auto* settings = new QVBoxLayout(TabSheetSettings);
  auto box = [this](const char* name, const char* caption) {
    auto* b = new QGroupBox(QString::fromUtf8(caption), TabSheetSettings);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  GroupBoxAngleMeasureMethod = box("GroupBoxAngleMeasureMethod", "Measure between");
  auto* method = new QVBoxLayout(GroupBoxAngleMeasureMethod);
  // The choice has no handler connected here; it takes effect when CheckReferences next reads it.
  ComboBoxMeasureMethod = NewComboBox(GroupBoxAngleMeasureMethod, "ComboBoxMeasureMethod",
                                      {kAnglePlanePlane, kAngleLineLine, kAngleCylCyl}, 0);
  method->addWidget(ComboBoxMeasureMethod);

  GroupBoxPlanePlane = box("GroupBoxPlanePlane", "Measure settings");
  auto* measure = new QHBoxLayout(GroupBoxPlanePlane);
  RadioGroupIntersectionDisplay = NewRadioGroup(GroupBoxPlanePlane, "RadioGroupIntersectionDisplay", "Intersection",
                                                {QStringLiteral("True display"), QStringLiteral("Local display")});
  RadioGroupAngleDisplay = NewRadioGroup(GroupBoxPlanePlane, "RadioGroupAngleDisplay", "Angle",
                                         {QStringLiteral("Show inner"), QStringLiteral("Show outer")});
  // Both defaults are set before the signals are connected below, so building the form does not
  // trigger a Redraw.
  RadioGroupIntersectionDisplay->SetItemIndex(0);
  RadioGroupAngleDisplay->SetItemIndex(0);
  measure->addWidget(RadioGroupIntersectionDisplay);
  measure->addWidget(RadioGroupAngleDisplay);

  GroupBoxMeasureResult = box("GroupBoxMeasureResult", "Result");
  auto* result = new QGridLayout(GroupBoxMeasureResult);
  LabelAngleMeasureResult = NewLabel(GroupBoxMeasureResult, "LabelAngleMeasureResult", "Measured angle [deg.]:");
  LabelAngle = NewLabel(GroupBoxMeasureResult, "LabelAngle", "0");
  result->addWidget(LabelAngleMeasureResult, 0, 0);
  result->addWidget(LabelAngle, 0, 1);

  GroupBoxAngleReferences = box("GroupBoxAngleReferences", "References");
  auto* refs = new QVBoxLayout(GroupBoxAngleReferences);
  ListBoxAngleMeasureRefForm = new QListWidget(GroupBoxAngleReferences);
  ListBoxAngleMeasureRefForm->setObjectName(QStringLiteral("ListBoxAngleMeasureRefForm"));
  ListBoxAngleMeasureRefForm->setFixedHeight(48);
  BtnClearAngleRef = NewButton(GroupBoxAngleReferences, "BtnClearAngleRef", "Clear", nullptr);
  refs->addWidget(ListBoxAngleMeasureRefForm);
  refs->addWidget(BtnClearAngleRef, 0, Qt::AlignRight);

  for (QWidget* w : std::initializer_list<QWidget*>{GroupBoxAngleMeasureMethod, GroupBoxPlanePlane,
                                                    GroupBoxMeasureResult, GroupBoxAngleReferences})
    settings->addWidget(w);
  settings->addStretch(1);
  PageControl1->setCurrentWidget(TabSheetSettings);

  connect(BtnClearAngleRef, &QPushButton::clicked, this, [this] { BtnClearAngleRefClick(); });
  connect(RadioGroupAngleDisplay, &TRadioGroup::ItemIndexChanged, this, [this] { RadioGroupAngleDisplayClick(); });
  connect(RadioGroupIntersectionDisplay, &TRadioGroup::ItemIndexChanged, this,
          [this] { RadioGroupIntersectionDisplayClick(); });
  // The rules accept each of the three kinds for either reference, so a plane and a line can be
  // picked together; that the pair fits is tested later, in CheckReferences.
  SetReferenceRules({{afIPlaneExtract, afILineExtract, afICylinderExtract},
                     kAngleRefused,
                     /*PassesOverItself=*/false,
                     /*HighlightsWhileHidden=*/false},
                    ListBoxAngleMeasureRefForm);
  KeyNewControls("IAngleMeasureFeatureForm");
}

TIAngleMeasureFeatureForm::~TIAngleMeasureFeatureForm() = default;

// ---- References and display

void TIAngleMeasureFeatureForm::RadioGroupAngleDisplayClick() { Redraw(); }

void TIAngleMeasureFeatureForm::RadioGroupIntersectionDisplayClick() { Redraw(); }

// Index 1 is the second entry given to the radio group in the constructor, so the order of the
// entries there matters.
bool TIAngleMeasureFeatureForm::ShowOuter() const { return RadioGroupAngleDisplay->GetItemIndex() == 1; }

bool TIAngleMeasureFeatureForm::CheckReferences() {
  TIFeatureForm* ref1 = Reference1();
  TIFeatureForm* ref2 = Reference2();
  // With a reference still lacking, the check fails silently; the messages below appear only once
  // two features are there and do not fit the method.
  if (!ref1 || !ref2) return false;
  int kind = -1;
  if (dynamic_cast<TIPlaneExtractFeatureForm*>(ref1) && dynamic_cast<TIPlaneExtractFeatureForm*>(ref2))
    kind = 0;
  else if (dynamic_cast<TILineExtractFeatureForm*>(ref1) && dynamic_cast<TILineExtractFeatureForm*>(ref2))
    kind = 1;
  else if (dynamic_cast<TICylinderExtractFeatureForm*>(ref1) && dynamic_cast<TICylinderExtractFeatureForm*>(ref2))
    kind = 2;
  // A mixed pair leaves PairKind at its former value, so PairKind means something only after this
  // method has returned true.
  if (kind >= 0) PairKind = static_cast<uint8_t>(kind);
  const QString method = ComboBoxMeasureMethod->currentText();
  // The pair must match the chosen method as well as itself: two lines give kind 1, which is
  // refused while Plane-Plane is selected.
  if (method == kAnglePlanePlane && kind != 0) {
    ShowMessageWide("Plane-Plane measurement requires two plane features.");
    return false;
  }
  if (method == kAngleLineLine && kind != 1) {
    ShowMessageWide("Line-Line measurement requires two line features.");
    return false;
  }
  if (method == kAngleCylCyl && kind != 2) {
    ShowMessageWide("Cylinder-Cylinder measurement requires two cylinder features.");
    return false;
  }
  // Reached with a kind of -1 only if the combo text equals none of the three constants.
  return kind >= 0;
}

void TIAngleMeasureFeatureForm::ShowAngle(double value) {
  LabelAngle->setText(QString::fromStdString(Format("%4.3f", {value})));
  // The memo is emptied first because OpenGLDraw also comes through here; otherwise each repaint
  // would add another line.
  ResetMemo();
  AddMemoLine(Format("%4.3f deg.", {value}));
}

// Relies on CheckReferences having accepted the same two references: the casts below take PairKind
// at its word and their results are used directly.
void TIAngleMeasureFeatureForm::Measure() {
  TIFeatureForm* ref1 = Reference1();
  TIFeatureForm* ref2 = Reference2();
  // The placements stay in the members because OpenGLDraw moves the plane outlines with them
  // again; a draw therefore shows the positions of the last measurement.
  ReferencePlacement(ref1, Transform1, Rotation1);
  ReferencePlacement(ref2, Transform2, Rotation2);
  TVector3f d1{}, p1{}, d2{}, p2{}, end1{};
  if (PairKind == 0) {
    auto* a = dynamic_cast<TIPlaneExtractFeatureForm*>(ref1);
    auto* b = dynamic_cast<TIPlaneExtractFeatureForm*>(ref2);
    d1 = a->PlaneNormal, p1 = a->PlanePoint, d2 = b->PlaneNormal, p2 = b->PlanePoint;
  } else if (PairKind == 1) {
    auto* a = dynamic_cast<TILineExtractFeatureForm*>(ref1);
    auto* b = dynamic_cast<TILineExtractFeatureForm*>(ref2);
    d1 = a->LineVector, p1 = a->LineStart, d2 = b->LineVector, p2 = b->LineStart;
    // The second end of the first feature is needed only to find the middle where the arc will
    // stand. Planes leave it at zero, since MeasurePlanes computes their segment.
    end1 = VectorAdd3f(a->LineStart, a->LineVector);
  } else if (PairKind == 2) {
    auto* a = dynamic_cast<TICylinderExtractFeatureForm*>(ref1);
    auto* b = dynamic_cast<TICylinderExtractFeatureForm*>(ref2);
    d1 = a->CylinderAxis, p1 = a->CylinderAxisPoint, d2 = b->CylinderAxis, p2 = b->CylinderAxisPoint;
    end1 = a->CylinderEndMax;
  } else {
    throw Exception("Angle measure not implemented");
  }
  // Directions take the rotation alone, points the full transform; a translation applied to a
  // direction would change the angle.
  Direction1 = VectorTransform3x3f(d1, Rotation1);
  Direction2 = VectorTransform3x3f(d2, Rotation2);
  Point1 = PointTransform4x4f(p1, Transform1);
  Point2 = PointTransform4x4f(p2, Transform2);
  TVector3d a = Vector3fTo3d(Direction1), b = Vector3fTo3d(Direction2);
  const double la = VectorLength3d(a), lb = VectorLength3d(b);
  // A zero-length direction stays zero, which avoids dividing by zero.
  if (la > 0) a = VectorScale3d(a, 1 / la);
  if (lb > 0) b = VectorScale3d(b, 1 / lb);
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos would return
  // NaN, hence the clamp. Directions (1,0,0) and (0,1,0) have the dot product 0 and give 90; the
  // result lies in 0 to 180.
  Angle = std::acos(std::clamp(VectorDot3d(a, b), -1.0, 1.0)) * 360 / (2 * std::numbers::pi);
  // An inner angle of 60 is stored as 300, so the reports and the result line carry the choice
  // that was set at this moment.
  if (ShowOuter()) Angle = 360 - Angle;
  ShowAngle(Angle);
  if (PairKind == 0) {
    // Runs last because it needs Point1, Point2, both directions and both transforms in place.
    MeasurePlanes();
  } else {
    // For lines and cylinders the segment lies on the first feature alone, so no overlap has to be
    // found and the geometry is valid at once.
    GeometryValid = true;
    SegmentA = Point1;
    SegmentB = PointTransform4x4f(end1, Transform1);
  }
}

// Cuts the planes' common line down to the part that both outlines cover, by projecting each
// outline onto the line and intersecting the two parameter ranges.
void TIAngleMeasureFeatureForm::MeasurePlanes() {
  auto* plane1 = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference1());
  auto* plane2 = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference2());
  PlanePlaneIntersect3f(Point1, Direction1, Point2, Direction2, LinePoint, LineDirection);
  const TVector3d point = Vector3fTo3d(LinePoint), direction = Vector3fTo3d(LineDirection);
  double min1 = 0, max1 = 0, min2 = 0, max2 = 0;
  AngleRange(AngleOutline(*plane1, Transform1), point, direction, min1, max1);
  AngleRange(AngleOutline(*plane2, Transform2), point, direction, min2, max2);
  // The overlap ends at the smaller maximum and starts at the larger minimum: ranges 0 to 10 and 4
  // to 15 put SegmentA at 10 and SegmentB at 4. For ranges that do not meet, such as 0 to 3 and 5
  // to 9, the segment spans the gap from 3 to 5.
  SegmentA = Vector3dTo3f(VectorAdd3d(point, VectorScale3d(direction, std::min(max1, max2))));
  SegmentB = Vector3dTo3f(VectorAdd3d(point, VectorScale3d(direction, std::max(min1, min2))));
  // An outline without points keeps its start values and makes the geometry invalid, which stops
  // the drawing but not the angle. A zero line direction gives t = 0 for each counted point, so
  // that range is 0 to 0 and still passes.
  GeometryValid = AngleHasExtremes(min1, max1) && AngleHasExtremes(min2, max2);
}

// ---- Reports

bool TIAngleMeasureFeatureForm::GetReportData(int32_t reportType, std::string& caption,
                                              std::vector<std::string>& values, std::vector<std::string>& names,
                                              std::vector<std::string>& bookmarks, std::string& tableCaption) {
  // The base class goes first, so the angle is appended behind its entries and the table caption
  // set below replaces the one it left. Its answer is returned unchanged, whether or not an angle
  // is added.
  const bool include = TIMeasureFeatureForm::GetReportData(reportType, caption, values, names, bookmarks, tableCaption);
  // An angle only from a rebuild that measured one: a measure without its
  // references would report a stale or zero angle.
  if (ResultValid && (PairKind == 0 || PairKind == 2)) {
    // Name and value are pushed together to keep the two lists in step. A line pair adds neither
    // and keeps the base caption.
    names.push_back("Angle");
    values.push_back(Format("%4.3f", {Angle}));
    tableCaption = PairKind == 0 ? "Plane to plane angle" : "Cylinder to cylinder angle";
  }
  return include;
}

void TIAngleMeasureFeatureForm::UpdateResultLine() {
  // Without a tree item the name field is empty but its separators remain, as in ";;60.000".
  ResultLine = ";" + (FTreeItem ? FTreeItem->GetText() : std::string()) + ";" + Format("%4.3f", {Angle});
}

// ---- Drawing

void TIAngleMeasureFeatureForm::OpenGLDraw(int32_t mode) {
  TIMeasureFeatureForm::OpenGLDraw(mode);
  // Cleared before the tests below, so a draw that stops early does not leave ArcDrawn claiming an
  // arc from an earlier one.
  ArcDrawn = false;
  if (mode == 0 || !Reference1() || !Reference2() || !PickVisible() || !ResultValid || !GeometryValid) return;
  glDisable(GL_BLEND);
  TVector3f centre{}, leg1{}, leg2{};
  const bool planes = PairKind == 0;
  // Parallel planes have no common line: their arc stands at the first
  // plane's centre, as in the local display.
  const bool trueDisplay = RadioGroupIntersectionDisplay->GetItemIndex() == 0 && VectorLength3f(LineDirection) > 0;
  // The intersection choice matters only in this branch; lines and cylinders are drawn alike under
  // both settings.
  if (planes) {
    auto* plane1 = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference1());
    auto* plane2 = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference2());
    if (!plane1 || !plane2) return;
    const std::vector<TVector3f> ring1 = AngleOutline(*plane1, Transform1);
    if (trueDisplay) {
      const std::vector<TVector3f> ring2 = AngleOutline(*plane2, Transform2);
      glDisable(GL_LIGHTING);
      glColor4f(1, 0, 0, 1);
      glLineWidth(1);
      glBegin(GL_LINES);
      AngleVertex(SegmentA);
      AngleVertex(SegmentB);
      glEnd();
      centre = VectorScale3f(VectorAdd3f(SegmentA, SegmentB), 0.5f);
      // The cross product of the normals runs along the common line, and crossing a normal with it
      // gives a vector inside that plane at right angles to the line. Normals (0,0,1) and (1,0,0)
      // give l = (0,1,0), leg1 = (-1,0,0) and leg2 = (0,0,1).
      const TVector3f l = VectorCross3f(Direction1, Direction2);
      leg1 = VectorNormalize3f(VectorCross3f(Direction1, l));
      leg2 = VectorNormalize3f(VectorCross3f(Direction2, l));
      // Each leg points into its own patch.
      if (VectorDot3f(leg1, VectorSub3f(AngleCentroid(ring1), centre)) < 0) leg1 = VectorScale3f(leg1, -1);
      if (VectorDot3f(leg2, VectorSub3f(AngleCentroid(ring2), centre)) < 0) leg2 = VectorScale3f(leg2, -1);
    } else {
      // Here the legs are the plane normals themselves, both drawn from the first plane's centre.
      centre = AngleCentroid(ring1);
      leg1 = VectorNormalize3f(Direction1);
      leg2 = VectorNormalize3f(Direction2);
    }
  } else {
    // The middle of the first line, or of the first cylinder's axis between its axis point and its
    // maximum end.
    centre = VectorScale3f(VectorAdd3f(SegmentA, SegmentB), 0.5f);
    leg1 = VectorNormalize3f(Direction1);
    leg2 = VectorNormalize3f(Direction2);
  }
  // The shown angle follows the inner/outer choice without a rebuild.
  float shown =
      std::acos(std::clamp(VectorDot3f(VectorNormalize3f(Direction1), VectorNormalize3f(Direction2)), -1.0f, 1.0f)) *
      360.0f / (2.0f * std::numbers::pi_v<float>);
  const bool outer = ShowOuter();
  // Only the label and the memo follow this value; Angle keeps what Measure stored.
  if (outer) shown = 360.0f - shown;
  ShowAngle(shown);

  const TColor black = static_cast<TColor>(0xFF000000u);
  DrawDottedThenSolid([&] {
    // The outer arc takes the legs in the opposite order to the inner one and sets the reflex
    // flag, so order and flag have to be changed together.
    if (outer)
      GLDrawAngleArc(centre, leg1, leg2, kAngleArcRadius, black, 1, kAngleArcSegments, /*Reflex=*/true);
    else
      GLDrawAngleArc(centre, leg2, leg1, kAngleArcRadius, black, 1, kAngleArcSegments, /*Reflex=*/false);
    glColor4f(0, 0, 0, 1);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    AngleVertex(centre);
    AngleVertex(VectorAdd3f(centre, VectorScale3f(leg1, kAngleLegLength)));
    glEnd();
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    AngleVertex(centre);
    AngleVertex(VectorAdd3f(centre, VectorScale3f(leg2, kAngleLegLength)));
    glEnd();
  });
  ArcDrawn = true;
  // Kept after the draw so that the layout can be read from outside; the values belong to this
  // draw only while ArcDrawn is true.
  ArcCentre = centre;
  ArcLeg1 = leg1;
  ArcLeg2 = leg2;
  ListValid = false;
  DrawBillboard(centre);
  glEnable(GL_BLEND);
}

// ---- Registration

void RegisterAngleMeasureForm() {
  RegisterMeasureForm<TIAngleMeasureFeatureForm>("TIAngleMeasureFeatureForm", afIAngleMeasure);
}
