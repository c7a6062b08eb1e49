/*
 * Reduces a mesh by contracting sides of its facets, as long as the result stays close to a
 * reference mesh. Execute makes the reference search if none was set, then runs one pass with the
 * given distance limit, or up to four passes with growing limits until a facet count is reached.
 * In each pass TPassA walks the facets, picks a point for a side with CollapsePoint, tests it with
 * Acceptable and contracts the side. The passes read their limits from the component, so Execute
 * changes those fields for a target run and restores them afterwards.
 */
#include "meshops/wyDecimateComponentA.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/math/wyLineUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "model/core/SysCreaseAngle.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

WB_REGISTER_CLASS(TwyDecimateComponentA);

namespace {

// Marks rim vertices during a pass. The bit has to fit in a byte, since Run hands it to
// MarkBoundaryVertices as uint8_t.
constexpr uint32_t kDecimateComponentARim = wfMark40;

TVector3f Centroid(const TVector3f& a, const TVector3f& b, const TVector3f& c) {
  return VectorScale3f(VectorAdd3f(VectorAdd3f(a, b), c), 1.0f / 3);
}

// The corners of F with A and B at P.
void MovedCorners(const TSysFacet* f, const TSysVertex* a, const TSysVertex* b, const TVector3f& p, TVector3f c[3]) {
  for (int i = 0; i < 3; ++i) c[i] = f->Vertex[i] == a || f->Vertex[i] == b ? p : f->Vertex[i]->Position();
}

// The sides a facet has tried, kept in its scratch pointer for one pass.
bool Tried(const TSysFacet* f, int k) { return (reinterpret_cast<uintptr_t>(f->GetTraceData()) >> k) & 1u; }
// The pointer is used as a small bit set and never followed: bit k stands for the side from corner
// k to the next, so sides 0 and 2 tried give the value 5.
void MarkTried(TSysFacet* f, int k) {
  f->SetTraceData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(f->GetTraceData()) | (uintptr_t{1} << k)));
}

// Runs on an exception too, so that no bit pattern stays behind in a field other code may read as
// an address.
struct TClearTried {
  TSysModel& m;
  ~TClearTried() {
    for (TSysFacet* f : m.Facets) f->SetTraceData(nullptr);
  }
};

class TPassA {
 public:
  TPassA(TwyDecimateComponentA& C, TSysModel& M, bool Stop) : c_(C), m_(M), stop_(Stop) {}
  void Run();

 private:
  bool Fragile(TSysVertex* v, TSysVertex* other, const TVector3f& d) const;
  // False when the side is refused.
  bool CollapsePoint(TSysVertex* a, TSysVertex* b, TSysFacet* f, TSysFacet* g, TVector3f& p) const;
  bool Acceptable(TSysVertex* a, TSysVertex* b, const TVector3f& p) const;

  TwyDecimateComponentA& c_;
  TSysModel& m_;
  bool stop_;
  // Cosines of the two angle limits, set at the start of Run. A wider angle has a smaller cosine,
  // so a dot product below the limit means too sharp a turn.
  float cosNormal_ = 0, cosFragile_ = 0;
};

bool TPassA::Fragile(TSysVertex* v, TSysVertex* other, const TVector3f& d) const {
  // A crease at V that does not run along the side.
  for (TSysFacet* f : FacetsOf(v)) {
    const int k = f->IndexOfVertex(v);
    TSysVertex* w = f->Vertex[(k + 1) % 3];
    // The side being contracted is itself no obstacle, however sharp the angle across it.
    if (w == other) continue;
    auto* across = FindNeighbourFacet(f, v, w);
    if (!across) continue;
    if (VectorDot3f(f->Normal, across->Facet->Normal) >= cosFragile_) continue;
    const TVector3f e = VectorNormalize3f(VectorSub3f(w->Position(), v->Position()));
    // A crease in line with the side, within about a quarter of a degree, survives when V slides
    // along it, so it does not pin V.
    if (std::fabs(VectorDot3f(e, d)) < 0.99999f) return true;
  }
  // Each inner side at V leaves V in one of its facets; rim vertices, whose
  // arriving rim side would be missed, never come here.
  return false;
}

