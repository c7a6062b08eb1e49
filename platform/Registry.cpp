/*
 * Keeps a tree of keys and typed values in a text file, one store per root folder. No tree or
 * cache stays in memory: a read loads and parses the store again, and a change takes the store's
 * lock, loads, edits the list, then formats and saves it whole. A registry object holds only its
 * root, its current path and two flags, so a key must be opened before its values can be read or
 * written. Reads do not take the lock. Key paths and value names are compared without regard to
 * ASCII case.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/NumberText.h"
#include "platform/Streams.h"

namespace {

// One value: 's' for a string, 'i' for an integer, with its text.
struct TValue {
  std::string Name;
  char Type = 's';
  std::string Data;
};

// Keys form a flat list with full paths; nesting exists only in the path text. A parent may
// therefore have no entry of its own.
struct TRegistryKey {
  std::string Path;
  std::vector<TValue> Values;
};

std::mutex gMachineFolderLock;
std::string gMachineFolder;

// Folds ASCII letters only, whatever the locale. Other bytes, such as those of UTF-8 letters, must
// match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Either separator is accepted; stored paths use "\" without leading or
// trailing separators.
std::string NormalPath(const std::string& key) {
  std::string out;
  for (char c : key) {
    char s = c == '/' ? '\\' : c;
    // Drops a separator at the start or after another one, so "/A//B/" comes out as "A\B" once the
    // loop below has cut the last one.
    if (s == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += s;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// A leading separator makes the key absolute and the base is ignored. Otherwise base "A" with key
// "B/C" gives "A\B\C", and an empty key gives the base itself.
std::string Join(const std::string& base, const std::string& key) {
  if (!key.empty() && (key[0] == '\\' || key[0] == '/')) return NormalPath(key);
  return NormalPath(base.empty() ? key : base + "\\" + key);
}

// True for the key itself and for anything under it. The separator test keeps "SOFTWARE" from
// counting as below "SOFT": the character at index 4 is "W", not a backslash.
bool IsBelow(const std::string& path, const std::string& key) {
  if (path.size() < key.size()) return false;
  if (!SameText(path.substr(0, key.size()), key)) return false;
  return path.size() == key.size() || path[key.size()] == '\\';
}

// Keeps each key and value on one line. A carriage return must be escaped too, since Parse strips
// one from the end of a line. Data may hold a plain "=" because the parser stops at the first one,
// which ends the name.
std::string Escape(const std::string& s, bool name) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (name && c == '=')
      out += "\\e";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char n = s[++i];
    // Any other escaped character stands for itself, which also turns a doubled backslash back
    // into one.
    out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 'e' ? '=' : n;
  }
  return out;
}

// File form: "[path]" lines open a key; "s:name=text" and "i:name=number"
// lines give its values. Names escape "=" so the first unescaped one ends them.
std::vector<TRegistryKey> Parse(const std::string& text) {
  std::vector<TRegistryKey> keys;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      keys.push_back({Unescape(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    // Lines that fit neither form, or values before the first key, are skipped without an error.
    // As a save rewrites the store from the parsed list, such lines are gone after the next write.
    if (keys.empty() || line.size() < 3 || line[1] != ':' || (line[0] != 's' && line[0] != 'i')) continue;
    size_t eq = std::string::npos;
    // Starts after the "s:" prefix and steps over the character behind a backslash. In
    // "s:a\eb=c=d" the sign at index 6 ends the name, giving name "a=b" and data "c=d".
    for (size_t i = 2; i < line.size(); ++i) {
      if (line[i] == '\\')
        ++i;
      else if (line[i] == '=') {
        eq = i;
        break;
      }
    }
    if (eq == std::string::npos) continue;
    keys.back().Values.push_back({Unescape(line.substr(2, eq - 2)), line[0], Unescape(line.substr(eq + 1))});
  }
  return keys;
}

std::string Format(const std::vector<TRegistryKey>& keys) {
  std::string out;
  for (const TRegistryKey& k : keys) {
    out += "[" + Escape(k.Path, /*name=*/false) + "]\n";
    for (const TValue& v : k.Values)
      out += std::string(1, v.Type) + ":" + Escape(v.Name, /*name=*/true) + "=" + Escape(v.Data, /*name=*/false) + "\n";
  }
  return out;
}

