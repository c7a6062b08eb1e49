/*
 * Finds planes in a point cloud or mesh and leaves them in the component: a single one in
 * ResultPoint, ResultNormal and PlanePointList, several in Planes with PlanePointLists matched by
 * index. Execute resets those results and starts a TecPlaneExtractor, whose Run fits the
 * selection, grows a plane from it, grows planes from automatic seeds, or draws them by RANSAC.
 * The automatic seeds reuse the growing code by setting the selected flag, so Flags, Tag and Value
 * of the vertices are shared working state. The free functions at the end work on finished planes
 * and on normals.
 */
#include "meshops/ecPlaneExtractionComponentA.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/math/ColorScaleUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/lyPCAUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/MessageSink.h"
#include "platform/PointerList.h"

WB_REGISTER_CLASS(TecPlaneExtractionComponentA);

namespace {

// Working bits in Flags. kSelected is the input of the growing steps, kTaken marks points held by
// a RANSAC plane, the visited bit means already judged in this growth, and kPlaneMark means part
// of the current plane.
constexpr uint32_t kSelected = 0x01;
constexpr uint32_t kTaken = 0x04;
constexpr uint32_t kPlaneExtractionComponentAVisited = 0x40;
constexpr uint32_t kPlaneMark = 0x80;
constexpr uint32_t kSeedColour = 0xFFFF;
constexpr uint32_t kNoNormalColour = 0xFFFF00;
constexpr float kNormalRadius = 0.5f;
constexpr int32_t kNormalNeighbours = 14;
constexpr float kSeedRadius = 0.8f;
constexpr const char* kTooFewPoints = "Not enough points to calculate plane, choose at least 3 points";

// Positive on the side n points to. CountWithin repeats this sum term by term, so the two must
// change together, or Ransac would count other points than it assigns.
double PlaneExtractionComponentASignedDistance(const TVector3f& p, const TVector3f& point, const TVector3f& n) {
  return (double{p.X} - point.X) * n.X + (double{p.Y} - point.Y) * n.Y + (double{p.Z} - point.Z) * n.Z;
}
double PlaneExtractionComponentASignedDistance(const TVector3f& p, const TecPlane& plane) {
  return PlaneExtractionComponentASignedDistance(p, plane.Point, plane.Normal);
}

// The points (in rows of coordinates) strictly within Dist of the plane
// through Point with normal N, by the same sums as the signed distance above,
// two points at a time where the processor has double lanes: a RANSAC draw
// tests every free point.
int64_t CountWithin(const std::vector<float>& xs, const std::vector<float>& ys, const std::vector<float>& zs,
                    const TVector3f& point, const TVector3f& n, float dist) {
  const size_t count = xs.size();
  int64_t within = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128d px = _mm_set1_pd(point.X), py = _mm_set1_pd(point.Y), pz = _mm_set1_pd(point.Z);
  const __m128d nx = _mm_set1_pd(n.X), ny = _mm_set1_pd(n.Y), nz = _mm_set1_pd(n.Z);
  const __m128d below = _mm_set1_pd(-double{dist}), above = _mm_set1_pd(dist);
  auto two = [](const float* f) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f))));
  };
  __m128i lanes = _mm_setzero_si128();
  // The bound keeps the two-float reads inside the rows. With five points the pairs (0, 1) and (2,
  // 3) go through here and point 4 is left to the scalar loop.
  for (; i + 2 <= count; i += 2) {
    const __m128d d =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(two(&xs[i]), px), nx), _mm_mul_pd(_mm_sub_pd(two(&ys[i]), py), ny)),
                   _mm_mul_pd(_mm_sub_pd(two(&zs[i]), pz), nz));
    // A lane within the slab is all ones, -1 as an integer.
    lanes = _mm_sub_epi64(lanes, _mm_castpd_si128(_mm_and_pd(_mm_cmplt_pd(below, d), _mm_cmplt_pd(d, above))));
  }
  int64_t sums[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), lanes);
  within = sums[0] + sums[1];
#endif
  for (; i < count; ++i) {
    const double d = PlaneExtractionComponentASignedDistance({xs[i], ys[i], zs[i]}, point, n);
    if (-dist < d && d < dist) ++within;
  }
  return within;
}

// Lands on the plane only for a unit n. Example: p = (0, 0, 5) and the plane z = 2 with n = (0, 0,
// 1) give d = 3 and the result (0, 0, 2).
TVector3f Project(const TVector3f& p, const TVector3f& point, const TVector3f& n) {
  const double d = PlaneExtractionComponentASignedDistance(p, point, n);
  return {static_cast<float>(p.X - d * n.X), static_cast<float>(p.Y - d * n.Y), static_cast<float>(p.Z - d * n.Z)};
}

template <class Vertices>
void FillList(const Vertices& vertices, TList& list) {
  list.Clear();
  for (TSysVertex* v : vertices) list.Add(v);
}

float FitPlane(const std::vector<TSysVertex*>& points, TVector3f& n, TVector3f& c) {
  TList list;
  FillList(points, list);
  return FitPlaneToPoints(list, n, c);
}

// The plane of the points, turned to agree with Previous.
void RefitAgainst(const std::vector<TSysVertex*>& points, TVector3f& point, TVector3f& normal) {
  // normal is read as well as written: on entry it holds the old direction. Without the turn the
  // normal could flip from one refit to the next.
  TVector3f n, c;
  FitPlane(points, n, c);
  if (VectorDot3f(n, normal) < 0) n = VectorScale3f(n, -1);
  point = c;
  normal = n;
}

