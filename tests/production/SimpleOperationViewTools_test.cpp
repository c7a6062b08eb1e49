// The face scanner's texture and its light correction on flat grids, and
// the texts of the typed matrix and of the marker.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/TextureCoordUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "production/OSimpleOperationViewToolsUnit.h"

namespace {

// A grid of N x N unit squares in the plane z = Z0 + Slope * x, from
// (X0, Y0), facing up.
void ViewToolsGrid(TSysModel& m, int n, float x0, float y0, float slope = 0) {
  // Vertices go in row by row, so point (i, j) sits at j * (n + 1) + i: with n = 4 there are 25,
  // and cell (1, 2) starts at index 11.
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({x0 + i, y0 + j, slope * (x0 + i)}));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      TSysVertex* a = v[j * (n + 1) + i];
      TSysVertex* b = v[j * (n + 1) + i + 1];
      TSysVertex* c = v[(j + 1) * (n + 1) + i + 1];
      TSysVertex* d = v[(j + 1) * (n + 1) + i];
      // Both triangles run counter-clockwise seen from +z and share the diagonal a-c; swapping two
      // corners would turn that facet's normal down.
      m.AddFacet(a, b, c);
      m.AddFacet(a, c, d);
    }
  m.RecalcNormals(nullptr, true, true);
}

TPicture ViewToolsPicture(int w, int h) {
  // One buffer serves every row: each call overwrites it and returns the same pointer, so a row
  // holds only until the next is asked for.
  std::vector<uint8_t> row(size_t(w) * 3);
  return TPicture::FromRGB(w, h, [&](int32_t r) {
    for (int i = 0; i < w; ++i) {
      row[3 * i] = uint8_t(40 + (i * 7 + r) % 200);
      // Green runs from 221 to 250. Times 1.1, values from 232 up pass 255, so the light test
      // meets both capped and uncapped texels.
      row[3 * i + 1] = uint8_t(250 - r % 30);
      row[3 * i + 2] = uint8_t(i % 256);
    }
    return row.data();
  });
}

TEST(SimpleOpViewTools, FaceScannerTextureCentresThePictureOnTheOrigin) {
  TTextureHandler handler;
  TSysModel m;
  ViewToolsGrid(m, 4, -2, -2);
  const float scale = 0.0162f;
  SimpleOpApplyFaceScannerTexture(m, ViewToolsPicture(100, 60), scale, &handler);
  ASSERT_EQ(m.Textures.size(), 1u);
  const TTextureImage* image = m.Textures[0];
  // The sides grow to powers of two, 100 to 128 and 60 to 64, so the picture's centre lies at
  // 50/128 = 0.390625 and 30/64 = 0.46875, not at 0.5.
  EXPECT_EQ(image->Width, 128);
  EXPECT_EQ(image->Height, 64);
  EXPECT_EQ(image->InternalFormat, GL_RGBA8_VALUE);
  EXPECT_EQ(image->WrapMode, 0x2900);  // clamp
  EXPECT_EQ(image->MinFilter, GL_LINEAR_VALUE);
  EXPECT_EQ(image->MagFilter, GL_LINEAR_VALUE);
  EXPECT_EQ(m.RenderRefresh, 1);
  int atOrigin = 0;
  for (TSysFacet* f : m.Facets) {
    ASSERT_NE(f->GetTexCoords(), nullptr);
    for (int k = 0; k < 3; ++k) {
      const TVector3f p = f->Vertex[k]->Position();
      const TVector2f uv = f->GetTexCoords()->UV[k];
      EXPECT_NEAR(uv.X, 50.0 / 128 + scale * p.X, 1e-6);
      EXPECT_NEAR(uv.Y, 30.0 / 64 + scale * p.Y, 1e-6);
      if (p.X == 0 && p.Y == 0) {
        ++atOrigin;
        EXPECT_FLOAT_EQ(uv.X, 50.0f / 128);
        EXPECT_FLOAT_EQ(uv.Y, 30.0f / 64);
      }
    }
  }
  // The origin is the grid's middle vertex. The cells below left and above right touch it with two
  // facets each, the other two cells with one each: 2 + 2 + 1 + 1 = 6.
  EXPECT_EQ(atOrigin, 6);
}

