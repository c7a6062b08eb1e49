#include "model/core/voBRDFUtilUnit.h"

TSysBRDF::TSysBRDF(int32_t AKind, const TVector3f& V1, const TVector3f& V2, const TVector3f& V3) : Kind(AKind) {
  const TVector3f up = MakeVector3f(0, 1, 0);
  const TVector3f* v[3] = {&V1, &V2, &V3};
  for (int32_t i = 0; i < 3; ++i) {
    Tangents[i] = VectorNormalize3f(VectorCross3f(up, *v[i]));
    Bitangents[i] = VectorNormalize3f(VectorCross3f(*v[i], Tangents[i]));
  }
}

float TSysBRDF::FresnelAtNormal() const {
  const float r = (RefractiveIndex - 1.0f) / (RefractiveIndex + 1.0f);
  return r * r;
}
