#include "support/TestFont.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFontFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

// A folder per user that every test process shares: the configuration, the
// fonts folder with links to the files, and fontconfig's cache of them.
std::string PointFontconfigAtTheTestFont() {
  std::error_code ec;
  const std::string regular = std::string(kFontFolder) + kFontFiles[0];
  if (!fs::exists(regular, ec)) {
    std::fprintf(stderr,
                 "warning: %s is missing (scripts/install-deps installs fonts-dejavu-core); texts are drawn "
                 "in the machine's own fonts\n",
                 regular.c_str());
    return {};
  }
  const fs::path dir = fs::temp_directory_path(ec) / ("wb_test_fonts_" + std::to_string(::getuid()));
  fs::create_directories(dir / "fonts", ec);
  fs::create_directories(dir / "cache", ec);
  for (const char* name : kFontFiles) {
    const fs::path link = dir / "fonts" / name;
    if (!fs::exists(link, ec)) fs::create_symlink(std::string(kFontFolder) + name, link, ec);
  }
  // Written beside and renamed, so that a process starting meanwhile never
  // reads half a file.
  const fs::path conf = dir / "fonts.conf";
  const fs::path part = dir / ("fonts.conf." + std::to_string(::getpid()));
  {
    std::ofstream out(part, std::ios::trunc);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>" << (dir / "fonts").string() << "</dir>\n"
        << "  <cachedir>" << (dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
  }
  fs::rename(part, conf, ec);
  if (ec) {
    std::fprintf(stderr, "warning: cannot write %s; texts are drawn in the machine's own fonts\n", conf.c_str());
    fs::remove(part, ec);
    return {};
  }
  ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  return regular;
}

const std::string gTestFontFile = PointFontconfigAtTheTestFont();

}  // namespace

const std::string& testsupport::TestFontFile() { return gTestFontFile; }
