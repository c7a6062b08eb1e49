/*
 * Keeps clicked points as rays, replays them on a work copy of the model, and derives from their
 * hits a plane and the radius of the longest rim around it. From the source mesh it also builds an
 * offset patch as a preview. A rebuild copies the input to the output, then runs replay, plane,
 * patch and loft in that order, since the plane needs fresh hit points and the work copy's
 * boundaries. The loft alone changes the output's shape, by joining two of its open rims.
 */
#include "editing/OEarMouldOffsetFeatureUnit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/kuOffsetComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/qeCreateLoftComponentB.h"

WB_REGISTER_CLASS(TOEarMouldOffsetFeature);

namespace {

// Version 2 added the control points behind the link index; a version 1 block ends its useful data
// after the index.
constexpr uint16_t kOEarMouldOffsetFeatureBlockVersion = 2;

// The link the editor calls "Fillet ref.": the fillet feature objects.
bool IsAcceptedLink(const TFeature* feature) { return dynamic_cast<const TOFilletFeature*>(feature) != nullptr; }

bool SamePoint(const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

}  // namespace

TOEarMouldOffsetFeature::TOEarMouldOffsetFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OEarMouldOffset_str_Error1", "Unable to create Ear mould offset"),
      ControlPoints(std::make_unique<TvoSelectionComponentA>()) {}

TOEarMouldOffsetFeature::~TOEarMouldOffsetFeature() {
  if (TFeature* link = GetLink()) RemoveInputFeature(link);
}

// The stored pointer counts only while that feature is still among the inputs. It is compared and
// not followed, so a link that was dropped elsewhere simply reads as none.
TFeature* TOEarMouldOffsetFeature::GetLink() const {
  return FLink && FShared.Inputs.IndexOf(FLink) >= 0 ? FLink : nullptr;
}

// Without an input the feature works in place, and its own output mesh is the source.
TSysModel* TOEarMouldOffsetFeature::Source() const { return FInputModel ? FInputModel : OutputMesh(); }

// ---- Properties

void TOEarMouldOffsetFeature::SetSurfaceOffset(float value) {
  FSurfaceOffset = value;
  // A hidden feature skips the costly patch here; BuildOffset makes it with the new offset at the
  // next rebuild.
  if (GetVisible()) BuildOffsetPatch();
}

void TOEarMouldOffsetFeature::SetPlaneOffset(float value) {
  FPlaneOffset = value;
  ComputePlane(/*automatic=*/false);
}

// ---- Link

void TOEarMouldOffsetFeature::LinkFeature(TFeature* feature) {
  TOModelOperationFeature::LinkFeature(feature);
  // Linking the present link again must stop here, or the next step would remove the very input
  // that is wanted.
  if (!IsAcceptedLink(feature) || feature == GetLink()) return;
  // A second link would otherwise stay among the inputs for good.
  if (TFeature* old = GetLink()) RemoveInputFeature(old);
  // Cleared before the new dependency is tried, so that a refusal leaves no link and not the
  // removed one.
  FLink = nullptr;
  if (feature->AddDependantFeature(this) == 0) return;
  FLink = feature;
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

void TOEarMouldOffsetFeature::UnlinkFeature(TFeature* feature) {
  TOModelOperationFeature::UnlinkFeature(feature);
  if (feature && feature == FLink) FLink = nullptr;
}

void TOEarMouldOffsetFeature::ClearLink() {
  if (TFeature* link = GetLink()) link->RemoveDependantFeature(this);
  FLink = nullptr;
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

void TOEarMouldOffsetFeature::ResolveReferences() {
  TOModelOperationFeature::ResolveReferences();
  const int32_t index = FPendingIndex;
  // Used up before any early return, so that a second call does not link the same index again.
  FPendingIndex = 0;
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || index == 0) return;
  // An index that now names something other than a fillet feature is dropped without an error.
  if (auto* feature = dynamic_cast<TFeature*>(document->GetFeatureByIndex(index)); feature && IsAcceptedLink(feature))
    LinkFeature(feature);
}

uint16_t TOEarMouldOffsetFeature::GetLinkIndex() const {
  TAssemblyForm* document = GetAssemblyForm();
  TFeature* link = GetLink();
  if (!link || !document) return 0;
  // Cut to 16 bits, 70000 would become 4464. Such an index is written as 0, which
  // ResolveReferences takes for no link.
  const int32_t index = document->GetFeatureIndex(link);
  // An index beyond 16 bits would name another item.
  return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
}

// ---- Stream block

void TOEarMouldOffsetFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOEarMouldOffsetFeatureBlockVersion, [this](TStream& data) {
    {
      TByteWriter out(data);
      out.WriteU16(GetLinkIndex());
      // The index must reach the stream before the control points write to the same stream, or the
      // two would be out of order.
      out.Flush();
    }
    ControlPoints->SaveToStream(data);
  });
}

