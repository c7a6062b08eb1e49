/*
 * Builds the surface offset from a model by the distances stored in its vertices' Value fields.
 * The implicit function gives the signed distance to the model less the local offset, and marching
 * tetrahedra extract the mesh where this is zero. SetModel has to come before SetBounds and
 * sampling, since it builds the search cube they rely on or supplies the model. A separate helper
 * pushes single points below a surface.
 */
#include "hearing/features/qeImplicitFuncTriangulateUnit.h"

#include <algorithm>
#include <cmath>

#include "geometry/BoundaryRegularizeUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/kuMarchingTetrahedraComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/ijFacetSearchCubeUnit.h"
#include "platform/Exceptions.h"

namespace {

// Every search reaches the whole model.
constexpr float kUnlimited = 1e20f;

}  // namespace

bool PushPointBelowSurface(TVector3f& P, TSysModel* Model, int32_t MaxSteps, float Distance) {
  TFacetSearchCubeAbstract* cube = Model ? Model->Facets.GetSearchCube() : nullptr;
  if (cube == nullptr) throw Exception("Surface model not initialized for offset procedure");
  for (int32_t step = 0; step < MaxSteps; ++step) {
    TSysFacet* facet = nullptr;
    TVector3f q{};
    const float a = cube->FindClosest(P, facet, q, kUnlimited);
    if (facet == nullptr || a < -Distance || a > Distance) return true;
    // Aims a tenth past the target so that the next test sees the point beyond the band. With
    // Distance 1 and a = 0.2 the step is 1.32 against the normal, which leaves a flat surface at
    // about -1.12.
    P = VectorSub3f(P, VectorScale3f(facet->Normal, (Distance + a) * 1.1f));
  }
  // The steps ran out; P keeps the moves made so far.
  return false;
}

TqeImplicitFuncTriangulate::TqeImplicitFuncTriangulate() = default;
TqeImplicitFuncTriangulate::~TqeImplicitFuncTriangulate() = default;

void TqeImplicitFuncTriangulate::SetModel(TSysModel* AModel) {
  Model = AModel;
  // A cube kept after the model has gone would point at freed facets.
  SearchCube.reset();
  if (Model != nullptr)
    SearchCube = std::make_unique<TijFacetSearchCube>(Model->Facets, /*ACellSize=*/0.0f, /*Box=*/nullptr,
                                                      /*SelectedOnly=*/false);
}

void TqeImplicitFuncTriangulate::SetBounds() {
  if (Model == nullptr) {
    BoxMin = {-1e20f, -1e20f, -1e20f};
    BoxMax = {1e20f, 1e20f, 1e20f};
    return;
  }
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  Model->GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  // A margin of 10 on every side: an extent of 0 to 50 becomes -10 to 60.
  BoxMin = {minX - 10, minY - 10, minZ - 10};
  BoxMax = {maxX + 10, maxY + 10, maxZ + 10};
}

double TqeImplicitFuncTriangulate::Value(const TVector3f& P) {
  if (Model == nullptr || SearchCube == nullptr) return -0.5;
  TSysFacet* facet = nullptr;
  TVector3f q{};
  const float d = SearchCube->FindClosest(P, facet, q, kUnlimited);
  if (facet == nullptr) return -0.5;
  ClosestPoint = q;
  // The mean of the three corner values applies to the whole facet. Corners of 1, 2 and 3 give an
  // offset of 2, so a point at distance 2 yields 0 and one at 0.5 yields -1.5.
  const double offset = (double{facet->Vertex[0]->Value} + facet->Vertex[1]->Value + facet->Vertex[2]->Value) / 3.0;
  return double{d} - offset;
}

void TqeImplicitFuncTriangulate::ValueAndGradient(const TVector3f& P, float& AValue, TVector3f& Gradient) {
  // Value must run first, as it sets the ClosestPoint that the gradient is taken from.
  AValue = static_cast<float>(Value(P));
  Gradient = VectorNormalize3f(VectorSub3f(P, ClosestPoint));
}

bool TriangulateOffsetSurface(TSysModel* Output, TSysModel* Model, bool CloseHoles, bool KeepLargest, float CellSize) {
  if (Output == nullptr || Model == nullptr || Model->Facets.Count == 0) return false;
  TkuMarchingTetrahedraComponentA mt;
  TqeImplicitFuncTriangulate f;
  mt.ImplicitFunction = &f;
  // The function leaves the model and the component the function however
  // this ends.
  struct TDetach {
    TkuMarchingTetrahedraComponentA& Mt;
    TqeImplicitFuncTriangulate& F;
    // Declared after mt and f, so it is destroyed before them and still finds both alive, also
    // when an exception leaves the function.
    ~TDetach() {
      F.SetModel(nullptr);
      Mt.ImplicitFunction = nullptr;
    }
  } detach{mt, f};
  // Output must not be Model, which is still to be read after this.
  Output->Clear();
  mt.OModel = Output;
  mt.ProgressGauge = nullptr;
  mt.UseNarrowBand = true;
  f.SetModel(Model);
  f.SetBounds();
  // Written as a negation so that a NaN also falls back to the mean edge length.
  if (!(CellSize > 0)) Model->Facets.GetMeanEdgeLength(CellSize);
  f.SamplingDistance = CellSize;
  // The offset surface lies no farther from the model than its largest value
  // reaches, so only the lattice around the model's bounds needs samples, not
  // the whole box the function gives.
  float reach = 0;
  for (TSysFacet* facet : Model->Facets)
    for (TSysVertex* v : facet->Vertex) reach = std::max(reach, std::fabs(v->Value));
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  Model->GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  mt.UseSurfaceBox = true;
  // Bounds of 0 to 50 with values between -2 and 1 give a reach of 2 and a box from -2 to 52.
  mt.SurfaceBoxMin = {minX - reach, minY - reach, minZ - reach};
  mt.SurfaceBoxMax = {maxX + reach, maxY + reach, maxZ + reach};
  if (mt.Execute() != 0) throw Exception(mt.MessageText);
  CleanMesh(Output);
  CheckInvalidBoundaryEdges(Output, /*Remove=*/true, /*Colour=*/false);
  // Smaller pieces go before holes are closed, so none are filled on parts about to be dropped.
  if (KeepLargest) {
    TibSubModelSelectionComponentA sub;
    sub.OModel = Output;
    sub.Mode = 0;
    sub.AreaThreshold = 0;
    if (sub.Execute() == -1) throw Exception("cannot rebuild SubModel");
  }
  // The leading :: is needed because the parameter of the same name hides the function.
  if (CloseHoles) ::CloseHoles(Output, /*KeepLongest=*/false, /*KeepSplines=*/true);
  // An empty result has no open side, but it is no surface either.
  return Output->Facets.Count > 0 && IsModelClosed(Output);
}
