// The binary STL reader and writer: how a file is told binary from text,
// the attribute header, welding and winding, and what bad files give.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "StlBytes.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

using stlbytes::Binary;
using stlbytes::Square;
using stlbytes::TTri;

// Takes the bytes by value and moves them into the stream, so a caller's vector survives the load
// and can be compared or cut again. Progress covers 0 to 100 and repair stays off, so the counts
// checked afterwards are what the reader itself left.
void Load(TSysModel& m, std::vector<uint8_t> bytes, TGauge* gauge = nullptr) {
  TMemoryStream s(std::move(bytes));
  m.LoadFromSTLStream(s, gauge, 0, 100, /*Repair=*/false);
}

// Follows the model's vertex list from front to back, so the result shows the order the reader put
// the vertices in as well as their values.
std::vector<TVector3f> Positions(const TSysModel& m) {
  std::vector<TVector3f> out;
  for (TSysVertex* v : m.Vertices) out.push_back(v->Position());
  return out;
}

TEST(BinarySTL, TheFileSizeAloneTellsBinaryFromText) {
  struct Case {
    const char* what;
    int extraBytes;  // added to (or removed from) the exact binary size
    bool loads;
    int facets;
  };
  // Two records make 84 + 2 * 50 = 184 bytes. The cases therefore load at 184, 188 and 182 bytes
  // and fail at 189 and 180. The last record's corners end at byte 182, so a file of 182 bytes
  // still has every coordinate, while one of 180 bytes has lost half of the last float.
  const Case cases[] = {
      {"exact size", 0, true, 2},
      {"four bytes more", 4, true, 2},
      {"without the last attribute word", -2, true, 2},
      {"five bytes more goes to the text reader", 5, false, 0},
      {"four bytes short cuts into a coordinate", -4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = Binary(Square());
    // A negative extraBytes wraps when it is converted to size_t, but the unsigned sum wraps back:
    // 184 plus -4 gives 180. Growing fills with zero bytes.
    bytes.resize(bytes.size() + c.extraBytes, 0);
    TSysModel m;
    if (c.loads) {
      Load(m, bytes);
    } else {
      EXPECT_THROW(Load(m, bytes), Exception);
    }
    // A failed load has to leave the model empty, so the counts are checked after the throw too.
    // The two triangles of the square share a side, which makes 4 vertices out of 6 corners.
    EXPECT_EQ(m.Facets.Count, c.facets);
    EXPECT_EQ(m.Vertices.Count, c.facets == 2 ? 4 : 0);
  }

  // A count of zero is a valid file, not an error, and gives an empty model.
  TSysModel empty;
  Load(empty, Binary({}));
  EXPECT_EQ(empty.Facets.Count, 0);
  EXPECT_EQ(empty.Vertices.Count, 0);

  std::vector<uint8_t> longer = Binary(Square());
  longer.resize(longer.size() + 5, 0);
  // Pins down which error the case of five extra bytes above ends in: the count is still 2, so the
  // message names 2.
  EXPECT_EQ(stlbytes::ThrownMessage([&] {
              TSysModel m;
              Load(m, longer);
            }),
            "binary STL size does not match its facet count 2");
}

// A file that is no text and whose size does not fit its count is a damaged
// binary file, whatever its header says, and is reported as one.
TEST(BinarySTL, ADamagedBinaryFileSaysThatItsSizeDoesNotMatchItsCount) {
  // Overwrites the count at bytes 80 to 83, low byte first, and leaves the length at 184 bytes. A
  // count of 3 would need 234 bytes and a count of 1 would need 134, so neither fits.
  auto counted = [](int32_t count, const std::string& header) {
    std::vector<uint8_t> bytes = Binary(Square(), header);
    for (int i = 0; i < 4; ++i) bytes[80 + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
    return bytes;
  };
  // Here the count stays right at 2 and the length is wrong instead: 194 bytes, beyond the four
  // spare bytes that are accepted.
  std::vector<uint8_t> padded = Binary(Square(), "solid exported by a CAD program");
  padded.resize(padded.size() + 10, 0);
  // The largest count, 0x7fffffff, asks for more than 107 thousand million bytes. The size
  // comparison must not be done in 32 bits, where the product would wrap.
  const std::tuple<const char*, std::vector<uint8_t>, int32_t> cases[] = {
      {"count too large", counted(3, "test"), 3},
      {"count too small", counted(1, "test"), 1},
      // The count is unsigned in the file and says so: 4294967291.
      {"count above the signed range", counted(-5, "test"), -5},
      {"largest count", counted(0x7fffffff, "test"), 0x7fffffff},
      {"header begins with solid, count too large", counted(3, "solid part"), 3},
      {"header begins with solid, ten bytes more", padded, 2},
  };
  for (const auto& [what, bytes, count] : cases) {
    SCOPED_TRACE(what);
    TSysModel m;
    // A plain variable: clang 14's tools cannot capture a structured binding.
    const auto& input = bytes;
    // The expected text is built from the unsigned value, so a reader that printed the count as
    // signed would fail on the -5 case.
    EXPECT_EQ(stlbytes::ThrownMessage([&] { Load(m, input); }),
              "binary STL size does not match its facet count " + std::to_string(static_cast<uint32_t>(count)));
    EXPECT_EQ(m.Facets.Count, 0);
    EXPECT_EQ(m.Vertices.Count, 0);
  }
  // 40 bytes end before the count at byte 80 can be read, so this input gets its own message that
  // gives the file's length instead of a facet count.
  TSysModel m;
  EXPECT_EQ(stlbytes::ThrownMessage([&] { Load(m, std::vector<uint8_t>(40, 0)); }),
            "Binary STL file of 40 bytes is shorter than its header");
}

// Text written from binary records, the same numbers in both files.
std::vector<uint8_t> Text(const std::vector<TTri>& tris) {
  std::string out = "solid mesh\n";
  auto vec = [&](const char* word, const TVector3f& v) {
    // std::to_string writes six digits after the point. The text therefore holds the same number
    // as the binary record for small whole values like those used here, but would lose digits of
    // something like 1e-7.
    out += std::string(word) + " " + std::to_string(v.X) + " " + std::to_string(v.Y) + " " + std::to_string(v.Z) + "\n";
  };
  for (const TTri& t : tris) {
    vec("facet normal", t.Normal);
    out += "outer loop\n";
    for (const TVector3f& p : t.P) vec("vertex", p);
    out += "endloop\nendfacet\n";
  }
  out += "endsolid mesh\n";
  return std::vector<uint8_t>(out.begin(), out.end());
}

TEST(BinarySTL, TextAndBinaryFilesOfOneMeshGiveOneModel) {
  std::vector<TTri> tris = Square();
  tris[0].Normal = {0, 0, 2};                                      // not unit length: recomputed
  tris.push_back({{0, 0, 1}, {{2, 2, 0}, {2, 2, 0}, {3, 2, 0}}});  // one vertex twice: removed
  TSysModel binary, text;
  Load(binary, Binary(tris));
  Load(text, Text(tris));
  // Three triangles went in and the one with a doubled corner is gone. The counts are asserted
  // rather than expected because the paired walk below stops at the end of the shorter list and
  // would otherwise pass over missing facets.
  ASSERT_EQ(binary.Facets.Count, 2);
  ASSERT_EQ(text.Facets.Count, binary.Facets.Count);
  EXPECT_EQ(text.Vertices.Count, binary.Vertices.Count);
  // Exact comparison without a tolerance: both readers must arrive at the same floats. Zero and
  // minus zero count as equal here.
  auto same = [](const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; };
  for (TSysFacet *b = binary.Facets.First, *t = text.Facets.First; b && t; b = b->Next, t = t->Next) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(same(t->Vertex[k]->Position(), b->Vertex[k]->Position()));
      EXPECT_TRUE(same(t->CornerNormals[k], b->CornerNormals[k]));
    }
    EXPECT_TRUE(same(t->Normal, b->Normal));
  }
  meshfix::ExpectConsistent(text);
}

