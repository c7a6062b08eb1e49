#include "tools/puChamferComponentA.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "meshops/puCavityComponentB.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TpuChamferComponentA);

namespace {
// The clean-up passes run without a limit on how far a collapse may turn
// the normals: the band is reshaped afterwards anyway.
constexpr float kNoAngleLimit = 180.0f;
}  // namespace

TpuChamferComponentA::TpuChamferComponentA() = default;

void TpuChamferComponentA::ShowTime(const std::string& Text) { ShowMessageWide(Text); }

void TpuChamferComponentA::RaiseNoRims() { throw Exception("cannot find two rims of the selected band"); }

void TpuChamferComponentA::CleanBand(float Length) {
  TSysModel* m = OModel;
  int32_t found = 0, removed = 0;
  // Only the band: the length grows with the radius, and on a finely
  // meshed model every side elsewhere would be collapsed too.
  CollapseShortEdges(m, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, Length, found, removed,
                     /*SelectedOnly=*/true, kNoAngleLimit);
  RemoveSliverFacets(m, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, Length, found, removed,
                     /*SelectedOnly=*/true, kNoAngleLimit);
}

int32_t TpuChamferComponentA::Execute() {
  if (!IModel || !OModel || Radius <= 0) {
    MessageText = "OModel = nil";
    return -1;
  }
  TpuStopWatch watch;
  watch.Start();
  const int32_t result = RunOnModel([&](TSysModel& m) {
    SelectEdgeRegion(Radius);
    FreeSearchStructures();
    CleanBand(0.05f);
    const bool rims = FindSelectionBorders() && Boundary1->Count > 0 && Boundary2->Count > 0;
    if (!rims) {
      ClearSelection();
      DropBoundaries();
      RaiseNoRims();
    }
    FlattenSelection();
    CollectInnerVertices();
    RelaxInner();
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    ClearSelection();
    std::string text;
    watch.StopText(text);
    ShowTime(text);
    return 0;
  });
  DropBoundaries();
  FreeSearchStructures();
  return result;
}

void TpuChamferComponentA::PressOntoRimPlane(float Factor) {
  CollectInnerVertices();
  if (!Boundary1 || !Boundary2) return;
  for (TSysVertex* v : InnerVertices) {
    const TVector3f p = v->Position();
    TVector3f c[4];
    // A vertex with no fresh pair of rim points on either rim stays where
    // it is rather than being moved onto a plane through stale points.
    if (!TwoNearest(p, *Boundary1, c[0], c[1]) || !TwoNearest(p, *Boundary2, c[2], c[3])) continue;
    int far = 0;
    float farDist = -1;
    for (int k = 0; k < 4; ++k) {
      const float d = VectorSqrDistance3f(p, c[k]);
      if (d > farDist) {
        farDist = d;
        far = k;
      }
    }
    TVector3f t[3];
    for (int k = 0, j = 0; k < 4; ++k)
      if (k != far) t[j++] = c[k];
    const TVector3f n = VectorCross3f(VectorSub3f(t[1], t[0]), VectorSub3f(t[2], t[0]));
    const double len = std::sqrt(double(n.X) * n.X + double(n.Y) * n.Y + double(n.Z) * n.Z);
    if (len < 1e-12) continue;
    const double nx = n.X / len, ny = n.Y / len, nz = n.Z / len;
    const double h = (double(p.X) - t[0].X) * nx + (double(p.Y) - t[0].Y) * ny + (double(p.Z) - t[0].Z) * nz;
    const double s = Factor * h;
    OModel->MoveVertex(v, {float(p.X - s * nx), float(p.Y - s * ny), float(p.Z - s * nz)});
  }
}

void TpuChamferComponentA::FlattenSelection() {
  PressOntoRimPlane(1.0f);
  RelaxInner();
}

void TpuChamferComponentA::RoundSelection() {
  PressOntoRimPlane(2.0f);
  RelaxInner();
}

