#pragma once
// The geometry of the feature alignment: placements (4 x 4, row-major,
// column vectors) that bring features extracted on a model onto
// corresponding features of another: one, two or three plane pairs, a line
// onto a line, and a line plus two contours searched along and about the
// line's axis on the model's surface.
//
// Turning U onto V is the turn about U x V by the angle between them: the
// identity when U, V or U x V is shorter than 1e-6 and the two agree, a
// half turn about a perpendicular of U when they point opposite ways.

#include <cstdint>
#include <span>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

// A plane (point and normal) or a line (point and direction).
struct TAlignFeature {
  TVector3f Point{};
  TVector3f Direction{};
};

// A point of a contour with the surface normal at it.
struct TContourPoint {
  TVector3f Position{};
  TVector3f Normal{};
};

namespace featurealign {
// Trial offsets and angles of the two search passes: 201 offsets over
// 30 mm then 0.3 mm, 101 angles over 60 then 1.2 degrees.
constexpr int32_t kOffsetTrials = 201;
constexpr double kOffsetWidths[2] = {30.0, 0.3};
constexpr int32_t kAngleTrials = 101;
constexpr double kAngleWidths[2] = {60.0, 1.2};
// How far a contour point looks for the surface.
constexpr int32_t kContourReach = 50;
}  // namespace featurealign

TMatrix4x4f TurnOnto(const TVector3f& u, const TVector3f& v);

// Own plane onto the target plane: coplanar, the own point moved only
// perpendicularly after the turn.
TMatrix4x4f AlignOnePlane(const TAlignFeature& target, const TAlignFeature& own);
// Two plane pairs: both pairs coincide; the position along the two planes'
// common line is not fixed.
TMatrix4x4f AlignTwoPlanes(const TAlignFeature& target1, const TAlignFeature& target2, const TAlignFeature& own1,
                           const TAlignFeature& own2);
// Three plane pairs: the own corner (the planes' common point) onto the
// target corner.
TMatrix4x4f AlignThreePlanes(const TAlignFeature (&target)[3], const TAlignFeature (&own)[3]);
// The own line onto the target line, the own point onto the target point.
TMatrix4x4f AlignLineToLine(const TAlignFeature& target, const TAlignFeature& own);

// The slide along Axis that best lays Contour onto Model's surface: the
// contour is tried at offsets d along Axis, each scored by the mean over its
// points of (|s| + 0.5)(1.05 - nV . nF) for the closest facet within reach
// (signed distance s, facet normal nF); the answer moves the model by
// -d_best along Axis. Offsets at which no point finds a facet score
// nothing, so a contour far from the surface gives the identity. Model's
// vertex-facet links are built.
TMatrix4x4f SearchAxialOffset(TSysModel& model, const TVector3f& axis, std::span<const TContourPoint> contour);
// The turn about the axis through AxisPoint along Axis that best lays
// Contour onto Model's surface, scored by the mean |s|; the answer turns
// the model by -a_best.
TMatrix4x4f SearchAxialRotation(TSysModel& model, const TVector3f& axisPoint, const TVector3f& axis,
                                std::span<const TContourPoint> contour);
// The line onto the line, then the slide found with Contour2 on a copy of
// Model moved by A x Start, then the turn found with Contour3 on a fresh
// copy moved by the new A x Start; answers A. Model is not changed.
TMatrix4x4f AlignAxisAndContours(const TAlignFeature& targetLine, const TAlignFeature& ownLine, TSysModel& model,
                                 const TMatrix4x4f& start, std::span<const TContourPoint> contour2,
                                 std::span<const TContourPoint> contour3);
