#pragma once
// What the two placement editors share of their work in the 3-D view: the
// rays of the mouse against points, lines, planes and models, a direction
// turned about an axis, and the receiver's alignment overlays.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"

class THearingInstrumentTransducerComponent;
class TSysFacet;
class TSysModel;

// The squared distance of Q from the line through P along D.
float PlacementRayDistance2(const TVector3f& q, const TVector3f& p, const TVector3f& d);
// The point of the line through P along D nearest to Q.
TVector3f PlacementNearestOnRay(const TVector3f& q, const TVector3f& p, const TVector3f& d);
// Where the line meets the plane; false for a line in or along the plane,
// which then changes nothing (a drag goes on with the next move).
bool PlacementMeetPlane(const TVector3f& p, const TVector3f& d, const TVector3f& point, const TVector3f& normal,
                        TVector3f& x);
// The first facet of Model the ray from P along D meets, Hit where; nil
// when it misses or Model is empty.
TSysFacet* PlacementRayHit(TSysModel* model, const TVector3f& p, const TVector3f& d, TVector3f& hit);
// V turned about the unit axis A by Degrees.
TVector3f PlacementTurn(const TVector3f& v, const TVector3f& a, float degrees);
// The receiver's alignment: its section as a yellow line in the opaque pass
// (Mode 0) while aligned to it, its plane as a see-through disc in the
// transparent pass.
void DrawPlacementAlignment(THearingInstrumentTransducerComponent& receiver, int32_t mode);
