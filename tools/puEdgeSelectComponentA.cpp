/*
 * Grows a selection of facets outwards from an edge polyline up to the radius, cutting facets that
 * straddle it. The setters copy the edge into EdgePoints; SelectEdgeRegion finds seed facets near
 * those points and spreads over their neighbours, with ClassifyFacet deciding and splitting for
 * each one. Inner vertices, selection borders and deletion are then derived from flag bit 0 of
 * OModel's facets, by way of the vertex-facet links that PrepareModel builds. Boundary1 and
 * Boundary2 are either chains owned here or loops borrowed from the model, told apart by
 * OwnsBoundaries.
 */
#include "tools/puEdgeSelectComponentA.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TpuEdgeSelectComponentA);

namespace {

// Slack around the radius: a corner this close to it counts as lying on it, so it passes as inside
// and no split is placed beside it.
constexpr float kRadiusTolerance = 0.05f;
// Start value for the minimum searches. ClassifyFacet compares it with plain distances, but
// TwoNearest with squared ones, where it stands for a distance of 1000.
constexpr float kFarAway = 1e6f;
// A split places its vertex where the distance along the side is estimated
// to equal the radius; on a curved edge the estimate can keep missing, so
// each facet gets this many splits and is then given up on.
constexpr int32_t kMaxSplitsPerFacet = 32;
constexpr int32_t kGrowthPasses = 5;

bool IsSelected(const TSysFacet* F) { return (F->Flags & 1u) != 0; }

double SegmentDistance(const TVector3f& P, const TVector3f& A, const TVector3f& B) {
  TVector3d r;
  return ClosestPointOnSegmentD(Vector3fTo3d(P), Vector3fTo3d(A), Vector3fTo3d(B), r);
}

double FacetArea(const TSysFacet* F) {
  const TVector3f a = F->Vertex[0]->Position();
  const TVector3f u = VectorSub3f(F->Vertex[1]->Position(), a), v = VectorSub3f(F->Vertex[2]->Position(), a);
  const double cx = double(u.Y) * v.Z - double(u.Z) * v.Y, cy = double(u.Z) * v.X - double(u.X) * v.Z,
               cz = double(u.X) * v.Y - double(u.Y) * v.X;
  return 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
}

bool ShareFacet(const TSysVertex* A, const TSysVertex* B) {
  for (TSysFacet* f : FacetsOf(A))
    if (f->HasVertex(B)) return true;
  return false;
}

TVector3f LoopCentroid(const TSysEdgeVertexPtrList& Loop) {
  double x = 0, y = 0, z = 0;
  for (const TSysVertex* v : Loop) {
    x += v->X;
    y += v->Y;
    z += v->Z;
  }
  // An empty loop divides by 1 and yields the origin instead of a division by zero.
  const double n = Loop.Count > 0 ? Loop.Count : 1;
  return {float(x / n), float(y / n), float(z / n)};
}

}  // namespace

// The list keeps the order in which facets joined, which the growth passes rely on when they
// resume at an index; the set keeps a facet from being listed twice.
struct TpuEdgeSelectComponentA::TBand {
  std::vector<TSysFacet*> List;
  std::unordered_set<TSysFacet*> Members;
  void Add(TSysFacet* F) {
    if (Members.insert(F).second) List.push_back(F);
  }
};

TpuEdgeSelectComponentA::TpuEdgeSelectComponentA() = default;

TpuEdgeSelectComponentA::~TpuEdgeSelectComponentA() { DropBoundaries(); }

void TpuEdgeSelectComponentA::ClearEdge() {
  EdgeTSysEdge = nullptr;
  EdgeTSysSpline = nullptr;
  EdgeTList = nullptr;
  EdgePoints.Clear();
}

void TpuEdgeSelectComponentA::AddEdgePoint(const TSysVertex& V) { EdgePoints.Add(new TSysVertex(V.Position())); }

