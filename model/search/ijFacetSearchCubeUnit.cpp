#include "model/search/ijFacetSearchCubeUnit.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/search/puCellScanUnit.h"
#include "model/search/puCubeSearchUtilUnit.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puFacetSearchCubeUnit.h"
#include "model/search/puSearchCubeUnit.h"

namespace {

constexpr double kFar = 1.7e308;
constexpr double kInsideTolerance = 1e-5;
// The sphere radius of a record that is always measured.
constexpr float kCubeEndless = 1e30f;

enum : uint8_t {
  qmCollect = 0,
  qmCrossed = 1,
  qmClosest = 2,
  qmRay = 3,
  qmNearestCrossing = 4,
  qmRadius = 5,
};

TVector3d FacetSearchCubeCorner(const TFacetRecord& R, int k) { return Vector3fTo3d(R.Facet->Vertex[k]->Position()); }

// The cached planes from the facet's normal and its corners C.
void Prepare(TFacetRecord& R, const TVector3d* c) {
  R.Normal = Vector3fTo3d(R.Facet->Normal);
  for (int a = 0; a < 3; ++a) {
    const TVector3d e = VectorSub3d(c[(a + 1) % 3], c[a]);
    const double length = VectorLength3d(e);
    R.EdgeDir[a] = length < 1e-8 ? TVector3d{0, 1, 0} : VectorScale3d(e, 1 / length);
    R.EdgeNormal[a] = VectorCross3d(R.EdgeDir[a], R.Normal);
  }
  R.PlaneOffset = VectorDot3d(R.Normal, c[0]);
  R.Prepared = true;
}

void Prepare(TFacetRecord& R) {
  const TVector3d c[3] = {FacetSearchCubeCorner(R, 0), FacetSearchCubeCorner(R, 1), FacetSearchCubeCorner(R, 2)};
  Prepare(R, c);
}

// The squared distance from X to the edge a of the record, the foot clamped
// to the edge's ends.
double EdgeSqrDistance(const TFacetRecord& R, const TVector3d* c, int a, const TVector3d& X) {
  const TVector3d& s = c[a];
  const TVector3d& e = c[(a + 1) % 3];
  const double length = VectorDistance3d(s, e);
  const double t = std::clamp(VectorDot3d(VectorSub3d(X, s), R.EdgeDir[a]), 0.0, length);
  return VectorSqrDistance3d(X, VectorAdd3d(s, VectorScale3d(R.EdgeDir[a], t)));
}

// The squared distance of X to the triangle. Inside all three edge planes
// it is the plane distance; outside, the nearest point lies on an edge whose
// plane X is beyond (at an obtuse corner that may be either edge, not the
// corner), so the nearest of those edges decides.
double RecordSqrDistance(const TFacetRecord& R, const TVector3d* c, const TVector3d& X) {
  const double g[3] = {VectorDot3d(VectorSub3d(X, c[0]), R.EdgeNormal[0]),
                       VectorDot3d(VectorSub3d(X, c[1]), R.EdgeNormal[1]),
                       VectorDot3d(VectorSub3d(X, c[0]), R.EdgeNormal[2])};
  const bool out[3] = {g[0] >= 0, g[1] >= 0, g[2] >= 0};
  const double h = VectorDot3d(VectorSub3d(X, c[0]), R.Normal);
  if ((!out[0] && !out[1] && !out[2]) || (out[0] && out[1] && out[2])) return h * h;
  double best = std::numeric_limits<double>::infinity();
  for (int a = 0; a < 3; ++a)
    if (out[a]) best = std::min(best, EdgeSqrDistance(R, c, a, X));
  return best;
}

double RecordSqrDistance(const TFacetRecord& R, const TVector3d& X) {
  const TVector3d c[3] = {FacetSearchCubeCorner(R, 0), FacetSearchCubeCorner(R, 1), FacetSearchCubeCorner(R, 2)};
  return RecordSqrDistance(R, c, X);
}

// Pieces from this size on are mapped apart; the kernel hands them out as
// zero pages when first written.
constexpr size_t kMappedBytes = size_t(1) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

bool IsMapped(size_t Bytes, size_t Alignment) { return Bytes >= kMappedBytes && Alignment <= 4096; }

}  // namespace

