// The bent-sheet laser model: interpolated corrections, the normal table,
// the sheet point along a camera ray, the fit parameters and the items.

#include "scanner/calibration/ijLaserCalObjUnit.h"

#include <cmath>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"
#include "scanner/calibration/CalibrationXMLUnit.h"

// Models a laser sheet as a plane bent by a correction that depends on the fan angle. The nodes
// give the correction and its slope, ComputeLocalNormal turns them into a local normal, and
// RebuildNormalTable samples those normals for LocalNormal, which PlaneToSurface uses to move a
// plane point onto the bent sheet. A change of the nodes, their range or the quadratic terms must
// be followed by RebuildNormalTable, or lookups answer for the old sheet.
WB_REGISTER_CLASS(TijLaserCalObj);

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;
// Has to equal the length of normalTable_, since entries 0 to 999 are written and read by this
// constant.
constexpr int kNormalTableSize = 1000;

}  // namespace

TijLaserCalObj::TijLaserCalObj() {
  PlaneModel = lpmFullPlane;
  // SetInterpolRange sizes the node array from this length, so it is set first; five nodes from
  // 0.85 to 1.0 lie 0.0375 apart.
  InterpolArrayLength = 5;
  SetInterpolRange(0.85f, 1.0f);
  QuadraticCoefficient = 0.0001;
  QuadraticCentre = 0.78;
  // The base constructor's first update could not build the table.
  RebuildNormalTable();
}

void TijLaserCalObj::Update() {
  TkuLaserCalObjBase::Update();
  RebuildNormalTable();
}

// Discards the corrections and their deviations and does not touch the normal table, so a caller
// fills in corrections afterwards and then rebuilds the table.
void TijLaserCalObj::SetInterpolRange(float start, float end) {
  if (InterpolArrayLength < 2)
    throw EInvalidArgument(
        Format("ijLaserCalObj: %d interpolation nodes, at least 2 are needed", {InterpolArrayLength}));
  InterpolStart = start;
  InterpolEnd = end;
  InterpolStep = (end - start) / static_cast<float>(InterpolArrayLength - 1);
  InterpolInvStep = 1 / InterpolStep;
  const size_t n = static_cast<size_t>(InterpolArrayLength);
  InterpolArray.assign(n, TLaserInterpolNode{});
  InterpolStdDevs.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) InterpolArray[i].Angle = start + static_cast<float>(i) * InterpolStep;
}

double TijLaserCalObj::Interpolate(float angle, double& slope) const {
  const size_t n = InterpolArray.size();
  auto w = [this](size_t i) { return static_cast<double>(InterpolArray[i].Correction); };
  if (n < 2) {
    slope = 0;
    return n == 1 ? w(0) : 0;
  }
  // Position in node units: with start 0.85 and step 0.0375, angle 0.9 gives b = 1.33, a third of
  // the way from node 1 to node 2.
  const double b = (static_cast<double>(angle) - InterpolStart) * InterpolInvStep;
  if (b <= 0) {
    slope = InterpolInvStep * (w(1) - w(0));
    return w(0);
  }
  if (b < static_cast<double>(n - 1)) {
    const size_t i = static_cast<size_t>(b);
    const double t = b - static_cast<double>(i);
    slope = (w(i + 1) - w(i)) * InterpolInvStep;
    return static_cast<float>((1 - t) * w(i) + t * w(i + 1));
  }
  slope = InterpolInvStep * (w(n - 1) - w(n - 2));
  return w(n - 1);
}

TVector3d TijLaserCalObj::ComputeLocalNormal(double tanFan) const {
  const double theta = std::atan(tanFan);
  double slope;
  const double w = Interpolate(static_cast<float>(theta), slope);
  TVector3d a;
  PlaneToWorld({std::cos(theta), std::sin(theta)}, a);
  // The axes are used unnormalised on purpose: the stored corrections were
  // fitted with exactly these rotations.
  const TMatrix3x3d r1 = AxisAngleMatrix3x3d(VectorCross3d(a, Normal), -w);
  // The first turn tilts the sheet by the correction. Turning a along with it gives the axis of
  // the second turn, which adds the tilt caused by the correction changing along the fan.
  const TVector3d b = VectorTransform3x3d(a, r1);
  const TMatrix3x3d r2 = AxisAngleMatrix3x3d(b, std::atan(slope));
  return VectorTransform3x3d(VectorTransform3x3d(Normal, r1), r2);
}

