// The model node without a window: its counts, menu pictures, property
// block, depth sorting and picking without a renderer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/qeOpenGLIDUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

std::string ModelNodeCaptionOf(TFeature& feature, const std::string& name) {
  return feature.GetPopupMenu().Find(name)->Caption;
}

// Three triangles side by side, the first at x 0 .. 1, the last at 2 .. 3.
void AddStrip(TSysModel& m) {
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(i);
    m.AddFacet(m.AddVertex({x, 0, 0}), m.AddVertex({x + 1, 0, 0}), m.AddVertex({x, 1, 0}));
  }
}

TEST(ModelNode, CountsEverythingTheModelCarries) {
  TAssyForm doc;
  TPModelFeature node(&doc);
  node.Rebuild();
  for (const char* item : {"MR_Facets", "MR_Vertices", "MR_Splines", "MR_Sketches", "MR_Objects"})
    EXPECT_EQ(ModelNodeCaptionOf(node, item), " 0") << item;

  TSysModel& m = *node.GetModel();
  AddStrip(m);
  m.Splines->Add(new TSysSpline);
  m.Splines->Add(new TSysSpline);
  m.Sketches->Add(new TSysSketch);
  for (int i = 0; i < 3; ++i) m.SysObjects->Add(new TSysObjectSysModel);
  m.RenderInvalid = 0;
  node.SetState(rsNeedsRebuild);
  node.Rebuild();
  EXPECT_EQ(node.GetState(), rsBuilt);
  EXPECT_EQ(ModelNodeCaptionOf(node, "MR_Facets"), " 3");
  EXPECT_EQ(ModelNodeCaptionOf(node, "MR_Vertices"), " 9");
  EXPECT_EQ(ModelNodeCaptionOf(node, "MR_Splines"), " 2");
  EXPECT_EQ(ModelNodeCaptionOf(node, "MR_Sketches"), " 1");
  EXPECT_EQ(ModelNodeCaptionOf(node, "MR_Objects"), " 3");
  EXPECT_EQ(m.RenderInvalid, 1);
}

TEST(ModelNode, MenuPicturesComeFromTheEditionsImageFolder) {
  TTempDir dir;
  std::filesystem::create_directories(dir.Path() / "Images" / "FeatureTree");
  std::filesystem::create_directories(dir.Path() / "Shells" / "FeatureTree");
  std::ofstream(dir.File("Images/FeatureTree/PModelFeature_Menu_Facets.bmp")) << "BM";
  std::ofstream(dir.File("Shells/FeatureTree/PModelFeature_Menu_Splines.bmp")) << "BM";
  setenv("WB_PROGRAM_DIR", (dir.Path().string() + "/").c_str(), 1);
  const std::string savedFolder = GlobalBaseProperty().ImageFolder;

  GlobalBaseProperty().ImageFolder.clear();
  TPModelFeature standard;
  EXPECT_EQ(standard.GetPopupMenu().Find("MR_Facets")->PictureFile,
            dir.File("Images/FeatureTree/PModelFeature_Menu_Facets.bmp"));
  EXPECT_EQ(standard.GetPopupMenu().Find("MR_Splines")->PictureFile, "") << "a missing picture is skipped";

  GlobalBaseProperty().ImageFolder = "Shells";
  TPModelFeature edition;
  EXPECT_EQ(edition.GetPopupMenu().Find("MR_Facets")->PictureFile, "");
  EXPECT_EQ(edition.GetPopupMenu().Find("MR_Splines")->PictureFile,
            dir.File("Shells/FeatureTree/PModelFeature_Menu_Splines.bmp"));
  EXPECT_EQ(edition.GetPopupMenu().Find("MR_SaveAs")->PictureFile, "") << "only the count items have pictures";

  GlobalBaseProperty().ImageFolder = savedFolder;
  unsetenv("WB_PROGRAM_DIR");
}

TEST(ModelNode, ItsPropertyBlockIsEmptyAndReadToItsEnd) {
  TPModelFeature out;
  TMemoryStream stream;
  out.SaveToStream(stream);
  const int64_t size = stream.GetPosition();
  ASSERT_GE(size, 4);
  const uint8_t trailer = 0xAB;
  stream.WriteBuffer(&trailer, 1);
  stream.SetPosition(0);
  uint8_t head[4] = {};
  stream.ReadBuffer(head, 4);
  EXPECT_EQ(head[0] | (head[1] << 8), size) << "the length counts from its own word";
  EXPECT_EQ(head[2] | (head[3] << 8), 1) << "version 1";
  stream.SetPosition(0);
  TPModelFeature in;
  in.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), size);
}

TEST(ModelNode, SortsOnlyATransparentModelForTheView) {
  TAssyForm doc;  // looks along +X
  TPModelFeature node(&doc);
  TSysModel& m = *node.GetModel();
  AddStrip(m);
  node.SortForView();
  EXPECT_EQ(m.Facets.First->Vertex[0]->X, 0.0f) << "an opaque model keeps its order";
  m.TransparencyLevel = 40;
  node.SortForView();
  EXPECT_EQ(m.Facets.First->Vertex[0]->X, 2.0f) << "the farthest facet first";
}

TEST(ModelNode, PicksNothingWithoutARenderer) {
  TAssyForm doc;
  TPModelFeature node(&doc);
  TObjectListOf<TKVXOpenGLID> picks(true);
  TFeatureModelList models;
  int calls = 0;
  node.AddPickObjects(&picks, 1, &models, [&] { return ++calls; });
  EXPECT_EQ(picks.Count(), 0);
  EXPECT_EQ(models.Count(), 0);
  EXPECT_EQ(calls, 0);
}

TEST(ModelNode, TheFormNodesStateIsMadeByNameWithItsPropertiesInFileOrder) {
  const TClassInfo* info = FindClassInfo("tpfacetmodelfeatureformstate");
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->InheritsFrom(TFeatureFormState::StaticClassInfo()));
  std::vector<std::string> names;
  for (const TPropInfo* property : info->Properties()) names.push_back(property->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"AssyFeature", "FeatureVisible", "Name", "Expanded", "ShowAsWireframe",
                                             "ShowBackFace", "ShowTrianglePoints", "ShowTriangleEdges", "ShowSplines",
                                             "EnableSmoothShading", "SmoothAngle", "TransparencyLevel", "Colors",
                                             "ShowPointNormals"}));
}

}  // namespace
