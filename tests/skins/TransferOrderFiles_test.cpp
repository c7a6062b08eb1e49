/*
 * Drives the sending and fetching of order archives against a test FTP server and judges the
 * results from outside, with curl, unzip and a look into the server's folder. Sending goes through
 * MakeZip, Send and DeleteLocalFile, fetching through Download, Unzip and DeleteLocalFile;
 * LocalFileName names the temporary archive between the steps. The fixture's tests use a server
 * that works, while the HostileFtpTest cases start one with a named fault and check time limits,
 * leftovers and file permissions. Tests that need a server are skipped with its reason when it is
 * not available.
 */
#include "skins/TransferOrderFilesUnit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "foundation/persistence/ZipComponent.h"
#include "platform/BackgroundWork.h"
#include "support/ErrorText.h"
#include "support/FtpServer.h"
#include "support/RunCommand.h"
#include "tests/skins/OrderTestSupport.h"

namespace {

using ordertest::Quoted;
using ordertest::ReadAll;
using ordertest::WriteFile;
using testsupport::RunCommand;
using testsupport::TFtpTestServer;

TEST(TransferOrderNames, SchemeArchiveNamesAndGauge) {
  struct {
    const char* Typed;
    const char* Bare;
  } hosts[] = {{"ftp.lab.example", "ftp.lab.example"},
               {"  FTP://ftp.lab.example  ", "ftp.lab.example"},
               {"fTp://127.0.0.1:2121", "127.0.0.1:2121"},
               {"ftps://host", "ftps://host"},
               {"ftp:/", "ftp:/"}};
  for (const auto& h : hosts) EXPECT_EQ(StripFtpScheme(h.Typed), h.Bare) << h.Typed;

  // Two digits are the least, not the most: 9 gives 09 and 100 stays 100. The leading zero makes
  // the names sort as text in the order of their numbers, 09 before 10.
  struct {
    int32_t Index;
    const char* Ending;
  } names[] = {{1, "-01.zip"}, {9, "-09.zip"}, {10, "-10.zip"}, {12, "-12.zip"}, {100, "-100.zip"}};
  for (const auto& n : names)
    EXPECT_EQ(OrderArchiveName("R7-2024-01-02", n.Index), std::string("R7-2024-01-02") + n.Ending);
  EXPECT_EQ(ManufacturerArchiveName("R7-2024-01-02", 3), "R7-2024-01-02-03-Manufacturer.zip");

  // The gauge counts thousands of bytes, and a half goes to the even neighbour: 1500 and 2500 both
  // give 2. A size of 0 or below, as when it is not known, gives 10000 instead.
  struct {
    int64_t Bytes;
    int32_t Maximum;
  } gauges[] = {{-1, 10000}, {0, 10000}, {499, 0}, {1499, 1}, {1500, 2}, {2500, 2}, {123456, 123}};
  for (const auto& g : gauges) EXPECT_EQ(TransferGaugeMaximum(g.Bytes), g.Maximum) << g.Bytes;
}

class TransferOrderFilesTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so the tests need no check of their
  // own.
  void SetUp() override {
    if (!server.Available()) GTEST_SKIP() << server.Reason();
  }
  // A template, so that it serves the sending and the fetching class alike. The blanks around the
  // user name make each login also a check that they do no harm.
  template <class T>
  void Connect(T& transfer) {
    transfer.Host = server.Host();
    transfer.UserName = " " + server.User() + " ";
    transfer.Password = server.Password();
  }
  // The remote file fetched by curl(1), as another client sees it.
  std::string Fetch(const std::string& remotePath) {
    const std::string out = folders.dir.File("fetched.zip");
    // The result of curl is not looked at, so a file left by an earlier fetch would hide a failed
    // one.
    std::filesystem::remove(out);
    RunCommand("curl -s -u " + Quoted(server.User() + ":" + server.Password()) + " -o " + Quoted(out) + " " +
               Quoted("ftp://" + server.Host() + "/" + remotePath));
    return out;
  }
  std::string OrderFile(const std::string& name, const std::string& text) {
    const std::string file = folders.Orders() + name;
    WriteFile(file, text);
    return file;
  }

