#pragma once
// The nearest facets of points on a large model. A facet grid overlaps
// every triangle with its cells before its first answer, which costs far
// more than the searches of a few points or of points near one curve; here
// the facets are taken in blocks of consecutive facets of the list (a
// scanned or generated mesh keeps neighbours near each other in its list),
// each block boxed once, and a tree over the blocks leads a search to the
// blocks its reach touches, nearest box first.
//
// The measure is PointTriangleSqrDistance3f on the facet's normal and
// corners, the one the facet grid of TSearch3D ranks by. A search answers
// every facet of the least measure, so that a caller whose answer depends
// on which of equally near facets it gets can tell that it does. The
// facets are read as they are at construction; a model that changes needs
// a new object.
//
// Consecutive searches are often near each other (points along a curve):
// each search first measures the facet that the last one answered, so that
// the tree is walked with a near bound from the start. The answers do not
// depend on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysFacet;
class TSysModel;

class TNearestFacetBlocks {
 public:
  explicit TNearestFacetBlocks(const TSysModel& Model);

  // The facets whose measure from P is least and below Reach squared, in
  // list order, into Nearest (emptied first); answers that measure, or
  // Reach squared when no facet is that near.
  float FindNearest(const TVector3f& P, float Reach, std::vector<TSysFacet*>& Nearest);

 private:
  struct TBox {
    float Lo[3], Hi[3];
  };
  // A leaf holds a block (Left is kLeaf with the block's number), any other
  // node its two halves.
  struct TNode {
    TBox Box;
    uint32_t Left, Right;
  };
  static TBox Union(const TBox& A, const TBox& B);
  static double SqrDistance(const TBox& Box, const TVector3f& P);
  // The node over the blocks Order[From, To) (Centres by block), made with
  // its subtree at Depth.
  uint32_t Split(const std::vector<TBox>& Blocks, const std::vector<std::array<double, 3>>& Centres,
                 std::vector<uint32_t>& Order, size_t From, size_t To, size_t Depth);

  // A facet's normal and corners as read at construction, side by side.
  struct TRecord {
    TVector3f Normal, V[3];
  };
  // Per facet in list order: the facet, its record and a box whose distance
  // from a point its measure never undercuts; the facets in blocks of
  // consecutive ones.
  std::vector<TSysFacet*> facets_;
  std::vector<TRecord> records_;
  std::vector<TBox> facetBoxes_;
  // The tree, its root first.
  std::vector<TNode> nodes_;
  // The depth of the tree's deepest leaf (the root's is 0).
  size_t depth_ = 0;
  // Scratch of a search: the nodes still to visit with their boxes'
  // distances (room for one per level), and the facets of the least
  // measure so far.
  std::vector<std::pair<double, uint32_t>> stack_;
  std::vector<uint32_t> ties_;
  // The list place of the last answer's first facet, or kNoHint.
  static constexpr uint32_t kNoHint = 0xffffffffu;
  uint32_t hint_ = kNoHint;
};
