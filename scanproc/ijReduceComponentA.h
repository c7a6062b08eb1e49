#pragma once
// Thinning a scanned point cloud by quality: the points are replaced by
// weighted cluster means, one output point per cluster, and clusters of
// stereo points (quality 30) are preferred to those of single-camera points.
// Beside it the triangulation passes that mesh a point set with the
// point-set triangulation, retrying other start directions, and repeat
// until no more points can be meshed.

#include <cstdint>
#include <vector>

#include "foundation/containers/BinaryHeap.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TGauge;
class TSearch3D;
class TSysModel;
class TSysVertex;
class TSysVertexList;
class TwyTriangulateComponentA;

// The cluster of one input point in the optimal reduction; the key is the
// cluster's total weight.
class TijReduceData : public THeapObject {
 public:
  TSysVertex* Point = nullptr;
  // The candidates closer than the point distance.
  std::vector<TSysVertex*> Neighbours;
  int32_t NeighbourCount = 0;
  TVector3f Direction{};
  TVector3f Position{};
  bool InHeap = false;
};

class TijReduceComponentA : public TOperationComponent {
  WB_CLASS(TijReduceComponentA, TOperationComponent)
  TijReduceComponentA() = default;

  // Empties the output model and fills its vertex list with the reduced
  // points of the input model; nothing without an output model. Answers 0;
  // a point without quality raises "No point quality assigned to one or
  // more vertices!", an unknown PointQualityLimit "Unknow point quality for
  // visualisation!".
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  TGauge* Gauge = nullptr;
  int32_t GaugeStartVal = 0;
  int32_t GaugeEndVal = 100;
  // d: neighbours are gathered within 2d and consumed within d.
  float PointDistance = 0;
  int32_t MinClusterSize = 0;
  // The lowest quality level of the optimal reduction: 0, 5, 10, 20 or 30.
  int32_t PointQualityLimit = 0;
  // Kept for callers; no effect.
  bool WeightedMean = false;
  bool CombineQualities = true;
  bool OptimalReduce = false;

  static void DeclareProperties(TPropertyTable<TijReduceComponentA>& p) {
    WB_FIELD(GaugeStartVal);
    WB_FIELD(GaugeEndVal);
    WB_FIELD(PointDistance);
    WB_FIELD(MinClusterSize);
    WB_FIELD(PointQualityLimit);
    WB_FIELD(WeightedMean);
    WB_FIELD(CombineQualities);
    WB_FIELD(OptimalReduce);
  }

 private:
  void ClusterReduce(TSysModel& Source, TSysVertexList& Output);
  void OptimalReduction(TSysModel& Input, TSysModel& Output);
  void ThinOutput(TSysModel& Output);
  void SetGauge(int32_t Value) const;
};

// Flag bit 0 on every facet of every point with plain scan data whose
// rounded quality is below 30; clears it on all others first.
void MarkLowQualityFacets(TSysModel& Model);
// Fits the surface at every vertex of the marked facets and deletes the
// vertices whose fit is unusable (a complex ring) and those whose facets
// are all marked and whose curvature exceeds Limit.
void RemoveHighCurvatureVertices(TSysModel& Model, double Limit);
// Mode 0 triangulates Source's points into Target, trying other start
// directions while Target has fewer than MinFacets facets (-1: a tenth of
// the points); mode 2 triangulates the stereo points first and, with
// SecondPass, adds the other points that lie off that surface (without a
// stereo point all points are triangulated as in mode 0). Answers 0,
// -1 for another mode or a missing model, else the triangulator's result.
int32_t TriangulatePoints(int32_t Mode, TSysModel* Source, TSysModel* Target, int32_t MinFacets, bool Retry,
                          double CurvatureLimit, bool RemoveCurvature, bool SecondPass,
                          TwyTriangulateComponentA& Triangulator);
// Passes of TriangulatePoints over the points not meshed yet (at most 31),
// each mesh of at least MinFacets facets appended to Target; answers the
// result of the final removal of folded facets (true when it found folds).
bool TriangulateIteratively(int32_t Mode, TSysModel* Source, TSysModel* Target, int32_t MinFacets,
                            double CurvatureLimit, bool RemoveCurvature, bool SecondPass,
                            TwyTriangulateComponentA& Triangulator);
