#include "meshops/ijEdgeSwapComponentA.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <vector>

#include "foundation/containers/BinaryHeap.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "meshops/ModelTailUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

WB_REGISTER_CLASS(TijEdgeSwapComponentA);

namespace {

constexpr uint32_t kRim = wfMark40;
constexpr float kNever = -1e6f;
constexpr float kMinGain = 0.01f;

// An edge that may be swapped: side Side1 of F1 runs from A to B, side
// Side2 of F2 from B to A (side k runs from corner k to corner k + 1). Key
// is the energy a swap would save.
class TEdge : public THeapObject {
 public:
  TSysFacet* F1 = nullptr;
  TSysFacet* F2 = nullptr;
  int32_t Side1 = 0;
  int32_t Side2 = 0;
  double Bending = 0;
  double Dihedral = 0;
  uint8_t Active = 1;
  bool InHeap = false;
};

class TEdgeSwapFacetData : public TObject {
 public:
  TEdge* Edge[3] = {nullptr, nullptr, nullptr};
  uint8_t HasEdge[3] = {0, 0, 0};

  void Set(int side, TEdge* e) {
    Edge[side] = e;
    HasEdge[side] = e != nullptr;
  }
};

// A vertex that smoothing may move, and where it goes.
class TVertex : public TObject {
 public:
  TSysVertex* Vertex = nullptr;
  TVector3f Old{};
  TVector3f Next{};
};

TEdgeSwapFacetData& Data(const TSysFacet* f) { return *static_cast<TEdgeSwapFacetData*>(f->GetOwnedObject()); }
TEdge* EdgeAt(const TSysFacet* f, int side) { return Data(f).Edge[side % 3]; }
TSysVertex* EdgeSwapComponentACorner(const TSysFacet* f, int k) { return f->Vertex[k % 3]; }

double Angle(const TVector3f& a, const TVector3f& b) {
  return std::acos(std::clamp(static_cast<double>(VectorDot3f(a, b)), -1.0, 1.0));
}

double Length(const TSysVertex* a, const TSysVertex* b) { return VectorDistance3f(a->Position(), b->Position()); }

TSysFacet* OtherFacet(const TEdge* e, const TSysFacet* f) { return e->F1 == f ? e->F2 : e->F1; }

class TEdgeSwapper {
 public:
  TEdgeSwapper(const TijEdgeSwapComponentA& C, TSysModel& M)
      : c_(C), m_(M), local_(C.Tail.Known && C.Selection), scratch_(&M) {}
  ~TEdgeSwapper();
  TEdgeSwapper(const TEdgeSwapper&) = delete;
  TEdgeSwapper& operator=(const TEdgeSwapper&) = delete;

  void Run();

 private:
  void SetUp();
  void Measure(TEdge* e);
  float KeyOf(const TEdge* e) const;
  bool Swap(TEdge* e);
  void Rekey(TEdge* e);
  void SwapPass();
  void MarkMovable();
  void SmoothStep();
  void KeepFacetsFacingTheirWay();
  void Progress(int done, int total) const {
    c_.SetProgressPercent(100.0f * static_cast<float>(done) / static_cast<float>(total));
  }

  void MarkRim(const std::vector<TSysVertex*>& Vertices);

