#include "meshops/kuDecimateComponentB.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "geometry/kuMeshCleanUpUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "model/core/SysLinkedList.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/ibSysTexture.h"

WB_REGISTER_CLASS(TkuDecimateComponentB);

namespace {

constexpr uint32_t kDead = wfMark40;
constexpr double kPointWeight = 1e-9;

TDecimateBVertexData& Data(const TSysVertex* v) {
  return *static_cast<TDecimateBVertexData*>(static_cast<TObject*>(v->LinkTarget));
}
TDecimateBFacetData& Data(const TSysFacet* f) { return *static_cast<TDecimateBFacetData*>(f->OwnedObject); }
bool Dead(const TSysVertex* v) { return (v->Flags & kDead) != 0; }
bool OnRim(const TSysVertex* v) { return Data(v).OnRim; }

int SlotAt(const TVPairs* p, const TSysVertex* v) { return p->V1 == v ? 0 : 1; }
TSysVertex* OtherEnd(const TVPairs* p, const TSysVertex* v) { return p->V1 == v ? p->V2 : p->V1; }
TSysVertex* EndOf(const TVPairs* p, int slot) { return slot == 0 ? p->V1 : p->V2; }

void LinkPair(TVPairs* p, int slot) {
  TDecimateBVertexData& d = Data(EndOf(p, slot));
  p->Prev[slot] = nullptr;
  p->Next[slot] = d.Pairs;
  if (d.Pairs) d.Pairs->Prev[SlotAt(d.Pairs, EndOf(p, slot))] = p;
  d.Pairs = p;
}

void UnlinkPair(TVPairs* p, int slot) {
  TSysVertex* v = EndOf(p, slot);
  if (p->Prev[slot])
    p->Prev[slot]->Next[SlotAt(p->Prev[slot], v)] = p->Next[slot];
  else
    Data(v).Pairs = p->Next[slot];
  if (p->Next[slot]) p->Next[slot]->Prev[SlotAt(p->Next[slot], v)] = p->Prev[slot];
  p->Next[slot] = p->Prev[slot] = nullptr;
}

// Visits the pairs of V; the body may unlink the pair it is given.
template <class Body>
void ForEachPair(const TSysVertex* v, Body&& body) {
  for (TVPairs* p = Data(v).Pairs; p;) {
    TVPairs* next = p->Next[SlotAt(p, v)];
    body(p);
    p = next;
  }
}

void AddPlane(double* q, double a, double b, double c, double d, double w) {
  q[0] += w * a * a;
  q[1] += w * a * b;
  q[2] += w * a * c;
  q[3] += w * a * d;
  q[4] += w * b * b;
  q[5] += w * b * c;
  q[6] += w * b * d;
  q[7] += w * c * c;
  q[8] += w * c * d;
  q[9] += w * d * d;
}

// Solves A x = -b for the upper-left block A and last column b of Q by
// elimination with partial pivoting; false when A is singular.
bool SolveOptimum(const double* q, double x[3]) {
  double m[3][4] = {{q[0], q[1], q[2], -q[3]}, {q[1], q[4], q[5], -q[6]}, {q[2], q[5], q[7], -q[8]}};
  for (int c = 0; c < 3; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    if (m[pivot][c] == 0.0) return false;
    if (pivot != c)
      for (int k = 0; k < 4; ++k) std::swap(m[c][k], m[pivot][k]);
    for (int r = c + 1; r < 3; ++r) {
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
    }
  }
  for (int r = 2; r >= 0; --r) {
    double s = m[r][3];
    for (int k = r + 1; k < 3; ++k) s -= m[r][k] * x[k];
    x[r] = s / m[r][r];
  }
  return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

double QuadricCost(const double* q, const double x[3]) {
  return q[0] * x[0] * x[0] + 2 * q[1] * x[0] * x[1] + 2 * q[2] * x[0] * x[2] + 2 * q[3] * x[0] + q[4] * x[1] * x[1] +
         2 * q[5] * x[1] * x[2] + 2 * q[6] * x[1] + q[7] * x[2] * x[2] + 2 * q[8] * x[2] + q[9];
}

class TDecimatorB {
 public:
  TDecimatorB(TkuDecimateComponentB& C, TSysModel& M) : c_(C), m_(M), scratch_(&M) {}
  TDecimatorB(const TDecimatorB&) = delete;
  TDecimatorB& operator=(const TDecimatorB&) = delete;

  void Run();

 private:
  int32_t TargetCount() const;
  void Prepare();
  void Normalise();
  void MapBack();
  void BuildQuadric(TSysVertex* p);
  void Evaluate(TVPairs* p);
  bool IsValid(TVPairs* p);
  bool FoldTestPasses(const TVPairs* p);
  void MakePairs();
  void Contract(TVPairs* p);
  void TakeOut(TVPairs* p);
  void DeletePair(TVPairs* p);
  void DeleteDeadVertices();

  TkuDecimateComponentB& c_;
  TSysModel& m_;
  // Declared before the scratch guard, which clears the pointers into them
  // before they go.
  std::vector<TDecimateBVertexData> vertexData_;
  std::vector<TDecimateBFacetData> facetData_;
  std::deque<TVPairs> pairs_;
  TMeshWorkScratch scratch_;
  THeap heap_;
  TVector3d centre_{};
  double scale_ = 1.0;
  int32_t stamp_ = 0;
  int32_t evalStamp_ = 0;
  bool normalised_ = false;
  bool prepared_ = false;
};

int32_t TDecimatorB::TargetCount() const {
  const int32_t n = m_.Facets.Count;
  if (c_.DecimationType == dtTrianglesAfter) return std::max(4, c_.TrianglesAfter);
  if (c_.Selection) {
    int64_t s = 0;
    for (TSysFacet* f : m_.Facets) s += (f->Flags & vfSelected) != 0;
    const double cut = std::nearbyint(static_cast<double>(s) * (100.0 - c_.Percentage) / 100.0);
    return static_cast<int32_t>(std::max(4.0, n - cut));
  }
  return static_cast<int32_t>(std::max(4.0, std::nearbyint(n * static_cast<double>(c_.Percentage) / 100.0)));
}

void TDecimatorB::Run() {
  if (c_.DecimationType == dtTrianglesAfter && c_.TrianglesAfter >= m_.Facets.Count) return;
  if (c_.DecimationType == dtPercentage && c_.Percentage == 100.0f) return;
  const int32_t target = TargetCount();
  if (target >= m_.Facets.Count) return;

  // The facet clean-up below re-points corners by hand; structures filed by
  // position or by side would go stale.
  m_.FreeEdgeList();
  m_.Facets.FreeSearchCube();
  m_.Vertices.FreeSearchCube();
  m_.BuildVertexFacetLinks(true);

  // Whatever happens from here, the model goes back to its coordinates
  // without the vertices merged away, and without its work objects.
  struct TFinish {
    TDecimatorB& d;
    ~TFinish() {
      d.DeleteDeadVertices();
      d.MapBack();
      if (d.prepared_)
        for (TSysFacet* f : d.m_.Facets) f->OwnedObject = nullptr;
    }
  } finish{*this};

  Prepare();
  Normalise();
  for (TSysFacet* f : m_.Facets) {
    Data(f).Area = FacetArea(f);
    Data(f).StartNormal = f->Normal;
  }
  for (TSysVertex* v : m_.Vertices) BuildQuadric(v);
  MakePairs();

  const int32_t startCount = m_.Facets.Count;
  const int32_t step = std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint((startCount - target) / 70.0)));
  int32_t lastCount = startCount;
  int32_t percent = 30;
  while (!heap_.IsEmpty() && target < m_.Facets.Count) {
    auto* p = static_cast<TVPairs*>(heap_.Pop());
    p->HeapIndex = -1;
    if (Dead(p->V1) || Dead(p->V2)) continue;
    if (!p->Valid && !IsValid(p)) continue;
    if (!FoldTestPasses(p)) continue;
    Contract(p);
    if (c_.ProgressGauge && lastCount - m_.Facets.Count > step) {
      lastCount = m_.Facets.Count;
      c_.SetProgressPercent(static_cast<float>(std::min(++percent, 99)));
    }
  }
  heap_.Clear();
}

