// The build's tree maker on listings with links that name no item or a role
// the item has not: it stops with an error that names the listing line of
// the link, and writes no tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

TEST(ScanningTreeMaker, ALinkToAnUnknownItemIsAnErrorOfItsLine) {
  const std::string maker = testsupport::ToolPath("scanning-tree-maker");
  if (maker.empty()) GTEST_SKIP() << "the tree maker is not built";
  struct TCase {
    const char* Listing;
    const char* Error;
  };
  const TCase cases[] = {
      {"SFile\tFile 1\tnamed File 1\n  PModel\tModel\tnamed Model 1\n# a comment\n"
       "OIDTag\tIdentify\tnamed Identify\tlinks Model 2\n",
       "Broken.txt:4: no item Model 2 to link to"},
      // Texts compare exactly.
      {"SFile\tFile 1\tnamed File 1\n  PModel\tModel\tnamed Model 1\nOIDTag\tIdentify\tlinks model 1\n",
       "Broken.txt:3: no item model 1 to link to"},
      {"SCopy\tCopy\tnamed Copy 1\tcopies Model 9\n  PModel\tModel\tnamed Model 1\n",
       "Broken.txt:1: no model node Model 9"},
      // A role link needs the item and a feature that has the role.
      {"SFile\tFile 1\tnamed File 1\n  PModel\tModel\tnamed Model 1\nOIDTag\tIdentify\ttakes InnerShell Model 2\n",
       "Broken.txt:3: no item Model 2 to link to"},
      {"SFile\tFile 1\tnamed File 1\n  PModel\tModel\tnamed Model 1\nOIDTag\tIdentify\ttakes InnerShell Model 1\n",
       "Broken.txt:3: the item does not take Model 1 as InnerShell"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string listing = dir.File("Broken.txt");
    std::ofstream(listing) << c.Listing;
    // The maker's error output goes into the answer.
    const std::string out =
        testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker + "' '" + listing +
                                "' '" + dir.File("trees") + "' 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find(c.Error), std::string::npos) << out;
    EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.File("trees/Broken.qvm")));
  }
}

}  // namespace
