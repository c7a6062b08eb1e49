#include "foundation/persistence/niBasicFileFormatUnit.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/Gauge.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& name, const std::string& content) {
  fs::create_directories(fs::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << content;
}

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a command of the shell; answers its exit status and output.
int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  int status = ::pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

TStringList ListOf(std::initializer_list<std::string> items) {
  TStringList list;
  for (const auto& item : items) list.Add(item);
  return list;
}

std::set<std::string> EntryNames(const std::string& archive) {
  std::set<std::string> names;
  TZipReader reader(archive);
  for (const TZipEntry& e : reader.Entries()) names.insert(e.FileName);
  return names;
}

std::string ErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const EZipError& e) {
    return e.Message();
  }
  return "";
}

// Counts how often progress is set.
class TCountingGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    ++Moves;
    TGauge::SetProgress(value);
  }
  int Moves = 0;
};

TEST(ZipFiles, ArchivesAreReadByInfoZipWithAndWithoutPassword) {
  TTempDir dir;
  std::string a = dir.File("in/order.xml"), b = dir.File("in/scan.stl");
  Write(a, "<order/>");
  Write(b, std::string(100000, 's'));
  for (std::string password : {"", "s3cret"}) {
    SCOPED_TRACE(password);
    std::string archive = dir.File("order" + password + ".zip");
    ZipFiles(archive, ListOf({a, b}), password, nullptr, 0, 100, /*withDirNames=*/false, nullptr);
    TZipReader reader(archive);
    for (const TZipEntry& e : reader.Entries()) EXPECT_EQ(e.Encrypted(), !password.empty());

    std::string listing;
    ASSERT_EQ(Shell("unzip -l " + Quote(archive), &listing), 0) << listing;
    EXPECT_NE(listing.find("order.xml"), std::string::npos);
    EXPECT_NE(listing.find("scan.stl"), std::string::npos);
    std::string out = dir.File("out" + password);
    std::string pass = password.empty() ? "" : " -P " + password;
    ASSERT_EQ(Shell("unzip -o" + pass + " " + Quote(archive) + " -d " + Quote(out), &listing), 0) << listing;
    EXPECT_EQ(Read(out + "/order.xml"), "<order/>");
    EXPECT_EQ(Read(out + "/scan.stl"), std::string(100000, 's'));
    if (!password.empty()) {
      EXPECT_NE(Shell("unzip -o -P wrong " + Quote(archive) + " -d " + Quote(dir.File("bad"))), 0);
    }
  }
}

