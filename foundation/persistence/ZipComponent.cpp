/*
 * Reads, writes and extracts zip archives over a TStream; minizip handles the records and the
 * directory, while compression, encryption and checksums are done here. An entry is written by
 * Begin, then Write with the bytes of a TEntryEncoder, then End, and Close completes the archive.
 * Reading loads the whole directory and checks the local headers first; after that, stored bytes
 * come straight from the stream and pass through a TEntryDecoder to a sink. The component on top
 * adds password prompts, progress reports and an extraction that plans and checks its entries
 * before it writes files.
 */
#include "foundation/persistence/ZipComponent.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <span>

#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "platform/CodePage.h"

namespace {

namespace fs = std::filesystem;

// One piece of work for reading, writing and the zlib output buffers. It fits zlib's 32-bit
// counts, so casting the size of one piece to uInt loses nothing.
constexpr size_t kChunk = 64 * 1024;
// Sizes read from an archive beyond this are damage, not data.
constexpr uint64_t kMaxEntrySize = uint64_t{1} << 48;
// An entry read into memory may not claim more than this.
constexpr int64_t kMaxMemoryEntrySize = int64_t{1} << 30;
// Made by MS-DOS, format 2.0: what the sites we exchange archives with expect.
constexpr uLong kVersionMadeBy = 20;
// Bits of the general purpose flag, which the format keeps in an entry's directory record and in
// its local header.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrArchive = 0x20;
// These bytes stand before the data of an encrypted entry. They count in its compressed size but
// not in its uncompressed size.
constexpr int kEncryptionHeaderSize = 12;
// Entries from this size on get the format's 64-bit sizes (with room for a
// little growth when compressing).
constexpr uint64_t kLargeEntry = 0xFFFF0000u;

// The sizes that a directory record marks as held in its zip64 extra field
// (0xFFFFFFFF), from that field; minizip leaves the marks in place of them.
void TakeZip64Sizes(std::span<const uint8_t> extra, unz_file_info64& info) {
  constexpr uint64_t kMarked = 0xFFFFFFFFu;
  if (info.uncompressed_size != kMarked && info.compressed_size != kMarked) return;
  const auto u16 = [&](size_t at) { return static_cast<size_t>(extra[at] | (extra[at + 1] << 8)); };
  // The field is a row of blocks: two bytes of id, two of length, then the data, low byte first. A
  // block that claims more than is left ends the search, and the marks stay.
  for (size_t at = 0; at + 4 <= extra.size();) {
    const size_t size = u16(at + 2);
    const size_t data = at + 4;
    if (size > extra.size() - data) return;
    if (u16(at) == 0x0001) {
      size_t field = data;
      // The block holds 8-byte values for the marked sizes only, uncompressed before compressed.
      // If just the compressed size is marked, its value is therefore the first one in the block.
      for (ZPOS64_T* value : {&info.uncompressed_size, &info.compressed_size}) {
        if (*value != kMarked) continue;
        if (field + 8 > data + size) return;
        ZPOS64_T v = 0;
        // The last byte is the highest: the bytes 01 02 followed by six zeros give 0x0201, which
        // is 513.
        for (int i = 7; i >= 0; --i) v = v << 8 | extra[field + static_cast<size_t>(i)];
        *value = v;
        field += 8;
      }
      return;
    }
    at = data + size;
  }
}

// ---- minizip's file functions over a TStream. No exception may cross the C
// code, so every failure becomes minizip's error answer.

voidpf ZCALLBACK StreamOpen(voidpf opaque, const void*, int) { return opaque; }

// Answers the number of bytes read; 0 after an exception looks to minizip like a read that fell
// short.
uLong ZCALLBACK StreamRead(voidpf, voidpf stream, void* buffer, uLong size) {
  try {
    return static_cast<uLong>(static_cast<TStream*>(stream)->Read(buffer, size));
  } catch (...) {
    return 0;
  }
}

// minizip compares the answer with the size it asked for, so 0 after an exception makes its own
// call fail.
uLong ZCALLBACK StreamWrite(voidpf, voidpf stream, const void* buffer, uLong size) {
  try {
    return static_cast<uLong>(static_cast<TStream*>(stream)->Write(buffer, size));
  } catch (...) {
    return 0;
  }
}

ZPOS64_T ZCALLBACK StreamTell(voidpf, voidpf stream) {
  try {
    return static_cast<ZPOS64_T>(static_cast<TStream*>(stream)->GetPosition());
  } catch (...) {
    return static_cast<ZPOS64_T>(-1);
  }
}

long ZCALLBACK StreamSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  try {
    // minizip steps back by a relative seek of an unsigned offset that has
    // wrapped around: taken as the negative step it stands for.
    if (offset > static_cast<ZPOS64_T>(INT64_MAX) && origin != ZLIB_FILEFUNC_SEEK_CUR) return -1;
    TSeekOrigin from = origin == ZLIB_FILEFUNC_SEEK_CUR   ? TSeekOrigin::soCurrent
                       : origin == ZLIB_FILEFUNC_SEEK_END ? TSeekOrigin::soEnd
                                                          : TSeekOrigin::soBeginning;
    // The cast gives a wrapped offset its sign back: 2^64 - 16 from the current position moves 16
    // bytes back.
    static_cast<TStream*>(stream)->Seek(static_cast<int64_t>(offset), from);
    return 0;
  } catch (...) {
    return -1;
  }
}

// The stream belongs to the caller or to the reader, not to minizip, so closing the archive handle
// leaves it open.
int ZCALLBACK StreamClose(voidpf, voidpf) { return 0; }
int ZCALLBACK StreamError(voidpf, voidpf) { return 0; }

// minizip copies this table, so it may be a local variable of the caller. The stream behind opaque
// is not copied: StreamOpen hands it on as the handle, and it must outlive the archive opened with
// it.
zlib_filefunc64_def FunctionsFor(TStream& stream) {
  zlib_filefunc64_def f{};
  f.zopen64_file = StreamOpen;
  f.zread_file = StreamRead;
  f.zwrite_file = StreamWrite;
  f.ztell64_file = StreamTell;
  f.zseek64_file = StreamSeek;
  f.zclose_file = StreamClose;
  f.zerror_file = StreamError;
  f.opaque = &stream;
  return f;
}

// ---- the format's traditional encryption. It is done here, over minizip's
// raw entries, because the library's own build reads its checksum table with
// the wrong element size on 64-bit systems and writes archives that no other
// program opens.

class TTraditionalKeys {
 public:
  // The three keys start from the format's fixed values and take in the password byte by byte.
  // Each byte handled later moves them on, so one object serves one pass over one entry, in order
  // and without gaps.
  explicit TTraditionalKeys(const std::string& password) : table_(get_crc_table()) {
    for (unsigned char c : password) Update(c);
  }
  // In both directions the keys move on with the plain byte. That is why Decrypt updates after
  // removing the stream byte, and Encrypt takes the stream byte before its update; otherwise the
  // two sides would drift apart.
  uint8_t Decrypt(uint8_t c) {
    c = static_cast<uint8_t>(c ^ StreamByte());
    Update(c);
    return c;
  }
  uint8_t Encrypt(uint8_t c) {
    uint8_t t = StreamByte();
    Update(c);
    return static_cast<uint8_t>(c ^ t);
  }

