/*
 * Keeps tags in the facets' Index field and selects by them, so any code that renumbers Index in
 * between loses the tags.
 */
#include "meshops/FacetTagUnit.h"

#include "model/core/kuSysCoreUnit.h"

void SetFacetTags(TSysModel* Model, int32_t Value) {
  for (TSysFacet* f : Model->Facets) f->Index = Value;
}

void ClearFacetTags(TSysModel* Model) { SetFacetTags(Model, 0); }

void SelectFacetsWithOtherTag(TSysModel* Model, int32_t Value) {
  for (TSysFacet* f : Model->Facets)
    if (f->Index != Value) f->Flags |= vfSelected;
}

TVector4f MatrixVectorProduct4(const TMatrix4x4f& M, const TVector4f& V) { return VectorTransform4x4f(V, M); }

TVector4f VectorMatrixProduct4(const TVector4f& V, const TMatrix4x4f& M) {
  // The transpose works in place, so a copy keeps M intact; transposed M times V gives V times M.
  TMatrix4x4f t = M;
  MatrixTranspose4x4f(t);
  return VectorTransform4x4f(V, t);
}
