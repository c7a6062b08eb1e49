// The meshing of the placed strands: crossed strips with pointed tips, the
// links between nearest neighbours, the foundation walls between linked
// platform strands (their link groups first merged into one by the shortest
// bridges) and the diagonal braces between linked strands.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <queue>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "meshops/voGeneratePrinterSupportsRun.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

constexpr float kSupportDegToRad = 0.017453292519943295f;
constexpr float kGeneratePrinterSupportsGeometryPi = 3.14159265358979323846f;

float SupportXYDistance(const TVector3f& A, const TVector3f& B) { return std::hypot(A.X - B.X, A.Y - B.Y); }
float SupportXYDistance(const TvoStrand* A, const TvoStrand* B) {
  return SupportXYDistance(A->Vertex->Position(), B->Vertex->Position());
}

// Dir is used unnormalised, so T counts lengths of Dir: a plain length for the unit strand
// direction, but a rise in Z for the per-height directions AddBraces builds.
TVector3f Along(const TVector3f& P, const TVector3f& Dir, float T) { return VectorAdd3f(P, VectorScale3f(Dir, T)); }

// A strand spans from its EndPoint up to its Vertex. Both comparisons are strict, so strands that
// only touch, say 0 to 10 and 10 to 20, do not overlap.
bool OverlapInHeight(const TvoStrand* A, const TvoStrand* B) {
  return A->Vertex->Z > B->EndPoint.Z && B->Vertex->Z > A->EndPoint.Z;
}