void TpuEdgeSelectComponentA::SetEdgeTSysEdge(TSysEdgeVertexPtrList* Edge) {
  ClearEdge();
  EdgeTSysEdge = Edge;
  if (!Edge) return;
  for (TSysVertex* v : *Edge) AddEdgePoint(*v);
  // Repeating the first point gives the closing segment, since distances are measured between
  // consecutive points only: a closed edge of 4 vertices becomes 5 points and 4 segments.
  if (Edge->Circular && Edge->First) AddEdgePoint(*Edge->First->Vertex);
}

void TpuEdgeSelectComponentA::SetEdgeTSysSpline(TSysSpline* Spline) {
  ClearEdge();
  EdgeTSysSpline = Spline;
  if (!Spline) return;
  for (TSysVertex* v : Spline->Points()) AddEdgePoint(*v);
  if (Spline->GetClosed() && Spline->FirstPoint) AddEdgePoint(*Spline->FirstPoint);
}

void TpuEdgeSelectComponentA::SetEdgeTList(TList* Points) {
  ClearEdge();
  EdgeTList = Points;
  if (!Points) return;
  // Nil entries are skipped, so the points on either side of one are joined by a segment.
  for (int32_t i = 0; i < Points->Count(); ++i)
    if (const auto* v = static_cast<const TSysVertex*>(Points->Get(i))) AddEdgePoint(*v);
}

TSysModel& TpuEdgeSelectComponentA::PrepareModel() {
  TSysModel& m = PrepareOutputModel();
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  return m;
}

void TpuEdgeSelectComponentA::FreeSearchStructures() {
  if (!OModel) return;
  OModel->Facets.FreeSearchCube();
  OModel->Vertices.FreeSearchCube();
}

int32_t TpuEdgeSelectComponentA::RunOnModel(const std::function<int32_t(TSysModel&)>& Work) {
  int32_t result = 0;
  // PrepareModel runs inside the guard too, so a missing output model ends as an error code here.
  // A nonzero code from the guard takes precedence over Work's own result.
  const int32_t r = RunGuarded([&] {
    TSysModel& m = PrepareModel();
    if (m.IsPointCloud()) {
      MessageText = "cannot operate on point clouds";
      result = 1;
      return;
    }
    MessageText.clear();
    result = Work(m);
  });
  return r != 0 ? r : result;
}

int32_t TpuEdgeSelectComponentA::Execute() {
  if (Radius <= 0) {
    MessageText = "Radius = 0";
    return 1;
  }
  return RunOnModel([&](TSysModel&) {
    SelectEdgeRegion(Radius);
    FreeSearchStructures();
    return 0;
  });
}

// Splitting a side also cuts the facet across it. When that one is already selected, both halves
// have to be in the band list, or the growth would never look at the neighbours of the new half.
void TpuEdgeSelectComponentA::TakeSplitHalves(TBand& Band, TSysVertex* NewVertex) {
  if (!NewVertex) return;
  for (TSysFacet* f : FacetsOf(NewVertex))
    if (IsSelected(f)) Band.Add(f);
}

