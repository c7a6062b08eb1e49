// ASCII STL: the text written, and what the reader makes of good and bad
// texts.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/StlBytes.h"
#include "model/files/niFileFormatunitSTL.h"
#include "model/files/niUtilUnitNumbers.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

// The bytes are copied from the string without a terminating zero, so the reader meets the end of
// the stream right after the last character.
TMemoryStream TextStream(const std::string& text) {
  return TMemoryStream(std::vector<uint8_t>(text.begin(), text.end()));
}

// Calls the ASCII reader directly, without the choice between binary and text that the sphere test
// at the end goes through.
void LoadText(TSysModel& m, const std::string& text) {
  TMemoryStream s = TextStream(text);
  LoadASCIISTL(s, &m, nullptr);
}

// A unit square cut along the diagonal from (1, 0) to (0, 1). Six corners are written but four
// positions are distinct, and both facets wind counterclockwise seen from +Z, in agreement with
// their normal.
const char* const kSquare =
    "solid square\n"
    "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nendfacet\n"
    "facet normal 0 0 1\n outer loop\n  vertex 1 0 0\n  vertex 1 1 0\n  vertex 0 1 0\n endloop\nendfacet\n"
    "endsolid square\n";

TEST(AsciiSTL, WritesTheFixedLayoutWithSevenDigitNumbers) {
  TTempDir dir;
  TSysModel m;
  TSysVertex* a = m.AddVertex({123.4567f, 0, -0.5f});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  // The corners themselves wind towards -Z, so the +Z expected in the text shows that the stored
  // normal is written and not one worked out from the corners.
  m.AddFacet(a, b, c)->Normal = {0, 0, 1};
  SaveASCIISTL(dir.File("one.stl"), &m, nullptr);
  std::vector<uint8_t> bytes = ReadWholeFile(dir.File("one.stl"));
  // Compared byte by byte, so line ends, indentation and the signed three-digit exponents count
  // too. 123.4567 becomes 1.234567E+002: one digit before the point and six after it.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "solid Model\r\n"
            "   facet normal 0.000000E+000 0.000000E+000 1.000000E+000\r\n"
            "      outer loop\r\n"
            "         vertex 1.234567E+002 0.000000E+000 -5.000000E-001\r\n"
            "         vertex 1.000000E+000 0.000000E+000 0.000000E+000\r\n"
            "         vertex 0.000000E+000 1.000000E+000 0.000000E+000\r\n"
            "      endloop\r\n"
            "   endfacet\r\n"
            "endsolid\r\n");
}

TEST(AsciiSTL, ReadsKeywordsInAnyCaseCommaDecimalsAndAMissingEndsolid) {
  TSysModel m;
  LoadText(m,
           "SOLID\r\n"
           "Facet Normal 0 0 1 OUTER loop VERTEX 0 0 0 vertex 1,5 0 0 Vertex 0 1,5 0 ENDLOOP EndFacet\r\n");
  ASSERT_EQ(m.Facets.Count, 1);
  EXPECT_EQ(m.Vertices.Count, 3);
  // The winding agrees with the normal, so the corners keep their order and index 1 is the one
  // written as "1,5 0 0".
  EXPECT_FLOAT_EQ(m.Facets.First->Vertex[1]->X, 1.5f);
  EXPECT_TRUE(m.Vertices.Circular);
  EXPECT_TRUE(m.LinksBuilt);
  meshfix::ExpectConsistent(m);
}

