// The plane laser model: plane geometry, setters, the plane items and the
// legacy version line.

#include "scanner/calibration/kuLaserCalObjBaseUnit.h"

#include <cmath>
#include <limits>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "model/core/ijUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"
#include "scanner/calibration/CalibrationXMLUnit.h"

// Keeps a laser plane's normal, its two frame matrices and the laser's world position in step with
// Alpha, Phi, D and Position. The setters end in Update, which rebuilds that derived state; the
// coordinate conversions and line intersections only read it, so a direct write to a parameter
// leaves them working on the old plane until Update runs. Reading from XML collects the plane
// items first and then passes them through the same setters. The parameter hooks do nothing here,
// and the versioned XML calls throw, so a descendant has to override them to support either.
WB_REGISTER_CLASS(TkuLaserCalObjBase);

namespace {

// Alpha or d holding this value marks a laser that was never calibrated.
constexpr double kUncalibrated = 1000000;

}  // namespace

TkuLaserCalObjBase::TkuLaserCalObjBase() {
  // The descendant's Update is not reached from here; a descendant with more
  // derived state builds it in its own constructor.
  TkuLaserCalObjBase::Update();
  // Replaces the 1 left by Update, so the first setter call takes the counter to 11.
  ChangeCounter = 10;
}

void TkuLaserCalObjBase::UpdateNormal() {
  // With Alpha and Phi both 0 the normal is (-1, 0, 0); Alpha tilts it within the XY plane before
  // Phi turns it about Y.
  TVector3d n{-std::cos(Alpha), std::sin(Alpha), 0};
  if (Phi != 0) n = VectorRotateY3d(n, Phi);
  Normal = VectorNormalize3d(n);
}

// The first axis is world Z turned by the same Phi as the normal, so the two stay perpendicular
// and the cross product has unit length. For Alpha = Phi = 0, plane X runs along world Z and plane
// Y along world Y, with the origin at (-D, 0, 0).
void TkuLaserCalObjBase::BuildFrame() {
  TVector3d e1{0, 0, 1};
  if (Phi != 0) e1 = VectorRotateY3d(e1, Phi);
  const TVector3d e2 = VectorCross3d(Normal, e1);
  MakeFrameMatrices4x4d(e1, e2, Normal, planeToWorld_, worldToPlane_, GetPlanePoint());
}

// The order matters: the frame is built from the new normal, and PositionWorld is taken through
// the new frame.
void TkuLaserCalObjBase::Update() {
  UpdateNormal();
  BuildFrame();
  PositionWorld = GetPositionWorld();
  ++ChangeCounter;
}

TVector3d TkuLaserCalObjBase::GetPositionWorld() const { return PointTransform2d4x4d(Position, planeToWorld_); }

TVector3d TkuLaserCalObjBase::PlaneDirectionToWorld(const TVector3d& v) const {
  return VectorRotate4x4d(v, planeToWorld_);
}

void TkuLaserCalObjBase::SetAlpha(double value) {
  Alpha = value;
  Update();
}

void TkuLaserCalObjBase::SetD(double value) {
  D = value;
  Update();
}

void TkuLaserCalObjBase::SetPhi(double value) {
  Phi = value;
  Update();
}

void TkuLaserCalObjBase::SetPosition(const TVector2d& q) {
  Position = q;
  Update();
}

void TkuLaserCalObjBase::Assign(const TkuLaserCalObjBase& other) {
  Alpha = other.Alpha;
  D = other.D;
  // Alpha and D are stored directly so that this one call rebuilds everything once. Position is
  // not copied: the laser keeps its own plane coordinates, now placed on the new plane.
  SetPhi(other.Phi);
}

// Inverts UpdateNormal, so N must have unit length and a nonzero X. The normal is flipped to
// negative X to match the form built there. D follows from requiring (-D, 0, 0) to lie on the
// plane: P = (-5, 0, 0) with N = (1, 0, 0) gives m = (-1, 0, 0), both angles 0 and D = 5.
void TkuLaserCalObjBase::SetFromPointNormal(const TVector3d& p, const TVector3d& n) {
  const TVector3d m = n.X > 0 ? TVector3d{-n.X, -n.Y, -n.Z} : n;
  const double alpha = std::asin(m.Y);
  const double phi = std::asin(m.Z / std::cos(alpha));
  const double d = -VectorDot3d(m, p) / m.X;
  SetD(d);
  SetAlpha(alpha);
  SetPhi(phi);
}

void TkuLaserCalObjBase::IntersectLineAt(const TVector3d& p1, const TVector3d& p2, const TVector3d& point,
                                         TVector2d& q) const {
  const TVector3d dir = VectorSub3d(p2, p1);
  double t;
  // The parameter t counts in lengths of dir, which is not normalised, and is not limited to the
  // stretch between P1 and P2.
  if (!LinePlaneIntersectParam3d(p1, dir, point, Normal, t)) {
    q = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return;
  }
  WorldToPlane2D(VectorAdd3d(p1, VectorScale3d(dir, t)), q);
}

