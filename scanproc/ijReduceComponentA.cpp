// Point reduction by quality and the triangulation passes.

#include "scanproc/ijReduceComponentA.h"

#include <algorithm>
#include <array>
#include <climits>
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

namespace {

// The source points of the cluster reduction copied into the cells of the
// search grid, so that a neighbourhood reads a few runs of memory instead of
// every candidate's vertex and scan data (a cache miss each in a cloud
// listed out of spatial order). The flags are the vertices' own, written
// back on every way out.
struct TClusterTable {
  static constexpr int32_t kNone = INT32_MIN;
  TSearch3D Search;
  // Per cell, its run of entries.
  std::vector<uint32_t> Start;
  // The position and the vertex (whose address orders the sums) side by
  // side: a neighbourhood reads both.
  struct TEntry {
    TVector3f Position;
    TSysVertex* Vertex;
  };
  std::vector<TEntry> Entry;
  std::vector<TVector3f> Direction;
  // Read together for every source point in list order.
  struct TState {
    uint32_t Flags;
    int32_t Quality;
  };
  std::vector<TState> State;
  // The entry of each source point, in list order.
  std::vector<uint32_t> EntryOf;
  std::vector<uint32_t> Cells;

  ~TClusterTable() {
    for (size_t e = 0; e < Entry.size(); ++e)
      if (Entry[e].Vertex) Entry[e].Vertex->Flags = State[e].Flags;
  }

  bool Build(TSysModel& Source) {
    if (Search.SizeForVertices(Source, false) != 0) return false;
    const size_t count = size_t(Source.Vertices.Count);
    std::vector<int64_t> cellOf(count);
    Start.assign(Search.CellCount() + 1, 0);
    size_t i = 0;
    for (TSysVertex* v : Source.Vertices) {
      cellOf[i] = Search.CellOfPoint(v->Position());
      if (cellOf[i] >= 0) ++Start[size_t(cellOf[i]) + 1];
      ++i;
    }
    for (size_t c = 1; c < Start.size(); ++c) Start[c] += Start[c - 1];
    const size_t entries = Start.back();
    Entry.resize(entries);
    Direction.resize(entries);
    State.resize(entries);
    EntryOf.assign(count, UINT32_MAX);
    std::vector<uint32_t> next(Start.begin(), Start.end() - 1);
    i = 0;
    for (TSysVertex* v : Source.Vertices) {
      if (cellOf[i] >= 0) {
        const uint32_t e = next[size_t(cellOf[i])]++;
        EntryOf[i] = e;
        Entry[e] = {v->Position(), v};
        const bool scan =
            v->Data != nullptr && (v->Data->Kind() == vdkScanData || v->Data->Kind() == vdkExtendedScanData);
        if (scan) {
          const TScanData& data = *static_cast<const TScanData*>(v->Data.Get());
          Direction[e] = data.ScanDirection;
          State[e].Quality = static_cast<int32_t>(std::nearbyint(data.ScanQuality));
        } else {
          Direction[e] = {};
          State[e].Quality = kNone;
        }
        State[e].Flags = v->Flags;
      }
      ++i;
    }
    return true;
  }

  int32_t QualityOf(uint32_t e) const {
    if (State[e].Quality == kNone) throw Exception(kNoQuality);
    return State[e].Quality;
  }
};

}  // namespace

