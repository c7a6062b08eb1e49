#pragma once
// The point nearest to a mesh vertex whose distance to the whole surface is
// the offset R. A move along the normal gets this wrong where the surface is
// concave and another part of it comes closer than R: the solver collects
// points of the surface (constraint points) and looks for points at
// distance R from one, two or three of them and not closer than R to any,
// checks each such candidate against the real surface, and adds the surface
// point that turned out nearest as a further constraint. Arithmetic in
// double precision.
//
// All state of a search lives in one solver object, so that searches on two
// threads (a background rebuild beside a form's preview) do not meet; one
// object serves one search at a time and may be reused for the next.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"

class TSearch3D;
class TSysFacet;
class TSysVertex;

// A candidate point with its distance to the start vertex and the
// constraint points it was built from (K = -1 for two).
class TSolutionData : public TObject {
 public:
  TVector3d Position{};
  double Distance = 0;
  int32_t I = -1, J = -1, K = -1;
};

class TijClosestOffsetPointSolver {
 public:
  // 0 with P written when a point was found within MaxIterations surface
  // checks, -1 with P untouched otherwise. Search must be built over the
  // facets of the surface Vertex belongs to; the vertex needs its
  // vertex-facet links.
  int32_t Find(TSysVertex* Vertex, TSearch3D& Search, TVector3f& P, float Offset, float Tolerance,
               int32_t MaxIterations);

  // The surface checks the last search made.
  int32_t Iterations() const { return iterations_; }

  // The signed distance from Q to the facet (its plane's sign), capped at
  // Cap: the plane distance when Q projects inside the triangle, else the
  // distance to the nearest corner or side.
  static double SignedFacetDistance(const TVector3d& Q, const TSysFacet* Facet, double Cap);
  // The point of the facet nearest to Q.
  static TVector3d ClosestPointOnFacetD(const TVector3d& Q, const TSysFacet* Facet);

 private:
  bool TwoPointSolution(const TVector3d& A, const TVector3d& B, TVector3d& X) const;
  bool ThreePointSolution(const TVector3d& A, const TVector3d& B, const TVector3d& D, TVector3d& X) const;
  bool IsClearOfConstraints(const TVector3d& X, size_t From) const;
  bool GenerateSolutions();
  bool CheckCandidate(const TVector3d& Q);
  void AddConstraint(const TVector3d& Point, TSysFacet* Facet);
  void AddCandidate(const TVector3d& X, int32_t I, int32_t J, int32_t K);

  double r_ = 0, r2_ = 0, halfTolerance_ = 0;
  TVector3d start_{}, normal_{};
  std::vector<TVector3d> constraints_;
  std::vector<TSysFacet*> constraintFacets_;
  size_t processed_ = 0;
  std::vector<std::unique_ptr<TSolutionData>> candidates_;
  int32_t best_ = -1;
  TSearch3D* search_ = nullptr;
  int32_t iterations_ = 0;
};

// One search with a solver of its own.
int32_t FindClosestOffsetPoint(TSysVertex* Vertex, TSearch3D& Search, TVector3f& P, float Offset, float Tolerance,
                               int32_t MaxIterations);
