/*
 * Implements byte streams over owned memory, borrowed memory and stdio files, plus a file writer
 * that replaces its target in one step. The helpers in TStream rest on the virtual Read, Write and
 * Seek: ReadBuffer and WriteBuffer turn a short count into an exception, and CopyFrom builds on
 * them. A TSafeFileStream is written, finished and committed in that order; until Commit renames
 * it, the data lies in a partial file beside the target.
 */
#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

#include "platform/Exceptions.h"

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// A target below 0 is refused, but one past the end is allowed. With size 10, offset -3 from soEnd
// gives 7 and offset 5 gives 15.
int64_t ResolveSeek(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position : size;
  int64_t target = base + offset;
  if (target < 0) throw EStreamError("Stream seek before the beginning");
  return target;
}

}  // namespace

int64_t TStream::GetSize() {
  int64_t here = GetPosition();
  int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // Zero stands for the whole source, so a caller whose count comes out as 0 must skip the call to
  // copy nothing. A failure midway leaves the earlier chunks written.
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
  int64_t left = count;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= static_cast<int64_t>(n);
  }
  return count;
}

// ---- TMemoryStream

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // Seek may have left the position past the end; returning first keeps the subtraction below from
  // wrapping.
  if (position_ >= data_.size()) return 0;
  size_t n = std::min(count, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  // Writing past the end fills the gap with zeros: size 4, position 6 and 2 bytes give size 8 with
  // bytes 4 and 5 zero.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  position_ = static_cast<size_t>(ResolveSeek(static_cast<int64_t>(position_), GetSize(), offset, origin));
  return static_cast<int64_t>(position_);
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Negative stream size");
  data_.resize(static_cast<size_t>(newSize));
  position_ = std::min(position_, data_.size());
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  position_ = 0;
  return std::exchange(data_, {});
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int64_t size = source.GetSize();
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  source.ReadBuffer(bytes.data(), bytes.size());
  // Replaced only after the read has succeeded, so a failing source leaves the old content in
  // place.
  data_ = std::move(bytes);
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  data_ = ReadWholeFile(fileName);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) const { target.WriteBuffer(data_.data(), data_.size()); }

void TMemoryStream::SaveToFile(const std::string& fileName) const { WriteWholeFile(fileName, data_); }

// ---- TReadOnlyMemoryStream

size_t TReadOnlyMemoryStream::Read(void* buffer, size_t count) {
  if (position_ >= data_.size()) return 0;
  size_t n = std::min(count, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

size_t TReadOnlyMemoryStream::Write(const void*, size_t) { return 0; }

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  position_ = static_cast<size_t>(ResolveSeek(static_cast<int64_t>(position_), GetSize(), offset, origin));
  return static_cast<int64_t>(position_);
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  const char* how = mode == TFileMode::fmOpenRead ? "rb" : mode == TFileMode::fmOpenReadWrite ? "r+b" : "w+b";
  file_ = std::fopen(fileName.c_str(), how);
  if (!file_) {
    // Building the message may change errno, so it is saved first.
    int error = errno;
    if (mode == TFileMode::fmCreate)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemReason(error));
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemReason(error));
  }
  // On Linux fopen opens a folder for reading without complaint. The file is closed by hand
  // because a constructor that throws gets no destructor call.
  if (std::filesystem::is_directory(fileName)) {
    CloseFile();
    throw EFOpenError("Cannot open file \"" + fileName + "\". It is a folder");
  }
  writing_ = mode != TFileMode::fmOpenRead;
}

TFileStream::~TFileStream() { CloseFile(); }

void TFileStream::CloseFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

size_t TFileStream::Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, file_); }

size_t TFileStream::Write(const void* buffer, size_t count) {
  if (!writing_) return 0;
  return std::fwrite(buffer, 1, count, file_);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  // Asking for the position skips fseeko, which may drop the read buffer. GetPosition therefore
  // does not count as the repositioning that C requires between reading and writing; SetPosition
  // does.
  if (!(origin == TSeekOrigin::soCurrent && offset == 0)) {
    if (fseeko(file_, static_cast<off_t>(offset), whence) != 0)
      throw EStreamError("Stream seek error in \"" + fileName_ + "\"");
  }
  return static_cast<int64_t>(ftello(file_));
}

int64_t TFileStream::GetSize() {
  std::fflush(file_);
  off_t here = ftello(file_);
  fseeko(file_, 0, SEEK_END);
  off_t end = ftello(file_);
  fseeko(file_, here, SEEK_SET);
  return static_cast<int64_t>(end);
}

