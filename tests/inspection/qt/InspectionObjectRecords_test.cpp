// The tree-file records of the inspection objects: a tree with a 2-D cross
// section (offset 4, area shown) and a 3-D distance with both points set is
// saved, read back and saved again byte for byte; the cross section's
// settings are back and the distance starts without points.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "inspection/I3DDistanceFeatureUnit.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "view/ni2DWindowUnit.h"

namespace {

// Two documents take part: the first is filled by hand and turned into bytes, the second starts
// empty and is filled from those bytes. Reading creates new feature objects, so the pointers from
// the first document cannot be used on the copy. FeaturesOf finds the new ones by walking the tree
// and casting each item's data, which drops items of other kinds. The copy is saved before its
// values are checked one by one.
template <class F>
std::vector<F*> FeaturesOf(TAssyForm& document) {
  std::vector<F*> features;
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<F*>(document.FeatureTree.GetItem(i)->GetData())) features.push_back(f);
  return features;
}

TEST(InspectionObjectRecords, CrossSectionAndDistanceGoBackByteForByte) {
  extfix::TExtractionSetting setting;
  TTempDir dir;
  extfix::TExtractionDocument doc;
  TSysModel box;
  extfix::MakeFineBox(box, 2, 1);
  ASSERT_NE(extfix::AddModel(doc, box, dir.Path().string(), "box.stl"), nullptr);
  auto* slice = dynamic_cast<TI2DSliceFeature*>(doc.AddFeature(afI2DSlice, nullptr, "Cross Section", false, false));
  auto* distance =
      dynamic_cast<TI3DDistanceFeature*>(doc.AddFeature(afI3DDistance, nullptr, "3D Distance", false, false));
  ASSERT_NE(slice, nullptr);
  ASSERT_NE(distance, nullptr);
  slice->PlaneOffset = 4;
  slice->SetShowArea(true);
  slice->ZoomToWindow = false;
  for (int i = 0; i < 2; ++i) {
    distance->GetPoint(i)->HasBeenSet = true;
    distance->GetPoint(i)->Position = {static_cast<float>(i), 0, 0};
  }

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  extfix::TExtractionDocument copy;
  const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  // Equal bytes alone would not show a setting that the file leaves out, so the values are also
  // compared below.
  EXPECT_EQ(BuildTreeFile(copy, GlobalMordanaProperty()), file);

  const auto slices = FeaturesOf<TI2DSliceFeature>(copy);
  const auto distances = FeaturesOf<TI3DDistanceFeature>(copy);
  // The checks below index element 0, so a wrong count has to end the test here.
  ASSERT_EQ(slices.size(), 1u);
  ASSERT_EQ(distances.size(), 1u);
  EXPECT_FLOAT_EQ(slices[0]->PlaneOffset, 4);
  EXPECT_TRUE(slices[0]->GetShowArea());
  EXPECT_TRUE(slices[0]->Window().AreaEnabled);
  EXPECT_FALSE(slices[0]->ZoomToWindow);
  EXPECT_FLOAT_EQ(slices[0]->PlaneOffsetMax, 100);
  // The first document had both points set and the copy has none, yet their files are equal: the
  // bytes do not depend on the points.
  EXPECT_FALSE(distances[0]->GetPoint(0)->HasBeenSet);
  EXPECT_FALSE(distances[0]->GetPoint(1)->HasBeenSet);
  EXPECT_EQ(slices[0]->GetTreeItem()->GetText(), slice->GetTreeItem()->GetText());
}

}  // namespace
