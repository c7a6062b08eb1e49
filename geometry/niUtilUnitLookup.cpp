// The name/value table and its 8-bit text file.

#include "geometry/niUtilUnitLookup.h"

#include <vector>

#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"

namespace {

// Keeps a table of text values in two parallel lists and moves it between memory and an 8-bit
// file. Loading runs from ReadLines, which decodes and splits the bytes, through TrimBlanks and
// ExpandPlaceholders into the lists; saving walks the names and encodes the whole text once at the
// end. Names and Values must grow together, because a value is found by the index of its name. An
// exact string search and the text form of a number with its unit stand apart from the table.
std::string_view TrimBlanks(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// The file's lines as UTF-8, split at CR LF, LF or CR.
std::vector<std::string> ReadLines(const std::string& fileName) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(fileName);
  } catch (const EFOpenError& e) {
    throw EInOutError(e.what());
  }
  const std::string text = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text, start, i - start);
    // CR LF counts as one break: in "a\r\nb" the CR ends "a", the LF is stepped over and start
    // becomes 3, so no empty line appears in between.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last break is still a line, while a file ending in a break gets no extra empty
  // one.
  if (start < text.size()) lines.emplace_back(text, start);
  return lines;
}

}  // namespace

void TniLookup::Clear() {
  Names.Clear();
  Values.Clear();
}

void TniLookup::Assign(const TniLookup& Source) {
  // Clear would empty the source too if both were the same table.
  if (&Source == this) return;
  Clear();
  for (int32_t i = 0; i < Source.Names.Count(); ++i) {
    Names.Add(Source.Names[i]);
    Values.Add(i < Source.Values.Count() ? Source.Values[i] : std::string());
  }
}

void TniLookup::Add(const std::string& Name, const std::string& Value) {
  if (Name.empty() || Names.IndexOf(Name) >= 0) return;
  Names.Add(Name);
  Values.Add(Value);
}

void TniLookup::SetValue(const std::string& Name, const std::string& Value) {
  if (Name.empty()) return;
  const int32_t i = Names.IndexOf(Name);
  if (i < 0) {
    Names.Add(Name);
    Values.Add(Value);
  } else {
    Values.Put(i, Value);
  }
}

std::string TniLookup::Lookup(std::string_view Name) const {
  const int32_t i = Names.IndexOf(Name);
  return i >= 0 && i < Values.Count() ? Values[i] : std::string();
}

void TniLookup::LoadFromFile(const std::string& FileName) {
  Clear();
  for (const std::string& line : ReadLines(FileName)) {
    const size_t eq = line.find('=');
    if (Strict) {
      if (line.size() < 2 || line[0] == '#' || eq == std::string::npos) continue;
      const std::string name(TrimBlanks(std::string_view(line).substr(0, eq)));
      // The table is still being filled, so a placeholder sees just the lines above: after "W=10",
      // the line "Size=%W% mm" is stored as "10 mm".
      Add(name, ExpandPlaceholders(*this, TrimBlanks(std::string_view(line).substr(eq + 1))));
    } else if ((!line.empty() && line[0] == '#') || eq == std::string::npos) {
      // Appended directly because Add refuses an empty name; the whole line becomes the value and
      // keeps its place in the order.
      Names.Add("");
      Values.Add(line);
    } else {
      Names.Add(std::string(TrimBlanks(std::string_view(line).substr(0, eq))));
      Values.Add(std::string(TrimBlanks(std::string_view(line).substr(eq + 1))));
    }
  }
}

std::unique_ptr<TniLookup> LoadLookupFromFile(const std::string& FileName) {
  auto table = std::make_unique<TniLookup>();
  table->LoadFromFile(FileName);
  return table;
}

void SaveLookupToFile(const std::string& FileName, const TniLookup& Table) {
  std::string text;
  for (int32_t i = 0; i < Table.Names.Count(); ++i)
    text += Table.Names[i] + "=" + Table.Lookup(Table.Names[i]) + "\r\n";
  // Characters the code page lacks become '?', so the 8-bit conversion
  // cannot fail.
  const std::string bytes = Utf8ToCp1252(NarrowToCodePage(text)).value_or(std::string());
  try {
    WriteWholeFile(FileName, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  } catch (const EStreamError& e) {
    throw EInOutError(e.what());
  }
}

std::string ExpandPlaceholders(const TniLookup& Table, std::string_view Text) {
  std::string out;
  size_t i = 0;
  while (i < Text.size()) {
    if (Text[i] != '%') {
      out += Text[i++];
      continue;
    }
    const size_t close = Text.find('%', i + 1);
    if (close == std::string_view::npos) break;
    // The inserted value is not scanned again. In "a%b%c" with b = 1, close is 3 and i resumes at
    // 4, giving "a1c".
    out += Table.Lookup(Text.substr(i + 1, close - i - 1));
    i = close + 1;
  }
  return out;
}

int32_t IndexOfString(const TStringList& List, std::string_view S) {
  for (int32_t i = 0; i < List.Count(); ++i)
    if (List[i] == S) return i;
  return -1;
}

std::string FormatValueWithUnit(long double Value, int32_t Decimals, const std::string& UnitText) {
  if (Value < 0) return "-";
  // The digits are read as 0.Digits times ten to Exponent: 1234.56789 gives 1234568 with exponent
  // 4, is rebuilt as 1234.568 and prints with one decimal as 1234.6.
  const TDecimalDigits d = DecimalDigits(Value, 7);
  if (d.Exponent > 7) return FormatGeneral(Value, 7) + UnitText;
  // Digits past the seventh significant one show as zeros.
  const long double rounded =
      d.Digits.empty() ? 0.0L : ParseExtended("0." + d.Digits + "E" + IntToStr(d.Exponent)).value_or(Value);
  return FormatFixed(rounded, Decimals) + UnitText;
}