  ordertest::TOrderFolders folders;
  TFtpTestServer server;
};

TEST_F(TransferOrderFilesTest, UploadedArchiveOpensWithItsPasswordAlone) {
  const std::string zipPassword = "zip-Secret-1";
  TSendOrderFiles send;
  Connect(send);
  // Replaces the plain host set by Connect, so the blanks and the mixed-case scheme have to be
  // dropped on the way to the server.
  send.Host = "  Ftp://" + server.Host() + " ";
  send.RemoteFolder = "orders in";
  send.AddFile(OrderFile("R7-2024-01-02.xml", "<order/>"));
  send.AddFile(OrderFile("R7-2024-01-02-Left.hps", std::string(300000, 'L')));
  send.ZipPassword = zipPassword;
  send.RemoteFileName = OrderArchiveName("R7-2024-01-02", 1);
  int64_t reported = 0;
  // Each report overwrites the last one. The final value can equal the archive's size only if the
  // counts are running totals and not the sizes of single blocks.
  send.OnWork = [&](TFtpWorkMode, int64_t count) { reported = count; };
  send.MakeZip();
  // Kept in a variable so that the path can still be checked after DeleteLocalFile.
  const std::string local = send.LocalFileName;
  ASSERT_FALSE(local.empty());
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the name begins with QVM.
  EXPECT_EQ(std::filesystem::path(local).filename().string().rfind("QVM", 0), 0u);
  send.Send(/*upload=*/true);
  EXPECT_EQ(reported, static_cast<int64_t>(std::filesystem::file_size(local)));
  send.DeleteLocalFile();
  EXPECT_FALSE(std::filesystem::exists(local));

  // A missing folder was made once; the next send finds it.
  TSendOrderFiles test;
  Connect(test);
  test.RemoteFolder = "orders in";
  test.Send(/*upload=*/false);

  const std::string fetched = Fetch("orders%20in/R7-2024-01-02-01.zip");
  ASSERT_TRUE(std::filesystem::exists(fetched));
  // The exit code of unzip is read from the printed text, which is why each command echoes it as
  // rc.
  EXPECT_NE(RunCommand("unzip -t -P " + Quoted(zipPassword) + " " + Quoted(fetched) + "; echo rc=$?").find("rc=0"),
            std::string::npos);
  // With its input taken from /dev/null, unzip cannot wait for someone to type another password.
  EXPECT_EQ(RunCommand("unzip -t -P wrong " + Quoted(fetched) + " </dev/null; echo rc=$?").find("rc=0"),
            std::string::npos);
  // No password is given here: zip encryption covers the contents of the files, not their names.
  EXPECT_NE(RunCommand("unzip -l " + Quoted(fetched)).find("R7-2024-01-02-Left.hps"), std::string::npos);
}

// ZipPassword and RemoteFolder are left as the object has them at construction.
TEST_F(TransferOrderFilesTest, EmptyPasswordAndFolderGivePlainArchiveInTheLoginFolder) {
  TSendOrderFiles send;
  Connect(send);
  send.AddFile(OrderFile("P-2024-01-02.xml", "<order/>"));
  send.RemoteFileName = "P-2024-01-02-01.zip";
  send.MakeZip();
  send.Send(/*upload=*/true);
  send.DeleteLocalFile();
  const std::string fetched = Fetch("P-2024-01-02-01.zip");
  TZipReader reader(fetched);
  // The entry below is read by index, so the test has to stop here if the archive is empty.
  ASSERT_EQ(reader.Count(), 1);
  EXPECT_FALSE(reader.Entries()[0].Encrypted());
  EXPECT_NE(RunCommand("unzip -t " + Quoted(fetched) + " </dev/null; echo rc=$?").find("rc=0"), std::string::npos);
}

