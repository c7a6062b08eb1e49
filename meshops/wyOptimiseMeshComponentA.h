#pragma once
// Needles split and edges flipped vertex by vertex: at each vertex V (new
// vertices included, in list order) every facet that is a needle at V (an
// angle of 10 degrees or less there) is split by a new vertex placed between
// the bisectors of the two neighbouring facets, where that gives better
// triangles and keeps the normals within MaxNormalChange degrees; then the
// edges around V are flipped where that raises the smallest angle. A needle
// on the mesh's rim is never split.
//
// Besides Execute the run can be driven step by step (an editor's "Optimise
// A" tab): Prepare, Restart, then Step with a count until it answers -1. The
// stepping state points into OModel, which nobody else may change between
// steps. Execute works on OModel (a copy of IModel when one is given) and
// answers 0, or -1 with the text of what failed.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysFacet;
class TSysVertex;

WB_ENUM(TOptimiseMeshMethod, uint8_t, omm_OptimiseA);

class TwyOptimiseMeshComponentA : public TOperationComponent {
  WB_CLASS(TwyOptimiseMeshComponentA, TOperationComponent)
  TwyOptimiseMeshComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Frees OModel's search cubes, clears its boundary loops, pooled links.
  void Prepare();
  // The current vertex becomes the first one, with its first facet.
  void Restart();
  // Count facet steps; -1 once no vertex is left, else 0.
  int32_t Step(int32_t Count);

  // Splits F, a facet of the current vertex, where it is a needle there (see
  // above); with Preview nothing changes and the split's corners and point
  // are kept for DrawState. True when the split was made (or, with Preview,
  // would be).
  bool SplitNeedle(TSysFacet* F, bool Preview);

  TSysVertex* CurrentVertex() const { return vertex_; }
  TSysFacet* CurrentFacet() const { return facet_; }
  const TVector3f& PreviewPoint() const { return previewPoint_; }

  TOptimiseMeshMethod Method = omm_OptimiseA;
  // Degrees.
  float MaxNormalChange = 90.0f;
  // No distance limit is offered: a split is bounded by the normal limit
  // and the corner angles, and the flips around a vertex by the fixed 0.01.

  static void DeclareProperties(TPropertyTable<TwyOptimiseMeshComponentA>& p) {
    WB_FIELD(Method);
    WB_FIELD(MaxNormalChange);
  }

 private:
  // The step display (view/drawing/wyOptimiseMeshComponentADraw.h) makes the
  // split preview it shows.
  friend void DrawState(TwyOptimiseMeshComponentA& Component);

  TSysVertex* vertex_ = nullptr;
  TSysFacet* facet_ = nullptr;
  // Where facet_ stands in the vertex's links.
  int32_t facetPos_ = 0;
  // X, V2, V1 and Y of the last preview, and its point.
  TSysVertex* preview_[4] = {nullptr, nullptr, nullptr, nullptr};
  TVector3f previewPoint_{};
};