 private:
  // The next byte of the key stream, taken from key2_ alone. With key2_ = 0x0100, t is 258, the
  // product is 258 * 259 = 66822, shifted by 8 it is 261, and the low byte 5 is the answer.
  uint8_t StreamByte() const {
    uint32_t t = (key2_ | 2) & 0xFFFF;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
  // One table step of the CRC without the inversion that zlib's crc32() makes before and after, so
  // that function cannot stand in here.
  uint32_t Crc(uint32_t crc, uint8_t b) const { return static_cast<uint32_t>(table_[(crc ^ b) & 0xFF]) ^ (crc >> 8); }
  // The order matters: key1_ takes the low byte of the new key0_, and key2_ the high byte of the
  // new key1_. The multiplication is meant to wrap at 32 bits.
  void Update(uint8_t c) {
    key0_ = Crc(key0_, c);
    key1_ = (key1_ + (key0_ & 0xFF)) * 134775813u + 1;
    key2_ = Crc(key2_, static_cast<uint8_t>(key1_ >> 24));
  }

  const z_crc_t* table_;
  uint32_t key0_ = 0x12345678u;
  uint32_t key1_ = 0x23456789u;
  uint32_t key2_ = 0x34567890u;
};

using TByteSink = std::function<void(const uint8_t* data, size_t size)>;

// Deflates an entry's content and, with a key, encrypts it behind the
// encryption header, handing the stored bytes on.
class TEntryEncoder {
 public:
  TEntryEncoder(const std::string& key, uint32_t crc, TByteSink out) : out_(std::move(out)) {
    // Negative window bits give a bare deflate stream without zlib's own header and checksum,
    // which is the form zip entries hold.
    if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EZipError("Unable to start compressing");
    if (key.empty()) return;
    keys_.emplace(key);
    // Ten random bytes make equal content encrypt differently each time. The last two bytes come
    // from the checksum, and TZipReader::OpeningKey compares the very last one to test a password.
    std::random_device random;
    uint8_t header[kEncryptionHeaderSize];
    for (int i = 0; i < kEncryptionHeaderSize - 2; ++i) header[i] = static_cast<uint8_t>(random());
    header[kEncryptionHeaderSize - 2] = static_cast<uint8_t>(crc >> 16);
    header[kEncryptionHeaderSize - 1] = static_cast<uint8_t>(crc >> 24);
    // Emit encrypts the header, which brings the keys into the state for the first data byte. The
    // sink is thus called from the constructor already, so the zip entry must be open before an
    // encoder is made.
    Emit(header, sizeof header);
  }
  ~TEntryEncoder() { deflateEnd(&z_); }
  TEntryEncoder(const TEntryEncoder&) = delete;
  TEntryEncoder& operator=(const TEntryEncoder&) = delete;

  // The size must fit zlib's 32-bit count; the callers here pass at most kChunk bytes. The cast
  // only suits zlib's type, as deflate does not change its input.
  void Feed(const uint8_t* data, size_t size) {
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(size);
    Run(Z_NO_FLUSH);
  }
  // Needed for empty content too: deflate writes its end mark only now, and a decoder would
  // otherwise find no end of the data.
  void Finish() { Run(Z_FINISH); }

 private:
  void Run(int flush) {
    for (;;) {
      z_.next_out = buffer_;
      z_.avail_out = sizeof buffer_;
      int err = deflate(&z_, flush);
      // Z_BUF_ERROR is no failure here; it says that this round had nothing to take in or give
      // out.
      if (err != Z_OK && err != Z_STREAM_END && err != Z_BUF_ERROR) throw EZipError("Unable to compress");
      Emit(buffer_, sizeof buffer_ - z_.avail_out);
      // While feeding, a full output buffer may mean that more is waiting inside deflate, so
      // another round follows even when the input is used up. When finishing, only Z_STREAM_END
      // proves that everything has come out.
      if (flush == Z_FINISH ? err == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0)) return;
    }
  }
  // Encrypts in place, so the data must be the encoder's own buffer or header and must pass
  // through here exactly once.
  void Emit(uint8_t* data, size_t size) {
    if (size == 0) return;
    if (keys_)
      for (size_t i = 0; i < size; ++i) data[i] = keys_->Encrypt(data[i]);
    out_(data, size);
  }

  z_stream z_{};
  std::optional<TTraditionalKeys> keys_;
  TByteSink out_;
  uint8_t buffer_[kChunk];
};

// Turns an entry's stored bytes back into its content: decrypts them when a
// key is given, inflates deflated entries and checks size and checksum.
class TEntryDecoder {
 public:
  TEntryDecoder(const TZipEntry& entry, const std::string* key, TByteSink out)
      : entry_(entry), out_(std::move(out)), crc_(crc32(0, nullptr, 0)) {
    // A null pointer means that the bytes are not encrypted. A key that is an empty text still
    // decrypts, as an empty password is a password too.
    if (key) {
      keys_.emplace(*key);
      headerLeft_ = kEncryptionHeaderSize;
    }
    if (entry_.Method == Z_DEFLATED && inflateInit2(&z_, -MAX_WBITS) != Z_OK)
      throw EZipError("Unable to start decompressing");
  }
  ~TEntryDecoder() {
    // z_ is set up for deflated entries only, so only those have something to end.
    if (entry_.Method == Z_DEFLATED) inflateEnd(&z_);
  }
  TEntryDecoder(const TEntryDecoder&) = delete;
  TEntryDecoder& operator=(const TEntryDecoder&) = delete;

  void Feed(const uint8_t* data, size_t size) {
    // Only encrypted bytes need a copy: they are decrypted in place.
    if (keys_) {
      input_.assign(data, data + size);
      for (uint8_t& b : input_) b = keys_->Decrypt(b);
      // The header is decrypted like the rest because it moves the keys on, and then dropped. It
      // may arrive in parts: pieces of 5 and 100 bytes lose 5 and 7 bytes, headerLeft_ goes from
      // 12 to 7 to 0, and 93 bytes of data go on.
      size_t header = std::min(static_cast<size_t>(headerLeft_), size);
      headerLeft_ -= static_cast<int>(header);
      data = input_.data() + header;
      size -= header;
    }
    if (size == 0) return;
    if (entry_.Method != Z_DEFLATED) {
      Emit(data, size);
      return;
    }
    if (ended_) return;  // bytes after the end of the deflated data are ignored
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(size);
    while (z_.avail_in > 0 && !ended_) {
      z_.next_out = buffer_;
      z_.avail_out = sizeof buffer_;
      int err = inflate(&z_, Z_NO_FLUSH);
      if (err == Z_STREAM_END)
        ended_ = true;
      else if (err != Z_OK)
        Fail();
      Emit(buffer_, sizeof buffer_ - z_.avail_out);
    }
  }
  // To be called after the last Feed. Too few bytes or a wrong checksum show only here, when the
  // sink has already received the content, so its owner must be ready to throw that content away.
  void Finish() {
    if ((entry_.Method == Z_DEFLATED && !ended_) || headerLeft_ > 0 || total_ != entry_.UncompressedSize ||
        static_cast<uint32_t>(crc_) != entry_.Crc32)
      Fail();
  }