// Numbers in every form a writer may print, read bit for bit as the general
// number reader reads them.
TEST(AsciiSTL, NumbersOfEveryFormReadAsTheGeneralReaderReadsThem) {
  // The edge cases include a signed zero, 1e-40 and 1e-45 below the normal range of float,
  // 3.4028235e38 at its upper end, and 16777217, which is 2^24 + 1 and has no exact float.
  const char* const forms[] = {"1",     "-0",       "+2.5",          ".5",     "5.",        "-.25",
                               "1e3",   "1E+03",    "-1.5e-2",       "0.1",    "123456789", "3.4028235e38",
                               "1e-40", "1,25",     "-1.00000012e0", "7e+000", "0000.5",    "16777217",
                               "1e-45", "-2.5E-05", "4.9999999e-1",  "+0.0",   "9.99999e37"};
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    TSysModel m;
    // The number under test becomes the X of the second corner, whose Y of 2 marks it. For "-0"
    // and "+0.0" the three corners lie on one line, and the facet must be kept all the same.
    LoadText(m, std::string("solid\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex ") + form +
                    " 2 0 vertex 0 1 0 endloop endfacet\n");
    ASSERT_EQ(m.Facets.Count, 1);
    // The expected value is parsed at the wider precision and narrowed to float once.
    const float expected = static_cast<float>(StrToFloatCommaAsDot(form));
    // The corner at y 2 (a normal against the winding swaps the last two).
    const TSysFacet* f = m.Facets.First;
    // With corners (0, 0), (x, 2) and (0, 1) the Z of the cross product is x * 1 - 2 * 0 = x. So
    // "-.25" winds against the normal and is found at index 2, while "+2.5" stays at index 1.
    const float got = (f->Vertex[1]->Y == 2 ? f->Vertex[1] : f->Vertex[2])->X;
    // Comparing bits tells -0 from 0, which a comparison of floats takes as equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected)) << got << " against " << expected;
  }
}

TEST(AsciiSTL, WeldsEqualCornersAndKeepsCornersTwiceTheToleranceApart) {
  TSysModel m;
  LoadText(m, kSquare);
  EXPECT_EQ(m.Vertices.Count, 4);
  std::string apart = kSquare;
  // 12 is the length of "vertex 1 1 0". This corner is used once, so raising it does not change
  // the vertex count.
  apart.replace(apart.find("vertex 1 1 0"), 12, "vertex 1 1 0.00002");
  // The search from the end hits the second facet's copy of (0, 1, 0). The first facet keeps its
  // own at height 0, and the two now lie 0.00002 apart, which makes five vertices instead of four.
  apart.replace(apart.rfind("vertex 0 1 0"), 12, "vertex 0 1 0.00002");
  // Loaded into the model that already holds the square: a count of 5, not 9, also shows that a
  // load replaces what was there.
  LoadText(m, apart);
  EXPECT_EQ(m.Vertices.Count, 5);
}

// The corners wind towards +Z but the file says -Z. The file's normal wins: (0, 1, 0) moves to
// index 1 and (1, 0, 0) to index 2, and the corner normals follow the same direction.
TEST(AsciiSTL, AFileNormalAgainstTheWindingSwapsTheLastTwoCorners) {
  TSysModel m;
  LoadText(m, "solid\nfacet normal 0 0 -1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n");
  TSysFacet* f = m.Facets.First;
  EXPECT_EQ(f->Vertex[1]->Y, 1.0f);
  EXPECT_EQ(f->Vertex[2]->X, 1.0f);
  EXPECT_FLOAT_EQ(f->Normal.Z, -1.0f);
  EXPECT_FLOAT_EQ(f->CornerNormals[0].Z, -1.0f);
}

