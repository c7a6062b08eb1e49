#include "meshops/kuClosePlanarHoleComponentA.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/search/puCubeSearch2DUnit.h"

WB_REGISTER_CLASS(TkuClosePlanarHoleComponentA);

namespace {

// Rim vertices farther than this from the plane do not belong to it.
constexpr double kPlaneTolerance = 0.05;
// A vertex whose height is not a number (a position read as NaN) is off the
// plane too: its plane point would send the grid walks round for ever.
bool OffPlane(float Height) { return !(std::fabs(Height) <= kPlaneTolerance); }
// The grids hold at most this many cells; a plane region too wide for cells
// of one edge length gets larger cells instead of an allocation it cannot
// afford.
constexpr double kMaxGridCells = 4.0e6;

TVector2d D2(const TVector2f& p) { return {p.X, p.Y}; }
TVector2d ClosePlanarHoleComponentASub(const TVector2f& a, const TVector2f& b) {
  return {double(a.X) - b.X, double(a.Y) - b.Y};
}
double ClosePlanarHoleComponentADot(const TVector2d& a, const TVector2d& b) { return a.X * b.X + a.Y * b.Y; }
double ClosePlanarHoleComponentADot(const TVector2f& a, const TVector2d& b) { return a.X * b.X + a.Y * b.Y; }
double Len(const TVector2d& a) { return std::sqrt(a.X * a.X + a.Y * a.Y); }
TVector2d Unit(const TVector2d& a) {
  const double l = Len(a);
  return l < 1e-14 ? TVector2d{1, 0} : TVector2d{a.X / l, a.Y / l};
}
TVector2f F2(const TVector2d& a) { return {static_cast<float>(a.X), static_cast<float>(a.Y)}; }
bool SamePoint(const TVector2f& a, const TVector2f& b) { return a.X == b.X && a.Y == b.Y; }

// Distance of P from the segment A-B.
double SegmentDistance(const TVector2f& p, const TVector2f& a, const TVector2f& b) {
  const TVector2d ab = ClosePlanarHoleComponentASub(b, a), ap = ClosePlanarHoleComponentASub(p, a);
  const double l2 = ClosePlanarHoleComponentADot(ab, ab);
  const double t = l2 <= 0 ? 0 : std::clamp(ClosePlanarHoleComponentADot(ap, ab) / l2, 0.0, 1.0);
  return Len({ap.X - t * ab.X, ap.Y - t * ab.Y});
}
// Distance of P from the line through A with unit direction U.
double LineDistance(const TVector2f& p, const TVector2f& a, const TVector2d& u) {
  const TVector2d ap = ClosePlanarHoleComponentASub(p, a);
  return std::fabs(ap.X * u.Y - ap.Y * u.X);
}

// Segments that cross properly, away from their ends.
bool SegmentsCross(const TVector2f& a, const TVector2f& b, const TVector2f& c, const TVector2f& d) {
  auto side = [](const TVector2f& p, const TVector2f& q, const TVector2f& r) {
    const TVector2d u = ClosePlanarHoleComponentASub(q, p), v = ClosePlanarHoleComponentASub(r, p);
    return u.X * v.Y - u.Y * v.X;
  };
  const double s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
  return ((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0)) && ((s3 > 0 && s4 < 0) || (s3 < 0 && s4 > 0));
}

bool BoxesOverlap(const std::pair<TVector2f, TVector2f>& a, const std::pair<TVector2f, TVector2f>& b) {
  return a.first.X <= b.second.X && b.first.X <= a.second.X && a.first.Y <= b.second.Y && b.first.Y <= a.second.Y;
}

// Whether a side of one closed polygon crosses a side of the other (sides
// that only touch do not count).
bool PolygonsCross(const std::vector<TVector2f>& p, const std::vector<TVector2f>& q) {
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t k = 0; k < q.size(); ++k)
      if (SegmentsCross(p[i], p[(i + 1) % p.size()], q[k], q[(k + 1) % q.size()])) return true;
  return false;
}

// P inside the triangle or on its sides, by barycentric weights that may
// fall short of 0 by Margin (the sides widened a little).
bool InTriangle(const TVector2f& a, const TVector2f& b, const TVector2f& c, const TVector2f& p, double margin) {
  const TVector2d ab = ClosePlanarHoleComponentASub(b, a), ac = ClosePlanarHoleComponentASub(c, a),
                  ap = ClosePlanarHoleComponentASub(p, a);
  const double det = ab.X * ac.Y - ab.Y * ac.X;
  if (std::fabs(det) < 1e-20) return false;
  const double u = (ap.X * ac.Y - ap.Y * ac.X) / det, v = (ab.X * ap.Y - ab.Y * ap.X) / det;
  return u >= -margin && v >= -margin && 1 - u - v >= -margin;
}

size_t DistinctLoops(const TClosePlanarAVeData& w) {
  size_t n = 0;
  for (size_t i = 0; i < w.Loops.size(); ++i)
    if (std::find(w.Loops.begin(), w.Loops.begin() + long(i), w.Loops[i]) == w.Loops.begin() + long(i)) ++n;
  return n;
}

void RemoveOneEntry(std::vector<TSysEdgeVertexPtrList*>& loops, const TSysEdgeVertexPtrList* loop) {
  auto it = std::find(loops.begin(), loops.end(), loop);
  if (it != loops.end()) loops.erase(it);
}

// A loop out of the boundary list and back in, its nodes and work data kept.
void UnlinkLoop(TSysBoundaryList& list, TSysEdgeVertexPtrList* loop) {
  (loop->PrevLoop ? loop->PrevLoop->NextLoop : list.First) = loop->NextLoop;
  (loop->NextLoop ? loop->NextLoop->PrevLoop : list.Last) = loop->PrevLoop;
  loop->NextLoop = loop->PrevLoop = nullptr;
  --list.Count;
}

void LinkLoop(TSysBoundaryList& list, TSysEdgeVertexPtrList* loop) {
  loop->PrevLoop = list.Last;
  loop->NextLoop = nullptr;
  (list.Last ? list.Last->NextLoop : list.First) = loop;
  list.Last = loop;
  ++list.Count;
}

}  // namespace

// The closer's search grids: the cells of a TpuSearchCube2D (which gives the
// layout and the cell walks and holds nothing itself), with the items kept
// by value in chunks of one cache line. A run enters about a million edges
// and answers millions of queries; one heap node per entry made the grids
// the larger part of the run.
template <class T>
class TClosePlanarGrid {
 public:
  TClosePlanarGrid(const TVector2f& Min, const TVector2f& Max, float CellSize)
      : cube_(Min.X, Min.Y, Max.X, Max.Y, CellSize), heads_(static_cast<size_t>(cube_.CellCount), -1) {}

