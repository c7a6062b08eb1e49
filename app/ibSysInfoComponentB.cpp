#include "app/ibSysInfoComponentB.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

constexpr const char* kUnknownAddress = "??:??:??:??:??:??";
// System files are small; a larger one is not what it claims to be.
constexpr std::streamsize kMaxFileSize = 1 << 20;

std::string ReadSmallFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return {};
  std::string text(static_cast<size_t>(kMaxFileSize), '\0');
  in.read(text.data(), kMaxFileSize);
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// "aa:bb:cc:dd:ee:ff" with six two-digit hexadecimal fields, lower case.
std::string AdapterAddress(const std::string& raw) {
  std::string text = Trim(raw);
  if (text.size() != 17) return kUnknownAddress;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (i % 3 == 2 ? c != ':' : !std::isxdigit(static_cast<unsigned char>(c))) return kUnknownAddress;
    text[i] = c;
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// KEY=value lines, values with their quotes removed.
std::map<std::string, std::string> OsRelease(const std::string& text) {
  std::map<std::string, std::string> values;
  for (const std::string& line : Lines(text)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#') continue;
    std::string value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    values.emplace(Trim(line.substr(0, eq)), value);
  }
  return values;
}

// The "name : value" lines of the first processor's block.
std::map<std::string, std::string> FirstProcessor(const std::string& text) {
  std::map<std::string, std::string> values;
  for (const std::string& line : Lines(text)) {
    if (Trim(line).empty()) {
      if (!values.empty()) break;
      continue;
    }
    size_t colon = line.find(':');
    if (colon != std::string::npos) values.emplace(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return values;
}

}  // namespace

TibSysInfoComponentB::TibSysInfoComponentB(const std::string& root)
    : Registry(std::make_unique<TibRegistry>(TRegistryRoot::rrLocalMachine)) {
  namespace fs = std::filesystem;
  std::string base = root;
  while (!base.empty() && base.back() == '/') base.pop_back();

  std::error_code error;
  std::vector<fs::path> adapters;
  for (fs::directory_iterator it(base + "/sys/class/net", error), end; !error && it != end; it.increment(error))
    adapters.push_back(it->path());
  std::sort(adapters.begin(), adapters.end());
  for (const fs::path& adapter : adapters) {
    // 772 is the loopback device type.
    if (Trim(ReadSmallFile((adapter / "type").string())) == "772") continue;
    AdapterAddresses.push_back(AdapterAddress(ReadSmallFile((adapter / "address").string())));
  }

  std::map<std::string, std::string> os = OsRelease(ReadSmallFile(base + "/etc/os-release"));
  ProductName = os.count("PRETTY_NAME") ? os["PRETTY_NAME"] : os["NAME"];
  ProductId = os["VERSION_ID"];
  struct statx info {};
  if (::statx(AT_FDCWD, (base + "/").c_str(), 0, STATX_BTIME, &info) == 0 && (info.stx_mask & STATX_BTIME))
    InstallDate = static_cast<int32_t>(std::clamp<int64_t>(info.stx_btime.tv_sec, 0, INT32_MAX));

  std::map<std::string, std::string> cpu = FirstProcessor(ReadSmallFile(base + "/proc/cpuinfo"));
  if (cpu.count("cpu family"))
    ProcessorIdentifier = "Family " + cpu["cpu family"] + " Model " + cpu["model"] + " Stepping " + cpu["stepping"] +
                          ", " + cpu["vendor_id"];
  ProcessorName = cpu["model name"];
  if (cpu.count("cpu MHz")) {
    const std::string& text = cpu["cpu MHz"];
    double mhz = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mhz);
    if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(mhz) && mhz >= 0 && mhz < 1e9)
      ProcessorMHz = static_cast<int32_t>(std::nearbyint(mhz));
  }
}
