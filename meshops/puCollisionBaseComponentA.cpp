#include "meshops/puCollisionBaseComponentA.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"

void TpuCollisionBaseComponentA::ClearIntersections() { Intersections->Clear(); }

void TpuCollisionBaseComponentA::ClearSmallCollisionItems() { SmallCollisionItems.reset(); }

namespace {

TVector3f CollisionBaseComponentACorner(const TSysFacet* F, int32_t K) { return F->Vertex[K]->Position(); }

// At least two corners of A are corners of B: the only pairs whose side can
// be shared, as the vertex-facet links are built from the corners.
bool TwoCornersInCommon(const TSysFacet* A, const TSysFacet* B) {
  int32_t common = 0;
  for (int32_t k = 0; k < 3; ++k) common += B->HasVertex(A->Vertex[k]) ? 1 : 0;
  return common >= 2;
}

}  // namespace

void PlaceCollisionProbe(const TMatrix4x4f& M, TVector3f* Corners, TVector3f& Normal) {
  bool rotates = false;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (M[r][c] != (r == c ? 1.0f : 0.0f)) rotates = true;
  if (!rotates) {
    const TVector3f t = MakeVector3f(M[0][3], M[1][3], M[2][3]);
    if (t.X == 0 && t.Y == 0 && t.Z == 0) return;
    for (int k = 0; k < 3; ++k) Corners[k] = VectorAdd3f(Corners[k], t);
    return;
  }
  for (int k = 0; k < 3; ++k) Corners[k] = PointTransform4x4f(Corners[k], M);
  Normal = VectorRotate4x4f(Normal, M);
}

bool TpuCollisionBaseComponentA::FindFacetIntersections(TSysFacet* Facet, bool IgnoreNeighbours) {
  return FindFacetIntersections(Facet, IgnoreNeighbours, nullptr);
}

namespace {

// What the whole-mesh search keeps of a facet, in list order: its corners
// and normal as the exact test reads them, and its box widened by a margin
// beyond which no crossing point of the test can lie.
struct TFacetEntry {
  TVector3f C[3];
  TVector3f N;
  float Lo[3], Hi[3];
  const TSysVertex* V[3];
};

// Whether the stored normal is the facet's own (unit, and along the corners'
// cross product within 1e-4). Only then do the test's crossing points stay
// within a small margin of both facets, which the boxes rely on.
bool NormalFitsCornersExactly(const TVector3f* C, const TVector3f& N) {
  const TVector3d m = VectorCross3d(Vector3fTo3d(VectorSub3f(C[1], C[0])), Vector3fTo3d(VectorSub3f(C[2], C[0])));
  const double length = VectorLength3d(m);
  if (!(length > 0)) return false;
  const TVector3d n = Vector3fTo3d(N);
  return std::fabs(VectorLength3d(n) - 1) < 1e-4 && VectorDistance3d(VectorScale3d(m, 1 / length), n) < 1e-4;
}

// The same answer, mostly in singles: where the sides meet at more than
// about six degrees the singles' cross product is within 1e-5 of the
// doubles' in direction, so passing with half the tolerance passes the exact
// test; anything else is decided by it.
bool NormalFitsCorners(const TVector3f* C, const TVector3f& N) {
  const TVector3f e1 = VectorSub3f(C[1], C[0]), e2 = VectorSub3f(C[2], C[0]);
  const TVector3f m = VectorCross3f(e1, e2);
  const float mm = VectorDot3f(m, m);
  if (mm >= 0.01f * VectorDot3f(e1, e1) * VectorDot3f(e2, e2) && mm > 0) {
    const TVector3f u = VectorScale3f(m, 1 / std::sqrt(mm));
    const float nn = VectorDot3f(N, N);
    if (std::fabs(nn - 1) < 1e-4f && VectorSqrDistance3f(u, N) < 25e-10f) return true;
  }
  return NormalFitsCornersExactly(C, N);
}

bool NormalFitsCorners(const TFacetEntry& E) { return NormalFitsCorners(E.C, E.N); }

// A uniform grid over the facets' boxes, cells about a facet wide, each
// facet listed in every cell its box reaches (cells in one flat table).
class TFacetBoxGrid {
 public:
  explicit TFacetBoxGrid(const std::vector<TFacetEntry>& Entries) {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300}, extent = 0;
    for (const TFacetEntry& e : Entries)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], double(e.Lo[a]));
        hi[a] = std::max(hi[a], double(e.Hi[a]));
        extent += double(e.Hi[a]) - e.Lo[a];
      }
    const double n = double(Entries.size());
    const double volume = std::max(1e-30, (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]));
    // Cells about as wide as a facet, but not more than about four per
    // facet over the whole box.
    Cell = std::max({extent / (3 * n), std::cbrt(volume / (4 * n)), 1e-30});
    // Counted in doubles, so that a far spread box cannot overflow them.
    for (;;) {
      double total = 1;
      for (int a = 0; a < 3; ++a) total *= std::floor((hi[a] - lo[a]) / Cell) + 1;
      if (total <= 4 * n + 64) break;
      Cell *= 1.5;
    }
    for (int a = 0; a < 3; ++a) {
      Origin[a] = lo[a];
      Dim[a] = int64_t((hi[a] - lo[a]) / Cell) + 1;
    }
    // Facets far larger than the cells would be listed in very many of them.
    double listed = 0;
    for (const TFacetEntry& e : Entries) {
      double cells = 1;
      for (int a = 0; a < 3; ++a) cells *= double(CellOf(a, e.Hi[a]) - CellOf(a, e.Lo[a]) + 1);
      listed += cells;
    }
    if (listed > 16 * n + 1e6) return;
    Usable = true;
    Start.assign(size_t(Dim[0] * Dim[1] * Dim[2]) + 1, 0);
    LowCell.resize(Entries.size());
    Boxes.resize(Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
      const TFacetEntry& e = Entries[i];
      for (int a = 0; a < 3; ++a) {
        LowCell[i][a] = int32_t(CellOf(a, e.Lo[a]));
        Boxes[i].Lo[a] = e.Lo[a];
        Boxes[i].Hi[a] = e.Hi[a];
      }
      ForEachCell(e, [&](int64_t c) { ++Start[size_t(c) + 1]; });
    }
    for (size_t c = 1; c < Start.size(); ++c) Start[c] += Start[c - 1];
    Items.resize(Start.back());
    std::vector<int64_t> fill(Start.begin(), Start.end() - 1);
    for (size_t i = 0; i < Entries.size(); ++i)
      ForEachCell(Entries[i], [&](int64_t c) { Items[size_t(fill[size_t(c)]++)] = int32_t(i); });
  }

  int64_t CellOf(int Axis, double V) const {
    return std::clamp(int64_t(std::floor((V - Origin[Axis]) / Cell)), int64_t(0), Dim[Axis] - 1);
  }
  int64_t Index(int64_t I, int64_t J, int64_t K) const { return (I * Dim[1] + J) * Dim[2] + K; }

  // Visit(cell index, i, j, k) for every cell the entry's box reaches.
  template <class Visit>
  void ForEachCell(const TFacetEntry& E, Visit&& visit) const {
    int64_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] = CellOf(a, E.Lo[a]);
      hi[a] = CellOf(a, E.Hi[a]);
    }
    for (int64_t i = lo[0]; i <= hi[0]; ++i)
      for (int64_t j = lo[1]; j <= hi[1]; ++j)
        for (int64_t k = lo[2]; k <= hi[2]; ++k) visit(Index(i, j, k));
  }

  // False (and empty) when the facets would be listed too often.
  bool Usable = false;
  std::vector<int64_t> Start;
  // Each cell's facets in list order.
  std::vector<int32_t> Items;
  // Per facet, the cell of its box's low corner, and the box, kept apart
  // from the entries for the scan over the cells.
  std::vector<std::array<int32_t, 3>> LowCell;
  struct TBox {
    float Lo[3], Hi[3];
  };
  std::vector<TBox> Boxes;

 private:
  double Origin[3] = {}, Cell = 1;
  int64_t Dim[3] = {1, 1, 1};
};

