#pragma once
// A bounding-volume tree over the facets of one list for casting many rays
// against a surface that does not change meanwhile: it answers the facet
// search cube's IntersectSegment (the same segment, the same segment-facet
// test and tolerance, the crossing nearest to the start), only faster; where
// a stored normal is not the facet's own, it finds every crossing the test
// accepts, also those beyond the cube's reach. It
// keeps copies of the corners and normals as they were when it was built;
// built again once they change.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysFacet;
class TSysFacetList;

class TFacetRayTree {
 public:
  // Facets that the segment test can never find crossed (a corner or the
  // normal not finite, a null frame) are left out.
  explicit TFacetRayTree(const TSysFacetList& Facets);

  // The crossing of the segment from P to P + 1000000 Dir nearest to P: its
  // distance from P, the facet and the point; +infinity and a nil facet when
  // the segment crosses none (or P or Dir is not finite). Where two facets'
  // crossings lie at exactly the same distance, either may be answered.
  float IntersectSegment(const TVector3f& P, const TVector3f& Dir, TSysFacet*& Facet, TVector3f& Point) const;

  int32_t FacetCount() const { return static_cast<int32_t>(Facets_.size() + Everywhere_.size()); }

 private:
  // An inner node's children are Nodes_[Index] and Nodes_[Index + 1]; a
  // leaf holds Facets_[Index] to Facets_[Index + Count - 1].
  struct TNode {
    float Lo[3], Hi[3];
    uint32_t Index;
    uint32_t Count;
  };
  struct TEntry {
    TSysFacet* Facet;
    TVector3f Corners[3];
    TVector3f Normal;
  };
  struct TBuildItem;
  void Build(std::vector<TBuildItem>& Items, uint32_t Node, uint32_t Begin, uint32_t End, int32_t Depth);

  std::vector<TNode> Nodes_;
  std::vector<TEntry> Facets_;
  // Facets whose crossings no box bounds (a stored normal in the facet's
  // own plane): tested on every segment.
  std::vector<TEntry> Everywhere_;
};
