/*
 * Gives the ray arithmetic for picking and dragging, a facet search along a ray, a vector
 * rotation, and the drawing of a receiver's alignment state. The ray helpers normalize the
 * direction themselves, so its length does not matter, but it must not be zero.
 */
#include "hearing/placement/qt/PlacementViewParts.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "view/voOpenGLUtilUnit.h"

// Removes from q - p its part along the ray and squares the rest: q (3,4,0), p at the origin and d
// (2,0,0) leave (0,4,0), so 16.
float PlacementRayDistance2(const TVector3f& q, const TVector3f& p, const TVector3f& d) {
  const TVector3f u = VectorNormalize3f(d), w = VectorSub3f(q, p);
  return VectorSqrLength3f(VectorSub3f(w, VectorScale3f(u, VectorDot3f(w, u))));
}

// The projection is not clamped, so a q behind p gives a point behind the ray's start.
TVector3f PlacementNearestOnRay(const TVector3f& q, const TVector3f& p, const TVector3f& d) {
  const TVector3f u = VectorNormalize3f(d);
  return VectorAdd3f(p, VectorScale3f(u, VectorDot3f(VectorSub3f(q, p), u)));
}

// Read x only after true; a failed intersection may have left anything in it.
bool PlacementMeetPlane(const TVector3f& p, const TVector3f& d, const TVector3f& point, const TVector3f& normal,
                        TVector3f& x) {
  float t = 0;
  try {
    LinePlaneIntersection(p, d, point, normal, t, x);
  } catch (const Exception&) {
    return false;
  }
  // A nearly parallel ray can overflow to infinity or NaN without an exception.
  return std::isfinite(x.X) && std::isfinite(x.Y) && std::isfinite(x.Z);
}

TSysFacet* PlacementRayHit(TSysModel* model, const TVector3f& p, const TVector3f& d, TVector3f& hit) {
  if (!model || model->Facets.Count == 0) return nullptr;
  TFacetSearchCubeAbstract* cube = model->Facets.GetSearchCube();
  if (!cube) return nullptr;
  // Starts null so that a search which sets no facet reads as a miss; hit counts only with a
  // facet.
  TSysFacet* facet = nullptr;
  // Far enough to cross any scene in millimetres.
  cube->IntersectSegment(p, VectorScale3f(VectorNormalize3f(d), 100000), facet, hit);
  return facet;
}

// Rodrigues' rotation about a, which must have unit length: (1,0,0) turned 90 degrees about
// (0,0,1) gives (0,1,0).
TVector3f PlacementTurn(const TVector3f& v, const TVector3f& a, float degrees) {
  const double r = degrees * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
  const TVector3f axv = VectorCross3f(a, v);
  const float k = static_cast<float>(VectorDot3f(a, v) * (1 - c));
  return {static_cast<float>(v.X * c + axv.X * s + a.X * k), static_cast<float>(v.Y * c + axv.Y * s + a.Y * k),
          static_cast<float>(v.Z * c + axv.Z * s + a.Z * k)};
}

void DrawPlacementAlignment(THearingInstrumentTransducerComponent& receiver, int32_t mode) {
  if (!receiver.AlignmentPlaneDefined) return;
  // Mode 0 draws just the section outline of state 2; any other mode draws the translucent discs.
  if (mode == 0) {
    if (receiver.AlignmentState == 2 && receiver.AlignmentSection) DrawSlice3D(*receiver.AlignmentSection, 0x00FFFF, 2);
    return;
  }
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  // The high byte is the alpha.
  if (receiver.AlignmentState == 2)
    DrawDisc3D(receiver.AlignmentPlanePoint, receiver.ReceiverAxis, 0x80208080, receiver.AlignmentSectionRadius);
  else if (receiver.AlignmentState == 1 || receiver.AlignmentState == 3)
    DrawDisc3D(receiver.AlignmentPlanePoint, receiver.AlignmentPlaneNormal,
               receiver.AlignmentState == 1 ? 0x80208020 : 0x80202080, receiver.PlaneSectionRadius);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
}
