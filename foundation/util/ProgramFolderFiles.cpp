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

// The file below At that the remaining path components name: each tried in
// its exact spelling first, then in every other spelling that differs only
// in case (by name), so that a folder of the exact spelling that lacks the
// rest ("images" beside "Images") does not hide the file.
std::string FindBelowIgnoringCase(const std::filesystem::path& at, std::vector<std::string>::const_iterator part,
                                  std::vector<std::string>::const_iterator end) {
  namespace fs = std::filesystem;
  if (part == end) return FileExists(at.string()) ? at.string() : std::string();
  std::error_code error;
  std::vector<fs::path> candidates;
  if (fs::exists(at / *part, error)) candidates.push_back(at / *part);
  std::vector<fs::path> others;
  for (fs::directory_iterator entry(at, error), last; !error && entry != last; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name != *part && SameNameIgnoringCase(name, *part)) others.push_back(entry->path());
  }
  std::sort(others.begin(), others.end());
  candidates.insert(candidates.end(), others.begin(), others.end());
  for (const fs::path& next : candidates)
    if (std::string found = FindBelowIgnoringCase(next, part + 1, end); !found.empty()) return found;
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
  return FindBelowIgnoringCase(fs::path(folder), parts.begin(), parts.end());
}

std::string FindProgramFolderFile(std::string_view relativeName) {
  return FindFileIgnoringCase(GetApplicationDir(), relativeName);
}
