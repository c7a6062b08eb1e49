// Selection transforms, snapping onto a reference surface, far points,
// texture transfer and thinning by step.

#include "geometry/SurfaceSnapUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"

namespace {

// The plane z = 0 as a grid over [-5, 5]^2, facing +z.
void MakeReferencePlane(TSysModel& m) {
  geomfix::MakeGrid(m, 10, 10);
  m.Vertices.TranslateXYZ(-5, -5, 0);
}

struct TReference {
  TSysModel Plane;
  TSearch3D Search;
  TReference() {
    MakeReferencePlane(Plane);
    Plane.BuildVertexFacetLinks(/*UsePool=*/true);
    Search.BuildForFacets(Plane, /*SelectedOnly=*/false, nullptr, 0, 100);
  }
};

// A small patch of two facets at height z, well inside the reference.
std::vector<TSysVertex*> MakePatch(TSysModel& m, float z) {
  std::vector<TSysVertex*> v = {m.AddVertex({-1, -1, z}), m.AddVertex({1, -1, z}), m.AddVertex({1, 1, z}),
                                m.AddVertex({-1, 1, z})};
  m.AddFacet(v[0], v[1], v[2]);
  m.AddFacet(v[0], v[2], v[3]);
  return v;
}

}  // namespace

TEST(TransformSelection, IdentityTranslationAndRotation) {
  TSysModel m;
  std::vector<TSysVertex*> v = MakePatch(m, 0);
  v[0]->Flags |= 1;
  v[1]->Flags |= 1;
  m.Facets.First->Flags |= 1;
  const TVector3f n0 = m.Facets.First->Normal;

  TransformSelection(m, IdentityMatrix4x4f, /*CornerNormals=*/true);
  EXPECT_EQ(v[0]->X, -1.0f);

  TMatrix4x4f shift = IdentityMatrix4x4f;
  shift[0].W = 2;
  shift[2].W = 3;
  TransformSelection(m, shift, /*CornerNormals=*/true);
  EXPECT_EQ(v[0]->X, 1.0f);
  EXPECT_EQ(v[0]->Z, 3.0f);
  EXPECT_EQ(v[1]->X, 3.0f);
  EXPECT_EQ(v[2]->X, 1.0f);  // not selected
  EXPECT_EQ(v[2]->Z, 0.0f);
  EXPECT_EQ(m.Facets.First->Normal.Z, n0.Z);

  // A quarter turn about x: (x, y, z) -> (x, -z, y); normals of selected
  // facets turn with it, corner normals only when asked.
  TMatrix4x4f turn{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
  m.Facets.First->CornerNormals[0] = {0, 0, 1};
  m.Facets.Last->CornerNormals[0] = {0, 0, 1};
  TransformSelection(m, turn, /*CornerNormals=*/false);
  EXPECT_EQ(v[0]->Y, -3.0f);
  EXPECT_EQ(v[0]->Z, -1.0f);
  EXPECT_NEAR(m.Facets.First->Normal.Y, -1.0f, 1e-6f);
  EXPECT_EQ(m.Facets.First->CornerNormals[0].Z, 1.0f);
  TransformSelection(m, turn, /*CornerNormals=*/true);
  EXPECT_NEAR(m.Facets.First->CornerNormals[0].Y, -1.0f, 1e-6f);
  EXPECT_EQ(m.Facets.Last->CornerNormals[0].Z, 1.0f);  // not selected
}

// From 1 above the plane: a step of 1 onto it, then one of 0.02 past it.
TEST(SnapFacetCornersToSurface, StepsBehindTheLimit) {
  TReference ref;
  TSysModel m;
  std::vector<TSysVertex*> v = MakePatch(m, 1);
  SnapFacetCornersToSurface(&m, &ref.Search, /*SelectedOnly=*/false, 10, -0.02f, 1);
  for (TSysVertex* x : v) EXPECT_NEAR(x->Z, -0.02f, 1e-5f);

  // Only the selected facet's corners with SelectedOnly; too far is left.
  TSysModel s;
  std::vector<TSysVertex*> w = MakePatch(s, 1);
  TSysVertex* far = s.AddVertex({0, 0, 20});
  s.AddFacet(w[0], w[1], far);
  s.Facets.First->Next->Flags |= 1;
  SnapFacetCornersToSurface(&s, &ref.Search, /*SelectedOnly=*/true, 10, -0.02f, 1);
  EXPECT_NEAR(w[0]->Z, -0.02f, 1e-5f);
  EXPECT_NEAR(w[2]->Z, -0.02f, 1e-5f);
  EXPECT_EQ(w[1]->Z, 1.0f);
  EXPECT_EQ(far->Z, 20.0f);
  SnapFacetCornersToSurface(nullptr, &ref.Search, /*SelectedOnly=*/false, 10, -0.02f, 1);
  SnapFacetCornersToSurface(&s, nullptr, /*SelectedOnly=*/false, 10, -0.02f, 1);
}

TEST(SnapVerticesToSurface, StopsAfterMaxPasses) {
  for (int passes : {1, 2, 3}) {
    SCOPED_TRACE(passes);
    TReference ref;
    TSysModel m;
    std::vector<TSysVertex*> v = MakePatch(m, 3);
    SnapVerticesToSurface(&m, &ref.Plane, &ref.Search, /*SelectedOnly=*/false, 5, -0.01f, 0.1f, passes);
    // Each pass moves every vertex by half of a tenth of its height (the
    // facet normal and the vertex normal agree here).
    const float expected = 3 * std::pow(0.95f, static_cast<float>(passes));
    for (TSysVertex* x : v) EXPECT_NEAR(x->Z, expected, 1e-3f);
  }
}

// A vertex at or behind the limit stays where it is (and is marked); the
// ones in front move.
TEST(SnapVerticesToSurface, VerticesBehindTheLimitStay) {
  TReference ref;
  TSysModel n;
  std::vector<TSysVertex*> w = MakePatch(n, 0.5f);
  w[0]->SetPosition({-1, -1, -3.0f});
  n.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  SnapVerticesToSurface(&n, &ref.Plane, &ref.Search, /*SelectedOnly=*/false, 5, -0.01f, 1, 1);
  EXPECT_EQ(w[0]->Z, -3.0f);
  EXPECT_NE(w[0]->Flags & 0x40, 0u);
  for (int i = 1; i < 4; ++i) EXPECT_LT(w[i]->Z, 0.5f);
}

TEST(MarkVerticesWithinPath, MarksWhatThePathBudgetReaches) {
  TSysModel m;
  std::vector<TSysVertex*> v = geomfix::MakeGrid(m, 6, 1);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // From vertex (0, 0) with Dist 0 and Limit 2.5, depth first: (1, 0), then
  // (1, 1) at 2, (2, 0) at 2, (2, 1) at 1 + sqrt 2, and (0, 1) at 1.
  MarkVerticesWithinPath(v[0], 0, 2.5f, /*SelectedOnly=*/false);
  std::vector<int> marked;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i]->Flags & 0x40) marked.push_back(static_cast<int>(i));
  EXPECT_EQ(marked, (std::vector<int>{0, 1, 2, 7, 8, 9}));
  // With SelectedOnly the walk only passes selected vertices.
  m.Vertices.AndFlags(~0x40u);
  v[1]->Flags |= 1;
  MarkVerticesWithinPath(v[0], 0, 2.5f, /*SelectedOnly=*/true);
  marked.clear();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i]->Flags & 0x40) marked.push_back(static_cast<int>(i));
  EXPECT_EQ(marked, (std::vector<int>{0, 1}));
}