  void AddPoint(const TVector2f& P, const T& Item) {
    int32_t i = 0, j = 0;
    cube_.CellOf(P, i, j);
    Add(cube_.CellIndex(i, j), Item);
  }
  // Every cell once, as the search grid enters a segment with its ends.
  void AddSegment(const TVector2f& A, const TVector2f& B, const T& Item) {
    entered_.clear();
    cube_.VisitSegmentCells(A, B, /*AddEnds=*/true, [&](int32_t i, int32_t j) {
      const int32_t cell = cube_.CellIndex(i, j);
      if (cell < 0 || std::find(entered_.begin(), entered_.end(), cell) != entered_.end()) return;
      entered_.push_back(cell);
      Add(cell, Item);
    });
  }
  // Visit(Item) for the items in the cells of the rectangle, or along the
  // segment, until it answers true; true when it did. An item can come more
  // than once.
  template <class Visit>
  bool AnyInRect(const TVector2f& Min, const TVector2f& Max, Visit&& visit) const {
    int32_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
    if (!cube_.RectCells(Min, Max, i0, i1, j0, j1)) return false;
    for (int32_t i = i0; i <= i1; ++i)
      for (int32_t j = j0; j <= j1; ++j)
        if (AnyInCell(cube_.CellIndex(i, j), visit)) return true;
    return false;
  }
  template <class Visit>
  bool AnyAlongSegment(const TVector2f& A, const TVector2f& B, Visit&& visit) const {
    bool found = false;
    cube_.VisitCellsAlongSegment(A, B, [&](int32_t i, int32_t j) {
      if (!found) found = AnyInCell(cube_.CellIndex(i, j), visit);
    });
    return found;
  }

 private:
  // T is a pointer for the grids of vertices and edges.
  static constexpr int32_t kPerChunk =
      std::max<int32_t>(1, int32_t((64 - 2 * sizeof(int32_t)) / sizeof(T)));  // NOLINT(bugprone-sizeof-expression)
  struct TChunk {
    T Items[kPerChunk];
    int32_t Count;
    int32_t Next;
  };

  void Add(int32_t Cell, const T& Item) {
    if (Cell < 0) return;
    int32_t& head = heads_[static_cast<size_t>(Cell)];
    if (head < 0 || chunks_[static_cast<size_t>(head)].Count == kPerChunk) {
      chunks_.push_back(TChunk{{}, 0, head});
      head = static_cast<int32_t>(chunks_.size() - 1);
    }
    TChunk& c = chunks_[static_cast<size_t>(head)];
    c.Items[c.Count++] = Item;
  }
  template <class Visit>
  bool AnyInCell(int32_t Cell, Visit& visit) const {
    if (Cell < 0) return false;
    for (int32_t k = heads_[static_cast<size_t>(Cell)]; k >= 0;) {
      const TChunk& c = chunks_[static_cast<size_t>(k)];
      for (int32_t n = 0; n < c.Count; ++n)
        if (visit(c.Items[n])) return true;
      k = c.Next;
    }
    return false;
  }

  TpuSearchCube2D cube_;
  std::vector<int32_t> heads_;
  std::vector<TChunk> chunks_;
  std::vector<int32_t> entered_;
};

TkuClosePlanarHoleComponentA::TkuClosePlanarHoleComponentA() {
  Selection = false;
  ProgressGauge = nullptr;
}

TkuClosePlanarHoleComponentA::~TkuClosePlanarHoleComponentA() = default;

// ---------------------------------------------------------------------------
// Execute and the run

int32_t TkuClosePlanarHoleComponentA::Execute() {
  MessageText.clear();
  SetProgressPercent(0);
  failed_ = false;
  try {
    if (OModel == nullptr) throw Exception("The OModel variabe must never be NIL.");
    if (!LinkTargetsClear) ClearVertexTempPointers(OModel);
    if (IModel != nullptr && IModel != OModel) OModel->Assign(*IModel);
    model_ = OModel;
    Run();
    FreeWorkData();
    if (DontRaiseException && failed_) {
      if (IModel != nullptr && IModel != OModel) OModel->Assign(*IModel);
      MessageText.clear();
      return -1;
    }
    SetProgressPercent(100);
    return 0;
  } catch (const std::exception& e) {
    FreeWorkData();
    if (OModel != nullptr) {
      if (IModel != nullptr && IModel != OModel) OModel->Assign(*IModel);
      OModel->DisplayFlags |= 0x10;
    }
    MessageText = ExceptionMessage(e);
    return -1;
  }
}

void TkuClosePlanarHoleComponentA::Run() {
  if (!(MaxEgdeLength > 0) || !std::isfinite(MaxEgdeLength))
    throw Exception("The maximum edge length must be a positive number.");
  PlaneNormal = VectorNormalize3f(PlaneNormal);
  if (CreateBoundaryList) {
    model_->BuildVertexFacetLinks(/*UsePool=*/true);
    BuildBoundaryLoops(model_, model_->Boundaries);
  }
  CollectPlaneLoops();
  if (CreateBoundaryList) ResolveSharedVertices();
  UpdateMaxEdgeLength();
  SplitLongLoopEdges();
  SetProgressPercent(10);
  const std::vector<std::vector<TSysEdgeVertexPtrList*>> regions = PlaneRegions();
  // Each reversed region is closed with the plane turned over, and turned
  // back after it, also when its front fails (PlaneNormal is the caller's).
  auto triangulate = [&](const std::vector<TSysEdgeVertexPtrList*>& region) {
    struct TTurned {
      TkuClosePlanarHoleComponentA* Owner;
      bool On;
      ~TTurned() {
        if (On) Owner->TurnPlaneOver();
      }
    } turned{this, CloseReversedLoops && IsReversedRegion(region)};
    if (turned.On) TurnPlaneOver();
    Triangulate();
  };
  if (regions.size() <= 1) {
    triangulate(regions.empty() ? std::vector<TSysEdgeVertexPtrList*>{} : regions.front());
  } else {
    // Each region's front runs with only its own loops in the list, so no
    // front sees the rims or the facets of another region's cap.
    TSysBoundaryList& list = model_->Boundaries;
    std::vector<std::unique_ptr<TSysEdgeVertexPtrList>> held;
    while (list.First != nullptr) {
      held.emplace_back(list.First);
      UnlinkLoop(list, list.First);
    }
    for (const std::vector<TSysEdgeVertexPtrList*>& region : regions) {
      for (TSysEdgeVertexPtrList* loop : region)
        for (std::unique_ptr<TSysEdgeVertexPtrList>& h : held)
          if (h.get() == loop) LinkLoop(list, h.release());
      triangulate(region);
      if (DontRaiseException && failed_) break;
    }
    for (std::unique_ptr<TSysEdgeVertexPtrList>& h : held)
      if (h) LinkLoop(list, h.release());
  }
  model_->Boundaries.Clear();
}

