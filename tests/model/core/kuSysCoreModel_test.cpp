// The model's fields and life cycle, its element lists, pointer lists and
// boundary loops.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include <pugixml.hpp>

#include "foundation/containers/MemoryUtils.h"
#include "foundation/containers/RecordRegion.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

TEST(SysModel, NewModelHasTheDocumentedDefaults) {
  TSysModel m;
  EXPECT_EQ(m.Color, 0x808080u);
  EXPECT_EQ(m.SmoothAngle, 40);
  EXPECT_EQ(m.AttributeVersion, 4);
  EXPECT_EQ(m.DisplayFlags, 1);
  EXPECT_EQ(m.ColorFlags, 1);
  EXPECT_EQ(m.EdgeLineWidth, 1);
  EXPECT_EQ(m.BoundaryLineWidth, 4);
  EXPECT_EQ(m.PointSize, 2);
  EXPECT_EQ(m.ObjectDisplayFlags, 6);
  EXPECT_EQ(m.TransparencyLevel, 0);
  const char expected[20] = {'Q', 'U', 'O', 'R', 'I', 'N', 'T', 'R', 'E', 'E', 'F', 'I', 'L', 'E', 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(m.HeaderText.data(), expected, 20), 0);
  EXPECT_TRUE(m.Vertices.Circular);
  EXPECT_EQ(m.Vertices.Count, 0);
  EXPECT_EQ(m.Vertices.First, nullptr);
  EXPECT_FALSE(m.LinksBuilt);
  EXPECT_EQ(m.EdgeList, nullptr);
  ASSERT_NE(m.Transform, nullptr);
  EXPECT_EQ(m.Transform->Rotation.W, 1.0f);
  EXPECT_EQ(m.Transform->Scale.X, 1.0f);
  EXPECT_FALSE(m.IsPointCloud());
  m.AddVertex({0, 0, 0});
  EXPECT_TRUE(m.IsPointCloud());
}

TEST(SysModel, ClearKeepsAttributesTransformAndEventsAndDropsLinksAndEdges) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  m.Color = 0x123456;
  m.SmoothAngle = 12;
  m.Transform->Translation = {1, 2, 3};
  int added = 0;
  m.OnFacetAdded = [&](TSysFacet*) { ++added; };
  m.BuildEdgeList();
  ASSERT_TRUE(m.LinksBuilt);
  m.Boundaries.AddLoop()->Add(m.Vertices.First);
  m.Clear();
  EXPECT_EQ(m.Vertices.Count, 0);
  EXPECT_EQ(m.Facets.Count, 0);
  EXPECT_EQ(m.Boundaries.Count, 0);
  EXPECT_FALSE(m.LinksBuilt);
  EXPECT_EQ(m.EdgeList, nullptr);
  EXPECT_EQ(m.LinkPool, nullptr);
  EXPECT_EQ(m.Color, 0x123456u);
  EXPECT_EQ(m.SmoothAngle, 12);
  EXPECT_EQ(m.Transform->Translation.Y, 2.0f);
  ASSERT_TRUE(m.OnFacetAdded);
  m.AddEmptyFacet();
  EXPECT_EQ(added, 1);
}

TEST(SysModel, SysFreeAndNilFreesAndClearsTheVariable) {
  TSysModel* m = nullptr;
  SysFreeAndNil(m);  // nil does nothing
  m = new TSysModel();
  meshfix::MakeTetrahedron(*m);
  m->BuildEdgeList();
  SysFreeAndNil(m);  // the sanitizers check that everything went
  EXPECT_EQ(m, nullptr);
}

