// The swing axis: its transforms, the fit parameters and the calibration
// items.

#include "scanner/calibration/ijSwingAxisBaseUnit.h"

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Reflection.h"
#include "scanner/calibration/CalibrationXMLUnit.h"

// Turns points about a swing axis whose position and direction may vary with the angle, as a
// polynomial of order 0, 1 or 2. BuildTransforms computes the matrices for one angle and notes it
// in cachedAngle_; the mapping methods call Update with their angle before using a matrix. New
// parameters or a new order need a rebuild, which SetParameters and SetOrder do themselves. When
// reading, the order follows from the groups of elements found.
WB_REGISTER_CLASS(TijSwingAxisBase);

namespace {

constexpr const char* kUnit = "ijSwingAxisBase";

// An optional group counts as present only when it is complete; half a group is treated like none.
bool HasAll(const TXMLHandler& handler, pugi::xml_node node, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!handler.FindChild(node, name, 0)) return false;
  return true;
}

}  // namespace

TijSwingAxisBase::TijSwingAxisBase() {
  ResetModel();
  BuildTransforms(0);
  Optimize = true;
}

int32_t TijSwingAxisBase::ParameterCount() const {
  if (!Optimize) return 0;
  // Four base values, five more for the first order (three offsets, two orientations) and another
  // five for the second.
  return TaylorOrder == 0 ? 4 : (TaylorOrder == 1 ? 9 : 14);
}

void TijSwingAxisBase::GetParameters(TParameterVector& v, int32_t index) const {
  if (!Optimize) return;
  const size_t at = PrepareParameterSlots(v, index, static_cast<size_t>(ParameterCount()), kUnit);
  v[at] = Offset.X;
  v[at + 1] = Offset.Y;
  v[at + 2] = DirectionY;
  v[at + 3] = DirectionZ;
  if (TaylorOrder == 0) return;
  // Higher-order terms are handed out multiplied by 10 or 100, and SetParameters undoes it: a
  // first-order offset of 0.02 stands in the vector as 0.2.
  v[at + 4] = 10 * FirstOrderOffset.X;
  v[at + 5] = 10 * FirstOrderOffset.Y;
  v[at + 6] = 10 * FirstOrderOffset.Z;
  if (TaylorOrder == 1) {
    v[at + 7] = 10 * FirstOrderOrientation.X;
    v[at + 8] = 10 * FirstOrderOrientation.Y;
    return;
  }
  // With order 2 the second-order offset takes slots 7 to 9, so the first-order orientation moves
  // from slots 7 and 8 to 10 and 11.
  v[at + 7] = 100 * SecondOrderOffset.X;
  v[at + 8] = 100 * SecondOrderOffset.Y;
  v[at + 9] = 100 * SecondOrderOffset.Z;
  v[at + 10] = 10 * FirstOrderOrientation.X;
  v[at + 11] = 10 * FirstOrderOrientation.Y;
  v[at + 12] = 100 * SecondOrderOrientation.X;
  v[at + 13] = 100 * SecondOrderOrientation.Y;
}

bool TijSwingAxisBase::SetParameters(const TParameterVector& v, int32_t index) {
  if (!Optimize) return false;
  const bool changed = RecordParameters(lastParameters_, v, index, static_cast<size_t>(ParameterCount()), kUnit);
  const size_t at = static_cast<size_t>(index);
  Offset = {v[at], v[at + 1]};
  DirectionY = v[at + 2];
  DirectionZ = v[at + 3];
  if (TaylorOrder >= 1) FirstOrderOffset = {0.1 * v[at + 4], 0.1 * v[at + 5], 0.1 * v[at + 6]};
  if (TaylorOrder == 1) {
    FirstOrderOrientation = {0.1 * v[at + 7], 0.1 * v[at + 8]};
  } else if (TaylorOrder == 2) {
    SecondOrderOffset = {0.01 * v[at + 7], 0.01 * v[at + 8], 0.01 * v[at + 9]};
    FirstOrderOrientation = {0.1 * v[at + 10], 0.1 * v[at + 11]};
    SecondOrderOrientation = {0.01 * v[at + 12], 0.01 * v[at + 13]};
  }
  // The matrices still belong to the old parameters here, so they are rebuilt, for angle 0.
  BuildTransforms(0);
  return changed;
}

// Leaves TaylorOrder and the matrices alone, so a build has to follow. The coefficients 1 and 0
// make CompensatedAngle return its argument.
void TijSwingAxisBase::ResetModel() {
  Offset = DefaultOffset;
  DirectionY = DirectionZ = 0;
  FirstOrderOrientation = SecondOrderOrientation = {};
  FirstOrderOffset = SecondOrderOffset = {};
  CompensateAngleCoef0 = 1;
  CompensateAngleCoef1 = 0;
}

