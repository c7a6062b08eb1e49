#include <gtest/gtest.h>

#include "features/AssemblyFormUnit.h"

namespace {

TEST(AssyFeatureTest, KindNamesBothWays) {
  struct TCase {
    TAssyFeature kind;
    const char* name;
  };
  const TCase cases[] = {
      {afNone, "None"},           {afP2DSlice, "P2DSlice"},
      {afOPlaneCut, "OPlaneCut"}, {afPModelFeature, "PModelFeature"},
      {afSFileKVX, "SFileKVX"},   {afOShellAudiologistEdit, "OShellAudiologistEdit"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(AssyFeatureName(c.kind), c.name);
    EXPECT_EQ(AssyFeatureFromName(c.name), c.kind) << c.name;
  }
  EXPECT_EQ(AssyFeatureValueName(afOReduce), "afOReduce");
  // Names from newer or damaged files.
  EXPECT_EQ(AssyFeatureFromName("ONotAKindYet"), afNone);
  EXPECT_EQ(AssyFeatureFromName(""), afNone);
  EXPECT_EQ(AssyFeatureFromName("afOReduce"), afNone);
  EXPECT_EQ(AssyFeatureName(static_cast<TAssyFeature>(200)), "");
}

TEST(AssyFeatureTest, OrdinalsAndFamiliesOfAllValues) {
  // The ordinals are file format: spot checks along the whole list.
  EXPECT_EQ(afPModel, 6);
  EXPECT_EQ(afPModelFeature, 13);
  EXPECT_EQ(afSFileFeature, 22);
  EXPECT_EQ(afOReduce, 53);
  EXPECT_EQ(afILogo, 120);
  EXPECT_EQ(afSFileKVX, 143);
  EXPECT_EQ(afOPlaneCutFeature, 155);
  EXPECT_EQ(afOShellAudiologistEdit, 195);
  EXPECT_EQ(EnumInfo<TAssyFeature>().Count(), kAssyFeatureCount);

  for (int k = 0; k < kAssyFeatureCount; ++k) {
    char expected = k == 0                ? 0
                    : k <= 13             ? 'P'
                    : k <= 24 || k == 143 ? 'S'
                    : k <= 30             ? 'N'
                    : k <= 52 || k == 120 ? 'I'
                                          : 'O';
    EXPECT_EQ(AssyFeatureFamily(static_cast<TAssyFeature>(k)), expected)
        << AssyFeatureValueName(static_cast<TAssyFeature>(k));
    EXPECT_EQ(IsModelNodeKind(static_cast<TAssyFeature>(k)), k == 6 || k == 13);
  }
}

}  // namespace
