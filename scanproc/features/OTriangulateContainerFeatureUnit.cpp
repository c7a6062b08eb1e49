/*
 * Turns one scan's point cloud into a mesh by running the switched-on steps in a fixed order, each
 * a local component that is filled from the feature's settings, executed and dropped. Rebuild
 * hands RunSteps to the base class, and RunSteps passes the output model from step to step.
 * Triangulate and AverageSubscans also share a temporary work model, which receives the reduced
 * points and then the mesh, and is copied over the output at the end. The steps also share the
 * running progress total, from which each draws its gauge range by calling NextProgressRange
 * exactly once. An exception in a step leaves the remaining steps undone.
 */
#include "scanproc/features/OTriangulateContainerFeatureUnit.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "features/AssyFormUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijTriangulateComponentA.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/ocAverageSubscansComponentA.h"
#include "meshops/ocCheckOcclusionComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/ymUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/NumberText.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/ewSubscanAlignmentComponentA.h"
#include "scanproc/ijReduceComponentA.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"

WB_REGISTER_CLASS(TOTriangulateContainerFeature);

namespace {

constexpr uint32_t kOTriangulateContainerFeatureSelectedBit = 1;

int32_t Floor(double value) { return static_cast<int32_t>(std::floor(value)); }

// The component set up on Output in place with the step's gauge range; run,
// then its progress at the end of the range. The result is not examined.
template <class TComponent>
void RunStep(TComponent& component, TSysModel& output, TGauge* gauge, int32_t from, int32_t to) {
  // The caller must have filled in the component's own settings by now, because Execute follows at
  // once. With no input model set, the output is both what the step reads and what it changes.
  component.IModel = nullptr;
  component.OModel = &output;
  component.ProgressGauge = gauge;
  component.ProgressStart = from;
  component.ProgressEnd = to;
  component.Execute();
  component.SetProgressPercent(100);
}

}  // namespace

TOTriangulateContainerFeature::TOTriangulateContainerFeature(TAssemblyForm* document)
    : TOScanContainerFeature(document) {
  ResetProgress();
}

// A new setting needs a line here as well as its member. The Calibration pointer and the two
// progress values are not in the table, so they are not published with the settings.
void TOTriangulateContainerFeature::DeclareProperties(TPropertyTable<TOTriangulateContainerFeature>& p) {
  WB_FIELD(IsTriangulateNeighbourhood);
  WB_FIELD(IsAlignSubscans);
  WB_FIELD(IsCheckOcclusion);
  WB_FIELD(IsSwapEdges);
  WB_FIELD(IsTriangulate);
  WB_FIELD(IsAverageSubscans);
  WB_FIELD(IsEnableMaxEdgeLength);
  WB_FIELD(IsRemoveLoosePts);
  WB_FIELD(CalibFile);
  WB_FIELD(NeighbourhoodFactor);
  WB_FIELD(NeighbourhoodIterations);
  WB_FIELD(UseDynamicSmoothing);
  WB_FIELD(DynamicLevelStereo);
  WB_FIELD(DynamicLevelSingle);
  WB_FIELD(SubscanAlignMaxIterations);
  WB_FIELD(PtsPerSubscan);
  WB_FIELD(IsAllPts);
  WB_FIELD(CutOff);
  WB_FIELD(IsOnlyUseStereoPts);
  WB_FIELD(IsAxisBasedAlignment);
  WB_FIELD(LaserHalfWidth);
  WB_FIELD(NumOfGoodVeInFa);
  WB_FIELD(OcclusionCheckInitStep);
  WB_FIELD(OcclusionCheckDotProdThresh);
  WB_FIELD(OcclusionCheckKeepFacets);
  WB_FIELD(EdgeSwapIterations);
  WB_FIELD(EdgeSwapLevel);
  WB_FIELD(IsOnlyEdgeSwap);
  WB_FIELD(TriangulateIterations);
  WB_FIELD(Mu);
  WB_FIELD(MaxTriangulateRadius);
  WB_FIELD(RadiusForFlatness);
  WB_FIELD(StepsForFlatness);
  WB_FIELD(IsColorSelectedNeighbours);
  WB_FIELD(BadFlatessVerticesPercent);
  WB_FIELD(MinNeighbourVeDotProd);
  WB_FIELD(HoleCloseMaxBoundaryLength);
  WB_FIELD(IsCloseSmallHoles);
  WB_FIELD(SubscanAverMaxDistThresh);
  WB_FIELD(AverageSubscansIterations);
  WB_FIELD(AverageSubscansStepLength1);
  WB_FIELD(AverageSubscansStepLength2);
  WB_FIELD(AverageSubscansStepLength3);
  WB_FIELD(IsUpdateVertices);
  WB_FIELD(IsClearSelections);
  WB_FIELD(IsUseSubscanBoundWeight);
  WB_FIELD(ReduceType);
  WB_FIELD(ReducePointDist);
  WB_FIELD(ReduceMinClusterSize);
  WB_FIELD(RefineIterations);
  WB_FIELD(DecimatePercent);
}

