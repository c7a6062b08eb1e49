/*
 * Searches for a point whose signed distance to the mesh equals a given offset, starting from a
 * vertex. Find keeps a growing set of surface points as constraints and builds candidate centres
 * at distance |offset| from two or three of them. The candidate nearest to the vertex is checked
 * against the real surface; a failed check normally adds the surface points closest to it, which
 * rule out bad candidates and seed better ones. The constraint lists, candidates and best index
 * are shared between these steps, so Find resets them before anything else runs.
 */
#include "meshops/ijClosestOffsetPointUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"

namespace {

// Compared with squared lengths throughout, so it treats vectors shorter than 1e-5 as zero.
constexpr double kTiny = 1e-10;
constexpr double kSurfaceCap = 10000;

TVector3d Corner(const TSysFacet* f, int i) { return Vector3fTo3d(f->Vertex[i]->Position()); }

// Whether the projection of Q onto the facet's plane lies inside the
// triangle, tested in the coordinate plane where the triangle is largest; a
// projection with a double area of at most MinArea holds nothing.
bool ProjectsInside(const TVector3d& point, const TSysFacet* f, double minArea) {
  const TVector3d n = Vector3fTo3d(f->Normal);
  const TVector3d q = VectorSub3d(point, VectorScale3d(n, VectorDot3d(VectorSub3d(point, Corner(f, 0)), n)));
  const double ax = std::fabs(n.X), ay = std::fabs(n.Y), az = std::fabs(n.Z);
  // Dropping the axis with the largest normal component keeps the projected triangle from
  // collapsing to a line when the facet is steep. A normal of (0,0,1) drops Z and tests in X and
  // Y.
  const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
  auto uv = [drop](const TVector3d& p, double& u, double& v) {
    u = drop == 0 ? p.Y : p.X;
    v = drop == 2 ? p.Y : p.Z;
  };
  double u[3], v[3], pu, pv;
  for (int i = 0; i < 3; ++i) uv(Corner(f, i), u[i], v[i]);
  uv(q, pu, pv);
  const double area = (u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0]);
  if (std::fabs(area) <= minArea) return false;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const double side = (u[j] - u[i]) * (pv - v[i]) - (pu - u[i]) * (v[j] - v[i]);
    // Multiplying by the area makes the test independent of the winding, and a point exactly on a
    // side counts as inside. For (0,0), (4,0), (0,4) the area is 16; the point (1,1) gives sides
    // 4, 8 and 4, while (5,1) gives -8 on the second side and is outside.
    if (side * area < 0) return false;
  }
  return true;
}

// The nearest of the corners and of the perpendicular feet strictly inside
// the sides.
TVector3d NearestOnRim(const TVector3d& q, const TSysFacet* f) {
  TVector3d best = Corner(f, 0);
  double bestSqr = VectorSqrDistance3d(q, best);
  for (int i = 0; i < 3; ++i) {
    const TVector3d a = Corner(f, i), b = Corner(f, (i + 1) % 3);
    const double dc = VectorSqrDistance3d(q, a);
    if (dc < bestSqr) bestSqr = dc, best = a;
    const TVector3d ab = VectorSub3d(b, a);
    const double len = VectorSqrLength3d(ab);
    // A side of zero length has no direction to project on; its corners are compared anyway.
    if (len <= 0) continue;
    const double t = VectorDot3d(VectorSub3d(q, a), ab) / len;
    if (t <= 0 || t >= 1) continue;
    const TVector3d foot = VectorAdd3d(a, VectorScale3d(ab, t));
    const double df = VectorSqrDistance3d(q, foot);
    if (df < bestSqr) bestSqr = df, best = foot;
  }
  return best;
}

// Removes from w its part along u; u must have unit length.
TVector3d WithoutComponent(const TVector3d& w, const TVector3d& u) {
  return VectorSub3d(w, VectorScale3d(u, VectorDot3d(w, u)));
}

}  // namespace

