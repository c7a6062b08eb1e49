#pragma once
// A throwaway PostgreSQL cluster for tests: made in a temporary folder,
// listening on a free loopback port, with password login through a password
// file of its own (PGPASSFILE), stopped and removed when the test binary
// ends. When the server programs are missing, Available() is false and
// Reason() says why, so tests can skip.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/FreePort.h"

namespace testsupport {

class TPostgreSQLTestServer {
 public:
  TPostgreSQLTestServer() {
    std::string bin = FindBinDir();
    if (bin.empty()) {
      reason_ = "PostgreSQL server programs (initdb, pg_ctl) are not installed";
      return;
    }
    dir_ = std::filesystem::temp_directory_path() / ("wb_pg_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::string data = (dir_ / "data").string();
    std::string pwfile = (dir_ / "pw").string();
    std::ofstream(pwfile) << password_ << "\n";
    // The server refuses to run as root; it then runs as the postgres user.
    std::string prefix;
    if (::geteuid() == 0) {
      passwd* pw = ::getpwnam("postgres");
      if (!pw) {
        reason_ = "running as root and there is no postgres user to run the server";
        return;
      }
      if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0 || ::chown(pwfile.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        reason_ = "cannot hand the server folder to the postgres user";
        return;
      }
      prefix = "runuser -u postgres -- ";
    }
    port_ = FreePort();
    std::string log = (dir_ / "log").string();
    if (Run(prefix + bin + "/initdb -D " + data + " -U wbtest -A scram-sha-256 --pwfile=" + pwfile +
            " -E UTF8 --locale=C.UTF-8 --no-sync") != 0) {
      reason_ = "initdb failed";
      return;
    }
    if (Run(prefix + bin + "/pg_ctl start -w -t 60 -D " + data + " -l " + log + " -o \"-p " + std::to_string(port_) +
            " -c listen_addresses=127.0.0.1 -k " + dir_.string() + " -c fsync=off\"") != 0) {
      reason_ = "the server did not start (see " + log + ")";
      return;
    }
    stop_ = prefix + bin + "/pg_ctl stop -m immediate -D " + data;
    // Our own process reads the password from its password file.
    std::string passfile = (dir_ / "pgpass").string();
    std::ofstream(passfile) << "127.0.0.1:" << port_ << ":*:wbtest:" << password_ << "\n";
    std::filesystem::permissions(passfile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ::setenv("PGPASSFILE", passfile.c_str(), 1);
    available_ = true;
  }
  ~TPostgreSQLTestServer() {
    if (!stop_.empty()) Run(stop_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  TPostgreSQLTestServer(const TPostgreSQLTestServer&) = delete;
  TPostgreSQLTestServer& operator=(const TPostgreSQLTestServer&) = delete;

  bool Available() const { return available_; }
  const std::string& Reason() const { return reason_; }
  int Port() const { return port_; }
  // A connection text without password.
  std::string ConnectionText(const std::string& database = "postgres") const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + database + " user=wbtest";
  }
  const std::string& Password() const { return password_; }

 private:
  static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

  static std::string FindBinDir() {
    std::error_code ec;
    std::string best;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      auto bin = entry.path() / "bin";
      if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl") && bin.string() > best)
        best = bin.string();
    }
    return best;
  }

  static int FreePort() { return FreeLoopbackPort(55432); }

  std::filesystem::path dir_;
  std::string password_ = "wb-test-" + std::to_string(::getpid());
  std::string reason_;
  std::string stop_;
  int port_ = 0;
  bool available_ = false;
};

// One server per test binary, started on first use.
inline TPostgreSQLTestServer& SharedPostgreSQLServer() {
  static TPostgreSQLTestServer server;
  return server;
}

}  // namespace testsupport