template <class TBoxLike>
bool BoxesOverlap(const TBoxLike& A, const TBoxLike& B) {
  for (int a = 0; a < 3; ++a)
    if (A.Lo[a] > B.Hi[a] || B.Lo[a] > A.Hi[a]) return false;
  return true;
}

bool TwoCornersInCommon(const TFacetEntry& A, const TFacetEntry& B) {
  int32_t common = 0;
  for (const TSysVertex* v : A.V) common += (v == B.V[0] || v == B.V[1] || v == B.V[2]) ? 1 : 0;
  return common >= 2;
}

// One record found by a worker, for the probe facet at Probe.
struct THit {
  size_t Probe;
  std::unique_ptr<TpuFacetIntersect> Record;
};

}  // namespace

namespace {

constexpr size_t kBlock = 4096;

// The processors this process may run on: a run kept to fewer cores than
// the machine has would share them among threads that only wait.
size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return size_t(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Calls Work(block, begin, end) for the blocks of kBlock items of Count on
// Threads threads, this one among them, each block once; the first failure
// stops the handing out of blocks and is raised again once all have ended.
template <class Work>
void ForEachBlock(size_t Count, size_t Threads, Work&& work) {
  const size_t blocks = (Count + kBlock - 1) / kBlock;
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> failures(Threads);
  auto run = [&](size_t t) {
    try {
      for (size_t b; (b = next.fetch_add(1)) < blocks;) work(b, b * kBlock, std::min(Count, (b + 1) * kBlock));
    } catch (...) {
      failures[t] = std::current_exception();
      next = blocks;
    }
  };
  std::vector<std::thread> workers;
  for (size_t t = 1; t < Threads; ++t) workers.emplace_back(run, t);
  run(0);
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& e : failures)
    if (e) std::rethrow_exception(e);
}

TFacetEntry EntryOfCorners(const TVector3f* Corners, const TVector3f& Normal, const TSysFacet* F) {
  TFacetEntry e{{Corners[0], Corners[1], Corners[2]},
                Normal,
                {},
                {},
                {F ? F->Vertex[0] : nullptr, F ? F->Vertex[1] : nullptr, F ? F->Vertex[2] : nullptr}};
  float extent = 0, reach = 0;
  for (int a = 0; a < 3; ++a) {
    e.Lo[a] = std::min({e.C[0][a], e.C[1][a], e.C[2][a]});
    e.Hi[a] = std::max({e.C[0][a], e.C[1][a], e.C[2][a]});
    extent = std::max(extent, e.Hi[a] - e.Lo[a]);
    reach = std::max({reach, std::fabs(e.Lo[a]), std::fabs(e.Hi[a])});
  }
  // Far wider than the test's tolerances and roundings: a hundredth of the
  // facet and a millionth of its distance from the origin.
  const float margin = 1e-2f * extent + 1e-6f * (1 + reach);
  for (int a = 0; a < 3; ++a) {
    e.Lo[a] -= margin;
    e.Hi[a] += margin;
  }
  return e;
}

TFacetEntry EntryOf(const TSysFacet* F) {
  const TVector3f corners[3] = {CollisionBaseComponentACorner(F, 0), CollisionBaseComponentACorner(F, 1),
                                CollisionBaseComponentACorner(F, 2)};
  return EntryOfCorners(corners, F->Normal, F);
}

}  // namespace