void TijLaserCalObj::RebuildNormalTable() {
  TanStart = std::tan(InterpolStart);
  TanEnd = std::tan(InterpolEnd);
  // For these two models the nodes are derived data, overwritten on each rebuild: coefficient
  // 0.0001 and centre 0.78 give a node at angle 1.0 the correction 0.0001 * 0.22 * 0.22 = 4.84e-6.
  if (PlaneModel == lpmSecondOrder || PlaneModel == lpmSecondOrderFreeCenter) {
    for (size_t i = 0; i < InterpolArray.size(); ++i) {
      TLaserInterpolNode& node = InterpolArray[i];
      node.Angle = InterpolStart + static_cast<float>(i) * InterpolStep;
      const double off = node.Angle - QuadraticCentre;
      node.Correction = static_cast<float>(QuadraticCoefficient * off * off);
    }
  }
  // Entries are evenly spaced in the tangent, so a lookup needs no arctangent. For 0.85 to 1.0 the
  // tangents run from about 1.138 to 1.557, and the scale is 999 / 0.419, about 2384 entries per
  // unit.
  const double span = static_cast<double>(TanEnd) - TanStart;
  for (int i = 0; i < kNormalTableSize; ++i)
    normalTable_[static_cast<size_t>(i)] = ComputeLocalNormal(TanStart + span * i / (kNormalTableSize - 1));
  NormalTableScale = (kNormalTableSize - 1) / span;
}

void TijLaserCalObj::LocalNormal(double tanFan, TVector3d& n) const {
  const double k = std::nearbyint((tanFan - TanStart) * NormalTableScale);
  // Tested as a double before the cast, because converting a negative or huge value to an index is
  // undefined. Tangents beyond the table, and NaN, go to the direct computation.
  if (k >= 0 && k <= kNormalTableSize - 1) {
    n = normalTable_[static_cast<size_t>(k)];
    return;
  }
  n = ComputeLocalNormal(tanFan);
}

void TijLaserCalObj::IntersectLine(const TVector3d& p1, const TVector3d& p2, TVector2d& q) const {
  // The laser's position lies in the base plane; the bent models measure
  // from there.
  switch (PlaneModel) {
    case lpmNonPlanar:
    case lpmBasePlaneEstimate:
    case lpmSecondOrder:
    case lpmSecondOrderFreeCenter:
      IntersectLineAt(p1, p2, PositionWorld, q);
      return;
    default:
      TkuLaserCalObjBase::IntersectLine(p1, p2, q);
  }
}

// Meets the line from the plane point to toward with the local plane through PositionWorld. The
// normal depends on the fan angle of a point not yet known, so the first meeting uses the plane
// point's angle and one second pass uses the angle of that result.
void TijLaserCalObj::PlaneToSurface(const TVector2d& q, const TVector3d& toward, TVector3d& p) const {
  TVector3d x0;
  PlaneToWorld(q, x0);
  if (!IsBent()) {
    p = x0;
    return;
  }
  TVector3d n1, n2;
  LocalNormal((q.Y - Position.Y) / (q.X - Position.X), n1);
  const TVector3d d = VectorSub3d(toward, x0);
  const double g = VectorDot3d(d, n1);
  // A line parallel to the local plane, or toward equal to x0, has no usable meeting; the plane
  // point is kept instead of dividing by almost 0.
  if (std::fabs(g) <= 1e-14) {
    p = x0;
    return;
  }
  const TVector3d fromApex = VectorSub3d(x0, PositionWorld);
  const TVector3d x1 = VectorSub3d(x0, VectorScale3d(d, VectorDot3d(n1, fromApex) / g));
  TVector2d q1;
  WorldToPlane2D(x1, q1);
  LocalNormal((q1.Y - Position.Y) / (q1.X - Position.X), n2);
  // Close tangents round to the same table entry, and then x1 is already the meeting and is not
  // computed again.
  if (n2.X != n1.X)
    p = VectorSub3d(x0, VectorScale3d(d, VectorDot3d(n2, fromApex) / VectorDot3d(n2, d)));
  else
    p = x1;
}

// Must agree with the layouts in GetParameters and SetParameters. With five nodes lpmNonPlanar has
// 6 values: the corrections, then D.
int32_t TijLaserCalObj::ParameterCount() const {
  if (!Optimize) return 0;
  const int32_t n = static_cast<int32_t>(InterpolArray.size());
  switch (PlaneModel) {
    case lpmFullPlane:
      return 3;
    case lpmPhiZero:
      return 2;
    case lpmNonPlanar:
      return n + 1;
    case lpmBasePlaneEstimate:
      return 2;
    case lpmOnlyNonPlanarPar:
      return n;
    case lpmSecondOrder:
      return 4;
    case lpmSecondOrderFreeCenter:
      return 5;
  }
  return 0;
}

