// PLY files: the layout written, the header and body variants read, the
// files refused, and the files of three well-known open tools.

#include "formats/lyFileFormatUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"
#include "support/ErrorText.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using testsupport::HaveTool;
using testsupport::NumberAfter;
using testsupport::RunCommand;

// Starts the text of every refusal. The table of refused files compares whole messages, the
// truncation tests only this beginning.
constexpr char kPrefix[] = "Unable to load PLY file: ";

// Strings serve as byte buffers in these tests. The length comes from size(), so zero bytes inside
// a binary body are written like any others.
void Write(const std::string& file, const std::string& bytes) {
  WriteWholeFile(file, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string Read(const std::string& file) {
  std::vector<uint8_t> b = ReadWholeFile(file);
  return std::string(b.begin(), b.end());
}

// Little- or big-endian bytes of a value.
template <class T>
std::string Bytes(T value, bool big = false) {
  // Copies the value in the machine's own byte order, which is taken to be little-endian, and
  // reverses it for big: 3 as an int32_t gives 03 00 00 00, or 00 00 00 03.
  std::string s(sizeof(T), '\0');
  std::memcpy(s.data(), &value, sizeof(T));
  if (big) std::reverse(s.begin(), s.end());
  return s;
}

// Positions in list order, and every facet as the list indices of its
// corners in winding order.
struct TMeshShape {
  std::vector<std::array<float, 3>> Positions;
  std::vector<std::array<int, 3>> Facets;
  // Compares the floats exactly, without a tolerance, so it suits only data that went through no
  // rounding.
  bool operator==(const TMeshShape&) const = default;
};

// Overwrites the Tag of every vertex with its list position, which is why the model is not const.
// The vertex loop has to come first, as the facets are then expressed through these tags.
TMeshShape ShapeOf(TSysModel& m) {
  TMeshShape s;
  int i = 0;
  for (TSysVertex* v : m.Vertices) {
    s.Positions.push_back({v->X, v->Y, v->Z});
    v->Tag = i++;
  }
  for (TSysFacet* f : m.Facets) s.Facets.push_back({f->Vertex[0]->Tag, f->Vertex[1]->Tag, f->Vertex[2]->Tag});
  return s;
}

// Every facet as its corner positions in winding order, starting at the
// smallest corner: the same for files that number the vertices otherwise.
std::vector<std::array<std::array<float, 3>, 3>> WoundCorners(const TSysModel& m) {
  std::vector<std::array<std::array<float, 3>, 3>> out;
  for (TSysFacet* f : m.Facets) {
    std::array<std::array<float, 3>, 3> c;
    for (int k = 0; k < 3; ++k) c[k] = {f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z};
    // Rotating keeps the cyclic order: (c, a, b) becomes (a, b, c), while the reversed facet (a,
    // c, b) stays different. Sorting the corners instead would hide a flipped winding.
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out.push_back(c);
  }
  // Makes the order of the facets irrelevant too, so files that list them otherwise still compare
  // equal.
  std::sort(out.begin(), out.end());
  return out;
}

// Each test gets a fresh fixture and with it an own temporary directory.
class PlyFiles : public ::testing::Test {
 protected:
  // Loads the bytes from a file and returns the text of the exception, or "(no error)" when none
  // was thrown. A load that returns something other than 1 without throwing is recorded as a
  // failure here.
  std::string Load(const std::string& bytes, TSysModel& m) {
    // The name is part of some messages: the refusal test puts this same path into the texts it
    // expects.
    const std::string file = dir_.File("case.ply");
    Write(file, bytes);
    return ErrorOf([&] { EXPECT_EQ(LoadPLY(file, &m, nullptr), 1); });
  }
  TTempDir dir_;
};

TEST_F(PlyFiles, WritesTheFixedLayoutAndReadsItBackWithTheSameWindings) {
  TSysModel sphere;
  // Each subdivision step splits a facet into four: 20 * 4 = 80 facets and 10 * 4 + 2 = 42
  // vertices. The larger spheres further down follow the same rule.
  meshfix::MakeSphere(sphere, 1);  // 42 vertices, 80 facets
  const std::string file = dir_.File("sphere.ply");
  TGauge gauge;
  ASSERT_EQ(SavePLY(file, &sphere, &gauge), 1);
  EXPECT_EQ(gauge.GetProgress(), 101);
  const std::string header =
      "ply\nformat binary_little_endian 1.0\ncomment created by Quorin incorporated\nelement vertex 42\n"
      "property float x\nproperty float y\nproperty float z\nelement face 80\n"
      "property list int int vertex_indices\nend_header\n";
  const std::string bytes = Read(file);
  // A vertex is three floats, 12 bytes, and a facet an int count and three int indices, 16 bytes:
  // 504 + 1280 = 1784 bytes after the header.
  ASSERT_EQ(bytes.size(), header.size() + 42 * 12 + 80 * 16);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  // The first facet record: 3 and the file indices of its corners.
  const TSysFacet* first = sphere.Facets.First;
  // The body starts with the vertices, so the first facet lies 504 bytes in. The indices are taken
  // from the tags as they stand after saving, before ShapeOf numbers the vertices anew.
  EXPECT_EQ(bytes.substr(header.size() + 42 * 12, 16), Bytes<int32_t>(3) + Bytes(first->Vertex[0]->Tag) +
                                                           Bytes(first->Vertex[1]->Tag) + Bytes(first->Vertex[2]->Tag));

  TSysModel back;
  // Set back so that the 101 left by saving cannot satisfy the check after loading.
  gauge.SetProgress(0);
  ASSERT_EQ(LoadPLY(file, &back, &gauge), 1);
  EXPECT_EQ(gauge.GetProgress(), 101);
  // Exact equality is fair here, since the floats are stored as their own four bytes in both
  // directions.
  EXPECT_EQ(ShapeOf(back), ShapeOf(sphere));
  meshfix::ExpectConsistent(back);

  // The model's own loader reads them by extension, in any case.
  TSysModel dispatched;
  // Moves the file, so the path in "file" no longer exists from here on.
  std::filesystem::rename(file, dir_.File("sphere.PlY"));
  // Repair is off because the mesh is compared exactly as the file describes it.
  dispatched.LoadFromFile(dir_.File("sphere.PlY"), nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(ShapeOf(dispatched), ShapeOf(sphere));
}

TEST_F(PlyFiles, AMissingFileGivesZeroAndAnEmptyModel) {
  TSysModel m;
  // The model is filled first, so the zero counts below show that the call emptied it. The missing
  // file itself is told by the result 0, not by an exception.
  meshfix::MakeTetrahedron(m);
  EXPECT_EQ(LoadPLY(dir_.File("none.ply"), &m, nullptr), 0);
  EXPECT_EQ(m.Vertices.Count, 0);
  EXPECT_EQ(m.Facets.Count, 0);
}

// One body read in each variant of the header: what the common writers put
// there besides the coordinates and the index list.
TEST_F(PlyFiles, ReadsTheHeaderAndBodyVariants) {
  const std::string tri = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
  const std::string le = "ply\nformat binary_little_endian 1.0\n";
  auto f = [](float v, bool big = false) { return Bytes(v, big); };
  auto i32 = [](int32_t v, bool big = false) { return Bytes(v, big); };
  // Three points with the coordinates 1 to 9, all different, so that a body read at a wrong offset
  // or stride shows in the positions.
  const std::string xyz = f(1) + f(2) + f(3) + f(4) + f(5) + f(6) + f(7) + f(8) + f(9);
  // A complete file and the counts expected from it. Every case with points describes the same
  // three, which lets the loop compare them all with a single list.
  struct TCase {
    const char* Name;
    std::string File;
    int Vertices, Facets;
  } cases[] = {
      {"ascii, CR LF, a uchar after z, the list named vertex_index",
       "ply\r\nformat ascii 1.0\r\ncomment x\r\nobj_info y\r\nelement vertex 3\r\nproperty float x\r\n"
       "property float32 y\r\nproperty float z\r\nproperty uchar quality\r\nelement face 1\r\n"
       "property list uchar int vertex_index\r\nend_header\r\n1 2 3 255\r\n4 5 6 0\r\n7 8 9 17\r\n3 0 1 2\r\n",
       3, 1},
      {"binary, a uchar after z, CR LF after end_header",
       le +
           "element vertex 3\nproperty float x\nproperty float y\nproperty float z\nproperty uchar q\n"
           "element face 1\nproperty list uchar int vertex_indices\nend_header\r\n" +
           f(1) + f(2) + f(3) + "\x01" + f(4) + f(5) + f(6) + "\x02" + f(7) + f(8) + f(9) + "\x03" + "\x03" + i32(0) +
           i32(1) + i32(2),
       3, 1},
      {"binary, scalar face properties after the list, then an edge element",
       le + tri +
           "element face 2\nproperty list uchar uint vertex_indices\nproperty int flags\n"
           "property uchar red\ncomment between\nelement edge 1\nproperty int vertex1\nend_header\n" +
           xyz + "\x03" + i32(0) + i32(1) + i32(2) + i32(77) + "\x05" + "\x03" + i32(2) + i32(1) + i32(0) + i32(78) +
           "\x06" + i32(0),
       3, 2},
      {"ascii, scalar face properties after the list",
       "ply\nformat ascii 1.0\n" + tri +
           "element face 2\nproperty list uchar int vertex_indices\nproperty uchar red\nend_header\n"
           "1 2 3\n4 5 6\n7 8 9\n3 0 1 2 200\n3 2 1 0 201\n",
       3, 2},
      {"big-endian, uchar count and int indices",
       "ply\nformat binary_big_endian 1.0\n" + tri +
           "element face 1\nproperty list uchar int vertex_indices\nend_header\n" + f(1, true) + f(2, true) +
           f(3, true) + f(4, true) + f(5, true) + f(6, true) + f(7, true) + f(8, true) + f(9, true) + "\x03" +
           i32(0, true) + i32(1, true) + i32(2, true),
       3, 1},
      {"double coordinates and ushort count, short indices",
       le +
           "element vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
           "element face 1\nproperty list ushort short vertex_indices\nend_header\n" +
           Bytes(1.0) + Bytes(2.0) + Bytes(3.0) + Bytes(4.0) + Bytes(5.0) + Bytes(6.0) + Bytes(7.0) + Bytes(8.0) +
           Bytes(9.0) + Bytes<uint16_t>(3) + Bytes<uint16_t>(0) + Bytes<uint16_t>(1) + Bytes<uint16_t>(2),
       3, 1},
      {"no face element: a point model", le + tri + "end_header\n" + xyz, 3, 0},
      {"counts of zero",
       le + "element vertex 0\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 0\nproperty list uchar int vertex_indices\nend_header\n",
       0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    // The text of the error is compared, so a case that is refused prints its reason.
    ASSERT_EQ(Load(c.File, m), "(no error)");
    TMeshShape s = ShapeOf(m);
    ASSERT_EQ(m.Vertices.Count, c.Vertices);
    ASSERT_EQ(m.Facets.Count, c.Facets);
    // The case with counts of zero has no positions or facets to look at.
    if (c.Vertices == 3) {
      const std::vector<std::array<float, 3>> expected = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
      EXPECT_EQ(s.Positions, expected);
    }
    if (c.Facets > 0) {
      EXPECT_EQ(s.Facets[0], (std::array<int, 3>{0, 1, 2}));
    }
    // The second facet is wound the other way round. It reads correctly only if the properties
    // behind the first list were passed over by exactly their size, 4 + 1 = 5 bytes in the binary
    // case with an int and a uchar.
    if (c.Facets > 1) {
      EXPECT_EQ(s.Facets[1], (std::array<int, 3>{2, 1, 0}));
    }
  }
}

TEST_F(PlyFiles, RefusesWhatItCannotReadWithTheReason) {
  const std::string axes = "property float x\nproperty float y\nproperty float z\n";
  // Ends inside the vertex element, so a case can append a further vertex property or go on with
  // the next element.
  const std::string le = "ply\nformat binary_little_endian 1.0\nelement vertex 3\n" + axes;
  const std::string asc = "ply\nformat ascii 1.0\nelement vertex 3\n" + axes;
  const std::string list = "property list uchar int vertex_indices\nend_header\n";
  // Three vertices of 12 zero bytes each. The case with the NaN builds its own 36 bytes: 12 zeros,
  // the NaN, then 20 zeros, which makes it the x of the second vertex, reported as point 1 because
  // counting starts at 0.
  const std::string xyz(36, '\0');
  auto i32 = [](int32_t v) { return Bytes(v); };
  // The word FILE in a message stands for the path of the loaded file, which is not known until
  // the test runs.
  struct TCase {
    std::string File;
    std::string Message;
  } cases[] = {
      {"plx\n", "Error: not correct magic in file [plx<>ply]"},
      {"ply\nformt ascii 1.0\n", "Error: not correct format in file [formt<>format]"},
      {"ply\nformat binary_middle_endian 1.0\n",
       "Ply file Error: unsupported file format binary_middle_endian in file [FILE]"},
      {"ply\nformat ascii 1.0\nelement vertex 3\nproperty int x\n", "Ply file Error: unsupported vertex format [int]"},
      {"ply\nformat ascii 1.0\nelement vertex 3\nproperty float y\n", "Error: not correct format in file [y<>x]"},
      {le + "property foo q\n", "Ply file Error: unsupported type [foo]"},
      {asc + "property list uchar int q\n", "Ply file Error: unsupported type [list]"},
      {asc + "element face 1\nproperty list float int vertex_indices\n",
       "Ply file Error: unsupported vertex format [float]"},
      {asc + "element face 1\nproperty list uchar int vertex_indexes\n",
       "Error: not correct format in file [vertex_indexes<>vertex_indices]"},
      {asc + "element face 1\nproperty list uchar int vertex_indices\n",
       "Ply file Error: error in format, missing <end_header>"},
      {asc, "Ply file Error: error in format, missing <end_header>"},
      {"ply\nformat ascii 1.0\nelement vertex -1\n", "Ply file Error: vertex count in model is negative [FILE]"},
      {"ply\nformat ascii 1.0\nelement vertex 4294967296\n",
       "Ply file Error: vertex count in model is too large [FILE]"},
      {le + "element face 2000000000\n" + list + xyz + "\x03" + i32(0) + i32(1) + i32(2),
       "Ply file Error: the file is too short for its 3 vertices and 2000000000 faces [FILE]"},
      {asc + "element face 1\n" + list + "1 2 3 4 5 6 7 8 9 3 0 1",
       "Ply file Error: the file is too short for its 3 vertices and 1 faces [FILE]"},
      {le + "element face 1\n" + list + xyz + "\x04" + i32(0) + i32(1) + i32(2) + i32(0),
       "Ply file Error: format error in face list, only handle triple faces"},
      {le + "element face 1\n" + list + xyz + "\x03" + i32(0) + i32(1) + i32(16777221),
       "List index out of bounds (16777221)"},
      {asc + "element face 1\n" + list + "1 2 3 4 5 6 7 8 9 3 0 1 -1", "List index out of bounds (-1)"},
      {asc + "element face 1\n" + list + "1 2 3 4 5 6 7 8 9 x 0 1 2",
       "Ply file Error: format error in face list, bad list!"},
      {asc + "element face 1\n" + list + "1 2 3 4 5 6 7 8 9 4 0 1 2 0",
       "Ply file Error: format error in face list, only handle triple faces"},
      {asc + "element face 0\n" + list + "1 2 3 4 5 six 7 8 9", "'six' is not a valid floating point value"},
      {le + "element face 0\n" + list + std::string(12, '\0') + Bytes(std::nanf("")) + std::string(20, '\0'),
       "PLY file: point 1 has a coordinate that is not a finite number"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    TSysModel m;
    std::string expected = kPrefix + c.Message;
    // Only the capitalised word is found, so the "Ply file" and "PLY file" in the messages stay as
    // they are.
    if (size_t at = expected.find("FILE"); at != std::string::npos) expected.replace(at, 4, dir_.File("case.ply"));
    // The whole text has to match: rewording a message in the reader means changing it in this
    // table too.
    EXPECT_EQ(Load(c.File, m), expected);
  }
  // What was read before the error stays.
  TSysModel m;
  // Both faces are complete in the bytes, but the second claims four corners and is refused after
  // the first was added, hence one facet below. The returned text is not looked at, as the table
  // covers that refusal.
  Load(le + "element face 2\n" + list + xyz + "\x03" + i32(0) + i32(1) + i32(2) + "\x04" + i32(0) + i32(1) + i32(2) +
           i32(0),
       m);
  EXPECT_EQ(m.Vertices.Count, 3);
  EXPECT_EQ(m.Facets.Count, 1);
}

// The reader takes the header from the file's first bytes and the binary
// body block by block: a header longer than the first read, and records of
// odd sizes that straddle the blocks, read as a file read whole would.
TEST_F(PlyFiles, ReadsLongHeadersAndBodiesOfManyBlocks) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 6);  // 40962 vertices, 81920 facets: 1.6 MB of 13-byte records
  const TMeshShape shape = ShapeOf(sphere);
  // Each comment line is 69 bytes long, so 4348 of them make a header of a little over 300000
  // bytes.
  std::string comments;
  while (comments.size() < 300000) comments += "comment " + std::string(60, 'c') + "\n";
  // The extra uchar makes a vertex record 12 + 1 = 13 bytes; a face record with its uchar count is
  // 1 + 12 = 13 as well. Blocks whose size is no multiple of 13 therefore end inside a record.
  const std::string axes = "property float x\nproperty float y\nproperty float z\nproperty uchar q\n";
  // Both formats carry the same mesh, so they share one expected shape.
  for (const bool ascii : {false, true}) {
    SCOPED_TRACE(ascii ? "ascii" : "binary");
    std::string file = std::string("ply\nformat ") + (ascii ? "ascii" : "binary_little_endian") + " 1.0\n" + comments +
                       "element vertex " + std::to_string(shape.Positions.size()) + "\n" + axes + "element face " +
                       std::to_string(shape.Facets.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const auto& p : shape.Positions)
      file += ascii ? std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " 7\n"
                    : Bytes(p[0]) + Bytes(p[1]) + Bytes(p[2]) + "\x07";
    for (const auto& f : shape.Facets)
      file += ascii ? "3 " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\n"
                    : "\x03" + Bytes(f[0]) + Bytes(f[1]) + Bytes(f[2]);
    TSysModel m;
    ASSERT_EQ(Load(file, m), "(no error)");
    TMeshShape back = ShapeOf(m);
    // Indices are whole numbers and survive the text form, so the facets must match in both
    // formats.
    EXPECT_EQ(back.Facets, shape.Facets);
    // std::to_string rounds the coordinates to six decimals, so only the binary file can give back
    // the same floats.
    if (!ascii) {
      EXPECT_EQ(back.Positions, shape.Positions);
      // Cut inside the last face record: refused, never read past the end.
      TSysModel cut;
      // Two bytes short leaves 11 of the last record's 13. Searching backwards from position 0
      // finds the prefix only at the very start, so this is a test for "begins with"; "(no error)"
      // would fail it.
      EXPECT_EQ(Load(file.substr(0, file.size() - 2), cut).rfind(kPrefix, 0), 0u);
    }
  }
}

// Every cut of a written file short of its whole length is refused with the
// reader's prefix, never read past its end.
TEST_F(PlyFiles, EveryTruncationOfAWrittenFileIsRefused) {
  TSysModel tetra;
  meshfix::MakeTetrahedron(tetra);
  const std::string file = dir_.File("tetra.ply");
  SavePLY(file, &tetra, nullptr);
  const std::string whole = Read(file);
  // Starts with the empty file and goes up to one byte short of the whole, so cuts fall in each
  // header line and in each record. A new model per cut keeps anything from carrying over.
  for (size_t n = 0; n < whole.size(); ++n) {
    TSysModel m;
    const std::string error = Load(whole.substr(0, n), m);
    // Stops at the first cut that is accepted or fails otherwise, and names its length.
    ASSERT_EQ(error.rfind(kPrefix, 0), 0u) << "cut at " << n << ": " << error;
  }
}

// ---------------------------------------------------------------------------
// Files of other tools

class PlyInterop : public PlyFiles {
 protected:
  // Runs before each test below: every tool starts from a file our own writer made, and sphere_
  // stays as the reference for what comes back.
  void SetUp() override {
    meshfix::MakeSphere(sphere_, 2);  // 162 vertices, 320 facets
    ours_ = dir_.File("ours.ply");
    SavePLY(ours_, &sphere_, nullptr);
  }
  TSysModel sphere_;
  std::string ours_;
};

TEST_F(PlyInterop, AssimpReadsOursAndWeReadItsAsciiAndBinaryFilesWithTheSameWindings) {
  // A missing tool skips the test instead of failing it, so the suite also runs on machines
  // without it.
  if (!HaveTool("assimp")) GTEST_SKIP() << "assimp not installed";
  const std::string info = RunCommand("assimp info '" + ours_ + "'");
  // The leading line break ties the label to the start of a line, so the same word further inside
  // a line is not taken for it.
  EXPECT_EQ(NumberAfter(info, "\nVertices:"), 162) << info;
  EXPECT_EQ(NumberAfter(info, "\nFaces:"), 320) << info;
  for (const char* format : {"ply", "plyb"}) {
    SCOPED_TRACE(format);
    const std::string theirs = dir_.File(std::string("assimp_") + format + ".ply");
    RunCommand("assimp export '" + ours_ + "' '" + theirs + "' -f" + format);
    TSysModel m;
    // Also catches a failed export: without a file LoadPLY returns 0.
    ASSERT_EQ(LoadPLY(theirs, &m, nullptr), 1);
    EXPECT_EQ(m.Facets.Count, 320);
    // Compares by position because the tool may number the vertices in its own way. The match is
    // exact for the ASCII file too, so its decimals have to give back the same floats.
    EXPECT_EQ(WoundCorners(m), WoundCorners(sphere_));
  }
}

TEST_F(PlyInterop, WeReadTheMeshesAndPointCloudsOpen3DWrites) {
  const std::string script = dir_.File("write.py");
  // The script takes our file and the output directory as arguments. Its print comes last, so the
  // counts appear only if all four files were written without an exception.
  Write(script,
        "import sys, open3d as o3d\n"
        "m = o3d.io.read_triangle_mesh(sys.argv[1])\n"
        "o3d.io.write_triangle_mesh(sys.argv[2] + '/o3d_binary.ply', m)\n"
        "o3d.io.write_triangle_mesh(sys.argv[2] + '/o3d_ascii.ply', m, write_ascii=True)\n"
        "m.compute_vertex_normals()\n"
        "o3d.io.write_triangle_mesh(sys.argv[2] + '/o3d_normals.ply', m)\n"
        "p = o3d.geometry.PointCloud(m.vertices)\n"
        "p.estimate_normals()\n"
        "o3d.io.write_point_cloud(sys.argv[2] + '/o3d_points.ply', p)\n"
        "print(len(m.vertices), len(m.triangles))\n");
  // Names the system's interpreter by its full path, so that another python3 earlier in the search
  // path, without the package, is not picked.
  const std::string out =
      RunCommand("/usr/bin/python3 '" + script + "' '" + ours_ + "' '" + dir_.Path().string() + "'");
  // An import that fails ends the script before its print, and the empty output is taken as the
  // package missing.
  if (out.empty()) GTEST_SKIP() << "Debian's python3-open3d not installed";
  ASSERT_EQ(out, "162 320\n");
  for (const char* name : {"o3d_binary.ply", "o3d_ascii.ply", "o3d_normals.ply"}) {
    SCOPED_TRACE(name);
    TSysModel m;
    ASSERT_EQ(LoadPLY(dir_.File(name), &m, nullptr), 1);
    EXPECT_EQ(m.Vertices.Count, 162);
    EXPECT_EQ(m.Facets.Count, 320);
    // Doubles written from singles read back exactly; ASCII is rounded.
    if (std::string(name) != "o3d_ascii.ply") {
      EXPECT_EQ(WoundCorners(m), WoundCorners(sphere_));
    }
  }
  // The cloud has estimated normals, so its vertices carry properties behind the coordinates that
  // the reader must pass over. Without faces the model has to count as a point cloud.
  TSysModel points;
  ASSERT_EQ(LoadPLY(dir_.File("o3d_points.ply"), &points, nullptr), 1);
  EXPECT_EQ(points.Vertices.Count, 162);
  EXPECT_TRUE(points.IsPointCloud());
}

TEST_F(PlyInterop, WeReadWhatMeshlabserverWrites) {
  // The program is started through xvfb-run, which gives it a virtual display, so both are needed.
  if (!HaveTool("meshlabserver") || !HaveTool("xvfb-run")) GTEST_SKIP() << "meshlabserver or xvfb-run not installed";
  // Without and with vertex normals and quality.
  for (const char* mask : {"", " -m vn vq"}) {
    SCOPED_TRACE(mask);
    const std::string theirs = dir_.File("meshlab.ply");
    RunCommand("xvfb-run -a meshlabserver -i '" + ours_ + "' -o '" + theirs + "'" + mask);
    TSysModel m;
    ASSERT_EQ(LoadPLY(theirs, &m, nullptr), 1);
    EXPECT_EQ(m.Vertices.Count, 162);
    EXPECT_EQ(m.Facets.Count, 320);
    // Holds for both runs: the added normals and quality must not shift or change the coordinates
    // read.
    EXPECT_EQ(WoundCorners(m), WoundCorners(sphere_));
  }
}

}  // namespace
