#pragma once
// Nearest points on a model's boundary loops: the point of any loop closest
// to a given point, and the distance of a vertex from a list of loops.

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TSysVertex;
class TSysBoundaryList;

// Recomputes Model's boundary loops and gives the point of their polylines
// (vertices and edges) nearest to P; Q is P when the model has no loop.
void ClosestPointOnBoundaries(TSysModel* Model, const TVector3f& P, TVector3f& Q);
// The distance of V from the nearest point of Loops; raises an Exception
// "No boundary pressent." when the list holds no loop.
float DistanceToBoundaries(const TSysVertex* V, const TSysBoundaryList& Loops);
// Whether the foot of P lies strictly inside segment A-B.
bool PointProjectsInsideSegment(const TVector3f& P, const TVector3f& A, const TVector3f& B);
