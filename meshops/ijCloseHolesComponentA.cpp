#include "meshops/ijCloseHolesComponentA.h"

#include "geometry/qeUtilUnit.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijMeshPatchUnit.h"
#include "meshops/ijMinCurvatureComponentA.h"
#include "model/core/SysScratch.h"

WB_REGISTER_CLASS(TijCloseHolesComponentA);

namespace {

// Empties the selected list and forgets the run's patches when the run
// ends, however it ends: a later call of FairHoles works on the whole model.
class TClearOnExit {
 public:
  TClearOnExit(TSysBoundaryList& AList, TModelTail& APatches) : list_(AList), patches_(APatches) {}
  ~TClearOnExit() {
    list_.Clear();
    patches_ = TModelTail();
  }
  TClearOnExit(const TClearOnExit&) = delete;
  TClearOnExit& operator=(const TClearOnExit&) = delete;

 private:
  TSysBoundaryList& list_;
  TModelTail& patches_;
};

}  // namespace

int32_t TijCloseHolesComponentA::Execute() {
  TClearOnExit clear(SelectedBoundaries, patches_);
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  return RunGuarded([&] {
    TSysModel& m = *OModel;
    m.Facets.AndFlags(254);
    BuildBoundaryLoops(&m, m.Boundaries);
    // The fills append their facets, and all later steps work on them only:
    // they walk the model's tail from here instead of the whole model.
    patches_ = TModelTail::After(m);
    // A loop the filler cannot close stays partly filled or open; the next
    // one is closed all the same.
    while (TSysEdgeVertexPtrList* loop = FindNextSelectedLoop())
      ijMeshPatchUnit::FillHole(&m, loop, MaxSteps, 172, 3.4e38f);
    // The whole model's: from here on only the patches' normals change.
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    if (EdgeSwap) {
      // The swaps mark the boundary bits of the patches' corners only; every
      // other vertex gets its bits here, once, as a swap over the whole model
      // gives them (the rim mark is the swap's and does not stay).
      {
        m.BuildVertexFacetLinks(/*UsePool=*/true);
        TClearMarksOnExit<TSysVertexList> rim(m.Vertices, wfMark40);
        m.MarkBoundaryVertices(static_cast<uint8_t>(wfMark40));
      }
      TijEdgeSwapComponentA swap;
      swap.OModel = &m;
      swap.Selection = true;
      swap.OnlyEdgeSwapping = true;
      swap.ExitOnNoProgress = false;
      swap.Tail = patches_;
      swap.Execute();
      if (AddVertices) FairHoles();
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
  for (const TSysVertexPtr* n = Loop->First; n != nullptr;) {
    if (n->Vertex == Vertex) return true;
    n = n->Next;
    if (n == Loop->First) break;
  }
  return false;
}

void TijCloseHolesComponentA::FairHoles() {
  TijMinCurvatureComponentA c;
  c.OModel = OModel;
  c.Tail = patches_;
  if (c.Execute() != 0) throw Exception(c.MessageText);
}
