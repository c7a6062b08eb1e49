// Loading a model file by its extension: finding the file (z3 twin, program
// folder), the rows, SwapNormals, the compact PTA question, and failures
// that answer False.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "formats/lyFileFormatUnit.h"
#include "formats/niFileFormatunit.h"
#include "formats/wyCompressionComponentA.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/files/PTABytes.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

using ptabytes::TBytes;

void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
  // a loader opens the file.
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first facet's corners, to tell a flipped winding.
std::array<float, 9> FirstFacet(const TSysModel& m) {
  // The model needs at least one facet, since First is used without a check.
  const TSysFacet* f = m.Facets.First;
  std::array<float, 9> out{};
  for (int k = 0; k < 3; ++k) {
    // Corner k fills slots 3k to 3k + 2, so exchanging slots 0 to 2 with 3 to 5 exchanges the
    // first two corners.
    out[3 * k] = f->Vertex[k]->X;
    out[3 * k + 1] = f->Vertex[k]->Y;
    out[3 * k + 2] = f->Vertex[k]->Z;
  }
  return out;
}

// Gives each test its own data folder, a separate program folder named through WB_PROGRAM_DIR, and
// a sink that records messages and supplies scripted answers. The two meshes differ in facet
// count, 4 against 80, so a count tells which file was read.
class LoadModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("WB_PROGRAM_DIR", program_.Path().string().c_str(), 1);
    meshfix::MakeTetrahedron(tetra_);
    meshfix::MakeSphere(sphere_, 1);  // 80 facets
  }
  // Keeps the setting from reaching tests that run later in the same process.
  void TearDown() override { ::unsetenv("WB_PROGRAM_DIR"); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  void SaveZ3(TSysModel& m, const std::string& name) {
    TwyCompressionComponentA z3;
    z3.LossLess = true;
    z3.SaveToFile(&m, name);
  }
  // The three flags are easy to mix up: z3 prefers the twin, swap flips the facets, center moves
  // the model to the origin.
  bool Load(TSysModel& m, const std::string& name, bool z3 = false, bool swap = false, bool center = false) {
    return LoadModelFromFile(&m, name, z3, swap, center, nullptr);
  }
  TTempDir dir_;
  TTempDir program_{};
  TSysModel tetra_, sphere_;
  TRecordingMessageSink sink_;
  // Built from sink_, so it has to be declared after it; it is then also destroyed before it.
  TScopedMessageSink scoped_{sink_};
};

TEST_F(LoadModel, PrefersTheZ3TwinWhenAskedAndLoadsATwinFoundInPlaceOfAMissingSTL) {
  tetra_.SaveToSTLFile(File("part.stl"), nullptr);
  SaveZ3(sphere_, File("part.z3"));
  TSysModel m;
  ASSERT_TRUE(Load(m, File("part.stl"), true));
  EXPECT_EQ(m.Facets.Count, 80);
  // Loads into the model that already holds the sphere: 4 facets, not 84, shows that a load
  // replaces the mesh.
  ASSERT_TRUE(Load(m, File("part.stl"), false));
  EXPECT_EQ(m.Facets.Count, 4);
  // Only the twin exists: it is what loads.
  SaveZ3(sphere_, File("only.z3"));
  // The twin is found although it was not asked for, and although the extension is in capitals.
  ASSERT_TRUE(Load(m, File("only.STL"), false));
  EXPECT_EQ(m.Facets.Count, 80);
  EXPECT_EQ(sink_.Count(), 0u);
}

TEST_F(LoadModel, APointFileLoadsItselfBesideAZ3MeshOfTheSameName) {
  // The sphere's mesh beside each point file, and beside a PLY, which still
  // gives way to it.
  for (const char* name : {"scan.pts", "scan.asc", "scan.pta"}) tetra_.SavePointFile(File(name), nullptr, 0, 100);
  // One twin serves all three point files, as they share the base name "scan".
  SaveZ3(sphere_, File("scan.z3"));
  SavePLY(File("part.ply"), &tetra_, nullptr);
  SaveZ3(sphere_, File("part.z3"));
  // The point files must give the tetrahedron's 4 vertices and no facets; the PLY gives way to the
  // sphere with 42 and 80.
  for (auto [name, vertices, facets] : {std::tuple{"scan.pts", 4, 0}, std::tuple{"scan.asc", 4, 0},
                                        std::tuple{"scan.pta", 4, 0}, std::tuple{"part.ply", 42, 80}}) {
    SCOPED_TRACE(name);
    TSysModel m;
    ASSERT_TRUE(Load(m, File(name), /*z3=*/true));
    EXPECT_EQ(m.Vertices.Count, vertices);
    EXPECT_EQ(m.Facets.Count, facets);
  }
}

