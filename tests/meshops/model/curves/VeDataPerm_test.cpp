// Per-vertex data objects and their copies with the vertex.

#include <gtest/gtest.h>

#include "meshops/puMorphBaseComponentA.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"

namespace {

TEST(VertexData, NewObjectsAnswerTheirKindAndDefaults) {
  TCalibData calib;
  EXPECT_EQ(calib.Kind(), 2);
  EXPECT_EQ(calib.CalibIndex, -1);
  EXPECT_EQ(calib.CalibValue, -1.0f);
  EXPECT_EQ(calib.CalibByte1, 0);
  // Pairs an object with the number it must answer through the virtual Kind(). The numbers are
  // written out, so renumbering a kind fails here. The objects live on the stack and the pointers
  // only borrow them.
  struct Case {
    TVeDataPermBase* data;
    uint8_t kind;
  };
  TScanData scan;
  TSplineVertexData spline;
  TExtendedScanData extended;
  TvdtMorphData morph;
  TvdtNormalData normal;
  TDataPermTextureData texture;
  for (Case k :
       {Case{&scan, 1}, Case{&spline, 3}, Case{&extended, 4}, Case{&morph, 5}, Case{&normal, 6}, Case{&texture, 7}})
    EXPECT_EQ(k.data->Kind(), k.kind);
}

TEST(VertexData, ScanLinksAreListedOnce) {
  TSysVertex a, b;
  // Declared after the vertices and so destroyed before them: freeing scan data visits the linked
  // vertices, which must still exist then.
  TScanData scan;
  scan.RemoveLink(&a);  // no list yet: nothing
  // The list is made by the first AddLink, so code that reads LinkedVertices has to expect null.
  EXPECT_EQ(scan.LinkedVertices, nullptr);
  EXPECT_TRUE(scan.AddLink(&a));
  EXPECT_FALSE(scan.AddLink(&a));
  EXPECT_TRUE(scan.AddLink(&b));
  // Adding a, a again and b gives 2 entries; the second a was answered with false.
  EXPECT_EQ(scan.LinkedVertices->Count, 2);
  scan.RemoveLink(&a);
  EXPECT_EQ(scan.LinkedVertices->First->Vertex, &b);
}

// Every kind is copied with the vertex as a separate object of its class.
TEST(VertexData, VertexCopiesCarryDeepCopiesByKind) {
  TSysVertex source(1, 2, 3);
  source.Flags = 0x41;
  source.Value = 2.5f;
  source.Tag = 17;
  TSysVertex neighbour;

  // The numbers differ from field to field, so two fields swapped in the copy would be noticed.
  source.SetExtendedScanData({0, 0, 1}, {1, 2, 3}, 4, 5, -6, 7, 0.75f);
  static_cast<TScanData*>(source.Data.Get())->AddLink(&neighbour);
  std::unique_ptr<TSysVertex> copy(TSysVertex::CreateCopy(source));
  auto* ext = dynamic_cast<TExtendedScanData*>(copy->Data.Get());
  ASSERT_NE(ext, nullptr);
  // The copy needs an object of its own, since either vertex may replace or free its data without
  // the other.
  EXPECT_NE(copy->Data, source.Data);
  EXPECT_EQ(ext->ScanQuality, 0.75f);
  EXPECT_EQ(ext->ScanDirection.Z, 1.0f);
  EXPECT_EQ(ext->AuxVector.Y, 2.0f);
  EXPECT_EQ(ext->AuxByte, 4);
  EXPECT_EQ(ext->AuxByte2, 5);
  EXPECT_EQ(ext->AuxWord1, -6);
  EXPECT_EQ(ext->AuxWord2, 7);
  EXPECT_EQ(ext->LinkedVertices, nullptr) << "a single copy does not take the links along";
  EXPECT_EQ(copy->Flags, 0x41u);
  EXPECT_EQ(copy->Tag, 17);
  EXPECT_EQ(copy->Value, 2.5f);
  EXPECT_FALSE(HasFacetLinks(copy.get()));

  source.SetScanData({1, 0, 0}, 0.5f);
  copy->Assign(source);
  auto* scan = dynamic_cast<TScanData*>(copy->Data.Get());
  ASSERT_NE(scan, nullptr);
  // The cast above would also accept the extended data that the copy held before; the kind shows
  // that the object was really replaced by a plain one.
  EXPECT_EQ(scan->Kind(), 1);
  EXPECT_EQ(scan->ScanQuality, 0.5f);
  EXPECT_EQ(scan->LinkedVertices, nullptr);

  source.SetCalibData(1, 2, 3, 4, 5, 6, {7, 8, 9}, 10, 11, 12.0f, {13, 14, 15});
  copy->Assign(source);
  auto* calib = dynamic_cast<TCalibData*>(copy->Data.Get());
  ASSERT_NE(calib, nullptr);
  EXPECT_EQ(calib->CalibInt2, 2);
  EXPECT_EQ(calib->CalibByte3, 6);
  EXPECT_EQ(calib->AuxByte, 10);
  EXPECT_EQ(calib->CalibIndex, 11);
  EXPECT_EQ(calib->CalibPosition.Z, 15.0f);

  source.SetSplineVertexData({1, 1, 1}, {0, 0, -1});
  TSplineVertexData* kept = static_cast<TSplineVertexData*>(source.Data.Get());
  source.SetSplineVertexData({2, 2, 2}, {0, 0, -1});
  // Comparing with the old pointer shows that the second call wrote into the existing object and
  // did not make a new one.
  EXPECT_EQ(source.Data, kept) << "an object of the same kind is reused";
  // The copy still holds calibration data here, which has to give way to spline data.
  copy->CopySplineVertexData(source);
  EXPECT_EQ(static_cast<TSplineVertexData*>(copy->Data.Get())->RayOrigin.X, 2.0f);

  auto* morph = new TvdtMorphData();
  morph->Descriptor[6] = 0.5f;
  morph->Curvature = 3;
  morph->Candidates->Add(&neighbour);
  morph->Neighbourhood = std::make_unique<TSysVertexPointerList>();
  // The vertex takes over the object; the test never deletes it.
  source.SetData(morph);
  copy->Assign(source);
  auto* m2 = dynamic_cast<TvdtMorphData*>(copy->Data.Get());
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(m2->Descriptor[6], 0.5f);
  EXPECT_EQ(m2->Curvature, 3.0f);
  ASSERT_EQ(m2->Candidates->Count(), 1);
  // The copy has its own candidate list with the same single entry, while the neighbourhood is not
  // carried over.
  EXPECT_NE(m2->Candidates.get(), morph->Candidates.get());
  EXPECT_EQ(m2->Neighbourhood, nullptr);

  auto* texture = new TDataPermTextureData();
  texture->TextureValue2 = 99;
  source.SetData(texture);
  copy->Assign(source);
  EXPECT_EQ(dynamic_cast<TDataPermTextureData*>(copy->Data.Get())->TextureValue2, 99u);

  // Copying from a vertex without data must also clear what the copy held before.
  source.FreeData();
  copy->Assign(source);
  EXPECT_EQ(copy->Data, nullptr);
}

// A data class that reports a kind of another class is not copied as that
// class.
class TLyingData : public TVeDataPermBase {
 public:
  // The low bits name calibration data, but the top bit is set. Code that masked the value would
  // go on to treat this object as a TCalibData, which it is not.
  uint8_t Kind() const override { return 0x80 | vdkCalibData; }
};

TEST(VertexData, UnknownOrMismatchedKindsLeaveTheCopyWithoutData) {
  TLyingData lying;
  EXPECT_EQ(CopyVertexData(&lying), nullptr);
  EXPECT_EQ(CopyVertexData(nullptr), nullptr);
}

TEST(VertexData, FreeingScanDataLeavesTheNeighboursLists) {
  // On the heap, so that it can go before its neighbour b. The two are linked in both directions.
  auto* a = new TSysVertex();
  TSysVertex b;
  a->SetScanData({0, 0, 1}, 1);
  b.SetScanData({0, 0, 1}, 1);
  static_cast<TScanData*>(a->Data.Get())->AddLink(&b);
  static_cast<TScanData*>(b.Data.Get())->AddLink(a);
  delete a;
  // Freeing a's data has taken a out of b's list, which would otherwise keep a pointer to a
  // deleted vertex.
  EXPECT_EQ(static_cast<TScanData*>(b.Data.Get())->LinkedVertices->Count, 0);
}

}  // namespace

