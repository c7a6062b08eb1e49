#include "model/search/NearestFacetBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr size_t kBlock = 8;
constexpr uint32_t kLeaf = 0x80000000u;
constexpr float kEndless = std::numeric_limits<float>::infinity();

// Box distances are taken a hundred-thousandth short: the measure is
// rounded to single precision, and so is the box distance.
constexpr double kShort = 1 - 1e-5;

}  // namespace

// Taken in single precision without branches: the differences and their sum
// round by a few parts in ten million at most, well inside kShort.
inline double TNearestFacetBlocks::SqrDistance(const TBox& Box, const TVector3f& P) {
  const float x = std::max(std::max(Box.Lo[0] - P.X, P.X - Box.Hi[0]), 0.0f);
  const float y = std::max(std::max(Box.Lo[1] - P.Y, P.Y - Box.Hi[1]), 0.0f);
  const float z = std::max(std::max(Box.Lo[2] - P.Z, P.Z - Box.Hi[2]), 0.0f);
  return double(x * x + y * y + z * z) * kShort;
}

TNearestFacetBlocks::TNearestFacetBlocks(const TSysModel& Model) {
  facets_.reserve(size_t(std::max(0, Model.Facets.Count)));
  records_.reserve(facets_.capacity());
  facetBoxes_.reserve(facets_.capacity());
  for (TSysFacet* f : Model.Facets) {
    facets_.push_back(f);
    records_.push_back({f->Normal, {f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position()}});
    const TRecord& r = records_.back();
    const TVector3d n = Vector3fTo3d(r.Normal);
    const TVector3d v[3] = {Vector3fTo3d(r.V[0]), Vector3fTo3d(r.V[1]), Vector3fTo3d(r.V[2])};
    // Where the foot falls inside the triangle (within the inside test's
    // tolerance) the measure is the plane distance along the stored normal.
    // With a unit normal square to the edges that lies within a thousandth
    // of the longest edge of the true distance, so the box grows by that;
    // any other normal can undercut every box, and its facet's box is
    // endless.
    bool square = std::fabs(VectorSqrLength3d(n) - 1) <= 1e-4;
    double longest = 0, extent = 0;
    for (int k = 0; k < 3; ++k) {
      const TVector3d e = VectorSub3d(v[(k + 1) % 3], v[k]);
      const double ee = VectorSqrLength3d(e), en = VectorDot3d(e, n);
      square = square && en * en <= 1e-8 * ee;
      longest = std::max(longest, ee);
      for (int a = 0; a < 3; ++a) extent = std::max(extent, std::fabs(v[k][a]));
    }
    // A little more still for the rounding of the ends to single precision.
    const double grow = 1e-3 * std::sqrt(longest) + 1.2e-6 * extent;
    TBox b;
    for (int a = 0; a < 3 && square; ++a) {
      b.Lo[a] = static_cast<float>(std::min(std::min(v[0][a], v[1][a]), v[2][a]) - grow);
      b.Hi[a] = static_cast<float>(std::max(std::max(v[0][a], v[1][a]), v[2][a]) + grow);
      square = b.Lo[a] <= b.Hi[a];
    }
    if (!square) b = {{-kEndless, -kEndless, -kEndless}, {kEndless, kEndless, kEndless}};
    facetBoxes_.push_back(b);
  }
  std::vector<TBox> blocks;
  for (size_t first = 0; first < facetBoxes_.size(); first += kBlock) {
    TBox u = facetBoxes_[first];
    for (size_t i = first + 1; i < std::min(first + kBlock, facetBoxes_.size()); ++i) u = Union(u, facetBoxes_[i]);
    blocks.push_back(u);
  }
  if (blocks.empty()) return;
  // A tree over the blocks, halved at the median of their centres along the
  // widest spread, so that a search descends only where its reach goes.
  // Endless boxes count as centred at the origin.
  std::vector<uint32_t> order(blocks.size());
  std::vector<std::array<double, 3>> centres(blocks.size());
  for (uint32_t b = 0; b < order.size(); ++b) {
    order[b] = b;
    for (int a = 0; a < 3; ++a) {
      const double c = (double(blocks[b].Lo[a]) + blocks[b].Hi[a]) / 2;
      centres[b][size_t(a)] = std::isfinite(c) ? c : 0.0;
    }
  }
  nodes_.reserve(2 * blocks.size());
  Split(blocks, centres, order, 0, order.size(), 0);
  stack_.resize(depth_ + 1);
}

