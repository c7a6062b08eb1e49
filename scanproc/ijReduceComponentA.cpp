// Point reduction by quality and the triangulation passes.

#include "scanproc/ijReduceComponentA.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ijMeshCurvatureUnit.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Reflection.h"
#include "scanner/planning/PlanningScanProcessingUnit.h"

WB_REGISTER_CLASS(TijReduceComponentA);

namespace {

constexpr uint32_t kSkipped = 0x40;
constexpr uint32_t kConsumed = 0xC0;
constexpr char kNoQuality[] = "No point quality assigned to one or more vertices!";
constexpr char kUnknownQuality[] = "Unknow point quality for visualisation!";
constexpr float kFoldAngle = 30;

// The scan data (plain or extended) of V; raises without.
const TScanData& QualityData(const TSysVertex* V) {
  if (V->Data == nullptr || (V->Data->Kind() != vdkScanData && V->Data->Kind() != vdkExtendedScanData))
    throw Exception(kNoQuality);
  return *static_cast<const TScanData*>(V->Data.Get());
}

int32_t RoundedQuality(const TSysVertex* V) { return static_cast<int32_t>(std::nearbyint(QualityData(V).ScanQuality)); }

// The motion planner thins its prescan to half-millimetre clusters of at
// least five points.
TPlanningQualityReducerPtr NewPlanningReducer() {
  TPlanningQualityReducerPtr reducer(new TijReduceComponentA(), [](TijReduceComponentA* r) { delete r; });
  reducer->PointDistance = 0.5f;
  reducer->MinClusterSize = 5;
  return reducer;
}

void ReducePlanningScan(TijReduceComponentA& reducer, TSysModel& model, TSysModel& points) {
  reducer.IModel = &model;
  reducer.OModel = &points;
  reducer.Execute();
}

void SetPlanningSelection(TijReduceComponentA& reducer, bool selection) { reducer.Selection = selection; }

void TriangulatePlanningScan(TSysModel& points, TSysModel& model, TwyTriangulateComponentA& triangulator) {
  TriangulatePoints(0, &points, &model, -1, false, 0.3, false, true, triangulator);
}

[[maybe_unused]] const bool kPlanningRegistered =
    (RegisterPlanningPointProcessing(
         {NewPlanningReducer, ReducePlanningScan, SetPlanningSelection, TriangulatePlanningScan}),
     true);

}  // namespace

// ---------------------------------------------------------------------------
// The reduction

void TijReduceComponentA::SetGauge(int32_t Value) const {
  if (Gauge) Gauge->SetProgress(Value);
}

