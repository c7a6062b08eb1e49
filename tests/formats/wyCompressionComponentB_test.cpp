// Packed geometry streams: round trips, the codes of start facets, and
// refusal of streams that make no mesh.

#include "formats/wyCompressionComponentB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CompressionMeshes.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

using namespace compressionmeshes;

// The two outputs of one PackModel call. They belong together: codes in Facets take their vertices
// from Vertices in order or by number, so streams of different calls cannot be mixed.
struct TStreams {
  TMemoryStream Vertices, Facets;
};

// Also leaves each packed vertex's number in its Tag, so m is not untouched afterwards.
void Pack(TSysModel& m, TStreams& s) {
  TwyCompressionComponentB c;
  c.PackModel(&m, s.Vertices, s.Facets);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> Values) {
  std::vector<uint8_t> out;
  for (int v : Values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Lowest byte first on any machine: 9 becomes 09 00 00 00.
void PutU32(std::vector<uint8_t>& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

// Vertex i is (i, i*i % 7, 0.5), which gives (0, 0), (1, 1), (2, 4), (3, 2) for the first four,
// all different. Bad replaces the z of vertex 2 and so has an effect only from three vertices up;
// by default that z is 0.
std::vector<uint8_t> Positions(int Count, float Bad = 0) {
  std::vector<uint8_t> out;
  for (int i = 0; i < Count; ++i)
    for (float c : {static_cast<float>(i), static_cast<float>(i * i % 7), i == 2 ? Bad : 0.5f}) {
      uint32_t b;
      std::memcpy(&b, &c, 4);
      PutU32(out, b);
    }
  return out;
}

// The message of the refusal, or "accepted" with a sound model.
std::string Unpack(const std::vector<uint8_t>& Vertices, const std::vector<uint8_t>& Facets) {
  TMemoryStream v(Vertices), f(Facets);
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  TwyCompressionComponentB c;
  try {
    c.UnpackModel(v, f, &m);
  } catch (const EReadError& e) {
    EXPECT_EQ(m.Facets.Count + m.Vertices.Count, 0);
    return e.what();
  }
  meshfix::ExpectConsistent(m);
  return "accepted";
}

TEST(PackedGeometry, RoundTripsKeepPositionsAndWindings) {
  struct TCase {
    const char* Name;
    void (*Make)(TSysModel&);
    bool Cyclic;
  };
  const TCase cases[] = {
      {"sphere", [](TSysModel& m) { meshfix::MakeSphere(m, 3); }, true},
      {"scan-like", [](TSysModel& m) { MakeScanLike(m, 60, 4); }, true},
      {"holes, bow-tie, fin, turned facets", MakeDefects, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    c.Make(m);
    TStreams s;
    Pack(m, s);
    // Nothing has been numbered when the first walk starts, so it cannot name vertices and must
    // take three from the stream.
    EXPECT_EQ(s.Facets.Bytes().at(0), 4) << "the first start facet takes new vertices";
    // Every vertex with facets is in the vertex stream once, numbered.
    EXPECT_EQ(s.Vertices.GetSize(), 12 * m.Vertices.Count);
    for (TSysVertex* v : m.Vertices) EXPECT_GE(v->Tag, 0);
    TSysModel back;
    TwyCompressionComponentB u;
    // The streams are passed on just as Pack left them, so UnpackModel must not depend on their
    // position being back at the start.
    u.UnpackModel(s.Vertices, s.Facets, &back);
    EXPECT_EQ(FacetTriples(back, c.Cyclic), FacetTriples(m, c.Cyclic));
    EXPECT_EQ(back.Vertices.Count, m.Vertices.Count) << "vertices are shared, never sent twice";
    meshfix::ExpectConsistent(back);
  }
  TSysModel empty;
  TStreams s;
  Pack(empty, s);
  // No facets means no bytes at all, not even an end code.
  EXPECT_EQ(s.Vertices.GetSize() + s.Facets.GetSize(), 0);
}

TEST(PackedGeometry, ALaterWalkNumbersTheVerticesItShares) {
  // Two facets meeting at one vertex only: the second walk starts with the
  // shared vertex by number and its two new ones skipped in the stream.
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  m.AddFacet(a, m.AddVertex({1, 0, 0}), m.AddVertex({0, 1, 0}));
  m.AddFacet(a, m.AddVertex({-1, 0, 0}), m.AddVertex({0, -1, 0}));
  TStreams s;
  Pack(m, s);
  const std::vector<uint8_t>& f = s.Facets.Bytes();
  // The first facet has used numbers 0 to 2, so the second names 0 again and gives 3 and 4 to its
  // own vertices. The two codes 10 then move the reader past those two in the vertex stream, so
  // that a later code for a new vertex would not take them again.
  std::vector<uint8_t> second = Bytes({5});
  for (uint32_t n : {0u, 3u, 4u}) PutU32(second, n);
  second.push_back(10);
  second.push_back(10);
  // Searched for anywhere in the stream, as the codes that close the first walk come before it.
  EXPECT_NE(std::search(f.begin(), f.end(), second.begin(), second.end()), f.end());
  TSysModel back;
  TwyCompressionComponentB u;
  u.UnpackModel(s.Vertices, s.Facets, &back);
  EXPECT_EQ(back.Vertices.Count, 5);
  EXPECT_EQ(back.Facets.Count, 2);
  // Compares pointers: the shared corner must be one vertex object and not two at the same place.
  EXPECT_EQ(back.Facets.First->Vertex[0], back.Facets.Last->Vertex[0]);
}

TEST(PackedGeometry, StreamsThatMakeNoMeshAreRefused) {
  auto numbered = [](std::initializer_list<uint32_t> Numbers) {
    std::vector<uint8_t> out = Bytes({5});
    for (uint32_t n : Numbers) PutU32(out, n);
    return out;
  };
  // Code 4 takes vertices 0 to 2, then code 7 names its vertex by number, here 9 of only four.
  std::vector<uint8_t> absolute = Bytes({4, 7});
  PutU32(absolute, 9);
  // Each row breaks one rule. 13 bytes are no multiple of 12; code 4 needs three vertices and
  // finds two; after 4 and one 0 all four are used, so the second 0 has none left; of four
  // vertices 3 is the highest number, so 4 is refused.
  const struct {
    std::vector<uint8_t> Vertices, Facets;
    const char* Message;
  } cases[] = {
      {std::vector<uint8_t>(13, 0), {}, "no whole number"},
      {Positions(3, std::numeric_limits<float>::infinity()), Bytes({4}), "not a finite number"},
      {Positions(2), Bytes({4}), "beyond the vertex stream"},
      {Positions(4), Bytes({4, 0, 0}), "beyond the vertex stream"},
      {Positions(4), numbered({0, 1, 4}), "names vertex 4"},
      {Positions(4), numbered({0, 1}), "cut short"},
      {Positions(4), absolute, "names vertex 9"},
      {Positions(4), Bytes({0}), "before any start facet"},
      {Positions(4), Bytes({4, 1, 3}), "fewer than three"},
      {Positions(4), Bytes({4, 11}), "unknown code 11"},
      {Positions(3), numbered({0, 1, 1}), "repeated corner"},
  };
  for (const auto& c : cases) EXPECT_NE(Unpack(c.Vertices, c.Facets).find(c.Message), std::string::npos) << c.Message;
  EXPECT_EQ(Unpack(Positions(4), Bytes({4, 0, 3, 9})), "accepted");

  // Cut anywhere, a packed scan either stops at a whole code or is refused.
  TSysModel m;
  MakeScanLike(m, 8, 9);
  TStreams s;
  Pack(m, s);
  const std::vector<uint8_t>& facets = s.Facets.Bytes();
  // This format has no end code, so a prefix that stops between two codes is a smaller valid mesh
  // and may be accepted. Inside a code it must be refused, by a message that starts with the
  // format's name.
  for (size_t cut = 0; cut < facets.size(); ++cut) {
    const std::string r = Unpack(s.Vertices.Bytes(), std::vector<uint8_t>(facets.begin(), facets.begin() + cut));
    EXPECT_TRUE(r == "accepted" || r.find("Packed geometry") == 0) << r;
  }
}

}  // namespace