TEST_F(TransferOrderFilesTest, EachFailingStepHasItsTextWithoutPasswords) {
  const std::string zipPassword = "zip-Secret-2";
  struct TCase {
    const char* Name;
    std::function<void(TSendOrderFiles&)> Arrange;
    // Rows that fail while connecting, logging in or changing the folder need no archive. The
    // upload row needs one to get as far as its step, and the missing-file row fails in making it.
    bool Zip;
    // Only the beginning is fixed. It names the step that failed, and the reason that follows
    // depends on the server or the system.
    const char* Begins;
  } cases[] = {
      {"closed port", [](TSendOrderFiles& s) { s.Host = "127.0.0.1:" + std::to_string(TFtpTestServer::FreePort()); },
       false, "Unable to connect to FTP server - "},
      {"subfolder attached", [&](TSendOrderFiles& s) { s.Host = server.Host() + "/orders"; }, false,
       "Unable to connect to FTP server - "},
      {"wrong password", [](TSendOrderFiles& s) { s.Password = "Wrong-Secret-3"; }, false,
       "Ftp server connected, but unable to log in - "},
      {"folder that cannot be made", [](TSendOrderFiles& s) { s.RemoteFolder = "missing/deeper"; }, false,
       "Unable to create folder missing/deeper on FTP server - "},
      {"name that leaves the folder", [](TSendOrderFiles& s) { s.RemoteFileName = "../R-01.zip"; }, true,
       "Unable to upload file to Ftp server - "},
      {"missing file", [](TSendOrderFiles& s) { s.AddFile(s.LocalFileName + ".missing"); }, true,
       "Unable to create zip file prior to sending - "},
  };
  for (const TCase& c : cases) {
    TSendOrderFiles send;
    Connect(send);
    send.ZipPassword = zipPassword;
    send.RemoteFileName = "R-01.zip";
    send.AddFile(OrderFile("R.xml", "<order/>"));
    // Runs after the working values are set, so that each row spoils just one thing, and before
    // MakeZip, so that an added file is still packed.
    c.Arrange(send);
    // This text matches none of the expected beginnings, so a case that throws nothing fails
    // below.
    std::string text = "(no error)";
    try {
      if (c.Zip) send.MakeZip();
      send.Send(/*upload=*/true);
    } catch (const EOrderTransferError& e) {
      text = e.what();
    }
    send.DeleteLocalFile();
    EXPECT_EQ(text.rfind(c.Begins, 0), 0u) << c.Name << ": " << text;
    // Each text is searched for all three secrets, including the mistyped password, whichever step
    // failed.
    for (const std::string& secret : {server.Password(), zipPassword, std::string("Wrong-Secret-3")})
      EXPECT_EQ(text.find(secret), std::string::npos) << c.Name << ": " << text;
  }
  // From the login folder, ../R-01.zip would have landed beside the server's root.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(server.Root()).parent_path() / "R-01.zip"));
}

TEST_F(TransferOrderFilesTest, FindNewestTakesTheGreatestNameAndNothingWhenNoneMatches) {
  const std::filesystem::path root = server.Root();
  // Written out of order, so that neither the first nor the last file made is the answer. Each
  // holds as many bytes as its number, so the returned size tells which file was found: 3 for
  // R-03.
  WriteFile((root / "answers" / "R-01-Manufacturer.zip").string(), "1");
  WriteFile((root / "answers" / "R-03-Manufacturer.zip").string(), "333");
  WriteFile((root / "answers" / "R-02-Manufacturer.zip").string(), "22");
  TGetOrderFiles get;
  Connect(get);
  get.RemoteFolder = "answers";
  std::string name;
  EXPECT_EQ(get.FindNewest("", name), 3);
  EXPECT_EQ(name, "R-03-Manufacturer.zip");
  // A given name asks for that file, not for anything newer: R-03 is there and is still not taken.
  EXPECT_EQ(get.FindNewest("R-02-Manufacturer.zip", name), 2);
  EXPECT_EQ(name, "R-02-Manufacturer.zip");
  // The name still holds R-02 from the call before, so this also checks that a miss clears it.
  EXPECT_EQ(get.FindNewest("R-09-Manufacturer.zip", name), 0);
  EXPECT_EQ(name, "");
  get.RemoteFolder = "empty";
  EXPECT_EQ(get.FindNewest("", name), 0);
  EXPECT_EQ(name, "");
}