TEST(SysModel, TexturesHoldOneReferenceEachAndClearingReleasesThem) {
  TTextureHandler handler;
  TSysModel m;
  auto v = meshfix::MakeTetrahedron(m);
  m.Facets.First->SetTexCoords(new TSysTexture(0, {0, 0}, {1, 0}, {0, 1}));
  const uint8_t pixels[3] = {1, 2, 3};  // shorter than 2 x 2 RGBA: padded, never read beyond
  TTextureImage* image = m.SetTexture(pixels, 3, /*KeepFacetTexCoords=*/true, &handler, 2, 2);
  ASSERT_TRUE(handler.IsRegistered(image));
  EXPECT_EQ(m.TextureFlags, 1u);
  EXPECT_EQ(image->Data[2], 3);
  EXPECT_EQ(image->Data[15], 0);
  handler.AddImageRef(image);  // another model's reference
  m.ClearTextures(/*KeepFacetTexCoords=*/true);
  EXPECT_TRUE(m.Textures.empty());
  EXPECT_EQ(m.TextureFlags, 0u);
  ASSERT_TRUE(handler.IsRegistered(image));
  EXPECT_EQ(image->RefCount, 1);
  EXPECT_NE(m.Facets.First->GetTexCoords(), nullptr) << "kept on request";
  m.Textures.push_back(handler.AddImageRef(image));
  m.ClearTextures(/*KeepFacetTexCoords=*/false);
  EXPECT_EQ(m.Facets.First->GetTexCoords(), nullptr);
  handler.ReleaseImage(image);
  EXPECT_FALSE(handler.IsRegistered(image));
}

TEST(SysModel, VertexTexCoordComesFromTheFirstTexturedFacetOfTheVertex) {
  TSysModel m;
  auto v = meshfix::MakeTetrahedron(m);
  TVector2f uv{};
  EXPECT_FALSE(GetVertexTexCoord(v[0], uv)) << "no links";
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_FALSE(GetVertexTexCoord(v[0], uv)) << "no texture";
  TSysFacet* second = m.Facets.First->Next;  // (v0, v3, v1)
  second->SetTexCoords(new TSysTexture(0, {0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}));
  ASSERT_TRUE(GetVertexTexCoord(v[1], uv));
  EXPECT_FLOAT_EQ(uv.X, 0.5f);
  EXPECT_FLOAT_EQ(uv.Y, 0.6f);
}

TEST(SysVertex, PropertyFilesHoldThePositionAsVectorP) {
  TSysVertex v(1.5f, -2, 0.1f);
  pugi::xml_document doc;
  pugi::xml_node object = XMLWriteObject(doc, "Point", &v, /*utf8=*/false);
  pugi::xml_node p = XMLFindNamedChild(object, "p");
  ASSERT_TRUE(p);
  EXPECT_STREQ(p.name(), "Vector");
  EXPECT_STREQ(object.attribute("type").value(), "TSysVertex");
  TSysVertex back;
  back.ReadFromXML(object);
  EXPECT_EQ(back.X, 1.5f);
  EXPECT_EQ(back.Y, -2.0f);
  EXPECT_EQ(back.Z, 0.1f);
}

// The vertex has no hooks base of its own (they are registered for its
// class): the property reader must still find them.
TEST(SysVertex, PropertyReaderFindsTheRegisteredHooks) {
  TSysVertex v(4, 5, -6);
  v.VertexColor = 0x112233;
  pugi::xml_document doc;
  pugi::xml_node object = XMLWriteObject(doc, "Point", &v, /*utf8=*/false);
  TSysVertex back;
  ReadPublishedProperties(back, object, /*utf8=*/false);
  EXPECT_EQ(back.Position().X, 4.0f);
  EXPECT_EQ(back.Position().Z, -6.0f);
  EXPECT_EQ(back.VertexColor, 0x112233u);
}