void TijReduceComponentA::ClusterReduce(TSysModel& Source, TSysVertexList& Output) {
  TClusterTable table;
  if (!table.Build(Source)) return;
  const double d = PointDistance, reach = 2 * d;
  // The candidates within reach as (vertex, entry): the sums run over them
  // in the vertices' address order, the order the search lists them in.
  std::vector<std::pair<TSysVertex*, uint32_t>> near;
  // The points come in list order, their neighbourhoods anywhere in the
  // cloud: the cells of a point that may start a cluster a few points ahead
  // are found early and their memory asked for, first the cell runs, then
  // the entries. A point that cannot start one then (consumed, below the
  // pass's quality, not selected) cannot later either.
  constexpr size_t kLead = 8, kAhead = 2 * kLead;
  struct TPending {
    size_t Index = SIZE_MAX;
    std::vector<uint32_t> Cells;
  };
  std::array<TPending, kLead> pending;
  const size_t points = table.EntryOf.size();
  int32_t passLimit = 0;
  auto mayStart = [&](size_t i) {
    const uint32_t e = table.EntryOf[i];
    if (e == UINT32_MAX) return false;
    const TClusterTable::TState& t = table.State[e];
    if (Selection && (t.Flags & 1) == 0) return false;
    return t.Quality != TClusterTable::kNone && t.Quality >= passLimit && (t.Flags & kConsumed) == 0;
  };
  auto lookAhead = [&](size_t index) {
    if (index + kAhead < points && table.EntryOf[index + kAhead] != UINT32_MAX)
      __builtin_prefetch(&table.State[table.EntryOf[index + kAhead]]);
    const size_t j = index + kLead;
    if (j < points && mayStart(j)) {
      TPending& slot = pending[j % kLead];
      slot.Index = j;
      table.Search.CandidateCells(table.Entry[table.EntryOf[j]].Position, static_cast<float>(reach), slot.Cells);
      for (uint32_t c : slot.Cells) __builtin_prefetch(&table.Start[c]);
    }
    const size_t h = index + kLead / 2;
    if (h < points && pending[h % kLead].Index == h)
      for (uint32_t c : pending[h % kLead].Cells) {
        const uint32_t first = table.Start[c];
        if (first == table.Start[c + 1]) continue;
        __builtin_prefetch(&table.Entry[first]);
        __builtin_prefetch(&table.Direction[first]);
        __builtin_prefetch(&table.State[first]);
      }
  };
  auto nearCells = [&](size_t index, const TVector3f& P) {
    TPending& slot = pending[index % kLead];
    if (slot.Index == index)
      std::swap(slot.Cells, table.Cells);
    else
      table.Search.CandidateCells(P, static_cast<float>(reach), table.Cells);
    slot.Index = SIZE_MAX;
  };
  for (int32_t limit : {30, 20}) {
    const uint32_t clear = limit == 30 ? ~kConsumed : ~kSkipped;
    for (TClusterTable::TState& t : table.State) t.Flags &= clear;
    passLimit = limit;
    for (TPending& slot : pending) slot.Index = SIZE_MAX;
    int32_t index = -1;
    for (TSysVertex* sv : Source.Vertices) {
      ++index;
      const uint32_t se = table.EntryOf[size_t(index)];
      lookAhead(size_t(index));
      // A vertex outside every cell (not placed; the search would not have
      // listed it) keeps its own flags and quality.
      uint32_t& sFlags = se != UINT32_MAX ? table.State[se].Flags : sv->Flags;
      if (Selection && (sFlags & 1) == 0) continue;
      // The quality is read before the consumed mark: a point without one
      // that was consumed from out of reach would otherwise vanish unseen.
      const int32_t sq = se != UINT32_MAX ? table.QualityOf(se) : RoundedQuality(sv);
      if (sq < limit || (sFlags & kConsumed) != 0) {
        sFlags |= kSkipped;
        continue;
      }
      const TVector3f sp = se != UINT32_MAX ? table.Entry[se].Position : sv->Position();
      nearCells(size_t(index), sp);
      near.clear();
      // Beyond reach by a margin no rounding of the distance can bridge: no
      // square root needed.
      const double far2 = reach * reach * (1 + 1e-6);
      for (uint32_t c : table.Cells)
        for (uint32_t e = table.Start[c], end = table.Start[c + 1]; e < end; ++e) {
          const double dist2 = DistanceSqrD(table.Entry[e].Position, sp);
          if (dist2 > far2) continue;
          const float dist = static_cast<float>(std::sqrt(dist2));
          // Those of weight 0 play no part (their qualities are not read).
          if (!(std::max(reach - dist, 0.0) == 0)) near.emplace_back(table.Entry[e].Vertex, e);
        }
      std::sort(near.begin(), near.end());
      double weight = 0;
      TVector3d position{}, direction{};
      int32_t count = 0, best = limit;
      uint32_t seed = UINT32_MAX;
      auto add = [&](uint32_t e, double w) {
        position = VectorAdd3d(position, VectorScale3d(Vector3fTo3d(table.Entry[e].Position), w));
        direction = VectorAdd3d(direction, VectorScale3d(Vector3fTo3d(table.Direction[e]), w));
        weight += w;
        ++count;
      };
      for (size_t i = 0; i < near.size(); ++i) {
        const uint32_t e = near[i].second;
        if (e == seed) continue;
        const float dist = static_cast<float>(std::sqrt(DistanceSqrD(table.Entry[e].Position, sp)));
        const double w = std::max(reach - dist, 0.0);
        const int32_t qn = table.QualityOf(e);
        if (qn < limit) continue;
        if (CombineQualities) {
          if (best < qn && dist <= d && table.State[e].Flags < 64) {
            // A better point nearby: the cluster starts again from it and
            // takes only points as good. The scan runs over the whole list
            // again; the new seed is counted once.
            weight = 0;
            position = direction = {};
            count = 0;
            add(e, w);
            best = qn;
            seed = e;
            i = size_t(-1);
            continue;
          }
          if (qn < best) continue;
        }
        add(e, w);
      }
      if (count < MinClusterSize || count == 0 || !(weight > 0)) continue;
      const TVector3d mean = VectorScale3d(position, 1 / weight);
      TSysVertex* out = Output.Add(Vector3dTo3f(mean));
      out->SetScanData(Vector3dTo3f(VectorScale3d(direction, 1 / weight)), static_cast<float>(best));
      const TVector3f op = out->Position();
      for (uint32_t c : table.Cells)
        for (uint32_t e = table.Start[c], end = table.Start[c + 1]; e < end; ++e)
          if (DistanceSqrD(table.Entry[e].Position, op) < d * d) table.State[e].Flags |= kConsumed;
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
  // Without a single stereo point (a plain point file keeps no quality) the
  // points are all meshed alike rather than skipped into an empty mesh.
  if (stereo.Vertices.Count == 0)
    return Source->Vertices.Count > 0 ? TriangulateMode0(*Source, *Target, MinFacets, Retry, Triangulator) : 0;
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
