// The facet and corner normals of the core, the facet centroid, the
// scratch-pointer resets and the facet copy from one model into another.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "model/core/SysMeshWalk.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"

namespace {

// One facet around the vertex with its normal, read once.
struct TCornerEntry {
  TSysFacet* Facet;
  TVector3f Normal;
  uint32_t Corners;  // bit k: corner k is the vertex
  double X, Y, Z;
};

// Per-entry work beyond which the exact sums give way to the tree below: it
// keeps a vertex's cost linear in its facets, whatever the file holds.
constexpr int64_t kCornerWorkPerEntry = 128;
// Work beyond which the tree gives way to the cells: a cone's fan costs it
// about 20 an entry; up to some thousand facets any fan stays exact.
constexpr int64_t kTreeWorkPerEntry = 48;
constexpr uint64_t kTreeWork = 4000000;

thread_local uint64_t cornerNormalWork = 0;

// The products in double, summed in one order: the same either way round.
bool NormalsJoin(const TCornerEntry& a, const TCornerEntry& b, float CosLimit) {
  return static_cast<float>(a.X * b.X + a.Y * b.Y + a.Z * b.Z) > CosLimit;
}

void StoreCornerNormal(const TCornerEntry& f, const TVector3f& sum) {
  TVector3f c = VectorNormalize3f(sum);
  for (int corner = 0; corner < 3; ++corner)
    if (f.Corners >> corner & 1) f.Facet->CornerNormals[corner] = c;
}

// Every pair tested: a's normal plus the joining others in list order.
void CornerNormalsByPairs(const TCornerEntry* t, int32_t n, float CosLimit) {
  cornerNormalWork += static_cast<uint64_t>(n) * static_cast<uint64_t>(n);
  for (int32_t a = 0; a < n; ++a) {
    TVector3f sum = t[a].Normal;
    for (int32_t b = 0; b < n; ++b)
      if (t[a].Facet != t[b].Facet && NormalsJoin(t[a], t[b], CosLimit)) sum = VectorAdd3f(sum, t[b].Normal);
    StoreCornerNormal(t[a], sum);
  }
}

std::array<uint32_t, 3> NormalBits(const TVector3f& v) {
  return {std::bit_cast<uint32_t>(v.X), std::bit_cast<uint32_t>(v.Y), std::bit_cast<uint32_t>(v.Z)};
}

// Facets of a large fan mostly share a few normals (a flat fan has one). Two
// entries with the same normal join the same others, so the list-order sum of
// an entry is a walk over the entries of the classes its class joins, with its
// own slot left out; entries of one run of equal normals in that walk get the
// same sum. This gives the pairwise sums bit for bit. False, with nothing
// stored, when there are too many classes or runs for that to stay linear.
bool CornerNormalsByClasses(const std::vector<TCornerEntry>& t, float CosLimit) {
  const int32_t n = static_cast<int32_t>(t.size());
  constexpr int32_t kMaxClasses = 64;
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return NormalBits(t[static_cast<size_t>(a)].Normal) < NormalBits(t[static_cast<size_t>(b)].Normal);
  });
  std::vector<int32_t> cls(static_cast<size_t>(n));
  std::vector<int32_t> first;  // an entry of each class
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = order[static_cast<size_t>(k)];
    if (k == 0 || NormalBits(t[static_cast<size_t>(i)].Normal) !=
                      NormalBits(t[static_cast<size_t>(order[static_cast<size_t>(k - 1)])].Normal)) {
      if (static_cast<int32_t>(first.size()) == kMaxClasses) return false;
      first.push_back(i);
    }
    cls[static_cast<size_t>(i)] = static_cast<int32_t>(first.size()) - 1;
  }
  const int32_t d = static_cast<int32_t>(first.size());
  std::vector<uint8_t> joins(static_cast<size_t>(d * d));
  for (int32_t a = 0; a < d; ++a)
    for (int32_t b = 0; b < d; ++b)
      joins[static_cast<size_t>(a * d + b)] =
          NormalsJoin(t[static_cast<size_t>(first[static_cast<size_t>(a)])],
                      t[static_cast<size_t>(first[static_cast<size_t>(b)])], CosLimit);
  // A facet listed twice (it holds the vertex at two corners) leaves out all
  // its slots: such entries are summed on their own.
  std::vector<TSysFacet*> facets(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) facets[static_cast<size_t>(i)] = t[static_cast<size_t>(i)].Facet;
  std::sort(facets.begin(), facets.end());
  std::vector<TSysFacet*> twice;
  for (size_t k = 1; k < facets.size(); ++k)
    if (facets[k] == facets[k - 1] && (twice.empty() || twice.back() != facets[k])) twice.push_back(facets[k]);
  auto listedTwice = [&](const TSysFacet* f) { return std::binary_search(twice.begin(), twice.end(), f); };

  // The walks first, with their cost, so that nothing is stored unless the
  // whole fan can be done this way.
  std::vector<std::vector<int32_t>> walks(static_cast<size_t>(d));
  std::vector<int32_t> run(static_cast<size_t>(n), -1);  // entry's run in its own class's walk
  std::vector<int32_t> runs(static_cast<size_t>(d), 0);
  int64_t cost = int64_t(d) * n;
  for (int32_t c = 0; c < d; ++c) {
    std::vector<int32_t>& walk = walks[static_cast<size_t>(c)];
    int32_t previous = -1;
    for (int32_t b = 0; b < n; ++b) {
      const int32_t bc = cls[static_cast<size_t>(b)];
      if (!joins[static_cast<size_t>(c * d + bc)]) continue;
      if (bc == c) {
        if (previous != c) ++runs[static_cast<size_t>(c)];
        run[static_cast<size_t>(b)] = runs[static_cast<size_t>(c)] - 1;
      }
      previous = bc;
      walk.push_back(b);
    }
    cost += int64_t(std::max(runs[static_cast<size_t>(c)], 1)) * static_cast<int64_t>(walk.size());
    // Given up as soon as it is too dear, before the walks fill the memory;
    // the walks made so far count as work all the same.
    if (cost > kCornerWorkPerEntry * n) {
      cornerNormalWork += static_cast<uint64_t>(cost);
      return false;
    }
  }
  for (int32_t a = 0; a < n; ++a)
    if (listedTwice(t[static_cast<size_t>(a)].Facet))
      cost += static_cast<int64_t>(walks[static_cast<size_t>(cls[static_cast<size_t>(a)])].size());
  cornerNormalWork += static_cast<uint64_t>(cost);
  if (cost > kCornerWorkPerEntry * n) return false;

  auto walkSum = [&](int32_t a, int32_t skip) {
    const TCornerEntry& e = t[static_cast<size_t>(a)];
    TVector3f sum = e.Normal;
    for (int32_t b : walks[static_cast<size_t>(cls[static_cast<size_t>(a)])])
      if (b != skip && t[static_cast<size_t>(b)].Facet != e.Facet)
        sum = VectorAdd3f(sum, t[static_cast<size_t>(b)].Normal);
    return sum;
  };
  std::vector<std::vector<std::pair<bool, TVector3f>>> sums(static_cast<size_t>(d));
  for (int32_t c = 0; c < d; ++c)
    sums[static_cast<size_t>(c)].resize(static_cast<size_t>(std::max(runs[static_cast<size_t>(c)], 1)));
  for (int32_t a = 0; a < n; ++a) {
    const TCornerEntry& e = t[static_cast<size_t>(a)];
    if (listedTwice(e.Facet)) {
      StoreCornerNormal(e, walkSum(a, a));
      continue;
    }
    const int32_t r = std::max(run[static_cast<size_t>(a)], 0);
    auto& slot = sums[static_cast<size_t>(cls[static_cast<size_t>(a)])][static_cast<size_t>(r)];
    if (!slot.first) slot = {true, walkSum(a, a)};
    StoreCornerNormal(e, slot.second);
  }
  return true;
}

