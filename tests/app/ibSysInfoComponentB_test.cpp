/*
 * Checks how machine facts are read from Linux system files, using a made-up file tree in a
 * temporary folder whose path is passed to the component as its root. One test fills the tree with
 * good, odd and broken entries and compares each fact. The other gives a root that does not exist,
 * then reads the real machine through the default constructor.
 */
#include "app/ibSysInfoComponentB.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace {

// Creates the parent folders first, since an output stream makes none. The temporary stream closes
// at the end of the statement, so the content is on disk when the component reads it.
void SysInfoComponentBWrite(const std::string& name, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << content;
}

}  // namespace

TEST(ibSysInfoComponentB, ReadsTheMachineFromItsSystemFiles) {
  TTempDir dir;
  std::string root = dir.Path().string();
  // The loopback adapter, type 772, must not appear in the result.
  SysInfoComponentBWrite(root + "/sys/class/net/lo/address", "00:00:00:00:00:00\n");
  SysInfoComponentBWrite(root + "/sys/class/net/lo/type", "772\n");
  // Mixed case, to show that addresses come out in lower case. It is also written before eth0,
  // although eth0 is expected first.
  SysInfoComponentBWrite(root + "/sys/class/net/eth1/address", "0A:1b:2C:3d:4E:5f\n");
  SysInfoComponentBWrite(root + "/sys/class/net/eth1/type", "1\n");
  SysInfoComponentBWrite(root + "/sys/class/net/eth0/address", "00:16:3e:aa:bb:cc\n");
  // An unreadable address, like the missing one of tun0, still takes a place in the list, as
  // question marks.
  SysInfoComponentBWrite(root + "/sys/class/net/wwan0/address", "garbage\n");
  std::filesystem::create_directories(root + "/sys/class/net/tun0");  // no address file
  SysInfoComponentBWrite(root + "/etc/os-release",
                         "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                         "# comment\nVERSION_ID='12'\nbroken line\n");
  // Only the first processor counts. Its 1999.6 MHz must be rounded to 2000; cutting off the
  // fraction would give 1999.
  SysInfoComponentBWrite(root + "/proc/cpuinfo",
                         "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\n"
                         "model name\t: Intel(R) Xeon(R) CPU @ 2.00GHz\nstepping\t: 7\ncpu MHz\t\t: 1999.6\n\n"
                         "processor\t: 1\nmodel name\t: other\ncpu MHz\t\t: 1200.0\n");

  TibSysInfoComponentB info(root);
  EXPECT_EQ(info.AdapterAddresses, (std::vector<std::string>{"00:16:3e:aa:bb:cc", "0a:1b:2c:3d:4e:5f",
                                                             "??:??:??:??:??:??", "??:??:??:??:??:??"}));
  // PRETTY_NAME wins over NAME, and both kinds of quotes are stripped.
  EXPECT_EQ(info.ProductName, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(info.ProductId, "12");
  EXPECT_EQ(info.ProcessorIdentifier, "Family 6 Model 85 Stepping 7, GenuineIntel");
  EXPECT_EQ(info.ProcessorName, "Intel(R) Xeon(R) CPU @ 2.00GHz");
  EXPECT_EQ(info.ProcessorMHz, 2000);
}

TEST(ibSysInfoComponentB, AMachineWithoutTheFilesLeavesTheFactsEmpty) {
  TTempDir dir;
  // Nothing was created at this path, so every file the component looks for is missing.
  TibSysInfoComponentB info(dir.Path().string() + "/nothing");
  EXPECT_TRUE(info.AdapterAddresses.empty());
  EXPECT_EQ(info.ProductName, "");
  EXPECT_EQ(info.ProcessorName, "");
  EXPECT_EQ(info.ProcessorMHz, 0);
  EXPECT_EQ(info.InstallDate, 0);
  // Its registry accessor reads the machine-wide store.
  ASSERT_NE(info.Registry, nullptr);
  EXPECT_EQ(info.Registry->RootKey(), TRegistryRoot::rrLocalMachine);

  // The real machine gives at least an operating-system name here.
  TibSysInfoComponentB real;
  EXPECT_FALSE(real.ProductName.empty());
}
