#include "meshops/puSelfIntersectComponentA.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "meshops/puRemoveLoosFacetsComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/puFacetCutComponentA.h"
#include "model/search/SysSearchCubes.h"

void ReleaseFacetRecordLists(TSysModel& Model) {
  for (TSysFacet* f : Model.Facets) {
    TpuFacetIntersectList* list = FacetIntersections(f);
    if (!list) continue;
    list->OwnsObjects = false;
    delete list;
    f->SetTraceData(nullptr);
  }
}

namespace {

TVector3d CornerOf(const TSysFacet* F, int32_t K) { return Vector3fTo3d(F->Vertex[K]->Position()); }

TVector3d UnitNormalOf(const TSysFacet* F) {
  const TVector3d a = CornerOf(F, 0);
  return VectorNormalize3d(VectorCross3d(VectorSub3d(CornerOf(F, 1), a), VectorSub3d(CornerOf(F, 2), a)));
}

double ShortestSideOf(const TSysFacet* F) {
  double shortest = INFINITY;
  for (int32_t k = 0; k < 3; ++k)
    shortest = std::min(shortest, VectorLength3d(VectorSub3d(CornerOf(F, (k + 1) % 3), CornerOf(F, k))));
  return shortest;
}

// The winding number of the mesh about P, counted along the ray from P
// along D: each facet the ray leaves through (its normal along D) adds one,
// each it enters takes one away.
int32_t RayWinding(TFacetSearchCubeAbstract& Cube, const TVector3d& P, const TVector3d& D, TList& Cells) {
  Cells.SetCount(0);
  Cube.CollectAlongRay(Vector3dTo3f(P), Vector3dTo3f(VectorAdd3d(P, D)), Cells);
  int32_t winding = 0;
  for (void* item : Cells) {
    const TSysFacet* f = static_cast<const TSysFacet*>(item);
    const TVector3d a = CornerOf(f, 0);
    const TVector3d e1 = VectorSub3d(CornerOf(f, 1), a), e2 = VectorSub3d(CornerOf(f, 2), a);
    const TVector3d p = VectorCross3d(D, e2);
    const double det = VectorDot3d(e1, p);
    if (det == 0) continue;
    const TVector3d s = VectorSub3d(P, a);
    const double u = VectorDot3d(s, p) / det;
    if (u < 0 || u > 1) continue;
    const TVector3d q = VectorCross3d(s, e1);
    const double v = VectorDot3d(D, q) / det;
    if (v < 0 || u + v > 1) continue;
    if (VectorDot3d(e2, q) / det <= 0) continue;
    winding += det < 0 ? 1 : -1;
  }
  return winding;
}

// The winding number about P by three rays round D, as two of them count
// it; false when all three differ (the mesh is open, or rays graze edges).
bool WindingAbout(TFacetSearchCubeAbstract& Cube, const TVector3d& P, const TVector3d& D, TList& Cells,
                  int32_t& Winding) {
  const TVector3d side =
      VectorNormalize3d(VectorCross3d(D, std::fabs(D.X) < 0.6 ? TVector3d{1, 0, 0} : TVector3d{0, 0.6, 0.8}));
  const TVector3d up = VectorCross3d(D, side);
  const int32_t w[3] = {RayWinding(Cube, P, D, Cells),
                        RayWinding(Cube, P, VectorAdd3d(D, VectorScale3d(side, 0.31)), Cells),
                        RayWinding(Cube, P, VectorAdd3d(D, VectorScale3d(up, -0.27)), Cells)};
  Winding = w[0] == w[1] || w[0] == w[2] ? w[0] : w[1];
  return w[0] == w[1] || w[0] == w[2] || w[1] == w[2];
}

// Which halves of two crossing facets the cut keeps. The kept surface is
// the boundary of the space that the mesh winds round at least once, so at
// a crossing it depends on the winding k of the space in front of both
// facets (the four spaces about the crossing are wound round k, k + 1,
// k + 1 and k + 2 times). Where two outward sheets run into each other, k
// is 0 and the halves in front of each other bound it: the cutter's left
// sides. Where a sheet is folded or pushed through the rest of the mesh (a
// spike through the far wall), k is -1 and the halves behind each other
// bound the space wound once; the halves in front would keep the tip
// alone. Elsewhere neither half bounds it, and the crossing is not cut
// (the regions on both of its sides go). Where the winding cannot be told
// (an open mesh, facets almost face to face) the left sides are kept.
enum class TKeptHalves { Front, Behind, Neither };

TKeptHalves KeptHalves(TFacetSearchCubeAbstract& Cube, const TpuFacetIntersect& R, TList& Cells) {
  const TVector3d nA = UnitNormalOf(R.FacetA), nB = UnitNormalOf(R.FacetB);
  const TVector3d bisector = VectorAdd3d(nA, nB);
  const double length = VectorLength3d(bisector);
  // The sine of half the angle between the two facets' fronts.
  const double opening = length / 2;
  if (!(opening > 0.02)) return TKeptHalves::Front;
  const TVector3d d = VectorScale3d(bisector, 1 / length);
  const TVector3d m = VectorScale3d(VectorAdd3d(R.StartPoint, R.EndPoint), 0.5);
  // Off the segment's middle by a little of the smallest size about it.
  const double reach = 0.01 * std::min({VectorLength3d(VectorSub3d(R.EndPoint, R.StartPoint)), ShortestSideOf(R.FacetA),
                                        ShortestSideOf(R.FacetB)});
  const double scale = 1 + std::max({std::fabs(m.X), std::fabs(m.Y), std::fabs(m.Z)});
  if (!(reach * opening > 1e-5 * scale)) return TKeptHalves::Front;
  int32_t front = 0, behind = 0;
  if (!WindingAbout(Cube, VectorAdd3d(m, VectorScale3d(d, reach)), d, Cells, front) ||
      !WindingAbout(Cube, VectorSub3d(m, VectorScale3d(d, reach)), VectorScale3d(d, -1), Cells, behind) ||
      behind != front + 2)
    return TKeptHalves::Front;
  return front == 0 ? TKeptHalves::Front : front == -1 ? TKeptHalves::Behind : TKeptHalves::Neither;
}

}  // namespace

