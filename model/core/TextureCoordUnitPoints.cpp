// Texture coordinates at a point of a facet.

#include "model/core/TextureCoordUnitPoints.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"

TVector2f InterpolateInTriangle2D(const TVector2f& K0, const TVector2f& K1, const TVector2f& K2, const TVector2f& T0,
                                  const TVector2f& T1, const TVector2f& T2, const TVector2f& Q) {
  // Differences are taken in double before any product, so single coordinates far from the origin
  // lose less to rounding.
  const double ax = double{K1.X} - K0.X, ay = double{K1.Y} - K0.Y;
  const double bx = double{K2.X} - K0.X, by = double{K2.Y} - K0.Y;
  const double qx = double{Q.X} - K0.X, qy = double{Q.Y} - K0.Y;
  const double area2 = ax * by - ay * bx;
  // area2 is twice the signed area, and its sign cancels in the weights, so either winding works.
  // With corners (0,0), (4,0), (0,2) and Q (1,1), area2 is 8, w1 = 2/8, w2 = 4/8 and w0 = 1/4. A Q
  // outside gets a negative weight and is extrapolated.
  if (std::fabs(area2) > 1e-7) {
    const double w1 = (qx * by - qy * bx) / area2, w2 = (ax * qy - ay * qx) / area2, w0 = 1 - w1 - w2;
    return {static_cast<float>(w0 * T0.X + w1 * T1.X + w2 * T2.X),
            static_cast<float>(w0 * T0.Y + w1 * T1.Y + w2 * T2.Y)};
  }
  const double len2 = ax * ax + ay * ay;
  if (len2 < 1e-7) return T0;
  // Q is projected onto K0-K1. K2 and T2 play no part, and s may leave 0..1.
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
  // Dropping z projects a P off the plane along the normal.
  auto flat = [&](const TVector3f& p) {
    const TVector3f q = PointTransform4x4f(p, m);
    return TVector2f{q.X, q.Y};
  };
  UV = InterpolateInTriangle2D(flat(Facet->Vertex[0]->Position()), flat(Facet->Vertex[1]->Position()),
                               flat(Facet->Vertex[2]->Position()), t->UV[0], t->UV[1], t->UV[2], flat(P));
}
