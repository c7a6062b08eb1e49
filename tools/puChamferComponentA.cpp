#include "tools/puChamferComponentA.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/kuMeshCleanUpUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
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
  CollapseShortEdges(m, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, Length, found, removed,
                     /*SelectedOnly=*/false, kNoAngleLimit);
  RemoveSliverFacets(m, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, Length, found, removed,
                     /*SelectedOnly=*/false, kNoAngleLimit);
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
      OModel->MoveVertex(v, {float(p.X + 0.5 * (x / n - p.X)), float(p.Y + 0.5 * (y / n - p.Y)),
                             float(p.Z + 0.5 * (z / n - p.Z))});
    }
    OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  }
}