 private:
  void Emit(const uint8_t* data, size_t size) {
    if (size == 0) return;
    total_ += static_cast<int64_t>(size);
    // Tested before the bytes go out: the sink does not receive more than the entry's declared
    // size, however far the data would inflate. The limits on memory and on extracted size rest on
    // this.
    if (total_ > entry_.UncompressedSize) Fail();
    crc_ = crc32(crc_, data, static_cast<uInt>(size));
    out_(data, size);
  }
  [[noreturn]] void Fail() const;

  // A reference, so the entry must outlive the decoder.
  const TZipEntry& entry_;
  TByteSink out_;
  std::optional<TTraditionalKeys> keys_;
  int headerLeft_ = 0;
  z_stream z_{};
  bool ended_ = false;
  int64_t total_ = 0;
  uLong crc_;
  std::vector<uint8_t> input_;
  uint8_t buffer_[kChunk];
};

// Passwords are the single-byte code page's bytes, as the other sites use
// them; a password outside it, or one typed where UTF-8 is the custom, is
// also tried as UTF-8 when reading.
std::vector<std::string> PasswordForms(const std::string& password) {
  // The writer takes the first form, the reader tries them in turn. For "abc" both are the same
  // bytes and one is answered; "é" gives E9 and then C3 A9. The list is not empty even for an
  // empty password.
  std::vector<std::string> forms;
  if (auto bytes = Utf8ToCp1252(password)) forms.push_back(*bytes);
  if (forms.empty() || forms.front() != password) forms.push_back(password);
  return forms;
}

// An entry name as a message quotes it: control characters shown as "?",
// and no longer than a name can usefully be.
std::string Printable(std::string_view name) {
  std::string out;
  for (char c : name) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  return TextExcerpt(out, 260);
}

// The name is judged by its bytes, not by the entry's UTF-8 flag: what is not valid UTF-8 is taken
// as code page 1252. Backslashes become "/", on which the folder handling further down relies.
std::string EntryNameOf(std::string_view raw) {
  std::string name = IsValidUtf8(raw) ? std::string(raw) : Cp1252ToUtf8(raw);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

[[noreturn]] void Damaged(const std::string& what) { throw EZipError("The zip archive is damaged (" + what + ")"); }

// An archive of nothing but its end record, which minizip does not open.
bool IsEmptyArchive(TStream& stream) {
  try {
    int64_t size = stream.GetSize();
    if (size < 22) return false;
    // The end record has 22 bytes and a comment of at most 65535 after it, so it must begin within
    // this part of the stream.
    int64_t from = std::max<int64_t>(0, size - 22 - 0xFFFF);
    std::vector<uint8_t> tail(static_cast<size_t>(size - from));
    stream.SetPosition(from);
    stream.ReadBuffer(tail.data(), tail.size());
    // Goes backwards from the last place where 22 bytes still fit; the first signature met
    // decides.
    for (size_t at = tail.size() - 22 + 1; at-- > 0;) {
      const uint8_t* r = tail.data() + at;
      if (r[0] != 'P' || r[1] != 'K' || r[2] != 5 || r[3] != 6) continue;
      size_t commentLength = r[20] | (r[21] << 8);
      bool noEntries = (r[8] | r[9] | r[10] | r[11]) == 0;
      // The record has to be the whole stream: it starts at 0 and its comment reaches exactly to
      // the end. A bare record of 22 bytes has at = 0 and no comment, and 0 + 22 + 0 equals the
      // size.
      return noEntries && at + 22 + commentLength == tail.size() && from + static_cast<int64_t>(at) == 0;
    }
  } catch (const std::exception&) {
  }
  return false;
}

void TEntryDecoder::Fail() const {
  Damaged("entry \"" + Printable(entry_.FileName) + "\"" + (keys_ ? ", or the password is wrong" : ""));
}

void Report(const TZipProgressEvent& progress, TZipProgressType type, int64_t bytes, const std::string& fileName) {
  if (progress) progress(type, bytes, fileName);
}

// A mask may match the whole path or its last part: "data\a.txt" and "a.txt" both find
// "Data/A.txt". Without masks every entry matches. A name without "/" is its own last part,
// because npos + 1 is 0.
bool MatchesMask(const TZipEntry& entry, const std::vector<std::string>& masks) {
  if (masks.empty()) return true;
  std::string name = UpperCaseAscii(entry.FileName);
  std::string file = name.substr(name.find_last_of('/') + 1);
  for (std::string mask : masks) {
    std::replace(mask.begin(), mask.end(), '\\', '/');
    mask = UpperCaseAscii(mask);
    if (WildcardMatchW(name, mask) || WildcardMatchW(file, mask)) return true;
  }
  return false;
}

// A file name on its own (the result of a name mapping): no folder, no way up.
void CheckPlainFileName(const std::string& name, const std::string& entryName) {
  // A separator in the mapped name would move the file out of its entry's folder, so names with
  // one are refused like "." and "..".
  bool bad =
      name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  if (bad)
    throw EZipError("Unsafe file name \"" + Printable(name) + "\" for the entry \"" + Printable(entryName) +
                    "\" in the zip archive");
}

void SetModificationTime(const std::string& path, uint32_t dosDateTime) {
  int64_t t = UnixTimeOfDosDateTime(dosDateTime);
  // 0 stands for a stamp that is no date; the file then keeps the time at which it was written.
  if (t == 0) return;
  std::error_code ignored;  // a date is no reason to fail
  fs::last_write_time(
      path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(static_cast<time_t>(t))), ignored);
}

}  // namespace

// ---------------------------------------------------------------------------

