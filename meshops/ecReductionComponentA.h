#pragma once
// Thinning a point cloud: a plain centroid reduction, the surface-fitting
// reduction, and a plane-aware reduction that keeps edges sharp. The plane
// mode finds flat neighbourhoods, grows them into planes with the plane
// extraction component, keeps the points of a plane sparse, moves the points
// where two planes meet onto both planes and keeps the points elsewhere.
//
// The run works on OModel (a copy of IModel when one is given); the centroid
// and surface-fitting methods read IModel and fail with -1 without it.

#include <cstdint>
#include <vector>

#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/operations/OperationComponentUnit.h"

class TSearch3D;
class TSysVertexList;

WB_ENUM(TReductionMethod, uint8_t, rmPlaneExtraction, rmSurfaceFitting, rmCentroid);

class TecReductionComponentA : public TOperationComponent {
  WB_CLASS(TecReductionComponentA, TOperationComponent)
  TecReductionComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  TReductionMethod ReductionMethod = rmPlaneExtraction;
  float MinPointDistance = 0;
  float MaxPointDistance = 0;
  float NeighbourhoodRadius = 0;
  int32_t LSEMethod = 0;
  bool CentroidReduceFirst = false;
  bool RemoveNoise = false;

  // The planes of the last plane-mode run, numbered from 1 in this order.
  std::vector<TecPlane> Planes;

  static void DeclareProperties(TPropertyTable<TecReductionComponentA>& p) {
    WB_FIELD(ReductionMethod);
    WB_FIELD(MinPointDistance);
    WB_FIELD(MaxPointDistance);
    WB_FIELD(NeighbourhoodRadius);
    WB_FIELD(LSEMethod);
    WB_FIELD(CentroidReduceFirst);
    WB_FIELD(RemoveNoise);
  }

 private:
  void ReduceByPlanes(TSysModel& Model);
};

// One Target point at the mean of each cluster: walking Source in order,
// every vertex not yet absorbed gathers all of Source within Radius (itself
// included) and marks them absorbed (flag 0x40, cleared first and left
// set). Search holds Source's vertices.
void CentroidReduce(TSysVertexList& Source, TSysVertexList& Target, float Radius, TSearch3D& Search);
