/*
 * Evaluates four analytic shapes as functions whose zero set is the surface, each with a gradient
 * derived by hand from the same formula. Constructors and setters prepare the sampling box, and
 * Value and ValueAndGradient then work from the shape's parameters without consulting that box. A
 * change to a formula in Value has to be carried into ValueAndGradient as well. Only the blended
 * cylinders set a SamplingDistance; for the others the caller must supply one.
 */
#include "foundation/math/kuImplicitFuncsUnit.h"

#include <cmath>

namespace {

TVector3f Single(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

}  // namespace

// Radius is already 5, but the box keeps the base class's zeros until SetRadius is called.
TkuImplicitFuncSphere::TkuImplicitFuncSphere() { Flags[0] = Flags[1] = Flags[2] = true; }

void TkuImplicitFuncSphere::SetRadius(double r) {
  Radius = r;
  BoxMin = Single(-r, -r, -r);
  BoxMax = Single(r, r, r);
}

double TkuImplicitFuncSphere::Value(const TVector3f& p) { return VectorLength3f(p) - Radius; }

void TkuImplicitFuncSphere::ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) {
  value = static_cast<float>(Value(p));
  gradient = VectorNormalize3f(p);
}

// Going through the setter fits the box as well: radii 1 and 0.35 give 1.35 in x and y and 0.35 in
// z.
TkuImplicitFuncTorus::TkuImplicitFuncTorus() {
  Flags[0] = Flags[1] = Flags[2] = true;
  SetMajorRadius(1);
}

void TkuImplicitFuncTorus::SetMinorRadius(double r) {
  MinorRadius = r;
  FitBox();
}

void TkuImplicitFuncTorus::SetMajorRadius(double r) {
  MajorRadius = r;
  FitBox();
}

void TkuImplicitFuncTorus::FitBox() {
  double outer = MajorRadius + MinorRadius;
  BoxMin = Single(-outer, -outer, -MinorRadius);
  BoxMax = Single(outer, outer, MinorRadius);
}

// Not a distance, but a polynomial of degree four. With radii 1 and 0.35, the point (1.35, 0, 0)
// gives q = 2.7 and 7.29 - 7.29 = 0, while (1, 0, 0) in the middle of the tube gives about -0.475.
double TkuImplicitFuncTorus::Value(const TVector3f& p) {
  double x = p.X, y = p.Y, z = p.Z, r2 = MajorRadius * MajorRadius;
  double q = x * x + y * y + z * z + r2 - MinorRadius * MinorRadius;
  return q * q - 4 * r2 * (x * x + y * y);
}

void TkuImplicitFuncTorus::ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) {
  double x = p.X, y = p.Y, z = p.Z, r2 = MajorRadius * MajorRadius;
  double q = x * x + y * y + z * z + r2 - MinorRadius * MinorRadius;
  value = static_cast<float>(q * q - 4 * r2 * (x * x + y * y));
  // From 2 * q * 2x - 8 * r2 * x; z is missing from the subtracted term and so keeps the plain
  // factor 4 * q.
  double radial = 4 * (q - 2 * r2);
  gradient = Single(radial * x, radial * y, 4 * q * z);
}

TkuImplicitFuncPeak::TkuImplicitFuncPeak() {
  BoxMin = Single(-5, -5, -5);
  BoxMax = Single(5, 5, 14);
  FlipOrientation = true;
}

// Positive below the height field and negative above it. At x = y = 0 the height is (9 - 1/3) / e,
// about 3.19.
double TkuImplicitFuncPeak::Value(const TVector3f& p) {
  double x = p.X, y = p.Y, z = p.Z;
  double a = (3 - 3 * x) * (3 - 3 * x);
  return a * std::exp(-x * x - (y + 1) * (y + 1)) -
         10 * (x / 5 - x * x * x - std::pow(y, 5)) * std::exp(-x * x - y * y) -
         (1.0 / 3.0) * std::exp(-(x + 1) * (x + 1) - y * y) - z;
}

void TkuImplicitFuncPeak::ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) {
  double x = p.X, y = p.Y;
  double a = (3 - 3 * x) * (3 - 3 * x), e1 = std::exp(-x * x - (y + 1) * (y + 1));
  double b = 10 * (x / 5 - x * x * x - std::pow(y, 5)), e2 = std::exp(-x * x - y * y);
  double e3 = std::exp(-(x + 1) * (x + 1) - y * y) / 3.0;
  value = static_cast<float>(Value(p));
  // Product rule on each exponential term; e3 already contains the factor 1/3.
  double dx = (-18 * (1 - x) - 2 * x * a) * e1 - (2 - 30 * x * x - 2 * x * b) * e2 + 2 * (x + 1) * e3;
  double dy = -2 * (y + 1) * a * e1 - (-50 * std::pow(y, 4) - 2 * y * b) * e2 + 2 * y * e3;
  gradient = Single(dx, dy, -1);
}

TkuImplicitFuncBlend3Cyl::TkuImplicitFuncBlend3Cyl() {
  SamplingDistance = 0.2;
  BoxMin = Single(-3.5, -3.5, -3.5);
  BoxMax = Single(3.5, 3.5, 3.5);
}

double TkuImplicitFuncBlend3Cyl::Value(const TVector3f& p) {
  double x2 = double(p.X) * p.X, y2 = double(p.Y) * p.Y, z2 = double(p.Z) * p.Z, w = BlendFactor;
  // Zero on the sphere of radius 3. For a positive BlendFactor the cubed term lowers the value
  // inside that sphere and raises it outside.
  double s = 9 - x2 - y2 - z2;
  return (1 - w) * (x2 + y2 - 1) * (x2 + z2 - 1) * (y2 + z2 - 1) - w * s * s * s;
}

void TkuImplicitFuncBlend3Cyl::ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) {
  double x = p.X, y = p.Y, z = p.Z, w = BlendFactor;
  double a = x * x + y * y - 1, b = x * x + z * z - 1, c = y * y + z * z - 1;
  double s = 9 - x * x - y * y - z * z;
  value = static_cast<float>((1 - w) * a * b * c - w * s * s * s);
  double blend = 6 * w * s * s;
  // Each coordinate occurs in two of the three cylinder factors, so the third is factored out: x
  // is missing from c, y from b and z from a.
  gradient = Single((1 - w) * 2 * x * c * (a + b) + blend * x, (1 - w) * 2 * y * b * (a + c) + blend * y,
                    (1 - w) * 2 * z * a * (b + c) + blend * z);
}
