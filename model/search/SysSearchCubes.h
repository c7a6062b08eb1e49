#pragma once
// The search cubes through which the rest of the system holds a list's cube.
// The grids themselves live with the search code; the lists own their cube,
// build it on demand and keep it current as elements come and go.

#include "foundation/math/wyMath3DTypes.h"
#include "model/search/puSearchCubeUnit.h"

class TSysVertex;
class TSysFacet;
class TSysVertexList;

class TVertexSearchCubeAbstract : public TSearchCube3D {
 public:
  using TSearchCube3D::TSearchCube3D;
  // Nearest-neighbour statistics of the list; -1 while not computed for the
  // present contents.
  virtual float MaxNearestDistance() = 0;
  virtual float MinNearestDistance() = 0;
  virtual float MeanNearestDistance() = 0;
  // Enters the vertex at its present position. A vertex is removed with
  // RemovePoint at the position it was entered at, so one that moves is
  // removed before and inserted after the move.
  virtual void Insert(TSysVertex* Vertex) = 0;
  virtual float FindClosest(const TVector3f& P, TSysVertex*& Vertex, float MaxDist) = 0;
  virtual int32_t FindInRadius(const TVector3f& P, TList& List, float Radius) = 0;
  virtual void ComputeNearestStatistics(TSysVertexList& List) = 0;
};

class TFacetSearchCubeAbstract : public TSearchCube3D {
 public:
  using TSearchCube3D::TSearchCube3D;
  virtual void Insert(TSysFacet* Facet) = 0;
  // Removes the facet at its corners' present positions.
  virtual void Remove(TSysFacet* Facet) = 0;
  virtual float FindClosest(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float MaxDist) = 0;
  virtual float FindClosestInRadius(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float Radius) = 0;
  virtual float IntersectSegment(const TVector3f& P, const TVector3f& Dir, TSysFacet*& Facet, TVector3f& Point) = 0;
  // IntersectSegment for a caller that needs no crossing farther than
  // MaxDistance from P: such a crossing may go unfound, while one within it
  // comes back exactly as IntersectSegment gives it.
  virtual float IntersectSegmentWithin(const TVector3f& P, const TVector3f& Dir, double MaxDistance, TSysFacet*& Facet,
                                       TVector3f& Point) {
    (void)MaxDistance;
    return IntersectSegment(P, Dir, Facet, Point);
  }
  virtual int32_t FindInRadius(const TVector3f& P, TList& List, float Radius, bool AllCorners) = 0;
  virtual float IntersectLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TSysFacet*& Facet,
                              TVector3f& Point) = 0;
  virtual int32_t CollectAlongLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TList& List,
                                   bool ExactOnly) = 0;
  virtual float IntersectLineNearest(const TVector3f& Ref, const TVector3f& P, const TVector3f& Dir, float T1, float T2,
                                     TSysFacet*& Facet, TVector3f& Point) = 0;
};
