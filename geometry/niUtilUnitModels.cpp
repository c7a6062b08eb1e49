// Whole-model helpers: mirroring and scaling with the splines, line hits on
// the surface, and the clipping of the surface by a sphere.

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/qeModelSizeUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

void MirrorModelX(TSysModel& Model) {
  if (Model.Vertices.Count > 0) {
    for (TSysVertex* v : Model.Vertices) v->SetPosition({-v->X, v->Y, v->Z});
    Model.Facets.FlipFacets();
    Model.RecalcNormals(nullptr, true, true);
  }
  // Reversed whether or not there is a mesh: a mirror turns every curve's
  // sense round, and a second mirror must give the splines back as they were.
  Model.Splines->ReverseAll();
  MirrorSplinesX(*Model.Splines);
}

void ScaleVertexList(TSysVertexList& List, float F) {
  for (TSysVertex* v : List) v->SetPosition(VectorScale3f(v->Position(), F));
}

void ScaleVertexListXYZ(TSysVertexList& List, float SX, float SY, float SZ) {
  for (TSysVertex* v : List) v->SetPosition({v->X * SX, v->Y * SY, v->Z * SZ});
}

void ScaleModelAndSplinesXYZ(TSysModel& Model, float SX, float SY, float SZ) {
  ScaleVertexListXYZ(Model.Vertices, SX, SY, SZ);
  ScaleSplinesXYZ(*Model.Splines, SX, SY, SZ);
}

void FitSplineDisplayToModel(TSysSpline& Spline, const TSysModel& Model) {
  const float s = ModelSizeOnePercent(Model);
  Spline.PointSize = s;
  Spline.SetRadius(0.3f * s);
  Spline.SetSplineParameter(s);
  Spline.SetPrecision(0.1f * Spline.GetRadius());
}

namespace {

// The hit of the line on the facet the model picks for it.
bool PickedHit(TSysModel& Model, const TVector3f& P, const TVector3f& Dir, TVector3f& Hit) {
  TSysFacet* f = Model.Facets.PickFacet(P, Dir, 0, false);
  if (f == nullptr) return false;
  // A facet met at P itself is picked but has no line parameter to offer.
  if (!LineTriangleIntersect3f(P, Dir, f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(),
                               Hit))
    Hit = P;
  return true;
}

}  // namespace

bool IntersectLineWithModel(TSysModel& Model, const TVector3f& P, const TVector3f& Dir, TVector3f& Hit) {
  return PickedHit(Model, P, Dir, Hit);
}

void OffsetToRayHit(TSysModel& Model, const TVector3f& A, const TVector3f& P, const TVector3f& Dir, TVector3f& V) {
  TVector3f hit;
  V = PickedHit(Model, P, Dir, hit) ? VectorSub3f(A, hit) : TVector3f{0, 0, 0};
}

void OrSelectedFacetFlags(TSysModel& Model, uint8_t Mask) {
  for (TSysFacet* f : Model.Facets)
    if (f->Flags & 1) f->Flags |= Mask;
}

void ForEachFacetInSphere(const TVector3f& Centre, const TSysModel& Model, float Radius,
                          const TTriangleEvent& OnTriangle, const TSegmentEvent& OnSegment) {
  auto triangle = [&](const TVector3f& a, const TVector3f& b, const TVector3f& c) {
    if (OnTriangle) OnTriangle(a, b, c);
  };
  auto segment = [&](const TVector3f& a, const TVector3f& b) {
    if (OnSegment) OnSegment(a, b);
  };
  // P moved toward Q until the interpolated distance reaches the radius.
  auto along = [](const TVector3f& p, const TVector3f& q, double t) {
    return VectorAdd3f(p, VectorScale3f(VectorSub3f(q, p), static_cast<float>(t)));
  };
  const double r = Radius, rr = r * r;
  for (const TSysFacet* f : Model.Facets) {
    TVector3f v[3];
    double d[3];
    bool in[3];
    int inside = 0;
    for (int k = 0; k < 3; ++k) {
      v[k] = f->Vertex[k]->Position();
      const double sq = VectorSqrDistance3f(v[k], Centre);
      d[k] = std::sqrt(sq);
      in[k] = sq < rr;
      inside += in[k] ? 1 : 0;
    }
    if (inside == 3) {
      triangle(v[0], v[1], v[2]);
    } else if (inside == 1) {
      const int i = in[0] ? 0 : in[1] ? 1 : 2, j = (i + 1) % 3, k = (i + 2) % 3;
      if (d[j] - d[i] <= 1e-8 || d[k] - d[i] <= 1e-8) continue;
      const TVector3f a = along(v[i], v[j], (r - d[i]) / (d[j] - d[i]));
      const TVector3f b = along(v[i], v[k], (r - d[i]) / (d[k] - d[i]));
      triangle(v[i], a, b);
      segment(a, b);
    } else if (inside == 2) {
      const int i = !in[0] ? 0 : !in[1] ? 1 : 2, j = (i + 1) % 3, k = (i + 2) % 3;
      if (d[i] - d[j] <= 1e-8 || d[i] - d[k] <= 1e-8) continue;
      const TVector3f a = along(v[i], v[j], (d[i] - r) / (d[i] - d[j]));
      const TVector3f b = along(v[i], v[k], (d[i] - r) / (d[i] - d[k]));
      triangle(a, v[j], v[k]);
      triangle(b, a, v[k]);
      segment(b, a);
    }
  }
}
