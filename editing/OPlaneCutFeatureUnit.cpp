/*
 * Shoots three stored rays at a fresh copy of the input model, lays a plane through the points
 * they hit, cuts away the side the normal points to and, when asked, caps the opening. Rebuild
 * drives the steps and gives a derived class room before, around and after the cut. The cut has to
 * come before the cap, because it sets the plane that the cap reuses. The helpers for holes and
 * pinched loops are static and clear the facet selection of the model they work on, which is why
 * the selection can be parked in a second flag bit meanwhile.
 */
#include "editing/OPlaneCutFeatureUnit.h"

#include <algorithm>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "meshops/PlaneCutEdgesUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/qeCloseHolesComponentC.h"
#include "meshops/voLocalPlaneCutComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOPlaneCutFeature);

namespace {

constexpr uint32_t kOPlaneCutFeatureSelectedBit = 0x01;
constexpr uint32_t kSavedSelectionBit = 0x20;
constexpr uint32_t kVisitedMark = 0x40;
constexpr uint32_t kPinchMark = 0x80;
constexpr uint16_t kOPlaneCutFeatureBlockVersion = 2;

float OPlaneCutFeatureSignedDistance(const TVector3f& p, const TVector3f& point, const TVector3f& normal) {
  return VectorDot3f(VectorSub3f(p, point), normal);
}

// The first loop (in the model's order) that has vertices on both sides of
// the plane or on it.
TSysEdgeVertexPtrList* FirstCrossingLoop(TSysModel& model, const TVector3f& point, const TVector3f& normal) {
  for (TSysEdgeVertexPtrList* loop : model.Boundaries) {
    // The start values lie the wrong way round, so a loop without vertices keeps 10000 and -10000
    // and fails the test below.
    float lowest = 10000, highest = -10000;
    for (TSysVertex* v : *loop) {
      const float d = OPlaneCutFeatureSignedDistance(v->Position(), point, normal);
      lowest = std::min(lowest, d);
      highest = std::max(highest, d);
    }
    if (lowest <= 0 && highest >= 0) return loop;
  }
  return nullptr;
}

void ClearLoopsAndSelection(TSysModel& model) {
  model.Boundaries.Clear();
  for (TSysFacet* f : model.Facets) f->Flags &= ~kOPlaneCutFeatureSelectedBit;
}

}  // namespace

TOPlaneCutFeature::TOPlaneCutFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OPlaneCut_str_Error1", "Unable to plane cut model"),
      ControlPoints(std::make_unique<TvoSelectionComponentA>()),
      CutBackup(std::make_unique<TSysModel>()) {}

TOPlaneCutFeature::~TOPlaneCutFeature() = default;

void TOPlaneCutFeature::RegisterLanguageKeys(const std::string& filter) {
  TOModelOperationFeature::RegisterLanguageKeys(filter);
  if (GetForm()) return;  // registered its keys with the base's
  if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(FormClass(), GetAssemblyForm()))
    editor->RegisterLanguageKeys(filter);
}

// ---- Stream block

void TOPlaneCutFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOPlaneCutFeatureBlockVersion,
                    [this](TStream& data) { ControlPoints->SaveToStream(data); });
}

void TOPlaneCutFeature::LoadFromStream(TStream& stream) {
  ControlPoints->ClearSelections();
  LoadPropertyBlock(stream, [this](uint16_t version, TStream& data) {
    if (version > 1 && data.GetSize() > 0) {
      // Loaded as stored rays: nothing is applied to a model here.
      ControlPoints->OModel = nullptr;
      ControlPoints->LoadFromStream(data);
    }
  });
}

// ---- Balls

int32_t TOPlaneCutFeature::BallCount() const { return ControlPoints->Count; }

