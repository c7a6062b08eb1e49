#include "meshops/ijCloseHolesComponentA.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijMeshPatchUnit.h"
#include "meshops/ijMinCurvatureComponentA.h"
#include "model/core/SysCreaseAngle.h"
#include "model/core/SysFacetSides.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/SysVertexRingWalk.h"

WB_REGISTER_CLASS(TijCloseHolesComponentA);

namespace {

// Empties the selected list and forgets the run's patches and promises when
// the run ends, however it ends: a later call of FairHoles works on the
// whole model.
class TClearOnExit {
 public:
  TClearOnExit(TSysBoundaryList& AList, TModelTail& APatches, float& AFairLength, bool& ALoopsCurrent,
               bool& ANormalsCurrent)
      : list_(AList),
        patches_(APatches),
        fairLength_(AFairLength),
        loopsCurrent_(ALoopsCurrent),
        normalsCurrent_(ANormalsCurrent) {}
  ~TClearOnExit() {
    list_.Clear();
    patches_ = TModelTail();
    fairLength_ = -1;
    loopsCurrent_ = false;
    normalsCurrent_ = false;
  }
  TClearOnExit(const TClearOnExit&) = delete;
  TClearOnExit& operator=(const TClearOnExit&) = delete;

 private:
  TSysBoundaryList& list_;
  TModelTail& patches_;
  float& fairLength_;
  bool& loopsCurrent_;
  bool& normalsCurrent_;
};

// Clears the selection of the facets before the tail when the run ends
// before the walk after the fills has done it.
class TOldSelectionGuard {
 public:
  TOldSelectionGuard(TSysModel& AModel, const TModelTail& ATail) : model_(AModel), anchor_(ATail.FacetAnchor) {}
  ~TOldSelectionGuard() {
    if (done_ || anchor_ == nullptr) return;
    for (TSysFacet* f : model_.Facets) {
      f->Flags &= 254;
      if (f == anchor_) break;
    }
  }
  TOldSelectionGuard(const TOldSelectionGuard&) = delete;
  TOldSelectionGuard& operator=(const TOldSelectionGuard&) = delete;
  void Done() { done_ = true; }

 private:
  TSysModel& model_;
  TSysFacet* anchor_;
  bool done_ = false;
};

// The boundary bits that the model's MarkBoundaryVertices gives V; the mark
// 0x40 that it adds is left out, as the closer clears it right after, and
// the scratch bit 0x80 is cleared again on the corners it was set on.
// Called for every vertex in list order, it gives the bits of that walk.
void MarkBoundaryAt(TSysVertex* V) {
  V->Flags &= 125 - wfMark40;
  if (!HasFacetLinks(V)) return;
  const bool open = MarkOpenNeighbours(V);
  for (TSysFacet* f : FacetsOf(V))
    for (TSysVertex* c : f->Vertex) c->Flags &= ~wfMark80;
  if (open) V->Flags |= vfOpenBoundary;
}

// The boundary marking beyond the mask, for a model without facets that
// hold a corner twice: only an end of a side that one facet alone holds
// gets the open bit there, and the loops hold every such end, also after
// the fills, which join loop vertices only.
class TRimMarks {
 public:
  // The loop vertices.
  explicit TRimMarks(const TSysModel& M) {
    for (const TSysEdgeVertexPtrList* l : M.Boundaries)
      for (const TSysVertexPtr* n = l->First; n != nullptr;) {
        rim_.push_back(n->Vertex);
        n = n->Next;
        if (n == l->First) break;
      }
    std::sort(rim_.begin(), rim_.end());
    rim_.erase(std::unique(rim_.begin(), rim_.end()), rim_.end());
  }
  // For every vertex: the mask.
  static void Pass(TSysVertex* V) { V->Flags &= kKept; }
  void Finish() const {
    for (TSysVertex* q : rim_) {
      auto shared = [q](const TSysVertex* w) {
        int n = 0;
        for (const TSysFacet* f : FacetsOf(q)) n += f->HasVertex(w) ? 1 : 0;
        return n;
      };
      bool open = false;
      for (const TSysFacet* f : FacetsOf(q))
        for (const TSysVertex* c : f->Vertex) open = open || (c != q && shared(c) == 1);
      if (open) q->Flags |= vfOpenBoundary;
    }
  }

  static constexpr uint32_t kKept = 125 - wfMark40;

