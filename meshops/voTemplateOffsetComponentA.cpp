/*
 * Moves each source vertex by its own distance and rebuilds a surface over the moved points.
 * Execute clears the last run's results, calls Run and turns the message pointer it returns, or a
 * caught Exception, into the integer answer. In Run the distances travel on the source vertices'
 * LinkTarget, the points pass through two temporary lists, and triangulation writes the new facets
 * into the output model. The optional steps then rework that output in place, and their failures
 * are remembered rather than ending the run.
 */
#include "meshops/voTemplateOffsetComponentA.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "geometry/kuUtilUnit.h"
#include "meshops/kuOffsetComponentA.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "meshops/wyDecimateComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TvoTemplateOffsetComponentA);

using kuOffsetComponentA::TOffsetVertexData;

namespace {

// Execute picks its answer by comparing these texts: the close, decimate and refine messages give
// 1, the others -1. The texts must therefore stay distinct.
constexpr const char* kNoOutput = "output model is nil";
constexpr const char* kOffsetFailed = "cannot offset surface";
constexpr const char* kReduceFailed = "cannot reduce the number of facets";
constexpr const char* kTriangulateFailed = "cannot retriangulate the model";
constexpr const char* kCloseFailed = "cannot post close holes";
constexpr const char* kDecimateFailed = "cannot decimate model";
constexpr const char* kRefineFailed = "cannot refine model";

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Clears the source's scratch pointers and frees a temporary source,
// however the run ends.
class TSourceGuard {
 public:
  explicit TSourceGuard(TSysModel* Source, bool Temporary) : source_(Source), temporary_(Temporary) {}
  ~TSourceGuard() {
    // The vertices may belong to the caller's model and outlive the run, so none may keep a
    // pointer to a record of this run. This has to come before the delete, which takes the
    // vertices of a temporary source with it.
    for (TSysVertex* v : source_->Vertices) v->LinkTarget = nullptr;
    if (temporary_) delete source_;
  }
  // A copy would free a temporary source twice.
  TSourceGuard(const TSourceGuard&) = delete;
  TSourceGuard& operator=(const TSourceGuard&) = delete;

 private:
  TSysModel* source_;
  bool temporary_;
};

}  // namespace

int32_t TvoTemplateOffsetComponentA::Execute() {
  // Cleared first, so a run that stops early does not show the previous run's figures.
  Spacing = 0;
  ReducedToBudget = false;
  const char* state = nullptr;
  try {
    state = Run();
  } catch (const Exception& e) {
    MessageText = e.Message();
    return -1;
  }
  SetProgressPercent(100);
  MessageText = state ? state : "";
  if (state == nullptr) return 0;
  const std::string s = state;
  return (s == kCloseFailed || s == kDecimateFailed || s == kRefineFailed) ? 1 : -1;
}

