/*
 * Carves an output model back around reference models and can measure a model against another as a
 * difference map. The mesh components are built once and shared by all runs, so a method writes
 * its inputs into them before running them. Carve turns a transformed reference into a cut and
 * closed copy through CutReference, keeps the copies in FTemporary while the component works, and
 * lets the depth found after Prepare decide whether Execute may run. Component failures leave as
 * an Exception with the component's own text.
 */
#include "hearing/shell/OAutoCarvingOperationUnit.h"

#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ivAutoCarvingComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

// The mask is used inverted, so other flags survive: 0x41 & ~0x40 leaves 0x01.
constexpr uint32_t kAutoCarvingDiffMapMark = 0x40;

}  // namespace

// These values hold until a run overwrites them. Carve rewrites all the carving fields set here
// except Selection, while ColorVertices, Bands and Band of the map keep what they get here.
TOAutoCarvingOperation::TOAutoCarvingOperation()
    : FClosePlanarHole(std::make_unique<TkuClosePlanarHoleComponentA>()),
      FCarving(std::make_unique<TivAutoCarvingComponentA>()),
      FPlaneCut(std::make_unique<TwyPlaneCutComponentA>()),
      FDifferenceMap(std::make_unique<TwyDifferenceMapComponentA>()) {
  TkuClosePlanarHoleComponentA& close = *FClosePlanarHole;
  close.Selection = false;
  close.EdgeLengthStatistics = elsConstantValues;
  close.MaxEgdeLength = 1.0f;
  close.CreateBoundaryList = true;
  close.SplitLongEdges = true;
  close.CreateNewVertices = true;
  close.VertexMark = 0;
  close.FacetMark = 0;
  TivAutoCarvingComponentA& carving = *FCarving;
  carving.Selection = false;
  carving.CutFacets = false;
  carving.AutoRadius = true;
  carving.Iterate = false;
  carving.AmplitudeFactor = 1.1f;
  carving.AutoRadiusFactor = 3.0f;
  carving.Radius = 4.0f;
  carving.MaxFacetAngle = static_cast<float>(std::numbers::pi / 2);
  carving.SetMethod(2);
  carving.RefineMesh = true;
  TwyPlaneCutComponentA& cut = *FPlaneCut;
  cut.Selection = false;
  cut.MergeDistance = 0.001f;
  cut.PlaneCutType = pct_Normal;
  cut.RoughCut = false;
  TwyDifferenceMapComponentA& map = *FDifferenceMap;
  map.Selection = false;
  map.GridSize = 1.0f;
  map.ColorVertices = true;
  map.AcceptableDistance = 0.1f;
  map.MaxDistance = 1.0f;
  map.SetLimitDistance(2.0f);
  map.Detailed = true;
  map.Bands = 0;
  map.Band = false;
}

// Defined here because the unique_ptr members need the complete component types, which the header
// only declares.
TOAutoCarvingOperation::~TOAutoCarvingOperation() = default;

void TOAutoCarvingOperation::FreeTemporaryReferences() { FTemporary.clear(); }

std::string TOAutoCarvingOperation::TooDeepMessage(float maxRemove) {
  return "Carving Distance (" + FormatGeneral(maxRemove) + " mm.) longer than accepted value. " +
         "Auto carving has not been performed.";
}

// GridSize is fixed at 1 and not taken from the settings, so a value set through DifferenceMap()
// is lost at the next run.
void TOAutoCarvingOperation::TakeDifferenceMapSettings(const TAutoCarvingSettings& settings) {
  TwyDifferenceMapComponentA& map = *FDifferenceMap;
  map.Detailed = settings.DiffMapDetailed;
  map.GridSize = 1.0f;
  map.AcceptableDistance = settings.AcceptDistance;
  map.MaxDistance = settings.MaxDistance;
  map.SetLimitDistance(settings.LimitDistance);
}

void TOAutoCarvingOperation::RunDifferenceMap(TSysModel& output, TSysModel& reference,
                                              const TAutoCarvingSettings& settings) {
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : output.Facets) f->Flags &= ~kAutoCarvingDiffMapMark;
  for (TSysVertex* v : output.Vertices) v->Flags &= ~kAutoCarvingDiffMapMark;
  TwyDifferenceMapComponentA& map = *FDifferenceMap;
  map.IModel = nullptr;
  map.OModel = &output;
  map.ProgressGauge = nullptr;
  TakeDifferenceMapSettings(settings);
  // A non-zero answer stops the run before Execute, so the output gets no distances from a
  // reference that was not accepted.
  if (map.SetReferenceModel(&reference, nullptr, 100, 0) != 0) throw Exception(map.MessageText);
  map.Execute();
  map.OModel = nullptr;
}