TEST(BinarySTL, HeaderTextThatBeginsLikeATextFileIsStillBinary) {
  TSysModel m;
  Load(m, Binary(Square(), "solid looks like text"));
  EXPECT_EQ(m.Facets.Count, 2);
  EXPECT_EQ(m.Vertices.Count, 4);
}

// Checks the settings three ways: the exact bytes written, the values read back from them, and a
// header with a different version, whose settings must not be applied.
TEST(BinarySTL, TheAttributeHeaderCarriesTheDisplaySettings) {
  TSysModel source;
  meshfix::MakeTetrahedron(source);
  // Version 2, boundary width 7 and display flags 0x03 are chosen to differ from what saving
  // leaves behind (4, 3 and 0x13), so the checks below can see the change.
  source.AttributeVersion = 2;
  source.Color = 0x00332211;
  source.ColorFlags = 5;
  source.SmoothAngle = 33;
  source.TransparencyLevel = 128;
  source.EdgeLineWidth = 2;
  source.BoundaryLineWidth = 7;
  source.PointSize = 9;
  source.DisplayFlags = 0x03;
  TMemoryStream s;
  source.SaveToSTLStream(s, nullptr);
  // Saving itself sets these on the model.
  EXPECT_EQ(source.AttributeVersion, 4);
  EXPECT_EQ(source.BoundaryLineWidth, 3);
  EXPECT_EQ(source.DisplayFlags, 0x13);

  const std::vector<uint8_t>& b = s.Bytes();
  ASSERT_EQ(b.size(), 84u + 50u * 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 14), "QUORINTREEFILE");
  const std::vector<uint8_t> attributes(b.begin() + 20, b.begin() + 35);
  // In order: the version 4 in two bytes, the low two bytes of the color, the whole color low byte
  // first (0x00332211 becomes 11 22 33 00), the color flags, smooth angle, transparency, edge
  // width, boundary width, point size and display flags. The last values are those that saving
  // set, so the boundary width is 3 and not 7.
  EXPECT_EQ(attributes, (std::vector<uint8_t>{4, 0, 0x11, 0x22, 0x11, 0x22, 0x33, 0, 5, 33, 128, 2, 3, 9, 0x13}));
  EXPECT_TRUE(std::all_of(b.begin() + 35, b.begin() + 80, [](uint8_t x) { return x == 0; }));
  EXPECT_EQ(b[80], 4);
  // The first record starts at byte 84, and its normal and three corners take 12 floats, 48 bytes,
  // so its attribute word is at 132 and 133.
  EXPECT_EQ(b[132], 0);  // attribute word of the first record
  EXPECT_EQ(b[133], 0);

  TSysModel back;
  Load(back, s.Bytes());
  EXPECT_EQ(std::make_tuple(back.Color, back.ColorFlags, back.SmoothAngle, back.TransparencyLevel, back.EdgeLineWidth,
                            back.BoundaryLineWidth, back.PointSize, back.DisplayFlags),
            std::make_tuple(0x00332211u, uint8_t(5), uint8_t(33), uint8_t(128), uint8_t(2), uint8_t(3), uint8_t(9),
                            uint8_t(0x13)));

  // Another attribute version leaves the settings alone.
  std::vector<uint8_t> foreign = s.Bytes();
  // Byte 20 is the low byte of the version. The version itself is still taken over into the model,
  // but the color and smooth angle set beforehand must survive, and the facets load as usual.
  foreign[20] = 1;
  TSysModel other;
  other.Color = 0xABCDEF;
  other.SmoothAngle = 11;
  Load(other, foreign);
  EXPECT_EQ(other.AttributeVersion, 1);
  EXPECT_EQ(other.Color, 0xABCDEFu);
  EXPECT_EQ(other.SmoothAngle, 11);
  EXPECT_EQ(other.Facets.Count, 4);
}