void TijReduceComponentA::ClusterReduce(TSysModel& Source, TSysVertexList& Output) {
  TSearch3D search;
  if (search.BuildForVertices(Source, false) != 0) return;
  const double d = PointDistance, reach = 2 * d;
  TList candidates;
  std::vector<TSysVertex*> members;
  for (int32_t limit : {30, 20}) {
    Source.Vertices.AndFlags(limit == 30 ? ~kConsumed : ~kSkipped);
    for (TSysVertex* s : Source.Vertices) {
      if (Selection && (s->Flags & 1) == 0) continue;
      // The quality is read before the consumed mark: a point without one
      // that was consumed from out of reach would otherwise vanish unseen.
      if (RoundedQuality(s) < limit || (s->Flags & kConsumed) != 0) {
        s->Flags |= kSkipped;
        continue;
      }
      search.FindCandidates(s->Position(), candidates, static_cast<float>(reach));
      double weight = 0;
      TVector3d position{}, direction{};
      int32_t count = 0, best = limit;
      TSysVertex* seed = nullptr;
      auto add = [&](TSysVertex* n, double w) {
        const TScanData& data = QualityData(n);
        position = VectorAdd3d(position, VectorScale3d(Vector3fTo3d(n->Position()), w));
        direction = VectorAdd3d(direction, VectorScale3d(Vector3fTo3d(data.ScanDirection), w));
        weight += w;
        ++count;
      };
      for (int32_t i = 0; i < candidates.Count(); ++i) {
        TSysVertex* n = static_cast<TSysVertex*>(candidates.Get(i));
        if (n == seed) continue;
        // Most candidates lie out of reach: their qualities, a cache miss
        // each, are not read.
        const float dist = static_cast<float>(std::sqrt(DistanceSqrD(n->Position(), s->Position())));
        const double w = std::max(reach - dist, 0.0);
        if (w == 0) continue;
        const int32_t qn = RoundedQuality(n);
        if (qn < limit) continue;
        if (CombineQualities) {
          if (best < qn && dist <= d && n->Flags < 64) {
            // A better point nearby: the cluster starts again from it and
            // takes only points as good. The scan runs over the whole list
            // again; the new seed is counted once.
            weight = 0;
            position = direction = {};
            count = 0;
            add(n, w);
            best = qn;
            seed = n;
            i = -1;
            continue;
          }
          if (qn < best) continue;
        }
        add(n, w);
      }
      if (count < MinClusterSize || count == 0 || !(weight > 0)) continue;
      const TVector3d mean = VectorScale3d(position, 1 / weight);
      TSysVertex* out = Output.Add(Vector3dTo3f(mean));
      out->SetScanData(Vector3dTo3f(VectorScale3d(direction, 1 / weight)), static_cast<float>(best));
      for (int32_t i = 0; i < candidates.Count(); ++i) {
        TSysVertex* n = static_cast<TSysVertex*>(candidates.Get(i));
        if (DistanceSqrD(n->Position(), out->Position()) < d * d) n->Flags |= kConsumed;
      }
    }
  }
}

void TijReduceComponentA::OptimalReduction(TSysModel& Input, TSysModel& Output) {
  std::vector<int32_t> levels;
  for (int32_t level : {30, 20, 10, 5, 0}) {
    levels.push_back(level);
    if (level == PointQualityLimit) break;
  }
  if (levels.back() != PointQualityLimit) throw Exception(kUnknownQuality);
  TSearch3D search;
  if (search.BuildForVertices(Input, false) != 0) return;
  std::vector<std::unique_ptr<TijReduceData>> data;
  data.reserve(static_cast<size_t>(Input.Vertices.Count));
  // The scratch pointers are this run's: cleared again on every way out.
  struct TClear {
    TSysModel& M;
    ~TClear() {
      for (TSysVertex* v : M.Vertices) v->LinkTarget = nullptr;
    }
  } clear{Input};
  for (TSysVertex* v : Input.Vertices) {
    data.push_back(std::make_unique<TijReduceData>());
    data.back()->Point = v;
    v->LinkTarget = data.back().get();
  }
  auto dataOf = [](const TSysVertex* v) { return static_cast<TijReduceData*>(v->LinkTarget); };
  const double d = PointDistance, d2 = d * d, reach2 = 4 * d2;
  const int32_t ends[4] = {static_cast<int32_t>(std::nearbyint(0.8 * GaugeEndVal)),
                           static_cast<int32_t>(std::nearbyint(0.83 * GaugeEndVal)),
                           static_cast<int32_t>(std::nearbyint(0.87 * GaugeEndVal)),
                           static_cast<int32_t>(std::nearbyint(0.9 * GaugeEndVal))};
  int32_t from = GaugeStartVal;
  THeap heap;
  TList candidates;
  for (size_t li = 0; li < levels.size(); ++li) {
    const int32_t level = levels[li];
    // The level-0 pass has no range of its own: it stays at the last end.
    const int32_t to = li < 4 ? ends[li] : from;
    const int32_t points = Input.Vertices.Count;
    const int32_t every =
        to > from ? std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(double(points) / (to - from)))) : 0;
    int32_t progress = from, seen = 0;
    SetGauge(from);
    for (TSysVertex* p : Input.Vertices) {
      if (every > 0 && ++seen % every == 0 && progress < to) SetGauge(++progress);
      TijReduceData* rd = dataOf(p);
      if (rd == nullptr || RoundedQuality(p) != level) continue;
      search.FindCandidates(p->Position(), candidates, static_cast<float>(2 * d));
      rd->Neighbours.clear();
      double weight = 0;
      TVector3d position{}, direction{};
      for (void* item : candidates) {
        TSysVertex* n = static_cast<TSysVertex*>(item);
        const double dist2 = DistanceSqrD(n->Position(), p->Position());
        if (dist2 < d2) rd->Neighbours.push_back(n);
        if (!(dist2 < reach2) || RoundedQuality(n) < level) continue;
        const double w = 2 - std::sqrt(dist2) / d;
        position = VectorAdd3d(position, VectorScale3d(Vector3fTo3d(n->Position()), w));
        direction = VectorAdd3d(direction, VectorScale3d(Vector3fTo3d(QualityData(n).ScanDirection), w));
        weight += w;
      }
      rd->NeighbourCount = static_cast<int32_t>(rd->Neighbours.size());
      rd->Key = static_cast<float>(weight);
      if (weight > 0) {
        rd->Position = Vector3dTo3f(VectorScale3d(position, 1 / weight));
        rd->Direction = Vector3dTo3f(VectorScale3d(direction, 1 / weight));
      }
    }
    for (TSysVertex* p : Input.Vertices) {
      TijReduceData* rd = dataOf(p);
      if (rd != nullptr && RoundedQuality(p) == level && rd->Key > MinClusterSize && rd->Key > 0) {
        heap.Push(rd);
        rd->InHeap = true;
      }
    }
    while (!heap.IsEmpty()) {
      auto* top = static_cast<TijReduceData*>(heap.Pop());
      top->InHeap = false;
      TSysVertex* out = Output.AddVertex(top->Position);
      out->Value = top->Key;
      out->SetScanData(top->Direction, QualityData(top->Point).ScanQuality);
      for (TSysVertex* n : top->Neighbours) {
        if (n == top->Point) continue;
        TijReduceData* nd = dataOf(n);
        if (nd == nullptr) continue;
        if (nd->InHeap) heap.Remove(nd->HeapIndex);
        n->LinkTarget = nullptr;
      }
    }
    from = to;
  }
  SetGauge(GaugeEndVal);
}

