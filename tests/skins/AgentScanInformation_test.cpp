/*
 * Checks the exchange between the skin and a scanning agent: an XML input file is read into
 * fields, an answer file is written, and numbered messages are posted to the window handle that
 * the input names. The agent's side is played by a local socket server on a thread of its own,
 * which records what reaches it. The fixture points the runtime directory at a temporary folder
 * before a test body runs, and keeps the messages meant for the user. Posting does not wait for
 * delivery, so a test flushes the messenger before it compares what arrived.
 */
#include "skins/AgentScanInformationUnit.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/LocalMessageChannel.h"
#include "platform/MessageSink.h"
#include "skins/EKSkinScanningUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// The agent's window: listens on the socket of a handle and records the
// messages in the order they come.
class TAgentWindow {
 public:
  // Listening is set up before the thread starts, so the thread meets a finished server and the
  // result in ok_ is settled. The thread polls for at most 20 ms at a time, which bounds how long
  // a set stop_ goes unnoticed when no message comes.
  explicit TAgentWindow(int32_t handle) {
    ok_ = server_.Listen(AgentWindowPath(handle), [this](const TLocalMessage& message, TLocalMessageServer::TReply&) {
      std::lock_guard<std::mutex> guard(lock_);
      messages_.push_back(message.Message);
      return int64_t{0};
    });
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd ready{server_.Handle(), POLLIN, 0};
        if (::poll(&ready, 1, 20) > 0) server_.ServePending();
      }
    });
  }
  // The thread uses server_, stop_ and the recorded messages, so it has to be joined before the
  // members are destroyed. Destroying a thread that is still joinable would end the program.
  ~TAgentWindow() {
    stop_ = true;
    thread_.join();
  }
  bool Listening() const { return ok_; }
  // Returns a copy made under the lock, so the caller can compare it while the thread goes on
  // recording.
  std::vector<uint32_t> Messages() {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
  }

 private:
  TLocalMessageServer server_;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<uint32_t> messages_;
  std::thread thread_;
};

class AgentTest : public ::testing::Test {
 protected:
  // Mode 0700 keeps the folder to its owner, as a runtime directory requires. The variable stays
  // set after the test, and the next test's SetUp overwrites it.
  void SetUp() override {
    const std::string runtime = dir.File("runtime");
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  std::string Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is handed to a reader.
    std::ofstream(dir.File(name)) << text;
    return dir.File(name);
  }
  TTempDir dir;
  // Declared before the scope that refers to it, so it is destroyed after that scope has ended.
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
};

// Binary mode keeps the bytes as they are, because the line ends are part of what is compared. A
// file that cannot be opened gives an empty string.
std::string AgentScanReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The root is called agent in one case and input in the others, so its name does not matter. A
// file without ver counts as version 1, and a handle may be negative.
TEST_F(AgentTest, InputFileFields) {
  struct TCase {
    const char* Name;
    const char* Text;
    int32_t Version, Window;
    const char* FilePath;
    const char* Output;
  } cases[] = {
      {"no ver is version 1",
       "<agent><file_path>c:\\scans\\a.stl</file_path><output_file_path>out.xml</output_file_path>"
       "<agent_HWND>4711</agent_HWND></agent>",
       1, 4711, "c:\\scans\\a.stl", "out.xml"},
      {"declaration and comment before the root",
       "<?xml version=\"1.0\"?>\n<!-- from the agent -->\n<input><ver>1</ver><file_path>a</file_path>"
       "<output_file_path>b</output_file_path><agent_HWND>-2</agent_HWND></input>",
       1, -2, "a", "b"},
      {"another version reads nothing further",
       "<input><ver>2</ver><file_path>a</file_path><output_file_path>b</output_file_path>"
       "<agent_HWND>9</agent_HWND></input>",
       2, 0, "", ""},
  };
  for (const TCase& c : cases) {
    TInputScanInformation information;
    // The old path shows that reading resets the record first: the version 2 file holds the path
    // "a", yet FilePath must come out empty, neither "a" nor "stale".
    information.FilePath = "stale";
    ReadAgentInputFile(Write("input.xml", c.Text), information);
    EXPECT_EQ(information.Version, c.Version) << c.Name;
    EXPECT_EQ(information.AgentWindow, c.Window) << c.Name;
    EXPECT_EQ(information.FilePath, c.FilePath) << c.Name;
    EXPECT_EQ(information.OutputFilePath, c.Output) << c.Name;
  }
}

TEST_F(AgentTest, InputFileErrors) {
  TInputScanInformation information;
  // Caught by hand because the text matters too: it has to name the field that is missing.
  try {
    ReadAgentInputFile(Write("a.xml", "<i><file_path>a</file_path><agent_HWND>1</agent_HWND></i>"), information);
    ADD_FAILURE() << "a missing field was taken";
  } catch (const EReadError& error) {
    EXPECT_NE(std::string(error.what()).find("output_file_path"), std::string::npos) << error.what();
  }
  EXPECT_THROW(ReadAgentInputFile(Write("b.xml",
                                        "<i><file_path>a</file_path><output_file_path>b</output_file_path>"
                                        "<agent_HWND>window</agent_HWND></i>"),
                                  information),
               EConvertError);
  // This file also lacks the other fields, yet a conversion error is expected, so the version is
  // converted before those are asked for.
  EXPECT_THROW(ReadAgentInputFile(Write("c.xml", "<i><ver>one</ver></i>"), information), EConvertError);
  // The ver element is closed by the wrong tag, so the text is not well-formed XML.
  EXPECT_THROW(ReadAgentInputFile(Write("d.xml", "<i><ver>1</i>"), information), Exception);
}