  const TijEdgeSwapComponentA& c_;
  TSysModel& m_;
  // Only the caller's facet tail takes part (see TModelTail); the work data,
  // the rim marks and the normals are then the tail's alone.
  const bool local_;
  std::vector<TSysVertex*> rim_;
  TMeshWorkScratch scratch_;
  std::deque<TEdge> edges_;
  std::vector<TVertex> movable_;
  THeap heap_;
};

TEdgeSwapper::~TEdgeSwapper() {
  if (!local_) return;
  for (TSysFacet* f = c_.Tail.FirstFacet(m_); f != nullptr; f = TModelTail::Next(m_, f)) f->FreeOwnedObject();
  for (TSysVertex* v : rim_) v->Flags &= ~kRim;
}

// The rim marks of the model's boundary marking, for the given vertices
// only: a vertex is on the rim when one of its neighbours shares just one
// of its facets.
void TEdgeSwapper::MarkRim(const std::vector<TSysVertex*>& Vertices) {
  for (TSysVertex* v : Vertices) {
    // The bits the model's marking clears on every vertex.
    v->Flags &= static_cast<uint32_t>(125 - static_cast<int32_t>(kRim));
    bool open = false;
    for (TSysFacet* f : FacetsOf(v))
      for (TSysVertex* q : f->Vertex) {
        if (q == v || open) continue;
        int shared = 0;
        for (TSysFacet* g : FacetsOf(v)) shared += g->HasVertex(q) ? 1 : 0;
        open = shared == 1;
      }
    if (open) v->Flags |= kRim | vfOpenBoundary;
  }
  rim_ = Vertices;
}

void TEdgeSwapper::SetUp() {
  m_.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> work;
  if (local_) {
    work = c_.Tail.Facets(m_);
    for (TSysFacet* f : work) {
      f->SetOwnedObject(new TEdgeSwapFacetData());
      CalcFacetNormalPrecise(f, f->Normal);
    }
    MarkRim(CornersOf(work));
  } else {
    scratch_.BorrowFacetObjects();
    scratch_.BorrowVertexMarks(kRim);
    for (TSysFacet* f : m_.Facets) {
      f->SetOwnedObject(new TEdgeSwapFacetData());
      CalcFacetNormalPrecise(f, f->Normal);
      work.push_back(f);
    }
    m_.MarkBoundaryVertices(kRim);
  }
  for (TSysFacet* f : work) {
    if (c_.Selection && !(f->Flags & vfSelected)) continue;
    for (int k = 0; k < 3; ++k) {
      if (Data(f).HasEdge[k]) continue;
      TSysVertex* a = f->Vertex[k];
      TSysVertex* b = EdgeSwapComponentACorner(f, k + 1);
      if ((a->Flags & kRim) && (b->Flags & kRim)) continue;
      if (ClassifyEdge(a, b) != ecInterior) continue;
      auto* across = FindNeighbourFacet(f, a, b);
      TSysFacet* g = across ? across->Facet : nullptr;
      if (!g || (c_.Selection && !(g->Flags & vfSelected))) continue;
      // Only a side the two facets run in opposite directions can be
      // swapped into two facets wound like them.
      int j = 0;
      while (j < 3 && !(g->Vertex[j] == b && EdgeSwapComponentACorner(g, j + 1) == a)) ++j;
      if (j == 3) continue;
      TEdge& e = edges_.emplace_back();
      e.F1 = f;
      e.Side1 = k;
      e.F2 = g;
      e.Side2 = j;
      Data(f).Set(k, &e);
      Data(g).Set(j, &e);
    }
  }
}

void TEdgeSwapper::Measure(TEdge* e) {
  e->Dihedral = Angle(e->F1->Normal, e->F2->Normal);
  e->Bending = Length(e->F1->Vertex[e->Side1], EdgeSwapComponentACorner(e->F1, e->Side1 + 1)) * e->Dihedral;
}

float TEdgeSwapper::KeyOf(const TEdge* e) const {
  const TSysFacet* f1 = e->F1;
  const TSysFacet* f2 = e->F2;
  const int i = e->Side1, j = e->Side2;
  TSysVertex* a = EdgeSwapComponentACorner(f1, i);
  TSysVertex* b = EdgeSwapComponentACorner(f1, i + 1);
  TSysVertex* p = EdgeSwapComponentACorner(f1, i + 2);
  TSysVertex* q = EdgeSwapComponentACorner(f2, j + 2);
  if (FacetCountOf(a) < 4 || FacetCountOf(b) < 4 || p == a || p == q || q == a) return kNever;
  TVector3f n1, n2;
  TriangleNormal(p->Position(), a->Position(), q->Position(), n1);
  TriangleNormal(q->Position(), b->Position(), p->Position(), n2);
  double before = e->Bending;
  double after = Length(p, q) * Angle(n1, n2);
  // The four outer sides, each with the new facet it goes to.
  struct TOuter {
    const TSysFacet* From;
    int Side;
    const TVector3f* Normal;
  } outer[4] = {{f1, i + 2, &n1}, {f2, j + 1, &n1}, {f2, j + 2, &n2}, {f1, i + 1, &n2}};
  for (const TOuter& o : outer) {
    const TEdge* x = EdgeAt(o.From, o.Side);
    if (!x) continue;
    before += x->Bending;
    after += Length(EdgeSwapComponentACorner(o.From, o.Side), EdgeSwapComponentACorner(o.From, o.Side + 1)) *
             Angle(*o.Normal, OtherFacet(x, o.From)->Normal);
  }
  const double gain = before - after;
  return std::isnan(gain) ? 0.0f : static_cast<float>(gain);
}

bool TEdgeSwapper::Swap(TEdge* e) {
  TSysFacet* f1 = e->F1;
  TSysFacet* f2 = e->F2;
  const int i = e->Side1, j = e->Side2;
  TSysVertex* a = EdgeSwapComponentACorner(f1, i);
  TSysVertex* b = EdgeSwapComponentACorner(f1, i + 1);
  TSysVertex* p = EdgeSwapComponentACorner(f1, i + 2);
  TSysVertex* q = EdgeSwapComponentACorner(f2, j + 2);
  if (a == b || a == p || a == q || b == p || b == q || p == q) return false;
  // P and Q joined already: the swap would double that edge.
  if (VerticesShareFacet(q, p)) return false;

  TEdge* pa = EdgeAt(f1, i + 2);
  TEdge* bp = EdgeAt(f1, i + 1);
  TEdge* aq = EdgeAt(f2, j + 1);
  TEdge* qb = EdgeAt(f2, j + 2);
  const bool textured = f1->GetTexCoords() && f2->GetTexCoords();
  TVector2f uvP{}, uvA{}, uvQ{}, uvB{};
  int32_t tex1 = 0, tex2 = 0;
  if (textured) {
    uvA = f1->GetTexCoords()->UV[i], uvP = f1->GetTexCoords()->UV[(i + 2) % 3], tex1 = f1->GetTexCoords()->TextureIndex;
    uvB = f2->GetTexCoords()->UV[j], uvQ = f2->GetTexCoords()->UV[(j + 2) % 3], tex2 = f2->GetTexCoords()->TextureIndex;
  }
  const uint32_t flags1 = f1->Flags, flags2 = f2->Flags, colour1 = f1->GetColor(), colour2 = f2->GetColor();
  TObject* old1 = f1->GetOwnedObject();
  TObject* old2 = f2->GetOwnedObject();
  f1->SetOwnedObject(nullptr);
  f2->SetOwnedObject(nullptr);
  m_.DeleteFacet(f1, /*DeleteIsolatedVertices=*/false);
  m_.DeleteFacet(f2, /*DeleteIsolatedVertices=*/false);
  delete old1;
  delete old2;

  TSysFacet* n1 = m_.AddFacet(p, a, q);
  TSysFacet* n2 = m_.AddFacet(q, b, p);
  n1->Flags = flags1, n1->SetColor(colour1);
  n2->Flags = flags2, n2->SetColor(colour2);
  if (textured) {
    n1->SetTexCoords(new TSysTexture(tex1, uvP, uvA, uvQ));
    n2->SetTexCoords(new TSysTexture(tex2, uvQ, uvB, uvP));
  }
  auto* d1 = new TEdgeSwapFacetData();
  auto* d2 = new TEdgeSwapFacetData();
  n1->SetOwnedObject(d1);
  n2->SetOwnedObject(d2);
  e->F1 = n1, e->Side1 = 2;
  e->F2 = n2, e->Side2 = 2;
  d1->Set(2, e);
  d2->Set(2, e);
  // Each outer edge keeps its direction in the facet it moves to.
  auto move = [](TEdge* x, const TSysFacet* from, TSysFacet* to, int side, TEdgeSwapFacetData* d) {
    d->Set(side, x);
    if (!x) return;
    if (x->F1 == from)
      x->F1 = to, x->Side1 = side;
    else
      x->F2 = to, x->Side2 = side;
  };
  move(pa, f1, n1, 0, d1);
  move(aq, f2, n1, 1, d1);
  move(qb, f2, n2, 0, d2);
  move(bp, f1, n2, 1, d2);
  for (TEdge* x : {e, pa, aq, qb, bp})
    if (x) Measure(x);
  return true;
}

void TEdgeSwapper::Rekey(TEdge* e) {
  std::vector<TEdge*> touched = {e};
  for (TSysFacet* f : {e->F1, e->F2})
    for (int k = 0; k < 2; ++k) {
      TEdge* x = EdgeAt(f, k);
      if (!x) continue;
      touched.push_back(x);
      const TSysFacet* g = OtherFacet(x, f);
      for (int s = 0; s < 3; ++s)
        if (TEdge* y = EdgeAt(g, s); y && y != x) touched.push_back(y);
    }
  for (TEdge* x : touched) {
    x->Key = KeyOf(x);
    if (x->InHeap) heap_.Update(x->HeapIndex);
  }
}

void TEdgeSwapper::SwapPass() {
  for (TEdge& e : edges_) {
    e.Active = 1;
    Measure(&e);
  }
  heap_.Clear();
  for (TEdge& e : edges_) {
    e.Key = KeyOf(&e);
    heap_.Push(&e);
    e.InHeap = true;
  }
  const size_t limit = 3 * static_cast<size_t>(heap_.Count());
  size_t tries = 0;
  while (auto* top = static_cast<TEdge*>(heap_.Top())) {
    if (!top->Active || top->Key <= kMinGain) break;
    if (c_.ExitOnNoProgress && tries >= limit) break;
    ++tries;
    if (Swap(top)) {
      Rekey(top);
      continue;
    }
    // A refused edge leaves the pass; the others still get their turn.
    top->Active = 0;
    heap_.Remove(top->HeapIndex);
    top->InHeap = false;
  }
  heap_.Clear();
  for (TEdge& e : edges_) e.InHeap = false;
}

void TEdgeSwapper::MarkMovable() {
  if (local_ && c_.ClearBeforeTail)
    for (TSysVertex* v = c_.Tail.FirstVertex(m_); v != nullptr; v = TModelTail::Next(m_, v)) v->Flags &= ~vfSelected;
  else
    m_.Vertices.AndFlags(~vfSelected);
  const bool inside = c_.KeepBoundary && c_.Selection;
  for (TEdge& e : edges_)
    for (TSysVertex* v : {EdgeSwapComponentACorner(e.F1, e.Side1), EdgeSwapComponentACorner(e.F1, e.Side1 + 1)}) {
      if (v->Flags & vfSelected) continue;
      bool ok = true;
      if (inside)
        for (TSysFacet* f : FacetsOf(v)) ok = ok && (f->Flags & vfSelected) != 0;
      if (ok) v->Flags |= vfSelected;
    }
  movable_.clear();
  // With a tail, every movable vertex follows its vertex anchor.
  for (TSysVertex* v = local_ ? c_.Tail.FirstVertex(m_) : m_.Vertices.First; v != nullptr; v = TModelTail::Next(m_, v))
    if (v->Flags & vfSelected) movable_.push_back(TVertex()), movable_.back().Vertex = v;
}

// A step towards the neighbours' mean can carry a vertex past the far side
// of one of its facets where its ring is not convex, turning the facet over
// (a fold the swaps cannot undo). Every vertex of a facet turned over goes
// back where it was, until no moved facet is turned over.
void TEdgeSwapper::KeepFacetsFacingTheirWay() {
  std::unordered_map<const TSysVertex*, TVector3f> was;
  was.reserve(movable_.size());
  for (const TVertex& t : movable_) was.emplace(t.Vertex, t.Old);
  auto before = [&](const TSysVertex* v) {
    const auto it = was.find(v);
    return it == was.end() ? v->Position() : it->second;
  };
  auto normal = [](const TVector3f& a, const TVector3f& b, const TVector3f& c) {
    return VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a));
  };
  for (bool reverted = true; reverted;) {
    reverted = false;
    for (const TVertex& t : movable_)
      for (TSysFacet* f : FacetsOf(t.Vertex)) {
        const TVector3f n0 = normal(before(f->Vertex[0]), before(f->Vertex[1]), before(f->Vertex[2]));
        const TVector3f n1 = normal(f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position());
        if (!(VectorSqrLength3f(n0) > 0) || VectorDot3f(n0, n1) > 0) continue;
        for (TSysVertex* c : f->Vertex) {
          const auto it = was.find(c);
          if (it == was.end() || (c->X == it->second.X && c->Y == it->second.Y && c->Z == it->second.Z)) continue;
          c->SetPosition(it->second);
          reverted = true;
        }
      }
  }
}

