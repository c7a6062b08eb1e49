#include "meshops/puCavityComponentB.h"

#include <algorithm>

#include "geometry/kuUtilUnit.h"
#include "geometry/puCutLimitUnit.h"
#include "meshops/SplinePathUnit.h"
#include "meshops/puSelfIntersectComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/puFacetCutComponentA.h"
#include "model/search/SysSearchCubes.h"

WB_REGISTER_CLASS(TpuCavityComponentB);

namespace {

// The share of the progress range that the intersection search takes.
constexpr float kSearchPercent = 40;

struct TCutMethods {
  TCutMethod OnA;
  TCutMethod OnB;
};

// The facet cutter's side of each mesh: for A the right side lies outside
// B, for B the left side lies outside A (the records run along nA x nB).
TCutMethods CutMethodsOf(TCavityMethod M) {
  switch (M) {
    case cmSUB:
      return {cmRsideUp, cmRsideDown};
    case cmOR:
      return {cmRsideUp, cmLsideUp};
    case cmAND:
    case cmInsideAnd:
      return {cmLsideUp, cmRsideUp};
    case cmInside:
      return {cmLsideUp, cmLsideUp};
    default:  // cmOutside
      return {cmRsideUp, cmRsideUp};
  }
}

bool CutsB(TCavityMethod M) { return M != cmInside && M != cmOutside; }

void ClearMarks(TSysModel& M) {
  M.Facets.AndFlags(~wfMark40);
  M.Vertices.AndFlags(~wfMark40);
}

// A's lists only refer to the records, which B's lists own.
void ReleaseRecordLists(TSysModel& A, TSysModel& B) {
  ReleaseFacetRecordLists(A);
  FreeFacetIntersectLists(B);
}

}  // namespace

bool CavityRayInside(TSysModel& Inner, TSysModel& Outer) {
  if (Inner.Facets.Count == 0 || Outer.Facets.Count == 0) return false;
  const TSysFacet* first = *Inner.Facets.begin();
  TSysFacet* hit = nullptr;
  TVector3f at{};
  Outer.Facets.GetSearchCube()->IntersectSegment(first->Vertex[0]->Position(), first->Normal, hit, at);
  return hit && VectorDot3f(hit->Normal, first->Normal) > 0;
}

TpuCavityComponentB::TpuCavityComponentB() : Cutter(std::make_unique<TpuFacetCutComponentA>()) {}

TpuCavityComponentB::~TpuCavityComponentB() = default;

TSysBoundaryList* TpuCavityComponentB::GetCutBoundaryList() const { return Cutter->GetCutBoundaryList(); }

int32_t TpuCavityComponentB::Execute() {
  MessageText.clear();
  if (!IModel || !ProbeModel || !OModel) return -1;
  // The meshes are read while OModel is built, and each carries its own
  // record lists: a mesh given twice is worked from a private copy.
  std::unique_ptr<TSysModel> copyA, copyB;
  if (IModel == OModel) {
    copyA = std::make_unique<TSysModel>();
    copyA->Assign(*IModel);
  }
  if (ProbeModel == OModel || ProbeModel == IModel) {
    copyB = std::make_unique<TSysModel>();
    copyB->Assign(*ProbeModel);
  }
  TSysModel& A = copyA ? *copyA : *IModel;
  TSysModel& B = copyB ? *copyB : *ProbeModel;

  CutterResult = 0;
  IntersectionsFound = false;
  CollisionSpeed = false;
  if (AutoMinVertexDist) MinVertexDist = double(ModelVertexDiagonal(B)) * 1e-7;
  Cutter->MinVertexDist = MinVertexDist;
  Cutter->CreateCutBoundaries = CreateCutBoundaries;
  if (!KeepMarks) {
    ClearMarks(A);
    ClearMarks(B);
  }
  ClearIntersections();
  if (CavityMethod != cmInside && CavityMethod != cmOutside) OModel->Clear();

  bool raised = false;
  {
    // However the cut ends, no facet keeps a list and every record goes
    // once: those handed to B's facets with B's lists, those still in the
    // component's list with it.
    struct TReleaseOnExit {
      TpuCavityComponentB& C;
      TSysModel& A;
      TSysModel& B;
      ~TReleaseOnExit() {
        ReleaseRecordLists(A, B);
        C.ClearIntersections();
      }
    } release{*this, A, B};
    try {
      if (B.Facets.Count == 0) {
        OModel->Assign(A);
      } else {
        B.BuildVertexFacetLinks(/*UsePool=*/true);
        A.BuildVertexFacetLinks(/*UsePool=*/true);
        Cut(A, B);
      }
      SetProgressPercent(100);
    } catch (const std::exception& e) {
      ReleaseRecordLists(A, B);
      ClearIntersections();
      if (ClearByException) OModel->Clear();
      MessageText = ExceptionMessage(e);
      raised = true;
    }
  }
  ResetVertexTempPointers(&A);
  ResetVertexTempPointers(&B);
  ResetFacetTempPointers(&A);
  ResetFacetTempPointers(&B);
  ClearMarks(A);
  ClearMarks(B);
  OModel->Boundaries.Clear();
  OModel->FreeVertexFacetLinks();
  OModel->BuildVertexFacetLinks(/*UsePool=*/true);
  Cutter->IModel = nullptr;
  Cutter->OModel = OModel;
  Cutter->AnalyseAndRepair();
  OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/UpdateNormalsFully);
  if (raised) return -1;
  if (CutterResult < 0 || CutterResult >= 3) return -1;
  return CutterResult;
}

