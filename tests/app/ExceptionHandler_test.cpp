/*
 * Tests how raised errors reach the user and the log. The fixture points the configuration folder
 * at a temporary directory and records messages in a sink, so a test can raise an exception and
 * compare the recorded texts with the log file. The log holds the text as raised, the message a
 * version with a final stop and, for access violations, new wording. The last test lets a child
 * process die from a signal.
 */
#include "app/ExceptionHandler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"
#include "platform/WideException.h"
#include "support/TempDir.h"

namespace {

// Binary mode keeps the \r\n line ends that the patterns below expect. A file that cannot be
// opened reads as an empty string.
std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char kStamp[] = R"(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d)";

class ExceptionHandlerTest : public ::testing::Test {
 protected:
  // The variable is set before logging is switched on, so that the log falls inside the temporary
  // directory and not in the user's own configuration.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    std::filesystem::create_directories(dir_.File("config") + "/quorin");
    SetErrorLogging(/*on=*/true);
  }
  void TearDown() override { SetErrorLogging(/*on=*/false); }

  void Raise(const std::string& sender, std::exception_ptr error) { ApplicationHandleException(sender, error); }

  TTempDir dir_;
  // Declared before scoped_, so it exists when scoped_ is built from it and is destroyed after it.
  TRecordingMessageSink sink_;
  TScopedMessageSink scoped_{sink_};
  TejExceptionHandler handler_;
};

}  // namespace

