/*
 * Decides whether a text can stand as a single file or folder name, and turns a refusal into an
 * EUnsafeName whose message quotes the text.
 */
#include "skins/SafeNameUnit.h"

#include <cctype>

bool IsSafeNamePart(std::string_view name) {
  // ".." is refused anywhere, so "a..b" fails as well; an empty name passes.
  if (name == "." || name.find("..") != std::string_view::npos) return false;
  // A drive ("c:") would make the stored path name another root.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters.
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

void CheckNamePart(const std::string& name, const std::string& what) {
  if (IsSafeNamePart(name)) return;
  std::string shown = TextExcerpt(name);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  throw EUnsafeName("The " + what + " \"" + shown +
                    "\" cannot be used in a file name: it must not contain \"/\", \"\\\", \"..\", a drive or control "
                    "characters.");
}