// Keeps the order of the rest. remove_if asks drop once for each element, which RansacCleanUp
// needs, because one of its tests sets a flag as it answers.
template <class T>
void EraseIf(std::vector<T>& v, const std::function<bool(const T&)>& drop) {
  v.erase(std::remove_if(v.begin(), v.end(), drop), v.end());
}

}  // namespace

// One run of the component on its output model.
class TecPlaneExtractor {
 public:
  TecPlaneExtractor(TecPlaneExtractionComponentA& C, TSysModel& M) : c_(C), m_(M) {}
  void Run();

  void UseSelectedOnly();
  // False when the plane could not be started.
  bool ExpandFromSelectedCloud();
  bool ExpandFromSelectedMesh();
  void AutomaticCloud();
  void AutomaticMesh();
  void Ransac();
  void ExtractBox();
  void ExpandFromReference();

 private:
  bool SelectedPoints(TSearch3D* search);
  void GrowingPass(TSearch3D& search);
  void Statistics();
  void ProjectPoints();
  void GrowOverFacets(TSysVertex* from, std::vector<TSysVertex*>& border);
  void CollectRegionCorners();
  void DeletePlanePoint(TSysVertex* v);
  void RansacCleanUp(float dist);
  // Planes and PlanePointLists are matched by index, so both lose entry k together.
  // PlaneFacetLists is left alone, as the RANSAC code that drops planes does not fill it.
  void DropPlane(size_t k) {
    c_.Planes.erase(c_.Planes.begin() + static_cast<std::ptrdiff_t>(k));
    c_.PlanePointLists.erase(c_.PlanePointLists.begin() + static_cast<std::ptrdiff_t>(k));
  }
  void DropSmallPlanes() {
    // From the back, so that an erased entry does not shift those still to be checked.
    for (size_t k = c_.Planes.size(); k-- > 0;)
      if (static_cast<int32_t>(c_.PlanePointLists[k].size()) < c_.MinPointsInPlane()) DropPlane(k);
  }
  // Tag is 1 for a point of a finished plane. A Tag of -1 only means that the point lay round an
  // earlier seed, so it may still join.
  bool Assigned(const TSysVertex* v) const { return c_.MultiPlane && v->Tag > 0; }

  TecPlaneExtractionComponentA& c_;
  TSysModel& m_;
  // Points that leave the model once the walk over it is done (the
  // automatic walk and the search still hold them until then).
  bool deferDeletes_ = false;
  std::vector<TSysVertex*> toDelete_;
  std::unordered_set<const TSysFacet*> assignedFacets_;
};

// Turns the selection into a starting plane: collects and marks the selected vertices and fits
// ResultPoint and ResultNormal to them. The old marks are cleared first, as AutomaticCloud comes
// here once per seed. Fewer than three points show a message and return false, with the result
// plane left as it was.
bool TecPlaneExtractor::SelectedPoints(TSearch3D* search) {
  for (TSysVertex* v : m_.Vertices) {
    v->Flags &= ~kPlaneMark;
    v->Value = 0;
  }
  c_.PlanePointList.clear();
  c_.Subset.clear();
  for (TSysVertex* v : m_.Vertices) {
    if (!(v->Flags & kSelected)) continue;
    v->Flags |= kPlaneMark;
    v->Value = 1;
    c_.PlanePointList.push_back(v);
    if (c_.ReducePlanePoints) c_.Subset.push_back(v);
  }
  // Thins Subset to points more than about 0.5 apart, with Value as the state: 1 open, 0 kept, -1
  // dropped. Example: of points at 0, 0.3 and 0.6 on a line, 0 is kept and drops 0.3, while 0.6 is
  // out of its reach and stays. PlanePointList keeps all three for the fit.
  if (search && c_.ReducePlanePoints) {
    TList near;
    for (TSysVertex* v : c_.Subset) {
      if (v->Value != 1) continue;
      search->FindWithinRadius(v->Position(), near, 0.5f);
      for (void* item : near) {
        auto* q = static_cast<TSysVertex*>(item);
        if (q != v && (q->Flags & kPlaneMark) && (q->Flags & kSelected)) q->Value = -1;
      }
      v->Value = 0;
    }
    EraseIf<TSysVertex*>(c_.Subset, [](TSysVertex* const& v) { return v->Value == -1; });
  }
  if (c_.PlanePointList.size() < 3) {
    ShowMessageWide(kTooFewPoints);
    return false;
  }
  TVector3f n, centre;
  FitPlane(c_.PlanePointList, n, centre);
  c_.ResultPoint = centre;
  c_.ResultNormal = n;
  return true;
}

// Mean and largest unsigned distance of PlanePointList from the result plane; an empty list gives
// 0 for both. PlaneFlatness_ is set to -1, not computed.
void TecPlaneExtractor::Statistics() {
  double sum = 0, worst = 0;
  for (TSysVertex* v : c_.PlanePointList) {
    const double d = std::fabs(PlaneExtractionComponentASignedDistance(v->Position(), c_.ResultPoint, c_.ResultNormal));
    sum += d;
    worst = std::max(worst, d);
  }
  c_.MaxPointPlaneDistance_ = static_cast<float>(worst);
  c_.AveragePointPlaneDistance_ =
      c_.PlanePointList.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(c_.PlanePointList.size()));
  c_.PlaneFlatness_ = -1.0f;
}

void TecPlaneExtractor::ProjectPoints() {
  for (TSysVertex* v : c_.PlanePointList) v->SetPosition(Project(v->Position(), c_.ResultPoint, c_.ResultNormal));
}

void TecPlaneExtractor::UseSelectedOnly() {
  if (!SelectedPoints(nullptr)) return;
  // Before the projection, so the distances tell how far the points lay from the plane before they
  // were moved onto it.
  Statistics();
  if (c_.ProjectPlanePoints) ProjectPoints();
}