// An empty environment variable counts as unset. For the machine root, a folder set by
// SetMachineRegistryFolder goes before the environment.
std::string FolderOf(TRegistryRoot root) {
  if (root == TRegistryRoot::rrLocalMachine) {
    std::lock_guard<std::mutex> guard(gMachineFolderLock);
    if (!gMachineFolder.empty()) return gMachineFolder;
    const char* env = std::getenv("WB_MACHINE_CONFIG_DIR");
    return env && *env ? env : "/etc/xdg";
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config";
}

// Serialises read-modify-write cycles of all programs on one store. A write
// never goes on without it: two first writes on a fresh account, each
// unlocked, would each keep only its own value.
class TStoreLock {
 public:
  explicit TStoreLock(const std::string& file) {
    std::error_code ec;
    // The error is ignored here because a missing folder makes the open below fail, and that
    // failure is reported.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    // The lock sits on a companion file, so it depends neither on the store existing nor on it
    // remaining the same file.
    fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    int result = -1;
    // A signal can interrupt the wait, so the call is repeated for EINTR; any other error ends the
    // loop.
    if (fd_ >= 0) do
        result = ::flock(fd_, LOCK_EX);
      while (result != 0 && errno == EINTR);
    if (result != 0) {
      // Saved first, as close may change errno. The descriptor is closed by hand because the
      // destructor does not run when a constructor throws.
      int error = errno;
      if (fd_ >= 0) ::close(fd_);
      throw ERegistryException("Unable to lock the settings store " + file + " (" + std::strerror(error) + ")");
    }
  }
  // Closing the descriptor releases the lock. Each instance opens its own, so threads of one
  // program exclude each other too, and taking a second lock on the same store while holding one
  // would wait forever.
  ~TStoreLock() { ::close(fd_); }
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;

 private:
  int fd_ = -1;
};

// A writer killed half way leaves its new store beside the old one ("<store>.
// <16 hex digits>.part"). While the lock is held no other writer has one, so
// any found then is such a leftover.
void RemoveStaleParts(const std::string& file) {
  const std::filesystem::path store(file);
  const std::string prefix = store.filename().string() + ".";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(store.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    // For "registry.txt" the prefix has 13 characters, so a match is 34 long and its first non-hex
    // character after the prefix is the dot at index 29. The ".lock" file fails the length test.
    if (name.size() == prefix.size() + 16 + 5 && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - 5, 5, ".part") == 0 &&
        name.find_first_not_of("0123456789abcdef", prefix.size()) == name.size() - 5) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

std::vector<TRegistryKey> Load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing store reads as one without keys, which is the normal state before the first write.
  if (!in) return {};
  std::stringstream buffer;
  buffer << in.rdbuf();
  return Parse(buffer.str());
}

// Called with the store's lock held.
void Save(const std::string& file, const std::vector<TRegistryKey>& keys) {
  try {
    RemoveStaleParts(file);
    std::string text = Format(keys);
    WriteWholeFile(file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  } catch (const std::exception& e) {
    throw ERegistryException("Unable to write the settings store " + file + " (" + ExceptionMessage(e) + ")");
  }
}

// The pointer leads into the caller's vector and is valid only until keys are added or removed. If
// a path occurs twice, the first entry is used.
TRegistryKey* FindKey(std::vector<TRegistryKey>& keys, const std::string& path) {
  for (TRegistryKey& k : keys)
    if (SameText(k.Path, path)) return &k;
  return nullptr;
}

// Accepts a null key, so the result of FindKey can be passed on unchecked.
const TValue* FindValue(const TRegistryKey* key, const std::string& name) {
  if (!key) return nullptr;
  for (const TValue& v : key->Values)
    if (SameText(v.Name, name)) return &v;
  return nullptr;
}

// The root always exists. A parent exists through its children: a stored "A\B\C" is enough for "A"
// and "A\B".
bool HasKey(const std::vector<TRegistryKey>& keys, const std::string& path) {
  if (path.empty()) return true;
  for (const TRegistryKey& k : keys)
    if (IsBelow(k.Path, path)) return true;
  return false;
}

}  // namespace

void SetMachineRegistryFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(gMachineFolderLock);
  gMachineFolder = folder;
}

TRegistry::TRegistry(TRegistryRoot root) : root_(root) {}

// Worked out anew at each call, so a changed machine folder also affects registry objects that
// already exist.
std::string TRegistry::StoreFileName() const { return FolderOf(root_) + "/quorin/registry.txt"; }

std::string UserSettingsFolder() { return FolderOf(TRegistryRoot::rrCurrentUser) + "/quorin/"; }

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  std::string path = Join(open_ ? current_ : std::string(), key);
  std::string file = StoreFileName();
  // Checked without the lock first, so opening an existing key neither locks nor writes.
  if (!HasKey(Load(file), path)) {
    if (!canCreate) return false;
    TStoreLock lock(file);
    // Loaded again under the lock, since another program may have changed the store after the
    // first check.
    std::vector<TRegistryKey> keys = Load(file);
    if (!FindKey(keys, path)) {
      keys.push_back({path, {}});
      Save(file, keys);
    }
  }
  // Reached only on success; after a failure or an exception the previously open key stays
  // current.
  current_ = path;
  open_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  std::string path = Join(open_ ? current_ : std::string(), key);
  if (!HasKey(Load(StoreFileName()), path)) return false;
  current_ = path;
  open_ = true;
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  current_.clear();
  open_ = false;
  readOnly_ = false;
}

