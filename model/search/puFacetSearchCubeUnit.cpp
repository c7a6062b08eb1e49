#include "model/search/puFacetSearchCubeUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/search/puCellScanUnit.h"
#include "model/search/puFacetIntersectUnit.h"

namespace {

constexpr uint32_t kMark = vfSearchCubeMark;
constexpr double kSegmentTolerance = kFacetSegmentTolerance;
constexpr double kNoCrossing = 1e10;

}  // namespace

TGridSetup TFacetSearchCube::Setup(const TSysFacetList& List, float ACellSize, const TpuBoundBox3f* Box) {
  TGridSetup s{Box ? *Box : EmptyListBox(), ACellSize};
  if (!Box)
    for (TSysFacet* f : List)
      for (TSysVertex* v : f->Vertex) GrowBox(s.Box, v->Position());
  if (s.CellSize == 0) s.CellSize = AutoCellSize(s.Box, List.Count);
  return s;
}

TFacetSearchCube::TFacetSearchCube(TSysFacetList& List, float ACellSize, const TpuBoundBox3f* Box)
    : TFacetSearchCube(List, Setup(List, ACellSize, Box)) {}

TFacetSearchCube::TFacetSearchCube(TSysFacetList& List, const TGridSetup& S)
    : TFacetSearchCubeAbstract(S.Box, S.CellSize) {
  // The corners by groups of four: the closest-point walk tests four slots'
  // corner boxes at a time.
  KeepItemKeys(kFacetKeys, kFacetCornerKeys);
  if (!Pool) return;
  // Every facet's cells first, then all cells at once in exactly sized
  // blocks: the same cell contents as one insertion per facet.
  TBulkRefs refs;
  ReserveTriangleRefs(refs, List.Count);
  for (TSysFacet* f : List) {
    // Written only where set, so that the records are not all made dirty.
    if (f->Flags & kMark) f->Flags &= ~kMark;
    NoteEdges(*f);
    AppendTriangleRefs(f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(), f, refs);
  }
  TStaticMemoryScope scope(*Pool);
  BulkAdd(refs);
}

void FacetCellKeys(const TSysFacet& Facet, double RelativeSlack, float* Keys) {
  const TVector3d a = Vector3fTo3d(Facet.Vertex[0]->Position()), b = Vector3fTo3d(Facet.Vertex[1]->Position()),
                  c = Vector3fTo3d(Facet.Vertex[2]->Position());
  const TVector3d m = VectorScale3d(VectorAdd3d(VectorAdd3d(a, b), c), 1.0 / 3);
  const double r =
      std::sqrt(std::max({VectorSqrDistance3d(a, m), VectorSqrDistance3d(b, m), VectorSqrDistance3d(c, m)}));
  const double size = std::max({std::fabs(m.X), std::fabs(m.Y), std::fabs(m.Z), r});
  Keys[0] = static_cast<float>(m.X);
  Keys[1] = static_cast<float>(m.Y);
  Keys[2] = static_cast<float>(m.Z);
  Keys[3] = static_cast<float>(r * (1 + RelativeSlack) + 1e-5 * size);
  const bool exact = FacetMeasuresAtLeastItsDistance(Facet);
  for (int k = 0; k < 3; ++k) {
    const TVector3f& p = Facet.Vertex[k]->Position();
    for (int a = 0; a < 3; ++a) Keys[4 + 3 * k + a] = exact ? p[a] : std::numeric_limits<float>::quiet_NaN();
  }
}