void* AllocateZeroPages(size_t Bytes, size_t Alignment) {
  if (!IsMapped(Bytes, Alignment)) {
    void* piece = ::operator new(std::max<size_t>(Bytes, 1), std::align_val_t(Alignment));
    std::memset(piece, 0, Bytes);
    return piece;
  }
  void* piece = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (piece == MAP_FAILED) throw std::bad_alloc();
  // Huge pages where the advice is taken: one fault per 2 MiB of records.
  if (Bytes >= kHugePage) madvise(piece, Bytes, MADV_HUGEPAGE);
  return piece;
}

void FreeZeroPages(void* Piece, size_t Bytes, size_t Alignment) noexcept {
  if (!Piece) return;
  if (IsMapped(Bytes, Alignment))
    munmap(Piece, Bytes);
  else
    ::operator delete(Piece, std::align_val_t(Alignment));
}

TGridSetup TijFacetSearchCube::Setup(TSysFacetList& List, float ACellSize, const TpuBoundBox3f* Box,
                                     bool SelectedOnly) {
  TGridSetup s{Box ? *Box : TpuBoundBox3f(3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f), ACellSize};
  if (!Box)
    for (TSysFacet* f : List)
      if (!SelectedOnly || (f->Flags & 1))
        for (TSysVertex* v : f->Vertex) GrowBox(s.Box, v->Position());
  if (s.CellSize == 0) s.CellSize = AutoCellSize(s.Box, List.Count);
  return s;
}

TijFacetSearchCube::TijFacetSearchCube(TSysFacetList& List, float ACellSize, const TpuBoundBox3f* Box,
                                       bool SelectedOnly)
    : TijFacetSearchCube(List, Setup(List, ACellSize, Box, SelectedOnly), SelectedOnly) {}

TijFacetSearchCube::TijFacetSearchCube(TSysFacetList& List, const TGridSetup& S, bool SelectedOnly)
    : TFacetSearchCubeAbstract(S.Box, S.CellSize) {
  AllowDuplicates = true;
  // The corners by groups of four slots: the closest-point walk tests four
  // slots' corner boxes at a time.
  KeepItemKeys(kFacetKeys, kFacetCornerKeys);
  Arrays[0].resize(size_t(std::max<int64_t>(1000, std::llround(1.5 * List.Count))));
  CurrentArray = &Arrays[0];
  // Every record's cells first, then all cells at once: the same cell
  // contents as one insertion per facet.
  TBulkRefs refs;
  if (Pool) ReserveTriangleRefs(refs, List.Count);
  for (TSysFacet* f : List) {
    if (SelectedOnly && !(f->Flags & 1)) continue;
    TFacetRecord* r = NewRecord(f);
    if (Pool) AppendTriangleRefs(f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(), r, refs);
  }
  if (!Pool) return;
  TStaticMemoryScope scope(*Pool);
  BulkAdd(refs);
}

void TijFacetSearchCube::ItemKeys(const void* Item, float* Keys) const {
  // The sphere rules a record out only where its measure cannot come nearer
  // than the facet itself; a wider slack covers a normal that is off by up
  // to 1e-4.
  const TSysFacet& f = *static_cast<const TFacetRecord*>(Item)->Facet;
  FacetCellKeys(f, 1e-3, Keys);
  if (std::isnan(Keys[4])) Keys[3] = kCubeEndless;
}

TijFacetSearchCube::~TijFacetSearchCube() = default;

int64_t TijFacetSearchCube::RecordCount() const {
  int64_t n = 0;
  for (const TFacetArray& a : Arrays) {
    if (&a == CurrentArray) return n + UsedInCurrent;
    n += int64_t(a.size());
  }
  return n;
}

TFacetRecord* TijFacetSearchCube::NewRecord(TSysFacet* Facet) {
  if (UsedInCurrent == int32_t(CurrentArray->size())) {
    const auto next = CurrentArray - Arrays.data() + 1;
    if (next >= kArraySlots) throw EInvalidOperation("The facet records of the search cube are used up");
    // A new array; the records already handed out keep their addresses.
    Arrays[size_t(next)].resize(size_t(std::llround(1.5 * double(CurrentArray->size()))));
    CurrentArray = &Arrays[size_t(next)];
    UsedInCurrent = 0;
  }
  // Never handed out before, so still a default record.
  TFacetRecord* r = &(*CurrentArray)[size_t(UsedInCurrent++)];
  r->Facet = Facet;
  return r;
}

