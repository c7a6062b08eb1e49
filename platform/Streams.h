#pragma once
// Byte streams: the abstract stream, a growable memory stream, a read-only view
// of memory and a file stream. Model, tree and matrix files are read and
// written through these, always via the little-endian helpers of ByteIO.h.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to Count bytes; answers how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes up to Count bytes; answers how many were written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Answers the new position. Positions before 0 raise EStreamError.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t GetSize();
  virtual void SetSize(int64_t newSize);

  int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
  int64_t Remaining() { return GetSize() - GetPosition(); }

  // Exactly Count bytes or EReadError / EWriteError.
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  // Copies Count bytes from Source's position (all of Source when Count is 0).
  int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t newSize) override;

  void Clear();
  const uint8_t* Memory() const { return data_.data(); }
  uint8_t* Memory() { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t> TakeBytes();
  // Room for so many bytes, so that writing up to that size copies nothing.
  void Reserve(size_t capacity) { data_.reserve(capacity); }

  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& target) const;
  // Replaces the file safely (see TSafeFileStream).
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

// A memory stream handed to one reader, whose bytes that reader may use up:
// a parser that works where the text lies (and so overwrites it) takes them
// instead of copying a document that may be larger than a gigabyte. Its
// content after such a read is not defined.
class TScratchMemoryStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  using TMemoryStream::operator=;
};

// A read-only stream over memory owned by someone else.
class TReadOnlyMemoryStream : public TStream {
 public:
  explicit TReadOnlyMemoryStream(std::span<const uint8_t> data) : data_(data) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(data_.size()); }

  const uint8_t* Memory() const { return data_.data(); }

 private:
  std::span<const uint8_t> data_;
  size_t position_ = 0;
};

enum class TFileMode { fmOpenRead, fmOpenReadWrite, fmCreate };

class TFileStream : public TStream {
 public:
  // Raises EFOpenError (open modes) or EFCreateError (fmCreate) with the
  // file name and the system's reason.
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;
  void SetSize(int64_t newSize) override;

  const std::string& FileName() const { return fileName_; }
  // Flushes buffered writes; raises EWriteError when the system refuses.
  void Flush();

 protected:
  void CloseFile();
  std::FILE* file_ = nullptr;

 private:
  std::string fileName_;
  bool writing_ = false;
};

// Writes a new file beside the target and moves it into place on Commit, so
// that a failed or interrupted save never destroys what was saved before.
// Without Commit the partial file is removed. The partial file is readable
// by its owner alone; in place it takes the permissions of the file it
// replaces, or those of a new file.
class TSafeFileStream : public TFileStream {
 public:
  explicit TSafeFileStream(const std::string& fileName);
  ~TSafeFileStream() override;

  // Writes the new file out to the disk and closes it, still beside the
  // target: work that puts many files in place finishes them all first and
  // commits them only once none has failed.
  void Finish();
  // Finishes the file when that was not done and moves it into place.
  void Commit();
  const std::string& TargetName() const { return target_; }

 private:
  std::string target_;
  std::string temporary_;
  bool finished_ = false;
  bool committed_ = false;
};

// The bytes from the stream's position to its end, to be read in place: the
// memory of a memory stream itself, any other stream's bytes read into
// Holder. The stream's position is left where it was.
std::span<const uint8_t> StreamBytesFromPosition(TStream& stream, std::vector<uint8_t>& holder);

// The whole content of a file; EFOpenError when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName);
// Replaces the file with the bytes through TSafeFileStream.
void WriteWholeFile(const std::string& fileName, std::span<const uint8_t> data);