bool IsSevenBitAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Packs local time into the format's two 16-bit halves, the date in the upper one. 2024-03-15
// 10:30:45 gives 44, 3 and 15 as 0x586F and 10, 30 and 22 as 0x53D6, together 0x586F53D6. Seconds
// are kept in steps of two, so this one reads back as 44.
uint32_t DosDateTimeOf(int64_t unixTime) {
  time_t t = static_cast<time_t>(unixTime);
  struct tm local {};
  if (!localtime_r(&t, &local) || local.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
  // The year has seven bits counted from 1980, so later years are held at 2107.
  int year = std::min(local.tm_year - 80, 127);
  uint32_t date = static_cast<uint32_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return (date << 16) | time;
}

int64_t UnixTimeOfDosDateTime(uint32_t dosDateTime) {
  uint32_t date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
  struct tm local {};
  local.tm_mday = static_cast<int>(date & 31);
  local.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
  local.tm_year = static_cast<int>(date >> 9) + 80;
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_min = static_cast<int>((time >> 5) & 63);
  local.tm_sec = static_cast<int>(time & 31) * 2;
  // Leaves it to the C library to find out whether summer time applied on that date.
  local.tm_isdst = -1;
  // mktime would quietly turn fields out of range into another date, such as month 0 into December
  // of the year before. The seconds field can hold up to 31, which would be 62 seconds.
  if (local.tm_mday < 1 || local.tm_mon < 0 || local.tm_mon > 11 || local.tm_hour > 23 || local.tm_min > 59 ||
      local.tm_sec > 59)
    return 0;
  time_t t = mktime(&local);
  // 0 cannot be mistaken for a real date, as the years of this format begin with 1980.
  return t == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

// Turns a name from an archive into a path below baseDir, or raises EZipError. The text of the
// name is checked first, then the place it leads to on the disk.
std::string SafeExtractPath(const std::string& baseDir, const std::string& entryName) {
  auto refuse = [&](const std::string& why) -> std::string {
    throw EZipError("Unsafe entry name \"" + Printable(entryName) + "\" in the zip archive (" + why + ")");
  };
  std::string name = entryName;
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty()) return refuse("empty");
  if (name.front() == '/') return refuse("absolute path");
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return refuse("drive");
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return refuse("control character");

  // The file system may refuse the name itself (a part or a path too long).
  fs::path base;
  try {
    // Resolves the links in the part of the path that exists and accepts that the rest does not
    // exist yet.
    base = fs::weakly_canonical(fs::absolute(fs::path(baseDir)));
  } catch (const fs::filesystem_error& e) {
    return refuse(e.code().message());
  }
  fs::path target = base;
  size_t parts = 0;
  // Rebuilds the path part by part: "a//./b" becomes a/b below the base. ".." is refused even
  // where it would stay inside, as in "a/../b". After the last part start is size + 1, which ends
  // the loop.
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return refuse("parent folder");
    target /= part;
    ++parts;
  }
  // A name such as "./" has no part left and would stand for the base folder itself.
  if (parts == 0) return refuse("no name");

  // Links that already exist below the base could lead elsewhere.
  fs::path resolved;
  try {
    resolved = fs::weakly_canonical(target.parent_path());
  } catch (const fs::filesystem_error& e) {
    return refuse(e.code().message());
  }
  // If "a" below the base is a link to a folder elsewhere, the resolved parent of "a/x" relative
  // to the base begins with "..", and the entry is refused. An entry directly in the base gives
  // ".", which passes.
  fs::path relative = resolved.lexically_relative(base);
  if (relative.empty() || *relative.begin() == "..") return refuse("outside the target folder");
  return target.string();
}

// ---------------------------------------------------------------------------
// TZipReader

TZipReader::TZipReader(TStream& archive) : stream_(&archive) { Open(); }

TZipReader::TZipReader(const std::string& fileName) {
  try {
    ownStream_ = std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead);
  } catch (const Exception& e) {
    throw EZipError("Unable to open the zip archive \"" + fileName + "\" (" + e.Message() + ")");
  }
  // Open reads through stream_, so it has to be set first.
  stream_ = ownStream_.get();
  try {
    Open();
  } catch (const EZipError& e) {
    throw EZipError(e.Message() + " (" + fileName + ")");
  }
}

TZipReader::~TZipReader() {
  if (file_) unzClose(file_);
}

void TZipReader::Open() {
  zlib_filefunc64_def functions = FunctionsFor(*stream_);
  // The name stays empty because StreamOpen does not look at it and answers the stream.
  file_ = unzOpen2_64("", &functions);
  if (!file_) {
    // An archive without entries is valid: file_ stays null, the entry list stays empty, and the
    // destructor has nothing to close.
    if (IsEmptyArchive(*stream_)) return;
    throw EZipError("No zip archive, or a damaged one");
  }
  // The destructor does not run when the constructor fails.
  try {
    ReadDirectory();
  } catch (...) {
    unzClose(file_);
    file_ = nullptr;
    throw;
  }
}

