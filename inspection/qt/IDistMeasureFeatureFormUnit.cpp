/*
 * Measures the distance between two linked features, either point by point or from one plane's
 * outline to the other plane, and presents it as labels, dimension lines and report rows.
 * CheckReferences classifies the linked pair and stores PairKind, on which measuring, bookmark
 * names, report rows, the result line and drawing all branch, so it has to accept the links before
 * Measure runs. The measuring methods place both features by their transforms and leave distances
 * and end points in fields. Drawing and the report read those fields without measuring again, and
 * both are gated by ResultValid.
 */
#include "inspection/qt/IDistMeasureFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TIDistMeasureFeatureForm);

namespace {

// These texts both fill the combo box and are compared with its current text to pick the method,
// so an entry and its comparison have to share one constant. A text changed in one place alone
// would match no branch.
const QString kDistPointPoint = QStringLiteral("Point-Point");
const QString kDistPointPlane = QStringLiteral("Point-Plane");
const QString kDistPlanePlane = QStringLiteral("Plane-Plane");
const QString kDistSliceSlice = QStringLiteral("2DSlice-2DSlice");
constexpr const char* kDistRefused = "distance measure not available for selected geometric feature";
constexpr const char* kDistRequirements =
    "The requirements for the measure are not fulfilled, please check the type of references.";
// The dimension figures of two planes stand this far (model units) beside
// the outline.
constexpr float kDistSideOffset = 2;
// 180 divided by pi: acos(0) = 1.5708 rad times this gives 90 degrees.
constexpr double kDistRadToDeg = 57.29577951308232;

void DistVertex(const TVector3f& p) { glVertex3f(p.X, p.Y, p.Z); }

// Emits two bare vertices, so it has to be called between glBegin(GL_LINES) and glEnd.
void DistLine(const TVector3f& a, const TVector3f& b) {
  DistVertex(a);
  DistVertex(b);
}

TVector3f DistMid(const TVector3f& a, const TVector3f& b) { return VectorScale3f(VectorAdd3f(a, b), 0.5f); }

// The angle between A and B in degrees; 0 when either is nearly zero.
double DistAngleDegrees(const TVector3d& a, const TVector3d& b) {
  const double la = VectorLength3d(a), lb = VectorLength3d(b);
  if (la < 1e-9 || lb < 1e-9) return 0;
  // Rounding can push the quotient slightly past 1 for parallel vectors, and acos would then
  // return NaN; the clamp keeps it in range. The result lies between 0 and 180 degrees and carries
  // no sense of rotation.
  return std::acos(std::clamp(VectorDot3d(a, b) / (la * lb), -1.0, 1.0)) * kDistRadToDeg;
}

}  // namespace