// The smaller index goes into the upper 32 bits, so the key is the same whichever strand comes
// first: 7 with 3 and 3 with 7 both give (3 << 32) | 7.
uint64_t PairKey(const TvoStrand* A, const TvoStrand* B) {
  const auto a = static_cast<uint64_t>(std::min(A->Index, B->Index));
  const auto b = static_cast<uint64_t>(std::max(A->Index, B->Index));
  return (a << 32) | b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tip offsets

float TvoSupportRun::TipOffsetForSlope(float Alpha, float L) const {
  const float st = C.GetStrandThickness(), ih = C.GetInterfaceHeight();
  const float k = std::min(L, st);
  const float delta = std::atan2(st / 2, ih);
  // delta is half the opening angle of the tip. A slope at least that steep gets no offset, which
  // also keeps the second sine below from turning the result negative.
  if (delta - Alpha <= 0) return 0;
  const float gamma = std::atan2(ih, st / 2);
  return std::sin(delta + Alpha) * std::sin(delta - Alpha) * k / std::sin(2 * gamma) /
         std::sin(kGeneratePrinterSupportsGeometryPi / 2 - Alpha);
}

float TvoSupportRun::TopTipOffset(const TSysVertex* V) const {
  const bool constant = C.GetConstantTipPointLength();
  const bool lowest = IsLowestPoint(V);
  if (!constant && lowest) return C.GetLowestPointsIntersection();
  // Starts above any unit normal's Z, so a vertex without facets falls into the m >= 0 case below
  // and gets the offset for surfaces that do not face down.
  float m = 2;
  for (TSysFacet* f : FacetsOf(V)) m = std::min(m, f->Normal.Z);
  const float l = lowest ? C.GetLowestPointsTipPointLength() : C.GetTopTipPointLength();
  const float st = C.GetStrandThickness(), ih = C.GetInterfaceHeight();
  if (m >= 0) return constant ? std::min(l, st) * ih / st : C.GetTopInterfaceIntersection();
  // The most downward facet decides. Its angle is taken in degrees to compare with ESA, and the
  // clamp keeps a normal slightly longer than 1 from giving asin a NaN.
  const float alpha = std::min(ESA, std::fabs(std::asin(std::clamp(-m, -1.0f, 1.0f))) / kSupportDegToRad);
  if (constant) return TipOffsetForSlope(alpha * kSupportDegToRad, l);
  // The extra grows linearly up to its full amount at ESA. With ESA 45 and m = -0.5, alpha is 30
  // and two thirds of the extra is added.
  return alpha / ESA * C.GetTopIntersectionExtra() + C.GetTopInterfaceIntersection();
}

float TvoSupportRun::BottomTipOffset(const TSysFacet* F) const {
  const bool constant = C.GetConstantTipPointLength();
  // A missing facet counts as z = 0 and so takes the last return, like a facet that is vertical or
  // faces down.
  const float z = F ? F->Normal.Z : 0;
  const float st = C.GetStrandThickness(), ih = C.GetInterfaceHeight();
  if (z > 0) {
    const float alpha = std::min(ESA, std::fabs(std::asin(std::min(z, 1.0f))) / kSupportDegToRad);
    if (constant) return TipOffsetForSlope(alpha * kSupportDegToRad, C.GetBottomTipPointLength());
    return alpha / ESA * C.GetBottomIntersectionExtra() + C.GetBottomInterfaceIntersection();
  }
  return constant ? std::min(C.GetBottomTipPointLength(), st) * ih / st : C.GetBottomInterfaceIntersection();
}

// ---------------------------------------------------------------------------
// Strands

void TvoSupportRun::BuildStrandGeometry() {
  for (const auto& s : Strands) AddStrandMesh(*s);
}

// Builds two strips crossing at right angles along the strand's axis, ten corners in all. Corners
// 0 to 5 form the strip that is wide in X, with its tips, and 6 to 9 the one wide in Y. The widths
// follow the world axes even when the strand leans.
void TvoSupportRun::AddStrandMesh(const TvoStrand& S) {
  const float ih = C.GetInterfaceHeight(), h = C.GetStrandThickness() / 2;
  const TVector3f v = S.Vertex->Position(), e = S.EndPoint;
  const TVector3f dir = VectorNormalize3f(VectorSub3f(e, v));
  // dir runs from the vertex towards the end point, so the negative distance pushes the tip back
  // past the vertex, away from the strand. The full width q starts one interface height further
  // down the axis.
  const TVector3f t = Along(v, dir, -TopTipOffset(S.Vertex));
  const TVector3f q = Along(t, dir, ih);
  TVector3f b;
  if (S.OnPlatform()) {
    // A strand that runs practically level has no usable crossing with Z = 0. It is left out
    // before the division, and before anything has been added to Out.
    if (std::fabs(dir.Z) < 1e-12f) return;
    // Extends the axis to Z = 0 whatever the end point's own height: from v.Z = 10 with dir.Z =
    // -0.5 the distance is 20.
    b = Along(v, dir, -v.Z / dir.Z);
  } else {
    b = Along(e, dir, BottomTipOffset(S.Facet));
  }
  const TVector3f r = Along(b, dir, -ih);
  // With base interfaces on, a platform strand keeps its full width down to the plate. Otherwise
  // it narrows to the point b over the last interface height.
  const TVector3f p = S.OnPlatform() && C.GetFoundationBaseInterfaces() ? b : r;
  const TVector3f x = {h, 0, 0}, y = {0, h, 0};
  const TVector3f corners[10] = {VectorAdd3f(q, x),
                                 t,
                                 VectorSub3f(q, x),
                                 VectorSub3f(p, x),
                                 b,
                                 VectorAdd3f(p, x),
                                 VectorAdd3f(q, y),
                                 VectorSub3f(q, y),
                                 VectorSub3f(p, y),
                                 VectorAdd3f(p, y)};
  TSysVertex* n[10];
  for (int i = 0; i < 10; ++i) n[i] = Out.AddVertex(corners[i]);
  Out.AddFacet(n[0], n[1], n[2]);
  Out.AddFacet(n[0], n[2], n[5]);
  Out.AddFacet(n[2], n[3], n[5]);
  Out.AddFacet(n[3], n[4], n[5]);
  Out.AddFacet(n[6], n[7], n[9]);
  Out.AddFacet(n[7], n[8], n[9]);
  // The strip wide in Y has only its body so far. These two facets give it tips as well, sharing
  // the points t and b with the other strip.
  if (C.GetThreeDimensionalInterfaces()) {
    Out.AddFacet(n[1], n[6], n[7]);
    Out.AddFacet(n[4], n[8], n[9]);
  }
}

// ---------------------------------------------------------------------------
// Links

void TvoSupportRun::FindTwoNearestStrands(const TvoStrand* S, TvoStrand*& Nearest, TvoStrand*& Second) const {
  Nearest = Second = nullptr;
  const TVector3f p = S->Vertex->Position();
  int32_t ci, cj;
  Grid->CellOf(p.X, p.Y, ci, cj);
  std::vector<TvoStrand*> found;
  float d1 = INFINITY, d2 = INFINITY;
  auto take = [&](TvoStrand* o) {
    if (o == S || !OverlapInHeight(S, o)) return;
    found.push_back(o);
    const float d = SupportXYDistance(S, o);
    if (d < d1) {
      d2 = d1;
      d1 = d;
    } else if (d < d2) {
      d2 = d;
    }
  };
  // Rings of cells outwards until two candidates lie nearer than any cell
  // not yet read can be.
  for (int32_t ring = 0;; ++ring) {
    for (int32_t dj = -ring; dj <= ring; ++dj)
      for (int32_t di = -ring; di <= ring; ++di)
        if (std::max(std::abs(di), std::abs(dj)) == ring) Grid->VisitCell(ci + di, cj + dj, take);
    // After ring 2 with cells of size 5, a strand not yet read is at least 10 away, wherever in
    // its cell S lies. While fewer than two are found d2 is infinite, so only RingOutside can end
    // the walk.
    if (d2 <= static_cast<float>(ring) * Grid->CellSize() || Grid->RingOutside(ci, cj, ring)) break;
  }
  // In list order, so that ties go as a walk over the list would take them.
  std::sort(found.begin(), found.end(), [](const TvoStrand* a, const TvoStrand* b) { return a->Index < b->Index; });
  float best = INFINITY, second = INFINITY;
  for (TvoStrand* o : found) {
    const float d = SupportXYDistance(S, o);
    // The <= lets a later strand at the same distance become Nearest and moves the earlier one to
    // Second. Distances 5, 3, 3 in list order give the third strand as Nearest and the second as
    // Second.
    if (d <= best) {
      second = best;
      Second = Nearest;
      best = d;
      Nearest = o;
    } else if (d < second) {
      second = d;
      Second = o;
    }
  }
}

// The foundation parts must be merged before the walls are built, because the bridges join Links
// there and need walls and braces like other links.
void TvoSupportRun::BuildLinksAndBraces() {
  std::unordered_set<uint64_t> linked;
  for (const auto& s : Strands) {
    TvoStrand *n1, *n2;
    FindTwoNearestStrands(s.get(), n1, n2);
    // Two strands that are each other's neighbours would ask for the same link twice. The insert
    // succeeds only the first time, so walls and braces are not doubled.
    for (TvoStrand* o : {n1, n2})
      if (o && linked.insert(PairKey(s.get(), o)).second) {
        auto link = std::make_unique<TvoStrandLinks>();
        link->A = s.get();
        link->B = o;
        Links.push_back(std::move(link));
      }
  }
  if (C.GetMergeFoundationParts()) GatherFoundationParts();
  for (const auto& l : Links)
    if (l->A->OnPlatform() && l->B->OnPlatform()) AddFoundationWall(*l);
  for (const auto& l : Links) AddBraces(*l);
}

// ---------------------------------------------------------------------------
// Foundation

namespace {

// The strands a bridge may reach (strand A of the links of the parts not yet
// taken in) in a k-d tree over x and y that forgets a part's strands when it
// is taken in. A target's place in the list is its rank on ties: by part,
// then by the first link naming it.
class TBridgeTargets {
 public:
  struct TTarget {
    TVector3f P;
    int32_t Strand;
    int32_t Part;
  };

  // Keeps a reference to Targets, not a copy, so the list must be complete before this call and
  // must outlive the tree.
  explicit TBridgeTargets(const std::vector<TTarget>& Targets)
      : targets_(Targets),
        order_(Targets.size()),
        place_(Targets.size()),
        present_(Targets.size(), 1),
        count_(Targets.size(), 0) {
    std::iota(order_.begin(), order_.end(), 0);
    Build(0, order_.size(), 0);
    for (size_t i = 0; i < order_.size(); ++i) place_[size_t(order_[i])] = i;
  }

  // Walks the same midpoints as Build down to the target's place, lowering the counts on the way.
  // With 7 targets and place 5 it visits nodes 3 and 5. Call it once per target at most, since a
  // second call would lower the counts again.
  void Remove(int32_t Target) {
    const size_t at = place_[size_t(Target)];
    size_t lo = 0, hi = order_.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      --count_[mid];
      if (at == mid) {
        present_[mid] = 0;
        return;
      }
      if (at < mid)
        hi = mid;
      else
        lo = mid + 1;
    }
  }

  // The target still held nearest to P by XY distance, the lowest rank on
  // ties; false when none lies at a finite distance.
  bool Nearest(const TVector3f& P, int32_t& Target, float& Distance) const {
    Distance = INFINITY;
    Target = -1;
    Search(0, order_.size(), 0, P, Distance, Target);
    return Target >= 0;
  }

 private:
  // The tree needs no child pointers: the middle of a range is its node and the two halves are its
  // subtrees, with the axis alternating by level. Remove and Search must split ranges in the same
  // way.
  void Build(size_t Lo, size_t Hi, int Axis) {
    if (Hi - Lo == 0) return;
    const size_t mid = Lo + (Hi - Lo) / 2;
    std::nth_element(order_.begin() + std::ptrdiff_t(Lo), order_.begin() + std::ptrdiff_t(mid),
                     order_.begin() + std::ptrdiff_t(Hi),
                     [&](int32_t a, int32_t b) { return Coordinate(a, Axis) < Coordinate(b, Axis); });
    count_[mid] = int32_t(Hi - Lo);
    Build(Lo, mid, 1 - Axis);
    Build(mid + 1, Hi, 1 - Axis);
  }
  float Coordinate(int32_t T, int Axis) const { return Axis == 0 ? targets_[size_t(T)].P.X : targets_[size_t(T)].P.Y; }

  void Search(size_t Lo, size_t Hi, int Axis, const TVector3f& P, float& Best, int32_t& BestRank) const {
    if (Lo >= Hi) return;
    const size_t mid = Lo + (Hi - Lo) / 2;
    if (count_[mid] == 0) return;
    const int32_t t = order_[mid];
    if (present_[mid]) {
      const float d = SupportXYDistance(P, targets_[size_t(t)].P);
      // BestRank starts at -1, so a target at infinite distance passes neither test and is not
      // taken.
      if (d < Best || (d == Best && t < BestRank)) {
        Best = d;
        BestRank = t;
      }
    }
    // Rounding keeps the order of the coordinates, so no distance computed
    // to a strand beyond the split is below the difference to the split; a
    // side at exactly the best distance is read for its ranks.
    const float q = Axis == 0 ? P.X : P.Y;
    const float gap = q - Coordinate(t, Axis);
    // The side P lies on is read first, so that Best is small when the other side is judged. For
    // P.X = 10 and a split at 14 the gap is -4, and a Best of 3 skips the upper side.
    const bool lowFirst = gap <= 0;
    for (int side = 0; side < 2; ++side) {
      const bool low = (side == 0) == lowFirst;
      if (side == 1 && std::fabs(gap) > Best) return;
      if (low)
        Search(Lo, mid, 1 - Axis, P, Best, BestRank);
      else
        Search(mid + 1, Hi, 1 - Axis, P, Best, BestRank);
    }
  }

  const std::vector<TTarget>& targets_;
  std::vector<int32_t> order_;
  std::vector<size_t> place_;
  std::vector<uint8_t> present_;
  // The targets still held below each node.
  std::vector<int32_t> count_;
};

}  // namespace