void TpuChamferComponentA::RelaxInner() {
  if (!OModel) return;
  std::vector<TSysVertex*> ring;
  for (int32_t round = 0; round < Loops; ++round) {
    for (TSysVertex* v : InnerVertices) {
      ring.clear();
      for (TSysFacet* f : FacetsOf(v))
        for (TSysVertex* c : f->Vertex)
          if (c != v && std::find(ring.begin(), ring.end(), c) == ring.end()) ring.push_back(c);
      if (ring.empty()) continue;
      double x = 0, y = 0, z = 0;
      for (const TSysVertex* c : ring) {
        x += c->X;
        y += c->Y;
        z += c->Z;
      }
      const double n = double(ring.size());
      const TVector3f p = v->Position();
      OModel->MoveVertex(
          v, {float(p.X + 0.5 * (x / n - p.X)), float(p.Y + 0.5 * (y / n - p.Y)), float(p.Z + 0.5 * (z / n - p.Z))});
    }
    OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  }
}

bool TpuChamferComponentA::SplineCut(float R) {
  DropBoundaries();
  if (!OModel) return false;
  TSysModel& m = *OModel;
  // Thinning from the end: each kept point drops the points before it that
  // lie within a tenth of the radius, up to the first farther one.
  {
    std::vector<bool> keep(size_t(EdgePoints.Count()), true);
    int32_t kept = EdgePoints.Count() - 1;
    for (int32_t i = kept - 1; i >= 0; --i) {
      if (VectorDistance3f(EdgePoints.Get(i)->Position(), EdgePoints.Get(kept)->Position()) < R * 0.1f)
        keep[size_t(i)] = false;
      else
        kept = i;
    }
    for (int32_t i = EdgePoints.Count() - 1; i >= 0; --i)
      if (!keep[size_t(i)]) EdgePoints.Delete(i);
  }
  if (EdgePoints.Count() < 2) return false;

  auto tubeModel = std::make_unique<TSysModel>();
  {
    TqeCreateSplineCylinderComponentA tube;
    tube.OModel = tubeModel.get();
    tube.SplineCylinderDiameter = 2 * R;
    tube.Precision = R * 0.1f;
    tube.SplineType = stCatmullRom;
    tube.SplineSurfaceMethod = scmImplicitCircular;
    tube.PerformSubdivision = false;
    // Open with round ends: a closed edge's first and last points are two
    // objects at one place, and the last one is left out of the tube.
    tube.CloseSplineEnd = true;
    tube.CloseSplineEndSphere = true;
    tube.Closed = false;
    for (int32_t i = 0; i + 1 < EdgePoints.Count(); ++i) tube.ControlPoints.Add(EdgePoints.Get(i));
    ShareGauge(tube, 0.0f, 0.4f);
    if (tube.Execute() != 0 || tubeModel->Facets.Count == 0) return false;
  }
  tubeModel->Facets.OrFlags(1u);

  // The model keeps no selection of its own: the groove's facets, which
  // the cut takes over from the tube, are to be the only selected ones.
  ClearSelection();
  TSysModel source;
  source.Assign(m);
  TpuCavityComponentB cavity;
  cavity.IModel = &source;
  cavity.ProbeModel = tubeModel.get();
  cavity.OModel = &m;
  cavity.CavityMethod = cmSUB;
  cavity.MinVertexDist = 0.001;
  cavity.AutoMinVertexDist = false;
  cavity.CreateCutBoundaries = true;
  ShareGauge(cavity, 0.4f, 0.9f);
  const int32_t cut = cavity.Execute();
  TSysBoundaryList* loops = cavity.GetCutBoundaryList();
  // The rims as free-standing copies: the clean-up below may delete or
  // merge the vertices that the cut's loops hold.
  TObjectListOf<TSysVertex> copies{true};
  TSysEdgeVertexPtrList rim[2];
  const bool found = cut >= 0 && loops && loops->Count >= 2;
  if (found) {
    const TSysEdgeVertexPtrList* loop = loops->First;
    for (TSysEdgeVertexPtrList& r : rim) {
      r.SetCircular(loop->Circular);
      for (const TSysVertex* v : *loop) {
        auto* c = new TSysVertex(v->Position());
        copies.Add(c);
        r.Add(c);
      }
      loop = loop->NextLoop;
    }
  }
  CleanMesh(&m);
  if (!found) return false;
  Boundary1 = MatchToModel(m, rim[0]).release();
  Boundary2 = MatchToModel(m, rim[1]).release();
  OwnsBoundaries = true;
  return Boundary1->Count > 0 && Boundary2->Count > 0;
}