bool FacetMeasuresAtLeastItsDistance(const TSysFacet& Facet) {
  const TVector3d c[3] = {Vector3fTo3d(Facet.Vertex[0]->Position()), Vector3fTo3d(Facet.Vertex[1]->Position()),
                          Vector3fTo3d(Facet.Vertex[2]->Position())};
  double length[3];
  for (int a = 0; a < 3; ++a) {
    length[a] = VectorDistance3d(c[(a + 1) % 3], c[a]);
    if (!(length[a] >= 1e-7)) return false;
  }
  const TVector3d cross = VectorCross3d(VectorSub3d(c[1], c[0]), VectorSub3d(c[2], c[0]));
  const double area2 = VectorLength3d(cross);
  std::sort(length, length + 3);
  // The smallest angle lies between the two longer sides.
  if (!(area2 >= 1e-2 * length[1] * length[2])) return false;
  const TVector3d u = VectorScale3d(cross, 1 / area2), n = Vector3fTo3d(Facet.Normal);
  const double side = VectorDot3d(n, u) >= 0 ? 1 : -1;
  return VectorLength3d(VectorSub3d(n, VectorScale3d(u, side))) <= 1e-4;
}

void TFacetSearchCube::ItemKeys(const void* Item, float* Keys) const {
  FacetCellKeys(*static_cast<const TSysFacet*>(Item), 1e-5, Keys);
}

void TFacetSearchCube::NoteEdges(const TSysFacet& Facet) {
  for (int a = 0; a < 3; ++a) {
    const double d = VectorDistance3d(Vector3fTo3d(Facet.Vertex[a]->Position()),
                                      Vector3fTo3d(Facet.Vertex[(a + 1) % 3]->Position()));
    if (d > LongestEdge_) LongestEdge_ = d;
  }
}

double TFacetSearchCube::CrossingReach() const {
  // Twice the tolerance beyond an edge (the barycentric test allows it
  // over two weights), a tilt of 1e-4, and the rounding of single
  // coordinates of the grid's size.
  double size = 0;
  if (Bounds)
    size = std::max({std::fabs(Bounds->MinX), std::fabs(Bounds->MaxX), std::fabs(Bounds->MinY), std::fabs(Bounds->MaxY),
                     std::fabs(Bounds->MinZ), std::fabs(Bounds->MaxZ)});
  return (2.5 * kSegmentTolerance + 1e-4) * LongestEdge_ + 1e-6 * size;
}

template <class Visit>
void TFacetSearchCube::WalkNearLine(const TVector3f& A, const TVector3f& Dir, double Reach, double SkipTo,
                                    Visit&& visit) const {
  const double inv = InvCellSize;
  const double r = Reach * inv;
  const double a[3] = {A.X * inv, A.Y * inv, A.Z * inv};
  const double u[3] = {Dir.X * inv, Dir.Y * inv, Dir.Z * inv};
  // Neighbours up to this many cells away can come within r.
  const int32_t rings = static_cast<int32_t>(std::min(std::ceil(r), 8.0));
  constexpr double kAll = std::numeric_limits<double>::infinity();
  WalkLine(
      A, Dir, /*InsideOnly=*/false,
      [&](int32_t i, int32_t j, int32_t k) {
        if (!visit(i, j, k)) return false;
        if (rings == 0) return true;
        const int32_t c[3] = {i, j, k};
        // The line's parameters inside the cell, and per axis the smallest
        // and largest grid coordinate it takes there.
        double lo = -kAll, hi = kAll;
        for (int ax = 0; ax < 3; ++ax) {
          if (std::fabs(u[ax]) < 1e-12) continue;
          double s0 = (c[ax] - 0.5 - a[ax]) / u[ax], s1 = (c[ax] + 0.5 - a[ax]) / u[ax];
          if (s0 > s1) std::swap(s0, s1);
          lo = std::max(lo, s0);
          hi = std::min(hi, s1);
        }
        if (!(lo <= hi) || std::isinf(lo) || std::isinf(hi)) return true;
        double least[3], most[3];
        bool near = false;
        for (int ax = 0; ax < 3; ++ax) {
          const double p0 = a[ax] + lo * u[ax], p1 = a[ax] + hi * u[ax];
          least[ax] = std::min(p0, p1);
          most[ax] = std::max(p0, p1);
          near = near || least[ax] < c[ax] - 0.5 + r || most[ax] > c[ax] + 0.5 - r;
        }
        // The usual case: the line keeps clear of the cell's faces.
        if (!near) return true;
        for (int32_t di = -rings; di <= rings; ++di)
          for (int32_t dj = -rings; dj <= rings; ++dj)
            for (int32_t dk = -rings; dk <= rings; ++dk) {
              const int32_t d[3] = {di, dj, dk};
              if (di == 0 && dj == 0 && dk == 0) continue;
              // The parameters at which the line lies within r of the
              // neighbour's slab on every axis it is offset along.
              double l = lo, h = hi;
              for (int ax = 0; ax < 3 && l <= h; ++ax) {
                if (d[ax] == 0) continue;
                const double face = d[ax] > 0 ? c[ax] + d[ax] - 0.5 - r : c[ax] + d[ax] + 0.5 + r;
                if (std::fabs(u[ax]) < 1e-12) {
                  if (d[ax] > 0 ? most[ax] < face : least[ax] > face) l = kAll;
                  continue;
                }
                const double t = (face - a[ax]) / u[ax];
                // Beyond the face toward the neighbour.
                if ((d[ax] > 0) == (u[ax] > 0))
                  l = std::max(l, t);
                else
                  h = std::min(h, t);
              }
              if (l <= h) visit(i + di, j + dj, k + dk);
            }
        return true;
      },
      /*FromP=*/false, /*To=*/nullptr, SkipTo, static_cast<float>(Reach));
}

