/*
 * Tests the FTP client in two layers. The parsers for listing lines and host texts run on tables
 * of cases without a network, while the fixture tests talk to a test server and compare its folder
 * on disk with what the client claims to have done. The fixture fills in host and login but does
 * not connect, so each test picks its own Connect. Without a server those tests are skipped.
 */
#include "platform/FtpClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/FtpServer.h"
#include "support/TempDir.h"

namespace {

using testsupport::TFtpTestServer;

// Reads in binary, so bytes compare unchanged. A file that cannot be opened gives an empty text,
// just like an empty file.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the content is written out
// before the function returns.
void WriteFile(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(FtpListLineTest, ReadsLsAndDosLinesAndSkipsTheRest) {
  // Name and Size matter only where Read is true. The accepted lines keep double blanks in names,
  // drop a trailing carriage return and cut a link's target; 5000000000 needs more than 32 bits.
  // The size of twenty nines does not fit int64_t, so that line is refused rather than cut short.
  struct TCase {
    const char* Line;
    bool Read;
    const char* Name;
    int64_t Size;
  } cases[] = {
      {"-rw-r--r--   1 root     root         1234 Dec 19 11:19 A-2024-01-02-01.zip", true, "A-2024-01-02-01.zip", 1234},
      {"-rw-r--r--   1 owner    group  5000000000 Jan  1  2023 name with  blanks.zip\r", true, "name with  blanks.zip",
       5000000000},
      // No group column.
      {"-rw-r--r--   1 owner          77 Feb 28 09:00 x.zip", true, "x.zip", 77},
      {"lrwxrwxrwx   1 u g 11 Mar 03 10:00 link.zip -> target.zip", true, "link.zip", 11},
      {"12-31-23  10:15PM              4096 Order 7-01.zip", true, "Order 7-01.zip", 4096},
      {"drwxr-xr-x   2 u g 4096 Dec 19 11:19 folder", false, "", 0},
      {"12-31-23  10:15PM       <DIR>          folder", false, "", 0},
      {"total 12", false, "", 0},
      {"", false, "", 0},
      {"-rw-r--r-- 1 u g 99999999999999999999 Dec 19 11:19 huge.zip", false, "", 0},
      {"-rw-r--r-- 1 u g 12 Dec 19 11:19 ", false, "", 0},
      {"garbage line without columns", false, "", 0},
  };
  for (const TCase& c : cases) {
    TFtpListEntry entry;
    EXPECT_EQ(ParseFtpListLine(c.Line, entry), c.Read) << c.Line;
    if (c.Read) {
      EXPECT_EQ(entry.FileName, c.Name) << c.Line;
      EXPECT_EQ(entry.Size, c.Size) << c.Line;
    }
  }
}

TEST(FtpHostTest, SplitsNameAndPortAndRefusesAnythingElse) {
  // Without a port the FTP default 21 applies. The brackets keep the colons of an IPv6 address
  // apart from the one before the port, and ports must lie in 1 to 65535.
  struct TCase {
    const char* Text;
    bool Valid;
    const char* Name;
    int32_t Port;
  } cases[] = {
      {"ftp.lab.example", true, "ftp.lab.example", 21},
      {"127.0.0.1:2121", true, "127.0.0.1", 2121},
      {"[::1]:2121", true, "[::1]", 2121},
      {"[::1]", true, "[::1]", 21},
      {"host/orders", false, "", 0},
      {"user@host", false, "", 0},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"ho st", false, "", 0},
      {"", false, "", 0},
  };
  for (const TCase& c : cases) {
    std::string name;
    int32_t port = 0;
    EXPECT_EQ(SplitFtpHost(c.Text, name, port), c.Valid) << c.Text;
    if (c.Valid) {
      EXPECT_EQ(name, c.Name) << c.Text;
      EXPECT_EQ(port, c.Port) << c.Text;
    }
  }
}

class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.Available()) GTEST_SKIP() << server.Reason();
    client.Host = server.Host();
    client.Username = server.User();
    client.Password = server.Password();
  }
  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  TFtpTestServer server;
  TFtpClient client;
  TTempDir dir;
};

TEST_F(FtpClientTest, ConnectWithoutLoginReadsTheGreetingOnly) {
  // The wrong password proves that no login is tried: with one, Connect would fail.
  client.Password = "not the password";
  client.Connect(/*login=*/false);
  EXPECT_TRUE(client.Connected());
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
}

