#include "meshops/triTriangulationUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/MessageSink.h"

namespace {

// A radius search keeps at most this many points.
constexpr int32_t kMaxRadiusNeighbours = 13;
// Reference vertices and corners match within this distance.
constexpr float kReferenceTolerance = 1e-5f;
// The front vertices on either side of a new facet's corner that are taken
// for the front's own stretch there rather than another part meeting it.
constexpr int32_t kFrontStretch = 6;

int32_t RoundedQuality(float Q) {
  if (!std::isfinite(Q)) return 0;
  const double r = std::nearbyint(double(Q));
  return int32_t(
      std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

TVector3f Unit(const TVector3f& V) { return VectorNormalize3f(V); }

bool HasScanNormal(const TtriVertex* P) { return P->Normal.X != 0 || P->Normal.Y != 0 || P->Normal.Z != 0; }

// V without its part along the unit normal N.
TVector3f InPlane(const TVector3f& V, const TVector3f& N) {
  return VectorSub3f(V, VectorScale3f(N, VectorDot3f(V, N)));
}

}  // namespace

// ---------------------------------------------------------------------------
// TtriFacetPtrList

void TtriFacetPtrList::Append(TtriFacet* Facet) {
  if (count_ == capacity_) {
    const int32_t grown = capacity_ * 2;
    auto* more = new TtriFacet*[size_t(grown)];
    std::memcpy(more, data_, sizeof(TtriFacet*) * size_t(count_));
    if (data_ != inline_) delete[] data_;
    data_ = more;
    capacity_ = grown;
  }
  data_[count_++] = Facet;
}

bool TtriFacetPtrList::AddUnique(TtriFacet* Facet) {
  if (std::find(begin(), end(), Facet) != end()) return false;
  Append(Facet);
  return true;
}

void TtriFacetPtrList::Remove(const TtriFacet* Facet) {
  TtriFacet** at = std::find(data_, data_ + count_, Facet);
  if (at == data_ + count_) return;
  std::copy(at + 1, data_ + count_, at);
  --count_;
}

void TtriFacetPtrList::Clear() {
  if (data_ != inline_) delete[] data_;
  data_ = inline_;
  capacity_ = kInline;
  count_ = 0;
}

// ---------------------------------------------------------------------------
// TtriVertex

bool TtriVertex::DeleteNeighbour(const TtriVertex* V) {
  TtriVertex** end = neighbours_ + neighbourCount_;
  TtriVertex** at = std::find(neighbours_, end, V);
  if (at == end) return false;
  std::copy(at + 1, end, at);
  --neighbourCount_;
  return true;
}

// ---------------------------------------------------------------------------
// TtriVertexList

TtriVertexList::~TtriVertexList() = default;

void TtriVertexList::Link(TtriVertex* V) {
  V->Prev = Last;
  V->Next = nullptr;
  (Last ? Last->Next : First) = V;
  Last = V;
  V->linked_ = true;
  ++Count;
}

// The node keeps its links, so that a walk standing on it can still go on.
void TtriVertexList::Unlink(TtriVertex* V) {
  if (!V->linked_) return;
  (V->Prev ? V->Prev->Next : First) = V->Next;
  (V->Next ? V->Next->Prev : Last) = V->Prev;
  V->linked_ = false;
  --Count;
  if (SeedCandidate == V) SeedCandidate = nullptr;
}

TtriVertex* TtriVertexList::Add(const TVector3f& Position) {
  TtriVertex& v = pool_.emplace_back();
  v.ordinal_ = int32_t(pool_.size() - 1);
  v.Position = Position;
  Link(&v);
  return &v;
}

namespace {

// The nearest linked vertex before (After false) or after V, V included.
TtriVertex* LinkedNear(TtriVertex* V, bool After, bool (*Linked)(const TtriVertex*)) {
  while (V && !Linked(V)) V = After ? V->Next : V->Prev;
  return V;
}

}  // namespace

void TtriVertexList::Remove(TtriVertex*& Vertex) {
  TtriVertex* v = Vertex;
  if (!v) return;
  TtriVertex *prev = v->Prev, *next = v->Next;
  Unlink(v);
  Vertex = prev ? prev : next;
}

void TtriVertexList::RemoveForward(TtriVertex*& Vertex) {
  TtriVertex* v = Vertex;
  if (!v) return;
  TtriVertex *prev = v->Prev, *next = v->Next;
  Unlink(v);
  Vertex = next ? next : prev;
}

void TtriVertexList::PruneCascade(TtriVertex* V) {
  if (V->Removed) return;
  std::vector<TtriVertex*> work{V};
  V->Removed = true;
  while (!work.empty()) {
    TtriVertex* x = work.back();
    work.pop_back();
    for (TtriVertex* n : x->Neighbours())
      if (n->DeleteNeighbour(x) && !n->Removed && n->neighbourCount_ < 2) {
        n->Removed = true;
        work.push_back(n);
      }
    Unlink(x);
  }
}

void TtriVertexList::Prune(TtriVertex*& Vertex) {
  TtriVertex* v = Vertex;
  if (!v) return;
  TtriVertex *prev = v->Prev, *next = v->Next;
  PruneCascade(v);
  // The cascade may have taken the neighbours in the list too.
  auto linked = [](const TtriVertex* x) { return x->linked_; };
  prev = LinkedNear(prev, /*After=*/false, linked);
  next = LinkedNear(next, /*After=*/true, linked);
  Vertex = prev ? prev : next;
}

void TtriVertexList::Clear() {
  First = Last = nullptr;
  Count = 0;
  SeedCandidate = nullptr;
  pool_.clear();
  neighbourStore_.clear();
  neighbourStore_.shrink_to_fit();
}

void TtriVertexList::Build(TSysVertexList& SysVertexList, const TVector3f& StartPoint) {
  Clear();
  // Each input vertex's LinkTarget names its triangulation vertex for the
  // build; they are all cleared again on the way out.
  struct TClearTargets {
    TSysVertexList& List;
    ~TClearTargets() {
      for (TSysVertex* v : List) v->LinkTarget = nullptr;
    }
  } clearTargets{SysVertexList};

  for (TSysVertex* v : SysVertexList) {
    const TScanData* scan = ScanDataOf(v);
    v->LinkTarget = nullptr;
    if (scan && scan->LinkedVertices && scan->LinkedVertices->Count <= 2) continue;
    TtriVertex* t = Add(v->Position());
    t->Source = v;
    t->Tag = v->Tag;
    if (scan) {
      t->Normal = scan->ScanDirection;
      t->Quality = RoundedQuality(scan->ScanQuality);
    }
    v->LinkTarget = t;
  }
  if (Count == 0) return;

  // The radius search runs on a grid of its own with cells about the radius
  // (never so fine that a wide box would want billions of them).
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  SysVertexList.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  const double extent = std::max({double(maxX) - minX, double(maxY) - minY, double(maxZ) - minZ});
  const double cellSize = std::max(double(Radius), extent / 1000.0);
  const float cell = std::isfinite(cellSize) && cellSize > 0 ? float(cellSize) : 0.0f;
  std::unique_ptr<TVertexSearchCube> cube;

  std::vector<std::pair<size_t, int32_t>> slices(pool_.size());
  struct TFound {
    double D2;
    TSysVertex* V;
  };
  std::vector<TFound> found;
  TList hits;
  int32_t densestCount = -1;
  TtriVertex* densest = nullptr;
  for (TtriVertex& t : pool_) {
    const size_t from = neighbourStore_.size();
    const TScanData* scan = ScanDataOf(t.Source);
    if (scan && scan->LinkedVertices && scan->LinkedVertices->Count > 2) {
      for (TSysVertex* l : *scan->LinkedVertices)
        if (auto* n = static_cast<TtriVertex*>(l->LinkTarget); n && n->Source == l && n != &t)
          neighbourStore_.push_back(n);
    } else {
      if (!cube) cube = std::make_unique<TVertexSearchCube>(SysVertexList, cell, nullptr);
      hits.Clear();
      const int32_t count = cube->FindInRadius(t.Position, hits, Radius);
      if (count > densestCount) {
        densestCount = count;
        densest = &t;
      }
      if (UseStartPoint && t.Position.X == StartPoint.X && t.Position.Y == StartPoint.Y && t.Position.Z == StartPoint.Z)
        SeedCandidate = &t;
      found.clear();
      for (int32_t i = 0; i < hits.Count(); ++i) {
        auto* v = static_cast<TSysVertex*>(hits.Get(i));
        const TVector3d d{double(v->X) - t.Position.X, double(v->Y) - t.Position.Y, double(v->Z) - t.Position.Z};
        found.push_back({VectorDot3d(d, d), v});
      }
      if (int32_t(found.size()) > kMaxRadiusNeighbours) {
        // Equal distances in a fixed order: by position, then by list order.
        auto nearer = [](const TFound& a, const TFound& b) {
          if (a.D2 != b.D2) return a.D2 < b.D2;
          if (a.V->X != b.V->X) return a.V->X < b.V->X;
          if (a.V->Y != b.V->Y) return a.V->Y < b.V->Y;
          if (a.V->Z != b.V->Z) return a.V->Z < b.V->Z;
          const auto* ta = static_cast<TtriVertex*>(a.V->LinkTarget);
          const auto* tb = static_cast<TtriVertex*>(b.V->LinkTarget);
          return (ta ? ta->ordinal_ : -1) < (tb ? tb->ordinal_ : -1);
        };
        std::partial_sort(found.begin(), found.begin() + kMaxRadiusNeighbours, found.end(), nearer);
        found.resize(kMaxRadiusNeighbours);
      }
      for (const TFound& f : found)
        if (auto* n = static_cast<TtriVertex*>(f.V->LinkTarget); n && n != &t) neighbourStore_.push_back(n);
    }
    slices[size_t(t.ordinal_)] = {from, int32_t(neighbourStore_.size() - from)};
  }
  for (TtriVertex& t : pool_) {
    t.neighbours_ = neighbourStore_.data() + slices[size_t(t.ordinal_)].first;
    t.neighbourCount_ = slices[size_t(t.ordinal_)].second;
  }
  if ((UseStartPoint && !SeedCandidate) || StartAtDensestPoint) SeedCandidate = densest;

  // A vertex that goes leaves its own neighbours' arrays at once; arrays
  // that name it without being named back are swept afterwards, which may
  // leave more vertices below 2, until a sweep finds nothing.
  for (TtriVertex& t : pool_)
    if (!t.Removed && t.neighbourCount_ < 2) PruneCascade(&t);
  for (bool again = true; again;) {
    again = false;
    for (TtriVertex& t : pool_) {
      if (t.Removed) continue;
      TtriVertex** end = t.neighbours_ + t.neighbourCount_;
      TtriVertex** kept = std::remove_if(t.neighbours_, end, [](const TtriVertex* n) { return n->Removed; });
      if (kept == end) continue;
      t.neighbourCount_ = int32_t(kept - t.neighbours_);
      if (t.neighbourCount_ < 2) {
        PruneCascade(&t);
        again = true;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// TtriTriangulation

TtriTriangulation::TtriTriangulation() = default;

// The point list may be gone by now: only the structure's own parts are freed.
TtriTriangulation::~TtriTriangulation() = default;

TtriFacet* TtriTriangulation::NewFacet(TtriVertex* A, TtriVertex* B, TtriVertex* C) {
  TtriFacet* last = LastFacet();
  TtriFacet& f = facets_.emplace_back();
  f.V[0] = A;
  f.V[1] = B;
  f.V[2] = C;
  f.Index = int32_t(facets_.size() - 1);
  f.Prev = last;
  if (last) last->Next = &f;
  for (TtriVertex* v : f.V) v->Facets.AddUnique(&f);
  return &f;
}

TtriEdge* TtriTriangulation::NewEdge(TtriVertex* A, TtriVertex* B, TtriFacet* Facet) {
  TtriEdge& e = edges_.emplace_back();
  e.V0 = A;
  e.V1 = B;
  e.Facet = Facet;
  return &e;
}

namespace {

void SetFacetNormal(TtriFacet* F) {
  F->Normal = Unit(VectorCross3f(VectorSub3f(F->V[1]->Position, F->V[0]->Position),
                                 VectorSub3f(F->V[2]->Position, F->V[0]->Position)));
}

}  // namespace

void TtriTriangulation::Clear() {
  for (TtriFacet& f : facets_)
    for (TtriVertex* v : f.V) {
      v->Facets.Clear();
      v->InEdge = v->OutEdge = nullptr;
      v->Closed = false;
    }
  facets_.clear();
  edges_.clear();
  stack_.clear();
  current_ = marker_ = nullptr;
  BridgeEdgeA = BridgeEdgeB = nullptr;
}

void TtriTriangulation::DropReference() {
  UseReference = false;
  referenceLinks_.reset();
}

void TtriTriangulation::Start(TtriVertexList& Points, const TVector3f& StartDirection, TSysModel* AReferenceModel,
                              bool UseRememberedSeed, TVector3f& StartPoint) {
  Clear();
  points_ = &Points;
  ReferenceModel = AReferenceModel;
  DropReference();
  if (ReferenceModel) {
    UseReference = true;
    referenceLinks_ = std::make_unique<TBorrowedVertexFacetLinks>(*ReferenceModel);
  }
  finished_ = false;
  stepBack_ = false;
  marker_ = nullptr;
  mode_ = TtriMode::Expanding;
  maxAttempts_ = 10;

  TtriVertex* seed = nullptr;
  if (UseRememberedSeed && Points.SeedCandidate && Points.SeedCandidate->NeighbourCount() > 2) {
    seed = Points.SeedCandidate;
  } else {
    const TVector3f d = Unit(StartDirection);
    double best = 1e8;
    for (TtriVertex* v : Points) {
      if (v->NeighbourCount() <= 2) continue;
      const double along = std::fabs(double(d.X) * (double(v->Position.X) + 10000.0 * d.X) +
                                     double(d.Y) * (double(v->Position.Y) + 10000.0 * d.Y) +
                                     double(d.Z) * (double(v->Position.Z) + 10000.0 * d.Z));
      if (along < best) {
        best = along;
        seed = v;
      }
    }
  }
  StartPoint = {0, 0, 0};
  if (!seed) {
    finished_ = true;
    return;
  }
  StartPoint = seed->Source ? seed->Source->Position() : seed->Position;
  NewFirstFacet(seed, StartDirection);
}

TtriFacet* TtriTriangulation::NewFirstFacet(TtriVertex* Seed, const TVector3f& StartDirection) {
  Clear();
  const std::span<TtriVertex* const> nb = Seed->Neighbours();
  TtriVertex *v0 = Seed, *v1 = nb[0], *v2 = nullptr;
  float best = 1e6f;
  for (size_t i = 1; i < nb.size(); ++i) {
    TtriVertex* c = nb[i];
    if (c == v0 || c == v1) continue;
    const float a = VectorDistance3f(v0->Position, v1->Position), b = VectorDistance3f(v1->Position, c->Position),
                ca = VectorDistance3f(c->Position, v0->Position);
    const float mean = (a + b + ca) / 3;
    const float spread = std::fabs(a - mean) + std::fabs(b - mean) + std::fabs(ca - mean);
    if (spread < best) {
      best = spread;
      v2 = c;
    }
  }
  if (!v2) v2 = nb[1];
  TVector3f normal =
      Unit(VectorCross3f(VectorSub3f(v1->Position, v0->Position), VectorSub3f(v2->Position, v0->Position)));
  if (VectorDot3f(normal, StartDirection) > 0) {
    std::swap(v1, v2);
    normal = VectorNegate3f(normal);
  }
  TtriFacet* f = NewFacet(v0, v1, v2);
  f->Normal = normal;
  for (int j = 0; j < 3; ++j) {
    TtriVertex *a = f->V[j], *b = f->V[(j + 1) % 3];
    TtriEdge* e = NewEdge(a, b, f);
    f->E[j] = e;
    a->OutEdge = e;
    b->InEdge = e;
  }
  current_ = marker_ = f->E[0];
  ExpCount = 3;
  NoExpCount = 0;
  return f;
}

TVector3f TtriTriangulation::Outward(const TtriEdge* E) {
  return Unit(VectorCross3f(VectorSub3f(E->V1->Position, E->V0->Position), E->Facet->Normal));
}

float TtriTriangulation::RateCandidate(const TtriVertex* P, const TtriEdge* E, const TVector3f& N, float MinDot,
                                       float MaxDist) const {
  const TVector3f &e0 = E->V0->Position, &e1 = E->V1->Position, &p = P->Position;
  const TVector3f toP0 = VectorSub3f(p, e0), toP1 = VectorSub3f(p, e1);
  const float c0 = VectorDot3f(N, Unit(toP0)), c1 = VectorDot3f(N, Unit(toP1));
  const float cP = VectorDot3f(Unit(VectorSub3f(e1, p)), Unit(VectorSub3f(e0, p)));
  const TVector3f side = VectorSub3f(e1, e0);
  // A point without a scan direction (a bare point file) has no side to
  // keep to: its zero normal would refuse every facet.
  if (UseScanNormals && HasScanNormal(P)) {
    const float s = VectorDot3f(Unit(VectorCross3f(toP0, side)), P->Normal);
    if (!(s > ScanNormalDotThreshold)) return 0;
  }
  const float d0 = VectorLength3f(toP0), d1 = VectorLength3f(toP1);
  if (!(c0 > MinDot && c1 > MinDot && cP < Dot3Max && d0 < MaxDist && d1 < MaxDist)) return 0;
  const double h = std::fabs(double(VectorDot3f(toP0, E->Facet->Normal)));
  const double sideLength = VectorLength3f(side);
  const double t = sideLength > 0 ? VectorLength3f(VectorCross3f(side, toP0)) / sideLength : 0;
  // A candidate on the line of the edge (or on one of its ends) spans no
  // facet: it is refused rather than scored without bound.
  const double below = double(std::max(d0, d1)) * t * (double(PlanarFactor) * h + 1);
  if (!(below > 0)) return 0;
  const double score = double(std::min(c0, c1)) * (1.0 - cP) * PenaltyDistMax / below;
  return std::isfinite(score) ? float(score) : 0;
}

float TtriTriangulation::RateCandidateWithCorners(const TtriVertex* P, const TtriEdge* E, const TVector3f& N,
                                                  float MinDot, float MaxDist) const {
  const TVector3f &e0 = E->V0->Position, &e1 = E->V1->Position, &p = P->Position;
  if (!(VectorDot3f(N, Unit(VectorSub3f(p, e0))) > MinDot)) return 0;
  if (UseScanNormals && HasScanNormal(P)) {
    const float s = VectorDot3f(Unit(VectorCross3f(VectorSub3f(p, e0), VectorSub3f(e1, e0))), P->Normal);
    if (!(s > ScanNormalDotThreshold)) return 0;
  }
  const TVector3f& plane = E->Facet->Normal;
  const TtriVertex* w = E->V0->InEdge ? E->V0->InEdge->V0 : nullptr;
  const TtriVertex* u = E->V1->OutEdge ? E->V1->OutEdge->V1 : nullptr;
  // A candidate outside the front's corner at an end of the edge, where the
  // neighbouring front vertex lies on the outward side, is refused.
  auto outsideCorner = [&](const TVector3f& at, const TVector3f& other, const TtriVertex* next) {
    const TVector3f along = Unit(VectorSub3f(other, at)), toNext = Unit(VectorSub3f(next->Position, at));
    const float a = VectorDot3f(along, toNext);
    const TVector3f q = Unit(InPlane(VectorSub3f(p, at), plane));
    return VectorDot3f(N, toNext) > 0 && VectorDot3f(along, q) - 0.05f < a;
  };
  if (w && P != w && outsideCorner(e0, e1, w)) return 0;
  if (w && u && P != w && P != u && outsideCorner(e1, e0, u)) return 0;
  return RateCandidate(P, E, N, MinDot, MaxDist);
}

float TtriTriangulation::Score(const TtriVertex* P, const TtriEdge* E, const TVector3f& N) const {
  switch (CriterionMode) {
    case 1:
      return RateCandidate(P, E, N, Dot1Dot2Min, MaxDistToVertex);
    case 2:
      return RateCandidateWithCorners(P, E, N, Dot1Dot2Min, MaxDistToVertex);
    default:
      return 0;
  }
}

TtriVertex* TtriTriangulation::FindBestVertex(TtriEdge* E) {
  if (E->Closed) return nullptr;
  const TVector3f n = Outward(E);
  float bestScore = Dot1Dot2Min;
  int32_t bestQuality = -1;
  TtriVertex* chosen = nullptr;
  auto consider = [&](TtriVertex* P) {
    if (P == E->V0 || P == E->V1 || P->Closed || P->Removed) return;
    const float s = Score(P, E, n);
    bool take;
    if (!UsePointQuality)
      take = s > bestScore;
    else if (P->Quality == 30 && s > Dot1Dot2Min && P->Quality > bestQuality)
      take = true;
    else
      take = s > bestScore && (bestQuality < 30 || P->Quality == 30);
    if (!take) return;
    bestScore = s;
    bestQuality = P->Quality;
    chosen = P;
    Rule = 1;
  };
  for (TtriVertex* p : E->V0->Neighbours()) consider(p);
  for (TtriVertex* p : E->V1->Neighbours()) consider(p);
  TtriVertex* w = E->V0->InEdge->V0;
  TtriVertex* u = E->V1->OutEdge->V1;
  if (chosen) {
    if (chosen->InEdge && chosen != u && chosen != w) return nullptr;
    // Where two parts of the front meet (the two rims of the last strip
    // round a handle), a facet reaching across would lie over the surface
    // the other part has made already.
    return CoversFacetsAround(E->V1, E->V0, chosen) ? nullptr : chosen;
  }
  // A front of three edges closes with a last facet, but not when it is the
  // rim of one facet alone: that facet would get its own back side.
  if (u->OutEdge->V1 == E->V0 && !E->V0->Closed &&
      !(E->V1->OutEdge->Facet == E->Facet && u->OutEdge->Facet == E->Facet))
    return u;
  return nullptr;
}

bool TtriTriangulation::CoversFacetsAround(const TtriVertex* A, const TtriVertex* B, const TtriVertex* C) const {
  const TVector3d mine[3] = {Vector3fTo3d(A->Position), Vector3fTo3d(B->Position), Vector3fTo3d(C->Position)};
  const TVector3d normal = VectorCross3d(VectorSub3d(mine[1], mine[0]), VectorSub3d(mine[2], mine[0]));
  const double size =
      std::max({VectorLength3d(VectorSub3d(mine[1], mine[0])), VectorLength3d(VectorSub3d(mine[2], mine[1])),
                VectorLength3d(VectorSub3d(mine[0], mine[2]))});
  if (!(VectorLength3d(normal) > 0) || !(size > 0)) return false;
  const TVector3d n = VectorNormalize3d(normal);
  const double slack = 1e-4 * size;
  // Seen along the normal, two triangles overlap unless a side of one has
  // the other wholly on its far side (corners on it allowed, so that
  // facets sharing a corner or a side pass).
  auto separates = [&](const TVector3d* t, const TVector3d* o) {
    for (int k = 0; k < 3; ++k) {
      const TVector3d out = VectorCross3d(VectorSub3d(t[(k + 1) % 3], t[k]), n);
      const double length = VectorLength3d(out);
      if (!(length > 0)) continue;
      bool all = true;
      for (int j = 0; j < 3 && all; ++j) all = VectorDot3d(VectorSub3d(o[j], t[k]), out) / length >= -slack;
      if (all) return true;
    }
    return false;
  };
  coverScratch_.clear();
  auto coversFacetsOf = [&](const TtriVertex* v) {
    for (const TtriFacet* f : v->Facets) {
      if (std::find(coverScratch_.begin(), coverScratch_.end(), f) != coverScratch_.end()) continue;
      coverScratch_.push_back(f);
      const TVector3d p[3] = {Vector3fTo3d(f->V[0]->Position), Vector3fTo3d(f->V[1]->Position),
                              Vector3fTo3d(f->V[2]->Position)};
      const TVector3d m = VectorCross3d(VectorSub3d(p[1], p[0]), VectorSub3d(p[2], p[0]));
      // Only a facet facing the same way can be lain over; one across a
      // fold or a thin wall is no part of this sheet.
      if (!(VectorDot3d(m, n) > 0.5 * VectorLength3d(m))) continue;
      if (!separates(mine, p) && !separates(p, mine)) return true;
    }
    return false;
  };
  for (const TtriVertex* corner : {A, B, C})
    if (coversFacetsOf(corner)) return true;
  // Beyond the corners' own facets, only a part of the front that is not
  // the stretch about the corners can have made surface under the facet;
  // made surface inside can only be reached across facets at its rim.
  const TtriVertex* local[2 * kFrontStretch + 1];
  int32_t count = 0;
  const TtriVertex* before = A;
  const TtriVertex* after = A;
  local[count++] = A;
  for (int32_t k = 0; k < kFrontStretch && before->InEdge && after->OutEdge; ++k) {
    before = before->InEdge->V0;
    after = after->OutEdge->V1;
    local[count++] = before;
    local[count++] = after;
  }
  for (const TtriVertex* corner : {A, B, C})
    for (const TtriVertex* v : corner->Neighbours())
      if (!v->Closed && v->OutEdge && std::find(local, local + count, v) == local + count && coversFacetsOf(v))
        return true;
  return false;
}

TtriEdge* TtriTriangulation::AddFacet(TtriEdge* E, TtriVertex* P) {
  TtriVertex *e0 = E->V0, *e1 = E->V1;
  TtriEdge *before = e0->InEdge, *after = e1->OutEdge;
  TtriVertex *w = before->V0, *u = after->V1;
  TtriEdge* next = after;
  TtriFacet* f = NewFacet(e1, e0, P);
  if (P == w && P == u) {
    e0->Closed = e1->Closed = P->Closed = true;
    before->Closed = after->Closed = true;
    before->OtherFacet = after->OtherFacet = f;
  } else if (P == w) {
    TtriEdge* made = NewEdge(P, e1, f);
    f->E[2] = made;
    e0->Closed = true;
    P->OutEdge = made;
    e1->InEdge = made;
    before->Closed = true;
    before->OtherFacet = f;
    if (before == marker_ || E == marker_) marker_ = made;
  } else if (P == u) {
    TtriEdge* made = NewEdge(e0, P, f);
    f->E[1] = made;
    e1->Closed = true;
    e0->OutEdge = made;
    P->InEdge = made;
    after->Closed = true;
    after->OtherFacet = f;
    next = P->OutEdge;
    if (after == marker_ || E == marker_) marker_ = made;
  } else {
    TtriEdge* toP = NewEdge(e0, P, f);
    TtriEdge* fromP = NewEdge(P, e1, f);
    f->E[1] = toP;
    f->E[2] = fromP;
    e0->OutEdge = toP;
    P->InEdge = toP;
    P->OutEdge = fromP;
    e1->InEdge = fromP;
    if (E == marker_) marker_ = toP;
  }
  E->Closed = true;
  E->OtherFacet = f;
  SetFacetNormal(f);
  return stepBack_ ? next->V0->InEdge->V0->InEdge : next;
}

bool TtriTriangulation::Bridge(TtriEdge* E, float DirectionLimit, float MaxDist) {
  BridgeEdgeA = BridgeEdgeB = nullptr;
  if (E->Closed) return false;
  TtriEdge* e1 = E->V1->OutEdge;
  TtriEdge* e2 = e1->V1->OutEdge;
  TtriEdge* e3 = e2->V1->OutEdge;
  if (e1 == E || e2 == E || e3 == E) return false;
  TtriVertex *a = E->V0, *b = E->V1;
  const TVector3f n = Outward(E), along = Unit(VectorSub3f(b->Position, a->Position));
  auto score = [&](const TtriVertex* P) {
    switch (CriterionMode) {
      case 1:
        return RateCandidate(P, E, n, Dot1Dot2Min, MaxDist);
      case 2:
        return RateCandidateWithCorners(P, E, n, Dot1Dot2Min, MaxDist);
      default:
        return 0.0f;
    }
  };
  TtriEdge* f = e2;
  bool found = false;
  for (size_t guard = edges_.size(); f->V1 != a && guard > 0; f = f->V1->OutEdge, --guard) {
    if (VectorDot3f(along, Unit(VectorSub3f(f->V1->Position, f->V0->Position))) < DirectionLimit &&
        std::max(score(f->V0), score(f->V1)) > 1.0f && !CoversFacetsAround(b, a, f->V0) &&
        !CoversFacetsAround(f->V1, f->V0, a)) {
      found = true;
      break;
    }
  }
  if (!found) return false;

  BridgeAcross(E, f);
  return true;
}

void TtriTriangulation::BridgeAcross(TtriEdge* E, TtriEdge* F) {
  TtriVertex *a = E->V0, *b = E->V1;
  TtriEdge* e1 = b->OutEdge;
  TtriVertex *f0 = F->V0, *f1 = F->V1;
  TtriEdge* g = a->InEdge;
  TtriFacet* first = NewFacet(b, a, f0);
  TtriFacet* second = NewFacet(f1, f0, a);
  TtriEdge* diagonal = NewEdge(a, f0, first);
  first->E[1] = diagonal;
  diagonal->Closed = true;
  diagonal->OtherFacet = second;
  E->Closed = true;
  E->OtherFacet = first;
  F->Closed = true;
  F->OtherFacet = second;
  // Loop B runs through f0 and b; a single front edge between them closes
  // as the first facet's third side.
  if (e1->V1 == f0) {
    e1->Closed = true;
    e1->OtherFacet = first;
    b->Closed = f0->Closed = true;
  } else {
    BridgeEdgeB = NewEdge(f0, b, first);
    first->E[2] = BridgeEdgeB;
    f0->OutEdge = BridgeEdgeB;
    b->InEdge = BridgeEdgeB;
  }
  // Loop A runs through a and f1, and closes the same way: a loop of two
  // edges between the same vertices would take a third facet on one side.
  if (g->V0 == f1) {
    g->Closed = true;
    g->OtherFacet = second;
    a->Closed = f1->Closed = true;
  } else {
    BridgeEdgeA = NewEdge(a, f1, second);
    second->E[2] = BridgeEdgeA;
    a->OutEdge = BridgeEdgeA;
    f1->InEdge = BridgeEdgeA;
  }
  SetFacetNormal(first);
  SetFacetNormal(second);
}

bool TtriTriangulation::Join(TtriEdge* From, float DirectionLimit) {
  BridgeEdgeA = BridgeEdgeB = nullptr;
  if (From->Closed) return false;
  // The current loop's vertices; any other vertex on the front lies on
  // another open loop, waiting on the stack or given up.
  std::unordered_set<const TtriVertex*> own;
  size_t guard = edges_.size();
  TtriEdge* e = From;
  do {
    own.insert(e->V0);
    e = e->V1->OutEdge;
  } while (e != From && --guard > 0);
  guard = edges_.size();
  e = From;
  do {
    const TVector3f n = Outward(e), along = Unit(VectorSub3f(e->V1->Position, e->V0->Position));
    // The far loop is looked for among the neighbours of the edge's ends:
    // an edge it could be joined with has an end within the radius.
    for (TtriVertex* end : {e->V0, e->V1})
      for (TtriVertex* p : end->Neighbours()) {
        if (p->Closed || p->Removed || !p->OutEdge || own.count(p)) continue;
        for (TtriEdge* f : {p->InEdge, p->OutEdge}) {
          if (f->Closed || !(VectorDot3f(along, Unit(VectorSub3f(f->V1->Position, f->V0->Position))) < DirectionLimit))
            continue;
          if (!(std::max(Score(f->V0, e, n), Score(f->V1, e, n)) > 1.0f) || CoversFacetsAround(e->V1, e->V0, f->V0) ||
              CoversFacetsAround(f->V1, f->V0, e->V0))
            continue;
          JoinEdges(e, f);
          return true;
        }
      }
    e = e->V1->OutEdge;
  } while (e != From && --guard > 0);
  return false;
}

void TtriTriangulation::JoinEdges(TtriEdge* E, TtriEdge* F) {
  // Across two loops neither side closes: the front runs from E's start
  // round F's loop to F's start and back round E's loop.
  BridgeAcross(E, F);
  // The far loop is now part of this one; its place on the stack goes.
  std::unordered_set<const TtriEdge*> merged;
  size_t guard = edges_.size();
  TtriEdge* x = BridgeEdgeB;
  do {
    merged.insert(x);
    x = x->V1->OutEdge;
  } while (x != BridgeEdgeB && --guard > 0);
  std::erase_if(stack_, [&](const TtriEdge* s) { return merged.count(s) > 0; });
}

TtriVertex* TtriTriangulation::FollowReference(TtriEdge* E) {
  if (E->Closed || !ReferenceModel || ReferenceModel->Vertices.Count == 0) return nullptr;
  TVertexSearchCubeAbstract* cube = ReferenceModel->Vertices.GetSearchCube();
  TSysVertex* r0 = nullptr;
  if (!(cube->FindClosest(E->V0->Position, r0, std::numeric_limits<float>::max()) <= kReferenceTolerance) || !r0)
    return nullptr;
  TSysVertex* r1 = nullptr;
  for (TSysFacet* f : FacetsOf(r0)) {
    for (TSysVertex* c : f->Vertex)
      if (c != r0 && VectorDistance3f(c->Position(), E->V1->Position) <= kReferenceTolerance) r1 = c;
    if (r1) break;
  }
  if (!r1) return nullptr;
  TSysFacet *f1 = nullptr, *f2 = nullptr;
  ReferenceModel->Facets.GetEdgeFacets(r0, r1, f1, f2);
  // The corner of the reference facet in which r0 is followed by r1 comes
  // first, the other one's second: a reference wound like the front gives
  // there the corner of the front's own facet at E, whose back side must not
  // be added.
  TSysVertex* corners[2] = {nullptr, nullptr};
  for (TSysFacet* f : {f1, f2}) {
    if (!f) continue;
    const int32_t i = f->IndexOfVertex(r0);
    if (i == 3) continue;
    if (f->Vertex[(i + 1) % 3] == r1 && !corners[0]) corners[0] = f->Vertex[(i + 2) % 3];
    if (f->Vertex[(i + 2) % 3] == r1 && !corners[1]) corners[1] = f->Vertex[(i + 1) % 3];
  }
  TtriVertex* own = nullptr;
  for (TtriVertex* v : E->Facet->V)
    if (v != E->V0 && v != E->V1) own = v;
  for (TSysVertex* corner : corners) {
    if (!corner) continue;
    TtriVertex* found = nullptr;
    auto match = [&](TtriVertex* P) {
      if (!found && P != E->V0 && P != E->V1 && !P->Closed && !P->Removed &&
          VectorDistance3f(P->Position, corner->Position()) <= kReferenceTolerance)
        found = P;
    };
    for (TtriVertex* p : E->V0->Neighbours()) match(p);
    for (TtriVertex* p : E->V1->Neighbours()) match(p);
    if (!found || found == own) continue;
    // A vertex elsewhere on the front fits no way of adding the facet.
    if (found->InEdge && found != E->V0->InEdge->V0 && found != E->V1->OutEdge->V1) return nullptr;
    return found;
  }
  return nullptr;
}

void TtriTriangulation::LoopCheck() {
  if (ExpCount == 0) {
    TtriEdge* e = current_;
    size_t guard = edges_.size();
    do {
      e->Attempts = 0;
      e = e->V1->OutEdge;
    } while (e && e != current_ && guard-- > 0);
    mode_ = TtriMode::Bridging;
  }
  ExpCount = 0;
  NoExpCount = 0;
}

void TtriTriangulation::SetMarker(TtriEdge* X) {
  marker_ = X;
  ExpCount = 0;
  NoExpCount = 0;
}

void TtriTriangulation::PushEdge(TtriEdge* E) { stack_.push_back(E); }

// A loop that was closed meanwhile has nothing left to work on.
TtriEdge* TtriTriangulation::PopEdge() {
  while (!stack_.empty()) {
    TtriEdge* e = stack_.back();
    stack_.pop_back();
    if (!e->Closed) return e;
  }
  return nullptr;
}

void TtriTriangulation::Step() {
  if (finished_ || !current_) return;
  TtriEdge* e = current_;
  TtriEdge* next = e->V1->OutEdge;
  if (!ReferenceModel) DropReference();
  bool done = false;
  if (UseReference) {
    if (TtriVertex* v = FollowReference(e)) {
      next = AddFacet(e, v);
      done = true;
    } else {
      DropReference();
    }
  }
  if (!done && mode_ == TtriMode::Expanding) {
    if (e->Attempts < maxAttempts_) {
      if (TtriVertex* v = FindBestVertex(e)) {
        next = AddFacet(e, v);
        ++ExpCount;
      } else {
        if (e == marker_) LoopCheck();
        ++NoExpCount;
        ++e->Attempts;
      }
    } else {
      Rule = 10;
      if (e == marker_) LoopCheck();
      ++NoExpCount;
    }
  } else if (!done) {
    maxAttempts_ = 5;
    stepBack_ = true;
    if (Bridge(e, -0.8f, MaxDistToVertex)) {
      TtriEdge* x = BridgeEdgeB;
      if (x && BridgeEdgeA) PushEdge(BridgeEdgeA->V0->InEdge->V0->InEdge);
      if (!x) x = BridgeEdgeA;
      if (x) {
        SetMarker(x->V1->OutEdge->V1->OutEdge);
        next = x->V0->InEdge->V0->InEdge;
        mode_ = TtriMode::Expanding;
      } else if (TtriEdge* popped = PopEdge()) {
        SetMarker(popped->V0->InEdge);
        next = popped;
        mode_ = TtriMode::Expanding;
      } else {
        finished_ = true;
        return;
      }
    } else if (e == marker_) {
      // Before the loop is given up, it is joined with another open loop
      // that faces it: growth that only ever splits loops closes into
      // spheres alone, and round a handle leaves an open strip between two
      // loops.
      if (Join(e, -0.8f)) {
        SetMarker(BridgeEdgeB->V1->OutEdge->V1->OutEdge);
        current_ = BridgeEdgeB->V0->InEdge->V0->InEdge;
        mode_ = TtriMode::Expanding;
        return;
      }
      TtriEdge* popped = PopEdge();
      if (!popped) {
        finished_ = true;
        return;
      }
      SetMarker(popped->V0->InEdge);
      next = popped;
      mode_ = TtriMode::Expanding;
    }
  }
  current_ = next;
}

void TtriTriangulation::CheckConsistency() const {
  for (const TtriFacet& f : facets_) {
    for (const TtriVertex* v : f.V) {
      const auto listed = std::count(v->Facets.begin(), v->Facets.end(), &f);
      if (listed > 1) ShowMessageWide("Datastructure corupted: multiple vertex to facet pointers");
      if (listed == 0) ShowMessageWide("Datastructure corupted: missing vertex to facet pointer");
    }
    for (const TtriEdge* e : f.E) {
      if (!e) continue;
      if (e->Facet == &f && e->OtherFacet == &f)
        ShowMessageWide("Datastructure corupted: multiple edge to facet pointers");
      else if (e->Facet != &f && e->OtherFacet != &f)
        ShowMessageWide("Datastructure coruptes: missing edge to facet pointer");
    }
  }
}