void TpuCavityComponentB::FindIntersections(TSysModel& A, TSysModel& B) {
  // IModel is A already; the probe facets come from B.
  TSysModel* const searched = IModel;
  struct TRestore {
    TpuCavityComponentB& C;
    TSysModel* Searched;
    ~TRestore() { C.IModel = Searched; }
  } restore{*this, searched};
  IModel = &A;
  const int32_t n = B.Facets.Count;
  int32_t i = 0;
  for (TSysFacet* b : B.Facets) {
    if ((i++ & 1023) == 0) SetProgressPercent(kSearchPercent * float(i) / float(n));
    if (!FindFacetIntersections(b, /*IgnoreNeighbours=*/false)) continue;
    for (int32_t k = 0; k < Intersections->Count(); ++k) {
      TpuFacetIntersect* r = Intersections->GetItem(k);
      TpuFacetIntersectList* list = FacetIntersections(r->FacetA);
      if (!list) {
        list = new TpuFacetIntersectList(/*OwnsRecords=*/false);
        r->FacetA->SetTraceData(list);
      }
      list->Add(r);
    }
    auto fresh = std::make_unique<TpuFacetIntersectList>();
    b->SetTraceData(Intersections.release());
    Intersections = std::move(fresh);
    IntersectionsFound = true;
  }
  CollisionFound = IntersectionsFound;
  SetProgressPercent(kSearchPercent);
}

void TpuCavityComponentB::Cut(TSysModel& A, TSysModel& B) {
  FindIntersections(A, B);
  if (UseCutLimits) CutLimitIntersections(A, LimitDirection, LowerLimitPoint, UpperLimitPoint);
  if (!IntersectionsFound) {
    CombineWithoutCrossings(A, B);
    return;
  }
  const TCutMethods methods = CutMethodsOf(CavityMethod);
  // The records keep their lists through both cuts, which share the cut
  // vertices; the run frees them after.
  Cutter->DeallocIModelDataPtr = dpdNone;
  Cutter->SelfIntersect = false;
  Cutter->PerformAnalyseAndRepair = false;
  auto cut = [&](TSysModel& Mesh, TSysModel& Into, TCutMethod Method, float From, float To) {
    Cutter->IModel = &Mesh;
    Cutter->OModel = &Into;
    Cutter->CutMethod = Method;
    ShareGauge(*Cutter, From, To);
    const int32_t r = Cutter->Execute();
    if (r != 0 && MessageText.empty()) MessageText = Cutter->MessageText;
    // The worse of the two results stays; a failure above everything.
    CutterResult = (r < 0 || CutterResult < 0) ? -1 : std::max(CutterResult, r);
  };
  const float searched = kSearchPercent / 100, half = (1 + searched) / 2;
  if (CavityMethod == cmInsideAnd) {
    // Only A's side goes into the output; B is cut as for cmAND, into a
    // model that is thrown away, so that its cut answers for the result.
    // A's cut comes after, with the records' ends cleared again, so that it
    // makes the cut vertices and boundaries in the output.
    {
      TSysModel discarded;
      cut(B, discarded, methods.OnB, searched, half);
      for (TSysFacet* f : B.Facets)
        if (TpuFacetIntersectList* list = FacetIntersections(f))
          for (int32_t i = 0; i < list->Count(); ++i)
            list->GetItem(i)->StartVertex = list->GetItem(i)->EndVertex = nullptr;
    }
    cut(A, *OModel, methods.OnA, half, 1);
    return;
  }
  // B's pieces come before A's in the output.
  if (CutsB(CavityMethod)) cut(B, *OModel, methods.OnB, searched, half);
  cut(A, *OModel, methods.OnA, CutsB(CavityMethod) ? half : searched, 1);
}

void TpuCavityComponentB::CombineWithoutCrossings(TSysModel& A, TSysModel& B) {
  // One side of A alone: without crossings nothing of A is cut off.
  if (!CutsB(CavityMethod) || CavityMethod == cmInsideAnd) return;
  const bool bInA = CavityRayInside(B, A);
  const bool aInB = !bInA && CavityRayInside(A, B);
  switch (CavityMethod) {
    case cmOR:
      if (bInA) {
        OModel->AppendModel(A, false);
      } else if (aInB) {
        OModel->AppendModel(B, false);
      } else {
        OModel->AppendModel(A, false);
        OModel->AppendModel(B, false);
      }
      break;
    case cmSUB:
      if (bInA) {
        OModel->AppendModel(B, false);
        OModel->FlipNormals();
      } else if (!aInB) {
        OModel->AppendModel(A, false);
      }
      break;
    default:  // cmAND
      if (bInA)
        OModel->AppendModel(B, false);
      else if (aInB)
        OModel->AppendModel(A, false);
      break;
  }
}
