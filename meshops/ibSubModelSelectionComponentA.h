#pragma once
// Keeping some of the unconnected pieces of a mesh: the model is split into
// its pieces (facets connected through shared vertices) and the output keeps
// the largest, the one nearest to a reference point or curve, those that a
// second model does not hide from the reference point, or those above an
// area. Beside it the piece marking it uses and the capping of boundary
// loops with fans.
//
// Callers set the public fields and run it on OModel (optionally from
// IModel). Bit 0 of facets and vertices is a scratch mark during the run
// and is clear on the output afterwards.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;
class TSysSpline;
class TSysVertex;

class TibSubModelSelectionComponentA : public TOperationComponent {
  WB_CLASS(TibSubModelSelectionComponentA, TOperationComponent)
  TibSubModelSelectionComponentA() = default;

  // -1 (no message) without an output model, else 0. A mode that finds no
  // piece to keep leaves the output as modes 0 and 1 found it, empty in
  // modes 2 and 3.
  int32_t Execute() override;

  // Set during a run when the component copied the output model as input.
  bool InputCopyMade = false;
  // The occluding model of mode 2 (not owned).
  TSysModel* SecondModel = nullptr;
  TVector3f ReferencePoint{};
  // When set, mode 1 sums the distances of its control points (not owned).
  TSysSpline* ReferenceCurve = nullptr;
  // 0 largest piece, 1 nearest piece, 2 pieces not hidden by SecondModel,
  // 3 pieces with more area than AreaThreshold.
  uint8_t Mode = 0;
  float AreaThreshold = 10.0f;
};

// Clears bit 0 of every facet and vertex, then sets it on every facet and
// vertex reachable from StartVertex through shared vertices. Builds the
// vertex-facet links when missing.
void MarkConnectedPiece(TSysModel& Model, TSysVertex* StartVertex);
// Fills every boundary loop with a fan around the loop's centre, the fan
// wound like the facets along the loop. True for a nil model, a model
// without loops, and when every loop was filled; false at the first loop
// whose first edge has no facet.
bool CapBoundaryLoops(TSysModel* Model);