void TijFacetSearchCube::Insert(TSysFacet* Facet) {
  TFacetRecord* r = NewRecord(Facet);
  AddTriangle(Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(), Facet->Vertex[2]->Position(), r);
  if (Tree) Tree->Insert(new TFacetNode(Facet, r));
}

void TijFacetSearchCube::Remove(TSysFacet* Facet) {
  if (!Facet) return;
  if (!Tree) {
    Tree = std::make_unique<TRedBlackTree>();
    for (TFacetArray& a : Arrays) {
      const size_t used = &a == CurrentArray ? size_t(UsedInCurrent) : a.size();
      for (size_t i = 0; i < used; ++i) Tree->Insert(new TFacetNode(a[i].Facet, &a[i]));
      if (&a == CurrentArray) break;
    }
  }
  auto* node = static_cast<TFacetNode*>(Tree->Find(Facet));
  if (!node) return;
  TFacetRecord* r = node->Record;
  RemoveTriangle(Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(), Facet->Vertex[2]->Position(), r);
  r->Facet = nullptr;
  Tree->Delete(node);
}

// ---------------------------------------------------------------------------
// Evaluation in place

bool TijFacetSearchCube::Evaluate(TFacetRecord& R) {
  if (!R.Prepared) Prepare(R);
  switch (QueryMode) {
    case qmCollect:
      return true;
    case qmRadius: {
      int inside = 0;
      for (int k = 0; k < 3; ++k)
        if (VectorSqrDistance3d(FacetSearchCubeCorner(R, k), RadiusCentre) < RadiusSqr) ++inside;
      return AllCorners ? inside == 3 : inside > 0;
    }
    case qmClosest: {
      const double d = RecordSqrDistance(R, QueryPoint);
      if (d < BestSqrDist) {
        BestSqrDist = d;
        BestRecord = &R;
      }
      return false;
    }
    default:
      break;
  }
  // Crossings of the query's line.
  const double c = VectorDot3d(R.Normal, QueryDir);
  if (std::fabs(c) <= 1e-6) return false;
  const double t = (R.PlaneOffset - VectorDot3d(R.Normal, QueryPoint)) / c;
  if (!(t > 0 && t < QueryRange)) return false;
  if (QueryMode == qmRay && BestRecord && !(t < BestParam)) return false;
  const TVector3d x = VectorAdd3d(QueryPoint, VectorScale3d(QueryDir, t));
  const TVector3d c0 = FacetSearchCubeCorner(R, 0);
  if (!(VectorDot3d(VectorSub3d(x, c0), R.EdgeNormal[0]) < kInsideTolerance &&
        VectorDot3d(VectorSub3d(x, FacetSearchCubeCorner(R, 1)), R.EdgeNormal[1]) < kInsideTolerance &&
        VectorDot3d(VectorSub3d(x, c0), R.EdgeNormal[2]) < kInsideTolerance))
    return false;
  if (QueryMode == qmCrossed) return true;
  if (QueryMode == qmRay) {
    BestParam = t;
    BestRecord = &R;
    BestPoint = x;
  } else {
    const double d2 = VectorSqrDistance3d(x, RefPoint);
    if (d2 < BestSqrDist) {
      BestSqrDist = d2;
      BestRecord = &R;
      BestPoint = x;
    }
  }
  return false;
}

bool TijFacetSearchCube::CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) {
  const TSearchCubeCell* cell = CellAt(IX, IY, IZ);
  if (!cell) return false;
  void* const* items = cell->Items();
  for (int32_t n = cell->Count - 1; n >= 0; --n) {
    auto* r = static_cast<TFacetRecord*>(items[n]);
    if (r->Stamp >= VisitStamp) continue;
    r->Stamp = VisitStamp;
    if (r->Facet && Evaluate(*r)) List.Add(r->Facet);
  }
  return true;
}

void TijFacetSearchCube::UnmarkList(TList&) {
  if (VisitStamp < std::numeric_limits<int32_t>::max() - 1) {
    ++VisitStamp;
    return;
  }
  // About to wrap: every record starts afresh, so none looks visited.
  for (TFacetArray& a : Arrays) {
    for (TFacetRecord& r : a) r.Stamp = 0;
    if (&a == CurrentArray) break;
  }
  VisitStamp = 1;
}