void TijReduceComponentA::ThinOutput(TSysModel& Output) {
  const double r = PointDistance / 2.0;
  if (Output.Vertices.Count == 0 || !(r > 0)) return;
  TSearch3D search;
  if (search.BuildForVertices(Output, false) != 0) return;
  Output.Vertices.AndFlags(~kSkipped);
  TList near;
  for (int32_t k = 1; k <= 2; ++k) {
    const double limit = k * r * r * 0.5;
    for (TSysVertex* a : Output.Vertices) {
      if (a->Flags & kSkipped) continue;
      search.FindCandidates(a->Position(), near, static_cast<float>(r));
      const int32_t qa = RoundedQuality(a);
      for (void* item : near) {
        const TSysVertex* b = static_cast<const TSysVertex*>(item);
        if (b == a || (b->Flags & kSkipped) || !(DistanceSqrD(a->Position(), b->Position()) < limit)) continue;
        const int32_t qb = RoundedQuality(b);
        if (qb > qa || (qb == qa && b->Value > a->Value)) {
          a->Flags |= kSkipped;
          break;
        }
      }
    }
  }
  for (TSysVertex* v = Output.Vertices.First; v != nullptr;) {
    TSysVertex* next = Output.Vertices.NextOf(v);
    if (v->Flags & kSkipped) Output.DeleteVertex(v, true);
    v = next;
  }
}