void TFacetSearchCube::Insert(TSysFacet* Facet) {
  Facet->Flags &= ~kMark;
  NoteEdges(*Facet);
  AddTriangle(Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(), Facet->Vertex[2]->Position(), Facet);
}

void TFacetSearchCube::Remove(TSysFacet* Facet) {
  RemoveTriangle(Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(), Facet->Vertex[2]->Position(), Facet);
}

bool TFacetSearchCube::CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) {
  return CollectUnmarked(IX, IY, IZ, List, &TSysFacet::Flags, kMark);
}

void TFacetSearchCube::UnmarkList(TList& List) { ClearMarks(List, &TSysFacet::Flags, kMark); }

void TFacetSearchCube::UnmarkAll() {
  for (TSysFacet* f : Marked_) f->Flags &= ~kMark;
  Marked_.clear();
}

// ---------------------------------------------------------------------------
// Closest point

float TFacetSearchCube::NearestFacet(const TVector3f& P, double Bound, bool WithinOnly, TSysFacet*& Facet,
                                     TVector3f& Point) {
  Facet = nullptr;
  if (!(Bound >= 0)) return 1e20f;
  const double limit = Bound;
  double best = std::numeric_limits<double>::infinity();
  TSysFacet* nearest = nullptr;
  TVector3f point;
  float distance = 0;
  // A facet that measures NaN (a degenerate one) stands only until any
  // facet measures a number; its best stays infinite so that the bounds
  // below keep working.
  auto take = [&](TSysFacet* f, float d, const TVector3f& q) {
    if (!nearest || std::fabs(d) < best || (std::isnan(distance) && !std::isnan(d))) {
      best = std::isnan(d) ? std::numeric_limits<double>::infinity() : std::fabs(d);
      nearest = f;
      point = q;
      distance = d;
    }
  };
  // Whether a facet is still to be measured by this query; marks it.
  auto measure = [&](TSysFacet* f) {
    if (f->Flags & kMark) return false;
    f->Flags |= kMark;
    Marked_.push_back(f);
    return true;
  };
  const TVector3d pd = Vector3fTo3d(P);
  std::vector<TCandidate>& near = Candidates_;
  VisitNearestCells(P, Bound, [&](const TSearchCubeCell* cell) {
    const float *x = cell->Key(0), *y = cell->Key(1), *z = cell->Key(2), *r = cell->Key(3);
    // The facets' references are read only once the keys have ruled most
    // slots out; asked for now, they arrive while the keys are scanned.
    const char* references = reinterpret_cast<const char*>(cell->Items());
    for (size_t at = 0; at < size_t(cell->Count) * sizeof(void*); at += 64) __builtin_prefetch(references + at);
    const TSlotTriangles triangles(*cell);
    auto facet = [&](int32_t n) { return static_cast<TSysFacet*>(cell->Items()[n]); };
    // Slot N's facet measured exactly, from its corners as the cell keeps
    // them where it does (the corners' positions when the facet was
    // entered, which a facet's corners keep while it is in the cube), so
    // that the corners' records need not be read.
    auto exact = [&](int32_t n, TVector3f& q) {
      const float* k = triangles.CornerKeys(n);
      constexpr size_t s = TSlotTriangles::kCornerStride;
      if (std::isnan(k[0])) return PointFacetDistance(P, facet(n), q);
      const TVector3f c[3] = {{k[0], k[s], k[2 * s]}, {k[3 * s], k[4 * s], k[5 * s]}, {k[6 * s], k[7 * s], k[8 * s]}};
      return PointFacetDistance(P, c, facet(n)->Normal, q);
    };
    // The facet whose sphere comes nearest first, for an early bound.
    if (!nearest) {
      TVector3f q;
      const int32_t n = cellscan::NearestSphere(P, x, y, z, r, cell->Count);
      TSysFacet* f = facet(n);
      measure(f);
      take(f, exact(n, q), q);
    }
    // Then, in slot order, every facet whose sphere reaches within the best
    // (or within Bound, with WithinOnly; without, a facet beyond Bound
    // still counts when it is nearer than the best so far). A facet whose
    // triangle lies beyond the best measures beyond it too and could replace
    // nothing; the facet of the nearest triangle is measured ahead for a
    // tighter bound. The slack covers a normal off by 1e-4 and the
    // single-precision foot.
    const double threshold = WithinOnly ? std::min(best, limit) : best;
    auto beyond = [&](double Bound, int32_t n) {
      const double size = std::max({std::fabs(x[n]), std::fabs(y[n]), std::fabs(z[n]), r[n]});
      const double b = Bound * (1 + 1e-3) + 4e-4 * r[n] + 1e-5 * size;
      return b * b;
    };
    near.clear();
    int32_t least = -1;
    // Four slots' corner boxes at a time rule most triangles out before
    // they are measured.
    TSlotTriangles::TBoxScan boxes(triangles, P, static_cast<float>(threshold * (1 + 1e-3)));
    cellscan::ForEachWithin(
        P, x, y, z, r, cell->Count, [&] { return static_cast<float>(threshold * (1 + 1e-6)) + 1e-30f; },
        [&](int32_t n) {
          if (boxes.Beyond(n)) return;
          const double d = triangles.SqrDistance(n, pd);
          if (d > beyond(threshold, n)) return;
          if (!std::isnan(d) && (least < 0 || !(d >= near[size_t(least)].Triangle))) least = int32_t(near.size());
          near.push_back({n, d});
        });
    // A facet measured already (in an earlier cell, or as the first cell's
    // nearest sphere) is passed over: it would measure as it did then, and
    // the best has not risen since, so it could replace nothing.
    int32_t aheadAt = -1;
    float ahead = 0;
    TVector3f aheadPoint;
    if (least >= 0 && measure(facet(near[size_t(least)].Slot))) {
      aheadAt = near[size_t(least)].Slot;
      ahead = exact(aheadAt, aheadPoint);
    }
    for (const TCandidate& c : near) {
      const double now = WithinOnly ? std::min(best, limit) : best;
      if (c.Triangle > beyond(aheadAt < 0 ? now : std::min(now, double(std::fabs(ahead))), c.Slot)) continue;
      TVector3f q = aheadPoint;
      if (c.Slot != aheadAt && !measure(facet(c.Slot))) continue;
      const float d = c.Slot == aheadAt ? ahead : exact(c.Slot, q);
      take(facet(c.Slot), d, q);
    }
    Bound = std::min(limit, best);
  });
  UnmarkAll();
  if (!nearest || (WithinOnly && !(best <= limit))) return 1e20f;
  Facet = nearest;
  Point = point;
  return distance;
}