float TijFacetSearchCube::EstimateDistance(const TVector3f& P, float MaxDist) {
  float bound;
  return EstimateBound(P, MaxDist, bound) ? bound : -1;
}

void TijFacetSearchCube::ResetBest() {
  BestSqrDist = kFar;
  BestRecord = nullptr;
  BestCorners_ = nullptr;
  BestParam = kFar;
}

void TijFacetSearchCube::EndQuery() {
  QueryMode = qmCollect;
  TList none;
  UnmarkList(none);
}

// ---------------------------------------------------------------------------
// Closest point

float TijFacetSearchCube::Closest(const TVector3f& P, double Radius, TSysFacet*& Facet, TVector3f& Point) {
  Facet = nullptr;
  if (!HasCells()) return 1e20f;
  QueryPoint = Vector3fTo3d(P);
  ResetBest();
  QueryMode = qmClosest;
  StrideY = CellBox->MaxX - CellBox->MinX + 1;
  StrideZ = StrideY * (CellBox->MaxY - CellBox->MinY + 1);
  double p[3];
  ToGrid(P, p);
  const double r = Radius * InvCellSize;
  if (!WalkNearestCells(P, p, r)) {
    // Two cells lie equally far (or the sphere is many cells wide): the
    // sorted list decides.
    ResetBest();
    WalkSortedCells(P, p, r);
  }
  EndQuery();
  if (!BestRecord) return 1e20f;
  Facet = BestRecord->Facet;
  if (const float* k = BestCorners_; k && !std::isnan(*k)) {
    // The corners as the best record's slot keeps them.
    constexpr size_t c = TSlotTriangles::kCornerStride;
    const TVector3f corners[3] = {
        {k[0], k[c], k[2 * c]}, {k[3 * c], k[4 * c], k[5 * c]}, {k[6 * c], k[7 * c], k[8 * c]}};
    return PointFacetDistance(P, corners, Facet->Normal, Point);
  }
  return PointFacetDistance(P, Facet, Point);
}

void TijFacetSearchCube::WalkSortedCells(const TVector3f& P, const double* G, double R) {
  // The cells of the sphere nearest first: once the best record lies nearer
  // than a cell's box, that cell and all after it hold nothing nearer.
  std::vector<TNearCell>& cells = NearCells_;
  cells.clear();
  GatherCellsInRadius(G, R);
  std::sort(cells.begin(), cells.end(), [](const TNearCell& a, const TNearCell& b) { return a.SqrDist < b.SqrDist; });
  const double toGrid = double(InvCellSize) * InvCellSize;
  for (const TNearCell& c : cells) {
    if (BestRecord && c.SqrDist >= BestSqrDist * toGrid) break;
    ClosestInCell(P, *CellAt(c.I, c.J, c.K));
  }
}

