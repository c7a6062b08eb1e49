// The tip fitting in a document's tree below a plate read from a file:
// picked and applied through its editor, then the tree saved and read back
// into a document whose rebuild makes the same fitting.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/shell/OShapeBoolFixtures.h"
#include "hearing/shell/qt/OTipFittingsFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"

TEST(TipFittingsTreeFile, SavedAndReadBackToTheSameFitting) {
  QtTestApp();
  InitGlobalSymbolTable();
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  RegisterPartAndSourceForms();
  RegisterTipFittingsFeature();
  RegisterTipFittingsEditor();
  // A copy by value of the global settings, put back in the last lines so that other tests in the
  // same process do not inherit the two changes below.
  const TGlobalMordanaProperty saved = GlobalMordanaProperty();
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalMordanaProperty().AutoLoad = true;
  TTempDir dir;
  {
    // The inner block ends the documents and the form before the settings are put back and the
    // symbol table is freed.
    TSysModel plate;
    oshapeboolfix::AddGridBox(plate, {-10, 0, -10}, {10, 4, 10}, 1.0f);
    plate.SaveToSTLFile(dir.File("plate.stl"), nullptr);
    TAssyForm doc;
    doc.InitFeatureTree();
    auto* file = doc.AddFileFeatureForm(dir.File("plate.stl"));
    ASSERT_NE(file, nullptr);
    TFeatureTreeItem* node = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* tip =
        dynamic_cast<TOTipFittingsFeature*>(doc.InsertFeature(afOTipFittings, node, "NONE", false, false, true));
    ASSERT_NE(tip, nullptr);
    tip->MaxTilt = 15;
    TOTipFittingsFeatureBaseForm form(&doc);
    form.SetFeature(tip);
    form.GetSettingsFromFeature();
    // The press lands beside the grid corner at (0, 0) and off the grid lines, so it meets the
    // inside of a facet; the release then applies the fitting.
    form.PressRay({0.05f, 20, 0.03f}, {0, -1, 0}, {0, -1, 0});
    form.Release();
    ASSERT_TRUE(tip->GetRebuildSucceeded()) << sink.LastText();
    auto* output = dynamic_cast<TSysModel*>(tip->GetOutputModel());
    ASSERT_NE(output, nullptr);
    // Taken before saving, as the measure for the second document.
    const int32_t facets = output->Facets.Count, vertices = output->Vertices.Count;
    EXPECT_GT(facets, plate.Facets.Count);

    const std::vector<uint8_t> bytes = BuildTreeFile(doc, GlobalMordanaProperty());
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, bytes, GlobalMordanaProperty(), "test").Complete);
    TOTipFittingsFeature* again = nullptr;
    // The node's index in the new document is not assumed: the loop takes the first node whose
    // data is a tip fitting and leaves again null if there is none.
    for (int32_t i = 0; i < back.FeatureTree.Count() && !again; ++i)
      again = dynamic_cast<TOTipFittingsFeature*>(back.FeatureTree.GetItem(i)->GetData());
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->MaxTilt, 15);
    EXPECT_NEAR(again->FittingRayOrigin.X, 0.05f, 1e-6);
    EXPECT_NEAR(again->FittingDirection.Y, 1, 1e-6);
    // The values read back are checked first, as they are the input of this rebuild; only then is
    // the fitting made again, and its facet and vertex counts must equal the first document's
    // exactly.
    back.RebuildItem(again->GetTreeItem());
    ASSERT_TRUE(again->GetRebuildSucceeded()) << sink.LastText();
    auto* rebuilt = dynamic_cast<TSysModel*>(again->GetOutputModel());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->Facets.Count, facets);
    EXPECT_EQ(rebuilt->Vertices.Count, vertices);
  }
  GlobalMordanaProperty() = saved;
  FreeGlobalSymbolTable();
}
