/*
 * Loads model files from a temporary folder through file source features and checks the model that
 * arrives in the node below, or the message shown when a load fails. AddFileFeature adds the
 * source and loads it at once; the save and colour tests then work on a model node through its
 * popup menu or SaveModelAs. Most input files are written by the test itself, some damaged on
 * purpose. The last test needs no document and passes a source's settings through a stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "FeatureTestSupport.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureUIService.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "formats/lyFileFormatUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

using feature_test::WriteBinarySTL;

std::string CaptionOf(TFeature* feature, const std::string& name) {
  TFeatureMenuItem* item = feature->GetPopupMenu().Find(name);
  return item ? item->Caption : "<none>";
}

class FileSourceTest : public ::testing::Test {
 protected:
  // Registers no test classes, so the sources and nodes here are the program's own and really read
  // the files.
  void SetUp() override { doc.InitFeatureTree(); }
  // Expects the source to have a child already and does not check for one. The result is null if
  // that child holds something other than a model node.
  TPModelFeature* NodeOf(TSFileFeature* source) {
    return dynamic_cast<TPModelFeature*>(source->GetTreeItem()->GetFirstChild()->GetData());
  }

  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TAssyForm doc;
};

TEST_F(FileSourceTest, AddsALoadedSourceWithItsModelNode) {
  WriteBinarySTL(dir.File("ear.stl"), 1200);
  TSFileFeature* source = doc.AddFileFeature(dir.File("ear.stl"));
  ASSERT_NE(source, nullptr);
  TFeatureTreeItem* item = source->GetTreeItem();
  EXPECT_EQ(item->GetParent(), nullptr);
  EXPECT_EQ(item->GetText(), "ear 1");
  EXPECT_TRUE(item->GetExpanded());
  TPModelFeature* node = NodeOf(source);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetModel()->Facets.Count, 1200);
  EXPECT_EQ(source->GetState(), rsBuilt);
  EXPECT_EQ(node->GetState(), rsBuilt);
  // 1200 facets are enough to show the grouping: the caption has a leading space and a dot between
  // the thousands.
  EXPECT_EQ(CaptionOf(node, "MR_Facets"), " 1.200");
  EXPECT_EQ(sink.Count(), 0u);

  std::ofstream(dir.File("scan.pts")) << "1 2 3\n4 5 6\n7 8 9\n";
  TSFileFeature* points = doc.AddFileFeature(dir.File("scan.pts"));
  EXPECT_EQ(NodeOf(points)->GetModel()->Vertices.Count, 3);
  EXPECT_EQ(CaptionOf(NodeOf(points), "MR_Vertices"), " 3");
}

TEST_F(FileSourceTest, RefusesAnUnsupportedExtension) {
  const int32_t before = doc.FeatureTree.Count();
  for (const std::string name : {"ear.xyz", ""}) {
    try {
      doc.AddFileFeature(dir.File(name));
      ADD_FAILURE() << name;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "File format not supported");
    }
  }
  // The refusal comes as an exception and must leave no half-made item in the tree.
  EXPECT_EQ(doc.FeatureTree.Count(), before);
}

TEST_F(FileSourceTest, MissingEmptyAndTwinNames) {
  TSFileFeature* source = doc.AddFileFeature(dir.File("gone.stl"));
  EXPECT_EQ(sink.LastText(),
            "Unable to load model " + dir.File("gone.stl") + " (File not found), try with another filename");
  EXPECT_FALSE(source->GetRebuildSucceeded());
  // A failed load leaves the source in the rebuilding state, still in the tree. Giving it another
  // file name is what returns it to needing a rebuild.
  EXPECT_EQ(source->GetState(), rsRebuilding);

  sink.Clear();
  source->SetFileName("");
  EXPECT_EQ(source->GetState(), rsNeedsRebuild);
  source->Rebuild();
  // A source without a file name has nothing to load, which counts as success and shows no
  // message.
  EXPECT_TRUE(source->GetRebuildSucceeded());
  EXPECT_EQ(sink.Count(), 0u);

  // A missing ".stl" with a ".z3" twin reads the twin.
  TSysModel model;
  WriteBinarySTL(dir.File("cast.stl"), 4);
  // The twin is made by loading a small STL file and saving it as ".z3". No "twin.stl" is ever
  // written, so the four facets found below can come only from the ".z3" file.
  model.LoadFromFile(dir.File("cast.stl"), nullptr, 0, 100, /*Repair=*/false);
  model.SaveToFile(dir.File("twin.z3"), nullptr);
  source->SetFileName(dir.File("twin.stl"));
  source->Rebuild();
  EXPECT_TRUE(source->GetRebuildSucceeded()) << sink.LastText();
  EXPECT_EQ(NodeOf(source)->GetModel()->Facets.Count, 4);

  // A file no reader understands.
  std::ofstream(dir.File("junk.stl")) << "junk";
  source->SetFileName(dir.File("junk.stl"));
  source->Rebuild();
  EXPECT_FALSE(source->GetRebuildSucceeded());
  EXPECT_EQ(sink.LastText(), "Unable to load model " + dir.File("junk.stl") +
                                 " (Ascii STL file: Keyword SOLID missing), try with another filename");
  // The node held four facets from the twin before this; a failed load empties it rather than
  // leaving the old model under the new name.
  EXPECT_EQ(NodeOf(source)->GetModel()->Facets.Count, 0);
}