std::vector<std::vector<TSysEdgeVertexPtrList*>> TkuClosePlanarHoleComponentA::PlaneRegions() const {
  std::vector<TSysEdgeVertexPtrList*> loops;
  for (TSysEdgeVertexPtrList* loop : model_->Boundaries) loops.push_back(loop);
  const size_t n = loops.size();
  std::vector<std::vector<TVector2f>> polygons(n);
  std::vector<double> area(n, 0);
  std::vector<std::pair<TVector2f, TVector2f>> box(n, {{1e30f, 1e30f}, {-1e30f, -1e30f}});
  for (size_t i = 0; i < n; ++i) {
    for (TSysVertex* v : *loops[i]) {
      const TVector2f p = PointOf(v);
      polygons[i].push_back(p);
      box[i].first = {std::min(box[i].first.X, p.X), std::min(box[i].first.Y, p.Y)};
      box[i].second = {std::max(box[i].second.X, p.X), std::max(box[i].second.Y, p.Y)};
    }
    const std::vector<TVector2f>& q = polygons[i];
    for (size_t k = 0; k < q.size(); ++k) {
      const TVector2f& a = q[k];
      const TVector2f& b = q[(k + 1) % q.size()];
      area[i] += (double(a.X) * b.Y - double(b.X) * a.Y) / 2;
    }
  }
  // Containers first: a loop's container is the smallest other loop that
  // holds a vertex of it that the two do not share.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return std::fabs(area[a]) > std::fabs(area[b]); });
  std::vector<size_t> region(n, 0);
  std::vector<bool> starts(n, false);
  size_t regionCount = 0;
  bool overlap = false;
  for (size_t oi = 0; oi < n; ++oi) {
    const size_t i = order[oi];
    size_t container = n;
    for (size_t oj = 0; oj < oi; ++oj) {
      const size_t j = order[oj];
      if (box[i].first.X < box[j].first.X || box[i].first.Y < box[j].first.Y || box[i].second.X > box[j].second.X ||
          box[i].second.Y > box[j].second.Y)
        continue;
      for (TSysVertex* v : *loops[i]) {
        const TClosePlanarAVeData* w = WorkData(v);
        if (w == nullptr || std::find(w->Loops.begin(), w->Loops.end(), loops[j]) != w->Loops.end()) continue;
        if (PointInPolygon2D(PointOf(v), polygons[j], int32_t(polygons[j].size()))) container = j;
        break;
      }
    }
    // An island winds against the rim it lies in and belongs to its cap.
    // A loop inside another that winds as it does is the rim of a second
    // shell through the first (parts of a model that pass through each
    // other): it bounds a cap of its own.
    const bool island = container < n && starts[container] && (area[i] > 0) != (area[container] > 0);
    if (container < n && (area[i] > 0) == (area[container] > 0)) overlap = true;
    starts[i] = !island;
    region[i] = island ? region[container] : regionCount++;
  }
  // Rims whose sides cross each other (a shell that passes through another
  // where the plane meets both, neither inside the other) cannot share one
  // front either: each bounds its own cap.
  for (size_t i = 0; i < n && !overlap; ++i)
    for (size_t j = i + 1; j < n && !overlap; ++j)
      overlap = BoxesOverlap(box[i], box[j]) && PolygonsCross(polygons[i], polygons[j]);
  // A reversed loop closes from the plane's other side, apart from the rest.
  // Outer rims run with a positive area in plane coordinates, islands with a
  // negative one.
  if (CloseReversedLoops && n > 1)
    for (size_t i = 0; i < n && !overlap; ++i) overlap = starts[i] && area[i] < 0;
  if (!overlap) return {loops};
  // Loops that share a vertex stay in one region: their fronts meet there.
  std::vector<size_t> parent(regionCount);
  for (size_t r = 0; r < regionCount; ++r) parent[r] = r;
  auto root = [&](size_t r) {
    while (parent[r] != r) r = parent[r] = parent[parent[r]];
    return r;
  };
  std::unordered_map<const TSysEdgeVertexPtrList*, size_t> index;
  for (size_t i = 0; i < n; ++i) index[loops[i]] = i;
  for (size_t i = 0; i < n; ++i)
    for (TSysVertex* v : *loops[i])
      if (const TClosePlanarAVeData* w = WorkData(v))
        for (TSysEdgeVertexPtrList* other : w->Loops)
          if (auto at = index.find(other); at != index.end()) parent[root(region[at->second])] = root(region[i]);
  std::vector<std::vector<TSysEdgeVertexPtrList*>> result;
  std::vector<size_t> slot(regionCount, n);
  for (size_t i = 0; i < n; ++i) {
    const size_t r = root(region[i]);
    if (slot[r] == n) {
      slot[r] = result.size();
      result.emplace_back();
    }
    result[slot[r]].push_back(loops[i]);
  }
  return result;
}

double TkuClosePlanarHoleComponentA::LoopArea(const TSysEdgeVertexPtrList* Loop) const {
  double area = 0;
  for (const TSysVertexPtr* node : Loop->Nodes()) {
    const TVector2f a = PointOf(node->Vertex), b = PointOf(node->Next->Vertex);
    area += (double(a.X) * b.Y - double(b.X) * a.Y) / 2;
  }
  return area;
}

bool TkuClosePlanarHoleComponentA::IsReversedRegion(const std::vector<TSysEdgeVertexPtrList*>& Region) const {
  double largest = 0;
  for (const TSysEdgeVertexPtrList* loop : Region) {
    const double a = LoopArea(loop);
    if (std::fabs(a) > std::fabs(largest)) largest = a;
  }
  return largest < 0;
}

void TkuClosePlanarHoleComponentA::TurnPlaneOver() {
  normal_ = VectorScale3d(normal_, -1);
  axisY_ = VectorScale3d(axisY_, -1);
  PlaneNormal = VectorScale3f(PlaneNormal, -1);
  for (const std::unique_ptr<TClosePlanarAVeData>& w : workData_) w->P.X = -w->P.X;
  const float low = boundsMin_.X;
  boundsMin_.X = -boundsMax_.X;
  boundsMax_.X = -low;
}

void TkuClosePlanarHoleComponentA::FreeWorkData() {
  // With the caller's pointers clear, only these point at work data.
  if (LinkTargetsClear)
    for (TSysVertex* v : workVertices_) v->LinkTarget = nullptr;
  else if (model_ != nullptr)
    for (TSysVertex* v : model_->Vertices) v->LinkTarget = nullptr;
  workVertices_.clear();
  workData_.clear();
  front_.clear();
  vertexGrid_.reset();
  edgeGrid_.reset();
  r_ = nullptr;
}

// ---------------------------------------------------------------------------
// Plane frame

void TkuClosePlanarHoleComponentA::BuildPlaneFrame() {
  normal_ = Vector3fTo3d(PlaneNormal);
  origin_ = Vector3fTo3d(PlanePoint);
  TVector3d u = VectorSub3d({1, 1, 1}, origin_);
  if (u.X == 0 && u.Y == 0 && u.Z == 0) u = VectorSub3d({-1, -1, -1}, origin_);
  axisX_ = VectorNormalize3d(VectorSub3d(u, VectorScale3d(normal_, VectorDot3d(u, normal_))));
  axisY_ = VectorNormalize3d(VectorCross3d(normal_, axisX_));
}