TEST_F(FtpClientTest, ConnectAndLoginFailuresAreToldApartWithoutThePassword) {
  const std::string wrong = "Wr0ng-Pass";
  client.Password = wrong;
  try {
    client.Connect(/*login=*/true);
    FAIL() << "logged in with a wrong password";
  } catch (const EFtpLoginError& e) {
    EXPECT_EQ(std::string(e.what()).find(wrong), std::string::npos) << e.what();
  }
  // A refused login must not leave the connection open.
  EXPECT_FALSE(client.Connected());

  client.Host = "127.0.0.1:" + std::to_string(TFtpTestServer::FreePort());
  // A closed port must surface as EFtpError and not as EFtpLoginError, whether or not a login was
  // asked for. The wrong password is still set, so the message is checked for it here too.
  for (bool login : {false, true}) {
    try {
      client.Connect(login);
      FAIL() << "connected to a closed port";
    } catch (const EFtpLoginError& e) {
      FAIL() << "a closed port reported as a refused login: " << e.what();
    } catch (const EFtpError& e) {
      EXPECT_EQ(std::string(e.what()).find(wrong), std::string::npos) << e.what();
    }
  }
  client.Host = "localhost/orders";
  EXPECT_THROW(client.Connect(/*login=*/false), EFtpError);
}

TEST_F(FtpClientTest, StoresListsAndRetrievesNamesThatNeedEscaping) {
  const std::string local = dir.File("order.zip");
  WriteFile(local, std::string(200000, 'x') + "end");
  int64_t lastWritten = 0;
  int64_t lastRead = 0;
  // The callback gets running totals, not the size of each piece, so the last call holds the
  // whole: 200000 + 3 bytes for the first upload.
  client.OnWork = [&](TFtpWorkMode mode, int64_t count) {
    (mode == TFtpWorkMode::wmWrite ? lastWritten : lastRead) = count;
  };
  client.Connect(/*login=*/true);
  // The blank, #, % and ? all have a meaning of their own in a URL and must reach the server as
  // plain characters.
  const std::string name = "Ref #7 100%?-2024-01-02-01.zip";
  client.Put(local, name);
  EXPECT_EQ(lastWritten, 200003);
  EXPECT_EQ(ReadAll(std::filesystem::path(server.Root()) / name), ReadAll(local));
  // A second store replaces the file.
  WriteFile(local, "short");
  client.Put(local, name);
  EXPECT_EQ(ReadAll(std::filesystem::path(server.Root()) / name), "short");

  const std::vector<TFtpListEntry> listed = client.List(name);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].FileName, name);
  EXPECT_EQ(listed[0].Size, 5);

  const std::string fetched = dir.File("fetched.zip");
  // The old content is longer than the new, so a file that was not cut on overwriting would keep a
  // visible tail.
  WriteFile(fetched, "older and longer content");
  client.Get(name, fetched, /*overwrite=*/true);
  EXPECT_EQ(ReadAll(fetched), "short");
  EXPECT_EQ(lastRead, 5);
  EXPECT_THROW(client.Get(name, fetched, /*overwrite=*/false), EFtpError);
  // The file has 5 bytes, one more than the limit allows.
  EXPECT_THROW(client.Get(name, dir.File("limited.zip"), /*overwrite=*/true, /*maxSize=*/4), EFtpError);
}

TEST_F(FtpClientTest, RefusesNamesThatLeaveTheFolderBeforeSendingAnything) {
  const std::string local = dir.File("a.zip");
  WriteFile(local, "a");
  // Made directly on disk. Working one level below the root means that a file escaping through ../
  // would still land inside the tree counted at the end.
  std::filesystem::create_directories(std::filesystem::path(server.Root()) / "orders");
  client.Connect(/*login=*/true);
  client.ChangeDir("orders");
  // A line break would end the FTP command and turn the rest of the name into a second one, here a
  // delete.
  for (const char* bad : {"../a.zip", "sub/a.zip", "..", ".", "a\\b.zip", "a.zip\r\nDELE x", ""})
    EXPECT_THROW(client.Put(local, bad), EFtpError) << bad;
  EXPECT_THROW(client.List("a\r\nDELE x"), EFtpError);
  EXPECT_THROW(client.MakeDir("new\r\nDELE x"), EFtpError);
  int files = 0;
  // Searches the whole tree but counts regular files only, so the orders folder itself does not
  // disturb the expected 0.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(server.Root()))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 0);
}

TEST_F(FtpClientTest, ChangesMakesAndChangesFoldersAsSeparateSteps) {
  const std::string local = dir.File("a.zip");
  WriteFile(local, "a");
  client.Connect(/*login=*/true);
  EXPECT_THROW(client.ChangeDir("new orders"), EFtpError);
  // The failed change leaves the current folder as it was, and the folder is not created on the
  // way.
  EXPECT_EQ(client.CurrentDir(), "");
  client.MakeDir("new orders");
  EXPECT_THROW(client.MakeDir("new orders"), EFtpError);
  client.ChangeDir("new orders");
  client.MakeDir("2024");
  client.ChangeDir("2024");
  // Relative changes add up; the leading slash further down replaces the whole path instead.
  EXPECT_EQ(client.CurrentDir(), "new orders/2024");
  client.Put(local, "a.zip");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(server.Root()) / "new orders" / "2024" / "a.zip"));
  client.ChangeDir("/new orders");
  EXPECT_EQ(client.CurrentDir(), "/new orders");
  client.Put(local, "b.zip");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(server.Root()) / "new orders" / "b.zip"));
}

}  // namespace