TEdgeFacetClass TpuEdgeSelectComponentA::ClassifyFacet(TSysFacet* Facet, float R) {
  LastSplitVertex = nullptr;
  TVector3f c[3];
  for (int k = 0; k < 3; ++k) c[k] = Facet->Vertex[k]->Position();
  double d[3] = {kFarAway, kFarAway, kFarAway};
  const double inside = double(R) + kRadiusTolerance;
  const int32_t n = EdgePoints.Count();
  for (int32_t i = 0; i + 1 < n; ++i) {
    const TVector3f a = EdgePoints.Get(i)->Position(), b = EdgePoints.Get(i + 1)->Position();
    // Each corner keeps its own minimum over the segments, so the three corners of an inside facet
    // may be close to different parts of the edge.
    for (int k = 0; k < 3; ++k) d[k] = std::min(d[k], SegmentDistance(c[k], a, b));
    if (d[0] < inside && d[1] < inside && d[2] < inside) return TEdgeFacetClass::Inside;
  }
  double f[3];
  for (int k = 0; k < 3; ++k) f[k] = d[k] - R;
  for (int k = 0; k < 3; ++k) {
    const int j = (k + 1) % 3;
    const double fa = f[k], fb = f[j];
    // Only a side with one corner within the radius and the other beyond it crosses the band's
    // border.
    if ((fa < 0) == (fb < 0)) continue;
    // A corner already on the radius within the tolerance serves as the border itself; splitting
    // next to it would only make a sliver.
    if (std::fabs(fa) <= kRadiusTolerance || std::fabs(fb) <= kRadiusTolerance) continue;
    // Linear estimate of where the distance equals R, as a fraction of the way from corner j to
    // corner k. With R = 2 and distances 1 at k and 5 at j, fa = -1 and fb = 3 give t = 0.75, a
    // quarter of the side away from k.
    const double t = std::fabs(fb) / (std::fabs(fa) + std::fabs(fb));
    const TVector3f p{float(c[j].X + (double(c[k].X) - c[j].X) * t), float(c[j].Y + (double(c[k].Y) - c[j].Y) * t),
                      float(c[j].Z + (double(c[k].Z) - c[j].Z) * t)};
    LastSplitVertex = OModel->SplitEdge(Facet->Vertex[k], Facet->Vertex[j], p, /*UpdateNormals=*/true);
    return LastSplitVertex ? TEdgeFacetClass::Split : TEdgeFacetClass::Failed;
  }
  // Reached when no side qualifies for a split. A facet of almost no area is reported as Failed so
  // that it shows up in FailedFacets.
  return FacetArea(Facet) < 1e-4 ? TEdgeFacetClass::Failed : TEdgeFacetClass::Outside;
}

void TpuEdgeSelectComponentA::SelectEdgeRegion(float R) {
  FailedFacets = 0;
  // One point makes no segment to measure against, so at least two are needed. Bit 0 should be
  // clear beforehand, because facets that carry it are taken as already handled.
  if (!OModel || EdgePoints.Count() < 2 || OModel->Facets.Count == 0) return;
  TSysModel& m = *OModel;
  if (!m.LinksBuilt) m.BuildVertexFacetLinks(/*UsePool=*/true);
  TFacetSearchCubeAbstract* cube = m.Facets.GetSearchCube();
  TBand band;
  std::unordered_map<TSysFacet*, int32_t> splits;

  // Classifies with the per-facet bound on splits; an inside facet is
  // selected and joins the band.
  const auto classify = [&](TSysFacet* F) {
    int32_t& count = splits[F];
    // The bound is checked before classifying, and FailedFacets goes up at each meeting, so a
    // facet reached from two band neighbours can count twice.
    if (count >= kMaxSplitsPerFacet) {
      ++FailedFacets;
      return TEdgeFacetClass::Failed;
    }
    const TEdgeFacetClass c = ClassifyFacet(F, R);
    switch (c) {
      case TEdgeFacetClass::Inside:
        F->Flags |= 1u;
        band.Add(F);
        break;
      case TEdgeFacetClass::Split:
        // The map may have grown: count through a fresh lookup.
        ++splits[F];
        TakeSplitHalves(band, LastSplitVertex);
        break;
      case TEdgeFacetClass::Failed:
        ++FailedFacets;
        break;
      case TEdgeFacetClass::Outside:
        break;
    }
    return c;
  };

  // Seeds the band: the facet closest to each edge point is classified, and after a split the
  // search is repeated because a smaller facet may now be the closest.
  for (int32_t i = 0; i < EdgePoints.Count(); ++i) {
    const TVector3f p = EdgePoints.Get(i)->Position();
    for (;;) {
      TSysFacet* f = nullptr;
      TVector3f q{};
      const float d = cube->FindClosest(p, f, q, R);
      if (!f || std::fabs(d) >= R || IsSelected(f)) break;
      if (classify(f) != TEdgeFacetClass::Split) break;
    }
  }

  size_t start = 0;
  // Each pass after the first starts with the facets that the previous pass added, whose
  // surroundings later splits may have changed. If 4 seeds grow to 50 facets in the first pass,
  // the second starts at index 4 and the third at index 50.
  for (int pass = 0; pass < kGrowthPasses; ++pass) {
    const size_t passBegin = band.List.size();
    size_t i = start;
    int32_t again = 0;
    while (i < band.List.size()) {
      // Accessed by index because classify appends to the list during the walk, which could
      // invalidate an iterator.
      TSysFacet* f = band.List[i];
      bool split = false;
      for (TSysFacet* g : NeighboursOf(f)) {
        if (IsSelected(g)) continue;
        if (classify(g) == TEdgeFacetClass::Split) {
          split = true;
          // The split has changed the facets around f, so its neighbours must be fetched anew
          // before going on.
          break;
        }
      }
      // Each split changes the facet's surroundings: look again, but the
      // split bound per neighbour keeps this finite.
      if (split && ++again <= kMaxSplitsPerFacet * 3) continue;
      again = 0;
      ++i;
    }
    start = passBegin;
  }
}

