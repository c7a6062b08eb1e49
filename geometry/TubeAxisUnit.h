#pragma once
// Two small measurements on tube-like parts of a mesh: the vertex farthest
// out along a direction within the connected region in front of a plane (the
// tip of a tube), and the straight segment that best fits a chain of points
// (a centre line's axis).

#include <vector>

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TSysVertex;

// Starting at the vertex nearest to Point, the vertices reached through
// facet sides while staying strictly in front of the plane through Point
// with normal Direction; answers the one of them farthest in front (the
// first met of equal ones), nil when none lies in front. Needs the model's
// vertex-facet links.
TSysVertex* FindExtremeVertex(TSysModel& Model, const TVector3f& Point, const TVector3f& Direction);

// The least-squares line through the points (their centroid and the axis of
// largest spread); End1 lies at the farthest point's foot on the side the
// axis points to, End2 on the other side, neither on the far side of the
// centroid. No points: both are the origin.
void FitAxisSegment(const std::vector<TVector3f>& Points, TVector3f& End1, TVector3f& End2);
