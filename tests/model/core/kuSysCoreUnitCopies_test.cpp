// Whole-model copies, appending, welding, moves, depth sorting, the inverse
// placement and the bounds.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/math/ibQuaternion.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"

namespace {

// Builds small meshes by hand, runs one whole-model operation on each and compares the result with
// positions, counts and flags worked out beforehand. The models keep vertices and facets in linked
// lists, so helpers flatten these into vectors, and comparison goes by list index: a copy has to
// keep the source's order as well as its geometry. Tests that edit a mesh also run a consistency
// check on it, since counts, list pointers and vertex-facet links have to agree afterwards. Where
// a source model is involved, several tests look at it again to show what the operation left or
// cleared there.
std::vector<TSysVertex*> Ring(const TSysModel& m) {
  std::vector<TSysVertex*> out;
  for (TSysVertex* v : m.Vertices) out.push_back(v);
  return out;
}

std::vector<TSysFacet*> FacetList(const TSysModel& m) {
  std::vector<TSysFacet*> out;
  for (TSysFacet* f : m.Facets) out.push_back(f);
  return out;
}

// Facet by facet, the copy's corners stand where the source's stand.
void ExpectSameMesh(const TSysModel& copy, const TSysModel& source) {
  std::vector<TSysVertex*> a = Ring(copy), b = Ring(source);
  // The assertion leaves this helper when the sizes differ, so the loop below cannot index past
  // the shorter vector; the calling test itself carries on.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(VectorDistance3f(a[i]->Position(), b[i]->Position()), 0) << i;
  std::vector<TSysFacet*> fa = FacetList(copy), fb = FacetList(source);
  ASSERT_EQ(fa.size(), fb.size());
  // Positions are compared, not pointers, because the copy owns vertices of its own.
  for (size_t i = 0; i < fa.size(); ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(VectorDistance3f(fa[i]->Vertex[k]->Position(), fb[i]->Vertex[k]->Position()), 0) << i;
}

// Two triangles sharing the side p10-p01.
std::vector<TSysVertex*> MakeSquare(TSysModel& m) {
  // A braced list is evaluated left to right, so the vertex list runs p00, p10, p11, p01. Later
  // tests rely on it, for example when they reach p11 as First->Next->Next.
  std::vector<TSysVertex*> v = {m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({1, 1, 0}),
                                m.AddVertex({0, 1, 0})};
  m.AddFacet(v[0], v[1], v[3]);
  // The shared side runs from v[1] to v[3] in the first facet and from v[3] to v[1] here, so both
  // facets have the same orientation.
  m.AddFacet(v[1], v[2], v[3]);
  return v;
}

TEST(ModelCopies, AssignCopiesTheMeshPooledAndLeavesTheSourceAsItWas) {
  for (bool sourceLinked : {false, true}) {
    SCOPED_TRACE(sourceLinked ? "source with links" : "source without links");
    TSysModel source;
    MakeSquare(source);
    if (sourceLinked) source.BuildVertexFacetLinks(/*UsePool=*/true);
    TSysModel copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Vertices.Count, 4);
    ASSERT_EQ(copy.Facets.Count, 2);
    TSysFacet* a = copy.Facets.First;
    TSysFacet* b = a->Next;
    // The facets are (p00, p10, p01) and (p10, p11, p01), so p10 is corner 1 of the first and
    // corner 0 of the second, and p01 is corner 2 of both. Equal pointers show that the copy
    // shares its vertices as the source does.
    EXPECT_EQ(a->Vertex[1], b->Vertex[0]);
    EXPECT_EQ(a->Vertex[2], b->Vertex[2]);
    EXPECT_NE(dynamic_cast<TStaticSysFacet*>(a), nullptr);
    // Links are not carried over even from a linked source; the source keeps its own state,
    // checked just below.
    EXPECT_FALSE(copy.LinksBuilt);
    EXPECT_EQ(copy.EdgeList, nullptr);
    EXPECT_EQ(source.LinksBuilt, sourceLinked);
    EXPECT_EQ(HasFacetLinks(source.Vertices.First), sourceLinked);
    ExpectSameMesh(copy, source);
    meshfix::ExpectConsistent(copy);
    meshfix::ExpectConsistent(source);
  }

  TSysModel sphere;
  meshfix::MakeSphere(sphere, 2);
  sphere.Vertices.First->SetScanData({0, 0, 1}, 0.5f);
  TSysModel copy;
  copy.Assign(sphere);
  ExpectSameMesh(copy, sphere);
  EXPECT_EQ(copy.Vertices.First->Data->Kind(), vdkScanData);
}

TEST(ModelCopies, AssignKeepsDegenerateFacetsAndRefusesAnInconsistentSource) {
  TSysModel degenerate;
  std::vector<TSysVertex*> v = MakeSquare(degenerate);
  degenerate.AddFacet(v[0], v[0], v[2]);
  TSysModel copy;
  copy.Assign(degenerate);
  ASSERT_EQ(copy.Facets.Count, 3);
  // Both corners came from v[0], so they have to map to one and the same copied vertex.
  EXPECT_EQ(copy.Facets.Last->Vertex[0], copy.Facets.Last->Vertex[1]);
  meshfix::ExpectConsistent(copy);

  // A corner outside the vertex ring has no copy to take.
  TSysModel broken;
  MakeSquare(broken);
  // The stray vertex lives on the stack and was never added to the model, so its position can be
  // read but no list entry corresponds to it.
  TSysVertex stray(5, 5, 5);
  broken.Facets.Last->Vertex[2] = &stray;
  copy.Assign(broken);
  // The copy still held three facets from the previous assignment; a refused source leaves it
  // empty, not with the old mesh.
  EXPECT_EQ(copy.Facets.Count, 0);
  EXPECT_EQ(copy.Vertices.Count, 0);
  // The stray vertex was declared after the model and is destroyed before it, so the corner goes
  // back to a vertex of the model first and does not dangle while the model is torn down.
  broken.Facets.Last->Vertex[2] = broken.Vertices.First;
}

TEST(ModelCopies, AttributesAndTexturesCopyAlsoWithoutTheMesh) {
  // Declared before the models so that it outlives them and the texture references they hold.
  TTextureHandler handler;
  TSysModel source;
  MakeSquare(source);
  source.Color = 0x112233;
  source.SmoothAngle = 17;
  source.KeepOwnColor = true;
  source.Transform->Translation = {1, 2, 3};
  uint8_t pixels[16] = {};
  TTextureImage* image = source.SetTexture(pixels, 16, /*KeepFacetTexCoords=*/false, &handler, 2, 2);
  {
    TSysModel copy;
    copy.Assign(source, 0, /*CopySplineModels=*/false, /*AttributesOnly=*/true);
    EXPECT_EQ(copy.Vertices.Count, 0);
    EXPECT_EQ(copy.Color, 0x112233u);
    EXPECT_EQ(copy.SmoothAngle, 17);
    EXPECT_TRUE(copy.KeepOwnColor);
    EXPECT_EQ(copy.Transform->Translation.Y, 2.0f);
    ASSERT_EQ(copy.Textures.size(), 1u);
    EXPECT_EQ(copy.Textures[0], image);
    // One reference belongs to the source and one to the copy; the inner scope ends the copy's
    // life so that the count can be seen to drop back.
    EXPECT_EQ(image->RefCount, 2);
  }
  EXPECT_EQ(image->RefCount, 1) << "the copy gave its reference back";
}

TEST(ModelCopies, AssignSelectedCopiesTheSelectedFacetsOrElseTheMarkedVertices) {
  TSysModel source;
  std::vector<TSysVertex*> v = MakeSquare(source);
  v[2]->Flags = vfSelected;
  TSysModel copy;
  // No facet is selected yet, so the choice falls to the marked vertices: just p11, whose X is 1.
  copy.AssignSelected(source, 0, /*ClearVertexMarks=*/false);
  EXPECT_EQ(copy.Facets.Count, 0);
  ASSERT_EQ(copy.Vertices.Count, 1);
  EXPECT_EQ(copy.Vertices.First->X, 1.0f);

  source.Facets.Last->Flags = vfSelected;
  // With a facet selected, its corners p10, p11 and p01 decide the result. The copy is reused, and
  // a count of 3 rather than 4 shows that the vertex from the first call was replaced.
  copy.AssignSelected(source, 0, /*ClearVertexMarks=*/true);
  ASSERT_EQ(copy.Facets.Count, 1);
  EXPECT_EQ(copy.Vertices.Count, 3);
  EXPECT_FALSE(source.LinksBuilt);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(VectorDistance3f(copy.Facets.First->Vertex[k]->Position(), source.Facets.Last->Vertex[k]->Position()), 0);
  meshfix::ExpectConsistent(copy);
}

TEST(ModelCopies, AppendModelAddsTheCopiesBehindTheModelsOwnVertices) {
  TSysModel model;
  meshfix::MakeTetrahedron(model);
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysVertex*> own = Ring(model);
  TSysModel source;
  MakeSquare(source);
  model.AppendModel(source, /*SelectedOnly=*/false);
  std::vector<TSysVertex*> ring = Ring(model);
  ASSERT_EQ(ring.size(), 8u);
  // This compares pointers: the model's own four vertices are still the same objects, in the same
  // order, at the front of the list.
  EXPECT_TRUE(std::equal(own.begin(), own.end(), ring.begin()));
  // The appended square starts at index 4, so ring[4] is p00 and ring[6] is p11.
  EXPECT_EQ(ring[4]->X, 0.0f);
  EXPECT_EQ(ring[6]->Y, 1.0f);
  EXPECT_EQ(model.Facets.Count, 6);
  EXPECT_TRUE(model.LinksBuilt);
  meshfix::ExpectConsistent(model);

  // Only the selected facet and its corners, the others' marks cleared.
  TSysModel part;
  source.Facets.First->Flags = vfSelected;
  source.Vertices.First->Next->Next->Flags = vfSelected | 0x100;  // p11, only in the other facet
  part.AppendModel(source, /*SelectedOnly=*/true);
  EXPECT_EQ(part.Facets.Count, 1);
  EXPECT_EQ(part.Vertices.Count, 3);
  // The whole flag word is cleared, including the 0x100 bit, although this vertex was not copied.
  EXPECT_EQ(source.Vertices.First->Next->Next->Flags, 0u);
  meshfix::ExpectConsistent(part);
}

TEST(ModelCopies, AssignWeldedMergesCornersAndFollowsTheStoredNormals) {
  // Each facet with corners of its own; the second wound against its normal.
  TSysModel soup;
  auto add = [&](TVector3f a, TVector3f b, TVector3f c, TVector3f n) {
    TSysFacet* f = soup.AddFacet(soup.AddVertex(a), soup.AddVertex(b), soup.AddVertex(c));
    f->Normal = n;
  };
  add({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // These corners wind towards -z: (-1, 1, 0) x (0, 1, 0) = (0, 0, -1), while the stored normal is
  // +z. Welding therefore has to swap corners 1 and 2, giving (1, 0, 0), (1, 1, 0), (0, 1, 0).
  add({1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1});
  add({5, 5, 5}, {6, 5, 5}, {5, 6, 5.000004f}, {0, 0, 1});
  TSysModel welded;
  welded.AssignWelded(soup, nullptr);
  // Nine corners go in; (1, 0, 0) and (0, 1, 0) each occur twice, which leaves 4 vertices for the
  // first two facets and 3 for the distant one.
  EXPECT_EQ(welded.Vertices.Count, 7);
  EXPECT_EQ(static_cast<int32_t>(Ring(welded).size()), welded.Vertices.Count);
  EXPECT_TRUE(welded.LinksBuilt);
  meshfix::ExpectConsistent(welded);
  TSysFacet* turned = welded.Facets.First->Next;
  EXPECT_EQ(turned->Vertex[1]->Y, 1.0f);
  EXPECT_EQ(turned->Vertex[2]->Y, 1.0f);
  EXPECT_EQ(turned->Vertex[2]->X, 0.0f);
  EXPECT_FLOAT_EQ(turned->Normal.Z, 1.0f);
}

TEST(ModelCopies, TransformMovesVerticesNormalsAndScanDirections) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  meshfix::AttachRecordingCube(m);
  std::vector<TVector3f> before;
  for (TSysVertex* v : Ring(m)) before.push_back(v->Position());
  TVector3f normal = m.Facets.First->Normal;
  m.TransformBy(IdentityMatrix4x4f, /*TransformCornerNormals=*/true);
  EXPECT_EQ(m.Facets.SearchCube, nullptr) << "the identity still drops the search cubes";
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Ring(m)[i]->Position().X, before[i].X);

  TMatrix4x4f shift = IdentityMatrix4x4f;
  // Translation sits in the last column, so [0][3] is the shift along x.
  shift[0][3] = 10;
  m.TransformBy(shift, /*TransformCornerNormals=*/true);
  EXPECT_EQ(m.Vertices.First->X, before[0].X + 10);
  EXPECT_EQ(m.Facets.First->Normal.X, normal.X);

  // A quarter turn about z with a translation.
  TMatrix4x4f turn = {{{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}}};
  m.Vertices.First->SetScanData({1, 0, 0}, 1);
  m.Facets.First->CornerNormals[0] = {1, 0, 0};
  TVector3f p = m.Vertices.First->Position();
  m.TransformBy(turn, /*TransformCornerNormals=*/false);
  EXPECT_EQ(m.Vertices.First->X, -p.Y + 1);
  EXPECT_EQ(m.Vertices.First->Y, p.X + 2);
  EXPECT_FLOAT_EQ(dynamic_cast<TScanData*>(m.Vertices.First->Data.Get())->ScanDirection.Y, 1.0f);
  EXPECT_FLOAT_EQ(m.Facets.First->Normal.Y, normal.X);
  EXPECT_EQ(m.Facets.First->CornerNormals[0].X, 1.0f) << "corner normals only when asked";
  // The corner normal is still (1, 0, 0) after the previous call, so this second turn is the first
  // one it takes.
  m.TransformBy(turn, /*TransformCornerNormals=*/true);
  EXPECT_FLOAT_EQ(m.Facets.First->CornerNormals[0].Y, 1.0f);
}

TEST(ModelCopies, DepthSortingPutsTheFacetsNearestTheViewerFirst) {
  TSysModel m;
  const float depths[] = {1.0f, 5.0f, -3.0f, 5.1f, 30.0f};
  for (uint32_t i = 0; i < 5; ++i) {
    float z = depths[i];
    // Flags carries the index into depths, so the order after sorting can be read back from the
    // facets.
    m.AddFacet(m.AddVertex({0, 0, z}), m.AddVertex({1, 0, z}), m.AddVertex({0, 1, z}))->Flags = i;
  }
  TSysModel two;
  for (float z : {0.0f, 5.0f})
    two.AddFacet(two.AddVertex({0, 0, z}), two.AddVertex({1, 0, z}), two.AddVertex({0, 1, z}));
  // The facet at depth 0 comes first in the list; sorting towards +z would have put the one at
  // depth 5 ahead of it.
  TSysFacet* first = two.Facets.First;
  two.SortFacetsByDepth({0, 0, 1});
  EXPECT_EQ(two.Facets.First, first) << "two facets are left as they are";

  m.SortFacetsByDepth({0, 0, 1});
  std::vector<uint32_t> order;
  for (TSysFacet* f : FacetList(m)) order.push_back(f->Flags);
  // 30 lies beyond the slabs and falls into the first; 5 and 5.1 share a
  // quarter-unit slab and keep their list order.
  EXPECT_EQ(order, (std::vector<uint32_t>{4, 1, 3, 0, 2}));
  // FacetList follows the Next pointers alone, so the ends of the relinked list are checked
  // separately.
  EXPECT_EQ(m.Facets.Last->Next, nullptr);
  EXPECT_EQ(m.Facets.First->Prev, nullptr);
  meshfix::ExpectConsistent(m);
}

TEST(ModelCopies, WorldToModelUndoesTheDisplayedPlacement) {
  TSysModel m;
  m.Transform->Rotation = QuaternionFromAxisAngle({0.3f, -0.4f, 0.5f}, 0.7f);
  m.Transform->Translation = {4, -5, 6};
  m.Transform->Scale = {2, 2, 2};
  const TVector3f p{1, 2, 3};
  // Displayed: Translation + Scale * (R p), R the transposed quaternion matrix.
  TMatrix4x4f r;
  QuaternionToMatrix4x4f(m.Transform->Rotation, /*transpose=*/true, r);
  // The forward placement is computed here by hand, so the inverse is tested against independent
  // arithmetic.
  TVector3f world = VectorAdd3f(m.Transform->Translation, VectorScale3f(VectorRotate4x4f(p, r), 2));
  TVector3f back, dir;
  m.WorldToModel(world, back);
  EXPECT_NEAR(VectorDistance3f(back, p), 0, 1e-5);
  // A direction has no translation to undo, but rotation and scale are both removed: the z axis,
  // stretched to length 2, comes back with length 1.
  m.WorldToModelVector(VectorScale3f(VectorRotate4x4f({0, 0, 1}, r), 2), dir);
  EXPECT_NEAR(dir.Z, 1, 1e-5);
}

TEST(ModelCopies, BoundsStartFromTheFirstPointAndAreZeroForNothing) {
  float b[6];
  TSysModel empty;
  empty.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  // The array was left uninitialised, so the zeros have to be written by the call even when there
  // are no vertices.
  EXPECT_EQ(std::vector<float>(b, b + 6), std::vector<float>(6, 0.0f));
  TSysModel far;
  // All coordinates lie far from zero on one side; bounds that started from the origin would
  // report 0 as the lowest X instead of 200000.
  far.AddVertex({200000, 300000, -400000});
  far.AddVertex({250000, 310000, -390000});
  far.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{200000, 250000, 300000, 310000, -400000, -390000}));
}

TEST(ModelCopies, MovingTheCentreToTheOriginMovesMeshesButNotPointClouds) {
  TSysModel m;
  MakeSquare(m);
  TMatrix4x4f shift = IdentityMatrix4x4f;
  // Moves the square's centre from x = 0.5 to x = 7.5, so the move back has a visible distance to
  // cover.
  shift[0][3] = 7;
  m.TransformBy(shift, /*TransformCornerNormals=*/false);
  m.MoveCenterToOrigin();
  TVector3f c = m.Facets.GetCenter();
  EXPECT_NEAR(c.X, 0, 1e-6);
  EXPECT_NEAR(c.Y, 0, 1e-6);
  TSysModel cloud;
  cloud.AddVertex({3, 3, 3});
  // The cloud has a vertex but no facets, so its point stays at 3.
  cloud.MoveCenterToOrigin();
  EXPECT_EQ(cloud.Vertices.First->X, 3.0f);
}

}  // namespace
