#pragma once
// Closes the gap between two boundary loops of one mesh with a band of
// triangles whose cross-sections are cubic Hermite curves: each curve leaves
// the first rim in the direction in which the surface runs out of it and
// arrives at the second rim in the direction in which that surface goes on,
// so the band meets both sides smoothly. The band is built into the output
// model, then optionally moved towards a reference ear, decimated and
// refined, edge-swapped and smoothed.

#include <cstdint>
#include <vector>

#include "tools/qeLoftComponentUnit.h"

class TSysEdgeVertexPtrList;
class TSysVertexPtr;

namespace qeloft {
// The index into Nodes2 of the boundary 2 point that each column of boundary
// 1 meets (both loops' nodes oriented, from their first): each column advances one point
// against boundary 1's direction or, while boundary 1 has points to spare,
// repeats the previous one, at most 5 times in a row.
std::vector<int32_t> MatchColumns(const std::vector<TSysVertexPtr*>& Nodes1, const std::vector<TSysVertexPtr*>& Nodes2);
}  // namespace qeloft

class TqeCreateLoftComponentB : public TqeLoftComponent {
  WB_CLASS(TqeCreateLoftComponentB, TqeLoftComponent)
  TqeCreateLoftComponentB();

  // 0 (also when the output model has fewer than two boundary loops, then
  // nothing is built), or -1 with the failure text.
  int32_t Execute() override;
  int32_t SetReferenceEar(TSysModel* Model);
  int32_t SetFacePlate(TSysModel* Model);

  float WeightFactorTop = 1.0f;
  float WeightFactorBottom = 1.0f;
  bool SwapEdges = false;
  bool Smooth = false;
  int32_t SmoothIterations = 2;
  float SmoothLevel = 0.625f;
  bool FastDecimate = false;
  bool Preview = false;

  static void DeclareProperties(TPropertyTable<TqeCreateLoftComponentB>& p) {
    WB_FIELD(WeightFactorTop);
    WB_FIELD(WeightFactorBottom);
    WB_FIELD(SwapEdges);
    WB_FIELD(Smooth);
    WB_FIELD(SmoothIterations);
    WB_FIELD(SmoothLevel);
    WB_FIELD(FastDecimate);
    WB_FIELD(Preview);
  }

 private:
  void Run(TSysModel& M);

  TqeLoftReferences References;
};
