// Coordinate assignment by projection, per vertex and by transfer, and the
// adjustments of a model's texture image.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/TextureCoordUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "tests/geometry/GeometryFixtures.h"
#include "tests/geometry/SectionFixtures.h"

namespace {

// An RGBA texture of W x H whose texel (i, j) has the colour Colour(i, j).
template <class F>
TTextureImage* GiveTexture(TSysModel& m, TTextureHandler& handler, int32_t w, int32_t h, F colour) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      uint8_t* p = &px[(static_cast<size_t>(j) * w + i) * 4];
      const uint32_t c = colour(i, j);
      p[0] = c & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = (c >> 16) & 0xFF;
      p[3] = 128;
    }
  return m.SetTexture(px.data(), static_cast<int32_t>(px.size()), /*KeepFacetTexCoords=*/true, &handler, w, h);
}

TEST(TextureCoordAdjust, ProjectionAndPerVertexCoordinates) {
  TSysModel m;
  std::vector<TSysVertex*> v = geomfix::MakeGrid(m, 2, 1);
  m.BuildVertexFacetLinks(/*UsePool=*/false);
  EXPECT_EQ(VertexTextureCoordOrZero(v[1]).X, 0);
  TVector2f uv{7, 7};
  EXPECT_FALSE(VertexTextureCoord(v[1], uv));

  // A vertex set by hand gives records to its facets only, the other
  // corners (0, 0).
  SetVertexTextureCoord(v[1], {0.5f, 0.25f});
  ASSERT_TRUE(VertexTextureCoord(v[1], uv));
  EXPECT_EQ(uv.X, 0.5f);
  EXPECT_EQ(uv.Y, 0.25f);
  for (TSysFacet* f : m.Facets) {
    const bool has = f->HasVertex(v[1]);
    ASSERT_EQ(f->GetTexCoords() != nullptr, has);
    for (int k = 0; k < 3 && has; ++k) {
      if (f->Vertex[k] != v[1]) {
        EXPECT_EQ(f->GetTexCoords()->UV[k].X, 0);
      }
    }
  }

  ProjectTextureCoordinatesXY(m, {0.1f, -0.2f}, 0.5f, 2);
  for (TSysFacet* f : m.Facets) {
    ASSERT_NE(f->GetTexCoords(), nullptr);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[k].X, 0.1f + 0.5f * f->Vertex[k]->X);
      EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[k].Y, -0.2f + 2 * f->Vertex[k]->Y);
    }
  }
  EXPECT_FLOAT_EQ(VertexTextureCoordOrZero(v[5]).X, 0.1f + 0.5f * 2);
}

