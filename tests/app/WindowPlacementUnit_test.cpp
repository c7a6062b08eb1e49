#include "app/WindowPlacementUnit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace {

class WindowPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1); }
  TTempDir dir_;
};

}  // namespace

TEST_F(WindowPlacementTest, MovesAndResizesStoreWhereTheWindowEnds) {
  TWindowPlacementStore store("Pelvara");
  const TWindowPlacement defaults{5, 6, 700, 500, false};
  TWindowPlacement fresh = store.ReadPlacement(defaults, nullptr);
  EXPECT_EQ(fresh.Left, 5);
  EXPECT_EQ(fresh.Width, 700);
  EXPECT_FALSE(fresh.Maximized);

  store.Moved(/*visible=*/false, /*normalState=*/true, 1, 1);  // not shown yet: nothing is stored
  store.Moved(/*visible=*/true, /*normalState=*/true, 100, 50);
  store.Moved(/*visible=*/true, /*normalState=*/true, 120, 60);
  store.Resized(/*visible=*/true, /*normalState=*/true, 1024, 768);
  // Maximising stores the state alone: the normal size is kept for the next start.
  store.StateChanged(/*visible=*/true, /*maximized=*/true);
  store.Resized(/*visible=*/true, /*normalState=*/false, 1920, 1080);
  store.Moved(/*visible=*/true, /*normalState=*/false, 0, 0);
  TWindowPlacement p = store.ReadPlacement(defaults, nullptr);
  EXPECT_EQ(p.Left, 120);
  EXPECT_EQ(p.Top, 60);
  EXPECT_EQ(p.Width, 1024);
  EXPECT_EQ(p.Height, 768);
  EXPECT_TRUE(p.Maximized);

  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Quorin\\Pelvara"));
  EXPECT_EQ(registry.ReadInteger("Maximized"), 1);

  store.SuppressPlacementWrites = true;
  store.StateChanged(/*visible=*/true, /*maximized=*/false);
  store.Moved(/*visible=*/true, /*normalState=*/true, 7, 7);
  store.SuppressPlacementWrites = false;
  p = store.ReadPlacement(defaults, nullptr);
  EXPECT_TRUE(p.Maximized);
  EXPECT_EQ(p.Left, 120);

  // The scanning edition's settings file wins where it gives a value.
  TGlobalMordanaProperty overrides;
  overrides.WindowLeft = 300;
  overrides.WindowWidth = 0;
  p = store.ReadPlacement(defaults, &overrides);
  EXPECT_EQ(p.Left, 300);
  EXPECT_EQ(p.Width, 1024);
}

TEST_F(WindowPlacementTest, EmptyTitleNeitherReadsNorWrites) {
  TWindowPlacementStore named("Pelvara");
  named.Moved(/*visible=*/true, /*normalState=*/true, 100, 50);
  TWindowPlacementStore store("");
  store.Moved(/*visible=*/true, /*normalState=*/true, 1, 2);
  store.Resized(/*visible=*/true, /*normalState=*/true, 3, 4);
  store.StateChanged(/*visible=*/true, /*maximized=*/true);
  store.WriteRegistryInteger("Left", 9);
  TWindowPlacement p = store.ReadPlacement({5, 6, 7, 8, false}, nullptr);
  EXPECT_EQ(p.Left, 5);
  EXPECT_EQ(p.Height, 8);
  EXPECT_FALSE(p.Maximized);
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Quorin"));
  EXPECT_TRUE(registry.GetValueNames().empty());
  EXPECT_EQ(named.ReadRegistryInteger("Left", 0), 100);
}
