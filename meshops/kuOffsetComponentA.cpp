#include "meshops/kuOffsetComponentA.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/ComponentFailureMessage.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/ijFacetSearchCubeUnit.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puSearchCubeUnit.h"
#include "model/search/puUtilUnit.h"

WB_REGISTER_CLASS(TkuOffsetComponentA);

using kuOffsetComponentA::TOffsetVertexData;

namespace {

constexpr uint32_t kMarks = wfMark40 | wfMark80;
// The largest growth of a moved vertex's distance over its offset, as the
// offset-point routine allows it.
constexpr float kOffsetFactor = 3.0f;
// The filter's search cells are this many times its search radius wide: a
// query then walks a few cells of a few hundred facets each.
constexpr float kCellsPerReach = 2.0f;

// The search cube's own rules for a list's box and automatic cell size
// (kept to the cube and its kinds), through a kind that is never made.
struct TCubeRules : TSearchCube3D {
  using TSearchCube3D::AutoCellSize;
  using TSearchCube3D::GrowBox;
};

TOffsetVertexData* Record(const TSysVertex* v) {
  return static_cast<TOffsetVertexData*>(static_cast<TObject*>(v->LinkTarget));
}

TVector3f ScanDirection(const TSysVertex* v) {
  const auto* scan = dynamic_cast<const TScanData*>(v->Data.Get());
  return scan ? scan->ScanDirection : TVector3f{0, 0, 0};
}

// The records of one run, each freed once however the run ends, and the
// input vertices' pointers and marks cleared again.
class TOffsetRun {
 public:
  explicit TOffsetRun(TSysModel& Input) : input_(Input) {}
  ~TOffsetRun() {
    for (TSysVertex* v : input_.Vertices) {
      v->LinkTarget = nullptr;
      v->Flags &= ~kMarks;
    }
    for (TSysFacet* f : input_.Facets) f->Flags &= ~kMarks;
  }
  TOffsetRun(const TOffsetRun&) = delete;
  TOffsetRun& operator=(const TOffsetRun&) = delete;

  TOffsetVertexData* New() { return Adopt(new TOffsetVertexData()); }
  TOffsetVertexData* Adopt(TOffsetVertexData* r) {
    if (r != nullptr && seen_.insert(r).second) owned_.emplace_back(r);
    return r;
  }

  std::unique_ptr<TSysModel> Work = std::make_unique<TSysModel>();

