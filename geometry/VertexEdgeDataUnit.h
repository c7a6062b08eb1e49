#pragma once
// Crease lines of a mesh from per-vertex edge data: each vertex names the two
// edges at it across which the surface bends most, with a sharpness that is
// high when those two edges continue each other in a straight line; vertices
// whose records agree along a chain of a given length both ways are flagged.

#include <cstdint>

#include "platform/ObjectRoot.h"

class TSysModel;
class TSysVertex;

// The record of one vertex, held in its scratch pointer (LinkTarget) while
// MarkSharpEdgeChains runs. A vertex without facets or on an open rim keeps
// the initial values: both partners itself, cosines 1, Value 1.
class TVertexEdgeData : public TObject {
 public:
  explicit TVertexEdgeData(TSysVertex* Vertex) : Partner1(Vertex), Partner2(Vertex) {}
  // The other ends of the sharpest and the second sharpest edge.
  TSysVertex* Partner1;
  TSysVertex* Partner2;
  // The cosines of the bends across those edges.
  float Cos1 = 1.0f;
  float Cos2 = 1.0f;
  // Near 1 on a straight crease of sharp folds, 0 on flat surface, reduced
  // where the two sharp edges meet at an angle.
  float Value = 1.0f;
};

// Creates the vertex's record, stores it in its scratch pointer (the caller
// frees it) and fills it. Needs the vertex-facet links; the walk round the
// vertex's fan stops after 100 facets.
void CalcVertexEdgeData(TSysVertex* Vertex);
// Builds the links and sets flag bit 1 (value 2) on every vertex whose
// chains of sharp edges run Count steps both ways through vertices of Value
// above Threshold. A Count below 1 asks for no chain: every vertex above
// Threshold is flagged. The records are freed and the scratch pointers
// cleared before it returns.
void MarkSharpEdgeChains(TSysModel& Model, int32_t Count, float Threshold);
