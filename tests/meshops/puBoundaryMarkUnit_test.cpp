// Marking and copying what is connected to a start set; copies checked with
// admesh.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kuUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "model/selection/puBoundaryMarkUnit.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// The bit lies in the low byte, so 255 minus it is 0x7F; the flag values expected after
// CopyUnconnected rest on that.
constexpr uint32_t kBit = 0x80;

// Two separate spheres (the second moved by 5 along x) and a lone vertex.
struct TTwoPieces {
  // AppendModel must put the second sphere's vertices after the first's, because the pieces are
  // told apart by position in the list. The lone vertex comes after the shift, so it stays at x =
  // 0, and the links are built last, when every vertex and facet is in place.
  TTwoPieces() {
    meshfix::MakeSphere(m, 1);
    firstOfSecond = nullptr;
    TSysModel other;
    meshfix::MakeSphere(other, 1);
    m.AppendModel(other, /*SelectedOnly=*/false);
    int i = 0;
    for (TSysVertex* v : m.Vertices) {
      // Indices 0 to 41 are the first sphere's 42 vertices; index 42 is the first one moved.
      if (i++ >= 42) {
        if (firstOfSecond == nullptr) firstOfSecond = v;
        v->X += 5;
      }
    }
    lone = m.AddVertex({0, 0, 9});
    m.BuildVertexFacetLinks(/*UsePool=*/true);
  }
  int32_t Marked(bool facets) {
    int32_t n = 0;
    if (facets)
      for (TSysFacet* f : m.Facets) n += (f->Flags & kBit) != 0;
    else
      for (TSysVertex* v : m.Vertices) n += (v->Flags & kBit) != 0;
    return n;
  }
  TSysModel m;
  TSysVertex* firstOfSecond;
  TSysVertex* lone;
};

TEST(BoundaryMark, FloodsFromVerticesAndFacets) {
  {
    TTwoPieces t;
    TpuBoundaryMark().MarkFromVertex(t.lone, kBit);
    EXPECT_EQ(t.Marked(false), 1) << "a vertex without facets marks only itself";
    EXPECT_EQ(t.Marked(true), 0);
  }
  {
    TTwoPieces t;
    TSysVertexCoreList start;
    start.Add(t.m.Vertices.First);
    TpuBoundaryMark().MarkFromVertices(start, kBit);
    EXPECT_EQ(t.Marked(false), 42);
    EXPECT_EQ(t.Marked(true), 80);
    // The list passed in grows with the flood: 1 start vertex plus 41 reached.
    EXPECT_EQ(start.Count(), 42) << "each vertex appended once";
    start.Clear();
    start.Add(t.m.Vertices.First);
    start.Add(t.firstOfSecond);
    // The first run's bits are still set in this model, so the 160 below includes the 80 facets
    // marked before.
    TpuBoundaryMark().MarkFromVertices(start, kBit);
    EXPECT_EQ(t.Marked(true), 160) << "both pieces";
  }
  {
    TTwoPieces t;
    TSysFacet* f = t.m.Facets.First;
    TSysFacetCoreList list;
    list.Add(f);
    TpuBoundaryMark().MarkFromFacets(list, kBit);
    // 1 entry put in by hand, 79 other facets, and the start facet once more make 81.
    EXPECT_EQ(list.Count(), 81) << "the unmarked start facet is reached again once, every other facet once";
    EXPECT_EQ(t.Marked(true), 80);
    EXPECT_EQ(t.Marked(false), 0) << "vertices are left alone";
  }
}

TEST(BoundaryCopy, StartWithoutFacetsCopiesNothingOrEverything) {
  TTwoPieces t;
  TSysVertexCoreList start;
  start.Add(t.lone);
  TSysModel target;
  TpuBoundaryCopy().CopyConnected(&t.m, &target, start, kBit, /*AFlip=*/false);
  EXPECT_EQ(target.Facets.Count, 0);
  TSysModel rest;
  // Both runs read the same source, so its temp pointers are reset before the second target is
  // filled.
  ClearVertexTempPointers(&t.m);
  TpuBoundaryCopy().CopyUnconnected(&t.m, &rest, start, kBit, /*AFlip=*/false);
  EXPECT_EQ(rest.Facets.Count, 160);
  // The source has 85 vertices; the lone one belongs to no facet and is not copied.
  EXPECT_EQ(rest.Vertices.Count, 84);
  EXPECT_EQ(t.Marked(true), 0) << "no source facet keeps the bit";
}

