// Whole-model measures and boxes, the search-cube fills, copies of
// selections, and the topology queries built on the element queries.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puCubeSearch3DUnit.h"
#include "model/search/puUtilUnit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Minimum above maximum, so that the first point widened in sets both ends. When no point follows,
// the box stays inverted.
void ResetBox(TpuBoundBox3f& box) {
  box.MinX = box.MinY = box.MinZ = 1000000.0f;
  box.MaxX = box.MaxY = box.MaxZ = -1000000.0f;
}

void Widen(TpuBoundBox3f& box, const TVector3f& p) {
  box.MinX = std::min(box.MinX, p.X);
  box.MinY = std::min(box.MinY, p.Y);
  box.MinZ = std::min(box.MinZ, p.Z);
  box.MaxX = std::max(box.MaxX, p.X);
  box.MaxY = std::max(box.MaxY, p.Y);
  box.MaxZ = std::max(box.MaxZ, p.Z);
}

}  // namespace

void ModelMeanNormal(TSysModel* Model, TVector3f& N) {
  TVector3d sum{};
  for (TSysFacet* f : Model->Facets) {
    TVector3f w = VectorScale3f(f->Normal, FacetArea(f));
    // A NaN area makes all three components NaN, so X stands for them. One such facet would
    // otherwise spoil the whole sum.
    if (std::isnan(w.X)) continue;
    sum = VectorAdd3d(sum, Vector3fTo3d(w));
  }
  N = VectorNormalize3f(Vector3dTo3f(sum));
}

// Adds the signed volumes of the tetrahedra from the origin to each facet; the triple product is
// six times one of them. Corners (1,0,0), (0,1,0), (0,0,1) give c = (1,1,1) and a product of 1,
// hence 1/6. Parts outside a closed surface cancel, so the origin may lie anywhere.
float ModelVolume(TSysModel* Model) {
  double sum = 0;
  for (TSysFacet* f : Model->Facets) {
    TVector3d p0 = Vector3fTo3d(f->Vertex[0]->Position());
    TVector3d c = VectorCross3d(VectorSub3d(Vector3fTo3d(f->Vertex[1]->Position()), p0),
                                VectorSub3d(Vector3fTo3d(f->Vertex[2]->Position()), p0));
    sum += VectorDot3d(p0, c);
  }
  return static_cast<float>(sum / 6.0);
}

bool IsModelClosed(TSysModel* Model) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : Model->Facets)
    for (int k = 0; k < 3; ++k)
      if (ClassifyEdge(f->Vertex[k], f->Vertex[(k + 1) % 3]) != ecInterior) {
        // The mark shows where the surface is open. The search ends here, so later open facets
        // stay unmarked.
        f->Flags |= 1;
        return false;
      }
  return true;
}

void CalcVertexListBoundBox(const TSysVertexList& List, TpuBoundBox3f& Box, bool Extend) {
  if (!Extend) ResetBox(Box);
  for (TSysVertex* v : List) Widen(Box, v->Position());
}

void CalcModelBoundBox(TSysModel* Model, TpuBoundBox3f& Box, bool Extend) {
  if (!Extend) ResetBox(Box);
  // The box is taken over the vertices, so one that no facet uses still widens it.
  if (Model->Facets.Count > 0) CalcVertexListBoundBox(Model->Vertices, Box, /*Extend=*/true);
}

void CalcPointArrayBoundBox(std::span<const TVector3f> Points, TpuBoundBox3f& Box, bool Extend) {
  if (!Extend) ResetBox(Box);
  for (const TVector3f& p : Points) Widen(Box, p);
}

float ModelBoundBoxDiagonal(TSysModel* Model) {
  TpuBoundBox3f box;
  CalcModelBoundBox(Model, box, /*Extend=*/false);
  return box.DiagonalLength();
}

void InsertModelFacetsIntoCube(TSysModel* Model, TpuSearchCube3D* Cube) {
  // The facet goes in along with its corners, so that a search hit leads back to it.
  for (TSysFacet* f : Model->Facets)
    Cube->AddTriangle(f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(), f);
}

void InsertModelVerticesIntoCube(TSysModel* Model, TpuSearchCube3D* Cube) {
  for (TSysVertex* v : Model->Vertices) {
    Cube->AddPoint(v->Position(), v);
  }
}