// Grows part 0 as a walk over all its strands and every other part's
// targets would, but through a heap of each source strand's nearest target:
// the top, unless its target's part was taken in meanwhile, is the shortest
// bridge of all, with the rule's ties (part, then source strand in part 0's
// order, then target) in the heap's order.
std::vector<TvoLinkEnds> BridgeFoundationParts(const std::vector<TVector3f>& XY,
                                               const std::vector<std::vector<TvoLinkEnds>>& Parts) {
  std::vector<TvoLinkEnds> bridges;
  if (Parts.size() < 2) return bridges;
  auto at = [&XY](int32_t s) { return XY[static_cast<size_t>(s)]; };
  std::vector<TBridgeTargets::TTarget> targets;
  std::vector<size_t> firstTarget(Parts.size() + 1, 0);
  std::vector<int32_t> targetPart(XY.size(), -1);
  for (size_t k = 1; k < Parts.size(); ++k) {
    firstTarget[k] = targets.size();
    // A strand may be A of several links of its part but is listed once. Targets of one part lie
    // together, from firstTarget[k] up to firstTarget[k + 1], which lets takeIn remove them as a
    // range.
    for (const TvoLinkEnds& l : Parts[k])
      if (targetPart[size_t(l.A)] != int32_t(k)) {
        targetPart[size_t(l.A)] = int32_t(k);
        targets.push_back({at(l.A), l.A, int32_t(k)});
      }
  }
  firstTarget[Parts.size()] = targets.size();
  TBridgeTargets tree(targets);

  struct TCandidate {
    float Distance;
    int32_t Part, Source, Target;
    // Ordered so that the heap's top is the rule's choice.
    bool operator<(const TCandidate& o) const {
      // The comparison is reversed because priority_queue puts the largest element on top, and
      // here the smallest tuple has to come first.
      return std::tie(Distance, Part, Source, Target) > std::tie(o.Distance, o.Part, o.Source, o.Target);
    }
  };
  std::priority_queue<TCandidate> heap;
  std::vector<int32_t> sources;
  std::vector<uint8_t> isSource(XY.size(), 0);
  std::vector<uint8_t> merged(Parts.size(), 0);
  // The argument is a place in sources, not a strand index, so that ties go to the strand taken in
  // first. Nothing is pushed once no target is left.
  auto look = [&](int32_t source) {
    int32_t t;
    float d;
    if (tree.Nearest(at(sources[size_t(source)]), t, d)) heap.push({d, targets[size_t(t)].Part, source, t});
  };
  // The part's targets are removed before its strands look around. Otherwise a new source could
  // find a target in its own part.
  auto takeIn = [&](size_t k) {
    merged[k] = 1;
    for (size_t t = firstTarget[k]; t < firstTarget[k + 1]; ++t) tree.Remove(int32_t(t));
    for (const TvoLinkEnds& l : Parts[k])
      for (int32_t s : {l.A, l.B})
        if (!isSource[size_t(s)]) {
          isSource[size_t(s)] = 1;
          sources.push_back(s);
          look(int32_t(sources.size() - 1));
        }
  };
  takeIn(0);
  // For strands at x = 0, 5 and 7 in three parts, the first bridge is 0 to 5. The strand at 5 then
  // offers distance 2 against 7 from the first, so the second bridge is 5 to 7.
  while (bridges.size() + 1 < Parts.size() && !heap.empty()) {
    const TCandidate c = heap.top();
    heap.pop();
    if (!merged[size_t(c.Part)]) {
      bridges.push_back({sources[size_t(c.Source)], targets[size_t(c.Target)].Strand});
      takeIn(size_t(c.Part));
    }
    // The popped entry was this source's only one, so it must look again whether or not the bridge
    // was made. An outdated entry does no harm to the order: removals can only make a source's
    // nearest distance grow, so it comes up early, not late.
    look(c.Source);
  }
  return bridges;
}

