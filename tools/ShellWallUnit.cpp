/*
 * Builds a wall as a new surface instead of moving the old facets: the source's points are offset,
 * thinned out and triangulated afresh, with limits that scale with the source's mean edge length.
 * A separate step cuts a surface by a plane and closes the opening flat. The point lists live only
 * during the build, and the caller keeps the target model.
 */
#include "tools/ShellWallUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/kuOffsetComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

void SetQuarterProgress(const TOperationComponent& owner, int32_t quarter) {
  if (!owner.ProgressGauge) return;
  // Taken in 64 bits so that neither the difference nor its product with the quarter overflows. A
  // range of 10 to 50 gives 40 for quarter 3.
  const int64_t span = int64_t{owner.ProgressEnd} - owner.ProgressStart;
  owner.ProgressGauge->SetProgress(owner.ProgressStart + static_cast<int32_t>(span * quarter / 4));
}

// A unit normal passes and a zero normal means that no cut is wanted.
bool WantsTipCut(const TVector3f& normal) { return VectorLength3f(normal) > 0.9f; }

void BuildOffsetSurface(TOperationComponent& owner, TSysModel& source, float offset, bool uniform, float reduceFactor,
                        TSysModel& target, int32_t& attempts) {
  attempts = 0;
  float m = 0;
  source.Facets.GetMeanEdgeLength(m);

  auto offsetPoints = std::make_unique<TSysVertexList>();
  TkuOffsetComponentA offsetter;
  offsetter.IModel = &source;
  offsetter.OVertexlist = offsetPoints.get();
  offsetter.Offset = offset;
  offsetter.ExtraPointsAtCriticalAreas = true;
  offsetter.Selection = false;
  offsetter.UniformOffset = uniform;
  offsetter.ProgressGauge = owner.ProgressGauge;
  offsetter.ProgressStart = owner.ProgressStart;
  offsetter.ProgressEnd = owner.ProgressStart + (owner.ProgressEnd - owner.ProgressStart) / 4;
  if (offsetter.Execute() == -1) throw Exception(offsetter.MessageText);
  SetQuarterProgress(owner, 1);

  auto reducedPoints = std::make_unique<TSysVertexList>();
  TwyReduceComponentA reduce;
  reduce.IVertexList = offsetPoints.get();
  reduce.OVertexList = reducedPoints.get();
  // A larger factor gives closer points: with m = 2, factor 4 gives a spacing of 1, while factor
  // 900 would give 0.067 and is held at 0.1. The factor must be above zero.
  reduce.PointDistance = std::max(std::sqrt(1.0f / reduceFactor) * m, 0.1f);
  if (reduce.Execute() == -1) throw Exception(reduce.GetMessageString());
  offsetPoints.reset();
  SetQuarterProgress(owner, 2);

  // The front starts where the first direction meets the points; a start on
  // a bad spot can stall it, and another direction starts elsewhere.
  const TVector3f directions[3] = {VectorNormalize3f({0, 1, 1}), VectorNormalize3f({0, -1, -1}), {1, 0, 0}};
  // A closed triangle mesh has about two facets per point, so fewer than a tenth means that the
  // front stalled early. Below ten points the integer division gives 0 and the first run is
  // accepted.
  const int32_t needed = reducedPoints->Count / 10;
  for (const TVector3f& direction : directions) {
    TwyTriangulateComponentA triangulate;
    triangulate.IVertexList = reducedPoints.get();
    triangulate.OModel = &target;
    triangulate.StartDirection = direction;
    triangulate.NeighbourRadius = 5 * m;
    // Grows with the square of the edge length: m = 2 gives 85.
    triangulate.PenaltyDistMax = 20 * m * m + 5;
    triangulate.MaxDistToVertex = 6 * m;
    triangulate.PlanarFactor = 5.0f;
    triangulate.UseScanNormals = true;
    ++attempts;
    if (triangulate.Execute() == -1) throw Exception(triangulate.MessageText);
    if (target.Facets.Count >= needed) break;
  }
}

int32_t CutAndCloseTip(TSysModel& model, const TVector3f& normal, const TVector3f& point) {
  TwyPlaneCutComponentA cut;
  cut.IModel = nullptr;
  cut.OModel = &model;
  cut.PlaneNormal = normal;
  cut.PlanePoint = point;
  cut.PlaneCutType = pct_HAFillTip;
  cut.Execute();

  TkuClosePlanarHoleComponentA close;
  close.IModel = nullptr;
  close.OModel = &model;
  // The same plane as the cut, since the opening to be closed lies in it.
  close.PlaneNormal = normal;
  close.PlanePoint = point;
  close.EdgeLengthStatistics = elsConstantValues;
  close.MaxEgdeLength = 1.5f;
  close.SplitLongEdges = true;
  close.CreateNewVertices = true;
  return close.Execute();
}
