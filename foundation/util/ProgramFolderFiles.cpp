#include "foundation/util/ProgramFolderFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/util/FileUtils.h"

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

namespace {

// The file below At that Parts[From ..] name: each part its exact spelling
// first, then every entry of another case in turn, since two folders may
// differ in case alone ("images" and "Images") and only one of them hold
// the rest of the name.
std::string FindPartsIgnoringCase(const std::filesystem::path& at, const std::vector<std::string>& parts, size_t from) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (from == parts.size()) return FileExists(at.string()) ? at.string() : std::string();
  const std::string& name = parts[from];
  std::vector<fs::path> candidates;
  if (fs::exists(at / name, error)) candidates.push_back(at / name);
  for (fs::directory_iterator entry(at, error), end; !error && entry != end; entry.increment(error)) {
    const std::string entryName = entry->path().filename().string();
    if (entryName != name && SameNameIgnoringCase(entryName, name)) candidates.push_back(entry->path());
  }
  for (const fs::path& next : candidates) {
    std::string found = FindPartsIgnoringCase(next, parts, from + 1);
    if (!found.empty()) return found;
  }
  return {};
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
  std::vector<std::string> parts;
  for (const fs::path& part : fs::path(relative)) {
    const std::string name = part.string();
    if (name.empty() || name == "/" || name == ".") continue;
    if (name == "..") return {};
    parts.push_back(name);
  }
  if (parts.empty()) return {};
  return FindPartsIgnoringCase(fs::path(folder), parts, 0);
}

std::string FindProgramFolderFile(std::string_view relativeName) {
  return FindFileIgnoringCase(GetApplicationDir(), relativeName);
}
