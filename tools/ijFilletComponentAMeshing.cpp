// The implicit fillet component's meshing of the band between the contact
// curves: organic (band selection, refinement, optimisation onto the
// surface, decimation and swapping) or straight (cuts along both curves,
// refinement and optimisation).

#include <bit>
#include <unordered_map>
#include <unordered_set>

#include "meshops/ComponentWrapperUnit.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijMeshOptimizationComponentA.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/puCollisionBaseComponentA.h"
#include "model/core/FacetCurveSegmentUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/operations/puFacetCutComponentA.h"
#include "tools/ijFilletRun.h"

namespace {

// Leaves the whole meshing by exception, so a trace guard on the stack still cleans its model on
// the way out. Without an argument it gives the text that suggests a smaller radius.
[[noreturn]] void MeshingFail(const std::string& Text = kFilletFailedText) { throw Exception(Text); }

// The curve records a trace hangs on the facets go, and with them the
// trace's working marks, however the step ends.
class TTraceRecordsGuard {
 public:
  explicit TTraceRecordsGuard(TSysModel& AModel) : model_(AModel) {}
  // The mask 0x3F keeps the low six flag bits, the selection bit 1 among them, and drops
  // everything above. The guard holds only a reference, so the model has to outlive it.
  ~TTraceRecordsGuard() {
    FreeFacetIntersectLists(model_);
    model_.Facets.AndFlags(0x3F);
    model_.Vertices.AndFlags(0x3F);
  }
  TTraceRecordsGuard(const TTraceRecordsGuard&) = delete;
  TTraceRecordsGuard& operator=(const TTraceRecordsGuard&) = delete;

 private:
  TSysModel& model_;
};

std::vector<TVector3f> ToSingles(const TPointList& Points) {
  std::vector<TVector3f> v;
  v.reserve(Points.size());
  for (const TVector3d& p : Points) v.push_back(Vector3dTo3f(p));
  return v;
}

// The distinct corners of the facets at V other than V, in link order.
template <class Visit>
void ForEachNeighbour(TSysVertex* V, Visit&& visit) {
  // The first 64 distinct neighbours sit on the stack and only the surplus goes to the heap, so a
  // vertex of ordinary valence costs no allocation. The facet links are being walked while visit
  // runs, so visit must not change them.
  TSysVertex* seen[64];
  size_t count = 0;
  std::vector<TSysVertex*> more;
  for (TSysFacet* f : FacetsOf(V))
    for (TSysVertex* c : f->Vertex) {
      if (c == V) continue;
      bool known = false;
      for (size_t i = 0; i < count && !known; ++i) known = seen[i] == c;
      for (size_t i = 0; i < more.size() && !known; ++i) known = more[i] == c;
      if (known) continue;
      if (count < 64)
        seen[count++] = c;
      else
        more.push_back(c);
      visit(c);
    }
}

}  // namespace

void TijFilletComponentA::TRun::RecalcNormals() { work_->RecalcNormals(nullptr, true, true); }

void TijFilletComponentA::TRun::Refine(float MaxEdgeAngle, float From, float To) {
  TkuRefineComponentA refine;
  refine.OModel = work_.get();
  refine.Selection = true;
  refine.SetMaxEdgeAngle(MaxEdgeAngle);
  owner_.ShareGauge(refine, From, To);
  if (refine.Execute() != 0) MeshingFail("cannot rebuild kuRefineComponentA");
}

// Moves the selected band towards surface_, which serves as the reference. From and To are
// fractions of the run: 0.25 becomes 25 percent before it is converted to a gauge position.
void TijFilletComponentA::TRun::Optimise(float SpringConstant, float From, float To) {
  TijMeshOptimizationComponentA optimiser;
  optimiser.OModel = work_.get();
  optimiser.RefModel = surface_;
  optimiser.SpringConstant = SpringConstant;
  optimiser.MaxIter = 20;
  optimiser.Gauge = owner_.ProgressGauge;
  optimiser.GaugeStartVal = owner_.PercentToProgress(100 * From);
  optimiser.GaugeEndVal = owner_.PercentToProgress(100 * To);
  if (optimiser.Execute() != 0) MeshingFail(optimiser.MessageText.empty() ? kFilletFailedText : optimiser.MessageText);
}

// Destroys the previous work model, so facet and vertex pointers taken from it are dead
// afterwards. The surface traces its curves over its own Model pointer, which therefore has to
// follow the swap.
void TijFilletComponentA::TRun::ReplaceWorkModel(std::unique_ptr<TSysModel> Model) {
  work_ = std::move(Model);
  work_->Facets.ClearTraceData();
  work_->BuildVertexFacetLinks(/*UsePool=*/true);
  RecalcNormals();
  surface_->Model = work_.get();
}

// ---------------------------------------------------------------------------
// Organic