float TFacetSearchCube::FindClosest(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float MaxDist) {
  return NearestFacet(P, MaxDist, /*WithinOnly=*/true, Facet, Point);
}

float TFacetSearchCube::FindClosestInRadius(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float Radius) {
  return NearestFacet(P, Radius, /*WithinOnly=*/false, Facet, Point);
}

int32_t TFacetSearchCube::FindInRadius(const TVector3f& P, TList& List, float Radius, bool AllCorners) {
  CollectInRadius(P, List, Radius);
  const double r2 = double(Radius) * Radius;
  return KeepOnly(List, [&](void* item) {
    for (const TSysVertex* v : static_cast<const TSysFacet*>(item)->Vertex) {
      const double d2 = DistanceSqrD(P, v->Position());
      if (AllCorners && d2 > r2) return false;
      if (!AllCorners && d2 < r2) return true;
    }
    return AllCorners;
  });
}

// ---------------------------------------------------------------------------
// Crossings

bool TFacetSearchCube::NearestCrossing(const TVector3f& A, const TVector3f& B, const TVector3f& Ref, bool NearestToA,
                                       TSysFacet*& Facet, TVector3d& X, double& SqrDistance, double Limit) {
  const TVector3d a = Vector3fTo3d(A);
  const TVector3d ab = VectorSub3d(Vector3fTo3d(B), a);
  const double length = VectorLength3d(ab);
  if (!(length > 0)) return false;
  const TVector3d u = VectorScale3d(ab, 1.0 / length);
  const double cs = 1.0 / double(InvCellSize);
  // Half the cell diagonal, widened a little for the rounding of item cells.
  const double reach = cs * (std::sqrt(3.0) / 2 + 1e-4);
  double hi = std::min(length, Limit);
  bool found = false;
  SqrDistance = std::numeric_limits<double>::infinity();
  const TVector3f dir = VectorNormalize3f(VectorSub3f(B, A));
  const double near = CrossingReach();
  // The reach widened by that of a crossing beyond a neighbour's facet.
  const double reachOut = reach + near;
  // The walk runs along the whole line through the grid; the cells behind A
  // out of reach of the segment are passed over without a visit.
  const double skipTo = -(2 * reachOut + 2 * cs);
  WalkNearLine(A, dir, near, skipTo, [&](int32_t i, int32_t j, int32_t k) {
    const TSearchCubeCell* cell = CellAt(i, j, k);
    const TVector3d centre{i * cs, j * cs, k * cs};
    const double s = VectorDot3d(VectorSub3d(centre, a), u);
    // The walk only moves on along the line; a neighbour beside it may lie
    // a cell farther along than the walk's cell.
    if (s - reachOut - cs > hi) return false;
    if (s - reachOut > hi) return true;
    if (!cell || s + reachOut < 0) return true;
    // A facet whose sphere the segment passes by cannot be crossed: it is
    // passed over on its cell keys alone, without reading the facet, and
    // not marked (it answers the same in every cell). Only for facets whose
    // corners are kept: their crossing, on a plane within 1e-4 of their own
    // and inside the triangle widened by the tolerance, lies within the
    // sphere widened by the slack allowed here.
    const float *cx = cell->Key(0), *cy = cell->Key(1), *cz = cell->Key(2), *cr = cell->Key(3);
    const TSlotTriangles triangles(*cell);
    void* const* items = cell->Items();
    for (int32_t n = cell->Count - 1; n >= 0; --n) {
      if (!std::isnan(triangles.CornerKeys(n)[0])) {
        const TVector3d c = VectorSub3d({cx[n], cy[n], cz[n]}, a);
        const double t = std::clamp(VectorDot3d(c, u), 0.0, length);
        const double size = std::max({std::fabs(double(cx[n])), std::fabs(double(cy[n])), std::fabs(double(cz[n]))});
        const double bound = double(cr[n]) * (1 + 1e-2) + 1e-4 * (size + double(cr[n]));
        if (VectorSqrDistance3d(c, VectorScale3d(u, t)) > bound * bound) continue;
      }
      auto* f = static_cast<TSysFacet*>(items[n]);
      if (f->Flags & kMark) continue;
      f->Flags |= kMark;
      Marked_.push_back(f);
      TVector3d x;
      if (SegmentFacetIntersection(A, B, f, kSegmentTolerance, x) != 1) continue;
      const double d2 = DistanceSqrFD(Ref, x);
      if (d2 < SqrDistance) {
        SqrDistance = d2;
        Facet = f;
        X = x;
        found = true;
        if (NearestToA) hi = std::min(std::sqrt(d2), Limit);
      }
    }
    return true;
  });
  UnmarkAll();
  return found;
}

