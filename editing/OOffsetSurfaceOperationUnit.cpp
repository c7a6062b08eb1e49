/*
 * Turns a model into its offset surface by the method the settings choose, and registers
 * impressions onto template models. Run works on output in place for most types; type 1 instead
 * builds a new surface in a chain: offset the vertices, thin the points, triangulate, close holes,
 * smooth, reduce. Each step of that chain reads what the one before left, so their order matters.
 * The two registration functions are meant to run one after the other, the coarse one first.
 * Components held as members keep their properties from one Run to the next, while those created
 * locally start fresh.
 */
#include "editing/OOffsetSurfaceOperationUnit.h"

#include <cmath>
#include <filesystem>

#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnit.h"

#include "meshops/ijOffsetSurfaceComponentA.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuOffsetComponentA.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "meshops/wyDecimateComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "scanproc/registration/ijRegisterComponentA.h"
#include "scanproc/registration/puICPRegisterComponentA.h"

namespace {

void SetGauge(TGauge* gauge, int32_t value) {
  if (gauge) gauge->SetProgress(value);
}

// The curvature-based decimation against a copy of the surface as it stood.
void Decimate(TwyDecimateComponentA& decimate, TSysModel& output, TSysModel& reference, TDecimationType type,
              float sliver) {
  // The caller must first set the figure that belongs to the type: DistFromOriginalThreshold for
  // dt_MaxDistance, TrianglesAfter for dt_TrianglesAfter. The reference has to be a separate copy,
  // because output is changed while it is compared.
  decimate.SetFragileAngle(180);
  decimate.SearchMode = sm_Fast;
  decimate.SetOriginalModel(&reference);
  decimate.IModel = nullptr;
  decimate.OModel = &output;
  decimate.SliverThreshold = sliver;
  decimate.DecimationType = type;
  decimate.NewPointMode = npm_CurvatureBased;
  decimate.Execute();
}

// Where the template's impression direction points in its own frame.
constexpr TVector3f kTemplateDirection{0.265f, -0.956f, 0.122f};

// Loads a fresh model on every call, so mirroring it in place affects no other user of the
// template.
std::unique_ptr<TSysModel> LoadTemplate(const std::string& file, bool mirror) {
  auto model = std::make_unique<TSysModel>();
  model->LoadFromFile(file, nullptr, 0, 100, false);
  if (mirror) MirrorModelX(*model);
  return model;
}

}  // namespace

std::string OffsetTemplateFile(std::string_view relativeName) {
  const std::string shown(relativeName);
  const std::filesystem::path relative(NativePath(relativeName));
  bool inside = !relative.empty() && relative.is_relative();
  // Compares whole path parts: "a..b" passes, while "sub/../x" is refused although it would end up
  // inside the folder. This happens before any look at the disk.
  for (const auto& part : relative)
    if (part == "..") inside = false;
  if (!inside) throw Exception("Template file \"" + shown + "\" is not a file of the program folder");
  const std::string full = ShippedProgramFileName(relativeName);
  if (!FileExists(full)) throw Exception("Template file \"" + shown + "\" was not found in the program folder");
  return full;
}

TMatrix4x4f RegisterOnOffsetTemplate(TSysModel& registered, const std::string& templateFile, bool mirror,
                                     const TVector3f* planeNormal, TGauge* gauge, TSysSplineList& splines) {
  std::unique_ptr<TSysModel> templ = LoadTemplate(templateFile, mirror);
  // Copied here because the template is freed when the function returns.
  splines.Assign(*templ->Splines, /*CopyModels=*/false);
  TSysModel in, out;
  // The component gets two copies, so registered keeps its old state if Execute throws.
  in.Assign(registered);
  out.Assign(registered);
  TijRegisterComponentA reg;
  reg.IModel = &in;
  reg.OModel = &out;
  reg.ReferenceModel = templ.get();
  reg.HighPrecision = false;
  reg.ReferenceAxis = kTemplateDirection;
  // Without a plane normal both axes are equal, so they ask for no turn between model and
  // template.
  reg.ModelAxis = planeNormal ? *planeNormal : kTemplateDirection;
  if (mirror) {
    // The template was mirrored in x on loading, so its direction must follow: 0.265 becomes
    // -0.265, while Y and Z stay.
    reg.ReferenceAxis.X = -reg.ReferenceAxis.X;
    reg.ModelAxis.X = -reg.ModelAxis.X;
  }
  reg.MaxTilt = 35.0f;
  reg.ProgressGauge = gauge;
  // The coarse half fills the gauge from 2 to 40 and RefineOnCanalTemplate from 40 to 60, so one
  // gauge can run through both.
  reg.ProgressStart = 2;
  reg.ProgressEnd = 40;
  reg.Execute();
  registered.Assign(out);
  registered.TransformBy(reg.Matrix, true);
  return reg.Matrix;
}

