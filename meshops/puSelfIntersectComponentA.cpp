#include "meshops/puSelfIntersectComponentA.h"

#include <unordered_set>

#include "meshops/puRemoveLoosFacetsComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/puFacetCutComponentA.h"

void ReleaseFacetRecordLists(TSysModel& Model) {
  for (TSysFacet* f : Model.Facets) {
    TpuFacetIntersectList* list = FacetIntersections(f);
    if (!list) continue;
    list->OwnsObjects = false;
    delete list;
    f->SetTraceData(nullptr);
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
