#include "meshops/puFastDecimateComponentA.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

WB_REGISTER_CLASS(TpuFastDecimateComponentA);

namespace {

TSysVertex* OppositeCorner(const TSysFacet* g, const TSysVertex* a, const TSysVertex* b) {
  for (TSysVertex* c : g->Vertex)
    if (c != a && c != b) return c;
  return nullptr;
}

float CornerCosine(const TVector3f& at, const TVector3f& p, const TVector3f& q) {
  const TVector3f u = VectorSub3f(p, at), v = VectorSub3f(q, at);
  const float lu = VectorLength3f(u), lv = VectorLength3f(v);
  if (lu < 1e-6f || lv < 1e-6f) return 0;
  return VectorDot3f(u, v) / (lu * lv);
}

bool SharedByTwo(TSysVertex* a, TSysVertex* b) {
  const uint8_t c = ClassifyEdge(a, b);
  return c == ecInterior || c == ecNonManifold;
}

// Whether moving V to P turns one of its facets other than Skip over, or
// squeezes it flat.
bool MoveTurnsFacets(TSysVertex* v, const TVector3f& p, const TSysFacet* skip) {
  for (TSysFacet* f : FacetsOf(v)) {
    if (f == skip) continue;
    TVector3f c[3] = {f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position()};
    c[f->IndexOfVertex(v) % 3] = p;
    const TVector3f n = VectorCross3f(VectorSub3f(c[1], c[0]), VectorSub3f(c[2], c[0]));
    if (VectorDot3f(n, f->Normal) <= 0) return true;
  }
  return false;
}

class TFastDecimator {
 public:
  TFastDecimator(TpuFastDecimateComponentA& C, TSysModel& M) : c_(C), m_(M), scratch_(&M) {}
  TFastDecimator(const TFastDecimator&) = delete;
  TFastDecimator& operator=(const TFastDecimator&) = delete;
  ~TFastDecimator() {
    for (TSysFacet* f : m_.Facets) f->SetOwnedObject(nullptr);
  }

  void Run();

 private:
  bool Candidate(const TSysFacet* f) const { return !c_.Selection || (f->Flags & vfSelected); }
  TpuFastDecimateObj* ObjectOf(const TSysFacet* f) const {
    return static_cast<TpuFastDecimateObj*>(f->GetOwnedObject());
  }
  void Give(TSysFacet* f);
  void Release(TSysFacet* f);
  void Changed(TSysFacet* f);
  // Collapses or reshapes F; the facets whose shape changed go to Changed.
  void Collapse(TSysFacet* f, std::vector<TSysFacet*>& changed);
  bool CollapseShortest(TFacetNeighbour& n, std::vector<TSysFacet*>& changed);
  bool MoveOntoLongest(TFacetNeighbour& n, std::vector<TSysFacet*>& changed);

