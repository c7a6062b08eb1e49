/*
 * Computes plane sections through a model for a preview and resolves mouse rays against the model
 * and the balls placed on it. MakeBallPlanePreview derives a plane from three points, has
 * TracePlaneSection cut the model and measures the result with SectionRadius. MoveBallAlongRay
 * stores in a ball what FirstRayHit finds, while FirstFacetOnRay answers a similar question
 * through the search cube. The functions share no state of their own, but sectioning changes the
 * model's flags and links.
 */
#include "editing/BallPickingUnit.h"

#include <algorithm>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"

namespace {

constexpr uint32_t kWorkMarks = 0x40 | 0x80;

}  // namespace

// Defined here, where TvoSliceLayer is a complete type, because the unique_ptr member needs that
// to delete its layer; the header only declares the class.
TBallPlanePreview::TBallPlanePreview() = default;
TBallPlanePreview::~TBallPlanePreview() = default;

std::unique_ptr<TBallPlanePreview> MakeBallPlanePreview(TSysModel& model, const TVector3f& p0, const TVector3f& p1,
                                                        const TVector3f& p2, float offset, bool nearestOnly) {
  auto preview = std::make_unique<TBallPlanePreview>();
  TVector3f n = VectorCross3f(VectorSub3f(p1, p0), VectorSub3f(p2, p0));
  const float length = VectorLength3f(n);
  // The cross product's length is twice the triangle's area. Points that coincide or lie on one
  // line give nearly 0, and the X axis then stands in, which avoids dividing by zero. For (0,0,0),
  // (2,0,0) and (0,3,0) the product (0,0,6) becomes (0,0,1).
  n = length < 1e-8f ? TVector3f{1, 0, 0} : VectorScale3f(n, 1.0f / length);
  preview->Normal = n;
  preview->Centre =
      VectorAdd3f(VectorScale3f(VectorAdd3f(VectorAdd3f(p0, p1), p2), 0.33333334f), VectorScale3f(n, offset));
  const TVector3f through = VectorAdd3f(p0, VectorScale3f(n, offset));
  preview->Section = TracePlaneSection(model, through, n, nearestOnly);
  preview->Radius = SectionRadius(*preview->Section, preview->Centre);
  return preview;
}

std::unique_ptr<TvoSliceLayer> TracePlaneSection(TSysModel& model, const TVector3f& through, const TVector3f& normal,
                                                 bool nearestOnly, bool closedOnly) {
  for (TSysFacet* facet : model.Facets) facet->Flags &= ~kWorkMarks;
  for (TSysVertex* v : model.Vertices) v->Flags &= ~kWorkMarks;
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  std::unique_ptr<TvoSliceLayer> section(closedOnly ? SliceModelByPlaneCut(&model, through, normal)
                                                    : SliceModelByPlane(&model, through, normal));
  // Callers may rely on a layer being there, if only an empty one: MakeBallPlanePreview
  // dereferences it unchecked.
  if (!section) section = std::make_unique<TvoSliceLayer>();
  if (nearestOnly)
    if (TvoSlice* keep = NearestSliceInLayer(*section, through)) {
      // The line to keep is taken out first, so that clearing the layer does not take it along,
      // and is then put back as the only one.
      section->Remove(keep);
      section->Clear();
      section->Add(keep);
    }
  return section;
}

float SectionRadius(const TvoSliceLayer& layer, const TVector3f& centre) {
  float radius = 0;
  for (TvoSlice* slice : layer)
    for (TvoSliceVertex* v : *slice) radius = std::max(radius, VectorDistance3f(v->Position, centre));
  return radius;
}

TSysFacet* FirstRayHit(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TVector3f& point) {
  if (model.Facets.Count == 0) return nullptr;
  TSysFacet* hit = model.Facets.PickFacet(origin, direction, 0, /*ForwardOnly=*/true);
  // The pick yields only the facet; the point on it comes from this intersection, and a facet
  // without one counts as a miss.
  if (!hit || !LineTriangleIntersect3f(origin, direction, hit->Vertex[0]->Position(), hit->Vertex[1]->Position(),
                                       hit->Vertex[2]->Position(), point))
    return nullptr;
  return hit;
}

int32_t BallNearRay(int32_t count, const std::function<const TssaClosestSelection*(int32_t)>& ball,
                    const TVector3f& origin, const TVector3f& direction, float radius) {
  // Squared distances spare the root. As the comparison is strict, a ball exactly at the radius is
  // not grabbed, and of two equally near balls the lower index wins.
  float best = radius * radius;
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i) {
    const TssaClosestSelection* b = ball(i);
    if (!b || !b->Found) continue;
    // For a unit direction the cross product's length is the distance from the line: direction
    // (0,0,1) and offset (3,4,10) give (-4,3,0), squared 25, a distance of 5.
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
  TVector3f point;
  TSysFacet* hit = FirstRayHit(model, origin, direction, point);
  if (!hit) return false;
  ball.Point = origin;
  ball.Direction = direction;
  ball.HitFacet = hit;
  ball.HitPoint = point;
  ball.Found = true;
  return true;
}

bool FirstFacetOnRay(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TSysFacet*& facet,
                     TVector3f& hit) {
  facet = nullptr;
  if (model.Facets.Count == 0) return false;
  // A cube the model already has is used and left in place; only one made here is freed again.
  const bool ownCube = model.Facets.GetSearchCube() == nullptr;
  if (ownCube) {
    float mean = 0;
    model.Facets.GetMeanEdgeLength(mean);
    // Three mean edge lengths, but at least 0.001: a mean of 0.2 gives 0.6, and a mean of 0 still
    // gives a usable size.
    model.Facets.CreateSearchCube(nullptr, std::max(mean * 3.0f, 1e-3f));
  }
  model.Facets.GetSearchCube()->IntersectSegment(origin, VectorNormalize3f(direction), facet, hit);
  if (ownCube) model.Facets.FreeSearchCube();
  return facet != nullptr;
}

std::function<void()> KeepBallHits(int32_t count, const std::function<TssaClosestSelection*(int32_t)>& ball) {
  struct THit {
    TVector3f Point, Direction, HitPoint;
    bool Found;
  };
  std::vector<THit> hits;
  for (int32_t i = 0; i < count; ++i)
    if (const TssaClosestSelection* b = ball(i)) hits.push_back({b->Point, b->Direction, b->HitPoint, b->Found});
  // The closure holds its own copies of the saved values and of the accessor, so it can run after
  // this call has returned, provided that what the accessor refers to still exists.
  return [hits, ball] {
    for (size_t i = 0; i < hits.size(); ++i)
      if (TssaClosestSelection* b = ball(static_cast<int32_t>(i))) {
        b->Point = hits[i].Point;
        b->Direction = hits[i].Direction;
        b->HitPoint = hits[i].HitPoint;
        b->Found = hits[i].Found;
        b->HitFacet = nullptr;
        b->HitVertex = nullptr;
      }
  };
}
