#pragma once
// One numbered rotation (turntable) axis of the scanner: a rigid frame whose
// Y axis is the axis of rotation, placed in scanner coordinates by three
// Euler angles and an offset. Maps a scanner point into the turned object's
// coordinates for a turn angle and back. Radians, millimetres.

#include <cstdint>

#include <pugixml.hpp>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ClassIdentity.h"
#include "scanner/calibration/CalibrationParameterUnit.h"

class TXMLHandler;

class TzeRotationAxisBase : public TObject {
  WB_CLASS(TzeRotationAxisBase, TObject)
 public:
  explicit TzeRotationAxisBase(int32_t axisNumber);

  bool Valid = false;
  bool Optimize = false;
  TVector3d RotationAngles{};  // about X, Y, Z
  TVector3d Offset{};
  int32_t AxisNumber = 0;

  // 6 when Optimize is set, else 0.
  virtual int32_t ParameterCount() const;
  // Angles X, Y, Z, then the offset, from Index on.
  virtual void GetParameters(TParameterVector& v, int32_t index) const;
  // True (and the frame rebuilt) only when a value differs from the last vector.
  virtual bool SetParameters(const TParameterVector& v, int32_t index);

  // The frame Euler(angles) x Translation(Offset) and its inverse.
  void UpdateFrame();
  void Reset();
  void SetTurnAngle(double theta);
  // Into the frame, then a turn by -Theta about its Y axis.
  void ToAxisFrame(const TVector3d& p, TVector3d& q, double theta);
  // The exact inverse of ToAxisFrame for the same Theta.
  void FromAxisFrame(const TVector3d& p, TVector3d& q, double theta);
  // The scanner point one unit along the axis from the frame's origin.
  void AxisPoint(TVector3d& q);
  // Rotation_Angle_x/_y/_z and Offset_x/_y/_z, all required. A failed read
  // changes nothing; a good one makes the axis valid.
  void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node);
  void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const;

  const TMatrix4x4d& Frame() const { return frame_; }
  const TMatrix4x4d& InverseFrame() const { return inverseFrame_; }

 private:
  TParameterVector lastParameters_;
  double cos_ = 1, sin_ = 0;
  TMatrix4x4d frame_{};
  TMatrix4x4d inverseFrame_{};
  double turnAngle_ = 0;
};
