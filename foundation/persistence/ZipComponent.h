#pragma once
// The zip component: zip archives read and written through minizip, with the
// zip format's traditional password protection, which the sites that orders
// are exchanged with read. Archives come from outside: every size, name and
// count read from one is checked, a damaged archive is an EZipError, and
// extraction never writes outside the folder it is given.
//
// Entry names are "/"-separated UTF-8 here. Names that are not ASCII are
// written with the format's UTF-8 flag; names read without it are taken as
// UTF-8 when they are valid UTF-8, else as the single-byte code page.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

WB_DECLARE_EXCEPTION(EZipError, Exception);

// What one extraction writes at most unless its caller allows more: far
// beyond any order archive, far below what fills a disk.
inline constexpr int64_t kDefaultMaxExtractedSize = int64_t{4} << 30;

struct TZipEntry {
  std::string FileName;
  int64_t CompressedSize = 0;
  int64_t UncompressedSize = 0;
  uint32_t Crc32 = 0;
  uint32_t DosDateTime = 0;  // date in the high word, time in the low word
  uint32_t ExternalAttributes = 0;
  uint16_t Method = 0;
  uint16_t Flags = 0;

  bool Encrypted() const { return (Flags & 1) != 0; }
  bool IsDirectory() const { return !FileName.empty() && FileName.back() == '/'; }
};

enum class TZipProgressType { TotalSize2Process, NewFile, ProgressUpdate };
// TotalSize2Process: the bytes the whole operation will handle; NewFile: a
// file is begun (its path on disk when extracting, its entry name when
// adding); ProgressUpdate: so many more bytes are done.
using TZipProgressEvent = std::function<void(TZipProgressType type, int64_t bytes, const std::string& fileName)>;
// Asked when the password does not open an encrypted entry: answer mbOK with
// another password in NewPassword to try that one; any other answer gives up.
using TZipPasswordErrorEvent = std::function<TMsgDlgBtn(const std::string& entryName, std::string& newPassword)>;

// True when every byte of S is 7-bit ASCII.
bool IsSevenBitAscii(std::string_view s);

// The local date and time as the zip format stores it, and back (0 when the
// stored value is no valid date).
uint32_t DosDateTimeOf(int64_t unixTime);
int64_t UnixTimeOfDosDateTime(uint32_t dosDateTime);

// The path below BaseDir where an entry may be extracted. Raises EZipError for
// names that are empty, absolute, carry a drive, hold control characters or a
// ".." part, or would reach outside BaseDir through a link already there.
std::string SafeExtractPath(const std::string& baseDir, const std::string& entryName);

class TZipReader {
 public:
  // Reads the archive's directory; EZipError when the input is no readable
  // zip archive. The stream must outlive the reader.
  explicit TZipReader(TStream& archive);
  explicit TZipReader(const std::string& fileName);
  ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  // In the order of the archive's directory.
  const std::vector<TZipEntry>& Entries() const { return entries_; }
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // The entry of that name (exact, else without regard to ASCII case); -1.
  int32_t IndexOf(const std::string& name) const;

  // True when Password opens the entry; always for an entry without password.
  bool PasswordOpens(int32_t index, const std::string& password);
  // Hands the entry's content to Sink piece by piece, checked against its
  // size and checksum; progress goes to OnProgress.
  void Read(int32_t index, const std::string& password,
            const std::function<void(const uint8_t* data, size_t size)>& sink);
  // The entry as stored (compressed, encrypted as it is).
  void ReadRaw(int32_t index, const std::function<void(const uint8_t* data, size_t size)>& sink);
  // Raises EZipError for an entry that cannot be read: a method or an
  // encryption that is not supported, or sizes that do not fit together.
  void CheckEntry(int32_t index) const;

  TZipProgressEvent OnProgress;

