// Fuzz target of what an FTP server answers: the input, taken as a detailed
// listing, is cut into lines and each line parsed into a name and a size;
// its first line is also taken as a host text. A line that is read must
// give a name that is not empty, holds no line break and lies inside the
// line, and a size that is not negative; anything else (a crash, an
// out-of-bounds read, an exception) is a fault.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FtpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    TFtpListEntry entry;
    if (ParseFtpListLine(line, entry)) {
      if (entry.FileName.empty() || entry.Size < 0 || entry.FileName.find('\n') != std::string::npos ||
          line.find(entry.FileName) == std::string_view::npos)
        __builtin_trap();
    }
    if (start == 0) {
      std::string name;
      int32_t port = 0;
      if (SplitFtpHost(line, name, port) && (name.empty() || port < 1 || port > 65535)) __builtin_trap();
    }
    start = end + 1;
  }
  return 0;
}
