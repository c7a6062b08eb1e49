#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/TempDir.h"

namespace {

// Points both stores into the test's own folder.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.File("user").c_str(), 1);
    SetMachineRegistryFolder(dir_.File("machine"));
  }
  void TearDown() override { SetMachineRegistryFolder(""); }
  TTempDir dir_;
};

}  // namespace

TEST_F(RegistryTest, ValuesPersistAcrossObjectsWithCaseInsensitivePaths) {
  {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Quorin\\Scan", false));
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorin\\Scan", true));
    reg.WriteString("DisplayLanguage", "German");
    reg.WriteInteger("Width", 640);
    reg.WriteString("Odd=Name", "line one\nline two \\ end");
  }
  TRegistry reg;
  EXPECT_TRUE(reg.KeyExists("software/quorin"));
  ASSERT_TRUE(reg.OpenKey("\\software\\QUORIN\\scan", false));
  EXPECT_EQ(reg.ReadString("displaylanguage"), "German");
  EXPECT_EQ(reg.ReadInteger("WIDTH"), 640);
  EXPECT_EQ(reg.ReadString("Odd=Name"), "line one\nline two \\ end");
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("DisplayLanguage"), ERegistryException);
  reg.WriteString("DisplayLanguage", "French");  // replaced, not added
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"DisplayLanguage", "Width", "Odd=Name"}));
  EXPECT_TRUE(reg.DeleteValue("width"));
  EXPECT_FALSE(reg.ValueExists("Width"));
}

TEST_F(RegistryTest, MachineStoreIsSeparateAndKeysDeleteWithTheirSubkeys) {
  TRegistry machine(TRegistryRoot::rrLocalMachine);
  ASSERT_TRUE(machine.OpenKey("SOFTWARE\\Quorin\\Mill\\Axes", true));
  machine.WriteInteger("Count", 5);
  EXPECT_NE(machine.StoreFileName(), TRegistry().StoreFileName());
  EXPECT_FALSE(TRegistry().KeyExists("SOFTWARE\\Quorin\\Mill"));
  machine.CloseKey();
  EXPECT_TRUE(machine.DeleteKey("SOFTWARE\\Quorin\\Mill"));
  EXPECT_FALSE(machine.KeyExists("SOFTWARE\\Quorin\\Mill\\Axes"));
  EXPECT_THROW(machine.WriteString("X", "y"), ERegistryException);  // no key open
}
