// agent-sim: an outside agent that runs the scanning edition unattended. It
// writes the input file that names the scan file, the answer file and its
// window, listens as that window, starts the program with "-o <input file>",
// records every message the program posts, in order, until the program ends
// (or the time is up and it is stopped), and then reads the answer file.
//
//   agent-sim [options] -- PROGRAM [ARGUMENTS...]
//
// Options: --folder DIR (where the input file goes, and the default answer
// and scan paths; the current folder), --handle N (the window handle the
// input names; the process id), --ver TEXT (the input's "ver"; "none" leaves
// the element out, the default), --no-input (names an input file that does
// not exist), --timeout-ms N (60000), --log FILE (the record; standard
// output). The record has one line per message, "posted <number> <wparam>
// <lparam>", then "exit <code>" (or "stopped"), then "answer missing" or one
// line "answer <element> <text>" per element of the answer's root.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/LocalMessageChannel.h"

extern char** environ;

namespace {

struct TOptions {
  std::filesystem::path Folder = std::filesystem::current_path();
  long long Handle = static_cast<long long>(::getpid());
  std::string Version = "none";
  bool NoInput = false;
  int TimeoutMs = 60000;
  std::string Log;
  std::vector<std::string> Program;
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "agent-sim: %s\nusage: agent-sim [options] -- PROGRAM [ARGUMENTS...]\n", why);
  std::exit(2);
}

TOptions ReadOptions(int argc, char** argv) {
  TOptions options;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--") break;
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(("no value for " + option).c_str());
      return argv[++i];
    };
    if (option == "--folder") {
      options.Folder = value();
    } else if (option == "--handle") {
      options.Handle = std::atoll(value().c_str());
    } else if (option == "--ver") {
      options.Version = value();
    } else if (option == "--no-input") {
      options.NoInput = true;
    } else if (option == "--timeout-ms") {
      options.TimeoutMs = std::atoi(value().c_str());
    } else if (option == "--log") {
      options.Log = value();
    } else {
      Usage(("unknown option " + option).c_str());
    }
  }
  for (++i; i < argc; ++i) options.Program.push_back(argv[i]);
  if (options.Program.empty()) Usage("no program to start");
  return options;
}

void WriteInput(const TOptions& options, const std::filesystem::path& input) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("input_file");
  if (options.Version != "none") root.append_child("ver").text().set(options.Version.c_str());
  root.append_child("file_path").text().set((options.Folder / "scan.stl").string().c_str());
  root.append_child("output_file_path").text().set((options.Folder / "answer.xml").string().c_str());
  root.append_child("agent_HWND").text().set(std::to_string(options.Handle).c_str());
  if (!document.save_file(input.string().c_str())) Usage(("cannot write " + input.string()).c_str());
}

pid_t Start(const std::vector<std::string>& program) {
  std::vector<char*> arguments;
  for (const std::string& a : program) arguments.push_back(const_cast<char*>(a.c_str()));
  arguments.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0)
    Usage(("cannot start " + program[0]).c_str());
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options = ReadOptions(argc, argv);
  std::FILE* log = options.Log.empty() ? stdout : std::fopen(options.Log.c_str(), "w");
  if (!log) Usage(("cannot write " + options.Log).c_str());

  const std::string folder = LocalMessageFolder();
  if (folder.empty()) Usage("no message folder for this user");
  TLocalMessageServer window;
  const bool listening =
      window.Listen(folder + "hwnd-" + std::to_string(options.Handle),
                    [log](const TLocalMessage& message, TLocalMessageServer::TReply&) {
                      std::fprintf(log, "posted %u %lld %lld\n", message.Message,
                                   static_cast<long long>(message.WParam), static_cast<long long>(message.LParam));
                      std::fflush(log);
                      return int64_t{0};
                    });
  if (!listening) Usage("cannot listen as the agent's window");

  const std::filesystem::path input = options.Folder / (options.NoInput ? "missing-input.xml" : "input.xml");
  std::error_code ignored;
  std::filesystem::remove(options.Folder / "answer.xml", ignored);
  if (!options.NoInput) WriteInput(options, input);
  std::vector<std::string> program = options.Program;
  program.insert(program.begin() + 1, {"-o", input.string()});
  const pid_t child = Start(program);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.TimeoutMs);
  int status = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{window.Handle(), POLLIN, 0};
    if (::poll(&ready, 1, 50) > 0) window.ServePending();
    ended = ::waitpid(child, &status, WNOHANG) == child;
  }
  // What the program posted on its way out.
  for (pollfd ready{window.Handle(), POLLIN, 0}; ::poll(&ready, 1, 0) > 0; ready.revents = 0) window.ServePending();
  if (ended) {
    std::fprintf(log, "exit %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  } else {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    std::fprintf(log, "stopped\n");
  }

  pugi::xml_document answer;
  if (!answer.load_file((options.Folder / "answer.xml").string().c_str())) {
    std::fprintf(log, "answer missing\n");
  } else {
    for (pugi::xml_node field : answer.document_element().children())
      if (field.type() == pugi::node_element) std::fprintf(log, "answer %s %s\n", field.name(), field.text().get());
  }
  if (log != stdout) std::fclose(log);
  return 0;
}
