/*
 * Execute runs the chosen method through RunOnModel and then drops the boundaries, search
 * structures and vertex-facet links, whatever result came back. Four methods start from
 * SelectEdgeRegion, whose selected facets the later steps work on; the spline cut starts from
 * SplineCut instead. Selection, boundaries and search structures are shared between the steps, so
 * their order matters. A single loft object, set up in the constructor, serves every loft run.
 */
#include "tools/puFilletComponentA.h"

#include <vector>

#include "meshops/ComponentWrapperUnit.h"
#include "meshops/ShapeConstructionServices.h"
#include "meshops/ijMinCurvatureComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "tools/qeCreateLoftComponentB.h"

WB_REGISTER_CLASS(TpuFilletComponentA);

namespace {

// The seam rounding that the mesh operations' crack removal asks for.
std::unique_ptr<TOperationComponent> MakeSmoothEdgeFilletComponent(const TSmoothEdgeFilletRequest& Request) {
  auto fillet = std::make_unique<TpuFilletComponentA>();
  fillet->OModel = Request.Model;
  fillet->SetEdgeTSysEdge(Request.Edge);
  fillet->Radius = Request.Radius;
  fillet->Method = fmSmooth;
  return fillet;
}

}  // namespace

// Registering the maker lets the mesh operations get a fillet as a plain TOperationComponent,
// without depending on this class.
WB_LINKED_REGISTRAR(puFilletComponentA, RegisterSmoothEdgeFilletMaker(&MakeSmoothEdgeFilletComponent));

// These settings are made once. RunLoft changes only the loft's models, boundaries and gauge, so
// what a caller sets through GetLoft stays in force for later runs.
TpuFilletComponentA::TpuFilletComponentA() : Loft(std::make_unique<TqeCreateLoftComponentB>()) {
  Loops = 8;
  TqeCreateLoftComponentB& l = *Loft;
  l.SplineType = stHermite;
  l.SplinePointT = 6;
  l.SplinePointS = 1;
  l.OptimizeLoft = false;
  l.OptimizeLoftFacePlate = false;
  l.ContractBoundary1 = true;
  l.ContractBoundary2 = true;
  l.MinBoundaryEdgeLength = 0.2f;
  l.UserDefinedClosing = true;
  l.CheckBoundarySliver1 = true;
  l.CheckBoundarySliver2 = true;
  l.SliverThreshold = 0.2f;
  l.EquiDistantBoundary = true;
  l.RefineDecimate = true;
  l.NumDecimateRefine = 1;
  l.DecimatePercentage = 20;
  l.NumExtendSelection = 1;
  l.Smooth = true;
  l.SmoothIterations = 2;
  l.SmoothLevel = 1.0f;
  l.SwapEdges = false;
  l.WeightFactorTop = 2.0f;
  l.WeightFactorBottom = 2.0f;
  l.PerformMinLoftEdgeLength = false;
  l.AutomaticEdgeLengthCalculation = false;
  l.MinLoftEdgeLength = 0.3f;
}

// Defined here because the header only declares the loft class, and unique_ptr needs the complete
// type to delete it.
TpuFilletComponentA::~TpuFilletComponentA() = default;

int32_t TpuFilletComponentA::Execute() {
  if (!OModel || Radius <= 0) {
    MessageText = "OModel = nil";
    return -1;
  }
  const int32_t result = RunOnModel([&](TSysModel& m) {
    switch (Method) {
      case fmLoft:
        return RunLoft(m);
      case fmFast:
        RunFast(m);
        return 0;
      case fmMinCurve:
        return RunMinCurve(m);
      case fmSmooth:
        RunSmooth(m);
        return 0;
      case fmSplineCut:
        RunSplineCut(m);
        return 0;
      default:
        return 0;
    }
  });
  // The loft holds plain pointers to the same loops, so it has to forget them as well when the
  // boundaries are dropped.
  DropBoundaries();
  Loft->ForgetBoundaries();
  FreeSearchStructures();
  if (OModel) OModel->FreeVertexFacetLinks();
  return result;
}