// Coordinates laid on one sphere come over to a retriangulated, slightly
// larger copy; with OnlyMissing the facets that have coordinates keep them
// unless a corner is shared with a facet that had none.
TEST(TextureCoordAdjust, TransferOntoARemeshedCopy) {
  TSysModel source, target;
  sectionfix::MakeSphere(source, 10, 60, 120);
  ProjectTextureCoordinatesXY(source, {0.5f, 0.5f}, 0.05f, 0.05f);
  // The copy: the same points a little further out, each quad split along
  // its other diagonal (the rings run the other way round), the poles left
  // off.
  sectionfix::MakeRingMesh(
      target, 60, 120,
      [](int i, int j) {
        const double th = sectionfix::kPi * (i + 1) / 61, ph = -2 * sectionfix::kPi * j / 120;
        return TVector3f{float(10.01 * std::sin(th) * std::cos(ph)), float(10.01 * std::sin(th) * std::sin(ph)),
                         float(10.01 * std::cos(th))};
      },
      nullptr, nullptr);
  TransferTextureCoordinates(source, target, /*OnlyMissing=*/false);
  double worst = 0;
  for (TSysVertex* v : target.Vertices) {
    TVector2f uv;
    ASSERT_TRUE(VertexTextureCoord(v, uv));
    const TVector3f onSource = VectorScale3f(v->Position(), 10 / 10.01f);
    worst = std::max({worst, std::fabs(uv.X - (0.5 + 0.05 * onSource.X)), std::fabs(uv.Y - (0.5 + 0.05 * onSource.Y))});
  }
  EXPECT_LT(worst, 1e-3);
  for (TSysVertex* v : target.Vertices) EXPECT_EQ(v->Flags & 0x40, 0u);

  // Only the facets without records: their corners take the source's
  // values, also in the neighbouring facets; a facet away from them keeps
  // its own.
  TSysModel small;
  geomfix::MakeGrid(small, 3, 3);
  TSysFacet* bare = geomfix::FacetAt(small, 8);   // cell (1, 1), corners (1, 1), (2, 1), (2, 2)
  TSysFacet* away = geomfix::FacetAt(small, 12);  // cell (0, 2), no corner in common
  for (TSysFacet* f : small.Facets) f->SetTexCoords(new TSysTexture(0, {9, 9}, {9, 9}, {9, 9}));
  TSysTexture::FreeChain(bare->GetTexCoords());
  bare->SetTexCoords(nullptr);
  TSysModel flat;
  geomfix::MakeGrid(flat, 3, 3);
  ProjectTextureCoordinatesXY(flat, {0, 0}, 0.1f, 0.1f);
  TransferTextureCoordinates(flat, small, /*OnlyMissing=*/true);
  ASSERT_NE(bare->GetTexCoords(), nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(bare->GetTexCoords()->UV[k].X, 0.1 * bare->Vertex[k]->X, 1e-6);
  const TSysFacet* neighbour = geomfix::FacetAt(small, 9);  // corners (1, 1), (2, 2), (1, 2)
  EXPECT_NEAR(neighbour->GetTexCoords()->UV[0].X, 0.1, 1e-6);
  EXPECT_EQ(neighbour->GetTexCoords()->UV[2].X, 9);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(away->GetTexCoords()->UV[k].X, 9);
}

// A 1024 x 1024 texture used over u, v in 0.25 .. 0.5 is cropped to the
// used texels and shrunk to 100 x 100 inside a 128 x 128 texture.
TEST(TextureCoordAdjust, ReduceCropsAndShrinksToTheRequestedSize) {
  TTextureHandler handler;
  TSysModel m;
  geomfix::MakeGrid(m, 1, 1);
  // Left half of the used square red, right half blue.
  GiveTexture(m, handler, 1024, 1024, [](int32_t i, int32_t) { return i < 384 ? 0x0000FFu : 0xFF0000u; });
  for (TSysFacet* f : m.Facets) {
    f->SetTexCoords(new TSysTexture());
    for (int k = 0; k < 3; ++k)
      f->GetTexCoords()->UV[k] = {0.25f + 0.25f * f->Vertex[k]->X, 0.25f + 0.25f * f->Vertex[k]->Y};
  }

  auto refused = [&](int32_t w, int32_t h) {
    try {
      ReduceTextureSize(m, w, h, 0, nullptr, 100);
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ(refused(300, 100), "Requested texture width is too large");
  EXPECT_EQ(refused(100, 300), "Requested texture height is too large");
  ASSERT_EQ(m.Textures.size(), 1u);
  EXPECT_EQ(m.Textures[0]->Width, 1024) << "a refused request changes nothing";
  EXPECT_EQ(m.Facets.First->GetTexCoords()->UV[0].X, 0.25f);

  TGauge gauge;
  ReduceTextureSize(m, 100, 100, 10, &gauge, 60);
  EXPECT_EQ(gauge.GetProgress(), 60);
  ASSERT_EQ(m.Textures.size(), 1u);
  const TTextureImage* t = m.Textures[0];
  EXPECT_EQ(t->Width, 128);
  EXPECT_EQ(t->Height, 128);
  EXPECT_EQ(t->InternalFormat, 0x8058);
  float u0, u1, v0, v1;
  TextureCoordBounds(m.Facets, u0, u1, v0, v1);
  EXPECT_NEAR(u0, 0, 1e-6);
  EXPECT_NEAR(v0, 0, 1e-6);
  EXPECT_GT(u1, 0.75f);
  EXPECT_LE(u1, 100.0f / 128);
  EXPECT_LE(v1, 100.0f / 128);
  // The region's 258 columns (256 .. 513) became 100: its red third and
  // blue two thirds are still there, and the padding beyond is white.
  auto texel = [&](int32_t i, int32_t j) { return t->Data + (static_cast<size_t>(j) * 128 + i) * 4; };
  EXPECT_EQ(texel(10, 50)[0], 255);
  EXPECT_EQ(texel(10, 50)[2], 0);
  EXPECT_EQ(texel(90, 50)[2], 255);
  EXPECT_EQ(texel(90, 50)[0], 0);
  EXPECT_EQ(texel(120, 50)[1], 255);
  EXPECT_EQ(texel(120, 120)[1], 255);
}

// A half sphere facing +z, photographed under light along -z: the texels
// show 200 times the cosine of the surface normal with the light.
TEST(TextureCoordAdjust, ShadingCompensationOnALitSphere) {
  const int32_t n = 64;
  auto cosine = [&](int32_t i, int32_t j) {
    const double x = (i + 0.5) / n * 2 - 1, y = (j + 0.5) / n * 2 - 1, r2 = x * x + y * y;
    return r2 < 1 ? std::sqrt(1 - r2) : 0.0;
  };
  auto photo = [&](int32_t i, int32_t j) {
    const auto g = static_cast<uint32_t>(std::nearbyint(200 * cosine(i, j))) + 20;
    return g | g << 8 | g << 16;
  };
  for (const float strength : {0.0f, 1.0f}) {
    TTextureHandler handler;
    TSysModel m;
    sectionfix::MakeSphere(m, 1, 40, 80);
    ProjectTextureCoordinatesXY(m, {0.5f, 0.5f}, 0.5f, 0.5f);
    for (TSysFacet* f : m.Facets) {
      for (int k = 0; k < 3; ++k) f->CornerNormals[k] = VectorNormalize3f(f->Vertex[k]->Position());
      // The back half has no coordinates, so that only the lit side counts.
      if (f->Vertex[0]->Z + f->Vertex[1]->Z + f->Vertex[2]->Z < 0) {
        TSysTexture::FreeChain(f->GetTexCoords());
        f->SetTexCoords(nullptr);
      }
    }
    const TTextureImage* before = GiveTexture(m, handler, n, n, photo);
    std::vector<uint8_t> old(before->Data, before->Data + n * n * 4);
    CompensateTextureShading(m, {0, 0, -3}, strength);
    ASSERT_EQ(m.Textures.size(), 1u);
    ASSERT_EQ(handler.Images.size(), 1u) << "the old image is released";
    const TTextureImage* after = m.Textures[0];
    int32_t checked = 0;
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = after->Data + (j * n + i) * 4;
        const uint8_t* q = old.data() + (j * n + i) * 4;
        ASSERT_EQ(p[3], 255);
        if (strength == 0) {
          ASSERT_EQ(std::memcmp(p, q, 3), 0) << i << "," << j;
        } else if (cosine(i, j) == 0) {
          ASSERT_EQ(p[0], 0) << "uncovered texels fade out";
        } else if (cosine(i, j) > 0.7) {
          // 220 cos / cos: the shading is undone up to the mesh's facets.
          EXPECT_NEAR(p[0], std::min(255.0, 200 + 20 / cosine(i, j)), 6) << i << "," << j;
          ++checked;
        }
      }
    if (strength == 1) {
      EXPECT_GT(checked, 1500);
    }
  }
}

// A 100 x 60 texture becomes 128 x 64, picture kept at its place, clamped
// and sampled nearest; the coordinates stay as they were.
TEST(TextureCoordAdjust, RebuildPadsToPowersOfTwo) {
  TTextureHandler handler;
  TSysModel m;
  geomfix::MakeGrid(m, 1, 1);
  ProjectTextureCoordinatesXY(m, {0, 0}, 0.5f, 0.5f);
  RebuildModelTexture(m);
  EXPECT_TRUE(m.Textures.empty());
  GiveTexture(m, handler, 100, 60, [](int32_t i, int32_t j) { return i == 99 && j == 0 ? 0x00FF00u : 0x0000FFu; });
  RebuildModelTexture(m);
  ASSERT_EQ(m.Textures.size(), 1u);
  const TTextureImage* t = m.Textures[0];
  EXPECT_EQ(t->Width, 128);
  EXPECT_EQ(t->Height, 64);
  EXPECT_EQ(t->WrapMode, 0x2900);
  EXPECT_EQ(t->MinFilter, 0x2600);
  EXPECT_EQ(t->MagFilter, 0x2600);
  EXPECT_EQ(handler.Images.size(), 1u);
  EXPECT_EQ(t->Data[99 * 4 + 1], 255);
  EXPECT_EQ(t->Data[99 * 4 + 0], 0);
  EXPECT_EQ(t->Data[98 * 4 + 0], 255);
  EXPECT_EQ(t->Data[100 * 4 + 2], 255) << "white beyond the picture";
  EXPECT_EQ(m.Facets.First->GetTexCoords()->UV[1].X, 0.5f);
}

}  // namespace
