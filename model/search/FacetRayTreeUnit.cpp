#include "model/search/FacetRayTreeUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "foundation/math/puUtilUnitDistances.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puFacetIntersectUnit.h"

namespace {

// The facet search cube's segment tolerance and ray length: the tree
// answers what the cube answers.
constexpr double kSegmentTolerance = kFacetSegmentTolerance;
constexpr float kSegmentLength = kFacetRayLength;

constexpr int kBins = 16;
// Leaves of up to this many facets where the area heuristic finds no
// cheaper split; larger ones are split at the median.
constexpr uint32_t kMaxLeaf = 8;
// Below this depth the splits follow the area heuristic, beyond it the
// median, so that the depth (and the traversal's stack) stays bounded
// whatever the facets.
constexpr int32_t kHeuristicDepth = 48;
constexpr int kStackSize = 128;
// A facet test costs about this many box tests.
constexpr double kFacetCost = 2;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLargestBox = 1e30;

bool Finite(const TVector3f& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

float Below(double v) {
  float f = static_cast<float>(v);
  if (double(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

float Above(double v) {
  float f = static_cast<float>(v);
  if (double(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

struct TBox {
  double Lo[3] = {kInf, kInf, kInf};
  double Hi[3] = {-kInf, -kInf, -kInf};

  void Grow(const double* lo, const double* hi) {
    for (int a = 0; a < 3; ++a) {
      Lo[a] = std::min(Lo[a], lo[a]);
      Hi[a] = std::max(Hi[a], hi[a]);
    }
  }
  void Grow(const TBox& b) { Grow(b.Lo, b.Hi); }
  // Half the surface area; 0 for an empty box.
  double Area() const {
    if (!(Lo[0] <= Hi[0])) return 0;
    const double x = Hi[0] - Lo[0], y = Hi[1] - Lo[1], z = Hi[2] - Lo[2];
    return x * y + y * z + z * x;
  }
};

}  // namespace

struct TFacetRayTree::TBuildItem {
  TBox Box;
  double Centre[3];
  TEntry Entry;
};

namespace {

enum class TAccepted { Nowhere, InBox, Anywhere };

// Where the segment-facet test can answer 1 for the facet: the points X
// whose weights, as the test computes them from X, lie within the
// tolerance. On the facet's plane (by its stored normal) these form a
// triangle, the facet's own widened by the tolerance when the normal is
// the facet's; Lo and Hi get its box. Nowhere for a facet the test always
// refuses (a null frame, or no side component above 1e-6); Anywhere when the
// weights do not bound the point (a normal that lies in the facet's plane).
TAccepted AcceptedRegion(const TVector3f* Corners, const TVector3f& Normal, double* Lo, double* Hi) {
  // The frame as the test builds it.
  const TVector3d v0 = Vector3fTo3d(Corners[0]);
  const TVector3d e1 = Vector3fTo3d(VectorSub3f(Corners[1], Corners[0]));
  const TVector3d e2 = Vector3fTo3d(VectorSub3f(Corners[2], Corners[0]));
  const TVector3d n = Vector3fTo3d(Normal);
  const TVector3d k = VectorCross3d(e1, n);
  const double det = -VectorDot3d(k, e2);
  if (det >= -1e-6 && det <= 1e-6) return TAccepted::Nowhere;
  if (n.X == 0 && n.Y == 0 && n.Z == 0) return TAccepted::Nowhere;
  int axis = -1;
  const double c[3] = {std::fabs(e1.X), std::fabs(e1.Y), std::fabs(e1.Z)};
  for (int a = 0; a < 3 && axis < 0; ++a)
    if (c[a] > 1e-6 && c[a] >= c[(a + 1) % 3] && c[a] >= c[(a + 2) % 3]) axis = a;
  if (axis < 0) return TAccepted::Nowhere;
  // Y = X - V0 from N . Y = 0, K . Y = -u det and Y[axis] = u E2[axis] +
  // w E1[axis], at the corners of the widened weight triangle.
  TVector3d ea{0, 0, 0};
  ea[axis] = 1;
  const TVector3d c12 = VectorCross3d(k, ea), c20 = VectorCross3d(ea, n), c01 = VectorCross3d(n, k);
  const double d = VectorDot3d(n, c12);
  if (!(std::fabs(d) > 1e-9 * VectorLength3d(n) * VectorLength3d(k))) return TAccepted::Anywhere;
  const double t = kSegmentTolerance;
  const double weights[3][2] = {{-t, -t}, {1 + 3 * t, -t}, {-t, 1 + 3 * t}};
  for (int a = 0; a < 3; ++a) {
    Lo[a] = kInf;
    Hi[a] = -kInf;
  }
  for (const auto& uw : weights) {
    const double r1 = -uw[0] * det, r2 = uw[0] * e2[axis] + uw[1] * e1[axis];
    const TVector3d y = VectorScale3d(VectorAdd3d(VectorScale3d(c20, r1), VectorScale3d(c01, r2)), 1 / d);
    for (int a = 0; a < 3; ++a) {
      Lo[a] = std::min(Lo[a], v0[a] + y[a]);
      Hi[a] = std::max(Hi[a], v0[a] + y[a]);
    }
  }
  // A box beyond the reach of single precision (a nearly singular frame, or
  // corners near the largest floats) is no use to the tree.
  for (int a = 0; a < 3; ++a)
    if (!(std::fabs(Lo[a]) <= kLargestBox && std::fabs(Hi[a]) <= kLargestBox)) return TAccepted::Anywhere;
  return TAccepted::InBox;
}

}  // namespace

TFacetRayTree::TFacetRayTree(const TSysFacetList& Facets) {
  std::vector<TBuildItem> items;
  items.reserve(size_t(Facets.Count));
  double longest = 0, size = 0;
  for (TSysFacet* f : Facets) {
    TEntry e{f, {f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position()}, f->Normal};
    if (!Finite(e.Corners[0]) || !Finite(e.Corners[1]) || !Finite(e.Corners[2]) || !Finite(e.Normal)) continue;
    TBuildItem item{{}, {}, e};
    const TAccepted accepted = AcceptedRegion(e.Corners, e.Normal, item.Box.Lo, item.Box.Hi);
    if (accepted == TAccepted::Nowhere) continue;
    if (accepted == TAccepted::Anywhere) {
      Everywhere_.push_back(e);
      continue;
    }
    for (int a = 0; a < 3; ++a) {
      longest = std::max(longest, item.Box.Hi[a] - item.Box.Lo[a]);
      size = std::max({size, std::fabs(item.Box.Lo[a]), std::fabs(item.Box.Hi[a])});
    }
    items.push_back(item);
  }
  // The crossing point is computed from a plane parameter in single
  // precision and its weights are rounded to single precision: a margin of
  // the cube's own reach, taken twice.
  const double margin = 2 * ((2.5 * kSegmentTolerance + 1e-4) * longest + 1e-6 * size);
  for (TBuildItem& item : items)
    for (int a = 0; a < 3; ++a) {
      item.Box.Lo[a] -= margin;
      item.Box.Hi[a] += margin;
      item.Centre[a] = (item.Box.Lo[a] + item.Box.Hi[a]) / 2;
    }
  if (items.empty()) return;
  Nodes_.reserve(2 * items.size());
  Facets_.reserve(items.size());
  Nodes_.push_back({});
  Build(items, 0, 0, uint32_t(items.size()), 0);
}

void TFacetRayTree::Build(std::vector<TBuildItem>& Items, uint32_t Node, uint32_t Begin, uint32_t End, int32_t Depth) {
  TBox box, centres;
  for (uint32_t i = Begin; i < End; ++i) {
    box.Grow(Items[i].Box);
    centres.Grow(Items[i].Centre, Items[i].Centre);
  }
  for (int a = 0; a < 3; ++a) {
    Nodes_[Node].Lo[a] = Below(box.Lo[a]);
    Nodes_[Node].Hi[a] = Above(box.Hi[a]);
  }
  const uint32_t count = End - Begin;
  auto makeLeaf = [&] {
    Nodes_[Node].Index = uint32_t(Facets_.size());
    Nodes_[Node].Count = count;
    for (uint32_t i = Begin; i < End; ++i) Facets_.push_back(Items[i].Entry);
  };
  if (count <= 2) return makeLeaf();

  uint32_t mid = Begin;
  bool split = false;
  if (Depth < kHeuristicDepth) {
    // The cheapest of the bin boundaries on every axis.
    double bestCost = kFacetCost * count;
    int bestAxis = -1, bestBin = 0;
    const double area = box.Area();
    for (int a = 0; a < 3; ++a) {
      const double extent = centres.Hi[a] - centres.Lo[a];
      if (!(extent > 0)) continue;
      const double scale = kBins / extent;
      std::array<TBox, kBins> bins;
      std::array<uint32_t, kBins> counts{};
      for (uint32_t i = Begin; i < End; ++i) {
        const int b = std::min(kBins - 1, int((Items[i].Centre[a] - centres.Lo[a]) * scale));
        bins[size_t(b)].Grow(Items[i].Box);
        ++counts[size_t(b)];
      }
      std::array<double, kBins> rightCost{};
      TBox right;
      uint32_t rightCount = 0;
      for (int b = kBins - 1; b > 0; --b) {
        right.Grow(bins[size_t(b)]);
        rightCount += counts[size_t(b)];
        rightCost[size_t(b)] = right.Area() * rightCount;
      }
      TBox left;
      uint32_t leftCount = 0;
      for (int b = 0; b < kBins - 1; ++b) {
        left.Grow(bins[size_t(b)]);
        leftCount += counts[size_t(b)];
        if (leftCount == 0 || leftCount == count) continue;
        const double cost = 1 + kFacetCost * (left.Area() * leftCount + rightCost[size_t(b + 1)]) / area;
        if (cost < bestCost) {
          bestCost = cost;
          bestAxis = a;
          bestBin = b;
        }
      }
    }
    if (bestAxis >= 0) {
      const int a = bestAxis;
      const double scale = kBins / (centres.Hi[a] - centres.Lo[a]);
      mid = uint32_t(std::partition(Items.begin() + Begin, Items.begin() + End,
                                    [&](const TBuildItem& item) {
                                      return std::min(kBins - 1, int((item.Centre[a] - centres.Lo[a]) * scale)) <=
                                             bestBin;
                                    }) -
                     Items.begin());
      split = mid > Begin && mid < End;
    } else if (count <= kMaxLeaf) {
      return makeLeaf();
    }
  }
  if (!split) {
    // The median along the widest spread of the centres.
    int a = 0;
    for (int b = 1; b < 3; ++b)
      if (centres.Hi[b] - centres.Lo[b] > centres.Hi[a] - centres.Lo[a]) a = b;
    mid = Begin + count / 2;
    std::nth_element(Items.begin() + Begin, Items.begin() + mid, Items.begin() + End,
                     [a](const TBuildItem& x, const TBuildItem& y) { return x.Centre[a] < y.Centre[a]; });
  }
  const auto children = uint32_t(Nodes_.size());
  Nodes_[Node].Index = children;
  Nodes_[Node].Count = 0;
  Nodes_.push_back({});
  Nodes_.push_back({});
  Build(Items, children, Begin, mid, Depth + 1);
  Build(Items, children + 1, mid, End, Depth + 1);
}

namespace {

// The line's parameter where it enters the box, clipped to [0, Hi];
// +infinity when it passes by within that range.
[[gnu::always_inline]] inline double EnterBox(const float* Lo, const float* Hi, const double* O, const double* Inv,
                                              const bool* Negative, double Until) {
  double from = 0;
  for (int a = 0; a < 3; ++a) {
    double t0 = (double(Lo[a]) - O[a]) * Inv[a], t1 = (double(Hi[a]) - O[a]) * Inv[a];
    if (Negative[a]) std::swap(t0, t1);
    from = t0 > from ? t0 : from;
    Until = t1 < Until ? t1 : Until;
  }
  return from <= Until ? from : kInf;
}

}  // namespace

float TFacetRayTree::IntersectSegment(const TVector3f& P, const TVector3f& Dir, TSysFacet*& Facet,
                                      TVector3f& Point) const {
  Facet = nullptr;
  constexpr float kNone = std::numeric_limits<float>::infinity();
  // The segment exactly as the cube forms it; every crossing the facet test
  // finds lies on A + s (B - A), with B - A in single precision.
  const TVector3f end = VectorAdd3f(P, VectorScale3f(Dir, kSegmentLength));
  if (!Finite(P) || !Finite(end)) return kNone;
  const TVector3f d = VectorSub3f(end, P);
  const double o[3] = {P.X, P.Y, P.Z};
  double inv[3];
  bool negative[3];
  for (int a = 0; a < 3; ++a) {
    // An axis the segment does not move along: a huge factor keeps the
    // slab test free of 0 x infinity.
    inv[a] = d[a] == 0 ? 1e300 : 1.0 / double(d[a]);
    negative[a] = inv[a] < 0;
  }
  const double length = VectorLength3d(Vector3fTo3d(d));
  if (!(length > 0)) return kNone;

  double best = kInf, until = 1;
  TVector3d bestPoint{};
  auto test = [&](const TEntry& e) {
    // The test's own first step, in its own arithmetic: a facet whose plane
    // the segment crosses behind its start, beyond the best crossing or
    // not at all is passed over before the test builds the facet's frame.
    const TVector3f& n = e.Normal;
    const float den = n.X * d.X + n.Y * d.Y + n.Z * d.Z;
    if (den >= -1e-6f && den <= 1e-6f) return;
    const double s = VectorDot3d(Vector3fTo3d(n), Vector3fTo3d(VectorSub3f(e.Corners[0], P))) / den;
    if (!(s > 0 && s < until)) return;
    TFacetTestData data(e.Facet, e.Corners, e.Normal);
    TVector3d x;
    if (SegmentFacetIntersection(P, end, data, kSegmentTolerance, x) != 1) return;
    const double d2 = DistanceSqrFD(P, x);
    if (d2 < best) {
      best = d2;
      bestPoint = x;
      Facet = e.Facet;
      // Boxes entered beyond the best crossing hold none nearer; the slack
      // covers the rounding of the distance.
      until = std::min(1.0, std::sqrt(d2) / length * (1 + 1e-9));
    }
  };
  auto answer = [&] {
    if (!Facet) return kNone;
    Point = Vector3dTo3f(bestPoint);
    return static_cast<float>(std::sqrt(best));
  };
  for (const TEntry& e : Everywhere_) test(e);
  if (Nodes_.empty() || EnterBox(Nodes_[0].Lo, Nodes_[0].Hi, o, inv, negative, until) == kInf) return answer();
  struct TPending {
    uint32_t Node;
    double From;
  };
  TPending stack[kStackSize];
  int top = 0;
  uint32_t node = 0;
  for (;;) {
    const TNode& n = Nodes_[node];
    if (n.Count > 0) {
      for (uint32_t i = n.Index; i < n.Index + n.Count; ++i) test(Facets_[i]);
    } else {
      const TNode& a = Nodes_[n.Index];
      const TNode& b = Nodes_[n.Index + 1];
      double ta = EnterBox(a.Lo, a.Hi, o, inv, negative, until);
      double tb = EnterBox(b.Lo, b.Hi, o, inv, negative, until);
      uint32_t first = n.Index, second = n.Index + 1;
      if (tb < ta) {
        std::swap(ta, tb);
        std::swap(first, second);
      }
      if (ta != kInf) {
        if (tb != kInf) stack[top++] = {second, tb};
        node = first;
        continue;
      }
    }
    // The next pending box that still starts before the best crossing.
    for (;;) {
      if (top == 0) return answer();
      const TPending& p = stack[--top];
      if (p.From <= until) {
        node = p.Node;
        break;
      }
    }
  }
}
