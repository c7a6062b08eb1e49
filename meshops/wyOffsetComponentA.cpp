/*
 * Chains mesh components so that each works on the result of the one before: input vertices become
 * offset points, the points are thinned and triangulated into the output, and that surface is then
 * repaired, smoothed and decimated in place. A failure in one of the first three steps throws, and
 * RunGuarded turns it into Execute's error result. A decimation that stops above the budget still
 * leaves the run successful. The order matters, since the point lists and the reference copy live
 * only as long as the steps that use them.
 */
#include "meshops/wyOffsetComponentA.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "meshops/kuOffsetComponentA.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "meshops/wyDecimateComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TwyOffsetComponentA);

using kuOffsetComponentA::TOffsetVertexData;

namespace {

double OffsetComponentARadians(double degrees) { return degrees * std::numbers::pi / 180; }

// A zero distance would give the offset's distance filter an empty band
// (0.995 x 0 .. 1.05 x 0), so that vertices that stay put are dropped; a
// thousandth of a millimetre keeps them and cannot be seen.
constexpr float kLeastOffset = 0.001f;

// The temporary input (made from the output) is freed and the input reset
// however the run ends; the input's scratch pointers are cleared.
class TInputGuard {
 public:
  TInputGuard(TSysModel*& Input, std::unique_ptr<TSysModel> Temporary)
      : input_(Input), temporary_(std::move(Temporary)) {}
  // The body runs before the members are destroyed, so the component's IModel is nil by the time
  // the temporary model is freed.
  ~TInputGuard() {
    if (input_)
      for (TSysVertex* v : input_->Vertices) v->LinkTarget = nullptr;
    if (temporary_) input_ = nullptr;
  }
  TInputGuard(const TInputGuard&) = delete;
  TInputGuard& operator=(const TInputGuard&) = delete;

 private:
  TSysModel*& input_;
  std::unique_ptr<TSysModel> temporary_;
};

}  // namespace

int32_t TwyOffsetComponentA::Execute() {
  return RunGuarded([this] {
    Run();
    return 0;
  });
}

