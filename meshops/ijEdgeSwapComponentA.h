#pragma once
// Edge swapping: the diagonal of two facets is flipped where that lowers the
// bending energy of the mesh (each edge's length times its dihedral angle),
// the best gain first; optionally alternated with Laplacian smoothing steps.
//
// Rim edges, edges between two rim vertices and edges at a vertex with fewer
// than four facets are never swapped, and a swap that would join two
// vertices already joined is refused, so a closed manifold mesh stays one.
// The run works on OModel (a copy of IModel when one is given); with
// Selection only selected facets take part. Vertex mark 0x40 marks the rim
// while it runs. When smoothing runs, the vertices' selection bits end set on
// exactly the vertices that could move.

#include <cstdint>

#include "meshops/ModelTailUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TijEdgeSwapComponentA : public TOperationComponent {
  WB_CLASS(TijEdgeSwapComponentA, TOperationComponent)
  TijEdgeSwapComponentA() = default;

  // 0 on success; -1 with "OModel = nil" or the text of what failed.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Without it, Iterations + 1 rounds of a smoothing step and a swap pass
  // follow the first swap pass.
  bool OnlyEdgeSwapping = true;
  int32_t Iterations = 2;
  // The part of the way to the neighbours' mean a smoothing step moves.
  float Level = 0.625f;
  // Kept for the files that store it; the run does not read it.
  float MaxAngle = 0.5235988f;
  // Rim vertices, and with Selection the vertices on its border, stay.
  bool KeepBoundary = false;
  // Smoothing moves vertices in their tangent planes only.
  bool MeshOptimize = false;
  bool NotEdgeSwapping = false;
  // A swap pass tries at most three swaps per edge.
  bool ExitOnNoProgress = false;
  // With Selection, a caller's promise that every selected facet, and every
  // vertex all of whose facets are selected, lies in this tail, and that the
  // normals before it are current: the run then walks and updates the tail
  // only. Outside it, the vertices' boundary bits
  // are left as they were rather than marked anew. Not stored.
  TModelTail Tail;
  // With Tail, a caller's further promise that no vertex before the tail is
  // selected: the smoothing then clears the selection on the tail's
  // vertices only. Not stored.
  bool ClearBeforeTail = false;

  static void DeclareProperties(TPropertyTable<TijEdgeSwapComponentA>& p) {
    WB_FIELD(OnlyEdgeSwapping);
    WB_FIELD(Iterations);
    WB_FIELD(Level);
    WB_FIELD(MaxAngle);
    WB_FIELD(KeepBoundary);
    WB_FIELD(MeshOptimize);
    WB_FIELD(NotEdgeSwapping);
    WB_FIELD(ExitOnNoProgress);
  }
};
