// Facet normals, whole-model measures, copies of facets and selections, and
// the topology queries built on the element queries.

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puCubeSearch3DUnit.h"
#include "model/search/puUtilUnit.h"
#include "view/ibSysTexture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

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

void CalcFacetNormalPrecise(const TSysFacet* Facet, TVector3f& N) {
  TVector3d p0 = Vector3fTo3d(Facet->Vertex[0]->Position());
  TVector3d c = VectorCross3d(VectorSub3d(Vector3fTo3d(Facet->Vertex[1]->Position()), p0),
                              VectorSub3d(Vector3fTo3d(Facet->Vertex[2]->Position()), p0));
  double len = VectorLength3d(c);
  if (len <= 1e-8) {
    N = MakeVector3f(0.0f, 0.0f, 1.0f);
    return;
  }
  N = Vector3dTo3f(VectorScale3d(c, 1.0 / len));
}

void UpdateVertexFacetNormals(TSysVertex* Vertex) {
  for (TSysFacet* f : FacetsOf(Vertex)) CalcFacetNormalPrecise(f, f->Normal);
}

void RecalcFacetNormalsPrecise(TSysModel* Model) {
  for (TSysFacet* f : Model->Facets) CalcFacetNormalPrecise(f, f->Normal);
}

void CalcVertexCornerNormalsByAngle(TSysVertex* Vertex, float CosLimit) {
  if (!HasFacetLinks(Vertex)) return;
  // The facets and their normals are read once into a small table, not once
  // per pair, and each pair's dot product is taken once: it is the same
  // either way round (products in double, summed in the same order). Only
  // corner normals are written, so the normals stay as read and every sum
  // adds the same terms in the same order.
  struct TEntry {
    TSysFacet* Facet;
    TVector3f Normal;
    uint32_t Corners;  // bit k: corner k is the vertex
    double X, Y, Z;
  };
  constexpr int32_t kLocal = 32;
  TEntry local[kLocal];
  std::vector<TEntry> heap;
  const auto links = FacetsOf(Vertex);
  const int32_t count = FacetCountOf(Vertex);
  if (count > kLocal) heap.resize(static_cast<size_t>(count));
  TEntry* const table = count > kLocal ? heap.data() : local;
  int32_t n = 0;
  for (TSysFacet* f : links) {
    if (n == count) break;
    // The corners are read here with the normal, so that the facets' lines
    // are fetched together rather than one by one as the results are stored.
    const TVector3f fn = f->Normal;
    const uint32_t corners = uint32_t(f->Vertex[0] == Vertex) | uint32_t(f->Vertex[1] == Vertex) << 1 |
                             uint32_t(f->Vertex[2] == Vertex) << 2;
    table[n++] = TEntry{f, fn, corners, double(fn.X), double(fn.Y), double(fn.Z)};
  }
  auto joins = [&](const TEntry& a, const TEntry& b) {
    return a.Facet != b.Facet && static_cast<float>(a.X * b.X + a.Y * b.Y + a.Z * b.Z) > CosLimit;
  };
  auto store = [&](const TEntry& f, const TVector3f& sum) {
    TVector3f c = VectorNormalize3f(sum);
    for (int corner = 0; corner < 3; ++corner)
      if (f.Corners >> corner & 1) f.Facet->CornerNormals[corner] = c;
  };
  if (n <= kLocal) {
    uint32_t mask[kLocal] = {};
    for (int32_t a = 0; a < n; ++a)
      for (int32_t b = a + 1; b < n; ++b)
        if (joins(table[a], table[b])) {
          mask[a] |= uint32_t(1) << b;
          mask[b] |= uint32_t(1) << a;
        }
    for (int32_t a = 0; a < n; ++a) {
      TVector3f sum = table[a].Normal;
      for (uint32_t m = mask[a]; m; m &= m - 1) sum = VectorAdd3f(sum, table[std::countr_zero(m)].Normal);
      store(table[a], sum);
    }
    return;
  }
  for (int32_t a = 0; a < n; ++a) {
    TVector3f sum = table[a].Normal;
    for (int32_t b = 0; b < n; ++b)
      if (joins(table[a], table[b])) sum = VectorAdd3f(sum, table[b].Normal);
    store(table[a], sum);
  }
}

void FacetCentroid(const TSysFacet* Facet, TVector3f& C) {
  TVector3d s{};
  for (const TSysVertex* v : Facet->Vertex) s = VectorAdd3d(s, Vector3fTo3d(v->Position()));
  C = Vector3dTo3f(VectorScale3d(s, 1.0 / 3.0));
}