float TFacetSearchCube::IntersectSegment(const TVector3f& P, const TVector3f& Dir, TSysFacet*& Facet,
                                         TVector3f& Point) {
  Facet = nullptr;
  const TVector3f end = VectorAdd3f(P, VectorScale3f(Dir, kFacetRayLength));
  TSysFacet* f = nullptr;
  TVector3d x;
  double d2;
  if (!NearestCrossing(P, end, P, /*NearestToA=*/true, f, x, d2)) return std::numeric_limits<float>::infinity();
  Facet = f;
  Point = Vector3dTo3f(x);
  return static_cast<float>(std::sqrt(d2));
}

float TFacetSearchCube::IntersectSegmentWithin(const TVector3f& P, const TVector3f& Dir, double MaxDistance,
                                               TSysFacet*& Facet, TVector3f& Point) {
  Facet = nullptr;
  const TVector3f end = VectorAdd3f(P, VectorScale3f(Dir, kFacetRayLength));
  TSysFacet* f = nullptr;
  TVector3d x;
  double d2;
  if (!NearestCrossing(P, end, P, /*NearestToA=*/true, f, x, d2, MaxDistance))
    return std::numeric_limits<float>::infinity();
  Facet = f;
  Point = Vector3dTo3f(x);
  return static_cast<float>(std::sqrt(d2));
}