bool TijFacetSearchCube::WalkNearestCells(const TVector3f& P, const double* G, double R) {
  // The cells that WalkSortedCells visits, in its order, without gathering
  // and sorting them all: the walk takes the sphere's cells one at a time by
  // their box distance from a frontier, and stops where the sorted walk
  // stops. Cells at distinct distances come in the same order either way;
  // where a cell about to be visited lies exactly as far as another cell in
  // use, the walk gives up and the sorted list decides. It also gives up
  // where its small tables would overflow (a sphere many cells wide).
  TCellRange inner, outer;
  bool hasInner;
  if (!CellBlocksInRadius(*CellBox, G, R, inner, outer, hasInner)) return true;
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(G[a])) return false;
  const double r2 = R * R;
  const double toGrid = double(InvCellSize) * InvCellSize;
  // The sorted walk takes every cell of the inner block whatever its
  // distance; in the rounding of the blocks they lie within R, so that the
  // cells within R^2 are all there is. An axis's shares fall towards G and
  // rise beyond it, so the inner block's farthest cell is one of its ends.
  if (hasInner) {
    double most[3];
    for (int a = 0; a < 3; ++a)
      most[a] = std::max(CellBoxAxisShare(G[a], inner.Lo[a]), CellBoxAxisShare(G[a], inner.Hi[a]));
    if ((most[0] + most[1]) + most[2] > r2) return false;
  }
  // Per axis the outer block's cell nearest to G. Where it is the only one
  // at no distance on every axis, their cell is the one cell at distance 0,
  // the first of the sorted walk: it is visited before the walk's tables
  // are made, so that they hold only what lies nearer than its best.
  int32_t nearest[3];
  bool alone = true;
  for (int a = 0; a < 3; ++a) {
    const int32_t c = std::clamp(RoundToIntClamped(static_cast<float>(G[a])), outer.Lo[a], outer.Hi[a]);
    nearest[a] = c;
    alone = alone && CellBoxAxisShare(G[a], c) == 0 && !(c > outer.Lo[a] && CellBoxAxisShare(G[a], c - 1) == 0) &&
            !(c < outer.Hi[a] && CellBoxAxisShare(G[a], c + 1) == 0);
  }
  bool first = false;
  if (alone) {
    const int64_t n = AxisPart(0, nearest[0]) + AxisPart(1, nearest[1]) + AxisPart(2, nearest[2]);
    if (CellInUseAt(n)) {
      ClosestInCell(P, *CellAtIndex(n));
      first = true;
    }
  }
  // No cell at R^2 or beyond, nor at the best record's distance or beyond,
  // is ever visited.
  auto open = [&](double s) { return s <= r2 && !(BestRecord && s >= BestSqrDist * toGrid); };
  // Per axis the outer block's cells by their share, from the nearest one
  // out to both sides, as long as they stay open.
  constexpr int32_t kAxisCells = 16;
  TAxisShare axis[3][kAxisCells];
  int32_t count[3];
  for (int a = 0; a < 3; ++a) {
    const int32_t lo = outer.Lo[a], hi = outer.Hi[a];
    int32_t below = nearest[a], above = nearest[a] + 1;
    auto share = [&](int32_t c) { return lo <= c && c <= hi ? CellBoxAxisShare(G[a], c) : kFar; };
    double sb = share(below), sa = share(above), last = 0;
    count[a] = 0;
    for (;;) {
      const bool up = sa < sb;
      const double s = up ? sa : sb;
      if (!open(s)) break;
      if (s < last || count[a] == kAxisCells) return false;  // not in order after all, or too many
      last = s;
      if (up) {
        axis[a][count[a]++] = {s, AxisPart(a, above)};
        sa = share(++above);
      } else {
        axis[a][count[a]++] = {s, AxisPart(a, below)};
        sb = share(--below);
      }
    }
    if (count[a] == 0) return true;
  }
  // The frontier: every cell enters it from one neighbour no farther than
  // itself in the axis lists (Z first, then Y, then X), so each comes once
  // and none before a nearer one; a cell that is not open is left out, and
  // so is every cell entered from it.
  constexpr int kFront = 64;
  TFrontCell front[kFront];
  int fronts = 0;
  bool full = false;
  auto enter = [&](int32_t i, int32_t j, int32_t k) {
    if (i >= count[0] || j >= count[1] || k >= count[2]) return;
    const double s = (axis[0][i].Sqr + axis[1][j].Sqr) + axis[2][k].Sqr;
    if (!open(s)) return;
    if (fronts == kFront) {
      full = true;
      return;
    }
    front[fronts++] = {s, {i, j, k}};
  };
  auto enterAfter = [&](int32_t i, int32_t j, int32_t k) {
    enter(i, j, k + 1);
    if (k == 0) enter(i, j + 1, 0);
    if (j == 0 && k == 0) enter(i + 1, 0, 0);
  };
  // Takes the frontier's entry At out and enters the cells that follow it.
  auto take = [&](int at) {
    const TFrontCell c = front[at];
    front[at] = front[--fronts];
    enterAfter(c.At[0], c.At[1], c.At[2]);
    return c;
  };
  auto index = [&](const TFrontCell& c) {
    return axis[0][c.At[0]].Index + axis[1][c.At[1]].Index + axis[2][c.At[2]].Index;
  };
  // The first cell of each list is the nearest cell.
  if (first)
    enterAfter(0, 0, 0);
  else
    enter(0, 0, 0);
  while (fronts > 0) {
    int least = 0;
    for (int m = 1; m < fronts; ++m)
      if (front[m].SqrDist < front[least].SqrDist) least = m;
    const TFrontCell c = take(least);
    const int64_t n = index(c);
    if (!CellInUseAt(n)) continue;
    if (BestRecord && c.SqrDist >= BestSqrDist * toGrid) break;
    // Any other cell as far is in the frontier or follows one that is.
    for (int m = 0; m < fronts;)
      if (front[m].SqrDist == c.SqrDist) {
        if (CellInUseAt(index(take(m)))) return false;
        m = 0;
      } else {
        ++m;
      }
    if (full) return false;
    ClosestInCell(P, *CellAtIndex(n));
  }
  return !full;
}

