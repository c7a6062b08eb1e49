#include "foundation/util/ProgramFolderFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "foundation/util/FileUtils.h"

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string FindFileIgnoringCase(const std::string& folder, std::string_view relativeName) {
  namespace fs = std::filesystem;
  if (relativeName.empty()) return {};
  const std::string relative = NativePath(relativeName);
  // The name is always taken below the folder, even when it starts with a
  // separator (a full name elsewhere is not a program-folder file).
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  if (FileExists(base + relative)) return base + relative;
  std::error_code error;
  fs::path at(folder);
  const fs::path parts(relative);
  for (auto part = parts.begin(); part != parts.end(); ++part) {
    const std::string name = part->string();
    if (name.empty() || name == "/" || name == ".") continue;
    if (name == "..") return {};
    fs::path next = at / name;
    if (!fs::exists(next, error)) {
      next.clear();
      for (fs::directory_iterator entry(at, error), end; !error && entry != end; entry.increment(error))
        if (SameNameIgnoringCase(entry->path().filename().string(), name)) {
          next = entry->path();
          break;
        }
      if (next.empty()) return {};
    }
    at = next;
  }
  return FileExists(at.string()) ? at.string() : std::string();
}

std::string FindProgramFolderFile(std::string_view relativeName) {
  return FindFileIgnoringCase(GetApplicationDir(), relativeName);
}