 private:
  std::vector<TSysVertex*> rim_;
};

// After the fills: what the model's RecalcNormals gives (facet and corner
// normals) and, with MarkBoundary, the boundary bits that MarkBoundaryVertices
// gives every vertex, with the selection of the facets before the tail
// cleared, in one walk over the facets and one over the vertices; with
// ClearForFairing that walk also clears every vertex's scratch pointer,
// mark 0x40 and selection bit, as the fairing would on its own. With
// NormalsCurrent (the normals were current before the fills) only the tail's
// facet normals and the corner normals at its corners are recomputed: the
// fills append facets and change no other, so no other input changed.
// Answers the side-length sum of the facets before the tail, as the mean side
// length adds them up in list order.
double RecalcAfterFills(TSysModel& M, const TModelTail& Tail, bool MarkBoundary, bool ClearForFairing,
                        bool NormalsCurrent) {
  M.BuildVertexFacetLinks(/*UsePool=*/true);
  double oldSides = 0;
  bool old = Tail.FacetAnchor != nullptr, twice = false;
  for (TSysFacet* f : M.Facets) {
    const bool before = old;
    if (old) {
      f->Flags &= 254;
      oldSides += FacetSideSum(f);
      old = f != Tail.FacetAnchor;
    }
    if (!before || !NormalsCurrent) CalcFacetNormalPrecise(f, f->Normal);
    twice = twice || f->Vertex[0] == f->Vertex[1] || f->Vertex[1] == f->Vertex[2] || f->Vertex[2] == f->Vertex[0];
  }
  // The loops from an edge list may follow other rules: marked in full.
  std::optional<TRimMarks> rim;
  if (MarkBoundary && !twice && !M.HasEdgeList()) rim.emplace(M);
  const float cosCrease = CreaseCosine(M);
  if (NormalsCurrent)
    for (TSysVertex* v : CornersOf(Tail.Facets(M))) CalcVertexCornerNormalsByAngle(v, cosCrease);
  // Without facets the recompute leaves the corner normals; the marking
  // still runs.
  const bool allNormals = M.Facets.Count != 0 && !NormalsCurrent;
  if (!allNormals && !MarkBoundary && !ClearForFairing) return oldSides;
  auto step = [&](TSysVertex* v) {
    if (allNormals) CalcVertexCornerNormalsByAngle(v, cosCrease);
    if (rim)
      rim->Pass(v);
    else if (MarkBoundary)
      MarkBoundaryAt(v);
    if (ClearForFairing) {
      v->LinkTarget = nullptr;
      v->Flags &= ~(wfMark40 | vfSelected);
    }
  };
  // Only the steps that read the facets gain from fetching them ahead.
  if (allNormals || (MarkBoundary && !rim))
    ForEachVertexFetchingAhead(M, step);
  else
    for (TSysVertex* v : M.Vertices) step(v);
  if (rim) rim->Finish();
  return oldSides;
}

// The model's mean side length as the facet list gives it, from the sum over
// the facets before the tail and the tail's facets now.
float MeanSideAfter(const TSysModel& M, const TModelTail& Tail, double OldSides) {
  if (M.Facets.Count == 0) return 0;
  double sum = OldSides;
  for (TSysFacet* f = Tail.FirstFacet(M); f != nullptr; f = TModelTail::Next(M, f)) sum += FacetSideSum(f);
  return static_cast<float>(sum / (3.0 * M.Facets.Count));
}

}  // namespace

int32_t TijCloseHolesComponentA::Execute() {
  TClearOnExit clear(SelectedBoundaries, patches_, fairLength_, LoopsCurrent, NormalsCurrent);
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  return RunGuarded([&] {
    TSysModel& m = *OModel;
    // The fills append their facets, and all later steps work on them only:
    // they walk the model's tail from here instead of the whole model.
    patches_ = TModelTail::After(m);
    // The old selection goes in the walk after the fills (nothing before it
    // reads it), or here when the run fails before.
    TOldSelectionGuard oldSelection(m, patches_);
    if (!LoopsCurrent) BuildBoundaryLoops(&m, m.Boundaries);
    // A loop the filler cannot close stays partly filled or open; the next
    // one is closed all the same.
    while (TSysEdgeVertexPtrList* loop = FindNextSelectedLoop())
      ijMeshPatchUnit::FillHole(&m, loop, MaxSteps, 172, 3.4e38f);
    // The whole model's normals: from here on only the patches' change.
    // With the swap, every vertex also gets its boundary bits here, once, as
    // a swap over the whole model gives them: the swaps mark the patches'
    // corners only.
    const bool fair = EdgeSwap && AddVertices;
    const double oldSides =
        RecalcAfterFills(m, patches_, /*MarkBoundary=*/EdgeSwap, /*ClearForFairing=*/fair, NormalsCurrent);
    oldSelection.Done();
    if (EdgeSwap) {
      TijEdgeSwapComponentA swap;
      swap.OModel = &m;
      swap.Selection = true;
      swap.OnlyEdgeSwapping = true;
      swap.ExitOnNoProgress = false;
      swap.Tail = patches_;
      swap.Execute();
      if (fair) {
        fairLength_ = MeanSideAfter(m, patches_, oldSides);
        FairHoles();
      }
    }
    MessageText.clear();
  });
}

TSysEdgeVertexPtrList* TijCloseHolesComponentA::FindNextSelectedLoop() {
  for (TSysEdgeVertexPtrList* s : SelectedBoundaries) {
    if (s->First == nullptr) continue;
    const TSysVertex* first = s->First->Vertex;
    const TSysVertex* last = s->LastNode()->Vertex;
    for (TSysEdgeVertexPtrList* l : OModel->Boundaries)
      if (LoopContainsVertex(l, first) && LoopContainsVertex(l, last)) {
        SelectedBoundaries.Delete(s);
        return l;
      }
  }
  return nullptr;
}

bool TijCloseHolesComponentA::LoopContainsVertex(const TSysEdgeVertexPtrList* Loop, const TSysVertex* Vertex) {
  for (const TSysVertex* v : *Loop)
    if (v == Vertex) return true;
  return false;
}

void TijCloseHolesComponentA::FairHoles() {
  TijMinCurvatureComponentA c;
  c.OModel = OModel;
  c.Tail = patches_;
  c.EdgeLength = fairLength_;
  // The walk after the fills cleared the vertices' scratch state; the swap
  // touched only the patches'.
  c.ClearBeforeTail = fairLength_ >= 0;
  if (c.Execute() != 0) throw Exception(c.MessageText);
}