TEST(BinarySTL, CornersWeldWithinTheToleranceInsideOneUnitCell) {
  struct Case {
    const char* what;
    TVector3f moved;  // replaces the first corner of the second triangle, (1, 0, 0)
    int vertices;
  };
  // The first corner of the second triangle also belongs to the first triangle. Moved by 0.000005
  // it still welds and the square keeps 4 vertices; moved by 0.00002 it becomes a fifth. All three
  // positions round to the same cell, so the distance alone decides.
  const Case cases[] = {
      {"the same point", {1, 0, 0}, 4},
      {"half the tolerance away", {1.000005f, 0, 0}, 4},
      {"twice the tolerance away", {1.00002f, 0, 0}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TTri> tris = Square();
    tris[1].P[0] = c.moved;
    TSysModel m;
    Load(m, Binary(tris));
    EXPECT_EQ(m.Vertices.Count, c.vertices);
    meshfix::ExpectConsistent(m);
  }

  // The shared side is shared by vertex object.
  TSysModel m;
  Load(m, Binary(Square()));
  TSysFacet* a = m.Facets.First;
  TSysFacet* b = a->Next;
  int shared = 0;
  // HasVertex compares against the very vertex objects of the first facet, so two separate
  // vertices at equal positions would not be counted. The sum is 2 for the two ends of the common
  // side.
  for (TSysVertex* v : a->Vertex) shared += b->HasVertex(v);
  EXPECT_EQ(shared, 2);

  // Corners on either side of a half-integer round into different cells and
  // stay apart, however close.
  const float below = std::nextafter(0.5f, 0.0f), above = std::nextafter(0.5f, 1.0f);
  TSysModel split;
  Load(split, Binary({{{0, 0, 1}, {{below, 0, 0}, {2, 0, 0}, {2, 2, 0}}},
                      {{0, 0, 1}, {{above, 0, 0}, {2, 2, 0}, {0, 2, 0}}}}));
  EXPECT_EQ(split.Vertices.Count, 5);
}

TEST(BinarySTL, VerticesComeInAscendingCellOrderZThenYThenX) {
  // Corners in cells of mixed order, two of them in one cell.
  const std::vector<TTri> tris = {{{0, 0, 0}, {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}},
                                  {{0, 0, 0}, {{0.2f, 0.1f, 0}, {-3, 2, -1}, {0.1f, 0.2f, 0}}},
                                  {{0, 0, 0}, {{4, -2, 0}, {-4, -2, 0}, {0, 0, -7}}}};
  TSysModel m;
  Load(m, Binary(tris));
  std::vector<TVector3f> got = Positions(m);
  // Expected: sorted by rounded (z, y, x), the order of making within a cell.
  std::vector<TVector3f> expected;
  for (const TTri& t : tris)
    for (const TVector3f& p : t.P) expected.push_back(p);
  // The sort must be stable: (0.2, 0.1, 0) and (0.1, 0.2, 0) both round to cell (0, 0, 0), and the
  // one met first in the file has to stay first. The first vertex of all is (0, 0, -7), since z
  // counts before y and x.
  std::stable_sort(expected.begin(), expected.end(), [](const TVector3f& a, const TVector3f& b) {
    return std::make_tuple(std::nearbyint(a.Z), std::nearbyint(a.Y), std::nearbyint(a.X)) <
           std::make_tuple(std::nearbyint(b.Z), std::nearbyint(b.Y), std::nearbyint(b.X));
  });
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].X, expected[i].X) << i;
    EXPECT_EQ(got[i].Y, expected[i].Y) << i;
    EXPECT_EQ(got[i].Z, expected[i].Z) << i;
  }
}