float TFacetSearchCube::IntersectLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TSysFacet*& Facet,
                                      TVector3f& Point) {
  return IntersectLineNearest(P, P, Dir, T1, T2, Facet, Point);
}

float TFacetSearchCube::IntersectLineNearest(const TVector3f& Ref, const TVector3f& P, const TVector3f& Dir, float T1,
                                             float T2, TSysFacet*& Facet, TVector3f& Point) {
  Facet = nullptr;
  const TVector3f s = VectorAdd3f(P, VectorScale3f(Dir, T1)), e = VectorAdd3f(P, VectorScale3f(Dir, T2));
  TSysFacet* f = nullptr;
  TVector3d x;
  double d2;
  const bool fromStart = Ref.X == s.X && Ref.Y == s.Y && Ref.Z == s.Z;
  if (!NearestCrossing(s, e, Ref, fromStart, f, x, d2)) return static_cast<float>(kNoCrossing);
  Facet = f;
  Point = Vector3dTo3f(x);
  return static_cast<float>(std::sqrt(d2));
}

int32_t TFacetSearchCube::CollectAlongLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TList& List,
                                           bool ExactOnly) {
  const TVector3f s = VectorAdd3f(P, VectorScale3f(Dir, T1)), e = VectorAdd3f(P, VectorScale3f(Dir, T2));
  if (!ExactOnly) {
    List.SetCount(0);
    CollectOnLineThrough(s, e, List);
    return List.Count();
  }
  Scratch_.SetCount(0);
  const TVector3f d = VectorSub3f(e, s);
  if (VectorSqrLength3f(d) > 0) {
    WalkNearLine(s, VectorNormalize3f(d), CrossingReach(), kWholeLine, [&](int32_t i, int32_t j, int32_t k) {
      CollectCell(i, j, k, Scratch_);
      return true;
    });
    UnmarkList(Scratch_);
  }
  for (void* item : Scratch_) {
    TVector3d x;
    if (SegmentFacetIntersection(s, e, static_cast<TSysFacet*>(item), kSegmentTolerance, x) == 1) List.Add(item);
  }
  Scratch_.SetCount(0);
  return List.Count();
}
