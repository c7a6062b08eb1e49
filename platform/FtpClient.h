#pragma once
// An FTP client over libcurl, one session at a time: one curl handle keeps
// the control connection from the login to the disconnect. The steps the
// order transfers report apart stay apart: a connect without login (a TCP
// connect that reads the server's greeting), the login, changing and making
// folders, a store, a retrieve and a detailed listing.
//
// Credentials reach curl through its user name and password options only,
// never through the URL, and no error text of this client holds the
// password. Remote names are escaped as URL path segments, and names that
// would reach another folder of the server ("/", "\", "." and "..") or break
// the command line (control characters) are refused before anything is
// sent.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"

WB_DECLARE_EXCEPTION(EFtpError, Exception);
// The server refused the user name or the password.
WB_DECLARE_EXCEPTION(EFtpLoginError, EFtpError);
// The transfer was cancelled (see TFtpClient::Cancel).
WB_DECLARE_EXCEPTION(EFtpCancelled, EFtpError);

enum class TFtpWorkMode { wmRead, wmWrite };
// The bytes moved so far by the transfer now running.
using TFtpWorkEvent = std::function<void(TFtpWorkMode mode, int64_t count)>;

struct TFtpListEntry {
  std::string FileName;
  int64_t Size = 0;
};

// One line of a detailed listing, in the ls form ("-rw-r--r-- 1 u g 1234 Jan
// 01 12:00 name") or the DOS form ("01-01-24 12:00PM 1234 name"). Folders,
// totals and lines in any other form answer false.
bool ParseFtpListLine(std::string_view line, TFtpListEntry& entry);

// The host text "name", "name:port", "[v6 address]" or "[v6 address]:port"
// split; false for anything else (a folder attached, a user, blanks).
bool SplitFtpHost(std::string_view text, std::string& name, int32_t& port);

class TFtpClient {
 public:
  TFtpClient();
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  std::string Host;
  std::string Username;
  std::string Password;
  TFtpWorkEvent OnWork;
  // For the connect and for each answer the server owes.
  int32_t TimeoutMs = 20000;
  // A transfer that moves fewer than LowSpeedLimit bytes a second for
  // LowSpeedTime seconds has stalled and fails; one that takes longer than
  // TimeLimit seconds fails too (0 switches either off). They hold for every
  // step, the listing and the folder changes included.
  int32_t LowSpeedLimit = 0;
  int32_t LowSpeedTime = 0;
  int32_t TimeLimit = 0;
  // Set from any thread, it ends the step under way with EFtpCancelled.
  const std::atomic<bool>* Cancel = nullptr;

  // Without Login: opens a TCP connection and reads the greeting (EFtpError
  // unless the server is ready). With Login: logs in (EFtpLoginError when
  // the server refuses the credentials, EFtpError for any other failure).
  void Connect(bool login);
  // Ends the session; never fails.
  void Disconnect();
  bool Connected() const;

  // Folder is relative to the current folder, or absolute with a leading
  // "/"; "a/b" goes down two levels. The current folder changes only when
  // the server accepted the whole path.
  void ChangeDir(const std::string& folder);
  void MakeDir(const std::string& folder);
  // The current folder relative to the login folder ("" there), or from the
  // root ("/a/b").
  std::string CurrentDir() const;

  // Stores LocalFile as RemoteName in the current folder, replacing a file of
  // that name.
  void Put(const std::string& localFile, const std::string& remoteName);
  // Renames a file of the current folder, replacing a file of the new name
  // where the server allows that.
  void Rename(const std::string& remoteName, const std::string& newName);
  // Deletes a file of the current folder.
  void Delete(const std::string& remoteName);
  // Retrieves RemoteName of the current folder into LocalFile from its first
  // byte. Without Overwrite an existing LocalFile is an error. A file larger
  // than MaxSize bytes (when MaxSize >= 0) is refused.
  void Get(const std::string& remoteName, const std::string& localFile, bool overwrite, int64_t maxSize = -1);
  // The detailed listing of the current folder for Specifier (a name or a
  // mask, empty for all); lines that cannot be read are left out.
  std::vector<TFtpListEntry> List(const std::string& specifier);

 private:
  struct TSession;
  std::string HostPort() const;
  std::string DirUrl(const std::vector<std::string>& dirs, bool absolute) const;
  void Perform(const std::string& url);
  // Runs the commands without a transfer.
  void Commands(const std::vector<std::string>& commands);
  // A name of the current folder (or a path below it) as a path from the
  // server's root.
  std::string PathFromRoot(const std::string& relative) const;
  std::string ErrorText(int code) const;
  std::string Scrub(std::string text) const;
  void Require() const;
  void Reset();

  std::unique_ptr<TSession> session_;
  std::vector<std::string> dirs_;
  bool absolute_ = false;
  int probe_ = -1;
};
