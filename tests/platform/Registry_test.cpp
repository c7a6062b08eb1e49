/*
 * Drives a registry kept in files, through TRegistry objects that share nothing but the store on
 * disk. The fixture sends the user store and the machine store into a temporary folder, and the
 * tests then write through one object and read through another, or through the same one later.
 * Besides paths, values and key listings, they cover the store's neighbours on disk: the lock file
 * that a write needs and the part files that a broken-off write leaves. A key has to be open
 * before a value is written.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

// Points both stores into the test's own folder.
class RegistryTest : public ::testing::Test {
 protected:
  // The two stores are placed by different means: the user store follows the environment variable,
  // the machine store has a setter of its own.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.File("user").c_str(), 1);
    SetMachineRegistryFolder(dir_.File("machine"));
  }
  void TearDown() override { SetMachineRegistryFolder(""); }
  // The framework builds a new fixture object for each test, so no test sees another's folder.
  TTempDir dir_;
};

}  // namespace

TEST_F(RegistryTest, ValuesPersistAcrossObjectsWithCaseInsensitivePaths) {
  {
    // The inner scope ends this object before the second one opens the key, so what is read below
    // has to come from the store.
    TRegistry reg;
    // Without leave to create, opening a missing key fails and leaves it missing.
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Quorin\\Scan", false));
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorin\\Scan", true));
    reg.WriteString("DisplayLanguage", "German");
    reg.WriteInteger("Width", 640);
    // The equals sign, the line break and the backslash would each upset a store that wrote plain
    // name=value lines.
    reg.WriteString("Odd=Name", "line one\nline two \\ end");
  }
  TRegistry reg;
  // Forward slashes separate keys too, and the parent exists although only its subkey was ever
  // opened.
  EXPECT_TRUE(reg.KeyExists("software/quorin"));
  ASSERT_TRUE(reg.OpenKey("\\software\\QUORIN\\scan", false));
  EXPECT_EQ(reg.ReadString("displaylanguage"), "German");
  EXPECT_EQ(reg.ReadInteger("WIDTH"), 640);
  EXPECT_EQ(reg.ReadString("Odd=Name"), "line one\nline two \\ end");
  EXPECT_EQ(reg.ReadString("Missing"), "");
  // A missing string reads as empty, but a missing integer throws, as does text that is no number.
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("DisplayLanguage"), ERegistryException);
  reg.WriteString("DisplayLanguage", "French");  // replaced, not added
  // Names come back in the order of their first writing; a replaced value keeps its place.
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
  // From here no key is open, which the last check of this test depends on.
  machine.CloseKey();
  EXPECT_TRUE(machine.DeleteKey("SOFTWARE\\Quorin\\Mill"));
  EXPECT_FALSE(machine.KeyExists("SOFTWARE\\Quorin\\Mill\\Axes"));
  EXPECT_THROW(machine.WriteString("X", "y"), ERegistryException);  // no key open
}

// Writers that race on a fresh account, where the store's folder does not
// exist yet: each waits for the others, and no value is lost.
TEST_F(RegistryTest, RacingFirstWritesKeepEveryValue) {
  {
    // The very first write already holds the lock, and so has made its file.
    ::setenv("XDG_CONFIG_HOME", dir_.File("first").c_str(), 1);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorin\\Race", true));
    reg.WriteInteger("Writer", 1);
    EXPECT_TRUE(std::filesystem::exists(reg.StoreFileName() + ".lock"));
  }
  // The folder is missing only before the first write, so each trial takes a new one to meet the
  // race again.
  for (int trial = 0; trial < 10; ++trial) {
    ::setenv("XDG_CONFIG_HOME", dir_.File("fresh" + std::to_string(trial)).c_str(), 1);
    // The environment changes only while no writer runs, since setenv must not overlap with reads
    // of the environment in other threads.
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
      writers.emplace_back([i] {
        TRegistry reg;
        reg.OpenKey("SOFTWARE\\Quorin\\Race", /*canCreate=*/true);
        reg.WriteInteger("Writer" + std::to_string(i), i);
      });
    for (std::thread& t : writers) t.join();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\Quorin\\Race"));
    // Eight writers use eight different names. One that saved a copy read before another's write
    // would drop that name and leave fewer than eight.
    EXPECT_EQ(reg.GetValueNames().size(), 8u) << "trial " << trial;
  }
}

TEST_F(RegistryTest, AStoreThatCannotBeLockedIsNotWritten) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorin\\Locked", true));
  reg.WriteString("Kept", "yes");
  const std::string store = reg.StoreFileName();
  // Something that is no lock file stands in its place.
  std::filesystem::remove(store + ".lock");
  // A directory cannot be opened for writing as a file, so the lock cannot be taken and the write
  // has to throw.
  std::filesystem::create_directory(store + ".lock");
  EXPECT_THROW(reg.WriteString("Lost", "no"), ERegistryException);
  std::filesystem::remove(store + ".lock");
  EXPECT_EQ(reg.ReadString("Kept"), "yes");
  EXPECT_FALSE(reg.ValueExists("Lost"));
}

TEST_F(RegistryTest, AWriteRemovesWhatAKilledWriterLeftBehind) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorin\\Parts", true));
  const std::string store = reg.StoreFileName();
  // The first name has sixteen hexadecimal digits before its ending, the second a plain word. Only
  // the first may be cleared away, so that a stranger's file survives.
  const std::string stale = store + ".0123456789abcdef.part", other = store + ".backup.part";
  for (const std::string& file : {stale, other}) std::ofstream(file) << "half written";
  reg.WriteString("Value", "1");
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(other)) << "not a name the store writes";
  EXPECT_EQ(reg.ReadString("Value"), "1");
}

TEST_F(RegistryTest, KeyNamesListDirectSubkeysOnce) {
  TRegistry reg;
  // The leading backslash makes each path start at the root although the key of the pass before is
  // still open. The third path names the second one's parent in other letter case.
  for (const char* key : {"\\SOFTWARE\\Quorin\\Scan", "\\SOFTWARE\\Quorin\\Mill\\Axes", "\\SOFTWARE\\quorin\\MILL",
                          "\\SOFTWARE\\Lab", "\\Other"}) {
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteInteger("Count", 1);
  }
  ASSERT_TRUE(reg.OpenKey("\\software", false));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"Quorin", "Lab"}));
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Quorin", false));
  // Axes lies one level too deep to be listed, while Mill is listed once, in the spelling that
  // came first.
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"Scan", "Mill"}));
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Quorin\\Scan", false));
  EXPECT_TRUE(reg.GetKeyNames().empty());
  ASSERT_TRUE(reg.OpenKey("\\", false));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"SOFTWARE", "Other"}));
  reg.CloseKey();
  EXPECT_TRUE(reg.GetKeyNames().empty());
}