double TijClosestOffsetPointSolver::SignedFacetDistance(const TVector3d& Q, const TSysFacet* Facet, double Cap) {
  const double s = VectorDot3d(VectorSub3d(Q, Corner(Facet, 0)), Vector3fTo3d(Facet->Normal));
  const double sign = s < 0 ? -1.0 : 1.0;
  // The distance to the plane is a lower bound for the distance to the facet, so the rim need not
  // be examined here.
  if (std::fabs(s) >= Cap) return sign * Cap;
  double d = std::fabs(s);
  // Off the triangle the rim decides the size, but the sign still comes from the plane. With the
  // facet (0,0,0), (4,0,0), (0,4,0) and normal +Z, Q = (-3,0,-4) has s = -4 and its nearest rim
  // point at the first corner, giving -5.
  if (!ProjectsInside(Q, Facet, 1e-4)) d = std::min(VectorDistance3d(Q, NearestOnRim(Q, Facet)), Cap);
  return sign * d;
}

TVector3d TijClosestOffsetPointSolver::ClosestPointOnFacetD(const TVector3d& Q, const TSysFacet* Facet) {
  const TVector3d n = Vector3fTo3d(Facet->Normal);
  const double s = VectorDot3d(VectorSub3d(Q, Corner(Facet, 0)), n);
  const TVector3d projected = VectorSub3d(Q, VectorScale3d(n, s));
  // Thin facets are answered from their rim, with a larger area threshold than SignedFacetDistance
  // uses.
  if (ProjectsInside(Q, Facet, 0.01)) return projected;
  return NearestOnRim(Q, Facet);
}

// The two lists run in parallel: candidates store indices that must select a point and its facet
// alike.
void TijClosestOffsetPointSolver::AddConstraint(const TVector3d& Point, TSysFacet* Facet) {
  constraints_.push_back(Point);
  constraintFacets_.push_back(Facet);
}

void TijClosestOffsetPointSolver::AddCandidate(const TVector3d& X, int32_t I, int32_t J, int32_t K) {
  auto c = std::make_unique<TSolutionData>();
  c->Position = X;
  c->Distance = VectorDistance3d(X, start_);
  c->I = I, c->J = J, c->K = K;
  // The index is taken before the push, so it is the new entry's; on equal distances the earlier
  // candidate stays best.
  if (best_ < 0 || c->Distance < candidates_[static_cast<size_t>(best_)]->Distance)
    best_ = static_cast<int32_t>(candidates_.size());
  candidates_.push_back(std::move(c));
}

// Points at distance |r_| from both A and B form a circle around their midpoint, in the plane
// perpendicular to AB. X is the point of that circle in the direction leading away from start_.
// For A = (3,0,0), B = (-3,0,0), offset 5 and start_ = (0,0,-2), rr is 25 - 9 = 16 and X is
// (0,0,4).
bool TijClosestOffsetPointSolver::TwoPointSolution(const TVector3d& A, const TVector3d& B, TVector3d& X) const {
  const TVector3d m = VectorScale3d(VectorAdd3d(A, B), 0.5);
  TVector3d u = VectorSub3d(A, B);
  if (VectorSqrLength3d(u) < kTiny) return false;
  u = VectorNormalize3d(u);
  const double rr = r2_ - VectorSqrDistance3d(m, A);
  // A and B are more than 2|r_| apart, so no point is at that distance from both.
  if (rr < 0) return false;
  TVector3d w = VectorSub3d(m, start_);
  if (VectorSqrLength3d(w) < kTiny) return false;
  w = WithoutComponent(VectorNormalize3d(w), u);
  // The way from start_ to the midpoint runs along AB, as it does when start_ is itself A or B.
  // The vertex normal on the offset's side then picks the direction, and it must be made
  // perpendicular to AB again below.
  if (VectorSqrLength3d(w) < kTiny) w = VectorScale3d(normal_, r_ < 0 ? -1.0 : 1.0);
  w = WithoutComponent(VectorNormalize3d(w), u);
  if (VectorSqrLength3d(w) < kTiny) return false;
  w = VectorNormalize3d(w);
  X = VectorAdd3d(m, VectorScale3d(w, std::sqrt(rr)));
  return true;
}