TEST(BoundaryCopy, ConnectedAndUnconnectedSplitThePieces) {
  TTwoPieces t;
  TSysVertexCoreList start;
  start.Add(t.firstOfSecond);
  TSysModel near, far;
  TpuBoundaryCopy copy;
  copy.CopyConnected(&t.m, &near, start, kBit, /*AFlip=*/false);
  EXPECT_EQ(near.Facets.Count, 80);
  EXPECT_EQ(near.Vertices.Count, 42);
  for (TSysFacet* f : near.Facets) EXPECT_TRUE(f->Flags & kBit) << "copies carry the bit";
  EXPECT_EQ(t.Marked(true), 80);
  ClearVertexTempPointers(&t.m);
  // A fresh list, since MarkFromVertices leaves the vertices it reached in the list it is given.
  TSysVertexCoreList again;
  again.Add(t.firstOfSecond);
  // CopyConnected leaves its marks on the source, so they are cleared by hand before the next run.
  t.m.Facets.AndFlags(~kBit);
  t.m.Vertices.AndFlags(~kBit);
  // The skipped facets' flags are ANDed with 255 minus the bit: flag bits
  // above the low byte go with it, the copied facets keep theirs.
  for (TSysFacet* f : t.m.Facets) f->Flags |= 0x301;
  copy.CopyUnconnected(&t.m, &far, again, kBit, /*AFlip=*/false);
  EXPECT_EQ(far.Facets.Count, 80);
  EXPECT_LT(far.Vertices.First->X, 2.0f) << "the first sphere";
  // The vertices keep the bit although the skipped facets lose it, which is why the loop below
  // finds those facets through a vertex.
  EXPECT_EQ(t.Marked(false), 42);
  for (TSysFacet* f : far.Facets) EXPECT_EQ(f->Flags & 0x3FF, 0x301u);
  int32_t skipped = 0;
  for (TSysFacet* f : t.m.Facets)
    if (f->Vertex[0]->Flags & kBit) {
      ++skipped;
      // 0x301 with the mark is 0x381, and 0x381 & 0x7F = 0x01: bits 8 and 9 go together with the
      // mark.
      EXPECT_EQ(f->Flags, 0x01u);
    }
  EXPECT_EQ(skipped, 80);
}

TEST(BoundaryCopy, FlippedCopyTurnsFacetsAndKeepsTexturePairsWithTheirVertices) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  for (TSysFacet* f : m.Facets) {
    TVector2f uv[3];
    // Each pair is its vertex's own X and Y, so a pair that ends up at another corner shows as a
    // mismatch with the position.
    for (int k = 0; k < 3; ++k) uv[k] = {f->Vertex[k]->X, f->Vertex[k]->Y};
    f->SetTexCoords(new TSysTexture(3, uv[0], uv[1], uv[2]));
  }
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertexCoreList start;
  start.Add(m.Vertices.First);
  TSysModel target;
  TpuBoundaryCopy().CopyConnected(&m, &target, start, kBit, /*AFlip=*/true);
  ASSERT_EQ(target.Facets.Count, 4);
  // Source and copy are walked in step, which needs the copies in source order. The count asserted
  // above keeps s from running past the fourth facet.
  TSysFacet* s = m.Facets.First;
  for (TSysFacet* g : target.Facets) {
    EXPECT_NEAR(VectorDot3f(g->Normal, s->Normal), -1.0f, 1e-6f);
    ASSERT_NE(g->GetTexCoords(), nullptr);
    EXPECT_EQ(g->GetTexCoords()->TextureIndex, 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(g->GetTexCoords()->UV[k].X, g->Vertex[k]->X) << "each pair stays with its vertex";
      EXPECT_EQ(g->GetTexCoords()->UV[k].Y, g->Vertex[k]->Y);
    }
    s = s->Next;
  }
  // Signed volume turns negative when the facets face inward.
  EXPECT_LT(ModelVolume(&target), 0.0f);
}

TEST(BoundaryCopy, ClosedMeshIsReproducedAsAdmeshSees) {
  TSysModel m;
  meshfix::MakeSphere(m, 2);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertexCoreList start;
  start.Add(m.Vertices.First->Next->Next);
  TSysModel copy;
  TpuBoundaryCopy().CopyConnected(&m, &copy, start, kBit, /*AFlip=*/false);
  EXPECT_EQ(copy.Facets.Count, m.Facets.Count);
  EXPECT_EQ(copy.Vertices.Count, m.Vertices.Count) << "each vertex created once";
  EXPECT_NEAR(ModelVolume(&copy), ModelVolume(&m), 1e-5f);

  // The skip ends the test here, after the in-memory checks have run.
  if (!testsupport::HaveTool("admesh")) GTEST_SKIP() << "admesh not installed";
  TTempDir dir;
  const std::string a = dir.File("source.stl"), b = dir.File("copy.stl");
  m.SaveToSTLFile(a, nullptr);
  copy.SaveToSTLFile(b, nullptr);
  const std::string ra = testsupport::RunCommand("admesh '" + a + "'");
  const std::string rb = testsupport::RunCommand("admesh '" + b + "'");
  ASSERT_NE(testsupport::AdmeshFigure(rb, "Number of facets", false), -1) << rb;
  EXPECT_EQ(testsupport::AdmeshFigure(rb, "Number of facets", false), m.Facets.Count);
  EXPECT_EQ(testsupport::AdmeshFigure(rb, "Edges fixed", true), 0) << rb;
  EXPECT_EQ(testsupport::AdmeshFigure(rb, "Backwards edges", true), 0) << rb;
  const double va = testsupport::AdmeshNumber(ra, "Volume"), vb = testsupport::AdmeshNumber(rb, "Volume");
  // The lower bound keeps the equality below from passing on two zero volumes.
  EXPECT_GT(vb, 4.0);
  EXPECT_DOUBLE_EQ(va, vb);
}

}  // namespace
