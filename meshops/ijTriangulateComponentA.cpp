/*
 * Grows a triangle mesh over scan points one vertex at a time: neighbours are projected into the
 * plane square to the vertex's scan direction, sorted by angle, thinned of hidden ones, and
 * consecutive survivors joined to the vertex as facets. Execute passes the model to a run object
 * that shares the component's pools and lists and keeps a work record per vertex. Flatness is
 * rated before growth, because a rising threshold on it decides which vertices may enter the
 * queue, so the front spreads from flat regions into rough ones. The records must be attached
 * before growth and released before holes are closed.
 */
#include "meshops/ijTriangulateComponentA.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "foundation/containers/MemoryUtils.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ymUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TijTriangulateComponentA);

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The widest angle a facet may span at the vertex that makes it.
constexpr double kMaxFanAngle = 2.094;
// The least dot product of scan directions at which the rim of another
// view's sheet is still a neighbour (views up to about 100 degrees apart).
constexpr float kRimNeighbourDot = -0.2f;

double Dot(const TVector2d& a, const TVector2d& b) { return a.X * b.X + a.Y * b.Y; }
TVector2d Sub(const TVector2d& a, const TVector2d& b) { return {a.X - b.X, a.Y - b.Y}; }
double SqrLen(const TVector2d& a) { return Dot(a, a); }

// The cast is unchecked: LinkTarget holds this record only between Prepare and the end of the
// scratch's scope in Run. The result can be null, so code that may meet a vertex without a record
// tests for it.
TymVertexData* Rec(const TSysVertex* v) { return static_cast<TymVertexData*>(static_cast<TObject*>(v->LinkTarget)); }
bool HasEdges(const TSysVertex* v) { return EdgeCountOf(v) > 0; }
// A boundary edge has exactly one facet. An edge with two facets does not count, so a vertex
// closed all round answers false although it has edges.
bool HasBoundaryEdge(const TSysVertex* v) {
  for (TSysEdge* e : EdgesOf(v))
    if (e->FacetCount() == 1) return true;
  return false;
}
double SqrDist(const TSysVertex* a, const TSysVertex* b) { return DistanceSqrD(a->Position(), b->Position()); }
TVector3d Pos(const TSysVertex* v) { return Vector3fTo3d(v->Position()); }

// Projections sort by angle; equal angles keep the order they came in.
bool ByAngle(const TijProjVertex* a, const TijProjVertex* b) {
  // std::sort is not stable, so the tie is settled by Position, which therefore has to be set
  // before the sort.
  return a->Angle < b->Angle || (a->Angle == b->Angle && a->Position < b->Position);
}

// The position of the first active projection after From (no wrap), -1
// when there is none.
int32_t NextActive(const std::vector<TijProjVertex*>& List, int32_t From) {
  for (auto j = static_cast<size_t>(From + 1); j < List.size(); ++j)
    if (List[j]->Active) return static_cast<int32_t>(j);
  return -1;
}

// The entries of a pool from its front, grown (never moved) when a step
// needs more than it holds.
template <class T>
class TPoolCursor {
 public:
  explicit TPoolCursor(std::deque<T>& pool) : pool_(pool) {}
  // Growing a deque at its end leaves the addresses of its elements unchanged, so pointers handed
  // out earlier in the step stay good. The entry still holds what an earlier step left in it; the
  // caller must fill it.
  T* Next() {
    if (at_ == pool_.size()) pool_.emplace_back();
    return &pool_[at_++];
  }