void TijFilletComponentA::TRun::OrganicBandSelection() {
  // Leaves bit 1 on the facets of the band and clears it on the others. Both curves are traced,
  // the corners of the crossed facets are tagged by curve, a vertex between the curves is sought
  // as seed, and a flood from it marks the band's vertices.
  TSysModel& m = *work_;
  m.FreeVertexFacetLinks();
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // The facets may have moved since the cube was made.
  m.Facets.FreeSearchCube();
  std::vector<TSysFacet*> a, b;
  {
    // Each trace has its own guard, so curve 1's records are gone before curve 2 is traced. The
    // facet pointers collected in a and b stay usable, as only the records are freed.
    TTraceRecordsGuard records(m);
    surface_->SetCrossings1(&a);
  }
  owner_.CrossingPoints1 = ToSingles(surface_->CrossingPoints1);
  {
    TTraceRecordsGuard records(m);
    surface_->SetCrossings2(&b);
  }
  owner_.CrossingPoints2 = ToSingles(surface_->CrossingPoints2);

  // Side tags: bit 1 on the corners of curve 1's facets, bit 2 on curve 2's.
  std::unordered_map<const TSysVertex*, uint8_t> tags;
  auto tagOf = [&](const TSysVertex* v) {
    auto it = tags.find(v);
    return it == tags.end() ? uint8_t{0} : it->second;
  };
  // On the second call the facets still carry the selection of the first; the flood reads bit 1 as
  // "crossed by a curve", so old marks would block it in the wrong places.
  m.Facets.AndFlags(~1u);
  for (TSysFacet* f : a) {
    f->Flags |= 1;
    for (TSysVertex* c : f->Vertex) tags[c] |= 1;
  }
  for (TSysFacet* f : b) {
    f->Flags |= 1;
    for (TSysVertex* c : f->Vertex) tags[c] |= 2;
  }

  std::unordered_set<const TSysVertex*> marked;
  std::vector<TSysVertex*> stack;
  // Marks and counts every vertex it reaches from Start; answers the tags met.
  auto flood = [&](TSysVertex* Start, int64_t& Count) {
    uint8_t met = 0;
    Count = 0;
    // A start that an earlier flood reached answers 0 with a count of 0, so one region is never
    // counted twice.
    if (!marked.insert(Start).second) return met;
    stack.assign(1, Start);
    while (!stack.empty()) {
      TSysVertex* v = stack.back();
      stack.pop_back();
      ++Count;
      met |= tagOf(v);
      // A step along an edge is refused when both its facets are crossed and its ends share
      // exactly one tag. Tags 1 and 1 share 1, one bit, and block; 3 and 3 share two bits and
      // pass; 1 and 2 share none and pass. An edge without a second facet is not followed either.
      ForEachNeighbour(v, [&](TSysVertex* w) {
        if (marked.count(w)) return;
        TSysFacet *f1 = nullptr, *f2 = nullptr;
        if (!m.Facets.GetEdgeFacets(v, w, f1, f2) || !f2) return;
        // Along a curve's strip: its sides stay apart.
        if ((f1->Flags & 1) && (f2->Flags & 1) && std::popcount(unsigned(tagOf(v) & tagOf(w))) == 1) return;
        marked.insert(w);
        stack.push_back(w);
      });
    }
    return met;
  };

  // A corner tagged by both curves means that their strips touch, and it serves as seed directly;
  // the last one found wins.
  TSysVertex* seed = nullptr;
  for (TSysFacet* f : b)
    for (TSysVertex* c : f->Vertex)
      if (tagOf(c) & 1) seed = c;
  // The strips are apart, so the vertices around curve 1's strip are tried as starts. A flood that
  // meets both tags (1 | 2 = 3) joins the curves. Two such regions can exist, for instance when
  // the rest of the model also links the curves; the one with fewer vertices is then taken.
  if (!seed) {
    std::vector<TSysVertex*> candidates;
    std::unordered_set<const TSysVertex*> listed;
    int64_t bestCount = 0;
    int32_t hits = 0;
    for (TSysFacet* f : a) {
      for (TSysVertex* c : f->Vertex)
        for (TSysFacet* g : FacetsOf(c))
          for (TSysVertex* x : g->Vertex)
            if (listed.insert(x).second) candidates.push_back(x);
      // The candidate list grows with each facet and is walked from its beginning again; those
      // already reached cost only a failed insert in the flood.
      for (size_t i = 0; i < candidates.size() && hits < 2; ++i) {
        if (tagOf(candidates[i]) == 1) continue;
        int64_t count = 0;
        if (flood(candidates[i], count) != 3) continue;
        ++hits;
        if (!seed || count < bestCount) {
          seed = candidates[i];
          bestCount = count;
        }
      }
      if (hits >= 2) break;
    }
  }
  // No vertex joins the two curves' strips: the band cannot be found.
  if (!seed) MeshingFail();
  // The trial floods left their marks, the seed's included; without this the final flood would
  // return at once.
  marked.clear();
  int64_t count = 0;
  flood(seed, count);
  // The flood may stop short of the far side of a strip, so all corners of the crossed facets are
  // added. Facets that the curves run through thus belong to the band as a whole.
  for (const std::vector<TSysFacet*>* set : {&a, &b})
    for (TSysFacet* f : *set)
      for (TSysVertex* c : f->Vertex) marked.insert(c);
  for (TSysFacet* f : m.Facets) {
    const bool all = marked.count(f->Vertex[0]) && marked.count(f->Vertex[1]) && marked.count(f->Vertex[2]);
    f->Flags = all ? f->Flags | 1 : f->Flags & ~1u;
  }
}

