#include "inspection/FeatureAlignUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/NearestFacetBlocks.h"
#include "model/search/wySearchUnit.h"

namespace {

constexpr double kFeatureAlignTiny = 1e-6;

TVector3d AlignUnitOf(const TVector3f& v) { return VectorNormalize3d(Vector3fTo3d(v)); }

// The usual right-handed turn of column vectors by Angle (radians) about
// the unit Axis.
TMatrix4x4d TurnAbout(const TVector3d& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double x = axis.X, y = axis.Y, z = axis.Z;
  return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0},
           {t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0},
           {t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0},
           {0, 0, 0, 1}}};
}

TMatrix4x4d TurnOntoD(const TVector3d& u, const TVector3d& v) {
  const double lu = VectorLength3d(u), lv = VectorLength3d(v);
  const TVector3d cross = VectorCross3d(u, v);
  const double lc = VectorLength3d(cross);
  if (lu < kFeatureAlignTiny || lv < kFeatureAlignTiny) return IdentityMatrix4x4d;
  const double cosine = std::clamp(VectorDot3d(u, v) / (lu * lv), -1.0, 1.0);
  if (lc < kFeatureAlignTiny) {
    if (cosine >= 0) return IdentityMatrix4x4d;
    // A half turn, never a mirror: a point reflection would turn the model
    // inside out.
    TVector3d side = std::abs(u.X) < 0.9 * lu ? TVector3d{1, 0, 0} : TVector3d{0, 1, 0};
    return TurnAbout(VectorNormalize3d(VectorCross3d(u, side)), std::numbers::pi);
  }
  return TurnAbout(VectorScale3d(cross, 1 / lc), std::acos(cosine));
}

TMatrix4x4d AlignShift(const TVector3d& t) { return TranslationMatrix4x4d(t.X, t.Y, t.Z); }

TVector3d AlignApply(const TMatrix4x4d& m, const TVector3d& p) { return PointTransform4x4d(p, m); }

TVector3d AlignTurn(const TMatrix4x4d& m, const TVector3d& v) { return VectorRotate4x4d(v, m); }

// Moves the model's vertices (and its normals) by M.
void MoveAlignModel(TSysModel& model, const TMatrix4x4f& m) { model.TransformBy(m, /*TransformCornerNormals=*/true); }

// The best of the trials of two passes, each pass centred on the best of
// the one before; Score answers false when the trial scored nothing.
template <class TScore>
double BestTrial(int32_t trials, const double (&widths)[2], TScore score) {
  double best = 0;
  double bestMean = 1e12;
  for (double width : widths) {
    const double middle = best;
    for (int32_t k = 0; k < trials; ++k) {
      const double trial = width / (trials - 1) * k - width / 2 + middle;
      double mean = 0;
      if (score(trial, mean) && mean < bestMean) {
        bestMean = mean;
        best = trial;
      }
    }
  }
  return best;
}

// The closest facet of the model within reach of a contour point, with
// the signed distance to it. A search asks a few hundred thousand points
// but reads only the surface near the contour's sweep: a tree over blocks
// of facets costs far less to build than a grid over the whole model, and
// consecutive points of a contour start from the facet the last one found.
// Of equally near facets the first in the model's list answers, so the
// choice does not hang on how the facets are stored.
class TContourSearch {
 public:
  explicit TContourSearch(TSysModel& model) : blocks_(Linked(model)) {}

  // The facet, or nil with 0 when none lies within reach; the distance is
  // negative behind the surface (the links decide at edges and corners).
  float Find(const TVector3f& p, TSysFacet*& facet) {
    blocks_.FindNearest(p, float(featurealign::kContourReach), nearest_);
    facet = nearest_.empty() ? nullptr : nearest_.front();
    return facet ? sign_.DistanceToFacet(p, facet, float(featurealign::kContourReach)) : 0.0f;
  }

 private:
  static TSysModel& Linked(TSysModel& model) {
    model.BuildVertexFacetLinks(/*UsePool=*/true);
    return model;
  }
  TNearestFacetBlocks blocks_;
  TSearch3D sign_;
  std::vector<TSysFacet*> nearest_;
};

}  // namespace