TIDistMeasureFeatureForm::TIDistMeasureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIMeasureFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Distance measure"));
  auto* settings = new QVBoxLayout(TabSheetSettings);

  GroupBoxDistanceMeasureMethod = new QGroupBox(QStringLiteral("Measure between"), TabSheetSettings);
  GroupBoxDistanceMeasureMethod->setObjectName(QStringLiteral("GroupBoxDistanceMeasureMethod"));
  auto* method = new QVBoxLayout(GroupBoxDistanceMeasureMethod);
  ComboBoxMeasureMethod = NewComboBox(GroupBoxDistanceMeasureMethod, "ComboBoxMeasureMethod",
                                      {kDistPointPoint, kDistPointPlane, kDistPlanePlane, kDistSliceSlice}, 0);
  method->addWidget(ComboBoxMeasureMethod);

  GroupBoxDistanceReferences = new QGroupBox(QStringLiteral("References"), TabSheetSettings);
  GroupBoxDistanceReferences->setObjectName(QStringLiteral("GroupBoxDistanceReferences"));
  auto* refs = new QVBoxLayout(GroupBoxDistanceReferences);
  ListBoxDistMeasureRefForm = new QListWidget(GroupBoxDistanceReferences);
  ListBoxDistMeasureRefForm->setObjectName(QStringLiteral("ListBoxDistMeasureRefForm"));
  ListBoxDistMeasureRefForm->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBoxDistMeasureRefForm->setFixedHeight(48);
  BtnClearDistanceRef = NewButton(GroupBoxDistanceReferences, "BtnClearDistanceRef", "Clear", nullptr);
  refs->addWidget(ListBoxDistMeasureRefForm);
  refs->addWidget(BtnClearDistanceRef, 0, Qt::AlignRight);

  auto resultBox = [this](const char* name, const char* caption) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), TabSheetSettings);
    box->setObjectName(QString::fromLatin1(name));
    return box;
  };
  GroupBoxPointPoint = resultBox("GroupBoxPointPoint", "Point - Point distance");
  auto* pp = new QGridLayout(GroupBoxPointPoint);
  LabelPointPointDistText = NewLabel(GroupBoxPointPoint, "LabelPointPointDistText", "Average distance [mm]:");
  LabelPointPointDist = NewLabel(GroupBoxPointPoint, "LabelPointPointDist", "-");
  CheckBoxSignedDist =
      NewCheckBox(GroupBoxPointPoint, "CheckBoxSignedDist", "Signed distance (1. to 2. point)", /*checked=*/false);
  pp->addWidget(LabelPointPointDistText, 0, 0);
  pp->addWidget(LabelPointPointDist, 0, 1);
  pp->addWidget(CheckBoxSignedDist, 1, 0, 1, 2);

  GroupBoxPlanePlane = resultBox("GroupBoxPlanePlane", "Plane - Plane distance");
  auto* planes = new QGridLayout(GroupBoxPlanePlane);
  LabelPlanePlaneMinDistText = NewLabel(GroupBoxPlanePlane, "LabelPlanePlaneMinDistText", "Min. distance [mm]:");
  LabelPlanePlaneMinDist = NewLabel(GroupBoxPlanePlane, "LabelPlanePlaneMinDist", "-");
  LabelPlanePlaneMaxDistText = NewLabel(GroupBoxPlanePlane, "LabelPlanePlaneMaxDistText", "Max. distance [mm]:");
  LabelPlanePlaneMaxDist = NewLabel(GroupBoxPlanePlane, "LabelPlanePlaneMaxDist", "-");
  planes->addWidget(LabelPlanePlaneMinDistText, 0, 0);
  planes->addWidget(LabelPlanePlaneMinDist, 0, 1);
  planes->addWidget(LabelPlanePlaneMaxDistText, 1, 0);
  planes->addWidget(LabelPlanePlaneMaxDist, 1, 1);

  GroupBox2Dslice2Dslice = resultBox("GroupBox2Dslice2Dslice", "2D slice - 2D slice distance");
  auto* slices = new QGridLayout(GroupBox2Dslice2Dslice);
  Label2DSlice2DSliceMeanAbsDistText =
      NewLabel(GroupBox2Dslice2Dslice, "Label2DSlice2DSliceMeanAbsDistText", "Mean abs. distance [mm]:");
  Label2DSlice2DSliceMeanAbsDist = NewLabel(GroupBox2Dslice2Dslice, "Label2DSlice2DSliceMeanAbsDist", "-");
  Label2DSlice2DSliceMaxDistText =
      NewLabel(GroupBox2Dslice2Dslice, "Label2DSlice2DSliceMaxDistText", "Max. distance [mm]:");
  Label2DSlice2DSliceMaxDist = NewLabel(GroupBox2Dslice2Dslice, "Label2DSlice2DSliceMaxDist", "-");
  slices->addWidget(Label2DSlice2DSliceMeanAbsDistText, 0, 0);
  slices->addWidget(Label2DSlice2DSliceMeanAbsDist, 0, 1);
  slices->addWidget(Label2DSlice2DSliceMaxDistText, 1, 0);
  slices->addWidget(Label2DSlice2DSliceMaxDist, 1, 1);

  // The order of this list is the order from top to bottom on the settings page.
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBoxDistanceMeasureMethod, GroupBoxDistanceReferences,
                                                    GroupBoxPointPoint, GroupBoxPlanePlane, GroupBox2Dslice2Dslice})
    settings->addWidget(w);
  settings->addStretch(1);
  PageControl1->setCurrentWidget(TabSheetSettings);
  // Only the first method's results show until the combo box changes.
  GroupBoxPlanePlane->hide();
  GroupBox2Dslice2Dslice->hide();

  // Connected last, once all the group boxes exist: the combo box handler hides and shows them and
  // would meet null pointers if filling the combo box above had already triggered it.
  connect(BtnClearDistanceRef, &QPushButton::clicked, this, [this] { BtnClearDistanceRefClick(); });
  connect(ComboBoxMeasureMethod, &QComboBox::currentIndexChanged, this, [this] { ComboBoxMeasureMethodChange(); });
  // These kinds are what may be linked at all. Whether two linked features suit the chosen method
  // is decided later, in CheckReferences.
  SetReferenceRules({{afIPlaneExtract, afIPointExtract, afI2DSliceExtract},
                     kDistRefused,
                     /*PassesOverItself=*/true,
                     /*HighlightsWhileHidden=*/true},
                    ListBoxDistMeasureRefForm);
  KeyNewControls("IDistMeasureFeatureForm");
}

