/*
 * Chains four mesh components over shared data: offsetPoints carries the offset vertices into the
 * thinning, reducedPoints carries the thinned ones into the triangulation, and the output model
 * then goes through the decimation. The input's mean edge length m scales the distances of the
 * middle steps. MessageText grows as the steps run, and the progress range is split among them at
 * 0.2, 0.4 and 0.7.
 */
#include "meshops/dovPostProcessingComponentA.h"

#include <cmath>

#include "foundation/util/GaugeUtils.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuOffsetComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TdovPostProcessingComponentA);

TdovPostProcessingComponentA::TdovPostProcessingComponentA() = default;
TdovPostProcessingComponentA::~TdovPostProcessingComponentA() = default;

int32_t TdovPostProcessingComponentA::Execute() {
  TriangulationDirections.clear();
  const int32_t r = Run();
  // The steps' codes are or-ed: 0 and 1 give 1, while -1 has all bits set and stays -1 whatever
  // follows. Any other mix becomes -1 here.
  return (r == 0 || r == 1) ? r : -1;
}

int32_t TdovPostProcessingComponentA::Run() {
  MessageText = "Component exited for unknown reasons";
  const auto at = [this](float f) { return SetGaugeFraction(ProgressStart, ProgressEnd, nullptr, f); };
  if (ProgressGauge) ProgressGauge->SetProgress(ProgressStart);
  if (IModel == nullptr) {
    MessageText = "IModel must be supplied";
    return -1;
  }
  if (OModel == nullptr) {
    // A later run finds OModel set and works into the same owned model.
    ownOutput_ = std::make_unique<TSysModel>();
    OModel = ownOutput_.get();
  }
  TSysModel& input = *IModel;
  TSysModel& output = *OModel;
  if (&output != &input) output.Assign(input);
  TSysVertexList offsetPoints, reducedPoints;

  // Example: 40000 vertices against a budget of 10000 give the factor sqrt(4) = 2, so a mean edge
  // of 0.5 becomes m = 1.
  float m = 0;
  input.Facets.GetMeanEdgeLength(m);
  // The spacing grows towards the target count; a model already coarser
  // than the target keeps its own, since a spacing below its edges leaves
  // the triangulation no neighbours to join.
  if (ReduceVaule > 0 && input.Vertices.Count > ReduceVaule)
    m *= std::sqrt(static_cast<float>(input.Vertices.Count) / static_cast<float>(ReduceVaule));

  TkuOffsetComponentA offset;
  offset.IModel = &input;
  offset.OVertexlist = &offsetPoints;
  offset.Selection = false;
  offset.Offset = OffsetValue;
  offset.UniformOffset = true;
  ShareGauge(offset, 0, 0.2f);
  int32_t r = offset.Execute();
  MessageText = offset.MessageText;
  if (r < 0) return r;

  TwyReduceComponentA reduce;
  reduce.IVertexList = &offsetPoints;
  reduce.OVertexList = &reducedPoints;
  reduce.Gauge = ProgressGauge;
  reduce.GaugeStartVal = at(0.2f);
  reduce.GaugeEndVal = at(0.4f);
  reduce.PointDistance = 0.2f * m;
  r |= reduce.Execute();
  MessageText += reduce.GetMessageString();

  TwyTriangulateComponentA triangulate;
  triangulate.IVertexList = &reducedPoints;
  triangulate.OModel = &output;
  triangulate.PenaltyDistMax = 12 * m + 2;
  triangulate.NeighbourRadius = 4 * m;
  triangulate.MaxDistToVertex = 4 * m;
  triangulate.PlanarFactor = 20.0f;
  ShareGauge(triangulate, 0.4f, 0.7f);
  const auto triangulateFrom = [&](const TVector3f& direction) {
    triangulate.StartDirection = direction;
    TriangulationDirections.push_back(direction);
    r |= triangulate.Execute();
    MessageText += triangulate.MessageText;
  };
  triangulateFrom({0, -1, 0});
  for (const TVector3f& direction : {TVector3f{1, 0, 0}, TVector3f{0, 1, 0}, TVector3f{0, 0, 1}}) {
    // The division is done in double, so a budget of 10005 sets the limit at 1000.5 facets. With a
    // budget of 0 or less no count is below the limit and the loop ends at once.
    if (!(static_cast<double>(output.Facets.Count) < ReduceVaule / 10.0)) break;
    triangulateFrom(direction);
  }
  // 62 keeps flag bits 1 to 5 and clears the others, bit 0 included.
  output.Facets.AndFlags(62);

  if (ReduceVaule > 0 && ReduceVaule < output.Facets.Count) {
    TkuDecimateComponentB decimate;
    decimate.OModel = &output;
    decimate.DecimationType = dtTrianglesAfter;
    decimate.TrianglesAfter = ReduceVaule;
    decimate.Selection = false;
    ShareGauge(decimate, 0.7f, 1.0f);
    decimate.Execute();
  }
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  if (ProgressGauge) ProgressGauge->SetProgress(ProgressEnd);
  return r;
}