// Gives 0 to 6. The sum has to name the same switches that RunSteps tests, since the width of
// every gauge range is derived from it.
int32_t TOTriangulateContainerFeature::SwitchedOnSteps() const {
  return int32_t{IsTriangulateNeighbourhood} + int32_t{IsAlignSubscans} + int32_t{IsCheckOcclusion} +
         int32_t{IsSwapEdges} + int32_t{IsTriangulate} + int32_t{IsAverageSubscans};
}

void TOTriangulateContainerFeature::NextProgressRange(int32_t& from, int32_t& to) {
  // A negative total means that no step has drawn a range yet. The switches are counted only then,
  // so the width stays the same for the whole run.
  if (FProgressTotal < 0) {
    const int32_t n = SwitchedOnSteps();
    // The fallback of 100 avoids a division by zero when a range is asked for with every switch
    // off.
    FProgressWidth = n > 0 ? 100.0 / n : 100.0;
    FProgressTotal = 0;
  }
  // The total keeps its fraction and only the returned bounds are floored, so rounding does not
  // add up and each range starts where the last one ended. With three steps on, the width is 33.33
  // and the first two ranges are 0 to 33 and 33 to 66.
  from = Floor(FProgressTotal);
  FProgressTotal += FProgressWidth;
  to = Floor(FProgressTotal);
}

void TOTriangulateContainerFeature::ResetProgress() {
  FProgressTotal = -1;
  FProgressWidth = -1;
  if (TGauge* gauge = GetGauge()) gauge->SetProgress(0);
}

void TOTriangulateContainerFeature::Rebuild() {
  // The second callback restores the progress state. RunSteps does that itself only on reaching
  // its last line, which an exception from a step skips.
  RebuildContainer(
      "Unable to rebuild triangulate container: ", /*redraw=*/true, [this](TSysModel& output) { RunSteps(output); },
      [this] { ResetProgress(); });
}

void TOTriangulateContainerFeature::RunSteps(TSysModel& output) {
  // Owned here, so the work mesh is freed on an exception too.
  auto work = std::make_unique<TSysModel>();
  TGauge* gauge = GetGauge();
  if (IsTriangulateNeighbourhood) TriangulateNeighbourhood(output, gauge);
  if (IsAlignSubscans) AlignSubscans(output, gauge);
  if (IsCheckOcclusion) CheckOcclusion(output, gauge);
  if (IsSwapEdges) SwapEdges(output, gauge);
  if (IsTriangulate) Triangulate(output, *work, gauge);
  if (IsAverageSubscans) AverageSubscans(output, *work, gauge);
  // With averaging on, this copy is left to AverageSubscans, which still needs the sub-scans in
  // the output while it runs. Copying earlier would replace them with the new mesh.
  if (IsTriangulate && !IsAverageSubscans) output.Assign(*work);
  work.reset();
  SetProgress(100);
  // Puts the total back to -1, so that the next rebuild counts the switches afresh.
  ResetProgress();
}