// One flood over the cloud: each plane point looks for unvisited neighbours s, and an s near the
// plane is judged together with the patch round it. If the patch's own normal agrees with the
// plane, its unassigned points near the plane join the list and are walked in turn. The whole
// patch then counts as visited, whatever the verdict.
void TecPlaneExtractor::GrowingPass(TSearch3D& search) {
  TList near, normalPoints;
  const float planeDist = c_.MaxAlowedPointPlaneDist;
  // The list grows while it is walked.
  for (size_t idx = 0; idx < c_.PlanePointList.size(); ++idx) {
    search.FindWithinRadius(c_.PlanePointList[idx]->Position(), near, c_.MaxAlowedPointPointDist);
    for (void* item : near) {
      auto* s = static_cast<TSysVertex*>(item);
      if (s->Flags & kPlaneExtractionComponentAVisited) continue;
      if (std::fabs(PlaneExtractionComponentASignedDistance(s->Position(), c_.ResultPoint, c_.ResultNormal)) >=
          planeDist) {
        s->Flags |= kPlaneExtractionComponentAVisited;
        continue;
      }
      TList around;
      search.FindNeighbours(s->Position(), kNormalRadius, around, nullptr, false, 0);
      TVector3f normal{0, 0, 0};
      if (around.Count() >= 3) {
        normalPoints.Clear();
        for (int32_t k = 0; k < std::min(around.Count(), kNormalNeighbours); ++k) normalPoints.Add(around.Get(k));
        TVector3f centre;
        FitPlaneToPoints(normalPoints, normal, centre);
        if (VectorDot3f(normal, c_.ResultNormal) < 0) normal = VectorScale3f(normal, -1);
      } else {
        s->VertexColor = kNoNormalColour;
      }
      // Example: MaxNormalChange = 0.1 asks for a cosine above 0.9, a tilt below about 26 degrees.
      // A patch of fewer than three points keeps the zero normal, so its cosine is 0 and it fails
      // for any MaxNormalChange up to 1.
      const bool flat = 1 - c_.MaxNormalChange < std::fabs(VectorDot3f(normal, c_.ResultNormal));
      if (flat && c_.ReducePlanePoints) c_.Subset.push_back(s);
      for (void* aroundItem : around) {
        auto* q = static_cast<TSysVertex*>(aroundItem);
        if (q->Flags & kPlaneExtractionComponentAVisited) continue;
        q->Flags |= kPlaneExtractionComponentAVisited;
        if (flat && !Assigned(q) &&
            std::fabs(PlaneExtractionComponentASignedDistance(q->Position(), c_.ResultPoint, c_.ResultNormal)) <
                planeDist) {
          q->Flags |= kPlaneMark;
          c_.PlanePointList.push_back(q);
        }
      }
    }
  }
}

void TecPlaneExtractor::DeletePlanePoint(TSysVertex* v) {
  if (deferDeletes_) {
    // Gone as far as the walk is concerned: it seeds and joins nothing.
    v->Tag = 1;
    toDelete_.push_back(v);
  } else
    m_.DeleteVertex(v, /*DeleteIsolated=*/false);
}

// Grows the plane of the selection over a point cloud. Each pass floods outwards and then refits
// the plane to all its points, until a pass adds nothing or five are done. Visited bits stay set
// between passes, so a point turned down once is not tested again against the refitted plane.
// False only when the selection could not start a plane.
bool TecPlaneExtractor::ExpandFromSelectedCloud() {
  TBorrowedVertexFacetLinks links(m_);
  TSearch3D search;
  search.BuildForVertices(m_, /*SelectedOnly=*/false);
  if (!SelectedPoints(&search)) return false;
  for (int32_t pass = 0; pass < 5; ++pass) {
    const size_t before = c_.PlanePointList.size();
    for (TSysVertex* v : c_.PlanePointList) v->Flags |= kPlaneExtractionComponentAVisited;
    GrowingPass(search);
    RefitAgainst(c_.PlanePointList, c_.ResultPoint, c_.ResultNormal);
    if (c_.PlanePointList.size() == before) break;
  }
  for (TSysVertex* v : m_.Vertices) v->Flags &= ~kPlaneExtractionComponentAVisited;
  if (c_.ReducePlanePoints) {
    const std::unordered_set<const TSysVertex*> keep(c_.Subset.begin(), c_.Subset.end());
    std::vector<TSysVertex*> kept;
    for (TSysVertex* v : c_.PlanePointList)
      if (keep.count(v))
        kept.push_back(v);
      else
        DeletePlanePoint(v);
    c_.PlanePointList.swap(kept);
  }
  if (c_.ProjectPlanePoints) ProjectPoints();
  Statistics();
  return true;
}

