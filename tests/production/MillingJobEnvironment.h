#pragma once
// What a milling job's tests set up around the program: a program folder,
// a data root, the user's and the machine's settings stores in a temporary
// folder, and a stand-in runner script, set as the installation's runner,
// that writes its arguments one a line to ArgsFile and ends with the code
// in $MILLING_RUNNER_EXIT (0 without it).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Registry.h"
#include "support/TempDir.h"

namespace millfix {

class TMillingJobEnvironment {
 public:
  void SetUp(const TTempDir& dir) {
    for (const char* d : {"program", "machine", "data", "user"}) std::filesystem::create_directories(dir.File(d));
    Data = dir.File("data") + "/";
    setenv("WB_PROGRAM_DIR", (dir.File("program") + "/").c_str(), 1);
    setenv("WB_DATA_ROOT", Data.c_str(), 1);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    FHadConfig = config != nullptr;
    FSavedConfig = config ? config : "";
    setenv("XDG_CONFIG_HOME", dir.File("user").c_str(), 1);
    SetMachineRegistryFolder(dir.File("machine"));
    Runner = dir.File("runner.sh");
    ArgsFile = dir.File("runner-args.txt");
    std::ofstream(Runner) << "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/runner-args.txt\"\n"
                             ": > \"$out\"\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                             "exit ${MILLING_RUNNER_EXIT:-0}\n";
    std::filesystem::permissions(Runner, std::filesystem::perms::owner_all);
    SetRunner(Runner);
  }
  void TearDown() {
    unsetenv("MILLING_RUNNER_EXIT");
    SetMachineRegistryFolder("");
    if (FHadConfig)
      setenv("XDG_CONFIG_HOME", FSavedConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    unsetenv("WB_DATA_ROOT");
    unsetenv("WB_PROGRAM_DIR");
  }
  static void SetRunner(const std::string& path) {
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    if (reg.OpenKey("SOFTWARE\\Quorin", true)) reg.WriteString("MillingRunner", path);
  }

  std::string Data, Runner, ArgsFile;

 private:
  bool FHadConfig = false;
  std::string FSavedConfig;
};

}  // namespace millfix
