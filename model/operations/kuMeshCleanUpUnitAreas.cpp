// Operations on parts of a mesh: extracting the selection as a patch and
// welding a patch back, connected selected areas, normals of flagged
// elements only, and the distance of every vertex to the opposite wall.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/core/SysCreaseAngle.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/operations/MeshCleanUpSupport.h"
#include "model/operations/kuMeshCleanUpUnit.h"

using namespace cleanup;

namespace {

constexpr uint32_t kMergedAway = wfMark40;
constexpr float kAreasWeldTolerance = 1e-5f;

// The open-border vertices kept so far, filed by their coordinates rounded
// to whole units. Only cells that hold a vertex exist.
class TBorderWeldGrid {
 public:
  // The earliest filed vertex within the tolerance on every axis, searching
  // each cell that such a vertex could have been filed in; nil when none.
  TSysVertex* Find(const TSysVertex* V) const {
    std::array<int64_t, 3> lo{}, hi{};
    const float p[3] = {V->X, V->Y, V->Z};
    for (int axis = 0; axis < 3; ++axis) {
      // Rounding is monotonic, so a neighbour within the tolerance rounds
      // to a value between these two.
      lo[axis] = CellOf(static_cast<double>(p[axis]) - 2.0 * kAreasWeldTolerance);
      hi[axis] = CellOf(static_cast<double>(p[axis]) + 2.0 * kAreasWeldTolerance);
    }
    const TEntry* best = nullptr;
    for (int64_t x = lo[0]; x <= hi[0]; ++x)
      for (int64_t y = lo[1]; y <= hi[1]; ++y)
        for (int64_t z = lo[2]; z <= hi[2]; ++z) {
          auto it = cells_.find(TKey{x, y, z});
          if (it == cells_.end()) continue;
          for (const TEntry& e : it->second)
            if ((best == nullptr || e.Order < best->Order) && Near(e.Vertex, V)) best = &e;
        }
    return best ? best->Vertex : nullptr;
  }
  void Add(TSysVertex* V) { cells_[TKey{CellOf(V->X), CellOf(V->Y), CellOf(V->Z)}].push_back(TEntry{V, count_++}); }

 private:
  struct TKey {
    int64_t X, Y, Z;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    size_t operator()(const TKey& k) const {
      uint64_t h = static_cast<uint64_t>(k.X) * 0x9E3779B97F4A7C15ULL;
      h ^= static_cast<uint64_t>(k.Y) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
      h ^= static_cast<uint64_t>(k.Z) * 0x165667B19E3779F9ULL + (h << 6) + (h >> 2);
      return static_cast<size_t>(h);
    }
  };
  struct TEntry {
    TSysVertex* Vertex;
    int64_t Order;
  };
  // Rounded half to even like the file readers' grids; far or non-finite
  // coordinates share the outermost cells instead of overflowing.
  static int64_t CellOf(double c) {
    constexpr double kLimit = 4e15;
    if (!(c > -kLimit)) return static_cast<int64_t>(-kLimit);
    if (!(c < kLimit)) return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(std::nearbyint(c));
  }
  static bool Near(const TSysVertex* a, const TSysVertex* b) {
    return std::fabs(a->X - b->X) < kAreasWeldTolerance && std::fabs(a->Y - b->Y) < kAreasWeldTolerance &&
           std::fabs(a->Z - b->Z) < kAreasWeldTolerance;
  }
  std::unordered_map<TKey, std::vector<TEntry>, THash> cells_;
  int64_t count_ = 0;
};

}  // namespace

void ExtractSelectedFacets(TSysModel* Source, TSysModel* Dest) {
  Dest->AssignSelected(*Source, 0, /*ClearVertexMarks=*/true);
  Source->BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : Source->Facets)
    if (f->Flags & vfSelected) Source->DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
}

void WeldBoundaryVertices(TSysModel* Dest, TSysModel* Source) {
  Dest->AppendModel(*Source, /*SelectedOnly=*/false);
  Dest->BuildVertexFacetLinks(/*UsePool=*/true);
  Dest->FindBoundaries();
  // The boundary tracer leaves its own marks in the same bit on vertices it
  // did not trace; the weld's mark must start clear.
  Dest->Vertices.AndFlags(~kMergedAway);

  TBorderWeldGrid grid;
  std::vector<TSysVertex*> merged;
  for (TSysEdgeVertexPtrList* loop : Dest->Boundaries) {
    for (TSysVertex* v : *loop) {
      if (v->Flags & kMergedAway) continue;
      TSysVertex* w = grid.Find(v);
      if (w == nullptr) {
        grid.Add(v);
        continue;
      }
      if (w == v) continue;
      for (TSysFacet* f : FacetsOf(v)) {
        for (auto& c : f->Vertex)
          if (c == v) c = w;
        AddFacetLink(w, f);
      }
      SetFacetLinks(v, nullptr, 0);
      v->Flags |= kMergedAway;
      merged.push_back(v);
    }
  }
  for (TSysVertex* v : merged) Dest->DeleteVertex(v, /*DeleteIsolated=*/false);
  Dest->Boundaries.Clear();
}