void TijSwingAxisBase::BuildTransforms(double theta) {
  const double t = theta;
  // d is a point on the axis and v its direction with X fixed at 1; Offset enters negated. At t =
  // 0.5, Offset.X 1, FirstOrderOffset.Y 0.2 and SecondOrderOffset.Y 0.04 give d.Y = 0.1 - 1 + 0.01
  // = -0.89.
  TVector3d d{0, -Offset.X, -Offset.Y};
  TVector3d v{1, DirectionY, DirectionZ};
  if (TaylorOrder >= 1) {
    d = {t * FirstOrderOffset.X, t * FirstOrderOffset.Y - Offset.X, t * FirstOrderOffset.Z - Offset.Y};
    v = {1, DirectionY + t * FirstOrderOrientation.X, DirectionZ + t * FirstOrderOrientation.Y};
  }
  if (TaylorOrder >= 2) {
    const double t2 = t * t;
    d = {d.X + t2 * SecondOrderOffset.X, d.Y + t2 * SecondOrderOffset.Y, d.Z + t2 * SecondOrderOffset.Z};
    v = {1, v.Y + t2 * SecondOrderOrientation.X, v.Z + t2 * SecondOrderOrientation.Y};
  }
  const TVector3d u = VectorNormalize3d(v);
  const TMatrix4x4d shift = TranslationMatrix4x4d(-d.X, -d.Y, -d.Z);
  const TMatrix4x4d turn = AxisAngleMatrix4x4d(u, -t);
  TMatrix4x4d turnBack = turn;
  // The turn has no translation, so its transpose is its inverse.
  MatrixTranspose4x4d(turnBack);
  // forward_ brings the axis point to the origin and turns by -t, without moving back; inverse_
  // undoes both steps in reverse order. backRotation_ makes the same shift but turns by +t.
  forward_ = MatrixMultiply4x4d(turn, shift);
  backRotation_ = MatrixMultiply4x4d(turnBack, shift);
  inverse_ = MatrixMultiply4x4d(TranslationMatrix4x4d(d.X, d.Y, d.Z), turnBack);
  forwardMap_ = PointMapOf(forward_);
  inverseMap_ = PointMapOf(inverse_);
  const TMatrix4x4d dTurn = AxisAngleMatrixDerivative4x4d(u, -t);
  derivative_ = MatrixMultiply4x4d(dTurn, shift);
  // The matrix turns by -t, so by the chain rule its derivative by t is the negative of the
  // derivative by its own angle.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) derivative_[r][c] = -derivative_[r][c];
  cachedAngle_ = t;
}

void TijSwingAxisBase::SetOrder(uint8_t order) {
  TaylorOrder = order;
  BuildTransforms(cachedAngle_);
}

double TijSwingAxisBase::CompensatedAngle(double theta) const {
  return CompensateAngleCoef0 * theta + CompensateAngleCoef1 * theta * theta;
}

void TijSwingAxisBase::DerivativePoint(const TVector3d& p, TVector3d& q, double theta) {
  // Compensates the angle itself, while the three methods below use theta as given. Passing an
  // already compensated angle here would apply the correction twice.
  Update(CompensatedAngle(theta));
  q = MapPoint(derivative_, p);
}

void TijSwingAxisBase::BackRotatePoint(const TVector3d& p, TVector3d& q, double theta) {
  Update(theta);
  q = MapPoint(backRotation_, p);
}

// The reference is to a member, so a rebuild for another angle changes what it shows; copy the
// matrix to keep two angles side by side.
const TMatrix4x4d& TijSwingAxisBase::ForwardTransform(double theta) {
  Update(theta);
  return forward_;
}

const TMatrix4x4d& TijSwingAxisBase::InverseTransform(double theta) {
  Update(theta);
  return inverse_;
}

void TijSwingAxisBase::GetDirection(TVector3d& d) const { d = VectorNormalize3d({1, DirectionY, DirectionZ}); }

void TijSwingAxisBase::SetOrientation(const TVector3d& d) {
  // Only the ratios are kept, so the length of d drops out: (2, 0.2, -0.4) gives 0.1 and -0.2. d.X
  // must not be 0.
  DirectionY = d.Y / d.X;
  DirectionZ = d.Z / d.X;
}

// ---------------------------------------------------------------------------
// Calibration items

void TijSwingAxisBase::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  // Read into a copy, so that a document failing halfway leaves the axis as
  // it was.
  TijSwingAxisBase read(*this);
  read.ReadItems(handler, node);
  *this = read;
}