bool TpuCollisionBaseComponentA::FindFacetIntersections(TSysFacet* Facet, bool IgnoreNeighbours,
                                                        const TMatrix4x4f* Placement) {
  if (!IModel || IModel->Facets.Count == 0) return false;
  TVector3f corners[3] = {CollisionBaseComponentACorner(Facet, 0), CollisionBaseComponentACorner(Facet, 1),
                          CollisionBaseComponentACorner(Facet, 2)};
  TVector3f normal = Facet->Normal;
  if (Placement) PlaceCollisionProbe(*Placement, corners, normal);
  TFacetSearchCubeAbstract* cube = IModel->Facets.GetSearchCube();
  // Most facets of a dragged part lie in empty space, where the cell table
  // answers without the triangle's cell test.
  if (!cube->TriangleSpanHasItems(corners[0], corners[1], corners[2])) return false;
  Candidates.Clear();
  cube->CollectInTriangle(corners[0], corners[1], corners[2], Candidates);
  CandidatesSeen += Candidates.Count();
  if (Candidates.Count() == 0) return false;
  // The cube's cells hold many facets that come nowhere near the probe; two
  // cheap answers that the exact test would give anyway pass over them
  // without reading its test data: both facets on one side of the other's
  // plane (its first rejection), and boxes apart by more than any crossing
  // point of the test can lie beyond its facets (only where both normals fit
  // their corners, as for the whole-mesh search).
  const TFacetEntry probeBox = EntryOfCorners(corners, normal, nullptr);
  const bool probeFits = NormalFitsCorners(probeBox);
  bool found = false;
  TCollisionFacet probe(Facet, corners, normal);
  auto record = std::make_unique<TpuFacetIntersect>();
  for (int32_t i = 0; i < Candidates.Count(); ++i) {
    auto* candidate = static_cast<TSysFacet*>(Candidates.Get(i));
    record->FacetA = candidate;
    record->FacetB = Facet;
    // A shared side is skipped whatever the test says, so the facet itself
    // and its side neighbours, the commonest candidates, are passed over
    // before it.
    if (IgnoreNeighbours && TwoCornersInCommon(candidate, Facet) && record->SharesEdge()) continue;
    const TVector3f own[3] = {CollisionBaseComponentACorner(candidate, 0), CollisionBaseComponentACorner(candidate, 1),
                              CollisionBaseComponentACorner(candidate, 2)};
    if (CornersOnOneSide(own, corners[0], normal) && CornersOnOneSide(corners, own[0], candidate->Normal)) continue;
    if (probeFits && !BoxesOverlap(EntryOfCorners(own, candidate->Normal, nullptr), probeBox) &&
        NormalFitsCorners(own, candidate->Normal))
      continue;
    record->StartEdge = record->EndEdge = -1;
    TCollisionFacet other(candidate, own, candidate->Normal);
    if (!record->Compute(other, probe)) continue;
    if (IgnoreNeighbours && ((record->GetLength() < 1e-5f && record->SharesVertex()) || record->SharesEdge())) continue;
    Intersections->Add(record.release());
    record = std::make_unique<TpuFacetIntersect>();
    found = true;
    if (CollisionSpeed) break;
  }
  return found;
}

namespace {

// An axis box in singles; an empty one lies above itself on every axis and
// overlaps nothing.
struct TTreeBox {
  float Lo[3], Hi[3];
};

TTreeBox EmptyTreeBox() {
  constexpr float inf = std::numeric_limits<float>::infinity();
  return {{inf, inf, inf}, {-inf, -inf, -inf}};
}

void GrowTreeBox(TTreeBox& B, const TTreeBox& O) {
  for (int a = 0; a < 3; ++a) {
    B.Lo[a] = std::min(B.Lo[a], O.Lo[a]);
    B.Hi[a] = std::max(B.Hi[a], O.Hi[a]);
  }
}

float TreeBoxExtent(const TTreeBox& B) { return (B.Hi[0] - B.Lo[0]) + (B.Hi[1] - B.Lo[1]) + (B.Hi[2] - B.Lo[2]); }

TTreeBox TreeBoxOf(const TFacetEntry& E) { return {{E.Lo[0], E.Lo[1], E.Lo[2]}, {E.Hi[0], E.Hi[1], E.Hi[2]}}; }

// A binary tree of boxes over items 0 .. n-1. Each node covers a range of
// Order; a leaf holds at most kLeaf items. Nodes split at the median of
// their items' box centres along the longest side of those centres. The two
// children of a node lie side by side after it in Nodes, so a walk from the
// back refits every box from its children.
class TBoxTree {
 public:
  static constexpr int32_t kLeaf = 4;
  struct TNode {
    TTreeBox Box;
    // The first child (the second is Left + 1); -1 for a leaf.
    int32_t Left = -1;
    int32_t First = 0, Count = 0;
  };
  std::vector<TNode> Nodes;
  std::vector<int32_t> Order;

