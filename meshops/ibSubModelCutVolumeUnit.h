#pragma once
// Measures of a model below a plane, beside the sub-model selection: the
// volume of the part of a closed model on the kept side of a plane (the side
// the normal points away from), that of the cavity of a hollow model there,
// each cut by the whole-model plane cut and closed with fans, and the chord
// of a section contour along a line.
//
// The volume measures work on a copy: the model passed in stays as it was.

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TvoSlice;

// The enclosed volume of the model cut by the plane and capped; -1 for a nil
// model, a failed cut or anything else that raises.
float CutModelVolume(TSysModel* Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal);
// The same for the inner surface of a hollow model: the piece met first on
// the line from (100, 100, 100) towards InnerPoint (the outer surface) is
// removed, the rest turned inside out, then cut, capped and measured. -1 for
// a nil model, when the line meets no facet and when anything raises.
float InnerCutVolume(TSysModel* Model, const TVector3f& InnerPoint, const TVector3f& PlanePoint,
                     const TVector3f& PlaneNormal);
// The length of the chord of the contour along the line through LinePoint
// with direction LineDirection: between the feet on the line of the contour
// vertices nearest to it ahead of LinePoint and behind it. A side without a
// vertex takes LinePoint itself.
float SliceChordLength(const TvoSlice& Slice, const TVector3f& LinePoint, const TVector3f& LineDirection);
