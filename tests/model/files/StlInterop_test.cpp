// STL files against two well-known open tools: admesh and assimp read what
// we write with the counts we wrote, and we read what they write.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/niFileFormatunitSTL.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using testsupport::HaveTool;
using testsupport::NumberAfter;
using testsupport::RunCommand;

// Vertex and facet counts of the mesh as admesh welds it, from the header of
// the OFF file it writes ("OFF", then "<vertices> <faces> 0").
std::pair<long, long> AdmeshCounts(const TTempDir& dir, const std::string& file) {
  std::string off = dir.File("admesh.off");
  std::string report = RunCommand("admesh --write-off='" + off + "' '" + file + "'");
  EXPECT_EQ(NumberAfter(report, "Total disconnected facets"), 0) << report;
  std::vector<uint8_t> bytes = ReadWholeFile(off);
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  std::string magic;
  long vertices = -1, faces = -1;
  text >> magic >> vertices >> faces;
  return {vertices, faces};
}

class StlInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("admesh") || !HaveTool("assimp")) GTEST_SKIP() << "admesh or assimp not installed";
    meshfix::MakeSphere(sphere_, 2);  // 162 vertices, 320 facets
  }
  void ExpectLoads(const std::string& file) {
    TMemoryStream s;
    s.LoadFromFile(file);
    TSysModel m;
    m.LoadFromSTLStream(s, nullptr, 0, 100, /*Repair=*/false);
    EXPECT_EQ(m.Vertices.Count, 162) << file;
    EXPECT_EQ(m.Facets.Count, 320) << file;
    meshfix::ExpectConsistent(m);
  }
  TTempDir dir_;
  TSysModel sphere_;
};

TEST_F(StlInterop, AdmeshAndAssimpReadOurBinaryAndTextFilesWithOurCounts) {
  const std::string binary = dir_.File("ours_binary.stl"), text = dir_.File("ours_text.stl");
  sphere_.SaveToSTLFile(binary, nullptr);
  SaveASCIISTL(text, &sphere_, nullptr);
  for (const std::string& file : {binary, text}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(AdmeshCounts(dir_, file), std::make_pair(162L, 320L));
    std::string info = RunCommand("assimp info '" + file + "'");
    EXPECT_EQ(NumberAfter(info, "\nFaces:"), 320) << info;
  }
}

TEST_F(StlInterop, WeReadTheBinaryAndTextFilesThatAdmeshAndAssimpWrite) {
  const std::string source = dir_.File("source.stl");
  SaveASCIISTL(source, &sphere_, nullptr);
  const std::string admeshBinary = dir_.File("admesh_b.stl"), admeshText = dir_.File("admesh_a.stl");
  const std::string assimpBinary = dir_.File("assimp_b.stl"), assimpText = dir_.File("assimp_a.stl");
  RunCommand("admesh -b '" + admeshBinary + "' -a '" + admeshText + "' '" + source + "'");
  RunCommand("assimp export '" + source + "' '" + assimpBinary + "' -fstlb");
  RunCommand("assimp export '" + source + "' '" + assimpText + "' -fstl");
  for (const std::string& file : {admeshBinary, admeshText, assimpBinary, assimpText}) ExpectLoads(file);
}

// Text files holding several solids, as some exporters write one per part:
// assimp reads every solid, and so do we, into one model.
TEST_F(StlInterop, EverySolidOfATextFileIsReadAsAssimpReadsIt) {
  const std::string whole = dir_.File("whole.stl"), split = dir_.File("split.stl");
  SaveASCIISTL(whole, &sphere_, nullptr);
  std::vector<uint8_t> bytes = ReadWholeFile(whole);
  std::string text(bytes.begin(), bytes.end());
  // End the solid after the 100th facet and begin a second one.
  size_t at = 0;
  for (int i = 0; i < 100; ++i) at = text.find("endfacet\r\n", at) + 10;
  text.insert(at, "endsolid first\r\nsolid second\r\n");
  WriteWholeFile(split, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  std::string info = RunCommand("assimp info '" + split + "'");
  EXPECT_EQ(NumberAfter(info, "\nMeshes:"), 2) << info;
  EXPECT_EQ(NumberAfter(info, "\nFaces:"), 320) << info;
  ExpectLoads(split);
}

}  // namespace
