/*
 * Implements text helpers and a string list with integers in its object slots. The list tracks
 * whether it is in value order: SortByValue sets the flag, an insertion clears it, and
 * IndexOfValue picks binary or linear search by it. UpperCaseAscii gives the case-blind
 * comparisons their common form, also for ListFilesA, which passes its names to the case-sensitive
 * WildcardMatchW. Number parsing throws EConvertError, whereas a failed host look-up returns
 * false.
 */
#include "foundation/util/StringUtils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "foundation/util/FileUtils.h"
#include "platform/DateText.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

// ---- TStringIntegerList

namespace {

// The pointer is the number itself and refers to no object, so it must never be dereferenced or
// deleted. Going through intptr_t keeps the sign: -1 comes back as -1.
TObject* ValueSlot(int32_t value) { return reinterpret_cast<TObject*>(static_cast<intptr_t>(value)); }
int32_t SlotValue(const TObject* slot) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(slot)); }

}  // namespace

void TStringIntegerList::InsertItem(int32_t index, const std::string& s, TObject* object) {
  SortedByValue = false;
  TStringList::InsertItem(index, s, object);
}

int32_t TStringIntegerList::AddValue(const std::string& s, int32_t value) { return AddObject(s, ValueSlot(value)); }

int32_t TStringIntegerList::Value(int32_t index) const { return SlotValue(GetObject(index)); }

void TStringIntegerList::SortByValue() {
  CustomSort([](const TStringList& list, int32_t a, int32_t b) {
    int32_t x = SlotValue(list.GetObject(a)), y = SlotValue(list.GetObject(b));
    return x < y ? -1 : x > y ? 1 : 0;
  });
  SortedByValue = true;
}

bool TStringIntegerList::FindValue(int32_t value, int32_t& index) const {
  // An equal value keeps narrowing to the left, so Index lands on the first
  // entry with Value even among several.
  int32_t lo = 0, hi = Count() - 1;
  bool found = false;
  // With values 2, 5, 5, 9 a search for 5 meets it at 1, goes on in the left part and ends with
  // Index 1. A search for 6 ends with Index 3, the place before 9, and returns false.
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int32_t v = Value(mid);
    if (v < value) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (v == value) found = true;
    }
  }
  index = lo;
  return found;
}

int32_t TStringIntegerList::IndexOfValue(int32_t value) const {
  if (SortedByValue) {
    int32_t index;
    return FindValue(value, index) ? index : -1;
  }
  for (int32_t i = 0; i < Count(); ++i)
    if (Value(i) == value) return i;
  return -1;
}

// ---- Numbers and texts

std::string FloatToStrDigits(int32_t digits, long double x) {
  return digits >= 0 ? FormatFixed(x, digits) : FormatScientific(x);
}

std::string IntToStrThousands(int32_t n) {
  std::string digits = IntToStr(n);
  if (n < 1000) return digits;
  std::string out;
  // The first group takes the one to three digits left over: 1234567 has seven, so the lead is 1
  // and the result 1.234.567; 123456 has a lead of 3 and gives 123.456.
  size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (size_t i = lead; i < digits.size(); i += 3) {
    out.push_back('.');
    out.append(digits, i, 3);
  }
  return out;
}

std::string UpperCaseAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool StrIsTrue(std::string_view s) { return UpperCaseAscii(s) == "TRUE"; }

double StrToFloatAnySeparator(std::string_view s) {
  // The decimal separator of this system is always ".": the first "," takes
  // its place, and the text must then be a plain number.
  std::string text(s);
  size_t comma = text.find(',');
  // Thousands separators are not understood: "1,5" gives 1.5, but "1.234,5" becomes "1.234.5",
  // which is no number and throws.
  if (comma != std::string::npos) text[comma] = '.';
  std::optional<double> value = ParseFloat(text);
  if (!value) throw EConvertError("'" + TextExcerpt(s) + "' is not a valid floating point value");
  return *value;
}

bool StartsWithW(std::string_view prefix, std::string_view s) { return s.substr(0, prefix.size()) == prefix; }

std::string RemoveAllSubstrings(std::string_view s, std::string_view sub) {
  std::string out(s);
  if (sub.empty()) return out;
  // Nothing before a removal point can match any more, so a new occurrence
  // must reach into it: searching from there finds the same first occurrence
  // as a search from the start.
  size_t from = 0;
  for (;;) {
    size_t at = out.find(sub, from);
    if (at == std::string::npos) return out;
    out.erase(at, sub.size());
    // Taking "ab" out of "aabb" finds it at 1, leaves "ab" and resumes at 0, where the new
    // occurrence starts. The test keeps the unsigned subtraction from wrapping around.
    from = at >= sub.size() - 1 ? at - (sub.size() - 1) : 0;
  }
}

