#include "meshops/wyPlaneCutComponentA.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyLineUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/PlaneCutEdgesUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/LinkedRegistrar.h"

WB_REGISTER_CLASS(TwyPlaneCutComponentA);

namespace {

constexpr uint32_t kPlaneCutComponentARemovedSide = vfSelected;
constexpr uint32_t kPlaneCutComponentASplit = wfMark80;
constexpr uint32_t kPlaneCutComponentADelete = vfSelected;
constexpr uint32_t kRemovedColour = 0x00FFFF;
// The plane must pass through the model by this much on both sides.
constexpr double kThrough = 0.001;
// How near a facet's crossing must lie to a section loop to belong to it.
constexpr float kLoopMatch = 1e-4f;

bool AllCornersMarked(const TSysFacet* f) {
  return (f->Vertex[0]->Flags & kPlaneCutComponentARemovedSide) &&
         (f->Vertex[1]->Flags & kPlaneCutComponentARemovedSide) &&
         (f->Vertex[2]->Flags & kPlaneCutComponentARemovedSide);
}

void MarkFacetsWithMarkedCorners(TSysModel& m) {
  for (TSysFacet* f : m.Facets)
    if (AllCornersMarked(f)) f->Flags |= kPlaneCutComponentADelete;
}

// The distance of P from the line through Point along Direction.
double DistanceFromLine(const TVector3f& P, const TVector3f& Point, const TVector3f& Direction) {
  const TVector3d d = Vector3fTo3d(Direction);
  const TVector3d rel = VectorSub3d(Vector3fTo3d(P), Vector3fTo3d(Point));
  const double dd = VectorDot3d(d, d);
  if (!(dd > 0)) return std::sqrt(VectorDot3d(rel, rel));
  return std::sqrt(VectorSqrLength3d(VectorCross3d(d, rel)) / dd);
}

using TAreas = std::vector<std::unique_ptr<TwySelectedArea>>;

TAreas CollectAreas(TSysModel& m) {
  std::vector<TwySelectedArea*> raw;
  TAreas areas;
  try {
    CollectSelectedAreas(&m, raw);
  } catch (...) {
    for (TwySelectedArea* a : raw) delete a;
    throw;
  }
  for (TwySelectedArea* a : raw) areas.emplace_back(a);
  return areas;
}

// Releases the areas nearest to the line through the plane point along the
// normal until Keep remain.
void ReleaseNearestAreas(TAreas& areas, size_t keep, const TVector3f& point, const TVector3f& normal) {
  std::vector<std::pair<double, TwySelectedArea*>> byDistance;
  for (auto& a : areas) byDistance.emplace_back(DistanceFromLine(a->Centre, point, normal), a.get());
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  for (size_t i = 0; i + keep < byDistance.size(); ++i) UnselectConnected(byDistance[i].second->FirstFacet);
}

// Floods facet bit 0 from Start over the connected facets whose corners all
// lie on the removed side.
void FloodMarked(TSysFacet* start) {
  std::vector<TSysFacet*> stack{start};
  start->Flags |= kPlaneCutComponentADelete;
  while (!stack.empty()) {
    TSysFacet* f = stack.back();
    stack.pop_back();
    for (TSysVertex* c : f->Vertex)
      for (TSysFacet* g : FacetsOf(c))
        if ((g->Flags & kPlaneCutComponentADelete) == 0 && AllCornersMarked(g)) {
          g->Flags |= kPlaneCutComponentADelete;
          stack.push_back(g);
        }
  }
}

class TWholeCut {
 public:
  TWholeCut(TSysModel& Model, const TwyPlaneCutComponentA& Settings)
      : m_(Model), s_(Settings), point_(Settings.PlanePoint), normal_(Settings.PlaneNormal) {}

  void Run() {
    const bool hadLinks = m_.LinksBuilt;
    m_.BuildVertexFacetLinks(/*UsePool=*/true);
    m_.Vertices.AndFlags(0x7E);
    m_.Facets.AndFlags(0xFE);
    if (m_.Facets.Count > 0) Cut();
    m_.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    if (!hadLinks) m_.FreeVertexFacetLinks();
  }

 private:
  void Cut() {
    double lowest = 100, highest = -100;
    for (TSysVertex* v : m_.Vertices) {
      const double d = planecut::SignedDistance(v->Position(), point_, normal_);
      lowest = std::min(lowest, d);
      highest = std::max(highest, d);
      if (d > 0) {
        v->Flags |= kPlaneCutComponentARemovedSide;
        v->VertexColor = kRemovedColour;
      }
    }
    if (s_.PlaneCutType == pct_HAFillTip) KeepTipCap();
    if (s_.PlaneCutType == pct_Local) KeepAllButFarthest();
    if (!(lowest <= -kThrough && highest >= kThrough)) return;

    if (s_.PlaneCutType == pct_RoughCut) {
      for (TSysFacet* f : m_.Facets)
        if ((f->Vertex[0]->Flags | f->Vertex[1]->Flags | f->Vertex[2]->Flags) & kPlaneCutComponentARemovedSide)
          m_.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
      return;
    }
    TClearMarksOnExit clearSplits(m_.Vertices, kPlaneCutComponentASplit);
    planecut::DeleteFacetsWithMarkedCorners(m_, kPlaneCutComponentARemovedSide);
    planecut::SplitCrossingEdges(m_, point_, normal_, kPlaneCutComponentARemovedSide, kPlaneCutComponentASplit,
                                 /*AreaBit=*/0, kPlaneCutComponentADelete);
    planecut::DeleteFacetsWith(m_, kPlaneCutComponentADelete);
    if (s_.MergeDistance > 1e-8f) planecut::ContractBorderEdges(m_, s_.MergeDistance, kPlaneCutComponentASplit);
  }