// Many distinct normals that join in many ways: for each entry, the weights
// (the normals themselves, after its own, when Weights is null) of all
// entries whose normal joins its own are summed in double over a tree of boxes, whole boxes at
// once where every normal in them joins or none does, and only the boxes
// that the limit cuts are tested normal by normal. The sums take another
// order than the pairwise ones, so their last bits may differ. Normals that
// are not finite join nothing here (NaN joins nothing anyway). False, with
// Sums incomplete, once the work passes Budget: normals strung densely along
// a curve that the limit's circle crosses many times (a wavy cone) cost the
// tree a walk down to its leaves at every crossing.
bool SumJoiningByTree(const std::vector<TCornerEntry>& t, const std::vector<TVector3d>* Weights, float CosLimit,
                      uint64_t Budget, std::vector<TVector3d>& Sums) {
  const int32_t n = static_cast<int32_t>(t.size());
  struct TNode {
    double CX, CY, CZ, Radius;
    double SX, SY, SZ;
    int32_t Lo, Hi, Left, Right;
  };
  std::vector<int32_t> items;
  items.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const TCornerEntry& e = t[static_cast<size_t>(i)];
    if (std::isfinite(e.X) && std::isfinite(e.Y) && std::isfinite(e.Z)) items.push_back(i);
  }
  std::vector<TNode> nodes;
  nodes.reserve(2 * items.size() / 4 + 2);
  auto at = [&](int32_t k) -> const TCornerEntry& { return t[static_cast<size_t>(items[static_cast<size_t>(k)])]; };
  auto weightAt = [&](int32_t k) {
    const int32_t i = items[static_cast<size_t>(k)];
    return Weights
               ? (*Weights)[static_cast<size_t>(i)]
               : MakeVector3d(t[static_cast<size_t>(i)].X, t[static_cast<size_t>(i)].Y, t[static_cast<size_t>(i)].Z);
  };
  auto build = [&](int32_t lo, int32_t hi) {
    double mn[3] = {at(lo).X, at(lo).Y, at(lo).Z}, mx[3] = {mn[0], mn[1], mn[2]};
    TNode node{0, 0, 0, 0, 0, 0, 0, lo, hi, -1, -1};
    for (int32_t k = lo; k < hi; ++k) {
      const double p[3] = {at(k).X, at(k).Y, at(k).Z};
      for (int j = 0; j < 3; ++j) mn[j] = std::min(mn[j], p[j]), mx[j] = std::max(mx[j], p[j]);
      const TVector3d w = weightAt(k);
      node.SX += w.X, node.SY += w.Y, node.SZ += w.Z;
    }
    node.CX = (mn[0] + mx[0]) / 2, node.CY = (mn[1] + mx[1]) / 2, node.CZ = (mn[2] + mx[2]) / 2;
    node.Radius = std::sqrt((mx[0] - mn[0]) * (mx[0] - mn[0]) + (mx[1] - mn[1]) * (mx[1] - mn[1]) +
                            (mx[2] - mn[2]) * (mx[2] - mn[2])) /
                  2;
    constexpr int32_t kLeaf = 8;
    if (hi - lo > kLeaf && node.Radius > 0) {
      const int axis = (mx[0] - mn[0] >= mx[1] - mn[1] && mx[0] - mn[0] >= mx[2] - mn[2]) ? 0
                       : mx[1] - mn[1] >= mx[2] - mn[2]                                   ? 1
                                                                                          : 2;
      const int32_t mid = lo + (hi - lo) / 2;
      auto key = [&](int32_t i) {
        const TCornerEntry& e = t[static_cast<size_t>(i)];
        return axis == 0 ? e.X : axis == 1 ? e.Y : e.Z;
      };
      std::nth_element(items.begin() + lo, items.begin() + mid, items.begin() + hi,
                       [&](int32_t a, int32_t b) { return key(a) < key(b); });
      node.Left = mid;  // child ranges, turned into node indices below
    }
    nodes.push_back(node);
    return static_cast<int32_t>(nodes.size()) - 1;
  };
  if (!items.empty()) {
    std::vector<int32_t> stack{build(0, static_cast<int32_t>(items.size()))};
    while (!stack.empty()) {
      const int32_t k = stack.back();
      stack.pop_back();
      if (nodes[static_cast<size_t>(k)].Left < 0) continue;
      const int32_t lo = nodes[static_cast<size_t>(k)].Lo, mid = nodes[static_cast<size_t>(k)].Left,
                    hi = nodes[static_cast<size_t>(k)].Hi;
      const int32_t left = build(lo, mid);
      const int32_t right = build(mid, hi);
      nodes[static_cast<size_t>(k)].Left = left;
      nodes[static_cast<size_t>(k)].Right = right;
      stack.push_back(left);
      stack.push_back(right);
    }
  }
  Sums.assign(static_cast<size_t>(n), TVector3d{});
  std::vector<int32_t> stack;
  uint64_t work = 0;
  for (int32_t a = 0; a < n; ++a) {
    const TCornerEntry& e = t[static_cast<size_t>(a)];
    // A plain entry's own normal is where its sum starts, as it always did.
    double sx = Weights ? 0 : e.X, sy = Weights ? 0 : e.Y, sz = Weights ? 0 : e.Z;
    const bool finite = std::isfinite(e.X) && std::isfinite(e.Y) && std::isfinite(e.Z);
    if (finite && !nodes.empty()) {
      const double length = std::sqrt(e.X * e.X + e.Y * e.Y + e.Z * e.Z);
      stack.assign(1, 0);
      while (!stack.empty()) {
        const TNode& node = nodes[static_cast<size_t>(stack.back())];
        stack.pop_back();
        ++work;
        if (node.Radius == 0) {  // equal normals: one test decides them all
          if (NormalsJoin(e, at(node.Lo), CosLimit)) sx += node.SX, sy += node.SY, sz += node.SZ;
          continue;
        }
        const double centre = e.X * node.CX + e.Y * node.CY + e.Z * node.CZ;
        const double spread = length * node.Radius;
        // Wide enough for the rounding of the products and of the float test.
        const double margin =
            1e-6 * (1 + length * (std::sqrt(node.CX * node.CX + node.CY * node.CY + node.CZ * node.CZ) + node.Radius));
        if (centre + spread + margin <= CosLimit) continue;
        if (centre - spread - margin > CosLimit) {
          sx += node.SX, sy += node.SY, sz += node.SZ;
        } else if (node.Left >= 0) {
          stack.push_back(node.Left);
          stack.push_back(node.Right);
        } else {
          for (int32_t k = node.Lo; k < node.Hi; ++k) {
            ++work;
            if (!NormalsJoin(e, at(k), CosLimit)) continue;
            const TVector3d w = weightAt(k);
            sx += w.X, sy += w.Y, sz += w.Z;
          }
        }
      }
    }
    Sums[static_cast<size_t>(a)] = MakeVector3d(sx, sy, sz);
    if (work > Budget) {
      cornerNormalWork += work;
      return false;
    }
  }
  cornerNormalWork += work;
  return true;
}