  TpuFastDecimateComponentA& c_;
  TSysModel& m_;
  TMeshWorkScratch scratch_;
  std::deque<TpuFastDecimateObj> objects_;
  std::vector<TpuFastDecimateObj*> free_;
  THeap heap_;
};

void TFastDecimator::Give(TSysFacet* f) {
  TpuFastDecimateObj* o;
  if (!free_.empty()) {
    o = free_.back();
    free_.pop_back();
  } else {
    o = &objects_.emplace_back();
  }
  o->Facet = f;
  o->Key = -FacetArea(f);
  f->SetOwnedObject(o);
  heap_.Push(o);
}

void TFastDecimator::Release(TSysFacet* f) {
  TpuFastDecimateObj* o = ObjectOf(f);
  if (!o) return;
  if (o->HeapIndex >= 0) heap_.Remove(o->HeapIndex);
  o->HeapIndex = -1;
  o->Facet = nullptr;
  f->SetOwnedObject(nullptr);
  free_.push_back(o);
}

void TFastDecimator::Changed(TSysFacet* f) {
  CalcFacetNormalPrecise(f, f->Normal);
  if (TpuFastDecimateObj* o = ObjectOf(f)) {
    o->Key = -FacetArea(f);
    heap_.Update(o->HeapIndex);
  } else if (Candidate(f)) {
    Give(f);
  }
}

void TFastDecimator::Run() {
  c_.SetProgressPercent(0);
  // Corners are re-pointed by hand below; structures filed by position or
  // by side would go stale.
  m_.FreeEdgeList();
  m_.Facets.FreeSearchCube();
  m_.Vertices.FreeSearchCube();
  m_.BuildVertexFacetLinks(/*UsePool=*/true);
  scratch_.BorrowVertexMarks(wfMark80);
  // Every facet that leaves the list, or is taken out to be re-made by an
  // edit, gives up its candidate first; an edited facet comes back through
  // Changed.
  TRestoreOnExit<TSysFacetEvent> hook(m_.OnFacetRemoving, [this, &hook](TSysFacet* f) {
    Release(f);
    if (const TSysFacetEvent& previous = hook.Saved()) previous(f);
  });
  c_.SetProgressPercent(5);
  for (TSysFacet* f : m_.Facets) f->SetOwnedObject(nullptr);
  for (TSysFacet* f : m_.Facets)
    if (Candidate(f)) Give(f);
  const int32_t n0 = heap_.Count();
  const double rest = std::nearbyint(static_cast<double>(c_.Percentage) * n0 / 100.0);
  c_.SetProgressPercent(10);

  std::vector<TSysFacet*> changed;
  int64_t steps = 0;
  while (c_.EndCount < m_.Facets.Count) {
    if (heap_.Count() <= rest) break;
    auto* o = static_cast<TpuFastDecimateObj*>(heap_.Pop());
    o->HeapIndex = -1;
    TSysFacet* f = o->Facet;
    if (-o->Key > c_.EndSize) break;
    Release(f);
    changed.clear();
    Collapse(f, changed);
    for (TSysFacet* g : changed) Changed(g);
    ++steps;
    c_.SetProgressPercent(std::min(85.0f, 5 + 80.0f * static_cast<float>(steps) / std::max(1, m_.Facets.Count)));
  }
  heap_.Clear();
  c_.SetProgressPercent(85);
}

void TFastDecimator::Collapse(TSysFacet* f, std::vector<TSysFacet*>& changed) {
  const TSysRef<TSysVertex>* v = f->Vertex;
  if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
    m_.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
    return;
  }
  TFacetNeighbour n(f);
  const float ab = n.SideLength[0];
  TSysVertex* d = n.SideOpposite[0];
  const bool farApex = d && VectorDistance3f(d->Position(), n.Corner[0]->Position()) > ab &&
                       VectorDistance3f(d->Position(), n.Corner[1]->Position()) > ab;
  const bool sharpEnd = std::fabs(n.CornerCos[0]) >= 0.5f || std::fabs(n.CornerCos[1]) >= 0.5f;
  const bool sidesShared = SharedByTwo(n.Corner[0], n.Corner[1]) && SharedByTwo(n.Corner[1], n.Corner[2]);
  if (farApex || !sharpEnd || !sidesShared)
    CollapseShortest(n, changed);
  else
    MoveOntoLongest(n, changed);
}

bool TFastDecimator::CollapseShortest(TFacetNeighbour& n, std::vector<TSysFacet*>& changed) {
  TSysVertex* a = n.Corner[0];
  TSysVertex* b = n.Corner[1];
  // Two rim vertices over an inner side would pinch the surface.
  if (SharedByTwo(a, b) && VertexHasBoundaryEdge(a) && VertexHasBoundaryEdge(b)) return false;
  // Two facets on their own would vanish with both ends.
  bool more = false;
  for (TSysVertex* end : {a, b})
    for (TSysFacet* g : FacetsOf(end)) more = more || !(g->HasVertex(a) && g->HasVertex(b));
  if (!more) return false;
  float ka = n.Curvature(0), kb = n.Curvature(1);
  if (ka < 1e-5f && kb < 1e-5f) ka = kb = 1;
  const TVector3f p =
      VectorAdd3f(a->Position(), VectorScale3f(VectorSub3f(b->Position(), a->Position()), kb / (ka + kb)));
  // A collapse that would turn a facet over or pinch the surface is
  // refused by the model and changes nothing.
  int32_t result;
  m_.ContractEdge(b, a, p, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/false);
  if (result != 0) return false;
  for (TSysFacet* g : FacetsOf(b)) changed.push_back(g);
  return true;
}

