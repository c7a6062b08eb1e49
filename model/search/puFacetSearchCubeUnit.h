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

#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

// What the facet cubes keep of a facet in each cell slot (kFacetKeys
// floats): a sphere around its corners (centre, then radius) and the three
// corners. The sphere is centred on the centroid, its radius the farthest
// corner's distance widened by RelativeSlack of itself and by 1e-5 of the
// coordinates' size, so that single-precision rounding never lets it rule
// out a facet that comes nearer than a bound. The corners are NaN unless
// FacetMeasuresAtLeastItsDistance holds, so that no bound rules it out.
constexpr int kFacetKeys = 13;
void FacetCellKeys(const TSysFacet& Facet, double RelativeSlack, float* Keys);

// Whether a measure of the facet along its stored normal never comes out
// below the distance to the triangle itself (within a part in 1e3, and a
// part in 1e4 of the triangle's size): the normal is the triangle's own
// unit normal, of either sign, within 1e-4, and the triangle is neither a
// sliver (smallest angle's sine below 1e-2) nor has a null edge.
bool FacetMeasuresAtLeastItsDistance(const TSysFacet& Facet);

// The squared distance from P to the triangle A B C, nearest point by the
// triangle's regions, in double precision.
[[gnu::always_inline]] inline double TriangleSqrDistance(const TVector3d& P, const TVector3d& A, const TVector3d& B,
                                                         const TVector3d& C) {
  const TVector3d ab = VectorSub3d(B, A), ac = VectorSub3d(C, A), ap = VectorSub3d(P, A);
  const double d1 = VectorDot3d(ab, ap), d2 = VectorDot3d(ac, ap);
  if (d1 <= 0 && d2 <= 0) return VectorDot3d(ap, ap);
  const TVector3d bp = VectorSub3d(P, B);
  const double d3 = VectorDot3d(ab, bp), d4 = VectorDot3d(ac, bp);
  if (d3 >= 0 && d4 <= d3) return VectorDot3d(bp, bp);
  const TVector3d cp = VectorSub3d(P, C);
  const double d5 = VectorDot3d(ab, cp), d6 = VectorDot3d(ac, cp);
  if (d6 >= 0 && d5 <= d6) return VectorDot3d(cp, cp);
  auto along = [&](const TVector3d& S, const TVector3d& E, double T) {
    return VectorSqrDistance3d(P, VectorAdd3d(S, VectorScale3d(E, T)));
  };
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return along(A, ab, d1 / (d1 - d3));
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return along(A, ac, d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return along(B, VectorSub3d(C, B), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const double denom = 1 / (va + vb + vc);
  return VectorSqrDistance3d(P,
                             VectorAdd3d(A, VectorAdd3d(VectorScale3d(ab, vb * denom), VectorScale3d(ac, vc * denom))));
}

// The keys kept in a facet cube cell's slots, the arrays looked up once per
// cell. The corners are kept by groups of four slots (the last
// kFacetCornerKeys keys, TSearchCubeCell::Group).
constexpr int kFacetCornerKeys = 9;
class TSlotTriangles {
 public:
  // Corner keys of one slot lie this far apart.
  static constexpr size_t kCornerStride = 4;
  explicit TSlotTriangles(const TSearchCubeCell& Cell)
      : Keys_(Cell.Key(0)), Capacity_(size_t(Cell.Capacity)), Count_(Cell.Count) {}
  // The squared distance from P to slot N's triangle; NaN when the corners
  // are not kept.
  double SqrDistance(int32_t N, const TVector3d& P) const {
    auto at = [&](int K) { return Corner(N & ~3, K)[N & 3]; };
    return TriangleSqrDistance(P, {at(0), at(1), at(2)}, {at(3), at(4), at(5)}, {at(6), at(7), at(8)});
  }
  // Slot N's first corner key (the first corner's X); key K follows
  // K kCornerStride apart. NaN when the corners are not kept.
  const float* CornerKeys(int32_t N) const { return Corner(N & ~3, 0) + (N & 3); }
  // Bits of the four slots from N (a multiple of four below the count)
  // whose corners' box lies farther from P than Reach + 4e-4 r + 1e-5 size
  // by more than a part in 1e5 (r the sphere's radius, size the largest of
  // its centre's coordinates and r in magnitude). The box's
  // single-precision distance comes within a part in 1e6 of the exact one,
  // so the triangle, inside the box, lies beyond too. Slots without corners
  // are never beyond; 0 where the processor offers no four-wide floats.
  int BoxesBeyond(int32_t N, const TVector3f& P, float Reach) const {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const float p[3] = {P.X, P.Y, P.Z};
    __m128 sum = zero;
    for (int a = 0; a < 3; ++a) {
      const __m128 u = _mm_loadu_ps(Corner(N, a)), v = _mm_loadu_ps(Corner(N, 3 + a)),
                   w = _mm_loadu_ps(Corner(N, 6 + a));
      const __m128 q = _mm_set1_ps(p[a]);
      const __m128 below = _mm_sub_ps(_mm_min_ps(_mm_min_ps(u, v), w), q);
      const __m128 above = _mm_sub_ps(q, _mm_max_ps(_mm_max_ps(u, v), w));
      // A NaN corner makes the gap 0.
      const __m128 gap = _mm_max_ps(_mm_max_ps(below, above), zero);
      sum = _mm_add_ps(sum, _mm_mul_ps(gap, gap));
    }
    const __m128 sign = _mm_set1_ps(-0.0f), r = _mm_loadu_ps(Key(3) + N);
    const __m128 size = _mm_max_ps(
        _mm_max_ps(_mm_andnot_ps(sign, _mm_loadu_ps(Key(0) + N)), _mm_andnot_ps(sign, _mm_loadu_ps(Key(1) + N))),
        _mm_max_ps(_mm_andnot_ps(sign, _mm_loadu_ps(Key(2) + N)), r));
    const __m128 b = _mm_add_ps(_mm_add_ps(_mm_set1_ps(Reach), _mm_mul_ps(_mm_set1_ps(4e-4f), r)),
                                _mm_mul_ps(_mm_set1_ps(1e-5f), size));
    const __m128 far = _mm_mul_ps(_mm_mul_ps(b, b), _mm_set1_ps(1 + 1e-5f));
    return _mm_movemask_ps(_mm_cmpgt_ps(sum, far));
#else
    (void)N, (void)P, (void)Reach;
    return 0;
#endif
  }
  // Slot by slot over one scan of the cell with one reach: whether slot N's
  // box lies beyond (as BoxesBeyond), each group of four tested once when
  // the scan first meets it. Slots past the last whole group are never
  // beyond.
  class TBoxScan {
   public:
    TBoxScan(const TSlotTriangles& Slots, const TVector3f& P, float Reach) : Slots_(Slots), P_(P), Reach_(Reach) {}
    bool Beyond(int32_t N) {
      if (N >= (Slots_.Count_ & ~3)) return false;
      if ((N & ~3) != Group_) {
        Group_ = N & ~3;
        Bits_ = Slots_.BoxesBeyond(Group_, P_, Reach_);
      }
      return (Bits_ >> (N & 3) & 1) != 0;
    }

   private:
    const TSlotTriangles& Slots_;
    const TVector3f& P_;
    float Reach_;
    int32_t Group_ = -1;
    int Bits_ = 0;
  };

 private:
  const float* Key(int K) const { return Keys_ + size_t(K) * Capacity_; }
  // Corner key K (0 ... 8: the first corner's X, Y, Z, then the second's
  // and the third's) of the four slots from N, a multiple of four.
  const float* Corner(int32_t N, int K) const {
    return Key(4) + size_t(N) * kFacetCornerKeys + size_t(K) * kCornerStride;
  }
  const float* Keys_;
  size_t Capacity_;
  int32_t Count_;
};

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
  // The same walk ended once the cells lie beyond MaxDistance.
  float IntersectSegmentWithin(const TVector3f& P, const TVector3f& Dir, double MaxDistance, TSysFacet*& Facet,
                               TVector3f& Point) override;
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
  // walk stop once the cells lie beyond the best crossing, or beyond Limit
  // from A. False when none.
  bool NearestCrossing(const TVector3f& A, const TVector3f& B, const TVector3f& Ref, bool NearestToA, TSysFacet*& Facet,
                       TVector3d& X, double& SqrDistance, double Limit = std::numeric_limits<double>::infinity());
  void UnmarkAll();
  // The cells of the line through A along the unit direction Dir in
  // stepping order, each followed by those of its neighbours that the line
  // passes within Reach (world units) of. Walk cells before SkipTo (a
  // distance from A along Dir, negative behind A) may be passed over, as
  // WalkLine does. Visit(i, j, k) answers false to stop the walk.
  template <class Visit>
  void WalkNearLine(const TVector3f& A, const TVector3f& Dir, double Reach, double SkipTo, Visit&& visit) const;
  static constexpr double kWholeLine = -std::numeric_limits<double>::infinity();
  // How far from a facet a crossing that the segment test accepts may lie:
  // the test's tolerance widens the triangle by a share of its edges, and a
  // stored normal a little off the triangle's own tilts the plane the
  // crossing is worked out on. Such a crossing can lie across a cell face
  // from every cell the facet overlaps (the facet's edge on that face).
  double CrossingReach() const;
  void NoteEdges(const TSysFacet& Facet);

  // The longest facet edge ever entered (removals leave it).
  double LongestEdge_ = 0;
  // Facets marked by the running query; kept between queries so that a
  // query allocates nothing once the cube is warm.
  std::vector<TSysFacet*> Marked_;
  // The facets of a cell that the closest-point walk may measure, with the
  // squared distance to their triangles.
  struct TCandidate {
    int32_t Slot;
    double Triangle;
  };
  std::vector<TCandidate> Candidates_;
  TList Scratch_;
};
