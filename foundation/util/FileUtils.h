#pragma once
// File and path helpers. Paths are UTF-8. Stored paths may come in the
// Windows form of older files ("c:\dir\name.ext", "Trees\name.qvm"): every
// routine here accepts "\" as well as "/" as a separator, and routines that
// touch the file system map a drive ("c:\...") onto the data root. Stored
// texts keep their form; NativePath gives the form this system opens.

#include <cstdint>
#include <string>
#include <string_view>

class TStringList;

// File attributes as directory searches report and filter them.
enum : int32_t {
  faReadOnly = 0x01,
  faHidden = 0x02,  // names that begin with "."
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,  // any entry that is not a directory
  faAnyFile = 0x3F,
};

// The size at which the application's error log rolls over.
constexpr int64_t kErrorLogMaxSize = 1048576;

bool IsPathSeparator(char c);

// The extension without its dot, upper case; empty when the last of ".", a
// separator and ":" is not a dot.
std::string ExtractFileExtUpper(std::string_view fileName);
// FileName without its extension: what comes before the last dot that comes
// after the last separator; a dot at the very start of FileName counts not.
std::string RemoveFileExt(std::string_view fileName);
// Path with "/" appended unless it is empty or ends in a separator.
std::string IncludeTrailingSlashW(std::string_view path);
// What follows the last separator or ":", without extension.
std::string ExtractFileNameNoExt(std::string_view path);
// FileName with its extension (if any) replaced by Ext (with its dot).
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
// Everything up to and including the last separator (or ":").
std::string ExtractFilePath(std::string_view fileName);

// The form of a stored path that this system opens: "\" becomes "/", and a
// drive ("c:\..." or "c:/...") stands for the data root.
std::string NativePath(std::string_view stored);
// The folder that stands for the drives of stored paths ("c:\Quorin\",
// "c:\temp\" ...), ending in "/": $WB_DATA_ROOT, else the setting
// "DataRoot" of SOFTWARE\Quorin (the user's store, then the machine-wide
// one), else $XDG_DATA_HOME/workbench, else ~/.local/share/workbench.
std::string GetDataRootDir();
// The folder of the running program, ending in "/"; $WB_PROGRAM_DIR when set
// (tests point it at a folder of their own).
std::string GetApplicationDir();
// Files that the program changes but ships in its folder (skin definitions,
// order information, presets) are kept per user: the name RelativeName
// ("\" or "/" separated) in the user's configuration folder. The first call
// for a file the user has no copy of yet copies the shipped one from the
// program folder, when there is one. The program folder is never written.
std::string UserProgramFileName(std::string_view relativeName);
// The shipped copy of such a file in the program folder.
std::string ShippedProgramFileName(std::string_view relativeName);

bool FileExists(const std::string& fileName);  // an existing entry that is not a folder
bool DirectoryExists(const std::string& dirName);

// The size in bytes; -1 when nothing is found or the name is a folder.
int64_t GetFileSize64(const std::string& fileName);
// Local "YYYY-MM-DD hh.nn.ss".
std::string NowStamp();

// Appends Line and CR LF. When MaxSize > 0 and the log is larger than MaxSize
// bytes it first becomes FileName + ".old" (replacing an older one), so the
// line starts a new log. Never fails: the log must not disturb its caller.
void AppendLogLine(const std::string& fileName, std::string_view line, int64_t maxSize) noexcept;

// Moves a file, across file systems by copying and deleting. With Overwrite
// an existing Dest (even a read-only one) is replaced; without it an existing
// Dest makes the move fail. True on success.
bool FileMoveEx(const std::string& source, const std::string& dest, bool overwrite);
// Copies a file (content, permissions and modification time). An existing
// Dest makes the copy fail unless Overwrite. The copy is written beside Dest
// and moved into place, so a failed copy leaves an existing Dest intact.
bool FileCopyEx(const std::string& source, const std::string& dest, bool overwrite);

// Adds matching entries to Strings (never removes any). Path is a folder
// (ending in a separator, or naming an existing folder), "folder\*.*", or
// "folder\MASK" with "*" and "?" compared in upper case. Files are added as
// folder + name, sub-folders (unless FilesOnly) as folder + name + separator;
// with Recurse each sub-folder is listed with the same mask after its own
// entry. Symbolic links to folders are listed but not entered.
void ListFilesW(const std::string& path, TStringList& strings, bool recurse, bool filesOnly);

// A name that single-byte interfaces can open: on this system every name can
// be opened as it is, so this is the native form of FileName. Create is kept
// for callers and has no effect.
std::string GetAnsiFileName(const std::string& fileName, bool create);

// The ".z3" twin of a ".STL" name (any case), empty for other extensions.
std::string Z3CompanionName(std::string_view fileName);
// FileName exists as a file, or it is a ".STL" name whose ".z3" twin exists.
bool FileOrZ3Exists(const std::string& fileName);

// A new, empty temporary file "QVM......" + Suffix in the user's temporary
// folder, created exclusively with owner-only access and kept open. The file
// stays when the object goes (only the descriptor is closed) unless Remove is
// called. An object that IsValid() false means no file could be had.
class TTempFile {
 public:
  TTempFile() = default;
  ~TTempFile();
  TTempFile(TTempFile&& other) noexcept;
  TTempFile& operator=(TTempFile&& other) noexcept;
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  static TTempFile Create(std::string_view suffix = ".tmp");

  bool IsValid() const { return !fileName_.empty(); }
  const std::string& FileName() const { return fileName_; }
  // The open descriptor (read and write), -1 once closed or released.
  int Descriptor() const { return fd_; }
  // Hands the descriptor to the caller, who closes it.
  int ReleaseDescriptor();
  void Close();
  // Deletes the file and closes the descriptor.
  void Remove();

 private:
  std::string fileName_;
  int fd_ = -1;
};

// The full path of a new, empty temporary file; empty when none can be had.
// The file is created exclusively (never a name that anyone could have taken
// meanwhile) and left in place for the caller.
std::string CreateTempFileName();

// For directory searches (ListFilesA): the attributes of an entry.
int32_t FileAttributesOf(const std::string& path);