// A scan holds one vertex record per point: a padding hole between the
// fields costs megabytes on every million vertices, and walks over the mesh
// read only the record's first 40 bytes. The data objects lie in the
// records' range, so that the vertex names them in 32 bits.
TEST(SysVertex, RecordHasNoHoleAndKeepsTheWalkedFieldsFirst) {
  // Position, Flags, links, edges, list links, the scratch pointer, the data
  // object, VertexColor, Value, Tag and the two spares.
  constexpr size_t fields = 3 * sizeof(float) + sizeof(uint32_t) + sizeof(TSysFacetLinks) + sizeof(TSysEdgeLinks) +
                            2 * sizeof(TSysRef<TSysVertex>) + sizeof(void*) + sizeof(TSysRef<TVeDataPermBase>) +
                            5 * sizeof(uint32_t);
  // The class's own pointer to its virtual table comes first.
  const size_t wholeWords = (sizeof(void*) + fields + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  EXPECT_EQ(sizeof(TSysVertex), wholeWords);

  TSysVertex v;
  const auto end = [&v](const auto& Field) {
    return size_t(reinterpret_cast<const char*>(&Field) + sizeof(Field) - reinterpret_cast<const char*>(&v));
  };
  for (size_t e : {end(v.X), end(v.Y), end(v.Z), end(v.Flags), end(v.Facets), end(v.Edges)}) EXPECT_LE(e, 40u);

  v.SetScanData({0, 0, 1}, 0.5f);
  if constexpr (recordregion::kCompact) {
    EXPECT_LT(v.Data.Bits(), uintptr_t(recordregion::kOutside));
  }
  EXPECT_EQ(dynamic_cast<TScanData*>(v.Data.Get())->ScanQuality, 0.5f);
}

// ---------------------------------------------------------------------------
// Vertex list

TEST(SysVertexList, RingAndLinearShapes) {
  TSysVertexList ring;
  ring.SetCircular(/*Value=*/true);
  TSysVertex* a = ring.Add({0, 0, 0});
  TSysVertex* b = ring.Add({1, 0, 0});
  TSysVertex* c = ring.Add({2, 0, 0});
  EXPECT_EQ(ring.First, a);
  EXPECT_EQ(ring.First->Prev, c);
  EXPECT_EQ(ring.Last, nullptr);
  EXPECT_EQ(c->Next, a);
  ring.Delete(a);
  EXPECT_EQ(ring.First, b);
  EXPECT_EQ(b->Prev, c);
  EXPECT_EQ(c->Next, b);
  ring.SetCircular(/*Value=*/false);
  EXPECT_EQ(ring.Last, c);
  EXPECT_EQ(c->Next, nullptr);
  EXPECT_EQ(b->Prev, nullptr);
  ring.Delete(c);
  EXPECT_EQ(ring.Last, b);
  ring.Delete(b);
  EXPECT_EQ(ring.Count, 0);
  EXPECT_EQ(ring.First, nullptr);
  EXPECT_EQ(ring.Last, nullptr);
}

std::set<void*> CubeContents(TSearchCube3D& cube) {
  TList all;
  cube.CollectAll(all);
  return {all.begin(), all.end()};
}

TEST(SysVertexList, SearchCubeFollowsAdditionsAndDeletions) {
  TSysVertexList list;
  const TpuBoundBox3f box(-5, 5, -5, 5, -5, 5);
  list.CreateSearchCube(&box, 1);
  TSysVertex* a = list.Add({0, 0, 0});
  TSysVertex* b = list.Add({1, 0, 0});
  EXPECT_EQ(CubeContents(*list.SearchCube), (std::set<void*>{a, b}));
  list.Delete(a);  // the first of a linear list
  EXPECT_EQ(CubeContents(*list.SearchCube), std::set<void*>{b});
  list.Delete(b);  // the only vertex frees the cube
  EXPECT_EQ(list.SearchCube, nullptr);
}

// A moved vertex is filed again at its new position.
TEST(SysVertexList, MovingAVertexRefilesItInTheCube) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  const TpuBoundBox3f box(-9, 9, -9, 9, -9, 9);
  m.Vertices.CreateSearchCube(&box, 1);
  m.MoveVertex(a, {5, 0, 0});
  EXPECT_EQ(CubeContents(*m.Vertices.SearchCube), std::set<void*>{a}) << "filed once";
  TList old;
  EXPECT_FALSE(m.Vertices.SearchCube->CollectPointCell({0, 0, 0}, old)) << "still filed at its old position";
  TSysVertex* got;
  EXPECT_EQ(m.Vertices.SearchCube->FindClosest({5, 0, 0}, got, 1), 0);
  EXPECT_EQ(got, a);
}

