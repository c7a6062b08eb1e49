#pragma once
// Combining the named curves of two lasts across the blend band
// (lasts/LastCombineBlendUnit.h): the body last's curves kept on the
// positive side of the first boundary, the toe last's on the negative side
// of the second, and in the band the pieces of two curves of one name
// blended by the surface's cosine weight; then the pieces of each name are
// joined into one curve again. Names are compared after trimming blanks,
// case-sensitively; a curve without a name is never matched or joined.
//
// A piece is a copy of its curve (name and settings) with its control
// points replaced; pieces are open.

#include <memory>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;
class TSysSpline;
class TSysSplineList;
class T2DPrimitivePolyLine;
struct TLastBlendArea;

// The pieces of Spline on the positive (CutSplineKeep) or negative
// (CutSplineOther) side of the boundary with the offset range [Min, Max],
// each closed off by its crossings with the boundary. A closed spline whose
// first and last points lie on that side gives the run through its first
// point as one piece; a spline wholly on that side gives one piece equal to
// it, closed when it is.
std::unique_ptr<TSysSplineList> CutSplineKeep(const TSysSpline& Spline, const T2DPrimitivePolyLine& Boundary, float Max,
                                              float Min, const TMatrix4x4f& Frame);
std::unique_ptr<TSysSplineList> CutSplineOther(const TSysSpline& Spline, const T2DPrimitivePolyLine& Boundary,
                                               float Max, float Min, const TMatrix4x4f& Frame);

// The crossing of the segment A-B with the boundary in the XY plane nearest
// to B, its Z taken along A-B; B itself when the boundary does not meet it.
TVector3f BoundaryCrossing(const TVector3f& A, const TVector3f& B, const T2DPrimitivePolyLine& Boundary);

// The piece of List (other than Piece) whose control points lie nearest to
// Piece's (the sum of Piece's distances over the candidate's point count,
// lowest wins, strictly lower replaces, from 1e6); nil when none scores
// below 1e6.
TSysSpline* FindMatchingPiece(const TSysSpline& Piece, const TSysSplineList& List);

// The piece of List with control points whose ends lie nearest to the
// spline's ends; nil when none lies nearer than 1e6.
TSysSpline* FindNearestPiece(const TSysSpline& Spline, const TSysSplineList& List);

// Replaces Body's curves by the combined curves of Body and Toe. Blended
// band points between a piece's ends move onto Body's surface (Body being
// the combined last).
void CombineLastCurves(TSysModel& Body, TSysModel& Toe, const TLastBlendArea& Area);
