// The renderer's vertex-block caches, built without a graphics context.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/ibRenderer.h"
#include "view/ibVertexBuffers.h"

namespace {

// The vector borrows the model's blocks, so its pointers are good only until the cache is freed or
// rebuilt. An empty chain, or a head of another type, gives an empty vector.
std::vector<TVertexBufferList*> Blocks(const TSysModel& m, int32_t chain = TRenderer::OpaqueChain) {
  std::vector<TVertexBufferList*> blocks;
  for (auto* b = dynamic_cast<TVertexBufferList*>(m.RenderObjects[chain]); b != nullptr; b = b->Next)
    blocks.push_back(b);
  return blocks;
}

// A flat grid of N x N quads in the z = 0 plane, corners shared, all normals +Z.
void MakeGrid(TSysModel& m, int n) {
  std::vector<TSysVertex*> v;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) v.push_back(m.AddVertex({static_cast<float>(x), static_cast<float>(y), 0}));
  // Vertices were added row by row with n + 1 in each row. For n = 100 that makes 10201 vertices
  // and 20000 facets.
  auto at = [&](int x, int y) { return v[static_cast<size_t>(y * (n + 1) + x)]; };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Both triangles of a quad run counterclockwise and share the diagonal from (x, y) to (x +
      // 1, y + 1).
      m.AddFacet(at(x, y), at(x + 1, y), at(x + 1, y + 1));
      m.AddFacet(at(x, y), at(x + 1, y + 1), at(x, y + 1));
    }
  for (TSysFacet* f : m.Facets) f->Normal = f->CornerNormals[0] = f->CornerNormals[1] = f->CornerNormals[2] = {0, 0, 1};
}

// Facets with corners of their own.
void MakeSoup(TSysModel& m, int facets) {
  // Neighbouring facets touch without sharing: the second corner of facet 0 and the first corner
  // of facet 1 are both at (1, 0, 0) but are different vertices.
  for (int i = 0; i < facets; ++i) {
    const float x = static_cast<float>(i);
    TSysFacet* f = m.AddFacet(m.AddVertex({x, 0, 0}), m.AddVertex({x + 1, 0, 0}), m.AddVertex({x, 1, 0}));
    f->CornerNormals[0] = f->CornerNormals[1] = f->CornerNormals[2] = {0, 0, 1};
  }
}

TEST(RendererCache, TwentyThousandFacetsFillSevenBlocksSharedOrNot) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared corners" : "own corners");
    TSysModel m;
    if (shared)
      MakeGrid(m, 100);
    else
      MakeSoup(m, 20000);
    ASSERT_EQ(m.Facets.Count, 20000);
    TRenderer r;
    r.BuildTriangleCache(&m);
    const auto blocks = Blocks(m);
    // 20000 facets need 60000 indices. A full block holds 9999 of them, or 3333 whole facets; six
    // blocks take 19998 facets and the seventh gets the last two, hence its 6 indices.
    ASSERT_EQ(blocks.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(blocks[i]->IndexCount, 9999);
      EXPECT_EQ(blocks[i]->PrimitiveMode, 4);
      EXPECT_LE(blocks[i]->VertexCount, TVertexBufferList::Capacity);
    }
    EXPECT_EQ(blocks[6]->IndexCount, 6);
    if (shared) {
      // A smooth surface keeps about one cached vertex per model vertex.
      EXPECT_LT(blocks[0]->VertexCount, 2000);
    } else {
      // Nothing is shared here, so each index has a cached vertex of its own.
      EXPECT_EQ(blocks[0]->VertexCount, 9999);
    }
    // Indices count from the start of their own block, so one at or above its VertexCount would
    // read past that block's vertices.
    for (TVertexBufferList* b : blocks)
      for (uint32_t index : b->Indices) ASSERT_LT(index, static_cast<uint32_t>(b->VertexCount));
  }
}

TEST(RendererCache, PointCloudBlocksOf9997) {
  TSysModel m;
  // X holds the vertex number, so a cached position tells which vertex it came from.
  for (int i = 0; i < 25000; ++i) m.AddVertex({static_cast<float>(i), 0, 0});
  TRenderer r;
  r.BuildTriangleCache(&m);  // no facets: points
  const auto blocks = Blocks(m);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0]->VertexCount, 9997);
  EXPECT_EQ(blocks[1]->VertexCount, 9997);
  EXPECT_EQ(blocks[2]->VertexCount, 5006);
  EXPECT_EQ(blocks[2]->PrimitiveMode, 0);
  // Positions holds three floats per vertex. Entry 5005 of the third block is vertex 2 * 9997 +
  // 5005 = 24999, the last one.
  EXPECT_EQ(blocks[2]->Positions[3 * 5005], 24999.0f);
}