TMatrix4x4f RefineOnCanalTemplate(TSysModel& registered, const std::string& canalFile, bool mirror, TGauge* gauge) {
  std::unique_ptr<TSysModel> canal = LoadTemplate(canalFile, mirror);
  TSysModel work;
  // Only this copy is handed to the ICP, so registered itself does not move; the caller has to
  // apply the returned matrix.
  work.Assign(registered);
  TpuICPRegisterComponentA icp;
  icp.OModel = &work;
  icp.DestinationModel = canal.get();
  icp.Iterations = 4;
  icp.SetMaxRotation(35);
  icp.SetMaxTranslation(10);
  icp.ProgressGauge = gauge;
  icp.ProgressStart = 40;
  icp.ProgressEnd = 60;
  icp.Execute();
  return icp.Matrix;
}

TOOffsetSurfaceOperation::TOOffsetSurfaceOperation()
    : NaiveOffset(std::make_unique<TkuOffsetSurfaceComponentA>()),
      VertexOffset(std::make_unique<TkuOffsetComponentA>()),
      PointReduction(std::make_unique<TwyReduceComponentA>()),
      Triangulation(std::make_unique<TwyTriangulateComponentA>()) {
  // These are starting values. Run replaces Offset and bCleanBadTriangles for type 0, and the
  // vertex offset's Selection and the reduction's PointDistance for type 1; the others, such as
  // RelativMaxOffset, hold for every run.
  NaiveOffset->Selection = false;
  NaiveOffset->Offset = 1.0f;
  NaiveOffset->RelativMaxOffset = 3.0f;
  NaiveOffset->ExtraPointsAtCriticalAreas = true;
  NaiveOffset->bAreaWeightedNormal = true;
  NaiveOffset->bCleanBadTriangles = false;
  VertexOffset->Selection = false;
  PointReduction->PointDistance = 0.3f;
  PointReduction->MinClusterSize = 1;
  PointReduction->WeightedMean = false;
  Triangulation->Selection = false;
}

// Defined here because the header only declares the component classes, and unique_ptr needs the
// complete types to delete them.
TOOffsetSurfaceOperation::~TOOffsetSurfaceOperation() = default;

bool TOOffsetSurfaceOperation::Runs(const TSysModel* input, const TOffsetSurfaceSettings& settings) {
  // The null test must come first, as input is read at the end. Type 2 runs even at offset 0,
  // since that branch of Run never uses the offset.
  return !input || settings.Type == 2 || (settings.Offset != 0 && input->Facets.Count > 0);
}