TEST(PushVerticesToOwnSurface, VerticesOnTheirOwnSurfaceStay) {
  TSysModel m;
  geomfix::MakeGrid(m, 3, 3);
  PushVerticesToOwnSurface(&m, /*SelectedOnly=*/false, 5, 0, 1);
  for (TSysVertex* v : m.Vertices) {
    EXPECT_EQ(v->Z, 0.0f);
    EXPECT_NE(v->Flags & 0x40, 0u);
  }
  PushVerticesToOwnSurface(nullptr, /*SelectedOnly=*/false, 5, 0, 1);
}

TEST(SelectOrDeleteFarVertices, SelectNeverDeletesAndNearOnesAreDeselected) {
  struct TCase {
    bool Select, Delete;
    int Left, Selected;
  } cases[] = {{true, false, 4, 2}, {true, true, 4, 2}, {false, true, 2, 0}, {false, false, 4, 4}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Select * 2 + k.Delete);
    TSysModel surface;
    MakeReferencePlane(surface);
    TSysModel points;
    for (float z : {0.5f, 3.0f, -0.5f, -4.0f}) points.AddVertex({0, 0, z})->Flags |= 1;
    SelectOrDeleteFarVertices(surface, points, k.Select, 1, k.Delete, /*SelectedOnly=*/false);
    EXPECT_EQ(points.Vertices.Count, k.Left);
    int selected = 0;
    for (TSysVertex* v : points.Vertices) selected += v->Flags & 1;
    EXPECT_EQ(selected, k.Selected);
  }
  // A facet of a far vertex goes with it.
  TSysModel surface;
  MakeReferencePlane(surface);
  TSysModel patch;
  std::vector<TSysVertex*> v = MakePatch(patch, 0.2f);
  v[2]->SetPosition({1, 1, 9});
  SelectOrDeleteFarVertices(surface, patch, /*Select=*/false, 1, /*Delete=*/true, /*SelectedOnly=*/false);
  EXPECT_EQ(patch.Vertices.Count, 3);
  EXPECT_EQ(patch.Facets.Count, 0);
}