void TpuSelfIntersectComponentA::ChooseKeptHalves(TSysModel& Examined, std::vector<TpuFacetIntersect*>& Turned) {
  TFacetSearchCubeAbstract& cube = *Examined.Facets.GetSearchCube();
  TList cells;
  // Both records of a crossing pair go the same way.
  std::map<std::pair<std::uintptr_t, std::uintptr_t>, TKeptHalves> decided;
  for (int32_t i = 0; i < Intersections->Count(); ++i) {
    TpuFacetIntersect* r = Intersections->GetItem(i);
    // std::minmax of two temporaries gives references to them: copy the
    // values out before the temporaries go.
    const std::pair<std::uintptr_t, std::uintptr_t> pair =
        std::minmax(reinterpret_cast<std::uintptr_t>(r->FacetA), reinterpret_cast<std::uintptr_t>(r->FacetB));
    auto [at, fresh] = decided.try_emplace(pair, TKeptHalves::Front);
    if (fresh) at->second = KeptHalves(cube, *r, cells);
    if (at->second == TKeptHalves::Behind) {
      r->Reverse();
      Turned.push_back(r);
    } else if (at->second == TKeptHalves::Neither) {
      // The cut reads the facets' own lists; the component's keeps it.
      for (TSysFacet* f : {r->FacetA, r->FacetB})
        if (TpuFacetIntersectList* own = FacetIntersections(f)) own->Extract(r);
    }
  }
}

TpuSelfIntersectComponentA::TpuSelfIntersectComponentA() : Cutter(std::make_unique<TpuFacetCutComponentA>()) {}

TpuSelfIntersectComponentA::~TpuSelfIntersectComponentA() = default;

void TpuSelfIntersectComponentA::StoreFacetRecords(TSysFacet* Facet, bool Reversed) {
  const int32_t n = Intersections->Count();
  for (int32_t i = 0; i < n; ++i) Collected->Add(Intersections->GetItem(Reversed ? n - 1 - i : i));
  // The facet's list refers to the records that the collected list owns;
  // a facet stepped twice keeps one list.
  Intersections->OwnsObjects = false;
  if (TpuFacetIntersectList* own = FacetIntersections(Facet)) {
    for (int32_t i = 0; i < n; ++i) own->Add(Intersections->GetItem(i));
    Intersections->Clear();
  } else {
    Facet->SetTraceData(Intersections.release());
    Intersections = std::make_unique<TpuFacetIntersectList>();
  }
  Intersections->OwnsObjects = true;
}

