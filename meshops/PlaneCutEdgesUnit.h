#pragma once
// The steps that the whole-model and the local plane cut share: the signed
// distance to the plane, the splitting of the edges that leave the removed
// side at their crossing with the plane, and the contraction of the short
// border edges that the splits leave.
//
// Both need the model's vertex-facet links.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TSysFacet;

namespace planecut {

// (P - PlanePoint) . PlaneNormal, in double.
double SignedDistance(const TVector3f& P, const TVector3f& PlanePoint, const TVector3f& PlaneNormal);

// Walks the vertex list once from its head. For each vertex with SideBit and
// without SplitBit, each of its facets (only those carrying AreaBit when it
// is not 0) and each other corner without SplitBit: an edge with one or two
// facets that crosses the plane is split at the crossing. The new vertex gets
// SplitBit; around it every facet loses DeleteBit except the edge's own, which
// get it, so that DeleteBit ends on the facets of the removed side.
void SplitCrossingEdges(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal, uint32_t SideBit,
                        uint32_t SplitBit, uint32_t AreaBit, uint32_t DeleteBit);

// Deletes (with the vertices left alone) every facet sharing a bit with Bits.
void DeleteFacetsWith(TSysModel& Model, uint32_t Bits);
// Deletes (with the vertices left alone) every facet whose three corners
// share a bit with Bits.
void DeleteFacetsWithMarkedCorners(TSysModel& Model, uint32_t Bits);

// Once round the vertex ring from the first corner of the first facet: each
// vertex with SplitBit that has more than one facet takes in every corner of
// its facets that lies nearer than MergeDistance (to their midpoint when the
// corner carries SplitBit too, staying put otherwise), looking again from its
// first facet after each contraction. Then every facet whose corners all
// carry SplitBit is deleted.
void ContractBorderEdges(TSysModel& Model, float MergeDistance, uint32_t SplitBit);

// Before a cut's opening is capped: border edges whose ends both lie within
// 0.05 of the plane and are shorter than 1e-4 of the mean facet side are
// collapsed to their midpoints, round after round until none is left (or
// none can go). A cut with no merge distance leaves such near twins where
// the plane passes a hair from a vertex, and the cap's front cannot close
// between them. Builds the vertex-facet links when missing and frees
// them again then; the model's boundary list is left empty. Answers how
// many edges went.
int32_t ContractTinyRimEdges(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal);

}  // namespace planecut
