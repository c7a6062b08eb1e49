#include "meshops/ijCloseHolesComponentA.h"

#include "geometry/qeUtilUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "meshops/ijMeshPatchUnit.h"
#include "meshops/ijMinCurvatureComponentA.h"

WB_REGISTER_CLASS(TijCloseHolesComponentA);

namespace {

// Empties the selected list when the run ends, however it ends.
class TClearOnExit {
 public:
  explicit TClearOnExit(TSysBoundaryList& AList) : list_(AList) {}
  ~TClearOnExit() { list_.Clear(); }
  TClearOnExit(const TClearOnExit&) = delete;
  TClearOnExit& operator=(const TClearOnExit&) = delete;

 private:
  TSysBoundaryList& list_;
};

}  // namespace

int32_t TijCloseHolesComponentA::Execute() {
  TClearOnExit clear(SelectedBoundaries);
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  return RunGuarded([&] {
    TSysModel& m = *OModel;
    m.Facets.AndFlags(254);
    BuildBoundaryLoops(&m, m.Boundaries);
    // A loop the filler cannot close stays partly filled or open; the next
    // one is closed all the same.
    while (TSysEdgeVertexPtrList* loop = FindNextSelectedLoop())
      ijMeshPatchUnit::FillHole(&m, loop, MaxSteps, 172, 3.4e38f);
    m.RecalcNormals(nullptr, true, true);
    if (EdgeSwap) {
      EdgeSwapModel(nullptr, &m, nullptr,
                    TEdgeSwapOptions{.Selection = true, .OnlyEdgeSwapping = true, .ExitOnNoProgress = false});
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
  if (c.Execute() != 0) throw Exception(c.MessageText);
}