void TwyOffsetComponentA::Run() {
  const auto progress = [this](int32_t value) {
    if (ProgressGauge) ProgressGauge->SetProgress(value);
  };
  std::unique_ptr<TSysModel> temporary;
  // Triangulation writes into the output while the input is still in use, so the output's content
  // has to be copied first.
  if (!IModel && OModel) {
    temporary = std::make_unique<TSysModel>();
    temporary->Assign(*OModel);
    IModel = temporary.get();
  }
  // Stands before the first throw and before the components that point into the input, so it
  // cleans up on each exit and only after they are gone.
  TInputGuard guard(IModel, std::move(temporary));
  if (!IModel || !OModel) throw Exception("cannot rebuild kuOffsetComponentA1");
  TSysModel& in = *IModel;
  TSysModel& out = *OModel;
  progress(10);
  auto offsetPoints = std::make_unique<TSysVertexList>();
  auto reducedPoints = std::make_unique<TSysVertexList>();

  TkuOffsetComponentA offset;
  offset.IModel = &in;
  offset.OVertexlist = offsetPoints.get();
  offset.Selection = Selection;
  offset.Offset = Offset;
  offset.UniformOffset = UniformOffset;
  if (!UniformOffset)
    for (TSysVertex* v : in.Vertices) {
      auto* r = new TOffsetVertexData();
      r->Vertex = v;
      // Values below 0.001 in magnitude become +0.001 whatever their sign: -0.0004 turns into
      // 0.001, while -0.5 stays.
      r->Value = std::fabs(v->Value) < kLeastOffset ? kLeastOffset : v->Value;
      v->LinkTarget = static_cast<TObject*>(r);
    }
  if (offset.Execute() != 0) throw Exception("cannot rebuild kuOffsetComponentA1");
  progress(30);

  float a = 0;
  in.Facets.GetMeanEdgeLength(a);
  // The points on a given area fall with the square of their spacing, hence the root: 40000
  // vertices, a budget of 10000 and a mean edge of 0.5 give sqrt(4) x 0.5 = 1. The lower bound of
  // 1 keeps a zero or negative budget out of the division.
  PointDistance =
      std::sqrt(static_cast<float>(in.Vertices.Count) / static_cast<float>(std::max(TrianglesAfter, 1))) * a;
  TwyReduceComponentA reduce;
  reduce.IVertexList = offsetPoints.get();
  reduce.OVertexList = reducedPoints.get();
  reduce.PointDistance = PointDistance;
  if (reduce.Execute() != 0) throw Exception("cannot rebuild kuReduceComponentA1");
  progress(40);

  TwyTriangulateComponentA triangulate;
  triangulate.IVertexList = reducedPoints.get();
  triangulate.OModel = &out;
  // The search distances follow the input's mean edge length, so they scale with the mesh: an edge
  // of 0.5 gives 2, 8 and 2.
  triangulate.NeighbourRadius = 4 * a;
  triangulate.PenaltyDistMax = 12 * a + 2;
  triangulate.MaxDistToVertex = 4 * a;
  triangulate.PlanarFactor = 20.0f;
  if (triangulate.Execute() != 0) throw Exception("cannot rebuild kuTriangulationComponentA1");
  progress(50);
  // The facets now stand in the output. The reduce and triangulate components still hold these
  // pointers and must not run again.
  offsetPoints.reset();
  reducedPoints.reset();

  if (CloseHoles) {
    out.BuildVertexFacetLinks(/*UsePool=*/true);
    out.FindBoundaries();
    TwyCloseHolesComponentA close;
    close.OModel = &out;
    close.LinkToOthers = false;
    close.Selection = false;
    // The two limits come to about 0.0017 and 0.5.
    close.Dot1Min = static_cast<float>(std::cos(OffsetComponentARadians(89.9)));
    close.Dot2Max = static_cast<float>(-std::cos(OffsetComponentARadians(120)));
    close.MaxBoundarySize = 20;
    close.Execute();
    out.Boundaries.Clear();
    progress(60);
  }

  std::unique_ptr<TSysModel> reference;
  TwyDecimateComponentA decimate;
  // Reads the reference when called, so that must be filled beforehand and kept until the last
  // Execute. With IModel nil the decimation changes the output itself.
  const auto decimateTowards = [&](float sliver, TDecimationType type) {
    decimate.SetFragileAngle(180);
    decimate.SearchMode = sm_Fast;
    decimate.SetOriginalModel(reference.get());
    decimate.IModel = nullptr;
    decimate.OModel = &out;
    decimate.SliverThreshold = sliver;
    decimate.DecimationType = type;
    decimate.NewPointMode = npm_CurvatureBased;
  };
  if (Smoothing) {
    // Bit 0 is the facets' selection mark; it is cleared before the copy is taken, so the
    // reference carries none either.
    out.Facets.AndFlags(~1u);
    reference = std::make_unique<TSysModel>();
    reference->Assign(out);
    decimateTowards(0.4f, dt_MaxDistance);
    decimate.DistFromOriginalThreshold = 0.02f;
    decimate.Execute();
    progress(70);
    TkuRefineComponentA refine;
    refine.OModel = &out;
    refine.Selection = false;
    refine.Execute();
    // Measured against the same copy as the first pass, so the two tolerances of 0.02 do not add
    // up to 0.04.
    decimate.Execute();
  }
  progress(80);
  if (TrianglesAfter < out.Facets.Count) {
    // After smoothing the earlier copy is kept, so this decimation too is held to the surface as
    // it was before smoothing.
    if (!reference) {
      reference = std::make_unique<TSysModel>();
      reference->Assign(out);
    }
    decimateTowards(0.5f, dt_TrianglesAfter);
    decimate.TrianglesAfter = TrianglesAfter;
    decimate.Execute();
  }
  progress(90);
  reference.reset();
  progress(100);
  // Comes last because the steps above move vertices and replace facets, which would leave normals
  // computed earlier out of date.
  out.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}
