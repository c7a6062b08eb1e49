/*
 * Turns stored names, Windows forms included, into paths this system opens, and lists, copies,
 * moves and creates files under them. The name-splitting helpers work on text alone, while the
 * file system routines pass their argument through NativePath first. Copying fills a temporary
 * file beside the destination and renames it into place; moving tries a rename and falls back on
 * copying between file systems. Failures come back as false, -1, 0 or an empty name, depending on
 * the routine.
 */
#include "foundation/util/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/util/StringUtils.h"
#include "platform/Registry.h"
#include "platform/StringList.h"

namespace {

// Two characters decide, so "c:name" without a separator counts as a drive path too.
bool IsDrive(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// Unlike ExtractFilePath, this does not take ":" for a separator.
size_t LastSeparator(std::string_view s) {
  size_t at = s.find_last_of("\\/");
  return at;
}

std::string Native(const std::string& path) { return NativePath(path); }

// An empty name stays empty; a slash added to it would name the root folder.
std::string WithTrailingSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

// write() until everything is out.
bool WriteAll(int fd, const char* data, size_t size) {
  // write() may take fewer bytes than offered, so each round goes on behind what was accepted.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      // A signal interrupted the call before anything was written, so the same bytes are offered
      // again.
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Renames without replacing an existing To, also where the file system lacks
// the kernel's no-replace rename.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes tell that the no-replace flag is not supported. Any other failure is final,
  // and its errno stays for FileMoveEx, which looks for EXDEV.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // link() refuses an existing target, which gives the same guarantee; the file briefly has both
  // names until the old one is removed.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// A new file beside Target, created exclusively; its name in Name.
int CreateBeside(const std::string& target, std::string& name) {
  // The same folder means the same file system, which the final rename needs. For "/data/a.stl"
  // the pattern is "/data/.a.stl.XXXXXX".
  std::string dir = ExtractFilePath(target);
  std::string base = target.substr(dir.size());
  std::string pattern = dir + "." + base + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkostemp needs a terminated, writable buffer, because it puts the chosen name in place of the
  // X characters.
  buffer.push_back('\0');
  int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) name.assign(buffer.data());
  return fd;
}

// Copies from the current position of one descriptor to that of the other in 64 KiB pieces. Both
// stay open for the caller to close.
bool CopyContent(int from, int to) {
  std::vector<char> chunk(1 << 16);
  for (;;) {
    ssize_t n = ::read(from, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!WriteAll(to, chunk.data(), static_cast<size_t>(n))) return false;
  }
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string ExtractFileExtUpper(std::string_view fileName) {
  // Searching for dots and separators together keeps folder dots out: "a.b/c" stops at "/" and has
  // no extension, "a.b/c.stl" gives "STL".
  size_t at = fileName.find_last_of(".\\/:");
  if (at == std::string_view::npos || fileName[at] != '.') return std::string();
  return UpperCaseAscii(fileName.substr(at + 1));
}

std::string RemoveFileExt(std::string_view fileName) {
  // The index is tested before it is decremented, so an empty name skips the loop and the unsigned
  // counter never wraps inside it.
  for (size_t i = fileName.size(); i-- > 0;) {
    if (IsPathSeparator(fileName[i])) break;
    if (fileName[i] == '.') return i == 0 ? std::string(fileName) : std::string(fileName.substr(0, i));
  }
  return std::string(fileName);
}

std::string IncludeTrailingSlashW(std::string_view path) {
  std::string out(path);
  if (!out.empty() && !IsPathSeparator(out.back())) out.push_back('/');
  return out;
}

std::string ExtractFileNameNoExt(std::string_view path) {
  // The folder is cut off first, so in "dir/.rc" the dot becomes the first character and the
  // result is ".rc".
  size_t at = path.find_last_of("\\/:");
  return RemoveFileExt(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
  size_t at = fileName.find_last_of(".\\/:");
  std::string base(at != std::string_view::npos && fileName[at] == '.' ? fileName.substr(0, at) : fileName);
  // A name without an extension gets Ext appended: "part" with ".z3" becomes "part.z3".
  return base + std::string(ext);
}

// Because the separator is kept, the rest of the name starts at the length of this result, as
// CreateBeside relies on.
std::string ExtractFilePath(std::string_view fileName) {
  size_t at = fileName.find_last_of("\\/:");
  return at == std::string_view::npos ? std::string() : std::string(fileName.substr(0, at + 1));
}

// An empty variable counts as unset. Nothing is cached, so a changed variable or setting applies
// from the next call.
std::string GetDataRootDir() {
  if (const char* root = std::getenv("WB_DATA_ROOT"); root && *root) return WithTrailingSlash(root);
  if (std::string setting = ReadInstallationSetting("DataRoot"); !setting.empty()) return WithTrailingSlash(setting);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return WithTrailingSlash(xdg) + "workbench/";
  const char* home = std::getenv("HOME");
  return WithTrailingSlash(home && *home ? home : "/tmp") + ".local/share/workbench/";
}

std::string NativePath(std::string_view stored) {
  std::string out;
  // With the data root "/data/", "c:\dir\a.stl" loses "c:" and the leading "\" and becomes
  // "/data/dir/a.stl". The letter itself is dropped, so all drives share one folder.
  if (IsDrive(stored)) {
    out = GetDataRootDir();
    stored.remove_prefix(2);
    while (!stored.empty() && IsPathSeparator(stored.front())) stored.remove_prefix(1);
  }
  out.append(stored);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// The link in /proc names the running executable. If it cannot be read, the current folder stands
// in.
std::string GetApplicationDir() {
  if (const char* dir = std::getenv("WB_PROGRAM_DIR"); dir && *dir) return WithTrailingSlash(dir);
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return WithTrailingSlash(std::filesystem::current_path(error).string());
  return WithTrailingSlash(exe.parent_path().string());
}

std::string ShippedProgramFileName(std::string_view relativeName) {
  return GetApplicationDir() + NativePath(relativeName);
}

// The name comes back even when no file is there, either because none is shipped or because
// copying failed. Once the user has a copy, the shipped one is no longer looked at.
std::string UserProgramFileName(std::string_view relativeName) {
  std::string own = UserSettingsFolder() + NativePath(relativeName);
  if (!FileExists(own)) {
    const std::string shipped = ShippedProgramFileName(relativeName);
    if (FileExists(shipped)) {
      // Folder errors need no handling of their own, since the copy then fails as well.
      std::error_code ignored;
      std::filesystem::create_directories(std::filesystem::path(own).parent_path(), ignored);
      // The shipped copy may be read-only; the user's copy is the user's to change.
      if (FileCopyEx(shipped, own, /*overwrite=*/false))
        std::filesystem::permissions(own, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    }
  }
  return own;
}

bool FileExists(const std::string& fileName) {
  struct stat st;
  // stat() follows links, so a link to a file counts and a dangling one does not.
  return !fileName.empty() && ::stat(Native(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dirName) {
  struct stat st;
  return !dirName.empty() && ::stat(Native(dirName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t GetFileSize64(const std::string& fileName) {
  struct stat st;
  // An empty file gives 0, so -1 stays distinct. For a missing log it also keeps AppendLogLine
  // from rolling over.
  if (fileName.empty() || ::stat(Native(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::string NowStamp() {
  // One clock reading serves both parts, so date and time cannot fall on different sides of
  // midnight.
  auto now = std::chrono::system_clock::now();
  return DateStampOf(now) + " " + TimeStampOf(now);
}

void AppendLogLine(const std::string& fileName, std::string_view line, int64_t maxSize) noexcept {
  try {
    std::string log = Native(fileName);
    // The size is checked before writing, so a log of exactly maxSize bytes still takes one more
    // line and rolls over at the next call.
    if (maxSize > 0 && GetFileSize64(log) > maxSize) {
      std::string old = log + ".old";
      ::unlink(old.c_str());
      ::rename(log.c_str(), old.c_str());
    }
    // O_APPEND puts each write at the current end of the file, even when several processes log to
    // it.
    int fd = ::open(GetAnsiFileName(log, /*create=*/true).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string text(line);
    text += "\r\n";
    WriteAll(fd, text.data(), text.size());
    ::close(fd);
  } catch (...) {
  }
}

bool FileCopyEx(const std::string& source, const std::string& dest, bool overwrite) {
  std::string from = Native(source), to = Native(dest);
  // An early refusal that saves the copying. RenameNoReplace checks again at the end, as Dest may
  // appear in the meantime.
  if (!overwrite && FileExists(to)) return false;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  // Opening a folder for reading succeeds, so it has to be turned away here.
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return false;
  }
  std::string temporary;
  int out = CreateBeside(to, temporary);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = CopyContent(in, out);
  ::close(in);
  // Permissions and times come after the content: until then the temporary file is open to its
  // owner only, and later writes would change the modification time again.
  if (ok) {
    ::fchmod(out, st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  // close() stands first so that it runs even after a failed copy; it can also report a late write
  // error.
  ok = ::close(out) == 0 && ok;
  if (ok) ok = overwrite ? ::rename(temporary.c_str(), to.c_str()) == 0 : RenameNoReplace(temporary, to);
  // Dest itself is never opened for writing, so removing the temporary file is all the cleanup a
  // failure needs.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool FileMoveEx(const std::string& source, const std::string& dest, bool overwrite) {
  std::string from = Native(source), to = Native(dest);
  struct stat st;
  // lstat() looks at the entry itself, so even a dangling link can be moved.
  if (::lstat(from.c_str(), &st) != 0) return false;
  bool moved;
  if (overwrite) {
    // Read-only is no obstacle to replacing, as with clearing its attributes.
    if (::stat(to.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::chmod(to.c_str(), st.st_mode | S_IWUSR);
    moved = ::rename(from.c_str(), to.c_str()) == 0;
  } else {
    moved = RenameNoReplace(from, to);
  }
  if (moved) return true;
  // Only a move between file systems is worth copying; nothing may come between the rename and
  // this test that could change errno.
  if (errno != EXDEV) return false;
  // The source goes only after a complete copy. False can also mean that the copy is in place but
  // the source could not be deleted.
  return FileCopyEx(from, to, overwrite) && ::unlink(from.c_str()) == 0;
}

namespace {

// What stays the same at every depth of one listing; Strings belongs to the caller.
struct TListRequest {
  bool Recurse;
  bool FilesOnly;
  TStringList* Strings;
};

// Dir keeps its stored form and ends in a separator, since names are appended directly. Mask must
// already be upper case; an empty one matches every name.
void ListFolder(const std::string& dir, const std::string& mask, const TListRequest& request) {
  DIR* handle = ::opendir(NativePath(dir.empty() ? "." : dir).c_str());
  if (!handle) return;
  // Sub-folders get the separator the caller used, so "Trees\" yields "Trees\old\".
  char separator = dir.empty() || dir.back() == ':' ? '/' : dir.back();
  std::vector<std::string> subFolders;
  while (dirent* entry = ::readdir(handle)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string full = dir + name;
    struct stat st;
    std::string native = NativePath(full);
    // lstat() comes first to recognise links; the stat() below then replaces the data with the
    // target's.
    if (::lstat(native.c_str(), &st) != 0) continue;
    bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(native.c_str(), &st) != 0) continue;  // a dangling link is nothing to list
    bool matches = mask.empty() || WildcardMatchW(UpperCaseAscii(name), mask);
    if (!S_ISDIR(st.st_mode)) {
      if (matches) request.Strings->Add(full);
      continue;
    }
    if (!request.FilesOnly && matches) request.Strings->Add(full + separator);
    // Folders are entered even when their own name misses the mask. Skipping links keeps a link to
    // a parent folder from causing endless recursion.
    if (request.Recurse && !link) ListFolder(full + separator, mask, request);
  }
  ::closedir(handle);
}

}  // namespace

void ListFilesW(const std::string& path, TStringList& strings, bool recurse, bool filesOnly) {
  if (path.empty()) return;
  std::string dir, mask;
  size_t sep = LastSeparator(path);
  if (IsPathSeparator(path.back())) {
    dir = path;
  } else if (DirectoryExists(path)) {
    // The added separator follows the one already in the path: "c:\Trees" becomes "c:\Trees\", a
    // bare "Trees" becomes "Trees/".
    dir = path + (sep == std::string::npos ? '/' : path[sep]);
  } else if (sep == std::string::npos) {
    return;
  } else {
    dir = path.substr(0, sep + 1);
    std::string filePart = path.substr(sep + 1);
    // "*.*" means every entry, also names without a dot, so it leaves the mask empty.
    // "Trees\*.qvm" gives the folder "Trees\" and the mask "*.QVM".
    if (filePart != "*.*") mask = UpperCaseAscii(filePart);
  }
  strings.BeginUpdate();
  try {
    ListFolder(dir, mask, TListRequest{recurse, filesOnly, &strings});
  } catch (...) {
    // BeginUpdate must be matched on the error path too, before the exception goes on to the
    // caller.
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

std::string GetAnsiFileName(const std::string& fileName, bool /*create*/) { return NativePath(fileName); }

std::string Z3CompanionName(std::string_view fileName) {
  if (ExtractFileExtUpper(fileName) != "STL") return std::string();
  return ChangeFileExt(fileName, ".z3");
}

bool FileOrZ3Exists(const std::string& fileName) {
  if (FileExists(fileName)) return true;
  std::string twin = Z3CompanionName(fileName);
  return !twin.empty() && FileExists(twin);
}

int32_t FileAttributesOf(const std::string& path) {
  std::string native = NativePath(path);
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return 0;
  // An existing entry has at least one of these bits, so 0 can only mean that nothing was found.
  int32_t attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
  // Asks whether this process's real user may write, rather than reading the mode bits.
  if (::access(native.c_str(), W_OK) != 0) attr |= faReadOnly;
  std::string name = std::filesystem::path(native).filename().string();
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= faHidden;
  return attr;
}

// ---- Temporary files

TTempFile::~TTempFile() { Close(); }

TTempFile::TTempFile(TTempFile&& other) noexcept : fileName_(std::move(other.fileName_)), fd_(other.fd_) {
  // The source must give up both parts: its destructor would otherwise close the descriptor now
  // owned here, and a moved-from string need not be empty.
  other.fileName_.clear();
  other.fd_ = -1;
}

TTempFile& TTempFile::operator=(TTempFile&& other) noexcept {
  if (this != &other) {
    // Releases the descriptor held so far; the file it belonged to stays on disk.
    Close();
    fileName_ = std::move(other.fileName_);
    fd_ = other.fd_;
    other.fileName_.clear();
    other.fd_ = -1;
  }
  return *this;
}

TTempFile TTempFile::Create(std::string_view suffix) {
  TTempFile file;
  std::error_code error;
  std::string dir = std::filesystem::temp_directory_path(error).string();
  if (error || dir.empty()) return file;
  std::string pattern = WithTrailingSlash(dir) + "QVMXXXXXX" + std::string(suffix);
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // The suffix length tells mkostemps where the X characters end, 4 for ".tmp".
  int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return file;
  file.fileName_.assign(buffer.data());
  file.fd_ = fd;
  return file;
}

int TTempFile::ReleaseDescriptor() {
  // With -1 left behind, Close and the destructor no longer touch the descriptor. The name stays,
  // so IsValid remains true.
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void TTempFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Close harmless, such as the destructor's after an explicit one.
  fd_ = -1;
}

void TTempFile::Remove() {
  if (!fileName_.empty()) ::unlink(fileName_.c_str());
  Close();
}

std::string CreateTempFileName() {
  // The descriptor closes when this object goes, but the file stays and keeps the name taken.
  TTempFile file = TTempFile::Create();
  return file.FileName();
}