TVector2f TkuClosePlanarHoleComponentA::ToPlane(const TVector3f& P) const {
  const TVector3d d = VectorSub3d(Vector3fTo3d(P), origin_);
  return {static_cast<float>(VectorDot3d(axisY_, d)), static_cast<float>(VectorDot3d(axisX_, d))};
}

TVector3f TkuClosePlanarHoleComponentA::ToWorld(const TVector2f& Q) const {
  return Vector3dTo3f(VectorAdd3d(origin_, VectorAdd3d(VectorScale3d(axisY_, Q.X), VectorScale3d(axisX_, Q.Y))));
}

float TkuClosePlanarHoleComponentA::PlaneHeight(const TVector3f& P) const {
  return static_cast<float>(VectorDot3d(normal_, VectorSub3d(Vector3fTo3d(P), origin_)));
}

// ---------------------------------------------------------------------------
// Work data

TClosePlanarAVeData* TkuClosePlanarHoleComponentA::WorkData(const TSysVertex* V) const {
  return static_cast<TClosePlanarAVeData*>(V->LinkTarget);
}

TClosePlanarAVeData* TkuClosePlanarHoleComponentA::GiveWorkData(TSysVertex* V) {
  if (V->LinkTarget != nullptr) return WorkData(V);
  workData_.push_back(std::make_unique<TClosePlanarAVeData>());
  TClosePlanarAVeData* w = workData_.back().get();
  w->P = ToPlane(V->Position());
  boundsMin_ = {std::min(boundsMin_.X, w->P.X), std::min(boundsMin_.Y, w->P.Y)};
  boundsMax_ = {std::max(boundsMax_.X, w->P.X), std::max(boundsMax_.Y, w->P.Y)};
  V->LinkTarget = w;
  workVertices_.push_back(V);
  return w;
}

// ---------------------------------------------------------------------------
// Collecting the loops in the plane

void TkuClosePlanarHoleComponentA::CollectPlaneLoops() {
  BuildPlaneFrame();
  boundsMin_ = {1e9f, 1e9f};
  boundsMax_ = {-1e9f, -1e9f};
  TSysBoundaryList& loops = model_->Boundaries;
  for (TSysEdgeVertexPtrList* loop = loops.First; loop != nullptr;) {
    TSysEdgeVertexPtrList* next = loop->NextLoop;
    int32_t inPlane = 0;
    for (TSysVertexPtr* node : loop->Nodes()) {
      node->Tag = 0;
      if (OffPlane(PlaneHeight(node->Vertex->Position()))) continue;
      GiveWorkData(node->Vertex)->Loops.push_back(loop);
      ++inPlane;
    }
    const int32_t n = loop->Count;
    if (n == 0 || (double(inPlane) / n < 0.1 && inPlane < 10)) {
      DropLoop(loop);
    } else if (n > inPlane) {
      RemoveOffPlaneNodes(loop);
      if (!CheckGaps(loop)) DropLoop(loop);
    }
    loop = next;
  }
  if (loops.Count == 0) throw ENoClosedBoundaryLoop("No closed boundary loop in the given plane.");
}

void TkuClosePlanarHoleComponentA::DropLoop(TSysEdgeVertexPtrList* Loop) {
  for (TSysVertexPtr* node : Loop->Nodes())
    if (TClosePlanarAVeData* w = WorkData(node->Vertex)) RemoveOneEntry(w->Loops, Loop);
  model_->Boundaries.Delete(Loop);
}

void TkuClosePlanarHoleComponentA::RemoveOffPlaneNodes(TSysEdgeVertexPtrList* Loop) {
  auto off = [&](const TSysVertexPtr* node) { return OffPlane(PlaneHeight(node->Vertex->Position())); };
  // Start on a kept node that follows a kept node, so that each deleted
  // stretch is seen whole; a loop with no such node keeps its first kept one.
  TSysVertexPtr* start = nullptr;
  for (TSysVertexPtr* node : Loop->Nodes())
    if (!off(node) && (start == nullptr || !off(node->Prev))) {
      start = node;
      if (!off(node->Prev)) break;
    }
  if (start == nullptr) return;
  TSysVertexPtr* node = start->Next;
  bool afterDeleted = false;
  while (node != start) {
    TSysVertexPtr* next = node->Next;
    if (off(node)) {
      Loop->Delete(node);
      afterDeleted = true;
    } else {
      if (afterDeleted) node->Tag = 1;
      afterDeleted = false;
    }
    node = next;
  }
  if (afterDeleted) start->Tag = 1;
  Loop->First = start;
}

bool TkuClosePlanarHoleComponentA::CheckGaps(TSysEdgeVertexPtrList* Loop) const {
  if (Loop->Count < 3) return false;
  for (TSysVertexPtr* g : Loop->Nodes()) {
    if (g->Tag == 0) continue;
    const TVector2f a = PointOf(g->Prev->Vertex), b = PointOf(g->Vertex);
    const TVector2f gn = InwardNormal(g->Prev);
    int32_t examined = 0, outer = 0;
    for (TSysVertexPtr* c = g->Next; c != g->Prev; c = c->Next) {
      const TVector2f pc = PointOf(c->Vertex), pn = PointOf(c->Next->Vertex);
      if (SegmentsCross(pc, pn, a, b)) return false;
      ++examined;
      if (ClosePlanarHoleComponentADot(ClosePlanarHoleComponentASub(pc, b), D2(gn)) < 1e-8) ++outer;
    }
    if (examined > 0 && outer == examined) return false;
  }
  return true;
}

bool TkuClosePlanarHoleComponentA::NextSingleInside(TSysVertexPtr* Node, const TSysEdgeVertexPtrList* Other) const {
  std::vector<TVector2f> polygon;
  for (TSysVertex* v : *Other) polygon.push_back(PointOf(v));
  for (TSysVertexPtr* n = Node->Next; n != Node; n = n->Next) {
    const TClosePlanarAVeData* w = WorkData(n->Vertex);
    if (w == nullptr || DistinctLoops(*w) != 1) continue;
    return PointInPolygon2D(w->P, polygon, int32_t(polygon.size()));
  }
  return false;
}

void TkuClosePlanarHoleComponentA::ResolveSharedVertices() {
  // One merge of two loops that touch at a vertex, the loop inside the
  // other joining it there; false when no such pair is left. Each merge
  // removes a loop, so the restarts are bounded by the loop count.
  auto mergeOne = [&]() {
    for (TSysEdgeVertexPtrList* l : model_->Boundaries)
      for (TSysVertexPtr* p : l->Nodes()) {
        TClosePlanarAVeData* w = WorkData(p->Vertex);
        if (w == nullptr || DistinctLoops(*w) != 2) continue;
        TSysEdgeVertexPtrList* m = nullptr;
        for (TSysEdgeVertexPtrList* x : w->Loops)
          if (x != l) m = x;
        if (m == nullptr || NextSingleInside(p, m)) continue;
        TSysVertexPtr* r = nullptr;
        for (TSysVertexPtr* x : m->Nodes())
          if (x->Vertex == p->Vertex) r = x;
        if (r == nullptr || m->Count < 2 || !NextSingleInside(r, l)) continue;
        TSysVertexPtr* before = r->Prev;
        RemoveOneEntry(w->Loops, m);
        if (m->First == r) m->First = r->Next;
        m->Delete(r);
        MergeLoops(before, p->Vertex, l, m);
        return true;
      }
    return false;
  };
  while (mergeOne()) {
  }
}

