#pragma once
// The box's face-by-face line crossing that the annotation tools use to keep
// points drawn with the mouse inside a box around the model. It sits apart
// from the box class so that its many users need not see it.

#include "foundation/math/wyMath3DTypes.h"

class TpuBoundBox3f;

// The face planes of Box are crossed in the order max X, min X, max Y,
// min Y, max Z, min Z (a face whose axis component of Direction is below
// 1e-6 in magnitude is skipped) and the first two crossings inside their
// faces are kept. P1 is the one nearer along Direction (where the line
// enters), P2 the other. False, with P1 and P2 untouched, unless two
// crossings are found.
bool IntersectRay(const TpuBoundBox3f& Box, const TVector3f& Origin, const TVector3f& Direction, TVector3f& P1,
                  TVector3f& P2);
