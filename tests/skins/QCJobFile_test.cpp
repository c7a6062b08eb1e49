// The job files and XML reports of the quality-control editions: a model
// path names one file whatever its extension, literally (a "*" or "?" in
// it matches nothing else); the job answer; both reports read by xmllint
// and python3, under their default names when the job gives none.

#include "skins/QCJobFileUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/niUtilUnitLookup.h"
#include "platform/Exceptions.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

using testsupport::RunCommand;

void Touch(const std::string& file) { std::ofstream(file) << "x"; }

std::string Found(const std::string& path) {
  try {
    return FindQCModelFile(path);
  } catch (const Exception& e) {
    return "error: " + e.Message();
  }
}

TEST(QCJobFile, ModelPathNamesOneFileOfAnyExtensionTakenLiterally) {
  const struct {
    std::vector<std::string> Files;
    std::string Path;      // below the test folder
    std::string Expected;  // a file below the folder, or "error: " + the text with the path
  } cases[] = {
      {{}, "part", "error: File %.* does not exist"},
      {{"part.stl", "partner.stl", "part"}, "part", "part.stl"},
      {{"part.stl", "part.PLY"}, "part", "error: Multiple files %.* having different extensions"},
      // The name is not a pattern: other models of the folder stay out.
      {{"a.stl", "b.stl"}, "*", "error: File %.* does not exist"},
      {{"ab.stl"}, "a?", "error: File %.* does not exist"},
      {{"a*.stl", "ab.stl"}, "a*", "a*.stl"},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    for (const std::string& f : c.Files) Touch(dir.File(f));
    const std::string path = dir.File(c.Path);
    std::string expected = c.Expected;
    if (expected.starts_with("error: "))
      expected.replace(expected.find('%'), 1, path);
    else
      expected = dir.File(expected);
    EXPECT_EQ(Found(path), expected) << c.Path;
  }
  // Job files written on other systems use "\".
  TTempDir dir;
  Touch(dir.File("scan.pta"));
  EXPECT_EQ(Found(dir.Path().string() + "\\scan"), dir.File("scan.pta"));
}

TEST(QCJobFile, AnswerReplacesTheJob) {
  TTempDir dir;
  const std::string job = dir.File("job.txt");
  std::ofstream(job) << "TREEPATH=x.qvm\r\nXMLINSTANT=i.xml\r\n";
  AnswerQCJob(job, /*scanKey=*/true, /*hasScan=*/false);
  EXPECT_EQ(RunCommand("cat '" + job + "'"), "COMPLETED=YES\r\nSCANINCLUDEDINMACRO=NO\r\n");
  AnswerQCJob(job, /*scanKey=*/true, /*hasScan=*/true);
  EXPECT_EQ(LoadLookupFromFile(job)->Lookup("SCANINCLUDEDINMACRO"), "YES");
  AnswerQCJob(job, /*scanKey=*/false, /*hasScan=*/true);
  EXPECT_EQ(RunCommand("cat '" + job + "'"), "COMPLETED=YES\r\n");
}

TEST(QCJobFile, ReportsHaveTheirRootTypeAndVersion) {
  EXPECT_EQ(QCReportVersionText(), " 1.00000000000000E+0000");
  EXPECT_EQ(QCReportVersionText().size(), 23u);
  TTempDir dir;
  {
    const TScopedConfigHome config(dir.File("config"));
    WriteQCReports(nullptr, dir.File("instant.xml"), "");
  }
  const std::string trend = RunCommand("find '" + dir.File("config") + "' -name XMLTrendCreated.xml");
  ASSERT_FALSE(trend.empty()) << "the trend report goes to its default name";
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "for f in sys.argv[1:]:\n"
      "    r = E.parse(f).getroot()\n"
      "    print(r.tag, r.get('type'), repr(r.get('ver')))\n";
  std::ofstream(dir.File("check.py")) << script;
  const std::string trendFile = trend.substr(0, trend.find('\n'));
  EXPECT_EQ(RunCommand("/usr/bin/python3 '" + dir.File("check.py") + "' '" + dir.File("instant.xml") + "' '" +
                       trendFile + "'"),
            "QCReport instant ' 1.00000000000000E+0000'\nQCReport trend ' 1.00000000000000E+0000'\n");
  for (const std::string& f : {dir.File("instant.xml"), trendFile})
    EXPECT_EQ(std::system(("xmllint --noout '" + f + "'").c_str()), 0) << f;
}

}  // namespace
