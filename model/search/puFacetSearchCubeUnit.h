#pragma once
// The facet search cube: the triangles of one facet list in a uniform grid,
// each facet in every cell its triangle overlaps, at the positions its
// corners had when it was inserted. It answers the closest surface point to
// a point, the facets near a point and the facets that a ray, a segment or a
// line crosses. The facet list builds and owns one on demand and keeps it
// current; a facet is removed before its corners move and inserted again
// afterwards.
//
// Searches that find nothing answer a nil facet with a fixed distance: 1e20
// for the closest-point searches, +infinity for the ray, 1e10 for segments.

#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

class TFacetSearchCube : public TFacetSearchCubeAbstract {
 public:
  // Box nil: the bounds of all facet corners. A cell size of 0 cuts the
  // longest side into Max(30, 15 ln(count) - 100) cells.
  TFacetSearchCube(TSysFacetList& List, float ACellSize, const TpuBoundBox3f* Box);

  bool CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) override;
  void UnmarkList(TList& List) override;

  // Clears the facet's mark and enters it at its corners.
  void Insert(TSysFacet* Facet) override;
  void Remove(TSysFacet* Facet) override;
  // The closest surface point within MaxDist (inclusive): answers the signed
  // distance (negative behind the facet), the facet and the point; 1e20 with
  // a nil facet and Point untouched when no facet lies within MaxDist.
  float FindClosest(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float MaxDist) override;
  // The nearest facet among those of the cells within Radius (it may lie
  // somewhat beyond Radius); 1e20 and nil when those cells hold none.
  float FindClosestInRadius(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float Radius) override;
  // The crossing nearest to P of the ray from P to P + 1000000 Dir and its
  // distance from P; +infinity and nil when nothing is crossed.
  float IntersectSegment(const TVector3f& P, const TVector3f& Dir, TSysFacet*& Facet, TVector3f& Point) override;
  // The facets of the cells within Radius, kept when all corners lie within
  // Radius (AllCorners) or when one lies strictly nearer than Radius; the
  // order is not kept. Answers the list's count.
  int32_t FindInRadius(const TVector3f& P, TList& List, float Radius, bool AllCorners) override;
  // The crossing of the segment P + T1 Dir to P + T2 Dir nearest to P and its
  // distance from P; 1e10 and nil when nothing is crossed.
  float IntersectLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TSysFacet*& Facet,
                      TVector3f& Point) override;
  // The facets of the cells along the whole line through the segment's ends:
  // with ExactOnly those the segment crosses, appended to List; otherwise all
  // of them, replacing List's contents. Answers the list's count.
  int32_t CollectAlongLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TList& List,
                           bool ExactOnly) override;
  // As IntersectLine, with the crossing nearest to Ref and its distance from
  // Ref.
  float IntersectLineNearest(const TVector3f& Ref, const TVector3f& P, const TVector3f& Dir, float T1, float T2,
                             TSysFacet*& Facet, TVector3f& Point) override;

 protected:
  // A bounding sphere of the facet's corners: centre and radius.
  void ItemKeys(const void* Item, float* Keys) const override;

 private:
  static TGridSetup Setup(const TSysFacetList& List, float ACellSize, const TpuBoundBox3f* Box);
  TFacetSearchCube(TSysFacetList& List, const TGridSetup& S);

  // The nearest facet of the cells within Bound, by growing shells, every
  // facet evaluated once; with WithinOnly only a facet within Bound counts.
  // 1e20 with a nil facet and Point untouched when there is none.
  float NearestFacet(const TVector3f& P, double Bound, bool WithinOnly, TSysFacet*& Facet, TVector3f& Point);
  // The crossing of segment A-B nearest to Ref, over the cells of the line
  // through A and B that reach the segment. NearestToA (Ref is A) lets the
  // walk stop once the cells lie beyond the best crossing. False when none.
  bool NearestCrossing(const TVector3f& A, const TVector3f& B, const TVector3f& Ref, bool NearestToA, TSysFacet*& Facet,
                       TVector3d& X, double& SqrDistance);
  // Calls Visit(facet) for each facet of the cell not yet met by the running
  // query, newest first, and marks it.
  template <class Visit>
  void ForEachUnmarked(const TSearchCubeCell* Cell, Visit&& visit);
  void UnmarkAll();

  // Facets marked by the running query; kept between queries so that a
  // query allocates nothing once the cube is warm.
  std::vector<TSysFacet*> Marked_;
  TList Scratch_;
};