bool TPassA::CollapsePoint(TSysVertex* a, TSysVertex* b, TSysFacet* f, TSysFacet* g, TVector3f& p) const {
  const TVector3f d = VectorNormalize3f(VectorSub3f(a->Position(), b->Position()));
  const bool fa = Fragile(a, b, d), fb = Fragile(b, a, d);
  // Each end is held by a crease of its own, and one merged point cannot stay on both. With a
  // single fragile end the point stays exactly there.
  if (fa && fb) return false;
  if (fa) return p = a->Position(), true;
  if (fb) return p = b->Position(), true;
  const TVector3f m = VectorMidpoint3f(a->Position(), b->Position());
  p = m;
  if (c_.NewPointMode == npm_MidPoint || g == nullptr) return true;
  const TVector3f n = VectorNormalize3f(VectorAdd3f(f->Normal, g->Normal));
  double sum = 0;
  int32_t hits = 0;
  for (TSysVertex* end : {a, b})
    for (TSysFacet* h : FacetsOf(end)) {
      float t;
      if (!LinePlaneIntersectParam3f(m, n, h->Vertex[0]->Position(), h->Normal, t)) continue;
      // A plane nearly parallel to n is met very far away; the clamp keeps one such facet from
      // dominating the sum.
      sum += std::clamp(t, -10.0f, 10.0f);
      ++hits;
    }
  // Moves the point by half the mean offset: offsets 0.1 and 0.3 sum to 0.4 over 2 hits, which
  // gives 0.1. The facets at the side belong to both ends and count twice.
  if (hits > 1) sum /= 2.0 * hits;
  p = VectorAdd3f(m, VectorScale3f(n, static_cast<float>(sum)));
  return true;
}

bool TPassA::Acceptable(TSysVertex* a, TSysVertex* b, const TVector3f& p) const {
  if (CollapseTurnsNormals(a, b, p, cosNormal_)) return false;
  const float maxLength2 = c_.MaxEdgeLength * c_.MaxEdgeLength;
  float worstBefore = 2;
  std::vector<TSysFacet*> around;
  for (TSysVertex* end : {a, b})
    for (TSysFacet* f : FacetsOf(end)) {
      // These facets vanish with the side, so neither their quality nor their new shape matters.
      if (f->HasVertex(a) && f->HasVertex(b)) continue;
      around.push_back(f);
      worstBefore = std::min(worstBefore, FacetQuality(f));
    }
  for (TSysFacet* f : around) {
    TVector3f c[3];
    MovedCorners(f, a, b, p, c);
    // Only the two sides at the merged corner change (the facet has A or B,
    // not both); the side across from it stays as it was and is not held
    // to the limit.
    const int k = f->Vertex[0] == a || f->Vertex[0] == b ? 0 : f->Vertex[1] == a || f->Vertex[1] == b ? 1 : 2;
    if (VectorSqrLength3f(VectorSub3f(c[(k + 1) % 3], c[k])) > maxLength2 ||
        VectorSqrLength3f(VectorSub3f(c[k], c[(k + 2) % 3])) > maxLength2)
      return false;
    const float q = TriangleQuality(c[0], c[1], c[2]);
    // A poor facet is refused only if it is also worse than the worst one there before, so bad
    // regions can still improve. With a threshold of 0.1 and a worst of 0.05, 0.07 passes and 0.04
    // does not.
    if (q < c_.SliverThreshold && q < worstBefore) return false;
    TSysFacet* near = nullptr;
    // Only the centre of the moved facet is measured, not its corners. If no reference facet is
    // found, the distance counts as 2, which fails every limit below that.
    float dist = c_.Search->FindClosestFacet(Centroid(c[0], c[1], c[2]), 1, near);
    if (!near) dist = 2;
    if (std::fabs(dist) > c_.DistFromOriginalThreshold) return false;
  }
  return true;
}

void TPassA::Run() {
  c_.SetProgressPercent(0);
  TClearMarksOnExit rim(m_.Vertices, kDecimateComponentARim);
  m_.MarkBoundaryVertices(static_cast<uint8_t>(kDecimateComponentARim));
  // Leftover pointers from other work would read as sides already tried.
  for (TSysFacet* f : m_.Facets) f->SetTraceData(nullptr);
  TClearTried clear{m_};
  cosNormal_ = CosOfDegrees(c_.AllowedSurfaceNormalChange);
  cosFragile_ = CosOfDegrees(c_.GetFragileAngle());

  const int32_t start = m_.Facets.Count;
  const int32_t every = static_cast<int32_t>(std::nearbyint(start / 50.0)) + 1;
  int32_t visited = 0, collapses = 0;
  TSysListWalk walk(m_.Facets);
  for (TSysFacet* f : walk) {
    if (m_.Facets.Count <= 1) break;
    // A count equal to the target does not stop the pass, so it can end a little below the target.
    if (stop_ && m_.Facets.Count < c_.TrianglesAfter) break;
    bool collapsed = false;
    if (!c_.Selection || (f->Flags & vfSelected)) {
      for (int k = 0; k < 3 && !collapsed; ++k) {
        // A side refused once is not tried again in this pass.
        if (Tried(f, k)) continue;
        MarkTried(f, k);
        TSysVertex* a = f->Vertex[k];
        TSysVertex* b = f->Vertex[(k + 1) % 3];
        // A side with even one end on the rim is left alone, which keeps the outline of open
        // meshes and meets the condition Fragile relies on.
        if ((a->Flags & kDecimateComponentARim) || (b->Flags & kDecimateComponentARim)) continue;
        auto* across = FindNeighbourFacet(f, a, b);
        TSysFacet* g = across ? across->Facet : nullptr;
        if (g) {
          const int j = g->IndexOfVertex(b);
          // In a consistently wound mesh the neighbour runs the shared side from b to a. Marking
          // it there as well keeps the side from being tested again when the walk reaches g.
          if (j < 3 && g->Vertex[(j + 1) % 3] == a) {
            if (Tried(g, j)) continue;
            MarkTried(g, j);
          }
        }
        TVector3f p;
        if (!CollapsePoint(a, b, f, g, p) || !Acceptable(a, b, p)) continue;
        // Contraction can delete g, which may be the next facet of the walk, so a facet past it is
        // chosen first. ContractEdge gets that facet and returns the one to resume at, and the
        // walk takes it over only on success.
        TSysFacet* resume = FirstFacetNotIn(walk.Next, g, g);
        int32_t result;
        resume = m_.ContractEdge(a, b, p, result, resume, /*DeleteIsolated=*/true, /*Force=*/false);
        if (result == 0) {
          ++collapses;
          collapsed = true;
          walk.Next = resume;
        }
      }
    }
    if (!collapsed) ++visited;
    // A contraction usually removes two facets, so the expected number of visits shrinks by two
    // each time. The lower bound of 1 prevents a division by zero.
    if (visited % every == 0)
      c_.SetProgressPercent(std::min(100.0f, 101.0f * visited / std::max(1, start - 2 * collapses)));
  }
}

}  // namespace