void TDecimatorB::Prepare() {
  vertexData_.resize(static_cast<size_t>(m_.Vertices.Count));
  facetData_.resize(static_cast<size_t>(m_.Facets.Count));
  scratch_.BorrowVertexPointers();
  scratch_.BorrowVertexMarks(kDead);
  // Nothing below throws before every element holds its work object.
  prepared_ = true;
  size_t i = 0;
  for (TSysVertex* v : m_.Vertices) {
    v->LinkTarget = static_cast<TObject*>(&vertexData_[i++]);
    v->Flags &= ~kDead;
  }
  i = 0;
  for (TSysFacet* f : m_.Facets) f->OwnedObject = &facetData_[i++];
  ClassifyVertices(&m_);
  for (TSysVertex* v : m_.Vertices) {
    TDecimateBVertexData& d = Data(v);
    d.OnRim = d.VertexType == vtBoundary || (d.VertexType == vtComplex && VertexHasBoundaryEdge(v));
  }
}

void TDecimatorB::Normalise() {
  const double n = m_.Vertices.Count;
  if (n == 0) return;
  TVector3d sum{};
  double squares = 0;
  for (TSysVertex* v : m_.Vertices) {
    Data(v).Original = v->Position();
    sum.X += v->X, sum.Y += v->Y, sum.Z += v->Z;
    squares += double{v->X} * v->X + double{v->Y} * v->Y + double{v->Z} * v->Z;
  }
  centre_ = {sum.X / n, sum.Y / n, sum.Z / n};
  const double h = (centre_.X + centre_.Y + centre_.Z) / 3;
  const double meanSquare = squares / (3 * n);
  const double spread = meanSquare - h * h;
  // Coincident vertices leave only rounding noise in the spread; scaling by
  // it would blow the mesh up to no purpose.
  scale_ = spread > 1e-12 * meanSquare && spread > 0 ? 1.0 / std::sqrt(spread) : 1.0;
  for (TSysVertex* v : m_.Vertices)
    v->SetPosition({static_cast<float>((v->X - centre_.X) * scale_), static_cast<float>((v->Y - centre_.Y) * scale_),
                    static_cast<float>((v->Z - centre_.Z) * scale_)});
  normalised_ = true;
}

