// Reflectance materials without a graphics context: the material's corner
// frames, the model's table of facet materials through copies and deletes,
// the definitions' lookups, and the renderer's blocks keeping each corner's
// two vectors.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "view/ibRenderer.h"
#include "view/ibVertexBuffers.h"

namespace {

void ExpectVector(const TVector3f& v, float x, float y, float z) {
  EXPECT_NEAR(v.X, x, 1e-6f);
  EXPECT_NEAR(v.Y, y, 1e-6f);
  EXPECT_NEAR(v.Z, z, 1e-6f);
}

TEST(SysBRDF, DefaultsAndCornerFrames) {
  const TSysBRDF plain;
  EXPECT_EQ(plain.ParameterA, 50.0f);
  EXPECT_EQ(plain.ParameterB, 1.0f);
  EXPECT_EQ(plain.RefractiveIndex, 2.0f);
  EXPECT_NEAR(plain.FresnelAtNormal(), 1.0f / 9.0f, 1e-7f);
  ExpectVector(plain.DiffuseColor, 0.8f, 0.8f, 0.8f);
  ExpectVector(plain.SpecularColor, 0.1f, 0.1f, 0.1f);
  EXPECT_EQ(plain.Kind, 0);

  // Up itself has no tangent: the zero vector normalises to +X.
  const TSysBRDF up(3, {0, 1, 0}, {0, 0, 1}, {0, 0, 2});
  EXPECT_EQ(up.Kind, 3);
  ExpectVector(up.Tangents[0], 1, 0, 0);
  ExpectVector(up.Bitangents[0], 0, 0, -1);
  ExpectVector(up.Tangents[1], 1, 0, 0);
  ExpectVector(up.Bitangents[1], 0, 1, 0);
  // Lengths do not matter.
  ExpectVector(up.Tangents[2], 1, 0, 0);
  ExpectVector(up.Bitangents[2], 0, 1, 0);
  ExpectVector(up.CornerVectors1[0], 0, 0, 0);

  TSysBRDF uniform;
  uniform.CornerVectors1[1] = {1, 2, 3};
  uniform.UniformVector2 = {7, 8, 9};
  uniform.UniformVector2Used = true;
  ExpectVector(uniform.Vector1(1), 1, 2, 3);
  ExpectVector(uniform.Vector2(0), 7, 8, 9);
}

// A strip of four facets, each with a material whose Kind is its number.
void MakeStrip(TSysModel& m) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i < 6; ++i) v.push_back(m.AddVertex({static_cast<float>(i / 2), static_cast<float>(i % 2), 0}));
  for (int i = 0; i < 4; ++i) {
    TSysFacet* f = i % 2 ? m.AddFacet(v[i], v[i + 2], v[i + 1]) : m.AddFacet(v[i], v[i + 1], v[i + 2]);
    auto b = std::make_unique<TSysBRDF>();
    b->Kind = i + 1;
    m.SetFacetBRDF(f, std::move(b));
  }
}

std::vector<int> Kinds(const TSysModel& m) {
  std::vector<int> kinds;
  for (TSysFacet* f : m.Facets) kinds.push_back(m.GetFacetBRDF(f) ? m.GetFacetBRDF(f)->Kind : 0);
  return kinds;
}

TEST(FacetReflectance, MaterialsGoWithCopiesAndDeletedFacets) {
  TSysModel m;
  EXPECT_FALSE(m.HasFacetBRDFs());
  MakeStrip(m);
  ASSERT_TRUE(m.HasFacetBRDFs());
  EXPECT_EQ(Kinds(m), (std::vector<int>{1, 2, 3, 4}));

  TSysModel copy;
  copy.Assign(m, 0, false, false);
  EXPECT_EQ(Kinds(copy), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_NE(copy.GetFacetBRDF(copy.Facets.First), m.GetFacetBRDF(m.Facets.First)) << "a copy of its own";

  int i = 0;
  for (TSysFacet* f : m.Facets) f->Flags = (i++ % 2) ? 1u : 0u;
  TSysModel selected;
  selected.AssignSelected(m, 0, false);
  EXPECT_EQ(Kinds(selected), (std::vector<int>{2, 4}));

  TSysModel appended;
  MakeStrip(appended);
  appended.AppendModel(copy, /*SelectedOnly=*/false);
  EXPECT_EQ(Kinds(appended), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));

  // A deleted facet's material goes with it (ASan sees any later use).
  copy.BuildVertexFacetLinks(/*UsePool=*/false);
  copy.DeleteFacet(copy.Facets.First->Next, /*DeleteIsolatedVertices=*/false);
  EXPECT_EQ(Kinds(copy), (std::vector<int>{1, 3, 4}));
  copy.SetFacetBRDF(copy.Facets.First, nullptr);
  EXPECT_EQ(Kinds(copy), (std::vector<int>{0, 3, 4}));
  copy.ClearMesh();
  EXPECT_FALSE(copy.HasFacetBRDFs());

  m.BRDFDefinitions().push_back(std::make_unique<TBRDFDefinition>());
  ASSERT_NE(m.FirstBRDFDefinition(), nullptr);
  m.Clear();
  EXPECT_FALSE(m.HasFacetBRDFs());
  EXPECT_EQ(m.FirstBRDFDefinition(), nullptr);
}

