/*
 * Checks the reading of texture coordinates at three levels: at a 3D point of a facet, in a bare
 * 2D triangle, and as the bounds over a facet list. The facet tests build small models in place
 * and attach coordinate records by hand, so each expected value follows from the numbers written
 * beside it. Each test first covers or includes the case with nothing to interpolate or measure.
 */
#include "geometry/TextureCoordUnit.h"

#include <gtest/gtest.h>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// Corners give their own coordinates and the centroid the mean, however the
// facet lies in space; a facet without coordinates gives (0, 0).
TEST(TextureCoordUnit, InterpolatesInTheFacetWhateverItsOrientation) {
  // The set includes a facet facing backwards and one edge-on to the xy plane, where simply
  // dropping z would flatten the triangle to a line.
  const TVector3f normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0.6f, 0, 0.8f}, {0.3f, -0.5f, 0.81f}};
  for (const TVector3f& n : normals) {
    TSysModel m;
    const TMatrix4x4f turn = RotationBetweenVectors4x4f({0, 0, 1}, VectorNormalize3f(n));
    TSysVertex* v[3];
    const TVector3f flat[3] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; ++k) v[k] = m.AddVertex(VectorAdd3f(PointTransform4x4f(flat[k], turn), {5, -3, 2}));
    TSysFacet* f = m.AddFacet(v[0], v[1], v[2]);
    // Left unset, so the zeros below must be written by the call even though the facet has no
    // record yet.
    TVector2f uv;
    TextureCoordAtPoint(f, v[0]->Position(), uv);
    EXPECT_EQ(uv.X, 0);
    EXPECT_EQ(uv.Y, 0);
    f->SetTexCoords(new TSysTexture(0, {0.1f, 0.2f}, {0.5f, 0.2f}, {0.1f, 0.9f}));
    for (int k = 0; k < 3; ++k) {
      TextureCoordAtPoint(f, v[k]->Position(), uv);
      EXPECT_NEAR(uv.X, f->GetTexCoords()->UV[k].X, 1e-5);
      EXPECT_NEAR(uv.Y, f->GetTexCoords()->UV[k].Y, 1e-5);
    }
    const TVector3f c =
        VectorScale3f(VectorAdd3f(VectorAdd3f(v[0]->Position(), v[1]->Position()), v[2]->Position()), 1.0f / 3);
    TextureCoordAtPoint(f, c, uv);
    EXPECT_NEAR(uv.X, (0.1f + 0.5f + 0.1f) / 3, 1e-5);
    EXPECT_NEAR(uv.Y, (0.2f + 0.2f + 0.9f) / 3, 1e-5);
  }
}

TEST(TextureCoordUnit, ATriangleWithoutAreaInterpolatesAlongItsFirstSide) {
  const TVector2f t0{0, 0}, t1{1, 0}, t2{5, 5};
  TVector2f uv = InterpolateInTriangle2D({0, 0}, {4, 0}, {2, 0}, t0, t1, t2, {1, 0});
  // The point (1, 0) lies a quarter of the way from (0, 0) to (4, 0), giving u = 0.25; the third
  // corner's (5, 5) has no influence.
  EXPECT_FLOAT_EQ(uv.X, 0.25f);
  // With all corners coincident even the first side has no length, and the first corner's
  // coordinates come back wherever the point is.
  uv = InterpolateInTriangle2D({1, 1}, {1, 1}, {1, 1}, {0.3f, 0.4f}, t1, t2, {7, 7});
  EXPECT_FLOAT_EQ(uv.X, 0.3f);
  EXPECT_FLOAT_EQ(uv.Y, 0.4f);
}

// Only facets with records count; without any the start values stay.
TEST(TextureCoordUnit, BoundsSpanTheFacetsThatCarryCoordinates) {
  TSysModel m;
  TSysVertex* v[4] = {m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({0, 1, 0}), m.AddVertex({1, 1, 0})};
  TSysFacet* a = m.AddFacet(v[0], v[1], v[2]);
  TSysFacet* b = m.AddFacet(v[1], v[3], v[2]);
  float u0, u1, v0, v1;
  TextureCoordBounds(m.Facets, u0, u1, v0, v1);
  // The start values are inverted, minimum above maximum, so u0 > u1 tells a caller that no facet
  // had coordinates.
  EXPECT_EQ(u0, 10000);
  EXPECT_EQ(u1, -10000);
  EXPECT_EQ(v0, 10000);
  EXPECT_EQ(v1, -10000);
  a->SetTexCoords(new TSysTexture(0, {0.25f, 0.5f}, {0.75f, 0.125f}, {0.5f, 0.875f}));
  TextureCoordBounds(m.Facets, u0, u1, v0, v1);
  EXPECT_EQ(u0, 0.25f);
  EXPECT_EQ(u1, 0.75f);
  EXPECT_EQ(v0, 0.125f);
  EXPECT_EQ(v1, 0.875f);
  // Values outside 0 to 1 widen the bounds unclamped: u0 drops from 0.25 to -0.5 and v1 rises from
  // 0.875 to 2.
  b->SetTexCoords(new TSysTexture(0, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 2}));
  TextureCoordBounds(m.Facets, u0, u1, v0, v1);
  EXPECT_EQ(u0, -0.5f);
  EXPECT_EQ(v1, 2);
}

}  // namespace
