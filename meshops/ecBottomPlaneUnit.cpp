/*
 * Finds a plane through a boundary loop of a model and can shift it along its normal.
 * FindBottomPlane picks the loop, copies its vertex positions into a scratch model and runs a
 * one-plane RANSAC on that copy; FindBottomPlaneWithOffset turns and moves the result. The
 * vertices in Loop belong to the caller's model, so colouring them changes that model.
 */
#include "meshops/ecBottomPlaneUnit.h"

#include <cmath>

#include "geometry/PlaneCutSectionUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint32_t kBottomSeed = 100000;

// Positive on the side n points to, and a true distance only for a unit n.
double SignedDistance(const TVector3f& p, const TVector3f& point, const TVector3f& n) {
  return (double{p.X} - point.X) * n.X + (double{p.Y} - point.Y) * n.Y + (double{p.Z} - point.Z) * n.Z;
}

// Loops without vertices are skipped, as their mean would divide by zero. Null when no loop is
// left; on equal means the earlier loop stays.
TSysEdgeVertexPtrList* LowestLoop(TSysModel& model) {
  TSysEdgeVertexPtrList* best = nullptr;
  double lowest = 1e8;
  for (TSysEdgeVertexPtrList* loop : model.Boundaries) {
    if (loop->Count == 0) continue;
    double y = 0;
    for (TSysVertex* v : *loop) y += v->Y;
    y /= loop->Count;
    if (y < lowest) {
      lowest = y;
      best = loop;
    }
  }
  return best;
}

// The !best test takes the first loop even at length 0, so null comes back only when there are no
// boundaries.
TSysEdgeVertexPtrList* LongestLoop(TSysModel& model) {
  TSysEdgeVertexPtrList* best = nullptr;
  float longest = 0;
  for (TSysEdgeVertexPtrList* loop : model.Boundaries) {
    const float length = BoundaryLoopLength(*loop);
    if (!best || length > longest) {
      longest = length;
      best = loop;
    }
  }
  return best;
}

}  // namespace

bool FindBottomPlane(TSysModel& Model, uint8_t SelectionType, TVector3f& Point, TVector3f& Normal,
                     TSysEdgeVertexPtrList*& Loop, float Distance) {
  Loop = nullptr;
  TecPlaneExtractionComponentA extraction;
  extraction.SetRandomSeed(kBottomSeed);
  extraction.ExtractionMethod = emAutomaticRANSAC;
  extraction.MaxNumberOfPlanes = 1;
  extraction.MaxAlowedPointPlaneDist = Distance;
  TSysModel work;
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  Model.FindBoundaries();
  switch (SelectionType) {
    case 0:
      Loop = LowestLoop(Model);
      break;
    case 1:
      Loop = LongestLoop(Model);
      break;
    case 2:
      break;
    default:
      throw Exception("Unknow bottom selction type");
  }
  if (Loop)
    for (TSysVertex* v : *Loop) work.AddVertex(v->Position());
  extraction.OModel = &work;
  if (extraction.Execute() != 0 || extraction.Planes.empty()) return false;
  Point = extraction.Planes[0].Point;
  Normal = extraction.Planes[0].Normal;
  return true;
}

bool FindBottomPlaneWithOffset(TSysModel& Model, TVector3f& Point, TVector3f& Normal, double Offset, float Distance,
                               bool ToLowest, float MaxShift) {
  TSysEdgeVertexPtrList* loop = nullptr;
  if (!FindBottomPlane(Model, 1, Point, Normal, loop, Distance)) return false;
  int64_t below = 0, above = 0;
  // A vertex exactly on the plane counts as above.
  for (TSysVertex* v : Model.Vertices) (SignedDistance(v->Position(), Point, Normal) < 0 ? below : above)++;
  if (below < above) Normal = VectorScale3f(Normal, -1);
  double shift = -Offset;
  if (ToLowest && loop) {
    double lowest = 1e30;
    for (TSysVertex* v : *loop) {
      const double d = SignedDistance(v->Position(), Point, Normal);
      if (d < lowest) {
        lowest = d;
        v->VertexColor = 255;
      }
    }
    // Example: lowest = -3 and Offset = 2 give a shift of -5; with MaxShift = 4 the length is cut
    // to 4 and copysign keeps the direction, so the plane moves by -4.
    shift = lowest - Offset;
    if (MaxShift != -1 && std::fabs(shift) > MaxShift) {
      Normal = VectorNormalize3f(Normal);
      shift = std::copysign(double{MaxShift}, shift);
    }
  }
  Point = {static_cast<float>(Point.X + shift * Normal.X), static_cast<float>(Point.Y + shift * Normal.Y),
           static_cast<float>(Point.Z + shift * Normal.Z)};
  return true;
}
