// The small point, grid and slice formats: MBF points, FEM node/element
// pairs, MPV and MOD cylindrical grids, SEC and ASL slices.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

// The bytes come back unchanged, so CR LF line ends survive for Lines to split on and the column
// widths can be counted.
std::string FileFormatunitSmallFormatsFileText(const std::string& name) {
  const std::vector<uint8_t> bytes = ReadWholeFile(name);
  return std::string(bytes.begin(), bytes.end());
}

// Binary mode keeps "\n" and "\r\n" exactly as the test spells them. An earlier file of that name
// is replaced, and the temporary stream closes at the end of the statement, before a loader opens
// the file.
void SmallFormatsWriteText(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

std::string Int32Bytes(int32_t v) {
  std::string out(4, '\0');
  // Low byte first on any host: 2 gives 02 00 00 00. The cast to unsigned makes -1 shift as FF FF
  // FF FF, which the negative count case relies on.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

std::string FloatBytes(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) {
    uint32_t bits;
    // Copies the bit pattern rather than converting the value, so a NaN also reaches the file as
    // it is.
    std::memcpy(&bits, &v, 4);
    out += Int32Bytes(static_cast<int32_t>(bits));
  }
  return out;
}

using TPoints = std::vector<std::array<float, 3>>;

// Keeps the model's vertex order, so tests can index a point by its place in the file. Comparisons
// with the result are exact, without a tolerance.
TPoints Positions(const TSysModel& m) {
  TPoints out;
  for (TSysVertex* v : m.Vertices) out.push_back({v->X, v->Y, v->Z});
  return out;
}

class SmallFormats : public ::testing::Test {
 protected:
  TTempDir dir_;
  TRecordingMessageSink sink_;
  // Built from sink_, so it must stay declared after it: members are destroyed in reverse order,
  // and the sink then outlives the scope that uses it.
  TScopedMessageSink scoped_{sink_};
};

// ---------------------------------------------------------------------------
// MBF

TEST_F(SmallFormats, MBFPointsFollowTheMarkerAndABadCountIsRefused) {
  // A count of 4 bytes and two points of 12 bytes each, 28 bytes in all.
  const std::string twoPoints = Int32Bytes(2) + FloatBytes({1, 2, 3, -4, 5.5f, 6});
  // In "##<" the first hash takes the second as its byte, so no marker is seen and the file loads
  // with no points. The count of 3 needs 36 bytes of coordinates where only 24 follow. The last
  // case gives its length explicitly because the literal holds a zero byte; it leaves two of the
  // count's four bytes.
  const struct {
    const char* Name;
    std::string Bytes;
    bool Ok;
    int32_t Points;
    // Null where the wording in the brackets is not checked; a failing case then tests the start
    // of the message alone.
    const char* Reason;
  } cases[] = {
      {"no marker", "just a header", true, 0, nullptr},
      {"marker after a hash that takes its byte", "head#x#<" + twoPoints, true, 2, nullptr},
      {"a hash taking the next hash", "##<" + twoPoints, true, 0, nullptr},
      {"count beyond the file", "#<" + Int32Bytes(3) + FloatBytes({1, 2, 3, 4, 5, 6}), false, 0,
       "the file holds fewer points than its count of 3"},
      {"negative count", "#<" + Int32Bytes(-1), false, 0, "the file holds fewer points than its count of -1"},
      {"no finite number", "#<" + Int32Bytes(1) + FloatBytes({1, NAN, 3}), false, 0,
       "MBF file: point 0 has a coordinate that is not a finite number"},
      {"count cut short", std::string("#<\x01\x00", 4), false, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SmallFormatsWriteText(dir_.File("p.mbf"), c.Bytes);
    TSysModel m;
    TGauge gauge;
    // The sink lives as long as the test, so messages of the previous case must go before this one
    // counts its own.
    sink_.Clear();
    EXPECT_EQ(LoadMBFPoints(dir_.File("p.mbf"), &m, &gauge), c.Ok);
    EXPECT_EQ(m.Vertices.Count, c.Points);
    if (c.Ok) {
      EXPECT_EQ(sink_.Count(), 0u);
      // Progress must reach the end even when no marker was found and no point was read.
      EXPECT_EQ(gauge.GetProgress(), 100);
    } else {
      // rfind from position 0 can match only at the very start, which makes this a prefix test.
      EXPECT_EQ(sink_.LastText().rfind("Unable to read MBF file (", 0), 0u);
      if (c.Reason) {
        EXPECT_EQ(sink_.LastText(), std::string("Unable to read MBF file (") + c.Reason + ")");
      }
    }
  }
  SmallFormatsWriteText(dir_.File("p.mbf"), "#<" + twoPoints);
  TSysModel m;
  ASSERT_TRUE(LoadModelFromFile(&m, dir_.File("p.mbf"), false, false, false, nullptr));
  EXPECT_EQ(Positions(m), (TPoints{{1, 2, 3}, {-4, 5.5f, 6}}));
  // The model still holds the two points of the load above. This file announces five and holds
  // none, and the failed load must leave the model empty.
  SmallFormatsWriteText(dir_.File("p.mbf"), "#<" + Int32Bytes(5));
  EXPECT_FALSE(LoadModelFromFile(&m, dir_.File("p.mbf"), false, false, false, nullptr));
  EXPECT_EQ(m.Vertices.Count, 0);
}

// ---------------------------------------------------------------------------
// FEM

void AddTriangle(TSysModel& m, const TVector3f& a, const TVector3f& b, const TVector3f& c) {
  TSysVertex* va = m.AddVertex(a);
  TSysVertex* vb = m.AddVertex(b);
  m.AddFacet(va, vb, m.AddVertex(c));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  // Only CR LF ends a line, and text after the last one is dropped: "a\r\nb" gives just "a". A
  // file with bare LF would give no lines, so the line counts also check the line ends.
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(text.substr(at, end - at));
  return out;
}

// Nodes 1 to 3 are the corners, 4 to 6 the midpoints of the sides 1-2, 2-3 and 3-1, and 7 is the
// centroid. Each quad runs from a corner to the next midpoint, the centroid and the previous
// midpoint, as in 1 4 7 6. The import cuts each quad into two triangles.
TEST_F(SmallFormats, OneTriangleExportsAsSevenNodesAndThreeQuadsAndImportsAsSixTriangles) {
  TSysModel m;
  AddTriangle(m, {0, 0, 0}, {3, 0, 0}, {0, 3, -1.5f});
  ExportFEMFiles(dir_.File("model_elem.dat"), &m, nullptr);
  // The node file's name is the element file's in upper case with ELEM turned into NODE, while the
  // element file keeps the spelling it was given. On a case-sensitive file system the test must
  // ask for exactly this name.
  const std::vector<std::string> nodes = Lines(FileFormatunitSmallFormatsFileText(dir_.File("MODEL_NODE.DAT")));
  ASSERT_EQ(nodes.size(), 7u);
  // 8 columns for the node number and 20 for each of the three coordinates.
  for (const std::string& line : nodes) EXPECT_EQ(line.size(), 68u);
  EXPECT_EQ(nodes[0], "       1        0.0000000000        0.0000000000        0.0000000000");
  EXPECT_EQ(nodes[3], "       4        1.5000000000        0.0000000000        0.0000000000");
  EXPECT_EQ(nodes[6], "       7        1.0000000000        1.0000000000       -0.5000000000");
  const std::vector<std::string> elements = Lines(FileFormatunitSmallFormatsFileText(dir_.File("model_elem.dat")));
  ASSERT_EQ(elements.size(), 3u);
  // Fourteen columns of six characters: the four node numbers come first and the element's own
  // number last.
  EXPECT_EQ(elements[0], "     1     4     7     6     0     0     0     0     2     2     1     1     0     1");
  EXPECT_EQ(elements[1], "     2     5     7     4     0     0     0     0     2     2     1     1     0     2");
  EXPECT_EQ(elements[2], "     3     6     7     5     0     0     0     0     2     2     1     1     0     3");

  TSysModel back;
  ASSERT_TRUE(LoadModelFromFile(&back, dir_.File("model_elem.dat"), false, false, false, nullptr));
  EXPECT_EQ(back.Vertices.Count, 7);
  EXPECT_EQ(back.Facets.Count, 6);
  // Index 4 is node 5, halfway between (3, 0, 0) and (0, 3, -1.5).
  EXPECT_EQ(Positions(back)[4], (std::array<float, 3>{1.5f, 1.5f, -0.75f}));
}

TEST_F(SmallFormats, SidesShareTheirMidpointNodeHoweverFineTheMesh) {
  // Two pairs of triangles: one at unit size, one so fine that different
  // sides' midpoints lie within 0.1 of each other.
  for (float scale : {1.0f, 0.01f}) {
    SCOPED_TRACE(scale);
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({scale, 0, 0});
    TSysVertex* c = m.AddVertex({0, scale, 0});
    TSysVertex* d = m.AddVertex({scale, scale, 0});
    m.AddFacet(a, b, c);
    // The common side runs from b to c in the first facet and from c to b in this one, so its
    // midpoint must be found whichever way the side is run.
    m.AddFacet(b, d, c);
    ExportFEMFiles(dir_.File("pairELEM.DAT"), &m, nullptr);
    // Four corners, five sides, two centroids.
    EXPECT_EQ(Lines(FileFormatunitSmallFormatsFileText(dir_.File("PAIRNODE.DAT"))).size(), 11u);
    // Three quads for each of the two triangles.
    EXPECT_EQ(Lines(FileFormatunitSmallFormatsFileText(dir_.File("pairELEM.DAT"))).size(), 6u);
  }
}

TEST_F(SmallFormats, FEMNamesLineEndsAndRefusals) {
  TSysModel m;
  AddTriangle(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // Names that are no element file write and read nothing.
  for (const char* name : {"model.dat", "model_elem.txt"}) {
    ExportFEMFiles(dir_.File(name), &m, nullptr);
    EXPECT_FALSE(std::ifstream(dir_.File(name)).good()) << name;
    TSysModel untouched;
    // One vertex beforehand shows that the import neither clears the model nor adds to it.
    untouched.AddVertex({1, 1, 1});
    // The file has to exist for the import, so that its name and not its absence is what makes the
    // import do nothing.
    SmallFormatsWriteText(dir_.File(name), "x");
    ImportFEMFiles(dir_.File(name), &untouched, nullptr);
    EXPECT_EQ(untouched.Vertices.Count, 1) << name;
  }
  // Written by another program: LF line ends, a line of two coordinates, a
  // node file whose name is in lower case.
  SmallFormatsWriteText(dir_.File("lf_node.dat"),
                        "       1        1.0000000000        2.0000000000        3.0000000000\n"
                        "       2        4.0000000000        5.0000000000\n"
                        "       3       -1.0000000000        0.0000000000        0.5000000000\n");
  const std::string rest = "     0     0     0     0     2     2     1     1     0     1\n";
  // The fourth node repeats the second, yet the quad still counts as two facets below.
  SmallFormatsWriteText(dir_.File("lf_elem.dat"), "     1     2     3     2" + rest);
  TSysModel lf;
  ImportFEMFiles(dir_.File("lf_elem.dat"), &lf, nullptr);
  // The second node's missing third coordinate reads as 0.
  EXPECT_EQ(Positions(lf), (TPoints{{1, 2, 3}, {4, 5, 0}, {-1, 0, 0.5f}}));
  EXPECT_EQ(lf.Facets.Count, 2);

  // Node numbers start at 1 and the node file has three, so 4 is out of range.
  SmallFormatsWriteText(dir_.File("lf_elem.dat"), "     1     2     4     2" + rest);
  EXPECT_THROW(ImportFEMFiles(dir_.File("lf_elem.dat"), &lf, nullptr), EListError);
  SmallFormatsWriteText(dir_.File("lf_elem.dat"), "     1     x     3     2" + rest);
  EXPECT_THROW(ImportFEMFiles(dir_.File("lf_elem.dat"), &lf, nullptr), EConvertError);
  // The two failed imports leave the three nodes once, neither removed nor piled up to six or
  // nine.
  EXPECT_EQ(lf.Vertices.Count, 3);

  // Coordinates wider than their columns: nothing is written.
  TSysModel wide;
  // 1e10 with ten decimals takes 22 characters, two more than a coordinate's column.
  AddTriangle(wide, {0, 0, 0}, {1e10f, 0, 0}, {0, 1, 0});
  EXPECT_THROW(ExportFEMFiles(dir_.File("wide_elem.dat"), &wide, nullptr), EWriteError);
  EXPECT_FALSE(std::ifstream(dir_.File("wide_elem.dat")).good());
  EXPECT_FALSE(std::ifstream(dir_.File("WIDE_NODE.DAT")).good());
}

// ---------------------------------------------------------------------------
// MPV and MOD

TEST_F(SmallFormats, TheToolsReachGivesTheSameRadiiAsEveryNode) {
  const int32_t rows = 3;
  std::vector<float> values(static_cast<size_t>(rows) * 720);
  // Small and large radii, and a tool centre inside the axis.
  for (size_t k = 0; k < values.size(); ++k) values[k] = 6 + 2 * std::sin(static_cast<float>(k) * 0.05f);
  // The first half of the second row, at radii from 60 to 60.6 beside neighbours between 4 and 8.
  for (size_t k = 720; k < 1080; ++k) values[k] = 60 + 0.1f * static_cast<float>(k % 7);
  // Row 2, column 60, since 1500 = 2 * 720 + 60.
  values[1500] = -50;
  const std::vector<float> reach = CylindricalGridRadii(values, rows, /*FullLoop=*/false);
  const std::vector<float> every = CylindricalGridRadii(values, rows, /*FullLoop=*/true);
  ASSERT_EQ(reach.size(), every.size());
  // Compared without a tolerance: limiting the search to the tool's reach may save work but must
  // not change a single bit of the result.
  for (size_t k = 0; k < reach.size(); ++k) ASSERT_EQ(reach[k], every[k]) << k;
  // Where the tool sits lower than its neighbours, the node lies on its path.
  EXPECT_LT(*std::min_element(reach.begin(), reach.end()), 4.1f);
}

TEST_F(SmallFormats, GridFilesGiveOnePointPerNodeAtTheToolsRadius) {
  const struct {
    const char* Name;
    size_t Offset;
    int32_t Rows;
  } formats[] = {{"grid.mod", 320, 148}, {"grid.mpv", 61760, 211}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.Name);
    // The filler stands for the header, which the loaders skip by its length alone.
    std::string bytes(f.Offset, 'h');
    for (int32_t k = 0; k < f.Rows * 720; ++k) bytes += FloatBytes({7.5f});
    SmallFormatsWriteText(dir_.File(f.Name), bytes);
    TSysModel m;
    ASSERT_TRUE(LoadModelFromFile(&m, dir_.File(f.Name), false, false, false, nullptr));
    ASSERT_EQ(m.Vertices.Count, f.Rows * 720);
    int32_t k = 0;
    for (TSysVertex* v : m.Vertices) {
      const int32_t row = k / 720, column = k % 720;
      // X also grows along a row, so the points form a helix that advances 1.95 per turn. Row 1,
      // column 360 lies at 1.5 * 1.95 = 2.925.
      ASSERT_FLOAT_EQ(v->X, (static_cast<float>(row) + static_cast<float>(column) / 720.0f) * 1.95f) << k;
      ASSERT_NEAR(std::hypot(v->Y, v->Z), 7.5, 1e-3) << k;
      ++k;
    }
    // One value short of the grid.
    SmallFormatsWriteText(dir_.File(f.Name), bytes.substr(0, bytes.size() - 4));
    EXPECT_FALSE(LoadModelFromFile(&m, dir_.File(f.Name), false, false, false, nullptr));
    // Called directly, the loader throws; LoadModelFromFile turns the same failure into false. The
    // row count tells the two formats apart here.
    EXPECT_THROW(f.Rows == 148 ? LoadMOD(dir_.File(f.Name), &m) : LoadMPV(dir_.File(f.Name), &m), EReadError);
  }
}

// ---------------------------------------------------------------------------
// SEC and ASL

// A SEC file: two lines, the three counts, fifteen lines, the points.
std::string SECFile(int a, int b, int c, const std::vector<std::string>& points) {
  std::string text =
      "title\r\nunit\r\n" + std::to_string(a) + "\r\n" + std::to_string(b) + "\r\n" + std::to_string(c) + "\r\n";
  for (int i = 6; i <= 20; ++i) text += "skipped " + std::to_string(i) + "\r\n";
  for (const std::string& p : points) text += p + "\r\n";
  return text;
}

// Slices of P points on circles, X = slice number.
std::vector<std::string> SlicePoints(int slices, int points, bool comma) {
  std::vector<std::string> out;
  for (int s = 0; s < slices; ++s)
    for (int j = 0; j < points; ++j) {
      // Six decimals, with two blanks and then one between the numbers, so the readers must accept
      // separators of different width.
      std::string line = std::to_string(s) + "  " + std::to_string(std::cos(j * 2 * M_PI / points)) + " " +
                         std::to_string(std::sin(j * 2 * M_PI / points));
      if (comma)
        for (char& ch : line)
          if (ch == '.') ch = ',';
      out.push_back(line);
    }
  return out;
}

// The slice count is the sum of the three numbers: 4 + 4 + 2 = 10. Ten slices of 36 make nine
// closed bands of 36 quads, hence 2 * 9 * 36 = 648 facets. Where no band can be made, the points
// load alone and the load still succeeds.
TEST_F(SmallFormats, SECSlicesBecomeABandWhenTheyFormAGrid) {
  const struct {
    const char* Name;
    int Counts[3];
    int Points;
    int32_t Facets;
  } cases[] = {
      {"10 slices of 36", {10, 0, 0}, 360, 2 * 9 * 36}, {"a count split over three lines", {4, 4, 2}, 360, 2 * 9 * 36},
      {"not a multiple", {10, 0, 0}, 361, 0},           {"no slice count", {0, 0, 0}, 360, 0},
      {"a negative count", {-10, 0, 0}, 360, 0},        {"one slice", {1, 0, 0}, 36, 0},
      {"slices of two points", {18, 0, 0}, 36, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // All points get X = 0, so the slices can come only from the counts in the header, unlike in
    // ASL.
    std::vector<std::string> points = SlicePoints(1, c.Points, /*comma=*/true);
    // A normal after the point is read and not kept.
    points[0] += " 0,0 0 1";
    // The blank line ends the points, and the text after it must not be parsed as one.
    SmallFormatsWriteText(dir_.File("s.sec"),
                          SECFile(c.Counts[0], c.Counts[1], c.Counts[2], points) + "\r\nignored\r\n");
    TSysModel m;
    ASSERT_TRUE(LoadModelFromFile(&m, dir_.File("s.sec"), false, false, false, nullptr));
    EXPECT_EQ(m.Vertices.Count, c.Points);
    EXPECT_EQ(m.Facets.Count, c.Facets);
  }
  TSysModel m;
  SmallFormatsWriteText(dir_.File("s.sec"), SECFile(2, 0, 0, {"1 2 3", "4 x 6"}));
  EXPECT_THROW(LoadSEC(dir_.File("s.sec"), &m), EConvertError);
  // The point before the bad line stays in the model.
  EXPECT_EQ(m.Vertices.Count, 1);
}

std::string ASLFile(const std::string& header, const std::vector<std::string>& points) {
  std::string text = header;
  for (const std::string& p : points) text += "pt " + p + "\n";
  return text;
}

TEST_F(SmallFormats, ASLSlicesAreRunsOfEqualXAndTheHeaderMustAnnounceThem) {
  TSysModel m;
  // The header mixes cases, puts blanks around the equals sign and has a line with two of them;
  // none of this may hide the two sizes.
  SmallFormatsWriteText(dir_.File("a.asl"),
                        ASLFile("Name = x=y\n DimSlice = 4\nnumslices=2\nbody\n", SlicePoints(2, 4, /*comma=*/false)));
  ASSERT_TRUE(LoadModelFromFile(&m, dir_.File("a.asl"), false, false, false, nullptr));
  EXPECT_EQ(m.Vertices.Count, 8);
  // One band between two slices of four points, closed around: 2 * 1 * 4.
  EXPECT_EQ(m.Facets.Count, 8);
  // Index 5 is the second point of slice 1, at a quarter turn. Its cosine was printed as 0.000000,
  // so the exact comparison holds.
  EXPECT_EQ(Positions(m)[5], (std::array<float, 3>{1, 0, 1}));

  // Slices of different lengths: points only.
  std::vector<std::string> uneven = SlicePoints(2, 4, /*comma=*/false);
  // Moves the last point of slice 0 to X = 1. The total still matches 2 * 4, but the runs are now
  // three and five points long.
  uneven[3] = "1 0 0";
  SmallFormatsWriteText(dir_.File("a.asl"), ASLFile("DIMSLICE=4\nNUMSLICES=2\n\n", uneven));
  LoadASL(dir_.File("a.asl"), &m);
  // Eight and not sixteen: loading replaces the points already in the model.
  EXPECT_EQ(m.Vertices.Count, 8);
  EXPECT_EQ(m.Facets.Count, 0);

  SmallFormatsWriteText(dir_.File("a.asl"), ASLFile("NUMSLICES=2\nBODY\n", SlicePoints(2, 4, /*comma=*/false)));
  try {
    LoadASL(dir_.File("a.asl"), &m);
    ADD_FAILURE() << "a header without DIMSLICE was read";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid ASL file header");
  }
  SmallFormatsWriteText(dir_.File("a.asl"),
                        ASLFile("DIMSLICE=4\nNUMSLICES=3\nBODY\n", SlicePoints(2, 4, /*comma=*/false)));
  try {
    LoadASL(dir_.File("a.asl"), &m);
    // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW because
    // the message is checked too.
    ADD_FAILURE() << "a file short of its points was read";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "ASL file: 8 point lines of the 12 its header announces");
  }
  EXPECT_EQ(m.Vertices.Count, 8);
}

TEST_F(SmallFormats, TheSliceGridMustHoldEveryVertex) {
  TSysModel m;
  for (int i = 0; i < 7; ++i) m.AddVertex({static_cast<float>(i), 0, 0});
  try {
    TriangulateSliceGrid(&m, 2, 4);
    ADD_FAILURE() << "7 vertices taken for 2 slices of 4";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Wrong number of vertices for slice triangulation");
  }
  // 7 * 1 matches the vertex count, so nothing is thrown, but slices of a single point have no
  // sides to join.
  TriangulateSliceGrid(&m, 7, 1);
  EXPECT_EQ(m.Facets.Count, 0);
}

}  // namespace
