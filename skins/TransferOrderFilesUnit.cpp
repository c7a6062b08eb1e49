/*
 * Moves one order archive to or from the server and reports each failed step in its own words. A
 * sender zips its files and uploads them, and a getter looks up a name, downloads and unpacks.
 * Both go through RunSession, which puts the work on a worker and shares a cancel flag, a byte
 * count and a work mode with it through three member pointers. Inside the work SetUpClient must
 * come before OpenSession, because it gives the client its login, its limits and those shared
 * values. MakeZip has to precede an upload, and Download has to precede Unzip, since LocalFileName
 * carries the archive between them.
 */
#include "skins/TransferOrderFilesUnit.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "foundation/persistence/niBasicFileFormatUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/BackgroundWork.h"
#include "platform/FormatText.h"
#include "scanner/settings/OrderServerTestUnit.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The search goes on six characters past the hit, behind the mask just written. With the secret
// "ab", "xabab" becomes "x******ab" and the next search starts at 7. Without that step a secret of
// asterisks would be found in its own mask without end. An empty secret matches everywhere, hence
// the early return.
void Blank(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 6))
    text.replace(at, secret.size(), "******");
}

// The scan settings test the order server with the session an upload
// opens, without the upload.
[[maybe_unused]] const bool kSessionTestRegistered =
    (RegisterOrderServerSessionTest([](const TOrderServerLogin& login) {
       // Send(false) returns when connection, login and folder are in order and raises
       // EOrderTransferError otherwise, so the exception is the test's result. No archive is
       // needed for it.
       TSendOrderFiles test;
       test.Host = login.Host;
       test.UserName = login.UserName;
       test.Password = login.Password;
       test.RemoteFolder = login.RemoteFolder;
       test.Send(/*upload=*/false);
     }),
     true);

}  // namespace

std::string StripFtpScheme(const std::string& host) {
  std::string text = Trimmed(host);
  // Shorter texts cannot hold the six characters of the scheme. Blanks are gone by now, so a
  // scheme behind leading blanks is found too.
  if (text.size() >= 6) {
    std::string head = text.substr(0, 6);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::toupper(c); });
    if (head == "FTP://") text.erase(0, 6);
  }
  return text;
}

// The index is padded to two digits: "A12" with 3 gives "A12-03.zip", with 12 "A12-12.zip".
std::string OrderArchiveName(const std::string& fileName, int32_t historyIndex) {
  return fileName + Format("-%.2d", {historyIndex}) + ".zip";
}

std::string ManufacturerArchiveName(const std::string& fileName, int32_t historyIndex) {
  return fileName + Format("-%.2d", {historyIndex}) + "-Manufacturer.zip";
}

// 2,500,000 bytes give 2500. The cap is applied while the value is still a double, because
// converting a double beyond the int32 range is undefined.
int32_t TransferGaugeMaximum(int64_t bytes) {
  if (bytes <= 0) return 10000;
  const double scaled = std::nearbyint(static_cast<double>(bytes) * 0.001);
  return scaled > 2147483647.0 ? 2147483647 : static_cast<int32_t>(scaled);
}

// ---- TOrderFiles

TOrderFiles::TOrderFiles()
    : LowSpeedLimit(OrderTransferLowSpeedSetting()),
      LowSpeedTime(OrderTransferStallSetting()),
      TimeLimit(OrderTransferTimeLimitSetting()) {}

std::string TOrderFiles::Scrub(std::string text) const {
  Blank(text, Password);
  // SetUpClient logs in with the trimmed password, so a server's answer may quote that form and
  // not the one typed.
  Blank(text, Trimmed(Password));
  Blank(text, ZipPassword);
  return text;
}