  void Build(const std::vector<TTreeBox>& Boxes) {
    const auto n = int32_t(Boxes.size());
    Nodes.clear();
    Order.resize(size_t(n));
    if (n == 0) return;
    // The items with their centres side by side, so that the splits read
    // one array in order.
    struct TItem {
      float C[3];
      int32_t Index;
    };
    std::vector<TItem> items(static_cast<size_t>(n));
    for (size_t i = 0; i < size_t(n); ++i) {
      items[i].Index = int32_t(i);
      for (int a = 0; a < 3; ++a) {
        const float c = 0.5f * Boxes[i].Lo[a] + 0.5f * Boxes[i].Hi[a];
        // The order must stay strict for the split; such an item only
        // lands in an odd leaf.
        items[i].C[a] = std::isfinite(c) ? c : 0.0f;
      }
    }
    struct TRange {
      int32_t Node, First, Count;
    };
    std::vector<TRange> todo{{0, 0, n}};
    // Leaves hold two items at least, so there are fewer nodes than items.
    Nodes.reserve(size_t(n) + 1);
    Nodes.emplace_back();
    while (!todo.empty()) {
      const TRange r = todo.back();
      todo.pop_back();
      Nodes[size_t(r.Node)].First = r.First;
      Nodes[size_t(r.Node)].Count = r.Count;
      if (r.Count <= kLeaf) continue;
      const auto begin = items.begin() + r.First, end = begin + r.Count;
      float lo[3], hi[3];
      for (int a = 0; a < 3; ++a) lo[a] = hi[a] = begin->C[a];
      for (auto it = begin; it != end; ++it)
        for (int a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], it->C[a]);
          hi[a] = std::max(hi[a], it->C[a]);
        }
      int axis = 0;
      for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
      const int32_t half = r.Count / 2;
      std::nth_element(begin, begin + half, end,
                       [axis](const TItem& x, const TItem& y) { return x.C[axis] < y.C[axis]; });
      const auto left = int32_t(Nodes.size());
      Nodes[size_t(r.Node)].Left = left;
      Nodes.emplace_back();
      Nodes.emplace_back();
      todo.push_back({left, r.First, half});
      todo.push_back({left + 1, r.First + half, r.Count - half});
    }
    for (size_t k = 0; k < size_t(n); ++k) Order[k] = items[k].Index;
  }

  // Leaves take the boxes of their items (Boxes by item), inner nodes those
  // of their children.
  void Refit(const std::vector<TTreeBox>& Boxes) {
    for (size_t k = Nodes.size(); k-- > 0;) {
      TNode& node = Nodes[k];
      node.Box = EmptyTreeBox();
      if (node.Left < 0) {
        for (int32_t i = node.First; i < node.First + node.Count; ++i)
          GrowTreeBox(node.Box, Boxes[size_t(Order[size_t(i)])]);
      } else {
        GrowTreeBox(node.Box, Nodes[size_t(node.Left)].Box);
        GrowTreeBox(node.Box, Nodes[size_t(node.Left) + 1].Box);
      }
    }
  }
};

// A probe facet where its placement puts it.
struct TProbeFacet {
  TVector3f C[3];
  TVector3f N;
};

// A record made from the boxes, before the cube has its say.
struct TTreeHit {
  int32_t Probe;
  std::unique_ptr<TpuFacetIntersect> Record;
};

}  // namespace

struct TpuCollisionBaseComponentA::TTreeCache {
  // What the environment tree was made for: IModel and its cube's contents.
  const TSysModel* Model = nullptr;
  uint64_t CubeIdentity = 0, CubeChanges = 0;
  int32_t FacetCount = -1;
  // Made and usable: every facet's normal fits its corners, so that its
  // widened box holds every crossing point the exact test can give.
  bool Built = false, Usable = false;
  // The cube's candidates met by searches of repeated probe models since
  // the key was new. Making the tree costs about what testing four
  // candidates per facet of IModel does, so it is made once that much was
  // spent without it: a few searches, or searches mostly in empty space,
  // never pay for it, and a long run of them pays at most about twice what
  // it would have with the tree from the start. A probe model met for the
  // first time does not count, as its own tree is not there yet (a copy
  // made for each search never gets one).
  int64_t Searched = 0;
  // IModel's facets and their widened boxes in the tree's order.
  std::vector<TSysFacet*> Facets;
  std::vector<TTreeBox> Boxes;
  TBoxTree Tree;
  // The last few probe models, told apart by their facet lists, with their
  // shapes once met a second time; the boxes are refitted on every search,
  // so an old shape costs only speed, never a result.
  struct TProbeTree {
    std::vector<TSysFacet*> Facets;
    bool Built = false;
    TBoxTree Tree;
  };
  std::vector<TProbeTree> Probes;
  // Kept between searches so that a drag does not allocate per pose.
  std::vector<TSysFacet*> ProbeFacets;
  std::vector<TProbeFacet> ProbeData;
  std::vector<TTreeBox> ProbeBoxes;
  std::vector<uint8_t> ProbeFits;
  std::vector<std::pair<int32_t, int32_t>> Stack;
  std::vector<TTreeHit> Hits;
  std::vector<std::pair<int32_t, size_t>> Ordered;