void TZipReader::ReadDirectory() {
  unz_global_info64 info{};
  if (unzGetGlobalInfo64(file_, &info) != UNZ_OK) Damaged("directory");
  if (info.number_entry == 0) return;

  // Lengths of names and extra fields are 16-bit numbers in the format, so these buffers hold the
  // longest; the one byte more is for minizip's closing zero.
  std::vector<char> name(65536 + 1);
  std::vector<uint8_t> extra(65535);
  std::vector<std::string> rawNames;
  int err = unzGoToFirstFile(file_);
  while (err == UNZ_OK) {
    unz_file_info64 fi{};
    if (unzGetCurrentFileInfo64(file_, &fi, name.data(), static_cast<uLong>(name.size()), extra.data(),
                                static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK)
      Damaged("directory entry " + std::to_string(entries_.size() + 1));
    // Has to come before the sizes are compared with the limit and stored, or a large entry would
    // be listed with the mark as its size.
    TakeZip64Sizes(std::span<const uint8_t>(extra.data(), std::min<size_t>(fi.size_file_extra, extra.size())), fi);
    unz64_file_pos position{};
    if (unzGetFilePos64(file_, &position) != UNZ_OK) Damaged("directory");
    TZipEntry entry;
    // The length comes from the record, not from a closing zero. A zero byte inside a name is
    // therefore kept, and SafeExtractPath later refuses it as a control character.
    entry.FileName = EntryNameOf(std::string_view(name.data(), std::min<size_t>(fi.size_filename, 65535)));
    if (fi.compressed_size > kMaxEntrySize || fi.uncompressed_size > kMaxEntrySize)
      Damaged("size of \"" + Printable(entry.FileName) + "\"");
    entry.CompressedSize = static_cast<int64_t>(fi.compressed_size);
    entry.UncompressedSize = static_cast<int64_t>(fi.uncompressed_size);
    entry.Crc32 = static_cast<uint32_t>(fi.crc);
    entry.DosDateTime = static_cast<uint32_t>(fi.dosDate);
    entry.ExternalAttributes = static_cast<uint32_t>(fi.external_fa);
    entry.Method = static_cast<uint16_t>(fi.compression_method);
    entry.Flags = static_cast<uint16_t>(fi.flag);
    // entries_, positions_, rawNames and later dataAt_ run in parallel: one index means the same
    // entry in all of them.
    entries_.push_back(std::move(entry));
    positions_.emplace_back(position.pos_in_zip_directory, position.num_of_file);
    // The bytes as stored are kept beside the converted name, because the local header must be
    // compared with them.
    rawNames.emplace_back(name.data(), std::min<size_t>(fi.size_filename, 65535));
    err = unzGoToNextFile(file_);
  }
  if (err != UNZ_END_OF_LIST_OF_FILE) Damaged("directory entry " + std::to_string(entries_.size() + 1));
  CheckLocalHeaders(rawNames);
}

void TZipReader::CheckLocalHeaders(const std::vector<std::string>& rawNames) {
  // Each directory record must lead to a local header of its own that names
  // the same file, and no entry's bytes may lie within another's: records
  // that share their data let a small archive unpack to any size.
  struct TSpan {
    uint64_t From, To;
    size_t Index;
  };
  std::vector<TSpan> spans;
  spans.reserve(entries_.size());
  std::vector<uint8_t> header;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::string what = "local header of \"" + Printable(entries_[i].FileName) + "\"";
    GoTo(static_cast<int32_t>(i));
    int method = 0, level = 0;
    // Opened raw, only to learn where the data begins; nothing is decompressed.
    if (unzOpenCurrentFile2(file_, &method, &level, 1) != UNZ_OK) Damaged(what);
    const uint64_t data = unzGetCurrentFileZStreamPos64(file_);
    const int extra = unzGetLocalExtrafield(file_, nullptr, 0);
    unzCloseCurrentFile(file_);
    const std::string& raw = rawNames[i];
    // A local header is 30 fixed bytes, the name and its own extra field, so its start is counted
    // back from the data. With data at 1000, a name of 10 bytes and an extra field of 28, it
    // starts at 1000 - 68 = 932.
    const uint64_t before = 30 + raw.size() + static_cast<uint64_t>(std::max(extra, 0));
    if (extra < 0 || data < before) Damaged(what);
    const uint64_t local = data - before;
    header.resize(30 + raw.size());
    try {
      stream_->SetPosition(static_cast<int64_t>(local));
      stream_->ReadBuffer(header.data(), header.size());
    } catch (const std::exception&) {
      Damaged(what);
    }
    // Bytes 26 and 27 hold the length of the name, low byte first, and the name begins at byte 30.
    const bool sameName = (header[26] | header[27] << 8) == static_cast<int>(raw.size()) &&
                          std::equal(raw.begin(), raw.end(), header.begin() + 30,
                                     [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    if (header[0] != 'P' || header[1] != 'K' || header[2] != 3 || header[3] != 4 || !sameName)
      Damaged(what + ", which names another file");
    spans.push_back({local, data + static_cast<uint64_t>(entries_[i].CompressedSize), i});
    dataAt_.push_back(data);
  }
  // Once sorted by start, comparing neighbours is enough: if two spans overlap at all, some
  // neighbouring pair does. Spans that merely touch, such as 0 to 100 and 100 to 180, pass. Index
  // still leads to the entry after the sorting.
  std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.From < b.From; });
  for (size_t k = 1; k < spans.size(); ++k)
    if (spans[k].From < spans[k - 1].To)
      throw EZipError("The zip archive is refused: the entries \"" + Printable(entries_[spans[k - 1].Index].FileName) +
                      "\" and \"" + Printable(entries_[spans[k].Index].FileName) +
                      "\" overlap, as in an archive built to unpack to far more than it holds");
}

// An exact name wins over one that differs only in the case of ASCII letters, wherever the two
// stand in the archive. Among equal names the first is answered, and -1 when there is none.
int32_t TZipReader::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].FileName == name) return static_cast<int32_t>(i);
  std::string upper = UpperCaseAscii(name);
  for (size_t i = 0; i < entries_.size(); ++i)
    if (UpperCaseAscii(entries_[i].FileName) == upper) return static_cast<int32_t>(i);
  return -1;
}

void TZipReader::GoTo(int32_t index) {
  if (index < 0 || index >= Count()) throw EZipError("Zip entry index out of range");
  unz64_file_pos position{positions_[static_cast<size_t>(index)].first, positions_[static_cast<size_t>(index)].second};
  if (unzGoToFilePos64(file_, &position) != UNZ_OK)
    Damaged("entry \"" + Printable(entries_[static_cast<size_t>(index)].FileName) + "\"");
}

// Asked before an entry's bytes are used, not while the directory is read, so an archive with
// unsupported entries can still be listed.
void TZipReader::CheckEntry(int32_t index) const {
  if (index < 0 || index >= Count()) throw EZipError("Zip entry index out of range");
  const TZipEntry& e = entries_[static_cast<size_t>(index)];
  std::string name = "\"" + Printable(e.FileName) + "\"";
  if (e.Method != 0 && e.Method != Z_DEFLATED)
    throw EZipError("The zip entry " + name + " uses a compression method that is not supported (" +
                    std::to_string(e.Method) + ")");
  if (e.Flags & kFlagStrongEncryption)
    throw EZipError("The zip entry " + name + " uses an encryption that is not supported");
  int64_t header = e.Encrypted() ? kEncryptionHeaderSize : 0;
  if (e.CompressedSize < header) Damaged("entry " + name);
  // A stored entry keeps its content unchanged, so its sizes differ by the encryption header
  // alone: 100 bytes of content take 112 when encrypted.
  if (e.Method == 0 && e.CompressedSize != e.UncompressedSize + header) Damaged("entry " + name);
}

bool TZipReader::PasswordOpens(int32_t index, const std::string& password) {
  CheckEntry(index);
  if (!entries_[static_cast<size_t>(index)].Encrypted()) return true;
  return OpeningKey(index, password).has_value();
}

// The entry must be encrypted and have passed CheckEntry, which makes sure that the 12 header
// bytes exist. Only one byte is compared, so a wrong password passes in about one of 256 cases;
// the decoder's size and checksum tests then catch it.
std::optional<std::string> TZipReader::OpeningKey(int32_t index, const std::string& password) {
  const TZipEntry& e = entries_[static_cast<size_t>(index)];
  uint8_t header[kEncryptionHeaderSize];
  ReadStored(index, 0, header, kEncryptionHeaderSize);
  // The last header byte repeats the checksum's high byte, or, for entries
  // whose checksum follows the data, the high byte of the stored time.
  uint8_t check =
      (e.Flags & kFlagDataDescriptor) ? static_cast<uint8_t>(e.DosDateTime >> 8) : static_cast<uint8_t>(e.Crc32 >> 24);
  for (const std::string& form : PasswordForms(password)) {
    // Each form needs fresh keys, since decrypting the header has moved the previous ones on.
    TTraditionalKeys keys(form);
    uint8_t last = 0;
    for (uint8_t b : header) last = keys.Decrypt(b);
    if (last == check) return form;
  }
  return std::nullopt;
}