 private:
  std::deque<T>& pool_;
  size_t at_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Geometry helpers

TijSqrSinThetaToThetaTable::TijSqrSinThetaToThetaTable() {
  // Entry i holds the angle whose squared sine is kStep * i. The extra entry 1001 repeats the last
  // one, so that Lookup(1.0), which reads entries 1000 and 1001, stays inside the table and
  // interpolates over a difference of zero.
  for (int32_t i = 0; i <= 1000; ++i) table_[i] = std::asin(std::sqrt(kStep * i));
  table_[1001] = table_[1000];
}

// Interpolates linearly between two entries: S = 0.2505 gives a = 250.5, so the result lies
// halfway between entries 250 and 251. Input outside 0 to 1 is clamped, which absorbs rounding in
// the caller's quotient.
double TijSqrSinThetaToThetaTable::Lookup(double S) const {
  S = std::clamp(S, 0.0, 1.0);
  const double a = 1000 * S;
  const auto i = static_cast<int32_t>(std::floor(a));
  return table_[i] + (table_[i + 1] - table_[i]) * (a - i);
}

// Works from the squared sine Y² / (X² + Y²), written as 1 / (r² + 1), and then unfolds the
// first-quadrant angle by the signs of X and Y. For (-1, 1), r = -1 and s = 0.5, so t is a quarter
// of pi and the result three quarters of pi. With Y = 0 the result is 0 or pi, and the origin
// gives 0.
double PolarAngle(const TijSqrSinThetaToThetaTable& Table, double X, double Y) {
  double s = 0;
  if (Y != 0) {
    const double r = X / Y;
    s = 1 / (r * r + 1);
  }
  const double t = Table.Lookup(s);
  if (X >= 0 && Y >= 0) return t;
  if (X < 0 && Y >= 0) return M_PI - t;
  if (X > 0 && Y < 0) return kTwoPi - t;
  return M_PI + t;
}

// I = N - 1 wraps to 0. An index at or past N throws, which also catches index 0 into an empty
// list.
int32_t CyclicNext(int32_t I, int32_t N) {
  if (N < 0 || I >= N) throw EInvalidArgument("Invalid parameter.");
  return I + 1 < N ? I + 1 : 0;
}

// Solves P1 + t * d = P3 + u * (P4 - P3) by Cramer's rule and asks whether both parameters lie in
// 0 to 1. The small margin makes segments that only touch at an end count as crossing, so callers
// must leave out segments that share an end. Parallel segments answer false, even when they
// overlap.
bool SegmentsIntersect2d(const TVector2d& P1, const TVector2d& P2, const TVector2d& P3, const TVector2d& P4) {
  const TVector2d d = Sub(P2, P1), e = Sub(P3, P4);
  const double det = d.X * e.Y - d.Y * e.X;
  if (det == 0) return false;
  const double t = (e.Y * (P3.X - P1.X) - e.X * (P3.Y - P1.Y)) / det;
  const double u = (d.X * (P3.Y - P1.Y) - d.Y * (P3.X - P1.X)) / det;
  constexpr double lo = -1e-8, hi = 1.00000001;
  return t >= lo && t <= hi && u >= lo && u <= hi;
}

// Treats both pairs as infinite lines, so the point may lie outside either segment. Parallel lines
// throw instead of returning a point.
TVector2d LineIntersection2d(const TVector2d& P1, const TVector2d& P2, const TVector2d& P3, const TVector2d& P4) {
  const TVector2d d = Sub(P2, P1), e = Sub(P3, P4);
  const double det = d.X * e.Y - d.Y * e.X;
  if (det == 0) throw EMathError("The two lines do not intersect.");
  const double t = (e.Y * (P3.X - P1.X) - e.X * (P3.Y - P1.Y)) / det;
  return {P1.X + t * d.X, P1.Y + t * d.Y};
}

// Resets the whole entry, because pool entries are reused from step to step. Position and EntryTag
// become -1, so the caller has to assign Position afterwards; EntryTag stays -1 for a neighbour
// that is not joined to the centre by a boundary edge.
void TijProjVertex::Set(const TijSqrSinThetaToThetaTable& Table, const TVector2d& P, TSysVertex* V) {
  Point = P;
  Vertex = V;
  Angle = PolarAngle(Table, P.X, P.Y);
  Active = true;
  Segments.clear();
  Link = nullptr;
  LinkProjection = nullptr;
  Visited = 0;
  Position = -1;
  EntryTag = -1;
}

// ---------------------------------------------------------------------------
// Covered sectors

void TijInvisibleRanges::Build(TSysVertex* ACentre, const std::vector<TijProjVertex*>& Sorted) {
  // Takes only neighbours joined to the centre by a boundary edge and keeps their order, so the
  // list passed in must already be sorted by angle. Tag 0 marks the counter-clockwise start of an
  // open sector and tag 1 its end; existing facets cover the way from a 1 on to the next 0.
  Centre = ACentre;
  Entries.clear();
  Tags.clear();
  for (TijProjVertex* p : Sorted)
    if (p->Link != nullptr) {
      p->EntryTag = p->Link->GetBoundaryVertex() == Centre ? 0 : 1;
      Entries.push_back(p);
      Tags.push_back(static_cast<uint8_t>(p->EntryTag));
    }
}

// With entries at angle 0 (tag 0) and 1.0 (tag 1), the sector starts at 1.0 and its end is found
// at index 0, so it wraps: 2.0 is covered and 0.5 is not. Angles within 1e-8 of a sector's border
// count as covered, including the border neighbours themselves; HideNeighbours switches those on
// again.
bool TijInvisibleRanges::Covers(double Angle) const {
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) {
    if (Tags[i] != 1) continue;
    // The sector runs to the last of the entries tagged 0 that follow.
    int32_t end = -1;
    for (int32_t j = CyclicNext(i, n); j != i; j = CyclicNext(j, n)) {
      if (Tags[j] != 0) break;
      end = j;
    }
    if (end < 0) continue;
    const double s = Entries[i]->Angle, e = Entries[end]->Angle;
    if (end > i) {
      if (s - 1e-8 < Angle && Angle < e + 1e-8) return true;
    } else if (Angle > s - 1e-8 || Angle < e + 1e-8) {
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// The needle filter

TijSliverTriangles::TijSliverTriangles() { Reserve(5000); }

// Only ever grows the pool. It has to be called between fans, not during one, since FilterFan
// keeps pointers to pool entries in its lists.
void TijSliverTriangles::Reserve(int32_t Capacity) {
  if (static_cast<int32_t>(pool_.size()) < Capacity) pool_.resize(static_cast<size_t>(Capacity));
  ordered_.reserve(static_cast<size_t>(Capacity));
  visible_.reserve(static_cast<size_t>(Capacity));
}

void TijSliverTriangles::Run(const TijSqrSinThetaToThetaTable& Table, std::vector<TijProjVertex*>& Fan,
                             const TijInvisibleRanges& Ranges) {
  // Works in two passes: first neighbours in the same direction are reduced to the nearest, then
  // each open sector is filtered by FilterFan. Entries are only switched off, never taken out, so
  // the indices stored in Position stay valid.
  const int32_t n = static_cast<int32_t>(Fan.size());
  if (static_cast<int32_t>(pool_.size()) < n) Reserve(3 * n);
  auto nextActive = [&](int32_t from) { return NextActive(Fan, from); };
  // Of two neighbours in one direction only the nearer can make a facet.
  for (int32_t p = nextActive(-1); p >= 0;) {
    const int32_t q = nextActive(p);
    if (q < 0) break;
    // When the farther one is q, p stays and is compared with the next active entry, so a run of
    // several neighbours in one direction shrinks to its nearest member.
    if (std::fabs(Fan[q]->Angle - Fan[p]->Angle) < 1e-8) {
      if (SqrLen(Fan[q]->Point) > SqrLen(Fan[p]->Point)) {
        Fan[q]->Active = false;
        continue;
      }
      Fan[p]->Active = false;
    }
    p = q;
  }
  if (Ranges.Count() > 0) {
    // Going in twos pairs a sector's start, tagged 0, with its end, tagged 1. This relies on
    // RefusedByRanges having already turned away tags that do not alternate.
    for (int32_t i = 0; i + 1 < Ranges.Count(); i += 2) {
      const TijProjVertex* s = Ranges.Entries[i];
      if (s->Position < 0 || s->Position >= n || Fan[s->Position] != s)
        throw EInvalidOperation("Boundary vertex not found.");
      FilterFan(Table, Fan, s->Position, Ranges.Entries[i + 1]);
    }
  } else if (n > 2) {
    // Without boundary edges the whole circle is open, so the fan starts and ends at the same
    // neighbour.
    FilterFan(Table, Fan, 0, Fan[0]);
  }
}

// Walks from S towards E in jumps. Each round picks a neighbour T that S can see within about 90
// degrees, drops the ones between them that stand well off the line S-T, and goes on from T. The
// result is fewer and wider facets instead of a row of needles. Position must equal the index in
// Fan.
void TijSliverTriangles::FilterFan(const TijSqrSinThetaToThetaTable& Table, std::vector<TijProjVertex*>& Fan, int32_t A,
                                   const TijProjVertex* E) {
  const int32_t n = static_cast<int32_t>(Fan.size());
  const TVector2d origin{0, 0};
  // Every round moves the fan's start forward; a bound keeps a bad fan finite.
  for (int32_t round = 0; round <= n; ++round) {
    TijProjVertex* s = Fan[A];
    const double len = std::sqrt(SqrLen(s->Point));
    if (!(len > 0)) return;
    // The frame at S has its x axis pointing away from the centre and its y axis
    // counter-clockwise. A small angle therefore means a neighbour lying outwards of S, and one
    // near pi a direction back towards the centre.
    const TVector2d d{s->Point.X / len, s->Point.Y / len};
    const TVector2d dp{-d.Y, d.X};
    // The fan's neighbours seen from S, in the order of their direction.
    ordered_.clear();
    size_t used = 0;
    for (int32_t j = CyclicNext(A, n);; j = CyclicNext(j, n)) {
      TijProjVertex* p = Fan[j];
      if (p->Active) {
        TijProjVertex* c = &pool_[used++];
        const TVector2d r = Sub(p->Point, s->Point);
        c->Set(Table, {Dot(r, d), Dot(r, dp)}, p->Vertex);
        c->LinkProjection = p;
        c->Position = static_cast<int32_t>(ordered_.size());
        // Index 0 is met only after the walk has wrapped round. The largest angle sorts it last,
        // whatever its direction from S.
        if (j == 0) c->Angle = kTwoPi;
        ordered_.push_back(c);
      }
      if (p == E || j == A || used == pool_.size()) break;
    }
    std::sort(ordered_.begin(), ordered_.end(), ByAngle);
    for (TijProjVertex* p : Fan) p->Visited = 0;
    visible_.clear();
    for (TijProjVertex* c : ordered_) {
      TijProjVertex* p = c->LinkProjection;
      p->Visited = 1;
      bool seen = true;
      // A neighbour is seen when the active ones between S and it have already been visited, that
      // is, lie further outwards. The chord from S to it then passes on the centre's side of them,
      // so leaving them out does not put them inside the new facet.
      for (int32_t j = CyclicNext(A, n); j != p->Position; j = CyclicNext(j, n))
        if (Fan[j]->Active && Fan[j]->Visited != 1) {
          seen = false;
          break;
        }
      if (seen) visible_.push_back(p);
    }
    TijProjVertex* t = nullptr;
    // Searched from the back, so that the candidate whose chord runs closest to the centre is
    // tried first. A difference of zero or less is taken round the circle, which makes S itself a
    // full turn away and never a target.
    for (auto it = visible_.rbegin(); it != visible_.rend(); ++it) {
      double diff = (*it)->Angle - s->Angle;
      if (diff <= 0) diff += kTwoPi;
      if (diff < 1.571) {
        t = *it;
        break;
      }
    }
    if (t != nullptr) {
      const double chord = SqrLen(Sub(s->Point, t->Point));
      for (int32_t j = CyclicNext(A, n); Fan[j] != t && j != A; j = CyclicNext(j, n)) {
        TijProjVertex* u = Fan[j];
        if (!u->Active) continue;
        const TVector2d x = LineIntersection2d(s->Point, t->Point, u->Point, origin);
        // Measures how far U lies from the chord along its own ray, relative to the chord's
        // length. With a chord of 10, a gap of 0.5 gives 0.25 / 100 = 0.0025 and U becomes the new
        // target, since skipping it would leave a needle between U and the chord. A gap of 2 gives
        // 0.04 and U is dropped.
        if (SqrLen(Sub(u->Point, x)) / chord <= 0.01) {
          t = u;
          break;
        }
        u->Active = false;
      }
      if (t == E) return;
      A = t->Position;
    } else {
      // The last position has no successor in the fan: it ends there.
      if (visible_.size() < 2 || A + 1 >= n || Fan[A + 1] == E) return;
      A = A + 1;
    }
  }
}

// ---------------------------------------------------------------------------
// The run

class TijTriangulateRun {
 public:
  TijTriangulateRun(TijTriangulateComponentA& C, TSysModel& M) : c_(C), m_(M) {
    found_.SetCapacity(5000);
    facets_.SetCapacity(5000);
    neighbours_.reserve(5000);
    sheetFacets_.SetCapacity(5000);
    ownFacets_.reserve(64);
  }

  void Run();

 private:
  // A limit of zero or more runs that many steps and leaves the partial mesh without the final
  // tidying; a negative limit runs to the end.
  bool Stepping() const { return c_.TriangulateIterations >= 0; }
  void Prepare(TMeshWorkScratch& scratch);
  void RemoveVerticesOnMesh();
  void ComputeFlatness();
  void Thin();
  void EstimateSpacing();
  void Grow();
  void DrainQueue(bool& stop);
  void Step(TSysVertex* v);
  void CleanUpStep(TSysVertex* v);
  bool RefusedByRanges(TSysVertex* v, const TVector3d& n);
  void HideNeighbours(TSysVertex* v);
  bool RefusedByLayer(TSysVertex* v, const TVector3d& n);
  // The vertices' bounds, widened so that what grows at the rim stays
  // inside.
  TpuBoundBox3f PaddedBounds() const;
  void CreateSheetCube();
  void MakeFacets(TSysVertex* v, const TVector3d& n);
  bool PairAllowed(TSysVertex* v, const TVector3d& n, const TijProjVertex* q, const TijProjVertex* s) const;
  bool CrossesSegment(const TVector2d& a, const TVector2d& b, const TijProjVertex* p, const TijProjVertex* q) const;
  void Enqueue(TSysVertex* w);
  void Remove(TSysVertex* w);
  void SmoothFolds();
  bool FillSmallHoles();
  void KeepLargestFans();
  void Progress(double percent) { c_.SetProgressPercent(static_cast<float>(percent)); }

  TijTriangulateComponentA& c_;
  TSysModel& m_;
  const TijSqrSinThetaToThetaTable* table_ = nullptr;
  TVertexSearchCubeAbstract* cube_ = nullptr;
  // The vertex being stepped stays at the front until its step is over. A vertex deleted while
  // waiting leaves a null entry, which DrainQueue skips.
  std::deque<TSysVertex*> queue_;
  // The sweep's next vertex, moved on when the step deletes it.
  TSysVertex* cursor_ = nullptr;
  TList found_;
  TList facets_;
  std::vector<TSysVertex*> neighbours_;
  TList sheetFacets_;
  std::vector<TSysFacet*> ownFacets_;
  TijInvisibleRanges ranges_;
  // The heap holds pointers into this vector. Its users reserve the full size, fill it and only
  // then push, and empty the heap before refilling, because a reallocation would leave the heap
  // with dangling entries.
  std::vector<TymHeapObject> heapItems_;
};

// The order matters: points lying on an existing mesh go before flatness is rated, flatness is
// needed by the thinning and the growth threshold, and the spacing is needed for the facet cube's
// cell size and the first search radius. An empty model goes straight to 100 percent.
void TijTriangulateRun::Run() {
  table_ = c_.AngleTable.get();
  if (m_.Vertices.Count > 0) {
    {
      TMeshWorkScratch scratch(&m_);
      Prepare(scratch);
      if (c_.ExtendExistingMesh) RemoveVerticesOnMesh();
      ComputeFlatness();
      Progress(4);
      Thin();
      EstimateSpacing();
      Progress(10);
      CreateSheetCube();
      {
        // About two facets per point: they come from the list's pool rather
        // than one allocation each.
        m_.Facets.CreatePool(2 * m_.Vertices.Count);
        TStaticMemoryScope pool(*m_.Facets.Pool);
        Grow();
      }
      // Nothing after the growth searches facets; keeping the cube current
      // through the swap would only cost time.
      m_.Facets.FreeSearchCube();
      if (!Stepping()) {
        RemoveSmallPatches(m_, c_.MinPatchFacets);
        m_.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
        if (c_.ExtendExistingMesh) SmoothFolds();
      }
      Progress(85);
    }
    // The records go before the hole closers and the swap, which keep
    // their own work data in the same pointers.
    if (c_.IsCloseSmallHoles) {
      // The built-in fill handles loops of three and four sides; the general closer runs only when
      // that walk met a rim that did not close within four.
      if (!FillSmallHoles()) CloseSmallHoles(m_, static_cast<float>(c_.HoleCloseMaxBoundaryLength));
      Progress(92);
      if (!Stepping()) {
        TijEdgeSwapComponentA swap;
        swap.OModel = &m_;
        swap.Iterations = 2;
        swap.Level = 0.2f;
        swap.OnlyEdgeSwapping = false;
        if (swap.Execute() != 0) throw EInvalidOperation(swap.MessageText);
        KeepLargestFans();
      }
    }
  }
  Progress(100);
}

TpuBoundBox3f TijTriangulateRun::PaddedBounds() const {
  float x0, x1, y0, y1, z0, z1;
  m_.Vertices.GetBounds(x0, x1, y0, y1, z0, z1);
  const float pad = 1.0f + static_cast<float>(c_.MaxTriangulateRadius);
  return {x0 - pad, x1 + pad, y0 - pad, y1 + pad, z0 - pad, z1 + pad};
}

void TijTriangulateRun::CreateSheetCube() {
  // The layer test sees every facet through the facet cube; the one made
  // for an existing mesh serves as it is.
  if (c_.ExtendExistingMesh || c_.UseNearbyFacetEdges) return;
  const TpuBoundBox3f box = PaddedBounds();
  // The layer test walks a segment of twice the layer distance: cells of a
  // few spacings keep the facets it meets few, and at most about 100 cells
  // a side keep the grid small.
  const double side = std::max({box.MaxX - box.MinX, box.MaxY - box.MinY, box.MaxZ - box.MinZ});
  // The largest search radius caps the cell size. With a longest side of 200, a spacing of 0.5 and
  // a radius of 1.5, the first value is max(0.05, 1, 2) = 2 and the cell becomes 1.5.
  const double cell = std::max({0.05, 2 * c_.AverageSpacing, side / 100});
  m_.Facets.CreateSearchCube(&box, static_cast<float>(std::min(cell, std::max(0.05, c_.MaxTriangulateRadius))));
}

void TijTriangulateRun::Prepare(TMeshWorkScratch& scratch) {
  m_.BuildEdgeList();
  m_.Vertices.AndFlags(~vfSelected);
  scratch.AttachVertexData<TymVertexData>();
  // A vertex deleted as a duplicate may still wait in the queue, or be the
  // sweep's next one: its queue entry is cleared and the sweep moves on.
  scratch.OnVertexRemoving([this](TSysVertex* w) {
    if (w == cursor_) cursor_ = m_.Vertices.NextOf(w);
    // Only state 1 means queued, so the linear search through the queue is spared for other
    // vertices.
    if (TymVertexData* r = Rec(w); r != nullptr && r->State == 1)
      std::replace(queue_.begin(), queue_.end(), w, static_cast<TSysVertex*>(nullptr));
  });
  // The states used from here on are 0 for untouched, 1 for queued, 2 for stepped and still on a
  // rim, 3 for left out (no direction, a duplicate, or no boundary edge after its step) and 4 for
  // the interior of a mesh being extended.
  for (TSysVertex* v : m_.Vertices) {
    TymVertexData* r = Rec(v);
    if (auto* d = dynamic_cast<TScanData*>(v->Data.Get())) {
      const TVector3d s = Vector3fTo3d(d->ScanDirection);
      const double len = std::sqrt(VectorDot3d(s, s));
      if (len > 1e-12) r->Direction = {float(s.X / len), float(s.Y / len), float(s.Z / len)};
    }
    // Without a scan direction there is no tangent plane: the point stays
    // loose.
    if (r->Direction.X == 0 && r->Direction.Y == 0 && r->Direction.Z == 0) r->State = 3;
    // Set last so that it overrides state 3: an interior vertex takes no new facets, whether or
    // not it has a scan direction.
    if (c_.ExtendExistingMesh && HasEdges(v) && !HasBoundaryEdge(v)) r->State = 4;
  }
  cube_ = m_.Vertices.GetSearchCube();
  // The facet cube is needed before the spacing is known, as RemoveVerticesOnMesh already searches
  // it, so its cells take the largest radius instead.
  if (c_.ExtendExistingMesh || c_.UseNearbyFacetEdges) {
    const TpuBoundBox3f box = PaddedBounds();
    m_.Facets.CreateSearchCube(&box, std::max(0.05f, static_cast<float>(c_.MaxTriangulateRadius)));
  }
}

// Either deletes the vertex or merely takes it out of the growth. The caller must not use the
// pointer afterwards, and a vertex already listed in neighbours_ must not be passed, since
// CleanUpStep still reads its record.
void TijTriangulateRun::Remove(TSysVertex* w) {
  if (c_.DeleteDuplicates)
    m_.DeleteVertex(w, /*DeleteIsolated=*/false);
  else
    Rec(w)->State = 3;
}

void TijTriangulateRun::RemoveVerticesOnMesh() {
  TFacetSearchCubeAbstract* cube = m_.Facets.GetSearchCube();
  const double l = c_.LayerTestDistance;
  TSysVertex* next = nullptr;
  for (TSysVertex* v = m_.Vertices.First; v != nullptr; v = next) {
    // Taken before the tests, because Remove may delete v.
    next = m_.Vertices.NextOf(v);
    TymVertexData* r = Rec(v);
    if (r->State != 0 || HasEdges(v)) continue;
    facets_.SetCount(0);
    cube->CollectInRadius(v->Position(), facets_, static_cast<float>(l));
    const TVector3d p = Pos(v), d = Vector3fTo3d(r->Direction);
    const TVector3f up = Vector3dTo3f(VectorAdd3d(p, VectorScale3d(d, l)));
    const TVector3f down = Vector3dTo3f(VectorSub3d(p, VectorScale3d(d, l)));
    bool onMesh = false;
    for (int32_t i = 0; i < facets_.Count() && !onMesh; ++i) {
      const auto* f = static_cast<const TSysFacet*>(facets_.List()[i]);
      TVector3d x;
      // Only facets turned the same way as the scan direction count for the segment test, so the
      // far side of a thin wall does not swallow the point. The corner test below ignores facing:
      // a point on top of a mesh vertex is a duplicate either way.
      if (VectorDot3d(Vector3fTo3d(f->Normal), d) > 0 &&
          (SegmentFacetIntersection(v->Position(), up, f, c_.FacetTestTolerance, x) == 1 ||
           SegmentFacetIntersection(v->Position(), down, f, c_.FacetTestTolerance, x) == 1))
        onMesh = true;
      for (const TSysVertex* corner : f->Vertex)
        if (SqrDist(corner, v) < c_.DuplicateSqrDistance) onMesh = true;
    }
    if (onMesh) Remove(v);
  }
}

// The value is the mean squared cosine between the scan direction and the offsets to the
// neighbours: 0 when they lie in the tangent plane, near 1 when they lie along the direction. For
// direction (0, 0, 1), an offset of (3, 0, 1) contributes 1 / 10 = 0.1. A point without neighbours
// gets 1, the worst value.
void TijTriangulateRun::ComputeFlatness() {
  const double radius = c_.RadiusForFlatness;
  for (TSysVertex* v : m_.Vertices) {
    TymVertexData* r = Rec(v);
    if (r->State == 3 || r->State == 4) continue;
    found_.SetCount(0);
    const int32_t k = cube_->FindInRadius(v->Position(), found_, static_cast<float>(radius));
    double value = 1.0;
    if (k > 1) {
      const TVector3d p = Pos(v), n = Vector3fTo3d(r->Direction);
      double sum = 0;
      for (int32_t i = 0; i < found_.Count(); ++i) {
        const auto* w = static_cast<const TSysVertex*>(found_.List()[i]);
        if (w == v) continue;
        const TVector3d e = VectorSub3d(Pos(w), p);
        const double e2 = VectorDot3d(e, e);
        if (e2 > 0) sum += VectorDot3d(e, n) * VectorDot3d(e, n) / e2;
      }
      value = sum / found_.Count();
    }
    r->Flatness = value;
    c_.FlatnessMin = std::min(c_.FlatnessMin, value);
    c_.FlatnessMax = std::max(c_.FlatnessMax, value);
  }
  const int32_t steps = std::max(1, c_.StepsForFlatness);
  // The first sweep admits just the flattest band: with values from 0 to 0.5 and 4 steps, the
  // threshold starts at 0.125.
  c_.FlatnessThreshold = c_.FlatnessMin + (c_.FlatnessMax - c_.FlatnessMin) / steps;
}

// Deletes the worst-rated share of the loose points; vertices that already have edges are not
// candidates. With 2000 loose points and 0.5 percent, the 10 with the highest values go. They are
// deleted whatever DeleteDuplicates says.
void TijTriangulateRun::Thin() {
  THeap& heap = c_.Heap;
  heap.SetCount(0);
  heapItems_.clear();
  heapItems_.reserve(static_cast<size_t>(m_.Vertices.Count));
  for (TSysVertex* v : m_.Vertices)
    if (!HasEdges(v)) {
      heapItems_.emplace_back();
      heapItems_.back().Vertex = v;
      heapItems_.back().Key = static_cast<float>(Rec(v)->Flatness);
    }
  for (TymHeapObject& h : heapItems_) heap.Push(&h);
  const auto count = static_cast<int64_t>(
      std::nearbyint(static_cast<double>(heapItems_.size()) * c_.BadFlatessVerticesPercent * 0.01));
  for (int64_t i = 0; i < count; ++i) {
    auto* h = static_cast<TymHeapObject*>(heap.Pop());
    if (h == nullptr) break;
    m_.DeleteVertex(h->Vertex, /*DeleteIsolated=*/false);
  }
  // The heap still points at the items not popped, and the next user clears that vector.
  heap.SetCount(0);
}

void TijTriangulateRun::EstimateSpacing() {
  // The mean distance from the first vertex to its six nearest; with fewer
  // vertices the mean over those there are, and with none the largest radius.
  TSysVertex* first = m_.Vertices.First;
  c_.AverageSpacing = c_.MaxTriangulateRadius;
  if (first == nullptr) return;
  THeap& heap = c_.Heap;
  heap.SetCount(0);
  heapItems_.clear();
  heapItems_.reserve(static_cast<size_t>(m_.Vertices.Count));
  for (TSysVertex* v : m_.Vertices)
    if (v != first) {
      heapItems_.emplace_back();
      heapItems_.back().Vertex = v;
      // Pop yields the largest key, so the negated squared distance brings the nearest vertex out
      // first. The root is taken only for the few that are summed.
      heapItems_.back().Key = static_cast<float>(-SqrDist(first, v));
    }
  for (TymHeapObject& h : heapItems_) heap.Push(&h);
  double sum = 0;
  int32_t taken = 0;
  for (; taken < 6; ++taken) {
    auto* h = static_cast<TymHeapObject*>(heap.Pop());
    if (h == nullptr) break;
    sum += std::sqrt(-static_cast<double>(h->Key));
  }
  heap.SetCount(0);
  heapItems_.clear();
  if (taken > 0) c_.AverageSpacing = sum / taken;
}

// Moving the state to 1 keeps a vertex from being queued twice. One that is still too rough stays
// at 0, and a later sweep finds it once the threshold has risen.
void TijTriangulateRun::Enqueue(TSysVertex* w) {
  TymVertexData* r = Rec(w);
  if (r->State == 0 && r->Flatness < c_.FlatnessThreshold) {
    r->State = 1;
    queue_.push_back(w);
  }
}

// Each sweep seeds from untouched vertices under the threshold and grows every seed's patch to its
// end before looking for another. With values from 0 to 0.5 and 4 steps, the thresholds are 0.125,
// 0.25, 0.375 and 0.5; the comparison is strict, so the vertex at 0.5 needs one more sweep at
// 0.625.
void TijTriangulateRun::Grow() {
  const int32_t steps = std::max(1, c_.StepsForFlatness);
  const double rise = (c_.FlatnessMax - c_.FlatnessMin) / steps;
  c_.StepCounter = 1;
  bool stop = false;
  for (int32_t sweep = 0; !stop; ++sweep) {
    bool more = false;
    for (TSysVertex* v = m_.Vertices.First; v != nullptr && !stop; v = cursor_) {
      cursor_ = m_.Vertices.NextOf(v);
      TymVertexData* r = Rec(v);
      if (r->State != 0) continue;
      if (r->Flatness >= c_.FlatnessThreshold) {
        more = true;
        continue;
      }
      Enqueue(v);
      DrainQueue(stop);
    }
    cursor_ = nullptr;
    if (!more) break;
    // With every flatness equal the threshold cannot rise: the next sweep
    // takes all that is left.
    if (rise > 0)
      c_.FlatnessThreshold += rise;
    else
      c_.FlatnessThreshold = std::numeric_limits<double>::infinity();
    Progress(10 + 70 * std::min(1.0, (sweep + 1.0) / (steps + 1.0)));
  }
}

void TijTriangulateRun::DrainQueue(bool& stop) {
  const int32_t limit = c_.TriangulateIterations;
  while (!queue_.empty()) {
    TSysVertex* v = queue_.front();
    if (v == nullptr) {
      queue_.pop_front();
      continue;
    }
    // The counter starts at 1, so a limit of 3 lets steps 1, 2 and 3 run and stops at 4, while a
    // limit of 0 stops before the first.
    if (Stepping() && c_.StepCounter > limit) {
      stop = true;
      return;
    }
    if (Stepping() && c_.StepCounter == limit) v->VertexColor = 0xFFFFFF;
    Step(v);
    // Popped only now: new vertices join at the back and deleted ones are nulled in place, so the
    // front is still v.
    queue_.pop_front();
    ++c_.stepsRun_;
    if (Stepping()) ++c_.StepCounter;
  }
  // Checked again for a queue that ran empty exactly at the limit; otherwise Grow would plant
  // another seed first.
  if (Stepping() && c_.StepCounter > limit) stop = true;
}

// Gathers neighbours, lays them out in the tangent plane, decides whether v may be meshed at all,
// then hides, filters and joins them. Every way out must pass through CleanUpStep, or the flags
// left on the neighbours would make later steps overlook them.
void TijTriangulateRun::Step(TSysVertex* v) {
  TymVertexData* rv = Rec(v);
  const TVector3d n = Vector3fTo3d(rv->Direction);
  const TVector3d pv = Pos(v);

  // Neighbours.
  double shortest = std::numeric_limits<double>::infinity(), longest = 0;
  for (TSysEdge* e : EdgesOf(v)) {
    const double len = std::sqrt(SqrDist(e->Vertex[0], e->Vertex[1]));
    shortest = std::min(shortest, len);
    longest = std::max(longest, len);
  }
  // A meshed vertex must reach at least its own connected neighbours. With a longest edge of 3, a
  // shortest of 1, Mu 2.5 and a maximum of 5, the radius is max(3.3, 2.5) = 3.3. A loose vertex
  // has no edges to measure and relies on the estimated spacing.
  c_.SearchRadius = HasEdges(v) ? std::max(1.1 * longest, std::min(c_.MaxTriangulateRadius, c_.Mu * shortest))
                                : std::min(c_.MaxTriangulateRadius, c_.Mu * c_.AverageSpacing);
  neighbours_.clear();
  found_.SetCount(0);
  cube_->FindInRadius(v->Position(), found_, static_cast<float>(c_.SearchRadius));
  for (int32_t i = 0; i < found_.Count(); ++i) {
    auto* w = static_cast<TSysVertex*>(found_.List()[i]);
    if (w == v) continue;
    TymVertexData* rw = Rec(w);
    if (rw == nullptr || rw->InNeighbourhood) continue;
    if (const float dot = VectorDot3f(rv->Direction, rw->Direction); dot < c_.MinNeighbourVeDotProd) {
      // The rim of a sheet another view made: the layer test stops this
      // view's growth there, so joining it closes the seam. Opposite sides
      // of a thin wall stay apart.
      if (dot < kRimNeighbourDot || !HasBoundaryEdge(w)) continue;
    }
    // A point practically on top of v is removed only while it is loose; one that already carries
    // edges is part of the mesh and stays as a neighbour.
    if (SqrDist(v, w) >= c_.DuplicateSqrDistance || HasEdges(w)) {
      neighbours_.push_back(w);
      rw->InNeighbourhood = true;
    } else {
      Remove(w);
    }
  }
  // Rim neighbours of v are added even when the direction test turned them away, because they are
  // the borders of the open sectors that ranges_ is built from.
  for (TSysEdge* e : EdgesOf(v))
    if (e->FacetCount() == 1) {
      TSysVertex* w = e->OtherVertex(v);
      if (TymVertexData* rw = Rec(w); rw != nullptr && !rw->InNeighbourhood) {
        neighbours_.push_back(w);
        rw->InNeighbourhood = true;
      }
    }
  if (neighbours_.empty()) {
    CleanUpStep(v);
    return;
  }
  if (static_cast<int32_t>(neighbours_.size()) > c_.PoolCapacity) {
    // Grows to three times the need so that this is rare: 400 neighbours give a capacity of 1200,
    // with 2400 extras and segments. The lists still point to the last step's entries, but they
    // are cleared before use.
    c_.PoolCapacity = 3 * static_cast<int32_t>(neighbours_.size());
    c_.MainPool.resize(static_cast<size_t>(c_.PoolCapacity));
    c_.ExtraPool.resize(2 * static_cast<size_t>(c_.PoolCapacity));
    c_.SegmentPool.resize(2 * static_cast<size_t>(c_.PoolCapacity));
    c_.ProjectedNeighbours.reserve(static_cast<size_t>(c_.PoolCapacity));
    c_.ExtraProjections.reserve(2 * static_cast<size_t>(c_.PoolCapacity));
    c_.BoundarySegments.reserve(2 * static_cast<size_t>(c_.PoolCapacity));
  }

  // The tangent frame: x towards the first boundary neighbour whose edge
  // ends at v (else the nearest neighbour), angles counter-clockwise seen
  // from the tip of the scan direction.
  TSysVertex* ref = nullptr;
  // This neighbour will carry tag 0. Putting it at angle 0 makes it the first entry in the sorted
  // list, so that the tags read 0, 1, 0, 1 as RefusedByRanges demands.
  for (TSysEdge* e : EdgesOf(v))
    if (e->FacetCount() == 1 && e->GetBoundaryVertex() == v) {
      ref = e->OtherVertex(v);
      break;
    }
  if (ref == nullptr) {
    double best = std::numeric_limits<double>::infinity();
    for (TSysVertex* w : neighbours_)
      if (const double d2 = SqrDist(v, w); d2 < best) {
        best = d2;
        ref = w;
      }
  }
  const TVector3d refOnPlane = Vector3fTo3d(PointProjectOnPlane3f(ref->Position(), rv->Direction, v->Position()));
  TVector3d x = VectorSub3d(refOnPlane, pv);
  const double refDistance = std::sqrt(VectorDot3d(x, x));
  if (refDistance > 1e-12) {
    x = VectorScale3d(x, 1 / refDistance);
  } else {
    // The reference lies on the scan line through v: any direction in the
    // plane will do.
    const TVector3d axis = std::fabs(n.X) < 0.9 ? TVector3d{1, 0, 0} : TVector3d{0, 1, 0};
    x = VectorNormalize3d(VectorCross3d(axis, n));
  }
  const TVector3d y = VectorNormalize3d(VectorCross3d(n, x));
  auto project = [&](const TSysVertex* w) {
    const TVector3d e = VectorSub3d(Pos(w), pv);
    return TVector2d{VectorDot3d(e, x), VectorDot3d(e, y)};
  };

  auto& projected = c_.ProjectedNeighbours;
  auto& extras = c_.ExtraProjections;
  auto& segments = c_.BoundarySegments;
  projected.clear();
  extras.clear();
  segments.clear();
  TPoolCursor<TijProjVertex> mainPool(c_.MainPool), extraPool(c_.ExtraPool);
  TPoolCursor<TijProjBoundary> segmentPool(c_.SegmentPool);
  auto addSegment = [&](TijProjVertex* a, TijProjVertex* b, TSysEdge* e) {
    TijProjBoundary* s = segmentPool.Next();
    s->Ends[0] = a;
    s->Ends[1] = b;
    s->Edge = e;
    segments.push_back(s);
    return s;
  };
  for (TSysVertex* q : neighbours_) {
    TymVertexData* rq = Rec(q);
    if (rq->State == 3) continue;
    TijProjVertex* p = mainPool.Next();
    // The reference is placed exactly on the x axis. Projecting it could give a tiny negative y,
    // hence an angle just under a full turn, and sort it last instead of first.
    p->Set(*table_, q == ref ? TVector2d{refDistance, 0} : project(q), q);
    p->Position = static_cast<int32_t>(projected.size());
    projected.push_back(p);
    rq->ProjVertex = p;
    for (TSysEdge* e : EdgesOf(q)) {
      if (e->FacetCount() != 1) continue;
      TSysVertex* w = e->OtherVertex(q);
      if (w == v) {
        p->Link = e;
        continue;
      }
      TymVertexData* rw = Rec(w);
      // An edge between two neighbours is met from both ends but added once: at the first end the
      // other has no projection yet and neither branch applies, at the second this one does. Both
      // ends then list the segment.
      if (rw != nullptr && rw->ProjVertex != nullptr) {
        TijProjBoundary* s = addSegment(p, rw->ProjVertex, e);
        p->Segments.push_back(s);
        rw->ProjVertex->Segments.push_back(s);
      } else if (rw == nullptr || !rw->InNeighbourhood) {
        // The far end lies outside the neighbourhood. It gets a projection only so that the rim
        // edge can block sight lines; it is never a candidate for a facet.
        TijProjVertex* far = extraPool.Next();
        far->Set(*table_, project(w), w);
        extras.push_back(far);
        p->Segments.push_back(addSegment(p, far, e));
      }
    }
  }
  std::sort(projected.begin(), projected.end(), ByAngle);
  // Until now Position was the order of arrival, which settled ties in the sort. From here it is
  // the index in the sorted list, which the needle filter uses to step through the fan.
  for (size_t i = 0; i < projected.size(); ++i) projected[i]->Position = static_cast<int32_t>(i);

  if (c_.UseNearbyFacetEdges) {
    facets_.SetCount(0);
    m_.Facets.GetSearchCube()->CollectInRadius(v->Position(), facets_, static_cast<float>(c_.SearchRadius));
    for (int32_t i = 0; i < facets_.Count(); ++i) {
      auto* f = static_cast<TSysFacet*>(facets_.List()[i]);
      if (Stepping() && c_.StepCounter == c_.TriangulateIterations) f->SetColor(0xC0DCC0);
      for (int32_t side = 0; side < 3; ++side) {
        TSysEdge* e = EdgeOfSide(f, side);
        if (e == nullptr || e->FacetCount() != 1) continue;
        const TymVertexData *r0 = Rec(e->Vertex[0]), *r1 = Rec(e->Vertex[1]);
        // Edges touching the neighbourhood were added above, and those at v are its links. Only
        // rims with both ends outside remain, such as one passing between v and a neighbour.
        if (e->Vertex[0] == v || e->Vertex[1] == v || (r0 && r0->InNeighbourhood) || (r1 && r1->InNeighbourhood))
          continue;
        TijProjVertex* a = extraPool.Next();
        TijProjVertex* b = extraPool.Next();
        a->Set(*table_, project(e->Vertex[0]), e->Vertex[0]);
        b->Set(*table_, project(e->Vertex[1]), e->Vertex[1]);
        extras.push_back(a);
        extras.push_back(b);
        addSegment(a, b, e);
      }
    }
  }

  ranges_.Build(v, projected);
  if (RefusedByRanges(v, n)) {
    c_.SkippedVertices.push_back(v);
    CleanUpStep(v);
    return;
  }
  if (HasEdges(v) && !HasBoundaryEdge(v)) {
    CleanUpStep(v);
    return;
  }
  HideNeighbours(v);
  if (RefusedByLayer(v, n)) {
    c_.SkippedVertices.push_back(v);
    CleanUpStep(v);
    return;
  }
  c_.Slivers.Centre = v;
  c_.Slivers.Run(*table_, projected, ranges_);
  MakeFacets(v, n);
  CleanUpStep(v);
}

// Clears the marks through neighbours_, so a vertex flagged during the step must also be in that
// list. The new state follows from the edges v has now: still on a rim gives 2, closed all round
// or still loose gives 3.
void TijTriangulateRun::CleanUpStep(TSysVertex* v) {
  for (TSysVertex* q : neighbours_) {
    TymVertexData* r = Rec(q);
    r->ProjVertex = nullptr;
    r->InNeighbourhood = false;
  }
  neighbours_.clear();
  Rec(v)->State = HasBoundaryEdge(v) ? 2 : 3;
}

bool TijTriangulateRun::CrossesSegment(const TVector2d& a, const TVector2d& b, const TijProjVertex* p,
                                       const TijProjVertex* q) const {
  for (const TijProjBoundary* s : c_.BoundarySegments) {
    // Segments ending at P or Q touch the tested line there, which the intersection test would
    // report as a crossing.
    if (s->EndsAt(p) || (q != nullptr && s->EndsAt(q))) continue;
    if (SegmentsIntersect2d(a, b, s->Ends[0]->Point, s->Ends[1]->Point)) return true;
  }
  return false;
}

// Refuses v when its rim neighbours do not describe clean open sectors: tags out of turn, borders
// in the wrong order, or a spoke that runs through another rim. Without rim neighbours there is
// nothing to contradict and v passes.
bool TijTriangulateRun::RefusedByRanges(TSysVertex* v, const TVector3d& n) {
  const int32_t count = ranges_.Count();
  if (count == 0) return false;
  for (int32_t i = 0; i < count; ++i)
    if (ranges_.Tags[i] != (i & 1)) return true;
  const TijProjVertex* last = ranges_.Entries.back();
  const TijProjVertex* first = ranges_.Entries.front();
  // A single rim neighbour tagged 0 is both first and last, at angle 0, and ends here: it cannot
  // bound a sector.
  if (last->Angle == 0 || last->Angle == kTwoPi) return true;
  if (last->Angle < 0.524) {
    const TVector3d a = VectorSub3d(Pos(last->Vertex), Pos(v)), b = VectorSub3d(Pos(first->Vertex), Pos(v));
    if (VectorDot3d(VectorCross3d(a, b), n) > 0) return true;
  }
  for (const TijProjVertex* p : ranges_.Entries)
    if (CrossesSegment({0, 0}, p->Point, p, nullptr)) return true;
  return false;
}

// Switches off the neighbours v cannot reach: those in covered sectors, those closed all round,
// and those behind a rim. Rim neighbours of v are switched on again afterwards, because the open
// sectors begin and end at them whatever the tests said.
void TijTriangulateRun::HideNeighbours(TSysVertex* v) {
  auto& projected = c_.ProjectedNeighbours;
  for (TijProjVertex* p : projected)
    if (ranges_.Covers(p->Angle)) p->Active = false;
  for (TSysEdge* e : EdgesOf(v))
    if (e->FacetCount() == 2)
      if (TijProjVertex* p = Rec(e->OtherVertex(v))->ProjVertex) p->Active = false;
  const TVector2d origin{0, 0};
  for (TijProjVertex* p : projected) {
    if (!p->Active) continue;
    TSysVertex* w = p->Vertex;
    if (Rec(w)->State == 4 || (HasEdges(w) && !HasBoundaryEdge(w))) {
      p->Active = false;
      continue;
    }
    if (p->Segments.size() == 2) {
      // Whether v lies on the open side of the rim through p.
      const TijProjBoundary *s0 = p->Segments[0], *s1 = p->Segments[1];
      const bool firstEnds = s0->Edge->GetBoundaryVertex() == w;
      const TijProjBoundary* fs = firstEnds ? s0 : s1;
      const TijProjBoundary* gs = firstEnds ? s1 : s0;
      const TijProjVertex* f = fs->Ends[0] == p ? fs->Ends[1] : fs->Ends[0];
      const TijProjVertex* g = gs->Ends[0] == p ? gs->Ends[1] : gs->Ends[0];
      const bool crosses = SegmentsIntersect2d(origin, p->Point, g->Point, f->Point);
      const double t =
          (g->Point.X - p->Point.X) * (f->Point.Y - p->Point.Y) - (g->Point.Y - p->Point.Y) * (f->Point.X - p->Point.X);
      // The sign of t tells on which side of the corner at P the open side lies, and the crossing
      // tells whether v looks in through the corner. With P = (2, 0), G = (1, -1) and F = (1, 1),
      // t is -2 and the spoke crosses G-F, so P stays. With G and F exchanged, t is 2 and P is
      // hidden.
      if ((t > 0 && crosses) || (t < 0 && !crosses)) {
        p->Active = false;
        continue;
      }
    }
    if (CrossesSegment(origin, p->Point, p, nullptr)) p->Active = false;
  }
  for (TijProjVertex* p : projected)
    if (p->Link != nullptr) p->Active = true;
  if (Stepping() && c_.StepCounter == c_.TriangulateIterations && c_.IsColorSelectedNeighbours) {
    // The stepping hook: nothing to do.
  }
  // Coincident neighbours: one of the two goes, never one already meshed.
  auto nextActive = [&](int32_t from) { return NextActive(projected, from); };
  // Compares neighbours next to each other in angle. The loser is only put in state 3 and not
  // deleted, even with DeleteDuplicates, because the projections and neighbours_ still refer to
  // it.
  for (int32_t i = nextActive(-1); i >= 0;) {
    const int32_t j = nextActive(i);
    if (j < 0) break;
    TijProjVertex *p = projected[i], *q = projected[j];
    if (SqrDist(p->Vertex, q->Vertex) < c_.DuplicateSqrDistance) {
      const bool pe = HasEdges(p->Vertex), qe = HasEdges(q->Vertex);
      if (pe && qe) throw EInvalidOperation("Duplicated vertices triangulated.");
      if (pe) {
        Rec(q->Vertex)->State = 3;
        q->Active = false;
        i = j;
        continue;
      }
      Rec(p->Vertex)->State = 3;
      p->Active = false;
    }
    i = j;
  }
}

// Looks for a facet facing the same way as v within the layer distance above or below it, which
// would mean that the surface is already there. A distance of zero or less turns the test off.
bool TijTriangulateRun::RefusedByLayer(TSysVertex* v, const TVector3d& n) {
  // Every sheet counts, through the facet cube, not only the one the
  // neighbours belong to: points of views seen square-on are never
  // neighbours, yet both views see the surface between them. v's own
  // facets are marked so that they never do.
  const double l = c_.LayerTestDistance;
  if (!(l > 0)) return false;
  ownFacets_.clear();
  // The mark is shared with other code through the facet's flags, so the destructor takes it off
  // on every return, including the early one on a hit.
  struct TClear {
    std::vector<TSysFacet*>& Own;
    ~TClear() {
      for (TSysFacet* f : Own) f->Flags &= ~wfMark40;
    }
  };
  TClear clear{ownFacets_};
  for (TSysEdge* e : EdgesOf(v))
    for (TSysFacet* f : e->Facet)
      if (f != nullptr && (f->Flags & wfMark40) == 0) {
        clear.Own.push_back(f);
        f->Flags |= wfMark40;
      }
  const TVector3d p = Pos(v);
  const TVector3f up = Vector3dTo3f(VectorAdd3d(p, VectorScale3d(n, l)));
  const TVector3f down = Vector3dTo3f(VectorSub3d(p, VectorScale3d(n, l)));
  sheetFacets_.SetCount(0);
  m_.Facets.GetSearchCube()->CollectAlongSegment(down, up, sheetFacets_);
  for (int32_t i = 0; i < sheetFacets_.Count(); ++i) {
    const auto* f = static_cast<const TSysFacet*>(sheetFacets_.List()[i]);
    if ((f->Flags & wfMark40) != 0 || VectorDot3d(Vector3fTo3d(f->Normal), n) <= 0) continue;
    TVector3d x;
    if (SegmentFacetIntersection(v->Position(), up, f, c_.FacetTestTolerance, x) == 1 ||
        SegmentFacetIntersection(v->Position(), down, f, c_.FacetTestTolerance, x) == 1)
      return true;
  }
  return false;
}

// The facet must span no more than about 120 degrees at v, face the same way as the scan
// directions of its three corners, and have an outer side that crosses no rim. For a pair across
// the zero direction a turn is added: from 6.0 to 0.5 the span is 0.5 + 6.283 - 6.0 = 0.783.
bool TijTriangulateRun::PairAllowed(TSysVertex* v, const TVector3d& n, const TijProjVertex* q,
                                    const TijProjVertex* s) const {
  if (s->Angle - q->Angle > kMaxFanAngle) return false;
  if (s->Angle < q->Angle && s->Angle + 6.2831853 - q->Angle > kMaxFanAngle) return false;
  const TVector3d pv = Pos(v);
  const TVector3d c = VectorCross3d(VectorSub3d(Pos(q->Vertex), pv), VectorSub3d(Pos(s->Vertex), pv));
  if (VectorDot3d(c, n) < 0) return false;
  if (VectorDot3d(c, Vector3fTo3d(Rec(q->Vertex)->Direction)) < 0) return false;
  if (VectorDot3d(c, Vector3fTo3d(Rec(s->Vertex)->Direction)) < 0) return false;
  return !CrossesSegment(q->Point, s->Point, q, s);
}

// Joins consecutive active neighbours with v, wound counter-clockwise as seen from the tip of the
// scan direction. The active ones are queued even when their pair is refused, so the front can go
// on around a gap.
void TijTriangulateRun::MakeFacets(TSysVertex* v, const TVector3d& n) {
  const auto& projected = c_.ProjectedNeighbours;
  const int32_t count = static_cast<int32_t>(projected.size());
  int32_t first = 0;
  while (first < count && !projected[first]->Active) ++first;
  if (first == count) return;
  TijProjVertex* p0 = projected[first];
  Enqueue(p0->Vertex);
  auto tryPair = [&](TijProjVertex* q, TijProjVertex* s) {
    // A pair that starts at a tag 1 or ends at a tag 0 spans a sector that existing facets already
    // cover.
    if (q->EntryTag == 1 || s->EntryTag == 0) return;
    if (!PairAllowed(v, n, q, s)) return;
    if (!m_.CanAddFacet(v, q->Vertex, s->Vertex)) return;
    m_.AddFacet(v, q->Vertex, s->Vertex);
  };
  TijProjVertex* q = p0;
  for (int32_t i = first + 1; i < count; ++i) {
    TijProjVertex* s = projected[i];
    if (!s->Active) continue;
    Enqueue(s->Vertex);
    tryPair(q, s);
    q = s;
  }
  // Closes the circle from the last neighbour to the first. With only two neighbours, at 0 and
  // 1.0, this pair would span 5.283 and is refused by the angle limit.
  if (q != p0) tryPair(q, p0);
}

void TijTriangulateRun::SmoothFolds() {
  // Links are current here: the patch removal built them.
  THeap& heap = c_.Heap;
  heap.SetCount(0);
  // The capacity is 2 percent of the vertex count and at least 1: 10000 vertices give 200.
  heap.SetCapacity(
      std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(static_cast<double>(m_.Vertices.Count) * 0.02))));
  heapItems_.clear();
  heapItems_.reserve(static_cast<size_t>(m_.Vertices.Count));
  for (TSysVertex* v : m_.Vertices) {
    const TymVertexData* r = Rec(v);
    // Smoothing is kept to the rougher half of the flatness range and leaves the interior of the
    // extended mesh where it was.
    if (r == nullptr || r->State == 4 || r->Flatness < c_.FlatnessMax / 2) continue;
    if (FacetCountOf(v) == 0) continue;
    const double fold = VertexFoldMeasure(v);
    if (fold <= c_.FoldThreshold) continue;
    heapItems_.emplace_back();
    heapItems_.back().Vertex = v;
    heapItems_.back().Key = static_cast<float>(fold);
  }
  // The sharpest folds come out first. Their keys are not renewed while neighbours move, so the
  // order is that of the folds as measured before smoothing.
  for (TymHeapObject& h : heapItems_) heap.Push(&h);
  while (auto* h = static_cast<TymHeapObject*>(heap.Pop())) SmoothVertexToNeighbours(h->Vertex);
  heapItems_.clear();
}

namespace {

// Whether some facet at A already holds both B and C.
bool FacetHolds(const TSysVertex* a, const TSysVertex* b, const TSysVertex* c) {
  for (TSysEdge* e : EdgesOf(a))
    for (const TSysFacet* f : e->Facet)
      if (f != nullptr && f->HasVertex(b) && f->HasVertex(c)) return true;
  return false;
}

// The single facet of a boundary edge may sit in either slot.
TSysFacet* OneFacet(const TSysEdge* e) { return e->Facet[0] != nullptr ? e->Facet[0] : e->Facet[1]; }

// The facet (A, B, C) as the fill of a three-edge gap, when it fits.
void AddHoleFacet(TSysModel& m, TSysVertex* a, TSysVertex* b, TSysVertex* c) {
  // A lone triangle has three boundary edges and so looks like a three-sided hole from its back;
  // without the second test it would be filled with its own mirror image.
  if (m.CanAddFacet(a, b, c) && !FacetHolds(a, b, c)) m.AddFacet(a, b, c);
}

// The smallest agreement of the split's new facets (X, Y, Z) with the facets
// across their hole sides X-Y and Y-Z.
double SplitRating(TSysModel& m, TSysVertex* const (&tri)[2][3]) {
  // Starts at infinity so that a split with no facet across its sides rates highest. The side from
  // the third corner back to the first is the diagonal and is not rated. Cosines of 0.9, 0.8, 0.95
  // and 0.3 rate 0.3, which loses to a split whose worst is 0.7.
  double rating = std::numeric_limits<double>::infinity();
  for (const auto& t : tri) {
    const TVector3d a = Pos(t[0]), b = Pos(t[1]), c = Pos(t[2]);
    const TVector3d nn = VectorNormalize3d(VectorCross3d(VectorSub3d(b, a), VectorSub3d(c, b)));
    for (int k = 0; k < 2; ++k)
      if (TSysEdge* e = m.FindEdge(t[k], t[k + 1]))
        if (const TSysFacet* f = OneFacet(e)) rating = std::min(rating, VectorDot3d(nn, Vector3fTo3d(f->Normal)));
  }
  return rating;
}

}  // namespace

// Starts at each rim edge and walks at most three further rim edges, looking for a way back to the
// start. Answers false when some walk did not close, which tells the caller that longer holes may
// remain.
bool TijTriangulateRun::FillSmallHoles() {
  std::vector<TSysEdge*> rim;
  for (TSysEdge* e : *m_.GetEdgeList())
    if (e->FacetCount() == 1) rim.push_back(e);
  bool open = false;
  auto boundaryOthers = [](TSysVertex* at, TSysEdge* except, auto&& visit) {
    for (TSysEdge* e : EdgesOf(at))
      if (e != except && e->FacetCount() == 1 && visit(e, e->OtherVertex(at))) return true;
    return false;
  };
  for (TSysEdge* pq : rim) {
    // An earlier fill may have closed this edge since the list was taken.
    if (pq->FacetCount() != 1) continue;
    TSysVertex *p = pq->Vertex[0], *q = pq->Vertex[1];
    // A facet filling the hole runs from the edge's boundary vertex to its other end. If that
    // vertex is P the loop is taken as P, Q, R, otherwise it is turned round to P, R, Q.
    const bool forward = pq->GetBoundaryVertex() == p;
    // The hole's corners in loop order from P; the facets are added once the
    // walk is over, since they change the edge rings it walks.
    TSysVertex* hole[4] = {p, q, nullptr, nullptr};
    int32_t corners = 0;
    boundaryOthers(q, pq, [&](TSysEdge* qr, TSysVertex* r) {
      if (r == p) return false;
      return boundaryOthers(r, qr, [&](TSysEdge* rs, TSysVertex* s) {
        hole[2] = r;
        if (s == p) {
          corners = 3;
          return true;
        }
        if (s == q) return false;
        // The fourth side must end at P. If it ends elsewhere the hole has more than four sides
        // along this path, and the walk goes on to try other rim edges at the same corners.
        return boundaryOthers(s, rs, [&](TSysEdge*, TSysVertex* w) {
          if (w != p) {
            open = true;
            return false;
          }
          hole[3] = s;
          corners = 4;
          return true;
        });
      });
    });
    if (corners == 3) {
      if (forward)
        AddHoleFacet(m_, p, q, hole[2]);
      else
        AddHoleFacet(m_, p, hole[2], q);
    } else if (corners == 4) {
      TSysVertex *r = hole[2], *s = hole[3];
      // The loop in the winding the rim's facets give.
      TSysVertex* const l[4] = {p, forward ? q : s, r, forward ? s : q};
      TSysVertex* const alongPR[2][3] = {{l[0], l[1], l[2]}, {l[2], l[3], l[0]}};
      TSysVertex* const alongQS[2][3] = {{l[3], l[0], l[1]}, {l[1], l[2], l[3]}};
      // The better split is the one whose worst fold against the surrounding facets is milder; on
      // a tie the diagonal Q-S is used.
      const auto& split = SplitRating(m_, alongPR) > SplitRating(m_, alongQS) ? alongPR : alongQS;
      for (const auto& t : split) AddHoleFacet(m_, t[0], t[1], t[2]);
    }
  }
  return !open;
}

void TijTriangulateRun::KeepLargestFans() {
  // Two fronts that met at a vertex can leave it with two fans of facets
  // (a fold): the smaller ones go, so the mesh stays vertex-manifold.
  m_.BuildVertexFacetLinks(true);
  std::vector<TSysFacet*> star, doomed;
  std::vector<int32_t> fan;
  for (TSysVertex* v : m_.Vertices) {
    if (FacetCountOf(v) < 2) continue;
    star.clear();
    // Copied out because deleting facets changes the vertex's own list.
    for (TSysFacet* f : FacetsOf(v)) star.push_back(f);
    const auto n = static_cast<int32_t>(star.size());
    fan.assign(static_cast<size_t>(n), -1);
    int32_t fans = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (fan[i] >= 0) continue;
      // Flood over the facets of the star that share a side through v.
      fan[i] = fans;
      for (bool grew = true; grew;) {
        grew = false;
        for (int32_t j = 0; j < n; ++j) {
          if (fan[j] >= 0) continue;
          for (int32_t k = 0; k < n && fan[j] < 0; ++k) {
            if (fan[k] != fans) continue;
            int32_t shared = 0;
            // Two facets of the star that share a corner besides v have a side through v in common
            // and belong to the same fan. Facets that meet only at v share none.
            for (const TSysVertex* c : star[j]->Vertex) shared += c != v && star[k]->HasVertex(c);
            if (shared > 0) {
              fan[j] = fans;
              grew = true;
            }
          }
        }
      }
      ++fans;
    }
    if (fans < 2) continue;
    std::vector<int32_t> size(static_cast<size_t>(fans), 0);
    for (int32_t f : fan) ++size[static_cast<size_t>(f)];
    // On a tie the first fan found stays: sizes 5 and 2 cost two facets, sizes 3 and 3 cost the
    // second three.
    const auto keep = static_cast<int32_t>(std::max_element(size.begin(), size.end()) - size.begin());
    for (int32_t i = 0; i < n; ++i)
      if (fan[i] != keep) doomed.push_back(star[i]);
    for (TSysFacet* f : doomed) m_.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
    doomed.clear();
  }
}

