#include "meshops/HoleCloseWrapperUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "geometry/BoundaryRegularizeUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/qeCloseHolesComponentC.h"
#include "meshops/qeExtendHolesComponentA.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/LinkedRegistrar.h"

namespace {

// The positions of a loop, kept apart from the mesh: a component run may
// delete the loop's vertices.
using TLoopPositions = std::vector<TVector3f>;

std::vector<TLoopPositions> CopyLoops(const TSysBoundaryList& Loops) {
  std::vector<TLoopPositions> copies;
  for (TSysEdgeVertexPtrList* loop : Loops) {
    TLoopPositions& c = copies.emplace_back();
    for (TSysVertex* v : *loop) c.push_back(v->Position());
  }
  return copies;
}

// The model's loop nearest, on average, to the positions.
TSysEdgeVertexPtrList* NearestModelLoop(TSysModel* Model, const TLoopPositions& Positions) {
  if (Positions.empty()) return nullptr;
  std::vector<std::unique_ptr<TSysVertex>> vertices;
  TSysEdgeVertexPtrList probe;
  probe.SetCircular(/*Value=*/true);
  for (const TVector3f& p : Positions) probe.Add(vertices.emplace_back(std::make_unique<TSysVertex>(p)).get());
  return FindNearestOtherBoundary(Model, &probe);
}

// One hole of a large model is closed on a copy of the mesh around it and
// the result put back: a run of the grid closer makes a backup of its model,
// searches its boundaries and decimates and refines through components that
// each pass over the whole model, which on a scan of a million facets costs
// far more than the hole. The region reaches well beyond everything a run
// changes (the rim's facets, the patch and two rings for the decimation and
// refinement), so its own rim stays as it was.
class TLocalHole {
 public:
  TLocalHole(TSysModel& Model, TSysEdgeVertexPtrList& Loop, float MeanSide) : model_(Model) {
    TVector3d c{};
    for (TSysVertex* v : Loop) c = VectorAdd3d(c, {v->X, v->Y, v->Z});
    centre_ = {static_cast<float>(c.X / Loop.Count), static_cast<float>(c.Y / Loop.Count),
               static_cast<float>(c.Z / Loop.Count)};
    float r = 0;
    for (TSysVertex* v : Loop) r = std::max(r, VectorLength3f(VectorSub3f(v->Position(), centre_)));
    radius_ = r + std::max(10 * MeanSide, 0.5f * r);
    Collect(Loop);
  }

  // The region as a model of its own, every vertex and facet numbered in
  // its spare field (1-based) so that what survives a run is known again.
  // The positions are kept for the merge, which so need not read the
  // region's vertices again.
  void Copy(TSysModel& Sub) {
    std::vector<TSysVertex*> copies;
    copies.reserve(vertices_.size());
    positions_.reserve(vertices_.size());
    for (size_t k = 0; k < vertices_.size(); ++k) {
      const TSysVertex* v = vertices_[k];
      positions_.push_back(v->Position());
      TSysVertex* s = Sub.AddVertex(positions_.back());
      s->Flags = v->Flags;
      s->VertexColor = v->VertexColor;
      s->Spare2 = static_cast<uint32_t>(k + 1);
      copies.push_back(s);
    }
    // The copies come from a pool of the region's own, which goes with it
    // at once.
    Sub.Facets.CreatePool(static_cast<int32_t>(facets_.size()));
    TStaticMemoryScope pooled(*Sub.Facets.Pool);
    // Sub has neither links, edges nor search cubes yet, and the normal
    // comes with the attributes: the corners are all there is to add.
    for (size_t k = 0; k < facets_.size(); ++k) {
      TSysFacet* g = Sub.AddEmptyFacet();
      for (int c = 0; c < 3; ++c) g->Vertex[c] = copies[corners_[3 * k + c]];
      CopyAttributes(*facets_[k], *g);
      g->SetSpare1(static_cast<uint32_t>(k + 1));
    }
  }