void TkuClosePlanarHoleComponentA::UpdateMaxEdgeLength() {
  if (EdgeLengthStatistics != elsCalculatedValues) return;
  float mean = 0, sd = 0;
  model_->Facets.GetEdgeLengthStats(mean, sd);
  const float value = mean + 2 * sd;
  // A model without facets has no statistics; the set length stays.
  if (value > 0 && std::isfinite(value)) MaxEgdeLength = value;
}

void TkuClosePlanarHoleComponentA::SplitLongLoopEdges() {
  if (!SplitLongEdges) return;
  if (model_->Facets.Count == 0) throw Exception("Can not split edges if no triangles exists");
  model_->BuildVertexFacetLinks(/*UsePool=*/true);
  const double maxLen = MaxEgdeLength;
  for (TSysEdgeVertexPtrList* loop : model_->Boundaries) {
    // The walk goes on over the halves made, so every piece ends short.
    TSysVertexPtr* node = loop->First;
    do {
      while (VectorDistance3f(node->Vertex->Position(), node->Next->Vertex->Position()) > maxLen) {
        TSysVertex* a = node->Vertex;
        TSysVertex* b = node->Next->Vertex;
        const TVector3f mid = VectorMidpoint3f(a->Position(), b->Position());
        // Ends one float step apart have no point between them: the midpoint
        // falls on an end, and splitting there would go on for ever.
        if (VectorSqrDistance3f(mid, a->Position()) == 0 || VectorSqrDistance3f(mid, b->Position()) == 0) break;
        TSysFacet *f1 = nullptr, *f2 = nullptr;
        TSysVertex* v = nullptr;
        if (model_->Facets.GetEdgeFacets(a, b, f1, f2)) {
          v = model_->SplitEdge(a, b, mid, /*UpdateNormals=*/false);
          if (v != nullptr)
            for (TSysFacet* f : FacetsOf(v))
              if (f != f1 && f != f2) {
                f->Normal = f1->Normal;
                for (TVector3f& cn : f->CornerNormals) cn = f1->Normal;
              }
        }
        if (v == nullptr) v = model_->AddVertex(mid);
        loop->Cursor = node;
        loop->InsertAfterCursor(v);
        GiveWorkData(v)->Loops.push_back(loop);
      }
      node = node->Next;
    } while (node != loop->First);
  }
}

// ---------------------------------------------------------------------------
// Triangulation

void TkuClosePlanarHoleComponentA::InsertVertices() {
  for (TSysEdgeVertexPtrList* loop : model_->Boundaries)
    for (TSysVertex* v : *loop) vertexGrid_->AddPoint(PointOf(v), v);
}

void TkuClosePlanarHoleComponentA::InsertEdges() {
  for (TSysEdgeVertexPtrList* loop : model_->Boundaries)
    for (TSysVertexPtr* node : loop->Nodes()) AddEdge(node->Vertex, node->Next->Vertex);
}

void TkuClosePlanarHoleComponentA::AddEdge(TSysVertex* V0, TSysVertex* V1) {
  front_.emplace_back(V0, V1);
  const TVector2f p0 = PointOf(V0), p1 = PointOf(V1);
  edgeGrid_->AddSegment(p0, p1, TClosePlanarSide{p0, p1});
}

void TkuClosePlanarHoleComponentA::AddFacet(TSysVertex* A, TSysVertex* B, TSysVertex* C) {
  TSysFacet* f = model_->AddFacet(A, B, C);
  f->Normal = PlaneNormal;
  for (TVector3f& cn : f->CornerNormals) cn = PlaneNormal;
  f->Flags |= static_cast<uint32_t>(FacetMark);
  if (OnFacetAppended) OnFacetAppended(f);
}

void TkuClosePlanarHoleComponentA::RemoveNode(TSysVertexPtr* Node, TSysEdgeVertexPtrList* Loop) {
  if (TClosePlanarAVeData* w = WorkData(Node->Vertex)) {
    RemoveOneEntry(w->Loops, Loop);
    if (w->Loops.empty()) w->Done = true;
  }
  Loop->Delete(Node);
}

void TkuClosePlanarHoleComponentA::FinishLoop(TSysEdgeVertexPtrList* L) {
  relaxed_ = false;
  while (L->Count > 0) RemoveNode(L->First, L);
  model_->Boundaries.Delete(L);
  r_ = model_->Boundaries.First ? model_->Boundaries.First->First : nullptr;
}