TEST(SysVertexList, BoundsFindNearAndCenter) {
  TSysVertexList list;
  float b[6] = {7, 7, 7, 7, 7, 7};
  list.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  for (float x : b) EXPECT_EQ(x, 7.0f) << "an empty list leaves the outputs alone";
  list.Add({1, 2, 3});
  list.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(b[0], 1.0f);
  EXPECT_EQ(b[1], 1.0f);
  EXPECT_EQ(b[4], 3.0f);
  EXPECT_EQ(b[5], 3.0f);
  list.GetMarkedBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(b[0], std::numeric_limits<float>::infinity()) << "none marked";
  EXPECT_EQ(b[1], -std::numeric_limits<float>::infinity());

  EXPECT_EQ(list.FindNear({1.00001f, 2, 3}, 0.00001f), nullptr) << "the tolerance is strict";
  EXPECT_EQ(list.FindNear({1.000005f, 2, 3}, 0.00001f), list.First);
  list.Add({3, 2, 1});
  TVector3f c = list.GetCenter();
  EXPECT_EQ(c.X, 2.0f);
  EXPECT_EQ(list.Center.Z, 2.0f);
}

TEST(SysVertexList, AssignMirrorsScanLinksAndRestoresScratchPointers) {
  TSysVertexList source;
  TSysVertex* a = source.Add({0, 0, 0});
  TSysVertex* b = source.Add({1, 0, 0});
  TSysVertex* outside = new TSysVertex(9, 9, 9);
  a->SetScanData({0, 0, 1}, 0.5f);
  b->SetScanData({0, 1, 0}, 0.7f);
  outside->SetScanData({1, 0, 0}, 1);
  auto link = [](TSysVertex* x, TSysVertex* y) {
    static_cast<TScanData*>(x->Data.Get())->AddLink(y);
    static_cast<TScanData*>(y->Data.Get())->AddLink(x);
  };
  link(a, b);
  link(a, outside);
  int marker = 0;
  a->LinkTarget = &marker;

  TSysVertexList copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Count, 2);
  TSysVertex* ca = copy.First;
  TSysVertex* cb = ca->Next;
  EXPECT_EQ(a->LinkTarget, &marker);
  EXPECT_EQ(b->LinkTarget, nullptr);
  EXPECT_EQ(ca->LinkTarget, &marker);
  auto* sa = dynamic_cast<TScanData*>(ca->Data.Get());
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(sa->ScanQuality, 0.5f);
  ASSERT_NE(sa->LinkedVertices, nullptr);
  ASSERT_EQ(sa->LinkedVertices->Count, 1) << "only the neighbour inside the list has a copy";
  EXPECT_EQ(sa->LinkedVertices->First->Vertex, cb);
  auto* sb = static_cast<TScanData*>(cb->Data.Get());
  EXPECT_EQ(sb->LinkedVertices->First->Vertex, ca);

  delete outside;  // leaves a's link list first
  EXPECT_EQ(static_cast<TScanData*>(a->Data.Get())->LinkedVertices->Count, 1);
}

// ---------------------------------------------------------------------------
// Facet list

TEST(SysFacetList, AddEmptyIsPooledOnlyWhileTheListsPoolIsCurrent) {
  TSysModel m;
  m.Facets.CreatePool(10);
  TSysFacet* plain = m.Facets.AddEmpty();
  EXPECT_EQ(dynamic_cast<TStaticSysFacet*>(plain), nullptr);
  TSysFacet* pooled;
  {
    TStaticMemoryScope scope(*m.Facets.Pool);
    pooled = m.Facets.AddEmpty();
  }
  EXPECT_NE(dynamic_cast<TStaticSysFacet*>(pooled), nullptr);
  TStaticMemoryManager other(64, 64, /*zeroFill=*/false);
  {
    TStaticMemoryScope scope(other);
    EXPECT_EQ(dynamic_cast<TStaticSysFacet*>(m.Facets.AddEmpty()), nullptr) << "another pool is current";
  }
  m.Facets.Clear();  // facets before the pool
  EXPECT_EQ(m.Facets.Pool, nullptr);
}

