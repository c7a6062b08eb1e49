/*
 * Finds the rim of a point cloud and estimates curvature, both from neighbourhoods fetched through
 * CloudNeighbours, which enforces the density limit. The rim test projects neighbours onto their
 * principal plane and looks for a wide empty angle, at two radii. The curvature pass fits a
 * quadric at a point not yet done and spreads the result to nearby points, whose scratch mark then
 * spares them a fit of their own.
 */
#include "geometry/ecPointCloudCurvesUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "foundation/util/GaugeUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/ijPointReductionUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

namespace {

constexpr uint32_t kPointCloudCurvesEdge = wfMark80;
constexpr uint32_t kPointCloudCurvesDone = wfMark40;
constexpr int kSectors = 16;
constexpr int kRimRun = 7;

TSysVertex* PointCloudCurvesAt(const TList& list, int32_t i) { return static_cast<TSysVertex*>(list.Get(i)); }

// Whether P's neighbours leave a run of at least kRimRun empty sectors round
// it, in the plane of their least spread. A neighbourhood without a plane
// (fewer than three other points) counts as rim.
bool IsRimPoint(const TVector3f& p, const TList& near) {
  if (near.Count() < 4) return true;
  TVector3f centre, a1, a2, a3;
  float l1, l2, l3;
  CalcPCAOfPointList(near, centre, l1, l2, l3, a1, a2, a3);
  // Points along a line have almost no second spread and so define no plane. The negated
  // comparison also catches a NaN.
  if (!(l2 > 1e-12f)) return true;
  std::array<bool, kSectors> full{};
  for (void* item : near) {
    const TVector3f d = VectorSub3f(static_cast<TSysVertex*>(item)->Position(), p);
    const float u = VectorDot3f(d, a1), v = VectorDot3f(d, a2);
    // The point itself, or one straight above or below it, has no usable direction in the plane
    // and must not fill a sector.
    if (u * u + v * v < 1e-12f) continue;
    double angle = std::atan2(double(v), double(u));
    if (angle < 0) angle += 2 * std::numbers::pi;
    // An angle of 100 degrees gives 4.44 and so sector 4. The min keeps an angle that rounds up to
    // a full turn inside the array.
    full[size_t(std::min(kSectors - 1, int(angle / (2 * std::numbers::pi) * kSectors)))] = true;
  }
  int run = 0, best = 0;
  // Two turns round the circle join a run that crosses from the last sector to the first: 13 to 15
  // and 0 to 3 empty make a run of 7.
  for (int k = 0; k < 2 * kSectors; ++k) {
    run = full[size_t(k % kSectors)] ? 0 : run + 1;
    best = std::max(best, run);
  }
  return best >= kRimRun;
}

}  // namespace

void CloudNeighbours(const TVector3f& P, TList& List, TVertexSearchCubeAbstract& Cube, float Radius) {
  // Emptied without giving its memory back: it is refilled at once.
  List.SetCount(0);
  Cube.FindInRadius(P, List, Radius);
  if (List.Count() > kMaxCloudNeighbours)
    throw Exception("The point cloud is too dense for a search radius of " + FloatToStrDigits(4, Radius) +
                    " (more than " + std::to_string(kMaxCloudNeighbours) + " points)");
}

void MarkPointCloudEdgePoints(TSysModel* Model, TGauge* Gauge, const TVector3f& RestrictPoint, bool RestrictToHalfSpace,
                              const TVector3f& RestrictDirection, float EdgeRadius) {
  TSysVertexList& list = Model->Vertices;
  // Cleared before the empty-list and grid checks, so marks of an earlier run do not survive
  // either exit.
  list.AndFlags(~kPointCloudCurvesEdge);
  if (list.Count == 0) return;
  TpuBoundBox3f box;
  list.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  TVertexSearchCube cube(list, 1.0f, &box);
  if (!cube.HasCells()) throw Exception("The point cloud spans too large a box for the edge search grid");
  TList near;
  int32_t index = 0;
  for (TSysVertex* v : list) {
    if (Gauge && index % 2000 == 0) SetGaugeFraction(0, 100, Gauge, float(index) / float(list.Count));
    ++index;
    const TVector3f p = v->Position();
    // Points left out here still count as neighbours of the others, so the restricting plane does
    // not itself create a rim.
    if (RestrictToHalfSpace && VectorDot3f(VectorNormalize3f(VectorSub3f(p, RestrictPoint)), RestrictDirection) > 0)
      continue;
    CloudNeighbours(p, near, cube, EdgeRadius);
    if (!IsRimPoint(p, near)) continue;
    CloudNeighbours(p, near, cube, EdgeRadius + 0.1f);
    if (IsRimPoint(p, near)) v->Flags |= kPointCloudCurvesEdge;
  }
  if (Gauge) Gauge->SetProgress(100);
}

bool LocalCurvatureValue(const TList& Points, const TVector3f& Origin, float& Value) {
  TQuadricCoef coef;
  float extentY = 0, extentX = 0;
  if (FitLocalSurfaceToPoints(coef, Points, Origin, /*UseGauss=*/false, extentY, extentX) != kFitUsable) return false;
  // For a surface z = a*x*x the second derivative is 2a, hence the doubling: coefficients 0.5 and
  // -0.75 give 1 and 1.5, and the value is 1.5.
  Value = std::max(std::fabs(2 * coef[0]), std::fabs(2 * coef[1]));
  return std::isfinite(Value);
}

void CurvatureOfPointCloud(TSysVertexList& List, TVertexSearchCubeAbstract& Cube, float FittingRadius, float MarkRadius,
                           TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  // Clears the scratch bit on every way out, including the exception CloudNeighbours raises for a
  // cloud that is too dense.
  TClearMarksOnExit done(List, kPointCloudCurvesDone);
  const float mark2 = MarkRadius * MarkRadius;
  TList near;
  int32_t index = 0;
  for (TSysVertex* v : List) {
    if (Gauge && index % 2000 == 0) SetGaugeFraction(ProgressFrom, ProgressTo, Gauge, float(index) / float(List.Count));
    ++index;
    if (v->Flags & kPointCloudCurvesDone) continue;
    CloudNeighbours(v->Position(), near, Cube, FittingRadius);
    float value = -1;
    const bool fitted = near.Count() > 5 && LocalCurvatureValue(near, v->Position(), value);
    for (int32_t i = 0; i < near.Count(); ++i) {
      TSysVertex* n = PointCloudCurvesAt(near, i);
      // A good fit reaches only as far as MarkRadius, while a failed one gives -1 to the whole
      // neighbourhood. Neighbours already done are written again, so the latest fit to reach a
      // point sets its value.
      if (fitted && VectorSqrDistance3f(n->Position(), v->Position()) > mark2) continue;
      n->Flags |= kPointCloudCurvesDone;
      n->Value = fitted ? value : -1;
    }
    // Covers a point that its own search did not return.
    v->Flags |= kPointCloudCurvesDone;
    if (!fitted) v->Value = -1;
  }
}