void TkuClosePlanarHoleComponentA::Triangulate() {
  const double mel = MaxEgdeLength, margin = 1.2 * mel;
  gridMin_ = {static_cast<float>(boundsMin_.X - margin), static_cast<float>(boundsMin_.Y - margin)};
  gridMax_ = {static_cast<float>(boundsMax_.X + margin), static_cast<float>(boundsMax_.Y + margin)};
  const double area = (double(gridMax_.X) - gridMin_.X + 1) * (double(gridMax_.Y) - gridMin_.Y + 1);
  // Cells of about one edge length keep every query to a few cells and a
  // few dozen items, whatever unit the model is in.
  const float cell = static_cast<float>(std::max(mel, std::sqrt(area / kMaxGridCells)));
  vertexGrid_ = std::make_unique<TClosePlanarGrid<TSysVertex*>>(gridMin_, gridMax_, cell);
  edgeGrid_ = std::make_unique<TClosePlanarGrid<TClosePlanarSide>>(gridMin_, gridMax_, cell);
  InsertVertices();
  InsertEdges();
  relaxed_ = false;
  TSysVertexPtr* start = nullptr;
  r_ = model_->Boundaries.First->First;

  // Every step adds a facet or moves on along the front; a front that keeps
  // growing without closing (which sound input does not give) is stopped
  // after far more facets than the region can hold at this edge length.
  int64_t nodes = 0;
  for (TSysEdgeVertexPtrList* loop : model_->Boundaries) nodes += loop->Count;
  const double regionCells =
      (double(boundsMax_.X) - boundsMin_.X) * (double(boundsMax_.Y) - boundsMin_.Y) / (mel * mel);
  const double budget = 64.0 * (double(nodes) + std::min(regionCells, 1e9)) + 1000;
  double facetsMade = 0;
  int64_t steps = 0;

  while (model_->Boundaries.Count > 0) {
    if ((++steps & 1023) == 0)
      SetProgressPercent(static_cast<float>(10 + 89 * std::min(1.0, facetsMade / std::max(1.0, regionCells * 2))));
    TSysEdgeVertexPtrList* L = model_->Boundaries.First;
    if (L->Count == 3 && IsConvexStart(L) &&
        TriangleIsEmpty(L->First->Vertex, L->First->Next->Vertex, PointOf(L->First->Next->Next->Vertex))) {
      AddFacet(L->First->Vertex, L->First->Next->Next->Vertex, L->First->Next->Vertex);
      start = nullptr;
      FinishLoop(L);
      continue;
    }
    if (L->Count < 3) {
      start = nullptr;
      FinishLoop(L);
      continue;
    }
    if (r_ == nullptr) r_ = L->First;

    p0_ = PointOf(r_->Vertex);
    p1_ = PointOf(r_->Next->Vertex);
    d_ = F2(Unit(ClosePlanarHoleComponentASub(p1_, p0_)));
    SetAngleLimits();

    TVector2f wmin, wmax;
    SearchWindow(wmin, wmax);
    // Finished vertices are never candidates; the rest each once, in the
    // order the grid gives them. Address order would break ties between
    // equal scores differently from run to run.
    candidates_.clear();
    vertexGrid_->AnyInRect(wmin, wmax, [&](TSysVertex* v) {
      const TClosePlanarAVeData* w = WorkData(v);
      if (w != nullptr && !w->Done) candidates_.push_back(v);
      return false;
    });
    candidateOrder_.clear();
    for (size_t i = 0; i < candidates_.size(); ++i) candidateOrder_.emplace_back(candidates_[i], i);
    std::sort(candidateOrder_.begin(), candidateOrder_.end());
    candidateFirst_.assign(candidates_.size(), false);
    for (size_t i = 0; i < candidateOrder_.size(); ++i)
      if (i == 0 || candidateOrder_[i].first != candidateOrder_[i - 1].first)
        candidateFirst_[candidateOrder_[i].second] = true;
    size_t keptCandidates = 0;
    for (size_t i = 0; i < candidates_.size(); ++i)
      if (candidateFirst_[i]) candidates_[keptCandidates++] = candidates_[i];
    candidates_.resize(keptCandidates);
    TSysVertex* rv = r_->Vertex;
    TSysVertex* sv = r_->Next->Vertex;
    TSysVertex* pv = r_->Prev->Vertex;
    TSysVertex* tv = r_->Next->Next->Vertex;
    TSysVertex* best = nullptr;
    double bestScore = 1000.0 * mel;
    for (TSysVertex* c : candidates_) {
      const TClosePlanarAVeData* w = WorkData(c);
      if (w == nullptr || w->Done || c == rv || c == sv || !InSector(w->P)) continue;
      if (!relaxed_ &&
          (Len(ClosePlanarHoleComponentASub(w->P, p1_)) >= mel || Len(ClosePlanarHoleComponentASub(p0_, w->P)) >= mel))
        continue;
      const double s = CandidateScore(w->P);
      if (s < bestScore && (CanConnect(rv, sv, /*CheckTriangle=*/false, w->P) || ClosesEar(c, pv, tv))) {
        best = c;
        bestScore = s;
      }
    }

    bool isNew = false;
    if (best != nullptr) {
      AddFacet(rv, best, sv);
    } else if (CreateNewVertices) {
      best = CreateInnerVertex();
      if (best != nullptr) AddFacet(rv, best, sv);
      isNew = best != nullptr;
    }
    if (best != nullptr) {
      start = nullptr;
      UpdateFront(best, isNew);
      if (++facetsMade > budget) {
        if (!DontRaiseException) throw Exception("Failed to close planar hole.");
        failed_ = true;
      }
    } else {
      if (start == nullptr) start = r_;
      r_ = r_->Next;
      if (r_ == start) {
        if (relaxed_) {
          if (!DontRaiseException) throw Exception("Failed to close planar hole.");
          failed_ = true;
        } else {
          relaxed_ = true;
        }
      }
    }
    if (DontRaiseException && failed_) break;
  }
  front_.clear();
  vertexGrid_.reset();
  edgeGrid_.reset();
}

void TkuClosePlanarHoleComponentA::UpdateFront(TSysVertex* C, bool NewVertex) {
  relaxed_ = false;
  if (NewVertex) {
    // The new vertex sits after R; the old successor follows it.
    AddEdge(r_->Vertex, C);
    AddEdge(C, r_->Next->Next->Vertex);
    return;
  }
  TSysVertex* rv = r_->Vertex;
  TSysVertex* sv = r_->Next->Vertex;
  const bool isPrev = C == r_->Prev->Vertex;
  const bool isSecond = C == r_->Next->Next->Vertex;
  if (isPrev) {
    AddEdge(sv, C);
  } else if (isSecond) {
    AddEdge(rv, C);
  } else {
    AddEdge(rv, C);
    AddEdge(sv, C);
  }
  if (TSysEdgeVertexPtrList* loop = CommonLoop(rv, C)) {
    if (isPrev) {
      TSysVertexPtr* old = r_;
      r_ = r_->Prev;
      RemoveNode(old, loop);
    } else if (isSecond) {
      RemoveNode(r_->Next, loop);
    } else {
      SplitLoop(C);
    }
  } else {
    MergeLoopsFromFront(C);
  }
}

TSysEdgeVertexPtrList* TkuClosePlanarHoleComponentA::CommonLoop(TSysVertex* V1, TSysVertex* V2) const {
  const TClosePlanarAVeData* w1 = WorkData(V1);
  const TClosePlanarAVeData* w2 = WorkData(V2);
  if (w1 == nullptr || w2 == nullptr) return nullptr;
  auto shared = [&](const TSysEdgeVertexPtrList* l) {
    return std::find(w1->Loops.begin(), w1->Loops.end(), l) != w1->Loops.end() &&
           std::find(w2->Loops.begin(), w2->Loops.end(), l) != w2->Loops.end();
  };
  // The front's own loop first: a vertex on several loops must not send a
  // step to a loop that the current node is not on.
  TSysEdgeVertexPtrList* current = model_->Boundaries.First;
  if (current != nullptr && shared(current)) return current;
  TSysEdgeVertexPtrList* found = nullptr;
  for (TSysEdgeVertexPtrList* l : w1->Loops)
    if (shared(l)) found = l;
  return found;
}

void TkuClosePlanarHoleComponentA::SplitLoop(TSysVertex* C) {
  TSysEdgeVertexPtrList* w = CommonLoop(r_->Vertex, C);
  if (w == nullptr || w != CommonLoop(r_->Vertex, r_->Next->Vertex) || w != model_->Boundaries.First)
    throw EImproperBoundaryProperties("Can not close due to improper boundary properties.");
  // C must be reached along W from R; a vertex only listed as W's member
  // but not on this stretch means the loop lists are not what they claim.
  TSysVertexPtr* cNode = nullptr;
  for (TSysVertexPtr* n = r_->Next; n != r_; n = n->Next)
    if (n->Vertex == C) {
      cNode = n;
      break;
    }
  if (cNode == nullptr) throw EImproperBoundaryProperties("Can not close due to improper boundary properties.");
  TSysEdgeVertexPtrList* nl = model_->Boundaries.AddLoop();
  nl->SetCircular(/*Value=*/true);
  for (TSysVertexPtr* n = r_->Next; n != cNode;) {
    TSysVertexPtr* next = n->Next;
    nl->Add(n->Vertex);
    TClosePlanarAVeData* wd = WorkData(n->Vertex);
    RemoveOneEntry(wd->Loops, w);
    wd->Loops.push_back(nl);
    if (w->First == n) w->First = r_;
    w->Delete(n);
    n = next;
  }
  nl->Add(C);
  WorkData(C)->Loops.push_back(nl);
}

