#pragma once
// What the test suite's tests share: the user's settings folder, the data
// root and the machine-wide store in a folder of the test's own, restored
// afterwards, and the messages recorded; a collector output that keeps its
// lines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "selftest/lyUnitTestUnit.h"
#include "support/TempDir.h"

class TSelfTestEnvironment {
 public:
  TSelfTestEnvironment() : sink_(messages) {
    Keep("XDG_CONFIG_HOME", dir.File("config"));
    Keep("WB_DATA_ROOT", dir.File("data"));
    SetMachineRegistryFolder(dir.File("machine"));
  }
  ~TSelfTestEnvironment() {
    SetMachineRegistryFolder("");
    for (const auto& [name, value] : kept_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  TSelfTestEnvironment(const TSelfTestEnvironment&) = delete;
  TSelfTestEnvironment& operator=(const TSelfTestEnvironment&) = delete;

  TTempDir dir;
  TRecordingMessageSink messages;

 private:
  void Keep(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    kept_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
  TScopedMessageSink sink_;
};

// Keeps the collector's lines; room is made beforehand, so that adding a
// line between two memory checks does not move the heap by itself.
class TRecordingUnitTestOutput : public IUnitTestOutput {
 public:
  TRecordingUnitTestOutput() { Lines.reserve(256); }
  void Clear() override {
    Lines.clear();
    ++Clears;
  }
  void AddLine(const std::string& line) override { Lines.push_back(line); }
  void RepaintLines() override { ++Repaints; }
  void SetProgress(int32_t position) override { Progress = position; }

  std::vector<std::string> Lines;
  int32_t Clears = 0;
  int32_t Repaints = 0;
  int32_t Progress = -1;
};
