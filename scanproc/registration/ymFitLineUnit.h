#pragma once
// A straight line through a point model by random sampling: pairs of points
// far enough apart are drawn, and the pair whose line passes near the most
// points gives the line. Used to find the axis of an implant post from the
// points of its wall moved inward by its radius.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

// Pairs accepted before the best one is taken.
constexpr int32_t kLineFitSamples = 500;
// Pairs drawn at most: a set whose points all lie within MinSeparation of
// each other would otherwise be drawn from for ever.
constexpr int64_t kLineFitMaxDraws = 100000;

// The positions of Model's vertices, of all or only of those with flag bit 0.
std::vector<TVector3f> CopyVertexPositions(TSysModel& Model, bool OnlyMarked);

// Fits a line to the vertices of Model (only those with flag bit 0 when
// OnlyMarked). Pairs of points whose squared distance exceeds MinSeparation^2
// are accepted; a point P is an inlier of the pair (A, B) when
// |(B - A) x (P - A)|^2 < Tolerance^2 (so the distance tolerance shrinks as A
// and B lie farther apart). The first pair with the most inliers gives
// LinePoint := A and the unit Direction (A - B) / |A - B|. Direction and
// LinePoint are zero with fewer than two points and when no pair was accepted
// within kLineFitMaxDraws draws. Draws come from the run-time generator.
void FitLineRansac(TSysModel& Model, TVector3f& LinePoint, bool OnlyMarked, TVector3f& Direction, float MinSeparation,
                   float Tolerance);
