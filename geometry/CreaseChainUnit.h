#pragma once
// Rounding a sharp edge of a mesh: a picked crease becomes a closed chain of
// vertices along the sharpest edges, and along that chain a ball of a given
// radius, rolled along the crease, gives the two points where it touches
// the faces on either side. No routine raises; failures are results and
// empty chains. The routines need the vertex-facet links; those that search
// the whole model build them (and leave them as they found them).
//
// Point lists are TLists of TVector3fClass objects that the caller owns.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/PointerList.h"

class TSysEdgeVertexPtrList;
class TSysFacet;
class TSysModel;
class TSysVertex;

// Fills Chain with the closed (circular) chain of vertices along edges
// sharper than Angle degrees through the picked place: with |Q| squared
// below 0.01 the vertex nearest to P (within 10), otherwise the facet that
// the segment from P to Q crosses. A chain that returns to its start ends
// with the start once more; a walk longer than 10000 vertices, or a pick
// that finds nothing, leaves the chain empty.
void TraceCreaseChain(TSysModel& Model, const TVector3f& P, const TVector3f& Q, TSysEdgeVertexPtrList& Chain,
                      float Angle);
// Turns points lying on vertices (within 1e-5) into a closed vertex chain;
// consecutive vertices without a common facet are bridged by at most four
// steps along sharp edges. False for fewer than three points or a gap that
// cannot be bridged (the chain then is empty); the chain's circular setting
// is kept.
bool MapPointsToVertexChain(TSysModel& Model, const TList& Points, TSysEdgeVertexPtrList& Chain);
// Moves X, a point of the section of the mesh by the plane through O with
// normal N lying on side A-B of F (or at the vertex A when B is nil), one
// facet further: F, A, B and X then describe the next crossing. False when
// the section cannot go on.
bool WalkSectionAcrossFacet(TSysFacet*& F, TSysVertex*& A, TSysVertex*& B, TVector3f& X, const TVector3f& N,
                            const TVector3f& O);
// The two points where a ball of Radius, rolled along the crease through V
// in the unit direction N, touches the faces on either side. False when the
// section at V does not reach both faces or the faces close in so narrowly
// that the contacts would lie six radii or more away.
bool RollingBallContacts(TSysVertex* V, TVector3f& Side2Point, TVector3f& Side1Point, float Radius, const TVector3f& N);
// Samples the contacts along the chain, at its first vertex and then each
// time the summed step lengths pass MaxStep, appending to the three lists.
// False for a chain of two vertices or fewer; the chain's circular setting
// is kept. Factor caps the tangent length at Factor times Radius.
bool SampleRoundingContacts(TSysModel& Model, TSysEdgeVertexPtrList& Chain, TList& EdgePoints, float Radius,
                            float MaxStep, TList& Side2Points, TList& Side1Points, float Factor);
