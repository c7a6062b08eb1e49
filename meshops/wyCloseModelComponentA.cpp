/*
 * Closes an open mesh on a plane by cutting it twice and lofting it to a flat cap. Run has
 * BuildCap cut the model at the farther plane and turn the largest rim there into a separate cap
 * model, then cuts the same model again at PlanePoint, appends the cap and lofts between the rims.
 * The order matters, because the second cut removes the section the cap is copied from. Failed
 * cuts, a missing rim and a failed cap fill are thrown and end the run.
 */
#include "meshops/wyCloseModelComponentA.h"

#include <cmath>
#include <memory>

#include "meshops/ShapeConstructionServices.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TwyCloseModelComponentA);

namespace {

void CutModel(TSysModel& model, const TVector3f& point, const TVector3f& normal) {
  TwyPlaneCutComponentA cut;
  cut.OModel = &model;
  cut.PlanePoint = point;
  cut.PlaneNormal = normal;
  cut.MergeDistance = 0.01f;
  // Only -1 stops the close; with any other result the work goes on with the model as it was cut.
  if (cut.Execute() == -1) throw Exception(cut.MessageText);
}

// Longest means most vertices, not greatest length. On a tie the first loop in the list wins, and
// a model without boundaries gives null, which BuildCap turns into an exception.
TSysEdgeVertexPtrList* LongestLoop(TSysModel& model) {
  TSysEdgeVertexPtrList* best = nullptr;
  for (TSysEdgeVertexPtrList* loop : model.Boundaries)
    if (!best || loop->Count > best->Count) best = loop;
  return best;
}

}  // namespace

int32_t TwyCloseModelComponentA::Execute() {
  return RunGuarded([this] {
    if (IModel != nullptr)
      throw Exception("wyCloseModelComponentA: IModel must be set to nil, boundary must be selected on OMoldel");
    TSysModel& model = PrepareOutputModel();
    Run(model);
  });
}

void TwyCloseModelComponentA::Run(TSysModel& model) {
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  // Tested before the first cut, so the zero default of PlaneNormal ends here. A length within
  // 0.01 of 1 passes and is used as it is, without being normalised.
  if (std::fabs(VectorLength3f(PlaneNormal) - 1.0f) > 0.01f)
    throw Exception("wyCloseModelComponentA: Given plane vector is invalid");
  const TVector3f& n = PlaneNormal;
  const TVector3f q = VectorAdd3f(PlanePoint, VectorScale3f(n, LoftOffset));
  TSysModel cap;
  BuildCap(model, q, cap);
  SetProgressPercent(30);
  CutModel(model, PlanePoint, n);
  SetProgressPercent(50);
  model.AppendModel(cap, /*SelectedOnly=*/false);
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  model.FindBoundaries();
  TRimLoftRequest request;
  request.Model = &model;
  request.RefineDecimate = false;
  request.NumExtendSelection = 1;
  request.Smooth = true;
  request.SmoothIterations = 2;
  request.SmoothLevel = 0.6f;
  request.OptimizeLoft = true;
  request.WeightFactorTop = 0.3f;
  request.WeightFactorBottom = 0.3f;
  request.ReferenceEar = ReferenceObject;
  const std::unique_ptr<TOperationComponent> loft = MakeRimLoft(request);
  ShareGauge(*loft, 0.5f, 0.95f);
  // A loft that could not be made leaves the cap standing apart; the
  // caller sees the open rims.
  loft->Execute();
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  SetProgressPercent(100);
}

void TwyCloseModelComponentA::BuildCap(TSysModel& model, const TVector3f& q, TSysModel& cap) const {
  const TVector3f& n = PlaneNormal;
  CutModel(model, VectorAdd3f(PlanePoint, VectorScale3f(n, BoundaryCutOffset)), n);
  TibSubModelSelectionComponentA keep;
  keep.OModel = &model;
  keep.Mode = 0;
  keep.Execute();
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  model.FindBoundaries();
  const TSysEdgeVertexPtrList* rim = LongestLoop(model);
  if (!rim) throw Exception("wyCloseModelComponentA: Failed to create flat loft surface");
  TSysEdgeVertexPtrList* loop = cap.Boundaries.AddLoop();
  TSysVertex* last = nullptr;
  for (const TSysVertex* v : *rim) {
    // Drops the vertex along the normal onto the plane through q. With the default offsets a rim
    // vertex 2 beyond PlanePoint lies 4 short of q, the dot product is -4, and the vertex moves 4
    // outward.
    const TVector3f p = VectorSub3f(v->Position(), VectorScale3f(n, VectorDot3f(VectorSub3f(v->Position(), q), n)));
    // Measured from the last vertex kept, not the last one seen, so short steps add up: on a
    // straight run with steps of 0.4 and a threshold of 1, two vertices are skipped and the third,
    // at 1.2, is kept.
    if (last && VectorDistance3f(p, last->Position()) <= CloseVertexThreshold) continue;
    last = cap.AddVertex(p);
    loop->Add(last);
  }
  // rim points into this list, so it is cleared only after the last vertex has been copied.
  model.Boundaries.Clear();
  loop->SetCircular(/*Value=*/true);
  TkuClosePlanarHoleComponentA close;
  close.OModel = &cap;
  close.PlanePoint = q;
  close.PlaneNormal = n;
  close.EdgeLengthStatistics = elsConstantValues;
  close.MaxEgdeLength = 1.0f;
  close.SplitLongEdges = false;
  close.CreateBoundaryList = false;
  if (close.Execute() == -1) throw Exception(close.MessageText);
}