  // True when the tree of IModel is there and usable for a search of a
  // probe model (Repeated: met before); false when the probe is to be
  // searched through the cube.
  bool Prepare(TSysModel& IModel, TFacetSearchCubeAbstract& Cube, bool Repeated) {
    if (Model != &IModel || CubeIdentity != Cube.Identity() || CubeChanges != Cube.Changes() ||
        FacetCount != IModel.Facets.Count) {
      Model = &IModel;
      CubeIdentity = Cube.Identity();
      CubeChanges = Cube.Changes();
      FacetCount = IModel.Facets.Count;
      Built = Usable = false;
      Searched = 0;
      Facets.clear();
      Boxes.clear();
      Tree = TBoxTree();
    }
    if (Built) return Usable;
    if (!Repeated || Searched < 4 * int64_t(FacetCount)) return false;
    Built = true;
    std::vector<TSysFacet*> facets;
    std::vector<TTreeBox> boxes;
    facets.reserve(size_t(IModel.Facets.Count));
    boxes.reserve(size_t(IModel.Facets.Count));
    for (TSysFacet* f : IModel.Facets) {
      const TFacetEntry e = EntryOf(f);
      if (!NormalFitsCorners(e)) return false;
      facets.push_back(f);
      boxes.push_back(TreeBoxOf(e));
    }
    Tree.Build(boxes);
    Facets.resize(facets.size());
    Boxes.resize(boxes.size());
    for (size_t k = 0; k < facets.size(); ++k) {
      Facets[k] = facets[size_t(Tree.Order[k])];
      Boxes[k] = boxes[size_t(Tree.Order[k])];
      Tree.Order[k] = int32_t(k);
    }
    Tree.Refit(Boxes);
    Usable = true;
    return true;
  }

  // The entry of the facets in ProbeFacets, moved to the front; a new one
  // (without a shape) when they were not met among the last few.
  TProbeTree& ProbeEntry(bool& New) {
    New = false;
    for (size_t k = 0; k < Probes.size(); ++k)
      if (Probes[k].Facets == ProbeFacets) {
        if (k > 0) std::rotate(Probes.begin(), Probes.begin() + ptrdiff_t(k), Probes.begin() + ptrdiff_t(k) + 1);
        return Probes.front();
      }
    New = true;
    if (Probes.size() >= 4) Probes.pop_back();
    Probes.insert(Probes.begin(), TProbeTree{ProbeFacets, false, {}});
    return Probes.front();
  }
};

TpuCollisionBaseComponentA::TpuCollisionBaseComponentA()
    : Intersections(std::make_unique<TpuFacetIntersectList>()), Trees(std::make_unique<TTreeCache>()) {}

TpuCollisionBaseComponentA::~TpuCollisionBaseComponentA() {
  ClearIntersections();
  ClearSmallCollisionItems();
}

