// Fuzz target of the zip reader. The first byte chooses the work: read the
// directory and every entry of the archive from memory (with and without a
// password), or extract the archive into the run's scratch folder. A reader
// may refuse its input with EZipError; anything else (a crash, an
// out-of-bounds read, a foreign exception, an entry longer than it said, a
// file written outside the target folder or left behind by a failed
// extraction) is a fault.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/persistence/ZipComponent.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Streams.h"

namespace {

void ReadFromMemory(std::span<const uint8_t> archive) {
  TReadOnlyMemoryStream stream(archive);
  TZipReader reader(stream);
  for (int32_t i = 0; i < reader.Count(); ++i) {
    const TZipEntry& entry = reader.Entries()[static_cast<size_t>(i)];
    reader.IndexOf(entry.FileName);
    for (const char* password : {"", "pw"}) {
      try {
        if (!reader.PasswordOpens(i, password)) continue;
        int64_t total = 0;
        reader.Read(i, password, [&](const uint8_t*, size_t n) { total += static_cast<int64_t>(n); });
        if (total != entry.UncompressedSize) __builtin_trap();
      } catch (const EZipError&) {
      }
    }
  }
}

void Extract(const TFuzzScratch& scratch, std::span<const uint8_t> archive) {
  namespace fs = std::filesystem;
  const std::string file = scratch.Write("archive.zip", archive);
  if (file.empty()) return;
  const fs::path target = scratch.File("out");
  std::error_code ec;
  fs::remove_all(target, ec);
  TZipComponent zip;
  zip.ZipFileName = file;
  zip.Password = "pw";
  zip.MaxExtractedSize = 64 << 20;
  std::vector<std::string> extracted;
  bool done = false;
  try {
    done = zip.ExtractFiles(target.string(), {}, nullptr, extracted);
  } catch (const EZipError&) {
  }
  // Only the target folder holds what was written, and nothing of a failed
  // extraction stays.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(scratch.Folder()))
    if (e.path() != target && e.path() != fs::path(file)) __builtin_trap();
  if (fs::exists(target))
    for (const auto& e : fs::recursive_directory_iterator(target))
      if (!e.is_directory()) ++files;
  if (!done && files != 0) __builtin_trap();
  fs::remove_all(target, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_zip_reader");
  if (size < 1) return 0;
  std::span<const uint8_t> archive(data + 1, size - 1);
  try {
    if (data[0] & 1)
      Extract(scratch, archive);
    else
      ReadFromMemory(archive);
  } catch (const EZipError&) {
    // A refused archive.
  }
  return 0;
}
