/*
 * Turns a number into a packed colour by finding the zone of a scale it falls in and interpolating
 * between the colours at that zone's ends. Ramp runs LerpChannel on the three channels and MakeRGB
 * packs them. The stepped scale replaces a value by one representative of its band and lets the
 * continuous scale colour that. Nothing is stored between calls, but the zone tests depend on
 * their order, since later ones rely on earlier ones having failed.
 */
#include "foundation/math/ColorScaleUnit.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t RoundColourHalfEven(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

int32_t Channel(uint32_t C, int Shift) { return static_cast<int32_t>((C >> Shift) & 0xFF); }

struct TRgb {
  int32_t R, G, B;
};

// The colour on the ramp from (X0, C0) to (X1, C1) at X, channel by channel;
// only the lowest 8 bits of each channel are kept, as the packing does.
uint32_t Ramp(double X, double X1, double X0, TRgb C1, TRgb C0) {
  // LerpChannel may leave 0..255; without the masks the excess would carry into the next channel
  // when MakeRGB adds them up.
  return MakeRGB(LerpChannel(X, X1, X0, C1.R, C0.R) & 0xFF, LerpChannel(X, X1, X0, C1.G, C0.G) & 0xFF,
                 LerpChannel(X, X1, X0, C1.B, C0.B) & 0xFF);
}

constexpr TRgb kGrey{127, 127, 127};
constexpr TRgb kRed{255, 0, 0};
constexpr TRgb kYellow{255, 255, 0};
constexpr TRgb kCyan{0, 255, 255};
constexpr TRgb kNavy{0, 0, 127};
constexpr TRgb kDarkRed{79, 0, 0};
constexpr TRgb kDarkViolet{63, 0, 95};

uint32_t ToColor(TRgb C) { return MakeRGB(C.R, C.G, C.B); }

}  // namespace

uint32_t MakeRGB(int32_t R, int32_t G, int32_t B) {
  return static_cast<uint32_t>(R) + static_cast<uint32_t>(G) * 256u + static_cast<uint32_t>(B) * 65536u;
}

uint32_t InterpolateColor(uint32_t C1, uint32_t C2, double T) {
  int32_t c[3];
  for (int k = 0; k < 3; ++k) {
    const int32_t a = Channel(C1, 8 * k), b = Channel(C2, 8 * k);
    // T is not limited to 0..1: going from 200 to 100 with T = -1 gives 300, stored as 255.
    c[k] = std::clamp(RoundColourHalfEven(a + (b - a) * T), 0, 255);
  }
  return MakeRGB(c[0], c[1], c[2]);
}

uint32_t AddColorsSaturated(uint32_t C1, uint32_t C2) {
  return MakeRGB(std::min(255, Channel(C1, 0) + Channel(C2, 0)), std::min(255, Channel(C1, 8) + Channel(C2, 8)),
                 std::min(255, Channel(C1, 16) + Channel(C2, 16)));
}

float BandLimit(int32_t I, int32_t N, float A, float B) { return A + (B - A) * static_cast<float>(I) / N; }

int32_t LerpChannel(double X, double X1, double X0, int32_t C1, int32_t C0) {
  if (X1 == X0) return 0;
  const double t = (X - X0) / (X1 - X0);
  return RoundColourHalfEven(C0 + t * (C1 - C0));
}