TEST(FacetReflectance, DefinitionFreesItsLookups) {
  struct TCounted : TObject {
    explicit TCounted(int& n) : count(n) {}
    ~TCounted() override { ++count; }
    int& count;
  };
  int freed = 0;
  {
    TBRDFDefinition d;
    EXPECT_FALSE(d.SetUp);
    EXPECT_TRUE(d.UseMipmaps);
    for (auto& set : d.Lookups)
      for (auto& face : set) EXPECT_EQ(face, nullptr);
    d.Lookups[0][0] = std::make_unique<TCounted>(freed);
    d.Lookups[1][5] = std::make_unique<TCounted>(freed);
    d.MarkSetUp();
    EXPECT_TRUE(d.SetUp);
  }
  EXPECT_EQ(freed, 2);
}

TEST(FacetReflectance, BlocksKeepTheVectorsAndShareOnlyWhenTheyAgree) {
  // Two facets over one edge; their materials agree at corner b and differ
  // at corner c.
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  TSysVertex* d = m.AddVertex({1, 1, 0});
  TSysFacet* f1 = m.AddFacet(a, b, c);
  TSysFacet* f2 = m.AddFacet(b, d, c);
  for (TSysFacet* f : {f1, f2}) f->CornerNormals[0] = f->CornerNormals[1] = f->CornerNormals[2] = {0, 0, 1};
  auto first = std::make_unique<TSysBRDF>();
  first->CornerVectors1[1] = {1, 2, 3};  // at b
  first->CornerVectors1[2] = {4, 5, 6};  // at c
  auto second = std::make_unique<TSysBRDF>();
  second->CornerVectors1[0] = {1, 2, 3};  // at b
  second->CornerVectors1[2] = {9, 9, 9};  // at c
  second->CornerVectors2[1] = {0.5f, 0.25f, 0.125f};
  m.SetFacetBRDF(f1, std::move(first));
  m.SetFacetBRDF(f2, std::move(second));
  TRenderer r;
  r.BuildTriangleCache(&m);
  auto* block = dynamic_cast<TVertexBufferList*>(m.RenderObjects[TRenderer::OpaqueChain]);
  ASSERT_NE(block, nullptr);
  // a, b, c; then d and a second c; b is shared.
  EXPECT_EQ(block->VertexCount, 5);
  ASSERT_EQ(block->Indices.size(), 6u);
  EXPECT_EQ(block->Indices[3], block->Indices[1]);
  EXPECT_NE(block->Indices[5], block->Indices[2]);
  ASSERT_EQ(block->BRDFFrame1.size(), 15u);
  const size_t c2 = block->Indices[5] * 3, d2 = block->Indices[4] * 3;
  EXPECT_EQ(block->BRDFFrame1[c2], 9);
  EXPECT_EQ(block->BRDFFrame1[block->Indices[2] * 3 + 1], 5);
  EXPECT_EQ(block->BRDFFrame2[d2], 0.5f);
  EXPECT_EQ(block->BRDFFrame2[d2 + 2], 0.125f);

  // A model without materials keeps no vectors.
  TSysModel plain;
  plain.AddFacet(plain.AddVertex({0, 0, 0}), plain.AddVertex({1, 0, 0}), plain.AddVertex({0, 1, 0}));
  r.BuildTriangleCache(&plain);
  EXPECT_TRUE(dynamic_cast<TVertexBufferList*>(plain.RenderObjects[0])->BRDFFrame1.empty());
}

}  // namespace