TEST_F(LoadModel, AFileMissingFromItsFolderIsTakenFromTheProgramFolder) {
  SavePLY(program_.File("shape.ply"), &tetra_, nullptr);
  // Neither folder holds the file. The second name also needs its backslashes taken as separators,
  // or "shape.ply" could not be split off.
  for (const std::string& name : {File("elsewhere/shape.ply"), std::string("c:\\scans\\shape.ply")}) {
    SCOPED_TRACE(name);
    TSysModel m;
    ASSERT_TRUE(Load(m, name));
    EXPECT_EQ(m.Facets.Count, 4);
    EXPECT_EQ(m.RenderInvalid, 1);
  }
}

TEST_F(LoadModel, AnswersFalseAndLeavesTheModelWhenNothingCanBeRead) {
  WriteFile(File("note.foo"), {1, 2, 3});
  WriteFile(File("part.igs"), {1, 2, 3});
  WriteFile(File("scene.wrl"), {1, 2, 3});
  // A missing file, an unknown extension and an IGES file with no usable content.
  for (const char* name : {"absent.stl", "note.foo", "part.igs"}) {
    SCOPED_TRACE(name);
    TSysModel m;
    // Filled beforehand, so that a load which cleared the model before failing would show.
    meshfix::MakeTetrahedron(m);
    EXPECT_FALSE(Load(m, File(name)));
    EXPECT_EQ(m.Facets.Count, 4) << "untouched";
  }
  // The file exists here, so it is the null model that has to be answered with False.
  EXPECT_FALSE(LoadModelFromFile(nullptr, File("scene.wrl"), false, false, false, nullptr));
  // A reader that refuses: the model loader's row for VRML, a damaged STL.
  WriteFile(File("bad.stl"), std::vector<uint8_t>(90, 7));
  // Read as binary STL, the 90 bytes announce 0x07070707 facets after the 80-byte header but hold
  // only 6 bytes of them. Only the answer is checked here, not the model's state.
  for (const char* name : {"scene.wrl", "bad.stl"}) {
    TSysModel m;
    EXPECT_FALSE(Load(m, File(name))) << name;
  }
  // A z3 file of an unknown type says so once and is no success.
  WriteFile(File("odd.z3"), std::vector<uint8_t>(300, 0));
  TSysModel m;
  EXPECT_FALSE(Load(m, File("odd.z3")));
  // The sink counts from the start of the test, so this also shows that the failures above gave no
  // message.
  EXPECT_EQ(sink_.Count(), 1u);
  EXPECT_EQ(m.Facets.Count, 0);
}

TEST_F(LoadModel, AnEmptyNameReadsNothingButFinishesTheModel) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  // Normal and flag are spoilt first, so the checks below can pass only if the load recomputes the
  // one and sets the other.
  m.Facets.First->Normal = {0, 0, 0};
  m.RenderInvalid = 0;
  ASSERT_TRUE(Load(m, "", false, false, true));
  EXPECT_EQ(m.Facets.Count, 4);
  EXPECT_NEAR(VectorLength3f(m.Facets.First->Normal), 1.0f, 1e-6f);
  EXPECT_EQ(m.RenderInvalid, 1);
}

TEST_F(LoadModel, SwapNormalsFlipsOnlyTheModelLoadersFormats) {
  tetra_.SaveToSTLFile(File("t.stl"), nullptr);
  SavePLY(File("t.ply"), &tetra_, nullptr);
  SaveZ3(tetra_, File("t.z3"));
  SaveModelToHPS(File("t.hps"), &tetra_, nullptr);
  for (auto [name, flips] :
       {std::pair{"t.stl", true}, std::pair{"t.ply", true}, std::pair{"t.z3", false}, std::pair{"t.hps", false}}) {
    SCOPED_TRACE(name);
    TSysModel plain, swapped;
    ASSERT_TRUE(Load(plain, File(name)));
    // Compared with a plain load of the same file, not with tetra_, so whatever the format does to
    // order or rounding cancels out.
    ASSERT_TRUE(Load(swapped, File(name), false, true));
    std::array<float, 9> expected = FirstFacet(plain);
    // A flipped facet has its first two corners exchanged.
    if (flips) std::swap_ranges(expected.begin(), expected.begin() + 3, expected.begin() + 3);
    EXPECT_EQ(FirstFacet(swapped), expected);
  }
}

TEST_F(LoadModel, CentresWhenAsked) {
  TSysModel far;
  meshfix::MakeTetrahedron(far);
  // Moves the mesh well away from the origin along x, the one axis checked below.
  for (TSysVertex* v : far.Vertices) v->X += 100;
  SavePLY(File("far.ply"), &far, nullptr);
  TSysModel m;
  ASSERT_TRUE(Load(m, File("far.ply"), false, false, true));
  float b[6];
  m.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  // The lower and upper x bounds cancel when the model is centred; the tolerance allows for float
  // rounding.
  EXPECT_NEAR(b[0] + b[1], 0, 1e-4);
}

