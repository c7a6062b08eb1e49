#pragma once
// Bounds on where two meshes may be cut: of the intersection records that
// hang in the facets' record lists, only those reaching beyond a limit plane
// are kept.

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

// Keeps the records in the record lists of Model's facets that have an end
// point E with (E - UpperPoint) . Direction > 0. Every other record leaves
// the lists of both its facets (in whichever model they lie) and is freed,
// once; a list left empty is freed and its facet's pointer cleared.
// LowerPoint is not read: the records are bounded on one side only.
void CutLimitIntersections(TSysModel& Model, const TVector3f& Direction, const TVector3f& LowerPoint,
                           const TVector3f& UpperPoint);