void TpuEdgeSelectComponentA::CollectInnerVertices() {
  InnerVertices.clear();
  if (!OModel) return;
  for (TSysVertex* v : OModel->Vertices) {
    // A vertex without facets has no unselected one either and would otherwise pass as inner.
    if (FacetCountOf(v) == 0) continue;
    bool inner = true;
    for (TSysFacet* f : FacetsOf(v))
      if (!IsSelected(f)) {
        inner = false;
        break;
      }
    if (inner) InnerVertices.push_back(v);
  }
}

void TpuEdgeSelectComponentA::ChainBorder(std::vector<TSysVertex*>& Border, TSysEdgeVertexPtrList& Chain) {
  if (Border.empty()) return;
  Chain.Add(Border.back());
  Border.pop_back();
  TSysVertex* first = Chain.First->Vertex;
  TSysVertex* end = first;
  // Extends the chain at its tail only, by any remaining border vertex that shares a facet with
  // it, searching from the back of Border. What cannot be reached stays in Border for the next
  // chain.
  for (;;) {
    auto it = Border.rbegin();
    for (; it != Border.rend(); ++it)
      if (ShareFacet(end, *it)) break;
    if (it == Border.rend()) break;
    end = *it;
    Chain.Add(end);
    // The base of a reverse iterator points one element further on, so it is advanced first to
    // erase the very vertex just added.
    Border.erase(std::next(it).base());
  }
  // Two vertices sharing a facet are just one side; a closed rim takes at least three.
  if (Chain.Count > 2 && ShareFacet(end, first)) Chain.SetCircular(true);
}

bool TpuEdgeSelectComponentA::FindSelectionBorders() {
  if (!OModel) return false;
  std::vector<TSysVertex*> border;
  for (TSysVertex* v : OModel->Vertices) {
    bool sel = false, unsel = false;
    for (TSysFacet* f : FacetsOf(v)) (IsSelected(f) ? sel : unsel) = true;
    if (sel && unsel) border.push_back(v);
  }
  // Borrowed loops are let go rather than cleared, since clearing them would empty the model's own
  // boundary list. Owned chains are emptied and reused below.
  if (!OwnsBoundaries) {
    Boundary1 = nullptr;
    Boundary2 = nullptr;
  }
  OwnsBoundaries = true;
  for (TSysEdgeVertexPtrList** b : {&Boundary1, &Boundary2}) {
    if (*b)
      (*b)->Clear();
    else
      *b = new TSysEdgeVertexPtrList();
    (*b)->SetCircular(false);
    ChainBorder(border, **b);
  }
  // A band with a single closed rim also gives true, with Boundary2 left as an empty list, so a
  // caller that needs two rims has to check the counts as well.
  return border.empty();
}