TMatrix4x4f TurnOnto(const TVector3f& u, const TVector3f& v) {
  return Matrix4x4dTo4x4f(TurnOntoD(Vector3fTo3d(u), Vector3fTo3d(v)));
}

TMatrix4x4f AlignOnePlane(const TAlignFeature& target, const TAlignFeature& own) {
  const TVector3d q = Vector3fTo3d(target.Point), n = AlignUnitOf(target.Direction);
  const TMatrix4x4d r = TurnOntoD(AlignUnitOf(own.Direction), n);
  const TVector3d p = AlignApply(r, Vector3fTo3d(own.Point));
  const TVector3d f = VectorSub3d(p, VectorScale3d(n, VectorDot3d(VectorSub3d(p, q), n)));
  return Matrix4x4dTo4x4f(MatrixMultiply4x4d(AlignShift(VectorSub3d(f, p)), r));
}

TMatrix4x4f AlignTwoPlanes(const TAlignFeature& target1, const TAlignFeature& target2, const TAlignFeature& own1,
                           const TAlignFeature& own2) {
  const TVector3d n1 = AlignUnitOf(target1.Direction), n2 = AlignUnitOf(target2.Direction);
  const TMatrix4x4d r1 = TurnOntoD(AlignUnitOf(own1.Direction), n1);
  const TVector3d d2 = AlignTurn(r1, AlignUnitOf(own2.Direction));
  // Both second normals in the plane across N1.
  const TVector3d u = VectorNormalize3d(VectorSub3d(n2, VectorScale3d(n1, VectorDot3d(n2, n1))));
  const TVector3d w = VectorNormalize3d(VectorSub3d(d2, VectorScale3d(n1, VectorDot3d(d2, n1))));
  const double angle = std::atan2(VectorDot3d(VectorCross3d(w, u), n1), VectorDot3d(w, u));
  const TMatrix4x4d r = MatrixMultiply4x4d(TurnAbout(n1, angle), r1);
  auto turned = [&r](const TAlignFeature& f) {
    return std::pair{Vector3dTo3f(AlignApply(r, Vector3fTo3d(f.Point))),
                     Vector3dTo3f(AlignTurn(r, AlignUnitOf(f.Direction)))};
  };
  const auto [p1, d1] = turned(own1);
  const auto [p2, e2] = turned(own2);
  TVector3f ownPoint{}, ownDirection{}, targetPoint{}, targetDirection{};
  PlanePlaneIntersect3f(p1, d1, p2, e2, ownPoint, ownDirection);
  PlanePlaneIntersect3f(target1.Point, Vector3dTo3f(n1), target2.Point, Vector3dTo3f(n2), targetPoint, targetDirection);
  return Matrix4x4dTo4x4f(
      MatrixMultiply4x4d(AlignShift(VectorSub3d(Vector3fTo3d(targetPoint), Vector3fTo3d(ownPoint))), r));
}

TMatrix4x4f AlignThreePlanes(const TAlignFeature (&target)[3], const TAlignFeature (&own)[3]) {
  const TVector3d n1 = AlignUnitOf(target[0].Direction), n2 = AlignUnitOf(target[1].Direction);
  const TMatrix4x4d r1 = TurnOntoD(AlignUnitOf(own[0].Direction), n1);
  const TVector3d d2 = AlignTurn(r1, AlignUnitOf(own[1].Direction));
  // The second normals are not laid across N1 first.
  const double angle =
      std::acos(std::clamp(VectorDot3d(n2, d2), -1.0, 1.0)) * (VectorDot3d(VectorCross3d(d2, n2), n1) < 0 ? -1 : 1);
  const TMatrix4x4d r = MatrixMultiply4x4d(TurnAbout(n1, angle), r1);
  TVector3f p[3], d[3], q[3], n[3];
  for (int k = 0; k < 3; ++k) {
    p[k] = Vector3dTo3f(AlignApply(r, Vector3fTo3d(own[k].Point)));
    d[k] = Vector3dTo3f(AlignTurn(r, AlignUnitOf(own[k].Direction)));
    q[k] = target[k].Point;
    n[k] = Vector3dTo3f(AlignUnitOf(target[k].Direction));
  }
  TVector3f ownCorner{}, targetCorner{};
  ThreePlanesIntersect3f(p[0], d[0], p[1], d[1], p[2], d[2], ownCorner);
  ThreePlanesIntersect3f(q[0], n[0], q[1], n[1], q[2], n[2], targetCorner);
  return Matrix4x4dTo4x4f(
      MatrixMultiply4x4d(AlignShift(VectorSub3d(Vector3fTo3d(targetCorner), Vector3fTo3d(ownCorner))), r));
}

