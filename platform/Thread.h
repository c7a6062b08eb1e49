#pragma once
// A worker thread in the class library's manner: a derived class does its
// work in Execute; the thread is created suspended, started once with Start
// and joined with WaitFor. An exception that leaves Execute ends the thread
// and is kept as FatalExceptionMessage instead of ending the program.
//
// A derived class whose Execute uses its own members must be joined before
// those members go: its owner calls WaitFor before freeing it (the destructor
// here joins as a last resort, when the derived part has already gone).

#include <atomic>
#include <string>
#include <thread>

#include "platform/ObjectRoot.h"

class TThread : public TObject {
 public:
  TThread() = default;
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts Execute on a new thread; a second call does nothing.
  void Start();
  // Waits until Execute has returned; at once when the thread never started.
  void WaitFor();

  // Asks Execute to stop; Execute reads Terminated at its own pace.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  bool Finished() const { return finished_; }
  // The message of the exception that ended Execute, empty when none did.
  // Read it after WaitFor.
  const std::string& FatalExceptionMessage() const { return fatalMessage_; }

 protected:
  virtual void Execute() = 0;

 private:
  void Run();

  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  bool started_ = false;
  std::string fatalMessage_;
};