std::string Bytes(const std::string& fileName) {
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  return std::string(bytes.begin(), bytes.end());
}

// A binary STL file has an 80-byte header, a 4-byte facet count and 50 bytes per facet, so the
// whole file with 4 facets is 284 bytes. The damaged copies below are cut or patched at offsets
// that follow from this.
TEST_F(FileSourceTest, AFailedLoadNamesTheReadersReason) {
  WriteBinarySTL(dir.File("whole.stl"), 4);
  const std::string whole = Bytes(dir.File("whole.stl"));
  std::string huge = whole;
  const uint32_t count = 0xFFFFFFF0u;
  std::memcpy(huge.data() + 80, &count, 4);
  std::string nan = whole;
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  // Skips the 84 bytes before the first facet and the 12 bytes of its normal, so the first
  // coordinate of its first vertex is overwritten.
  std::memcpy(nan.data() + 84 + 12, &notANumber, 4);
  std::string random;
  // A fixed seed and wrapping unsigned arithmetic give the same 300 bytes on each run. The
  // expected message quotes the facet count read from them, so changing the seed or the length
  // changes that text.
  for (uint32_t i = 0, x = 12345; i < 300; ++i) random += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  const std::string plyHead =
      "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
  struct TCase {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The truncated file keeps 254 of 284 bytes but still claims 4 facets. In "quad.ply" the last
  // row lists four corners for one face, which the reader refuses.
  const std::vector<TCase> cases = {
      {"truncated.stl", whole.substr(0, whole.size() - 30), "binary STL size does not match its facet count 4"},
      {"broken.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 zero\n",
       "'zero' is not a valid floating point value"},
      {"random.stl", random, "binary STL size does not match its facet count 401267935"},
      {"empty.stl", "", "Ascii STL file: Keyword SOLID missing"},
      {"huge.stl", huge, "binary STL size does not match its facet count 4294967280"},
      {"nan.stl", nan, "facet 0 has a coordinate that is not a finite number"},
      {"quad.ply", plyHead + "0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n", "only handle triple faces"},
      {"header.ply", "ply\nformat ascii 1.0\nelement vertex x\nend_header\n", "vertex count [x] is no number"},
  };
  for (const TCase& c : cases) {
    // Binary mode keeps line ends untranslated, and the temporary stream closes at the end of the
    // statement, so the file is complete before it is loaded.
    std::ofstream(dir.File(c.name), std::ios::binary) << c.bytes;
    sink.Clear();
    TSFileFeature* source = doc.AddFileFeature(dir.File(c.name));
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->GetRebuildSucceeded()) << c.name;
    const std::string text = sink.LastText();
    // Searching backwards from position 0 tests for a prefix. With the ending checked as well, the
    // reader's reason must stand between the brackets.
    EXPECT_EQ(text.rfind("Unable to load model " + dir.File(c.name) + " (", 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - std::string("), try with another filename").size()),
              "), try with another filename")
        << text;
  }
}

