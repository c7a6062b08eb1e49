#pragma once
// The order transfers of the scanning edition: an order goes to the lab's
// FTP server as one zip archive (password-protected when an archive
// password is set), and the manufacturer's modelling data for an order
// comes back the same way. TSendOrderFiles zips and uploads, TGetOrderFiles
// finds, downloads and unpacks; both open their FTP session alike, and every
// failure is an EOrderTransferError whose text says which step failed and
// what to check.
//
// Neither the FTP password nor the archive password ever appears in an
// error text. A downloaded archive is outside input: it is unpacked by the
// zip units, which refuse entries that would leave the folder, and within
// MaxUnzipSize bytes.
//
// Every session runs off the caller's thread (RunInBackground: the program
// shows its progress with a Cancel button), within the limits of the
// settings store (a stall, an overall time), and OnWork is called on the
// caller's thread. An upload goes to the server under a temporary name and
// takes the archive's name only once it is complete, so a failed one never
// leaves a cut archive under that name. The temporary archives on the local
// disk hold patient data: they are made for their owner alone, in a folder
// of their own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Exceptions.h"
#include "platform/FtpClient.h"
#include "platform/ObjectRoot.h"
#include "platform/StringList.h"

WB_DECLARE_EXCEPTION(EOrderTransferError, Exception);

// Trims blanks and removes a leading "FTP://" in any letter case.
std::string StripFtpScheme(const std::string& host);

// The name of an order's archive on the server: FileName + "-%.2d" of the
// history index + ".zip".
std::string OrderArchiveName(const std::string& fileName, int32_t historyIndex);
// The manufacturer's answer to it: FileName + "-%.2d" + "-Manufacturer.zip".
std::string ManufacturerArchiveName(const std::string& fileName, int32_t historyIndex);

// The gauge's maximum for a transfer of Bytes: a thousandth of the size,
// rounded, and 10000 when the size is unknown or not positive. The work
// handlers set the position to the bytes moved divided by 1000.
int32_t TransferGaugeMaximum(int64_t bytes);

class TOrderFiles : public TObject {
 public:
  TOrderFiles();
  ~TOrderFiles() override = default;

  std::string Host;
  std::string UserName;
  std::string Password;
  // Empty: the archive is not encrypted.
  std::string ZipPassword;
  // A temporary file when left empty.
  std::string LocalFileName;
  // Empty: the login folder.
  std::string RemoteFolder;
  std::string RemoteFileName;
  TFtpWorkEvent OnWork;
  // A step that moves fewer than LowSpeedLimit bytes a second for
  // LowSpeedTime seconds has stalled; none may take longer than TimeLimit
  // seconds (0: no limit). From the settings store when made.
  int32_t LowSpeedLimit = 0;
  int32_t LowSpeedTime = 0;
  int32_t TimeLimit = 0;

  // Connects (the greeting only), then logs in, then opens Folder, making it
  // when it is missing. Raises the text of the step that failed.
  void OpenSession(TFtpClient& client, const std::string& folder);
  // One session: stores LocalFileName as RemoteFileName when Upload,
  // retrieves RemoteFileName into LocalFileName when Download.
  void Transfer(bool upload, bool download);
  virtual void DeleteLocalFile() = 0;

 protected:
  // A retrieved file larger than this is refused (-1: no limit).
  int64_t MaxDownloadSize = -1;

  void SetUpClient(TFtpClient& client) const;
  // Text with both passwords blanked out.
  std::string Scrub(std::string text) const;
  void RemoveLocalFile();
  // A new empty file for its owner alone, in a new folder of the temporary
  // folder that only the owner can enter: its name, empty when it could not
  // be made. RemoveLocalFile removes the folder with the file.
  std::string NewPrivateFile(const std::string& extension);
  // Runs Work (a whole session) off the caller's thread with Caption as its
  // progress text; the client that SetUpClient sets up takes its Cancel.
  void RunSession(const std::string& caption, const std::function<void()>& work);

 private:
  std::string privateFolder_;
  const std::atomic<bool>* cancel_ = nullptr;
  std::atomic<int64_t>* moved_ = nullptr;
  std::atomic<int>* mode_ = nullptr;
};

class TSendOrderFiles : public TOrderFiles {
 public:
  TStringList Files;

  void AddFile(const std::string& path) { Files.Add(path); }
  // Zips Files into LocalFileName (a new temporary file when empty).
  void MakeZip();
  // With Upload false only the session is opened and closed: the connection
  // test of the scan settings.
  void Send(bool upload) { Transfer(upload, /*download=*/false); }
  void DeleteLocalFile() override { RemoveLocalFile(); }
};

class TGetOrderFiles : public TOrderFiles {
 public:
  std::string UnzipFolder;
  // What one modelling-data archive may unpack to at most.
  int64_t MaxUnzipSize = int64_t{1} << 30;

  // The greatest name that the listing for Specifier holds, and its size
  // (low 32 bits); an empty name and 0 when nothing matches or the listing
  // fails.
  int32_t FindNewest(const std::string& specifier, std::string& name);
  // Retrieves RemoteFileName into LocalFileName (a new temporary ".zip" file
  // when empty) when Get.
  void Download(bool get);
  // Unpacks LocalFileName into UnzipFolder, making the folder when missing.
  void Unzip();
  void DeleteLocalFile() override { RemoveLocalFile(); }
};