bool TRegistry::KeyExists(const std::string& key) const {
  return HasKey(Load(StoreFileName()), Join(open_ ? current_ : std::string(), key));
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::string path = Join(open_ ? current_ : std::string(), key);
  // The root itself cannot be deleted.
  if (path.empty()) return false;
  std::string file = StoreFileName();
  TStoreLock lock(file);
  std::vector<TRegistryKey> keys = Load(file);
  size_t before = keys.size();
  // Takes the key and everything below it, as no entry may outlive its parent here.
  std::erase_if(keys, [&](const TRegistryKey& k) { return IsBelow(k.Path, path); });
  if (keys.size() == before) return false;
  Save(file, keys);
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
  if (!open_) return false;
  std::vector<TRegistryKey> keys = Load(StoreFileName());
  return FindValue(FindKey(keys, current_), name) != nullptr;
}

bool TRegistry::DeleteValue(const std::string& name) {
  if (!open_ || readOnly_) return false;
  std::string file = StoreFileName();
  TStoreLock lock(file);
  std::vector<TRegistryKey> keys = Load(file);
  TRegistryKey* k = FindKey(keys, current_);
  if (!k) return false;
  size_t before = k->Values.size();
  // Only the inner list changes, so the key pointer stays valid for the count below.
  std::erase_if(k->Values, [&](const TValue& v) { return SameText(v.Name, name); });
  if (k->Values.size() == before) return false;
  Save(file, keys);
  return true;
}

std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> names;
  if (!open_) return names;
  std::vector<TRegistryKey> keys = Load(StoreFileName());
  if (const TRegistryKey* k = FindKey(keys, current_))
    for (const TValue& v : k->Values) names.push_back(v.Name);
  return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  std::vector<std::string> names;
  if (!open_) return names;
  // Skips the current path and its separator. With "SOFTWARE" open, skip is 9 and
  // "SOFTWARE\Quorin\UI" yields "Quorin"; the key's own entry, 8 long, is passed over.
  const size_t skip = current_.empty() ? 0 : current_.size() + 1;
  for (const TRegistryKey& k : Load(StoreFileName())) {
    if (k.Path.size() <= skip || (!current_.empty() && !IsBelow(k.Path, current_))) continue;
    const std::string rest = k.Path.substr(skip);
    const std::string name = rest.substr(0, rest.find('\\'));
    // Several stored paths can share one direct child, so each name is listed once, in the case
    // met first.
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameText(n, name);
    if (!seen) names.push_back(name);
  }
  return names;
}

// The type is not checked: an integer comes back as its text, and a missing value as an empty
// string.
std::string TRegistry::ReadString(const std::string& name) const {
  if (!open_) return std::string();
  std::vector<TRegistryKey> keys = Load(StoreFileName());
  const TValue* v = FindValue(FindKey(keys, current_), name);
  return v ? v->Data : std::string();
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
  std::vector<TRegistryKey> keys = Load(StoreFileName());
  const TValue* v = open_ ? FindValue(FindKey(keys, current_), name) : nullptr;
  if (!v) throw ERegistryException("Invalid data type for '" + name + "'");
  auto n = ParseInt(v->Data);
  // Digits stored as a string are refused, as are an integer's text that does not parse or a
  // number outside 32 bits.
  if (v->Type != 'i' || !n || *n < INT32_MIN || *n > INT32_MAX)
    throw ERegistryException("Invalid data type for '" + name + "'");
  return static_cast<int32_t>(*n);
}

namespace {
// Replaces a value or adds it, creating the key's entry if it exists only through its children or
// was deleted after opening. A replaced value keeps the spelling of its first name.
void Put(const std::string& file, const std::string& path, const std::string& name, char type,
         const std::string& data) {
  TStoreLock lock(file);
  std::vector<TRegistryKey> keys = Load(file);
  TRegistryKey* k = FindKey(keys, path);
  if (!k) {
    keys.push_back({path, {}});
    // Taken after the insertion, which may have moved the elements.
    k = &keys.back();
  }
  for (TValue& v : k->Values)
    if (SameText(v.Name, name)) {
      v.Type = type;
      v.Data = data;
      Save(file, keys);
      return;
    }
  k->Values.push_back({name, type, data});
  Save(file, keys);
}
}  // namespace

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (!open_ || readOnly_) throw ERegistryException("Failed to set data for '" + name + "'");
  Put(StoreFileName(), current_, name, 's', value);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  if (!open_ || readOnly_) throw ERegistryException("Failed to set data for '" + name + "'");
  Put(StoreFileName(), current_, name, 'i', IntToStr(value));
}

std::string ReadInstallationSetting(const std::string& name) {
  for (TRegistryRoot root : {TRegistryRoot::rrCurrentUser, TRegistryRoot::rrLocalMachine}) {
    try {
      TRegistry registry(root);
      if (!registry.OpenKeyReadOnly("SOFTWARE\\Quorin") || !registry.ValueExists(name)) continue;
      // An empty value counts as not set, so an empty user setting lets the machine's one through.
      if (std::string value = registry.ReadString(name); !value.empty()) return value;
    } catch (const Exception&) {
      // An unreadable store holds no setting.
    }
  }
  return std::string();
}