TEST(AsciiSTL, EverySolidOfTheFileIsReadAlsoWhenItIsWrittenOnOneLine) {
  const std::string a = "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet";
  const std::string b = "facet normal 0 0 1 outer loop vertex 1 0 0 vertex 1 1 0 vertex 0 1 0 endloop endfacet";
  // On one line the name of the solid stands right before the first facet, so a reader that
  // skipped the rest of the line after SOLID would lose the facets. The two halves share (1, 0, 0)
  // and (0, 1, 0), hence four vertices and not six.
  const std::pair<const char*, std::string> cases[] = {
      {"one line", "solid square " + a + " " + b + " endsolid square"},
      {"one line without names", "solid " + a + " " + b + " endsolid"},
      {"two solids", "solid first\n" + a + "\nendsolid first\nsolid second\n" + b + "\nendsolid second\n"},
      {"two solids on one line", "solid first " + a + " endsolid first solid second " + b + " endsolid second"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    TSysModel m;
    LoadText(m, text);
    EXPECT_EQ(m.Facets.Count, 2);
    EXPECT_EQ(m.Vertices.Count, 4) << "corners of both solids are welded";
    meshfix::ExpectConsistent(m);
  }
}

TEST(AsciiSTL, AMissingKeywordIsNamedAndLeavesTheModelEmpty) {
  const std::string facet = "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet ";
  struct Case {
    std::string text;
    const char* message;
  };
  // Erases the last occurrence, so the first facet stays whole and the fault lies in the second.
  // LOOP is removed as "loop vertex" because a search for "loop" alone would end inside the last
  // "endloop".
  auto without = [&](const std::string& word) {
    std::string t = "solid x\n" + facet + facet;
    t.erase(t.rfind(word), word.size());
    return t;
  };
  // Facets are numbered from 0 in the messages. 1e39 is a well-formed number but exceeds the
  // largest float, about 3.4e38, so it counts as not finite. "information" merely begins like an
  // infinity and is reported as an invalid number, without a facet index.
  const Case cases[] = {
      {"", "Ascii STL file: Keyword SOLID missing"},
      {"facet", "Ascii STL file: Keyword SOLID missing"},
      {"solid empty\nendsolid empty\n", "Ascii STL file: no facet found"},
      {"solid name only", "Ascii STL file: no facet found"},
      {without("normal"), "Ascii STL file: Keyword NORMAL missing"},
      {without("outer"), "Ascii STL file: Keyword OUTER missing"},
      {without("loop vertex"), "Ascii STL file: Keyword LOOP missing"},
      {without("vertex 0 1 0"), "Ascii STL file: Keyword VERTEX missing"},
      {without("endloop"), "Ascii STL file: Keyword ENDLOOP missing"},
      {without("endfacet"), "Ascii STL file: Keyword ENDFACET missing"},
      {"solid\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1e39 0 0 vertex 0 1 0 endloop endfacet",
       "Ascii STL file: facet 0 has a coordinate that is not a finite number"},
      // The words writers print for values that are no number name the facet too.
      {"solid\n" + facet + "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 0 -nan 0 vertex 0 1 0 endloop endfacet",
       "Ascii STL file: facet 1 has a coordinate that is not a finite number"},
      {"solid\n" + facet + facet +
           "facet normal 0 0 1 outer loop vertex 0 0 Infinity vertex 1 0 0 vertex 0 1 0 endloop endfacet",
       "Ascii STL file: facet 2 has a coordinate that is not a finite number"},
      {"solid\n" + facet +
           "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1.#QNAN0e+000 0 endloop endfacet",
       "Ascii STL file: facet 1 has a coordinate that is not a finite number"},
      {"solid\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 -1.#INF00e+000 0 vertex 0 1 0 endloop endfacet",
       "Ascii STL file: facet 0 has a coordinate that is not a finite number"},
      {"solid\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex nan(ind) 1 0 endloop endfacet",
       "Ascii STL file: facet 0 has a coordinate that is not a finite number"},
      {"solid\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex information 0 0 vertex 0 1 0 endloop endfacet",
       "'information' is not a valid floating point value"},
      {"solid\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1,0,0 0 0 vertex 0 1 0 endloop endfacet",
       "'1,0,0' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TSysModel m;
    EXPECT_EQ(stlbytes::ThrownMessage([&] { LoadText(m, c.text); }), c.message);
    // Holds also where good facets came before the fault, such as the two ahead of the one with
    // "Infinity".
    EXPECT_EQ(m.Facets.Count, 0);
    EXPECT_EQ(m.Vertices.Count, 0);
  }
}

TEST(AsciiSTL, ASavedSphereReadsBackWithItsFacetsAndWindings) {
  TTempDir dir;
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 2);
  SaveASCIISTL(dir.File("sphere.stl"), &sphere, nullptr);
  TMemoryStream s;
  s.LoadFromFile(dir.File("sphere.stl"));
  // Through the binary reader, whose size test hands text on.
  TSysModel m;
  // Repair is off, so the counts below come from reading and welding alone: 320 facets write 960
  // corners, which must fall together into 162 vertices.
  m.LoadFromSTLStream(s, nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(m.Facets.Count, 320);
  EXPECT_EQ(m.Vertices.Count, 162);
  meshfix::ExpectConsistent(m);
  for (TSysFacet* f : m.Facets) {
    // The normal is worked out from the corner order, not taken from the stored one, so a swapped
    // pair of corners shows. On a sphere around the origin an outward normal has a positive
    // product with the corner's position.
    TVector3f n = VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()),
                                VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position()));
    EXPECT_GT(VectorDot3f(n, f->Vertex[0]->Position()), 0);
  }
}

}  // namespace