void TZipReader::Read(int32_t index, const std::string& password, const TByteSink& sink) {
  CheckEntry(index);
  const TZipEntry& e = entries_[static_cast<size_t>(index)];
  std::optional<std::string> key;
  if (e.Encrypted()) {
    key = OpeningKey(index, password);
    if (!key) throw EZipError("Wrong password");
  }
  // Progress counts bytes of content, not stored bytes, and so adds up to the uncompressed total
  // that the extraction announces.
  TEntryDecoder decoder(e, key ? &*key : nullptr, [&](const uint8_t* data, size_t size) {
    sink(data, size);
    Report(OnProgress, TZipProgressType::ProgressUpdate, static_cast<int64_t>(size), e.FileName);
  });
  ReadRaw(index, [&](const uint8_t* data, size_t size) { decoder.Feed(data, size); });
  // Without this call an entry that ends early or has a wrong checksum would pass for whole.
  decoder.Finish();
}

// Hands on the bytes as stored, still compressed and encrypted. The buffer is used again for the
// next piece, so the sink must be done with the data when it returns.
void TZipReader::ReadRaw(int32_t index, const std::function<void(const uint8_t*, size_t)>& sink) {
  CheckEntry(index);
  const TZipEntry& e = entries_[static_cast<size_t>(index)];
  std::vector<uint8_t> buffer(kChunk);
  for (int64_t done = 0; done < e.CompressedSize;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), e.CompressedSize - done));
    ReadStored(index, static_cast<uint64_t>(done), buffer.data(), n);
    done += static_cast<int64_t>(n);
    sink(buffer.data(), n);
  }
}

// The stored bytes are read from the archive itself, at the place the local
// header gives and as many as the directory says: minizip reads an entry by
// its 32-bit sizes, which an entry of the 64-bit format holds only as marks.
void TZipReader::ReadStored(int32_t index, uint64_t offset, uint8_t* buffer, size_t count) {
  const TZipEntry& e = entries_[static_cast<size_t>(index)];
  try {
    stream_->SetPosition(static_cast<int64_t>(dataAt_[static_cast<size_t>(index)] + offset));
    stream_->ReadBuffer(buffer, count);
  } catch (const std::exception&) {
    Damaged("entry \"" + Printable(e.FileName) + "\"");
  }
}

// ---------------------------------------------------------------------------
// TZipWriter

TZipWriter::TZipWriter(TStream& archive) : stream_(archive) {
  zlib_filefunc64_def functions = FunctionsFor(stream_);
  file_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
  if (!file_) throw EZipError("Unable to create the zip archive");
}

TZipWriter::~TZipWriter() {
  // An archive not closed is abandoned; its owner throws the stream away.
  if (!file_) return;
  // Answers are ignored: this only releases what minizip holds, and a destructor must not raise.
  if (entryOpen_) zipCloseFileInZipRaw64(file_, 0, 0);
  zipClose(file_, nullptr);
}

void TZipWriter::Begin(const std::string& entryName, uint32_t dosDateTime, uint32_t attributes, int method, int level,
                       uint16_t flags, bool large) {
  if (!file_) throw EZipError("The zip archive is closed");
  // The format keeps the length in 16 bits, and a zero byte would cut the name short where it is
  // passed on as a C string.
  if (entryName.empty() || entryName.size() > 0xFFFF || entryName.find('\0') != std::string::npos)
    throw EZipError("Invalid zip entry name \"" + Printable(entryName) + "\"");
  zip_fileinfo info{};
  // A stamp of 0 is replaced by the earliest date of the format, since DosDateTimeOf(0) falls
  // before 1980.
  info.dosDate = dosDateTime ? dosDateTime : DosDateTimeOf(0);
  info.external_fa = attributes;
  // The flag tells readers that the name is UTF-8; a name in plain ASCII reads the same without
  // it.
  uLong flagBase = flags | (IsSevenBitAscii(entryName) ? 0 : kFlagUtf8);
  // Entries go in as stored bytes: compression and encryption happen here.
  int err = zipOpenNewFileInZip4_64(file_, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, flagBase,
                                    large ? 1 : 0);
  if (err != ZIP_OK) throw EZipError("Unable to add \"" + Printable(entryName) + "\" to the zip archive");
  entryOpen_ = true;
}

// The bytes must be in their final stored form, and the size must fit an unsigned int, as the
// pieces of kChunk or less do.
void TZipWriter::Write(const void* data, size_t size) {
  if (zipWriteInFileInZip(file_, data, static_cast<unsigned>(size)) != ZIP_OK)
    throw EZipError("Unable to write the zip archive");
}

// minizip goes back to the local header to fill in the sizes and the checksum, so the archive's
// stream must allow seeking. Size and checksum are those of the plain content.
void TZipWriter::End(int64_t uncompressedSize, uint32_t crc) {
  // Reset before the call, so that the destructor does not close the entry a second time after a
  // failure.
  entryOpen_ = false;
  if (zipCloseFileInZipRaw64(file_, static_cast<ZPOS64_T>(uncompressedSize), crc) != ZIP_OK)
    throw EZipError("Unable to write the zip archive");
}

void TZipWriter::AddBuffer(const std::string& entryName, std::span<const uint8_t> data, const std::string& password,
                           uint32_t dosDateTime, uint32_t attributes) {
  // Computed before anything is written, because the encryption header carries part of it.
  uLong crc = crc32(0, nullptr, 0);
  for (size_t done = 0; done < data.size(); done += kChunk)
    crc = crc32(crc, data.data() + done, static_cast<uInt>(std::min(kChunk, data.size() - done)));
  std::string key = password.empty() ? std::string() : PasswordForms(password).front();
  Begin(entryName, dosDateTime, attributes, Z_DEFLATED, Z_DEFAULT_COMPRESSION, key.empty() ? 0 : kFlagEncrypted,
        data.size() >= kLargeEntry);
  // Made after Begin, since its constructor may already write the encryption header; Finish in
  // turn must come before End, or the last compressed bytes would be lost.
  TEntryEncoder encoder(key, static_cast<uint32_t>(crc), [&](const uint8_t* d, size_t n) { Write(d, n); });
  for (size_t done = 0; done < data.size(); done += kChunk) {
    size_t n = std::min(kChunk, data.size() - done);
    encoder.Feed(data.data() + done, n);
    Report(OnProgress, TZipProgressType::ProgressUpdate, static_cast<int64_t>(n), entryName);
  }
  encoder.Finish();
  End(static_cast<int64_t>(data.size()), static_cast<uint32_t>(crc));
}