TEST(RendererCache, CornersShareOnlyWithinEightDegreesAndTheSameColour) {
  // Two facets over one edge; the second's corner normals at the shared
  // corners are turned by the angle about the edge.
  struct TCase {
    double Degrees;
    bool SecondSelected;
    int32_t Vertices;
  };
  // Four cached vertices mean that a and b are shared by both facets; six mean that each facet has
  // its own copies. The last case has equal normals, so only the colour keeps the corners apart.
  const TCase cases[] = {{5, false, 4}, {10, false, 6}, {0, true, 6}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Degrees);
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({1, 0, 0});
    TSysVertex* p = m.AddVertex({0, 1, 0});
    TSysVertex* q = m.AddVertex({1, -1, 0});
    TSysFacet* f1 = m.AddFacet(a, b, p);
    TSysFacet* f2 = m.AddFacet(b, a, q);
    const float rad = static_cast<float>(c.Degrees * 3.14159265358979 / 180);
    for (TVector3f& n : f1->CornerNormals) n = {0, 0, 1};
    // The normal keeps unit length, and its dot product with {0, 0, 1} is the cosine of the angle:
    // about 0.996 at 5 degrees and 0.985 at 10, either side of 0.990 for the limit of 8.
    for (TVector3f& n : f2->CornerNormals) n = {0, std::sin(rad), std::cos(rad)};
    if (c.SecondSelected) f2->Flags |= 1;
    TRenderer r;
    r.BuildTriangleCache(&m);
    const auto blocks = Blocks(m);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->VertexCount, c.Vertices);
    EXPECT_EQ(blocks[0]->IndexCount, 6);
  }
}

TEST(RendererCache, ColoursAlphaAndTheirRules) {
  TGlobalBaseProperty& s = GlobalBaseProperty();
  // The settings are global and s refers to them directly, so they are copied here and put back at
  // the end to keep other tests unaffected.
  const TGlobalBaseProperty saved = s;
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  TSysFacet* f = m.AddFacet(a, b, c);
  for (TVector3f& n : f->CornerNormals) n = {0, 0, 1};
  m.Color = RGBColor(255, 0, 0);
  m.TransparencyLevel = 51;
  s.SelectionColour = RGBColor(0, 0, 255);
  TRenderer r;
  r.BuildTriangleCache(&m);
  TVertexBufferList* block = Blocks(m)[0];
  EXPECT_FLOAT_EQ(block->Colors[0], 1.0f);
  EXPECT_FLOAT_EQ(block->Colors[2], 0.0f);
  // Alpha is 1 - level / 255: 51 gives 0.8, and the minimum of 102 set below gives 0.6.
  EXPECT_FLOAT_EQ(block->Colors[3], 0.8f);
  // The minimum transparency wins when it is higher; only alphas change.
  s.MinimumTransparency = 102;
  // The alphas are rewritten in place, so the block pointer taken above still holds.
  r.UpdateCacheAlpha(&m);
  EXPECT_FLOAT_EQ(block->Colors[3], 0.6f);
  EXPECT_FLOAT_EQ(block->Colors[0], 1.0f);
  // Selected facets take the selection colour.
  m.FreeRenderData();
  f->Flags |= 1;
  r.BuildTriangleCache(&m);
  // The earlier block went with the freed cache, so the pointer has to be fetched again.
  block = Blocks(m)[0];
  EXPECT_FLOAT_EQ(block->Colors[0], 0.0f);
  EXPECT_FLOAT_EQ(block->Colors[2], 1.0f);
  s = saved;
}