TwyDecimateComponentA::TwyDecimateComponentA() = default;
TwyDecimateComponentA::~TwyDecimateComponentA() = default;

// SearchMode and Selection are read here, so they must be set before the call. A null model is
// refused before an earlier search is replaced.
int32_t TwyDecimateComponentA::SetOriginalModel(TSysModel* Model) {
  return RunGuarded([&] {
    if (!Model) throw Exception("No original model");
    Search = std::make_unique<TSearch3D>();
    Search->SearchMode = SearchMode;
    Search->BuildForFacets(*Model, Selection, nullptr, 0, 100);
  });
}

void TwyDecimateComponentA::RunPass(TSysModel& Model, bool StopAtTarget) { TPassA(*this, Model, StopAtTarget).Run(); }

int32_t TwyDecimateComponentA::Execute() {
  // The four passes of a target run may end above the target; the caller
  // hears it (result 1) instead of a plain success.
  int32_t stoppedAt = -1, goal = 0;
  const int32_t result = RunGuarded([&] {
    TSysModel& model = PrepareOutputModel();
    model.FreeEdgeList();
    model.BuildVertexFacetLinks(/*UsePool=*/true);
    // Without a reference given, the mesh as it starts is the reference.
    std::unique_ptr<TSysModel> reference;
    if (!Search) {
      reference = std::make_unique<TSysModel>();
      reference->Assign(model);
      if (SetOriginalModel(reference.get()) != 0) throw Exception(MessageText);
    }
    // Declared after reference and therefore destroyed before it, so the search goes before the
    // mesh it was built on. A search set beforehand by the caller is kept for later runs.
    struct TDropReference {
      std::unique_ptr<TSearch3D>& search;
      bool own;
      ~TDropReference() {
        if (own) search.reset();
      }
    } drop{Search, reference != nullptr};

    if (DecimationType == dt_MaxDistance) {
      RunPass(model, /*StopAtTarget=*/false);
    } else {
      TRestoreOnExit<float> threshold(DistFromOriginalThreshold);
      TRestoreOnExit<int32_t> target(TrianglesAfter);
      // Taken from the count before the first pass: 25 percent of 1000 facets gives a target of
      // 250.
      if (DecimationType == dt_PercentageOfOriginal)
        TrianglesAfter = static_cast<int32_t>(std::nearbyint(PercentageOfOriginal / 100.0 * model.Facets.Count));
      // The tightest limit goes first, so looser ones are used only if the target is still not
      // passed. Each pass clears the tried marks, giving refused sides another chance.
      for (float t : {0.01f, 0.02f, 0.04f, 0.08f}) {
        if (model.Facets.Count < TrianglesAfter) break;
        DistFromOriginalThreshold = t;
        RunPass(model, /*StopAtTarget=*/true);
      }
      if (model.Facets.Count > TrianglesAfter) {
        stoppedAt = model.Facets.Count;
        goal = TrianglesAfter;
      }
    }
    SetProgressPercent(100);
  });
  if (result != 0 || stoppedAt < 0) return result;
  MessageText = "Decimation stopped at " + std::to_string(stoppedAt) + " facets after its last pass; the target of " +
                std::to_string(goal) + " facets was not reached.";
  return 1;
}