int32_t TpuFilletComponentA::RunLoft(TSysModel& M) {
  // The wider pass only splits the facets along the outer circle, so that
  // the cut rim and the loft's start lie on clean sides.
  SelectEdgeRegion(Radius * 1.2f);
  ClearSelection();
  SelectEdgeRegion(Radius);
  // The search structures are released before any facet is deleted or reshaped; the other methods
  // that call SelectEdgeRegion keep the same order.
  FreeSearchStructures();
  DeleteSelectedFacets(/*DeleteIsolatedVertices=*/true);
  // Must follow the deletion, since the two rims to be bridged exist only once the band is gone.
  FindNearestBoundaries();
  TqeCreateLoftComponentB& l = *Loft;
  // With no input model the loft works directly on M.
  l.IModel = nullptr;
  l.OModel = &M;
  l.Boundary1 = Boundary1;
  l.Boundary2 = Boundary2;
  ShareGauge(l, 0.0f, 1.0f);
  const int32_t result = TakeResult(l, l.Execute());
  // The loops belong to the model's boundary list.
  l.ForgetBoundaries();
  Boundary1 = nullptr;
  Boundary2 = nullptr;
  return result;
}

void TpuFilletComponentA::RunFast(TSysModel& M) {
  SelectEdgeRegion(Radius);
  FreeSearchStructures();
  CleanBand(Radius * 0.2f);
  CollectInnerVertices();
  // The band is copied out first, because SplitEdge adds facets to the model while the second loop
  // runs. New facets are not visited, so each band facet is tested once.
  std::vector<TSysFacet*> band;
  for (TSysFacet* f : M.Facets)
    if (f->Flags & 1u) band.push_back(f);
  for (TSysFacet* f : band) {
    TSysVertex *a = nullptr, *b = nullptr;
    const float len = LongestEdge(f, a, b);
    // The squared side is held against 0.3 R itself: that is the density
    // the relaxation was tuned for.
    if (len * len <= 0.3f * Radius) continue;
    const TVector3f mid = VectorScale3f(VectorAdd3f(a->Position(), b->Position()), 0.5f);
    // New midpoints join the inner vertices collected above, so that RelaxInner takes them in too;
    // a split that yields no vertex adds nothing.
    if (TSysVertex* v = M.SplitEdge(a, b, mid, /*UpdateNormals=*/true)) InnerVertices.push_back(v);
  }
  RelaxInner();
  M.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  ClearSelection();
}

int32_t TpuFilletComponentA::RunMinCurve(TSysModel& M) {
  SelectEdgeRegion(Radius);
  FreeSearchStructures();
  CleanBand(0.05f);
  // CleanBand has changed the facets, so the normals are renewed before the fairing starts.
  M.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  TijMinCurvatureComponentA fairing;
  fairing.OModel = &M;
  // The target edge length follows the rounding: Radius 2 gives 0.2.
  fairing.EdgeLength = Radius * 0.1f;
  ShareGauge(fairing, 0.0f, 1.0f);
  const int32_t result = TakeResult(fairing, fairing.Execute());
  ClearSelection();
  return result;
}

void TpuFilletComponentA::RunSmooth(TSysModel& M) {
  SelectEdgeRegion(Radius);
  FreeSearchStructures();
  CleanBand(Radius * 0.2f);
  EdgeSwapSmoothModel(&M, ProgressGauge, /*Selection=*/true, /*Iterations=*/1, /*Level=*/0.625f,
                      /*KeepBoundary=*/true);
  // The selection grows before the refinement and again before the last smoothing, so each pass
  // reaches past the previous one and blends the band into its surroundings.
  ExtendFacetSelection(&M, 1);
  RefineModel(nullptr, &M, ProgressGauge, /*Selection=*/true);
  ExtendFacetSelection(&M, 1);
  EdgeSwapSmoothModel(&M, ProgressGauge, /*Selection=*/true, /*Iterations=*/2, /*Level=*/0.625f,
                      /*KeepBoundary=*/true);
  M.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  ClearSelection();
}

void TpuFilletComponentA::RunSplineCut(TSysModel& M) {
  TpuStopWatch watch;
  watch.Start();
  const bool rims = SplineCut(Radius);
  // Set between the cut and RoundSelection, so SplineCut still runs with the earlier value.
  Loops = 3;
  if (!rims) {
    // Cleared before RaiseNoRims, so that no selection is left on the model if that call does not
    // return.
    ClearSelection();
    RaiseNoRims();
  }
  RoundSelection();
  M.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  ClearSelection();
  std::string text;
  watch.StopText(text);
  ShowTime(text);
}
