/*
 * Registers the two persistent value boxes with the class registry and evaluates real spherical
 * harmonics of bands 0 to 2. Both public harmonic functions pass through one shared routine and
 * differ in a flag that picks the azimuth term; it works in long double and rounds to float on
 * return.
 */
#include "model/curves/voUtilPrivate.h"

#include <cmath>

WB_REGISTER_CLASS(TvoIntegerClass);
WB_REGISTER_CLASS(TvoWideStringClass);

namespace {

using Real = long double;
constexpr Real kPi = 3.14159265358979323846264338327950288L;

// Normalisation factors, named by band and absolute order. Orders m and -m share one factor, and
// the formulas below supply the sign.
const Real K00 = 0.5L * std::sqrt(1.0L / kPi);
const Real K11 = 0.5L * std::sqrt(3.0L / (2.0L * kPi));
const Real K10 = 0.5L * std::sqrt(3.0L / kPi);
const Real K22 = 0.25L * std::sqrt(15.0L / (2.0L * kPi));
const Real K21 = 0.5L * std::sqrt(15.0L / (2.0L * kPi));
const Real K20 = 0.25L * std::sqrt(5.0L / kPi);

// The azimuth term is cos(k Phi) or sin(k Phi); the sin form flips the sign
// of the negative orders of band 2.
float Harmonic(int32_t l, int32_t m, float theta, float phi, bool useSin) {
  Real st = std::sin(static_cast<Real>(theta)), ct = std::cos(static_cast<Real>(theta));
  auto az = [&](int k) {
    Real a = k * static_cast<Real>(phi);
    return useSin ? std::sin(a) : std::cos(a);
  };
  Real flip = useSin ? -1 : 1;
  Real r = 0;
  if (l == 0) {
    r = K00;
  } else if (l == 1) {
    if (m == -1)
      r = K11 * st * az(1);
    else if (m == 0)
      r = K10 * ct;
    else if (m == 1)
      r = -K11 * st * az(1);
  } else if (l == 2) {
    if (m == -2)
      r = flip * K22 * st * st * az(2);
    else if (m == -1)
      r = flip * K21 * st * ct * az(1);
    else if (m == 0)
      r = K20 * (3 * ct * ct - 1);
    else if (m == 1)
      r = -K21 * st * ct * az(1);
    else if (m == 2)
      r = K22 * st * st * az(2);
  }
  return static_cast<float>(r);
}

}  // namespace

float SHBandWeight(int32_t l) {
  switch (l) {
    case 0:
      return static_cast<float>(kPi);
    case 1:
      return static_cast<float>(2 * kPi / 3);
    case 2:
      return static_cast<float>(kPi / 4);
    default:
      return 0;
  }
}

// At theta near pi/2 and phi = 0, band 1, order 1 gives about -0.3455 (-K11) here, while the sin
// form gives 0 because sin(0) removes the term.
float SphericalHarmonicCos(int32_t l, int32_t m, float theta, float phi) {
  return Harmonic(l, m, theta, phi, /*useSin=*/false);
}

float SphericalHarmonicSin(int32_t l, int32_t m, float theta, float phi) {
  return Harmonic(l, m, theta, phi, /*useSin=*/true);
}