TEST_F(FileSourceTest, SaveAsByExtension) {
  WriteBinarySTL(dir.File("ear.stl"), 3);
  TPModelFeature* node = NodeOf(doc.AddFileFeature(dir.File("ear.stl")));
  std::string offeredDir;
  // The replaced dialog is kept and put back right after the click, because the lambda refers to
  // locals of this test.
  TModelSaveDialog previous = SetModelSaveDialog(
      [&](const std::string& initialDir, const std::string&, const std::string& filter, std::string& fileName) {
        offeredDir = initialDir;
        EXPECT_NE(filter.find("STL binary (*.stl)|*.stl"), std::string::npos);
        fileName = dir.File("out");
        return true;
      });
  node->GetPopupMenu().Find("MR_SaveAs")->Click();
  SetModelSaveDialog(previous);
  // No extension: binary STL.
  ASSERT_TRUE(std::filesystem::exists(dir.File("out.stl")));
  // Header and count take 84 bytes and three facets 150, so 234 bytes show that the binary form
  // was written.
  EXPECT_EQ(std::filesystem::file_size(dir.File("out.stl")), 84u + 3u * 50u);
  EXPECT_EQ(GlobalBaseProperty().BrowseDirSaveModel, dir.Path().string());
  EXPECT_EQ(node->GetModel()->AttributeVersion, 4);

  // The extension is matched without regard to case: the same 234 bytes come out.
  EXPECT_TRUE(node->SaveModelAs(dir.File("mixed.Stl")));
  EXPECT_EQ(std::filesystem::file_size(dir.File("mixed.Stl")), 84u + 3u * 50u);
  EXPECT_TRUE(node->SaveModelAs(dir.File("text.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("text.txt")));
  EXPECT_TRUE(node->SaveModelAs(dir.File("cloud.ply")));
  TSysModel ply;
  LoadPLY(dir.File("cloud.ply"), &ply, nullptr);
  EXPECT_EQ(ply.Facets.Count, 3);
  EXPECT_EQ(sink.Count(), 0u);
  // The finite-element pair: the element file named, the node file beside it.
  EXPECT_TRUE(node->SaveModelAs(dir.File("shell_elem.dat")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("shell_elem.dat")));
  // The second name is derived from the first with ELEM replaced by NODE and in capitals, which
  // matters on a case-sensitive file system.
  EXPECT_TRUE(std::filesystem::exists(dir.File("SHELL_NODE.DAT")));
  EXPECT_EQ(sink.Count(), 0u);
  // Offered formats without a writer, and an unknown one, say so.
  for (const std::string name : {"map.dfm", "scan.scp", "shape.abc"}) {
    sink.Clear();
    EXPECT_FALSE(node->SaveModelAs(dir.File(name))) << name;
    EXPECT_EQ(sink.Count(), 1u) << name;
  }
  EXPECT_NE(sink.LastText().find("Unknown file format"), std::string::npos);
}

TEST_F(FileSourceTest, ExportsThatWouldHoldNothingOfTheModelAreRefusedBeforeAnyFileIsMade) {
  WriteBinarySTL(dir.File("ear.stl"), 3);
  TPModelFeature* node = NodeOf(doc.AddFileFeature(dir.File("ear.stl")));
  // A model node added without a source has no facets, which the last case needs.
  TPModelFeature* empty = dynamic_cast<TPModelFeature*>(
      doc.AddFeature(afPModelFeature, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
  ASSERT_NE(empty, nullptr);
  struct TCase {
    TPModelFeature* node;
    const char* name;
    const char* says;
  };
  const std::vector<TCase> cases = {
      {node, "mesh.dxf", "A DXF file holds the model's splines; this model has none (its 3 facets"},
      {node, "shell.dat", "\"shell.dat\" has no ELEM in its name"},
      {empty, "none_elem.dat", "FEM files hold the facets of a mesh; this model has none"},
  };
  for (const TCase& c : cases) {
    sink.Clear();
    EXPECT_FALSE(c.node->SaveModelAs(dir.File(c.name))) << c.name;
    EXPECT_NE(sink.LastText().find(c.says), std::string::npos) << sink.LastText();
    EXPECT_NE(sink.LastText().find("Nothing was saved."), std::string::npos) << sink.LastText();
    EXPECT_FALSE(std::filesystem::exists(dir.File(c.name))) << c.name;
  }
  // The element file's partner must not be left behind either.
  EXPECT_FALSE(std::filesystem::exists(dir.File("NONE_NODE.DAT")));
}

TEST_F(FileSourceTest, SetColorThroughTheDialog) {
  TPModelFeature* node = dynamic_cast<TPModelFeature*>(
      doc.AddFeature(afPModelFeature, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
  ASSERT_NE(node, nullptr);
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scopedUi(ui);
  node->GetPopupMenu().Find("MR_SetColor")->Click();  // cancelled
  EXPECT_EQ(node->GetModel()->Color, 0x808080u);
  ui.ChooseColor(0x0000FF);
  // Reset so that the 1 found below comes from the second click. The first click has no colour
  // queued, counts as cancelled and leaves the grey.
  node->GetModel()->RenderInvalid = 0;
  node->GetPopupMenu().Find("MR_SetColor")->Click();
  EXPECT_EQ(node->GetModel()->Color, 0x0000FFu);
  EXPECT_EQ(node->GetModel()->RenderInvalid, 1);
  EXPECT_EQ(ui.Count(TRecordingFeatureUIService::TRequestKind::PickColor), 2u);
}

TEST(FileSourceProperties, TheTreeFileBlockRoundTrips) {
  TSFileFeature out;
  out.SetFileName("scans/ear \xC3\xBC.stl");
  out.LookForZ3 = false;
  out.SwapNormals = true;
  out.SetCenterOfRotation = true;
  TMemoryStream stream;
  out.SaveToStream(stream);
  // The reader must stop exactly where the writer did, or whatever follows the block in a stream
  // would be read from the wrong place.
  const int64_t end = stream.GetPosition();
  stream.SetPosition(0);
  TSFileFeature in;
  // Marked as built first, so the state checked at the end shows that loading the name changed it.
  in.SetState(rsBuilt);
  in.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), end);
  EXPECT_EQ(in.GetFileName(), out.GetFileName());
  EXPECT_FALSE(in.LookForZ3);
  EXPECT_TRUE(in.SwapNormals);
  EXPECT_TRUE(in.SetCenterOfRotation);
  EXPECT_TRUE(in.ModelPreview);
  EXPECT_EQ(in.GetState(), rsNeedsRebuild);  // a loaded name is a new one
}

}  // namespace