// A loaded model's facets lie in its pool, those that edits make one by one
// in slabs shared by all models; deleting, copying and clearing free each
// kind its own way (a mix-up is a bad free under the address sanitizer),
// and a copy outlives the source's pool.
TEST(SysFacetList, PooledAndOneByOneFacetsGoTheirOwnWays) {
  TSysModel copy;
  {
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({1, 0, 0});
    TSysVertex* c = m.AddVertex({0, 1, 0});
    TSysVertex* d = m.AddVertex({1, 1, 0});
    m.Facets.CreatePool(8);
    TSysFacet* pooled;
    {
      TStaticMemoryScope scope(*m.Facets.Pool);
      pooled = m.AddFacet(a, b, c);
      m.AddFacet(c, b, d);
    }
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    m.DeleteFacet(pooled, /*DeleteIsolatedVertices=*/false);
    TSysFacet* plain = m.AddFacet(a, b, c);
    EXPECT_EQ(dynamic_cast<TStaticSysFacet*>(plain), nullptr);
    m.DeleteFacet(m.AddFacet(a, d, b), /*DeleteIsolatedVertices=*/false);
    copy.Assign(m);
    m.ClearMesh();
    EXPECT_EQ(m.Facets.Count, 0);
    m.AddFacet(m.AddVertex({0, 0, 1}), m.AddVertex({1, 0, 1}), m.AddVertex({0, 1, 1}));
  }
  ASSERT_EQ(copy.Facets.Count, 2);
  EXPECT_EQ(copy.Facets.First->Vertex[2]->Position().X, 1.0f);
  EXPECT_EQ(copy.Facets.Last->Vertex[2]->Position().Y, 1.0f);
  copy.AddFacet(copy.Facets.Last->Vertex[0], copy.Facets.Last->Vertex[2], copy.Facets.Last->Vertex[1]);
  EXPECT_EQ(copy.Facets.Count, 3);
}

TEST(SysFacetList, AddComputesTheNormalAndAddCopyTakesTheAttributes) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({2, 0, 0});
  TSysVertex* c = m.AddVertex({0, 2, 0});
  TSysFacet* f = m.Facets.Add(a, b, c);
  EXPECT_EQ(f->Normal.Z, 1.0f);
  TSysFacet* degenerate = m.Facets.Add(a, a, b);
  EXPECT_EQ(degenerate->Normal.Z, 1.0f);
  EXPECT_EQ(degenerate->Normal.X, 0.0f);
  f->Flags = 5;
  f->SetColor(0xFF);
  f->CornerNormals[2] = {0, 1, 0};
  f->SetTexCoords(new TSysTexture(3, {0, 0}, {1, 0}, {0, 1}));
  f->GetTexCoords()->Next = new TSysTexture();
  TSysFacet* copy = m.Facets.AddCopy(*f);
  EXPECT_EQ(copy->Vertex[0], nullptr);
  EXPECT_EQ(copy->Flags, 5u);
  EXPECT_EQ(copy->GetColor(), 0xFFu);
  EXPECT_EQ(copy->CornerNormals[2].Y, 1.0f);
  ASSERT_NE(copy->GetTexCoords(), nullptr);
  EXPECT_EQ(copy->GetTexCoords()->TextureIndex, 3);
  EXPECT_EQ(copy->GetTexCoords()->Next, nullptr) << "only the first record";
  // A facet with nothing but defaults in its seldom used fields is copied
  // without a side record.
  TSysFacet* plain = m.Facets.AddCopy(*degenerate);
  EXPECT_FALSE(plain->HasColdFields());
  EXPECT_EQ(plain->GetColor(), 0x808080u);
}