TEST_F(TransferOrderFilesTest, DownloadUnpacksSafelyWithinTheSizeLimit) {
  const std::filesystem::path root = server.Root();
  // Each entry holds 5000 x characters followed by its own name, which lets the check below tell
  // one file from another.
  auto make = [&](const std::string& archive, const std::vector<std::string>& names) {
    ordertest::MakeZipWithPython((root / archive).string(), names, std::string(5000, 'x'));
  };
  make("good.zip", {"R-01-Left.stl", "R-01-OrderInfo.xml"});
  // The harmless entry comes first, so its absence after the failure shows that one bad name keeps
  // the whole archive from being unpacked.
  make("evil.zip", {"fine.txt", "../x"});
  make("large.zip", {"a.bin", "b.bin", "c.bin"});

  // The folder is given as a Windows path; the files are looked for at the place below the orders
  // folder that it is mapped to.
  const std::string unzipTo = "c:\\Quorin\\ModellingData\\R";
  const std::string native = folders.Orders() + "ModellingData/R/";
  TGetOrderFiles get;
  Connect(get);
  get.UnzipFolder = unzipTo;
  get.RemoteFileName = "good.zip";
  get.Download(/*get=*/true);
  const std::string local = get.LocalFileName;
  get.Unzip();
  EXPECT_EQ(ReadAll(native + "R-01-Left.stl"), std::string(5000, 'x') + "R-01-Left.stl");
  get.DeleteLocalFile();
  EXPECT_FALSE(std::filesystem::exists(local));

  TGetOrderFiles evil;
  Connect(evil);
  evil.UnzipFolder = unzipTo;
  evil.RemoteFileName = "evil.zip";
  evil.Download(/*get=*/true);
  EXPECT_EQ(ErrorOf([&] { evil.Unzip(); }).rfind("Unable to unzip downloaded file - ", 0), 0u);
  evil.DeleteLocalFile();
  // Seen from the folder R, ../x would be this file one level up.
  EXPECT_FALSE(std::filesystem::exists(folders.Orders() + "ModellingData/x"));
  EXPECT_FALSE(std::filesystem::exists(native + "fine.txt"));

  TGetOrderFiles large;
  Connect(large);
  large.UnzipFolder = unzipTo;
  // Each of the three entries holds 5005 bytes. Two would fit into 12000 and the third takes the
  // sum to 15015, yet not even the first may remain.
  large.MaxUnzipSize = 12000;
  large.RemoteFileName = "large.zip";
  large.Download(/*get=*/true);
  EXPECT_EQ(ErrorOf([&] { large.Unzip(); }).rfind("Unable to unzip downloaded file - ", 0), 0u);
  large.DeleteLocalFile();
  EXPECT_FALSE(std::filesystem::exists(native + "a.bin"));

  TGetOrderFiles missing;
  Connect(missing);
  missing.RemoteFileName = "missing.zip";
  EXPECT_THROW(missing.Download(/*get=*/true), EOrderTransferError);
  // The local file is cleaned up by the caller after a failed download as well.
  missing.DeleteLocalFile();
}

// ---- A server that fails: it stalls, fills up, cuts the line or lies.

// Bytes that do not compress, so that the archive is as large as they are.
std::string Noise(size_t size, uint32_t seed) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Looks at a local file and its folder while a transfer runs: how often it
// found them, and how often others could have read the file or entered the
// folder.
class TPrivacyWatch {
 public:
  explicit TPrivacyWatch(std::string file) : file_(std::move(file)), thread_([this] { Watch(); }) {}
  ~TPrivacyWatch() { Stop(); }
  // Called by the test and again by the destructor; the check for joinable makes the second call
  // harmless.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Plain integers written by the watching thread: read them only after Stop, whose join makes the
  // final values visible.
  int Seen = 0;
  int Open = 0;