bool TpuEdgeSelectComponentA::TwoNearest(const TVector3f& P, const TSysEdgeVertexPtrList& Chain, TVector3f& A,
                                         TVector3f& B) {
  float best1 = kFarAway, best2 = kFarAway;
  const TSysVertex *v1 = nullptr, *v2 = nullptr;
  for (const TSysVertex* v : Chain) {
    const float d = VectorSqrDistance3f(P, v->Position());
    // The former nearest vertex moves down to second place. Squared distances 9, 4, 6 end with 4
    // as the nearest and 6 as the second.
    if (d < best1) {
      best2 = best1;
      v2 = v1;
      best1 = d;
      v1 = v;
    } else if (d < best2) {
      best2 = d;
      v2 = v;
    }
  }
  if (!v1 || !v2) return false;
  A = v1->Position();
  B = v2->Position();
  return true;
}

void TpuEdgeSelectComponentA::DropBoundaries() {
  if (OwnsBoundaries) {
    delete Boundary1;
    delete Boundary2;
  }
  Boundary1 = nullptr;
  Boundary2 = nullptr;
  OwnsBoundaries = false;
}

void TpuEdgeSelectComponentA::FindNearestBoundaries() {
  // Owned chains must be freed before the pointers take on the model's loops; this also leaves
  // OwnsBoundaries false, so the borrowed loops are never deleted here.
  DropBoundaries();
  if (!OModel) return;
  TSysModel& m = *OModel;
  if (!m.LinksBuilt) m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.FindBoundaries();
  TVector3d c{0, 0, 0};
  for (int32_t i = 0; i < EdgePoints.Count(); ++i) {
    const TSysVertex* v = EdgePoints.Get(i);
    c.X += v->X;
    c.Y += v->Y;
    c.Z += v->Z;
  }
  if (EdgePoints.Count() > 0) {
    c.X /= EdgePoints.Count();
    c.Y /= EdgePoints.Count();
    c.Z /= EdgePoints.Count();
  }
  const TVector3f centre{float(c.X), float(c.Y), float(c.Z)};
  float d1 = 0, d2 = 0;
  for (TSysEdgeVertexPtrList* loop : m.Boundaries) {
    if (loop->Count == 0) continue;
    const float d = VectorSqrDistance3f(centre, LoopCentroid(*loop));
    if (!Boundary1 || d < d1) {
      Boundary2 = Boundary1;
      d2 = d1;
      Boundary1 = loop;
      d1 = d;
    } else if (!Boundary2 || d < d2) {
      Boundary2 = loop;
      d2 = d;
    }
  }
}

std::unique_ptr<TSysEdgeVertexPtrList> TpuEdgeSelectComponentA::MatchToModel(TSysModel& Model,
                                                                             const TSysEdgeVertexPtrList& Chain) {
  auto out = std::make_unique<TSysEdgeVertexPtrList>();
  out->SetCircular(Chain.Circular);
  if (Model.Vertices.Count == 0) return out;
  TVertexSearchCubeAbstract* cube = Model.Vertices.GetSearchCube();
  for (const TSysVertex* v : Chain) {
    TSysVertex* w = nullptr;
    const float d = cube->FindClosest(v->Position(), w, 1e-5f);
    // A vertex without a counterpart is left out, so the result can be shorter than Chain.
    if (w && d < 1e-5f) out->Add(w);
  }
  return out;
}

void TpuEdgeSelectComponentA::DeleteSelectedFacets(bool DeleteIsolatedVertices) {
  if (!OModel) return;
  TSysModel& m = *OModel;
  if (!m.LinksBuilt) m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets)
    if (IsSelected(f)) m.DeleteFacet(f, DeleteIsolatedVertices);
}

void TpuEdgeSelectComponentA::ClearSelection() {
  // Only bit 0 is masked out; the other facet flags survive.
  if (OModel) OModel->Facets.AndFlags(~1u);
}