 private:
  TSysModel& input_;
  std::unordered_set<TOffsetVertexData*> seen_;
  std::vector<std::unique_ptr<TOffsetVertexData>> owned_;
};

void LowHigh(float o, float minRel, float maxRel, float& lo, float& hi) {
  lo = std::min(o * maxRel, o * minRel);
  hi = std::max(o * maxRel, o * minRel);
}

bool SamePoint(const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// The signed distance to the nearest facet within Radius (the float's
// largest: anywhere), +infinity when none. The facet of the nearest point decides the sign, and facets that
// share the nearest corner or side come equally near; which of them a
// cube's walk meets first depends on its grid, so the facets at that corner
// or side are measured again and the nearest wins, the last in the corner's
// order on a tie (as within one cell of the walk): the same answer for every
// cell size.

float SignedSurfaceDistance(TijFacetSearchCube& cube, const TVector3f& p, float radius) {
  TSysFacet* f = nullptr;
  TVector3f q;
  const float d = radius < std::numeric_limits<float>::max() ? cube.FindClosestInRadius(p, f, q, radius)
                                                             : cube.FindClosest(p, f, q, radius);
  if (!f) return std::numeric_limits<float>::infinity();
  TSysVertex* at = nullptr;
  TSysVertex* other = nullptr;
  for (TSysVertex* c : f->Vertex)
    if (SamePoint(c->Position(), q)) at = c;
  if (at == nullptr) {
    const TVector3d n = Vector3fTo3d(f->Normal);
    for (int s = 0; s < 3 && other == nullptr; ++s) {
      TSysVertex* a = f->Vertex[s];
      TSysVertex* b = f->Vertex[(s + 1) % 3];
      const TVector3d out = VectorCross3d(Vector3fTo3d(VectorSub3f(b->Position(), a->Position())), n);
      if (!(VectorDot3d(out, Vector3fTo3d(VectorSub3f(p, a->Position()))) >= 0)) continue;
      TVector3f r;
      ClosestPointOnSegment(p, a->Position(), b->Position(), r);
      if (SamePoint(r, q)) {
        at = a;
        other = b;
      }
    }
  }
  if (at == nullptr) return d;
  TSysFacet* chosen = nullptr;
  double nearest = 0;
  for (TSysFacet* g : FacetsOf(at)) {
    if (other != nullptr && g->Vertex[0] != other && g->Vertex[1] != other && g->Vertex[2] != other) continue;
    TVector3d r;
    const double e = std::fabs(PointFacetDistanceD(Vector3fTo3d(p), g, r));
    if (chosen == nullptr || e <= nearest) {
      chosen = g;
      nearest = e;
    }
  }
  if (chosen == nullptr || chosen == f) return d;
  return PointFacetDistance(p, chosen, q);
}

}  // namespace

int32_t TkuOffsetComponentA::Execute() {
  return RunShowingFailure([this] { Run(); }, MessageText);
}

void TkuOffsetComponentA::Run() {
  SetProgressPercent(0);
  if (IModel == nullptr) throw Exception("The IModel must never be NIL");
  if (OVertexlist == nullptr) throw Exception("The OVertexlist must never be NIL");
  OVertexlist->Clear();
  TSysModel& input = *IModel;
  TOffsetRun run(input);
  TSysModel& work = *run.Work;

  for (TSysVertex* v : input.Vertices) {
    if (UniformOffset)
      v->LinkTarget = static_cast<TObject*>(run.New());
    else
      run.Adopt(Record(v));
    v->Flags &= ~kMarks;
  }
  input.BuildVertexFacetLinks(/*UsePool=*/true);

  // Offset points.
  for (TSysVertex* v : input.Vertices) {
    TOffsetVertexData* own = Record(v);
    if (!UniformOffset && own == nullptr) throw Exception("Non-uniform offset enabled, but offset values not assigned");
    const float o = UniformOffset ? Offset : own->Value;
    TVector3f n{1, 0, 0}, p = v->Position();
    if (FacetCountOf(v) > 0) {
      EstimateVertexNormalWeighted(v, vnwAngle, n);
      OffsetVertexPosition(v, p, kOffsetFactor, o);
    }
    TSysVertex* w = work.AddVertex(p);
    w->SetScanData(n, -1);
    TOffsetVertexData* twin = own;
    if (UniformOffset) {
      twin = run.New();
      twin->Vertex = v;
      own->Value = o;
    }
    twin->Value = o;
    w->LinkTarget = static_cast<TObject*>(twin);
    own->Vertex = w;
  }

  // Work facets, turned over.
  for (TSysFacet* f : input.Facets) {
    TSysFacet* g =
        work.AddFacet(Record(f->Vertex[0])->Vertex, Record(f->Vertex[2])->Vertex, Record(f->Vertex[1])->Vertex);
    g->Flags |= vfSelected;
    f->Flags &= ~wfMark40;
  }
  work.BuildVertexFacetLinks(/*UsePool=*/true);
  SetProgressPercent(20);

  // Densify: long sides are halved until none is longer than the mean plus
  // one deviation.
  if (work.Facets.Count > 0) {
    float mean = 0, dev = 0;
    work.Facets.GetEdgeLengthStats(mean, dev);
    const float threshold = mean + 1.0f * dev;
    for (TSysFacet* f : work.Facets) {
      for (;;) {
        TSysVertex *a = nullptr, *b = nullptr;
        if (!(LongestEdge(f, a, b) > threshold)) break;
        TVector3f mid;
        VertexMidPoint(a, b, mid);
        TSysVertex* m = work.SplitEdge(a, b, mid, /*UpdateNormals=*/false);
        if (m == nullptr) break;
        m->SetScanData(VectorScale3f(VectorAdd3f(ScanDirection(a), ScanDirection(b)), 0.5f), -1);
        TOffsetVertexData* r = run.New();
        r->Value = (Record(a)->Value + Record(b)->Value) / 2;
        r->Vertex = nullptr;
        m->LinkTarget = static_cast<TObject*>(r);
      }
    }
  }
  SetProgressPercent(40);

  // Filter by the distance to the input surface.
  const auto noFacetsLeft = [&] {
    if (work.Facets.Count == 0)
      throw Exception("All vertices offsetted are to close to or to far away from the surface.");
  };
  noFacetsLeft();
  // A distance beyond the band's outer bound removes the point whatever it
  // is, so the search ends there, and cells about as wide as that reach
  // keep the walk to a few cells.
  float reach = 0;
  for (TSysVertex* w : work.Vertices) {
    float lo, hi;
    LowHigh(Record(w)->Value, MinRelDist, MaxRelDist, lo, hi);
    reach = std::max({reach, std::fabs(lo), std::fabs(hi)});
  }
  reach = reach * 1.001f + 1e-6f;
  TpuBoundBox3f box(3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f);
  for (TSysFacet* f : input.Facets)
    for (TSysVertex* c : f->Vertex) TCubeRules::GrowBox(box, c->Position());
  // Never finer than the cube's own choice, which bounds the cell count.
  const float side = std::max({box.SizeX(), box.SizeY(), box.SizeZ()});
  const float finest = TCubeRules::AutoCellSize(box, input.Facets.Count);
  if (!std::isfinite(reach) || reach > side) reach = std::numeric_limits<float>::max();
  const float cell = reach > side ? finest : std::max(finest, kCellsPerReach * reach);
  TijFacetSearchCube cube(input.Facets, cell, nullptr, /*SelectedOnly=*/false);
  std::vector<TSysVertex*> candidates;
  candidates.reserve(static_cast<size_t>(work.Vertices.Count));
  for (TSysVertex* w : work.Vertices) candidates.push_back(w);
  for (TSysVertex* w : candidates) {
    float lo, hi;
    LowHigh(Record(w)->Value, MinRelDist, MaxRelDist, lo, hi);
    const float d = SignedSurfaceDistance(cube, w->Position(), reach);
    if (lo <= d && d <= hi) continue;
    work.DeleteVertex(w, /*DeleteIsolated=*/false);
    noFacetsLeft();
  }
  SetProgressPercent(70);

  // Extra points where the offset surface folds. In non-uniform mode a
  // record links to its own work vertex, so no input vertex is marked.
  if (ExtraPointsAtCriticalAreas) {
    for (TSysVertex* w : work.Vertices) {
      TSysVertex* v = Record(w)->Vertex;
      if (v != nullptr && v != w) v->Flags |= wfMark40;
    }
    for (TSysFacet* f : input.Facets) {
      int marked = 0;
      for (TSysVertex* c : f->Vertex) marked += (c->Flags & wfMark40) ? 1 : 0;
      if (marked == 0 || marked == 3) continue;
      f->Flags |= wfMark40;
      for (int i = 0; i < 3; ++i) {
        TSysVertex* a = f->Vertex[i];
        TSysVertex* b = f->Vertex[(i + 1) % 3];
        TNeighbourFacetRef across = FindNeighbourFacet(f, a, b);
        TSysFacet* g = across ? across->Facet : nullptr;
        if (g != nullptr && (g->Flags & wfMark40)) continue;
        const TVector3f r = g ? VectorNormalize3f(VectorScale3f(VectorAdd3f(f->Normal, g->Normal), 0.5f)) : f->Normal;
        const float o = (Record(a)->Value + Record(b)->Value) / 2;
        const float da = VectorDot3f(r, f->Normal);
        const float db = g ? VectorDot3f(r, g->Normal) : da;
        const float divisor = (std::fabs(da) < std::fabs(db) && da != 0) ? da : db;
        TVector3f mid;
        VertexMidPoint(a, b, mid);
        const TVector3f q = VectorAdd3f(mid, VectorScale3f(r, o / divisor));
        // A side whose facets turn edge-on to the mean direction gives no
        // point at a finite place.
        if (!std::isfinite(q.X) || !std::isfinite(q.Y) || !std::isfinite(q.Z)) continue;
        float lo, hi;
        LowHigh(o, MinRelDist, MaxRelDist, lo, hi);
        const float d = SignedSurfaceDistance(cube, q, reach);
        if (lo <= d && d <= hi) OVertexlist->Add(q)->SetScanData(r, -1);
      }
    }
  }

  for (TSysVertex* w : work.Vertices) OVertexlist->AddCopy(*w)->LinkTarget = nullptr;
  for (TSysVertex* w : work.Vertices) w->LinkTarget = nullptr;
  SetProgressPercent(100);
}