// Each entry's normal plus the joining normals of the other facets.
bool CornerNormalsByTree(const std::vector<TCornerEntry>& t, float CosLimit, uint64_t Budget) {
  std::vector<TVector3d> sums;
  if (!SumJoiningByTree(t, nullptr, CosLimit, Budget, sums)) return false;
  // How often each facet is listed: its own slots are taken out of its sum.
  std::vector<TSysFacet*> facets(t.size());
  for (size_t i = 0; i < t.size(); ++i) facets[i] = t[i].Facet;
  std::sort(facets.begin(), facets.end());
  for (size_t a = 0; a < t.size(); ++a) {
    const TCornerEntry& e = t[a];
    double sx = sums[a].X, sy = sums[a].Y, sz = sums[a].Z;
    if (std::isfinite(e.X) && std::isfinite(e.Y) && std::isfinite(e.Z) && NormalsJoin(e, e, CosLimit)) {
      const auto own = std::equal_range(facets.begin(), facets.end(), e.Facet);
      const double times = static_cast<double>(own.second - own.first);
      sx -= times * e.X, sy -= times * e.Y, sz -= times * e.Z;
    }
    StoreCornerNormal(e, Vector3dTo3f(MakeVector3d(sx, sy, sz)));
  }
  return true;
}

// The last resort, for fans the tree cannot sum within its budget: the
// normals are gathered into cells of about 1.4 degrees (a cube map of 64 x 64
// cells a side), and each cell is one entry of the tree, its direction the
// mean of its normals and its weight their sum. Every facet of a cell gets
// the cell's sum, so cells that lie across the angle limit decide as a whole
// and the result is the pairwise one up to that rounding of the limit. At
// most 24,576 cells, whatever the number of facets: linear in the facets.
void CornerNormalsByCells(const std::vector<TCornerEntry>& t, float CosLimit) {
  constexpr int32_t kCells = 64;
  const size_t n = t.size();
  std::vector<int32_t> cellOf(n, -1);
  std::vector<std::pair<int32_t, int32_t>> keyed;  // cell key, entry
  keyed.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const TCornerEntry& e = t[i];
    if (!(std::isfinite(e.X) && std::isfinite(e.Y) && std::isfinite(e.Z))) continue;
    const double a[3] = {std::fabs(e.X), std::fabs(e.Y), std::fabs(e.Z)};
    const double v[3] = {e.X, e.Y, e.Z};
    const int axis = a[0] >= a[1] && a[0] >= a[2] ? 0 : a[1] >= a[2] ? 1 : 2;
    int32_t key = 6 * kCells * kCells;  // the zero normal's own cell
    if (a[axis] > 0) {
      auto cell = [&](double c) {
        return std::clamp(static_cast<int32_t>((c / a[axis] + 1) / 2 * kCells), 0, kCells - 1);
      };
      const int32_t face = 2 * axis + (v[axis] < 0 ? 1 : 0);
      key = (face * kCells + cell(v[(axis + 1) % 3])) * kCells + cell(v[(axis + 2) % 3]);
    }
    keyed.emplace_back(key, static_cast<int32_t>(i));
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<TCornerEntry> cells;
  std::vector<TVector3d> weights;
  for (size_t k = 0; k < keyed.size(); ++k) {
    if (k == 0 || keyed[k].first != keyed[k - 1].first) {
      cells.push_back(TCornerEntry{nullptr, {}, 0, 0, 0, 0});
      weights.push_back(TVector3d{});
    }
    const TCornerEntry& e = t[static_cast<size_t>(keyed[k].second)];
    TVector3d& w = weights.back();
    w.X += e.X, w.Y += e.Y, w.Z += e.Z;
    cellOf[static_cast<size_t>(keyed[k].second)] = static_cast<int32_t>(cells.size()) - 1;
  }
  for (size_t c = 0; c < cells.size(); ++c) {
    const double length =
        std::sqrt(weights[c].X * weights[c].X + weights[c].Y * weights[c].Y + weights[c].Z * weights[c].Z);
    if (length > 0)
      cells[c].X = weights[c].X / length, cells[c].Y = weights[c].Y / length, cells[c].Z = weights[c].Z / length;
  }
  cornerNormalWork += n;
  std::vector<TVector3d> sums;
  SumJoiningByTree(cells, &weights, CosLimit, std::numeric_limits<uint64_t>::max(), sums);
  for (size_t i = 0; i < n; ++i) {
    const TCornerEntry& e = t[i];
    StoreCornerNormal(e, cellOf[i] < 0 ? e.Normal : Vector3dTo3f(sums[static_cast<size_t>(cellOf[i])]));
  }
}

