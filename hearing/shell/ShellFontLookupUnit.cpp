/*
 * Finds the TrueType file of a font face by searching the settings store and fontconfig, and
 * caches the key and folder it finds. FindFontRegistryKey and FindFontDirectory answer from the
 * cache first and search only when it is empty. GetFontFilePath takes both answers as arguments
 * and maps the face to a file by trying the names from ShellFontValueNames in order. Store
 * exceptions caught here become empty or false results, so callers test the result.
 */
#include "hearing/shell/ShellFontLookupUnit.h"

#include <algorithm>
#include <utility>

#include "platform/Registry.h"
#include "tools/qeTTFOutlineSourceUnit.h"
#include "tools/qeTTFontUnit.h"

const char* const ShellFontsKeyPath = "SOFTWARE\\Quorin\\Fonts";
const char* const ShellFontDirectoryValue = "font directory";
const char* const ShellFontRegistryKeyValue = "font registry key";

namespace {

// Only A to Z change; other bytes stay as they are, so accented letters match only in the same
// case.
std::string ShellFontLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Key paths compared without regard to case or separator.
std::string ShellFontKeyForm(const std::string& s) {
  // Outer separators are dropped as well: "/SOFTWARE/Fonts/" becomes "software\fonts".
  std::string out = ShellFontLower(s);
  std::replace(out.begin(), out.end(), '/', '\\');
  while (!out.empty() && out.back() == '\\') out.pop_back();
  while (!out.empty() && out.front() == '\\') out.erase(out.begin());
  return out;
}

// A missing key and a failed read both come back empty, which the finders treat as not cached.
std::string ReadShellFontValue(const char* name) {
  try {
    TRegistry reg(TTFontRegistryRoot);
    if (!reg.OpenKeyReadOnly(ShellFontsKeyPath)) return std::string();
    return reg.ReadString(name);
  } catch (const Exception&) {
    return std::string();
  }
}

// The cache is a convenience: a store that cannot be written only means the
// next lookup searches again.
void StoreShellFontValue(const char* name, const std::string& value) {
  // FindFontDirectory stores its result without checking it and relies on this test to keep an
  // empty answer out of the cache.
  if (value.empty()) return;
  try {
    TRegistry reg(TTFontRegistryRoot);
    if (reg.OpenKey(ShellFontsKeyPath, true)) reg.WriteString(name, value);
  } catch (const Exception&) {
  }
}

// The values of a key: the store's own, and for the font key every face
// fontconfig lists.
std::vector<std::pair<std::string, std::string>> ShellFontKeyValues(const std::string& key) {
  // Declared outside the try, so values read before an exception are kept.
  std::vector<std::pair<std::string, std::string>> values;
  try {
    TRegistry reg(TTFontRegistryRoot);
    if (reg.OpenKeyReadOnly(key))
      for (const std::string& name : reg.GetValueNames()) values.emplace_back(name, reg.ReadString(name));
  } catch (const Exception&) {
  }
  // Fontconfig's faces go after the store's values, so the store wins when both carry the same
  // name.
  if (ShellFontKeyForm(key) == ShellFontKeyForm(TTFontRegistryKey))
    for (auto& face : TrueTypeFaces()) values.push_back(std::move(face));
  return values;
}

// Keeps the separator: "C:\Fonts\a.ttf" gives "C:\Fonts\", and a bare file name gives an empty
// folder.
std::string FolderOf(const std::string& file) {
  const size_t cut = file.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
}

std::string WithSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
  // The separator the folder already uses, "/" for a folder of this system.
  return folder + (folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos ? "\\" : "/");
}

}  // namespace

// Callers stop at the first name that matches, so the order is the ranking. An upright face yields
// 6 names and a bold one 7.
std::vector<std::string> ShellFontValueNames(const TShellFontFace& Face) {
  std::vector<std::string> styles;
  if (Face.Bold && Face.Italic)
    styles = {"Bold Italic", "Bold Oblique"};
  else if (Face.Bold)
    styles = {"Bold"};
  else if (Face.Italic)
    styles = {"Italic", "Oblique"};
  std::vector<std::string> names;
  names.push_back(Face.Name + " (TrueType)");
  for (const std::string& style : styles) names.push_back(Face.Name + " " + style + " (TrueType)");
  for (const char* upright : {"Regular", "Book", "Roman", "Normal", "Medium"})
    names.push_back(Face.Name + " " + upright + " (TrueType)");
  return names;
}

std::string FindFontRegistryKey(const TShellFontFace& Face) {
  const std::string stored = ReadShellFontValue(ShellFontRegistryKeyValue);
  // The cached key is returned whatever the face is, so one successful search serves later faces
  // too.
  if (!stored.empty()) return stored;
  if (Face.Name.empty()) return std::string();
  for (const std::string& name : ShellFontValueNames(Face)) {
    std::string key;
    bool found = false;
    FindRegistryText(TTFontRegistryRoot, "SOFTWARE", 0, key, found, ShellFontLower(name));
    if (found && !key.empty()) {
      StoreShellFontValue(ShellFontRegistryKeyValue, key);
      return key;
    }
  }
  return std::string();
}

std::string FindFontDirectory(const TShellFontFace& Face, bool TrySystemFolder) {
  const std::string stored = ReadShellFontValue(ShellFontDirectoryValue);
  // A folder saved through WriteFontKey may lack its final separator, so it is added on reading.
  if (!stored.empty()) return WithSeparator(stored);
  if (Face.Name.empty()) return std::string();
  std::string folder;
  if (TrySystemFolder) folder = FolderOf(TrueTypeFontFile(Face.Name));
  // The data may be written with either separator, so "fonts\arial.ttf" is tried before
  // "fonts/arial.ttf". A folder already found ends the loop before any search.
  for (const char* separator : {"\\", "/"}) {
    if (!folder.empty()) break;
    std::string data;
    bool found = false;
    FindRegistryText(TTFontRegistryRoot, "SOFTWARE", 1, data, found,
                     std::string("fonts") + separator + ShellFontLower(Face.Name) + ".ttf");
    if (found) folder = FolderOf(data);
  }
  StoreShellFontValue(ShellFontDirectoryValue, folder);
  return folder;
}

bool GetFontFilePath(const std::string& Directory, const std::string& RegistryKey, const TShellFontFace& Face,
                     std::string& Path) {
  Path.clear();
  if (RegistryKey.empty() || Face.Name.empty()) return false;
  const std::vector<std::pair<std::string, std::string>> values = ShellFontKeyValues(RegistryKey);
  // Names form the outer loop, so a better-ranked name wins even if its value is listed later in
  // the key. Values with empty data are passed over.
  for (const std::string& wanted : ShellFontValueNames(Face)) {
    const std::string lowered = ShellFontLower(wanted);
    for (const auto& [name, data] : values)
      if (ShellFontLower(name) == lowered && !data.empty()) {
        Path = JoinFontPath(WithSeparator(Directory), data);
        return true;
      }
  }
  return false;
}

bool WriteFontKey(const std::string& Directory) {
  try {
    TRegistry reg(TTFontRegistryRoot);
    if (!reg.OpenKey(ShellFontsKeyPath, true)) return false;
    // An empty value would also count as absent, but deleting it leaves nothing behind in the key.
    if (Directory.empty())
      reg.DeleteValue(ShellFontDirectoryValue);
    else
      reg.WriteString(ShellFontDirectoryValue, Directory);
    return true;
  } catch (const Exception&) {
    return false;
  }
}
