/*
 * Checks the default values of the two settings objects as they are built, before a settings file
 * is read, and that each accessor hands out one shared instance. The values are read from local
 * objects, so changes other code makes to the shared ones cannot disturb them.
 */
#include "foundation/settings/GlobalPropertyUnit.h"

#include <gtest/gtest.h>

#include "foundation/util/FileUtils.h"

namespace {

TEST(GlobalPropertyTest, ValuesBeforeTheSettingsFileIsRead) {
  TGlobalMordanaProperty app;
  EXPECT_TRUE(app.AllowFileReset);
  EXPECT_TRUE(app.AutoRebuild);
  EXPECT_TRUE(app.AutoLoad);
  EXPECT_EQ(app.ExpansionState, 0);
  EXPECT_TRUE(app.SortFacets);
  EXPECT_EQ(app.SortInterval, 250);
  EXPECT_EQ(app.Edition, 4);
  EXPECT_EQ(app.Title, "Pelvara");
  EXPECT_EQ(app.VersionText, "4.4 (build 051117) Professional");
  EXPECT_EQ(app.WindowHeight, -1);
  // With an empty minor part the point goes as well: "4.4" becomes "4", not "4.".
  app.VersionMinor.clear();
  EXPECT_EQ(BuildVersionText(app), "4 (build 051117) Professional");

  TGlobalBaseProperty view;
  EXPECT_EQ(view.BackgroundColour, 0xFFFFFF);
  EXPECT_EQ(view.ShadowColour, 0xC0C0C0);
  EXPECT_EQ(view.MarkedBoundaryColour, 0x000080);
  EXPECT_EQ(view.SplineColour, 0x008000);
  EXPECT_EQ(view.LightingType, lt_POINT);
  EXPECT_EQ(view.TwoSidedLighting, tsl_SYMMETRIC_LIGHT);
  EXPECT_EQ(view.MaterialShininess, 100.0f);
  EXPECT_EQ(view.SplineDragParameter, -1.0f);
  // The program folder differs between machines, so the expected value is asked for rather than
  // written down.
  EXPECT_EQ(view.ProgramFolder, GetApplicationDir());
  EXPECT_EQ(view.BrowseDirSaveModel, GetApplicationDir());
  EXPECT_EQ(EnumInfo<TTwoSidedLighting>().Name(tsl_HARDWARE), "tsl_HARDWARE");

  // One instance for the whole program.
  EXPECT_EQ(&GlobalMordanaProperty(), &GlobalMordanaProperty());
  EXPECT_EQ(&GlobalBaseProperty(), &GlobalBaseProperty());
}

}  // namespace
