// The shoe-last batch parameter file: the reading rules as the editions use
// them, the UTF-8 texts of the last details, and the results that replace
// the whole file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace {

void BatchFileWriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

std::string BatchFileReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TBatchReadCase {
  const char* Text;
  const char* Name;
  const char* Expected;
};

}  // namespace

TEST(BrenmarkBatchFile, ReadsByTheTableRules) {
  const TBatchReadCase cases[] = {
      {"SHOESIZE=40\nSHOESIZE=41\n", "SHOESIZE", "40"},
      {"shoesize = 38.5 \n", "SHOESIZE", "38.5"},
      {"DIR=/data/lasts\nTREEPATH=%DIR%/tree.qvm\n", "TREEPATH", "/data/lasts/tree.qvm"},
      {"TREEPATH=%DIR%/tree.qvm\nDIR=/data/lasts\n", "TREEPATH", "/tree.qvm"},
      {"LASTID=A17%\n", "LASTID", "A17"},
      {"LASTID=A%17\n", "LASTID", "A"},
      {"# LASTID=hidden\nX\nLASTID=shown\n", "LASTID", "shown"},
      {"TREEPATH=t.qvm\n", "LASTID", ""},
  };
  TTempDir dir;
  for (const TBatchReadCase& c : cases) {
    BatchFileWriteBytes(dir.File("job.txt"), c.Text);
    const auto table = LoadLookupFromFile(dir.File("job.txt"));
    EXPECT_EQ(table->Lookup(c.Name), c.Expected) << c.Text;
  }
}

TEST(BrenmarkBatchFile, DetailTextsAreTheFilesUtf8Bytes) {
  TTempDir dir;
  BatchFileWriteBytes(
      dir.File("job.txt"),
      "LASTID=\xE6\x9C\xA8\xE5\x9E\x8B 7\r\nMANUFACTURER=M\xC3\xBCller\r\nMANUFACTURERNUMBER=Caf\xE9\r\n");
  const auto table = LoadLookupFromFile(dir.File("job.txt"));
  EXPECT_EQ(BatchUtf8Value(*table, kBatchLastIdName), "\xE6\x9C\xA8\xE5\x9E\x8B 7");
  EXPECT_EQ(BatchUtf8Value(*table, kBatchManufacturerName), "M\xC3\xBCller");
  // A byte that is no UTF-8 stays what the code page reads.
  EXPECT_EQ(BatchUtf8Value(*table, kBatchManufacturerNumberName), "Caf\xC3\xA9");
  EXPECT_EQ(BatchUtf8Value(*table, kBatchShownShoeSizeName), "");
}

TEST(BrenmarkBatchFile, EveryByteValueSurvivesTheCodePageReading) {
  // The five bytes the code page leaves undefined are the trap: UTF-8
  // continuation bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D occur in many
  // characters (U+3050 is E3 81 90, U+5E9D is E5 BA 9D).
  TTempDir dir;
  std::string value;
  for (int b = 0x21; b < 0x100; ++b)
    if (b != '%') value += static_cast<char>(b);
  BatchFileWriteBytes(dir.File("job.txt"), "LASTID=" + value + "\n");
  const auto table = LoadLookupFromFile(dir.File("job.txt"));
  // Not UTF-8 as a whole, so the text is the code page's; each byte comes
  // back from it.
  const std::string text = table->Lookup(kBatchLastIdName);
  TniLookup back;
  back.SetValue("LASTID", text);
  WriteBatchFile(dir.File("back.txt"), back);
  EXPECT_EQ(BatchFileReadBytes(dir.File("back.txt")), "LASTID=" + value + "\r\n");

  const std::string hiragana = "\xE3\x81\x90\xE3\x82\x8D\xE5\xBA\x9D\xE3\x81\x8F\xE3\x82\x8F";
  BatchFileWriteBytes(dir.File("job2.txt"), "LASTID=" + hiragana + "\n");
  EXPECT_EQ(BatchUtf8Value(*LoadLookupFromFile(dir.File("job2.txt")), kBatchLastIdName), hiragana);
}

TEST(BrenmarkBatchFile, ResultsReplaceTheWholeFile) {
  TTempDir dir;
  const std::string job = dir.File("job.txt");
  BatchFileWriteBytes(job, "TREEPATH=/t/tree.qvm\nSHOESIZE=40\nLASTID=L1\n");
  WriteBatchResults(job, {{"JointGirth", 231.25}, {"JointVoume", -1}, {"ToeHeight", 18}});
  EXPECT_EQ(BatchFileReadBytes(job), "COMPLETED=YES\r\nJointGirth=231.25\r\nJointVoume=-1\r\nToeHeight=18\r\n");
  WriteBatchCompleted(job);
  EXPECT_EQ(BatchFileReadBytes(job), "COMPLETED=YES\r\n");
  // Nothing but the file is left in its folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(BrenmarkBatchFile, AFailedWriteLeavesTheOldFile) {
  TTempDir dir;
  // A folder in the file's place cannot be replaced by a file.
  const std::string job = dir.File("job.txt");
  std::filesystem::create_directories(job + "/inside");
  EXPECT_THROW(WriteBatchCompleted(job), EInOutError);
  EXPECT_TRUE(std::filesystem::is_directory(job + "/inside"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
  // An unwritable folder: the old file stays whole.
  const std::string other = dir.File("sub/job.txt");
  std::filesystem::create_directories(dir.File("sub"));
  BatchFileWriteBytes(other, "LASTID=keep\n");
  std::filesystem::permissions(dir.File("sub"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::geteuid() != 0) {
    EXPECT_THROW(WriteBatchCompleted(other), EInOutError);
    EXPECT_EQ(BatchFileReadBytes(other), "LASTID=keep\n");
  }
  std::filesystem::permissions(dir.File("sub"), std::filesystem::perms::owner_all);
}