const char* TvoTemplateOffsetComponentA::Run() {
  if (OModel == nullptr) return kNoOutput;
  TSysModel& output = *OModel;
  SetProgressPercent(0);
  TSysModel* source = IModel;
  const bool temporary = source == nullptr;
  if (temporary) {
    auto copy = std::make_unique<TSysModel>();
    copy->Assign(output);
    // Ownership passes to the guard created below; nothing between the two can throw.
    source = copy.release();
  } else if (source != &output) {
    output.Assign(*source);
  }
  TSourceGuard guard(source, temporary);
  SetProgressPercent(2);
  // Gives an inner step the range from the current progress up to percent. The start is read at
  // the call, so call it just before the step's Execute.
  const auto slice = [this](TOperationComponent& inner, float percent) {
    inner.ProgressGauge = ProgressGauge;
    inner.ProgressStart = GetProgress();
    inner.ProgressEnd = PercentToProgress(percent);
  };

  // A template value out of range would send its vertex to infinity and the
  // triangulation would run on it.
  for (TSysVertex* v : source->Vertices)
    if (!std::isfinite(v->Value)) return kOffsetFailed;
  auto offsetPoints = std::make_unique<TSysVertexList>();
  auto reducedPoints = std::make_unique<TSysVertexList>();
  for (TSysVertex* v : source->Vertices) {
    auto* r = new TOffsetVertexData();
    // Distances below 0.00001 in size become 0.001, whatever their sign: -0.000004 turns into
    // 0.001, while 0.00002 stays as it is.
    r->Value = std::fabs(v->Value) < 1e-5f ? 0.001f : v->Value;
    v->LinkTarget = static_cast<TObject*>(r);
  }

  TkuOffsetComponentA offset;
  offset.IModel = source;
  offset.OVertexlist = offsetPoints.get();
  offset.Selection = Selection;
  offset.Offset = 0;
  offset.UniformOffset = false;
  slice(offset, 10);
  if (offset.Execute() == -1) return kOffsetFailed;

  float m = 0;
  source->Facets.GetMeanEdgeLength(m);
  // Point count falls with the square of the spacing, hence the root. With 40000 vertices and a
  // budget of 10000 the factor is 2, so the spacing is twice the mean edge. The setter keeps
  // ReduceFacets_ above 0, which the division needs. Without Reduce the mean is discarded for the
  // fixed radius.
  if (Reduce)
    m *= std::sqrt(static_cast<float>(source->Vertices.Count) / static_cast<float>(ReduceFacets_));
  else
    m = ReductionRadius_;
  Spacing = m;

  TwyReduceComponentA reduce;
  reduce.IVertexList = offsetPoints.get();
  reduce.OVertexList = reducedPoints.get();
  reduce.PointDistance = m;
  reduce.Gauge = ProgressGauge;
  reduce.GaugeStartVal = GetProgress();
  reduce.GaugeEndVal = PercentToProgress(20);
  if (reduce.Execute() == -1) return kReduceFailed;

  TwyTriangulateComponentA triangulate;
  triangulate.IVertexList = reducedPoints.get();
  triangulate.OModel = &output;
  // The search distances grow with the spacing: for m = 0.5 both are 2, and PenaltyDistMax becomes
  // 12 * 0.5 + 2 = 8.
  triangulate.NeighbourRadius = 4 * m;
  triangulate.MaxDistToVertex = 4 * m;
  triangulate.PlanarFactor = 20.0f;
  if (AutoCalcReductionRadius) triangulate.PenaltyDistMax = 12 * m + 2;
  slice(triangulate, 50);
  // An empty result counts as a failure too, so the steps below start with at least one facet.
  if (triangulate.Execute() == -1 || output.Facets.Count == 0) return kTriangulateFailed;
  offsetPoints.reset();
  reducedPoints.reset();

  const char* state = nullptr;
  if (PostCloseHoles) {
    output.BuildVertexFacetLinks(/*UsePool=*/true);
    output.FindBoundaries();
    TwyCloseHolesComponentA close;
    close.OModel = &output;
    close.LinkToOthers = false;
    close.Selection = false;
    close.Dot1Min = static_cast<float>(std::cos(Radians(89.9)));
    // cos(120°) is -0.5, so this limit is +0.5; Dot1Min is about 0.0017.
    close.Dot2Max = static_cast<float>(-std::cos(Radians(120)));
    close.MaxBoundarySize = 20;
    slice(close, 60);
    if (close.Execute() == -1) state = kCloseFailed;
    // The boundaries were found before the holes were closed and no longer describe the output.
    output.Boundaries.Clear();
  }

  // Both live outside the smoothing block because the budget step reuses the decimator, which is
  // given a plain pointer to reference.
  std::unique_ptr<TwyDecimateComponentA> decimate;
  std::unique_ptr<TSysModel> reference;
  if (PostSmoothing) {
    output.Facets.AndFlags(~vfSelected);
    reference = std::make_unique<TSysModel>();
    reference->Assign(output);
    decimate = std::make_unique<TwyDecimateComponentA>();
    decimate->SetFragileAngle(180);
    decimate->SearchMode = sm_Fast;
    decimate->SetOriginalModel(reference.get());
    decimate->OModel = &output;
    decimate->SliverThreshold = 0.4f;
    decimate->DecimationType = dt_MaxDistance;
    decimate->NewPointMode = npm_CurvatureBased;
    decimate->DistFromOriginalThreshold = PostSmoothingAccuracy_;
    slice(*decimate, 70);
    if (decimate->Execute() == -1) {
      state = kDecimateFailed;
    } else {
      TkuRefineComponentA refine;
      refine.OModel = &output;
      refine.Selection = false;
      slice(refine, 80);
      if (refine.Execute() == -1) state = kRefineFailed;
    }
    // A second pass with the same settings and the same reference, now on the refined mesh; only
    // the progress range changes.
    slice(*decimate, 90);
    decimate->Execute();
  }

  if (Reduce && output.Facets.Count > ReduceFacets_) {
    // The smoothed surface becomes the new reference. The old one is freed here, so the decimator
    // must get the new pointer before it runs again.
    reference = std::make_unique<TSysModel>();
    reference->Assign(output);
    // Null here only when smoothing was switched off.
    if (!decimate) decimate = std::make_unique<TwyDecimateComponentA>();
    decimate->SetFragileAngle(180);
    decimate->SearchMode = sm_Fast;
    decimate->OModel = &output;
    decimate->SliverThreshold = 0.5f;
    decimate->SetOriginalModel(reference.get());
    decimate->DecimationType = dt_TrianglesAfter;
    decimate->NewPointMode = npm_CurvatureBased;
    decimate->TrianglesAfter = ReduceFacets_;
    slice(*decimate, 100);
    ReducedToBudget = true;
    if (decimate->Execute() == -1) state = kDecimateFailed;
  }
  decimate.reset();
  reference.reset();
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return state;
}
