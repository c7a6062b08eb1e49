/*
 * Packs files into zip archives, unpacks archives, and loads a container's first entry or any
 * other file into memory. The zip work runs on a worker thread: the calling function fills the
 * worker's public fields, calls Start, then WaitFor, and only then reads the results, so those
 * fields need no lock. Progress and password callbacks of the zip component land in methods of the
 * worker that runs it. A worker records an exception as text in ErrorText, and the calling
 * function raises that text again as EZipError on its own thread.
 */
#include "foundation/persistence/niBasicFileFormatUnit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/voBasicUtilUnit.h"
#include "platform/Gauge.h"
#include "platform/Registry.h"

namespace {

constexpr char kKeyFileEmpty[] = "Mordana_niBasicFileFormat_FileEmpty";
constexpr char kKeyNoTemporaryFile[] = "Mordana_niBasicFileFormat_UnableToCreateTemporaryFile";
constexpr char kKeyCannotDelete[] = "Mordana_niBasicFileFormat_UnableToDeleteExistingFile";
constexpr char kKeyCannotCreate[] = "Mordana_niBasicFileFormat_UnableToCreateFile";

// Maps done/total in a straight line onto the range gaugeMin to gaugeMax: 50 of 200 bytes with a
// range of 20 to 60 gives 0.25 * 40 + 20 = 30. A total of zero returns early, since the division
// below would have no meaning.
void MoveGauge(TGauge* gauge, int64_t done, int64_t total, int32_t gaugeMin, int32_t gaugeMax) {
  if (!gauge || total <= 0) return;
  double position =
      static_cast<double>(done) / static_cast<double>(total) * (static_cast<double>(gaugeMax) - gaugeMin) + gaugeMin;
  gauge->SetProgress(static_cast<int32_t>(std::nearbyint(position)));
}

// A file that nobody may write counts as read-only, as a write-protected file
// does elsewhere: it is not replaced.
bool IsReadOnlyFile(const std::string& fileName) {
  // A missing file answers false, so an archive written for the first time passes this test. 0222
  // joins the write bits of owner, group and others: mode 0444 is read-only, mode 0464 is not.
  struct stat st {};
  return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

std::string MappedFileName(const std::string& name) {
  return IsUnicodeEncodedFileName(name) ? DecodeUnicodeFileName(name) : name;
}

}  // namespace

std::string EncodeUnicodeFileName(const std::string& name) {
  std::string text;
  Base64EncodeWide(name, text);
  // Base64 uses "/" as a digit, and in an entry name it would read as a folder separator. "-" is
  // not in the standard alphabet, so the way back is unambiguous.
  std::replace(text.begin(), text.end(), '/', '-');
  return std::string(kUnicodeNamePrefix) + text;
}

bool IsUnicodeEncodedFileName(std::string_view name) { return name.starts_with(kUnicodeNamePrefix); }

std::string DecodeUnicodeFileName(const std::string& name) {
  // The minimum keeps the start inside the string, because substr throws for a start beyond the
  // end. The prefix itself is not compared here; MappedFileName asks for it first.
  std::string text = name.substr(std::min(name.size(), kUnicodeNamePrefix.size()));
  std::replace(text.begin(), text.end(), '-', '/');
  std::string decoded;
  Base64DecodeWide(text, decoded);
  return decoded;
}

std::string TranslateOrDefault(const std::string& key, const std::string& defaultText,
                               const TvoMultiLanguageSupport* support) {
  return support ? support->Translate(key, defaultText) : defaultText;
}

std::string DefaultContainerPassword() {
  TRegistry settings(TRegistryRoot::rrLocalMachine);
  if (!settings.OpenKeyReadOnly(kContainerSettingsKey)) return std::string();
  return settings.ReadString(kDefaultContainerPasswordValue);
}

// ---------------------------------------------------------------------------
// TniZipThread

void TniZipThread::ZipProgress(TZipProgressType type, int64_t bytes, const std::string&) {
  if (type == TZipProgressType::TotalSize2Process) {
    ProgressTotal = bytes;
    ProgressDone = 0;
  } else if (type == TZipProgressType::ProgressUpdate && Gauge) {
    // Updates carry the bytes since the last report, so they are added up, while the total above
    // is set once and restarts the count.
    ProgressDone += bytes;
    MoveGauge(Gauge, ProgressDone, ProgressTotal, GaugeMin, GaugeMax);
  }
}

TMsgDlgBtn TniZipThread::PasswordError(const std::string&, std::string&) {
  ErrorText = "Wrong password";
  return mbCancel;
}

void TniZipThread::Execute() {
  if (!Zip) {
    ErrorText = "No zip component";
    return;
  }
  // The callback stays attached to the component and holds this worker's address, so the component
  // must not raise a password error once the worker is gone.
  Zip->OnPasswordError = [this](const std::string& entry, std::string& password) {
    return PasswordError(entry, password);
  };
  // A failure of the component must reach the caller as a failure, never as
  // an empty success.
  try {
    if (Extract)
      Zip->ExtractFileToStream(EntryName);
    else
      Zip->AddStreamToFile(EntryName, 0, 0);
  } catch (const std::exception& e) {
    ErrorText = ExceptionMessage(e);
  }
}

// ---------------------------------------------------------------------------
// TniZipThreadFiles

TniZipThreadFiles::TniZipThreadFiles() : Zip(std::make_unique<TZipComponent>()) {}

void TniZipThreadFiles::ZipProgress(TZipProgressType type, int64_t bytes, const std::string& fileName) {
  switch (type) {
    case TZipProgressType::NewFile:
      // Names are gathered only while extracting. When zipping, Files is the input list that
      // CollectFiles works through, and adding to it here would mix entry names with source paths.
      if (Extract && !fileName.empty()) Files.Add(fileName);
      break;
    case TZipProgressType::TotalSize2Process:
      ProgressTotal = bytes;
      ProgressDone = 0;
      lastStep_ = 0;
      break;
    case TZipProgressType::ProgressUpdate:
      if (ProgressTotal > 0) {
        ProgressDone += bytes;
        // Multiplying before dividing keeps the integer step from staying 0 until the end. With a
        // total of 2000 bytes, 3 bytes done is step 0 and leaves the gauge alone, 4 bytes is step
        // 1 and moves it.
        int64_t step = ProgressDone * 500 / ProgressTotal;
        if (step != lastStep_) {
          lastStep_ = step;
          MoveGauge(Gauge, ProgressDone, ProgressTotal, GaugeMin, GaugeMax);
        }
      }
      break;
  }
}

TMsgDlgBtn TniZipThreadFiles::PasswordError(const std::string&, std::string&) {
  ErrorText = "Wrong password";
  return mbCancel;
}

// Uses Files as a work queue: a plain file becomes an item of source path and entry name, while a
// folder or mask only appends more paths, which the same loop reaches later.
std::vector<TZipAddItem> TniZipThreadFiles::CollectFiles() {
  std::vector<TZipAddItem> items;
  std::set<std::string> added;
  std::set<std::filesystem::path> expanded;
  // Files grows during the walk: folders and masks append what they hold.
  for (int32_t i = 0; i < Files.Count(); ++i) {
    std::string path = NativePath(Files[i]);
    if (DirectoryExists(path)) {
      // Each folder once, whatever links lead to it again.
      std::error_code ignored;
      if (expanded.insert(std::filesystem::canonical(path, ignored)).second)
        ListFilesW(IncludeTrailingSlashW(path), Files, /*recurse=*/true, /*filesOnly=*/true);
      // A folder gets no item of its own, so an empty folder leaves no trace in the archive.
      continue;
    }
    std::string dir = ExtractFilePath(path);
    std::string name = path.substr(dir.size());
    // Only the last part of the path is searched for "*", so a star in a folder name does not make
    // a mask.
    if (name.find('*') != std::string::npos) {
      ListFilesW(path, Files, /*recurse=*/true, /*filesOnly=*/false);
      continue;
    }
    // One missing file ends the whole operation; Execute turns the exception into ErrorText.
    if (!FileExists(path)) throw EZipError("File not found: \"" + path + "\"");
    // A file listed by name and found again through its folder is stored once.
    if (!added.insert(path).second) continue;
    // Only the file name is encoded; the folder part added below keeps its own spelling.
    std::string entry = IsSevenBitAscii(name) ? name : EncodeUnicodeFileName(name);
    if (WithDirNames) {
      // Stored without the root, as relative names.
      std::string folder = dir;
      std::replace(folder.begin(), folder.end(), '\\', '/');
      // "/data/orders/a.hps" is stored as "data/orders/a.hps". For a file directly in the root
      // nothing but slashes is found, the whole folder text is erased, and the bare name remains.
      folder.erase(0, folder.find_first_not_of('/'));
      entry = folder + entry;
    }
    items.push_back({path, entry});
  }
  return items;
}

void TniZipThreadFiles::Execute() {
  ErrorText.clear();
  Zip->OnPasswordError = [this](const std::string& entry, std::string& password) {
    return PasswordError(entry, password);
  };
  Zip->OnProgress = [this](TZipProgressType type, int64_t bytes, const std::string& fileName) {
    ZipProgress(type, bytes, fileName);
  };
  if (!Extract) {
    try {
      std::vector<TZipAddItem> items = CollectFiles();
      if (Archive) {
        // The owner of Archive commits it after checking the result. Without an Archive the worker
        // opens and commits the target itself, and an exception skips that Commit.
        Zip->AddFiles(items, *Archive);
      } else {
        TSafeFileStream out(Zip->ZipFileName);
        Zip->AddFiles(items, out);
        out.Commit();
      }
    } catch (const std::exception& e) {
      ErrorText = "Unable to zip files (" + ExceptionMessage(e) + ")";
    }
    return;
  }
  // From here Files changes its meaning from input to result: ZipProgress refills it with the
  // names reported during extraction.
  Files.Clear();
  try {
    std::vector<std::string> extracted;
    // A plain false counts as a wrong password, but a text already set by PasswordError is kept.
    if (!Zip->ExtractFiles(ExtrBaseDir, Masks, MappedFileName, extracted) && ErrorText.empty())
      ErrorText = "Wrong password";
  } catch (const std::exception& e) {
    ErrorText = "Unable to unzip file (" + ExceptionMessage(e) + ")";
  }
}

// ---------------------------------------------------------------------------
// Operations

void LoadContainerStream(const std::string& fileName, const std::string& password,
                         const TvoMultiLanguageSupport* support, TMemoryStream& stream) {
  TZipComponent zip;
  zip.ZipFileName = NativePath(fileName);
  zip.Password = password.empty() ? DefaultContainerPassword() : password;
  std::vector<TZipEntry> entries = zip.ReadDirectory();
  if (entries.empty())
    throw EZipError(TranslateOrDefault(kKeyFileEmpty, "File is empty", support) + " (" + fileName + ")");
  // Declared after zip and so destroyed before it: the destructor waits for a thread that may
  // still be using zip.
  TniZipThread worker;
  worker.Zip = &zip;
  worker.Extract = true;
  // Only the first entry counts; further entries of the container are ignored.
  worker.EntryName = entries.front().FileName;
  worker.Start();
  worker.WaitFor();
  // Execute catches std::exception only, so an empty ErrorText is no proof of success until the
  // thread's own record has been asked too.
  if (worker.ErrorText.empty()) worker.ErrorText = worker.FatalExceptionMessage();
  if (!worker.ErrorText.empty()) throw EZipError(worker.ErrorText);
  // The content is handed over, not copied.
  stream = TMemoryStream(zip.ZipStream.TakeBytes());
}

void LoadContainerFile(const std::string& fileName, const std::string& password, const TvoMultiLanguageSupport* support,
                       const std::function<void(TStream&)>& onStream) {
  TScratchMemoryStream stream;
  if (ExtractFileExtUpper(fileName) == "VXM")
    LoadContainerStream(fileName, password, support, stream);
  else
    stream.LoadFromFile(NativePath(fileName));
  stream.SetPosition(0);
  // Without a callback the file is still loaded, so its errors are still raised.
  if (onStream) onStream(stream);
}

void ZipFiles(const std::string& archiveName, const TStringList& files, const std::string& password, TGauge* gauge,
              int32_t gaugeMin, int32_t gaugeMax, bool withDirNames, const TvoMultiLanguageSupport* support) {
  std::string target = NativePath(archiveName);
  TniZipThreadFiles worker;
  worker.Zip->Password = password;
  // The new archive is built beside the old one, so that moving it into place
  // is one rename and the old archive is never gone before the new one is in.
  std::unique_ptr<TSafeFileStream> out;
  try {
    out = std::make_unique<TSafeFileStream>(target);
  } catch (const std::exception&) {
    throw EZipError(TranslateOrDefault(kKeyNoTemporaryFile, "Unable to create temporary file name", support));
  }
  worker.Archive = out.get();
  worker.Extract = false;
  worker.Files.AddStrings(files);
  worker.WithDirNames = withDirNames;
  worker.Gauge = gauge;
  worker.GaugeMin = gaugeMin;
  worker.GaugeMax = gaugeMax;
  worker.Start();
  worker.WaitFor();
  if (worker.ErrorText.empty()) worker.ErrorText = worker.FatalExceptionMessage();
  if (!worker.ErrorText.empty()) throw EZipError(worker.ErrorText);
  // On POSIX systems a rename needs write permission on the folder, not on the file it replaces,
  // so Commit alone would not respect a write-protected archive.
  if (IsReadOnlyFile(target))
    throw EZipError(TranslateOrDefault(kKeyCannotDelete, "Unable to delete already existing file", support));
  try {
    out->Commit();
  } catch (const std::exception&) {
    throw EZipError(TranslateOrDefault(kKeyCannotCreate, "Unable to create file", support));
  }
}

std::unique_ptr<TStringList> UnzipFiles(const std::string& archiveName, const std::string& destDir,
                                        const TStringList* masks, const std::string& password, TGauge* gauge,
                                        int32_t gaugeMin, int32_t gaugeMax, int64_t maxExtractedSize) {
  TniZipThreadFiles worker;
  // An empty password leaves the component's own setting alone; the configured container password
  // is not looked up here.
  if (!password.empty()) worker.Zip->Password = password;
  worker.Zip->MaxExtractedSize = maxExtractedSize;
  worker.Zip->ZipFileName = NativePath(archiveName);
  worker.Gauge = gauge;
  worker.GaugeMin = gaugeMin;
  worker.GaugeMax = gaugeMax;
  worker.Extract = true;
  worker.ExtrBaseDir = NativePath(destDir);
  // No list and an empty list mean the same: Masks stays empty and every entry is extracted.
  if (masks)
    for (int32_t i = 0; i < masks->Count(); ++i) worker.Masks.push_back((*masks)[i]);
  worker.Start();
  worker.WaitFor();
  if (worker.ErrorText.empty()) worker.ErrorText = worker.FatalExceptionMessage();
  if (!worker.ErrorText.empty()) throw EZipError(worker.ErrorText);
  auto result = std::make_unique<TStringList>();
  result->AddStrings(worker.Files);
  return result;
}