TIDistMeasureFeatureForm::~TIDistMeasureFeatureForm() = default;

// ---- Show and hide

void TIDistMeasureFeatureForm::FormShow() {
  // The method handler runs on each show, so the visible result group matches the combo box even
  // if its entry was set while the form was hidden.
  TIMeasureFeatureForm::FormShow();
  ComboBoxMeasureMethodChange();
}

// ---- References and method

void TIDistMeasureFeatureForm::ComboBoxMeasureMethodChange() {
  // Hiding all groups first means no branch below has to know which one was showing before.
  GroupBoxPointPoint->hide();
  GroupBoxPlanePlane->hide();
  GroupBox2Dslice2Dslice->hide();
  const QString method = ComboBoxMeasureMethod->currentText();
  if (method == kDistPointPoint)
    GroupBoxPointPoint->show();
  else if (method == kDistPlanePlane)
    GroupBoxPlanePlane->show();
  else if (method == kDistSliceSlice)
    GroupBox2Dslice2Dslice->show();
  else
    ShowMessageWide("Method not implemented yet.");
}

// Returns true when the two links fit the chosen method, and stores their PairKind on the way: 0
// for two point features, 1 for a point and a plane, 2 for two planes. A missing link gives a
// silent false, a mismatch gives false with a message, and unequal point counts throw, so callers
// have to be ready for an exception as well.
bool TIDistMeasureFeatureForm::CheckReferences() {
  TIFeatureForm* ref1 = Reference1();
  TIFeatureForm* ref2 = Reference2();
  if (!ref1 || !ref2) return false;
  auto* point1 = dynamic_cast<TIPointExtractFeatureForm*>(ref1);
  auto* point2 = dynamic_cast<TIPointExtractFeatureForm*>(ref2);
  const bool plane1 = dynamic_cast<TIPlaneExtractFeatureForm*>(ref1) != nullptr;
  const bool plane2 = dynamic_cast<TIPlaneExtractFeatureForm*>(ref2) != nullptr;
  int kind = -1;
  if (point1 && point2)
    kind = 0;
  else if ((point1 && plane2) || (plane1 && point2))
    kind = 1;
  else if (plane1 && plane2)
    kind = 2;
  // Points are paired by index, so both features need the same count; 3 points against 4 would
  // leave one without a partner.
  if (kind == 0 && point1->ExtractedPoints.size() != point2->ExtractedPoints.size())
    throw Exception("the two point features do not contain an equal amount of points");
  // Stored before the method is compared, so PairKind follows the linked features even when the
  // answer is false. An unrecognised pair leaves the former value in place.
  if (kind >= 0) PairKind = static_cast<uint8_t>(kind);
  const QString method = ComboBoxMeasureMethod->currentText();
  if ((method == kDistPointPoint && kind == 0) || (method == kDistPointPlane && kind == 1) ||
      (method == kDistPlanePlane && kind == 2))
    return true;
  ShowMessageWide(kDistRequirements);
  return false;
}

// ---- Rebuild

void TIDistMeasureFeatureForm::Measure() {
  // Relies on PairKind from an earlier CheckReferences; whatever is neither 0 nor 1 is measured as
  // two planes.
  if (PairKind == 0)
    MeasurePointPoint();
  else if (PairKind == 1)
    throw Exception("distance measure Point to Plane not implemented");
  else
    MeasurePlanePlane();
}