void TijSwingAxisBase::ReadItems(const TXMLHandler& handler, pugi::xml_node node) {
  // Optional elements missing from the node must end up as 0 and not keep the copied axis's
  // values. Version 200 has no compensation elements and relies on the defaults set here.
  ResetModel();
  const int32_t version = XMLReadInt("Version", handler, node);
  if (version != 200 && version != 201)
    throw Exception(Format("ijSwingAxisBase: Unsupported file version %d of calibration file", {version}));
  const double ox = XMLReadFloat("Orientation_x", handler, node);
  DirectionY = XMLReadFloat("Orientation_y", handler, node) / ox;
  DirectionZ = XMLReadFloat("Orientation_z", handler, node) / ox;
  auto pair = [&](const char* y, const char* z, TVector2d& value) {
    if (!HasAll(handler, node, {y, z})) return false;
    value = {XMLReadFloat(y, handler, node), XMLReadFloat(z, handler, node)};
    return true;
  };
  auto triple = [&](const char* x, const char* y, const char* z, TVector3d& value) {
    if (!HasAll(handler, node, {x, y, z})) return false;
    value = {XMLReadFloat(x, handler, node), XMLReadFloat(y, handler, node), XMLReadFloat(z, handler, node)};
    return true;
  };
  const bool firstOrientation = pair("FirstOrderOrientation_y", "FirstOrderOrientation_z", FirstOrderOrientation);
  const bool secondOrientation = pair("SecondOrderOrientation_y", "SecondOrderOrientation_z", SecondOrderOrientation);
  XMLReadFloat("Offset_x", handler, node);  // required, not used: the axis passes through x = 0
  Offset = {XMLReadFloat("Offset_y", handler, node), XMLReadFloat("Offset_z", handler, node)};
  const bool firstOffset = triple("FirstOrderOffset_x", "FirstOrderOffset_y", "FirstOrderOffset_z", FirstOrderOffset);
  const bool secondOffset =
      triple("SecondOrderOffset_x", "SecondOrderOffset_y", "SecondOrderOffset_z", SecondOrderOffset);
  if (version == 201) {
    CompensateAngleCoef0 = XMLReadFloat("Compensate_angle_coef_0", handler, node);
    CompensateAngleCoef1 = XMLReadFloat("Compensate_angle_coef_1", handler, node);
  }
  // Order 2 needs all four groups and order 1 both first-order groups; second-order groups alone
  // give order 0, and BuildTransforms then ignores their values. SetOrder also rebuilds the
  // matrices, so it comes after the values are read.
  if (firstOrientation && secondOrientation && firstOffset && secondOffset)
    SetOrder(2);
  else if (firstOrientation && firstOffset)
    SetOrder(1);
  else
    SetOrder(0);
  Valid = true;
}

void TijSwingAxisBase::WriteToXML(TXMLHandler& handler, pugi::xml_node node) const {
  CalibrationWriteText(handler, node, "Version", "201");
  TVector3d d;
  GetDirection(d);
  CalibrationWriteReal(handler, node, "Orientation_x", d.X);
  CalibrationWriteReal(handler, node, "Orientation_y", d.Y);
  CalibrationWriteReal(handler, node, "Orientation_z", d.Z);
  // ReadItems requires this element, though it ignores the value.
  CalibrationWriteText(handler, node, "Offset_x", "0.00");
  CalibrationWriteReal(handler, node, "Offset_y", Offset.X);
  CalibrationWriteReal(handler, node, "Offset_z", Offset.Y);
  auto offsets = [&](const char* name, const TVector3d& v) {
    CalibrationWriteReal(handler, node, std::string(name) + "_x", v.X);
    CalibrationWriteReal(handler, node, std::string(name) + "_y", v.Y);
    CalibrationWriteReal(handler, node, std::string(name) + "_z", v.Z);
  };
  // Only the groups of the current order are written, because the reader derives the order from
  // the groups it finds.
  if (TaylorOrder == 2) {
    CalibrationWriteReal(handler, node, "FirstOrderOrientation_y", FirstOrderOrientation.X);
    CalibrationWriteReal(handler, node, "FirstOrderOrientation_z", FirstOrderOrientation.Y);
    CalibrationWriteReal(handler, node, "SecondOrderOrientation_y", SecondOrderOrientation.X);
    CalibrationWriteReal(handler, node, "SecondOrderOrientation_z", SecondOrderOrientation.Y);
    offsets("FirstOrderOffset", FirstOrderOffset);
    offsets("SecondOrderOffset", SecondOrderOffset);
  } else if (TaylorOrder == 1) {
    CalibrationWriteReal(handler, node, "FirstOrderOrientation_y", FirstOrderOrientation.X);
    CalibrationWriteReal(handler, node, "FirstOrderOrientation_z", FirstOrderOrientation.Y);
    offsets("FirstOrderOffset", FirstOrderOffset);
  }
  CalibrationWriteReal(handler, node, "Compensate_angle_coef_0", CompensateAngleCoef0);
  CalibrationWriteReal(handler, node, "Compensate_angle_coef_1", CompensateAngleCoef1);
}
