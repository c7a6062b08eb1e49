#pragma once
// The straight pieces of a curve imprinted on a mesh, as each crossed facet
// holds them in its record list (TraceData, in curve order from position 0),
// readied for the facet cut: checked, put in chain order, gaps closed, tiny
// and collinear pieces merged, and pieces on one side of a plane dropped.
// A piece may stand in the lists of both its facets; one that goes leaves
// both lists and is freed once. The record's Flags byte carries the marks
// these passes write (0, 1, 2, 4, 10).

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

// True when every chain enters and leaves its facet through a side and the
// ends on sides lie on them (within 1e-6 at the start, 1e-8 at the end,
// in double precision);
// faulty pieces get mark bits 1 (chain ends inside), 2 or 4 (end 0 or 1
// off its side).
bool CheckFacetCurveSegments(TSysModel* Model);
// Puts the pieces of a facet whose chain ends inside it into chain order
// from the pieces that start on a side; a lone piece ending inside takes the
// nearest side for that end (the point is not moved). Unchained pieces
// shorter than 0.01 go.
void OrderFacetCurveSegments(TSysModel* Model);
// Consecutive pieces whose meeting ends lie inside the facet more than 1e-4
// apart are joined (the earlier one's end moves); true when none needed it.
bool JoinFacetCurveSegments(TSysModel* Model);
// Pieces shorter than 0.005 merge into a neighbour, then consecutive pieces
// that run on within 0.005 of one line become one.
void MergeShortFacetCurveSegments(TSysModel* Model);
// The four passes above in turn (check, order, join, merge) over the facets
// that carry lists, which are found once: each pass alone walks the whole
// model to find them.
void PrepareFacetCurveSegments(TSysModel* Model);
// Drops every piece with an end strictly in front of the plane through O
// with normal N; a list left empty is freed.
void RemoveFacetCurveSegmentsInFront(TSysModel* Model, const TVector3f& N, const TVector3f& O);

// The name the spline cut knows the ordering pass by.
inline void SnapFacetCurveEnds(TSysModel* Model) { OrderFacetCurveSegments(Model); }