TEST(RendererCache, SortedChainsRunBackToFront) {
  // The index is the axis with the largest part, 0 to 2 for X to Z, plus 3 when that part is
  // negative. A tie between X and Y goes to X, and the length of the direction has no effect.
  EXPECT_EQ(TRenderer::SortChainIndex({0, 0, -1}), 5);
  EXPECT_EQ(TRenderer::SortChainIndex({1, 1, 0}), 0);
  EXPECT_EQ(TRenderer::SortChainIndex({0, -2, 1}), 4);
  EXPECT_EQ(TRenderer::SortChainIndex({0, 0, 3}), 2);

  TSysModel m;
  for (float z : {2.0f, -1.0f, 5.0f}) {
    TSysFacet* f = m.AddFacet(m.AddVertex({0, 0, z}), m.AddVertex({1, 0, z}), m.AddVertex({0, 1, z}));
    for (TVector3f& n : f->CornerNormals) n = {0, 0, 1};
  }
  TRenderer r;
  // Looking along -Z, the lowest Z is farthest away and must be drawn first for blending to come
  // out right; looking along +Z reverses this.
  r.BuildSortedCache(&m, 5);  // Z ascending
  r.BuildSortedCache(&m, 2);  // Z descending
  auto zOrder = [&](int32_t k) {
    std::vector<float> z;
    TVertexBufferList* b = Blocks(m, TRenderer::SortedChain0 + k)[0];
    // The drawing order lies in the indices, so positions are looked up through them. One corner
    // per triangle is enough because all three have the same Z.
    for (int32_t i = 0; i < b->IndexCount; i += 3) z.push_back(b->Positions[b->Indices[i] * 3 + 2]);
    return z;
  };
  EXPECT_EQ(zOrder(5), (std::vector<float>{-1, 2, 5}));
  EXPECT_EQ(zOrder(2), (std::vector<float>{5, 2, -1}));
}

TEST(TextureUpload, ImagesAboveTheMaximumAreReducedByWholeSteps) {
  // Each pixel holds its own column and row (low bytes).
  const int32_t w = 4096, h = 3000;
  std::vector<uint8_t> data(static_cast<size_t>(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &data[(static_cast<size_t>(y) * w + x) * 4];
      // Low byte first: column 4094 is stored as 254 and 15, and 254 + 15 * 256 gives 4094 again
      // in the lambda below.
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(x >> 8);
      p[2] = static_cast<uint8_t>(y);
      p[3] = static_cast<uint8_t>(y >> 8);
    }
  const std::vector<uint8_t> r = ReduceRGBAImage(data.data(), w, h, 2048, 2048);
  ASSERT_EQ(r.size(), 2048u * 2048u * 4u);
  auto at = [&](int32_t x, int32_t y) {
    const uint8_t* p = &r[(static_cast<size_t>(y) * 2048 + x) * 4];
    return std::pair<int, int>(p[0] | (p[1] << 8), p[2] | (p[3] << 8));
  };
  EXPECT_EQ(at(0, 0), std::make_pair(0, 0));
  EXPECT_EQ(at(1, 1), std::make_pair(2, 1));  // every second pixel, every row
  // The step is the size divided by the maximum, rounded down: 4096 / 2048 = 2 across and 3000 /
  // 2048 = 1 down. Column 2047 therefore comes from 4094, while row 2047 comes from 2047.
  EXPECT_EQ(at(2047, 2047), std::make_pair(4094, 2047));
  // The width is below its maximum here, so the result is empty even though the height is far
  // above its own.
  EXPECT_TRUE(ReduceRGBAImage(data.data(), w, h, 8192, 10).empty());
}

TEST(RendererCache, AClearedModelsCacheIsStale) {
  for (bool whole : {true, false}) {
    TSysModel m;
    MakeSoup(m, 3);
    TRenderer r;
    r.BuildTriangleCache(&m);
    // Reset by hand, so the 1 expected below can only come from the clearing call.
    m.RenderInvalid = 0;
    if (whole)
      m.Clear();
    else
      m.ClearMesh();
    EXPECT_EQ(m.RenderInvalid, 1) << "the next draw rebuilds it";
  }
}

TEST(RendererCache, WithoutAGraphicsContextNothingDrawsAndNothingIsCached) {
  TSysModel m;
  MakeSoup(m, 3);
  TRenderer r;
  EXPECT_FALSE(r.Usable);
  EXPECT_FALSE(r.DrawModel(&m, {0, 0, -1}, false));
  EXPECT_FALSE(r.DrawModelTransparent(&m, {0, 0, -1}));
  // The model has facets, so an empty chain shows that the draw calls gave up before building a
  // cache.
  EXPECT_EQ(m.RenderObjects[0], nullptr);
}

}  // namespace
