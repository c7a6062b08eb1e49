// Program-folder names written for a file system that ignores case find
// their files here: each folder and the file matched without regard to
// case where the exact spelling is missing, the exact spelling first.

#include "foundation/util/ProgramFolderFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace {

void TouchProgramFile(const std::string& name) {
  std::filesystem::create_directories(std::filesystem::path(name).parent_path());
  std::ofstream(name) << "x";
}

}  // namespace

TEST(ProgramFolderFiles, NamesFindTheirFilesWhateverTheirCase) {
  TTempDir dir;
  const std::string root = dir.File("program");
  TouchProgramFile(root + "/Images/Ostrava/PlaceElec.bmp");
  TouchProgramFile(root + "/Images/Sorvik/a.txt");
  TouchProgramFile(root + "/Images/Sorvik/A.txt");
  // A second folder of the same name in another case holds other files.
  TouchProgramFile(root + "/images/teeth/Tooth.bmp");
  const struct {
    const char* Name;
    const char* Found;  // relative to the root; "" for none
  } cases[] = {
      {"Images\\Ostrava\\PlaceElec.bmp", "/Images/Ostrava/PlaceElec.bmp"},
      {"images\\ostrava\\placeelec.BMP", "/Images/Ostrava/PlaceElec.bmp"},
      {"IMAGES/Ostrava/PlaceElec.bmp", "/Images/Ostrava/PlaceElec.bmp"},
      {"images\\Sorvik\\A.txt", "/Images/Sorvik/A.txt"},  // the exact spelling wins
      {"images\\Sorvik\\a.txt", "/Images/Sorvik/a.txt"},
      {"Images\\teeth\\tooth.bmp", "/images/teeth/Tooth.bmp"},  // past the exact folder
      {"images\\ostrava\\missing.bmp", ""},
      {"images\\ostrava", ""},  // a folder is not a file
      {"images\\nowhere\\PlaceElec.bmp", ""},
      {"images\\..\\images\\ostrava\\placeelec.bmp", ""},
      {"/Images/Ostrava/PlaceElec.bmp", "/Images/Ostrava/PlaceElec.bmp"},  // still below the folder
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string expected = *c.Found ? root + c.Found : std::string();
    EXPECT_EQ(std::filesystem::path(FindFileIgnoringCase(root, c.Name)).lexically_normal(),
              std::filesystem::path(expected).lexically_normal())
        << c.Name;
  }
  setenv("WB_PROGRAM_DIR", root.c_str(), 1);
  EXPECT_EQ(std::filesystem::path(FindProgramFolderFile("images\\OSTRAVA\\PlaceElec.bmp")).lexically_normal(),
            std::filesystem::path(root + "/Images/Ostrava/PlaceElec.bmp").lexically_normal());
  unsetenv("WB_PROGRAM_DIR");
}