TEST(ExceptionHandlerText, AccessViolationsAreReworded) {
  struct Case {
    const char* raised;
    const char* shown;
  };
  // A code address of 00000000 or FFFFFFFF gives the text for a nil call, although the read
  // address is 00000010. With another code address, a read of 00000000 is a nil pointer, and other
  // data addresses leave just Read or Write. Where an address is no number, "nowhere!" gains no
  // stop because it already ends in one.
  const Case cases[] = {
      {"Access violation at address 0040A1B2 in module 'workbench'. Read of address 00000000",
       "Invalid access to memory location in module 'workbench'. Read of NIL pointer."},
      {"Access violation at address 00000000 in module 'workbench'. Read of address 00000010",
       "Invalid access to memory location in module 'workbench'. NIL function or method call."},
      {"Access violation at address FFFFFFFF. Read of address 00000010",
       "Invalid access to memory location. NIL function or method call."},
      {"Access violation at address 0040A1B2 in module 'lib.so'. Write of address 0812F000",
       "Invalid access to memory location in module 'lib.so': Write."},
      {"Access violation at address 0040A1B2 in module 'lib.so'. Read of address 0812F000",
       "Invalid access to memory location in module 'lib.so': Read."},
      // Address fields that are no numbers: the text stays, with its stop.
      {"Access violation at address nowhere!", "Access violation at address nowhere!"},
      {"Access violation at address 0040A1B2 in module 'x'. Read of address somewhere",
       "Access violation at address 0040A1B2 in module 'x'. Read of address somewhere."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorDisplayText(c.raised, true), c.shown) << c.raised;

  EXPECT_EQ(WithFinalStop("File format not supported"), "File format not supported.");
  EXPECT_EQ(WithFinalStop("Stop!"), "Stop!");
  EXPECT_EQ(WithFinalStop("Done."), "Done.");
  EXPECT_EQ(WithFinalStop(""), "");
  // Japanese ends in a byte above "." as UTF-8, and is shown decoded.
  EXPECT_EQ(ErrorDisplayText("\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC", false), "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC.");
  // A code-page message is widened as it stands.
  EXPECT_EQ(ErrorDisplayText("Gr\xF6\xDF"
                             "e",
                             false),
            "Gr\xC3\xB6\xC3\x9F"
            "e.");
}

TEST_F(ExceptionHandlerTest, ErrorsAreLoggedAsRaisedAndShownWithTheirStop) {
  Raise("TMordanaMainForm", std::make_exception_ptr(Exception("File format not supported")));
  Raise("", std::make_exception_ptr(EAccessViolation(
                "Access violation at address 0040A1B2 in module 'workbench'. Read of address 00000000")));
  Raise("TSomeForm", std::make_exception_ptr(WideException("\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC")));
  Raise("TSomeForm",
        std::make_exception_ptr(WideException::CreateFmt("%s %d", {"\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC", 7})));
  // EAbort leaves neither message nor log line, so six raised errors give five of each. The int is
  // no exception object and becomes "Unknown error".
  Raise("TSomeForm", std::make_exception_ptr(EAbort()));
  Raise("TSomeForm", std::make_exception_ptr(42));

  std::vector<TMessageRequest> shown = sink_.Requests();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].Text, "File format not supported.");
  EXPECT_EQ(shown[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(shown[0].Buttons, mbOK);
  EXPECT_EQ(shown[1].Text, "Invalid access to memory location in module 'workbench'. Read of NIL pointer.");
  EXPECT_EQ(shown[2].Text, "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC.");
  EXPECT_EQ(shown[3].Text, "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC 7.");
  EXPECT_EQ(shown[4].Text, "Unknown error.");

  std::string log = Read(ErrorLogFileName());
  EXPECT_EQ(ErrorLogFileName(), dir_.File("config") + "/quorin/app_tests.log");
  // An empty sender drops the "caught by" part. regex_match must cover the whole file, so an extra
  // or reordered line fails.
  std::regex form(std::string("^") + kStamp + R"( - File format not supported \(caught by: TMordanaMainForm\)\r\n)" +
                  kStamp +
                  R"( - Access violation at address 0040A1B2 in module 'workbench'\. Read of address 00000000\r\n)" +
                  kStamp + " - \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC" + R"( \(caught by: TSomeForm\)\r\n)" + kStamp +
                  " - \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC 7" + R"( \(caught by: TSomeForm\)\r\n)" + kStamp +
                  R"( - Unknown error \(caught by: TSomeForm\)\r\n$)");
  EXPECT_TRUE(std::regex_match(log, form)) << log;
}

// The size counts before a line is written: at exactly 1048576 bytes "first" is still appended,
// and only the next error finds the file past the limit and moves it to ".old".
TEST_F(ExceptionHandlerTest, LogRollsOverOnlyPastOneMebibyte) {
  std::string log = ErrorLogFileName();
  std::ofstream(log, std::ios::binary) << std::string(1048576, 'x');
  Raise("", std::make_exception_ptr(Exception("first")));
  EXPECT_FALSE(std::filesystem::exists(log + ".old"));
  EXPECT_GT(std::filesystem::file_size(log), 1048576u);
  Raise("", std::make_exception_ptr(Exception("second")));
  // 29 is the line for "first": 19 characters of stamp, 3 for " - ", 5 for the text and 2 for
  // \r\n.
  EXPECT_EQ(std::filesystem::file_size(log + ".old"), 1048576u + 29u);
  EXPECT_TRUE(std::regex_match(Read(log), std::regex(std::string(kStamp) + " - second\r\n")));
}

TEST_F(ExceptionHandlerTest, BeforeLoggingIsOnOrWithoutAWritableLogTheErrorIsStillShown) {
  SetErrorLogging(/*on=*/false);
  Raise("", std::make_exception_ptr(Exception("early")));
  EXPECT_FALSE(std::filesystem::exists(ErrorLogFileName()));
  SetErrorLogging(/*on=*/true);
  // Keeps the log from being opened as a file, whatever rights the test runs with.
  std::filesystem::create_directories(ErrorLogFileName());  // a folder in the log's place
  Raise("", std::make_exception_ptr(Exception("late")));
  EXPECT_EQ(sink_.Count(), 2u);
  EXPECT_EQ(sink_.LastText(), "late.");
}

TEST_F(ExceptionHandlerTest, FatalSignalLeavesALogLine) {
  std::string log = dir_.File("fatal.log");
  std::string before = NowStamp();
  // The statement runs in a child process, so the handler is not installed in the test program.
  // KilledBySignal also demands that the signal still ends the process after the line is written.
  EXPECT_EXIT(
      {
        InstallFatalSignalLog(log);
        ::raise(SIGABRT);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_TRUE(std::regex_match(
      Read(log), std::regex(std::string(kStamp) + " - Fatal signal SIGABRT \\(abort\\); the program ends\r\n")))
      << Read(log);
  // The handler keeps local time without the C library: the stamp's date and
  // hour are those of the clock around the signal.
  std::string after = NowStamp(), hour = Read(log).substr(0, 13);
  // The first 13 characters are date and hour. Either clock reading may match, because the hour
  // can turn while the child runs.
  EXPECT_TRUE(hour == before.substr(0, 13) || hour == after.substr(0, 13)) << hour << " " << before;
}