  // Puts the region back as Sub has it. False, with the model untouched,
  // when Sub's rim is not the region's (then the caller closes the hole on
  // the whole model).
  // Each vertex of Sub points at its model vertex through its scratch
  // pointer (Sub is thrown away afterwards).
  bool Merge(TSysModel& Sub) {
    // The region's records have mostly left the cache during the run: they
    // are asked for all at once here, before the walks below read them one
    // by one.
    for (const TSysFacet* f : facets_) {
      __builtin_prefetch(&f->Vertex);
      __builtin_prefetch(&f->Flags);
    }
    for (const TSysVertex* v : vertices_) __builtin_prefetch(&v->Flags);
    std::vector<TSysVertex*> of(vertices_.size(), nullptr);
    for (TSysVertex* s : Sub.Vertices) {
      s->LinkTarget = nullptr;
      const uint32_t k = s->Spare2;
      if (k == 0 || k > vertices_.size()) continue;
      if (of[k - 1]) return false;
      of[k - 1] = s;
    }
    for (size_t k = 0; k < vertices_.size(); ++k)
      if (rim_[k] &&
          (!of[k] || of[k]->X != positions_[k].X || of[k]->Y != positions_[k].Y || of[k]->Z != positions_[k].Z))
        return false;
    const auto back = [](const TSysVertex* s) { return static_cast<TSysVertex*>(s->LinkTarget); };
    for (size_t k = 0; k < vertices_.size(); ++k)
      if (of[k]) of[k]->LinkTarget = vertices_[k];
    std::vector<bool> keep(facets_.size(), false);
    for (TSysFacet* g : Sub.Facets) {
      const uint32_t k = g->GetSpare1();
      if (k == 0 || k > facets_.size()) continue;
      // Back on the facet's own corners: the copy of corner c is the one
      // that maps back to it.
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        const TSysVertex* s = of[corners_[3 * (k - 1) + c]];
        same = same && s != nullptr && s == g->Vertex[c];
      }
      if (same) keep[k - 1] = true;
    }
    for (size_t k = 0; k < facets_.size(); ++k)
      if (!keep[k]) model_.DeleteFacet(facets_[k], /*DeleteIsolatedVertices=*/false);
    for (TSysVertex* s : Sub.Vertices) {
      TSysVertex* v = back(s);
      if (v == nullptr) {
        v = model_.AddVertex(s->Position());
        v->Flags = s->Flags;
        v->VertexColor = s->VertexColor;
        s->LinkTarget = v;
      } else {
        // Mapped back, s is of[Spare2 - 1]; its model vertex has not moved
        // since the copy.
        const TVector3f& p = positions_[s->Spare2 - 1];
        if (p.X != s->X || p.Y != s->Y || p.Z != s->Z) model_.MoveVertex(v, s->Position());
        v->Flags = s->Flags;
      }
    }
    for (TSysFacet* g : Sub.Facets) {
      const uint32_t k = g->GetSpare1();
      if (k != 0 && k <= facets_.size() && keep[k - 1]) {
        facets_[k - 1]->Flags = g->Flags;
        continue;
      }
      TSysFacet* f = model_.AddFacet(back(g->Vertex[0]), back(g->Vertex[1]), back(g->Vertex[2]));
      CopyAttributes(*g, *f);
    }
    for (size_t k = 0; k < vertices_.size(); ++k)
      if (!of[k]) {
        deleted_.insert(vertices_[k]);
        model_.DeleteVertex(vertices_[k], /*DeleteIsolated=*/false);
      }
    return true;
  }

  // The vertices that the merge took out of the model.
  const std::unordered_set<const TSysVertex*>& Deleted() const { return deleted_; }