// Relies on a strand's Index being its place in Strands, both for the arrays sized by Strands and
// for turning bridge ends back into strands.
void TvoSupportRun::GatherFoundationParts() {
  std::vector<std::unique_ptr<TvoStrandLinks>> kept, setAside;
  for (auto& l : Links) (l->A->OnPlatform() && l->B->OnPlatform() ? kept : setAside).push_back(std::move(l));
  Links.clear();

  // Links sharing a strand, directly or through others, form one part.
  std::vector<size_t> parent(kept.size());
  std::iota(parent.begin(), parent.end(), size_t(0));
  // Follows parents to the group's representative and shortens the path on the way.
  auto root = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::vector<int64_t> lastLinkOf(Strands.size(), -1);
  for (size_t i = 0; i < kept.size(); ++i)
    for (const TvoStrand* s : {kept[i]->A, kept[i]->B}) {
      int64_t& last = lastLinkOf[static_cast<size_t>(s->Index)];
      // Joins this link to the previous one naming the same strand. With links 0-1, 2-3 and 1-2,
      // the third joins the first through strand 1 and the second through strand 2, leaving one
      // part.
      if (last >= 0) parent[root(static_cast<size_t>(last))] = root(i);
      last = static_cast<int64_t>(i);
    }
  std::vector<std::vector<size_t>> parts;
  std::vector<int64_t> partOfRoot(kept.size(), -1);
  for (size_t i = 0; i < kept.size(); ++i) {
    // Parts are numbered by their first link, so part 0, from which the bridges grow, holds the
    // first platform link.
    int64_t& p = partOfRoot[root(i)];
    if (p < 0) {
      p = static_cast<int64_t>(parts.size());
      parts.emplace_back();
    }
    parts[static_cast<size_t>(p)].push_back(i);
    kept[i]->Visited = 1;
  }

  std::vector<TVector3f> xy(Strands.size());
  for (const auto& s : Strands) xy[static_cast<size_t>(s->Index)] = s->Vertex->Position();
  std::vector<std::vector<TvoLinkEnds>> ends(parts.size());
  for (size_t k = 0; k < parts.size(); ++k)
    for (size_t i : parts[k]) ends[k].push_back({kept[i]->A->Index, kept[i]->B->Index});
  std::vector<std::unique_ptr<TvoStrandLinks>> bridges;
  for (const TvoLinkEnds& b : BridgeFoundationParts(xy, ends)) {
    auto link = std::make_unique<TvoStrandLinks>();
    link->A = Strands[static_cast<size_t>(b.A)].get();
    link->B = Strands[static_cast<size_t>(b.B)].get();
    bridges.push_back(std::move(link));
  }
  for (auto* list : {&kept, &bridges, &setAside})
    for (auto& l : *list) Links.push_back(std::move(l));
}