namespace {

TEST(MorphData, ResetStartsAfreshAtTheVertex) {
  TSysModel m;
  auto v = meshfix::MakeFan(m, 6, /*closed=*/true);
  m.BuildVertexFacetLinks(/*UsePool=*/false);
  TvdtMorphData data;
  // Leftovers from an earlier use; after Reset both lists must be empty and the displacement zero.
  data.Candidates->Add(v[1]);
  data.ReverseCandidates->Add(v[2]);
  data.Displacement = {1, 2, 3};
  data.DisplacementLength = 3.7f;
  v[3]->Flags |= 4;  // listed, but not expanded past

  data.Reset(v[0], 1);
  ASSERT_TRUE(data.Neighbourhood);
  // One step from the hub of the closed fan reaches the hub itself and its 6 rim vertices, with
  // the starting vertex listed first.
  ASSERT_EQ(data.Neighbourhood->Count(), 7);
  EXPECT_EQ(data.Neighbourhood->Get(0), v[0]);
  EXPECT_EQ(data.Candidates->Count(), 0);
  EXPECT_EQ(data.ReverseCandidates->Count(), 0);
  EXPECT_EQ(data.RestPosition.X, v[0]->Position().X);
  EXPECT_EQ(data.Displacement.Z, 0.0f);
  EXPECT_EQ(data.DisplacementLength, 0.0f);

  data.Reset(v[3], 2);  // a stop vertex as start is still expanded
  // If the flag also stopped the start, just v[3] would be listed. Its own step already gives
  // four: itself, the hub and two rim neighbours.
  EXPECT_GT(data.Neighbourhood->Count(), 3);
  EXPECT_EQ(data.RestPosition.Y, v[3]->Position().Y);
}

}  // namespace