 private:
  void Watch() {
    const std::string folder = std::filesystem::path(file_).parent_path().string();
    while (!stop_) {
      struct stat file {
      }, dir{};
      // A round counts only when both the file and its folder were found, so the time before or
      // after their life adds nothing.
      if (::stat(file_.c_str(), &file) == 0 && ::stat(folder.c_str(), &dir) == 0) {
        ++Seen;
        // The mask 077 holds the rights of the group and of all others: mode 0600 passes, 0640
        // counts as open.
        if ((file.st_mode & 077) != 0 || (dir.st_mode & 077) != 0) ++Open;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string file_;
  std::atomic<bool> stop_{false};
  // Must stay the last member. Members are built in the order they are declared, and the thread
  // starts reading the path and the stop flag at once.
  std::thread thread_;
};

// A transfer to Server with short limits: 1000 bytes a second for 2 s, 30 s
// in all.
void ConnectWithLimits(TOrderFiles& transfer, const TFtpTestServer& server) {
  transfer.Host = server.Host();
  transfer.UserName = server.User();
  transfer.Password = server.Password();
  transfer.RemoteFolder = "orders";
  // The speed limit ends a stalled transfer after some seconds, long before the limit for the
  // whole transfer.
  transfer.LowSpeedLimit = 1000;
  transfer.LowSpeedTime = 2;
  transfer.TimeLimit = 30;
}

// Every failed transfer ends within its limits with the server's reason,
// leaves no file under the archive's name (nor its partial upload) on the
// server, the order's files as they were, and a local archive that no one
// else could read at any time.
TEST(HostileFtpTest, FailedTransfersEndInTimeAndLeaveNothingBehind) {
  // Fault is handed to the test server as its way of failing, and Says must occur somewhere in the
  // error text. For the full disk that is the server's own reply.
  struct TCase {
    const char* Fault;
    bool Upload;
    const char* Says;
  } cases[] = {
      {"stall", true, "stalled"},
      {"full", true, "552 Disk full: the quota of this account is used up."},
      {"drop", true, "Unable to upload file to Ftp server - "},
      {"stall", false, "stalled"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Fault) + (c.Upload ? " upload" : " download"));
    TFtpTestServer server(c.Fault);
    // Skipping inside the loop leaves the whole test, not just this case.
    if (!server.Available()) GTEST_SKIP() << server.Reason();
    ordertest::TOrderFolders folders;
    const std::string xml = folders.Orders() + "R.xml", scan = folders.Orders() + "R-Left.hps";
    WriteFile(xml, "<order/>");
    // Three mebibytes that do not shrink keep the transfer going long enough for the fault to
    // strike and the watch to look.
    WriteFile(scan, Noise(size_t{3} << 20, 7));
    const std::string before = ReadAll(xml) + ReadAll(scan);
    const std::filesystem::path remote = std::filesystem::path(server.Root()) / "orders";
    std::filesystem::create_directories(remote);
    std::string text, local;
    const auto start = std::chrono::steady_clock::now();
    int seen = 0, open = 0;
    if (c.Upload) {
      TSendOrderFiles send;
      ConnectWithLimits(send, server);
      send.AddFile(xml);
      send.AddFile(scan);
      send.RemoteFileName = "R-01.zip";
      send.MakeZip();
      local = send.LocalFileName;
      TPrivacyWatch during(local);
      text = ErrorOf([&] { send.Send(/*upload=*/true); });
      // The watch has to stop before its counts are read and before the archive is deleted.
      during.Stop();
      seen = during.Seen;
      open = during.Open;
      send.DeleteLocalFile();
      EXPECT_FALSE(std::filesystem::exists(remote / "R-01.zip"));
      EXPECT_FALSE(std::filesystem::exists(remote / "R-01.zip.part"));
    } else {
      WriteFile((remote / "M-01-Manufacturer.zip").string(), Noise(size_t{2} << 20, 9));
      TGetOrderFiles get;
      ConnectWithLimits(get, server);
      get.RemoteFileName = "M-01-Manufacturer.zip";
      // The temporary file is made by the first call, which only connects.
      get.Download(/*get=*/false);
      local = get.LocalFileName;
      TPrivacyWatch during(local);
      text = ErrorOf([&] { get.Download(/*get=*/true); });
      during.Stop();
      seen = during.Seen;
      open = during.Open;
      get.DeleteLocalFile();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(text.find(c.Says), std::string::npos) << text;
    EXPECT_EQ(text.find(server.Password()), std::string::npos) << text;
    // The ten seconds on top leave room for packing and for starting and ending the connection,
    // which are timed too.
    EXPECT_LT(seconds, 30 + 10) << text;
    // Without a single sighting, the count of 0 below would prove nothing.
    EXPECT_GT(seen, 0);
    EXPECT_EQ(open, 0);
    // An empty path does not exist either, so the next checks would pass without a file ever
    // having been made.
    ASSERT_FALSE(local.empty());
    EXPECT_FALSE(std::filesystem::exists(local));
    // The folder goes with the file, so it must hold nothing but this archive.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(local).parent_path()));
    EXPECT_EQ(ReadAll(xml) + ReadAll(scan), before);
  }
}

// A runner that presses Cancel a moment after the work began.
class TCancellingRunner : public IBackgroundRunner {
 public:
  // The work runs in its own thread while this one waits and then sets the flag. The join keeps
  // Run from returning while the work still uses objects of its caller.
  void Run(TBackgroundWork& state, const std::function<void()>& work) override {
    Caption = state.Caption;
    std::thread worker(work);
    // Long enough for the upload to begin and stall; if the work were over by then, the cancel
    // would come too late to be reported.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    state.Cancelled = true;
    worker.join();
  }
  std::string Caption;
};

TEST(HostileFtpTest, CancelEndsAStalledUploadAndItsPartialFile) {
  TFtpTestServer server("stall");
  if (!server.Available()) GTEST_SKIP() << server.Reason();
  ordertest::TOrderFolders folders;
  const std::string scan = folders.Orders() + "R-Left.hps";
  WriteFile(scan, Noise(size_t{2} << 20, 3));
  TSendOrderFiles send;
  send.Host = server.Host();
  send.UserName = server.User();
  send.Password = server.Password();
  send.AddFile(scan);
  send.RemoteFileName = "R-01.zip";
  send.MakeZip();
  TCancellingRunner runner;
  IBackgroundRunner* previous = SetBackgroundRunner(&runner);
  const std::string text = ErrorOf([&] { send.Send(/*upload=*/true); });
  // The runner is a local object, so the former one must be back before the test ends. ErrorOf
  // turns the exception into text, which lets this line be reached.
  SetBackgroundRunner(previous);
  send.DeleteLocalFile();
  EXPECT_EQ(text, "The transfer to the Ftp server was cancelled.");
  EXPECT_EQ(runner.Caption, "Upload order to Ftp server");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(server.Root()) / "R-01.zip"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(server.Root()) / "R-01.zip.part"));
}

// The listing is the server's word: a name that reaches another folder is
// passed over, however great it is.
TEST(HostileFtpTest, FindNewestPassesOverNamesOfOtherFolders) {
  TFtpTestServer server("lying-list");
  if (!server.Available()) GTEST_SKIP() << server.Reason();
  WriteFile((std::filesystem::path(server.Root()) / "R-03-Manufacturer.zip").string(), "333");
  TGetOrderFiles get;
  get.Host = server.Host();
  get.UserName = server.User();
  get.Password = server.Password();
  std::string name;
  // The real file holds three bytes, so the size shows that it was chosen, and not just a name
  // like it.
  EXPECT_EQ(get.FindNewest("", name), 3);
  EXPECT_EQ(name, "R-03-Manufacturer.zip");
}

}  // namespace