TEST(SysFacetList, MeasuresOfARightTriangle) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({3, 0, 0});
  TSysVertex* c = m.AddVertex({0, 4, 0});
  float mean = -1, dev = -1, max = -1;
  m.Facets.GetMeanEdgeLength(mean);
  EXPECT_EQ(mean, 0.0f) << "no facets";
  m.AddFacet(a, b, c);
  m.Facets.GetEdgeLengthStats(mean, dev);
  EXPECT_FLOAT_EQ(mean, 4.0f);
  EXPECT_FLOAT_EQ(dev, std::sqrt(2.0f / 3.0f));
  m.Facets.GetMeanMaxEdgeLength(mean, max);
  EXPECT_FLOAT_EQ(max, 5.0f);
  EXPECT_FLOAT_EQ(m.Facets.GetArea(), 6.0f);
  TVector3f centre = m.Facets.GetCenter();
  EXPECT_FLOAT_EQ(centre.X, 1.0f);
  EXPECT_FLOAT_EQ(centre.Y, 4.0f / 3.0f);
  m.Facets.MoveCenterToOrigin();
  EXPECT_FLOAT_EQ(a->X, -1.0f);
  EXPECT_FLOAT_EQ(c->Y, 4.0f - 4.0f / 3.0f);
}

TEST(SysFacetList, PickFacetTakesTheNearestHitInFront) {
  TSysModel m;
  auto square = [&](float z) { m.AddFacet(m.AddVertex({-1, -1, z}), m.AddVertex({1, -1, z}), m.AddVertex({0, 1, z})); };
  square(-2);  // behind the origin
  square(5);
  square(3);
  square(2000000);  // too far
  TSysFacet* hit = m.Facets.PickFacet({0, 0, 0}, {0, 0, 1}, 0x10, /*ForwardOnly=*/true);
  ASSERT_EQ(hit, meshfix::FacetAt(m, 2));
  EXPECT_EQ(hit->Flags, 0x10u);
  EXPECT_EQ(m.Facets.PickFacet({0, 0, 0}, {0, 0, 1}, 0, false), m.Facets.First) << "both ways";
  EXPECT_EQ(m.Facets.PickFacet({0, 0, 1000}, {0, 0, 1}, 0, true), nullptr);
  EXPECT_EQ(m.Facets.PickFacet({5, 5, 0}, {0, 0, 1}, 0, false), nullptr);
}

TEST(SysFacet, FlipTurnsTheFacetOverWithItsCornerData) {
  TSysModel m;
  auto v = meshfix::MakeTetrahedron(m);
  TSysFacet* f = m.Facets.First;
  f->CornerNormals[0] = {1, 0, 0};
  f->CornerNormals[1] = {0, 1, 0};
  f->SetTexCoords(new TSysTexture(0, {0.1f, 0}, {0.2f, 0}, {0.3f, 0}));
  TVector3f n = f->Normal;
  f->Flip();
  EXPECT_EQ(f->Vertex[0], v[1]);
  EXPECT_EQ(f->Vertex[1], v[0]);
  EXPECT_EQ(f->Normal.X, -n.X);
  EXPECT_EQ(f->CornerNormals[0].Y, -1.0f);
  EXPECT_EQ(f->CornerNormals[1].X, -1.0f);
  EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[0].X, 0.2f);
}

