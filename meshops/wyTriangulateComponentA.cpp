/*
 * Turns a point list into a mesh in three stages that also serve callers working by hand. Prepare
 * fills PointList and starts the front on it, RunSteps advances that front, and BuildOutput copies
 * the facets and their points into OModel. The stages share PointList and Triangulation, so
 * Prepare must come before RunSteps. Execute makes both afresh, cleans the result and releases
 * them at the end.
 */
#include "meshops/wyTriangulateComponentA.h"

#include <algorithm>
#include <vector>

#include "meshops/triTriangulationUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TwyTriangulateComponentA);

TwyTriangulateComponentA::TwyTriangulateComponentA() = default;
TwyTriangulateComponentA::~TwyTriangulateComponentA() = default;

int32_t TwyTriangulateComponentA::Execute() {
  if (!IVertexList) {
    MessageText = "Error: IVertexList=NIL";
    return -1;
  }
  Triangulation = std::make_unique<TtriTriangulation>();
  PointList = std::make_unique<TtriVertexList>();
  // With fewer than three points no stage runs, so OModel keeps what it held before.
  if (IVertexList->Count > 2) {
    SetProgressPercent(5);
    Prepare();
    SetProgressPercent(10);
    RunSteps(10, 90);
    SetProgressPercent(90);
    BuildOutput();
    SetProgressPercent(95);
    // Cleaning comes first so that the normals are computed from the facets that remain.
    CleanMesh(OModel);
    OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    SetProgressPercent(98);
  }
  // The structure was started on the point list, so it is released before the list.
  Triangulation.reset();
  PointList.reset();
  SetProgressPercent(100);
  return 0;
}

void TwyTriangulateComponentA::Prepare() {
  if (!Triangulation) Triangulation = std::make_unique<TtriTriangulation>();
  if (!PointList) PointList = std::make_unique<TtriVertexList>();
  Triangulation->Clear();
  PointList->Clear();
  PointList->Radius = NeighbourRadius;
  PointList->UseStartPoint = UseStartPoint;
  PointList->StartAtDensestPoint = StartAtDensestPoint;
  if (!IVertexList) throw EInvalidOperation("Error: IVertexList=NIL");
  PointList->Build(*IVertexList, StartPoint);
  // StartPoint is an input to Build above and is overwritten here, so a second Prepare with the
  // same settings gets the seed of the first as its start point.
  TVector3f seed{};
  Triangulation->Start(*PointList, StartDirection, ReferenceModel, UseStartPoint || StartAtDensestPoint, seed);
  StartPoint = seed;
}

void TwyTriangulateComponentA::RunSteps(int32_t ProgressFrom, int32_t ProgressTo) {
  if (!Triangulation || !PointList) throw EInvalidOperation("Triangulation not prepared");
  TtriTriangulation& t = *Triangulation;
  // The settings are copied on each call, so a change made between two calls takes effect with the
  // next batch of steps.
  t.UsePointQuality = UsePointQuality;
  t.PenaltyDistMax = PenaltyDistMax;
  t.MaxDistToVertex = MaxDistToVertex;
  t.Dot1Dot2Min = Dot1Dot2Min;
  t.Dot3Max = Dot3Max;
  t.PlanarFactor = PlanarFactor;
  t.UseScanNormals = UseScanNormals;
  t.ScanNormalDotThreshold = ScanNormalDotThreshold;
  const int32_t vertices = PointList->Count;
  // Below 66 points this is 0, and the test every > 0 must stand before the remainder to avoid a
  // division by zero.
  const int32_t every = vertices / 66;
  for (int32_t step = 1; step <= MaxSteps; ++step) {
    t.Step();
    if (t.Finished()) {
      if (ShowCompletedMessage) ShowMessageWide("Triangulation successfully completed");
      break;
    }
    if (ProgressGauge && vertices > 33 && every > 0 && step % every == 0) {
      // A closed triangle mesh has about two facets per vertex. With 660 points and 330 facets
      // done is 330 / 1320 = 0.25, which a range of 10 to 90 shows as 30 percent.
      const double done = std::min(double(t.FacetCount()) / (2.0 * vertices), 1.0);
      SetProgressPercent(float(ProgressFrom + (ProgressTo - ProgressFrom) * done));
    }
  }
  StatisticsText = Format("Rule=%d, Exp=%d, !Exp=%d", {t.Rule, t.ExpCount, t.NoExpCount});
}

void TwyTriangulateComponentA::BuildOutput() {
  if (!OModel) throw EInvalidOperation("OModel = nil");
  TSysModel& out = *OModel;
  out.Clear();
  out.FreeVertexFacetLinks();
  if (Triangulation && PointList && Triangulation->FacetCount() > 0) {
    TtriVertexList& points = *PointList;
    for (TtriVertex* v = points.First; v;) {
      if (v->Facets.Count() == 0) {
        // The walk moves on before the removal, so it never reads the link of a removed point.
        TtriVertex* gone = v;
        v = v->Next;
        points.Remove(gone);
      } else {
        v = v->Next;
      }
    }
    // From the seed round to the vertices before it.
    TtriVertex* seed = Triangulation->FirstFacet()->V[0];
    // With the list A, B, C, D and the seed C, the output order is C, D, A, B.
    std::vector<TtriVertex*> order;
    order.reserve(size_t(points.Count));
    for (TtriVertex* v = seed; v; v = v->Next) order.push_back(v);
    for (TtriVertex* v = points.First; v && v != seed; v = v->Next) order.push_back(v);
    for (TtriVertex* v : order) {
      v->Output = out.AddVertexXYZ(0, v->Position.X, v->Position.Y, v->Position.Z);
      v->Output->SetScanData(v->Normal, float(v->Quality));
    }
    std::vector<TSysFacet*> facets;
    facets.reserve(size_t(Triangulation->FacetCount()));
    // Index records where each facet's output stands in facets; the corner loop below finds it by
    // that number, so this loop must run first.
    for (TtriFacet* f = Triangulation->FirstFacet(); f; f = f->Next) {
      TSysFacet* o = out.AddEmptyFacet();
      o->Normal = f->Normal;
      f->Index = int32_t(facets.size());
      facets.push_back(o);
    }
    for (TtriVertex* v : order)
      for (TtriFacet* f : v->Facets) {
        // The facet is in v's own list, so a vertex that is neither corner 0 nor corner 1 is taken
        // as corner 2.
        const int k = f->V[0] == v ? 0 : f->V[1] == v ? 1 : 2;
        facets[size_t(f->Index)]->Vertex[k] = v->Output;
      }
    // A corner stays empty when no ordered point lists the facet; such facets go before the links
    // are built, while their vertices stay.
    for (TSysFacet* o : facets)
      if (!o->Vertex[0] || !o->Vertex[1] || !o->Vertex[2]) out.DeleteFacet(o, /*DeleteIsolatedVertices=*/false);
  }
  out.BuildVertexFacetLinks(/*UsePool=*/true);
}