TEST(ZipFiles, ArchivesOfInfoZipAreReadAndAWrongPasswordIsRefused) {
  TTempDir dir;
  Write(dir.File("src/order.xml"), "<order id=\"7\"/>");
  Write(dir.File("src/sub/left.stl"), std::string(5000, 'l'));
  std::string archive = dir.File("peer.vxm");
  std::string log;
  ASSERT_EQ(
      Shell("cd " + Quote(dir.File("src")) + " && zip -q -r -P pw " + Quote(archive) + " order.xml sub/left.stl", &log),
      0)
      << log;

  auto files = UnzipFiles(archive, dir.File("out"), nullptr, "pw", nullptr, 0, 100);
  EXPECT_EQ(files->Count(), 2);
  EXPECT_EQ(Read(dir.File("out/order.xml")), "<order id=\"7\"/>");
  EXPECT_EQ(Read(dir.File("out/sub/left.stl")), std::string(5000, 'l'));

  std::string content;
  LoadContainerFile(archive, "pw", nullptr, [&](TStream& s) {
    content.resize(static_cast<size_t>(s.GetSize()));
    s.ReadBuffer(content.data(), content.size());
  });
  EXPECT_EQ(content, "<order id=\"7\"/>");

  // The traditional encryption checks a password against one byte of a random
  // header, so about one wrong password in 256 gets past that check and is
  // caught only by the data's checksum. `zip` draws a new header each run:
  // take one wrong password of each kind for this archive. One in 65536 gets
  // past the checks of both entries: 200000 tries missed it in about one
  // archive of twenty, a million miss it in about one of four million.
  std::string refused, passing;
  {
    TZipReader reader(archive);
    for (int i = 0; i < 1000000 && (refused.empty() || passing.empty()); ++i) {
      std::string candidate = "nope" + std::to_string(i);
      const bool first = reader.PasswordOpens(0, candidate), second = reader.PasswordOpens(1, candidate);
      // A refused password must fail both entries' checks: one that passes
      // the loaded entry's check reaches its data and fails as damage.
      if (first != second) continue;
      std::string& kind = first ? passing : refused;
      if (kind.empty()) kind = candidate;
    }
  }
  ASSERT_FALSE(refused.empty());
  ASSERT_FALSE(passing.empty());
  EXPECT_EQ(ErrorOf([&] { LoadContainerFile(archive, refused, nullptr, nullptr); }), "Wrong password");
  fs::remove_all(dir.File("out2"));
  EXPECT_EQ(ErrorOf([&] { UnzipFiles(archive, dir.File("out2"), nullptr, refused, nullptr, 0, 100); }),
            "Wrong password");
  EXPECT_FALSE(fs::exists(dir.File("out2/order.xml")));

  // Past the header check, the checksum refuses the data and nothing is written.
  EXPECT_NE(ErrorOf([&] { LoadContainerFile(archive, passing, nullptr, nullptr); }).find("password is wrong"),
            std::string::npos);
  fs::remove_all(dir.File("out3"));
  EXPECT_NE(ErrorOf([&] {
              UnzipFiles(archive, dir.File("out3"), nullptr, passing, nullptr, 0, 100);
            }).find("password is wrong"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir.File("out3/order.xml")));
  EXPECT_FALSE(fs::exists(dir.File("out3/sub/left.stl")));
}

TEST(ZipFiles, NamesOutsideAsciiTravelEncodedAndComeBack) {
  TTempDir dir;
  // UTF-16 of this name gives Base64 with "+" and "/".
  std::string name = "書タ.xml";
  std::string source = dir.File("in/" + name);
  Write(source, "<注文/>");
  struct stat before {};
  ASSERT_EQ(::stat(source.c_str(), &before), 0);

  std::string archive = dir.File("order.zip");
  ZipFiles(archive, ListOf({source}), "pw", nullptr, 0, 100, /*withDirNames=*/false, nullptr);
  EXPECT_EQ(EntryNames(archive), std::set<std::string>{"(unicode~base64)+Ga-MC4AeABtAGwA"});
  // The user's file was never touched.
  struct stat after {};
  ASSERT_EQ(::stat(source.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_EQ(fs::directory_iterator(dir.File("in"))->path().filename().string(), name);

  auto files = UnzipFiles(archive, dir.File("out"), nullptr, "pw", nullptr, 0, 100);
  ASSERT_EQ(files->Count(), 1);
  EXPECT_EQ((*files)[0], dir.File("out/" + name));
  EXPECT_EQ(Read(dir.File("out/" + name)), "<注文/>");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("out")), {}), 1);

  EXPECT_EQ(DecodeUnicodeFileName(EncodeUnicodeFileName("耳型.stl")), "耳型.stl");
}