// A scan holds one facet record per triangle: a padding hole between its
// fields costs megabytes on every million facets.
TEST(SysFacet, RecordHasNoHoleBetweenItsFields) {
  // Corners, side edges, list links, flags and index, normal, corner
  // normals, the side record (a reference of the records' size), the spare.
  constexpr size_t fields = 3 * sizeof(TSysRef<TSysVertex>) + 3 * sizeof(TSysRef<TSysEdge>) +
                            2 * sizeof(TSysRef<TSysFacet>) + 2 * sizeof(uint32_t) + sizeof(TVector3f) +
                            3 * sizeof(TVector3f) + sizeof(TSysRef<TSysFacet>) + sizeof(uint32_t);
  // The class's own pointer to its virtual table comes first.
  const size_t wholeWords = (sizeof(void*) + fields + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  EXPECT_EQ(sizeof(TSysFacet), wholeWords);
  EXPECT_EQ(sizeof(TStaticSysFacet), sizeof(TSysFacet));
}

// The seldom used fields read as their defaults until a facet is given
// something else; writing a default makes no side record, the record keeps
// every value given (negative zero included) and goes once all are back at
// their defaults.
TEST(SysFacet, SeldomUsedFieldsLiveInASideRecordMadeOnDemand) {
  TSysFacet f;
  EXPECT_EQ(f.GetColor(), 0x808080u);
  EXPECT_EQ(f.GetTexCoords(), nullptr);
  EXPECT_EQ(f.GetOwnedObject(), nullptr);
  EXPECT_EQ(f.GetTraceData(), nullptr);
  EXPECT_EQ(f.GetSpare1(), 0u);
  f.SetColor(0x808080);
  f.SetTraceData(nullptr);
  f.SetCentroid({0, 0, 0});
  f.SetSpare1(0);
  f.FreeOwnedObject();
  EXPECT_FALSE(f.HasColdFields());
  f.SetCentroid({-0.0f, 0, 0});
  ASSERT_TRUE(f.HasColdFields());
  EXPECT_TRUE(std::signbit(f.GetCentroid().X));
  f.SetTraceData(&f);
  f.SetCentroid({0, 0, 0});
  EXPECT_TRUE(f.HasColdFields()) << "the trace data is still set";
  f.SetTraceData(nullptr);
  EXPECT_FALSE(f.HasColdFields());

  int freed = 0;
  struct TCounted : TObject {
    explicit TCounted(int* C) : count(C) {}
    ~TCounted() override { ++*count; }
    int* count;
  };
  {
    TSysFacet g;
    g.SetOwnedObject(new TCounted(&freed));
    g.SetTexCoords(new TSysTexture());
    g.SetSpare1(7);
    g.SetColor(0x123456);
    g.SetColor(0x808080);
    EXPECT_EQ(g.GetSpare1(), 7u);
    g.FreeOwnedObject();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(g.GetOwnedObject(), nullptr);
    g.SetOwnedObject(new TCounted(&freed));
  }
  EXPECT_EQ(freed, 2) << "the facet frees its owned object (and, under the leak check, its texture pairs)";
}

// ---------------------------------------------------------------------------
// Pointer lists and loops

TEST(SysPointerLists, InsertUniqueAndDelete) {
  TSysVertex a, b, c;
  TSysVertexPtrList list;
  EXPECT_TRUE(list.AddUnique(&a));
  EXPECT_FALSE(list.AddUnique(&a));
  list.AddFirst(&b);
  list.InsertAfter(&c, list.First);  // b, c, a
  list.InsertAfter(&c, nullptr);     // appended
  std::vector<TSysVertex*> order(list.begin(), list.end());
  EXPECT_EQ(order, (std::vector<TSysVertex*>{&b, &c, &a, &c}));
  list.Delete(list.Last);
  list.Delete(list.First);
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.First->Vertex, &c);
  EXPECT_EQ(list.Last->Vertex, &a);

  TSysFacetPtrList facets;
  TSysFacet f, g;
  facets.Add(&f);
  facets.Remove(&g);  // absent: nothing
  EXPECT_TRUE(facets.AddUnique(&g));
  facets.AddList(facets);
  EXPECT_EQ(facets.Count, 4);
  facets.Remove(&f);
  EXPECT_EQ(facets.First->Facet, &g);
}