void TOOffsetSurfaceOperation::Run(TSysModel* input, TSysModel& output, const TOffsetSurfaceSettings& settings,
                                   TGauge* gauge, const std::string& cannotRebuild, const TSysSplineList* splines) {
  // Null from here on means that output is its own source, also when the caller passed the same
  // model twice.
  TSysModel* source = input && input != &output ? input : nullptr;
  switch (settings.Type) {
    case 0: {
      NaiveOffset->IModel = source;
      NaiveOffset->OModel = &output;
      NaiveOffset->ProgressGauge = gauge;
      NaiveOffset->Offset = settings.Offset;
      NaiveOffset->bCleanBadTriangles = settings.CleanBadTriangles;
      const int32_t result = NaiveOffset->Execute();
      // The component's surface faces inward, also when it failed half way.
      output.Facets.FlipFacets();
      if (result != 0) throw Exception(cannotRebuild + " kuOffsetSurfaceComponentA1");
      output.RecalcNormals(nullptr, true, true);
      break;
    }
    case 1:
      OffsetAndRetriangulate(source, output, settings, gauge, cannotRebuild, splines);
      break;
    case 2: {
      // Decimating to a quarter of the target and refining (which splits
      // every facet in four) evens the template offset's facets out at
      // about the target.
      TkuDecimateComponentB decimate;
      decimate.OModel = &output;
      decimate.Selection = false;
      decimate.DecimationType = dtTrianglesAfter;
      // With Reduce and a target of 16000 this asks for 4000 facets, which refining turns back
      // into about 16000. Without Reduce, 10001 facets give 2500.25, rounded to 2500, and so about
      // 10000 afterwards.
      decimate.TrianglesAfter =
          static_cast<int32_t>(std::lround((settings.Reduce ? settings.ReduceTo : output.Facets.Count) / 4.0));
      decimate.Execute();
      TkuRefineComponentA refine;
      refine.OModel = &output;
      refine.Selection = false;
      refine.Execute();
      output.RecalcNormals(nullptr, true, true);
      break;
    }
    case 3:
    case 4: {
      TijOffsetSurfaceComponentA iterative;
      iterative.IModel = nullptr;
      iterative.OModel = &output;
      iterative.ProgressGauge = gauge;
      iterative.Offset = settings.Offset;
      // The sole difference between types 3 and 4.
      iterative.RefineAndRelax = settings.Type == 4;
      iterative.Execute();
      break;
    }
    // An unknown type leaves output as it is and raises nothing.
    default:
      break;
  }
}

