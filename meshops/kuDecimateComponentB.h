#pragma once
// Decimation by quadric edge contraction: the cheapest edge by the quadric
// error of its merged vertex is contracted first, until the target facet
// count is reached. Only edges whose contraction keeps the surface a
// manifold and turns no facet over are taken.
//
// The run works on OModel (a copy of IModel when one is given). It reads the
// mesh once into flat arrays (positions normalised to the mesh's spread,
// corner lists per vertex, the candidate edges and their heap), contracts
// there, and writes the result back into the model in model coordinates on
// every exit, a failure or a cancel through the gauge included; vertices the
// run did not move keep their positions exactly, and the model's
// vertex-facet links are built on return. Vertex mark 0x40 and the
// vertices' scratch pointers are borrowed while it runs.

#include <cmath>
#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

WB_ENUM(TkuDecimationBType, uint8_t, dtTrianglesAfter, dtPercentage);
WB_ENUM(TkuDecimationQuality, uint8_t, dqMax, dqHigh);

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