 private:
  static void CopyAttributes(const TSysFacet& From, TSysFacet& To) {
    To.SetColor(From.GetColor());
    To.Flags = From.Flags;
    To.Normal = From.Normal;
    for (int c = 0; c < 3; ++c) To.CornerNormals[c] = From.CornerNormals[c];
    if (From.GetTexCoords()) To.SetTexCoords(TSysTexture::CreateCopy(*From.GetTexCoords()));
  }

  // Whether the walk takes the facets of a vertex it meets.
  bool Spreads(const TSysVertex* v) const {
    return HasFacetLinks(v) && !(VectorLength3f(VectorSub3f(v->Position(), centre_)) > radius_);
  }

  // The region as Read finds it: its facets and vertices numbered in the
  // order that pass meets them, each facet's corners, each vertex's facets
  // when the walk takes them, and whether the vertex lies on the rim. -1
  // stands for a facet that the walk leaves out: one that came marked.
  struct TGraph {
    std::vector<TSysFacet*> Facets;
    std::vector<TSysVertex*> Vertices;
    std::vector<int32_t> Corners;  // three per facet
    std::vector<uint8_t> Spread;
    std::vector<uint8_t> Rim;
    // The facets of vertex v are Taken[From[v]] up to Taken[From[v + 1]].
    std::vector<int32_t> From;
    std::vector<int32_t> Taken;
    // Facets 0 up to Seeds came from the loop, in the order taken.
    int32_t Seeds = 0;
  };

  // The facets reached from the loop through corners within the radius, in
  // the order of a depth-first walk (the copy's order, which the result
  // follows), the vertices in the order the walk meets them and each
  // facet's corners as their places in that order. The walk
  // runs on the graph that Read takes from the mesh: walked on the mesh
  // itself, each step waited for a load from main memory.
  void Collect(TSysEdgeVertexPtrList& Loop) {
    TGraph g;
    Read(Loop, g);
    std::vector<uint8_t> seen(g.Facets.size(), 0), met(g.Vertices.size(), 0);
    std::vector<int32_t> stack;
    stack.reserve(g.Facets.size());
    for (int32_t f = 0; f < g.Seeds; ++f) {
      seen[f] = 1;
      stack.push_back(f);
    }
    facets_.reserve(g.Facets.size());
    vertices_.reserve(g.Vertices.size());
    rim_.reserve(g.Vertices.size());
    corners_.reserve(3 * g.Facets.size());
    std::vector<uint32_t> place(g.Vertices.size(), 0);
    while (!stack.empty()) {
      const int32_t f = stack.back();
      stack.pop_back();
      facets_.push_back(g.Facets[f]);
      for (int k = 0; k < 3; ++k) {
        // A vertex met before had its facets taken then: none is left to
        // take.
        const int32_t v = g.Corners[3 * static_cast<size_t>(f) + k];
        if (met[v]) {
          corners_.push_back(place[v]);
          continue;
        }
        met[v] = 1;
        place[v] = static_cast<uint32_t>(vertices_.size());
        corners_.push_back(place[v]);
        vertices_.push_back(g.Vertices[v]);
        rim_.push_back(g.Rim[v] != 0);
        if (!g.Spread[v]) continue;
        for (int32_t t = g.From[v]; t < g.From[v + 1]; ++t)
          if (const int32_t h = g.Taken[t]; h >= 0 && !seen[h]) {
            seen[h] = 1;
            stack.push_back(h);
          }
      }
    }
  }

