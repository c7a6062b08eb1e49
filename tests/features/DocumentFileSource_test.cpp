#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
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
  void SetUp() override { doc.InitFeatureTree(); }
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
  EXPECT_EQ(doc.FeatureTree.Count(), before);
}

TEST_F(FileSourceTest, MissingEmptyAndTwinNames) {
  TSFileFeature* source = doc.AddFileFeature(dir.File("gone.stl"));
  EXPECT_EQ(sink.LastText(),
            "Unable to load model " + dir.File("gone.stl") + " (File not found), try with another filename");
  EXPECT_FALSE(source->GetRebuildSucceeded());
  EXPECT_EQ(source->GetState(), rsRebuilding);

  sink.Clear();
  source->SetFileName("");
  EXPECT_EQ(source->GetState(), rsNeedsRebuild);
  source->Rebuild();
  EXPECT_TRUE(source->GetRebuildSucceeded());
  EXPECT_EQ(sink.Count(), 0u);

  // A missing ".stl" with a ".z3" twin reads the twin.
  TSysModel model;
  WriteBinarySTL(dir.File("cast.stl"), 4);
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
  EXPECT_EQ(sink.LastText(), "Unable to load model " + dir.File("junk.stl") + ", try with another filename");
  EXPECT_EQ(NodeOf(source)->GetModel()->Facets.Count, 0);
}

TEST_F(FileSourceTest, SaveAsByExtension) {
  WriteBinarySTL(dir.File("ear.stl"), 3);
  TPModelFeature* node = NodeOf(doc.AddFileFeature(dir.File("ear.stl")));
  std::string offeredDir;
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
  EXPECT_EQ(std::filesystem::file_size(dir.File("out.stl")), 84u + 3u * 50u);
  EXPECT_EQ(GlobalBaseProperty().BrowseDirSaveModel, dir.Path().string());
  EXPECT_EQ(node->GetModel()->AttributeVersion, 4);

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

TEST_F(FileSourceTest, SetColorThroughTheDialog) {
  TPModelFeature* node = dynamic_cast<TPModelFeature*>(
      doc.AddFeature(afPModelFeature, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
  ASSERT_NE(node, nullptr);
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scopedUi(ui);
  node->GetPopupMenu().Find("MR_SetColor")->Click();  // cancelled
  EXPECT_EQ(node->GetModel()->Color, 0x808080u);
  ui.ChooseColor(0x0000FF);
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
  const int64_t end = stream.GetPosition();
  stream.SetPosition(0);
  TSFileFeature in;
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