// Depth-first walk over the facets round a vertex. A free facet joins as a whole once the walk
// reaches one of its corners; its unvisited corners are then judged. Those near the plane with a
// matching normal carry the walk on, the others go into border. The start vertex itself is not
// judged.
void TecPlaneExtractor::GrowOverFacets(TSysVertex* from, std::vector<TSysVertex*>& border) {
  const float cosLimit = 1 - c_.MaxNormalChange;
  std::vector<TSysVertex*> stack{from};
  std::vector<TSysFacet*> facets;
  while (!stack.empty()) {
    TSysVertex* v = stack.back();
    stack.pop_back();
    facets.assign(FacetsOf(v).begin(), FacetsOf(v).end());
    for (TSysFacet* f : facets) {
      if ((f->Flags & kPlaneMark) || (c_.MultiPlane && assignedFacets_.count(f))) continue;
      f->Flags |= kPlaneMark;
      c_.PlaneFacetList.push_back(f);
      for (TSysVertex* p : f->Vertex) {
        if (p->Flags & kPlaneExtractionComponentAVisited) continue;
        p->Flags |= kPlaneExtractionComponentAVisited;
        TVector3f n{0, 0, 0};
        if (TSysFacet* first = FirstFacetOf(p)) {
          const int32_t k = first->IndexOfVertex(p);
          n = k < 3 ? first->CornerNormals[k] : first->Normal;
          // Corner normals that were never computed fall back to the facet's.
          if (VectorDot3f(n, n) == 0) n = first->Normal;
        }
        if (std::fabs(PlaneExtractionComponentASignedDistance(p->Position(), c_.ResultPoint, c_.ResultNormal)) >=
                c_.MaxAlowedPointPlaneDist ||
            cosLimit >= std::fabs(VectorDot3f(n, c_.ResultNormal)))
          border.push_back(p);
        else
          stack.push_back(p);
      }
    }
  }
}

// Rebuilds PlanePointList from corner 0 of each region facet. Going through the mark lists a
// vertex once, even if it is corner 0 of several facets, and in model order.
void TecPlaneExtractor::CollectRegionCorners() {
  for (TSysVertex* v : m_.Vertices) v->Flags &= ~kPlaneMark;
  for (TSysFacet* f : c_.PlaneFacetList) f->Vertex[0]->Flags |= kPlaneMark;
  c_.PlanePointList.clear();
  for (TSysVertex* v : m_.Vertices)
    if (v->Flags & kPlaneMark) c_.PlanePointList.push_back(v);
}

// Grows the plane of the selected facets over the mesh in two rounds: first from the selection,
// then, with the plane refitted to that region, from the border vertices where the first round
// stopped. The plane is not refitted after the second round, so Statistics measures the final
// points against the plane of the first region.
bool TecPlaneExtractor::ExpandFromSelectedMesh() {
  TBorrowedVertexFacetLinks links(m_);
  for (TSysVertex* v : m_.Vertices) v->Flags &= ~(kPlaneExtractionComponentAVisited | kPlaneMark);
  for (TSysFacet* f : m_.Facets) f->Flags &= ~(kPlaneExtractionComponentAVisited | kPlaneMark);
  c_.PlaneFacetList.clear();
  c_.PlanePointList.clear();
  std::vector<TSysVertex*> corners;
  for (TSysFacet* f : m_.Facets) {
    if (!(f->Flags & kSelected)) continue;
    f->Flags |= kPlaneMark;
    c_.PlaneFacetList.push_back(f);
    for (TSysVertex* v : f->Vertex)
      if (!(v->Flags & kPlaneExtractionComponentAVisited)) {
        v->Flags |= kPlaneExtractionComponentAVisited;
        corners.push_back(v);
      }
  }
  if (corners.size() < 3) {
    ShowMessageWide(kTooFewPoints);
    // This exit skips the clean-up at the end, so the marks made so far are taken back here.
    for (TSysVertex* v : corners) v->Flags &= ~kPlaneExtractionComponentAVisited;
    for (TSysFacet* f : c_.PlaneFacetList) f->Flags &= ~kPlaneMark;
    return false;
  }
  TVector3f n, centre;
  FitPlane(corners, n, centre);
  c_.ResultPoint = centre;
  c_.ResultNormal = n;
  std::vector<TSysVertex*> border;
  // A copy, since GrowOverFacets appends to PlaneFacetList during the loop; found is copied from
  // border for the same reason. Each selected corner is a start of its own, because it already
  // counts as visited and no walk would go on through it.
  const std::vector<TSysFacet*> selected = c_.PlaneFacetList;
  for (TSysFacet* f : selected)
    for (TSysVertex* v : f->Vertex) GrowOverFacets(v, border);
  CollectRegionCorners();
  RefitAgainst(c_.PlanePointList, c_.ResultPoint, c_.ResultNormal);
  const std::vector<TSysVertex*> found = border;
  for (TSysVertex* v : found) GrowOverFacets(v, border);
  CollectRegionCorners();
  Statistics();
  for (TSysVertex* v : m_.Vertices) v->Flags &= ~kPlaneExtractionComponentAVisited;
  for (TSysFacet* f : c_.PlaneFacetList) f->Flags &= ~kPlaneMark;
  return true;
}