void TZipWriter::AddFile(const std::string& entryName, const std::string& fileName, const std::string& password) {
  struct stat st {};
  // Folders, devices and the like are refused; stat follows links, so a link to a regular file is
  // accepted.
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EZipError("Unable to read the file \"" + fileName + "\"");
  TFileStream in(fileName, TFileMode::fmOpenRead);
  std::vector<uint8_t> buffer(kChunk);
  std::string key = password.empty() ? std::string() : PasswordForms(password).front();
  // The encryption header carries the checksum, so it must be known first.
  uLong expected = crc32(0, nullptr, 0);
  if (!key.empty()) {
    while (size_t n = in.Read(buffer.data(), buffer.size()))
      expected = crc32(expected, buffer.data(), static_cast<uInt>(n));
    in.SetPosition(0);
  }
  // A file that nobody may write is marked read-only: mode 0444 gives 0x21, mode 0644 gives 0x20.
  uint32_t attributes = kAttrArchive | ((st.st_mode & 0222) == 0 ? kAttrReadOnly : 0);
  Begin(entryName, DosDateTimeOf(st.st_mtime), attributes, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
        key.empty() ? 0 : kFlagEncrypted, in.GetSize() >= static_cast<int64_t>(kLargeEntry));
  TEntryEncoder encoder(key, static_cast<uint32_t>(expected), [&](const uint8_t* d, size_t n) { Write(d, n); });
  uLong crc = crc32(0, nullptr, 0);
  int64_t total = 0;
  while (size_t n = in.Read(buffer.data(), buffer.size())) {
    encoder.Feed(buffer.data(), n);
    crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
    total += static_cast<int64_t>(n);
    Report(OnProgress, TZipProgressType::ProgressUpdate, static_cast<int64_t>(n), entryName);
  }
  encoder.Finish();
  // The header already written holds bytes of the first checksum, so the password test would fail
  // on the finished entry. Without a password the file is read once, and the checksum belongs to
  // what was read.
  if (!key.empty() && crc != expected)
    throw EZipError("The file \"" + fileName + "\" changed while it was being zipped");
  End(total, static_cast<uint32_t>(crc));
}

// Carries an entry over without decompressing or decrypting it, so its password is not needed.
void TZipWriter::CopyRaw(TZipReader& source, int32_t index) {
  source.CheckEntry(index);
  const TZipEntry& e = source.Entries()[static_cast<size_t>(index)];
  // Sizes and checksum go before the data here; an encrypted entry whose
  // password check rests on a trailing checksum cannot be re-labelled.
  if (e.Encrypted() && (e.Flags & kFlagDataDescriptor))
    throw EZipError("The zip entry \"" + Printable(e.FileName) + "\" cannot be carried into the new archive");
  int level = Z_DEFAULT_COMPRESSION;
  if (e.Method == Z_DEFLATED) {
    // Two flag bits tell how hard an entry was compressed, and minizip sets them from the level.
    // The level is picked to give the same bits again: 9 for 2, 2 for 4 and 1 for 6. The data
    // itself stays as it is.
    switch (e.Flags & 6) {
      case 2:
        level = 9;
        break;
      case 4:
        level = 2;
        break;
      case 6:
        level = 1;
        break;
      default:
        break;
    }
  }
  // Of the old flags only the encryption bit goes on; Begin decides about the UTF-8 bit anew from
  // the name.
  Begin(
      e.FileName, e.DosDateTime, e.ExternalAttributes, e.Method, level, e.Flags & kFlagEncrypted,
      e.CompressedSize >= static_cast<int64_t>(kLargeEntry) || e.UncompressedSize >= static_cast<int64_t>(kLargeEntry));
  source.ReadRaw(index, [&](const uint8_t* data, size_t size) { Write(data, size); });
  End(e.UncompressedSize, e.Crc32);
}

void TZipWriter::Close() {
  if (!file_) return;
  void* file = file_;
  // Cleared before the call because zipClose frees the handle even when it fails; the destructor
  // must not use it again. A second Close does nothing.
  file_ = nullptr;
  if (zipClose(file, nullptr) != ZIP_OK) throw EZipError("Unable to write the zip archive");
}

// ---------------------------------------------------------------------------
// TZipComponent

std::vector<TZipEntry> TZipComponent::ReadDirectory() const { return TZipReader(ZipFileName).Entries(); }

// Asks until a password opens the entry and leaves that one in password, so the caller can try it
// on the next entry. Without a handler, or on an answer other than mbOK, the result is false.
bool TZipComponent::ResolvePassword(TZipReader& reader, int32_t index, std::string& password) {
  while (!reader.PasswordOpens(index, password)) {
    std::string another;
    if (!OnPasswordError || OnPasswordError(reader.Entries()[static_cast<size_t>(index)].FileName, another) != mbOK)
      return false;
    password = another;
  }
  return true;
}

bool TZipComponent::ExtractFileToStream(const std::string& entryName) {
  // Emptied first, so a failed or cancelled call does not leave the content of an earlier one.
  ZipStream.Clear();
  TZipReader reader(ZipFileName);
  reader.OnProgress = OnProgress;
  int32_t index = reader.IndexOf(entryName);
  if (index < 0)
    throw EZipError("The zip archive holds no entry \"" + Printable(entryName) + "\" (" + ZipFileName + ")");
  const TZipEntry& entry = reader.Entries()[static_cast<size_t>(index)];
  // The size is only the archive's claim, so it is tested before memory is reserved for it.
  if (entry.UncompressedSize > kMaxMemoryEntrySize)
    throw EZipError("The zip entry \"" + Printable(entryName) + "\" is too large to be read into memory");
  std::string password = Password;
  if (!ResolvePassword(reader, index, password)) return false;
  Report(OnProgress, TZipProgressType::TotalSize2Process, entry.UncompressedSize, "");
  // The size is checked above and the decoder refuses more than it: the
  // stream takes its room once instead of doubling its way there.
  ZipStream.Reserve(static_cast<size_t>(entry.UncompressedSize));
  try {
    reader.Read(index, password, [&](const uint8_t* data, size_t size) { ZipStream.WriteBuffer(data, size); });
  } catch (...) {
    ZipStream = TMemoryStream();  // and its room with it
    throw;
  }
  ZipStream.SetPosition(0);
  return true;
}

// Writes a new archive: the old entries are copied raw, except those of the same name regardless
// of ASCII case, and the stream's content is added last. Commit comes at the very end, so an error
// on the way does not put an incomplete archive in place.
void TZipComponent::AddStreamToFile(const std::string& entryName, uint32_t dosDateTime, uint32_t attributes) {
  std::unique_ptr<TZipReader> old;
  if (GetFileSize64(ZipFileName) > 0) old = std::make_unique<TZipReader>(ZipFileName);
  TSafeFileStream out(ZipFileName);
  {
    TZipWriter writer(out);
    writer.OnProgress = OnProgress;
    if (old)
      for (int32_t i = 0; i < old->Count(); ++i)
        if (UpperCaseAscii(old->Entries()[static_cast<size_t>(i)].FileName) != UpperCaseAscii(entryName))
          writer.CopyRaw(*old, i);
    // The total covers the new content alone, since CopyRaw reports no progress.
    Report(OnProgress, TZipProgressType::TotalSize2Process, ZipStream.GetSize(), "");
    writer.AddBuffer(entryName, ZipStream.Bytes(), Password, dosDateTime, attributes);
    writer.Close();
  }
  // Lets go of the old archive before Commit puts the new one in its place.
  old.reset();
  out.Commit();
}