void TijLaserCalObj::GetParameters(TParameterVector& v, int32_t index) const {
  if (!Optimize) return;
  if (index < 0) throw EInvalidArgument("ijLaserCalObj: negative parameter index");
  const size_t need = static_cast<size_t>(index) + static_cast<size_t>(ParameterCount());
  if (v.size() < need) v.resize(need);
  size_t at = static_cast<size_t>(index);
  // Corrections are handed out multiplied by 1000, and SetParameters divides them again. The
  // lambda advances at, so that D lands right behind the last node.
  auto corrections = [&] {
    for (const TLaserInterpolNode& node : InterpolArray) v[at++] = 1000.0 * node.Correction;
  };
  switch (PlaneModel) {
    case lpmFullPlane:
      for (double x : {Alpha, D, Phi}) v[at++] = x;
      break;
    case lpmPhiZero:
      for (double x : {Alpha, D}) v[at++] = x;
      break;
    case lpmNonPlanar:
      corrections();
      v[at++] = D;
      break;
    case lpmBasePlaneEstimate:
      for (double x : {D, Phi}) v[at++] = x;
      break;
    case lpmOnlyNonPlanarPar:
      corrections();
      break;
    case lpmSecondOrder:
      for (double x : {Alpha, D, Phi, 1000 * QuadraticCoefficient}) v[at++] = x;
      break;
    case lpmSecondOrderFreeCenter:
      for (double x : {Alpha, D, Phi, 1000 * QuadraticCoefficient, QuadraticCentre}) v[at++] = x;
      break;
  }
}

void TijLaserCalObj::SetParameters(const TParameterVector& v, int32_t index) {
  if (!Optimize) return;
  // Checked before any member changes, so a short vector leaves the laser as it was.
  if (index < 0 || v.size() < static_cast<size_t>(index) + static_cast<size_t>(ParameterCount()))
    throw EInvalidArgument("ijLaserCalObj: parameter vector too short");
  size_t at = static_cast<size_t>(index);
  auto corrections = [&] {
    for (TLaserInterpolNode& node : InterpolArray) node.Correction = static_cast<float>(v[at++] / 1000);
  };
  switch (PlaneModel) {
    case lpmFullPlane:
      SetAlpha(v[at]);
      SetD(v[at + 1]);
      SetPhi(v[at + 2]);
      break;
    case lpmPhiZero:
      SetAlpha(v[at]);
      SetD(v[at + 1]);
      // Phi is not among this model's two values and is held at 0.
      SetPhi(0);
      break;
    case lpmNonPlanar:
      corrections();
      SetD(v[at]);
      RebuildNormalTable();
      break;
    case lpmBasePlaneEstimate:
      SetD(v[at]);
      SetPhi(v[at + 1]);
      RebuildNormalTable();
      break;
    case lpmOnlyNonPlanarPar:
      corrections();
      RebuildNormalTable();
      break;
    case lpmSecondOrder:
    case lpmSecondOrderFreeCenter:
      SetAlpha(v[at]);
      SetD(v[at + 1]);
      SetPhi(v[at + 2]);
      QuadraticCoefficient = v[at + 3] / 1000;
      // lpmSecondOrder has no fitted centre and takes the middle of the range, 0.925 for 0.85 to
      // 1.0; the free-centre model reads it as a fifth value.
      QuadraticCentre =
          PlaneModel == lpmSecondOrder ? (static_cast<double>(InterpolStart) + InterpolEnd) / 2 : v[at + 4];
      RebuildNormalTable();
      break;
  }
}

void TijLaserCalObj::SetStdDevs(const TParameterVector& v, int32_t index) {
  const size_t at = static_cast<size_t>(index);
  const size_t n = InterpolArray.size();
  switch (PlaneModel) {
    case lpmFullPlane:
      // Unlike SetParameters, a vector that is too short is passed over silently and the old
      // deviations stay. The sign of index is tested first, so a wrapped at is not used.
      if (index < 0 || v.size() < at + 3) break;
      AlphaStdDev = v[at];
      DStdDev = v[at + 1];
      PhiStdDev = v[at + 2];
      break;
    case lpmPhiZero:
      if (index < 0 || v.size() < at + 2) break;
      AlphaStdDev = v[at];
      DStdDev = v[at + 1];
      PhiStdDev = 0;
      break;
    case lpmNonPlanar:
      if (index < 0 || v.size() < at + n + 1) break;
      InterpolStdDevs.resize(n);
      for (size_t i = 0; i < n; ++i) InterpolStdDevs[i] = v[at + i] / 1000;
      DStdDev = v[at + n];
      break;
    default:
      break;
  }
}