TEST(TransferTexture, CornersTakeTheClosestSourceCoordinates) {
  TTextureHandler handler;
  TSysModel source;
  MakeReferencePlane(source);
  for (TSysFacet* f : source.Facets) {
    f->SetTexCoords(new TSysTexture(2, {}, {}, {}));
    for (int i = 0; i < 3; ++i) f->GetTexCoords()->UV[i] = {(f->Vertex[i]->X + 5) / 10, (f->Vertex[i]->Y + 5) / 10};
  }
  const uint8_t pixels[16] = {};
  TTextureImage* image = source.SetTexture(pixels, 16, /*KeepFacetTexCoords=*/true, &handler, 2, 2);
  const int32_t refs = image->RefCount;

  TSysModel dest;
  MakePatch(dest, 0.3f);
  TransferTexture(source, dest);
  for (TSysFacet* f : dest.Facets) {
    ASSERT_NE(f->GetTexCoords(), nullptr);
    EXPECT_EQ(f->GetTexCoords()->TextureIndex, 2);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(f->GetTexCoords()->UV[i].X, (f->Vertex[i]->X + 5) / 10, 1e-5f);
      EXPECT_NEAR(f->GetTexCoords()->UV[i].Y, (f->Vertex[i]->Y + 5) / 10, 1e-5f);
    }
  }
  ASSERT_EQ(dest.Textures.size(), 1u);
  EXPECT_EQ(dest.Textures[0], image);
  EXPECT_EQ(image->RefCount, refs + 1);
  EXPECT_EQ(dest.TextureHandler, &handler);
  EXPECT_EQ(dest.TextureFlags, source.TextureFlags);
  EXPECT_EQ(dest.RenderInvalid, 1);
  dest.ClearTextures(/*KeepFacetTexCoords=*/false);
  source.ClearTextures(/*KeepFacetTexCoords=*/false);
}

TEST(SampleByStep, EveryNthCountedElement) {
  TSysModel m;
  geomfix::MakeGrid(m, 5, 1);  // ten facets, twelve vertices
  int i = 0;
  for (TSysFacet* f : m.Facets) {
    f->SetCentroid({static_cast<float>(i), 0, 0});
    f->Flags |= (i % 2 == 0) ? 1 : 0;
    ++i;
  }
  struct TCase {
    int N;
    bool SelectedOnly;
    std::vector<float> Centroids;
  } cases[] = {
      {1, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {3, false, {0, 3, 6, 9}}, {2, true, {0, 4, 8}}, {0, false, {}}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.N);
    TSysModel dest;
    SampleFacetsByStep(m.Facets, dest, k.N, k.SelectedOnly);
    std::vector<float> got;
    for (TSysFacet* f : dest.Facets) {
      got.push_back(f->GetCentroid().X);
      EXPECT_EQ(f->Vertex[0], nullptr);
    }
    EXPECT_EQ(got, k.Centroids);
  }
  TSysModel dest;
  dest.BuildVertexFacetLinks(/*UsePool=*/false);
  SampleVerticesByStep(m.Vertices, dest, 4, /*SelectedOnly=*/false);
  ASSERT_EQ(dest.Vertices.Count, 3);
  EXPECT_EQ(dest.Vertices.First->Next->X, 4.0f);
}