void TIDistMeasureFeatureForm::MeasurePointPoint() {
  // The casts are not tested for null, nor are the point counts compared again: both rest on
  // CheckReferences having accepted a point pair.
  auto* ref1 = dynamic_cast<TIPointExtractFeatureForm*>(Reference1());
  auto* ref2 = dynamic_cast<TIPointExtractFeatureForm*>(Reference2());
  ReferencePlacement(ref1, Transform1, Rotation1);
  ReferencePlacement(ref2, Transform2, Rotation2);
  const size_t n = ref1->ExtractedPoints.size();
  Points1.assign(n, TVector3f{});
  Points2.assign(n, TVector3f{});
  Distances.assign(n, 0.0f);
  const bool signedDistance = CheckBoxSignedDist->isChecked();
  // One normal for every pair: the one stored with the first point.
  TVector3d normal{};
  // A direction must not be shifted, hence the rotation alone, while the points below take the
  // full transform. Without stored normals the vector stays zero.
  if (!ref1->ExtractedNormals.empty())
    normal = Vector3fTo3d(VectorTransform3x3f(ref1->ExtractedNormals.front(), Rotation1));
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const TVector3f p = PointTransform4x4f(ref1->ExtractedPoints[i], Transform1);
    const TVector3f q = PointTransform4x4f(ref2->ExtractedPoints[i], Transform2);
    Points1[i] = p;
    Points2[i] = q;
    const TVector3d pq = VectorSub3d(Vector3fTo3d(q), Vector3fTo3d(p));
    double d = VectorLength3d(pq);
    // The sign is negative when the second point lies against the normal. With normal (0,0,1) and
    // pq (0,0,-2) the angle is 180 degrees, so the distance becomes -2. A zero normal or
    // coinciding points give angle 0 and leave the value positive.
    if (signedDistance && std::fabs(DistAngleDegrees(normal, pq)) > 90) d = -d;
    Distances[i] = static_cast<float>(d);
    sum += Distances[i];
  }
  // Signed distances can cancel out: 2 and -1 average to 0.50, against 1.50 with the box
  // unchecked. No points give 0 instead of a division by zero.
  const double mean = n > 0 ? sum / static_cast<double>(n) : 0;
  LabelPointPointDist->setText(QString::fromStdString(Format("%3.2f", {mean})));
  // The memo is left empty here because OpenGLDraw writes the text of each pair just before
  // drawing it.
  ResetMemo();
}

