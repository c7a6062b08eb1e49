#pragma once
// Zip containers and zip threads. A ".VXM" container is a zip archive whose
// first entry is an XML property file; order files travel zipped, usually with
// a password. Every operation runs the zip work on one worker thread and
// waits for it, raising the worker's error text in the calling thread.
//
// File names outside 7-bit ASCII are stored as "(unicode~base64)" followed by
// the Base64 text of the name's UTF-16 code units ("-" for "/"), which is what
// the other sites write and read; extraction gives such files their names
// back. The user's files are only ever read.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/persistence/ZipComponent.h"
#include "platform/StringList.h"
#include "platform/Thread.h"

class TGauge;
class TvoMultiLanguageSupport;

inline constexpr std::string_view kUnicodeNamePrefix = "(unicode~base64)";

// Where the installation keeps the password of containers read without one
// (machine-wide settings store). No value means no password.
inline constexpr char kContainerSettingsKey[] = "SOFTWARE\\Quorin\\Containers";
inline constexpr char kDefaultContainerPasswordValue[] = "DefaultPassword";

std::string EncodeUnicodeFileName(const std::string& name);
bool IsUnicodeEncodedFileName(std::string_view name);
// The name behind an encoded one; "Unknown base 64 caracter" for bad text.
std::string DecodeUnicodeFileName(const std::string& name);

// The text of Key from the translation store, Default without a store.
std::string TranslateOrDefault(const std::string& key, const std::string& defaultText,
                               const TvoMultiLanguageSupport* support);

// The configured container password; empty when none is configured.
std::string DefaultContainerPassword();

// Extracts one entry of Zip's archive into Zip's memory stream, or adds the
// memory stream to the archive, on its own thread.
class TniZipThread : public TThread {
 public:
  TniZipThread() = default;
  ~TniZipThread() override { WaitFor(); }

  TZipComponent* Zip = nullptr;  // not owned
  std::string EntryName;
  int64_t ProgressTotal = 0;
  int64_t ProgressDone = 0;
  TGauge* Gauge = nullptr;  // not owned, may be nil
  int32_t GaugeMin = 0;
  int32_t GaugeMax = 100;
  bool Extract = false;
  // Empty on success; "Wrong password", or the reason the work failed.
  std::string ErrorText;

  // What a creator attaches to Zip->OnProgress to have the gauge moved.
  void ZipProgress(TZipProgressType type, int64_t bytes, const std::string& fileName);
  TMsgDlgBtn PasswordError(const std::string& entryName, std::string& newPassword);

 protected:
  void Execute() override;
};

// Zips a list of files into an archive, or extracts an archive, on its own
// thread with a zip component of its own.
class TniZipThreadFiles : public TThread {
 public:
  TniZipThreadFiles();
  ~TniZipThreadFiles() override { WaitFor(); }

  std::unique_ptr<TZipComponent> Zip;
  TGauge* Gauge = nullptr;  // not owned, may be nil
  int32_t GaugeMin = 0;
  int32_t GaugeMax = 100;
  bool Extract = false;
  // Before zipping: files, folders and masks ("dir/*.hps") to add; after
  // extracting: the paths of the extracted files.
  TStringList Files;
  std::string ErrorText;
  int64_t ProgressTotal = 0;
  int64_t ProgressDone = 0;
  bool WithDirNames = false;
  // Zipping writes here; without it Zip->ZipFileName is replaced.
  TStream* Archive = nullptr;
  // Extraction: the target folder and the entry names or masks wanted
  // (all entries when empty).
  std::string ExtrBaseDir;
  std::vector<std::string> Masks;

  // Moves the gauge at most 500 times over the whole operation.
  void ZipProgress(TZipProgressType type, int64_t bytes, const std::string& fileName);
  TMsgDlgBtn PasswordError(const std::string& entryName, std::string& newPassword);

 protected:
  void Execute() override;

 private:
  std::vector<TZipAddItem> CollectFiles();
  int64_t lastStep_ = 0;
};

// Reads a container's first entry, or any other file whole, into memory and
// hands it to OnStream (valid only during the call; a scratch stream, whose
// bytes the reader may use up). An empty Password means
// the configured container password.
void LoadContainerFile(const std::string& fileName, const std::string& password, const TvoMultiLanguageSupport* support,
                       const std::function<void(TStream& stream)>& onStream);
// The zipped path of LoadContainerFile: the first entry into Stream.
void LoadContainerStream(const std::string& fileName, const std::string& password,
                         const TvoMultiLanguageSupport* support, TMemoryStream& stream);

// Zips the files into ArchiveName, replacing it; an empty Password writes an
// archive without protection. The new archive is written beside the old one
// and moved into its place, so a failure leaves the old one as it was.
void ZipFiles(const std::string& archiveName, const TStringList& files, const std::string& password, TGauge* gauge,
              int32_t gaugeMin, int32_t gaugeMax, bool withDirNames, const TvoMultiLanguageSupport* support);

// Extracts the archive (or the entries that Masks names) below DestDir and
// answers the paths of the extracted files. An archive that would write more
// than MaxExtractedSize bytes is refused.
std::unique_ptr<TStringList> UnzipFiles(const std::string& archiveName, const std::string& destDir,
                                        const TStringList* masks, const std::string& password, TGauge* gauge,
                                        int32_t gaugeMin, int32_t gaugeMax,
                                        int64_t maxExtractedSize = kDefaultMaxExtractedSize);
