/*
 * Closes an open mesh by moving a plane off its rims, cutting there and sealing the cut. Execute
 * turns the outcome into a return value and message, while Close runs the steps in order. The
 * boundary loops must be found before the plane is fitted or moved, since both steps read them.
 * PlanePoint and PlaneNormal carry the plane from step to step and are overwritten in the caller's
 * fields. FCode and MessageText carry a failure back up.
 */
#include "meshops/ivCloseModelByPlaneCutComponentA.h"

#include <cmath>
#include <memory>

#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/ShapeConstructionServices.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TivCloseModelByPlaneCutComponentA);

namespace {

// Indexed by FCode, so the order must follow codes 0 to 4.
const char* const kMessages[] = {"", "OModel = nil", "Unable to perform plane cut.",
                                 "Unable to perform Close Planar holes.",
                                 "Unable to close model. Holes exists at model after planecut has been performed."};

}  // namespace

int32_t TivCloseModelByPlaneCutComponentA::Execute() {
  MessageText.clear();
  FCode = 0;
  if (OModel == nullptr) {
    FCode = 1;
  } else {
    try {
      Close(*OModel);
    } catch (const std::exception& e) {
      // Only the cut (or a fillet that is not registered) can raise here;
      // its own text follows the code's.
      FCode = 2;
      MessageText = ExceptionMessage(e);
    }
  }
  if (FCode != 0) {
    // Until here MessageText holds only the failing step's own text; it is saved before the
    // general message replaces it.
    const std::string detail = MessageText;
    MessageText = kMessages[FCode];
    if (!detail.empty()) MessageText += " " + detail;
  }
  SetProgressPercent(100);
  if (FCode == 0) return 0;
  return FCode <= 2 ? -1 : 1;
}

void TivCloseModelByPlaneCutComponentA::Close(TSysModel& model) {
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  model.FindBoundaries();
  if (model.Boundaries.Count == 0) return;
  if (VectorLength3f(PlanePoint) < 1e-6f && VectorLength3f(PlaneNormal) < 1e-6f) FitPlane(model);
  MovePlaneBeyondRims(model);
  model.Boundaries.Clear();
  SetProgressPercent(20);
  // A fillet that fails falls through to the flat cap. When CutAndCap answers false, the hole
  // search is skipped, so its code 2 or 3 is not replaced by 4.
  if (!(Offset > 0 && TryFillet(model)) && !CutAndCap(model)) return;
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  model.FindBoundaries();
  if (model.Boundaries.Count > 0) FCode = 4;
  model.Boundaries.Clear();
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// The point becomes the mean of the rim vertices and the normal the sum of unit cross products
// taken at each vertex. A rim without vertices leaves the plane as it was.
void TivCloseModelByPlaneCutComponentA::FitPlane(TSysModel& model) {
  TVector3d pointSum{}, normalSum{};
  int64_t count = 0;
  for (TSysEdgeVertexPtrList* loop : model.Boundaries) {
    if (loop->First == nullptr) continue;
    TSysVertexPtr* node = loop->First;
    do {
      const TVector3f v = node->Vertex->Position();
      pointSum = VectorAdd3d(pointSum, Vector3fTo3d(v));
      ++count;
      const TVector3f d = VectorNormalize3f(VectorSub3f(node->Next->Vertex->Position(), v));
      // The first later vertex off the line of this side gives the local
      // turn of the rim.
      for (TSysVertexPtr* w = node->Next->Next; w && w != node; w = w->Next) {
        const TVector3f u = VectorNormalize3f(VectorSub3f(w->Vertex->Position(), v));
        // A cosine of 0.998 is about 3.6 degrees; directions closer to parallel give a cross
        // product too short to trust.
        if (std::fabs(VectorDot3f(d, u)) <= 0.998f) {
          normalSum = VectorAdd3d(normalSum, Vector3fTo3d(VectorNormalize3f(VectorCross3f(d, u))));
          break;
        }
      }
      node = node->Next;
    } while (node && node != loop->First);
  }
  if (count == 0) return;
  PlanePoint = Vector3dTo3f(VectorScale3d(pointSum, 1.0 / double(count)));
  PlaneNormal = VectorNormalize3f(Vector3dTo3f(normalSum));
  // Makes the sign independent of the loops' winding unless Y is 0: (0, 0.8, 0.6) becomes (0,
  // -0.8, -0.6).
  if (PlaneNormal.Y > 0) PlaneNormal = VectorScale3f(PlaneNormal, -1);
}

void TivCloseModelByPlaneCutComponentA::MovePlaneBeyondRims(TSysModel& model) {
  float farthest = 0;
  for (TSysEdgeVertexPtrList* loop : model.Boundaries)
    for (TSysVertex* v : *loop) {
      const float s = VectorDot3f(VectorSub3f(v->Position(), PlanePoint), PlaneNormal);
      if (std::fabs(s) > std::fabs(farthest)) farthest = s;
    }
  // With a unit normal, rim heights of -0.3 and 0.2 move the point back by 0.4; they then lie 0.1
  // and 0.6 in front of the plane, so the cut misses the rim.
  PlanePoint = VectorSub3f(PlanePoint, VectorScale3f(PlaneNormal, std::fabs(farthest) + 0.1f));
}

bool TivCloseModelByPlaneCutComponentA::TryFillet(TSysModel& model) {
  // The section only supplies a point near PlanePoint for the fillet's direction; without one, the
  // flat cap is used.
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(&model, PlanePoint, PlaneNormal));
  const TvoSlice* slice = layer ? NearestSliceInLayer(*layer, PlanePoint) : nullptr;
  if (!slice || !slice->First) return false;
  TPlaneFilletRequest request;
  request.Model = &model;
  request.PlaneNormal = PlaneNormal;
  request.PlanePoint = PlanePoint;
  request.LocalDirection = VectorNormalize3f(
      VectorSub3f(VectorSub3f(slice->First->Position, VectorScale3f(PlaneNormal, 0.02f)), PlanePoint));
  request.WallDistance = 0.01f;
  request.PlateauDistance = 0.01f;
  request.Extend = Offset;
  const std::unique_ptr<TOperationComponent> fillet = MakePlaneFillet(request);
  ShareGauge(*fillet, 0.2f, 0.9f);
  return fillet->Execute() != -1;
}

bool TivCloseModelByPlaneCutComponentA::CutAndCap(TSysModel& model) {
  FCode = 0;
  TwyPlaneCutComponentA cut;
  cut.OModel = &model;
  cut.PlanePoint = PlanePoint;
  cut.PlaneNormal = PlaneNormal;
  if (cut.Execute() != 0) {
    FCode = 2;
    MessageText = cut.MessageText;
    return false;
  }
  SetProgressPercent(60);
  TkuClosePlanarHoleComponentA close;
  close.OModel = &model;
  close.PlanePoint = PlanePoint;
  close.PlaneNormal = PlaneNormal;
  // Makes the closer replace its edge length with mean plus two deviations of the cut model's
  // edges: 0.3 and 0.1 give 0.5.
  close.EdgeLengthStatistics = elsCalculatedValues;
  try {
    if (close.Execute() != 0) {
      FCode = 3;
      MessageText = close.MessageText;
      return false;
    }
  } catch (const std::exception& e) {
    // The cut model stays; the holes left are looked for below.
    FCode = 3;
    MessageText = ExceptionMessage(e);
  }
  return true;
}