// Besides meshing, this step overwrites the scan directions. With it switched off, the later steps
// work with the measured ones.
void TOTriangulateContainerFeature::TriangulateNeighbourhood(TSysModel& output, TGauge* gauge) {
  int32_t from = 0, to = 0;
  NextProgressRange(from, to);
  TkuTriangulateNeighbourComponentA c;
  c.AdaptiveThresholds = IsEnableMaxEdgeLength;
  c.DistanceFactor = NeighbourhoodFactor;
  c.DeleteIsolatedPoints = IsRemoveLoosePts;
  c.MaxZipSteps = NeighbourhoodIterations;
  c.Smooth = UseDynamicSmoothing;
  c.StereoSmoothWeight = DynamicLevelStereo;
  c.SmoothWeight = DynamicLevelSingle;
  c.Calibration = Calibration;
  std::error_code ec;
  // The overload taking an error code returns false when the path cannot be examined, where the
  // other one would throw and end the rebuild.
  if (!CalibFile.empty() && std::filesystem::exists(CalibFile, ec)) c.CalibrationFile = CalibFile;
  c.OModel = &output;
  c.ProgressGauge = gauge;
  c.ProgressStart = from;
  c.ProgressEnd = to;
  c.Execute();
  // The scan vectors become the surface normals of the new mesh, which the
  // later steps take as each point's direction. A point left without facets
  // has no such normal and keeps its measured direction.
  if (output.Facets.Count > 0) {
    // The facet count and the normal of a vertex both depend on its links to the facets around it.
    if (!output.LinksBuilt) output.BuildVertexFacetLinks(true);
    for (TSysVertex* v : output.Vertices) {
      // The cast gives null for a vertex without data or with data of another kind, and such a
      // vertex is passed over.
      auto* data = dynamic_cast<TScanData*>(v->Data.Get());
      if (!data || FacetCountOf(v) == 0) continue;
      EstimateVertexNormalWeighted(v, vnwAngle, data->ScanDirection);
    }
  }
  // Reported only now, because computing the normals belongs to this step as well.
  c.SetProgressPercent(100);
}

void TOTriangulateContainerFeature::AlignSubscans(TSysModel& output, TGauge* gauge) {
  int32_t from = 0, to = 0;
  NextProgressRange(from, to);
  TewSubscanAlignmentComponentA c;
  c.MaxIterations = SubscanAlignMaxIterations;
  c.PointsPerSubscan = PtsPerSubscan;
  c.AllPoints = IsAllPts;
  c.CutOff = CutOff;
  c.OnlyUseStereoPoints = IsOnlyUseStereoPts;
  c.AxisBasedAlignment = IsAxisBasedAlignment;
  c.CalibrationFile = CalibFile;
  // The assigned calibration, as the triangulation and the occlusion check
  // get it: without it the alignment would map through an empty one.
  c.Calibration = Calibration;
  RunStep(c, output, gauge, from, to);
}

void TOTriangulateContainerFeature::CheckOcclusion(TSysModel& output, TGauge* gauge) {
  int32_t from = 0, to = 0;
  NextProgressRange(from, to);
  TocCheckOcclusionComponentA c;
  c.CalibFile = CalibFile;
  c.Calibration = Calibration;
  c.LaserHalfWidth = LaserHalfWidth;
  c.NumOfGoodVeInFa = NumOfGoodVeInFa;
  c.OcclusionCheckInitStep = OcclusionCheckInitStep;
  c.OcclusionCheckDotProdThresh = OcclusionCheckDotProdThresh;
  c.OcclusionCheckKeepFacets = OcclusionCheckKeepFacets;
  // Passes until nothing changes, over all sub-scans.
  c.DebugIterations = -1;
  c.DebugSteps = -1;
  RunStep(c, output, gauge, from, to);
}

void TOTriangulateContainerFeature::SwapEdges(TSysModel& output, TGauge* gauge) {
  int32_t from = 0, to = 0;
  NextProgressRange(from, to);
  TijEdgeSwapComponentA c;
  c.Iterations = EdgeSwapIterations;
  c.Level = EdgeSwapLevel;
  c.OnlyEdgeSwapping = IsOnlyEdgeSwap;
  RunStep(c, output, gauge, from, to);
}

