#include "meshops/HoleCloseWrapperUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "geometry/qeUtilUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/qeCloseHolesComponentC.h"
#include "meshops/qeExtendHolesComponentA.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/ibSysTexture.h"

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
  // The region's vertices point at their copies through their scratch
  // pointers meanwhile.
  void Copy(TSysModel& Sub) const {
    std::vector<void*> saved;
    saved.reserve(vertices_.size());
    for (TSysVertex* v : vertices_) saved.push_back(v->LinkTarget);
    struct TRestore {
      const std::vector<TSysVertex*>& Vertices;
      const std::vector<void*>& Saved;
      ~TRestore() {
        for (size_t k = 0; k < Vertices.size(); ++k) Vertices[k]->LinkTarget = Saved[k];
      }
    } restore{vertices_, saved};
    for (size_t k = 0; k < vertices_.size(); ++k) {
      TSysVertex* v = vertices_[k];
      TSysVertex* s = Sub.AddVertex(v->Position());
      s->Flags = v->Flags;
      s->VertexColor = v->VertexColor;
      s->Spare2 = static_cast<uint32_t>(k + 1);
      v->LinkTarget = s;
    }
    const auto copy = [](const TSysVertex* v) { return static_cast<TSysVertex*>(v->LinkTarget); };
    // The copies come from a pool of the region's own, which goes with it
    // at once.
    Sub.Facets.CreatePool(static_cast<int32_t>(facets_.size()));
    TStaticMemoryScope pooled(*Sub.Facets.Pool);
    for (size_t k = 0; k < facets_.size(); ++k) {
      const TSysFacet* f = facets_[k];
      TSysFacet* g = Sub.AddFacet(copy(f->Vertex[0]), copy(f->Vertex[1]), copy(f->Vertex[2]));
      CopyAttributes(*f, *g);
      g->Spare1 = static_cast<uint32_t>(k + 1);
    }
  }

  // Puts the region back as Sub has it. False, with the model untouched,
  // when Sub's rim is not the region's (then the caller closes the hole on
  // the whole model).
  // Each vertex of Sub points at its model vertex through its scratch
  // pointer (Sub is thrown away afterwards).
  bool Merge(TSysModel& Sub) {
    std::vector<TSysVertex*> of(vertices_.size(), nullptr);
    for (TSysVertex* s : Sub.Vertices) {
      s->LinkTarget = nullptr;
      const uint32_t k = s->Spare2;
      if (k == 0 || k > vertices_.size()) continue;
      if (of[k - 1]) return false;
      of[k - 1] = s;
    }
    for (size_t k = 0; k < vertices_.size(); ++k)
      if (rim_[k] && (!of[k] || of[k]->Position().X != vertices_[k]->X || of[k]->Position().Y != vertices_[k]->Y ||
                      of[k]->Position().Z != vertices_[k]->Z))
        return false;
    const auto back = [](const TSysVertex* s) { return static_cast<TSysVertex*>(s->LinkTarget); };
    for (size_t k = 0; k < vertices_.size(); ++k)
      if (of[k]) of[k]->LinkTarget = vertices_[k];
    std::vector<bool> keep(facets_.size(), false);
    for (TSysFacet* g : Sub.Facets) {
      const uint32_t k = g->Spare1;
      if (k == 0 || k > facets_.size()) continue;
      const TSysFacet* f = facets_[k - 1];
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && back(g->Vertex[c]) != nullptr && back(g->Vertex[c]) == f->Vertex[c];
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
        if (v->X != s->X || v->Y != s->Y || v->Z != s->Z) model_.MoveVertex(v, s->Position());
        v->Flags = s->Flags;
      }
    }
    for (TSysFacet* g : Sub.Facets) {
      const uint32_t k = g->Spare1;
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
    To.Color = From.Color;
    To.Flags = From.Flags;
    To.Normal = From.Normal;
    for (int c = 0; c < 3; ++c) To.CornerNormals[c] = From.CornerNormals[c];
    if (From.TexCoords) To.TexCoords = TSysTexture::CreateCopy(*From.TexCoords);
  }

  // The facets reached from the loop through corners within the radius.
  // What the walk has met is marked on the mesh (the marks go with the
  // walk): set lookups cost more than the rest of the region's work.
  void Collect(TSysEdgeVertexPtrList& Loop) {
    TScopedMarks<TSysFacet> seen(wfMark40);
    TScopedMarks<TSysVertex> met(wfMark40);
    std::vector<TSysFacet*> stack;
    for (TSysVertex* v : Loop)
      if (v->Facets)
        for (TSysFacet* f : *v->Facets)
          if (seen.MarkOnce(f)) stack.push_back(f);
    while (!stack.empty()) {
      TSysFacet* f = stack.back();
      stack.pop_back();
      facets_.push_back(f);
      for (TSysVertex* v : f->Vertex) {
        // A vertex met before had its facets taken then: none is left to
        // take.
        if (!met.MarkOnce(v)) continue;
        vertices_.push_back(v);
        if (VectorLength3f(VectorSub3f(v->Position(), centre_)) > radius_ || !v->Facets) continue;
        for (TSysFacet* g : *v->Facets)
          if (seen.MarkOnce(g)) stack.push_back(g);
      }
    }
    // A vertex with a facet outside the region lies on its rim.
    rim_.assign(vertices_.size(), false);
    for (size_t k = 0; k < vertices_.size(); ++k)
      if (vertices_[k]->Facets)
        for (TSysFacet* f : *vertices_[k]->Facets)
          if (!seen.Marked(f)) rim_[k] = true;
  }

  TSysModel& model_;
  TVector3f centre_{};
  float radius_ = 0;
  std::vector<TSysVertex*> vertices_;
  std::vector<TSysFacet*> facets_;
  std::vector<bool> rim_;
  std::unordered_set<const TSysVertex*> deleted_;
};

// Whether a loop record still holds only vertices of the model.
bool LoopIntact(const TSysEdgeVertexPtrList* Loop, const std::unordered_set<const TSysVertex*>& Deleted) {
  for (TSysVertex* v : *Loop)
    if (Deleted.count(v)) return false;
  return true;
}

}  // namespace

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