// Meant to be called inside RunSession's work: cancel_, moved_ and mode_ are null at other times,
// and the client then gets the caller's OnWork directly. The pointers lead to locals of
// RunSession, so the client must not outlive the work.
void TOrderFiles::SetUpClient(TFtpClient& client) const {
  client.Username = Trimmed(UserName);
  client.Password = Trimmed(Password);
  client.Host = StripFtpScheme(Host);
  client.LowSpeedLimit = LowSpeedLimit;
  client.LowSpeedTime = LowSpeedTime;
  client.TimeLimit = TimeLimit;
  client.Cancel = cancel_;
  // The session runs on a worker: the count goes to the caller's thread,
  // which hands it to OnWork.
  if (OnWork && moved_ && mode_) {
    std::atomic<int64_t>* moved = moved_;
    std::atomic<int>* mode = mode_;
    // A session moves one file; the steps around it (a rename) move none.
    client.OnWork = [moved, mode](TFtpWorkMode workMode, int64_t count) {
      // Counts that do not grow are dropped. The mode is stored before the count, so a tick that
      // sees the new count also finds the mode that belongs to it.
      if (count <= moved->load()) return;
      mode->store(static_cast<int>(workMode));
      moved->store(count);
    };
  } else {
    client.OnWork = OnWork;
  }
}

// Holds the shared values as locals and lends them to the members while the work runs, so one
// object can run one session at a time. The members are reset on the normal and on the throwing
// path, as they would otherwise point into a stack frame that is gone.
void TOrderFiles::RunSession(const std::string& caption, const std::function<void()>& work) {
  TBackgroundWork state;
  state.Caption = caption;
  std::atomic<int64_t> moved{-1};
  std::atomic<int> mode{0};
  // Equal to the start value of the count, so OnWork stays quiet until a first count arrives.
  // Counts 0, 4096, 4096 on three ticks lead to two calls.
  int64_t reported = -1;
  state.OnTick = [&] {
    const int64_t count = moved.load();
    state.Done = std::max<int64_t>(0, count);
    if (count == reported || !OnWork) return;
    reported = count;
    OnWork(static_cast<TFtpWorkMode>(mode.load()), count);
  };
  cancel_ = &state.Cancelled;
  moved_ = &moved;
  mode_ = &mode;
  try {
    RunInBackground(state, work);
  } catch (...) {
    cancel_ = nullptr;
    moved_ = nullptr;
    mode_ = nullptr;
    throw;
  }
  cancel_ = nullptr;
  moved_ = nullptr;
  mode_ = nullptr;
}

// Connects twice on purpose: the first connection goes without a login, so a wrong host and a
// wrong password end in different messages. The folder is tried before it is made, and an empty
// one leaves the session in the login folder.
void TOrderFiles::OpenSession(TFtpClient& client, const std::string& folder) {
  try {
    client.Connect(/*login=*/false);
  } catch (const std::exception& e) {
    throw EOrderTransferError(Scrub("Unable to connect to FTP server - " + ExceptionMessage(e) +
                                    " Please make the following checks, and try again.\r\n"
                                    "1. Ensure the host name is spelled correctly and no subfolder is attached.\r\n"
                                    "2. Ensure the network connection to the Ftp server is working."));
  }
  client.Disconnect();
  try {
    client.Connect(/*login=*/true);
  } catch (const std::exception& e) {
    throw EOrderTransferError(Scrub("Ftp server connected, but unable to log in - " + ExceptionMessage(e) +
                                    " Please ensure the user name and password are correct, and then try again."));
  }
  if (folder.empty()) return;
  try {
    client.ChangeDir(folder);
    return;
  } catch (const EFtpError&) {
    // A missing folder is made below.
  }
  try {
    client.MakeDir(folder);
  } catch (const std::exception& e) {
    throw EOrderTransferError(Scrub("Unable to create folder " + folder + " on FTP server - " + ExceptionMessage(e) +
                                    " Please ensure the name of the default folder is valid and the Ftp account "
                                    "has the right to create a folder there."));
  }
  try {
    client.ChangeDir(folder);
  } catch (const std::exception& e) {
    throw EOrderTransferError(Scrub("Unable to open folder " + folder + " on FTP server - " + ExceptionMessage(e) +
                                    " Please ensure the name of the default folder is valid and the Ftp account "
                                    "has the right to open it."));
  }
}

