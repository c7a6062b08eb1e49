/*
 * Assigns, measures and transfers the texture coordinates that facets hold per corner in a
 * TSysTexture record, which is created on demand when a facet without one is written. A vertex has
 * no coordinate of its own: reading and writing one goes through the facets linked to it.
 * TransferTextureCoordinates therefore builds the target's links first, then marks vertices, looks
 * up each marked one on the source and writes it back through SetVertexTextureCoord.
 */
#include "geometry/TextureCoordUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"

void ProjectTextureCoordinatesXY(TSysModel& Model, const TVector2f& Offset, float ScaleU, float ScaleV) {
  for (TSysFacet* f : Model.Facets) {
    if (!f->GetTexCoords()) f->SetTexCoords(new TSysTexture());
    for (int k = 0; k < 3; ++k)
      f->GetTexCoords()->UV[k] = {Offset.X + ScaleU * f->Vertex[k]->X, Offset.Y + ScaleV * f->Vertex[k]->Y};
  }
}

void TextureCoordBounds(const TSysFacetList& Facets, float& MinU, float& MaxU, float& MinV, float& MaxV) {
  // Starts reversed, so that min > max tells a caller that no facet had coordinates.
  MinU = MinV = 10000;
  MaxU = MaxV = -10000;
  for (const TSysFacet* f : Facets) {
    if (!f->GetTexCoords()) continue;
    for (const TVector2f& uv : f->GetTexCoords()->UV) {
      MinU = std::min(MinU, uv.X);
      MaxU = std::max(MaxU, uv.X);
      MinV = std::min(MinV, uv.Y);
      MaxV = std::max(MaxV, uv.Y);
    }
  }
}

bool VertexTextureCoord(const TSysVertex* Vertex, TVector2f& UV) { return GetVertexTexCoord(Vertex, UV); }

TVector2f VertexTextureCoordOrZero(const TSysVertex* Vertex) {
  TVector2f uv{0, 0};
  if (!GetVertexTexCoord(Vertex, uv)) uv = {0, 0};
  return uv;
}

void SetVertexTextureCoord(TSysVertex* Vertex, const TVector2f& UV) {
  for (TSysFacet* f : FacetsOf(Vertex)) {
    const int32_t corner = f->IndexOfVertex(Vertex);
    // An index above 2 means that the vertex is not a corner of this facet.
    if (corner > 2) continue;
    if (!f->GetTexCoords()) f->SetTexCoords(new TSysTexture());
    f->GetTexCoords()->UV[corner] = UV;
  }
}

void TransferTextureCoordinates(TSysModel& Source, TSysModel& Target, bool OnlyMissing) {
  Target.BuildVertexFacetLinks(/*UsePool=*/false);
  // Takes the marks off the target again on every way out.
  TClearMarksOnExit<TSysVertexList> clear(Target.Vertices, wfMark40);
  for (TSysVertex* v : Target.Vertices) {
    if (OnlyMissing)
      v->Flags &= ~wfMark40;
    else
      v->Flags |= wfMark40;
  }
  // A vertex is marked as soon as one of its facets lacks coordinates.
  if (OnlyMissing)
    for (TSysFacet* f : Target.Facets)
      if (!f->GetTexCoords())
        for (TSysVertex* v : f->Vertex) v->Flags |= wfMark40;
  for (TSysVertex* v : Target.Vertices) {
    if (!(v->Flags & wfMark40)) continue;
    TVector2f uv;
    TVector3f q;
    ClosestTextureCoordinate(v->Position(), Source, uv, q);
    SetVertexTextureCoord(v, uv);
  }
}
