#pragma once
// The distance between two sets of 2-D curves (x, y; z ignored) as a sketch
// of coloured two-point lines: whiskers from the first curves towards the
// nearest point of the second, or a copy of the first curves coloured
// segment by segment by that distance. Colours follow the stepped two-sided
// colour scale with Steps bands up to Max, Tolerance wide in the middle.
// The caller owns the returned sketch (10000 x 10000).
//
// The first curves are walked from their first point in steps of Step; a
// Step that is not positive walks nowhere and gives an empty sketch.

#include <cstdint>

class TSysSketch;
class TSysSplineList;

// Colours above the maximum, below its negative and inside the tolerance.
constexpr uint32_t kSliceDistanceAboveColour = 79;
constexpr uint32_t kSliceDistanceBelowColour = 6225983;
constexpr uint32_t kSliceDistanceToleranceColour = 8355711;

// Positions whose nearest point is at or below 1e-6 away, at or beyond
// 2 x Max, or not across the curve (|n . w| <= 0.7) get no whisker; a
// whisker is (Q - R) x Scale long, at most Max x Scale.
TSysSketch* CreateWhiskerSketch(const TSysSplineList& CurvesA, const TSysSplineList& CurvesB, int32_t Steps, float Max,
                                float Tolerance, float Scale, float Step);
// One line from the previous position to each position (the first of zero
// length), coloured by the distance of its end from the second curves.
TSysSketch* CreateDistanceLineSketch(const TSysSplineList& CurvesA, const TSysSplineList& CurvesB, int32_t Steps,
                                     float Max, float Tolerance, float Step);
