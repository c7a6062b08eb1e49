// The body-scanner input-file source in a document: which files ask for the
// STL import settings (answered through the recording feature UI service),
// the picture laid onto the model, the refused pictures, Cancel, and its
// twelve properties in the property stream.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUIService.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileKVXFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "formats/lyFileFormatUnit.h"
#include "formats/wyCompressionComponentA.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/PictureFixtures.h"
#include "support/TempDir.h"

namespace {

using TSFileKVXFeatureKind = TRecordingFeatureUIService::TRequestKind;

class SFileKVXFeature : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.InitFeatureTree();
    source = dynamic_cast<TSFileKVXFeature*>(doc.AddFeature(afSFileKVX, nullptr, "NONE", false, true));
    ASSERT_NE(source, nullptr);
    auto* node = dynamic_cast<TPModelFeature*>(source->GetTreeItem()->GetFirstChild()->GetData());
    ASSERT_NE(node, nullptr);
    model = node->GetModel();
    // Without a renderer the model keeps its own texture handler.
    model->TextureHandler = &textures;
    meshfix::MakeTetrahedron(tetra);
    meshfix::MakeSphere(sphere, 1);
  }
  void Load(const std::string& file) {
    source->SetFileName(file);
    source->Rebuild();
  }

  TTempDir dir;
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scopedUi{ui};
  TTextureHandler textures;
  TAssyForm doc;
  TSFileKVXFeature* source = nullptr;
  TSysModel* model = nullptr;
  TSysModel tetra, sphere;
};

TEST_F(SFileKVXFeature, StartsWithoutTheTwinAndKeepsItsTwelveProperties) {
  EXPECT_FALSE(source->LookForZ3);
  EXPECT_FALSE(source->SwapNormals);
  EXPECT_FALSE(source->BringToCenter);
  EXPECT_EQ(source->STLImportMode, sim_Normal);
  EXPECT_EQ(source->FormClass(), "TSFileKVXFeatureBaseForm");
  std::string type;
  source->GetTypeName(type);
  EXPECT_EQ(type, "Input file");
  std::vector<std::string> names;
  for (const TPropInfo* p : source->ClassType()->Properties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"FileName", "LookForZ3", "SnapSpline", "SwapNormals", "BringToCenter",
                                             "RepairModel", "ModelPreview", "ChangeOpenModelDir", "SetCenterOfRotation",
                                             "STLImportMode", "TextureBitmapFilename", "TextureBitmapMirror"}));
  source->SetFileName("c:\\scans\\body.stl");
  source->STLImportMode = sim_TavorBody;
  source->TextureBitmapFilename = "c:\\scans\\body.bmp";
  source->TextureBitmapMirror = true;
  TMemoryStream stream;
  source->SaveToStream(stream);
  TSFileKVXFeature back;
  stream.SetPosition(0);
  back.LoadFromStream(stream);
  EXPECT_EQ(back.GetFileName(), "c:\\scans\\body.stl");
  EXPECT_EQ(back.STLImportMode, sim_TavorBody);
  EXPECT_EQ(back.TextureBitmapFilename, "c:\\scans\\body.bmp");
  EXPECT_TRUE(back.TextureBitmapMirror);
  // The tree file keeps them in the feature's object record.
  TGlobalMordanaProperty settings = GlobalMordanaProperty();
  settings.AutoLoad = false;
  TAssyForm reopened;
  reopened.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(reopened, BuildTreeFile(doc, settings), settings).Complete);
  auto* read = dynamic_cast<TSFileKVXFeature*>(reopened.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->STLImportMode, sim_TavorBody);
  EXPECT_EQ(read->TextureBitmapFilename, "c:\\scans\\body.bmp");
  EXPECT_TRUE(read->TextureBitmapMirror);
  EXPECT_FALSE(read->LookForZ3);
}