bool TijClosestOffsetPointSolver::ThreePointSolution(const TVector3d& A, const TVector3d& B, const TVector3d& D,
                                                     TVector3d& X) const {
  TVector3d n1 = VectorSub3d(A, B), n2 = VectorSub3d(A, D);
  if (VectorSqrLength3d(n1) < kTiny || VectorSqrLength3d(n2) < kTiny) return false;
  n1 = VectorNormalize3d(n1);
  n2 = VectorNormalize3d(n2);
  // Three points on one line have parallel bisector planes, which share no line.
  if (VectorSqrLength3d(VectorCross3d(n1, n2)) < kTiny) return false;
  TVector3d e, d;
  // Points equally far from A, B and D lie where the bisector planes of AB and AD meet, the line e
  // + t * d. Putting that line into the sphere of radius |r_| around A gives a quadratic in t,
  // solved below with half the linear coefficient.
  PlanePlaneIntersect3d(VectorScale3d(VectorAdd3d(A, B), 0.5), n1, VectorScale3d(VectorAdd3d(A, D), 0.5), n2, e, d);
  const double a = VectorDot3d(d, d);
  if (a < kTiny) return false;
  const TVector3d ea = VectorSub3d(e, A);
  const double b = VectorDot3d(d, ea);
  const double disc = b * b - a * (VectorDot3d(ea, ea) - r2_);
  if (disc < 0) return false;
  const double root = std::sqrt(disc);
  const TVector3d x1 = VectorAdd3d(e, VectorScale3d(d, (-b - root) / a));
  const TVector3d x2 = VectorAdd3d(e, VectorScale3d(d, (-b + root) / a));
  // The two solutions mirror each other across the plane of A, B and D; the one lying more towards
  // the offset's side of the vertex is taken. With points (3,0,0), (-3,0,0), (0,3,0), start_ at
  // the origin and normal +Z, offset 5 gives (0,0,4) and offset -5 gives (0,0,-4).
  const TVector3d side = VectorScale3d(normal_, r_ < 0 ? -1.0 : 1.0);
  const double s1 = VectorDot3d(VectorNormalize3d(VectorSub3d(x1, start_)), side);
  const double s2 = VectorDot3d(VectorNormalize3d(VectorSub3d(x2, start_)), side);
  X = s1 > s2 ? x1 : x2;
  return true;
}

bool TijClosestOffsetPointSolver::IsClearOfConstraints(const TVector3d& X, size_t From) const {
  // A candidate lies at distance |r_| from the points it was built from, so without the slack
  // rounding could make it fail against its own constraints.
  const double limit = std::fabs(r_) - halfTolerance_;
  for (size_t i = From; i < constraints_.size(); ++i)
    if (VectorDistance3d(X, constraints_[i]) < limit) return false;
  return true;
}

bool TijClosestOffsetPointSolver::GenerateSolutions() {
  // The candidates that the new constraints leave standing; the best one
  // just failed its check.
  std::vector<std::unique_ptr<TSolutionData>> kept;
  // Survivors were already tested against the constraints before processed_, so only the later
  // ones are checked.
  for (size_t i = 0; i < candidates_.size(); ++i)
    if (static_cast<int32_t>(i) != best_ && IsClearOfConstraints(candidates_[i]->Position, processed_))
      kept.push_back(std::move(candidates_[i]));
  candidates_ = std::move(kept);
  best_ = -1;
  double nearest = 1.7e308;
  for (size_t i = 0; i < candidates_.size(); ++i)
    if (candidates_[i]->Distance < nearest) nearest = candidates_[i]->Distance, best_ = static_cast<int32_t>(i);

  // Pairing a new constraint only with earlier ones tries no pair or triple twice. With two
  // processed out of four, this makes five pairs and four triples.
  for (size_t q = processed_; q < constraints_.size(); ++q)
    for (size_t j = 0; j < q; ++j) {
      TVector3d x;
      if (!TwoPointSolution(constraints_[q], constraints_[j], x)) continue;
      if (IsClearOfConstraints(x, 0)) AddCandidate(x, static_cast<int32_t>(j), static_cast<int32_t>(q), -1);
      for (size_t k = j + 1; k < q; ++k)
        if (ThreePointSolution(constraints_[q], constraints_[j], constraints_[k], x) && IsClearOfConstraints(x, 0))
          AddCandidate(x, static_cast<int32_t>(j), static_cast<int32_t>(k), static_cast<int32_t>(q));
    }
  processed_ = constraints_.size();
  return best_ >= 0;
}

