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

  store.Moved(false, true, 1, 1);  // not shown yet: nothing is stored
  store.Moved(true, true, 100, 50);
  store.Moved(true, true, 120, 60);
  store.Resized(true, true, 1024, 768);
  // Maximising stores the state alone: the normal size is kept for the next start.
  store.StateChanged(true, true);
  store.Resized(true, false, 1920, 1080);
  store.Moved(true, false, 0, 0);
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
  store.StateChanged(true, false);
  store.Moved(true, true, 7, 7);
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
  named.Moved(true, true, 100, 50);
  TWindowPlacementStore store("");
  store.Moved(true, true, 1, 2);
  store.Resized(true, true, 3, 4);
  store.StateChanged(true, true);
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
