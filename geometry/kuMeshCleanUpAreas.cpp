// Operations on parts of a mesh: extracting the selection as a patch and
// welding a patch back, connected selected areas, normals of flagged
// elements only, and the distance of every vertex to the opposite wall.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "geometry/MeshCleanUpSupport.h"
#include "geometry/kuMeshCleanUpUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

using namespace cleanup;

namespace {

constexpr uint32_t kSelected = 0x01;
constexpr uint32_t kMergedAway = kMark40;
constexpr float kWeldTolerance = 1e-5f;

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
      lo[axis] = CellOf(static_cast<double>(p[axis]) - 2.0 * kWeldTolerance);
      hi[axis] = CellOf(static_cast<double>(p[axis]) + 2.0 * kWeldTolerance);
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
  void Add(TSysVertex* V) {
    cells_[TKey{CellOf(V->X), CellOf(V->Y), CellOf(V->Z)}].push_back(TEntry{V, count_++});
  }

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
    return std::fabs(a->X - b->X) < kWeldTolerance && std::fabs(a->Y - b->Y) < kWeldTolerance &&
           std::fabs(a->Z - b->Z) < kWeldTolerance;
  }
  std::unordered_map<TKey, std::vector<TEntry>, THash> cells_;
  int64_t count_ = 0;
};

}  // namespace

void ExtractSelectedFacets(TSysModel* Source, TSysModel* Dest) {
  Dest->AssignSelected(*Source, 0, true);
  Source->BuildVertexFacetLinks(true);
  TSysFacet* next;
  for (TSysFacet* f = Source->Facets.First; f; f = next) {
    next = f->Next;
    if (f->Flags & kSelected) Source->DeleteFacet(f, true);
  }
}

void WeldBoundaryVertices(TSysModel* Dest, TSysModel* Source) {
  Dest->AppendModel(*Source, false);
  Dest->BuildVertexFacetLinks(true);
  Dest->FindBoundaries();
  // The boundary tracer leaves its own marks in the same bit on vertices it
  // did not trace; the weld's mark must start clear.
  Dest->Vertices.AndFlags(~kMergedAway);

  TBorderWeldGrid grid;
  std::vector<TSysVertex*> merged;
  for (TSysEdgeVertexPtrList* loop = Dest->Boundaries.First; loop; loop = loop->NextLoop) {
    TSysVertexPtr* node = loop->First;
    for (int32_t i = 0; i < loop->Count && node; ++i, node = node->Next) {
      TSysVertex* v = node->Vertex;
      if (v->Flags & kMergedAway) continue;
      TSysVertex* w = grid.Find(v);
      if (w == nullptr) {
        grid.Add(v);
        continue;
      }
      if (w == v) continue;
      for (TSysFacet* f : *v->Facets) {
        for (TSysVertex*& c : f->Vertex)
          if (c == v) c = w;
        w->Facets->Add(f);
      }
      v->Facets->Clear();
      v->Flags |= kMergedAway;
      merged.push_back(v);
    }
  }
  for (TSysVertex* v : merged) Dest->DeleteVertex(v, false);
  Dest->Boundaries.Clear();
}

void CollectSelectedAreas(TSysModel* Model, std::vector<TwySelectedArea*>& List) {
  Model->Vertices.AndFlags(~kSelected);
  // Depth first in the order of each corner's facet list, on a stack of its
  // own so that large areas cannot exhaust the call stack.
  struct TFrame {
    TSysFacet* Facet;
    int Corner;
    TSysFacetPtr* Node;
  };
  std::vector<TFrame> stack;
  auto reached = [](const TSysFacet* g) {
    return (g->Vertex[0]->Flags & kSelected) && (g->Vertex[1]->Flags & kSelected) &&
           (g->Vertex[2]->Flags & kSelected);
  };
  for (TSysFacet* start = Model->Facets.First; start; start = start->Next) {
    if ((start->Flags & kSelected) == 0 || (start->Vertex[0]->Flags & kSelected)) continue;
    auto* area = new TwySelectedArea();
    area->FirstFacet = start;
    double sum = 0;
    TVector3d centre{};
    auto enter = [&](TSysFacet* f) {
      ++area->FacetCount;
      float a = FacetArea(f);
      TVector3f c;
      FacetCentroid(f, c);
      sum += a;
      centre = VectorAdd3d(centre, Vector3fTo3d(VectorScale3f(c, a)));
      for (TSysVertex* corner : f->Vertex) corner->Flags |= kSelected;
      stack.push_back(TFrame{f, 0, f->Vertex[0]->Facets ? f->Vertex[0]->Facets->First : nullptr});
    };
    enter(start);
    while (!stack.empty()) {
      TFrame& top = stack.back();
      if (top.Node == nullptr) {
        if (++top.Corner == 3) {
          stack.pop_back();
        } else {
          TSysFacetPtrList* list = top.Facet->Vertex[top.Corner]->Facets;
          top.Node = list ? list->First : nullptr;
        }
        continue;
      }
      TSysFacet* g = top.Node->Facet;
      top.Node = top.Node->Next;
      if ((g->Flags & kSelected) && !reached(g)) enter(g);
    }
    area->Area = static_cast<float>(sum);
    // An area of degenerate facets only has no weighted centre.
    area->Centre = Vector3dTo3f(sum > 0 ? VectorScale3d(centre, 1.0 / sum) : centre);
    List.push_back(area);
  }
}

