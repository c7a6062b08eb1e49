#include "model/search/NearestFacetBlocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr size_t kBlock = 32;
constexpr float kEndless = std::numeric_limits<float>::infinity();

// Box distances are taken a millionth short: the measure is rounded to
// single precision, the box distance in double from rounded ends.
constexpr double kShort = 1 - 1e-6;

}  // namespace

TNearestFacetBlocks::TNearestFacetBlocks(const TSysModel& Model) {
  facets_.reserve(size_t(Model.Facets.Count));
  facetBoxes_.reserve(size_t(Model.Facets.Count));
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
    for (int k = 0; k < 3 && square; ++k) {
      const TVector3d e = VectorSub3d(v[(k + 1) % 3], v[k]);
      const double length = std::sqrt(VectorSqrLength3d(e));
      square = std::fabs(VectorDot3d(e, n)) <= 1e-4 * length;
      longest = std::max(longest, length);
      extent = std::max({extent, std::fabs(v[k].X), std::fabs(v[k].Y), std::fabs(v[k].Z)});
    }
    // A little more still for the rounding of the ends to single precision.
    const double grow = 1e-3 * longest + 1.2e-6 * extent;
    TBox b;
    for (int a = 0; a < 3 && square; ++a) {
      b.Lo[a] = static_cast<float>(std::min({v[0][a], v[1][a], v[2][a]}) - grow);
      b.Hi[a] = static_cast<float>(std::max({v[0][a], v[1][a], v[2][a]}) + grow);
      square = b.Lo[a] <= b.Hi[a];
    }
    if (!square) b = {{-kEndless, -kEndless, -kEndless}, {kEndless, kEndless, kEndless}};
    facetBoxes_.push_back(b);
  }
  for (size_t first = 0; first < facetBoxes_.size(); first += kBlock) {
    TBox u = facetBoxes_[first];
    for (size_t i = first + 1; i < std::min(first + kBlock, facetBoxes_.size()); ++i)
      for (int a = 0; a < 3; ++a) {
        u.Lo[a] = std::min(u.Lo[a], facetBoxes_[i].Lo[a]);
        u.Hi[a] = std::max(u.Hi[a], facetBoxes_[i].Hi[a]);
      }
    blockBoxes_.push_back(u);
  }
}

double TNearestFacetBlocks::SqrDistance(const TBox& Box, const TVector3f& P) {
  double s = 0;
  for (int a = 0; a < 3; ++a) {
    const double d = std::max({double(Box.Lo[a]) - P[a], double(P[a]) - Box.Hi[a], 0.0});
    s += d * d;
  }
  return s * kShort;
}

float TNearestFacetBlocks::FindNearest(const TVector3f& P, float Reach, std::vector<TSysFacet*>& Nearest) {
  Nearest.clear();
  const double reach = double(Reach) * Reach;
  // The blocks in reach, nearest box first: the first few settle a least
  // measure that the boxes of nearly all the others lie beyond.
  candidates_.clear();
  for (size_t b = 0; b < blockBoxes_.size(); ++b) {
    const double below = SqrDistance(blockBoxes_[b], P);
    if (below < reach) candidates_.emplace_back(below, uint32_t(b));
  }
  std::sort(candidates_.begin(), candidates_.end());
  double best = reach;
  std::vector<uint32_t>& ties = ties_;
  ties.clear();
  for (const auto& [blockBelow, b] : candidates_) {
    // A facet whose box lies beyond the least measure cannot reach it; one
    // whose box lies at it still can, as a tie.
    if (blockBelow > best) break;
    for (size_t i = size_t(b) * kBlock; i < std::min((size_t(b) + 1) * kBlock, facetBoxes_.size()); ++i) {
      if (SqrDistance(facetBoxes_[i], P) > best) continue;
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
  }
  // Ties in list order, whatever order their blocks came in.
  std::sort(ties.begin(), ties.end());
  for (const uint32_t i : ties) Nearest.push_back(facets_[i]);
  return static_cast<float>(best);
}
