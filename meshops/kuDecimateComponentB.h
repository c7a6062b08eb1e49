#pragma once
// Decimation by quadric edge contraction: the cheapest edge by the quadric
// error of its merged vertex is contracted first, until the target facet
// count is reached. Only edges whose contraction keeps the surface a
// manifold and turns no facet over are taken.
//
// The run works on OModel (a copy of IModel when one is given) in
// coordinates normalised to the mesh's spread and maps them back on every
// exit, a failure or a cancel through the gauge included; vertices the run
// did not move keep their positions exactly. Work objects hang in the
// vertices' scratch pointers and the facets' owned-object slots during the
// run and are gone when it returns; vertex mark 0x40 marks merged-away
// vertices while it runs.

#include <cmath>
#include <cstdint>

#include "foundation/containers/BinaryHeap.h"
#include "meshops/VertexTypeDataUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysVertex;

WB_ENUM(TkuDecimationBType, uint8_t, dtTrianglesAfter, dtPercentage);
WB_ENUM(TkuDecimationQuality, uint8_t, dqMax, dqHigh);

class TVPairs;

// A vertex's quadric (upper triangle of the symmetric 4 x 4 matrix, row by
// row: q11 q12 q13 q14 q22 q23 q24 q33 q34 q44) and its pairs.
class TDecimateBVertexData : public TVertexTypeDataVertex {
 public:
  double Q[10] = {};
  TVPairs* Pairs = nullptr;  // first of the vertex's pair list
  int32_t Stamp = 0;
  // Where the vertex was before normalising, for vertices that never move.
  TVector3f Original{};
  bool Moved = false;
  // On a rim: a rim vertex, or a complex one with a one-facet side (the
  // corners of a one-facet-wide strip classify as complex).
  bool OnRim = false;
};

class TDecimateBFacetData : public TObject {
 public:
  TVector3f CandidateNormal{};
  // The normal the facet had when the run began.
  TVector3f StartNormal{};
  float Area = 0.0f;
  // Bit i: a pair exists for the side from corner i to corner (i + 1) mod 3.
  uint8_t SideFlags = 0;
};

// A candidate edge. Key is minus the contraction cost; HeapIndex -1 when the
// pair is out of the heap. The pair is listed at both ends: Next[k] and
// Prev[k] link it in the list of its end k (V1 for 0, V2 for 1).
class TVPairs : public THeapObject {
 public:
  TSysVertex* V1 = nullptr;
  TSysVertex* V2 = nullptr;
  TVector3f Position{};
  int32_t Stamp = 0;
  uint8_t Valid = 0;
  TVPairs* Next[2] = {nullptr, nullptr};
  TVPairs* Prev[2] = {nullptr, nullptr};
};

class TkuDecimateComponentB : public TOperationComponent {
  WB_CLASS(TkuDecimateComponentB, TOperationComponent)
  TkuDecimateComponentB() { Selection = true; }

  // 0 on success (also when there is nothing to do), -1 with the reason in
  // MessageText.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  float GetMaxEdgeLength() const { return std::sqrt(MaxEdgeLengthSquared); }
  void SetMaxEdgeLength(float Value) { MaxEdgeLengthSquared = Value * Value; }

  int32_t TrianglesAfter = 10000;
  float Percentage = 50.0f;
  TkuDecimationBType DecimationType = dtPercentage;
  // Whether rim vertices may take part in contractions.
  bool DecimateBoundary = true;
  // Kept for the files that store them; the run does not read them.
  TkuDecimationQuality DecimationQuality = dqMax;
  float SliverThreshold = 0.35f;
  bool EdgeLengthPenalty = false;

  static void DeclareProperties(TPropertyTable<TkuDecimateComponentB>& p) {
    WB_FIELD(TrianglesAfter);
    WB_FIELD(Percentage);
    WB_FIELD(DecimationType);
    WB_FIELD(DecimateBoundary);
    WB_FIELD(DecimationQuality);
    WB_FIELD(SliverThreshold);
    WB_PROPERTY(MaxEdgeLength);
    WB_FIELD(EdgeLengthPenalty);
  }

 private:
  float MaxEdgeLengthSquared = 25.0f;
};