void TkuClosePlanarHoleComponentA::MergeLoopsFromFront(TSysVertex* C) {
  TSysEdgeVertexPtrList* m = CommonLoop(r_->Vertex, r_->Next->Vertex);
  const TClosePlanarAVeData* wc = WorkData(C);
  TSysEdgeVertexPtrList* l = nullptr;
  if (wc != nullptr && DistinctLoops(*wc) == 1) {
    l = wc->Loops.front();
  } else if (wc != nullptr) {
    for (TSysEdgeVertexPtrList* x : wc->Loops) {
      for (TSysVertexPtr* n : x->Nodes())
        if (n->Vertex == C &&
            (CanConnect(r_->Vertex, r_->Next->Vertex, /*CheckTriangle=*/false, PointOf(n->Prev->Vertex)) ||
             CanConnect(r_->Vertex, r_->Next->Vertex, /*CheckTriangle=*/false, PointOf(n->Next->Vertex)))) {
          l = x;
          break;
        }
      if (l != nullptr) break;
    }
  }
  if (l == nullptr || m == nullptr || l == m)
    throw EImproperBoundaryProperties("Can not close due to improper boundary properties.");
  MergeLoops(r_, C, l, m);
}

void TkuClosePlanarHoleComponentA::MergeLoops(TSysVertexPtr* R, TSysVertex* C, TSysEdgeVertexPtrList* L,
                                              TSysEdgeVertexPtrList* M) {
  TSysVertexPtr* cNode = nullptr;
  for (TSysVertexPtr* n : L->Nodes())
    if (n->Vertex == C) {
      cNode = n;
      break;
    }
  if (cNode == nullptr) throw EImproperBoundaryProperties("Can not close due to improper boundary properties.");
  M->Cursor = R;
  TSysVertexPtr* n = cNode;
  for (int32_t k = 0, count = L->Count; k < count; ++k, n = n->Next) {
    M->InsertAfterCursor(n->Vertex);
    M->Cursor = M->Cursor->Next;
    TClosePlanarAVeData* w = WorkData(n->Vertex);
    RemoveOneEntry(w->Loops, L);
    w->Loops.push_back(M);
  }
  M->InsertAfterCursor(C);
  WorkData(C)->Loops.push_back(M);
  model_->Boundaries.Delete(L);
}

// ---------------------------------------------------------------------------
// Geometric tests

TVector2f TkuClosePlanarHoleComponentA::InwardNormal(const TSysVertexPtr* Node) const {
  const TVector3d e = VectorNormalize3d(
      VectorSub3d(Vector3fTo3d(Node->Next->Vertex->Position()), Vector3fTo3d(Node->Vertex->Position())));
  const TVector3d w = VectorCross3d(e, normal_);
  return F2(Unit({VectorDot3d(axisY_, w), VectorDot3d(axisX_, w)}));
}

void TkuClosePlanarHoleComponentA::SetAngleLimits() {
  n_ = InwardNormal(r_);
  q_ = PointOf(r_->Prev->Vertex);
  s_ = PointOf(r_->Next->Next->Vertex);
  const TVector2d qd = Unit(ClosePlanarHoleComponentASub(q_, p0_));
  leftLimit_ = ClosePlanarHoleComponentADot(n_, qd) >= 0 ? ClosePlanarHoleComponentADot(d_, qd) : -1;
  rightLimit_ = ClosePlanarHoleComponentADot(n_, ClosePlanarHoleComponentASub(s_, p1_)) >= 0
                    ? ClosePlanarHoleComponentADot(d_, Unit(ClosePlanarHoleComponentASub(s_, p1_)))
                    : 1;
}

bool TkuClosePlanarHoleComponentA::InSector(const TVector2f& C) const {
  return ClosePlanarHoleComponentADot(n_, ClosePlanarHoleComponentASub(C, p0_)) >= 0 &&
         ClosePlanarHoleComponentADot(d_, Unit(ClosePlanarHoleComponentASub(C, p0_))) >= leftLimit_ &&
         ClosePlanarHoleComponentADot(d_, Unit(ClosePlanarHoleComponentASub(C, p1_))) <= rightLimit_;
}

void TkuClosePlanarHoleComponentA::SearchWindow(TVector2f& Min, TVector2f& Max) const {
  const double mel = MaxEgdeLength;
  Min = Max = p0_;
  auto grow = [&](const TVector2d& p) {
    Min = {std::min(Min.X, float(p.X)), std::min(Min.Y, float(p.Y))};
    Max = {std::max(Max.X, float(p.X)), std::max(Max.Y, float(p.Y))};
  };
  grow(D2(p1_));
  grow({(double(p0_.X) + p1_.X) / 2 + mel * n_.X, (double(p0_.Y) + p1_.Y) / 2 + mel * n_.Y});
  if (leftLimit_ != -1) {
    const TVector2d u = Unit(ClosePlanarHoleComponentASub(q_, p0_));
    grow({p0_.X + mel * u.X, p0_.Y + mel * u.Y});
  }
  if (rightLimit_ != 1) {
    const TVector2d u = Unit(ClosePlanarHoleComponentASub(s_, p1_));
    grow({p1_.X + mel * u.X, p1_.Y + mel * u.Y});
  }
}

double TkuClosePlanarHoleComponentA::CandidateScore(const TVector2f& C) const {
  const double x = 1 - std::max(ClosePlanarHoleComponentADot(d_, Unit(ClosePlanarHoleComponentASub(C, p1_))),
                                ClosePlanarHoleComponentADot(d_, Unit(ClosePlanarHoleComponentASub(p0_, C))));
  if (std::fabs(x) < 1e-5) return 5.0 * MaxEgdeLength;
  return LineDistance(C, p0_, D2(d_)) / x;
}