TEST(SysEdgeVertexPtrList, DeletingTheCursorMovesItOnAndRingsWrap) {
  TSysVertex a, b, c;
  TSysEdgeVertexPtrList chain;
  chain.Add(&a);
  chain.Add(&b);
  chain.Cursor = chain.First;
  chain.InsertAfterCursor(&c);  // a, c, b
  EXPECT_EQ(chain.First->Next->Vertex, &c);
  EXPECT_EQ(chain.Cursor, chain.First);
  chain.Cursor = chain.Last;
  chain.Delete(chain.Last);
  EXPECT_EQ(chain.Cursor, nullptr) << "after the last node of an open chain";
  EXPECT_EQ(chain.Last->Vertex, &c);
  chain.Cursor = chain.First;
  chain.Delete(chain.First);
  EXPECT_EQ(chain.Cursor->Vertex, &c);

  TSysEdgeVertexPtrList ring;
  ring.SetCircular(/*Value=*/true);
  ring.Add(&a);
  ring.Add(&b);
  ring.AddFirst(&c);  // c, a, b
  EXPECT_EQ(ring.First->Vertex, &c);
  EXPECT_EQ(ring.First->Prev->Vertex, &b);
  EXPECT_EQ(ring.FindNearest({0, 0, 0})->Vertex, &c) << "first of equal distances";
  TSysBoundaryList loops;
  loops.AddLoopCopy(ring);
  loops.AddLoop();
  TSysBoundaryList copy;
  copy.Assign(loops);
  ASSERT_EQ(copy.Count, 2);
  EXPECT_TRUE(copy.First->Circular);
  EXPECT_EQ(copy.First->Count, 3);
  copy.Delete(copy.First);
  EXPECT_EQ(copy.First, copy.Last);
}

// ---------------------------------------------------------------------------
// Array lists

TEST(SysCoreLists, OwnershipAndSorting) {
  TSysModelCoreListOwner owner;
  owner.AddNew();
  owner.AddNew()->Color = 7;
  owner.Delete(0);  // frees the model (the sanitizers would report a leak)
  ASSERT_EQ(owner.Count(), 1);
  EXPECT_EQ(owner.Last()->Color, 7u);

  TSysModel kept;
  {
    TSysModelCoreList borrowed;
    borrowed.Add(&kept);
    borrowed.Delete(0);
  }  // never frees its models
  EXPECT_EQ(kept.Vertices.Count, 0);

  TSysVertexCoreListOwner vertices;
  for (float value : {3.0f, 1.0f, 2.0f}) vertices.AddNew()->Value = value;
  TSysVertexCoreList sorted;
  sorted.CopyFrom(vertices);
  sorted.SortByValue();
  EXPECT_EQ(sorted.First()->Value, 1.0f);
  EXPECT_EQ(sorted.Last()->Value, 3.0f);
  EXPECT_EQ(vertices.First()->Value, 3.0f);
}

}  // namespace

namespace {

// The record pages in use once the blocks kept for the next bulk build went
// back.
size_t RecordBytesAfterRelease() {
  ReleaseKeptMemory();
  return recordregion::BytesInUse();
}

}  // namespace

// A scan's vertex data objects give all their memory back when they go, of
// every data class: the vertices stay, so the figure is the data objects'
// alone.
TEST(SysModel, VertexDataMemoryGoesBackWithTheObjects) {
  if (!recordregion::kCompact) GTEST_SKIP() << "the records are heap allocations of their own in this build";
  TSysModel scan;
  for (int i = 0; i < 300000; ++i) scan.AddVertex({float(i % 1000), float(i / 1000), 0});
  const size_t before = RecordBytesAfterRelease();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int i = 0;
    for (TSysVertex* v : scan.Vertices)
      if (i++ % 3 == 0)
        v->SetScanData({0, 0, 1}, 0.5f);
      else
        v->SetExtendedScanData({0, 0, 1}, {1, 2, 3}, 1, 2, 3, 4, 0.5f);
    EXPECT_GT(RecordBytesAfterRelease(), before + (size_t(10) << 20));
    for (TSysVertex* v : scan.Vertices) v->FreeData();
    EXPECT_EQ(RecordBytesAfterRelease(), before);
  }
}
