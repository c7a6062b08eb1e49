// The document's factory makes the editing feature objects by kind, each
// with its editor class, and a feature-tree record brings their settings
// back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editing/OMeshStepFeaturesUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/ORefineFeatureUnit.h"
#include "editing/ORepairMeshFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"

TEST(EditingFeatureFactory, KindsMakeTheirClassesWithTheirEditors) {
  RegisterTransformationFeatures();
  RegisterMeshStepFeatures();
  RegisterRefineFeature();
  RegisterRepairMeshFeature();
  RegisterPlaneCutAndOffsetFeature();
  struct TCase {
    TAssyFeature kind;
    const char* className;
    const char* editor;
    const char* typeName;
  };
  const TCase cases[] = {
      {afOTransformation, "TOTransformationFeature", "TOTransformationFeatureBaseForm", "Transformation"},
      {afOScaleFeature, "TOScaleFeature", "TOScaleFeatureBaseForm", "Scale"},
      {afODeleteFeature, "TODeleteFeature", "", "Delete"},
      {afOOffsetSurface, "TOOffsetSurfaceFeature", "TOOffsetSurfaceFeatureBaseForm", "Offset surface"},
      {afODecimateFeature, "TODecimateFeature", "TODecimateFeatureBaseForm", "Decimate"},
      {afORefineFeature, "TORefineFeature", "TORefineFeatureBaseForm", "Refine"},
      {afORepairMesh, "TORepairMeshFeature", "TORepairMeshFeatureBaseForm", "Repair mesh"},
      {afOPlaneCutAndOffset, "TOPlaneCutAndOffsetFeature", "TOPlaneCutAndOffsetFeatureBaseForm",
       "Plane Cut and Offset"},
  };
  TAssyForm document;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(FeatureClassName(c.kind), c.className);
    EXPECT_TRUE(IsFeatureObjectKind(c.kind));
    // What the Insert menu asks before it offers the kind.
    EXPECT_TRUE(IsFeatureClassRegistered(c.className));
    std::unique_ptr<TObject> made = document.CreateFeature(c.kind);
    auto* feature = dynamic_cast<TOModelOperationFeature*>(made.get());
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->FormClass(), c.editor);
    std::string name;
    feature->GetTypeName(name);
    EXPECT_EQ(name, c.typeName);
    EXPECT_FALSE(feature->ErrorKey().empty());
  }
}

TEST(EditingFeatureFactory, TreeFileBringsTheSettingsBackByteForByte) {
  RegisterTransformationFeatures();
  RegisterMeshStepFeatures();
  RegisterRefineFeature();
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TAssyForm doc, target;
  doc.InitFeatureTree();
  target.InitFeatureTree();
  TFeatureTreeItem* at = doc.GetRootItem();
  const auto insert = [&doc, &at](TAssyFeature kind) {
    TObject* made = doc.InsertFeature(kind, at, "NONE", false, false, false);
    at = GetFeatureInterface(made)->GetTreeItem();
    return made;
  };
  auto* scale = dynamic_cast<TOScaleFeature*>(insert(afOScaleFeature));
  auto* move = dynamic_cast<TOTransformationFeature*>(insert(afOTransformation));
  auto* decimate = dynamic_cast<TODecimateFeature*>(insert(afODecimateFeature));
  auto* refine = dynamic_cast<TORefineFeature*>(insert(afORefineFeature));
  auto* offset = dynamic_cast<TOOffsetSurfaceFeature*>(insert(afOOffsetSurface));
  ASSERT_TRUE(scale && move && decimate && refine && offset);
  insert(afODeleteFeature);
  scale->SetScaleX(-1);
  scale->SetScaleZ(2);
  scale->SetRotationAngles(0, 0, 90);
  move->SetTransY(12.5f);
  move->SetRotationAngles(30, 0, 0);
  decimate->TrianglesAfterCount = 5000;
  refine->bTrianglesAfter = true;
  refine->OnlyNonBoundaryFacets = true;
  offset->Offset = 0.5f;

  TGlobalMordanaProperty settings;
  const std::vector<uint8_t> first = BuildTreeFile(doc, settings);
  TGlobalMordanaProperty readSettings;
  const TTreeFileReadResult result = ReadTreeFileBytes(target, first, readSettings);
  EXPECT_TRUE(result.Complete);
  EXPECT_EQ(result.ItemsAdded, 6);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  TFeatureTreeItem* item = target.GetRootItem()->GetNext();
  const auto next = [&item] {
    TObject* data = item ? item->GetData() : nullptr;
    if (item) item = item->GetNext();
    return data;
  };
  auto* scale2 = dynamic_cast<TOScaleFeature*>(next());
  auto* move2 = dynamic_cast<TOTransformationFeature*>(next());
  auto* decimate2 = dynamic_cast<TODecimateFeature*>(next());
  auto* refine2 = dynamic_cast<TORefineFeature*>(next());
  auto* offset2 = dynamic_cast<TOOffsetSurfaceFeature*>(next());
  ASSERT_TRUE(scale2 && move2 && decimate2 && refine2 && offset2);
  EXPECT_FLOAT_EQ(scale2->GetScaleX(), -1);
  EXPECT_FLOAT_EQ(scale2->GetScaleZ(), 2);
  EXPECT_NEAR(scale2->GetRotZ(), 90, 1e-3);
  EXPECT_FLOAT_EQ(move2->GetTransY(), 12.5f);
  EXPECT_NEAR(move2->GetRotX(), 30, 1e-3);
  EXPECT_EQ(decimate2->TrianglesAfterCount, 5000);
  EXPECT_TRUE(refine2->bTrianglesAfter);
  EXPECT_TRUE(refine2->OnlyNonBoundaryFacets);
  EXPECT_FLOAT_EQ(offset2->Offset, 0.5f);
  readSettings.Edition = settings.Edition;
  readSettings.Build = settings.Build;
  EXPECT_EQ(BuildTreeFile(target, readSettings), first);
}