void TpuCollisionBaseComponentA::FindModelIntersections(TSysModel& Probe, const TMatrix4x4f* Placement,
                                                        const std::function<bool(TSysFacet*, bool)>& Each) {
  auto facetByFacet = [&] {
    for (TSysFacet* f : Probe.Facets)
      if (Each(f, FindFacetIntersections(f, /*IgnoreNeighbours=*/false, Placement))) return;
  };
  if (!IModel || IModel->Facets.Count == 0 || Probe.Facets.Count == 0) return facetByFacet();
  TFacetSearchCubeAbstract* cube = IModel->Facets.GetSearchCube();
  TTreeCache& t = *Trees;
  // A probe model met for the first time is searched through the cube: a
  // copy made for one search would not repay its tree.
  const auto n = size_t(Probe.Facets.Count);
  t.ProbeFacets.clear();
  for (TSysFacet* f : Probe.Facets) t.ProbeFacets.push_back(f);
  bool isNew = false;
  TTreeCache::TProbeTree& entry = t.ProbeEntry(isNew);
  if (!t.Prepare(*IModel, *cube, !isNew) || isNew) {
    const int64_t before = CandidatesSeen;
    facetByFacet();
    if (!isNew) t.Searched += CandidatesSeen - before;
    return;
  }
  const bool known = entry.Built;

  // The probe where Placement puts it, with the boxes of the facets whose
  // normals fit their corners; the others are searched through the cube.
  t.ProbeData.resize(n);
  t.ProbeBoxes.resize(n);
  t.ProbeFits.resize(n);
  std::vector<TTreeBox> shapes;
  if (!known) shapes.resize(n);
  for (size_t i = 0; i < n; ++i) {
    TProbeFacet& d = t.ProbeData[i];
    const TSysFacet* f = t.ProbeFacets[i];
    for (int k = 0; k < 3; ++k) d.C[k] = CollisionBaseComponentACorner(f, k);
    d.N = f->Normal;
    if (Placement) PlaceCollisionProbe(*Placement, d.C, d.N);
    const TFacetEntry e = EntryOfCorners(d.C, d.N, nullptr);
    t.ProbeFits[i] = NormalFitsCorners(e) ? 1 : 0;
    t.ProbeBoxes[i] = t.ProbeFits[i] ? TreeBoxOf(e) : EmptyTreeBox();
    if (!known) shapes[i] = TreeBoxOf(e);
  }
  TBoxTree& probeTree = entry.Tree;
  if (!known) {
    probeTree.Build(shapes);
    entry.Built = true;
  }
  probeTree.Refit(t.ProbeBoxes);

  // Both trees walked together: a pair of nodes whose boxes lie apart holds
  // no pair of facets that the exact test can find crossing.
  t.Hits.clear();
  t.Stack.clear();
  t.Stack.emplace_back(0, 0);
  auto record = std::make_unique<TpuFacetIntersect>();
  while (!t.Stack.empty()) {
    const auto [ei, pi] = t.Stack.back();
    t.Stack.pop_back();
    const TBoxTree::TNode& en = t.Tree.Nodes[size_t(ei)];
    const TBoxTree::TNode& pn = probeTree.Nodes[size_t(pi)];
    if (!BoxesOverlap(en.Box, pn.Box)) continue;
    const bool eLeaf = en.Left < 0, pLeaf = pn.Left < 0;
    if (!eLeaf && (pLeaf || TreeBoxExtent(en.Box) >= TreeBoxExtent(pn.Box))) {
      t.Stack.emplace_back(en.Left, pi);
      t.Stack.emplace_back(en.Left + 1, pi);
      continue;
    }
    if (!pLeaf) {
      t.Stack.emplace_back(ei, pn.Left);
      t.Stack.emplace_back(ei, pn.Left + 1);
      continue;
    }
    for (int32_t p = pn.First; p < pn.First + pn.Count; ++p) {
      const auto b = size_t(probeTree.Order[size_t(p)]);
      const TTreeBox& probeBox = t.ProbeBoxes[b];
      if (!BoxesOverlap(probeBox, en.Box)) continue;
      const TProbeFacet& probe = t.ProbeData[b];
      for (int32_t e = en.First; e < en.First + en.Count; ++e) {
        if (!BoxesOverlap(t.Boxes[size_t(e)], probeBox)) continue;
        TSysFacet* candidate = t.Facets[size_t(e)];
        const TVector3f own[3] = {CollisionBaseComponentACorner(candidate, 0),
                                  CollisionBaseComponentACorner(candidate, 1),
                                  CollisionBaseComponentACorner(candidate, 2)};
        if (CornersOnOneSide(own, probe.C[0], probe.N) && CornersOnOneSide(probe.C, own[0], candidate->Normal))
          continue;
        record->FacetA = candidate;
        record->FacetB = t.ProbeFacets[b];
        record->StartEdge = record->EndEdge = -1;
        TCollisionFacet other(candidate, own, candidate->Normal), probeData(t.ProbeFacets[b], probe.C, probe.N);
        if (!record->Compute(other, probeData)) continue;
        t.Hits.push_back({int32_t(b), std::move(record)});
        record = std::make_unique<TpuFacetIntersect>();
      }
    }
  }

  // The records facet by facet in list order, each facet's in the order of
  // the cube's candidates, as the search through the cube gives them; a
  // facet the cube does not offer is no candidate.
  std::sort(t.Hits.begin(), t.Hits.end(), [](const TTreeHit& x, const TTreeHit& y) { return x.Probe < y.Probe; });
  size_t h = 0;
  for (size_t i = 0; i < n; ++i) {
    TSysFacet* f = t.ProbeFacets[i];
    bool found = false;
    if (!t.ProbeFits[i]) {
      found = FindFacetIntersections(f, /*IgnoreNeighbours=*/false, Placement);
    } else if (h < t.Hits.size() && size_t(t.Hits[h].Probe) == i) {
      size_t last = h;
      while (last < t.Hits.size() && size_t(t.Hits[last].Probe) == i) ++last;
      const TProbeFacet& d = t.ProbeData[i];
      Candidates.Clear();
      cube->CollectInTriangle(d.C[0], d.C[1], d.C[2], Candidates);
      t.Ordered.clear();
      for (size_t k = h; k < last; ++k)
        if (const int32_t at = Candidates.IndexOf(t.Hits[k].Record->FacetA); at >= 0) t.Ordered.emplace_back(at, k);
      std::sort(t.Ordered.begin(), t.Ordered.end());
      if (CollisionSpeed && t.Ordered.size() > 1) t.Ordered.resize(1);
      for (const auto& [at, k] : t.Ordered) Intersections->Add(t.Hits[k].Record.release());
      found = !t.Ordered.empty();
      h = last;
    }
    if (Each(f, found)) break;
  }
  t.Hits.clear();
}