void TDecimatorB::MapBack() {
  if (!normalised_) return;
  normalised_ = false;
  for (TSysVertex* v : m_.Vertices) {
    const TDecimateBVertexData& d = Data(v);
    if (!d.Moved) {
      v->SetPosition(d.Original);
      continue;
    }
    v->SetPosition({static_cast<float>(v->X / scale_ + centre_.X), static_cast<float>(v->Y / scale_ + centre_.Y),
                    static_cast<float>(v->Z / scale_ + centre_.Z)});
  }
}

void TDecimatorB::BuildQuadric(TSysVertex* p) {
  double* q = Data(p).Q;
  const double px = p->X, py = p->Y, pz = p->Z;
  std::fill(q, q + 10, 0.0);
  q[0] = q[4] = q[7] = kPointWeight;
  q[3] = -kPointWeight * px;
  q[6] = -kPointWeight * py;
  q[8] = -kPointWeight * pz;
  q[9] = kPointWeight * (px * px + py * py + pz * pz);
  if (!p->Facets) return;
  for (TSysFacet* f : *p->Facets) {
    const TVector3f& n = f->Normal;
    AddPlane(q, n.X, n.Y, n.Z, -(n.X * px + n.Y * py + n.Z * pz), Data(f).Area);
  }
  if (!OnRim(p) || !c_.DecimateBoundary) return;
  // Planes upright on the rim keep rim vertices on their rim.
  for (TSysFacet* f : *p->Facets)
    for (TSysVertex* w : f->Vertex) {
      if (w == p || !OnRim(w)) continue;
      const double ex = px - w->X, ey = py - w->Y, ez = pz - w->Z;
      const TVector3f& n = f->Normal;
      double a = ey * n.Z - ez * n.Y, b = ez * n.X - ex * n.Z, c = ex * n.Y - ey * n.X;
      const double len = std::sqrt(a * a + b * b + c * c);
      if (len == 0) continue;
      a /= len, b /= len, c /= len;
      AddPlane(q, a, b, c, -(a * px + b * py + c * pz), ex * ex + ey * ey + ez * ez);
    }
}

void TDecimatorB::Evaluate(TVPairs* p) {
  double q[10];
  const double* q1 = Data(p->V1).Q;
  const double* q2 = Data(p->V2).Q;
  for (int i = 0; i < 10; ++i) q[i] = q1[i] + q2[i];
  double x[3];
  if (!SolveOptimum(q, x)) {
    x[0] = (double{p->V1->X} + p->V2->X) / 2;
    x[1] = (double{p->V1->Y} + p->V2->Y) / 2;
    x[2] = (double{p->V1->Z} + p->V2->Z) / 2;
  }
  p->Position = {static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])};
  p->Key = static_cast<float>(-QuadricCost(q, x));
}