// ---------------------------------------------------------------------------
// The component

TijTriangulateComponentA::TijTriangulateComponentA() {
  // Extras and segments get twice the capacity of the neighbours, in the same proportion that Step
  // keeps when it enlarges the pools.
  MainPool.resize(static_cast<size_t>(PoolCapacity));
  ExtraPool.resize(2 * static_cast<size_t>(PoolCapacity));
  SegmentPool.resize(2 * static_cast<size_t>(PoolCapacity));
  ProjectedNeighbours.reserve(static_cast<size_t>(PoolCapacity));
  ExtraProjections.reserve(2 * static_cast<size_t>(PoolCapacity));
  BoundarySegments.reserve(2 * static_cast<size_t>(PoolCapacity));
}

TijTriangulateComponentA::~TijTriangulateComponentA() = default;

int32_t TijTriangulateComponentA::Execute() {
  if (OModel == nullptr) {
    MessageText = "OModel = NIL";
    return -1;
  }
  AverageSpacing = -1.0;
  // The range starts inside out, so that the first rated vertex sets both ends.
  FlatnessMin = 1.0;
  FlatnessMax = -1.0;
  StepCounter = 0;
  stepsRun_ = 0;
  SkippedVertices.clear();
  return RunGuarded([&] {
    // Without an input model the output model is triangulated in place.
    if (IModel != nullptr) OModel->Assign(*IModel);
    AngleTable = std::make_unique<TijSqrSinThetaToThetaTable>();
    // Frees the table on every way out of the block, also when the run throws; the run itself
    // keeps only a plain pointer to it.
    struct TFreeTable {
      std::unique_ptr<TijSqrSinThetaToThetaTable>& Table;
      ~TFreeTable() { Table.reset(); }
    } freeTable{AngleTable};
    TijTriangulateRun(*this, *OModel).Run();
  });
}