void TpuCollisionBaseComponentA::FindAllFacetIntersections(bool IgnoreNeighbours,
                                                           const std::function<void(TSysFacet*)>& Found) {
  if (!IModel || IModel->Facets.Count == 0) return;
  std::vector<TSysFacet*> facets;
  facets.reserve(size_t(IModel->Facets.Count));
  for (TSysFacet* f : IModel->Facets) facets.push_back(f);
  const size_t n = facets.size();
  // Small meshes are not worth the threads.
  const size_t threads = n < 4 * kBlock ? 1 : std::min<size_t>(8, UsableProcessors());

  // The cube, which orders the records below (and serves the search facet
  // by facet when the boxes cannot), is built beside the other work: it
  // only clears a mark bit on the facets, which that work does not read.
  std::exception_ptr cubeFailure;
  std::thread cubeBuilder;
  if (threads > 1)
    cubeBuilder = std::thread([&] {
      try {
        IModel->Facets.GetSearchCube();
      } catch (...) {
        cubeFailure = std::current_exception();
      }
    });
  struct TJoin {
    std::thread& T;
    ~TJoin() {
      if (T.joinable()) T.join();
    }
  } joinCube{cubeBuilder};
  auto awaitCube = [&] {
    if (cubeBuilder.joinable()) cubeBuilder.join();
    if (cubeFailure) std::rethrow_exception(cubeFailure);
  };

  std::vector<TFacetEntry> entries(n);
  std::atomic<bool> boxed{true};
  ForEachBlock(n, threads, [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      entries[i] = EntryOf(facets[i]);
      if (!NormalFitsCorners(entries[i])) boxed = false;
    }
  });
  auto searchFacetByFacet = [&] {
    awaitCube();
    for (TSysFacet* f : facets)
      if (FindFacetIntersections(f, IgnoreNeighbours)) Found(f);
  };
  // A normal that does not fit its facet can put a crossing anywhere the
  // facet's cells reach.
  if (!boxed) return searchFacetByFacet();
  const TFacetBoxGrid grid(entries);
  if (!grid.Usable) return searchFacetByFacet();
  // Each block of probes keeps its own records; they are put in probe order
  // below.
  std::vector<std::vector<THit>> found((n + kBlock - 1) / kBlock);
  ForEachBlock(n, threads, [&](size_t block, size_t begin, size_t end) {
    auto record = std::make_unique<TpuFacetIntersect>();
    for (size_t b = begin; b < end; ++b) {
      TSysFacet* probe = facets[b];
      const TFacetEntry& eb = entries[b];
      const auto& boxB = grid.Boxes[b];
      const auto& lowB = grid.LowCell[b];
      std::unique_ptr<TCollisionFacet> probeData;
      grid.ForEachCell(eb, [&](int64_t cell) {
        for (int64_t at = grid.Start[size_t(cell)]; at < grid.Start[size_t(cell) + 1]; ++at) {
          const size_t a = size_t(grid.Items[size_t(at)]);
          // Each pair is tested once, from its later facet: every test and
          // rule below gives the same answer with the facets exchanged (the
          // exact test makes the same six side tests in another order), so
          // the earlier facet's record is made only where this one is. The
          // cell lists run in list order.
          if (a > b) break;
          if (!BoxesOverlap(grid.Boxes[a], boxB)) continue;
          // Each pair once: in the cell of the low corner of the boxes'
          // overlap, the higher of the two low corners' cells on each axis.
          const auto& lowA = grid.LowCell[a];
          if (grid.Index(std::max(lowA[0], lowB[0]), std::max(lowA[1], lowB[1]), std::max(lowA[2], lowB[2])) != cell)
            continue;
          const TFacetEntry& ea = entries[a];
          record->FacetA = facets[a];
          record->FacetB = probe;
          // A shared side is skipped whatever the test says, so the facet
          // itself and its side neighbours are passed over before it.
          if (IgnoreNeighbours && TwoCornersInCommon(ea, eb) && record->SharesEdge()) continue;
          if (CornersOnOneSide(ea.C, eb.C[0], eb.N) && CornersOnOneSide(eb.C, ea.C[0], ea.N)) continue;
          record->StartEdge = record->EndEdge = -1;
          if (!probeData) probeData = std::make_unique<TCollisionFacet>(probe, eb.C, eb.N);
          TCollisionFacet other(facets[a], ea.C, ea.N);
          if (!record->Compute(other, *probeData)) continue;
          if (IgnoreNeighbours && ((record->GetLength() < 1e-5f && record->SharesVertex()) || record->SharesEdge()))
            continue;
          found[block].push_back({b, std::move(record)});
          record = std::make_unique<TpuFacetIntersect>();
          if (a == b) continue;
          // The same pair as the earlier facet's search meets it.
          record->FacetA = probe;
          record->FacetB = facets[a];
          record->StartEdge = record->EndEdge = -1;
          TCollisionFacet again(probe, eb.C, eb.N), earlier(facets[a], ea.C, ea.N);
          if (!record->Compute(again, earlier)) continue;
          if (IgnoreNeighbours && ((record->GetLength() < 1e-5f && record->SharesVertex()) || record->SharesEdge()))
            continue;
          found[block].push_back({a, std::move(record)});
          record = std::make_unique<TpuFacetIntersect>();
        }
      });
    }
  });
  awaitCube();

  std::vector<THit> hits;
  for (std::vector<THit>& block : found)
    for (THit& h : block) hits.push_back(std::move(h));
  std::stable_sort(hits.begin(), hits.end(), [](const THit& x, const THit& y) { return x.Probe < y.Probe; });
  std::vector<std::pair<int32_t, TpuFacetIntersect*>> ordered;
  for (size_t first = 0; first < hits.size();) {
    size_t last = first;
    while (last < hits.size() && hits[last].Probe == hits[first].Probe) ++last;
    const TFacetEntry& eb = entries[hits[first].Probe];
    // The records in the order of the cube's candidates, as the search
    // facet by facet gives them; a facet the cube does not offer is no
    // candidate.
    Candidates.Clear();
    IModel->Facets.GetSearchCube()->CollectInTriangle(eb.C[0], eb.C[1], eb.C[2], Candidates);
    ordered.clear();
    for (size_t h = first; h < last; ++h) {
      const int32_t at = Candidates.IndexOf(hits[h].Record->FacetA);
      if (at >= 0) ordered.emplace_back(at, hits[h].Record.get());
    }
    std::sort(ordered.begin(), ordered.end());
    if (CollisionSpeed && !ordered.empty()) ordered.resize(1);
    for (auto& [at, r] : ordered) {
      for (size_t h = first; h < last; ++h)
        if (hits[h].Record.get() == r) hits[h].Record.release();
      Intersections->Add(r);
    }
    if (!ordered.empty()) Found(facets[hits[first].Probe]);
    first = last;
  }
}

