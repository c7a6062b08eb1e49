#pragma once
// Surfaces of sliced last clouds: a point cloud made of complete slices
// (every slice the same number of points, the slices one after the other in
// the vertex list, each starting at a common seam) read as a grid and
// blended bilinearly into a parametric surface, S running round the slices
// and T across them, which is then meshed; and the cloud triangulated
// directly by the point-set triangulation. The simple-operation form runs
// both.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"

class TGauge;
class TSysModel;

class TniCorvaneSurfaceFunction : public TObject {
 public:
  // Rows from the model's vertices. PointsPerSlice is the run of vertices
  // from the first whose X equals the first vertex's X exactly. Raises
  // Exception "Invalid Corvane point cloud." without vertices and "Invalid
  // Corvane point cloud. Some slices are not complete" when the vertex
  // count is not a multiple of PointsPerSlice.
  void LoadFromPointCloud(const TSysModel& Model);
  // The bilinear blend of the grid at S (round a slice) and T (across the
  // slices), each clamped to 0..1; S = 1 meets S = 0, T = 1 is the last
  // slice. The origin before a load.
  TVector3f Evaluate(float S, float T) const;

  int32_t PointsPerSlice = 0;
  int32_t SliceCount = 0;
  // SliceCount + 1 rows of PointsPerSlice + 2 points: slice i's points
  // followed twice by its first one; the last row repeats the one before.
  std::vector<std::vector<TVector3f>> Rows;
};

// Output := the surface of the cloud meshed to the accuracy Tolerance (its
// normals recomputed). The surface is closed round the slices: the mesher
// starts from four squares round S whose seam edges are linked, so the mesh
// has no seam; its open ends are the first and the last slice. The load's
// exceptions pass to the caller, and Output is untouched then.
void BuildCorvaneSurface(const TSysModel& PointCloud, TSysModel& Output, float Tolerance);
inline void CorvaneSurfacing(const TSysModel& Cloud, TSysModel& Into, float MaxError) {
  BuildCorvaneSurface(Cloud, Into, MaxError);
}

// Replaces the cloud model's facets by a triangulation of its points (the
// point-set triangulation with neighbour radius 1.1, penalty distance 4.5,
// vertex distance 1.1, planar factor 20, start direction (0, 1, 1) and no
// scan normals, point quality or start point), keeping the model's splines.
// Answers the triangulation's result (0 on success).
int32_t TriangulateCorvaneCloud(TSysModel& PointCloud, TGauge* Gauge = nullptr);
inline int32_t CorvaneFastTriangulate(TSysModel& Model) { return TriangulateCorvaneCloud(Model); }
