#pragma once
// What the editors that place balls with the mouse share: which ball a
// mouse ray grabs, and moving a dragged ball to where the ray meets the
// model.

#include <cstdint>
#include <functional>

#include "foundation/math/wyMath3DTypes.h"

class TssaClosestSelection;
class TSysModel;

// The ball (0 .. Count - 1, as Ball answers them) whose hit point lies
// nearest to the ray through Origin along the unit Direction, within
// Radius of it; -1 for none. Balls that missed are passed over.
int32_t BallNearRay(int32_t count, const std::function<const TssaClosestSelection*(int32_t)>& ball,
                    const TVector3f& origin, const TVector3f& direction, float radius);
// The ball takes the ray and the point where it first meets Model; false,
// and the ball unchanged, when the ray misses the model.
bool MoveBallAlongRay(TssaClosestSelection& ball, TSysModel& model, const TVector3f& origin,
                      const TVector3f& direction);