  // Of the removed side only the pieces between the two section loops
  // nearest to the plane point go (the tip of a hollow shell); with fewer
  // loops every piece of the removed side is a candidate.
  void KeepTipCap() {
    std::unique_ptr<TvoSlice> loops[2];
    {
      const std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(&m_, point_, normal_));
      for (auto& loop : loops) {
        loop.reset(NearestSliceInLayer(*layer, point_));
        if (loop) layer->Remove(loop.get());
      }
    }
    if (loops[0] && loops[1])
      FloodFromLoops(loops);
    else
      MarkFacetsWithMarkedCorners(m_);

    TAreas areas = CollectAreas(m_);
    if (areas.size() > 2) {
      ReleaseNearestAreas(areas, 2, point_, normal_);
    } else if (areas.size() == 2) {
      UnselectConnected(areas[areas[0]->Area > areas[1]->Area ? 0 : 1]->FirstFacet);
    }
  }

  void FloodFromLoops(const std::unique_ptr<TvoSlice> (&loops)[2]) {
    bool pending[2] = {true, true};
    for (TSysFacet* f : m_.Facets) {
      if (!pending[0] && !pending[1]) break;
      if ((f->Flags & kPlaneCutComponentADelete) || AllCornersMarked(f)) continue;
      TVector3f x;
      bool crossed = false;
      for (int k = 0; k < 3 && !crossed; ++k)
        crossed =
            SegmentPlaneIntersect3f(f->Vertex[k]->Position(), f->Vertex[(k + 1) % 3]->Position(), point_, normal_, x);
      if (!crossed) continue;
      for (int l = 0; l < 2; ++l) {
        if (!pending[l] || !(SliceDistanceToPoint(*loops[l], x) < kLoopMatch)) continue;
        for (TSysVertex* c : f->Vertex) {
          TSysFacet* startFacet = nullptr;
          for (TSysFacet* g : FacetsOf(c))
            if ((g->Flags & kPlaneCutComponentADelete) == 0 && AllCornersMarked(g)) {
              startFacet = g;
              break;
            }
          if (startFacet == nullptr) continue;
          pending[l] = false;
          FloodMarked(startFacet);
        }
        break;
      }
    }
  }

  // Every piece of the removed side but the one whose centre lies farthest
  // from the line through the plane point along the normal stays.
  void KeepAllButFarthest() {
    MarkFacetsWithMarkedCorners(m_);
    TAreas areas = CollectAreas(m_);
    if (areas.size() > 1) ReleaseNearestAreas(areas, 1, point_, normal_);
  }

  TSysModel& m_;
  const TwyPlaneCutComponentA& s_;
  const TVector3f point_, normal_;
};

// The plane cut that the geometry's plane-cut sections make.
int32_t CutModelByPlane(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                        std::string& MessageText) {
  TwyPlaneCutComponentA cut;
  cut.OModel = &Model;
  cut.PlanePoint = PlanePoint;
  cut.PlaneNormal = PlaneNormal;
  // The sections cut a copy of their own and drop it when the cut fails,
  // so the whole copy that Execute keeps to go back to would only cost
  // time (a fifth of each section of a large model).
  return RunCatching([&] { TWholeCut(Model, cut).Run(); }, MessageText);
}

}  // namespace

WB_LINKED_REGISTRAR(wyPlaneCutComponentA, RegisterModelPlaneCut(&CutModelByPlane));

int32_t TwyPlaneCutComponentA::Execute() {
  std::unique_ptr<TSysModel> before;
  const int32_t result = RunGuarded([&] {
    if (OModel == nullptr) throw Exception("OModel = nil");
    if (IModel) {
      OModel->Assign(*IModel);
    } else {
      // Worked in place, a cut that fails half way would leave the caller
      // a half-cut mesh and nothing to go back to.
      before = std::make_unique<TSysModel>();
      before->Assign(*OModel);
    }
    TWholeCut(*OModel, *this).Run();
  });
  if (result != 0 && OModel) {
    TSysModel* source = IModel ? IModel : before.get();
    // The cut's own text is what the caller needs to hear.
    std::string restoreText;
    if (source) RunCatching([&] { OModel->Assign(*source); }, restoreText);
  }
  return result;
}