uint32_t ColorScaleContinuous(uint8_t ScaleType, uint32_t AboveColor, uint32_t BelowColor, float Value, float Tolerance,
                              float Max, float Fraction) {
  const double v = Value, m = Max, l = Tolerance;
  const double d = static_cast<float>((Max - Tolerance) * Fraction);
  // With Max 10, Tolerance 2 and Fraction 0.25, d is 2: grey turns yellow over 2..4, yellow turns
  // red over 4..8 and red darkens over 8..10. A value of 6 gives (255, 128, 0), as 127.5 rounds to
  // the even 128.
  if (ScaleType == 0) {
    if (v > m) return AboveColor;
    if (v > m - d) return Ramp(v, m, m - d, kDarkRed, kRed);
    if (v > l + d) return Ramp(v, l + d, m - d, kYellow, kRed);
    if (v > l) return Ramp(v, l + d, l, kYellow, kGrey);
    if (v >= -l) return ToColor(kGrey);
    if (v >= -l - d) return Ramp(v, -l - d, -l, kCyan, kGrey);
    if (v >= -m + d) return Ramp(v, -m + d, -l - d, kNavy, kCyan);
    if (v >= -m) return Ramp(v, -m, -m + d, kDarkViolet, kNavy);
    return BelowColor;
  }
  // Type 1 raises green from 0 at l + d to 255 at m - d, type 2 lowers it. The caller's two end
  // colours play no part here.
  if (ScaleType == 1 || ScaleType == 2) {
    if (v > m) return MakeRGB(166, 202, 240);
    if (v > l) {
      // Outside the two line ends the green channel leaves 0..255; like the
      // packing, only its lowest 8 bits are kept.
      const int32_t g = ScaleType == 1 ? LerpChannel(v, m - d, l + d, 255, 0) : LerpChannel(v, l + d, m - d, 255, 0);
      return MakeRGB(255, g & 0xFF, 0);
    }
    return MakeRGB(128, 128, 128);
  }
  return MakeRGB(128, 128, 128);
}

uint32_t ColorScaleStepped(int32_t Bands, uint32_t AboveColor, uint32_t BelowColor, uint8_t ScaleType,
                           uint32_t ToleranceColor, float Value, float Tolerance, float Max) {
  const double v = Value, m = Max, l = Tolerance;
  if (v >= m) return AboveColor;
  if (v <= -m) return BelowColor;
  // Passing both magnitude tests implies m > l, so the division by m - l below cannot be by zero.
  if (std::fabs(v) >= l && std::fabs(v) < m && Bands > 0) {
    const bool twoSided = ScaleType == 0;
    const double x = twoSided ? std::fabs(v) : v;
    const double k = std::trunc((x - l) / (m - l) * Bands);
    const double s = twoSided ? (v < 0 ? -1.0 : 1.0) : 1.0;
    const double inner = twoSided ? std::fabs(v) : v;
    const double s2 = inner > 0 ? 1.0 : inner < 0 ? -1.0 : 0.0;
    // Four bands, Tolerance 2 and Max 10: the value 5 gives k = 1 and 2 + 8 * 1.8 / 4 = 5.6.
    const float represent = static_cast<float>(s * (l + (m - l) * (0.8 * s2 + k) / Bands));
    if (twoSided) return ColorScaleContinuous(0, ToColor(kDarkRed), ToColor(kDarkViolet), represent, Tolerance, Max, 0);
    return ColorScaleContinuous(ScaleType, AboveColor, BelowColor, represent, Tolerance, Max, 0);
  }
  return ToleranceColor;
}

uint32_t ColorScaleRedBlue(float Value, float Tolerance, float Max) {
  const double v = Value, l = Tolerance, m = Max;
  if (std::fabs(v) <= l) return ToColor(kGrey);
  if (v > l) {
    if (v >= m) return MakeRGB(255, 0, 0);
    // t starts at 0, so the colour leaves the grey without a jump; Tolerance 2, Max 10 and value 6
    // give (190, 64, 64).
    const double t = (v - l) / (m - l);
    return MakeRGB(RoundColourHalfEven(127 + 127 * t), RoundColourHalfEven(127 - 127 * t),
                   RoundColourHalfEven(127 - 127 * t));
  }
  if (-v >= m) return MakeRGB(0, 0, 255);
  const double t = (-v - l) / (m - l);
  return MakeRGB(RoundColourHalfEven(127 - 127 * t), RoundColourHalfEven(127 - 127 * t),
                 RoundColourHalfEven(127 + 127 * t));
}

uint32_t ColorScaleBlueToRed(float Value, float Min, float Max) {
  if (Value <= Min) return MakeRGB(0, 0, 255);
  if (Value >= Max) return MakeRGB(255, 0, 0);
  // Min < Value < Max holds here, so the divisor is not 0. From 0 to 10, 2.5 gives (128, 0, 255)
  // and 7.5 gives (255, 0, 128).
  const double t = 2.0 * (static_cast<double>(Value) - Min) / (static_cast<double>(Max) - Min);
  if (t <= 1) return MakeRGB(RoundColourHalfEven(255 * t), 0, 255);
  return MakeRGB(255, 0, RoundColourHalfEven(255 - 255 * (t - 1)));
}
