/*
 * Builds a triangle mesh from points with the method that Settings.Type selects: point-set
 * triangulation with ComponentA, an advancing front with ComponentB, or the neighbourhood method
 * of Neighbour. Run does a whole job, copying the settings into the chosen component first.
 * ManualReset and ManualStep advance ComponentA piecemeal and copy its state into FResult for
 * drawing, while DebugReset and DebugStep do the same kind of stepping for ComponentB directly on
 * the output mesh. The components keep their state between calls, so a reset has to come before
 * its steps.
 */
#include "editing/OTriangulateOperationUnit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/triTriangulationUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "scanproc/ijReduceComponentA.h"

namespace {

constexpr int32_t kElementLimit = 15000000;
// Bounds the front loop in case Step keeps reporting progress.
constexpr int32_t kMaxFrontSteps = 1000000;
constexpr int32_t kCandidateTries = 20;

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t OTriangulateOperationRounded(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

TOTriangulateOperation::TOTriangulateOperation() {
  ComponentA.Selection = false;
  ComponentB.MaxVertexDist = 1.5f;
  ComponentB.UseScanNormals = true;
}

TOTriangulateOperation::~TOTriangulateOperation() = default;

// Maps slider positions 0, 50 and 100 to 0.5, 1.1 and 1.7. The hole radius is five times that, so
// 5.5 at the middle.
double TOTriangulateOperation::SliderDistance(int32_t P) { return P * 1.2 / 100 + 0.5; }
double TOTriangulateOperation::SliderPenalty(int32_t P) { return P * 5.0 / 100 + 2; }
double TOTriangulateOperation::SliderCloseHolesRadius(int32_t P) { return SliderDistance(P) * 5; }

int32_t TOTriangulateOperation::SliderFromDistance(double NearestNeighbourMaxDist) {
  // The inverse of SliderDistance: 1.1 gives 50. Distances outside 0.5 to 1.7 stick to the nearer
  // end, so converting them back does not return the same distance.
  return std::clamp(OTriangulateOperationRounded((NearestNeighbourMaxDist - 0.5) / 1.2 * 100), 0, 100);
}

TVector3f TOTriangulateOperation::RandomStartDirection() {
  std::mt19937 random(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // No component is negative, so the direction always lies in the positive octant.
  const TVector3f d{unit(random), unit(random), unit(random)};
  const float length = VectorLength3f(d);
  // Dividing by a length near zero would give a useless vector, so a fixed axis stands in.
  if (length <= 1e-6f) return {0, 0, 1};
  return VectorScale3f(d, 1 / length);
}

// Copies the settings afresh before a run or a manual step, so edits made between steps take
// effect. It also sets MaxSteps to the large limit; a caller wanting fewer steps has to lower it
// afterwards.
void TOTriangulateOperation::ConfigureComponentA(TGauge* Gauge, int32_t ProgressMin, int32_t ProgressMax) {
  const TTriangulateSettings& s = Settings;
  TwyTriangulateComponentA& a = ComponentA;
  a.ProgressGauge = Gauge;
  a.ProgressStart = ProgressMin;
  a.ProgressEnd = ProgressMax;
  a.NeighbourRadius = s.NearestNeighbourMaxDist;
  a.PenaltyDistMax = s.PenaltyDistMax;
  a.MaxDistToVertex = s.MaxDistToVertex;
  a.Dot1Dot2Min = s.Dot1Dot2Min;
  a.Dot3Max = s.Dot3Max;
  a.ScanNormalDotThreshold = s.ScanNormalDotThreshold;
  a.PlanarFactor = s.PlanarFactor;
  a.StartDirection = s.FirstFacet;
  a.UseScanNormals = s.UseScanNormals;
  a.UsePointQuality = s.UsePointQuality;
  a.MaxSteps = kElementLimit;
}

void TOTriangulateOperation::ConfigureComponentB() {
  const TTriangulateSettings& s = Settings;
  TwyTriangulateComponentB& b = ComponentB;
  // When the view was defined by mouse, the component keeps the direction and eye point it already
  // has. Otherwise the eye goes 1000 units back against the start vector: (0, 0, 1) gives (0, 0,
  // -1000).
  if (!s.DefinedByMouse) {
    b.ViewDirection = s.StartVector;
    b.EyePoint = VectorScale3f(s.StartVector, -1000);
  }
  b.MaxVertexDist = s.MaxGab;
  b.UseScanNormals = s.UseScanNormalsNew;
  b.ScanNormalDotThreshold = s.ScanNormalDotThresholdNew;
}

TTriangulateRunReport TOTriangulateOperation::Run(TSysModel* Input, TSysModel& Output, TGauge* Gauge,
                                                  int32_t ProgressMin, int32_t ProgressMax) {
  TTriangulateRunReport report;
  // A run rebuilds the output: a debug front on it would point at vertices
  // that are gone.
  DebugForget();
  const TTriangulateSettings& s = Settings;
  // Skipping still hands the input on, so the output holds the untriangulated model and the report
  // stays at its defaults.
  if (s.Skip) {
    if (Input && Input != &Output) Output.Assign(*Input);
    return report;
  }
  switch (s.Type) {
    case 1:
      // Input is not used here: the front works on what Output already holds, so the points have
      // to be there before the call.
      RunAdvancingFront(Output, report);
      break;
    case 3:
      RunNeighbourhood(Input, Output);
      break;
    case 0:
    case 2: {
      // The triangulation empties its target first: without an input of its
      // own the points come from a copy of what the output holds.
      std::unique_ptr<TSysModel> copy;
      TSysModel* points = Input;
      if (!points || points == &Output) {
        copy = std::make_unique<TSysModel>();
        copy->Assign(Output);
        points = copy.get();
      }
      ConfigureComponentA(Gauge, ProgressMin, ProgressMax);
      // The island variant gives no result back, so PointSetResult keeps its default in that case.
      if (s.TriangulateIslands)
        TriangulateIteratively(s.Type, points, &Output, OTriangulateOperationRounded(s.MinFacets), s.MaxCurvature,
                               s.UseMaxCurvature, s.UsePointQuality, ComponentA);
      else
        report.PointSetResult = TriangulatePoints(s.Type, points, &Output, -1, /*Retry=*/false, s.MaxCurvature,
                                                  s.UseMaxCurvature, s.UsePointQuality, ComponentA);
      break;
    }
    default:
      break;
  }
  return report;
}

void TOTriangulateOperation::RunAdvancingFront(TSysModel& Output, TTriangulateRunReport& Report) {
  using Clock = std::chrono::steady_clock;
  ConfigureComponentB();
  const Clock::time_point begin = Clock::now();
  ComponentB.Prepare(Output, nullptr, 100, 0);
  const Clock::time_point prepared = Clock::now();
  // A front that cannot start leaves no mesh: the run fails with the
  // component's text, and the caller decides whom to tell.
  struct TShowKept {
    // Puts the caller's flag back when the function is left, including through the exception
    // below. The old value has to be captured before the flag is cleared.
    TwyTriangulateComponentB& B;
    bool Show;
    ~TShowKept() { B.ShowStartFailure = Show; }
  } kept{ComponentB, ComponentB.ShowStartFailure};
  ComponentB.ShowStartFailure = false;
  if (!ComponentB.Start(Output)) throw Exception(TwyTriangulateComponentB::kNoStartText);
  for (int32_t step = 0; step < kMaxFrontSteps && ComponentB.Step(Output); ++step) {
  }
  const Clock::time_point done = Clock::now();
  // The step time runs from the end of Prepare, so it includes Start.
  Report.Timing =
      Format("Init:%3.3f msec, Step:%3.3f msec", {Milliseconds(prepared - begin), Milliseconds(done - prepared)});
}

void TOTriangulateOperation::RunNeighbourhood(TSysModel* Input, TSysModel& Output) {
  const TTriangulateSettings& s = Settings;
  TkuTriangulateNeighbourComponentA& n = Neighbour;
  // An input that is the output itself is passed as null, just like no input at all.
  n.IModel = Input == &Output ? nullptr : Input;
  n.OModel = &Output;
  n.MaxZipSteps = OTriangulateOperationRounded(s.DebugIterations);
  // Off, the scan lines are zipped without any rung limit, not with the
  // component's fixed one or what an earlier adaptive run left in it.
  n.AdaptiveThresholds = s.EnableMaxEdgeLength;
  if (s.EnableMaxEdgeLength) {
    n.DistanceFactor = s.Factor;
    // The component outlives the run, so the default has to be restored here; otherwise the
    // infinity of an earlier run without a limit would remain.
    n.MaxRungLength2 = TkuTriangulateNeighbourComponentA::kDefaultMaxRungLength2;
  } else {
    n.MaxRungLength2 = std::numeric_limits<double>::infinity();
  }
  n.DeleteIsolatedPoints = s.RemoveLoosePoints;
  n.Smooth = s.DynamicSmoothing;
  if (s.DynamicSmoothing) {
    n.StereoSmoothWeight = s.StereoLevel;
    n.SmoothWeight = s.SingleLevel;
  }
  std::error_code error;
  // With the error code a path that cannot be examined counts as no file instead of raising an
  // exception.
  if (!s.CalibrationFile.empty() && std::filesystem::is_regular_file(s.CalibrationFile, error))
    n.CalibrationFile = s.CalibrationFile;
  n.Execute();
}

// ---- Stepping by hand

void TOTriangulateOperation::ManualReset(TSysModel& Input, TSysModel& Output) {
  // ComponentA keeps a pointer to this copy's vertex list between steps, so the copy has to live
  // as long as the stepping does. It also frees the steps from later changes to Input.
  FManualPoints = std::make_unique<TSysModel>();
  FManualPoints->Assign(Input);
  ConfigureComponentA(nullptr);
  ComponentA.IVertexList = &FManualPoints->Vertices;
  ComponentA.IModel = nullptr;
  ComponentA.OModel = &Output;
  ComponentA.Prepare();
  RebuildResult();
}

bool TOTriangulateOperation::ManualStep() {
  // Without a preceding ManualReset there are no points to step over.
  if (!FManualPoints || !ComponentA.Triangulation) return false;
  ConfigureComponentA(nullptr);
  // Must follow ConfigureComponentA, which has just set the large limit. A negative count becomes
  // zero.
  ComponentA.MaxSteps = std::max(0, OTriangulateOperationRounded(Settings.StepCount));
  ComponentA.RunSteps(0, 100);
  RebuildResult();
  return true;
}

bool TOTriangulateOperation::CheckMesh() const {
  if (!ComponentA.Triangulation) return false;
  // The true returned below says that a check ran, not what it found.
  ComponentA.Triangulation->CheckConsistency();
  return true;
}

void TOTriangulateOperation::RebuildResult() {
  // The component's own output would drop the points not reached yet from
  // its list, and the next step could no longer reach them: the drawing
  // gets a copy of the facets instead.
  FResult = std::make_unique<TSysModel>();
  // The keys point to facets of the result just replaced, so they have to go with it.
  FResultFacets.clear();
  FFrontPoints[0].clear();
  FFrontPoints[1].clear();
  const TtriTriangulation* t = ComponentA.Triangulation.get();
  if (!t) return;
  std::unordered_map<const TtriVertex*, TSysVertex*> made;
  auto vertexOf = [&](const TtriVertex* v) {
    // One drawing vertex is made for each triangulation vertex, on first use. Two facets sharing
    // an edge therefore give four vertices, not six, and stay connected.
    auto [it, fresh] = made.try_emplace(v, nullptr);
    if (fresh) it->second = FResult->AddVertex(v->Position);
    return it->second;
  };
  for (const TtriFacet* f = t->FirstFacet(); f; f = f->Next) {
    if (!f->V[0] || !f->V[1] || !f->V[2]) continue;
    TSysFacet* out = FResult->AddFacet(vertexOf(f->V[0]), vertexOf(f->V[1]), vertexOf(f->V[2]));
    out->Normal = f->Normal;
    // Remembers the source facet so that EdgeKind can look up edge states that the drawn mesh does
    // not carry.
    FResultFacets[out] = f;
  }
  // List 0 takes the neighbours of the current edge's V0 and list 1 those of V1; without a current
  // edge both stay empty.
  if (const TtriEdge* e = t->CurrentEdge())
    for (int32_t end = 0; end < 2; ++end)
      if (const TtriVertex* v = end == 0 ? e->V0 : e->V1)
        for (const TtriVertex* n : v->Neighbours()) FFrontPoints[end].push_back(n->Position);
}

TOTriangulateOperation::TEdgeKind TOTriangulateOperation::EdgeKind(const TSysFacet& Facet, int32_t Edge) const {
  auto it = FResultFacets.find(&Facet);
  if (it == FResultFacets.end() || Edge < 0 || Edge > 2 || !ComponentA.Triangulation) return TEdgeKind::Other;
  const TtriEdge* e = it->second->E[Edge];
  if (!e) return TEdgeKind::Other;
  // The order sets the priority: a closed edge that is also the current one is reported as the
  // current front.
  if (e == ComponentA.Triangulation->CurrentEdge()) return TEdgeKind::CurrentFront;
  if (e == ComponentA.Triangulation->MarkerEdge()) return TEdgeKind::SecondCurrent;
  return e->Closed ? TEdgeKind::Marked : TEdgeKind::Other;
}

bool TOTriangulateOperation::HasCurrentFrontEdge() const {
  return ComponentA.Triangulation && ComponentA.Triangulation->CurrentEdge() != nullptr;
}

// ---- The advancing front's debug steps

TOTriangulateOperation::TModelStamp TOTriangulateOperation::StampOf(const TSysModel& Model) {
  // Catches another model, a replaced first vertex or changed counts. Moving vertices alone leaves
  // the stamp equal.
  return {&Model, Model.Vertices.GetFirst(), Model.Vertices.Count, Model.Facets.Count};
}

void TOTriangulateOperation::DebugReset(TSysModel& Input, TSysModel& Output) {
  DebugForget();
  if (&Input != &Output) Output.Assign(Input);
  ConfigureComponentB();
  ComponentB.Prepare(Output, nullptr, 100, 0);
  ComponentB.Start(Output);
  // Taken last, so that it covers whatever Prepare and Start did to the output; an earlier stamp
  // could make the first DebugStep refuse.
  FDebug = StampOf(Output);
}

bool TOTriangulateOperation::DebugStep(TSysModel& Output) {
  // The front refers to vertices of the output, so after a change from elsewhere it is dropped
  // rather than stepped, and a new DebugReset is needed.
  if (!(FDebug == StampOf(Output))) {
    DebugForget();
    return false;
  }
  const int32_t steps = OTriangulateOperationRounded(Settings.DebugIterations);
  for (int32_t i = 0; i < steps; ++i)
    if (!ComponentB.Step(Output)) break;
  // The steps change the mesh themselves, so the stamp is renewed or the next call would take them
  // for a foreign change.
  FDebug = StampOf(Output);
  return true;
}

std::vector<TFrontArrow> TOTriangulateOperation::FrontArrows() const {
  std::vector<TFrontArrow> arrows;
  if (!DebugPrepared()) return arrows;
  for (TSysVertexPtr* node : ComponentB.Front.Nodes()) {
    const TSysVertexPtr* next = node->Next;
    // A node without a successor or without a vertex at either end has no segment to draw.
    if (!next || !node->Vertex || !next->Vertex) continue;
    arrows.push_back({node->Vertex->Position(), next->Vertex->Position(), node == ComponentB.Current});
  }
  return arrows;
}

std::vector<TFrontCandidate> TOTriangulateOperation::FrontCandidates() const {
  std::vector<TFrontCandidate> candidates;
  const TSysVertexPtr* current = ComponentB.Current;
  if (!DebugPrepared() || !current || !current->Next || !current->Vertex || !current->Next->Vertex) return candidates;
  const TSysVertex* a = current->Vertex;
  const TSysVertex* b = current->Next->Vertex;
  int32_t facets = 0;
  for (TSysFacet* f : FacetsOf(a))
    if (f->HasVertex(b)) ++facets;
  // An edge between two facets is already full, and a node whose Tag has reached 20 is passed over
  // too, so neither gets candidates.
  if (facets > 1 || current->Tag >= kCandidateTries) return candidates;
  for (int32_t end = 0; end < 2; ++end) {
    const TwyVertexTriangulateData* data = ComponentB.DataOf(end == 0 ? a : b);
    if (!data) continue;
    // Numbering restarts at 0 for the second end, so a candidate is identified by end and index
    // together.
    int32_t index = 0;
    for (const TSysVertex* n : data->Neighbours) candidates.push_back({n->Position(), end, index++, n->Value});
  }
  return candidates;
}