  // Reads the region's graph from the mesh, breadth first, asking for each
  // record some steps before it is read (facets and vertices whole, for the
  // copy too), so that many loads are on the way at once. The facets it
  // has met are marked on the mesh; facets and vertices are numbered in
  // the facets' Index and the vertices' scratch pointers. The marks and
  // both fields are put back before it returns.
  void Read(TSysEdgeVertexPtrList& Loop, TGraph& G) const {
    constexpr size_t kAhead = 8;
    const auto fetch = [](const void* p, size_t bytes) {
      const char* at = static_cast<const char*>(p);
      for (size_t b = 0; b < bytes; b += 64) __builtin_prefetch(at + b);
      __builtin_prefetch(at + bytes - 1);
    };
    TScopedMarks<TSysFacet> seen(wfMark40);
    std::vector<TSysVertex*> vertices;
    std::vector<int32_t> indices;
    std::vector<void*> targets;
    struct TPutBack {
      TScopedMarks<TSysFacet>& Seen;
      const std::vector<TSysVertex*>& Vertices;
      const std::vector<int32_t>& Indices;
      const std::vector<void*>& Targets;
      ~TPutBack() {
        for (size_t k = 0; k < Seen.Items.size(); ++k) Seen.Items[k]->Index = Indices[k];
        for (size_t k = 0; k < Vertices.size(); ++k) Vertices[k]->LinkTarget = Targets[k];
      }
    } putBack{seen, vertices, indices, targets};
    // The number of a facet, numbered when first met; -1 for one that came
    // marked.
    const auto facetId = [&](TSysFacet* f) -> int32_t {
      if (!seen.Marked(f)) {
        const auto id = static_cast<int32_t>(seen.Items.size());
        indices.push_back(f->Index);
        seen.Mark(f);
        f->Index = id;
        fetch(f, sizeof(TSysFacet));
        return id;
      }
      const int32_t id = f->Index;
      return id >= 0 && static_cast<size_t>(id) < seen.Items.size() && seen.Items[id] == f ? id : -1;
    };
    // A vertex is numbered when its scratch pointer names a number whose
    // vertex it is; whether the walk spreads from it is settled then.
    const auto vertexId = [&](TSysVertex* v) -> int32_t {
      const intptr_t at = reinterpret_cast<intptr_t>(v->LinkTarget);
      if (at >= 0 && static_cast<size_t>(at) < vertices.size() && vertices[static_cast<size_t>(at)] == v)
        return static_cast<int32_t>(at);
      const auto id = static_cast<int32_t>(vertices.size());
      targets.push_back(v->LinkTarget);
      vertices.push_back(v);
      G.Spread.push_back(Spreads(v) ? 1 : 0);
      v->LinkTarget = reinterpret_cast<void*>(static_cast<intptr_t>(id));
      return id;
    };
    const std::vector<TSysFacet*>& facets = seen.Items;
    for (TSysVertex* v : Loop)
      for (TSysFacet* f : FacetsOf(v)) facetId(f);
    G.Seeds = static_cast<int32_t>(facets.size());
    size_t f = 0, v = 0;
    while (f < facets.size()) {
      for (; f < facets.size(); ++f) {
        if (f + kAhead < facets.size())
          for (const TSysVertex* c : facets[f + kAhead]->Vertex) fetch(c, sizeof(TSysVertex));
        for (TSysVertex* c : facets[f]->Vertex) G.Corners.push_back(vertexId(c));
      }
      // A vertex's list is asked for two steps of kAhead before the vertex
      // is reached, its facets one step before.
      for (; v < vertices.size(); ++v) {
        if (v + 2 * kAhead < vertices.size()) PrefetchFacetLinks(vertices[v + 2 * kAhead]);
        if (v + kAhead < vertices.size()) {
          const TSysVertex* c = vertices[v + kAhead];
          if (G.Spread[v + kAhead]) {
            for (const TSysFacet* g : FacetsOf(c)) fetch(g, sizeof(TSysFacet));
          } else {
            // The rim test reads the flags of the facets beyond.
            for (const TSysFacet* g : FacetsOf(c)) __builtin_prefetch(&g->Flags);
          }
        }
        G.From.push_back(static_cast<int32_t>(G.Taken.size()));
        if (G.Spread[v])
          for (TSysFacet* g : FacetsOf(vertices[v])) G.Taken.push_back(facetId(g));
      }
    }
    G.From.push_back(static_cast<int32_t>(G.Taken.size()));
    // A vertex with a facet outside the region lies on its rim; one whose
    // facets the walk took has none.
    G.Rim.assign(vertices.size(), 0);
    for (size_t k = 0; k < vertices.size(); ++k)
      if (!G.Spread[k])
        for (const TSysFacet* g : FacetsOf(vertices[k]))
          if (!seen.Marked(g)) G.Rim[k] = 1;
    G.Facets = facets;
    G.Vertices = vertices;
  }