// Takes each untouched vertex as a possible seed. Tag steers this: 0 is untouched, -1 lay round an
// earlier seed and no longer seeds, 1 belongs to a plane or waits to be deleted. For a good seed
// the neighbourhood is selected and ExpandFromSelectedCloud grows the plane from it.
void TecPlaneExtractor::AutomaticCloud() {
  c_.MultiPlane = true;
  c_.Seeds.clear();
  TSearch3D search;
  search.BuildForVertices(m_, /*SelectedOnly=*/false);
  for (TSysVertex* v : m_.Vertices) {
    v->Tag = 0;
    v->Flags &= ~kSelected;
  }
  deferDeletes_ = true;
  const int32_t count = m_.Vertices.Count;
  c_.SetProgressPercent(1);
  int32_t n = 0;
  TList near;
  for (TSysVertex* v : m_.Vertices) {
    // The 64-bit product matters for large clouds: n * 99 leaves the 32-bit range at about 21.7
    // million points.
    if (++n % 1000 == 0) c_.SetProgressPercent(static_cast<float>(int64_t{n} * 99 / count + 1));
    if (v->Tag != 0) continue;
    search.FindWithinRadius(v->Position(), near, kSeedRadius);
    for (void* item : near)
      if (static_cast<TSysVertex*>(item)->Tag == 0) static_cast<TSysVertex*>(item)->Tag = -1;
    if (near.Count() <= 6) continue;
    TQuadricCoef k;
    float ey = 0, ex = 0;
    if (FitLocalSurfaceToPoints(k, near, {0, 0, 0}, /*UseGauss=*/false, ey, ex) != kFitUsable) continue;
    if (std::max(std::fabs(k[0]), std::fabs(k[1])) >= 0.05f) continue;
    // Wiped over the whole model for each seed, or what is left of an earlier seed's selection
    // would enter this plane's start.
    for (TSysVertex* w : m_.Vertices) {
      w->Value = 0;
      w->Flags &= ~(kSelected | kPlaneExtractionComponentAVisited | kPlaneMark);
    }
    v->VertexColor = kSeedColour;
    c_.Seeds.push_back({v->Position(), kSeedRadius});
    for (void* item : near) static_cast<TSysVertex*>(item)->Flags |= kSelected;
    if (!ExpandFromSelectedCloud()) continue;
    TVector3f normal, centre;
    const float rms = FitPlane(c_.PlanePointList, normal, centre);
    c_.Planes.push_back({c_.ResultPoint, c_.ResultNormal, rms});
    for (TSysVertex* p : c_.PlanePointList) {
      p->Tag = 1;
      p->Flags &= ~kSelected;
    }
    c_.PlanePointLists.push_back(c_.PlanePointList);
  }
  for (TSysVertex* w : m_.Vertices) w->Flags &= ~(kSelected | kPlaneMark);
  const auto planes = static_cast<int64_t>(c_.Planes.size());
  // The low byte rises with the plane's index: three planes get 85, 170 and 255 on top of 0x8000.
  // Seeds keep their own colour.
  for (int64_t k = 0; k < planes; ++k)
    for (TSysVertex* p : c_.PlanePointLists[size_t(k)])
      if (p->VertexColor != kSeedColour) p->VertexColor = static_cast<uint32_t>(0x8000 + (k + 1) * 255 / planes);
  deferDeletes_ = false;
  // The plane lists are stripped before the vertices are deleted, so they are left without
  // dangling pointers.
  if (!toDelete_.empty()) {
    const std::unordered_set<const TSysVertex*> gone(toDelete_.begin(), toDelete_.end());
    const auto isGone = [&](TSysVertex* const& v) { return gone.count(v) > 0; };
    for (auto& list : c_.PlanePointLists) EraseIf<TSysVertex*>(list, isGone);
    EraseIf<TSysVertex*>(c_.PlanePointList, isGone);
    // A point can have been a plane point of two seeds' planes.
    for (TSysVertex* v : m_.Vertices)
      if (gone.count(v)) m_.DeleteVertex(v, /*DeleteIsolated=*/false);
    toDelete_.clear();
  }
  c_.SetProgressPercent(100);
}

// Like the cloud version, but a seed is a vertex whose facets within two rings are almost
// parallel. The facets round it are selected just for the call to ExpandFromSelectedMesh.
// Afterwards the plane's facets are recorded as assigned and their corners get Tag 1, so no later
// seed starts at one of them.
void TecPlaneExtractor::AutomaticMesh() {
  c_.MultiPlane = true;
  TBorrowedVertexFacetLinks links(m_);
  for (TSysVertex* v : m_.Vertices) {
    v->Tag = 0;
    v->Flags &= ~kSelected;
  }
  for (TSysFacet* f : m_.Facets) f->Flags &= ~kSelected;
  for (TSysVertex* v : m_.Vertices) {
    if (v->Tag != 0 || NormalSpread(v, m_, 2) >= 0.001f) continue;
    for (TSysFacet* f : FacetsOf(v)) f->Flags |= kSelected;
    const bool grown = ExpandFromSelectedMesh();
    for (TSysFacet* f : FacetsOf(v)) f->Flags &= ~kSelected;
    if (!grown) continue;
    for (TSysFacet* f : c_.PlaneFacetList) {
      assignedFacets_.insert(f);
      for (TSysVertex* p : f->Vertex) p->Tag = 1;
    }
    TVector3f normal, centre;
    const float rms = FitPlane(c_.PlanePointList, normal, centre);
    c_.Planes.push_back({c_.ResultPoint, c_.ResultNormal, rms});
    c_.PlanePointLists.push_back(c_.PlanePointList);
    c_.PlaneFacetLists.push_back(c_.PlaneFacetList);
  }
  c_.SetProgressPercent(100);
}