void UnselectConnected(TSysFacet* Facet) {
  // Vertices whose facets are still to be looked at carry 0x80 while queued.
  TListedMarks<TSysVertex> queued(kMark80);
  std::vector<TSysVertex*> stack;
  auto clear = [&](TSysFacet* f) {
    f->Flags &= ~kSelected;
    for (TSysVertex* c : f->Vertex) {
      c->Flags &= ~kSelected;
      if (!queued.Marked(c)) {
        queued.Mark(c);
        stack.push_back(c);
      }
    }
  };
  clear(Facet);
  while (!stack.empty()) {
    TSysVertex* v = stack.back();
    stack.pop_back();
    if (v->Facets)
      for (TSysFacet* g : *v->Facets)
        if (g->Flags & kSelected) clear(g);
  }
}

void RecalcFlaggedNormals(TSysModel* Model, uint8_t Flags, bool FacetNormals, bool CornerNormals) {
  if (FacetNormals)
    for (TSysFacet* f = Model->Facets.First; f; f = f->Next)
      if (f->Flags & Flags) CalcFacetNormalPrecise(f, f->Normal);
  if (!CornerNormals) return;
  const float cosCrease = static_cast<float>(std::cos(Model->SmoothAngle * 3.14159265358979323846 / 180.0));
  TSysVertex* v = Model->Vertices.First;
  for (int32_t i = 0; i < Model->Vertices.Count && v; ++i, v = v->Next)
    if (v->Flags & Flags) CalcVertexCornerNormalsByAngle(v, cosCrease);
}

namespace {

// The facet centroids sorted by the direction of their facet's normal into
// cones, each cone with a k-d tree over its centroids, so that the nearest
// centroid of a facet facing away from a given direction is found without
// looking at the facets that face the same way.
class TOppositeWallSearch {
 public:
  explicit TOppositeWallSearch(TSysModel* Model) {
    for (TSysFacet* f = Model->Facets.First; f; f = f->Next) {
      TVector3f c;
      FacetCentroid(f, c);
      f->Centroid = c;
      cones_[ConeOf(f->Normal)].Items.push_back(TItem{c, f->Normal});
    }
    for (TCone& cone : cones_) Build(cone);
  }

  // The smallest distance from P to a centroid whose normal n has N . n <
  // CosLimit (within an angle of Angle radians); Start when none is nearer.
  float Nearest(const TVector3f& P, const TVector3f& N, float CosLimit, float Angle, float Start) const {
    double best = static_cast<double>(Start) * Start;
    for (const TCone& cone : cones_) {
      if (cone.Items.empty()) continue;
      // No normal of the cone can lie farther than this from N.
      double apart = std::acos(std::clamp(static_cast<double>(VectorDot3f(N, cone.Axis)), -1.0, 1.0)) + cone.Spread;
      if (apart + 1e-3 < Angle) continue;
      Search(cone, 0, P, N, CosLimit, best);
    }
    return static_cast<float>(std::sqrt(best));
  }

 private:
  struct TItem {
    TVector3f C, N;
  };
  struct TNode {
    float Min[3], Max[3];
    uint32_t Begin, End;  // items of a leaf
    int32_t Left = -1, Right = -1;
  };
  struct TCone {
    std::vector<TItem> Items;
    std::vector<TNode> Nodes;
    TVector3f Axis{};
    double Spread = 0;
  };
  static constexpr int kCells = 3;
  static constexpr size_t kLeaf = 8;

  // A cube face of the normal and a kCells x kCells cell on it.
  static int ConeOf(const TVector3f& n) {
    const float a[3] = {std::fabs(n.X), std::fabs(n.Y), std::fabs(n.Z)};
    const float c[3] = {n.X, n.Y, n.Z};
    int axis = a[0] >= a[1] && a[0] >= a[2] ? 0 : a[1] >= a[2] ? 1 : 2;
    float m = a[axis] > 0 ? a[axis] : 1;
    auto cell = [&](float u) { return std::clamp(static_cast<int>((u / m + 1) * 0.5f * kCells), 0, kCells - 1); };
    int face = 2 * axis + (c[axis] < 0 ? 1 : 0);
    return (face * kCells + cell(c[(axis + 1) % 3])) * kCells + cell(c[(axis + 2) % 3]);
  }

