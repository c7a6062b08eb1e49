#pragma once
// The surface frame under a picked point: where the mesh comes closest to the
// point, and the mean normal of the surface patch around that spot.

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

// Origin is the surface point of Model nearest P; Normal the normalised sum
// of the facet normals of the patch reached from the nearest facet through
// corners within 2.0 of Origin (the nearest facet always counts). Builds the
// model's facet search cube and borrows its vertex-facet links. Raises
// Exception when the model has no facet.
void LocalFrameAtPoint(TSysModel& Model, const TVector3f& P, TVector3f& Normal, TVector3f& Origin);
