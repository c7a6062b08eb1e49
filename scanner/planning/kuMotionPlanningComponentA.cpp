/*
 * Holds the planner's basic settings and the making of its motions. ResetMotions starts a pass by
 * archiving or freeing the earlier motions, and AddMotion then has BuildMotion measure each hole
 * loop.
 */
#include "scanner/planning/kuMotionPlanningComponentA.h"

#include <algorithm>
#include <cmath>

#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TkuMotionPlanningComponentA);

void TkuMotionPlanningComponentA::SetIterations(int32_t value) {
  if (value != 0) throw Exception("The number of iterations must only be set to zero!");
  FIterations = value;
}

void TkuMotionPlanningComponentA::SetMaxSpeed(int32_t axis, double value) {
  // 20 revolutions per minute become 20 * 360 / 60 = 120 degrees per second; on the linear axis
  // 370 per minute becomes about 6.17 per second.
  if (axis == 0 || axis == 2)
    MaxSpeed[static_cast<size_t>(axis)] = value * 360.0 / 60.0;
  else if (axis == 1)
    MaxSpeed[1] = value / 60.0;
  else
    throw Exception("Try to set max speed for undefined axes!");
}

void TkuMotionPlanningComponentA::ResetMotions() {
  if (FIterations > 0) {
    for (auto& m : Motions) {
      m->Loop = nullptr;
      OldMotions.push_back(std::move(m));
    }
  } else {
    OldMotions.clear();
  }
  Motions.clear();
  FVisibility->SetModel(OModel);
}

TkuMotion* TkuMotionPlanningComponentA::AddMotion(TSysEdgeVertexPtrList* loop) {
  auto motion = std::make_unique<TkuMotion>();
  BuildMotion(*motion, loop);
  Motions.push_back(std::move(motion));
  // The motion sits on the heap, so this pointer stays good while Motions grows.
  return Motions.back().get();
}

void TkuMotionPlanningComponentA::BuildMotion(TkuMotion& motion, TSysEdgeVertexPtrList* loop) {
  motion.Loop = loop;
  // Everything is cleared first, so a refilled motion given an empty loop keeps no old values.
  motion.MinHeight = motion.MaxHeight = 0;
  motion.Centre = motion.Normal = TVector3f{};
  motion.Length = 0;
  if (loop == nullptr || loop->Count == 0) return;
  double minY = 1e300, maxY = -1e300, sumX = 0, sumZ = 0;
  TVector3d normal{};
  for (TSysVertexPtr* node : loop->Nodes()) {
    const TSysVertex* v = node->Vertex;
    minY = std::min(minY, static_cast<double>(v->Y));
    maxY = std::max(maxY, static_cast<double>(v->Y));
    sumX += v->X;
    sumZ += v->Z;
    // Half of each loop side at the vertex: a finely sampled stretch of the
    // rim does not outweigh a long one.
    const TSysVertex* before = node->Prev != nullptr ? node->Prev->Vertex : v;
    const TSysVertex* after = node->Next != nullptr ? node->Next->Vertex : v;
    // Sides of 2 and 4 give the weight 3. A missing neighbour is replaced by the vertex itself and
    // adds 0.
    const double weight = (VertexDistance(before, v) + VertexDistance(v, after)) / 2;
    TVector3f n;
    EstimateVertexNormalWeighted(const_cast<TSysVertex*>(v), vnwArea, n);
    normal = VectorAdd3d(normal, VectorScale3d(Vector3fTo3d(n), weight));
    // Called to create the vertex's record; the result is not needed here.
    OcclusionOf(v);
  }
  motion.MinHeight = minY;
  motion.MaxHeight = maxY;
  // X and Z are vertex averages, but Y is the middle of the height range: heights 0, 0 and 10 give
  // 5.
  motion.Centre = {static_cast<float>(sumX / loop->Count), static_cast<float>((minY + maxY) / 2),
                   static_cast<float>(sumZ / loop->Count)};
  motion.Normal = Vector3dTo3f(VectorNormalize3d(normal));
  // Rounded to four decimals: 12.34567 becomes 12.3457.
  motion.Length = static_cast<float>(std::nearbyint(static_cast<double>(BoundaryLoopLength(*loop)) * 1e4) / 1e4);
}