void TijFilletComponentA::TRun::MeshOrganic() {
  OrganicBandSelection();
  Refine(180, 0.1f, 0.25f);
  RecalcNormals();
  // Refinement changed the facets, so the curves are traced and the band is selected anew on the
  // finer mesh.
  OrganicBandSelection();
  // Has to come after the last tracing, because the solutions receive indices into the crossing
  // points, and before the optimiser, which evaluates the surface.
  surface_->Densify();
  // Springs of 3.0 against a pull of weight 1 make the band a membrane
  // that cuts 0.5 mm inside a 2 mm fillet on a cylinder rim; the straight
  // meshing's 0.05 lets the pull win and keeps the band within 0.05.
  Optimise(0.05f, 0.25f, 0.55f);
  RecalcNormals();

  // Widens the selection beyond the band, so that decimation, refinement and swapping also work on
  // the facets next to it and can blend the two.
  ExtendFacetSelection(work_.get(), 3);
  TkuDecimateComponentB decimate;
  decimate.OModel = work_.get();
  decimate.Selection = true;
  decimate.DecimationType = dtPercentage;
  decimate.Percentage = 35;
  owner_.ShareGauge(decimate, 0.6f, 0.75f);
  if (decimate.Execute() < 0) MeshingFail("cannot rebuild kuDecimateComponentB");
  Refine(180, 0.75f, 0.85f);
  TijEdgeSwapComponentA swap;
  swap.OModel = work_.get();
  swap.Iterations = 2;
  swap.Level = 0.7f;
  swap.OnlyEdgeSwapping = false;
  swap.Selection = true;
  // Its smoothing would move the selection's border too and fold the
  // unselected facets beside it into the band (a self-intersection on a
  // 150 k-facet cylinder's rim).
  swap.KeepBoundary = true;
  owner_.ShareGauge(swap, 0.85f, 1);
  if (swap.Execute() != 0) MeshingFail(swap.MessageText.empty() ? kFilletFailedText : swap.MessageText);
}

// ---------------------------------------------------------------------------
// Straight

void TijFilletComponentA::TRun::CutAlongCurve(bool First) {
  // Replaces the work model by one cut along a contact curve. The second call traces its curve
  // over the result of the first, since the surface has been pointed at it by then.
  TSysModel& m = *work_;
  FreeFacetIntersectLists(m);
  m.Facets.FreeSearchCube();
  auto next = std::make_unique<TSysModel>();
  {
    TTraceRecordsGuard records(m);
    if (First) {
      surface_->SetCrossings1(nullptr);
      owner_.CrossingPoints1 = ToSingles(surface_->CrossingPoints1);
    } else {
      surface_->SetCrossings2(nullptr);
      owner_.CrossingPoints2 = ToSingles(surface_->CrossingPoints2);
    }
    // Unlike the guard's 0x3F, this mask clears the selection bit as well, so the cut starts with
    // no facet selected.
    m.Facets.AndFlags(0x3E);
    // The cut wants the pieces in chain order with the tiny ones merged, as
    // the spline cut readies them.
    PrepareFacetCurveSegments(&m);
    TpuFacetCutComponentA cut;
    cut.IModel = &m;
    cut.OModel = next.get();
    cut.CreateCutBoundaries = false;
    cut.CutMethod = cmLsideUp;
    // Both passes read the same input and write to the same output, one for each side of the
    // curve. The first must leave the input alone; only the second may release it.
    cut.DeallocIModelDataPtr = dpdNone;
    if (cut.Execute() < 0) MeshingFail("Facet Cut Error");
    cut.CutMethod = cmRsideUp;
    cut.DeallocIModelDataPtr = dpdAll;
    if (cut.Execute() < 0) MeshingFail("Facet Cut Error");
  }
  // Stands outside the block on purpose: the guard refers to the old work model, which is
  // destroyed here.
  ReplaceWorkModel(std::move(next));
}