void TEdgeSwapper::SmoothStep() {
  TSysVertexPtrList ring;
  for (TVertex& t : movable_) {
    TSysVertex* v = t.Vertex;
    const TVector3f x = v->Position();
    t.Old = x;
    t.Next = x;
    GetNeighbourVertices(v, ring);
    if (ring.Count == 0) continue;
    bool bordered = false;
    double sx = 0, sy = 0, sz = 0;
    for (TSysVertex* w : ring) {
      sx += w->X, sy += w->Y, sz += w->Z;
      bordered = bordered || !(w->Flags & vfSelected);
    }
    TVector3f mean{static_cast<float>(sx / ring.Count), static_cast<float>(sy / ring.Count),
                   static_cast<float>(sz / ring.Count)};
    if (c_.MeshOptimize) {
      TVector3f n;
      EstimateVertexNormalWeighted(v, vnwAngle, n);
      mean = VectorSub3f(mean, VectorScale3f(n, VectorDot3f(n, mean) - VectorDot3f(n, x)));
    }
    if (c_.KeepBoundary && (bordered || (v->Flags & kRim))) continue;
    const float t0 = c_.Selection && bordered ? c_.Level / 3 : c_.Level;
    t.Next = VectorAdd3f(x, VectorScale3f(VectorSub3f(mean, x), t0));
  }
  for (TVertex& t : movable_) t.Vertex->SetPosition(t.Next);
  KeepFacetsFacingTheirWay();
  if (!c_.Selection) {
    m_.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    return;
  }
  for (TSysFacet* f = local_ ? c_.Tail.FirstFacet(m_) : m_.Facets.First; f != nullptr; f = TModelTail::Next(m_, f)) {
    if (!(f->Flags & vfSelected)) continue;
    const TVector3f n = VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()),
                                      VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position()));
    const float l = VectorLength3f(n);
    if (l >= 1e-8f) f->Normal = VectorScale3f(n, 1 / l);
  }
}

void TEdgeSwapper::Run() {
  SetUp();
  const int rounds = c_.OnlyEdgeSwapping ? 0 : std::max(0, c_.Iterations + 1);
  const int total = 1 + 2 * rounds;
  int done = 0;
  if (!c_.NotEdgeSwapping) SwapPass();
  Progress(++done, total);
  if (!c_.OnlyEdgeSwapping) {
    MarkMovable();
    for (int r = 0; r < rounds; ++r) {
      SmoothStep();
      Progress(++done, total);
      if (!c_.NotEdgeSwapping) SwapPass();
      Progress(++done, total);
    }
  }
}

}  // namespace

int32_t TijEdgeSwapComponentA::Execute() {
  return RunGuarded([&] {
    SetProgressPercent(0);
    TSysModel& m = PrepareOutputModel();
    TEdgeSwapper(*this, m).Run();
    if (Tail.Known && Selection)
      RecalcTailNormals(m, Tail);
    else
      m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    MessageText.clear();
  });
}