TEST(ZipFiles, ExtractionRefusesEntriesThatLeaveTheTargetFolder) {
  TTempDir dir;
  fs::create_directories(dir.File("outside"));
  std::string target = dir.File("target");
  fs::create_directories(target);
  fs::create_directory_symlink(dir.File("outside"), target + "/link");
  struct TCase {
    std::string entry;
    const char* why;
  } cases[] = {
      {"../evil.txt", "parent folder"},
      {"a/../../evil.txt", "parent folder"},
      {"sub\\..\\..\\evil.txt", "parent folder"},
      {"/tmp/evil.txt", "absolute path"},
      {"c:\\evil.txt", "drive"},
      {"bad\x01name.txt", "control character"},
      {"link/evil.txt", "outside the target folder"},
      {EncodeUnicodeFileName("../evil.txt"), "Unsafe file name"},
      {"sub/" + EncodeUnicodeFileName(".."), "Unsafe file name"},
      {"(unicode~base64)**", "Unknown base 64 caracter"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entry);
    std::string archive = dir.File("hostile.zip");
    {
      TSafeFileStream out(archive);
      TZipWriter writer(out);
      std::string text = "x";
      std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      writer.AddBuffer("good.txt", bytes, "", 0, 0);
      writer.AddBuffer(c.entry, bytes, "", 0, 0);
      writer.Close();
      out.Commit();
    }
    std::string error = ErrorOf([&] { UnzipFiles(archive, target, nullptr, "", nullptr, 0, 100); });
    EXPECT_EQ(error.rfind("Unable to unzip file (", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(target + "/good.txt"));
    EXPECT_TRUE(fs::is_empty(dir.File("outside")));
    EXPECT_FALSE(fs::exists(dir.File("evil.txt")));
  }
}

TEST(ZipFiles, ReplacingAnArchiveNeverLosesTheOldOne) {
  TTempDir dir;
  std::string a = dir.File("a.txt"), b = dir.File("b.txt");
  Write(a, "first");
  Write(b, "second");
  std::string archive = dir.File("order.zip");
  ZipFiles(archive, ListOf({a}), "", nullptr, 0, 100, /*withDirNames=*/false, nullptr);
  ZipFiles(archive, ListOf({b}), "", nullptr, 0, 100, /*withDirNames=*/false, nullptr);
  EXPECT_EQ(EntryNames(archive), std::set<std::string>{"b.txt"});
  std::string old = Read(archive);

  // A failure while zipping leaves the archive and no scrap beside it.
  std::string error = ErrorOf([&] {
    ZipFiles(archive, ListOf({a, dir.File("gone.txt")}), "", nullptr, 0, 100, /*withDirNames=*/false, nullptr);
  });
  EXPECT_EQ(error.rfind("Unable to zip files (", 0), 0u) << error;
  EXPECT_EQ(Read(archive), old);

  ::chmod(archive.c_str(), 0444);
  EXPECT_EQ(ErrorOf([&] { ZipFiles(archive, ListOf({a}), "", nullptr, 0, 100, false, nullptr); }),
            "Unable to delete already existing file");
  EXPECT_EQ(Read(archive), old);
  ::chmod(archive.c_str(), 0644);

  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.Path())) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"a.txt", "b.txt", "order.zip"}));
  EXPECT_EQ(Read(a), "first");
}

TEST(ZipFiles, FoldersAndMasksAreReplacedByTheirFiles) {
  TTempDir dir;
  Write(dir.File("data/x.hps"), "x");
  Write(dir.File("data/deep/y.HPS"), "y");
  Write(dir.File("data/deep/z.txt"), "z");
  Write(dir.File("tree/one.txt"), "1");
  Write(dir.File("tree/sub/two.txt"), "2");
  std::string archive = dir.File("a.zip");
  ZipFiles(archive, ListOf({dir.File("data/*.hps"), dir.File("tree")}), "", nullptr, 0, 100, /*withDirNames=*/false,
           nullptr);
  EXPECT_EQ(EntryNames(archive), (std::set<std::string>{"x.hps", "y.HPS", "one.txt", "two.txt"}));

  ZipFiles(archive, ListOf({dir.File("tree")}), "", nullptr, 0, 100, /*withDirNames=*/true, nullptr);
  std::string root = dir.File("tree").substr(1);
  EXPECT_EQ(EntryNames(archive), (std::set<std::string>{root + "/one.txt", root + "/sub/two.txt"}));
}