void TijFacetSearchCube::GatherCellsInRadius(const double* P, double R) {
  // The cells and order of ForEachCellInRadius, and CellBoxSqrDistance's
  // sums, with each axis's share of the distance and of the cell index
  // worked out once per query instead of once per cell.
  TCellRange inner, outer;
  bool hasInner;
  if (!CellBlocksInRadius(*CellBox, P, R, inner, outer, hasInner)) return;
  std::vector<TAxisShare>* share = AxisShares_;
  for (int a = 0; a < 3; ++a) {
    share[a].clear();
    for (int32_t c = outer.Lo[a]; c <= outer.Hi[a]; ++c)
      share[a].push_back({CellBoxAxisShare(P[a], c), AxisPart(a, c)});
  }
  auto at = [&](int a, int32_t c) -> const TAxisShare& { return share[a][size_t(c - outer.Lo[a])]; };
  if (hasInner)
    for (int32_t i = inner.Lo[0]; i <= inner.Hi[0]; ++i)
      for (int32_t j = inner.Lo[1]; j <= inner.Hi[1]; ++j)
        for (int32_t k = inner.Lo[2]; k <= inner.Hi[2]; ++k) {
          const TAxisShare &x = at(0, i), &y = at(1, j), &z = at(2, k);
          if (CellInUseAt(x.Index + y.Index + z.Index)) NearCells_.push_back({(x.Sqr + y.Sqr) + z.Sqr, i, j, k});
        }
  const double r2 = R * R;
  // A row whose first shares already exceed R^2 holds no cell within R:
  // adding a share never lowers the sum.
  for (int32_t i = outer.Lo[0]; i <= outer.Hi[0]; ++i) {
    const TAxisShare& x = at(0, i);
    if (x.Sqr > r2) continue;
    for (int32_t j = outer.Lo[1]; j <= outer.Hi[1]; ++j) {
      const TAxisShare& y = at(1, j);
      const double xy = x.Sqr + y.Sqr;
      if (xy > r2) continue;
      for (int32_t k = outer.Lo[2]; k <= outer.Hi[2]; ++k) {
        if (hasInner && inner.Contains(i, j, k)) continue;
        const TAxisShare& z = at(2, k);
        const double s = xy + z.Sqr;
        if (s <= r2 && CellInUseAt(x.Index + y.Index + z.Index)) NearCells_.push_back({s, i, j, k});
      }
    }
  }
}