bool TDecimatorB::IsValid(TVPairs* p) {
  TSysVertex* a = p->V1;
  TSysVertex* b = p->V2;
  const bool bothOnRim = OnRim(a) && OnRim(b);
  // An inner edge between two rim vertices would pinch the surface into a
  // bow-tie at the merged vertex.
  if (bothOnRim && ClassifyEdge(a, b) != ecBoundary) return false;
  if (c_.Selection) {
    // Facets outside the selection are never taken away.
    for (TSysFacet* f : *a->Facets)
      if (f->HasVertex(b) && !(f->Flags & vfSelected)) return false;
    return !EdgeCollapseBreaksTopology(a, b);
  }
  stamp_ += 2;
  const int32_t seen = stamp_, counted = stamp_ + 1;
  ForEachPair(a, [&](TVPairs* q) { Data(OtherEnd(q, a)).Stamp = seen; });
  int32_t common = 0;
  ForEachPair(b, [&](TVPairs* q) {
    TSysVertex* o = OtherEnd(q, b);
    TDecimateBVertexData& d = Data(o);
    if (d.Stamp == seen && !Dead(o)) {
      ++common;
      d.Stamp = counted;
    }
  });
  return bothOnRim ? common < 2 : common < 3;
}

bool TDecimatorB::FoldTestPasses(const TVPairs* p) {
  for (int k = 0; k < 2; ++k) {
    TSysVertex* end = k == 0 ? p->V1 : p->V2;
    TSysVertex* partner = k == 0 ? p->V2 : p->V1;
    for (TSysFacet* f : *end->Facets) {
      if (f->HasVertex(partner)) continue;
      TVector3f c[3] = {f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position()};
      c[f->IndexOfVertex(end)] = p->Position;
      // A facet squeezed flat has no normal to compare; it is a fold too.
      const TVector3d e1{double{c[1].X} - c[0].X, double{c[1].Y} - c[0].Y, double{c[1].Z} - c[0].Z};
      const TVector3d e2{double{c[2].X} - c[0].X, double{c[2].Y} - c[0].Y, double{c[2].Z} - c[0].Z};
      const double nx = e1.Y * e2.Z - e1.Z * e2.Y, ny = e1.Z * e2.X - e1.X * e2.Z, nz = e1.X * e2.Y - e1.Y * e2.X;
      if (nx * nx + ny * ny + nz * nz <= 1e-30) return false;
      TDecimateBFacetData& d = Data(f);
      TriangleNormal(c[0], c[1], c[2], d.CandidateNormal);
      if (VectorDot3f(d.CandidateNormal, f->Normal) < 0) return false;
      // Small turns add up: a facet never comes to face against where it
      // faced at the start.
      if (VectorDot3f(d.CandidateNormal, d.StartNormal) < 0) return false;
    }
  }
  return true;
}

void TDecimatorB::MakePairs() {
  const int32_t nv = m_.Vertices.Count;
  const int32_t every = std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(nv / 30.0)));
  int32_t i = 0;
  for (TSysVertex* v : m_.Vertices) {
    if (++i % every == 0) c_.SetProgressPercent(30.0f * static_cast<float>(i) / static_cast<float>(nv));
    if (!v->Facets || (OnRim(v) && !c_.DecimateBoundary)) continue;
    for (TSysFacet* f : *v->Facets) {
      if (c_.Selection && !(f->Flags & vfSelected)) continue;
      const int k = f->IndexOfVertex(v);
      // The side leaving v and the side arriving at it.
      for (int side : {k, (k + 2) % 3}) {
        TDecimateBFacetData& fd = Data(f);
        if (fd.SideFlags & (1u << side)) continue;
        TSysVertex* a = f->Vertex[side];
        TSysVertex* b = f->Vertex[(side + 1) % 3];
        TSysVertex* w = a == v ? b : a;
        if (w == v || (OnRim(w) && !c_.DecimateBoundary)) continue;
        fd.SideFlags |= static_cast<uint8_t>(1u << side);
        if (TSysFacetPtr* across = FindNeighbourFacet(f, a, b)) {
          TSysFacet* g = across->Facet;
          const int j = g->IndexOfVertex(b);
          if (j < 3 && g->Vertex[(j + 1) % 3] == a)
            Data(g).SideFlags |= static_cast<uint8_t>(1u << j);
          else if (j < 3 && g->Vertex[(j + 2) % 3] == a)
            Data(g).SideFlags |= static_cast<uint8_t>(1u << ((j + 2) % 3));
        }
        TVPairs& p = pairs_.emplace_back();
        p.V1 = v;
        p.V2 = w;
        LinkPair(&p, 0);
        LinkPair(&p, 1);
      }
    }
  }
  // Validity counts neighbours through pairs, so it is judged once all
  // pairs exist, in the order they were made.
  for (TVPairs& p : pairs_) {
    if (!IsValid(&p)) continue;
    Evaluate(&p);
    p.Valid = 1;
    heap_.Push(&p);
  }
}