std::string TextBefore(std::string_view s, std::string_view sub) {
  size_t at = s.find(sub);
  return std::string(at == std::string_view::npos ? s : s.substr(0, at));
}

// ---- Stamps

std::string DateStampOf(std::chrono::system_clock::time_point time) { return ShortDateText(time); }
std::string TimeStampOf(std::chrono::system_clock::time_point time) { return DottedTimeText(time); }
std::string DateStamp() { return DateStampOf(std::chrono::system_clock::now()); }
std::string TimeStamp() { return TimeStampOf(std::chrono::system_clock::now()); }

// ---- Versions

int32_t GetVersionPart(int32_t index, std::string_view version) {
  if (version.find("No version found") != std::string_view::npos) return -1;
  if (index < 0) return 0;
  size_t start = 0;
  for (int32_t i = 0; i < index; ++i) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) return 0;
    start = dot + 1;
  }
  // Behind the last dot find returns npos, and substr cuts the huge count to the end of the text.
  std::string_view part = version.substr(start, version.find('.', start) - start);
  if (part.empty()) return 0;
  std::optional<int64_t> value = ParseInt(part);
  if (!value || *value < INT32_MIN || *value > INT32_MAX)
    throw EConvertError("'" + TextExcerpt(part) + "' is not a valid integer value");
  return static_cast<int32_t>(*value);
}

bool IsVersionAtLeast(std::string_view required, std::string_view actual) {
  for (int32_t i = 0; i < 4; ++i) {
    int32_t r = GetVersionPart(i, required), a = GetVersionPart(i, actual);
    if (a != r) return a > r;
  }
  return true;
}

// ---- Wildcards

bool WildcardMatchW(std::string_view s, std::string_view mask) {
  // Backtracking to the last "*" only: a later "*" can absorb whatever an
  // earlier one would have, so this decides exactly what trying every split
  // decides, in time linear in |S| x |Mask| at worst.
  size_t si = 0, mi = 0;
  size_t starMask = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    // Tested before the literal comparison, so that a "*" occurring in S cannot use up the mask's
    // star as an ordinary character.
    if (mi < mask.size() && mask[mi] == '*') {
      starMask = mi++;
      starS = si;
    } else if (mi < mask.size() && (mask[mi] == '?' || mask[mi] == s[si])) {
      ++mi;
      ++si;
    } else if (starMask != std::string_view::npos) {
      // The last star takes one more character and the mask restarts behind it. For "aab" against
      // "*ab" the first try fails at the second "a"; the star then absorbs one "a" and the rest
      // matches.
      mi = starMask + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (mi < mask.size() && mask[mi] == '*') ++mi;
  return mi == mask.size();
}

// ---- Host look-up

bool ResolveHostAddress(const std::string& host, std::string& address) {
  if (UpperCaseAscii(host).find("THIS COMPUTER") != std::string::npos) {
    address = "127.0.0.1";
    return true;
  }
  addrinfo hints{};
  // Only IPv4 results are asked for, which is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return false;
  const auto* in = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
  char text[INET_ADDRSTRLEN];
  // Converted before freeaddrinfo, because in points into the result list.
  bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
  freeaddrinfo(result);
  if (ok) address = text;
  return ok;
}

// ---- Model files and listing

std::string ResolveModelFileName(const std::string& fileName) {
  if (FileExists(fileName)) return fileName;
  std::string twin = Z3CompanionName(fileName);
  // When neither file exists the caller gets its own name back, so the result does not prove that
  // a file is there.
  return !twin.empty() && FileExists(twin) ? twin : fileName;
}

std::unique_ptr<TStringList> ListFilesA(const std::string& mask, int32_t attr, bool withPath) {
  auto list = std::make_unique<TStringList>();
  std::string dir = ExtractFilePath(mask);
  std::string namePattern = UpperCaseAscii(std::string_view(mask).substr(dir.size()));
  std::string native = NativePath(dir.empty() ? "." : dir);
  // Entries with hidden, system or folder attributes are found only when Attr
  // asks for them; plain files always.
  const int32_t extraAttributes = faHidden | faSysFile | faDirectory;
  std::string withExt = namePattern + ".*";
  std::error_code error;
  // Given the error code, a folder that cannot be opened yields an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(native, error)) {
    std::string name = entry.path().filename().string();
    std::string upper = UpperCaseAscii(name);
    // The mask "part" finds "part.stl" through "PART.*" and a file named just "part" through the
    // bare pattern.
    if (!WildcardMatchW(upper, withExt) && !WildcardMatchW(upper, namePattern)) continue;
    int32_t a = FileAttributesOf(entry.path().string());
    // Rejects an entry that has one of the three attributes without Attr asking for it: with Attr
    // = faDirectory a plain folder passes, a hidden one does not.
    if ((a & ~attr & extraAttributes) != 0) continue;
    list->Add(withPath ? dir + name : name);
  }
  return list;
}
