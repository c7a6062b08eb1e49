/*
 * Offers mesh operations as single calls on a model. Most wrappers fill in a component's own
 * options and leave the models, gauge and selection flag to RunComponent, which sets them just
 * before Execute and passes the result back. The component is a local of the call, so no setting
 * carries over to the next one. CleanUpModel and ExtendFacetSelection work directly on the model
 * they are given.
 */
#include "meshops/ComponentWrapperUnit.h"

#include "meshops/MeshCheckUnit.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/puFastDecimateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/selection/voSelectionComponentA.h"

void CleanUpModel(TSysModel* Model) {
  // The steps run in sequence on the same model, each on what the one before has left: the checks
  // that remove bad facets come first, then orientation, then short edges and slivers. The two
  // counts are overwritten by each step and not reported.
  CheckDuplicateFacets(Model, /*Remove=*/true, /*Colour=*/false);
  CheckComplexFacets(Model, /*Remove=*/true, /*Colour=*/false);
  CheckInvalidBoundaryEdges(Model, /*Remove=*/true, /*Colour=*/false);
  // Angle limits of 180 degrees: no test on the normals' turn.
  int32_t found, removed;
  FixFacetOrientation(Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  CollapseShortEdges(Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, 0.0015f, found, removed,
                     /*SelectedOnly=*/false, 180);
  RemoveSliverFacets(Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, 0.001f, found, removed,
                     /*SelectedOnly=*/false, 180);
  TSliverParams shape;
  shape.LineParam = 0.99f;
  shape.CreaseParam = 0.99f;
  shape.Ratio = 0.1f;
  CleanSliverFacets(Model, /*Remove=*/true, /*Colour=*/false, shape);
}

namespace {

// Runs C from Input into Output with Gauge and answers its result.
int32_t RunComponent(TOperationComponent& c, TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection) {
  c.IModel = Input;
  c.OModel = Output;
  c.ProgressGauge = Gauge;
  c.Selection = Selection;
  return c.Execute();
}

}  // namespace

int32_t RefineModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection) {
  TkuRefineComponentA c;
  const int32_t result = RunComponent(c, Input, Output, Gauge, Selection);
  // The normals are recalculated whatever the result was, and the caller still gets the
  // component's own result.
  if (Output) Output->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return result;
}

int32_t DecimateModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection,
                      TkuDecimationBType DecimationType, float Percentage) {
  TkuDecimateComponentB c;
  c.DecimationType = DecimationType;
  c.Percentage = Percentage;
  return RunComponent(c, Input, Output, Gauge, Selection);
}

int32_t FastDecimateModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection, int32_t EndCount,
                          int32_t EndSize, float Percentage) {
  TpuFastDecimateComponentA c;
  c.EndCount = EndCount;
  c.EndSize = static_cast<float>(EndSize);
  c.Percentage = Percentage;
  return RunComponent(c, Input, Output, Gauge, Selection);
}

int32_t SmoothModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection, int32_t Iterations,
                    TWeighting Weighting) {
  TkuSmoothComponentA c;
  c.Iterations = Iterations;
  c.Weighting = Weighting;
  return RunComponent(c, Input, Output, Gauge, Selection);
}

int32_t EdgeSwapModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection, bool OnlyEdgeSwapping,
                      bool ExitOnNoProgress) {
  // Forwards to the overload with options, so both forms run the same code; options not named here
  // keep their defaults.
  return EdgeSwapModel(
      Input, Output, Gauge,
      TEdgeSwapOptions{
          .Selection = Selection, .OnlyEdgeSwapping = OnlyEdgeSwapping, .ExitOnNoProgress = ExitOnNoProgress});
}

int32_t EdgeSwapModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, const TEdgeSwapOptions& Options) {
  // Iterations and Level are not set here and stay at the component's defaults, unlike in
  // EdgeSwapSmoothModel.
  TijEdgeSwapComponentA c;
  c.OnlyEdgeSwapping = Options.OnlyEdgeSwapping;
  c.ExitOnNoProgress = Options.ExitOnNoProgress;
  return RunComponent(c, Input, Output, Gauge, Options.Selection);
}

void EdgeSwapSmoothModel(TSysModel* Model, TGauge* Gauge, bool Selection, int32_t Iterations, float Level,
                         bool KeepBoundary) {
  EdgeSwapSmoothModel(Model, Gauge, TEdgeSwapSmoothOptions{.Selection = Selection, .KeepBoundary = KeepBoundary},
                      Iterations, Level);
}

void EdgeSwapSmoothModel(TSysModel* Model, TGauge* Gauge, const TEdgeSwapSmoothOptions& Options, int32_t Iterations,
                         float Level) {
  TijEdgeSwapComponentA c;
  c.OnlyEdgeSwapping = false;
  c.Iterations = Iterations;
  c.Level = Level;
  c.KeepBoundary = Options.KeepBoundary;
  // There is no input model: the component gets Model as its output and works on it in place. Its
  // result is dropped, so a caller is not told of a failure through a return value.
  RunComponent(c, nullptr, Model, Gauge, Options.Selection);
}

void ExtendFacetSelection(TSysModel* Model, int32_t Rings) {
  if (!Model || Rings <= 0) return;
  TvoSelectionComponentA s;
  s.OModel = Model;
  // Each pass starts from the selection the pass before has left, so 3 rings means three
  // extensions outward, one after another.
  for (int32_t i = 0; i < Rings; ++i) s.AddExtend(ssaef_Facets);
}