void CollectSelectedAreas(TSysModel* Model, std::vector<TwySelectedArea*>& List) {
  Model->Vertices.AndFlags(~vfSelected);
  // Depth first in the order of each corner's facet list, on a stack of its
  // own so that large areas cannot exhaust the call stack.
  struct TFrame {
    TSysFacet* Facet;
    int Corner;
    decltype(FacetsOf(nullptr)) Rest;  // the corner's links not taken yet
  };
  std::vector<TFrame> stack;
  // The facets entered are kept apart from the flags: a facet whose corners
  // other facets marked first is still one of the area's (taking marked
  // corners for entered facets left about half of a dense area out).
  std::unordered_set<const TSysFacet*> entered;
  for (TSysFacet* start : Model->Facets) {
    if ((start->Flags & vfSelected) == 0 || entered.count(start)) continue;
    auto* area = new TwySelectedArea();
    area->FirstFacet = start;
    double sum = 0;
    TVector3d centre{};
    auto enter = [&](TSysFacet* f) {
      entered.insert(f);
      ++area->FacetCount;
      float a = FacetArea(f);
      TVector3f c;
      FacetCentroid(f, c);
      sum += a;
      centre = VectorAdd3d(centre, Vector3fTo3d(VectorScale3f(c, a)));
      for (TSysVertex* corner : f->Vertex) corner->Flags |= vfSelected;
      stack.push_back(TFrame{f, 0, FacetsOf(f->Vertex[0])});
    };
    enter(start);
    while (!stack.empty()) {
      TFrame& top = stack.back();
      const auto at = top.Rest.begin();
      if (at == top.Rest.end()) {
        if (++top.Corner == 3)
          stack.pop_back();
        else
          top.Rest = FacetsOf(top.Facet->Vertex[top.Corner]);
        continue;
      }
      TSysFacet* g = *at;
      top.Rest = top.Rest.After(at);
      if ((g->Flags & vfSelected) && !entered.count(g)) enter(g);
    }
    area->Area = static_cast<float>(sum);
    // An area of degenerate facets only has no weighted centre.
    area->Centre = Vector3dTo3f(sum > 0 ? VectorScale3d(centre, 1.0 / sum) : centre);
    List.push_back(area);
  }
}

void UnselectConnected(TSysFacet* Facet) {
  // The vertices reached are kept apart from the flags, so that working
  // marks the caller holds neither stop the spread nor get cleared by it.
  std::unordered_set<TSysVertex*> queued;
  std::vector<TSysVertex*> stack;
  auto clear = [&](TSysFacet* f) {
    f->Flags &= ~vfSelected;
    for (TSysVertex* c : f->Vertex) {
      c->Flags &= ~vfSelected;
      if (queued.insert(c).second) stack.push_back(c);
    }
  };
  clear(Facet);
  while (!stack.empty()) {
    TSysVertex* v = stack.back();
    stack.pop_back();
    for (TSysFacet* g : FacetsOf(v))
      if (g->Flags & vfSelected) clear(g);
  }
}

void RecalcFlaggedNormals(TSysModel* Model, uint8_t Flags, bool FacetNormals, bool CornerNormals) {
  if (FacetNormals)
    for (TSysFacet* f : Model->Facets)
      if (f->Flags & Flags) CalcFacetNormalPrecise(f, f->Normal);
  if (!CornerNormals) return;
  const float cosCrease = CreaseCosine(*Model);
  for (TSysVertex* v : Model->Vertices) {
    if (v->Flags & Flags) CalcVertexCornerNormalsByAngle(v, cosCrease);
  }
}

namespace {

// A k-d tree over the facet centroids whose nodes also know the cone of
// their facets' normals (mean direction and largest angle from it), so that
// the nearest centroid of a facet facing away from a direction skips both
// far nodes and near nodes whose facets all face the same way.
class TOppositeWallSearch {
 public:
  // Angle in radians: a facet qualifies when its normal lies more than
  // that from the query direction.
  TOppositeWallSearch(TSysModel* Model, double Angle) {
    for (TSysFacet* f : Model->Facets) {
      TVector3f c;
      FacetCentroid(f, c);
      f->SetCentroid(c);
      items_.push_back(TItem{c, f->Normal});
    }
    if (!items_.empty()) Build(Angle);
  }

