// The blank per-facet texture: the append-texture layout (patch sizes,
// facets inside their own patches, checked with numpy for overlaps) and
// what it refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshops/voAppendTextureComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

TEST(AppendTexture, RightAngledUnitFacetTakesA202Patch) {
  TTextureHandler handler;
  TSysModel model;
  model.AddFacet(model.AddVertex({0, 0, 0}), model.AddVertex({1, 0, 0}), model.AddVertex({0, 1, 0}));
  model.RecalcNormals(nullptr, true, true);
  TvoAppendTextureComponentA c;
  c.TextureHandler = &handler;
  c.OModel = &model;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const TSysFacet* f = model.Facets.First;
  EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[0].X * 1024, 1);
  EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[1].X * 1024, 201);
  EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[2].Y * 1024, 201);
  ASSERT_EQ(model.Textures.size(), 1u);
  EXPECT_EQ(model.Textures[0]->InternalFormat, 32856);
  EXPECT_EQ(model.Textures[0]->Data[0], 255);
  EXPECT_EQ(model.Textures[0]->Data[1024 * 1024 * 4 - 1], 255);
  // The second facet's patch starts 202 texels below.
  model.AddFacet(model.AddVertex({0, 0, 1}), model.AddVertex({1, 0, 1}), model.AddVertex({0, 1, 1}));
  model.RecalcNormals(nullptr, true, true);
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_FLOAT_EQ(model.Facets.Last->GetTexCoords()->UV[0].Y * 1024, 203);
}

TEST(AppendTexture, FacetsLieInsideTheirOwnPatchesWhichNeverOverlap) {
  // A fan of thin and obtuse facets of many sizes.
  TSysModel model;
  for (int i = 0; i < 60; ++i) {
    const float a = 0.02f + 0.004f * i, x0 = 0.5f * i;
    TSysVertex* p0 = model.AddVertex({x0, 0, 0});
    TSysVertex* p1 = model.AddVertex({x0 + a, 0, 0});
    TSysVertex* p2 = model.AddVertex({x0 - 0.1f * (i % 3), 0.01f + a * (i % 4), 0});
    model.AddFacet(p0, p1, p2);
  }
  model.RecalcNormals(nullptr, true, true);
  TvoAppendTextureComponentA c;
  c.SetTextureWidth(-5);
  EXPECT_EQ(c.GetTextureWidth(), 1024);
  c.SetTextureHeight(0);
  EXPECT_EQ(c.GetTextureHeight(), 1024);
  c.SetResolution(-1);
  EXPECT_EQ(c.GetResolution(), 200);
  c.OModel = &model;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;

  // Each facet's patch: from one texel before its least coordinate to its
  // box plus the margin; numpy checks that no two boxes share a texel's
  // inside and that every corner lies in [0, 1].
  std::vector<double> input;
  for (const TSysFacet* f : model.Facets)
    for (const TVector2f& uv : f->GetTexCoords()->UV) {
      input.push_back(uv.X * 1024);
      input.push_back(uv.Y * 1024);
    }
  TTempDir dir;
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
c = np.array(data).reshape(-1, 3, 2)
lo = c.min(axis=1); hi = c.max(axis=1)
n = len(c); bad = 0
for i in range(n):
    for j in range(i + 1, n):
        if np.all(lo[i] < hi[j]) and np.all(lo[j] < hi[i]): bad += 1
print(bad, int(np.all((c >= 0) & (c <= 1024))), int(np.all(lo >= 1 - 1e-3)))
)";
  const std::vector<double> out = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 1);
}

TEST(AppendTexture, FailuresAndAnEmptyModel) {
  TTextureHandler handler;
  TvoAppendTextureComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "output model is nil");
  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  c.OModel = &cloud;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "cannot work on point clouds");
  TSysModel empty;
  c.OModel = &empty;
  EXPECT_EQ(c.Execute(), 0);
  // Ten unit facets at 200 texels a unit do not fit into 256 x 256.
  TSysModel big;
  for (int i = 0; i < 10; ++i)
    big.AddFacet(big.AddVertex({0, 0, float(i)}), big.AddVertex({1, 0, float(i)}), big.AddVertex({0, 1, float(i)}));
  big.RecalcNormals(nullptr, true, true);
  c.TextureHandler = &handler;
  c.SetTextureWidth(256);
  c.SetTextureHeight(256);
  c.OModel = &big;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "not enough texture memory");
  EXPECT_EQ(big.Textures.size(), 1u);
  EXPECT_GT(big.Facets.First->GetTexCoords()->UV[1].X, 0);
  EXPECT_EQ(big.Facets.Last->GetTexCoords()->UV[1].X, 0);
}

}  // namespace