// One body for both entry points, inlined into each: the facet's corners
// handed to a call through memory come back at other widths than they were
// written, and reading them so stalls every facet of a loop.
inline TVector3f PreciseNormal(const TVector3f& A, const TVector3f& B, const TVector3f& C) {
  TVector3d p0 = Vector3fTo3d(A);
  TVector3d c = VectorCross3d(VectorSub3d(Vector3fTo3d(B), p0), VectorSub3d(Vector3fTo3d(C), p0));
  double len = VectorLength3d(c);
  if (len <= 1e-8) return MakeVector3f(0.0f, 0.0f, 1.0f);
  return Vector3dTo3f(VectorScale3d(c, 1.0 / len));
}

}  // namespace

TVector3f FacetNormalPrecise(const TVector3f& A, const TVector3f& B, const TVector3f& C) {
  return PreciseNormal(A, B, C);
}

void CalcFacetNormalPrecise(const TSysFacet* Facet, TVector3f& N) {
  N = PreciseNormal(Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(), Facet->Vertex[2]->Position());
}

void UpdateVertexFacetNormals(TSysVertex* Vertex) {
  for (TSysFacet* f : FacetsOf(Vertex)) CalcFacetNormalPrecise(f, f->Normal);
}

void RecalcFacetNormalsPrecise(TSysModel* Model) {
  for (TSysFacet* f : Model->Facets) CalcFacetNormalPrecise(f, f->Normal);
}

