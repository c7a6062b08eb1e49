/*
 * Measures how much volume a mesh keeps after a plane cut, and how wide a slice contour is along a
 * line. Both volume functions duplicate the caller's model, change only the duplicate and end in
 * the same cut, cap and measure step; the cavity variant first strips one connected piece and
 * flips what remains. The chord function is independent of them and only reads the slice.
 */
#include "meshops/ibSubModelCutVolumeUnit.h"

#include <cmath>
#include <exception>

#include "geometry/kuUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// Cuts the model in place, caps the border and measures it; -1 when the cut
// fails.
float CutAndMeasure(TSysModel& m, const TVector3f& planePoint, const TVector3f& planeNormal) {
  TwyPlaneCutComponentA cut;
  cut.OModel = &m;
  cut.PlaneCutType = pct_Normal;
  cut.PlanePoint = planePoint;
  cut.PlaneNormal = planeNormal;
  if (cut.Execute() != 0) return -1;
  // The cut leaves the mesh open along the plane, and a volume summed over an open surface would
  // depend on where the origin lies.
  CapBoundaryLoops(&m);
  return ModelVolume(&m);
}

}  // namespace

float CutModelVolume(TSysModel* Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  if (Model == nullptr) return -1;
  try {
    TSysModel copy;
    copy.Assign(*Model);
    return CutAndMeasure(copy, PlanePoint, PlaneNormal);
  } catch (const std::exception&) {
    return -1;
  }
}

float InnerCutVolume(TSysModel* Model, const TVector3f& InnerPoint, const TVector3f& PlanePoint,
                     const TVector3f& PlaneNormal) {
  if (Model == nullptr) return -1;
  try {
    TSysModel copy;
    copy.Assign(*Model);
    const TVector3f from{100, 100, 100};
    TSysFacet* hit = copy.Facets.PickFacet(from, VectorSub3f(InnerPoint, from), /*MarkFlags=*/0, /*ForwardOnly=*/false);
    if (hit == nullptr) return -1;
    copy.Facets.AndFlags(0);
    MarkConnectedPiece(copy, hit->Vertex[0]);
    for (TSysFacet* f : copy.Facets)
      if (f->Flags & vfSelected) copy.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
    // The walls of a cavity face into it, so without the flip its volume would count with the
    // opposite sign.
    copy.FlipNormals();
    return CutAndMeasure(copy, PlanePoint, PlaneNormal);
  } catch (const std::exception&) {
    return -1;
  }
}

float SliceChordLength(const TvoSlice& Slice, const TVector3f& LinePoint, const TVector3f& LineDirection) {
  const TVector3d p = Vector3fTo3d(LinePoint), d = Vector3fTo3d(LineDirection);
  const double dd = VectorDot3d(d, d);
  TVector3d ahead = p, behind = p;
  double aheadBest = 100000, behindBest = 100000;
  for (const TvoSliceVertex* v : Slice) {
    const TVector3d q = Vector3fTo3d(v->Position);
    // The foot is LinePoint + t * direction, so the direction need not have unit length. With
    // LinePoint at the origin and direction (2,0,0), the vertex (3,1,0) gives t = 6/4 = 1.5, foot
    // (3,0,0) and e = 1.
    const double t = VectorDot3d(VectorSub3d(q, p), d) / dd;
    const TVector3d foot = VectorAdd3d(p, VectorScale3d(d, t));
    const double e = std::sqrt(VectorSqrLength3d(VectorSub3d(q, foot)));
    if (t >= 0) {
      if (e < aheadBest) aheadBest = e, ahead = foot;
    } else if (t < 0) {
      if (e < behindBest) behindBest = e, behind = foot;
    }
  }
  return static_cast<float>(std::sqrt(VectorSqrLength3d(VectorSub3d(ahead, behind))));
}
