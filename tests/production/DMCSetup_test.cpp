// The motion-controller setup records in a machine-wide store of their own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "production/voDMCSetupUnit.h"
#include "support/TempDir.h"

namespace {

// GoogleTest builds a new fixture object for each test, so each starts with an empty temporary
// folder. TearDown runs before dir_ is destroyed, so the setting is changed back while the folder
// still exists.
class DMCSetupTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMachineRegistryFolder(dir_.File("machine")); }
  void TearDown() override { SetMachineRegistryFolder(""); }
  TTempDir dir_;
};

TEST_F(DMCSetupTest, DefaultsWithoutKeys) {
  TvoDMCGeneralSetup general;
  // Without its key Read answers false and leaves the fields at the values the constructor gave
  // them.
  EXPECT_FALSE(general.Read());
  EXPECT_EQ(general.TicksPrRotation, 85750);
  EXPECT_EQ(general.TicksPrMmX, 1000);
  EXPECT_EQ(general.TicksPrMmY, 1000);
  EXPECT_EQ(general.HardwareVersion, 0);
  TvoDMCSetup system;
  EXPECT_FALSE(system.Read("Fresko A"));
  EXPECT_FALSE(system.Read(""));
  EXPECT_EQ(system.ZAlign, 61500);
  EXPECT_EQ(system.Xvalue, 0);
  EXPECT_EQ(system.Yvalue, 0);
  EXPECT_EQ(system.ZOffset, 0);
  EXPECT_EQ(system.XOffset, 0);
  EXPECT_EQ(system.YOffset, 0);
}

TEST_F(DMCSetupTest, WriteStoresAllSixAndReadsThemBack) {
  TvoDMCSetup written;
  written.Xvalue = -250;
  written.YOffset = 0.25f;
  written.Write("Fresko A");
  written.Write("");  // nothing
  TRegistry reg(TRegistryRoot::rrLocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\Quorin\\DMC\\Fresko A"));
  const std::vector<std::string> names = reg.GetValueNames();
  // The comparison covers order and number too, so an added, dropped or reordered value in Write
  // shows up here.
  EXPECT_EQ(names, (std::vector<std::string>{"ZAlign", "Xvalue", "Yvalue", "ZOffset", "XOffset", "YOffset"}));
  EXPECT_EQ(reg.ReadInteger("ZAlign"), 61500);
  reg.CloseKey();
  TvoDMCSetup read;
  // A value that was neither stored nor the default, so the -250 below can only have come from the
  // store.
  read.Xvalue = 7;
  ASSERT_TRUE(read.Read("fresko a"));  // keys ignore letter case
  EXPECT_EQ(read.ZAlign, 61500);
  EXPECT_EQ(read.Xvalue, -250);
  EXPECT_EQ(read.YOffset, 0.25f);
  EXPECT_FALSE(read.Read("Fresko B"));
}

// Values are read in a fixed order up to the first failure, and those already read stay assigned.
// After a false result a record may therefore mix stored and earlier values: here 90000 is taken,
// while the 2000 behind the mistyped value is not reached.
TEST_F(DMCSetupTest, MissingOrMistypedValueStopsTheRead) {
  TRegistry reg(TRegistryRoot::rrLocalMachine);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorin\\DMC", true));
  reg.WriteInteger("TicksPrRotation", 90000);
  reg.WriteString("TicksPrMmX", "fast");
  reg.WriteInteger("TicksPrMmY", 2000);
  TvoDMCGeneralSetup general;
  EXPECT_FALSE(general.Read());
  EXPECT_EQ(general.TicksPrRotation, 90000);
  EXPECT_EQ(general.TicksPrMmX, 1000);
  EXPECT_EQ(general.TicksPrMmY, 1000);
  reg.WriteInteger("TicksPrMmX", 1500);
  EXPECT_FALSE(general.Read());  // HardwareVersion missing
  EXPECT_EQ(general.TicksPrMmY, 2000);
  reg.WriteInteger("HardwareVersion", 3);
  EXPECT_TRUE(general.Read());
  EXPECT_EQ(general.HardwareVersion, 3);

  TvoDMCSetup system;
  system.Write("S1");
  TRegistry systemKey(TRegistryRoot::rrLocalMachine);
  // Opened without creating, so success shows that Write made the key.
  ASSERT_TRUE(systemKey.OpenKey("SOFTWARE\\Quorin\\DMC\\S1", false));
  systemKey.WriteString("XOffset", "one");
  // Write stored 0 for both offsets; setting 9 afterwards shows which fields Read reaches.
  system.ZOffset = 9;
  system.XOffset = 9;
  EXPECT_FALSE(system.Read("S1"));
  EXPECT_EQ(system.ZOffset, 0);  // read before the mistyped one
  EXPECT_EQ(system.XOffset, 9);
}

TEST_F(DMCSetupTest, WriteToAStoreThatCannotBeWrittenDoesNotThrow) {
  // The path leads through a name that the next line makes a regular file, so no folder can be
  // created beneath it.
  SetMachineRegistryFolder(dir_.File("file") + "/machine");
  std::ofstream(dir_.File("file")) << "not a folder";
  TvoDMCSetup system;
  EXPECT_NO_THROW(system.Write("S1"));
  // Write reports nothing about the failure; it shows only when the record cannot be read back.
  EXPECT_FALSE(system.Read("S1"));
}

}  // namespace