uint64_t CornerNormalWorkCount() { return cornerNormalWork; }

void CalcVertexCornerNormalsByAngle(TSysVertex* Vertex, float CosLimit) {
  if (!HasFacetLinks(Vertex)) return;
  // The facets and their normals are read once into a small table, not once
  // per pair, and each pair's dot product is taken once: it is the same
  // either way round (products in double, summed in the same order). Only
  // corner normals are written, so the normals stay as read and every sum
  // adds the same terms in the same order.
  constexpr int32_t kLocal = 32;
  TCornerEntry local[kLocal];
  std::vector<TCornerEntry> heap;
  const auto links = FacetsOf(Vertex);
  const int32_t count = FacetCountOf(Vertex);
  if (count > kLocal) heap.resize(static_cast<size_t>(count));
  TCornerEntry* const table = count > kLocal ? heap.data() : local;
  int32_t n = 0;
  for (TSysFacet* f : links) {
    if (n == count) break;
    // The corners are read here with the normal, so that the facets' lines
    // are fetched together rather than one by one as the results are stored.
    const TVector3f fn = f->Normal;
    const uint32_t corners = uint32_t(f->Vertex[0] == Vertex) | uint32_t(f->Vertex[1] == Vertex) << 1 |
                             uint32_t(f->Vertex[2] == Vertex) << 2;
    table[n++] = TCornerEntry{f, fn, corners, double(fn.X), double(fn.Y), double(fn.Z)};
  }
  if (n <= kLocal) {
    cornerNormalWork += static_cast<uint64_t>(n) * static_cast<uint64_t>(n) / 2;
    uint32_t mask[kLocal] = {};
    for (int32_t a = 0; a < n; ++a)
      for (int32_t b = a + 1; b < n; ++b)
        if (table[a].Facet != table[b].Facet && NormalsJoin(table[a], table[b], CosLimit)) {
          mask[a] |= uint32_t(1) << b;
          mask[b] |= uint32_t(1) << a;
        }
    for (int32_t a = 0; a < n; ++a) {
      TVector3f sum = table[a].Normal;
      for (uint32_t m = mask[a]; m; m &= m - 1) sum = VectorAdd3f(sum, table[std::countr_zero(m)].Normal);
      StoreCornerNormal(table[a], sum);
    }
    return;
  }
  heap.resize(static_cast<size_t>(n));
  // Testing every pair costs the square of the facets, which a fan of many
  // thousand facets round one vertex (a valid file) turns into minutes.
  if (n <= kCornerWorkPerEntry)
    CornerNormalsByPairs(heap.data(), n, CosLimit);
  else if (!CornerNormalsByClasses(heap, CosLimit) &&
           !CornerNormalsByTree(heap, CosLimit,
                                std::max<uint64_t>(kTreeWork, static_cast<uint64_t>(kTreeWorkPerEntry) * n)))
    CornerNormalsByCells(heap, CosLimit);
}

