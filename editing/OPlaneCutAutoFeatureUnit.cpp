#include "editing/OPlaneCutAutoFeatureUnit.h"

#include <cmath>
#include <memory>

#include "features/AssyFormUnit.h"
#include "meshops/ecBottomPlaneUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/registration/AutoPlaneCutUnit.h"

WB_REGISTER_CLASS(TOPlaneCutAutoFeature);

namespace {

constexpr float kPlaneFitDistance = 0.4f;
constexpr float kRayStart = 200.0f;
constexpr float kThirdTurn = 2.0943952f;
constexpr float kRetryOffsets[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f};

float Component(const TVector3f& v, int axis) { return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z; }

TVector3f Axis(int axis) { return {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f}; }

// A unit vector in the plane of N: across N's largest component; where N
// lies along that axis, across its smallest instead.
TVector3f FirstRayDirection(const TVector3f& n) {
  int largest = 0, smallest = 0;
  for (int k = 1; k < 3; ++k) {
    if (std::fabs(Component(n, k)) > std::fabs(Component(n, largest))) largest = k;
    if (std::fabs(Component(n, k)) < std::fabs(Component(n, smallest))) smallest = k;
  }
  TVector3f u = VectorCross3f(n, Axis(largest));
  if (VectorLength3f(u) < 1e-3f) u = VectorCross3f(n, Axis(smallest));
  return VectorNormalize3f(u);
}

// U (at right angles to the unit N) turned about N by Angle.
TVector3f TurnAbout(const TVector3f& u, const TVector3f& n, float angle) {
  return VectorAdd3f(VectorScale3f(u, std::cos(angle)), VectorScale3f(VectorCross3f(n, u), std::sin(angle)));
}

}  // namespace

TRimRays RimBallRays(const TVector3f& centre, const TVector3f& normal) {
  TRimRays rays{};
  TVector3f u = FirstRayDirection(normal);
  for (int i = 0; i < 3; ++i) {
    rays.Origin[i] = VectorAdd3f(centre, VectorScale3f(u, kRayStart));
    rays.Direction[i] = VectorScale3f(u, -1);
    u = TurnAbout(u, normal, kThirdTurn);
  }
  return rays;
}

bool RimBallsTurnAgainst(const TVector3f& h0, const TVector3f& h1, const TVector3f& h2, const TVector3f& normal) {
  const TVector3f side = VectorCross3f(VectorSub3f(h1, h0), VectorSub3f(h2, h0));
  return VectorDot3f(VectorNormalize3f(side), normal) < 0;
}

TOPlaneCutAutoFeature::TOPlaneCutAutoFeature(TAssemblyForm* document) : TOPlaneCutFeature(document) {}

TSysModel* TOPlaneCutAutoFeature::PlacementModel() { return FInputModel ? FInputModel : OutputMesh(); }

bool TOPlaneCutAutoFeature::FindAutoPlane() {
  TSysModel* model = PlacementModel();
  if (!model || model->Facets.Count == 0) return false;
  model->BuildVertexFacetLinks(/*UsePool=*/true);
  model->FindBoundaries();
  if (model->Boundaries.Count == 0) return false;
  return FindBottomPlaneWithOffset(*model, AutoPlanePoint, AutoPlaneNormal, AutoPlaceOffset, kPlaneFitDistance,
                                   OffsetFromRim, MaxAutoOffset);
}

void TOPlaneCutAutoFeature::AutoPlaceControlPoints() {
  if (!FindAutoPlane()) return;
  ClearBalls();
  const TRimRays rays = RimBallRays(AutoPlanePoint, VectorNormalize3f(AutoPlaneNormal));
  TSysModel& model = *PlacementModel();
  for (int i = 0; i < 3; ++i) AddBall(model, rays.Origin[i], rays.Direction[i]);
  TssaClosestSelection *h0 = Ball(0), *h1 = Ball(1), *h2 = Ball(2);
  if (!h0 || !h1 || !h2 || !h0->Found || !h1->Found || !h2->Found) return;
  if (RimBallsTurnAgainst(h0->HitPoint, h1->HitPoint, h2->HitPoint, VectorNormalize3f(AutoPlaneNormal))) {
    const TVector3f origin = h1->Point, direction = h1->Direction;
    DeleteBall(1);
    AddBall(model, origin, direction);
  }
}

void TOPlaneCutAutoFeature::Rebuild() {
  if (PassThrough) {
    RebuildOutput([](TSysModel&) {});
    return;
  }
  TOPlaneCutFeature::Rebuild();
}

void TOPlaneCutAutoFeature::BeforeCut(TSysModel& /*output*/) {
  if (BallCount() < 3 && AutoPlaceWhenEmpty) AutoPlaceControlPoints();
}

void TOPlaneCutAutoFeature::CutAndClose(TSysModel& output) {
  if (!RepeatTryClose) {
    TOPlaneCutFeature::CutAndClose(output);
    return;
  }
  // Working in place, a failed try goes back to the model as it came.
  std::unique_ptr<TSysModel> start;
  if (!FInputModel || FInputModel == &output) {
    start = std::make_unique<TSysModel>();
    start->Assign(output);
  }
  TSysModel& original = start ? *start : *FInputModel;
  for (const float offset : kRetryOffsets) {
    AutoPlaceOffset = offset;
    AutoPlaceControlPoints();
    try {
      CutByPlane(output);
      if (CloseCut) CloseCutOpening(output);
      return;
    } catch (const Exception&) {
      // A try that failed before it cut has no cut of its own to keep.
      output.Assign(CutIfCloseFails && CutBackupFilled ? *CutBackup : original);
      SaveFacetSelection(output);
    }
  }
  ErrorMsg = "Could not close the plane cut.";
  CloseFailed = true;
}

void TOPlaneCutAutoFeature::AfterCut(TSysModel& output) {
  if (!DeleteSubModels || Local) return;
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  output.FindBoundaries();
  const bool pieces = output.Boundaries.Count >= 2;
  output.Boundaries.Clear();
  if (!pieces) return;
  TSysModel copy;
  copy.Assign(output);
  TibSubModelSelectionComponentA keep;
  keep.IModel = &copy;
  keep.OModel = &output;
  keep.Mode = 0;
  if (keep.Execute() == -1) output.Assign(copy);
}

void RegisterPlaneCutAutoFeature() {
  RegisterFeatureClass("TOPlaneCutAutoFeature",
                       [](TAssyForm* d) { return std::make_unique<TOPlaneCutAutoFeature>(d); });
}

namespace {
const bool kOPlaneCutAutoFeatureRegistered = (RegisterPlaneCutAutoFeature(), true);

// The mixed registration cuts a model at its opening with this feature, used
// as a tool without a document.
TVector3f CutAtOpening(TSysModel& model, TSysModel& cut, int32_t progressMin, int32_t progressMax) {
  TOPlaneCutAutoFeature feature;
  feature.SetInputModel(&model);
  feature.SetOutputModel(&cut);
  feature.CloseCut = true;
  feature.SetAutoPlaceOffset(0.001f);
  // A closed model has no opening to cut at: the normal then stays zero,
  // which is an answer, not an error for the user.
  feature.FOnError = [](TObject*, const std::string&) {};
  feature.SetProgressMin(progressMin);
  feature.SetProgressMax(progressMax);
  feature.Rebuild();
  return feature.GetAutoPlaneNormal();
}

[[maybe_unused]] const bool kAutoCutRegistered = (RegisterAutoPlaneCut(CutAtOpening), true);
}  // namespace
