// The point-quality feature and its editors as the scanning skin finds
// them in its tree.

#include <gtest/gtest.h>

#include <memory>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "scanproc/PointQualityFixtures.h"
#include "scanproc/features/OHomogeniseMeshFeatureUnit.h"
#include "scanproc/features/OPointQualityFeatureUnit.h"
#include "scanproc/qt/OHomogeniseMeshFeatureBaseFormUnit.h"
#include "scanproc/qt/OPointQualityFeatureBaseFormUnit.h"
#include "skins/SkinTreeUnit.h"
#include "support/QtTestApp.h"

namespace {

// What the scanning skin looks for: the feature by its class name, and the
// scanner test form by its editor class.
TEST(PointQualityEditor, TheScanningSkinFindsTheFeatureAndItsForm) {
  QtTestApp();
  pqtest::TDataRoot root;
  TAssyForm doc;
  std::unique_ptr<TObject> feature = doc.CreateFeature(afOPointCloudQuality);
  ASSERT_NE(dynamic_cast<TOPointQualityFeature*>(feature.get()), nullptr);
  EXPECT_TRUE(IsOfClass(feature.get(), "TOPointQualityFeature"));
  std::unique_ptr<IFeatureEditor> form = CreateFeatureEditor("TOPointQualityFeaturePelvaraForm", &doc);
  EXPECT_NE(dynamic_cast<TOPointQualityFeaturePelvaraForm*>(form.get()), nullptr);
  EXPECT_NE(dynamic_cast<TOHomogeniseMeshFeatureBaseForm*>(
                CreateFeatureEditor("TOHomogeniseMeshFeatureBaseForm", &doc).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TOHomogeniseMeshFeature*>(doc.CreateFeature(afOHomogeniseMesh).get()), nullptr);
}

}  // namespace
