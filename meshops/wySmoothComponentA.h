#pragma once
// Umbrella smoothing with a normal-change limit: each pass moves every
// vertex part of the way towards the mean of its neighbours (scaled by the
// vertex's own value when Weighted, kept in its tangent plane with
// MeshOptimize), but leaves a vertex where it is when the surface around it
// is bent, or the move would turn a facet, by MaxNormalChange degrees or
// more. The targets of a pass are all computed before any vertex moves.
//
// The run works on OModel (a copy of IModel when one is given); with
// Selection only vertices with the selection bit move. Facet normals are
// brought up to date after every pass.

#include <cstdint>

#include "meshops/ModelTailUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TwySmoothComponentA : public TOperationComponent {
  WB_CLASS(TwySmoothComponentA, TOperationComponent)
  TwySmoothComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  int32_t Iterations = 1;
  float Level = 0.625f;
  bool Weighted = false;
  // Degrees; above 179 no normal test is made.
  float MaxNormalChange = 180.0f;
  bool MeshOptimize = false;
  // With Selection, a caller's promise that every selected vertex lies in
  // this tail, with all its facets, and that the normals before it are
  // current: only the tail is walked and its facet normals updated. Not
  // stored.
  TModelTail Tail;

  static void DeclareProperties(TPropertyTable<TwySmoothComponentA>& p) {
    WB_FIELD(Iterations);
    WB_FIELD(Level);
    WB_FIELD(Weighted);
    WB_FIELD(MaxNormalChange);
    WB_FIELD(MeshOptimize);
  }
};