// Takes the output's vertices as the point cloud and builds the new mesh in the work model,
// leaving the sub-scans in place for the averaging.
void TOTriangulateContainerFeature::Triangulate(TSysModel& output, TSysModel& work, TGauge* gauge) {
  int32_t a = 0, b = 0;
  NextProgressRange(a, b);
  // The step's range is split by fixed shares. For 60 to 80, the reduction ends at 63, the
  // triangulation at 68, two refinement rounds at 70 and 75, and the decimation at 80.
  const double d = b - a;
  const int32_t reduced = Floor(a + 0.15 * d);
  if (ReduceType == 0) {
    TwyReduceComponentA c;
    c.IVertexList = &output.Vertices;
    c.OVertexList = &work.Vertices;
    c.PointDistance = ReducePointDist;
    c.MinClusterSize = ReduceMinClusterSize;
    c.WeightedMean = false;
    c.Gauge = gauge;
    c.GaugeStartVal = a;
    c.GaugeEndVal = reduced;
    c.Execute();
  } else if (ReduceType == 1) {
    TijReduceComponentA c;
    c.IModel = &output;
    c.OModel = &work;
    c.PointDistance = ReducePointDist;
    // The optimal reduction compares this with a sum of weights, not a count of points. A point
    // weighs 2 at the cluster's centre, falling to 0 at twice the point distance. At a distance of
    // 0.2, a point with one good enough neighbour 0.1 away reaches 2 + 1.5 = 3.5 and passes a
    // minimum of 3.
    c.MinClusterSize = ReduceMinClusterSize;
    // Takes effect only together with the component's CombineQualities, which keeps its default
    // here. This reduction raises an exception on a vertex without scan data.
    c.OptimalReduce = true;
    c.Gauge = gauge;
    c.GaugeStartVal = a;
    c.GaugeEndVal = reduced;
    c.Execute();
  }
  // A reduced point's direction is a weighted mean, which is shorter than its unit vectors where
  // they differ: (1,0,0) and (0,1,0) average to (0.5,0.5,0), of length 0.71. The triangulation
  // comes after this.
  NormalizeScanDirections(work);

  TijTriangulateComponentA triangulate;
  triangulate.OModel = &work;
  triangulate.ProgressGauge = gauge;
  triangulate.ProgressStart = reduced;
  triangulate.ProgressEnd = Floor(a + 0.4 * d);
  triangulate.Mu = Mu;
  triangulate.TriangulateIterations = TriangulateIterations;
  triangulate.MaxTriangulateRadius = MaxTriangulateRadius;
  triangulate.IsColorSelectedNeighbours = IsColorSelectedNeighbours;
  triangulate.RadiusForFlatness = RadiusForFlatness;
  triangulate.StepsForFlatness = StepsForFlatness;
  triangulate.BadFlatessVerticesPercent = BadFlatessVerticesPercent;
  triangulate.MinNeighbourVeDotProd = MinNeighbourVeDotProd;
  triangulate.HoleCloseMaxBoundaryLength = HoleCloseMaxBoundaryLength;
  triangulate.IsCloseSmallHoles = IsCloseSmallHoles;
  triangulate.Execute();
  // Comes before refinement and decimation, so that they are not run on an empty mesh. The output
  // still holds the unreduced scan, hence its count is that of the scan points.
  RefuseEmptyTriangulation(output.Vertices.Count, work);

  if (TriangulateIterations == -1) {
    TkuRefineComponentA refine;
    for (int32_t i = 0; i < RefineIterations; ++i) {
      refine.IModel = nullptr;
      refine.OModel = &work;
      refine.Selection = false;
      refine.SetMaxEdgeAngle(180);
      refine.ProgressGauge = gauge;
      // These shares fit two rounds, 0.4 to 0.5 and 0.5 to 0.75, after which the decimation takes
      // over at 0.75.
      refine.ProgressStart = Floor(a + d * (0.4 + 0.1 * i));
      refine.ProgressEnd = Floor(a + d * (0.5 + 0.25 * i));
      refine.Execute();
    }
    TkuDecimateComponentB decimate;
    decimate.OModel = &work;
    decimate.DecimationType = dtPercentage;
    decimate.Percentage = DecimatePercent;
    decimate.Selection = false;
    decimate.ProgressGauge = gauge;
    decimate.ProgressStart = Floor(a + 0.75 * d);
    decimate.ProgressEnd = b;
    decimate.Execute();
  }
  // Clears only the lowest flag bit; the facets' other flags stay as they are.
  for (TSysFacet* f : work.Facets) f->Flags &= ~kOTriangulateContainerFeatureSelectedBit;
}