  // The smallest distance from P to the centroid of a facet whose normal n
  // has N . n < CosLimit; Start when none is nearer.
  float Nearest(const TVector3f& P, const TVector3f& N, float CosLimit, float Start) const {
    double best = static_cast<double>(Start) * Start;
    if (nodes_.empty()) return Start;
    int32_t stack[128];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
      const TNode& node = nodes_[static_cast<size_t>(stack[--depth])];
      if (!(BoxSqrDistance(node, P) < best)) continue;
      // Every normal of the node lies within the angle of N.
      if (VectorDot3f(N, node.Axis) > node.NoneBeyond) continue;
      if (node.Left < 0) {
        for (uint32_t i = node.Begin; i < node.End; ++i) {
          const TItem& it = items_[i];
          if (!(VectorDot3f(N, it.N) < CosLimit)) continue;
          double d = VectorSqrDistance3d(Vector3fTo3d(P), Vector3fTo3d(it.C));
          if (d < best) best = d;
        }
        continue;
      }
      // The nearer half first, so that the farther one is often pruned.
      const TNode& l = nodes_[static_cast<size_t>(node.Left)];
      const TNode& r = nodes_[static_cast<size_t>(node.Right)];
      bool leftFirst = BoxSqrDistance(l, P) <= BoxSqrDistance(r, P);
      stack[depth++] = leftFirst ? node.Right : node.Left;
      stack[depth++] = leftFirst ? node.Left : node.Right;
    }
    return static_cast<float>(std::sqrt(best));
  }

 private:
  struct TItem {
    TVector3f C, N;
  };
  struct TNode {
    float Min[3], Max[3];
    TVector3f Axis;
    // N . Axis above this: no normal of the node makes more than the
    // search angle with N (2: never so).
    float NoneBeyond;
    uint32_t Begin, End;
    int32_t Left = -1, Right = -1;
  };
  static constexpr size_t kLeaf = 8;

  void Build(double angle) {
    nodes_.reserve(2 * items_.size() / kLeaf + 2);
    struct TTask {
      int32_t Node;
      uint32_t Begin, End;
    };
    std::vector<TTask> tasks;
    nodes_.push_back(TNode{});
    tasks.push_back(TTask{0, 0, static_cast<uint32_t>(items_.size())});
    while (!tasks.empty()) {
      TTask task = tasks.back();
      tasks.pop_back();
      TNode node{};
      TVector3d sum{};
      for (int k = 0; k < 3; ++k) {
        node.Min[k] = std::numeric_limits<float>::max();
        node.Max[k] = -std::numeric_limits<float>::max();
      }
      for (uint32_t i = task.Begin; i < task.End; ++i) {
        const TItem& it = items_[i];
        const float c[3] = {it.C.X, it.C.Y, it.C.Z};
        for (int k = 0; k < 3; ++k) {
          node.Min[k] = std::min(node.Min[k], c[k]);
          node.Max[k] = std::max(node.Max[k], c[k]);
        }
        sum = VectorAdd3d(sum, Vector3fTo3d(it.N));
      }
      node.Axis = Vector3dTo3f(VectorNormalize3d(sum));
      double spread = 0;
      for (uint32_t i = task.Begin; i < task.End; ++i)
        spread = std::max(spread,
                          std::acos(std::clamp(static_cast<double>(VectorDot3f(items_[i].N, node.Axis)), -1.0, 1.0)));
      // A margin for the rounding of the single-precision dot products.
      const double reach = angle - spread - 2e-3;
      node.NoneBeyond = reach > 0 ? static_cast<float>(std::cos(reach)) : 2.0f;
      node.Begin = task.Begin;
      node.End = task.End;
      if (task.End - task.Begin > kLeaf) {
        int axis = 0;
        for (int k = 1; k < 3; ++k)
          if (node.Max[k] - node.Min[k] > node.Max[axis] - node.Min[axis]) axis = k;
        uint32_t mid = task.Begin + (task.End - task.Begin) / 2;
        auto coord = [axis](const TItem& it) { return axis == 0 ? it.C.X : axis == 1 ? it.C.Y : it.C.Z; };
        std::nth_element(items_.begin() + task.Begin, items_.begin() + mid, items_.begin() + task.End,
                         [&](const TItem& a, const TItem& b) { return coord(a) < coord(b); });
        node.Left = static_cast<int32_t>(nodes_.size());
        node.Right = node.Left + 1;
        nodes_.push_back(TNode{});
        nodes_.push_back(TNode{});
        tasks.push_back(TTask{node.Left, task.Begin, mid});
        tasks.push_back(TTask{node.Right, mid, task.End});
      }
      nodes_[static_cast<size_t>(task.Node)] = node;
    }
  }

  static double BoxSqrDistance(const TNode& n, const TVector3f& P) {
    const double p[3] = {P.X, P.Y, P.Z};
    double d = 0;
    for (int k = 0; k < 3; ++k) {
      double e = p[k] < n.Min[k] ? n.Min[k] - p[k] : p[k] > n.Max[k] ? p[k] - n.Max[k] : 0;
      d += e * e;
    }
    return d;
  }

  std::vector<TItem> items_;
  std::vector<TNode> nodes_;
};

}  // namespace

void ComputeOppositeWallDistances(TSysModel* Model, float Angle) {
  const double angle = Angle * 3.14159265358979323846 / 180.0;
  const float cosLimit = static_cast<float>(std::cos(angle));
  TOppositeWallSearch search(Model, angle);
  for (TSysVertex* v : Model->Vertices) {
    TVector3f n;
    VertexMeanNormal(v, n);
    v->Value = search.Nearest(v->Position(), n, cosLimit, 1000000.0f);
  }
}
