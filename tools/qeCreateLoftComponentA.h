#pragma once
// Bridges two boundary loops of one mesh with a tensor-product spline
// surface: a control net of outer and inner offsets of both rims (and
// optionally a middle row) is evaluated as uniform Catmull-Rom or B-spline
// patches and stitched into triangles in the output model, which can then be
// pushed off a reference ear and a face plate, decimated and refined.

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/qeLoftComponentUnit.h"
#include "tools/qeLoftGridUnit.h"

class TSearch3D;
class TSysVertex;
class TSysVertexPtr;

namespace qeloft {
// The boundary 2 index of each column of boundary 1 (Nodes1 from its first
// node): every boundary 2 point is tried as the start and the trial of the
// smallest total distance kept (the first of equal ones).
std::vector<int32_t> MatchColumnsByTrials(const std::vector<TSysVertexPtr*>& Nodes1,
                                          const std::vector<TSysVertexPtr*>& Nodes2);

// The control net of the spline loft, one column per point of the larger
// loop: rows outer offset, rim and inner offset of boundary 1, the middle
// row (with one extra layer), then inner offset, rim (row P) and outer
// offset of boundary 2. Beside it the offset factors, the matching and the
// rim vertex of each column (nil on boundary 2 where a column repeats its
// predecessor's point).
struct TSplineControlNet {
  TSplineControlNet(int32_t AExtra, int32_t N);
  int32_t Extra, P;
  TOwnedGrid Control, Scale;
  std::vector<int32_t> Assigned;
  std::vector<TSysVertex*> Bottom1, Bottom2;
};

// Fills Net from the two loops (oriented, Nodes1 the larger) with Loft's
// offsets and windows; the loops' model is not changed.
void BuildSplineControlNet(const TqeLoftComponent& Loft, const std::vector<TSysVertexPtr*>& Nodes1,
                           const std::vector<TSysVertexPtr*>& Nodes2, TSplineControlNet& Net);

// The patches of the net sampled T times across and S times along each
// patch into Surface ((Extra + 3) x T rows, N x S columns). Raises for a
// basis other than Catmull-Rom and uniform B-spline.
void EvaluateSplineSurface(const TqeGridClass& Control, TqeSplineType Type, int32_t Extra, int32_t T, int32_t S,
                           TqeGridClass& Surface);
}  // namespace qeloft

class TqeCreateLoftComponentA : public TqeLoftComponent {
  WB_CLASS(TqeCreateLoftComponentA, TqeLoftComponent)
  TqeCreateLoftComponentA();
  ~TqeCreateLoftComponentA() override;
  static void DeclareProperties(TPropertyTable<TqeCreateLoftComponentA>& p) { WB_FIELD(OptimizationSearchDistance); }

  // 0 (also when the output model has fewer than two boundary loops, then
  // nothing is built), or -1 with the failure text.
  int32_t Execute() override;
  // The search goes over Model itself, which must live until the next run;
  // it serves that one run.
  int32_t SetReferenceEar(TSysModel* Model);
  int32_t SetFacePlate(TSysModel* Model);

  // The search distance of the offset optimisation.
  int32_t OptimizationSearchDistance = 10;

 private:
  void Run(TSysModel& M);

  std::unique_ptr<TSearch3D> ReferenceSearch;
  std::unique_ptr<TSysModel> FacePlateModel;
  std::unique_ptr<TSearch3D> FacePlateSearch;
};
