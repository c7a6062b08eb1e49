#pragma once
// Closing chosen holes of a mesh: each selected boundary loop is filled by
// the patch filler without new vertices, the new facets (selected, and only
// they) are improved by edge swapping and, on request, faired with interior
// vertices added.
//
// Callers build the model's boundary loops, add copies of the loops to close
// to SelectedBoundaries and run the component on OModel in place; a copy is
// matched again by its first and last vertex, so a loop that changed in
// between is skipped. The list is empty again after every run.

#include <cstdint>

#include "meshops/ModelTailUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TijCloseHolesComponentA : public TOperationComponent {
  WB_CLASS(TijCloseHolesComponentA, TOperationComponent)
  TijCloseHolesComponentA() = default;

  // 0; -1 with "OModel = nil" without an output model, or with the text of
  // what failed (a boundary that does not close).
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // The model loop that the first matching selected copy names (the copy is
  // deleted); nil when no copy matches.
  TSysEdgeVertexPtrList* FindNextSelectedLoop();
  static bool LoopContainsVertex(const TSysEdgeVertexPtrList* Loop, const TSysVertex* Vertex);
  void FairHoles();

  TSysBoundaryList SelectedBoundaries;
  // Fair the new facets after the swap (only with EdgeSwap).
  bool AddVertices = false;
  bool EdgeSwap = true;
  // Step limit of each fill; -1 none.
  int32_t MaxSteps = -1;
  // A caller's promise that OModel's Boundaries hold the loops that
  // BuildBoundaryLoops gives for the model as it is now (built by the caller,
  // nothing changed since): the run then does not build them again. Not
  // stored; false again after every run.
  bool LoopsCurrent = false;
  // A caller's promise that OModel's facet normals and corner normals are
  // what its RecalcNormals gives now: the recompute after the fills then
  // redoes only what the patches touch, with the same result. Not stored;
  // false again after every run.
  bool NormalsCurrent = false;

 private:
  // The part of the model's lists the fills of the current run appended.
  TModelTail patches_;
  // The model's mean side length when the run's fairing starts, taken
  // without a walk over the whole model; below 0 unknown.
  float fairLength_ = -1;
};