// A version-8 PTA file of Count points at distinct places: the first with
// scan data when FirstHasScanData, the others without data.
void WriteLargePTA(const std::string& name, int32_t count, bool firstHasScanData) {
  TBytes b;
  // 8 bytes for version and count, 13 for each point (three floats and a flag), and 16 for the one
  // set of scan data.
  b.bytes.reserve(8 + 13 * size_t(count) + 16);
  b.I32(8).I32(count);
  for (int32_t i = 0; i < count; ++i) {
    // Point 999999 lands at (999, 999), so no two points coincide.
    b.V3(float(i % 1000), float(i / 1000), 0);  // NOLINT(bugprone-integer-division): rows of 1000
    if (i == 0 && firstHasScanData) {
      // Flag 1 is followed by four floats; with flag 0 the next point follows at once.
      b.U8(1).F32(50).V3(0, 0, 1);
    } else {
      b.U8(0);
    }
  }
  WriteFile(name, b.bytes);
}

TEST_F(LoadModel, LargePTAFilesWithScanDataAreOfferedAsACompactCloud) {
  // The three files stand on either side of the two conditions: one point too few, both met, and
  // enough points but no scan data.
  WriteLargePTA(File("below.pta"), 999999, /*firstHasScanData=*/true);
  WriteLargePTA(File("large.pta"), 1000000, /*firstHasScanData=*/true);
  WriteLargePTA(File("plain.pta"), 1000000, /*firstHasScanData=*/false);
  EXPECT_FALSE(IsLargeScanDataPTA(File("below.pta")));
  EXPECT_TRUE(IsLargeScanDataPTA(File("large.pta")));
  EXPECT_FALSE(IsLargeScanDataPTA(File("plain.pta")));

  TSysModel m;
  ASSERT_TRUE(Load(m, File("below.pta")));
  EXPECT_EQ(sink_.Count(), 0u) << "no question below a million points";
  EXPECT_EQ(m.Vertices.Count, 999999);

  // No: the vertex-list reader, into a model whose facets go first.
  meshfix::MakeTetrahedron(m);
  // The answer must be queued before the load, which asks its question while it runs.
  sink_.ScriptAnswer(mrNo);
  ASSERT_TRUE(Load(m, File("large.pta")));
  ASSERT_EQ(sink_.Count(), 1u);
  const TMessageRequest question = sink_.Requests()[0];
  EXPECT_EQ(question.Text, "Load pta file into compact vertex format");
  EXPECT_EQ(question.Type, TMsgDlgType::mtCustom);
  EXPECT_EQ(question.Buttons, TMsgDlgButtons(mbYes | mbNo));
  EXPECT_EQ(m.Facets.Count, 0);
  // This reader keeps all the points, including the 999999 without scan data.
  EXPECT_EQ(m.Vertices.Count, 1000000);
  EXPECT_EQ(FindScanDataPointCloud(*m.SysObjects), nullptr);

  // Yes, twice: one cloud of the scan-data points of both files.
  TSysModel c;
  // Each load asks again, so each needs an answer of its own.
  sink_.ScriptAnswer(mrYes);
  sink_.ScriptAnswer(mrYes);
  ASSERT_TRUE(Load(c, File("large.pta")));
  ASSERT_TRUE(Load(c, File("large.pta")));
  EXPECT_EQ(c.SysObjects->ObjectCount, 1);
  ASSERT_NE(FindScanDataPointCloud(*c.SysObjects), nullptr);
  // Each file has one point with scan data; the second load adds its point to the existing cloud
  // instead of making another.
  EXPECT_EQ(FindScanDataPointCloud(*c.SysObjects)->Count(), 2);
  EXPECT_EQ(c.Vertices.Count, 0);
  // One question answered No and two answered Yes.
  EXPECT_EQ(sink_.Count(), 3u);
}

TEST_F(LoadModel, APTAOfALaterVersionOrTooShortToTellIsNoCompactCandidate) {
  // A later version: its message once, no question, no success.
  WriteFile(File("later.pta"), TBytes().I32(9).I32(2000000).V3(1, 2, 3).U8(1).bytes);
  // Ends after the version, before the point count.
  WriteFile(File("short.pta"), TBytes().I32(8).bytes);
  EXPECT_FALSE(IsLargeScanDataPTA(File("later.pta")));
  EXPECT_FALSE(IsLargeScanDataPTA(File("short.pta")));
  TSysModel m;
  EXPECT_FALSE(Load(m, File("later.pta")));
  ASSERT_EQ(sink_.Count(), 1u);
  EXPECT_EQ(sink_.LastText(), "This PTA file version is not supported yet");
  EXPECT_FALSE(Load(m, File("short.pta")));
  // Still the one message from the later version: the short file fails silently.
  EXPECT_EQ(sink_.Count(), 1u);
}

}  // namespace