// The wall is an upright quad from the strands' end points up to their tops. Adaptive tops lie the
// foundation height below the strand's vertex, but at least 0.1 above its end.
void TvoSupportRun::AddFoundationWall(const TvoStrandLinks& L) {
  const bool adaptive = C.GetAdaptiveFoundationHeight();
  auto height = [&](const TvoStrand* s) {
    return adaptive ? std::max(0.1f, s->Vertex->Z - C.GetFoundationHeight()) : C.GetFoundationHeight();
  };
  const TVector3f ea = L.A->EndPoint, eb = L.B->EndPoint;
  TVector3f ta = {ea.X, ea.Y, ea.Z + height(L.A)}, tb = {eb.X, eb.Y, eb.Z + height(L.B)};
  if (adaptive) {
    auto meets = [&] {
      TSysFacet* hit = nullptr;
      TVector3f point;
      Work.Facets.GetSearchCube()->IntersectLine(ta, VectorSub3f(tb, ta), 0, 1, hit, point);
      return hit != nullptr;
    };
    if (meets()) {
      // Lowers by 0.25 a step until the line between the tops clears the model. From 0.3 the next
      // step stops at 0.1, where the loop ends even if the line still hits.
      ta.Z = tb.Z = std::min(ta.Z, tb.Z);
      // Both tops go down together: the wall's top stays level.
      while (meets() && ta.Z > 0.1f) ta.Z = tb.Z = std::max(0.1f, ta.Z - 0.25f);
    }
  }
  TSysVertex* a = Out.AddVertex(ea);
  TSysVertex* b = Out.AddVertex(eb);
  TSysVertex* c = Out.AddVertex(ta);
  TSysVertex* d = Out.AddVertex(tb);
  Out.AddFacet(a, b, c);
  Out.AddFacet(b, d, c);
}

