#include "editing/BallPickingUnit.h"

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"

int32_t BallNearRay(int32_t count, const std::function<const TssaClosestSelection*(int32_t)>& ball,
                    const TVector3f& origin, const TVector3f& direction, float radius) {
  float best = radius * radius;
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i) {
    const TssaClosestSelection* b = ball(i);
    if (!b || !b->Found) continue;
    const float d = VectorSqrLength3f(VectorCross3f(direction, VectorSub3f(b->HitPoint, origin)));
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}

bool MoveBallAlongRay(TssaClosestSelection& ball, TSysModel& model, const TVector3f& origin,
                      const TVector3f& direction) {
  if (model.Facets.Count == 0) return false;
  TSysFacet* hit = model.Facets.PickFacet(origin, direction, 0, /*ForwardOnly=*/true);
  TVector3f point;
  if (!hit || !LineTriangleIntersect3f(origin, direction, hit->Vertex[0]->Position(), hit->Vertex[1]->Position(),
                                       hit->Vertex[2]->Position(), point))
    return false;
  ball.Point = origin;
  ball.Direction = direction;
  ball.HitFacet = hit;
  ball.HitPoint = point;
  ball.Found = true;
  return true;
}
