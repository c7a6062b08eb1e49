#pragma once
// The scanner's swing (tilt) axis: a rotation axis roughly along scanner X
// whose direction and position may drift with the swing angle (Taylor terms
// of orders 1 and 2), with a quadratic compensation of the commanded angle
// for the derivative of the fit. Builds, for one swing angle, the transform
// that turns a scanner point back by the swing, its inverse, its derivative
// by the angle and a back-rotation. Radians, millimetres.

#include <cstdint>

#include <pugixml.hpp>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ClassIdentity.h"
#include "scanner/calibration/CalibrationParameterUnit.h"

class TXMLHandler;

class TijSwingAxisBase : public TObject {
  WB_CLASS(TijSwingAxisBase, TObject)
 public:
  TijSwingAxisBase();

  uint8_t TaylorOrder = 0;  // 0, 1 or 2
  bool Optimize = true;
  bool Valid = false;
  // The axis direction is normalise(1, DirectionY, DirectionZ).
  double DirectionY = 0, DirectionZ = 0;
  TVector2d Offset{};  // (y, z) of the axis
  TVector3d FirstOrderOffset{}, SecondOrderOffset{};
  TVector2d FirstOrderOrientation{}, SecondOrderOrientation{};  // (y, z)
  TVector2d DefaultOffset{23, 0};
  double CompensateAngleCoef0 = 1, CompensateAngleCoef1 = 0;

  // 4, 9 or 14 for the orders 0, 1, 2; 0 when Optimize is off.
  virtual int32_t ParameterCount() const;
  virtual void GetParameters(TParameterVector& v, int32_t index) const;
  // Applies V and rebuilds the transforms for angle 0; true when a value
  // differed from the last vector.
  virtual bool SetParameters(const TParameterVector& v, int32_t index);

  // Offset := DefaultOffset, every other term 0, no compensation.
  void ResetModel();
  void BuildTransforms(double theta);
  void SetOrder(uint8_t order);
  double CompensatedAngle(double theta) const;
  // Inline, since every scanned point goes through them.
  void TransformPoint(const TVector3d& p, TVector3d& q, double theta) {
    Update(theta);
    q = MapPoint(forwardMap_, p);
  }
  // The exact inverse of TransformPoint for the same angle.
  void InverseTransformPoint(const TVector3d& p, TVector3d& q, double theta) {
    Update(theta);
    q = MapPoint(inverseMap_, p);
  }
  // The derivative by the angle, at the compensated angle.
  void DerivativePoint(const TVector3d& p, TVector3d& q, double theta);
  void BackRotatePoint(const TVector3d& p, TVector3d& q, double theta);
  void GetOffsetPoint(TVector3d& p) const { p = {0, Offset.X, Offset.Y}; }
  void GetDirection(TVector3d& d) const;
  // Neither rebuilds the transforms.
  void SetOffsetFromPoint(const TVector3d& p) { Offset = {p.Y, p.Z}; }
  void SetOrientation(const TVector3d& d);
  // The forward transform and its inverse for an angle (the transforms are
  // rebuilt for it when needed).
  const TMatrix4x4d& ForwardTransform(double theta);
  const TMatrix4x4d& InverseTransform(double theta);
  // Version 200 or 201 and the items; the order follows from the optional
  // groups present. A failed read changes nothing.
  void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node);
  void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const;

 private:
  void ReadItems(const TXMLHandler& handler, pugi::xml_node node);
  void Update(double theta) {
    if (theta != cachedAngle_) BuildTransforms(theta);
  }

  TParameterVector lastParameters_;
  TMatrix4x4d forward_{};
  TMatrix4x4d inverse_{};
  TMatrix4x4d derivative_{};
  TMatrix4x4d backRotation_{};
  // Forward_ and inverse_ laid out for the point maps.
  TPointMap forwardMap_{}, inverseMap_{};
  double cachedAngle_ = 0;
};