int32_t TijReduceComponentA::Execute() {
  if (OModel == nullptr) return 0;
  TSysModel& output = *OModel;
  // The input given as the output too is read from a copy, or emptying the
  // output would leave nothing to reduce.
  std::unique_ptr<TSysModel> inputCopy;
  if (IModel == OModel) {
    inputCopy = std::make_unique<TSysModel>();
    inputCopy->Assign(*IModel);
  }
  output.ClearMesh();
  if (IModel == nullptr) return 0;
  TSysModel& input = inputCopy ? *inputCopy : *IModel;
  if (CombineQualities && OptimalReduce) {
    OptimalReduction(input, output);
    ThinOutput(output);
  } else if (CombineQualities) {
    ClusterReduce(input, output.Vertices);
  } else {
    TSysModel stereo, other;
    SplitByStereoQuality(stereo.Vertices, other.Vertices, input);
    ClusterReduce(stereo, output.Vertices);
    ClusterReduce(other, output.Vertices);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Helpers of the triangulation passes

void MarkLowQualityFacets(TSysModel& Model) {
  Model.Facets.AndFlags(~1u);
  Model.BuildVertexFacetLinks(true);
  for (TSysVertex* v : Model.Vertices) {
    if (v->Data == nullptr || v->Data->Kind() != vdkScanData) continue;
    if (std::nearbyint(static_cast<const TScanData*>(v->Data.Get())->ScanQuality) >= 30) continue;
    for (TSysFacet* f : FacetsOf(v)) f->Flags |= 1;
  }
}

void RemoveHighCurvatureVertices(TSysModel& Model, double Limit) {
  using namespace ijMeshCurvatureUnit;
  Model.BuildVertexFacetLinks(true);
  TSysVertexPtrList vertices;
  TSysFacetPtrList facets;
  SetUpCurvatureData(&Model, vertices, facets, true);
  FitVertexCurvature(vertices);
  std::vector<TSysVertex*> doomed;
  for (TSysVertex* v : vertices) {
    const TijVertexData* data = VertexData(v);
    if (data == nullptr) continue;
    bool allMarked = true;
    for (TSysFacet* f : FacetsOf(v))
      if ((f->Flags & 1) == 0) allMarked = false;
    if (data->RingType == rtComplex || (allMarked && data->Curvature > Limit)) doomed.push_back(v);
  }
  FreeCurvatureData(vertices);
  for (TSysVertex* v : doomed) Model.DeleteVertex(v, false);
}

// ---------------------------------------------------------------------------
// The triangulation passes

namespace {

// Runs the triangulator once on Source into Target.
int32_t RunTriangulator(TwyTriangulateComponentA& T, TSysModel& Source, TSysModel& Target) {
  T.IVertexList = &Source.Vertices;
  T.IModel = nullptr;
  T.OModel = &Target;
  return T.Execute();
}

// Restores the triangulator's direction and start options on every way out.
struct TTriangulatorState {
  TwyTriangulateComponentA& T;
  TVector3f Direction;
  bool UseStartPoint, StartAtDensestPoint;
  explicit TTriangulatorState(TwyTriangulateComponentA& AT)
      : T(AT),
        Direction(AT.StartDirection),
        UseStartPoint(AT.UseStartPoint),
        StartAtDensestPoint(AT.StartAtDensestPoint) {}
  ~TTriangulatorState() {
    T.StartDirection = Direction;
    T.UseStartPoint = UseStartPoint;
    T.StartAtDensestPoint = StartAtDensestPoint;
  }
};

int32_t TriangulateMode0(TSysModel& Source, TSysModel& Target, int32_t MinFacets, bool Retry,
                         TwyTriangulateComponentA& T) {
  TTriangulatorState keep(T);
  int32_t result;
  if (Retry) {
    T.UseStartPoint = true;
    result = RunTriangulator(T, Source, Target);
  } else {
    result = RunTriangulator(T, Source, Target);
    std::vector<TVector3f> directions = {{0, -1, 5}, {5, -1, 0}, {-5, -1, 0}};
    // A fixed seed: the same points give the same mesh.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int32_t k = 0; k < 3; ++k) {
      const float x = unit(random), y = unit(random), z = unit(random);
      directions.push_back({x, y, z});
    }
    for (const TVector3f& direction : directions) {
      if (result != 0 || Target.Facets.Count >= MinFacets) break;
      T.StartDirection = direction;
      result = RunTriangulator(T, Source, Target);
    }
    if (result == 0 && Target.Facets.Count < MinFacets) {
      T.StartDirection = keep.Direction;
      T.StartAtDensestPoint = true;
      result = RunTriangulator(T, Source, Target);
    }
  }
  Target.Splines->Assign(*Source.Splines, false);
  return result;
}

}  // namespace

int32_t TriangulatePoints(int32_t Mode, TSysModel* Source, TSysModel* Target, int32_t MinFacets, bool Retry,
                          double CurvatureLimit, bool RemoveCurvature, bool SecondPass,
                          TwyTriangulateComponentA& Triangulator) {
  if (Source == nullptr || Target == nullptr) return -1;
  if (MinFacets == -1) MinFacets = static_cast<int32_t>(std::nearbyint(Source->Vertices.Count / 10.0));
  if (Mode == 0) return TriangulateMode0(*Source, *Target, MinFacets, Retry, Triangulator);
  if (Mode != 2) return -1;
  TSysModel stereo, other;
  SplitByStereoQuality(stereo.Vertices, other.Vertices, *Source);
  if (stereo.Vertices.Count == 0) return 0;
  int32_t result = TriangulateMode0(stereo, *Target, MinFacets, Retry, Triangulator);
  if (!SecondPass || result != 0) return result;
  RemovePointsNearModel(other.Vertices, *Target, 0.2f);
  TSysModel all;
  stereo.Vertices.OrFlags(1);
  all.Vertices.AddListCopy(stereo.Vertices);
  all.Vertices.AddListCopy(other.Vertices);
  TSysModel scratch;
  result = TriangulatePoints(0, &all, &scratch, -1, true, CurvatureLimit, false, false, Triangulator);
  if (result != 0 || scratch.Facets.Count < Target->Facets.Count) return result;
  MarkLowQualityFacets(scratch);
  if (!RemoveCurvature) {
    Target->Assign(scratch);
    return 0;
  }
  // Each round removes vertices, so the counts can only fall; the bound
  // only guards against a triangulator that keeps adding facets.
  for (int32_t round = 0; round < 1000; ++round) {
    const int32_t remembered = scratch.Facets.Count;
    RemoveHighCurvatureVertices(scratch, CurvatureLimit);
    result = TriangulatePoints(0, &scratch, Target, -1, true, CurvatureLimit, false, false, Triangulator);
    if (result != 0) return result;
    if (Target->Facets.Count >= remembered) break;
    scratch.Assign(*Target);
  }
  MarkLowQualityFacets(*Target);
  return 0;
}

bool TriangulateIteratively(int32_t Mode, TSysModel* Source, TSysModel* Target, int32_t MinFacets,
                            double CurvatureLimit, bool RemoveCurvature, bool SecondPass,
                            TwyTriangulateComponentA& Triangulator) {
  if (Source == nullptr || Target == nullptr) return false;
  TSysModel working, pass;
  working.Assign(*Source);
  Target->ClearMesh();
  for (int32_t k = 0; k < 31; ++k) {
    pass.ClearMesh();
    if (working.Vertices.Count < MinFacets) working.ClearMesh();
    TriangulatePoints(Mode, &working, &pass, MinFacets, false, CurvatureLimit, RemoveCurvature, SecondPass,
                      Triangulator);
    if (pass.Facets.Count >= MinFacets) Target->AppendModel(pass, false);
    if (pass.Vertices.Count > 0) {
      TVertexSearchCubeAbstract* cube = pass.Vertices.GetSearchCube();
      for (TSysVertex* v = working.Vertices.First; v != nullptr;) {
        TSysVertex* next = working.Vertices.NextOf(v);
        TSysVertex* hit = nullptr;
        cube->FindClosest(v->Position(), hit, 1e-5f);
        if (hit != nullptr && DistanceSqrD(hit->Position(), v->Position()) < 1e-10) working.DeleteVertex(v, false);
        v = next;
      }
      pass.Vertices.FreeSearchCube();
      RemovePointsNearModel(working.Vertices, pass, 0.3f);
    }
    if (pass.Vertices.Count <= 2) break;
  }
  RemoveUnusedVertices(Target);
  int32_t found = 0, removed = 0;
  return RemoveFoldedFacets(Target, false, true, kFoldAngle, found, removed, false);
}