int32_t TpuSelfIntersectComponentA::FindSelfIntersections(bool Store) {
  Found = false;
  Collected = std::make_unique<TpuFacetIntersectList>();
  if (!IModel) return 0;
  // Lists left from an earlier search refer to records freed below.
  ReleaseFacetRecordLists(*IModel);
  IModel->FreeVertexFacetLinks();
  IModel->BuildVertexFacetLinks(/*UsePool=*/true);
  ClearIntersections();
  FindAllFacetIntersections(/*IgnoreNeighbours=*/true, [&](TSysFacet* f) {
    Found = true;
    if (Store) StoreFacetRecords(f, /*Reversed=*/false);
  });
  SetProgressPercent(100);
  if (Store) Intersections = std::move(Collected);
  CollisionFound = Found;
  return Intersections->Count();
}

void TpuSelfIntersectComponentA::FindFacetSelfIntersections(TSysFacet* Facet, bool Store) {
  if (!FindFacetIntersections(Facet, /*IgnoreNeighbours=*/true)) return;
  Found = true;
  CollisionFound = true;
  if (!Store) return;
  if (!Collected) Collected = std::make_unique<TpuFacetIntersectList>();
  StoreFacetRecords(Facet, /*Reversed=*/true);
}

int32_t TpuSelfIntersectComponentA::Execute() {
  if (!OModel) return -1;
  // A mesh cut into itself would be cleared before the cut reads it.
  TSysModel* const given = IModel;
  TSysModel* const input = IModel == OModel ? nullptr : IModel;
  std::unique_ptr<TSysModel> copy;
  if (!input) {
    copy = std::make_unique<TSysModel>();
    copy->Assign(*OModel);
  }
  TSysModel& examined = input ? *input : *copy;
  // The search runs on IModel; the caller's IModel and the examined mesh's
  // record lists are restored and freed however the run ends.
  struct TRestore {
    TpuSelfIntersectComponentA& C;
    TSysModel* Input;
    TSysModel& Examined;
    ~TRestore() {
      ReleaseFacetRecordLists(Examined);
      C.IModel = Input;
    }
  } restore{*this, given, examined};
  IModel = &examined;
  if (FindSelfIntersections(/*Store=*/true) == 0) {
    if (input && input != OModel) OModel->Assign(*input);
    return 0;
  }
  OModel->Clear();
  // Records turned for the cut go back as found, for the forms.
  std::vector<TpuFacetIntersect*> turned;
  struct TTurnBack {
    std::vector<TpuFacetIntersect*>& Records;
    ~TTurnBack() {
      for (TpuFacetIntersect* r : Records) r->Reverse();
    }
  } turnBack{turned};
  ChooseKeptHalves(examined, turned);
  Cutter->IModel = &examined;
  Cutter->OModel = OModel;
  Cutter->CutMethod = cmLsideUp;
  Cutter->CreateCutBoundaries = false;
  Cutter->SelfIntersect = true;
  ShareGauge(*Cutter, 0, 1);
  const int32_t result = Cutter->Execute();
  TpuRemoveLoseFacets loose;
  loose.OModel = OModel;
  loose.Execute();
  // The records stay for the forms; cut vertices that went with the loose
  // pieces must not be named by them any more.
  std::unordered_set<const TSysVertex*> kept;
  for (TSysVertex* v : OModel->Vertices) kept.insert(v);
  for (int32_t i = 0; i < Intersections->Count(); ++i) {
    TpuFacetIntersect* r = Intersections->GetItem(i);
    if (!kept.count(r->StartVertex)) r->StartVertex = nullptr;
    if (!kept.count(r->EndVertex)) r->EndVertex = nullptr;
  }
  OModel->FreeVertexFacetLinks();
  OModel->BuildVertexFacetLinks(/*UsePool=*/true);
  OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return result;
}

WB_REGISTER_CLASS(TpuSelfIntersectComponentA);
