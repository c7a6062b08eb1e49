#pragma once
// Helpers that the view, measurement and calibration forms share: bilinear
// colour sampling and a 3 x 3 filter on 24-bit bitmaps, the Fresnel
// reflectance ratio of the reflectance fits, ruler tick steps, length texts,
// and the test for a tree file of the quick shell-modelling edition.

#include <array>
#include <cstdint>
#include <string>

#include "platform/Picture.h"

// Blue, green and red (0 to 255) of the bilinear mean of the four pixels
// around (X, Y), X clamped to [0, Width - 2] and Y to [0, Height - 2]; a
// bitmap one pixel wide or high repeats its last column or row. Zeros for an
// empty bitmap; raises "Bitmap not 24 bit" for other bit counts.
void SampleBitmapBilinear(const TPicture& bitmap, std::array<float, 3>& c, float x, float y);
// The same, each channel rounded to a byte.
void SampleBitmapBilinearBytes(const TPicture& bitmap, std::array<uint8_t, 3>& bytes, float x, float y);

// Bitmap becomes a 24-bit copy of Graphic (8-bit pictures through their
// palette, 16-bit ones as 5-5-5, 32-bit ones without their fourth byte).
void CopyGraphicToBitmap24(TPicture& bitmap, const TPicture& graphic);

// 255 above 254, 0 at or below 0, else V.
int32_t ClampByte(int32_t v);

// Filters the picture in place (as a 24-bit bitmap) with a 3 x 3 kernel
// (row above, the row, row below; left to right), each sum divided by
// Divisor truncating and clamped to a byte; the one-pixel border stays.
// Raises for Divisor 0.
void ConvolveImage3x3(const std::array<int32_t, 9>& kernel, uint16_t divisor, TPicture& image);

// The Fresnel reflectance of a dielectric of refractive index N at the
// incidence angle (radians) over its value at normal incidence, at least 0.1.
float FresnelRatio(float n, float angle);

// A rounded tick step (half of 1 .. 9 times a power of ten) for a ruler of
// Length that should show about Count ticks; Count becomes the number of
// steps that fit. 0 and Count 0 for a length or count that is not positive.
double NiceScaleStep(int32_t& count, double length);

// The length in millimetres (or inches) with two decimals in a field of
// |Width| characters, followed by " mm." (or " inch.").
void FormatLength(int32_t width, bool inches, std::string& text, float length);

// Whether a ".QVM" tree file was saved by the quick shell-modelling edition
// ("Kestrel" within its first 129 bytes). False for a missing file or
// another extension, without opening it.
bool IsKestrelTreeFile(const std::string& fileName);
