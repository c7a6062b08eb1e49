// The dot-plate mounting and its calibration items.

#include "scanner/calibration/ijDotPlateTransformUnit.h"

#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/Reflection.h"
#include "scanner/calibration/CalibrationXMLUnit.h"

// Turns a dot plate's two tilt angles into a rotation matrix and moves angles and offsets to and
// from a calibration node. Reading ends with a rebuild of the matrix; code that sets the angles
// directly must call UpdateRotation itself.
WB_REGISTER_CLASS(TijDotPlateTransform);

namespace {
float Radians(double degrees) { return static_cast<float>(degrees) / 180.0f * std::numbers::pi_v<float>; }
}  // namespace

void TijDotPlateTransform::UpdateRotation() {
  const TMatrix3x3f m1 = AxisAngleMatrix3x3f({1, 0, 0}, Radians(RotX));
  // The third column of m1 is where the first tilt takes the Z axis, so RotZ turns about the
  // tilted axis.
  const TVector3f tiltedZ{m1[0].Z, m1[1].Z, m1[2].Z};
  const TMatrix3x3f m2 = AxisAngleMatrix3x3f(tiltedZ, Radians(RotZ));
  const TMatrix3x3f m3 = AxisAngleMatrix3x3f({0, 1, 0}, 4.712389f);
  Rotation = MatrixMultiply3x3f(m3, MatrixMultiply3x3f(m2, m1));
}

void TijDotPlateTransform::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  // Reading into a local array first keeps the members untouched when a read throws.
  double values[4] = {0, 0, 0, 0};
  if (node) {
    values[0] = XMLReadFloat("DotPlate_RotX", handler, node);
    values[1] = XMLReadFloat("DotPlate_RotZ", handler, node);
    values[2] = XMLReadFloat("DotPlate_XOffset", handler, node);
    values[3] = XMLReadFloat("DotPlate_ZOffset", handler, node);
  }
  RotX = values[0];
  RotZ = values[1];
  XOffset = values[2];
  ZOffset = values[3];
  UpdateRotation();
}

void TijDotPlateTransform::WriteToXML(TXMLHandler& handler, pugi::xml_node node) const {
  CalibrationWriteReal(handler, node, "DotPlate_RotX", RotX);
  CalibrationWriteReal(handler, node, "DotPlate_RotZ", RotZ);
  CalibrationWriteReal(handler, node, "DotPlate_XOffset", XOffset);
  CalibrationWriteReal(handler, node, "DotPlate_ZOffset", ZOffset);
}
