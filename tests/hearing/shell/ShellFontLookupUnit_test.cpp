// The shell forms' font lookup: faces found by family and style among the
// faces fontconfig lists (DejaVu from fonts-dejavu-core), the cached values
// that must never hold an empty text, lab fonts of the settings store with
// paths longer than any fixed buffer, and the missing-font failure.

#include "hearing/shell/ShellFontLookupUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "hearing/shell/IDTagGeometryUnit.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "tools/qeTTFontUnit.h"

namespace {

const std::string kShellFontDejaVu = "/usr/share/fonts/truetype/dejavu/";

// Fontconfig sees the DejaVu folder alone and the settings stores live in a
// fresh folder, for the fixture's lifetime.
class ShellFontLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kShellFontDejaVu + "DejaVuSans.ttf")) GTEST_SKIP() << "fonts-dejavu-core is missing";
    const std::string conf = dir_.File("fonts.conf");
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << kShellFontDejaVu
                        << "</dir>\n  <cachedir>" << dir_.File("cache") << "</cachedir>\n</fontconfig>\n";
    if (const char* old = std::getenv("FONTCONFIG_FILE")) oldConf_ = old;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldHome_ = old;
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    SetMachineRegistryFolder(dir_.File("machine"));
  }
  void TearDown() override {
    SetMachineRegistryFolder("");
    if (oldConf_)
      ::setenv("FONTCONFIG_FILE", oldConf_->c_str(), 1);
    else
      ::unsetenv("FONTCONFIG_FILE");
    if (oldHome_)
      ::setenv("XDG_CONFIG_HOME", oldHome_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  static std::string Stored(const char* name) {
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    if (!reg.OpenKeyReadOnly(ShellFontsKeyPath) || !reg.ValueExists(name)) return "<absent>";
    return reg.ReadString(name);
  }
  static void Store(const char* name, const std::string& value) {
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    ASSERT_TRUE(reg.OpenKey(ShellFontsKeyPath, true));
    reg.WriteString(name, value);
  }
  TTempDir dir_;
  std::optional<std::string> oldConf_, oldHome_;
};

}  // namespace

TEST_F(ShellFontLookup, FacesFoundByFamilyAndStyle) {
  const std::string key = FindFontRegistryKey({"DejaVu Sans", false, false});
  EXPECT_EQ(key, TTFontRegistryKey);
  EXPECT_EQ(Stored(ShellFontRegistryKeyValue), key);
  const std::string folder = FindFontDirectory({"DejaVu Sans", false, false}, true);
  EXPECT_EQ(folder, kShellFontDejaVu);
  EXPECT_EQ(Stored(ShellFontDirectoryValue), kShellFontDejaVu);
  struct {
    TShellFontFace Face;
    const char* File;
  } cases[] = {{{"DejaVu Sans", false, false}, "DejaVuSans.ttf"},
               {{"dejavu sans", true, false}, "DejaVuSans-Bold.ttf"},
               {{"DejaVu Sans", false, true}, "DejaVuSans-Oblique.ttf"},
               {{"DejaVu Sans", true, true}, "DejaVuSans-BoldOblique.ttf"},
               {{"DejaVu Serif", false, true}, "DejaVuSerif-Italic.ttf"},
               {{"DejaVu Sans Mono", false, false}, "DejaVuSansMono.ttf"}};
  for (const auto& c : cases) {
    std::string path;
    EXPECT_TRUE(GetFontFilePath(folder, key, c.Face, path)) << c.File;
    EXPECT_EQ(path, kShellFontDejaVu + c.File);
  }
  std::string path = "stale";
  EXPECT_FALSE(GetFontFilePath(folder, key, {"No Such Family", false, false}, path));
  EXPECT_EQ(path, "");
  EXPECT_FALSE(GetFontFilePath(folder, "", {"DejaVu Sans", false, false}, path));
}

TEST_F(ShellFontLookup, NothingEmptyIsStoredAndEmptyCountsAsAbsent) {
  // A family that is not installed: nothing found, nothing stored.
  EXPECT_EQ(FindFontRegistryKey({"Lab Font", false, false}), "");
  EXPECT_EQ(FindFontDirectory({"Lab Font", false, false}, false), "");
  EXPECT_EQ(Stored(ShellFontRegistryKeyValue), "<absent>");
  EXPECT_EQ(Stored(ShellFontDirectoryValue), "<absent>");
  // Empty values left by an older version are searched again.
  Store(ShellFontRegistryKeyValue, "");
  Store(ShellFontDirectoryValue, "");
  EXPECT_EQ(FindFontRegistryKey({"DejaVu Sans", false, false}), TTFontRegistryKey);
  EXPECT_EQ(FindFontDirectory({"DejaVu Sans", false, false}, true), kShellFontDejaVu);
  // "Save" with an empty folder removes the stored one.
  EXPECT_TRUE(WriteFontKey(""));
  EXPECT_EQ(Stored(ShellFontDirectoryValue), "<absent>");
  EXPECT_TRUE(WriteFontKey("/srv/fonts"));
  EXPECT_EQ(FindFontDirectory({"DejaVu Sans", false, false}, true), "/srv/fonts/");
}

TEST_F(ShellFontLookup, LabFontsOfTheStoreWithLongPaths) {
  // A folder far longer than any fixed path buffer, with the font in it.
  std::string folder = dir_.File("");
  while (folder.size() < 300) folder += "long-font-folder-name/";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(kShellFontDejaVu + "DejaVuSans.ttf", folder + "labfont.ttf");
  {
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Lab\\Fonts", true));
    reg.WriteString("Lab Font (TrueType)", "labfont.ttf");
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Lab\\Files", true));
    reg.WriteString("LabFont", folder + "fonts\\labfont.ttf");
  }
  const TShellFontFace face{"Lab Font", false, false};
  const std::string key = FindFontRegistryKey(face);
  EXPECT_EQ(key, "SOFTWARE\\Lab\\Fonts");
  // The store's data names "...fonts\labfont.ttf": its folder.
  EXPECT_EQ(FindFontDirectory({"LabFont", false, false}, false), folder + "fonts\\");
  ASSERT_TRUE(WriteFontKey(folder.substr(0, folder.size() - 1)));
  const std::string dirFound = FindFontDirectory(face, true);
  EXPECT_EQ(dirFound, folder);
  EXPECT_EQ(RequireShellFontFile(dirFound, key, face), folder + "labfont.ttf");
  // A face whose file is gone, or one the key does not list, fails with the
  // rebuild's text.
  std::filesystem::remove(folder + "labfont.ttf");
  for (const TShellFontFace& missing : {face, TShellFontFace{"Other Font", false, false}}) {
    try {
      RequireShellFontFile(dirFound, key, missing);
      ADD_FAILURE() << missing.Name;
    } catch (const EIDTagError& e) {
      EXPECT_STREQ(e.what(), "true type file not found (possibly due to wrong font information in the registry)");
    }
  }
}
