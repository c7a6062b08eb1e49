#pragma once
// What the editors that place balls with the mouse share: which ball a
// mouse ray grabs, and moving a dragged ball to where the ray meets the
// model.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/math/wyMath3DTypes.h"

class TssaClosestSelection;
class TSysFacet;
class TSysModel;
class TvoSliceLayer;

// What the editors show of the plane through three balls before it cuts:
// the normal (P1 - P0) x (P2 - P0) without any swap, the balls' centre moved
// by the offset, the model's section with the plane and the radius that
// takes in the whole section from the centre.
struct TBallPlanePreview {
  TBallPlanePreview();
  ~TBallPlanePreview();
  TVector3f Normal{};
  TVector3f Centre{};
  float Radius = 0;
  std::unique_ptr<TvoSliceLayer> Section;
};

// The preview of the plane through the three hit points moved by Offset
// along its normal; with NearestOnly the section keeps only its line
// nearest to the first ball's moved point. The scratch marks of Model are
// cleared and its vertex-facet links built.
std::unique_ptr<TBallPlanePreview> MakeBallPlanePreview(TSysModel& model, const TVector3f& p0, const TVector3f& p1,
                                                        const TVector3f& p2, float offset, bool nearestOnly);

// The section of Model with the plane through Through with normal Normal:
// the contour walk, or with ClosedOnly the closed loops that a plane cut of
// a copy leaves; with NearestOnly only its line nearest to Through. The
// scratch marks of Model are cleared and its vertex-facet links built.
std::unique_ptr<TvoSliceLayer> TracePlaneSection(TSysModel& model, const TVector3f& through, const TVector3f& normal,
                                                 bool nearestOnly, bool closedOnly = false);
// The largest distance from Centre to a vertex of the layer; 0 for none.
float SectionRadius(const TvoSliceLayer& layer, const TVector3f& centre);
// Where the ray from Origin along Direction first meets Model ahead of
// Origin, with the facet it meets; nil when it misses.
TSysFacet* FirstRayHit(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TVector3f& point);

// The ball (0 .. Count - 1, as Ball answers them) whose hit point lies
// nearest to the ray through Origin along the unit Direction, within
// Radius of it; -1 for none. Balls that missed are passed over.
int32_t BallNearRay(int32_t count, const std::function<const TssaClosestSelection*(int32_t)>& ball,
                    const TVector3f& origin, const TVector3f& direction, float radius);
// The ball takes the ray and the point where it first meets Model; false,
// and the ball unchanged, when the ray misses the model.
bool MoveBallAlongRay(TssaClosestSelection& ball, TSysModel& model, const TVector3f& origin,
                      const TVector3f& direction);
// The first facet the ray from Origin along Direction meets, by the facet
// search cube (made for the query when the model has none), and where it
// meets it; false, Facet nil, for a miss.
bool FirstFacetOnRay(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TSysFacet*& facet,
                     TVector3f& hit);

// The balls' rays and hits as they are now (0 .. Count - 1, as Ball answers
// them), and the way back to them: after a rebuild that was stopped the
// balls take their rays and hit points again, without the facets hit, which
// the restored model no longer holds.
std::function<void()> KeepBallHits(int32_t count, const std::function<TssaClosestSelection*(int32_t)>& ball);