// Draws planes one at a time from the points not yet assigned. Each round tries 500 random
// triples, keeps the one with the most free points within dist and fits the plane to the points
// near it. It ends when too few points are free, MaxNumberOfPlanes is reached or only degenerate
// triples turn up; RansacCleanUp then settles overlaps.
void TecPlaneExtractor::Ransac() {
  c_.MultiPlane = true;
  c_.SetProgressPercent(0);
  const int32_t minPoints = c_.MinPointsInPlane();
  const float dist = c_.MaxAlowedPointPlaneDist;
  if (m_.Vertices.Count < minPoints) {
    c_.SetProgressPercent(100);
    return;
  }
  std::vector<TSysVertex*> all;
  all.reserve(size_t(m_.Vertices.Count));
  for (TSysVertex* v : m_.Vertices) all.push_back(v);
  std::vector<uint8_t> assigned(all.size(), 0);
  for (TSysVertex* v : all) v->Tag = 0;
  int64_t unassigned = static_cast<int64_t>(all.size());
  std::vector<TVector3f> free;
  std::vector<float> xs, ys, zs;
  while (unassigned >= minPoints && static_cast<int32_t>(c_.Planes.size()) < c_.MaxNumberOfPlanes) {
    free.clear();
    for (size_t i = 0; i < all.size(); ++i)
      if (!assigned[i]) free.push_back(all[i]->Position());
    xs.resize(free.size());
    ys.resize(free.size());
    zs.resize(free.size());
    for (size_t i = 0; i < free.size(); ++i) {
      xs[i] = free[i].X;
      ys[i] = free[i].Y;
      zs[i] = free[i].Z;
    }
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    int64_t bestCount = 0;
    TVector3f bestPoint{}, bestNormal{};
    for (int32_t t = 0; t < 500; ++t) {
      size_t a, b, c;
      // The redraw needs at least three free points to end, which the outer condition gives as
      // long as minPoints is 3 or more.
      do {
        a = pick(c_.Random);
        b = pick(c_.Random);
        c = pick(c_.Random);
      } while (a == b || b == c || a == c);
      const TVector3f& pa = free[a];
      const TVector3f cross = VectorCross3f(VectorSub3f(free[b], pa), VectorSub3f(free[c], pa));
      // A nearly collinear triple gives no dependable normal. The limit is on the squared length:
      // 1e-8 means a length of 1e-4, a triangle of area 5e-5.
      if (VectorDot3f(cross, cross) <= 1e-8f) continue;
      const TVector3f n = VectorNormalize3f(cross);
      const int64_t count = CountWithin(xs, ys, zs, pa, n, dist);
      if (count > bestCount) {
        bestCount = count;
        bestPoint = pa;
        bestNormal = n;
      }
    }
    // Nothing but degenerate triples (a line of points): no plane can come
    // of the rest, and the count would never drop.
    if (bestCount == 0) break;
    // CountWithin saw only free points and applies the same strict test as the loop below, so
    // unassigned stays equal to the zeros left in assigned. The loop runs over all points, so the
    // list can also take in members of earlier planes; the clean-up sorts those out.
    unassigned -= bestCount;
    std::vector<TSysVertex*> points;
    for (size_t i = 0; i < all.size(); ++i) {
      const double d = PlaneExtractionComponentASignedDistance(all[i]->Position(), bestPoint, bestNormal);
      if (-dist < d && d < dist) {
        assigned[i] = 1;
        points.push_back(all[i]);
      }
    }
    // A group too small for a plane is not stored, but its points stay assigned, so the next round
    // works on fewer points.
    if (static_cast<int32_t>(points.size()) >= minPoints) {
      TecPlane plane;
      plane.Rms = FitPlane(points, plane.Normal, plane.Point);
      c_.Planes.push_back(plane);
      c_.PlanePointLists.push_back(std::move(points));
    }
    c_.SetProgressPercent(100.0f * static_cast<float>(c_.Planes.size()) / static_cast<float>(c_.MaxNumberOfPlanes));
  }
  RansacCleanUp(dist);
  c_.SetProgressPercent(100);
}

// Settles overlaps, with earlier planes taking precedence: repeated planes are dropped, later
// lists lose the points lying on earlier planes, and then points near any second plane leave their
// list too. Small planes are dropped after each trimming, and the refit comes last so that it sees
// the final lists.
void TecPlaneExtractor::RansacCleanUp(float dist) {
  auto near = [&](const TVector3f& p, const TecPlane& plane, double limit) {
    return std::fabs(PlaneExtractionComponentASignedDistance(p, plane)) < limit;
  };
  // A later plane lying on an earlier one is the same face found again.
  for (size_t k = 1; k < c_.Planes.size();) {
    bool same = false;
    for (size_t e = 0; e < k && !same; ++e) same = near(c_.Planes[k].Point, c_.Planes[e], 2.0 * dist);
    if (same)
      DropPlane(k);
    else
      ++k;
  }
  for (size_t k = 1; k < c_.Planes.size(); ++k)
    EraseIf<TSysVertex*>(c_.PlanePointLists[k], [&](TSysVertex* const& v) {
      for (size_t e = 0; e < k; ++e)
        if (near(v->Position(), c_.Planes[e], dist)) return true;
      return false;
    });
  for (TSysVertex* v : m_.Vertices) v->Flags &= ~kTaken;
  for (auto& list : c_.PlanePointLists)
    EraseIf<TSysVertex*>(list, [](TSysVertex* const& v) {
      // The test marks the vertex as it answers, so the first list holding it keeps it and later
      // ones lose it.
      if (v->Flags & kTaken) return true;
      v->Flags |= kTaken;
      return false;
    });
  DropSmallPlanes();
  std::vector<std::vector<TSysVertex*>> kept(c_.PlanePointLists.size());
  for (size_t k = 0; k < c_.PlanePointLists.size(); ++k)
    for (TSysVertex* v : c_.PlanePointLists[k]) {
      // Example: with dist = 0.1 a point at the edge of two faces, 0.05 from both, leaves its
      // list, so the refit uses only points that belong to one face.
      bool elsewhere = false;
      for (size_t o = 0; o < c_.Planes.size() && !elsewhere; ++o)
        elsewhere = o != k && near(v->Position(), c_.Planes[o], dist);
      if (!elsewhere) kept[k].push_back(v);
    }
  c_.PlanePointLists.swap(kept);
  DropSmallPlanes();
  RefitPlanes(c_);
  for (TSysVertex* v : m_.Vertices) v->Flags &= ~kTaken;
  for (auto& list : c_.PlanePointLists)
    for (TSysVertex* v : list) v->Flags |= kTaken;
}