void CopyVertexSelection(TSysModel* Source, TSysModel* Dest) {
  if (Source == nullptr || Dest == nullptr) return;
  // Source is walked by its links alone, round and round where it is a
  // ring shorter than Dest.
  TSysVertex* s = Source->Vertices.First;
  for (TSysVertex* d : Dest->Vertices) {
    if (s == nullptr) break;
    // Flags are only added: a Dest vertex that was already selected stays selected, whatever its
    // partner holds.
    if (s->Flags & vfSelected) d->Flags |= vfSelected;
    s = s->Next;
  }
}

int32_t CountCommonFacets(TSysVertex* V1, TSysVertex* V2) {
  if (FacetCountOf(V1) == 0 || FacetCountOf(V2) == 0) return 0;
  // Walking the shorter list gives the same count with fewer tests: with 3 and 40 facets, three
  // are tested.
  TSysVertex* shorter = FacetCountOf(V1) <= FacetCountOf(V2) ? V1 : V2;
  TSysVertex* other = shorter == V1 ? V2 : V1;
  int32_t n = 0;
  for (TSysFacet* f : FacetsOf(shorter))
    if (f->HasVertex(other)) ++n;
  return n;
}

std::unique_ptr<TPointerList<TSysFacet>> FindSharpEdgeFacets(TSysModel* Model, uint32_t Bits, float AngleDeg) {
  const uint32_t bits = Bits != 0 ? Bits : wfMark80;
  // The mark means "already listed", so leftovers from an earlier run must go first or their
  // facets would be skipped.
  Model->Facets.AndFlags(~bits);
  // 60 degrees gives 0.5, so neighbours turned by more than 60 degrees make a pair.
  const float limit = static_cast<float>(std::cos(AngleDeg / 180.0 * kPi));
  auto result = std::make_unique<TPointerList<TSysFacet>>();
  for (TSysFacet* p : Model->Facets) {
    if (p->Flags & bits) continue;
    for (TSysFacet* q : NeighboursOf(p)) {
      // Only q is tested here, not p again. A facet p with two sharp neighbours therefore enters
      // twice, as p, q1, p, q2, while a marked facet is not taken again as q or as a later p.
      if ((q->Flags & bits) || VectorDot3f(p->Normal, q->Normal) >= limit) continue;
      result->Add(p);
      result->Add(q);
      p->Flags |= bits;
      q->Flags |= bits;
    }
  }
  if (Bits == 0)
    for (TSysFacet* f : *result) f->Flags &= ~bits;
  return result;
}

int32_t FixFoldVertices(TSysModel* Model, bool Smooth, float Tolerance) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  int32_t found = 0;
  for (TSysVertex* v : Model->Vertices) {
    if (FacetCountOf(v) == 0) continue;
    // The first facet's normal is the reference for the others. With Tolerance 0.1 a dot product
    // above 0.9 counts as aligned and one below -0.9 as opposed; a single facet between the two
    // clears the vertex of being a fold.
    const TVector3f r = FirstFacetOf(v)->Normal;
    int32_t aligned = 0, opposed = 0;
    bool between = false;
    for (TSysFacet* f : FacetsOf(v)) {
      float d = VectorDot3f(f->Normal, r);
      if (d > 0 && d > 1 - Tolerance)
        ++aligned;
      else if (d <= 0 && d < Tolerance - 1)
        ++opposed;
      else {
        between = true;
        break;
      }
    }
    // A fold needs facets on both sides; a flat neighbourhood has only aligned ones.
    if (between || aligned == 0 || opposed == 0) continue;
    v->Flags |= vfSelected;
    ++found;
    if (!Smooth) continue;
    auto ring = GetVertexRings(v, 1, 0);
    // Entry 0 of the ring is left out of both the sum and the divisor, so the mean is that of the
    // neighbours alone. Vertices later in the walk already see the moved position and its new
    // normals.
    TVector3d sum{};
    for (int32_t i = 1; i < ring->Count(); ++i) sum = VectorAdd3d(sum, Vector3fTo3d(ring->Get(i)->Position()));
    // Moving through the model recomputes the normals of the vertex's facets
    // and keeps search cubes and edges current.
    if (ring->Count() > 1) Model->MoveVertex(v, Vector3dTo3f(VectorScale3d(sum, 1.0 / (ring->Count() - 1))));
  }
  return found;
}

void RemoveUnusedVertices(TSysModel* Model) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  // The vertex being visited may be deleted, so the list's iteration has to survive the loss of
  // its current element.
  for (TSysVertex* v : Model->Vertices) {
    if (FacetCountOf(v) == 0) Model->DeleteVertex(v, /*DeleteIsolated=*/false);
  }
}
