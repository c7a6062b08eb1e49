/*
 * Seals texts with a key kept in a file under the user's settings folder and checks that they open
 * again only with that key. The fixture plays different users by moving XDG_CONFIG_HOME, so each
 * name brings its own key file. Failures must be exceptions that reveal neither the secret nor the
 * sealed value.
 */
#include "platform/DataProtection.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Registry.h"
#include "support/TempDir.h"

namespace {

class DataProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override { UseUser("user"); }
  void UseUser(const std::string& name) { ::setenv("XDG_CONFIG_HOME", dir_.File(name).c_str(), 1); }
  TTempDir dir_;
};

}  // namespace

TEST_F(DataProtectionTest, RoundTripsWithAFreshNonceAndAKeyOnlyTheUserReads) {
  const std::string secret = "pässwört with spaces & <xml>";
  const std::string sealed = ProtectText(secret);
  EXPECT_TRUE(IsProtectedText(sealed));
  EXPECT_EQ(sealed.find("pässwört"), std::string::npos);
  EXPECT_EQ(UnprotectText(sealed), secret);
  // The same text sealed again looks different.
  EXPECT_NE(ProtectText(secret), sealed);

  struct stat info {};
  ASSERT_EQ(::stat(DataProtectionKeyFile().c_str(), &info), 0);
  // The mask strips the file type bits and leaves the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  EXPECT_EQ(DataProtectionKeyFile(), UserSettingsFolder() + "DataProtection.key");
}

TEST_F(DataProtectionTest, ClearAndEmptyValuesStandAsTheyAre) {
  EXPECT_EQ(ProtectText(""), "");
  // The last two come close to the prefix but lack its exact form, so they count as clear text.
  for (const char* value : {"", "old clear password", "protected", "Protected:abc"}) {
    EXPECT_FALSE(IsProtectedText(value)) << value;
    EXPECT_EQ(UnprotectText(value), value);
  }
}

TEST_F(DataProtectionTest, AnotherUsersKeyOrADamagedValueFailsWithoutTheSecret) {
  const std::string sealed = ProtectText("top secret");
  UseUser("other");
  try {
    UnprotectText(sealed);
    ADD_FAILURE() << "another key opened the value";
  } catch (const EDataProtection& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.find("top secret"), std::string::npos) << text;
    EXPECT_EQ(text.find(sealed.substr(kProtectedPrefix.size())), std::string::npos) << text;
  }
  // Back to the first key, so that only the damage can make the next calls fail.
  UseUser("user");
  std::string damaged = sealed;
  damaged.back() = damaged.back() == 'A' ? 'B' : 'A';
  for (const std::string& bad :
       {damaged, std::string(kProtectedPrefix) + "!!not base64!!", std::string(kProtectedPrefix) + "AAAA"})
    EXPECT_THROW(UnprotectText(bad), EDataProtection) << bad;
}

TEST_F(DataProtectionTest, AKeyFileOthersCanReadIsRefused) {
  // The first call creates the key file that chmod then opens to others.
  ProtectText("x");
  ASSERT_EQ(::chmod(DataProtectionKeyFile().c_str(), 0644), 0);
  EXPECT_THROW(ProtectText("x"), EDataProtection);
}