// One element a line, no declaration; Python's own parser reads the fields
// in order.
TEST_F(AgentTest, OutputFile) {
  // The version is not set here, yet ver=1 is expected in the file. The numbers differ from each
  // other except for the result code and that version, so most swapped fields would show.
  TOutputScanInformation information;
  information.ResultCode = 1;
  information.ResultText = "Failure";
  information.ScanTime = 12;
  information.TotalTime = 95;
  information.PointCount = 250000;
  const std::string file = dir.File("answer.xml");
  WriteAgentOutputFile(file, information, "2026-03-04 05.06.07");
  // CR LF and two tabs follow each child element, the last one included, while nothing stands
  // between the root tag and ver.
  EXPECT_EQ(AgentScanReadAll(file),
            "<output_file><ver>1</ver>\r\n\t\t<res_code>1</res_code>\r\n\t\t<res_text>Failure</res_text>\r\n\t\t"
            "<scan_time>12</scan_time>\r\n\t\t<total_time>95</total_time>\r\n\t\t"
            "<acquisition_date>2026-03-04 05.06.07</acquisition_date>\r\n\t\t"
            "<number_of_points>250000</number_of_points>\r\n\t\t</output_file>");
  const std::string script = dir.File("read.py");
  std::ofstream(script) << "import sys, xml.etree.ElementTree as E\n"
                           "root = E.parse(sys.argv[1]).getroot()\n"
                           "print(root.tag, ' '.join(c.tag + '=' + c.text for c in root))\n";
  EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + file + "'"),
            "output_file ver=1 res_code=1 res_text=Failure scan_time=12 total_time=95 "
            "acquisition_date=2026-03-04 05.06.07 number_of_points=250000\n");
}

TEST_F(AgentTest, PostsArriveInOrderAndAMissingListenerIsLogged) {
  TAgentWindow window(77);
  ASSERT_TRUE(window.Listening());
  std::vector<std::string> lines;
  std::mutex lock;
  {
    // The messenger lives in this block, so it and its callback are gone before lines is read
    // below without the lock.
    TAgentMessenger messenger;
    messenger.OnUndelivered = [&](const std::string& line) {
      std::lock_guard<std::mutex> guard(lock);
      lines.push_back(line);
    };
    const auto before = std::chrono::steady_clock::now();
    for (uint32_t m : {kAgentInputRead, kAgentTwoSideCastSetUp, kAgentScanSucceeded, kAgentScanFailed})
      messenger.Post(77, m);
    // Nothing listens on 78, so this post has to end in OnUndelivered and must not hold up the
    // four sent to 77.
    messenger.Post(78, kAgentScanFailed);
    // Posting never waits for the agent.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    messenger.Flush();
  }
  EXPECT_EQ(window.Messages(),
            (std::vector<uint32_t>{kAgentInputRead, kAgentTwoSideCastSetUp, kAgentScanSucceeded, kAgentScanFailed}));
  // Five posts give one line: the four to window 77 were delivered, and the line left over names
  // the handle that had no listener.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("hwnd-78"), std::string::npos) << lines[0];
}

// The skin reads the input named by "-o" and tells the agent; a version it
// does not know still tells, to window 0.
TEST_F(AgentTest, TheSkinPostsInputReadToTheNamedWindow) {
  {
    // The window has to listen before the input is read, since the reading itself posts the
    // message.
    TAgentWindow agent(4711);
    TekSkinScanning skin;
    skin.ReadAgentInput(Write("in.xml",
                              "<i><file_path>scan.stl</file_path><output_file_path>answer.xml"
                              "</output_file_path><agent_HWND>4711</agent_HWND></i>"));
    ASSERT_NE(skin.GetAgentInput(), nullptr);
    EXPECT_EQ(skin.GetAgentInput()->FilePath, "scan.stl");
    skin.AgentMessenger().Flush();
    EXPECT_EQ(agent.Messages(), std::vector<uint32_t>{kAgentInputRead});
  }
  // Reading stops at version 2, so the window handle keeps its 0 and the message goes there. An
  // unknown version brings no message to the user.
  TAgentWindow nobody(0);
  TekSkinScanning skin;
  skin.ReadAgentInput(Write("in2.xml", "<i><ver>2</ver></i>"));
  skin.AgentMessenger().Flush();
  EXPECT_EQ(nobody.Messages(), std::vector<uint32_t>{kAgentInputRead});
  EXPECT_TRUE(skin.GetAgentInput()->OutputFilePath.empty());
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(AgentTest, AMissingInputFileIsReportedAndLeavesNoAgent) {
  // Handle 0 is where a message would go if one were posted without a window having been read.
  TAgentWindow agent(0);
  TekSkinScanning skin;
  const std::string missing = dir.File("nowhere.xml");
  skin.ReadAgentInput(missing);
  EXPECT_EQ(skin.GetAgentInput(), nullptr);
  EXPECT_EQ(messages.LastText(), "File does not exist (" + missing + ") !");
  // A message that must not come cannot be waited for, so the test allows 100 ms, about five poll
  // rounds of the window's thread, for a stray one to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(agent.Messages().empty());
}