std::unique_ptr<TSysModel> TOAutoCarvingOperation::CutReference(TSysModel& model, const TMatrix4x4f& matrix) {
  auto temporary = std::make_unique<TSysModel>();
  temporary->Assign(model);
  // The transformed origin is subtracted so that the translation drops out of the normal. With a
  // pure shift by (10, 0, 0) the plane point is (10, -0.05, 0), and the normal is (10, 1.0001, 0)
  // - (10, 0, 0) = (0, 1.0001, 0).
  const TVector3f origin = PointTransform4x4f({0, 0, 0}, matrix);
  const TVector3f point = PointTransform4x4f({0, -0.05f, 0}, matrix);
  const TVector3f normal = VectorSub3f(PointTransform4x4f({0, 1.0001f, 0}, matrix), origin);
  TwyPlaneCutComponentA& cut = *FPlaneCut;
  cut.IModel = nullptr;
  cut.OModel = temporary.get();
  cut.PlanePoint = point;
  cut.PlaneNormal = normal;
  const int32_t cutResult = cut.Execute();
  // Dropped before the answer is checked, because a throw destroys the temporary model and the
  // shared component would keep its address.
  cut.OModel = nullptr;
  if (cutResult != 0) throw Exception(cut.MessageText);
  TkuClosePlanarHoleComponentA& close = *FClosePlanarHole;
  close.IModel = nullptr;
  close.OModel = temporary.get();
  // Must be the same plane as the cut, since the open rim to be closed lies in it.
  close.PlanePoint = point;
  close.PlaneNormal = normal;
  close.EdgeLengthStatistics = elsCalculatedValues;
  const int32_t closeResult = close.Execute();
  close.OModel = nullptr;
  // Here -1 alone counts as a failure, while the cut above fails on any non-zero answer.
  if (closeResult == -1) throw Exception(close.MessageText);
  temporary->RecalcNormals(nullptr, true, true);
  return temporary;
}

TAutoCarvingOutcome TOAutoCarvingOperation::Carve(TSysModel& output,
                                                  const std::vector<TAutoCarvingReference>& references,
                                                  const TAutoCarvingSettings& settings, TGauge* gauge,
                                                  int32_t progressFrom, int32_t progressTo) {
  TAutoCarvingOutcome outcome;
  // Copies left by an earlier carving that threw are freed here at the latest.
  FTemporary.clear();
  TivAutoCarvingComponentA& c = *FCarving;
  c.ProgressGauge = gauge;
  c.ProgressStart = progressFrom;
  c.ProgressEnd = progressTo;
  c.IModel = nullptr;
  c.OModel = &output;
  c.Radius = settings.Radius;
  c.MaxFacetAngle = static_cast<float>(settings.MaxAngleDegrees * std::numbers::pi / 180.0);
  c.AutoRadius = settings.AutoRadius;
  c.AutoRadiusFactor = settings.AutoRadiusFactor;
  c.AmplitudeFactor = settings.AmplitudeFactor;
  c.CutFacets = settings.CutFacets;
  c.DebugKeepPieces = settings.Debug;
  c.Iterate = settings.Iterate;
  c.SetMethod(settings.Method);
  c.RefineMesh = settings.RefineMesh;
  c.ObjectList.clear();
  // The component never keeps pointers into the models after this call.
  struct TCarvingRelease {
    TivAutoCarvingComponentA& Component;
    // Runs on return and on a throw alike. FTemporary is left alone, so after a failure its models
    // can still be read through TemporaryReferences.
    ~TCarvingRelease() {
      Component.ObjectList.clear();
      Component.OModel = nullptr;
      Component.ProgressGauge = nullptr;
    }
  } release{c};
  for (const TAutoCarvingReference& r : references) {
    if (!r.Model) continue;
    if (r.HasTransform) {
      FTemporary.push_back(CutReference(*r.Model, r.Matrix));
      // The raw pointer stays valid while FTemporary grows: a reallocation moves the unique_ptr,
      // not the model it owns.
      c.ObjectList.push_back(FTemporary.back().get());
    } else {
      c.ObjectList.push_back(r.Model);
    }
  }
  c.Prepare();
  outcome.MaxRemove = c.GetMaxRemove();
  // The limit itself is allowed: with MaxRemove 1.0 a depth of 1.0 is carved and 1.2 gives the
  // message.
  if (settings.MaxRemove >= outcome.MaxRemove) {
    if (!settings.DoNotCarve) {
      outcome.Result = c.Execute();
      if (outcome.Result == -1) throw Exception(c.MessageText);
      if (outcome.Result == 1) outcome.Message = c.MessageText;
    }
    // Also set when DoNotCarve skipped Execute; Result is then still 0.
    outcome.HasBeenCarved = true;
  } else {
    outcome.Message = TooDeepMessage(outcome.MaxRemove);
  }
  // The component's list still holds these addresses until the guard clears it on return, so
  // nothing may use the component in between.
  FTemporary.clear();
  return outcome;
}