TEST(BinarySTL, FarApartCoordinatesNeedNoGridOverTheBoundingBox) {
  TSysModel m;
  // The offsets are large enough to survive float rounding: neighbouring floats near 1e30 are
  // about 7.6e22 apart and near 3e7 they are 2 apart, so adding 1e24 or 4 gives distinct corners.
  // Cell numbers of this size do not fit a 64-bit integer, and a grid over the whole box could not
  // be allocated.
  Load(m, Binary({{{0, 0, 1}, {{-1e30f, -1e30f, 0}, {-1e30f + 1e24f, -1e30f, 0}, {-1e30f, -1e30f + 1e24f, 0}}},
                  {{0, 0, 1}, {{3e7f, 3e7f, 3e7f}, {3e7f + 4, 3e7f, 3e7f}, {3e7f, 3e7f + 4, 3e7f}}}}));
  EXPECT_EQ(m.Facets.Count, 2);
  EXPECT_EQ(m.Vertices.Count, 6);
  EXPECT_EQ(m.Vertices.First->X, -1e30f);
}

// The corners p0, p1, p2 run counter-clockwise seen from above, so their own normal is +Z. A
// stored normal of -Z contradicts that, and the reader swaps corners 1 and 2 while corner 0 stays
// in place. The second facet agrees with its normal and keeps its order.
TEST(BinarySTL, AStoredNormalAgainstTheCornerOrderTurnsTheFacet) {
  const TVector3f p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
  TSysModel m;
  Load(m, Binary({{{0, 0, -1}, {p0, p1, p2}}, {{0, 0, 1}, {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}}}}));
  TSysFacet* turned = m.Facets.First;
  EXPECT_EQ(turned->Vertex[0]->Position().X, 0.0f);
  EXPECT_EQ(turned->Vertex[1]->Position().Y, 1.0f);
  EXPECT_EQ(turned->Vertex[2]->Position().X, 1.0f);
  EXPECT_FLOAT_EQ(turned->Normal.Z, -1.0f);
  TSysFacet* kept = turned->Next;
  EXPECT_EQ(kept->Vertex[1]->Position().X, 4.0f);
  EXPECT_FLOAT_EQ(kept->Normal.Z, 1.0f);

  // A stored normal that is no number leaves the corner order alone.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TSysModel unsure;
  Load(unsure, Binary({{{nan, nan, nan}, {p0, p1, p2}}, {{0, 0, 1}, {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}}}}));
  EXPECT_EQ(unsure.Facets.First->Vertex[1]->Position().X, 1.0f);
  // The normal is worked out from the corners, so the stored NaN does not reach the model.
  EXPECT_FLOAT_EQ(unsure.Facets.First->Normal.Z, 1.0f);
}

