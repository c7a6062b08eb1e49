#pragma once
// The system's deviation colours: plain functions that turn a signed value
// (a distance between surfaces, a curvature, a deviation) into a colour, so
// that a value looks the same in every map, legend and scale texture.
//
// Colours are 32-bit values with red in the lowest byte, then green and blue;
// results have 0 in the top byte. Max (M) is the end of the scale, Tolerance
// (L) the half width of the neutral band around 0, Fraction (F) the share of
// M - L given to the dark end zones. Scale types: 0 two-sided, 1 one-sided
// red to yellow, 2 one-sided yellow to red; any other type gives grey.

#include <cstdint>

uint32_t MakeRGB(int32_t R, int32_t G, int32_t B);
// Per channel round(c1 + (c2 - c1) x T).
uint32_t InterpolateColor(uint32_t C1, uint32_t C2, double T);
// Per channel min(255, c1 + c2).
uint32_t AddColorsSaturated(uint32_t C1, uint32_t C2);
// Boundary I of N bands from A to B.
float BandLimit(int32_t I, int32_t N, float A, float B);
// The channel on the line through (X0, C0) and (X1, C1) at X, not limited
// to the segment; 0 when X1 = X0.
int32_t LerpChannel(double X, double X1, double X0, int32_t C1, int32_t C0);

uint32_t ColorScaleContinuous(uint8_t ScaleType, uint32_t AboveColor, uint32_t BelowColor, float Value, float Tolerance,
                              float Max, float Fraction);
// Bands of equal width between L and M, each coloured as the point 80 % of
// the way through it on the continuous scale without dark zones.
uint32_t ColorScaleStepped(int32_t Bands, uint32_t AboveColor, uint32_t BelowColor, uint8_t ScaleType,
                           uint32_t ToleranceColor, float Value, float Tolerance, float Max);
// Grey within the tolerance, towards red above and blue below.
uint32_t ColorScaleRedBlue(float Value, float Tolerance, float Max);
// Blue through magenta to red from Min to Max.
uint32_t ColorScaleBlueToRed(float Value, float Min, float Max);