// The texture over the whole grid, lit head-on or at 60 degrees.
std::vector<uint8_t> ViewToolsCorrected(float slope, std::vector<uint8_t>& before) {
  TTextureHandler handler;
  TSysModel m;
  // A slope of tan(60 degrees) = 1.732 gives a unit normal with z = 1 / sqrt(1 + 3) = 0.5.
  ViewToolsGrid(m, 8, 0, 0, slope);
  int32_t wt = 0, ht = 0;
  SimpleOpSetPictureTexture(m, ViewToolsPicture(64, 64), &handler, wt, ht);
  ProjectTextureCoordinatesXY(m, {0, 0}, 1.0f / 8, 1.0f / 8);
  // The correction below rewrites Data in place, so the reference copy has to be taken first.
  before.assign(m.Textures[0]->Data, m.Textures[0]->Data + size_t(wt) * ht * 4);
  CompensateTextureShading(m, {0, 0, -1}, 0.1f);
  return {m.Textures[0]->Data, m.Textures[0]->Data + size_t(wt) * ht * 4};
}

TEST(SimpleOpViewTools, LightCorrectionKeepsHeadOnTexelsAndCapsAt255) {
  std::vector<uint8_t> before;
  const std::vector<uint8_t> flat = ViewToolsCorrected(0, before);
  EXPECT_EQ(flat, before);
  // Tilted by 60 degrees: s = 0.5, every colour times 1.1, capped.
  const std::vector<uint8_t> tilted = ViewToolsCorrected(float(std::tan(std::acos(0.5))), before);
  ASSERT_EQ(tilted.size(), before.size());
  for (size_t t = 0; t < before.size(); ++t) {
    if (t % 4 == 3) continue;
    // A green of 250 gives 275 and is capped at 255; a red of 40 gives 44. The tolerance of 1
    // leaves room for another way of rounding.
    const double want = std::min(255.0, std::nearbyint(before[t] * 1.1));
    ASSERT_NEAR(tilted[t], want, 1.0) << t;
  }
}

TEST(SimpleOpViewTools, MatrixAndCoordinateTexts) {
  TMatrix4x4f m{};
  EXPECT_TRUE(SimpleOpReadMatrixText({"1,2,3,4", "5 6 7 8,", " 9 10,11 12", "13 14 15 +16"}, m));
  EXPECT_EQ(m[3][3], 16);
  EXPECT_EQ(m[2][1], 10);
  EXPECT_EQ(SimpleOpMatrixRowText(m, 0), "1.000000 2.000000 3.000000 4.000000");
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"1 2 3"}, {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 1e"}, {""}}) {
    TMatrix4x4f unchanged = m;
    EXPECT_FALSE(SimpleOpReadMatrixText(bad, unchanged)) << bad[0];
    EXPECT_EQ(unchanged[0][0], 1);
  }
  TVector3f p{};
  EXPECT_TRUE(SimpleOpReadCoordinates("1.0  2.3,4.2", p));
  EXPECT_FLOAT_EQ(p.Z, 4.2f);
  EXPECT_FALSE(SimpleOpReadCoordinates("1 2", p));
  EXPECT_FALSE(SimpleOpReadCoordinates("1 2 3 4", p));
  // A wrong count of numbers answers false, but a word that is no number throws, so a caller has
  // to deal with both.
  EXPECT_THROW(SimpleOpReadCoordinates("1 a 3", p), EConvertError);
  EXPECT_EQ(SimpleOpTransparencyLevel(0), 0);
  EXPECT_EQ(SimpleOpTransparencyLevel(100), 255);
}

}  // namespace