TEST(BinarySTL, CoordinatesThatAreNoFiniteNumberAreALoadError) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    std::vector<TTri> tris = Square();
    // The bad value sits in the second triangle, which the message calls facet 1: facets are
    // numbered from 0. The first triangle was good, yet the model must end up empty.
    tris[1].P[2].Z = bad;
    TSysModel m;
    EXPECT_EQ(stlbytes::ThrownMessage([&] { Load(m, Binary(tris)); }),
              "Binary STL file: facet 1 has a coordinate that is not a finite number");
    EXPECT_EQ(m.Facets.Count, 0);
    EXPECT_EQ(m.Vertices.Count, 0);
  }
}

// OnFacetAdded is called while records are being read, so a listener hears of facets that a later
// error takes out of the model again. A listener that keeps the pointers must drop them when the
// load throws.
TEST(BinarySTL, FacetsBeforeABadRecordAreAnnouncedBeforeTheError) {
  std::vector<TTri> tris = Square();
  tris.push_back({{0, 0, 1}, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}});
  tris[2].P[1].X = std::numeric_limits<float>::infinity();
  std::vector<uint8_t> cut = Binary(Square());
  cut.resize(cut.size() - 4);  // the last record loses two bytes of its corners
  for (const std::vector<uint8_t>& bytes : {Binary(tris), cut}) {
    TSysModel m;
    int32_t added = 0;
    m.OnFacetAdded = [&](TSysFacet*) { ++added; };
    EXPECT_THROW(Load(m, bytes), EReadError);
    // The cut file has one whole record before the damaged one, the other file has two before the
    // infinite coordinate. The two inputs differ in length (180 and 234 bytes), which is how the
    // loop tells them apart.
    EXPECT_EQ(added, bytes.size() == cut.size() ? 1 : 2);
    EXPECT_EQ(m.Facets.Count, 0);
  }
}

TEST(BinarySTL, FacetsWhoseCornersWeldTogetherGoWithTheirLoneVertices) {
  std::vector<TTri> tris = Square();
  // 5 and 5.000001 are different floats but lie within the weld tolerance, so this triangle has
  // two corners on one vertex and is dropped. Its vertices at (5, 5, 5) and (6, 5, 5) then belong
  // to no facet and must go as well, which leaves the 4 of the square.
  tris.push_back({{0, 0, 1}, {{5, 5, 5}, {5.000001f, 5, 5}, {6, 5, 5}}});
  TSysModel m;
  Load(m, Binary(tris));
  EXPECT_EQ(m.Facets.Count, 2);
  EXPECT_EQ(m.Vertices.Count, 4);
  meshfix::ExpectConsistent(m);
}

