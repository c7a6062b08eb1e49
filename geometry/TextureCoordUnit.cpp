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
    if (corner > 2) continue;
    if (!f->GetTexCoords()) f->SetTexCoords(new TSysTexture());
    f->GetTexCoords()->UV[corner] = UV;
  }
}

void TransferTextureCoordinates(TSysModel& Source, TSysModel& Target, bool OnlyMissing) {
  Target.BuildVertexFacetLinks(/*UsePool=*/false);
  TClearMarksOnExit<TSysVertexList> clear(Target.Vertices, wfMark40);
  for (TSysVertex* v : Target.Vertices) {
    if (OnlyMissing)
      v->Flags &= ~wfMark40;
    else
      v->Flags |= wfMark40;
  }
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

TVector2f InterpolateInTriangle2D(const TVector2f& K0, const TVector2f& K1, const TVector2f& K2, const TVector2f& T0,
                                  const TVector2f& T1, const TVector2f& T2, const TVector2f& Q) {
  const double ax = double{K1.X} - K0.X, ay = double{K1.Y} - K0.Y;
  const double bx = double{K2.X} - K0.X, by = double{K2.Y} - K0.Y;
  const double qx = double{Q.X} - K0.X, qy = double{Q.Y} - K0.Y;
  const double area2 = ax * by - ay * bx;
  if (std::fabs(area2) > 1e-7) {
    const double w1 = (qx * by - qy * bx) / area2, w2 = (ax * qy - ay * qx) / area2, w0 = 1 - w1 - w2;
    return {static_cast<float>(w0 * T0.X + w1 * T1.X + w2 * T2.X),
            static_cast<float>(w0 * T0.Y + w1 * T1.Y + w2 * T2.Y)};
  }
  const double len2 = ax * ax + ay * ay;
  if (len2 < 1e-7) return T0;
  const double s = (qx * ax + qy * ay) / len2;
  return {static_cast<float>(T0.X + (double{T1.X} - T0.X) * s), static_cast<float>(T0.Y + (double{T1.Y} - T0.Y) * s)};
}

void TextureCoordAtPoint(const TSysFacet* Facet, const TVector3f& P, TVector2f& UV) {
  const TSysTexture* t = Facet->GetTexCoords();
  if (!t) {
    UV = {0, 0};
    return;
  }
  // The turn that takes the facet's normal onto the z axis lays the facet
  // flat; the turn the other way round would tilt most facets further.
  const TMatrix4x4f m = RotationBetweenVectors4x4f(Facet->Normal, {0, 0, 1});
  auto flat = [&](const TVector3f& p) {
    const TVector3f q = PointTransform4x4f(p, m);
    return TVector2f{q.X, q.Y};
  };
  UV = InterpolateInTriangle2D(flat(Facet->Vertex[0]->Position()), flat(Facet->Vertex[1]->Position()),
                               flat(Facet->Vertex[2]->Position()), t->UV[0], t->UV[1], t->UV[2], flat(P));
}
