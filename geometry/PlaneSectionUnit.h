#pragma once
// Plane sections of meshes: the section contours of a model with a plane,
// traced facet by facet into a slice layer, and the side and crossing tests
// they rest on.
//
// A vertex on the plane counts on its positive side, so a plane through
// vertices still gives contours that close. The routines leave every flag
// of the model as they found it.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysFacet;
class TSysModel;
class TvoSlice;
class TvoSliceLayer;

// 1 when P . N - Q . N >= 0 (in single precision), else -1.
int32_t PlaneSide(const TVector3f& P, const TVector3f& Q, const TVector3f& N);

// The section contours of the model with the plane through Q with normal N,
// as a new layer the caller owns: one slice per contour, closed where the
// contour closes, open between two boundaries; each slice vertex carries
// the normal of the facet it was found on. A plane that meets no facet
// gives an empty layer. Builds the vertex-facet links when missing.
TvoSliceLayer* SliceModelByPlane(TSysModel* Model, const TVector3f& Q, const TVector3f& N);
// The one contour through F, which must straddle the plane; needs the links.
// The walk stops at a facet it has passed already, so a non-manifold or
// inconsistently wound mesh ends it as a boundary would.
TvoSlice* TraceSliceFromFacet(TSysFacet* F, const TVector3f& Q, const TVector3f& N);
// The crossings of the plane with F's sides, tried in the order 0-1, 0-2,
// 1-2 (SegmentPlaneIntersect3f): the first found goes to A, the second to
// B; true when two were found.
bool FacetPlaneCrossing(const TSysFacet* F, const TVector3f& Q, const TVector3f& N, TVector3f& B, TVector3f& A);