bool TkuClosePlanarHoleComponentA::SegmentIsFree(TSysVertex* V, const TVector2f& P) const {
  const TVector2f A = PointOf(V);
  const TVector2d ap = ClosePlanarHoleComponentASub(P, A);
  const double len = Len(ap);
  if (len <= 1e-8) return false;
  const TVector2d u = {ap.X / len, ap.Y / len};
  // Lines within half a degree of parallel are handled as touching or not.
  const double minSin = std::cos(1.5620696805349249714);
  // Every test below needs the edge within 1e-4 of the segment; an edge
  // whose box stays clear of the segment's box by far more than that (and
  // more than any rounding of the tests) cannot block it.
  const float reach = static_cast<float>(1e-3 + 1e-6 * (std::fabs(A.X) + std::fabs(A.Y) + len));
  const float loX = std::min(A.X, P.X) - reach, hiX = std::max(A.X, P.X) + reach;
  const float loY = std::min(A.Y, P.Y) - reach, hiY = std::max(A.Y, P.Y) + reach;
  // True when the edge blocks the segment; the first one found ends the walk.
  auto blocks = [&](const TClosePlanarSide& e) {
    const TVector2f e0 = e.P0, e1 = e.P1;
    if (std::max(e0.X, e1.X) < loX || std::min(e0.X, e1.X) > hiX || std::max(e0.Y, e1.Y) < loY ||
        std::min(e0.Y, e1.Y) > hiY)
      return false;
    const TVector2d ed = ClosePlanarHoleComponentASub(e1, e0);
    const double elen = Len(ed);
    if (elen <= 0) return false;
    const TVector2d v = {ed.X / elen, ed.Y / elen};
    const double det = u.X * v.Y - u.Y * v.X;
    const bool sharesEnd = SamePoint(A, e0) || SamePoint(A, e1) || SamePoint(P, e0) || SamePoint(P, e1);
    if (std::fabs(det) > minSin) {
      // Parameters of the crossing along A-P and along E0-E1.
      const TVector2d ae = ClosePlanarHoleComponentASub(e0, A);
      const double t = (ae.X * v.Y - ae.Y * v.X) / det / len;
      const double s = (ae.X * u.Y - ae.Y * u.X) / det / elen;
      if (sharesEnd) {
        const double ta = 1e-4 / len, sa = 1e-4 / elen;
        return ta < t && t < 1 - ta && sa < s && s < 1 - sa;
      }
      const double ta = 1e-8 / len, sa = 1e-8 / elen;
      return -ta <= t && t <= 1 + ta && -sa <= s && s <= 1 + sa;
    }
    if (sharesEnd) {
      // A collinear edge from a shared end blocks only when it runs back
      // along the segment; one that goes straight on beyond it leaves the
      // segment free (a front with a straight run must stay closable).
      const bool atA = SamePoint(A, e0) || SamePoint(A, e1);
      const TVector2f shared = atA ? A : P;
      const TVector2f other = SamePoint(shared, e0) ? e1 : e0;
      const double along = ClosePlanarHoleComponentADot(ClosePlanarHoleComponentASub(other, shared), u);
      return LineDistance(other, A, u) < 1e-5 && (atA ? along > 0 : along < 0);
    }
    const bool touch = SegmentDistance(e0, A, P) <= 1e-5 || SegmentDistance(e1, A, P) <= 1e-5 ||
                       SegmentDistance(A, e0, e1) <= 1e-5 || SegmentDistance(P, e0, e1) <= 1e-5;
    return touch && std::min(LineDistance(e0, A, u), LineDistance(e1, A, u)) < 1e-5;
  };
  return !edgeGrid_->AnyAlongSegment(A, P, blocks);
}

bool TkuClosePlanarHoleComponentA::TriangleIsEmpty(TSysVertex* V0, TSysVertex* V1, const TVector2f& P) const {
  const TVector2f a = PointOf(V0), b = PointOf(V1);
  const TVector2f mn{std::min({a.X, b.X, P.X}), std::min({a.Y, b.Y, P.Y})};
  const TVector2f mx{std::max({a.X, b.X, P.X}), std::max({a.Y, b.Y, P.Y})};
  return !vertexGrid_->AnyInRect(mn, mx, [&](TSysVertex* w) {
    // Finished vertices lie inside facets already made and cannot be on
    // the front; one that a rounding puts next to a corner must not block.
    if (w == V0 || w == V1 || WorkData(w)->Done) return false;
    // A vertex at P itself is the apex, not an obstacle.
    const TVector2f pw = PointOf(w);
    return !SamePoint(pw, P) && InTriangle(a, b, P, pw, 1e-4);
  });
}

bool TkuClosePlanarHoleComponentA::CanConnect(TSysVertex* V0, TSysVertex* V1, bool CheckTriangle,
                                              const TVector2f& P) const {
  if (!SegmentIsFree(V1, P) || !SegmentIsFree(V0, P)) return false;
  if (CheckTriangle) {
    if (!InSector(P) || !TriangleIsEmpty(V0, V1, P)) return false;
    if (!(gridMin_.X <= P.X && P.X <= gridMax_.X && gridMin_.Y <= P.Y && P.Y <= gridMax_.Y))
      throw EImproperBoundaryProperties("Can not close due to improper boundary properties such as open boundaries");
  }
  return true;
}

// The segment to a front neighbour is a front edge itself, which blocks it
// in CanConnect; the ear is closed when the one new side is free and the
// triangle holds no other front vertex, so that the facet cannot overlap
// facets already made. Tried in every pass: left to the relaxed pass only,
// a steady front puts its new vertex right onto the neighbour.
bool TkuClosePlanarHoleComponentA::ClosesEar(TSysVertex* C, TSysVertex* Prev, TSysVertex* Second) const {
  if (C != Prev && C != Second) return false;
  TSysVertex* from = C == Prev ? r_->Next->Vertex : r_->Vertex;
  return SegmentIsFree(from, PointOf(C)) && TriangleIsEmpty(r_->Vertex, r_->Next->Vertex, PointOf(C));
}

bool TkuClosePlanarHoleComponentA::IsConvexStart(const TSysEdgeVertexPtrList* Loop) const {
  const TSysVertexPtr* first = Loop->First;
  return ClosePlanarHoleComponentADot(
             InwardNormal(first),
             ClosePlanarHoleComponentASub(PointOf(first->Next->Next->Vertex), PointOf(first->Vertex))) >= 0;
}

TSysVertex* TkuClosePlanarHoleComponentA::CreateInnerVertex() {
  const double h = 0.5 * MaxEgdeLength;
  const TVector2f q{static_cast<float>((double(p0_.X) + p1_.X) / 2 + h * n_.X),
                    static_cast<float>((double(p0_.Y) + p1_.Y) / 2 + h * n_.Y)};
  if (!CanConnect(r_->Vertex, r_->Next->Vertex, /*CheckTriangle=*/true, q)) return nullptr;
  TSysEdgeVertexPtrList* loop = model_->Boundaries.First;
  TSysVertex* v = model_->AddVertex(ToWorld(q));
  v->Flags |= static_cast<uint32_t>(VertexMark);
  workData_.push_back(std::make_unique<TClosePlanarAVeData>());
  TClosePlanarAVeData* w = workData_.back().get();
  w->P = q;
  w->Loops.push_back(loop);
  v->LinkTarget = w;
  workVertices_.push_back(v);
  loop->Cursor = r_;
  loop->InsertAfterCursor(v);
  vertexGrid_->AddPoint(q, v);
  return v;
}