// Selects the band between the two cut curves: the crossing points are matched to vertices, one
// start is taken on either side of curve 1, both sides are flooded up to the curves, and one of
// them is chosen.
void TijFilletComponentA::TRun::StraightBandSelection() {
  TSysModel& m = *work_;
  TSearch3D search;
  if (search.BuildForVertices(m, /*SelectedOnly=*/false) != 0) MeshingFail();
  auto loopOf = [&](const TPointList& points) {
    std::vector<TSysVertex*> loop;
    for (const TVector3d& p : points) {
      const TVector3f q = Vector3dTo3f(p);
      TSysVertex* v = nullptr;
      search.FindClosestVertex(q, 2, v);
      // Only a vertex at exactly the narrowed crossing point counts; other crossings are skipped.
      // Repeats in a row are dropped too, as the pairs of neighbours are looked up as edges below.
      if (!v || VectorDistance3f(v->Position(), q) != 0) continue;
      if (loop.empty() || loop.back() != v) loop.push_back(v);
    }
    return loop;
  };
  const std::vector<TSysVertex*> v1 = loopOf(surface_->CrossingPoints1);
  const std::vector<TSysVertex*> v2 = loopOf(surface_->CrossingPoints2);
  std::unordered_set<const TSysVertex*> onLoop1(v1.begin(), v1.end()), onLoop2(v2.begin(), v2.end());
  auto onLoop = [&](const TSysVertex* v) { return onLoop1.count(v) || onLoop2.count(v); };

  TSysVertex *s1 = nullptr, *s2 = nullptr;
  // Looks for the first edge of curve 1 whose two opposite corners both lie off the curves; they
  // become the starts on its two sides. Neighbours in the loop that share no edge with two facets
  // fail the step, and a loop of fewer than two vertices ends in the failure after it.
  for (size_t i = 0; i + 1 < v1.size() && !s1; ++i) {
    TSysFacet *f1 = nullptr, *f2 = nullptr;
    if (!m.Facets.GetEdgeFacets(v1[i], v1[i + 1], f1, f2) || !f2) MeshingFail();
    TSysVertex* c1 = nullptr;
    TSysVertex* c2 = nullptr;
    for (TSysVertex* c : f1->Vertex)
      if (c != v1[i] && c != v1[i + 1]) c1 = c;
    for (TSysVertex* c : f2->Vertex)
      if (c != v1[i] && c != v1[i + 1]) c2 = c;
    if (c1 && c2 && c1 != c2 && !onLoop(c1) && !onLoop(c2)) {
      s1 = c1;
      s2 = c2;
    }
  }
  if (!s1) MeshingFail();

  struct TFlood {
    std::vector<TSysFacet*> Facets;
    bool Touches1 = false;
    bool Touches2 = false;
  };
  auto flood = [&](TSysVertex* Start) {
    TFlood r;
    std::unordered_set<const TSysVertex*> reached{Start};
    std::unordered_set<const TSysFacet*> taken;
    std::vector<TSysVertex*> stack{Start};
    while (!stack.empty()) {
      TSysVertex* v = stack.back();
      stack.pop_back();
      for (TSysFacet* f : FacetsOf(v)) {
        if (taken.insert(f).second) {
          r.Facets.push_back(f);
          for (const TSysVertex* c : f->Vertex) {
            r.Touches1 = r.Touches1 || onLoop1.count(c);
            r.Touches2 = r.Touches2 || onLoop2.count(c);
          }
        }
        // Vertices on a curve are never pushed, so the flood takes the facets that touch a curve
        // but does not pass over it.
        for (TSysVertex* c : f->Vertex)
          if (!onLoop(c) && reached.insert(c).second) stack.push_back(c);
      }
    }
    return r;
  };
  const TFlood a = flood(s1), b = flood(s2);
  // The band is the side that touches both curves. With 400 facets touching both and 90000
  // touching only curve 1, the 400 win by contact; if both sides or neither touch both, the
  // smaller facet count decides, and a tie gives b.
  const bool both1 = a.Touches1 && a.Touches2, both2 = b.Touches1 && b.Touches2;
  const bool smaller1 = a.Facets.size() < b.Facets.size();
  const TFlood& band = both1 && both2 ? (smaller1 ? a : b) : both1 ? a : both2 ? b : (smaller1 ? a : b);
  m.Facets.AndFlags(~1u);
  for (TSysFacet* f : band.Facets) f->Flags |= 1;
}

// Both cuts come first because each replaces the work model and clears the selection. Densify then
// finds the crossing points of both curves in place, and the optimiser gets the finished surface.
void TijFilletComponentA::TRun::MeshStraight() {
  CutAlongCurve(true);
  CutAlongCurve(false);
  StraightBandSelection();
  Refine(0, 0.1f, 0.4f);
  RecalcNormals();
  surface_->Densify();
  Optimise(0.05f, 0.4f, 1);
  RecalcNormals();
}