// Runs RANSAC for up to five planes and drops those neither nearly parallel nor nearly
// perpendicular to the first. MaxNumberOfPlanes is overwritten in the component and keeps the 5
// afterwards.
void TecPlaneExtractor::ExtractBox() {
  c_.MaxNumberOfPlanes = 5;
  Ransac();
  for (bool removed = true; removed && !c_.Planes.empty();) {
    removed = false;
    const TVector3f first = c_.Planes[0].Normal;
    for (size_t k = 1; k < c_.Planes.size(); ++k) {
      const float cosine = std::fabs(VectorDot3f(c_.Planes[k].Normal, first));
      // A cosine of 0.98 is about 11.5 degrees and 0.02 about 88.9, so a plane tilted by 45
      // degrees (0.71) goes. The scan restarts after a drop, since the indices have shifted.
      if (cosine > 0.02f && cosine < 0.98f) {
        for (TSysVertex* v : c_.PlanePointLists[k]) v->Flags &= ~kTaken;
        DropPlane(k);
        removed = true;
        break;
      }
    }
  }
  if (c_.Planes.empty())
    MessageDlgWide("Error in ExtractBox: no planes found.", TMsgDlgType::mtWarning, mbOK | mbCancel);
}

// Selects the facets lying near the reference plane and fits a plane to their corners. The facets
// are compared with the reference after the model's placement is applied, while UseSelectedOnly
// fits the untransformed vertex positions. Facets found here add to a selection already present.
void TecPlaneExtractor::ExpandFromReference() {
  TBorrowedVertexFacetLinks links(m_);
  TMatrix4x4f placement = IdentityMatrix4x4f;
  TMatrix3x3f rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (m_.Transform) {
    // The model's placement as the view shows it, the turn the normals take.
    m_.Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, placement);
    m_.Transform->GetRotationMatrix(/*Invert=*/false, rotation);
  }
  const float a = std::fabs(c_.MaxRefPlaneNormalDifference);
  const float b = std::fabs(c_.MaxRefPlaneCoMPointDistance);
  const float cDist = std::fabs(c_.MaxRefPlanePointDistance);
  const TVector3f ref = VectorNormalize3f(c_.ReferenceNormal);
  for (TSysFacet* f : m_.Facets) {
    const TVector3f n = VectorNormalize3f(VectorTransform3x3f(f->Normal, rotation));
    double angle = std::acos(std::clamp(double{VectorDot3f(n, ref)}, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    if (angle > 180) angle -= 180;
    // A facet may face either way: with a = 10 the angles 0 to 10 and 170 to 180 pass.
    if (a < angle && angle < 180 - a) continue;
    const TVector4f p4 = VectorTransform4x4f({f->Vertex[0]->X, f->Vertex[0]->Y, f->Vertex[0]->Z, 1}, placement);
    const TVector3f p{p4.X, p4.Y, p4.Z};
    if (std::fabs(PlaneExtractionComponentASignedDistance(p, c_.ReferencePoint, ref)) > cDist) continue;
    // cDist limits the distance from the plane, b the distance from ReferencePoint, which cuts the
    // endless plane down to a region round that point.
    if (VectorLength3f(VectorSub3f(p, c_.ReferencePoint)) > b) continue;
    f->Flags |= kSelected;
    for (TSysVertex* v : f->Vertex) v->Flags |= kSelected;
  }
  UseSelectedOnly();
}

void TecPlaneExtractor::Run() {
  switch (c_.ExtractionMethod) {
    case emUseSelectedOnly:
      UseSelectedOnly();
      break;
    case emExpandFromSelected:
      if (m_.Facets.Count == 0)
        ExpandFromSelectedCloud();
      else
        ExpandFromSelectedMesh();
      break;
    case emAutomatic:
      if (m_.Facets.Count == 0)
        AutomaticCloud();
      else
        AutomaticMesh();
      break;
    case emAutomaticRANSAC:
      Ransac();
      break;
    case emExtractBox:
      ExtractBox();
      break;
    case emExpandFromReference:
      ExpandFromReference();
      break;
  }
}

TecPlaneExtractionComponentA::TecPlaneExtractionComponentA() = default;
TecPlaneExtractionComponentA::~TecPlaneExtractionComponentA() = default;

void TecPlaneExtractionComponentA::SetReferencePlane(const TVector3f& Point, const TVector3f& Normal) {
  ReferencePoint = Point;
  ReferenceNormal = VectorNormalize3f(Normal);
}

int32_t TecPlaneExtractionComponentA::GetNumberOfInliers() const {
  if (!MultiPlane) return static_cast<int32_t>(PlanePointList.size());
  size_t n = 0;
  for (const auto& list : PlanePointLists) n += list.size();
  return static_cast<int32_t>(n);
}

int32_t TecPlaneExtractionComponentA::Execute() {
  if (IModel && OModel) OModel->Assign(*IModel);
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  Planes.clear();
  // MultiPlane still tells what the previous run left, so it is tested before the reset; the run
  // sets it again when it looks for several planes.
  if (MultiPlane) {
    PlanePointLists.clear();
    PlaneFacetLists.clear();
  }
  MultiPlane = false;
  PlanePointList.clear();
  PlaneFacetList.clear();
  Subset.clear();
  return RunGuarded([&] { TecPlaneExtractor(*this, *OModel).Run(); });
}

// Gives each plane an outline: its points are projected onto the plane, turned into the frame of
// their principal axes and reduced to a 2D convex hull, whose corners go back to model space. A
// plane without points gets an empty outline, so Outlines keeps the index of Planes.
void TecPlaneExtractionComponentA::FitPlanes() {
  Outlines.clear();
  auto outline = [&](const std::vector<TSysVertex*>& points, const TVector3f& point, const TVector3f& normal) {
    auto hull = std::make_unique<TSysVertexList>();
    if (!points.empty()) {
      TList list;
      FillList(points, list);
      TVector3f centre, a1, a2, a3;
      float e1, e2, e3;
      CalcPCAOfPoints(list, centre, e1, e2, e3, a1, a2, a3, /*DoubleCentre=*/true);
      TMatrix4x4f toWorld, toLocal;
      MatrixFromAxes(a1, a2, a3, toWorld, toLocal, centre);
      std::vector<TVector2f> flat;
      flat.reserve(points.size());
      for (TSysVertex* v : points) {
        const TVector3f p = Project(v->Position(), point, normal);
        const TVector4f l = VectorTransform4x4f({p.X, p.Y, p.Z, 1}, toLocal);
        flat.push_back({l.X, l.Y});
      }
      int32_t count = 0;
      std::vector<TVector2f> corners;
      ConvexHull2D(flat, static_cast<int32_t>(flat.size()), count, corners);
      for (int32_t k = 0; k < count; ++k) {
        const TVector4f w = VectorTransform4x4f({corners[size_t(k)].X, corners[size_t(k)].Y, 0, 1}, toWorld);
        hull->Add({w.X, w.Y, w.Z});
      }
    }
    Outlines.push_back(std::move(hull));
  };
  if (MultiPlane)
    for (size_t k = 0; k < Planes.size(); ++k) outline(PlanePointLists[k], Planes[k].Point, Planes[k].Normal);
  else
    outline(PlanePointList, ResultPoint, ResultNormal);
}

// Sets each point's Tag to the index of the plane it lies on, or to -1 if it is near none or
// several. Example: with Distance = 0.1 a point 0.05 from two planes gets -1 and is not counted.
// Count is the sum of PerPlane. Colours are reset to 0 on the way.
void AssignPointsToPlanes(TecPlaneExtractionComponentA& Component, TSysVertexList* List, int32_t& Count, float Distance,
                          std::vector<int32_t>& PerPlane) {
  if (!List || List->Count == 0) throw Exception("No points in the planes.");
  Count = 0;
  PerPlane.assign(Component.Planes.size(), 0);
  for (TSysVertex* v : *List) {
    v->VertexColor = 0;
    int32_t found = -1, hits = 0;
    for (size_t k = 0; k < Component.Planes.size(); ++k)
      if (std::fabs(PlaneExtractionComponentASignedDistance(v->Position(), Component.Planes[k])) < Distance) {
        found = static_cast<int32_t>(k);
        ++hits;
      }
    if (hits == 1) {
      v->Tag = found;
      ++PerPlane[size_t(found)];
      ++Count;
    } else {
      v->Tag = -1;
    }
  }
}

// Value keeps the sign, so it tells the side of the plane too. A point in two lists ends with its
// distance from the later plane.
void StorePlaneDistances(TecPlaneExtractionComponentA& Component) {
  for (size_t k = 0; k < Component.Planes.size() && k < Component.PlanePointLists.size(); ++k)
    for (TSysVertex* v : Component.PlanePointLists[k])
      v->Value = static_cast<float>(PlaneExtractionComponentASignedDistance(v->Position(), Component.Planes[k]));
}

void RefitPlanes(TecPlaneExtractionComponentA& Component) {
  for (size_t k = 0; k < Component.Planes.size() && k < Component.PlanePointLists.size(); ++k) {
    TecPlane& plane = Component.Planes[k];
    plane.Rms = FitPlane(Component.PlanePointLists[k], plane.Normal, plane.Point);
    // Turns the normal away from the origin: a plane at (0, 0, -5) with normal (0, 0, 1) has the
    // dot product -1 and gets (0, 0, -1).
    if (VectorDot3f(VectorNormalize3f(plane.Point), plane.Normal) < 0) plane.Normal = VectorScale3f(plane.Normal, -1);
  }
}

// Measures how far the facets round V turn away from each other: 1 minus the length of the summed
// area vectors over the summed area. Facets with one common normal give 0, two equal ones at a
// right angle 1 - sqrt(2) / 2 = 0.29. Facets are gathered ring by ring outwards from V.
float NormalSpread(TSysVertex* V, TSysModel& Model, int32_t Rings) {
  TBorrowedVertexFacetLinks links(Model);
  std::unordered_set<const TSysFacet*> taken;
  std::unordered_set<const TSysVertex*> reached{V};
  std::vector<TSysVertex*> ring{V}, next;
  double area = 0, sx = 0, sy = 0, sz = 0;
  for (int32_t r = 0; r < Rings && !ring.empty(); ++r) {
    next.clear();
    for (TSysVertex* v : ring)
      for (TSysFacet* f : FacetsOf(v)) {
        // Neighbouring ring vertices share facets, which would otherwise be weighted more than
        // once.
        if (!taken.insert(f).second) continue;
        const TVector3f c = VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()),
                                          VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position()));
        area += 0.5 * VectorLength3f(c);
        sx += 0.5 * c.X, sy += 0.5 * c.Y, sz += 0.5 * c.Z;
        for (TSysVertex* p : f->Vertex)
          if (reached.insert(p).second) next.push_back(p);
      }
    ring.swap(next);
  }
  // No facets, or only degenerate ones, count as flat.
  if (area == 0) return 0;
  return static_cast<float>(1 - std::sqrt(sx * sx + sy * sy + sz * sz) / area);
}

// The scale ends at 0.3, just above the 0.29 of two equal faces meeting at a right angle, so such
// an edge comes out near its upper end.
void ColourByNormalSpread(TSysModel& Model) {
  TBorrowedVertexFacetLinks links(Model);
  for (TSysVertex* v : Model.Vertices) {
    v->Value = NormalSpread(v, Model, 4);
    v->VertexColor = ColorScaleBlueToRed(v->Value, 0, 0.3f);
  }
}
