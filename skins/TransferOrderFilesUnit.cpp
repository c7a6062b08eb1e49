#include "skins/TransferOrderFilesUnit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "foundation/persistence/niBasicFileFormatUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/FormatText.h"
#include "scanner/settings/OrderServerTestUnit.h"

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void Blank(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 6))
    text.replace(at, secret.size(), "******");
}

// The scan settings test the order server with the session an upload
// opens, without the upload.
[[maybe_unused]] const bool kSessionTestRegistered =
    (RegisterOrderServerSessionTest([](const TOrderServerLogin& login) {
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
  if (text.size() >= 6) {
    std::string head = text.substr(0, 6);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::toupper(c); });
    if (head == "FTP://") text.erase(0, 6);
  }
  return text;
}

std::string OrderArchiveName(const std::string& fileName, int32_t historyIndex) {
  return fileName + Format("-%.2d", {historyIndex}) + ".zip";
}

std::string ManufacturerArchiveName(const std::string& fileName, int32_t historyIndex) {
  return fileName + Format("-%.2d", {historyIndex}) + "-Manufacturer.zip";
}

int32_t TransferGaugeMaximum(int64_t bytes) {
  if (bytes <= 0) return 10000;
  const double scaled = std::nearbyint(static_cast<double>(bytes) * 0.001);
  return scaled > 2147483647.0 ? 2147483647 : static_cast<int32_t>(scaled);
}

// ---- TOrderFiles

std::string TOrderFiles::Scrub(std::string text) const {
  Blank(text, Password);
  Blank(text, Trimmed(Password));
  Blank(text, ZipPassword);
  return text;
}

void TOrderFiles::SetUpClient(TFtpClient& client) const {
  client.Username = Trimmed(UserName);
  client.Password = Trimmed(Password);
  client.Host = StripFtpScheme(Host);
  client.OnWork = OnWork;
}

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

void TOrderFiles::Transfer(bool upload, bool download) {
  TFtpClient client;
  SetUpClient(client);
  OpenSession(client, RemoteFolder);
  if (upload) {
    try {
      client.Put(NativePath(LocalFileName), RemoteFileName);
    } catch (const std::exception& e) {
      throw EOrderTransferError(Scrub("Unable to upload file to Ftp server - " + ExceptionMessage(e) +
                                      " Please ensure the Ftp account has the right to upload files to the "
                                      "specified folder."));
    }
  }
  if (download) {
    try {
      client.Get(RemoteFileName, NativePath(LocalFileName), /*overwrite=*/true, MaxDownloadSize);
    } catch (const std::exception& e) {
      throw EOrderTransferError(Scrub(ExceptionMessage(e)));
    }
  }
  // The client's destructor ends the session on every path.
}

void TOrderFiles::RemoveLocalFile() {
  if (LocalFileName.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(NativePath(LocalFileName), ignored);
}

// ---- TSendOrderFiles

void TSendOrderFiles::MakeZip() {
  if (LocalFileName.empty()) LocalFileName = CreateTempFileName();
  try {
    if (LocalFileName.empty()) throw EOrderTransferError("Unable to create temporary file name");
    ZipFiles(LocalFileName, Files, ZipPassword, nullptr, 0, 100, /*withDirNames=*/false, nullptr);
  } catch (const std::exception& e) {
    throw EOrderTransferError(Scrub("Unable to create zip file prior to sending - " + ExceptionMessage(e) + " "));
  }
}

// ---- TGetOrderFiles

int32_t TGetOrderFiles::FindNewest(const std::string& specifier, std::string& name) {
  name.clear();
  TFtpClient client;
  SetUpClient(client);
  OpenSession(client, RemoteFolder);
  int64_t size = 0;
  try {
    for (const TFtpListEntry& entry : client.List(specifier))
      if (entry.FileName > name) {
        name = entry.FileName;
        size = entry.Size;
      }
  } catch (const std::exception&) {
    // No listing: nothing found.
    name.clear();
    size = 0;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(size) & 0xFFFFFFFFu));
}

void TGetOrderFiles::Download(bool get) {
  if (LocalFileName.empty()) {
    TTempFile temp = TTempFile::Create(".zip");
    if (!temp.IsValid()) throw EOrderTransferError("Unable to create temporary file name");
    LocalFileName = temp.FileName();
  }
  MaxDownloadSize = MaxUnzipSize;
  Transfer(/*upload=*/false, get);
}

void TGetOrderFiles::Unzip() {
  const std::string folder = NativePath(UnzipFolder);
  std::error_code error;
  if (!DirectoryExists(folder) && !std::filesystem::create_directories(folder, error))
    throw EOrderTransferError("Unable to create folder to unzip files");
  try {
    UnzipFiles(LocalFileName, UnzipFolder, nullptr, ZipPassword, nullptr, 0, 100, MaxUnzipSize);
  } catch (const std::exception& e) {
    throw EOrderTransferError(Scrub("Unable to unzip downloaded file - " + ExceptionMessage(e) + " "));
  }
}
