#pragma once
// Evenly spaced reduction of a dense scan with extended scan data: the scan
// is meshed camera by camera to get vertex normals, then new points are
// placed by a heap-ordered greedy choice, each one its neighbourhood's
// weighted mean moved along the local normal only, so the surface keeps its
// shape while the spacing becomes even.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/BinaryHeap.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSearch3D;
class TkuCalibrationComponentA;

// What the reduction keeps of one work point.
class TijVertexData : public THeapObject {
 public:
  bool InHeap = false;
  // False for boundary points and once consumed.
  bool Available = true;
  // The new points within 1.2 r.
  std::vector<TSysVertex*> NewPoints;
  TSysVertex* Vertex = nullptr;
  // The scan-data quality.
  float Quality = 0;
  TVector3d Mean{};
  TVector3d Normal{};
  double Weight = 0;
  // The work points within 1.2 r of the new position.
  std::vector<TijVertexData*> CloseNeighbours;
  bool Computed = false;
};

class TijEdgeTriangulate;

// An edge of an edge-driven closing pass in a heap.
class TEdgeHeapObject : public THeapObject {
 public:
  TijEdgeTriangulate* Edge = nullptr;
};

// The edge class of the reduced model's edge list: an edge with its heap
// object, a chosen apex and the normal of the facet that apex would make.
// The surface building makes its edges of this class; it queues none of
// them.
class TijEdgeTriangulate : public TSysEdge {
 public:
  TijEdgeTriangulate() { HeapObject.Edge = this; }
  TEdgeHeapObject HeapObject;
  TSysVertex* Apex = nullptr;
  TVector3d Normal{};
  // Its place in the surface building's front, which is the edge list's
  // order; -1 until the front has taken it.
  int32_t FrontIndex = -1;
};

class TijSurfaceReduceComponentA : public TOperationComponent {
  WB_CLASS(TijSurfaceReduceComponentA, TOperationComponent)
  TijSurfaceReduceComponentA();
  ~TijSurfaceReduceComponentA() override;

  // With an output model: empties it and fills it with the reduced points of
  // the input model, each with scan data (the local normal and the quality
  // of its work point). Answers 0. Raises "No extended scandata." for a point
  // without extended scan data and "No camera number associated to vertex."
  // for a single-camera point without camera mask.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Spacing r of the new points (model units).
  float PointDistance = 0;
  // A new point is made only when its neighbourhood weight exceeds this.
  int32_t MinClusterWeight = 5;
  // Facets over the new points; without, only the points are made.
  bool Triangulate = true;
  // Kept for callers; no effect.
  double MaxEdgeLength = 0;
  int32_t Iterations = -1;
  // Handed to the camera meshes.
  TkuCalibrationComponentA* Calibration = nullptr;
  std::string CalibrationFile;
  // The open edges that the last surface building's front closing tested:
  // the measure of its work.
  int64_t FrontTests = 0;

  static void DeclareProperties(TPropertyTable<TijSurfaceReduceComponentA>& p) {
    WB_FIELD(PointDistance);
    WB_FIELD(MinClusterWeight);
    WB_FIELD(Triangulate);
    WB_FIELD(MaxEdgeLength);
    WB_FIELD(Iterations);
  }

 private:
  struct TRun;
  struct TFront;
  void BuildWorkModel(const TSysModel& Input);
  void ComputeNeighbourhood(TRun& Run, TijVertexData& P);
  void ReducePass(TRun& Run, float Floor);
  // The facets over the new points: fans, front closing and filling.
  void BuildSurface();
  void MakeFan(TSysVertex* V, const std::vector<TSysVertex*>& Near, bool Forced);
  void CloseFront();
  // Adds the facet and tells the front which open edges it may let close.
  void AddSurfaceFacet(TSysVertex* A, TSysVertex* B, TSysVertex* C);
  void FillAround(TSysVertex* V, const std::vector<TSysVertex*>& Near);
  TijVertexData* DataOf(const TSysVertex* V) const;

  std::unique_ptr<TSysModel> work_;
  std::vector<std::unique_ptr<TijVertexData>> data_;
  std::unique_ptr<TFront> front_;
  int32_t available_ = 0;
  int32_t consumed_ = 0;
};
