/*
 * Recomputes the stored normals of the facets around a vertex in double precision and blends them
 * into corner normals. The blending reads the stored facet normals, so after a vertex has moved
 * the facet normals must be updated first.
 */
#include "geometry/kuUtilUnit.h"

#include "model/core/kuSysCoreUnit.h"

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
  if (Vertex->Facets == nullptr) return;
  for (TSysFacet* f : *Vertex->Facets) CalcFacetNormalPrecise(f, f->Normal);
}

void CalcVertexCornerNormalsByAngle(TSysVertex* Vertex, float CosLimit) {
  if (Vertex->Facets == nullptr) return;
  for (TSysFacet* f : *Vertex->Facets) {
    TVector3f sum = f->Normal;
    // The sum starts with f's own normal, so a corner with no similar neighbour keeps it. With
    // unit normals a CosLimit of 0.5 admits facets turned by less than 60 degrees.
    for (TSysFacet* g : *Vertex->Facets)
      if (g != f && VectorDot3f(f->Normal, g->Normal) > CosLimit) sum = VectorAdd3f(sum, g->Normal);
    TVector3f n = VectorNormalize3f(sum);
    for (int corner = 0; corner < 3; ++corner)
      if (f->Vertex[corner] == Vertex) f->CornerNormals[corner] = n;
  }
}
