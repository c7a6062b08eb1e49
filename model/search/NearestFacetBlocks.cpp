#include "model/search/NearestFacetBlocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr size_t kBlock = 32;
constexpr uint32_t kLeaf = 0x80000000u;
constexpr float kEndless = std::numeric_limits<float>::infinity();

// Box distances are taken a millionth short: the measure is rounded to
// single precision, the box distance in double from rounded ends.
constexpr double kShort = 1 - 1e-6;

}  // namespace

TNearestFacetBlocks::TNearestFacetBlocks(const TSysModel& Model) {
  facets_.reserve(size_t(std::max(0, Model.Facets.Count)));
  facetBoxes_.reserve(facets_.capacity());
  for (TSysFacet* f : Model.Facets) {
    facets_.push_back(f);
    const TVector3d n = Vector3fTo3d(f->Normal);
    const TVector3d v[3] = {Vector3fTo3d(f->Vertex[0]->Position()), Vector3fTo3d(f->Vertex[1]->Position()),
                            Vector3fTo3d(f->Vertex[2]->Position())};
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
  std::vector<uint32_t> order(blocks.size());
  for (uint32_t b = 0; b < order.size(); ++b) order[b] = b;
  nodes_.reserve(2 * blocks.size());
  Split(blocks, order, 0, order.size());
}

TNearestFacetBlocks::TBox TNearestFacetBlocks::Union(const TBox& A, const TBox& B) {
  TBox u;
  for (int a = 0; a < 3; ++a) u.Lo[a] = std::min(A.Lo[a], B.Lo[a]), u.Hi[a] = std::max(A.Hi[a], B.Hi[a]);
  return u;
}

uint32_t TNearestFacetBlocks::Split(const std::vector<TBox>& Blocks, std::vector<uint32_t>& Order, size_t From,
                                    size_t To) {
  const uint32_t node = uint32_t(nodes_.size());
  nodes_.push_back({});
  if (To - From == 1) {
    nodes_[node] = {Blocks[Order[From]], kLeaf | Order[From], 0};
    return node;
  }
  // Endless boxes count as centred at the origin.
  auto centre = [&](uint32_t b, int a) {
    const double c = (double(Blocks[b].Lo[a]) + Blocks[b].Hi[a]) / 2;
    return std::isfinite(c) ? c : 0.0;
  };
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
  const uint32_t left = Split(Blocks, Order, From, middle);
  const uint32_t right = Split(Blocks, Order, middle, To);
  nodes_[node] = {Union(nodes_[left].Box, nodes_[right].Box), left, right};
  return node;
}

double TNearestFacetBlocks::SqrDistance(const TBox& Box, const TVector3f& P) {
  double s = 0;
  for (int a = 0; a < 3; ++a) {
    const double below = double(Box.Lo[a]) - P[a], above = double(P[a]) - Box.Hi[a];
    const double d = below > 0 ? below : above > 0 ? above : 0;
    s += d * d;
  }
  return s * kShort;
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
  std::vector<std::pair<double, uint32_t>>& stack = stack_;
  stack.clear();
  if (!nodes_.empty()) stack.emplace_back(SqrDistance(nodes_[0].Box, P), 0);
  while (!stack.empty()) {
    const auto [below, n] = stack.back();
    stack.pop_back();
    if (beyond(below)) continue;
    const TNode& node = nodes_[n];
    if (node.Left & kLeaf) {
      const size_t first = size_t(node.Left & ~kLeaf) * kBlock;
      for (size_t i = first; i < std::min(first + kBlock, facets_.size()); ++i) {
        if (beyond(SqrDistance(facetBoxes_[i], P))) continue;
        const TSysFacet* f = facets_[i];
        const float d =
            PointTriangleSqrDistance3f(P, f->Normal, f->Vertex[0]->Position(), std::numeric_limits<float>::max(),
                                       f->Vertex[1]->Position(), f->Vertex[2]->Position());
        if (double(d) < best) {
          best = d;
          ties.clear();
        }
        if (double(d) == best && double(d) < reach) ties.push_back(uint32_t(i));
      }
      continue;
    }
    const double left = SqrDistance(nodes_[node.Left].Box, P), right = SqrDistance(nodes_[node.Right].Box, P);
    if (left <= right) {
      stack.emplace_back(right, node.Right);
      stack.emplace_back(left, node.Left);
    } else {
      stack.emplace_back(left, node.Left);
      stack.emplace_back(right, node.Right);
    }
  }
  // Ties in list order, whatever order their blocks came in.
  std::sort(ties.begin(), ties.end());
  for (const uint32_t i : ties) Nearest.push_back(facets_[i]);
  return static_cast<float>(best);
}
