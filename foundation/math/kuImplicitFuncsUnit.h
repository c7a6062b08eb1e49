#pragma once
// Implicit functions: scalar functions of 3-D position whose zero set is a
// surface, sampled by the marching-tetrahedra triangulation over their box at
// their sampling distance. Four analytic test shapes are defined here; other
// subsystems derive their own.

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

class TkuImplicitFuncBase : public TObject {
 public:
  // Read by the triangulation to choose the orientation of its triangles.
  bool FlipOrientation = false;
  // The triangulation refuses 0.
  double SamplingDistance = 0;
  TVector3f BoxMin{0, 0, 0};
  TVector3f BoxMax{0, 0, 0};
  bool Flags[3] = {false, false, false};

  virtual double Value(const TVector3f& p) = 0;
  // Value := f(P) and Gradient := grad f(P), both always assigned.
  virtual void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) = 0;
};

// |P| - Radius; the box follows SetRadius only.
class TkuImplicitFuncSphere : public TkuImplicitFuncBase {
 public:
  TkuImplicitFuncSphere();
  double Radius = 5;
  void SetRadius(double r);
  double Value(const TVector3f& p) override;
  // The gradient is P normalised ((1, 0, 0) at the centre).
  void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) override;
};

// (x^2 + y^2 + z^2 + R^2 - r^2)^2 - 4 R^2 (x^2 + y^2): the torus about the z axis,
// negative inside the tube.
class TkuImplicitFuncTorus : public TkuImplicitFuncBase {
 public:
  TkuImplicitFuncTorus();
  double MinorRadius = 0.35;
  double MajorRadius = 0;
  // Both setters refit the box: (-(R + r), -(R + r), -r) to (R + r, R + r, r).
  void SetMinorRadius(double r);
  void SetMajorRadius(double r);
  double Value(const TVector3f& p) override;
  void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) override;

 private:
  void FitBox();
};

// A height field with peaks and valleys minus z.
class TkuImplicitFuncPeak : public TkuImplicitFuncBase {
 public:
  TkuImplicitFuncPeak();
  double Value(const TVector3f& p) override;
  void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) override;
};

// A blend of three perpendicular unit cylinders inside the sphere of radius 3.
class TkuImplicitFuncBlend3Cyl : public TkuImplicitFuncBase {
 public:
  TkuImplicitFuncBlend3Cyl();
  double BlendFactor = 0.0003;
  double Value(const TVector3f& p) override;
  void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) override;
};
