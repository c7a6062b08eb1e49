#pragma once
// The interface an outside agent program uses to run a dental two-side
// cast scan unattended. The agent starts the program with "-o" and the path
// of an input XML file that names the file to save the scan to, the file to
// write the result to and the agent's window; the program reports its
// progress by posting messages to that window and at the end writes a small
// result XML file.
//
// A window of another program is reached through the user's message folder:
// the window with handle H listens on "<LocalMessageFolder>hwnd-H". Posts
// go out in order on a worker thread of their own, each given up after a
// short time, so the program never waits for the agent.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ObjectRoot.h"

// The messages posted to the agent (both parameters 0). 32641 is not used.
inline constexpr uint32_t kAgentInputRead = 32640;
inline constexpr uint32_t kAgentTwoSideCastSetUp = 32642;
inline constexpr uint32_t kAgentScanSucceeded = 32643;
inline constexpr uint32_t kAgentScanFailed = 32644;

class TInputScanInformation : public TObject {
 public:
  int32_t Version = 1;
  int32_t AgentWindow = 0;
  std::string FilePath;
  std::string OutputFilePath;
};

class TOutputScanInformation : public TObject {
 public:
  int32_t Version = 1;
  // 0 success, 1 failure.
  int32_t ResultCode = 0;
  // Whole seconds, the fraction cut off.
  int32_t ScanTime = 0;
  int32_t TotalTime = 0;
  int32_t PointCount = 0;
  std::string ResultText;
};

// Reads an input file into Information. The fields are children of the
// document element (whose name is not checked): "ver", 1 when absent; with
// version 1 the required "file_path", "output_file_path" and "agent_HWND"
// (a decimal number). Another version reads nothing further and leaves the
// paths empty and the window 0. A missing element raises the XML handler's
// missing-field error, a number that is none a conversion error.
void ReadAgentInputFile(const std::string& path, TInputScanInformation& information);

// The result file: root "output_file" with "ver", "res_code", "res_text",
// "scan_time", "total_time", "acquisition_date" and "number_of_points" in
// this order, each followed by CR, LF and two tabs; no XML declaration.
// AcquisitionDate is "yyyy-mm-dd hh.nn.ss". Errors of writing propagate.
void WriteAgentOutputFile(const std::string& path, const TOutputScanInformation& information,
                          const std::string& acquisitionDate);

// The socket of the window with the given handle.
std::string AgentWindowPath(int32_t window);

class TAgentMessenger {
 public:
  TAgentMessenger() = default;
  // Delivers what is still queued (each post within its time limit).
  ~TAgentMessenger();
  TAgentMessenger(const TAgentMessenger&) = delete;
  TAgentMessenger& operator=(const TAgentMessenger&) = delete;

  // Queues Message for Window and returns at once.
  void Post(int32_t window, uint32_t message);
  // Waits until every queued post went out or was given up.
  void Flush();

  // Milliseconds a post may take.
  int TimeoutMs = 500;
  // Told on the worker thread when nobody took a post, with a line for the
  // error log.
  std::function<void(const std::string& line)> OnUndelivered;

 private:
  void Run();

  struct TPost {
    int32_t Window;
    uint32_t Message;
  };
  std::mutex FLock;
  std::condition_variable FWake;
  std::condition_variable FIdle;
  std::deque<TPost> FQueue;
  bool FBusy = false;
  bool FStopping = false;
  std::thread FWorker;
};