void TZipComponent::AddFiles(const std::vector<TZipAddItem>& items, TStream& archive) {
  TZipWriter writer(archive);
  writer.OnProgress = OnProgress;
  int64_t total = 0;
  // A negative size counts as 0 and so cannot lower the total.
  for (const TZipAddItem& item : items) total += std::max<int64_t>(GetFileSize64(item.FileName), 0);
  Report(OnProgress, TZipProgressType::TotalSize2Process, total, "");
  for (const TZipAddItem& item : items) {
    Report(OnProgress, TZipProgressType::NewFile, 0, item.EntryName);
    writer.AddFile(item.EntryName, item.FileName, Password);
  }
  // Closed here and not left to the destructor, which would hide a failure to write the directory.
  writer.Close();
}

// Works in phases: plan and check all entries, look for conflicts of names, write the files, put
// them in place, set their dates. False means that a password was not given, and nothing has been
// written by then; other failures raise.
bool TZipComponent::ExtractFiles(const std::string& baseDir, const std::vector<std::string>& masks,
                                 const std::function<std::string(const std::string&)>& fileNameOf,
                                 std::vector<std::string>& extracted) {
  extracted.clear();
  TZipReader reader(ZipFileName);
  reader.OnProgress = OnProgress;

  struct TPlanned {
    int32_t Index;
    std::string Path;
    std::string Password;
  };
  std::vector<TPlanned> plan;
  // Runs through the whole loop: the password that opened one entry is the first tried on the
  // next, while each planned entry keeps its own copy.
  std::string password = Password;
  int64_t total = 0;
  for (int32_t i = 0; i < reader.Count(); ++i) {
    const TZipEntry& entry = reader.Entries()[static_cast<size_t>(i)];
    if (!MatchesMask(entry, masks)) continue;
    std::string path = SafeExtractPath(baseDir, entry.FileName);
    if (!entry.IsDirectory()) {
      size_t slash = entry.FileName.find_last_of('/');
      // For "a/b.txt" the folder is "a/" and the file "b.txt". The mapping sees only the file, and
      // the joined result is checked once more because it is a new name.
      std::string folder = slash == std::string::npos ? "" : entry.FileName.substr(0, slash + 1);
      std::string file = entry.FileName.substr(folder.size());
      if (fileNameOf) {
        std::string mapped = fileNameOf(file);
        CheckPlainFileName(mapped, entry.FileName);
        path = SafeExtractPath(baseDir, folder + mapped);
      }
      reader.CheckEntry(i);
      if (entry.Encrypted() && !ResolvePassword(reader, i, password)) return false;
      total += entry.UncompressedSize;
      // The declared sizes bound what is written: the decoder refuses an
      // entry that grows beyond its own.
      if (total > MaxExtractedSize)
        throw EZipError("The zip archive unpacks to more than " + std::to_string(MaxExtractedSize) +
                        " bytes, the limit of one extraction");
    }
    plan.push_back({i, path, password});
  }
  // A file and a folder of one name cannot both be made, nor a folder where
  // a file is, nor a file where a folder is: found here, before anything is
  // written, not half way through.
  {
    std::error_code ec;
    // Built in the same way as in SafeExtractPath, so that the walk up from a planned path meets
    // exactly this folder and stops there.
    const fs::path base = fs::weakly_canonical(fs::absolute(fs::path(baseDir), ec), ec);
    std::set<std::string> files, folders;
    for (const TPlanned& item : plan) {
      (reader.Entries()[static_cast<size_t>(item.Index)].IsDirectory() ? folders : files).insert(item.Path);
      // An entry "a/b/c.txt" adds a/b and a, because these folders are made even when the archive
      // has no records for them.
      for (fs::path p = fs::path(item.Path).parent_path(); p != base && p != p.parent_path(); p = p.parent_path())
        folders.insert(p.string());
    }
    auto conflict = [&](const std::string& path, const char* what) {
      throw EZipError("The zip archive cannot be extracted: \"" +
                      Printable(fs::path(path).lexically_relative(base).string()) + "\" " + what);
    };
    for (const std::string& file : files) {
      if (folders.count(file)) conflict(file, "is both a file and a folder in it");
      if (fs::is_directory(file, ec)) conflict(file, "is a folder in the target folder, but a file in the archive");
    }
    for (const std::string& folder : folders)
      if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        conflict(folder, "is a file in the target folder, but a folder in the archive");
  }

  Report(OnProgress, TZipProgressType::TotalSize2Process, total, "");
  // Every file is written beside its place first and put in place only when
  // all of them were read whole: a damaged entry leaves neither a part of the
  // archive behind nor a file replaced by it.
  std::vector<std::string> createdFolders;
  std::vector<std::unique_ptr<TSafeFileStream>> written;
  // Climbs to the nearest folder that exists, then creates the others from the outside in. Only
  // folders made here are noted, parents before children, so that undoing can go backwards.
  auto makeFolder = [&](const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty() && !fs::exists(p); p = p.parent_path()) missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
      if (fs::create_directory(*it)) createdFolders.push_back(it->string());
  };
  std::vector<std::string> placed;
  try {
    makeFolder(baseDir);
    for (const TPlanned& item : plan) {
      const TZipEntry& entry = reader.Entries()[static_cast<size_t>(item.Index)];
      if (entry.IsDirectory()) {
        makeFolder(item.Path);
        continue;
      }
      makeFolder(fs::path(item.Path).parent_path());
      Report(OnProgress, TZipProgressType::NewFile, 0, item.Path);
      written.push_back(std::make_unique<TSafeFileStream>(item.Path));
      TSafeFileStream& out = *written.back();
      reader.Read(item.Index, item.Password, [&](const uint8_t* data, size_t size) { out.WriteBuffer(data, size); });
      out.Finish();
    }
    for (std::unique_ptr<TSafeFileStream>& out : written) {
      // Asked before Commit, after which the target exists in any case. Only files that were not
      // there before may be removed when something fails.
      bool existed = fs::exists(out->TargetName());
      out->Commit();
      if (!existed) placed.push_back(out->TargetName());
    }
  } catch (const std::exception& e) {
    // What this extraction made goes again; files it replaced stay replaced
    // only when putting them in place had begun.
    written.clear();
    std::error_code ignored;
    for (const std::string& file : placed) fs::remove(file, ignored);
    // Children go before their parents, as fs::remove takes away empty folders only. The
    // unfinished files were let go before this for the same reason.
    for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it) fs::remove(*it, ignored);
    // An EZipError already explains itself; other standard exceptions are wrapped, so that callers
    // have one type to handle.
    if (dynamic_cast<const EZipError*>(&e)) throw;
    throw EZipError("Unable to extract the zip archive (" + TextExcerpt(ExceptionMessage(e), 400) + ")");
  }
  for (const TPlanned& item : plan) {
    const TZipEntry& entry = reader.Entries()[static_cast<size_t>(item.Index)];
    if (entry.IsDirectory()) continue;
    // Done after the files are in place, since writing them would set the time again.
    SetModificationTime(item.Path, entry.DosDateTime);
    extracted.push_back(item.Path);
  }
  return true;
}
