#pragma once
// A small table of text values by name and its file: 8-bit text lines
// "name=value" (Windows-1252 in the file, UTF-8 in the table), read with
// comments skipped and "%name%" placeholders expanded from earlier lines.

#include <memory>
#include <string>
#include <string_view>

#include "platform/ObjectRoot.h"
#include "platform/StringList.h"

class TniLookup : public TObject {
 public:
  // Parallel lists: Values[i] belongs to Names[i]. Names are found without
  // regard to letter case.
  TStringList Names;
  TStringList Values;
  // Reading rules of LoadFromFile: comments and lines without "=" skipped,
  // placeholders expanded, the first definition of a name kept.
  bool Strict = true;

  void Clear();
  void Assign(const TniLookup& Source);
  // Nothing for an empty name; a name already present keeps its value.
  void Add(const std::string& Name, const std::string& Value);
  // Nothing for an empty name; appends or replaces.
  void SetValue(const std::string& Name, const std::string& Value);
  // The empty text when the name is absent.
  std::string Lookup(std::string_view Name) const;
  // Clears, then reads the file; EInOutError when it cannot be read (the
  // table then stays empty).
  void LoadFromFile(const std::string& FileName);
};

std::unique_ptr<TniLookup> LoadLookupFromFile(const std::string& FileName);
// One "name=value" line (CR LF) per entry in table order; EInOutError when
// the file cannot be written.
void SaveLookupToFile(const std::string& FileName, const TniLookup& Table);
// Text with each "%name%" replaced by the table's value for the name; a "%"
// without a closing one drops the rest of the text.
std::string ExpandPlaceholders(const TniLookup& Table, std::string_view Text);
// The first item exactly equal to S (letter case counts), -1 when none.
int32_t IndexOfString(const TStringList& List, std::string_view S);
// Value in fixed notation with Decimals decimals (7 significant digits; a
// value with more digits before the point in exponent form) followed by
// UnitText; "-" for a negative value.
std::string FormatValueWithUnit(long double Value, int32_t Decimals, const std::string& UnitText);