void TDecimatorB::TakeOut(TVPairs* p) {
  if (p->HeapIndex >= 0) heap_.Remove(p->HeapIndex);
  p->HeapIndex = -1;
}

void TDecimatorB::DeletePair(TVPairs* p) {
  UnlinkPair(p, 0);
  UnlinkPair(p, 1);
  TakeOut(p);
  p->Valid = 0;
}

void TDecimatorB::Contract(TVPairs* p) {
  TSysVertex* v1 = p->V1;
  TSysVertex* v2 = p->V2;
  TVector2f t1{}, t2{};
  const bool textured = GetVertexTexCoord(v1, t1) && GetVertexTexCoord(v2, t2);
  TVector2f merged = t1;
  if (textured) {
    const double d1 = VectorDistance3f(v1->Position(), p->Position);
    const double d2 = VectorDistance3f(v2->Position(), p->Position);
    if (d1 + d2 > 1e-6)
      merged = {static_cast<float>((d1 * t2.X + d2 * t1.X) / (d1 + d2)),
                static_cast<float>((d1 * t2.Y + d2 * t1.Y) / (d1 + d2))};
  }

  v1->SetPosition(p->Position);
  TDecimateBVertexData& d1 = Data(v1);
  d1.Moved = true;
  if (Data(v2).VertexType == vtBoundary) d1.VertexType = vtBoundary;
  if (OnRim(v2)) d1.OnRim = true;
  DeletePair(p);

  // The facets over the edge go, with the pair of v2 to their third corner.
  std::vector<TSysFacet*> shared;
  for (TSysFacet* f : *v1->Facets)
    if (f->HasVertex(v2)) shared.push_back(f);
  for (TSysFacet* f : shared) {
    TSysVertex* w = nullptr;
    for (TSysVertex* c : f->Vertex)
      if (c != v1 && c != v2) w = c;
    f->OwnedObject = nullptr;
    m_.DeleteFacet(f, false);
    if (!w) continue;
    ForEachPair(v2, [&](TVPairs* q) {
      if (OtherEnd(q, v2) == w) DeletePair(q);
    });
    if (w->Facets->Count == 0) {
      w->Flags |= kDead;
      ForEachPair(v1, [&](TVPairs* q) {
        if (OtherEnd(q, v1) == w) DeletePair(q);
      });
    }
  }

  // v2's facets and pairs move over to v1.
  while (TSysFacetPtr* node = v2->Facets->First) {
    syslist::Unlink(*v2->Facets, node);
    for (TSysVertex*& c : node->Facet->Vertex)
      if (c == v2) c = v1;
    syslist::LinkLast(*v1->Facets, node);
  }
  ForEachPair(v2, [&](TVPairs* q) {
    const int slot = SlotAt(q, v2);
    UnlinkPair(q, slot);
    (slot == 0 ? q->V1 : q->V2) = v1;
    if (q->V1 == q->V2) {
      // A second pair over the contracted edge.
      UnlinkPair(q, 1 - slot);
      TakeOut(q);
      q->Valid = 0;
      return;
    }
    LinkPair(q, slot);
  });
  v2->Flags |= kDead;

  for (TSysFacet* f : *v1->Facets) {
    f->Normal = Data(f).CandidateNormal;
    if (textured && f->TexCoords) {
      const int k = f->IndexOfVertex(v1);
      if (k < 3) f->TexCoords->UV[k] = merged;
    }
  }

  BuildQuadric(v1);
  const int32_t now = ++evalStamp_;
  ForEachPair(v1, [&](TVPairs* q) {
    q->Stamp = now;
    if (IsValid(q)) {
      Evaluate(q);
      q->Valid = 1;
      if (q->HeapIndex >= 0)
        heap_.Update(q->HeapIndex);
      else
        heap_.Push(q);
    } else {
      q->Valid = 0;
      TakeOut(q);
    }
  });
  ForEachPair(v1, [&](TVPairs* q) {
    ForEachPair(OtherEnd(q, v1), [&](TVPairs* r) {
      if (r->Stamp != now) r->Valid = 0;
    });
  });
}

void TDecimatorB::DeleteDeadVertices() {
  if (!prepared_) return;
  for (TSysVertex* v : m_.Vertices)
    if (Dead(v)) m_.DeleteVertex(v, false);
}

}  // namespace

int32_t TkuDecimateComponentB::Execute() {
  return RunGuarded([&] {
    SetProgressPercent(0);
    TSysModel& model = PrepareOutputModel();
    TDecimatorB(*this, model).Run();
    SetProgressPercent(100);
  });
}