// Takes the height of each outline vertex of the first plane over the second plane, treated as
// unbounded, and keeps the smallest and largest absolute values. The roles are not symmetric:
// swapping the links can change the result, since the other outline is then measured. Vertices at
// heights 3, -1 and 4 give a minimum of 1 and a maximum of 4.
void TIDistMeasureFeatureForm::MeasurePlanePlane() {
  auto* plane1 = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference1());
  auto* plane2 = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference2());
  ReferencePlacement(plane1, Transform1, Rotation1);
  ReferencePlacement(plane2, Transform2, Rotation2);
  // Starting from the infinities lets the first vertex set both extremes, so no separate first
  // case is needed.
  MaxDistance = -std::numeric_limits<float>::infinity();
  MinDistance = std::numeric_limits<float>::infinity();
  const TVector3d n1 = Vector3fTo3d(VectorTransform3x3f(plane1->PlaneNormal, Rotation1));
  TVector3d n2 = Vector3fTo3d(VectorTransform3x3f(plane2->PlaneNormal, Rotation2));
  const TVector3d c2 = Vector3fTo3d(PointTransform4x4f(plane2->PlanePoint, Transform2));
  // The dot product with this normal is a distance only at unit length. The first normal needs no
  // scaling because just the sign of its dot product is used.
  if (VectorLength3d(n2) > 0) n2 = VectorScale3d(n2, 1 / VectorLength3d(n2));
  const std::vector<TVector3f> outline = plane1->OutlinePolygon();
  // Without an outline there is nothing to measure: infinite distances
  // would pass for a result.
  if (outline.empty()) throw Exception("the first plane feature has no outline");
  // With opposed normals the outline runs the other way round when seen along n2, so the side
  // vectors are flipped to compensate.
  const bool reversed = VectorDot3d(n1, n2) < 0;
  // Starting at the last vertex makes the closing edge the first one handled, so every vertex has
  // an edge leading to it.
  TVector3d u = Vector3fTo3d(PointTransform4x4f(outline.back(), Transform1));
  for (const TVector3f& vertex : outline) {
    const TVector3d v = Vector3fTo3d(PointTransform4x4f(vertex, Transform1));
    // The cross product lies in the second plane, at right angles to the edge that ends at v. It
    // is the direction in which the dimension figure is moved clear of the outline.
    TVector3d side = VectorCross3d(VectorSub3d(v, u), n2);
    const double length = VectorLength3d(side);
    // A repeated vertex, or an edge parallel to n2, gives a zero cross product; it is left as it
    // is to avoid dividing by zero, and the figure then gets no sideways offset.
    if (length > 0) side = VectorScale3d(side, (reversed ? -1 : 1) / length);
    // With n2 = (0,0,1) and the plane at z = 10, a vertex at z = 8 has signed height -2, distance
    // 2 and its foot at 8 + 2 = 10. The sign is needed for the foot, so the absolute value is kept
    // apart.
    const double signedHeight = VectorDot3d(VectorSub3d(v, c2), n2);
    const double x = std::fabs(signedHeight);
    const TVector3f foot = Vector3dTo3f(VectorSub3d(v, VectorScale3d(n2, signedHeight)));
    if (x > MaxDistance) {
      MaxDistance = static_cast<float>(x);
      MaxPoint = Vector3dTo3f(v);
      MaxFoot = foot;
      MaxSide = Vector3dTo3f(side);
    }
    if (x < MinDistance) {
      MinDistance = static_cast<float>(x);
      MinPoint = Vector3dTo3f(v);
      MinFoot = foot;
      MinSide = Vector3dTo3f(side);
    }
    // The present vertex becomes the start of the next edge.
    u = v;
  }
  LabelPlanePlaneMinDist->setText(QString::fromStdString(Format("%3.2f mm", {double(MinDistance)})));
  LabelPlanePlaneMaxDist->setText(QString::fromStdString(Format("%3.2f mm", {double(MaxDistance)})));
  ResetMemo();
  // Unlike the point case, these memo lines stay as they are for drawing; OpenGLDraw does not
  // rewrite them for two planes.
  AddMemoLine(Format("Min: %3.2f mm", {double(MinDistance)}));
  AddMemoLine(Format("Max: %3.2f mm", {double(MaxDistance)}));
}

// ---- Reports

void TIDistMeasureFeatureForm::GetBookmarkNames(int32_t reportType, std::string& parentBookmark,
                                                std::string& ownBookmark) {
  TIMeasureFeatureForm::GetBookmarkNames(reportType, parentBookmark, ownBookmark);
  // Without an item the base leaves the names alone: nothing to add to.
  if (!FTreeItem) return;
  bool valid = false;
  // CheckReferences throws on unequal point counts; catching that here turns it into a message and
  // lets the naming go on.
  try {
    valid = CheckReferences();
  } catch (const Exception& e) {
    ShowMessageWide(e.Message());
  }
  // The underscore is added even for an invalid pair, so the name then ends in it; a valid pair of
  // planes gives the base name plus "_PlanePlane".
  ownBookmark += "_";
  if (!valid) return;
  // The words are indexed by PairKind, so their order has to follow the numbers assigned in
  // CheckReferences.
  static const char* const kWords[] = {"PointPoint", "PointPlane", "PlanePlane"};
  if (PairKind < 3) ownBookmark += kWords[PairKind];
}

bool TIDistMeasureFeatureForm::GetReportData(int32_t reportType, std::string& caption, std::vector<std::string>& values,
                                             std::vector<std::string>& names, std::vector<std::string>& bookmarks,
                                             std::string& tableCaption) {
  // The base fills its part first and its answer is returned unchanged on every path; a failed
  // check just leaves out the distance rows.
  const bool include = TIMeasureFeatureForm::GetReportData(reportType, caption, values, names, bookmarks, tableCaption);
  bool valid = false;
  try {
    valid = CheckReferences();
  } catch (const Exception& e) {
    ShowMessageWide(e.Message());
  }
  // Values only from a rebuild that measured: before one (a tree just read)
  // or after a failed one they would be stale or zero.
  if (!valid || !ResultValid) return include;
  if (PairKind == 0) {
    // Names and values are pushed in step, so equal indices belong together. Numbering starts at
    // 1: the first pair is reported as D(1).
    for (size_t i = 0; i < Distances.size(); ++i) {
      names.push_back(Format("D(%d)", {static_cast<int64_t>(i + 1)}));
      values.push_back(Format("%3.2f", {double(Distances[i])}));
    }
    tableCaption = "Point to point distance";
  } else if (PairKind == 2) {
    names.push_back("Min. distance");
    values.push_back(Format("%3.2f", {double(MinDistance)}));
    names.push_back("Max. distance");
    values.push_back(Format("%3.2f", {double(MaxDistance)}));
    tableCaption = "Plane to plane distance";
  }
  return include;
}