bool TFastDecimator::MoveOntoLongest(TFacetNeighbour& n, std::vector<TSysFacet*>& changed) {
  TSysFacet* f = n.Facet;
  TSysVertex* a = n.Corner[0];
  TSysVertex* b = n.Corner[1];
  TSysVertex* q = n.Corner[2];
  if (TSysFacet* h = n.SideFacet[2]) {
    const TVector3f mid = VectorMidpoint3f(q->Position(), a->Position());
    TSysVertex* x = n.SideOpposite[2];
    // B becomes the split point: it must not meet the far corner of the
    // facet across twice, nor turn a facet over on the way.
    if (!x || x == b || VerticesShareFacet(x, b) || MoveTurnsFacets(b, mid, f)) return false;
    for (TSysVertex* c : f->Vertex) RemoveFacetLink(c, f);
    TSysVertex* m = m_.SplitEdgeFacets(q, a, mid, /*UpdateNormals=*/false, h, nullptr);
    for (TSysVertex* c : f->Vertex) AddFacetLink(c, f);
    if (!m) return false;
    // B's facets take the split point in B's place; F and B go.
    std::vector<TSysFacet*> moving;
    for (TSysFacet* g : FacetsOf(b))
      if (g != f) moving.push_back(g);
    for (TSysFacet* g : moving) {
      Release(g);
      for (auto& c : g->Vertex)
        if (c == b) c = m;
      RemoveFacetLink(b, g);
      AddFacetLink(m, g);
    }
    m_.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
    for (TSysFacet* g : FacetsOf(m)) changed.push_back(g);
    return true;
  }
  // Q-A is a rim side: B moves onto it and F goes. B must not be on a rim
  // already, or it would meet the rim twice.
  const float ab = n.SideLength[0], bq = n.SideLength[1];
  const TVector3f p =
      VectorAdd3f(a->Position(), VectorScale3f(VectorSub3f(q->Position(), a->Position()), ab / (ab + bq)));
  if (VertexHasBoundaryEdge(b) || MoveTurnsFacets(b, p, f)) return false;
  b->SetPosition(p);
  for (TSysFacet* g : FacetsOf(b))
    if (g != f) changed.push_back(g);
  m_.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
  return true;
}

}  // namespace

TFacetNeighbour::TFacetNeighbour(TSysFacet* F) : Facet(F) {
  const TSysRef<TSysVertex>* v = F->Vertex;
  // The shortest side first, then the side after it: (A, B, Q) with |AB| <=
  // |BQ| <= |QA|, reversing the order when the second-shortest side comes
  // before the shortest one.
  float len[3];
  for (int k = 0; k < 3; ++k) len[k] = VertexDistance(v[k], v[(k + 1) % 3]);
  const int s = len[0] <= len[1] && len[0] <= len[2] ? 0 : len[1] <= len[2] ? 1 : 2;
  const int after = (s + 1) % 3, before = (s + 2) % 3;
  if (len[after] <= len[before]) {
    Corner[0] = v[s], Corner[1] = v[after], Corner[2] = v[before];
  } else {
    Corner[0] = v[after], Corner[1] = v[s], Corner[2] = v[before];
  }
  for (int i = 0; i < 3; ++i) {
    TSysVertex* x = Corner[i];
    TSysVertex* y = Corner[(i + 1) % 3];
    SideLength[i] = VertexDistance(x, y);
    if (auto* across = FindNeighbourFacet(F, x, y)) {
      SideFacet[i] = across->Facet;
      SideOpposite[i] = OppositeCorner(across->Facet, x, y);
    }
    CornerCos[i] = CornerCosine(x->Position(), Corner[(i + 1) % 3]->Position(), Corner[(i + 2) % 3]->Position());
  }
}

float TFacetNeighbour::Curvature(int I) {
  if (curvature_[I] < 0) curvature_[I] = std::fabs(RingCurvature(Corner[I]));
  return curvature_[I];
}

float RingCurvature(TSysVertex* V) {
  std::unique_ptr<TSysVertexTList> ring = GetVertexRings(V, 1, 0);
  TVector3f n;
  EstimateVertexNormalWeighted(V, vnwAngle, n);
  double sum = 0;
  const int32_t count = ring->Count();
  for (int32_t i = 0; i < count; ++i) {
    TSysVertex* w = ring->Get(i);
    if (w == V) continue;
    if (!SharedByTwo(V, w)) return 1e6f;
    const TVector3f e = VectorSub3f(w->Position(), V->Position());
    const float l2 = VectorSqrLength3f(e);
    if (l2 > 0) sum += VectorDot3f(e, n) / l2;
  }
  return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

int32_t TpuFastDecimateComponentA::Execute() {
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  bool pointCloud = false;
  const int32_t result = RunGuarded([&] {
    TSysModel& model = PrepareOutputModel();
    pointCloud = model.IsPointCloud();
    if (pointCloud) return;
    if (!(EndCount < model.Facets.Count || (Percentage > 0 && Percentage <= 100))) return;
    TFastDecimator(*this, model).Run();
    for (TSysVertex* v : model.Vertices)
      if (HasFacetLinks(v) && FacetCountOf(v) == 0) model.DeleteVertex(v, /*DeleteIsolated=*/false);
    model.FreeVertexFacetLinks();
    model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    SetProgressPercent(90);
    SetProgressPercent(95);
    CleanMesh(&model);
    SetProgressPercent(100);
  });
  if (result == 0 && pointCloud) {
    MessageText = "cannot operate on point clouds";
    return 1;
  }
  return result;
}