void TijFacetSearchCube::ClosestInCell(const TVector3f& P, const TSearchCubeCell& Cell) {
  // As one walk over the cell's records newest first, each measured and
  // kept when strictly nearer than the best. The record whose triangle comes
  // nearest is measured ahead for a bound, and a record whose sphere or
  // triangle lies beyond it is passed over, since its measure could only
  // come out larger than the cell's least. A record met in an earlier cell
  // measures as it did there and replaces nothing.
  const float *x = Cell.Key(0), *y = Cell.Key(1), *z = Cell.Key(2), *r = Cell.Key(3);
  const TSlotTriangles triangles(Cell);
  void* const* items = Cell.Items();
  // The records' references are read only once the keys have ruled most
  // slots out; asked for now, they arrive while the keys are scanned.
  const char* references = reinterpret_cast<const char*>(items);
  for (size_t at = 0; at < size_t(Cell.Count) * sizeof(void*); at += 64) __builtin_prefetch(references + at);
  // The slot's corners are those of the facet (where kept): the record was
  // entered at them and is removed before they move. Reading them here
  // saves the walk from the record through the facet to its vertices.
  constexpr size_t stride = TSlotTriangles::kCornerStride;
  auto measure = [&](int32_t n) {
    TFacetRecord& R = *static_cast<TFacetRecord*>(items[n]);
    if (!R.Facet) return kFar;
    const float* k = triangles.CornerKeys(n);
    if (std::isnan(*k)) {
      if (!R.Prepared) Prepare(R);
      return RecordSqrDistance(R, QueryPoint);
    }
    const TVector3d c[3] = {{k[0], k[stride], k[2 * stride]},
                            {k[3 * stride], k[4 * stride], k[5 * stride]},
                            {k[6 * stride], k[7 * stride], k[8 * stride]}};
    if (!R.Prepared) Prepare(R, c);
    return RecordSqrDistance(R, c, QueryPoint);
  };
  // The measure comes within 1e-4 of the triangle's size (less than half
  // the sphere's radius) below the distance to the triangle.
  auto beyondRoot = [&](double Root, int32_t n) {
    const double b = Root * (1 + 1e-3) + 4e-4 * r[n];
    return b * b;
  };
  // The candidates within Reach: their triangles' distances, and the one
  // whose triangle comes nearest.
  std::vector<TCandidate>& near = Candidates_;
  int32_t least = -1;
  // With Shrink the reach follows the nearest triangle met so far (a
  // little beyond it, as the first reach below): what it then leaves out
  // lies beyond the final reach, which Gather answers.
  auto gather = [&](double Reach, bool Shrink) {
    near.clear();
    least = -1;
    double root = std::sqrt(Reach);
    float reach = static_cast<float>(root * (1 + 1e-3));
    // Four slots' corner boxes at a time rule most triangles out before
    // they are measured, each group tested once at the reach of its first
    // slot.
    const int32_t groups = Cell.Count & ~3;
    int32_t group = -1;
    int boxes = 0;
    // The visit is forced inline (an attribute of GCC and Clang): as a call
    // of its own it cost a tenth of the closest-point search.
    cellscan::ForEachNotBeyondDownwards(
        P, x, y, z, r, Cell.Count, [&] { return reach; },
        [&](int32_t n) __attribute__((always_inline)) {
          if (n < groups) {
            if ((n & ~3) != group) {
              group = n & ~3;
              boxes = triangles.BoxesBeyond(group, P, reach);
            }
            if (boxes >> (n & 3) & 1) return;
          }
          const double d = triangles.SqrDistance(n, QueryPoint);
          if (d > beyondRoot(root, n)) return;
          if (!std::isnan(d) && (least < 0 || !(d >= near[size_t(least)].Triangle))) {
            least = int32_t(near.size());
            if (Shrink && d * 1.01 + 1e-7 < Reach) {
              Reach = d * 1.01 + 1e-7;
              root = std::sqrt(Reach);
              reach = static_cast<float>(root * (1 + 1e-3));
            }
          }
          near.push_back({n, d});
        });
    return Reach;
  };
  // A first reach where nothing nearer is known yet: a little beyond the
  // triangle of the nearest sphere, which nearly always holds the measure
  // ahead; when it does not, the candidates are gathered again.
  double reach = BestSqrDist;
  if (!(reach < kFar)) {
    const double t = triangles.SqrDistance(cellscan::NearestSphere(P, x, y, z, r, Cell.Count), QueryPoint);
    if (t >= 0) reach = t * 1.01 + 1e-7;
  }
  reach = gather(reach, /*Shrink=*/true);
  // Up to two measures taken ahead, kept for the walk.
  int32_t aheadAt[2] = {-1, -1};
  double ahead[2] = {kFar, kFar};
  auto measureAhead = [&](int k) {
    aheadAt[k] = near[size_t(least)].Slot;
    ahead[k] = measure(aheadAt[k]);
    return ahead[k];
  };
  double bound = BestSqrDist;
  if (least >= 0) bound = std::min(bound, measureAhead(0));
  if (!(std::min(bound, BestSqrDist) <= reach)) {
    // The reach fell short of every measure taken: records left out could
    // still come nearest.
    gather(std::min(bound, BestSqrDist), /*Shrink=*/false);
    if (least >= 0 && near[size_t(least)].Slot != aheadAt[0]) bound = std::min(bound, measureAhead(1));
  }
  // The least of the bound and the best so far, and its root.
  double within = std::min(bound, BestSqrDist), withinRoot = std::sqrt(within);
  for (const TCandidate& c : near) {
    // NaN (no corners kept) is never beyond.
    if (c.Triangle > beyondRoot(withinRoot, c.Slot)) continue;
    const double d = c.Slot == aheadAt[0] ? ahead[0] : c.Slot == aheadAt[1] ? ahead[1] : measure(c.Slot);
    if (d < BestSqrDist) {
      BestSqrDist = d;
      BestRecord = static_cast<TFacetRecord*>(items[c.Slot]);
      BestCorners_ = triangles.CornerKeys(c.Slot);
      // The answer reads the facet's normal: asked for while the walk goes on.
      __builtin_prefetch(&BestRecord->Facet->Normal);
      if (d < within) {
        within = d;
        withinRoot = std::sqrt(d);
      }
    }
  }
}