namespace {

const char kCancelled[] = "The transfer to the Ftp server was cancelled.";

// Where an upload lies until it is complete.
std::string UploadName(const std::string& remoteName) { return remoteName + ".part"; }

}  // namespace

// With both flags false the session is opened and closed again, nothing more.
void TOrderFiles::Transfer(bool upload, bool download) {
  const char* caption = upload     ? "Upload order to Ftp server"
                        : download ? "Download from Ftp server"
                                   : "Connecting to the Ftp server";
  RunSession(caption, [&] {
    TFtpClient client;
    SetUpClient(client);
    try {
      OpenSession(client, RemoteFolder);
    } catch (const EOrderTransferError&) {
      // OpenSession words a cancel like any other failed step, so the flag itself is asked whether
      // the user stopped it.
      if (cancel_ && cancel_->load()) throw EOrderTransferError(kCancelled);
      throw;
    }
    if (upload) {
      const std::string partial = UploadName(RemoteFileName);
      try {
        client.Put(NativePath(LocalFileName), partial);
        try {
          client.Rename(partial, RemoteFileName);
        } catch (const EFtpCancelled&) {
          // A cancel leaves before the broader handler, which would go on to delete the stored
          // archive.
          throw;
        } catch (const EFtpError&) {
          // A server that does not rename onto an existing file: the older
          // archive goes first.
          client.Delete(RemoteFileName);
          client.Rename(partial, RemoteFileName);
        }
      } catch (const std::exception& e) {
        // What came of the upload goes again where the server allows it.
        try {
          // A connection of its own, since the first one may have broken off in the middle of the
          // upload.
          TFtpClient cleaner;
          // This also hands over the cancel flag. After a cancel it is already set and would stop
          // the cleaner too, so it is taken out again below.
          SetUpClient(cleaner);
          // Briefly: the failure is what the user waits to hear of.
          cleaner.Cancel = nullptr;
          cleaner.TimeoutMs = 5000;
          cleaner.TimeLimit = 10;
          cleaner.Connect(/*login=*/true);
          // The partial name carries no folder, so the cleaner has to stand in the same one as the
          // upload.
          if (!RemoteFolder.empty()) cleaner.ChangeDir(RemoteFolder);
          cleaner.Delete(partial);
        } catch (const std::exception&) {
          // Left to the server's owner.
        }
        // A cancel gets its own text, without the advice about account rights.
        if (dynamic_cast<const EFtpCancelled*>(&e)) throw EOrderTransferError(kCancelled);
        throw EOrderTransferError(Scrub("Unable to upload file to Ftp server - " + ExceptionMessage(e) +
                                        " Please ensure the Ftp account has the right to upload files to the "
                                        "specified folder."));
      }
    }
    if (download) {
      try {
        client.Get(RemoteFileName, NativePath(LocalFileName), /*overwrite=*/true, MaxDownloadSize);
      } catch (const EFtpCancelled&) {
        throw EOrderTransferError(kCancelled);
      } catch (const std::exception& e) {
        throw EOrderTransferError(Scrub(ExceptionMessage(e)));
      }
    }
    // The client's destructor ends the session on every path.
  });
}

// mkdtemp and mkstemps replace the X's in place and create what they name, the folder with access
// for its owner alone. mkstemps is told the length of the extension (4 for ".zip") to find the X's
// before it. One folder is remembered for RemoveLocalFile.
std::string TOrderFiles::NewPrivateFile(const std::string& extension) {
  std::error_code error;
  std::string folder = (std::filesystem::temp_directory_path(error) / "QVM-XXXXXX").string();
  if (error || ::mkdtemp(folder.data()) == nullptr) return std::string();
  std::string name = folder + "/QVMXXXXXX" + extension;
  const int fd = ::mkstemps(name.data(), static_cast<int>(extension.size()));
  if (fd < 0) {
    // The folder is still empty here and not yet noted in privateFolder_, so it has to go now.
    std::filesystem::remove(folder, error);
    return std::string();
  }
  ::close(fd);
  privateFolder_ = folder;
  return name;
}