 private:
  void Open();
  void ReadDirectory();
  // Raises EZipError for entries whose local header names another file, and
  // for entries that overlap.
  void CheckLocalHeaders(const std::vector<std::string>& rawNames);
  void GoTo(int32_t index);
  // The form of Password that opens the encrypted entry, if any.
  std::optional<std::string> OpeningKey(int32_t index, const std::string& password);
  // Count of the entry's stored bytes from Offset on.
  void ReadStored(int32_t index, uint64_t offset, uint8_t* buffer, size_t count);

  std::unique_ptr<TStream> ownStream_;
  TStream* stream_;
  void* file_ = nullptr;
  std::vector<TZipEntry> entries_;
  std::vector<std::pair<uint64_t, uint64_t>> positions_;
  // Where in the archive each entry's stored bytes start.
  std::vector<uint64_t> dataAt_;
};

class TZipWriter {
 public:
  // Writes a new archive into Archive, which must outlive the writer. The
  // archive is complete only after Close.
  explicit TZipWriter(TStream& archive);
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // An empty Password adds the entry without protection.
  void AddBuffer(const std::string& entryName, std::span<const uint8_t> data, const std::string& password,
                 uint32_t dosDateTime, uint32_t attributes);
  // Reads the file as it is now; it is never changed.
  void AddFile(const std::string& entryName, const std::string& fileName, const std::string& password);
  // Carries an entry of another archive over unchanged.
  void CopyRaw(TZipReader& source, int32_t index);
  void Close();

  TZipProgressEvent OnProgress;

 private:
  void Begin(const std::string& entryName, uint32_t dosDateTime, uint32_t attributes, int method, int level,
             uint16_t flags, bool large);
  void Write(const void* data, size_t size);
  void End(int64_t uncompressedSize, uint32_t crc);

  TStream& stream_;
  void* file_ = nullptr;
  bool entryOpen_ = false;
};

// An entry to add: the file on disk and the name it gets in the archive.
struct TZipAddItem {
  std::string FileName;
  std::string EntryName;
};

// The settings and operations the zip threads work with.
class TZipComponent {
 public:
  std::string ZipFileName;
  std::string Password;
  TMemoryStream ZipStream;
  TZipProgressEvent OnProgress;
  TZipPasswordErrorEvent OnPasswordError;
  // The most bytes that one ExtractFiles may write; a caller that expects
  // larger archives raises it.
  int64_t MaxExtractedSize = kDefaultMaxExtractedSize;

  // The entries of ZipFileName.
  std::vector<TZipEntry> ReadDirectory() const;

  // Extracts the entry into ZipStream (emptied first). False, with ZipStream
  // empty, when the password is refused and no other is given.
  bool ExtractFileToStream(const std::string& entryName);

  // Adds ZipStream to ZipFileName as EntryName, keeping the archive's other
  // entries. The archive is written anew beside the old one and moved into
  // its place, so a failure leaves the old one as it was.
  void AddStreamToFile(const std::string& entryName, uint32_t dosDateTime, uint32_t attributes);

  // Writes a new archive of the files into Archive.
  void AddFiles(const std::vector<TZipAddItem>& items, TStream& archive);

  // Extracts the entries of ZipFileName that match one of Masks (all when
  // Masks is empty) below BaseDir, keeping their folders and replacing files
  // that exist. FileNameOf turns an entry's file name (without folder) into
  // the name written. Every name and password is checked before anything is
  // written: an unsafe name, a file and a folder of one name, or more than
  // MaxExtractedSize bytes raise EZipError and a refused password answers
  // false, and nothing is extracted then. A damaged entry raises EZipError
  // and leaves the folder as it was: the files are put in place only when
  // all of them were read. Extracted holds the paths written.
  bool ExtractFiles(const std::string& baseDir, const std::vector<std::string>& masks,
                    const std::function<std::string(const std::string&)>& fileNameOf,
                    std::vector<std::string>& extracted);

 private:
  bool ResolvePassword(TZipReader& reader, int32_t index, std::string& password);
};