void TkuLaserCalObjBase::IntersectLine(const TVector3d& p1, const TVector3d& p2, TVector2d& q) const {
  IntersectLineAt(p1, p2, GetPlanePoint(), q);
}

void TkuLaserCalObjBase::WorldToPlane2D(const TVector3d& p, TVector2d& q) const {
  const TVector3d r = PointTransform4x4d(p, worldToPlane_);
  // Drops the offset along the normal, so a point off the plane yields the coordinates of its foot
  // on it.
  q = {r.X, r.Y};
}

void TkuLaserCalObjBase::WorldToPlane(const TVector3d& p, TVector3d& q) const {
  q = PointTransform4x4d(p, worldToPlane_);
}

// A flat sheet needs no viewing line, so the toward point is ignored.
void TkuLaserCalObjBase::PlaneToSurface(const TVector2d& q, const TVector3d&, TVector3d& p) const {
  PlaneToWorld(q, p);
}

void TkuLaserCalObjBase::PlaneToWorld(const TVector2d& q, TVector3d& p) const {
  p = PointTransform2d4x4d(q, planeToWorld_);
}

void TkuLaserCalObjBase::PlaneFrameToWorld(const TVector3d& p, TVector3d& q) const {
  q = PointTransform4x4d(p, planeToWorld_);
}

void TkuLaserCalObjBase::GetParameters(TParameterVector&, int32_t) const {}
void TkuLaserCalObjBase::SetParameters(const TParameterVector&, int32_t) {}
void TkuLaserCalObjBase::SetStdDevs(const TParameterVector&, int32_t) {}
void TkuLaserCalObjBase::WriteLogLines(TStringList&) const {}
void TkuLaserCalObjBase::Reset() {}

void TkuLaserCalObjBase::ReadVersionedXML(const TXMLHandler&, pugi::xml_node) {
  throw Exception("Calibration files of type .xml are not supported for this laser calibration method.");
}

void TkuLaserCalObjBase::WriteVersionedXML(TXMLHandler&, pugi::xml_node) const {
  throw Exception("Calibration files of type .xml are not supported for this laser calibration method.");
}

TkuLaserCalObjBase::TPlaneItems TkuLaserCalObjBase::ReadPlaneItems(const TXMLHandler& handler, pugi::xml_node node) {
  TPlaneItems items;
  items.Alpha = XMLReadFloat("Alpha", handler, node);
  items.D = XMLReadFloat("d", handler, node);
  items.Phi = XMLReadFloat("Phi", handler, node);
  items.Position.X = XMLReadFloat("Position_x", handler, node);
  items.Position.Y = XMLReadFloat("Position_y", handler, node);
  return items;
}

void TkuLaserCalObjBase::ApplyPlaneItems(const TPlaneItems& items) {
  PlaneModel = lpmFullPlane;
  SetAlpha(items.Alpha);
  SetD(items.D);
  SetPhi(items.Phi);
  // The setters have raised the change counter already.
  Position = items.Position;
  // Position was stored without its setter, so its world point must be refreshed here; the frame
  // does not depend on it.
  PositionWorld = GetPositionWorld();
  // An exact comparison works because the marker is a whole number that a double holds exactly. A
  // marker in either value leaves Valid as it was.
  if (Alpha != kUncalibrated && D != kUncalibrated) Valid = true;
}

// The item names must match those in ReadPlaneItems. PlaneModel is not written; reading sets it to
// the full plane.
void TkuLaserCalObjBase::WritePlaneItems(TXMLHandler& handler, pugi::xml_node node) const {
  CalibrationWriteReal(handler, node, "Alpha", Alpha);
  CalibrationWriteReal(handler, node, "d", D);
  CalibrationWriteReal(handler, node, "Phi", Phi);
  CalibrationWriteReal(handler, node, "Position_x", Position.X);
  CalibrationWriteReal(handler, node, "Position_y", Position.Y);
}

void TkuLaserCalObjBase::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  ApplyPlaneItems(ReadPlaneItems(handler, node));
}

void TkuLaserCalObjBase::WriteToXML(TXMLHandler& handler, pugi::xml_node node) const { WritePlaneItems(handler, node); }

int32_t TkuLaserCalObjBase::ReadLaserCalVersion(TStringList& lines, bool deleteLine) {
  static const std::string kMarker = "Laser Calibration Object version: ";
  if (lines.Count() == 0 || lines[0].find(kMarker) == std::string::npos) return 100;
  // The marker is expected at the start: the first 34 characters go,
  // wherever the marker was found.
  const int32_t version = CalibrationTextToInt(lines[0].substr(kMarker.size()));
  // Deleted only after the number has converted, so a failed conversion leaves the list intact. A
  // first line ending in "version: 210" returns 210.
  if (deleteLine) lines.Delete(0);
  return version;
}
