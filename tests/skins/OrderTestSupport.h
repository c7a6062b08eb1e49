#pragma once
// Folders for the order tests: a data root (which "c:\..." names stand
// for), a program folder and a user configuration folder (the user's copy
// of "ScanInfo.xml", the per-user settings store with the order counter),
// all below one temporary folder and given back afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// An archive written by Debian's python3 (its zipfile module), one entry per
// name, each holding Content followed by its name: archives as another
// program makes them, with any entry name, "../x" too.
inline void MakeZipWithPython(const std::string& archive, const std::vector<std::string>& names,
                              const std::string& content) {
  const std::string script = archive + ".py";
  WriteFile(script,
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
            "    for name in sys.argv[3:]:\n"
            "        z.writestr(name, sys.argv[2] + name)\n");
  std::string command = "/usr/bin/python3 " + Quoted(script) + " " + Quoted(archive) + " " + Quoted(content);
  for (const std::string& name : names) command += " " + Quoted(name);
  std::filesystem::create_directories(std::filesystem::path(archive).parent_path());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::remove(script);
}

}  // namespace ordertest