TEST(Containers, FirstEntryOfAContainerOrTheWholeFile) {
  TTempDir dir;
  Write(dir.File("doc.xml"), "<plain/>");
  Write(dir.File("second.xml"), "<second/>");
  std::string container = dir.File("settings.vxm");
  {
    TZipComponent zip;
    zip.ZipFileName = container;
    zip.Password = "pw";
    for (std::string text : {"<first/>", "<other/>"}) {
      zip.ZipStream.Clear();
      zip.ZipStream.WriteBuffer(text.data(), text.size());
      zip.AddStreamToFile(text == "<first/>" ? "first.xml" : "other.xml", 0, 0);
    }
  }
  auto load = [&](const std::string& file, const std::string& password) {
    std::string content;
    LoadContainerFile(file, password, nullptr, [&](TStream& s) {
      content.resize(static_cast<size_t>(s.GetSize()));
      s.ReadBuffer(content.data(), content.size());
    });
    return content;
  };
  EXPECT_EQ(load(container, "pw"), "<first/>");
  EXPECT_EQ(load(dir.File("doc.xml"), "pw"), "<plain/>");
  fs::copy_file(container, dir.File("lower.vxm"));
  EXPECT_EQ(load(dir.File("lower.vxm"), "pw"), "<first/>");

  // Without a password the installation's configured one is used.
  SetMachineRegistryFolder(dir.File("machine"));
  // A wrong password passes the entry's one-byte check 1 time in 256 and then
  // fails on the data, with a message that names both causes.
  const std::string wrong = ErrorOf([&] { load(container, ""); });
  EXPECT_TRUE(wrong == "Wrong password" ||
              wrong == "The zip archive is damaged (entry \"first.xml\", or the password is wrong)")
      << wrong;
  {
    TRegistry settings(TRegistryRoot::rrLocalMachine);
    ASSERT_TRUE(settings.OpenKey(kContainerSettingsKey, true));
    settings.WriteString(kDefaultContainerPasswordValue, "pw");
  }
  EXPECT_EQ(load(container, ""), "<first/>");
  SetMachineRegistryFolder("");

  std::string empty = dir.File("empty.vxm");
  {
    TSafeFileStream out(empty);
    TZipWriter(out).Close();
    out.Commit();
  }
  EXPECT_EQ(ErrorOf([&] { load(empty, "pw"); }), "File is empty (" + empty + ")");
  Write(dir.File("junk.vxm"), "no zip at all");
  EXPECT_NE(ErrorOf([&] { load(dir.File("junk.vxm"), "pw"); }).find("No zip archive"), std::string::npos);
}

TEST(ZipThreads, AFailedAddReportsItsError) {
  TTempDir dir;
  TZipComponent zip;
  zip.ZipFileName = dir.File("no/such/folder/out.zip");
  TniZipThread worker;
  worker.Zip = &zip;
  worker.EntryName = "a.txt";
  worker.Start();
  worker.WaitFor();
  EXPECT_FALSE(worker.ErrorText.empty());
}

TEST(ZipThreads, GaugePositions) {
  TCountingGauge gauge;
  TniZipThread single;
  single.Gauge = &gauge;
  single.GaugeMin = 10;
  single.GaugeMax = 20;
  single.ZipProgress(TZipProgressType::TotalSize2Process, 100, "");
  single.ZipProgress(TZipProgressType::ProgressUpdate, 25, "");
  EXPECT_EQ(gauge.GetProgress(), 12);  // 12.5, the half to the even neighbour

  TCountingGauge many;
  TniZipThreadFiles files;
  files.Gauge = &many;
  files.ZipProgress(TZipProgressType::TotalSize2Process, 1000000, "");
  for (int i = 0; i < 100000; ++i) files.ZipProgress(TZipProgressType::ProgressUpdate, 10, "");
  EXPECT_LE(many.Moves, 500);
  EXPECT_GE(many.Moves, 499);
  EXPECT_EQ(many.GetProgress(), 100);
}

}  // namespace