  TSysModel& model_;
  TVector3f centre_{};
  float radius_ = 0;
  std::vector<TSysVertex*> vertices_;
  std::vector<TSysFacet*> facets_;
  std::vector<bool> rim_;
  std::vector<TVector3f> positions_;
  std::vector<uint32_t> corners_;
  std::unordered_set<const TSysVertex*> deleted_;
};

// Whether a loop record still holds only vertices of the model.
bool LoopIntact(const TSysEdgeVertexPtrList* Loop, const std::unordered_set<const TSysVertex*>& Deleted) {
  for (TSysVertex* v : *Loop)
    if (Deleted.count(v)) return false;
  return true;
}

}  // namespace

// The geometry's CloseModelHoles closes holes through these wrappers.
WB_LINKED_REGISTRAR(HoleCloseWrapperUnit, RegisterHoleClosers({&CloseHoleLoop, &ExtendHolesModel, &CloseHolesModelC}));

bool CloseHoleLoop(TSysModel* Model, TSysEdgeVertexPtrList* Loop) {
  if (Model == nullptr || Loop == nullptr) return false;
  // The component closes the marked loops when it runs on a selection: only
  // the given loop is marked, and the marks are put back afterwards.
  std::vector<std::pair<TSysEdgeVertexPtrList*, uint8_t>> marks;
  bool listed = false;
  for (TSysEdgeVertexPtrList* l : Model->Boundaries) {
    marks.emplace_back(l, l->Highlighted);
    l->Highlighted = l == Loop ? 1 : 0;
    listed = listed || l == Loop;
  }
  if (!listed) {
    for (auto& [l, mark] : marks) l->Highlighted = mark;
    return false;
  }
  TwyCloseHolesComponentA c;
  c.OModel = Model;
  c.Selection = true;
  c.Dot1Min = static_cast<float>(std::cos(89.9 * M_PI / 180));
  c.Dot2Max = static_cast<float>(-std::cos(140 * M_PI / 180));
  c.LinkToOthers = true;
  c.Execute();
  const bool closed = Loop->Count == 0;
  for (auto& [l, mark] : marks) l->Highlighted = mark;
  return closed;
}

void ExtendHolesModel(TSysModel* Model, int32_t MinBoundaryFacets, int32_t NumExtension, int32_t ContractSplit) {
  TqeExtendHolesComponentA c;
  c.OModel = Model;
  c.ThresholdType = stThresholdNumberFacets;
  c.MinBoundaryFacets = MinBoundaryFacets;
  c.NumExtension = NumExtension;
  c.ContractSplit = ContractSplit != 0;
  c.Execute();
}