TEST(BinarySTL, ProgressRunsOverTheCallersRange) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 2);
  TMemoryStream s;
  sphere.SaveToSTLStream(s, nullptr);
  std::vector<int32_t> seen;
  // Records each value and passes it on to the base class, so the gauge keeps working as it would
  // without the recording.
  struct TRecordingGauge : TGauge {
    std::vector<int32_t>* seen;
    void SetProgress(int32_t v) override {
      seen->push_back(v);
      TGauge::SetProgress(v);
    }
  } recording;
  recording.seen = &seen;
  TSysModel m;
  // The stream has just been written to, so it has to be wound back before the same object is
  // read.
  s.SetPosition(0);
  m.LoadFromSTLStream(s, &recording, 20, 60, /*Repair=*/false);
  ASSERT_FALSE(seen.empty());
  // Repeated values are allowed, steps backwards are not. The range from 20 to 60 has 41 whole
  // values, and at least 30 calls show that progress is reported throughout and not just at the
  // ends.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.front(), 20);
  EXPECT_EQ(seen.back(), 60);
  EXPECT_GE(seen.size(), 30u);
}

TEST(BinarySTL, EveryTruncationIsReadInsideTheBytesAndGivesAModelOrAnError) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 1);
  TMemoryStream s;
  sphere.SaveToSTLStream(s, nullptr);
  const std::vector<uint8_t>& full = s.Bytes();
  // Tries every length from 0 up to one byte short of the whole file. Either outcome is accepted,
  // since a file that lacks just its last attribute word still loads, but a throw must be an
  // Exception and must leave no facets, and the model must be consistent in both cases.
  for (size_t size = 0; size < full.size(); ++size) {
    TSysModel m;
    try {
      Load(m, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)));
    } catch (const Exception&) {
      EXPECT_EQ(m.Facets.Count, 0) << size;
    }
    meshfix::ExpectConsistent(m);
  }
  // A count that promises more records than there are.
  std::vector<uint8_t> lying = full;
  // Byte 81 is the second byte of the count, so 0x10 there makes the count at least 16 * 256 =
  // 4096, which would need over 200,000 bytes.
  lying[81] = 0x10;
  TSysModel m;
  EXPECT_THROW(Load(m, lying), Exception);
}

TEST(BinarySTL, ASphereRoundTripsThroughAFile) {
  TTempDir dir;
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 2);
  const std::string name = dir.File("sphere.stl");
  sphere.SaveToSTLFile(name, nullptr);
  EXPECT_EQ(std::filesystem::file_size(name), 84u + 50u * 320u);
  TSysModel m;
  TMemoryStream s;
  s.LoadFromFile(name);
  m.LoadFromSTLStream(s, nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(m.Facets.Count, 320);
  // On a closed surface of 320 triangles there are 480 edges, so Euler's formula gives 480 - 320 +
  // 2 = 162 vertices. A higher number would mean corners that failed to weld.
  EXPECT_EQ(m.Vertices.Count, 162);
  EXPECT_TRUE(m.LinksBuilt);
  meshfix::ExpectConsistent(m);
  // Every facet's recomputed normal points outwards, as the sphere's did.
  for (TSysFacet* f : m.Facets) EXPECT_GT(VectorDot3f(f->Normal, f->Vertex[0]->Position()), 0);
}