void TIDistMeasureFeatureForm::UpdateResultLine() {
  // Fields are led by semicolons: an item "Gap" with distances 1 and 4 gives ";Gap;1.000;4.000".
  // Without a tree item the name field is empty but keeps its place.
  ResultLine = ";" + (FTreeItem ? FTreeItem->GetText() : std::string());
  // Point pairs have no one value to add.
  if (PairKind == 2)
    ResultLine += ";" + Format("%4.3f", {double(MinDistance)}) + ";" + Format("%4.3f", {double(MaxDistance)});
}

// ---- Drawing

void TIDistMeasureFeatureForm::OpenGLDraw(int32_t mode) {
  TIMeasureFeatureForm::OpenGLDraw(mode);
  // The links are tested again on each draw because they may have been cleared since the
  // measurement. Returning before glDisable also leaves the blending state untouched.
  if (mode == 0 || !Reference1() || !Reference2() || !PickVisible() || !ResultValid) return;
  glDisable(GL_BLEND);
  if (PairKind == 0) {
    for (size_t i = 0; i < Distances.size() && i < Points1.size() && i < Points2.size(); ++i) {
      // One memo serves all the billboards, so its text is replaced for each pair and ListValid is
      // cleared before the next billboard is drawn. After the loop it holds the last pair's text.
      ResetMemo();
      AddMemoLine(Format("%3.2f mm", {double(Distances[i])}));
      ListValid = false;
      DrawBillboard(DistMid(Points1[i], Points2[i]));
      DrawDottedThenSolid([&] {
        glBegin(GL_LINES);
        DistLine(Points1[i], Points2[i]);
        glEnd();
      });
    }
  } else if (PairKind == 2) {
    glEnable(GL_DEPTH_TEST);
    // Both ends move by the same side vector, so the dimension line stays parallel to the measured
    // distance. From point (0,0,3) and foot (0,0,0) with side (1,0,0), it runs from (2,0,3) to
    // (2,0,0).
    const TVector3f minOuter = VectorAdd3f(MinPoint, VectorScale3f(MinSide, kDistSideOffset));
    const TVector3f minFootOuter = VectorAdd3f(MinFoot, VectorScale3f(MinSide, kDistSideOffset));
    const TVector3f maxOuter = VectorAdd3f(MaxPoint, VectorScale3f(MaxSide, kDistSideOffset));
    const TVector3f maxFootOuter = VectorAdd3f(MaxFoot, VectorScale3f(MaxSide, kDistSideOffset));
    ListValid = false;
    // One billboard stands at the minimum figure and carries both memo lines, Min and Max; the
    // maximum figure is drawn as lines without a text of its own.
    DrawBillboard(DistMid(minOuter, minFootOuter));
    DrawDottedThenSolid([&] {
      glBegin(GL_LINES);
      // Each figure has three lines: two leading out from the vertex and its foot, and the
      // dimension line joining their outer ends.
      DistLine(MinPoint, minOuter);
      DistLine(MinFoot, minFootOuter);
      DistLine(minOuter, minFootOuter);
      DistLine(MaxPoint, maxOuter);
      DistLine(MaxFoot, maxFootOuter);
      DistLine(maxOuter, maxFootOuter);
      glEnd();
    });
  }
  glEnable(GL_BLEND);
}

// ---- Registration

void RegisterDistMeasureForm() {
  RegisterMeasureForm<TIDistMeasureFeatureForm>("TIDistMeasureFeatureForm", afIDistMeasure);
}
