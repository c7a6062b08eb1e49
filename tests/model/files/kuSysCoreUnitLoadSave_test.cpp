// Loading and saving a model by extension, and the difference-map reader
// behind it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StlBytes.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/niFileFormatunitSTL.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

using stlbytes::PutF32;
using stlbytes::ThrownMessage;
using stlbytes::WriteFile;

// One record of a difference map: the normal, three corners and a value for each corner. That is
// 15 floats or 60 bytes, without the two trailing bytes an STL record has.
struct TMapRecord {
  TVector3f Normal;
  TVector3f P[3];
  float Values[3];
};

// A negative count writes the true number of records; another value lets the header disagree with
// what follows.
std::vector<uint8_t> DifferenceMap(const std::vector<TMapRecord>& records, int32_t count = -1) {
  std::vector<uint8_t> out(80, 'h');
  stlbytes::PutI32(out, count < 0 ? static_cast<int32_t>(records.size()) : count);
  for (const TMapRecord& r : records) {
    for (float c : {r.Normal.X, r.Normal.Y, r.Normal.Z}) PutF32(out, c);
    for (const TVector3f& p : r.P)
      for (float c : {p.X, p.Y, p.Z}) PutF32(out, c);
    for (float v : r.Values) PutF32(out, v);
  }
  return out;
}

// The corners (1, 0) and (0, 1) come in both records. The second record offers the value 9 for
// them, which is dropped, so six corners give four vertices with 1.5 and 2.5 from the first
// record.
TEST(DifferenceMaps, CornersWeldKeepingTheFirstValueAndWindingsFollowTheNormal) {
  TTempDir dir;
  const std::string name = dir.File("map.dfm");
  WriteFile(name, DifferenceMap({{{0, 0, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0.5f, 1.5f, 2.5f}},
                                 {{0, 0, -1}, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {9, 9, 3.5f}}}));
  TSysModel m;
  m.LoadFromFile(name, nullptr, 0, 100, /*Repair=*/false);
  ASSERT_EQ(m.Facets.Count, 2);
  ASSERT_EQ(m.Vertices.Count, 4);
  meshfix::ExpectConsistent(m);
  std::vector<float> values;
  TSysVertex* v = m.Vertices.First;
  for (int i = 0; i < 4; ++i, v = v->Next) values.push_back(v->Value);
  // Ring in cell order: (0,0), (1,0), (0,1), (1,1).
  EXPECT_EQ(values, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
  // The second record runs clockwise seen from +z against its normal -z: it
  // keeps its corners, and its recomputed normal is -z.
  TSysFacet* second = m.Facets.First->Next;
  EXPECT_EQ(second->Vertex[1]->Y, 1.0f);
  EXPECT_FLOAT_EQ(second->Normal.Z, -1.0f);

  // A record whose corner order contradicts its normal is turned.
  WriteFile(name, DifferenceMap({{{0, 0, -1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 0}}}));
  // Loading into the same model replaces its contents. The corners run counter-clockwise seen from
  // +z against a normal of -z, so the last two are swapped and corner 1 becomes (0, 1, 0).
  m.LoadFromFile(name, nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(m.Facets.First->Vertex[1]->Y, 1.0f);
  EXPECT_FLOAT_EQ(m.Facets.First->Normal.Z, -1.0f);

  WriteFile(name, DifferenceMap({}));
  m.LoadFromFile(name, nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(m.Facets.Count + m.Vertices.Count, 0);
}

TEST(DifferenceMaps, AFileShorterThanItsCountIsRefused) {
  TTempDir dir;
  const std::string name = dir.File("map.dfm");
  std::vector<uint8_t> full = DifferenceMap({{{0, 0, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 2, 3}},
                                             {{0, 0, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {4, 5, 6}}});
  // The file is 80 + 4 + 2 * 60 = 204 bytes long, so this tries each length from 0 to 203, with
  // cuts inside the header, the count and both records. The model has to stay empty even where the
  // first record is whole.
  for (size_t size = 0; size < full.size(); ++size) {
    WriteFile(name, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)));
    TSysModel m;
    EXPECT_THROW(m.LoadFromFile(name, nullptr, 0, 100, false), EStreamError) << size;
    EXPECT_EQ(m.Facets.Count + m.Vertices.Count, 0) << size;
  }
  std::vector<uint8_t> lying = full;
  // Byte 83 is the highest byte of the little-endian count, so 2 becomes 0x40000002, over a
  // thousand million records in a file that holds two.
  lying[83] = 0x40;
  WriteFile(name, lying);
  TSysModel m;
  EXPECT_THROW(m.LoadFromFile(name, nullptr, 0, 100, false), EStreamError);
}

TEST(ModelFiles, PointFilesReplaceTheModelAndAPTAFileLoadsBack) {
  TTempDir dir;
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  m.Boundaries.AddLoop()->Add(m.Vertices.First);
  for (const char* name : {"m.pts", "m.PTA", "m.asc"}) {
    SCOPED_TRACE(name);
    m.SaveToFile(dir.File(name), nullptr);
    TSysModel back;
    // Starting from a sphere shows that the load throws away the old facets and vertices; the four
    // points that remain are the saved ones.
    meshfix::MakeSphere(back, 1);
    back.LoadFromFile(dir.File(name), nullptr, 0, 100, /*Repair=*/false);
    EXPECT_EQ(back.Facets.Count, 0);
    EXPECT_EQ(back.Boundaries.Count, 0);
    ASSERT_EQ(back.Vertices.Count, 4);
    EXPECT_EQ(back.Vertices.First->Position().X, 1.0f);
  }
}

TEST(ModelFiles, STLFilesLoadByExtensionInAnyCaseAndUnrepaired) {
  TTempDir dir;
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 1);
  sphere.SaveToFile(dir.File("binary.STL"), nullptr);
  SaveASCIISTL(dir.File("text.stl"), &sphere, nullptr);
  for (const char* name : {"binary.STL", "text.stl"}) {
    TSysModel m;
    // An STL load takes the mesh as saved, so asking for repair is no error.
    m.LoadFromFile(dir.File(name), nullptr, 0, 100, /*Repair=*/true);
    EXPECT_EQ(m.Facets.Count, 80) << name;
    EXPECT_EQ(m.Vertices.Count, 42) << name;
  }
  // A difference map asked to be repaired goes through the clean-up.
  WriteFile(dir.File("map.dfm"), DifferenceMap({}));
  // An empty map is enough here: the clean-up has to run on a mesh without facets and still leave
  // the links built.
  TSysModel m;
  EXPECT_EQ(ThrownMessage([&] { m.LoadFromFile(dir.File("map.dfm"), nullptr, 0, 100, true); }), "<no exception>");
  EXPECT_TRUE(m.LinksBuilt);
}

}  // namespace
