/*
 * Marks stray points of a point cloud as noise, and separately rebuilds a cloud from fitted
 * surface patches. Run passes the settings to the component, which works on Output in place, and
 * ends in ShowNoise, which judges each point by the Tag and Value stored on it. ShowNoise can
 * therefore be repeated after a threshold change, until ClearFigures wipes those figures.
 * ResamplePatches stands apart and uses neither settings nor figures.
 */
#include "editing/ONoiseReductionOperationUnit.h"

#include <cmath>
#include <vector>

#include "geometry/ijPointReductionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint32_t kNoise = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kWorkingMarks = 0x40 | 0x80;
constexpr float kMergeRadius = 0.15f;
constexpr float kMergeCell = 0.3f;
constexpr float kPatchCell = 4.0f;
constexpr int32_t kFewestPatchPoints = 7;

TpuBoundBox3f BoundsOf(const TSysVertexList& list) {
  TpuBoundBox3f box;
  list.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  return box;
}

}  // namespace

TONoiseReductionOperation::TONoiseReductionOperation() {
  Component.NoiseReductionMethod = nrRegionGrow;
  Component.MaxNoiseClusterSize = 0;
  Component.RemoveNoise = false;
  Component.NoisePercentageLSE = 0;
  Component.NoisePercentageNeighbourhood = 0;
}

void TONoiseReductionOperation::Run(TSysModel* Input, TSysModel& Output, bool Remove, TGauge* Gauge,
                                    int32_t MethodOverride) {
  if (Input && Input != &Output) Output.Assign(*Input);
  // Checked after the copy, so Output already holds Input's contents when this throws.
  if (!Output.IsPointCloud()) throw Exception("model is not a point cloud");
  const TNoiseReductionSettings& s = Settings;
  const int32_t method = MethodOverride >= 0 ? MethodOverride : s.Method;
  TecNoiseReductionComponentA& c = Component;
  c.NoiseReductionMethod = method == 1 ? nrLSE : nrRegionGrow;
  c.MaxPointClusterDist = s.PointClusterDistance;
  c.LSENeighbourhoodRadius = s.PointClusterDistance;
  c.MaxNoiseClusterSize = s.Threshold;
  c.LSEThreshold = LSEThreshold(s.Threshold);
  c.RemoveNoise = Remove;
  c.ProgressGauge = Gauge;
  // The output already holds the input: the component works on it in place.
  c.IModel = nullptr;
  c.OModel = &Output;
  c.Execute();
  c.OModel = nullptr;
  ShowNoise(Output);
}

int32_t TONoiseReductionOperation::ShowNoise(TSysModel& Model) {
  const bool byCluster = Settings.Method != 1;
  // At a threshold of 10 the limit is (100 - 10) / 10 = 9, so a rating of 9.5 is noise; by
  // cluster, a Tag of 9 is noise and 10 is not.
  const float limit = LSEThreshold(Settings.Threshold);
  FNoiseCount = 0;
  for (TSysVertex* v : Model.Vertices) {
    const bool noise = byCluster ? v->Tag < Settings.Threshold : v->Value > limit;
    v->VertexColor = noise ? kNoise : 0;
    if (noise) ++FNoiseCount;
  }
  return FNoiseCount;
}

// Once Tag is 0, ShowNoise by cluster would count every point as noise at any positive threshold.
void TONoiseReductionOperation::ClearFigures(TSysModel& Model) {
  for (TSysVertex* v : Model.Vertices) {
    v->Tag = 0;
    v->Value = 0;
    v->VertexColor = 0;
    v->Flags &= ~kWorkingMarks;
  }
}

void TONoiseReductionOperation::ResamplePatches(TSysModel& Model) {
  if (Model.Vertices.Count == 0) return;
  TSysVertexList merged;
  merged.SetCircular(/*Value=*/true);
  {
    const TpuBoundBox3f box = BoundsOf(Model.Vertices);
    TVertexSearchCube cube(Model.Vertices, kMergeCell, &box);
    if (!cube.HasCells()) throw Exception("The point cloud spans too large a box to resample");
    CentroidReduce(Model.Vertices, merged, cube, kMergeRadius, nullptr, 0);
  }
  if (merged.Count == 0) return;
  const TpuBoundBox3f box = BoundsOf(merged);
  TVertexSearchCube cube(merged, kPatchCell, &box);
  if (!cube.HasCells()) throw Exception("The point cloud spans too large a box to resample");
  // The second cube indexes merged, not the model, so the model can be emptied before the cells
  // are read. Both size checks come earlier, so a cloud too large for the grid throws before this
  // line.
  Model.ClearMesh();
  TList cell;
  // One cell of margin on both sides: x from 1.5 to 6.2 visits -3, 1, 5 and 9.
  for (float x = std::floor(box.MinX) - kPatchCell; x <= std::ceil(box.MaxX) + kPatchCell; x += kPatchCell)
    for (float y = std::floor(box.MinY) - kPatchCell; y <= std::ceil(box.MaxY) + kPatchCell; y += kPatchCell)
      for (float z = std::floor(box.MinZ) - kPatchCell; z <= std::ceil(box.MaxZ) + kPatchCell; z += kPatchCell) {
        cell.Clear();
        cube.CollectPointCell({x, y, z}, cell);
        if (cell.Count() == 0) continue;
        if (cell.Count() < kFewestPatchPoints) {
          for (void* item : cell) static_cast<TSysVertex*>(item)->VertexColor = kWhite;
          continue;
        }
        float lo[3], hi[3];
        PointListBounds(cell, lo[0], hi[0], hi[2], lo[2], hi[1], lo[1]);
        const float extent[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
        // Extents of 3, 1 and 2 give axis 1, hence u = 2 and v = 0. When all three are equal, axis
        // 2 is taken.
        const int32_t axis = extent[0] < extent[1] && extent[0] < extent[2] ? 0 : extent[1] < extent[2] ? 1 : 2;
        const int32_t u = (axis + 1) % 3, v = (axis + 2) % 3;
        const TQuadricCoef coef = FitQuadricToPoints(cell, axis);
        // Growth of the vertex count is the only sign that the fit gave samples.
        const int32_t before = Model.Vertices.Count;
        SampleQuadricBand(coef, Model.Vertices, axis, hi[axis], lo[axis], hi[v], lo[v], hi[u], lo[u]);
        if (Model.Vertices.Count == before)
          for (void* item : cell) {
            TSysVertex* kept = Model.Vertices.AddCopy(*static_cast<TSysVertex*>(item));
            kept->VertexColor = 0;
          }
      }
}
