// The numbered rotation axis: its frame, the turn maps, the fit parameters
// and its calibration items.

#include "scanner/calibration/zeRotationAxisBaseUnit.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/Reflection.h"
#include "scanner/calibration/CalibrationXMLUnit.h"

WB_REGISTER_CLASS(TzeRotationAxisBase);

namespace {
constexpr const char* kRotationAxisBaseUnit = "zeRotationAxisBase";
// Reading and writing both pair these names with values by position: three angles, then three
// offsets.
constexpr const char* kItems[6] = {"Rotation_Angle_x", "Rotation_Angle_y", "Rotation_Angle_z",
                                   "Offset_x",         "Offset_y",         "Offset_z"};
}  // namespace

// Reset builds the frame for zero angles and offset; without it both matrices would stay all zero
// until the first update.
TzeRotationAxisBase::TzeRotationAxisBase(int32_t axisNumber) : AxisNumber(axisNumber) { Reset(); }

int32_t TzeRotationAxisBase::ParameterCount() const { return Optimize ? 6 : 0; }

void TzeRotationAxisBase::GetParameters(TParameterVector& v, int32_t index) const {
  if (!Optimize) return;
  // The order of the six values has to match the one SetParameters unpacks.
  size_t at = PrepareParameterSlots(v, index, 6, kRotationAxisBaseUnit);
  for (double value : {RotationAngles.X, RotationAngles.Y, RotationAngles.Z, Offset.X, Offset.Y, Offset.Z})
    v[at++] = value;
}

bool TzeRotationAxisBase::SetParameters(const TParameterVector& v, int32_t index) {
  if (!Optimize) return false;
  // This returns before any member changes, so an unchanged vector costs no rebuild of the frame.
  if (!RecordParameters(lastParameters_, v, index, 6, kRotationAxisBaseUnit)) return false;
  const size_t at = static_cast<size_t>(index);
  RotationAngles = {v[at], v[at + 1], v[at + 2]};
  Offset = {v[at + 3], v[at + 4], v[at + 5]};
  UpdateFrame();
  return true;
}

void TzeRotationAxisBase::UpdateFrame() {
  frame_ = MatrixMultiply4x4d(EulerToMatrix4x4d(RotationAngles.X, RotationAngles.Y, RotationAngles.Z),
                              TranslationMatrix4x4d(Offset.X, Offset.Y, Offset.Z));
  // The inversion works in place, so it is given a copy and frame_ stays intact.
  inverseFrame_ = frame_;
  MatrixInvert4x4d(inverseFrame_);
  SetTurnAngle(turnAngle_);
}

void TzeRotationAxisBase::Reset() {
  RotationAngles = {};
  Offset = {};
  UpdateFrame();
}

// The sine, cosine and angle have to change together, because the two maps compare only the angle
// to decide whether the cached pair still holds.
void TzeRotationAxisBase::SetTurnAngle(double theta) {
  cos_ = std::cos(theta);
  sin_ = std::sin(theta);
  turnAngle_ = theta;
}

// P is mapped into a local before q is written, so both may be the same vector. For theta = pi/2 a
// frame point (1, 2, 0) becomes (0, 2, 1).
void TzeRotationAxisBase::ToAxisFrame(const TVector3d& p, TVector3d& q, double theta) {
  const TVector3d a = MapPoint(frame_, p);
  if (theta != turnAngle_) SetTurnAngle(theta);
  q = {cos_ * a.X - sin_ * a.Z, a.Y, sin_ * a.X + cos_ * a.Z};
}

void TzeRotationAxisBase::FromAxisFrame(const TVector3d& p, TVector3d& q, double theta) {
  if (theta != turnAngle_) SetTurnAngle(theta);
  // The transposed turn undoes ToAxisFrame: for theta = pi/2, (0, 2, 1) goes back to (1, 2, 0)
  // before the inverse frame is applied.
  const TVector3d b{cos_ * p.X + sin_ * p.Z, p.Y, -sin_ * p.X + cos_ * p.Z};
  q = MapPoint(inverseFrame_, b);
}

// A point on the Y axis does not move in a turn, so the angle has no effect on the result; passing
// 0 does replace the cached turn angle.
void TzeRotationAxisBase::AxisPoint(TVector3d& q) { FromAxisFrame({0, 1, 0}, q, 0); }

void TzeRotationAxisBase::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  double values[6];
  // All six items are read into locals first, so an exception partway leaves the axis unchanged.
  for (int i = 0; i < 6; ++i) values[i] = XMLReadFloat(kItems[i], handler, node);
  Reset();
  RotationAngles = {values[0], values[1], values[2]};
  Offset = {values[3], values[4], values[5]};
  Valid = true;
  // Comes last because the matrices are derived from the angles and offset just stored.
  UpdateFrame();
}

void TzeRotationAxisBase::WriteToXML(TXMLHandler& handler, pugi::xml_node node) const {
  const double values[6] = {RotationAngles.X, RotationAngles.Y, RotationAngles.Z, Offset.X, Offset.Y, Offset.Z};
  for (int i = 0; i < 6; ++i) CalibrationWriteReal(handler, node, kItems[i], values[i]);
}