void TOOffsetSurfaceOperation::OffsetAndRetriangulate(TSysModel* input, TSysModel& output,
                                                      const TOffsetSurfaceSettings& settings, TGauge* gauge,
                                                      const std::string& cannotRebuild, const TSysSplineList* splines) {
  // Without an input the output is its own source: a copy, since the
  // triangulation replaces the output.
  std::unique_ptr<TSysModel> ownSource;
  if (!input) {
    ownSource = std::make_unique<TSysModel>();
    ownSource->Assign(output);
    input = ownSource.get();
  }
  SetGauge(gauge, 60);
  TSysVertexList offsetPoints, reducedPoints;
  VertexOffset->IModel = input;
  VertexOffset->OVertexlist = &offsetPoints;
  VertexOffset->Selection = settings.OnlySelected;
  VertexOffset->Offset = settings.Offset;
  // This method moves the gauge itself, in fixed steps between the components.
  VertexOffset->ProgressGauge = nullptr;
  if (VertexOffset->Execute() != 0) throw Exception(cannotRebuild + " kuOffsetComponentA1");
  SetGauge(gauge, 65);

  float mean = 0;
  input->Facets.GetMeanEdgeLength(mean);
  float d = mean;
  // With Reduce the spacing grows with the square root of the wanted thinning, because points on a
  // surface thin out with the square of their distance. 64000 vertices, a target of 16000 and a
  // mean edge of 0.2 give sqrt(4) * 0.2 = 0.4. ReduceTo is a divisor here and must be above zero.
  if (settings.Reduce)
    d = std::sqrt(static_cast<float>(input->Vertices.Count) / static_cast<float>(settings.ReduceTo)) * mean;
  else if (settings.AutoCalcReductionRadius)
    d = settings.ReductionRadius;

  PointReduction->IVertexList = &offsetPoints;
  PointReduction->OVertexList = &reducedPoints;
  PointReduction->PointDistance = d;
  if (PointReduction->Execute() != 0) throw Exception(cannotRebuild + " kuReduceComponentA1");
  SetGauge(gauge, 70);

  // The triangulation's spacing, search range and planar weight.
  Triangulation->IVertexList = &reducedPoints;
  Triangulation->IModel = nullptr;
  Triangulation->OModel = &output;
  Triangulation->NeighbourRadius = 4 * d;
  Triangulation->MaxDistToVertex = 4 * d;
  // A spacing of 0.5 gives 8 here and 2 for the two distances above. When the flag is off, the
  // component keeps the value it had.
  if (settings.AutoCalcReductionRadius) Triangulation->PenaltyDistMax = 12 * d + 2;
  Triangulation->PlanarFactor = 20.0f;
  const auto triangulate = [&] {
    if (Triangulation->Execute() != 0) throw Exception(cannotRebuild + " kuTriangulationComponentA1");
  };
  // The first attempt starts from whatever StartDirection the component holds, which may be one
  // that an earlier run set below.
  triangulate();
  const int32_t inputFacets = input->Facets.Count;
  const auto tooSmall = [&] {
    // Less than a tenth of the expected facets counts as a failed attempt: under 1600 for a target
    // of 16000. The division is in floating point, so 15 input facets give 1.5 and a result of one
    // facet is too small.
    return settings.Reduce ? output.Facets.Count < settings.ReduceTo / 10.0 : output.Facets.Count < inputFacets / 10.0;
  };
  // Up to three more attempts, along x, y and z, ending as soon as the surface is large enough.
  // The result of the last one stands, whatever its size, and the direction last tried stays set
  // for the next run.
  for (const TVector3f& direction : {TVector3f{1, 0, 0}, TVector3f{0, 1, 0}, TVector3f{0, 0, 1}}) {
    if (!tooSmall()) break;
    Triangulation->StartDirection = direction;
    triangulate();
  }
  SetGauge(gauge, 75);
  // Triangulation outlives this call, while reducedPoints does not.
  Triangulation->IVertexList = nullptr;

  // The results of the repairs below are not checked: each leaves a usable
  // surface when it gives up.
  if (settings.PostCloseHoles) {
    // Links and boundaries are built on the new triangulation before the closing step. The
    // boundary list is cleared after it, since it describes the surface with its holes still open.
    output.BuildVertexFacetLinks(true);
    output.FindBoundaries();
    TwyCloseHolesComponentA close;
    close.OModel = &output;
    close.LinkToOthers = false;
    close.Selection = false;
    close.Dot1Min = 0.0017453f;
    close.Dot2Max = 0.5f;
    close.MaxBoundarySize = 20;
    close.Execute();
    output.Boundaries.Clear();
  }
  // The decimator holds a pointer to the reference. Declared in this order, the decimator is
  // destroyed first even when an exception leaves the method.
  std::unique_ptr<TSysModel> reference;
  std::unique_ptr<TwyDecimateComponentA> decimate;
  if (settings.PostSmoothing) {
    // 254 is binary 11111110: the mask drops the lowest flag bit and keeps the seven above it.
    output.Facets.AndFlags(254);
    SetGauge(gauge, 80);
    reference = std::make_unique<TSysModel>();
    // Taken once, before any smoothing. Both decimations below are measured against this copy, so
    // the second does not add its deviation to that of the first.
    reference->Assign(output);
    decimate = std::make_unique<TwyDecimateComponentA>();
    decimate->DistFromOriginalThreshold = settings.PostSmoothingAccuracy;
    Decimate(*decimate, output, *reference, dt_MaxDistance, 0.4f);
    SetGauge(gauge, 85);
    TkuRefineComponentA refine;
    refine.OModel = &output;
    refine.Selection = false;
    refine.Execute();
    Decimate(*decimate, output, *reference, dt_MaxDistance, 0.4f);
  }
  SetGauge(gauge, 90);
  // Decimation can only lower the facet count, so a surface already at or below the target is left
  // alone.
  if (settings.Reduce && settings.ReduceTo < output.Facets.Count) {
    if (!reference) reference = std::make_unique<TSysModel>();
    // Replaces the copy made for smoothing, so that the reduction is compared with the smoothed
    // surface.
    reference->Assign(output);
    if (!decimate) decimate = std::make_unique<TwyDecimateComponentA>();
    decimate->TrianglesAfter = settings.ReduceTo;
    Decimate(*decimate, output, *reference, dt_TrianglesAfter, 0.5f);
  }
  SetGauge(gauge, 95);
  // The decimator goes before the model it points to.
  decimate.reset();
  reference.reset();
  SetGauge(gauge, 100);
  // Comes after the last step that changes the mesh, so the normals fit the final facets.
  output.RecalcNormals(nullptr, true, true);
  if (splines)
    output.Splines->Assign(*splines, /*CopyModels=*/false);
  else
    output.Splines->Assign(TSysSplineList{}, false);
}

// The component lives for this call only, so both models have to last just until it returns.
void TOOffsetSurfaceOperation::ColourByDistance(TSysModel& output, TSysModel& reference) {
  TwyDifferenceMapComponentA map;
  map.IModel = nullptr;
  map.OModel = &output;
  map.SetReferenceModel(&reference, nullptr, 100, 0);
  map.MaxDistance = 100000.0f;
  map.SetLimitDistance(20.0f);
  map.Execute();
}