void TOEarMouldOffsetFeature::LoadFromStream(TStream& stream) {
  // Emptied first, because the reader below can return without loading any points.
  ControlPoints->ClearSelections();
  LoadPropertyBlock(stream, [this](uint16_t version, TStream& data) {
    if (data.GetSize() - data.GetPosition() < 2) return;
    {
      TByteReader in(data);
      // Only remembered here; ResolveReferences looks the feature up in the document later.
      FPendingIndex = in.ReadU16();
    }
    if (version > 1 && data.GetSize() - data.GetPosition() > 0) {
      // Stored rays only: nothing is applied to a model here.
      ControlPoints->IModel = nullptr;
      ControlPoints->OModel = nullptr;
      ControlPoints->LoadFromStream(data);
    }
  });
}

// ---- Control points

int32_t TOEarMouldOffsetFeature::BallCount() const { return ControlPoints->Count; }

// Null when the selection does not exist or holds another kind of data, so callers have to test
// the answer.
TssaClosestSelection* TOEarMouldOffsetFeature::Ball(int32_t index) const {
  TssaSelectionPtr* op = ControlPoints->GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

TssaClosestSelection* TOEarMouldOffsetFeature::AddBall(TSysModel& model, const TVector3f& origin,
                                                       const TVector3f& direction) {
  ControlPoints->IModel = nullptr;
  ControlPoints->OModel = &model;
  TssaSelectionPtr* op = ControlPoints->StoreClosest(origin, direction);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

void TOEarMouldOffsetFeature::DeleteBall(int32_t index) { ControlPoints->Delete(index); }

void TOEarMouldOffsetFeature::ClearBalls() { ControlPoints->ClearSelections(); }

void TOEarMouldOffsetFeature::ReplayControlPoints() {
  // An existing work model is used as it is; a caller that needs the current source has to prepare
  // it first.
  if (!WorkModel) PrepareWorkModel();
  ControlPoints->IModel = nullptr;
  ControlPoints->OModel = WorkModel.get();
  if (ControlPoints->Execute() == -1) throw Exception("");
}

// ---- Work model, plane and preview

void TOEarMouldOffsetFeature::PrepareWorkModel() {
  // An existing model is emptied and filled again, not replaced, so pointers to the model itself
  // stay valid while pointers to its elements do not.
  if (!WorkModel)
    WorkModel = std::make_unique<TSysModel>();
  else
    WorkModel->Clear();
  if (TSysModel* source = Source(); source && source != WorkModel.get()) WorkModel->Assign(*source);
  WorkModel->BuildVertexFacetLinks(/*UsePool=*/true);
  // ComputePlane gives up when the work model has no boundaries, so they are found with every new
  // copy.
  WorkModel->FindBoundaries();
}

IFeatureEditor* TOEarMouldOffsetFeature::ShowForm() {
  PrepareWorkModel();
  // The replay gives the points their hits on the new copy, and the plane is then computed from
  // those hits before the form appears.
  ReplayControlPoints();
  ComputePlane(/*automatic=*/false);
  return TOModelOperationFeature::ShowForm();
}

void TOEarMouldOffsetFeature::ComputePlane(bool automatic) {
  // Without an open rim the plane and the radius keep their last values.
  if (!WorkModel || WorkModel->Boundaries.Count == 0) return;
  // Unless three usable points follow, the normal stays zero and the plane point is left where it
  // was.
  PlaneNormal = TVector3f{0, 0, 0};
  if (!automatic && BallCount() == 3) {
    const TssaClosestSelection* b0 = Ball(0);
    const TssaClosestSelection* b1 = Ball(1);
    const TssaClosestSelection* b2 = Ball(2);
    if (b0 && b1 && b2) {
      const TVector3f &p0 = b0->HitPoint, &p1 = b1->HitPoint, &p2 = b2->HitPoint;
      PlanePoint = VectorScale3f(VectorAdd3f(VectorAdd3f(p0, p1), p2), 0.33333334f);
      // The centre falls on one of the points when all three coincide or one lies midway between
      // the others. Such points span no plane.
      if (!SamePoint(PlanePoint, p0) && !SamePoint(PlanePoint, p1) && !SamePoint(PlanePoint, p2)) {
        PlaneNormal = VectorNormalize3f(VectorCross3f(VectorSub3f(p1, p0), VectorSub3f(p2, p0)));
        // The offset moves the plane against its normal. Points (0,0,0), (3,0,0), (0,3,0) have
        // their centre at (1,1,0) and the normal (0,0,1); an offset of 2 puts the plane point at
        // (1,1,-2). The reverse click order turns both the normal and the shift round.
        PlanePoint = VectorSub3f(PlanePoint, VectorScale3f(PlaneNormal, FPlaneOffset));
      }
    }
  }
  TSysEdgeVertexPtrList* rim = nullptr;
  LongestBoundaryLoop(WorkModel.get(), rim);
  BoundaryRadius = 0;
  if (!rim) return;
  for (const TSysVertex* v : *rim) {
    // The rim is flattened onto the plane first, so its height above the plane does not add to the
    // radius.
    const TVector3f p = PointProjectOnPlane3f(v->Position(), PlaneNormal, PlanePoint);
    BoundaryRadius = std::max(BoundaryRadius, VectorDistance3f(p, PlanePoint));
  }
}

void TOEarMouldOffsetFeature::BuildOffsetPatch() {
  if (!OffsetPatch)
    OffsetPatch = std::make_unique<TSysModel>();
  else
    OffsetPatch->Clear();
  // Points at a loop of the patch, so it has to be cleared whenever the patch is emptied or
  // dropped.
  PatchBoundary = nullptr;
  TSysModel* input = Source();
  const auto failed = [this] {
    OffsetPatch.reset();
    PatchBoundary = nullptr;
  };
  if (!input || input->Facets.Count == 0) return failed();
  try {
    auto offsetPoints = std::make_unique<TSysVertexList>();
    auto thinPoints = std::make_unique<TSysVertexList>();
    TkuOffsetComponentA offset;
    offset.IModel = input;
    offset.OVertexlist = offsetPoints.get();
    offset.Selection = false;
    // The sign is turned, so a positive surface offset goes to the side the component counts as
    // negative.
    offset.Offset = -FSurfaceOffset;
    offset.ExtraPointsAtCriticalAreas = true;
    if (offset.Execute() == -1) return failed();
    float e = 0, deviation = 0;
    input->Facets.GetEdgeLengthStats(e, deviation);
    TwyReduceComponentA reduce;
    reduce.IVertexList = offsetPoints.get();
    reduce.OVertexList = thinPoints.get();
    // The lower limit keeps very fine meshes from flooding the triangulation with points.
    reduce.PointDistance = std::max(e, 0.1f);
    if (reduce.Execute() == -1) return failed();
    TwyTriangulateComponentA triangulate;
    triangulate.IVertexList = thinPoints.get();
    triangulate.OModel = OffsetPatch.get();
    // These limits grow with the edge length of the input. For e = 0.5 the points are thinned to
    // 0.5, the radius is 2.5, the penalty limit 20 * 0.25 + 5 = 10 and the largest distance 3.
    triangulate.NeighbourRadius = 5 * e;
    triangulate.PenaltyDistMax = 20 * e * e + 5;
    triangulate.MaxDistToVertex = 6 * e;
    triangulate.PlanarFactor = 5.0f;
    triangulate.StartDirection = VectorNormalize3f(TVector3f{0, 1, 1});
    if (triangulate.Execute() == -1) return failed();
  } catch (const std::exception&) {
    // The preview is a help only; the user sees no patch.
    return failed();
  }
  OffsetPatch->BuildVertexFacetLinks(/*UsePool=*/true);
  OffsetPatch->FindBoundaries();
  OffsetPatch->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  LongestBoundaryLoop(OffsetPatch.get(), PatchBoundary);
}

void TOEarMouldOffsetFeature::LoftOpenings(TSysModel& output) {
  // The output was just filled or is used in place, so its links, loops and normals are made
  // afresh before the loft reads them.
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  output.FindBoundaries();
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  TqeCreateLoftComponentB loft;
  loft.IModel = nullptr;
  loft.OModel = &output;
  loft.NumExtendSelection = 5;
  loft.SwapEdges = true;
  loft.Smooth = true;
  loft.SmoothIterations = 10;
  loft.SmoothLevel = 0.8f;
  loft.RefineDecimate = false;
  loft.SplineType = stHermite;
  loft.OptimizeLoft = false;
  loft.WeightFactorTop = 1.5f;
  loft.WeightFactorBottom = 1.5f;
  TSysEdgeVertexPtrList* first = nullptr;
  LongestBoundaryLoop(&output, first);
  // The partner rim is searched from the longest one, so without a first rim there is no second.
  TSysEdgeVertexPtrList* second = first ? FindNearestOtherBoundary(&output, first) : nullptr;
  loft.Boundary1 = first;
  loft.Boundary2 = second;
  // The chosen pair is binding only when both rims exist.
  loft.UserDefinedClosing = first && second;
  if (loft.Execute() == -1) throw Exception("cannot rebuild qeCreateLoftComponentB1");
}

// ---- Rebuild

void TOEarMouldOffsetFeature::BuildOffset(TSysModel& output) {
  // Checked first, so a missing link stops the rebuild before any control point is replayed or
  // deleted.
  if (!GetLink()) throw Exception("feature link not defined");
  // Refreshes the hits that the pruning below tests. The pruning runs from the last point to the
  // first, so a deletion does not shift the points still to be tested.
  ReplayControlPoints();
  // A point that misses the model now is dropped for good.
  for (int32_t i = BallCount() - 1; i >= 0; --i)
    if (const TssaClosestSelection* b = Ball(i); !b || !b->Found) DeleteBall(i);
  // Runs after the pruning because the count matters: four points of which one missed leave three,
  // and these define the plane.
  ComputePlane(/*automatic=*/false);
  BuildOffsetPatch();
  // With Debug set the patch is still built, but the openings of the output stay open.
  if (!Debug) LoftOpenings(output);
}

void TOEarMouldOffsetFeature::Rebuild() {
  RunRebuild(3, ErrorKey(), ErrorText(), [this] {
    TSysModel* output = OutputMesh();
    if (!output) return;
    if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
    // While a form exists its work model is kept; without one a fresh copy of the source is taken.
    if (!GetForm()) PrepareWorkModel();
    // Reset here so that a failure before ComputePlane does not leave the radius of an earlier
    // rebuild.
    BoundaryRadius = 0;
    // The output is marked changed also when the offset fails half-way.
    struct TMark {
      TSysModel& Model;
      ~TMark() { Model.RenderInvalid = 1; }
    } mark{*output};
    BuildOffset(*output);
  });
}

void RegisterEarMouldOffsetFeature() {
  RegisterFeatureClass("TOEarMouldOffsetFeature",
                       [](TAssyForm* d) { return std::make_unique<TOEarMouldOffsetFeature>(d); });
}

namespace {
// Initialising this constant runs the registration at program start; the value itself carries no
// meaning.
const bool kOEarMouldOffsetFeatureRegistered = (RegisterEarMouldOffsetFeature(), true);
}  // namespace
