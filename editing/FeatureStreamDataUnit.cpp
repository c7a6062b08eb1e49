#include "editing/FeatureStreamDataUnit.h"

#include <pugixml.hpp>

#include "foundation/persistence/niPropertyUnit.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"

void WriteStreamVector(TByteWriter& out, const TVector3f& v) {
  out.WriteF32(v.X);
  out.WriteF32(v.Y);
  out.WriteF32(v.Z);
}

TVector3f ReadStreamVector(TByteReader& in) {
  const float x = in.ReadF32(), y = in.ReadF32(), z = in.ReadF32();
  return {x, y, z};
}

void WriteUtf16Lines(TByteWriter& out, const std::vector<std::string>& lines) {
  out.WriteU16(0xFEFF);
  for (const std::string& line : lines) {
    for (char16_t unit : Utf8ToUtf16(line)) out.WriteU16(unit);
    out.WriteU16(u'\r');
    out.WriteU16(u'\n');
  }
}

std::vector<std::string> ReadUtf16Lines(TByteReader& in) {
  std::u16string text;
  bool swapped = false;
  bool first = true;
  while (in.Remaining() >= 2) {
    char16_t unit = in.ReadU16();
    if (swapped) unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
    if (first) {
      first = false;
      if (unit == 0xFEFF) continue;
      if (unit == 0xFFFE) {
        swapped = true;
        continue;
      }
    }
    text.push_back(unit);
  }
  if (in.Remaining() > 0) in.Skip(static_cast<size_t>(in.Remaining()));
  std::vector<std::string> lines;
  std::u16string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(Utf16ToUtf8(line));
      line.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(Utf16ToUtf8(line));
  return lines;
}

void XMLWriteStringList(pugi::xml_node node, const std::string& name, const std::vector<std::string>& lines) {
  pugi::xml_node list = node.append_child("StringList");
  list.append_attribute("name") = name.c_str();
  for (const std::string& line : lines) XMLWriteWideString(list, std::string(), line, /*utf8=*/true);
}

void XMLReadStringList(pugi::xml_node node, const std::string& name, std::vector<std::string>& lines) {
  pugi::xml_node list = XMLFindNamedChild(node, name);
  if (!list) return;
  if (std::string(list.name()) != "StringList") throw Exception("Invalid list node for list " + name);
  lines.clear();
  for (pugi::xml_node item = list.child("String"); item; item = item.next_sibling("String")) {
    std::string text = ReadUtf8SpelledAsSingleBytes(item.attribute("value").value());
    if (!IsValidUtf8(text)) throw Exception("The string list " + name + " is not valid UTF-8");
    lines.push_back(std::move(text));
  }
}

std::string FileTimePrefix(const std::string& stopText) { return stopText + " ;"; }

std::string StripFileStatus(const std::string& entry) {
  const size_t start = entry.find_first_not_of(" \t");
  std::string name = start == std::string::npos ? std::string() : entry.substr(start);
  const std::string error = kFileErrorPrefix;
  if (name.compare(0, error.size(), error) == 0) return name.substr(error.size());
  // "Time " digits "." digits "  ;"
  if (name.compare(0, 5, "Time ") != 0) return name;
  size_t i = 5;
  bool digits = false;
  while (i < name.size() && ((name[i] >= '0' && name[i] <= '9') || name[i] == '.' || name[i] == '-')) {
    digits = digits || name[i] != '.';
    ++i;
  }
  const size_t blanks = i;
  while (i < name.size() && name[i] == ' ') ++i;
  if (!digits || i == blanks || i >= name.size() || name[i] != ';') return name;
  return name.substr(i + 1);
}