TNearestFacetBlocks::TBox TNearestFacetBlocks::Union(const TBox& A, const TBox& B) {
  TBox u;
  for (int a = 0; a < 3; ++a) u.Lo[a] = std::min(A.Lo[a], B.Lo[a]), u.Hi[a] = std::max(A.Hi[a], B.Hi[a]);
  return u;
}

uint32_t TNearestFacetBlocks::Split(const std::vector<TBox>& Blocks, const std::vector<std::array<double, 3>>& Centres,
                                    std::vector<uint32_t>& Order, size_t From, size_t To, size_t Depth) {
  const uint32_t node = uint32_t(nodes_.size());
  nodes_.push_back({});
  depth_ = std::max(depth_, Depth);
  if (To - From == 1) {
    nodes_[node] = {Blocks[Order[From]], kLeaf | Order[From], 0};
    return node;
  }
  auto centre = [&](uint32_t b, int a) { return Centres[b][size_t(a)]; };
  int axis = 0;
  double widest = -1;
  for (int a = 0; a < 3; ++a) {
    double lo = centre(Order[From], a), hi = lo;
    for (size_t k = From + 1; k < To; ++k)
      lo = std::min(lo, centre(Order[k], a)), hi = std::max(hi, centre(Order[k], a));
    if (hi - lo > widest) widest = hi - lo, axis = a;
  }
  const size_t middle = From + (To - From) / 2;
  std::nth_element(Order.begin() + std::ptrdiff_t(From), Order.begin() + std::ptrdiff_t(middle),
                   Order.begin() + std::ptrdiff_t(To), [&](uint32_t a, uint32_t b) {
                     const double ca = centre(a, axis), cb = centre(b, axis);
                     return ca < cb || (ca == cb && a < b);
                   });
  const uint32_t left = Split(Blocks, Centres, Order, From, middle, Depth + 1);
  const uint32_t right = Split(Blocks, Centres, Order, middle, To, Depth + 1);
  nodes_[node] = {Union(nodes_[left].Box, nodes_[right].Box), left, right};
  return node;
}

float TNearestFacetBlocks::FindNearest(const TVector3f& P, float Reach, std::vector<TSysFacet*>& Nearest) {
  Nearest.clear();
  const double reach = double(Reach) * Reach;
  double best = reach;
  std::vector<uint32_t>& ties = ties_;
  ties.clear();
  // A box that lies beyond the least measure so far holds no facet that
  // can reach it; one that lies at it still can, as a tie. The nearer half
  // is searched first, so that the least measure is soon nearly final.
  auto beyond = [&](double Below) { return Below > best || Below >= reach; };
  auto measure = [&](size_t i) {
    const TRecord& r = records_[i];
    const float d = PointTriangleSqrDistance3f(P, r.Normal, r.V[0], std::numeric_limits<float>::max(), r.V[1], r.V[2]);
    if (double(d) < best) {
      best = d;
      ties.clear();
    }
    if (double(d) == best && double(d) < reach) ties.push_back(uint32_t(i));
  };
  const uint32_t hint = hint_;
  if (hint != kNoHint) measure(hint);
  if (nodes_.empty()) return static_cast<float>(best);
  // The walk goes on into the nearer half at once and keeps the farther one
  // for later, unless it already lies beyond; the halves kept never number
  // more than the tree is deep.
  std::pair<double, uint32_t>* const stack = stack_.data();
  size_t kept = 0;
  uint32_t n = 0;
  double below = SqrDistance(nodes_[0].Box, P);
  for (;;) {
    if (!beyond(below)) {
      const TNode& node = nodes_[n];
      if (node.Left & kLeaf) {
        const size_t first = size_t(node.Left & ~kLeaf) * kBlock;
        for (size_t i = first; i < std::min(first + kBlock, facets_.size()); ++i)
          if (i != hint && !beyond(SqrDistance(facetBoxes_[i], P))) measure(i);
      } else {
        const double left = SqrDistance(nodes_[node.Left].Box, P), right = SqrDistance(nodes_[node.Right].Box, P);
        const bool leftFirst = left <= right;
        const double farther = leftFirst ? right : left;
        if (!beyond(farther)) stack[kept++] = {farther, leftFirst ? node.Right : node.Left};
        n = leftFirst ? node.Left : node.Right;
        below = leftFirst ? left : right;
        continue;
      }
    }
    if (kept == 0) break;
    std::tie(below, n) = stack[--kept];
  }
  // Ties in list order, whatever order their blocks came in.
  std::sort(ties.begin(), ties.end());
  if (!ties.empty()) hint_ = ties[0];
  for (const uint32_t i : ties) Nearest.push_back(facets_[i]);
  return static_cast<float>(best);
}
