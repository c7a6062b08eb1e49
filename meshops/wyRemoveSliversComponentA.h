#pragma once
// Needle facets removed vertex by vertex: each pass walks the vertices that
// the model had when the pass began, and at each vertex V its facets F with
// the facet G across V's edge to the vertex after V in F. TypeOfRemoval
// picks the test and repair of the pass: 1 cuts a needle pair across at the
// midpoints of its long edges, 2 splits the wide neighbour of a needle at its
// centroid, 3 splits a poor pair at the mean of its four corners where that
// gives better triangles; after a split of 2 or 3 the edges around the new
// vertex are flipped where that raises the smallest angle. Any other type
// (4, the default) repairs nothing. A repair ends the work at that vertex
// for the pass.
//
// Besides Execute the run can be driven step by step: Prepare, then per pass
// StartIteration and Step until it answers -1. The stepping state points
// into OModel, which nobody else may change between steps. Execute works on
// OModel (a copy of IModel when one is given), recomputes the normals
// afterwards and answers 0, or -1 with the text of what failed.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TSysFacet;
class TSysVertex;

class TwyRemoveSliversComponentA : public TOperationComponent {
  WB_CLASS(TwyRemoveSliversComponentA, TOperationComponent)
  TwyRemoveSliversComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Pass counter 0, the cosines of the angle limits, pooled links.
  void Prepare();
  // Starts the next pass: 0 when one was started, -1 when Iterations are
  // done or the type repairs nothing.
  int32_t StartIteration();
  // One facet of the current vertex; -1 once the pass is through, else 0.
  int32_t Step();

  // The first facet of V's list other than F that holds the vertex after V
  // in F; nil when none.
  static TSysFacet* FindEdgeNeighbour(TSysVertex* V, TSysFacet* F);
  // The tests of the three types on F and G at V; true when they changed
  // the mesh. Each first asks for both facets with normals less than
  // MaxNormalChange apart.
  bool IsNeedlePair(TSysFacet* F, TSysFacet* G, TSysVertex* V) const;
  void CutNeedle(TSysFacet* F, TSysFacet* G, TSysVertex* V);
  bool SplitWideNeighbour(TSysFacet* F, TSysFacet* G, TSysVertex* V);
  bool SplitPairAtCentre(TSysFacet* F, TSysFacet* G, TSysVertex* V);

  TSysVertex* CurrentVertex() const { return vertex_; }
  TSysFacet* CurrentFacet() const { return facet_; }
  TSysFacet* NeighbourFacet() const { return neighbour_; }

  int32_t Iterations = 1;
  int32_t TypeOfRemoval = 4;
  // Degrees.
  float MaxNormalChange = 1.0f;
  float MaxOneFacetAngle = 5.0f;
  float MaxTwoFacetAngle = 15.0f;
  // No sliver threshold is offered: the three tests judge a pair by its
  // angles (and type 3 by its quality before and after), never by one.

  static void DeclareProperties(TPropertyTable<TwyRemoveSliversComponentA>& p) {
    WB_FIELD(Iterations);
    WB_FIELD(TypeOfRemoval);
    WB_FIELD(MaxNormalChange);
    WB_FIELD(MaxOneFacetAngle);
    WB_FIELD(MaxTwoFacetAngle);
  }

 private:
  // The corners of a pair: F = (V, W, U), G holding W, V, K.
  struct TPair {
    TSysVertex *V, *W, *U, *K;
    float CosF, CosG;
  };
  bool PairFor(TSysFacet* F, TSysFacet* G, TSysVertex* V, TPair& P) const;
  bool RunTest(TSysFacet* F, TSysFacet* G);

  int32_t pass_ = 0;
  int32_t vertexCounter_ = 0;
  int32_t vertexTotal_ = 0;
  TSysVertex* vertex_ = nullptr;
  TSysFacet* facet_ = nullptr;
  // Where facet_ stands in the vertex's links.
  int32_t facetPos_ = 0;
  TSysFacet* neighbour_ = nullptr;
  // Written by type 4 and read by nothing, as the stored runs had it.
  TSysFacet* startFacet_ = nullptr;
  float cosNormal_ = 0;
  float cosOne_ = 0;
  float cosTwo_ = 0;
};