void ModelMeanNormal(TSysModel* Model, TVector3f& N) {
  TVector3d sum{};
  for (TSysFacet* f : Model->Facets) {
    TVector3f w = VectorScale3f(f->Normal, FacetArea(f));
    if (std::isnan(w.X)) continue;
    sum = VectorAdd3d(sum, Vector3fTo3d(w));
  }
  N = VectorNormalize3f(Vector3dTo3f(sum));
}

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
  for (TSysFacet* f : Model->Facets)
    Cube->AddTriangle(f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(), f);
}

void InsertModelVerticesIntoCube(TSysModel* Model, TpuSearchCube3D* Cube) {
  for (TSysVertex* v : Model->Vertices) {
    Cube->AddPoint(v->Position(), v);
  }
}

bool ResetVertexTempPointers(TSysModel* Model) {
  if (Model->Facets.Count == 0) return true;
  bool none = true;
  for (TSysVertex* v : Model->Vertices) {
    if (v->LinkTarget) none = false;
    v->LinkTarget = nullptr;
  }
  return none;
}

bool ResetFacetTempPointers(TSysModel* Model) {
  bool none = true;
  for (TSysFacet* f : Model->Facets) {
    if (f->TraceData) none = false;
    f->TraceData = nullptr;
  }
  return none;
}

int32_t CopyFacetsIntoModel(TSysModel* Dest, TSysModel* Source, uint8_t SkipBits, bool Reverse) {
  int32_t added = 0;
  for (TSysFacet* f : Source->Facets) {
    if (f->Flags & SkipBits) {
      f->Flags &= ~static_cast<uint32_t>(SkipBits);
      continue;
    }
    TSysVertex* c[3];
    for (int k = 0; k < 3; ++k) {
      TSysVertex* v = f->Vertex[k];
      if (v->LinkTarget == nullptr) {
        TSysVertex* copy = Dest->AddVertex(v->Position());
        copy->Flags = v->Flags;
        v->LinkTarget = copy;
      }
      c[k] = static_cast<TSysVertex*>(v->LinkTarget);
    }
    TSysFacet* g = Reverse ? Dest->AddFacet(c[1], c[0], c[2]) : Dest->AddFacet(c[0], c[1], c[2]);
    if (f->TexCoords) {
      const TVector2f* uv = f->TexCoords->UV;
      g->TexCoords = Reverse ? new TSysTexture(0, uv[1], uv[0], uv[2]) : new TSysTexture(0, uv[0], uv[1], uv[2]);
    }
    g->Flags = f->Flags;
    ++added;
  }
  return added;
}

void CopyVertexSelection(TSysModel* Source, TSysModel* Dest) {
  if (Source == nullptr || Dest == nullptr) return;
  // Source is walked by its links alone, round and round where it is a
  // ring shorter than Dest.
  TSysVertex* s = Source->Vertices.First;
  for (TSysVertex* d : Dest->Vertices) {
    if (s == nullptr) break;
    if (s->Flags & vfSelected) d->Flags |= vfSelected;
    s = s->Next;
  }
}

int32_t CountCommonFacets(TSysVertex* V1, TSysVertex* V2) {
  if (FacetCountOf(V1) == 0 || FacetCountOf(V2) == 0) return 0;
  TSysVertex* shorter = FacetCountOf(V1) <= FacetCountOf(V2) ? V1 : V2;
  TSysVertex* other = shorter == V1 ? V2 : V1;
  int32_t n = 0;
  for (TSysFacet* f : FacetsOf(shorter))
    if (f->HasVertex(other)) ++n;
  return n;
}

std::unique_ptr<TPointerList<TSysFacet>> FindSharpEdgeFacets(TSysModel* Model, uint32_t Bits, float AngleDeg) {
  const uint32_t bits = Bits != 0 ? Bits : wfMark80;
  Model->Facets.AndFlags(~bits);
  const float limit = static_cast<float>(std::cos(AngleDeg / 180.0 * kPi));
  auto result = std::make_unique<TPointerList<TSysFacet>>();
  for (TSysFacet* p : Model->Facets) {
    if (p->Flags & bits) continue;
    for (TSysFacet* q : NeighboursOf(p)) {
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
    if (between || aligned == 0 || opposed == 0) continue;
    v->Flags |= vfSelected;
    ++found;
    if (!Smooth) continue;
    auto ring = GetVertexRings(v, 1, 0);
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
  for (TSysVertex* v : Model->Vertices) {
    if (FacetCountOf(v) == 0) Model->DeleteVertex(v, /*DeleteIsolated=*/false);
  }
}