void TijLaserCalObj::Reset() {
  SetD(0);
  SetAlpha(0);
  SetPhi(0);
  QuadraticCoefficient = 0.00001;
  QuadraticCentre = 0.78;
  for (TLaserInterpolNode& node : InterpolArray) node.Correction = 0;
  // For the second-order models this refills the zeroed nodes from the parabola.
  RebuildNormalTable();
}

// ---------------------------------------------------------------------------
// Calibration items

void TijLaserCalObj::WriteVersionedXML(TXMLHandler& handler, pugi::xml_node node) const {
  CalibrationWriteText(handler, node, "Version", "450");
  WriteToXML(handler, node);
}

void TijLaserCalObj::ReadVersionedXML(const TXMLHandler& handler, pugi::xml_node node) {
  const std::string text = handler.ReadText(node, "Version", 0);
  if (CalibrationTextToInt(text) != 450)
    throw Exception("ijLaserCalObj: Version of calibration file is " + TextExcerpt(text) + ", it should be 450");
  ReadFromXML(handler, node);
}

void TijLaserCalObj::WriteToXML(TXMLHandler& handler, pugi::xml_node node) const {
  WritePlaneItems(handler, node);
  // A node without these elements is read back as plane items only. Second-order models store
  // their parabola as sampled nodes, not as coefficient and centre.
  if (!IsBent() || PlaneModel == lpmBasePlaneEstimate) return;
  CalibrationWriteReal(handler, node, "InterpolStart", InterpolStart);
  CalibrationWriteReal(handler, node, "InterpolEnd", InterpolEnd);
  CalibrationWriteInt(handler, node, "InterpolArrayLength", static_cast<int32_t>(InterpolArray.size()));
  for (size_t i = 0; i < InterpolArray.size(); ++i)
    CalibrationWriteReal(handler, node, Format("InterpolArray%d", {static_cast<int32_t>(i)}),
                         InterpolArray[i].Correction);
}

void TijLaserCalObj::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  // Everything is read before anything is applied: a file failing halfway
  // leaves the laser as it was.
  const TPlaneItems plane = ReadPlaneItems(handler, node);
  const bool bent = static_cast<bool>(handler.FindChild(node, "InterpolStart", 0));
  double start = 0, end = 0;
  std::vector<double> corrections;
  if (bent) {
    start = XMLReadFloat("InterpolStart", handler, node);
    end = XMLReadFloat("InterpolEnd", handler, node);
    const int32_t n = XMLReadInt("InterpolArrayLength", handler, node);
    // Interpolation needs two nodes at least.
    if (n < 2) throw EReadError(Format("ijLaserCalObj: InterpolArrayLength is %d, it should be at least 2", {n}));
    // The elements are counted as they are found, so a length beyond the
    // file's content fails at the first missing element.
    for (int32_t i = 0; i < n; ++i) corrections.push_back(XMLReadFloat(Format("InterpolArray%d", {i}), handler, node));
  }

  ApplyPlaneItems(plane);
  if (!bent) return;
  // Set before the table is rebuilt: under a second-order model the rebuild would overwrite the
  // corrections just read with the parabola.
  PlaneModel = lpmNonPlanar;
  // The length goes first because SetInterpolRange sizes the array from it, and the corrections go
  // in last because that call zeroes them.
  InterpolArrayLength = static_cast<int32_t>(corrections.size());
  SetInterpolRange(static_cast<float>(start), static_cast<float>(end));
  bool allZero = true;
  for (size_t i = 0; i < corrections.size(); ++i) {
    InterpolArray[i].Correction = static_cast<float>(corrections[i]);
    allZero = allZero && InterpolArray[i].Correction == 0;
  }
  RebuildNormalTable();
  // Nodes that are all 0 describe a flat sheet, so a later fit works on Alpha, D and Phi instead
  // of the corrections.
  if (allZero) PlaneModel = lpmFullPlane;
}

// ---------------------------------------------------------------------------
// Report

void TijLaserCalObj::WriteReport(TStringList& lines, int32_t index) const {
  lines.Add(Format("#### Laser plane %d calibration:", {index}));
  lines.Add("Laser Pars:");
  lines.Add(Format("d : %7.5f", {D}));
  lines.Add(Format("Alpha : %7.5f (%7.5f)", {Alpha, Alpha * kDegrees}));
  lines.Add(Format("Phi   : %7.5f (%7.5f)", {Phi, Phi * kDegrees}));
  lines.Add(" ");
}

void TijLaserCalObj::AppendParameterText(std::string& s) const {
  // The trailing space lets further text be appended to the same string directly.
  s += Format("%10.6e %10.6e %10.6e ", {D, Alpha * kDegrees, Phi * kDegrees});
}