// Tests the facets the candidate was built from first, since that is cheaper than a search. If one
// is off the offset, its closest point to Q becomes a constraint and the search is skipped,
// leaving iterations_ unchanged. The first guess has no candidate behind it and goes straight to
// the search.
bool TijClosestOffsetPointSolver::CheckCandidate(const TVector3d& Q) {
  if (best_ >= 0) {
    const TSolutionData& c = *candidates_[static_cast<size_t>(best_)];
    const int32_t indices[3] = {c.I, c.J, c.K};
    bool near = true;
    for (int32_t i : indices)
      if (i >= 0 && !(std::fabs(SignedFacetDistance(Q, constraintFacets_[static_cast<size_t>(i)], kSurfaceCap) - r_) <=
                      halfTolerance_))
        near = false;
    if (!near) {
      std::vector<TSysFacet*> distinct;
      for (int32_t i : indices) {
        if (i < 0) continue;
        TSysFacet* f = constraintFacets_[static_cast<size_t>(i)];
        // Several constraints may share a facet, which would otherwise add the same point
        // repeatedly.
        if (std::find(distinct.begin(), distinct.end(), f) != distinct.end()) continue;
        distinct.push_back(f);
        AddConstraint(ClosestPointOnFacetD(Q, f), f);
      }
      return false;
    }
  }
  TSysFacet* f = nullptr;
  const float d = search_->FindClosestFacet(Vector3dTo3f(Q), static_cast<int32_t>(kSurfaceCap), f);
  if (f == nullptr) return false;
  ++iterations_;
  AddConstraint(ClosestPointOnFacetD(Q, f), f);
  // The comparison is strict, so a Tolerance of 0 cannot succeed.
  return std::fabs(d - r_) < halfTolerance_;
}

// Returns 0 with the point in P, or -1 with P untouched when the vertex has no facets, candidates
// run out or a limit is reached. A MaxIterations of 0 or less also gives -1.
int32_t TijClosestOffsetPointSolver::Find(TSysVertex* Vertex, TSearch3D& Search, TVector3f& P, float Offset,
                                          float Tolerance, int32_t MaxIterations) {
  if (FacetCountOf(Vertex) == 0) return -1;
  r_ = Offset;
  r2_ = static_cast<double>(Offset) * Offset;
  halfTolerance_ = Tolerance / 2.0;
  TVector3f n;
  EstimateVertexNormalWeighted(Vertex, vnwAngle, n);
  normal_ = Vector3fTo3d(n);
  start_ = Vector3fTo3d(Vertex->Position());
  // The loop stops at five constraints per iteration and one check adds at most three, so the
  // lists do not reallocate; 20 iterations reserve 110.
  const size_t capacity = static_cast<size_t>(std::max(MaxIterations, 0)) * 5 + 10;
  constraints_.clear();
  constraintFacets_.clear();
  constraints_.reserve(capacity);
  constraintFacets_.reserve(capacity);
  processed_ = 0;
  candidates_.clear();
  candidates_.reserve(100);
  best_ = -1;
  search_ = &Search;
  iterations_ = 0;

  // The vertex lies on the surface itself, so it is the first constraint; the first guess is a
  // straight step of Offset along its normal.
  AddConstraint(start_, FirstFacetOf(Vertex));
  TVector3d checked = VectorAdd3d(start_, VectorScale3d(normal_, r_));
  bool found = false;
  if (MaxIterations > 0) {
    found = CheckCandidate(checked);
    // Checks that fail before the search do not count as iterations, so the constraint count
    // provides the second bound.
    while (!found && iterations_ < MaxIterations && constraints_.size() < static_cast<size_t>(MaxIterations) * 5) {
      if (!GenerateSolutions()) break;
      checked = candidates_[static_cast<size_t>(best_)]->Position;
      found = CheckCandidate(checked);
    }
  }
  candidates_.clear();
  search_ = nullptr;
  if (!found) return -1;
  P = Vector3dTo3f(checked);
  return 0;
}

int32_t FindClosestOffsetPoint(TSysVertex* Vertex, TSearch3D& Search, TVector3f& P, float Offset, float Tolerance,
                               int32_t MaxIterations) {
  TijClosestOffsetPointSolver solver;
  return solver.Find(Vertex, Search, P, Offset, Tolerance, MaxIterations);
}