void FacetCentroid(const TSysFacet* Facet, TVector3f& C) {
  TVector3d s{};
  for (const TSysVertex* v : Facet->Vertex) s = VectorAdd3d(s, Vector3fTo3d(v->Position()));
  C = Vector3dTo3f(VectorScale3d(s, 1.0 / 3.0));
}

bool ResetVertexTempPointers(TSysModel* Model) {
  if (Model->Facets.Count == 0) return true;
  bool none = true;
  for (TSysVertex* v : Model->Vertices) {
    if (v->LinkTarget) none = false;
    v->LinkTarget = nullptr;
  }
  return none;
}

bool ResetFacetTempPointers(TSysModel* Model) {
  bool none = true;
  for (TSysFacet* f : Model->Facets) {
    if (f->GetTraceData()) none = false;
    f->SetTraceData(nullptr);
  }
  return none;
}

int32_t CopyFacetsIntoModel(TSysModel* Dest, TSysModel* Source, uint8_t SkipBits, bool Reverse) {
  int32_t added = 0;
  for (TSysFacet* f : Source->Facets) {
    if (f->Flags & SkipBits) {
      f->Flags &= ~static_cast<uint32_t>(SkipBits);
      continue;
    }
    TSysVertex* c[3];
    for (int k = 0; k < 3; ++k) {
      TSysVertex* v = f->Vertex[k];
      if (v->LinkTarget == nullptr) {
        TSysVertex* copy = Dest->AddVertex(v->Position());
        copy->Flags = v->Flags;
        v->LinkTarget = copy;
      }
      c[k] = static_cast<TSysVertex*>(v->LinkTarget);
    }
    TSysFacet* g = Reverse ? Dest->AddFacet(c[1], c[0], c[2]) : Dest->AddFacet(c[0], c[1], c[2]);
    if (f->GetTexCoords()) {
      const TVector2f* uv = f->GetTexCoords()->UV;
      g->SetTexCoords(Reverse ? new TSysTexture(0, uv[1], uv[0], uv[2]) : new TSysTexture(0, uv[0], uv[1], uv[2]));
    }
    g->Flags = f->Flags;
    ++added;
  }
  return added;
}