void CloseHolesModelC(TSysModel* Model, bool SkipLargest) {
  if (Model == nullptr) return;
  // Links that exist are current: the editing operations keep them so.
  if (!Model->LinksBuilt) Model->BuildVertexFacetLinks(/*UsePool=*/true);
  // Only the mean side is needed of the side statistics.
  float mean = 0;
  BuildBoundaryLoops(Model, Model->Boundaries, mean);
  const std::vector<TLoopPositions> copies = CopyLoops(Model->Boundaries);
  // The largest loop is known by its copy: the runs rebuild the model's loops.
  int32_t largest = -1;
  if (SkipLargest) {
    float best = -1;
    int32_t i = 0;
    for (TSysEdgeVertexPtrList* loop : Model->Boundaries) {
      if (BoundaryLength(loop) > best) best = BoundaryLength(loop), largest = i;
      ++i;
    }
  }
  const auto setUp = [](TqeCloseHolesComponentC& c) {
    c.SkipLargest = false;
    c.ExtendSelection = false;
    c.SmoothSelection = false;
    c.DecimateRefine = true;
    c.NumDecimateRefine = 1;
  };
  for (size_t i = 0; i < copies.size(); ++i) {
    if (static_cast<int32_t>(i) == largest) continue;
    TSysEdgeVertexPtrList* loop = NearestModelLoop(Model, copies[i]);
    if (loop == nullptr || loop->First == nullptr) continue;
    const TVector3f hole = loop->First->Vertex->Position();
    TLocalHole local(*Model, *loop, mean);
    TSysModel sub;
    local.Copy(sub);
    float subMean = 0;
    sub.Facets.GetMeanEdgeLength(subMean);
    TqeCloseHolesComponentC c;
    setUp(c);
    // A failed run's region is thrown away.
    c.RestoreOnFailure = false;
    // The merge takes back only the facets that changed.
    c.OnlyChangedCornerNormals = true;
    // The cell is measured by the whole model's mean side, as a run on it
    // would measure it.
    if (subMean > 0 && mean > 0) c.PercentageEdgeLength *= mean / subMean;
    c.OModel = &sub;
    c.SetHolePoint(hole);
    const int32_t result = c.Execute();
    if (result != -1 && !local.Merge(sub)) {
      TqeCloseHolesComponentC whole;
      setUp(whole);
      whole.OModel = Model;
      whole.SetHolePoint(hole);
      whole.Execute();
      if (!Model->LinksBuilt) Model->BuildVertexFacetLinks(/*UsePool=*/true);
      BuildBoundaryLoops(Model, Model->Boundaries);
      continue;
    }
    // The loop just closed leaves the list; a loop that the region's work
    // touched means the list is built again.
    Model->Boundaries.Delete(loop);
    bool intact = true;
    for (TSysEdgeVertexPtrList* l : Model->Boundaries) intact = intact && LoopIntact(l, local.Deleted());
    if (!intact) BuildBoundaryLoops(Model, Model->Boundaries);
  }
  // The records left may name vertices that a run deleted.
  Model->Boundaries.Clear();
}

void ClosePlanarHolesModel(TSysModel* Model) {
  if (Model == nullptr || Model->Facets.Count == 0) return;
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  BuildBoundaryLoops(Model, Model->Boundaries);
  for (const TLoopPositions& loop : CopyLoops(Model->Boundaries)) {
    if (loop.empty()) continue;
    const size_t n = loop.size();
    TVector3d centre{};
    for (const TVector3f& p : loop) centre = VectorAdd3d(centre, {p.X, p.Y, p.Z});
    const TVector3f m = {static_cast<float>(centre.X / n), static_cast<float>(centre.Y / n),
                         static_cast<float>(centre.Z / n)};
    TVector3f normal{};
    for (size_t k = 0; k < n; ++k)
      normal = VectorAdd3f(normal, VectorCross3f(VectorSub3f(loop[(k + 1) % n], loop[k]), VectorSub3f(loop[k], m)));
    normal = VectorNormalize3f(VectorScale3f(normal, 1.0f / n));
    // Distances on both sides count: a loop bent below its plane is not flat.
    bool planar = true;
    for (const TVector3f& p : loop) planar = planar && std::fabs(VectorDot3f(VectorSub3f(p, m), normal)) < 1e-5f;
    if (!planar) continue;
    TkuClosePlanarHoleComponentA c;
    c.OModel = Model;
    c.PlanePoint = m;
    c.PlaneNormal = normal;
    c.CreateBoundaryList = false;
    c.SplitLongEdges = false;
    c.Execute();
    if (!Model->LinksBuilt) Model->BuildVertexFacetLinks(/*UsePool=*/true);
    BuildBoundaryLoops(Model, Model->Boundaries);
  }
}