// ---------------------------------------------------------------------------
// Braces

void TvoSupportRun::AddBraceStrip(const TVector3f& P, const TVector3f& Q, float U) {
  TSysVertex* n0 = Out.AddVertex({P.X, P.Y, P.Z - U});
  TSysVertex* n1 = Out.AddVertex({Q.X, Q.Y, Q.Z - U});
  TSysVertex* n2 = Out.AddVertex({P.X, P.Y, P.Z + U});
  TSysVertex* n3 = Out.AddVertex({Q.X, Q.Y, Q.Z + U});
  Out.AddFacet(n0, n1, n2);
  Out.AddFacet(n1, n3, n2);
  ++BraceCount;
}

// Puts crossed pairs of diagonals between the two strands, layer by layer. Links whose diagonals
// would be too flat get none: with a layer height of 10 and a steepness of 45 degrees, strands
// must stand closer than 10.
void TvoSupportRun::AddBraces(const TvoStrandLinks& L) {
  const float layer = C.GetProjectionLayerHeight(), gap = C.GetProjectionLayerDistance();
  const float thickness = C.GetProjectionThickness(), ih = C.GetInterfaceHeight();
  const TvoStrand *sa = L.A, *sb = L.B;
  const float d = SupportXYDistance(sa, sb);
  // Two strands at one place would give a brace of no length and no width.
  if (!(d < layer / std::tan(C.GetProjectionSteepness() * kSupportDegToRad)) || d <= 1e-6f) return;
  const TVector3f va = sa->Vertex->Position(), vb = sb->Vertex->Position();
  const TVector3f ea = sa->EndPoint, eb = sb->EndPoint;
  if (!(va.Z > ea.Z) || !(vb.Z > eb.Z)) return;
  // Scaled to a rise of 1 in Z, so onA and onB can find the point at a given height directly. For
  // a strand from (0,0,0) to (2,0,10), height 5 gives (1,0,5).
  const TVector3f a = VectorScale3f(VectorSub3f(va, ea), 1 / (va.Z - ea.Z));
  const TVector3f b = VectorScale3f(VectorSub3f(vb, eb), 1 / (vb.Z - eb.Z));
  // Half the strip's upright height, chosen so that its width across the slope equals the
  // thickness. With layer 3, d 4 and thickness 1, w is 0.625, and 1.25 * 4 / 5 gives back 1.
  const float w = std::sqrt(layer * layer + d * d) * thickness / (2 * d);
  float lo = std::max(ea.Z, eb.Z) + w;
  if (!sa->OnPlatform() || !sb->OnPlatform()) lo += ih;
  const float hi = std::min(va.Z, vb.Z) - ih - w;
  const float span = hi - lo;
  float k;
  // If there is room for one layer but not for two with their gap, it is centred: lo 1, layer 10
  // and span 14 start at 3. Otherwise k - w is rounded up to a multiple of layer + gap, so layers
  // of different links line up.
  if (layer <= span && span < 2 * layer + gap)
    k = lo + (span - layer) / 2;
  else
    k = std::ceil((lo - w) / (layer + gap)) * (layer + gap) + w;
  auto onA = [&](float z) { return Along(ea, a, z - ea.Z); };
  auto onB = [&](float z) { return Along(eb, b, z - eb.Z); };
  while (k + layer < hi) {
    const TVector3f p = onA(k), q = onB(k + layer);
    const TVector3f pq = VectorSub3f(p, q);
    // Worked out afresh for each layer, because leaning strands change their distance with height
    // while w uses only the distance between the vertices.
    const float u = VectorLength3f(pq) * thickness / (2 * std::hypot(pq.X, pq.Y));
    if (!IsSegmentTooClose(p, q)) AddBraceStrip(p, q, u);
    const TVector3f p2 = onA(k + layer), q2 = onB(k);
    // The two diagonals are tested separately, so one of a pair can be built where the other is
    // too close to the object.
    if (!IsSegmentTooClose(p2, q2)) AddBraceStrip(p2, q2, u);
    k += layer + gap;
  }
}