  void Build(TCone& cone) {
    if (cone.Items.empty()) return;
    TVector3d sum{};
    for (const TItem& it : cone.Items) sum = VectorAdd3d(sum, Vector3fTo3d(it.N));
    cone.Axis = Vector3dTo3f(VectorNormalize3d(sum));
    for (const TItem& it : cone.Items)
      cone.Spread = std::max(
          cone.Spread, std::acos(std::clamp(static_cast<double>(VectorDot3f(it.N, cone.Axis)), -1.0, 1.0)));
    cone.Nodes.reserve(2 * cone.Items.size() / kLeaf + 2);
    // Explicit stack of (node, begin, end).
    struct TTask {
      int32_t Node;
      uint32_t Begin, End;
    };
    std::vector<TTask> tasks;
    cone.Nodes.push_back(TNode{});
    tasks.push_back(TTask{0, 0, static_cast<uint32_t>(cone.Items.size())});
    while (!tasks.empty()) {
      TTask task = tasks.back();
      tasks.pop_back();
      TNode node{};
      for (int k = 0; k < 3; ++k) {
        node.Min[k] = std::numeric_limits<float>::max();
        node.Max[k] = -std::numeric_limits<float>::max();
      }
      for (uint32_t i = task.Begin; i < task.End; ++i) {
        const float c[3] = {cone.Items[i].C.X, cone.Items[i].C.Y, cone.Items[i].C.Z};
        for (int k = 0; k < 3; ++k) {
          node.Min[k] = std::min(node.Min[k], c[k]);
          node.Max[k] = std::max(node.Max[k], c[k]);
        }
      }
      node.Begin = task.Begin;
      node.End = task.End;
      if (task.End - task.Begin > kLeaf) {
        int axis = 0;
        for (int k = 1; k < 3; ++k)
          if (node.Max[k] - node.Min[k] > node.Max[axis] - node.Min[axis]) axis = k;
        uint32_t mid = task.Begin + (task.End - task.Begin) / 2;
        auto coord = [axis](const TItem& it) { return axis == 0 ? it.C.X : axis == 1 ? it.C.Y : it.C.Z; };
        std::nth_element(cone.Items.begin() + task.Begin, cone.Items.begin() + mid, cone.Items.begin() + task.End,
                         [&](const TItem& a, const TItem& b) { return coord(a) < coord(b); });
        node.Left = static_cast<int32_t>(cone.Nodes.size());
        node.Right = node.Left + 1;
        cone.Nodes.push_back(TNode{});
        cone.Nodes.push_back(TNode{});
        tasks.push_back(TTask{node.Left, task.Begin, mid});
        tasks.push_back(TTask{node.Right, mid, task.End});
      }
      cone.Nodes[static_cast<size_t>(task.Node)] = node;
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

  void Search(const TCone& cone, int32_t root, const TVector3f& P, const TVector3f& N, float CosLimit,
              double& best) const {
    int32_t stack[128];
    int depth = 0;
    stack[depth++] = root;
    while (depth > 0) {
      const TNode& node = cone.Nodes[static_cast<size_t>(stack[--depth])];
      if (!(BoxSqrDistance(node, P) < best)) continue;
      if (node.Left < 0) {
        for (uint32_t i = node.Begin; i < node.End; ++i) {
          const TItem& it = cone.Items[i];
          if (!(VectorDot3f(N, it.N) < CosLimit)) continue;
          double d = VectorSqrDistance3d(Vector3fTo3d(P), Vector3fTo3d(it.C));
          if (d < best) best = d;
        }
        continue;
      }
      // The nearer half first, so that the farther one is often pruned.
      const TNode& l = cone.Nodes[static_cast<size_t>(node.Left)];
      const TNode& r = cone.Nodes[static_cast<size_t>(node.Right)];
      bool leftFirst = BoxSqrDistance(l, P) <= BoxSqrDistance(r, P);
      stack[depth++] = leftFirst ? node.Right : node.Left;
      stack[depth++] = leftFirst ? node.Left : node.Right;
    }
  }

  std::array<TCone, 6 * kCells * kCells> cones_;
};

}  // namespace

void ComputeOppositeWallDistances(TSysModel* Model, float Angle) {
  const double angle = Angle * 3.14159265358979323846 / 180.0;
  const float cosLimit = static_cast<float>(std::cos(angle));
  TOppositeWallSearch search(Model);
  TSysVertex* v = Model->Vertices.First;
  for (int32_t i = 0; i < Model->Vertices.Count && v; ++i, v = v->Next) {
    TVector3f sum{};
    if (v->Facets)
      for (TSysFacet* f : *v->Facets) sum = VectorAdd3f(sum, f->Normal);
    TVector3f n = VectorNormalize3f(sum);
    v->Value = search.Nearest(v->Position(), n, cosLimit, static_cast<float>(angle), 1000000.0f);
  }
}