float TijFacetSearchCube::FindClosest(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float MaxDist) {
  Facet = nullptr;
  const float e = EstimateDistance(P, MaxDist);
  if (!(e > 0)) return 1e20f;
  return Closest(P, e, Facet, Point);
}

float TijFacetSearchCube::FindClosestInRadius(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float Radius) {
  return Closest(P, Radius, Facet, Point);
}

int32_t TijFacetSearchCube::FindInRadius(const TVector3f& P, TList& List, float Radius, bool AAllCorners) {
  RadiusSqr = double(Radius) * Radius;
  RadiusCentre = Vector3fTo3d(P);
  AllCorners = AAllCorners;
  QueryMode = qmRadius;
  CollectInRadius(P, List, Radius);
  QueryMode = qmCollect;
  return List.Count();
}

// ---------------------------------------------------------------------------
// Crossings

void TijFacetSearchCube::SetLine(const TVector3d& S, const TVector3f& Dir, double Range) {
  QueryPoint = S;
  QueryDir = Vector3fTo3d(Dir);
  QueryRange = Range;
  QueryEnd = VectorAdd3d(S, VectorScale3d(QueryDir, Range));
  ResetBest();
}

float TijFacetSearchCube::IntersectSegment(const TVector3f& P, const TVector3f& Dir, TSysFacet*& Facet,
                                           TVector3f& Point) {
  Facet = nullptr;
  SetLine(Vector3fTo3d(P), Dir, kFar);
  QueryMode = qmRay;
  TList none;
  CollectOnLine(P, Dir, none);
  QueryMode = qmCollect;
  if (!BestRecord) return std::numeric_limits<float>::infinity();
  Facet = BestRecord->Facet;
  Point = Vector3dTo3f(BestPoint);
  return static_cast<float>(BestParam);
}

float TijFacetSearchCube::IntersectLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TSysFacet*& Facet,
                                        TVector3f& Point) {
  const float d = IntersectLineNearest(P, P, Dir, T1, T2, Facet, Point);
  return Facet ? d : 1e20f;
}

float TijFacetSearchCube::IntersectLineNearest(const TVector3f& Ref, const TVector3f& P, const TVector3f& Dir, float T1,
                                               float T2, TSysFacet*& Facet, TVector3f& Point) {
  Facet = nullptr;
  const TVector3f s = VectorAdd3f(P, VectorScale3f(Dir, T1)), e = VectorAdd3f(P, VectorScale3f(Dir, T2));
  SetLine(Vector3fTo3d(s), Dir, double(T2) - T1);
  RefPoint = Vector3fTo3d(Ref);
  QueryMode = qmNearestCrossing;
  TList none;
  CollectOnLineThrough(s, e, none);
  QueryMode = qmCollect;
  if (!BestRecord) return std::numeric_limits<float>::infinity();
  Facet = BestRecord->Facet;
  Point = Vector3dTo3f(BestPoint);
  return static_cast<float>(std::sqrt(BestSqrDist));
}

int32_t TijFacetSearchCube::CollectAlongLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TList& List,
                                             bool /*ExactOnly*/) {
  const TVector3f s = VectorAdd3f(P, VectorScale3f(Dir, T1)), e = VectorAdd3f(P, VectorScale3f(Dir, T2));
  SetLine(Vector3fTo3d(s), Dir, double(T2) - T1);
  QueryMode = qmCrossed;
  CollectOnLineThrough(s, e, List);
  QueryMode = qmCollect;
  return List.Count();
}