// Errors are ignored, so a file already gone does not matter. A LocalFileName set by the caller is
// deleted as well, not just a temporary one.
void TOrderFiles::RemoveLocalFile() {
  std::error_code ignored;
  if (!LocalFileName.empty()) std::filesystem::remove(NativePath(LocalFileName), ignored);
  if (!privateFolder_.empty()) std::filesystem::remove_all(privateFolder_, ignored);
  privateFolder_.clear();
}

// ---- TSendOrderFiles

void TSendOrderFiles::MakeZip() {
  if (LocalFileName.empty()) LocalFileName = NewPrivateFile("");
  try {
    // Raised inside the try, so the user reads it behind the words about the zip file.
    if (LocalFileName.empty()) throw EOrderTransferError("Unable to create temporary file name");
    ZipFiles(LocalFileName, Files, ZipPassword, nullptr, 0, 100, /*withDirNames=*/false, nullptr);
  } catch (const std::exception& e) {
    throw EOrderTransferError(Scrub("Unable to create zip file prior to sending - " + ExceptionMessage(e) + " "));
  }
}

// ---- TGetOrderFiles

int32_t TGetOrderFiles::FindNewest(const std::string& specifier, std::string& name) {
  // Cleared first, so a name left by the caller does not take part in the comparison. A failed
  // connection or login still raises, because OpenSession lies outside the inner try.
  name.clear();
  int64_t size = 0;
  RunSession("Looking for the modelling data on the Ftp server", [&] {
    TFtpClient client;
    SetUpClient(client);
    OpenSession(client, RemoteFolder);
    try {
      for (const TFtpListEntry& entry : client.List(specifier)) {
        // The listing is the server's word: a name that would reach
        // another folder is none of this one.
        if (entry.FileName.find_first_of("/\\") != std::string::npos || entry.FileName.find("..") != std::string::npos)
          continue;
        // Names compare character by character, so "A-10.zip" wins over "A-09.zip".
        if (entry.FileName > name) {
          name = entry.FileName;
          size = entry.Size;
        }
      }
    } catch (const std::exception&) {
      // No listing: nothing found.
      name.clear();
      size = 0;
    }
  });
  // A file of 5 GiB gives 1073741824, and one of 3 GiB gives -1073741824, which
  // TransferGaugeMaximum would treat as an unknown size.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(size) & 0xFFFFFFFFu));
}

void TGetOrderFiles::Download(bool get) {
  if (LocalFileName.empty()) {
    LocalFileName = NewPrivateFile(".zip");
    if (LocalFileName.empty()) throw EOrderTransferError("Unable to create temporary file name");
  }
  // An archive already larger than what it may unpack to is refused during the download.
  MaxDownloadSize = MaxUnzipSize;
  Transfer(/*upload=*/false, get);
}

void TGetOrderFiles::Unzip() {
  const std::string folder = NativePath(UnzipFolder);
  std::error_code error;
  // create_directories also answers false when the folder exists, so that case is asked first.
  if (!DirectoryExists(folder) && !std::filesystem::create_directories(folder, error))
    throw EOrderTransferError("Unable to create folder to unzip files");
  try {
    UnzipFiles(LocalFileName, UnzipFolder, nullptr, ZipPassword, nullptr, 0, 100, MaxUnzipSize);
  } catch (const std::exception& e) {
    throw EOrderTransferError(Scrub("Unable to unzip downloaded file - " + ExceptionMessage(e) + " "));
  }
}