TMatrix4x4f AlignLineToLine(const TAlignFeature& target, const TAlignFeature& own) {
  const TMatrix4x4d r = TurnOntoD(AlignUnitOf(own.Direction), AlignUnitOf(target.Direction));
  const TVector3d moved = AlignApply(r, Vector3fTo3d(own.Point));
  return Matrix4x4dTo4x4f(MatrixMultiply4x4d(AlignShift(VectorSub3d(Vector3fTo3d(target.Point), moved)), r));
}

TMatrix4x4f SearchAxialOffset(TSysModel& model, const TVector3f& axis, std::span<const TContourPoint> contour) {
  if (contour.empty()) return IdentityMatrix4x4f;
  TContourSearch search(model);
  const TVector3d n = AlignUnitOf(axis);
  const double best = BestTrial(featurealign::kOffsetTrials, featurealign::kOffsetWidths, [&](double d, double& mean) {
    double score = 0;
    bool found = false;
    for (const TContourPoint& c : contour) {
      const TVector3f at = Vector3dTo3f(VectorAdd3d(Vector3fTo3d(c.Position), VectorScale3d(n, d)));
      TSysFacet* facet = nullptr;
      const float s = search.Find(at, facet);
      if (!facet) continue;
      found = true;
      score += (std::abs(double(s)) + 0.5) * (1.05 - VectorDot3f3d(c.Normal, Vector3fTo3d(facet->Normal)));
    }
    mean = score / static_cast<double>(contour.size());
    return found;
  });
  return Matrix4x4dTo4x4f(AlignShift(VectorScale3d(n, -best)));
}

TMatrix4x4f SearchAxialRotation(TSysModel& model, const TVector3f& axisPoint, const TVector3f& axis,
                                std::span<const TContourPoint> contour) {
  if (contour.empty()) return IdentityMatrix4x4f;
  TContourSearch search(model);
  const TVector3d q = Vector3fTo3d(axisPoint), n = AlignUnitOf(axis);
  auto about = [&](double degrees) {
    return MatrixMultiply4x4d(AlignShift(q), MatrixMultiply4x4d(TurnAbout(n, degrees * std::numbers::pi / 180.0),
                                                                AlignShift(VectorScale3d(q, -1))));
  };
  const double best = BestTrial(featurealign::kAngleTrials, featurealign::kAngleWidths, [&](double a, double& mean) {
    const TMatrix4x4d turn = about(a);
    double score = 0;
    bool found = false;
    for (const TContourPoint& c : contour) {
      TSysFacet* facet = nullptr;
      const float s = search.Find(Vector3dTo3f(AlignApply(turn, Vector3fTo3d(c.Position))), facet);
      if (!facet) continue;
      found = true;
      score += std::abs(double(s));
    }
    mean = score / static_cast<double>(contour.size());
    return found;
  });
  return Matrix4x4dTo4x4f(about(-best));
}

TMatrix4x4f AlignAxisAndContours(const TAlignFeature& targetLine, const TAlignFeature& ownLine, TSysModel& model,
                                 const TMatrix4x4f& start, std::span<const TContourPoint> contour2,
                                 std::span<const TContourPoint> contour3) {
  TMatrix4x4f a = AlignLineToLine(targetLine, ownLine);
  {
    TSysModel copy;
    copy.Assign(model);
    MoveAlignModel(copy, MatrixMultiply4x4f(a, start));
    a = MatrixMultiply4x4f(SearchAxialOffset(copy, targetLine.Direction, contour2), a);
  }
  TSysModel copy;
  copy.Assign(model);
  MoveAlignModel(copy, MatrixMultiply4x4f(a, start));
  return MatrixMultiply4x4f(SearchAxialRotation(copy, targetLine.Point, targetLine.Direction, contour3), a);
}
