#pragma once
// Fast decimation: the smallest facet goes first, collapsed along its
// shortest side towards the more curved end, or, when it is a flat cap (a
// corner of 60 degrees or less, or of 120 or more, at its shortest side),
// by moving its middle corner onto its longest side. Cheaper than the
// quadric decimation; a collapse or move that would turn a facet over or
// make the surface non-manifold is left out.
//
// Works on OModel in place (a copy of IModel when one is given); ends with
// the mesh clean-up. Facets' owned-object slots point to their candidate
// objects while it runs and are nil again when it returns.

#include <cstdint>
#include <memory>

#include "foundation/containers/BinaryHeap.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysFacet;
class TSysVertex;

// One candidate facet; Key is minus its area.
class TpuFastDecimateObj : public THeapObject {
 public:
  TSysFacet* Facet = nullptr;
};

// A facet as the collapse sees it: corners (A, B, Q) with |AB| <= |BQ| <=
// |QA| (the winding may differ from the facet's); for side i (A-B, B-Q,
// Q-A) its length, the facet across it and that facet's corner opposite the
// side (nil on a rim); for each corner the cosine of its angle (0 when a
// side at it is shorter than 1e-6).
class TFacetNeighbour : public TObject {
 public:
  explicit TFacetNeighbour(TSysFacet* F);

  // The absolute ring curvature of corner I, computed on first use.
  float Curvature(int I);

  TSysFacet* Facet;
  TSysVertex* Corner[3] = {};
  float SideLength[3] = {};
  TSysFacet* SideFacet[3] = {};
  TSysVertex* SideOpposite[3] = {};
  float CornerCos[3] = {};

 private:
  float curvature_[3] = {-1, -1, -1};
};

// The mean over V's one-ring list (V first and counted) of the normal part
// of each edge divided by its squared length, along the angle-weighted
// vertex normal; 1e6 when an edge at V has fewer than two facets.
float RingCurvature(TSysVertex* V);

class TpuFastDecimateComponentA : public TOperationComponent {
  WB_CLASS(TpuFastDecimateComponentA, TOperationComponent)
  TpuFastDecimateComponentA() = default;

  // 0 on success; -1 with "OModel = nil" or with the text of what failed;
  // 1 with "cannot operate on point clouds" for a model without facets.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Stop once the facet count is not above EndCount, once the candidates
  // left are at most Percentage percent of those at the start, or once the
  // smallest candidate is larger than EndSize.
  int32_t EndCount = 0;
  float Percentage = 0.0f;
  float EndSize = 1000000.0f;

  static void DeclareProperties(TPropertyTable<TpuFastDecimateComponentA>& p) {
    WB_FIELD(EndCount);
    WB_FIELD(Percentage);
    WB_FIELD(EndSize);
  }
};
