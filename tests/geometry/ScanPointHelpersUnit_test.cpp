// Scan-point quality filters, the scan-data cloud to vertices, thinning,
// raw point files, XML indentation, object lists and label placement.

#include "geometry/ScanPointHelpersUnit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "support/ErrorText.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

std::array<float, 3> Key(const TSysVertex* v) { return {v->X, v->Y, v->Z}; }

// The cast is unchecked, so this is only for vertices known to carry scan data, not for plain ones
// or those with spline data.
float QualityOf(const TSysVertex* v) { return static_cast<const TScanData*>(v->Data.Get())->ScanQuality; }

// The position along x serves as the vertex's name in the expected lists. Plain and extended scan
// data are set by different calls, and the filters have to read the quality from both.
TSysVertex* ScanVertex(TSysModel& m, float x, float quality, bool extended = false) {
  TSysVertex* v = m.AddVertex({x, 0, 0});
  if (extended)
    v->SetExtendedScanData({0, 0, 1}, {}, 0, 0, 0, 0, quality);
  else
    v->SetScanData({0, 0, 1}, quality);
  return v;
}

std::vector<float> Xs(const TSysVertexList& list) {
  std::vector<float> x;
  for (TSysVertex* v : list) x.push_back(v->X);
  return x;
}

}  // namespace

// The threshold itself is kept: 29.5 goes and 30 stays. The vertices at 4 and 5 have no scan
// quality, one having no data and the other spline data, and must survive any threshold.
TEST(ScanPointQuality, RemoveKeepsThresholdAndVerticesWithoutScanData) {
  TSysModel m;
  ScanVertex(m, 0, 29.5f);  // the first vertex goes too
  ScanVertex(m, 1, 30);
  ScanVertex(m, 2, 10, /*extended=*/true);
  ScanVertex(m, 3, 31, /*extended=*/true);
  m.AddVertex({4, 0, 0});
  m.AddVertex({5, 0, 0})->SetSplineVertexData({}, {0, 0, 1});
  auto* cloud = new TSysObjectPointCloudScanData();
  m.SysObjects->Add(cloud);
  // Of these four points 30 and 31 stay, again with the limit included.
  for (int q : {10, 30, 29, 31})
    AddScanDataPoint(*cloud, {0, 0, static_cast<float>(q)}, static_cast<uint8_t>(q), {0, 0, 1});
  RemoveLowQualityPoints(m, 30);
  EXPECT_EQ(Xs(m.Vertices), (std::vector<float>{1, 3, 4, 5}));
  EXPECT_EQ(cloud->Count(), 2);

  // The cloud's limit stays 30 whatever the vertices' threshold.
  RemoveLowQualityPoints(m, 0);
  EXPECT_EQ(cloud->Count(), 2);
}

// A scan shown with its facet model: a removed point takes its facets with
// it, so that nothing is left pointing at it when the model is linked again.
TEST(ScanPointQuality, RemoveTakesTheFacetsOfRemovedPoints) {
  TSysModel m;
  TSysVertex* low = ScanVertex(m, 0, 10);
  TSysVertex* a = ScanVertex(m, 1, 30);
  TSysVertex* b = ScanVertex(m, 2, 30);
  TSysVertex* c = ScanVertex(m, 3, 30);
  // This facet uses the point to be removed and has to go with it, although its other two corners
  // stay. The next one uses only kept points.
  m.AddFacet(low, a, b);
  m.AddFacet(a, b, c);
  RemoveLowQualityPoints(m, 30);
  EXPECT_EQ(Xs(m.Vertices), (std::vector<float>{1, 2, 3}));
  ASSERT_EQ(m.Facets.Count, 1);
  // Vertex 0 of the removed facet was the low point, so finding a here shows that the right facet
  // survived.
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Vertex[0], a);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // Point a was in both facets; after linking again only the remaining one may be listed.
  EXPECT_EQ(a->Facets.Count(), 1);
}

