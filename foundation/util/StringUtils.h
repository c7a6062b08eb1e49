#pragma once
// Text routines shared across the system: locale-free number texts, tolerant
// number parsing, date and time stamps, version comparison, wildcard
// matching, substring removal, host look-up, the model-file name that knows
// compressed ".z3" models, a file listing, and a string list that carries an
// integer per entry.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/StringList.h"

// A string list whose entries carry an integer (kept in the object slot) and
// that can be sorted and searched by it.
class TStringIntegerList : public TStringList {
 public:
  int32_t AddValue(const std::string& s, int32_t value);
  int32_t Value(int32_t index) const;

  // Sorts the entries by value, ascending; equal values end in no defined order.
  void SortByValue();
  // Binary search of a list sorted by value: true when found; Index gets the
  // first entry with Value, or the place where Value would be inserted.
  bool FindValue(int32_t value, int32_t& index) const;
  // An entry with Value, -1 when none: the first one by linear search, or
  // FindValue's answer when the list is sorted by value.
  int32_t IndexOfValue(int32_t value) const;

  // True only directly after SortByValue; every addition clears it.
  bool SortedByValue = false;

 protected:
  void InsertItem(int32_t index, const std::string& s, TObject* object) override;
};

// Digits >= 0: fixed notation with exactly Digits decimals ("1.50"); below 0
// the 23-character scientific form.
std::string FloatToStrDigits(int32_t digits, long double x);
// "." between groups of three digits from 1000 on (1.234.567.890); numbers
// below 1000, negative ones included, are plain decimals.
std::string IntToStrThousands(int32_t n);
// S equals "TRUE" in any letter case.
bool StrIsTrue(std::string_view s);
// The number in S with "." or "," as decimal separator; EConvertError
// ("'<S>' is not a valid floating point value") for a text that is no number.
double StrToFloatAnySeparator(std::string_view s);
bool StartsWithW(std::string_view prefix, std::string_view s);
// S without any occurrence of Sub, including occurrences that removals form
// ("ab" out of "aabb" leaves nothing); an empty Sub returns S.
std::string RemoveAllSubstrings(std::string_view s, std::string_view sub);
// What comes before the first Sub in S; S when Sub does not occur.
std::string TextBefore(std::string_view s, std::string_view sub);

// Local date "yyyy-mm-dd" and time "hh.nn.ss" (hours 00 to 23).
std::string DateStamp();
std::string TimeStamp();
std::string DateStampOf(std::chrono::system_clock::time_point time);
std::string TimeStampOf(std::chrono::system_clock::time_point time);

// Part Index (from 0) of a dot-separated version: -1 when Version contains
// "No version found", 0 when that piece is missing or empty; EConvertError for
// a part that is no number.
int32_t GetVersionPart(int32_t index, std::string_view version);
// Parts 0 to 3 compared in turn: true when Actual is greater at the first
// difference or all four are equal.
bool IsVersionAtLeast(std::string_view required, std::string_view actual);

// Case-sensitive match: "?" is any one character, "*" any run, including none.
bool WildcardMatchW(std::string_view s, std::string_view mask);

// The host's first IPv4 address as "a.b.c.d"; "127.0.0.1" without any look-up
// when the host text contains "THIS COMPUTER" in any case. False (Address
// unchanged) when the look-up fails.
bool ResolveHostAddress(const std::string& host, std::string& address);

// FileName when it exists; else, for a ".STL" name whose ".z3" twin exists,
// that twin; else FileName.
std::string ResolveModelFileName(const std::string& fileName);

// The names of the entries matching Mask + ".*" (or Mask itself) whose
// attributes (FileUtils.h) pass Attr the way a directory search filters them,
// in the order of the file system; with WithPath each name carries Mask's
// directory.
std::unique_ptr<TStringList> ListFilesA(const std::string& mask, int32_t attr, bool withPath);

// ASCII upper case; other bytes (UTF-8 sequences) unchanged.
std::string UpperCaseAscii(std::string_view s);
