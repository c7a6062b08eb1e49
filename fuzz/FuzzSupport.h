#pragma once
// What the fuzz targets share. The scratch folder of one fuzz run: a folder of its own below
// $WB_FUZZ_SCRATCH (the system's temporary folder when unset), removed when
// the run ends, so that the files a target writes for the readers that take
// file names never lie loose beside other programs' files.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "platform/MessageSink.h"

class TFuzzScratch {
 public:
  explicit TFuzzScratch(const char* target) {
    const char* base = std::getenv("WB_FUZZ_SCRATCH");
    std::filesystem::path parent = base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    std::string pattern = (parent / (std::string(target) + ".XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
  }
  ~TFuzzScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TFuzzScratch(const TFuzzScratch&) = delete;
  TFuzzScratch& operator=(const TFuzzScratch&) = delete;

  const std::string& Folder() const { return folder_; }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  // Writes the bytes as the file Name of the folder; its path, or empty.
  std::string Write(const std::string& name, std::span<const uint8_t> bytes) const {
    std::string path = File(name);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return std::string();
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !whole) return std::string();
    return path;
  }

 private:
  std::string folder_;
};

// Messages that a reader raises while it refuses its input are answered as a
// cautious user would, without a window.
class TFuzzSilentSink : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override { return CautiousAnswer(request.Buttons); }
};

// Installs the silent sink for the whole run.
inline void QuietMessages() {
  static TFuzzSilentSink sink;
  static TScopedMessageSink quiet(sink);
}