TEST(ScanPointQuality, SplitByRoundedQuality) {
  TSysModel m;
  // Position and quality are the same number, so the lists show which quality went where. Rounding
  // gives 30, 31, 30 and 29, and only exactly 30 counts as good: a higher quality goes to the
  // other list too.
  for (float q : {29.6f, 30.6f, 30.0f, 29.4f}) ScanVertex(m, q, q);
  ScanVertex(m, 7, 30, /*extended=*/true);
  // A vertex without data ends up in neither list, while the one with spline data at 9 goes to the
  // other list.
  m.AddVertex({8, 0, 0});
  m.AddVertex({9, 0, 0})->SetSplineVertexData({}, {0, 0, 1});
  TSysVertexList good, other;
  SplitVerticesByQuality(good, other, m);
  EXPECT_EQ(Xs(good), (std::vector<float>{29.6f, 30.0f, 7}));
  EXPECT_EQ(Xs(other), (std::vector<float>{30.6f, 29.4f, 9}));
  // Splitting leaves the model's own vertex list complete.
  EXPECT_EQ(m.Vertices.Count, 7);
}

TEST(ScanPointQuality, CloudBecomesVerticesWithNormalAndQuality) {
  TSysModel m;
  // A vertex that is there already, to show that the converted points are added after it and do
  // not replace it.
  m.AddVertex({9, 9, 9});
  auto* cloud = new TSysObjectPointCloudScanData();
  m.SysObjects->Add(cloud);
  AddScanDataPoint(*cloud, {1, 2, 3}, 30, {0, 0, 1});
  AddScanDataPoint(*cloud, {4, 5, 6}, 5, {1, 0, 0});
  ConvertScanDataPointCloudToVertices(m);
  ASSERT_EQ(m.Vertices.Count, 3);
  // The cloud leaves the model once converted; otherwise the second call below would add its
  // points again.
  EXPECT_EQ(m.SysObjects->ObjectCount, 0);
  TSysVertex* a = m.Vertices.First->Next;
  TSysVertex* b = a->Next;
  EXPECT_EQ(Key(a), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(QualityOf(a), 30);
  // The direction is compared with a tolerance, whereas position and quality must come through
  // exactly.
  EXPECT_NEAR(static_cast<const TScanData*>(a->Data.Get())->ScanDirection.Z, 1.0f, 0.01f);
  EXPECT_EQ(Key(b), (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(QualityOf(b), 5);
  ConvertScanDataPointCloudToVertices(m);  // no cloud left: nothing
  EXPECT_EQ(m.Vertices.Count, 3);
}

// The kept indices are the multiples of N / Target rounded up: for 10 and 3 the step is 3.33, so
// 0, 3.33 and 6.67 give 0, 4 and 7. A target of zero, or one not below the count, keeps the whole
// list.
TEST(ThinVertexList, KeepsEvenlySpacedVerticesFromTheFirst) {
  struct TCase {
    int N, Target;
    std::vector<float> Kept;
  } cases[] = {{10, 5, {0, 2, 4, 6, 8}},
               {10, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
               {10, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
               {10, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
               {10, 3, {0, 4, 7}},
               {7, 1, {0}}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Target);
    TSysVertexList list;
    for (int i = 0; i < k.N; ++i) list.Add({static_cast<float>(i), 0, 0});
    ThinVertexList(list, k.Target);
    EXPECT_EQ(Xs(list), k.Kept);
    // Bit 0x40 must be clear on the vertices that stay, so that later users of the flags do not
    // meet a leftover.
    for (TSysVertex* v : list) EXPECT_EQ(v->Flags & 0x40, 0u);
  }
}

TEST(ReadRawPointFile, ReadsWholeTriplesUpToTheTail) {
  TTempDir dir;
  // Every call overwrites the same file. The temporary stream is closed before the name is
  // returned, so the reader sees all the bytes.
  auto write = [&](size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    // A recognisable triple at 682.
    if (size >= 694) {
      // 694 is 682 + 12, the smallest size at which the whole triple fits into the file.
      const float xyz[3] = {1.5f, -2, 3};
      std::memcpy(&bytes[682], xyz, 12);
    }
    std::ofstream(dir.File("raw.bin"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
    return dir.File("raw.bin");
  };
  // A triple is read when it starts no later than Size - Tail and fits into the file. With size
  // 992 and tail 250 the last start is 742 = 682 + 5 * 12, the sixth triple; one byte less loses
  // it. With size 100 and tail 4 a start at 96 would be allowed, but only four bytes remain, so 8
  // are read. A negative tail gives the same count as zero, and offset -24 the count expected from
  // offset 0.
  struct TCase {
    size_t Size;
    int32_t Offset, Tail;
    int32_t Triples;
  } cases[] = {
      {682 + 12 * 5 + 250, 682, 250, 6},  // the read at size - tail still happens
      {682 + 12 * 5 + 251, 682, 250, 6},
      {682 + 12 * 5 + 249, 682, 250, 5},
      {100, 0, 4, 8},  // a tail shorter than a triple
      {100, 0, 0, 8},
      {100, 0, -50, 8},
      {100, 200, 12, 0},  // offset past the end
      {100, 95, 0, 0},
      {0, 0, 12, 0},
      {100, -24, 12, 8},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.Size) + " " + std::to_string(k.Offset) + " " + std::to_string(k.Tail));
    TSysVertexList v;
    ReadRawPointFile(k.Offset, k.Tail, v, write(k.Size));
    EXPECT_EQ(v.Count, k.Triples);
    // Only reads from 682 begin at the recognisable triple; elsewhere the bytes are filler and
    // just the count is checked.
    if (k.Offset == 682) {
      EXPECT_EQ(v.First->X, 1.5f);
      EXPECT_EQ(v.First->Y, -2.0f);
      EXPECT_EQ(v.First->Z, 3.0f);
    }
  }
  TSysVertexList v;
  // A missing file is an error, unlike an empty one, which gives no vertices.
  EXPECT_THROW(ReadRawPointFile(0, 12, v, dir.File("missing.bin")), EFOpenError);
}

TEST(IndentXMLNode, AppendsLineBreakAndOneTabPerLevel) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Settings");
  pugi::xml_node child = root.append_child("Scanner");
  IndentXMLNode(doc, child);
  std::vector<std::string> texts;
  for (pugi::xml_node n : child.children()) {
    EXPECT_EQ(n.type(), pugi::node_pcdata);
    texts.push_back(n.value());
  }
  // Each character is a text node of its own, so the order of the nodes is the order in the file.
  // Scanner, two levels below the document, gets three tabs.
  EXPECT_EQ(texts, (std::vector<std::string>{"\r", "\n", "\t", "\t", "\t"}));
  IndentXMLNode(doc, root);
  child.append_child("Port").text().set("3781");
  // An empty node handle has to be accepted without an exception, and the document must still be
  // well formed afterwards.
  IndentXMLNode(doc, pugi::xml_node());

  TTempDir dir;
  // The raw format adds no white space, so whatever indentation the file has comes from the text
  // nodes.
  ASSERT_TRUE(doc.save_file(dir.File("indented.xml").c_str(), "", pugi::format_raw));
  // Skipping here costs only the check by the outside parser; the node checks above have already
  // run.
  if (testsupport::RunCommand("command -v xmllint").empty()) GTEST_SKIP() << "xmllint is not installed";
  // RunCommand hands back the output, so the exit status is echoed to become part of it.
  const std::string check = testsupport::RunCommand("xmllint --noout '" + dir.File("indented.xml") + "'; echo rc=$?");
  EXPECT_EQ(check, "rc=0\n");
  const std::string port =
      testsupport::RunCommand("xmllint --xpath 'string(/Settings/Scanner/Port)' '" + dir.File("indented.xml") + "'");
  // Cuts off a line end printed after the value; without one, find gives npos and the whole string
  // is kept.
  EXPECT_EQ(port.substr(0, port.find('\n')), "3781");
}

TEST(ObjectLists, FreeClearAndCopy) {
  auto* list = new TPointerList<TSysVertex>();
  list->Add(new TSysVertex(1, 2, 3));
  list->Add(new TSysVertex(4, 5, 6));
  TPointerList<TSysVertex> copies;
  AppendVertexCopies(copies, *list);
  ASSERT_EQ(copies.Count(), 2);
  // The copies are new vertices, so either list can free its items without harming the other.
  EXPECT_NE(copies.Get(0), list->Get(0));
  EXPECT_EQ(Key(copies.Get(1)), (std::array<float, 3>{4, 5, 6}));
  ClearOrCreateList(list);
  EXPECT_EQ(list->Count(), 0);
  TPointerList<TSysVertex>* none = nullptr;
  // The pointer is taken by reference: a null one is replaced by a new empty list, an existing
  // list is only emptied.
  ClearOrCreateList(none);
  ASSERT_NE(none, nullptr);
  FreeListItems(none, /*FreeList=*/true);
  EXPECT_EQ(none, nullptr);
  TPointerList<TSysVertex>* copyList = &copies;
  // This list is a local variable, so only its items may be freed; deleting the list itself would
  // be undefined behaviour.
  FreeListItems(copyList, /*FreeList=*/false);
  EXPECT_EQ(copies.Count(), 0);
  FreeListAndItems(list);
}

TEST(DimensionTextPosition, PlacesTheLabelByMode) {
  // Text 40 x 10 pixels, scale 2, origin (1, 1).
  struct TCase {
    int32_t Mode;
    TVector3f A, B;
    int32_t X, Y;
  } cases[] = {
      {0, {1, 1, 0}, {11, 11, 0}, 10 + 5, -10 - 10},  // midpoint at (10, -10); D both negative
      {0, {11, 11, 0}, {1, 1, 0}, 15, -20},           // D both positive
      {0, {1, 11, 0}, {11, 1, 0}, 15, -10 + 5},       // mixed signs
      {1, {11, 1, 0}, {1, 1, 0}, -40, 0 - 4},         // D.x > D.y: anchor B (0, 0); |D.x| > |D.y|
      {1, {1, 11, 0}, {1, 1, 0}, -20, -20 + 8},       // anchor A (0, -20); steep
      {2, {11, 1, 0}, {1, 1, 0}, -40 - 5, -5},        // anchor B, flat, D.x >= D.y
      {2, {1, 1, 0}, {11, 1, 0}, 20 + 5, -5},         // flat, D.x < D.y
      {2, {1, 11, 0}, {1, 1, 0}, -20, -10 - 5},       // steep, D.x < D.y
      {2, {1, 1, 0}, {1, 11, 0}, -20, -20 + 5},       // steep, D.x >= D.y
      {7, {1, 1, 0}, {11, 11, 0}, 0, 0},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Mode);
    // Both are left without a value on purpose: an unknown mode such as 7 must still write them,
    // as zero.
    int32_t x, y;
    DimensionTextPosition(k.A, k.B, 2, {1, 1}, k.Mode, 40, 10, x, y);
    EXPECT_EQ(x, k.X);
    EXPECT_EQ(y, k.Y);
  }
}

TEST(RefineVentContour, ReturnsWithTheContourUnchanged) {
  TSysModel m;
  m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({0, 1, 0}));
  TPointerList<TVector3fClass> points;
  std::vector<TVector3fClass> store(5);
  // The list holds pointers into the vector, which must therefore not grow while the list is in
  // use.
  for (TVector3fClass& p : store) points.Add(&p);
  RefineVentContour(points, 0, &m, 0.85f, 1);
  EXPECT_EQ(points.Count(), 5);
  // Comparing the address shows that the first point is the same object, not an equal replacement.
  EXPECT_EQ(points.Get(0), &store[0]);
}