TssaClosestSelection* TOPlaneCutFeature::Ball(int32_t index) const {
  TssaSelectionPtr* op = ControlPoints->GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

TssaClosestSelection* TOPlaneCutFeature::AddBall(TSysModel& model, const TVector3f& origin,
                                                 const TVector3f& direction) {
  ControlPoints->IModel = nullptr;
  ControlPoints->OModel = &model;
  TssaSelectionPtr* op = ControlPoints->StoreClosest(origin, direction);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

void TOPlaneCutFeature::DeleteBall(int32_t index) { ControlPoints->Delete(index); }

void TOPlaneCutFeature::ClearBalls() { ControlPoints->ClearSelections(); }

void TOPlaneCutFeature::ForgetHitFacets() {
  for (int32_t i = 0; i < BallCount(); ++i)
    if (TssaClosestSelection* b = Ball(i)) {
      b->HitFacet = nullptr;
      b->HitVertex = nullptr;
    }
}

std::vector<TssaClosestSelection*> TOPlaneCutFeature::HitBalls() const {
  std::vector<TssaClosestSelection*> hit;
  for (int32_t i = 0; i < BallCount(); ++i)
    if (TssaClosestSelection* b = Ball(i); b && b->Found) hit.push_back(b);
  return hit;
}

// ---- Rebuild

void TOPlaneCutFeature::Rebuild() {
  RebuildOutput([this](TSysModel& output) {
    // A rebuild reports only its own closing failure.
    ErrorMsg.clear();
    CloseFailed = false;
    if (DontRebuild) return;
    // Saved before the first step that may clear the selected bit: closing holes and removing
    // pinched loops both do. The restore comes before AfterCut, so a derived class sees the
    // selection there. An exception in the cut skips the restore and AfterCut.
    if (RestoreSelectedFacets) SaveFacetSelection(output);
    BeforeCut(output);
    CutAndClose(output);
    if (RestoreSelectedFacets) RestoreFacetSelection(output);
    AfterCut(output);
  });
}

void TOPlaneCutFeature::CutAndClose(TSysModel& output) {
  // The steps' progress also lets a cancel stop between them.
  SetProgress(0);
  CutByPlane(output);
  SetProgress(50);
  if (CloseCut) CloseCutOpening(output);
  SetProgress(100);
}

void TOPlaneCutFeature::ComputePlane() {
  if (BallCount() != 3) return;
  const std::vector<TssaClosestSelection*> hit = HitBalls();
  if (hit.size() != 3) return;
  const TVector3f &p0 = hit[0]->HitPoint, &p1 = hit[1]->HitPoint, &p2 = hit[2]->HitPoint;
  // The order of the balls fixes the side: hits (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and
  // exchanging the last two gives (0,0,-1).
  TVector3f n = VectorCross3f(VectorSub3f(p1, p0), VectorSub3f(p2, p0));
  const float length = VectorLength3f(n);
  // Balls in one line or on one spot have no plane; the x axis stands in and avoids a division by
  // zero.
  n = length < 1e-8f ? TVector3f{1, 0, 0} : VectorScale3f(n, 1.0f / length);
  PlaneNormal = n;
  // The offset follows the normal before it is turned, so SwapCutDirection changes the removed
  // side but not the place of the plane. With hits at z = 0, normal (0,0,1) and Offset 2 the plane
  // lies at z = 2 either way.
  PlanePoint = VectorAdd3f(VectorScale3f(VectorAdd3f(VectorAdd3f(p0, p1), p2), 0.33333334f), VectorScale3f(n, Offset));
  if (SwapCutDirection) PlaneNormal = VectorScale3f(n, -1);
}

void TOPlaneCutFeature::CutByPlane(TSysModel& output) {
  // Reset before anything can return or throw, so a true value speaks for this run only.
  CutBackupFilled = false;
  ControlPoints->IModel = nullptr;
  ControlPoints->OModel = &output;
  if (ControlPoints->Execute() == -1) throw Exception("");
  // A ball that misses is only left out of this rebuild: the input may have
  // changed for a moment upstream, and the user's pick must survive it.
  const std::vector<TssaClosestSelection*> hit = HitBalls();
  if (hit.size() < 3) return;
  ComputePlane();
  // Done before the cut, because a plane through an open hole leaves a rim that runs on along the
  // hole, out of the plane, where a flat cap cannot close it. The second look is needed since the
  // closing loop may stop with a hole left.
  if (CloseIntersectedHoles) {
    CloseHolesCrossingPlane(output);
    if (AnyHoleCrossesPlane(output)) throw Exception("");
  }
  // The cut deletes facets the balls may point at.
  ForgetHitFacets();
  if (Local) {
    TvoLocalPlaneCutComponentA cut;
    cut.IModel = nullptr;
    cut.OModel = &output;
    cut.PlaneNormal = PlaneNormal;
    cut.PickPoint = hit[0]->Point;
    cut.RayDirection = hit[0]->Direction;
    cut.SetMergeDistance(ContractEdgeDist);
    cut.Offset = Offset;
    if (cut.Execute() == -1) throw Exception("");
    output.Boundaries.Clear();
  } else {
    TwyPlaneCutComponentA cut;
    cut.IModel = nullptr;
    cut.OModel = &output;
    cut.ProgressGauge = nullptr;
    cut.PlaneNormal = PlaneNormal;
    cut.PlanePoint = PlanePoint;
    cut.PlaneCutType = pct_Normal;
    cut.MergeDistance = ContractEdgeDist;
    if (cut.Execute() == -1) throw Exception("");
  }
  // Taken after the cut has succeeded and before the cap is tried, so the copy is a finished open
  // cut.
  if (CutIfCloseFails) {
    CutBackup->Assign(output);
    CutBackupFilled = true;
  }
}

void TOPlaneCutFeature::CloseCutOpening(TSysModel& output) {
  // A cut with no merge distance leaves near twins on the rim where the
  // plane passed a hair from a vertex; the cap cannot close between them.
  planecut::ContractTinyRimEdges(output, PlanePoint, PlaneNormal);
  // Has to come after the contraction, which may itself change the rim, and before the measuring,
  // so that the lengths describe the mesh the cap is joined to.
  RemovePinchedLoops(output);
  float mean = 0, deviation = 0;
  output.Facets.GetEdgeLengthStats(mean, deviation);
  TkuClosePlanarHoleComponentA close;
  close.IModel = nullptr;
  close.OModel = &output;
  close.ProgressGauge = nullptr;
  close.PlanePoint = PlanePoint;
  close.PlaneNormal = PlaneNormal;
  close.EdgeLengthStatistics = elsConstantValues;
  close.DontRaiseException = RepeatTryClose;
  // The limit follows the mesh, so the cap's edges suit their surroundings: mean 0.5 and deviation
  // 0.1 give 0.7.
  close.MaxEgdeLength = mean + 2 * deviation;
  // A model read inside out (facets turned to follow stored normals that
  // point in) leaves rims wound against the plane's normal.
  close.CloseReversedLoops = true;
  if (CloseCutLarge) {
    // Written as a negated test so that NaN is refused too. The initial value of -1 also ends here
    // until a length is set.
    if (!(MaxEdgeLengthLargeCut > 0)) throw Exception("The max edge length to close the plane cut is not positive.");
    close.MaxEgdeLength = MaxEdgeLengthLargeCut;
  }
  if (close.Execute() == -1) throw Exception("Cannot close the plane cut.");
}

// Each pass closes the first loop that crosses and then searches the mesh again, since closing
// changes facets and loops. With three loops, two of them crossing, the passes see 3, 2 and 1
// loops and the last one finds nothing to do.
void TOPlaneCutFeature::CloseHolesCrossing(TSysModel& output, const TVector3f& point, const TVector3f& normal) {
  int32_t loopsBefore = -1;
  for (;;) {
    output.BuildVertexFacetLinks(/*UsePool=*/true);
    output.FindBoundaries();
    TSysEdgeVertexPtrList* loop = FirstCrossingLoop(output, point, normal);
    // A hole the closer could not close would be met again for ever.
    if (!loop || loop->Count == 0 || output.Boundaries.Count == loopsBefore) break;
    loopsBefore = output.Boundaries.Count;
    TqeCloseHolesComponentC close;
    close.IModel = nullptr;
    close.OModel = &output;
    close.HoleCloseType = stAutomaticSingle;
    close.SetHolePoint(loop->First->Vertex->Position());
    close.SmoothGrid = true;
    close.SmoothGridWindow = 1;
    close.PercentageEdgeLength = 100.0f;
    close.RefineSelection = true;
    close.DecimateSelection = true;
    close.DecimatePercentage = 75.0f;
    close.NumExtendSelection = 2;
    close.DecimateBeforeRefine = false;
    close.Execute();
  }
  ClearLoopsAndSelection(output);
}

bool TOPlaneCutFeature::AnyHoleCrosses(TSysModel& output, const TVector3f& point, const TVector3f& normal) {
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  output.FindBoundaries();
  const bool crossing = FirstCrossingLoop(output, point, normal) != nullptr;
  ClearLoopsAndSelection(output);
  return crossing;
}

// Works in three passes: mark the vertices met twice, pick the loop with the fewest vertices at
// each of them, then delete the facets around that loop's other vertices. A loop a, b, p, c, d, p
// meets p twice, and so do two loops that share p.
void TOPlaneCutFeature::RemovePinchedLoops(TSysModel& model) {
  if (!model.LinksBuilt) model.BuildVertexFacetLinks(/*UsePool=*/true);
  const bool ownEdges = !model.HasEdgeList();
  if (ownEdges) model.BuildEdgeList();
  model.FindBoundaries();
  for (TSysVertex* v : model.Vertices) v->Flags &= ~(kVisitedMark | kPinchMark);
  std::vector<TVector3f> pinches;
  pinches.reserve(50);
  std::vector<TSysVertex*> ring;
  for (TSysEdgeVertexPtrList* loop : model.Boundaries) {
    ring.clear();
    for (TSysVertex* v : *loop) ring.push_back(v);
    // A loop written back to its start does not meet itself there.
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    for (TSysVertex* v : ring) {
      if (v->Flags & kVisitedMark) {
        v->Flags |= kPinchMark;
        pinches.push_back(v->Position());
      }
      v->Flags |= kVisitedMark;
    }
  }
  std::vector<TSysEdgeVertexPtrList*> chosen;
  for (const TVector3f& p : pinches) {
    TSysEdgeVertexPtrList* best = nullptr;
    for (TSysEdgeVertexPtrList* loop : model.Boundaries) {
      const TSysVertexPtr* nearest = loop->FindNearest(p);
      // The position was copied from a vertex, so a loop through it has a distance of exactly 0
      // and a loop that does not reach the spot is passed over. Of loops with 40 and 6 vertices
      // the one with 6 is taken; of equal ones the first.
      if (!nearest || VectorSqrDistance3f(nearest->Vertex->Position(), p) != 0) continue;
      if (!best || loop->Count < best->Count) best = loop;
    }
    if (best) chosen.push_back(best);
  }
  for (TSysFacet* f : model.Facets) f->Flags &= ~kOPlaneCutFeatureSelectedBit;
  for (TSysEdgeVertexPtrList* loop : chosen)
    for (TSysVertex* v : *loop) {
      // Facets reached only through the pinch stay, since the other loop needs them for its own
      // rim.
      if (v->Flags & kPinchMark) continue;
      for (TSysFacet* f : FacetsOf(v)) f->Flags |= kOPlaneCutFeatureSelectedBit;
    }
  // Collected first, because deleting while walking the facet list would change the list under the
  // loop.
  std::vector<TSysFacet*> doomed;
  for (TSysFacet* f : model.Facets)
    if (f->Flags & kOPlaneCutFeatureSelectedBit) doomed.push_back(f);
  for (TSysFacet* f : doomed) model.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
  for (TSysVertex* v : model.Vertices) v->Flags &= ~(kVisitedMark | kPinchMark);
  model.Boundaries.Clear();
  if (ownEdges) model.FreeEdgeList();
  // Freed even when the caller had built them, so later steps build the links anew.
  model.FreeVertexFacetLinks();
}

void TOPlaneCutFeature::SaveFacetSelection(TSysModel& model) {
  for (TSysFacet* f : model.Facets) {
    f->Flags &= ~kSavedSelectionBit;
    if (f->Flags & kOPlaneCutFeatureSelectedBit) f->Flags |= kSavedSelectionBit;
  }
}

// Only adds: a facet selected in the meantime stays so. Flags 0x01 become 0x21 on saving, 0x20
// once the selection is cleared and 0x21 again here; the saved bit stays until the next save.
void TOPlaneCutFeature::RestoreFacetSelection(TSysModel& model) {
  for (TSysFacet* f : model.Facets)
    if (f->Flags & kSavedSelectionBit) f->Flags |= kOPlaneCutFeatureSelectedBit;
}

void RegisterPlaneCutFeature() {
  RegisterFeatureClass("TOPlaneCutFeature", [](TAssyForm* d) { return std::make_unique<TOPlaneCutFeature>(d); });
}

namespace {
// The comma expression runs the registration during static initialisation and gives the constant
// its value.
const bool kOPlaneCutFeatureRegistered = (RegisterPlaneCutFeature(), true);
}  // namespace