void TOTriangulateContainerFeature::RefuseEmptyTriangulation(int32_t scanPoints, const TSysModel& work) const {
  // Another reduce type reduces nothing, and a scan without points has
  // nothing to join: neither is a scan too coarse.
  if (scanPoints == 0 || work.Facets.Count > 0 || (ReduceType != 0 && ReduceType != 1)) return;
  // Points further apart than the reduction's cells or the triangulation's
  // reach give an empty mesh, which would go on as if it were the scan.
  const std::string head = "The scan is too coarse to triangulate: ";
  // The vertex count tells which settings to name: with no points left it is the reduction's
  // distance and cluster size, otherwise the triangulation radius.
  if (work.Vertices.Count == 0)
    throw Exception(head + "no cell of " + FormatFixed(ReducePointDist, 2) + " mm holds the " +
                    std::to_string(ReduceMinClusterSize) + " points the reduction keeps, so none of the scan's " +
                    std::to_string(scanPoints) + " points is left.");
  throw Exception(head + "the reduction left " + std::to_string(work.Vertices.Count) + " of the scan's " +
                  std::to_string(scanPoints) +
                  " points, too far apart to be joined within the triangulation radius of " +
                  FormatFixed(MaxTriangulateRadius, 2) + " mm.");
}

void TOTriangulateContainerFeature::AverageSubscans(TSysModel& output, TSysModel& work, TGauge* gauge) {
  int32_t from = 0, to = 0;
  // Drawn before the early return, because SwitchedOnSteps has counted this step whether or not it
  // does any work.
  NextProgressRange(from, to);
  // Averaging refines the mesh of step 5; without it (a debug run, or the
  // triangulation switched off, which only a stored setting can do) the
  // output keeps the result of steps 1 to 4.
  if (TriangulateIterations != -1 || !IsTriangulate) return;
  TocAverageSubscansComponentA c;
  c.SubscanModel = &output;
  c.SubscanAverMaxDistThresh = SubscanAverMaxDistThresh;
  c.AverageSubscansIterations = AverageSubscansIterations;
  c.AverageSubscansStepLength1 = AverageSubscansStepLength1;
  c.AverageSubscansStepLength2 = AverageSubscansStepLength2;
  c.AverageSubscansStepLength3 = AverageSubscansStepLength3;
  c.IsClearSelections = IsClearSelections;
  c.IsUseSubscanBoundWeight = IsUseSubscanBoundWeight;
  c.OModel = &work;
  c.ProgressGauge = gauge;
  c.ProgressStart = from;
  c.ProgressEnd = to;
  c.Execute();
  // Must follow Execute, which takes the sub-scans from the output that is overwritten here.
  output.Assign(work);
  c.SetProgressPercent(100);
}

void RegisterTriangulateContainerFeature() {
  RegisterFeatureClass("TOTriangulateContainerFeature",
                       [](TAssyForm* document) { return std::make_unique<TOTriangulateContainerFeature>(document); });
}

namespace {
// The comma expression turns the call into an initialiser, so the class registers itself during
// static initialisation without anyone calling the function.
const bool kOTriangulateContainerFeatureRegistered = (RegisterTriangulateContainerFeature(), true);
}  // namespace