TEST_F(SFileKVXFeature, OtherFormatsLoadWithoutTheDialog) {
  SavePLY(dir.File("cast.ply"), &tetra, nullptr);
  std::ofstream(dir.File("quad.wrl"))
      << "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { "
         "point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 0 2 3 -1 ] } }\n";
  Load(dir.File("cast.ply"));
  EXPECT_TRUE(source->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(model->Facets.Count, 4);
  Load(dir.File("quad.wrl"));
  EXPECT_TRUE(source->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(model->Facets.Count, 2);
  EXPECT_EQ(ui.Count(TSFileKVXFeatureKind::ShowSTLImport), 0u);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SFileKVXFeature, NormalSTLAsksAndIgnoresItsZ3Twin) {
  tetra.SaveToSTLFile(dir.File("cast.stl"), nullptr);
  TwyCompressionComponentA z3;
  z3.LossLess = true;
  z3.SaveToFile(&sphere, dir.File("cast.z3"));
  Load(dir.File("cast.stl"));
  EXPECT_TRUE(source->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(source->GetState(), rsBuilt);
  EXPECT_EQ(model->Facets.Count, 4);
  ASSERT_EQ(ui.Count(TSFileKVXFeatureKind::ShowSTLImport), 1u);
  EXPECT_EQ(ui.Last().Description, dir.File("cast.stl"));
  // Every rebuild asks again; the twin is what the plain source would load.
  source->LookForZ3 = true;
  source->Rebuild();
  EXPECT_EQ(ui.Count(TSFileKVXFeatureKind::ShowSTLImport), 2u);
  EXPECT_EQ(model->Facets.Count, 80);
}

TEST_F(SFileKVXFeature, BodyScannerFileGetsItsPicture) {
  tetra.SaveToSTLFile(dir.File("body.stl"), nullptr);
  PictureOf(40, 20, [](int x, int) {
    return x < 10 ? std::array<int32_t, 3>{0, 0, 255} : std::array<int32_t, 3>{255, 0, 0};
  }).SaveToFile(dir.File("body.bmp"));
  ui.AnswerSTLImport(/*accepted=*/true, sim_TavorBody, dir.File("body.bmp"));
  Load(dir.File("body.stl"));
  EXPECT_TRUE(source->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(source->STLImportMode, sim_TavorBody);
  EXPECT_EQ(model->Facets.Count, 4);
  ASSERT_EQ(model->Sketches->SketchCount, 1);
  const TSysSketch& sketch = *model->Sketches->FirstSketch;
  ASSERT_EQ(sketch.SketchPrimitives->Count, 1);
  EXPECT_NE(dynamic_cast<const T2DPrimitiveBitmap*>(sketch.SketchPrimitives->First), nullptr);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SFileKVXFeature, RefusedPicturesAreReportedAndKeepTheModel) {
  tetra.SaveToSTLFile(dir.File("body.stl"), nullptr);
  Load(dir.File("body.stl"));
  ASSERT_EQ(model->Facets.Count, 4);
  std::ofstream(dir.File("x.jpeg")) << "not looked at";
  struct TCase {
    std::string Picture, Error;
  };
  for (const TCase& c : {TCase{dir.File("x.jpeg"), "Wrong file extension (.JPEG)"},
                         TCase{dir.File("none.bmp"), "File not found " + dir.File("none.bmp")}}) {
    messages.Clear();
    ui.AnswerSTLImport(true, sim_TavorBody, c.Picture);
    source->Rebuild();
    EXPECT_FALSE(source->GetRebuildSucceeded());
    EXPECT_EQ(source->GetState(), rsRebuilding);
    EXPECT_EQ(model->Facets.Count, 4);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.LastText(), "Unable to lay the body scanner's picture onto the model: " + c.Error);
  }
}

TEST_F(SFileKVXFeature, CancelStoresTheChoiceAndFailsSilently) {
  tetra.SaveToSTLFile(dir.File("body.stl"), nullptr);
  Load(dir.File("body.stl"));
  ASSERT_EQ(model->Facets.Count, 4);
  ui.AnswerSTLImport(/*accepted=*/false, sim_TavorBody, dir.File("body.bmp"));
  source->Rebuild();
  EXPECT_FALSE(source->GetRebuildSucceeded());
  EXPECT_EQ(source->GetState(), rsBuilt) << "a cancel ends the rebuild";
  EXPECT_EQ(source->STLImportMode, sim_TavorBody);
  EXPECT_EQ(source->TextureBitmapFilename, dir.File("body.bmp"));
  EXPECT_EQ(model->Facets.Count, 4);
  EXPECT_EQ(messages.Count(), 0u);
  // The next rebuild proposes the stored choice.
  ui.AnswerSTLImport(false, sim_TavorBody, dir.File("body.bmp"));
  source->Rebuild();
  EXPECT_EQ(ui.Last().PictureFile, dir.File("body.bmp"));
}

TEST_F(SFileKVXFeature, MissingAndUnreadableFilesEmptyTheModelAndSaySo) {
  tetra.SaveToSTLFile(dir.File("body.stl"), nullptr);
  Load(dir.File("body.stl"));
  ASSERT_EQ(model->Facets.Count, 4);
  Load(dir.File("gone.stl"));
  EXPECT_FALSE(source->GetRebuildSucceeded());
  EXPECT_EQ(source->GetState(), rsBuilt) << "the failure ends the rebuild";
  EXPECT_EQ(model->Facets.Count, 0);
  EXPECT_EQ(messages.LastText(),
            "Unable to load model " + dir.File("gone.stl") + " (File not found), try with another filename");
  std::ofstream(dir.File("bad.ply")) << "ply\nformat ascii 1.0\nelement vertex x\nend_header\n";
  Load(dir.File("bad.ply"));
  EXPECT_FALSE(source->GetRebuildSucceeded());
  EXPECT_EQ(source->GetState(), rsBuilt);
  EXPECT_EQ(messages.LastText().rfind("Unable to load model " + dir.File("bad.ply"), 0), 0u);
  // An empty name empties the model and succeeds.
  Load("");
  EXPECT_TRUE(source->GetRebuildSucceeded());
  EXPECT_EQ(ui.Count(TSFileKVXFeatureKind::ShowSTLImport), 1u);
}

}  // namespace