void TpuCollisionBaseComponentA::BuildSmallCollisionItems() {
  const int32_t n = Intersections->Count();
  TVector3d lo{10000, 10000, 10000};
  for (int32_t i = 0; i < n; ++i) {
    const TpuFacetIntersect* r = Intersections->GetItem(i);
    for (const TVector3d& p : {r->StartPoint, r->EndPoint}) {
      lo.X = std::min(lo.X, p.X);
      lo.Y = std::min(lo.Y, p.Y);
      lo.Z = std::min(lo.Z, p.Z);
    }
  }
  // Cells of size 1 from the box's low corner, kept only where a segment
  // ends: segments far apart must not make a dense grid over the space
  // between them.
  using TCellKey = std::array<int64_t, 3>;
  struct TKeyHash {
    size_t operator()(const TCellKey& K) const {
      return (uint64_t(K[0]) * 73856093u) ^ (uint64_t(K[1]) * 19349663u) ^ (uint64_t(K[2]) * 83492791u);
    }
  };
  auto cellOf = [&](const TVector3d& P) -> TCellKey {
    return {int64_t(std::floor(P.X - lo.X)), int64_t(std::floor(P.Y - lo.Y)), int64_t(std::floor(P.Z - lo.Z))};
  };
  std::unordered_map<TCellKey, std::vector<int32_t>, TKeyHash> cells;
  for (int32_t i = 0; i < n; ++i) {
    const TpuFacetIntersect* r = Intersections->GetItem(i);
    const TCellKey a = cellOf(r->StartPoint), b = cellOf(r->EndPoint);
    cells[a].push_back(i);
    if (b != a) cells[b].push_back(i);
  }

  ClearSmallCollisionItems();
  for (int32_t i = 0; i < n; ++i) Intersections->GetItem(i)->Cluster = 0;
  int32_t counter = 1;
  // A depth-first flood on an explicit stack; each frame is a segment, the
  // end point being looked at and the position in that end's cell (newest
  // entries first).
  struct TFrame {
    int32_t Segment;
    int32_t End;
    size_t Next;
    const std::vector<int32_t>* Cell;
  };
  std::vector<TFrame> stack;
  for (int32_t i = 0; i < n; ++i) {
    if (Intersections->GetItem(i)->Cluster != 0) continue;
    if (!SmallCollisionItems) SmallCollisionItems = std::make_unique<TpuSmallCollisionItemList>();
    TVector3d pointSum{}, dirSum{};
    int32_t count = 0;
    auto take = [&](int32_t s) {
      TpuFacetIntersect* r = Intersections->GetItem(s);
      r->Cluster = counter;
      pointSum = VectorAdd3d(pointSum, r->StartPoint);
      dirSum = VectorAdd3d(dirSum, VectorScale3d(Vector3fTo3d(r->FacetA->Normal), r->GetLength()));
      ++count;
      stack.push_back({s, 0, 0, &cells[cellOf(r->StartPoint)]});
    };
    take(i);
    while (!stack.empty()) {
      TFrame& f = stack.back();
      const TpuFacetIntersect* r = Intersections->GetItem(f.Segment);
      const TVector3d& end = f.End == 0 ? r->StartPoint : r->EndPoint;
      if (f.Next >= f.Cell->size()) {
        if (f.End == 1) {
          stack.pop_back();
        } else {
          f.End = 1;
          f.Next = 0;
          f.Cell = &cells[cellOf(r->EndPoint)];
        }
        continue;
      }
      const int32_t c = (*f.Cell)[f.Cell->size() - 1 - f.Next++];
      const TpuFacetIntersect* other = Intersections->GetItem(c);
      if (other->Cluster != 0) continue;
      if (VectorSqrDistance3d(other->StartPoint, end) < 1 || VectorSqrDistance3d(other->EndPoint, end) < 1) take(c);
    }
    auto* item = new TpuSmallCollisionItem;
    item->MeanPoint = Vector3dTo3f(VectorScale3d(pointSum, 1.0 / count));
    item->Direction = Vector3dTo3f(dirSum);
    SmallCollisionItems->Add(item);
    ++counter;
  }
}

void TpuCollisionBaseComponentA::SortIntersectionsIntoChains() {
  const int32_t n = Intersections->Count();
  for (int32_t i = 0; i + 1 < n; ++i) {
    const TVector3d& end = Intersections->GetItem(i)->EndPoint;
    int32_t best = i + 1;
    double bestDist = VectorSqrDistance3d(Intersections->GetItem(best)->StartPoint, end);
    for (int32_t j = i + 2; j < n && bestDist > 0; ++j) {
      const double d = VectorSqrDistance3d(Intersections->GetItem(j)->StartPoint, end);
      if (d < bestDist) {
        bestDist = d;
        best = j;
      }
    }
    if (best != i + 1) Intersections->Exchange(i + 1, best);
  }
}

WB_REGISTER_CLASS(TpuCollisionBaseComponentA);