void TFileStream::SetSize(int64_t newSize) {
  if (!writing_) throw EStreamError("File \"" + fileName_ + "\" is open for reading only");
  // Buffered bytes must reach the file before it is resized beneath stdio, or a later flush could
  // write them past the new end. The position stays put, whereas TMemoryStream pulls it back to
  // the new end.
  std::fflush(file_);
  if (ftruncate(fileno(file_), static_cast<off_t>(newSize)) != 0)
    throw EWriteError("Cannot resize \"" + fileName_ + "\". " + SystemReason(errno));
}

void TFileStream::Flush() {
  if (file_ && writing_ && std::fflush(file_) != 0)
    throw EWriteError("Cannot write \"" + fileName_ + "\". " + SystemReason(errno));
}

// ---- TSafeFileStream

namespace {

// The partial file shares the target's folder because rename cannot cross file systems. Each
// thread has its own generator, so no lock is needed.
std::string TemporaryNameBeside(const std::string& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.part", static_cast<unsigned long long>(random()));
  return target + suffix;
}

// The partial file exists, for its owner alone, before the stream opens it:
// what it will hold may be private, and the folder may be open to others.
std::string CreatedPrivately(const std::string& name) {
  // Opening with "w+b" afterwards empties this file but keeps its 0600 mode. A failure here, such
  // as a missing folder, is reported by TFileStream's constructor when it opens the same name.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  return name;
}

// The permissions a new file gets from the process's mask.
mode_t NewFileMode() {
  // umask() can be read only by setting it, which would briefly affect other threads, so the mask
  // comes from /proc. A mask of 0022 gives 0666 & ~0022 = 0644.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 0644;
}

}  // namespace

TSafeFileStream::TSafeFileStream(const std::string& fileName)
    : TFileStream(CreatedPrivately(TemporaryNameBeside(fileName)), TFileMode::fmCreate), target_(fileName) {
  temporary_ = FileName();
}

TSafeFileStream::~TSafeFileStream() {
  // Covers a Finish without Commit and a failed rename too. This form of remove reports through
  // the error code, as a destructor must not throw.
  if (!committed_) {
    CloseFile();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

void TSafeFileStream::Finish() {
  if (finished_) return;
  // A null file that is not finished means an earlier Finish failed, so another try raises again
  // instead of committing incomplete data.
  if (!file_) throw EWriteError("Cannot write \"" + target_ + "\"");
  Flush();
  // Flush has moved stdio's buffer to the system; fsync forces it to disk before the rename can
  // make it the target's content.
  if (fsync(fileno(file_)) != 0 || std::fclose(file_) != 0) {
    int error = errno;
    file_ = nullptr;
    throw EWriteError("Cannot write \"" + target_ + "\". " + SystemReason(error));
  }
  file_ = nullptr;
  finished_ = true;
}

void TSafeFileStream::Commit() {
  if (committed_) return;
  Finish();
  struct stat replaced {};
  // The mask strips the file type: 0100640 becomes 0640. Permissions are set before the rename, so
  // that the target does not first appear with the partial file's 0600.
  const mode_t mode = ::stat(target_.c_str(), &replaced) == 0 ? (replaced.st_mode & 07777) : NewFileMode();
  ::chmod(temporary_.c_str(), mode);
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    throw EFCreateError("Cannot create file \"" + target_ + "\". " + SystemReason(error));
  }
  committed_ = true;
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  int64_t size = file.GetSize();
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

void WriteWholeFile(const std::string& fileName, std::span<const uint8_t> data) {
  TSafeFileStream file(fileName);
  file.WriteBuffer(data.data(), data.size());
  file.Commit();
}

// A span into a memory stream holds only until that stream's bytes are resized or released, one
// into Holder until Holder changes. A position past the end gives an empty span.
std::span<const uint8_t> StreamBytesFromPosition(TStream& stream, std::vector<uint8_t>& holder) {
  int64_t position = stream.GetPosition();
  int64_t size = std::max<int64_t>(stream.GetSize() - position, 0);
  if (size == 0) return {};
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream))
    return {memory->Memory() + position, static_cast<size_t>(size)};
  if (auto* view = dynamic_cast<TReadOnlyMemoryStream*>(&stream))
    return {view->Memory() + position, static_cast<size_t>(size)};
  holder.resize(static_cast<size_t>(size));
  stream.ReadBuffer(holder.data(), holder.size());
  stream.SetPosition(position);
  return holder;
}
