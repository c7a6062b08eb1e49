#pragma once
// The nearest points of a model's boundary loops, on their vertices or
// sides: what the core's splines snap their ends to, and the distance of a
// vertex from the loops. geometry/PlaneCutSectionUnit.h includes this header
// with the rest of the loop helpers.
//
// Loops without nodes are passed over.

#include "foundation/math/wyMath3DUnit.h"

class TSysBoundaryList;
class TSysModel;
class TSysVertex;

// Recomputes the model's loops (building its links) and gives the point of
// any loop nearest to P, on its vertices or sides (sides shorter than 1e-4
// left out); Q is P itself when the model has no loop.
void ClosestPointOnBoundaries(TSysModel* Model, const TVector3f& P, TVector3f& Q);
inline void ClosestBoundaryPoint(TSysModel* Model, const TVector3f& P, TVector3f& Q) {
  ClosestPointOnBoundaries(Model, P, Q);
}
// The distance from V to the nearest point of the loops' vertices and
// sides. Raises "No boundary pressent." when no loop has a node.
float DistanceToBoundaries(const TSysVertex* V, const TSysBoundaryList& Loops);
inline float DistanceToBoundaryList(const TSysVertex* V, const TSysBoundaryList& Loops) {
  return DistanceToBoundaries(V, Loops);
}
// (P - A) . (B - A) > 0 and (P - B) . (A - B) > 0.
bool PointProjectsInsideSegment(const TVector3f& P, const TVector3f& A, const TVector3f& B);
