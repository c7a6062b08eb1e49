#include "platform/Thread.h"

#include <exception>

#include "platform/Exceptions.h"

TThread::~TThread() {
  Terminate();
  WaitFor();
}

void TThread::Start() {
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void TThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TThread::Run() {
  try {
    Execute();
  } catch (const std::exception& e) {
    fatalMessage_ = ExceptionMessage(e);
  } catch (...) {
    fatalMessage_ = "Unknown exception in a worker thread";
  }
  finished_ = true;
}