// The reader lays out the links and the facet normals itself; they must be
// what the general builds give, facet for facet and bit for bit: facets in
// random order, some turned by their stored normal, one whose corners weld
// together; and into a model that holds a vertex already.
TEST(BinarySTL, TheReadersLinksAndNormalsAreThoseOfTheGeneralBuilds) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 3);
  std::vector<TTri> tris;
  for (TSysFacet* f : sphere.Facets) {
    TTri t{f->Normal, {f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position()}};
    // Written the wrong way round with a true normal: the reader turns it.
    if (tris.size() % 5 == 0) std::swap(t.P[1], t.P[2]);
    tris.push_back(t);
  }
  tris.push_back({{0, 0, 1}, {{5, 5, 5}, {5.000001f, 5, 5}, {6, 5, 5}}});
  // The fixed seed gives the same shuffle on each run with the same library, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  std::shuffle(tris.begin(), tris.end(), rng);

  // Turns the links into facet positions in the model's list, because pointers say nothing in a
  // comparison of lists. The order of the facets at each vertex is kept, so links that hold the
  // right facets in another order count as different.
  auto linksAndNormals = [](TSysModel& m) {
    std::map<const TSysFacet*, int> index;
    for (TSysFacet* f : m.Facets) index.emplace(f, static_cast<int>(index.size()));
    std::vector<std::vector<int>> links;
    for (TSysVertex* v : m.Vertices) {
      links.emplace_back();
      for (TSysFacet* f : v->Facets) links.back().push_back(index.at(f));
    }
    std::vector<std::array<float, 12>> normals;
    for (TSysFacet* f : m.Facets) {
      const TVector3f* c = f->CornerNormals;
      normals.push_back({f->Normal.X, f->Normal.Y, f->Normal.Z, c[0].X, c[0].Y, c[0].Z, c[1].X, c[1].Y, c[1].Z, c[2].X,
                         c[2].Y, c[2].Z});
    }
    return std::make_pair(links, normals);
  };
  TSysModel once, twice;
  Load(once, Binary(tris));
  // The vertex already there belongs to no facet and shifts the places of the new ones, so a
  // reader that assumed its own vertices start the list would give wrong links here.
  twice.AddVertex({9, 9, 9});
  Load(twice, Binary(tris));
  for (TSysModel* m : {&once, &twice}) {
    ASSERT_TRUE(m->LinksBuilt);
    // The reader's result has to be copied out before the next lines free the links and
    // recalculate the normals in place.
    const auto loaded = linksAndNormals(*m);
    m->FreeVertexFacetLinks();
    m->BuildVertexFacetLinks(/*UsePool=*/true);
    m->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    const auto rebuilt = linksAndNormals(*m);
    EXPECT_EQ(loaded.first, rebuilt.first);
    // Compares the bits, which is stricter than comparing floats: 0 and minus zero would differ.
    // The arrays consist of 12 floats each without padding, so no stray bytes enter the
    // comparison.
    EXPECT_EQ(std::memcmp(loaded.second.data(), rebuilt.second.data(), loaded.second.size() * sizeof(loaded.second[0])),
              0);
    meshfix::ExpectConsistent(*m);
  }
  // All 1280 facets of the sphere are back, and the extra triangle whose corners weld together is
  // not among them.
  EXPECT_EQ(once.Facets.Count, 1280);
}

TEST(BinarySTL, SaveToSTLFileWritesOnlyForTheStlExtension) {
  TTempDir dir;
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  m.SaveToSTLFile(dir.File("lower.stl"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir.File("lower.stl")));
  // A version that saving would change shows that the call still sets the attributes on the model,
  // even though the extension keeps it from writing a file.
  m.AttributeVersion = 7;
  m.SaveToSTLFile(dir.File("other.stlx"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.File("other.stlx")));
  EXPECT_EQ(m.AttributeVersion, 4);
}

}  // namespace

// A stream read into a model that has its links (and edges) already: the new
// facets are linked and edged like the ones there before.
TEST(BinarySTL, FacetsStreamedIntoALinkedModelAreLinked) {
  std::vector<TTri> shifted = Square();
  for (TTri& t : shifted)
    for (TVector3f& p : t.P) p.X += 5;
  struct TCase {
    const char* Name;
    bool Mesh, Edges;
  };
  for (const TCase& c : {TCase{"empty, links built", false, false}, TCase{"a mesh with links", true, false},
                         TCase{"a mesh with links and edges", true, true}}) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    if (c.Mesh) Load(m, Binary(Square()));
    // In the first case this marks the links of an empty model as built, so even there the load
    // has to keep them up to date.
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    if (c.Edges) m.BuildEdgeList();
    Load(m, Binary(shifted));
    EXPECT_EQ(m.Facets.Count, c.Mesh ? 4 : 2);
    ASSERT_TRUE(m.LinksBuilt);
    meshfix::ExpectConsistent(m);
    // Loading extends an edge list that is there but does not create one that was not asked for.
    EXPECT_EQ(m.EdgeList != nullptr, c.Edges);
    if (c.Edges) {
      // Each square has 4 outer sides and 1 diagonal shared by its two triangles, so two separate
      // squares have 5 + 5 = 10 edges. The loop then checks that every side of both old and new
      // facets finds its edge.
      EXPECT_EQ(m.EdgeList->Count, 10);
      for (TSysFacet* f : m.Facets)
        for (int k = 0; k < 3; ++k) EXPECT_NE(EdgeOfSide(f, k), nullptr);
    }
  }
}
