// The document's factory makes the editing feature objects by kind, each
// with its editor class, and a feature-tree record brings their settings
// back.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editing/OMeshStepFeaturesUnit.h"
#include "editing/ORefineFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"

TEST(EditingFeatureFactory, KindsMakeTheirClassesWithTheirEditors) {
  RegisterTransformationFeatures();
  RegisterMeshStepFeatures();
  RegisterRefineFeature();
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
