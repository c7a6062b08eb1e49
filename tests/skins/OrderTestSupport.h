#pragma once
// Folders for the order tests: a data root (which "c:\..." names stand
// for), a program folder and a user configuration folder (the user's copy
// of "ScanInfo.xml", the per-user settings store with the order counter),
// all below one temporary folder and given back afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace ordertest {

class TOrderFolders {
 public:
  TOrderFolders() {
    data = dir.File("data") + "/";
    program = dir.File("program") + "/";
    config = dir.File("config");
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(config);
    ::setenv("WB_DATA_ROOT", data.c_str(), 1);
    ::setenv("WB_PROGRAM_DIR", program.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  ~TOrderFolders() {
    ::unsetenv("WB_DATA_ROOT");
    ::unsetenv("WB_PROGRAM_DIR");
  }
  TOrderFolders(const TOrderFolders&) = delete;
  TOrderFolders& operator=(const TOrderFolders&) = delete;

  // The order folder "c:\Quorin\" on this system.
  std::string Orders() const { return data + "Quorin/"; }

  TTempDir dir;
  std::string data;
  std::string program;
  std::string config;
};

inline std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& file, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Shell quoting for the outside tools the tests run.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace ordertest
