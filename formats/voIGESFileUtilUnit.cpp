/*
 * Reads and builds the fixed 80-column lines of IGES files. For import, the line functions find a
 * line by section letter and sequence number and cut it into tokens, while TIGESParameterReader
 * draws one text after another from next_, converts it and raises an error when it is missing or
 * malformed. For export, IGESWriteEntity collects parameters in a line buffer, appends the full
 * lines to the list and then inserts the entity's two directory lines at DInsert. The counters
 * DInsert, DNext and PNext run on from entity to entity, so the same variables must be passed each
 * time.
 */
#include "formats/voIGESFileUtilUnit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "geometry/niUtilUnit.h"
#include "platform/NumberText.h"
#include "platform/StringList.h"

namespace {

// Room for parameter data; the 8-digit directory number, the letter P and 7 sequence digits fill
// the line up to column 80.
constexpr size_t kParameterColumns = 64;

// First and Last count from 1 and are both included; a line that ends early gives a shorter or
// empty piece.
std::string_view Columns(std::string_view Line, size_t First, size_t Last) {
  if (Line.size() < First) return {};
  return Line.substr(First - 1, Last - First + 1);
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Sequence7(int32_t Number) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%07u", static_cast<unsigned>(Number));
  return buf;
}

// A decimal integer with an optional sign that fits 32 bits; -1 otherwise.
bool ParseDecimal(std::string_view Text, int32_t& Value) {
  const std::string_view t = TrimBlanks(Text);
  const size_t start = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  bool ok = start < t.size();
  int64_t v = 0;
  for (size_t i = start; ok && i < t.size(); ++i) {
    // The limit is tested after each digit, so v stays far from overflowing 64 bits however long
    // the text is.
    ok = t[i] >= '0' && t[i] <= '9' && (v = v * 10 + (t[i] - '0')) <= std::numeric_limits<int32_t>::max();
  }
  // t[0] is read only when ok is set, which implies a non-empty text. As -1 is also a valid value,
  // callers need the returned flag to tell failure.
  Value = ok ? static_cast<int32_t>(t[0] == '-' ? -v : v) : -1;
  return ok;
}

}  // namespace

std::string IGESFindLine(char Letter, int32_t Number, const TStringList& Lines) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(Letter)));
  // Starting at index Number skips lines that cannot match: in a section numbered from 1 with at
  // least one line before it, sequence number n sits at index n or later.
  for (int32_t i = std::max(Number, 0); i < Lines.Count(); ++i) {
    const std::string& line = Lines[i];
    // The section letter is in column 73, index 72.
    if (line.size() < 73) continue;
    if (std::toupper(static_cast<unsigned char>(line[72])) != letter) continue;
    if (IGESLineSequenceNumber(line) == Number) return line;
  }
  return std::string();
}

int32_t IGESLineSequenceNumber(std::string_view Line) {
  const std::string_view digits = TrimBlanks(Columns(Line, 74, 80));
  int32_t value = -1;
  if (digits.empty()) return -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole field must be digits: 0000012 gives 12, while 12A gives -1 instead of 12.
  if (ec != std::errc() || end != digits.data() + digits.size()) return -1;
  return value;
}

// On a parameter line the result still includes the owner's directory number in columns 65 to 72.
std::string IGESLineData(std::string_view Line) {
  return std::string(Line.substr(0, std::min<size_t>(Line.size(), 72)));
}

// Removes the token and its delimiter from Text: " 12,3;" with the delimiters ",;" returns "12"
// and leaves "3;". Without a delimiter Text stays unchanged, whereas an empty field also returns
// an empty string but shortens Text.
std::string IGESNextToken(std::string& Text, std::string_view Delimiters) {
  const size_t at = Text.find_first_of(Delimiters);
  if (at == std::string::npos) return std::string();
  std::string token = Text.substr(0, at);
  Text.erase(0, at + 1);
  const size_t first = token.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : token.substr(first);
}

std::string IGESHollerithText(std::string_view Text) {
  size_t i = 0;
  uint64_t n = 0;
  // Stopping once n exceeds the text length keeps a long run of digits from overflowing; such a
  // count fails the checks below.
  while (i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i])) && n <= Text.size()) {
    n = n * 10 + static_cast<uint64_t>(Text[i] - '0');
    ++i;
  }
  if (i == 0 || i >= Text.size() || (Text[i] != 'H' && Text[i] != 'h')) return std::string();
  if (Text.size() - i - 1 < n) return std::string();
  // Exactly n characters follow the H, so "3Habcdef" gives "abc".
  return std::string(Text.substr(i + 1, n));
}

// Blank fields and the listed marker texts, compared without regard to case, count as 0 and
// succeed; other text that is no integer gives false with Value -1.
bool IGESStrToIntField(std::string_view Text, int32_t& Value) {
  const std::string_view t = TrimBlanks(Text);
  std::string upper(t);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.empty() || upper == "< N:A: >" || upper == "(**)" || upper == "??") {
    Value = 0;
    return true;
  }
  return ParseDecimal(t, Value);
}

// ---------------------------------------------------------------------------

void TIGESParameterReader::CheckEntityType() {
  std::string first;
  next_(first);
  int32_t value = 0;
  if (!ParseDecimal(first, value) || value != type_)
    throw EIGESError("Error: IGES Parameter section number (" + std::to_string(type_) + ") is wrong.");
}

std::string TIGESParameterReader::Text() {
  std::string s;
  next_(s);
  return s;
}

std::string TIGESParameterReader::Required(const char* What) {
  std::string s = Text();
  // An empty field is treated like the end of the record; one that may be left out has to be read
  // with OptionalInt or Text.
  if (s.empty())
    throw EIGESError("IGES import error: the parameters of entity " + std::to_string(type_) + " end before its " +
                     What);
  return s;
}

namespace {

int32_t ToInt(const std::string& s) {
  int32_t v = 0;
  if (!ParseDecimal(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

}  // namespace

int32_t TIGESParameterReader::Int(const char* What) { return ToInt(Required(What)); }

int32_t TIGESParameterReader::OptionalInt(int32_t Default) {
  const std::string s = Text();
  return s.empty() ? Default : ToInt(s);
}

float TIGESParameterReader::Real(const char* What) {
  const std::string s = Required(What);
  const long double v = IGESStrToFloat(TrimBlanks(s));
  const float f = static_cast<float>(v);
  // Tested after narrowing, so a number beyond the single range, such as 1E39, is refused.
  if (!std::isfinite(f)) throw EConvertError("'" + s + "' is not a valid IGES real of a single");
  return f;
}

TVector3f TIGESParameterReader::Point(const char* What) {
  TVector3f p;
  p.X = Real(What);
  p.Y = Real(What);
  p.Z = Real(What);
  return p;
}

// Rejects negative counts as well as those above the caller's Max, so the result can serve as a
// loop bound.
int32_t TIGESParameterReader::Count(const char* What, int64_t Max) {
  const int32_t n = Int(What);
  if (n < 0 || n > Max)
    throw EIGESError("IGES import error: entity " + std::to_string(type_) + " has an invalid " + What + " (" +
                     std::to_string(n) + ")");
  return n;
}

// The storage grows with the parameters actually read, so a count that the
// data does not back fails at the record delimiter instead of reserving it.
std::vector<float> TIGESParameterReader::Reals(int64_t Count, const char* What) {
  std::vector<float> out;
  for (int64_t i = 0; i < Count; ++i) out.push_back(Real(What));
  return out;
}

std::vector<TVector3f> TIGESParameterReader::Points(int64_t Count, const char* What) {
  std::vector<TVector3f> out;
  for (int64_t i = 0; i < Count; ++i) out.push_back(Point(What));
  return out;
}

void TIGESParameterReader::Skip(int64_t Count, const char* What) {
  // Skipped parameters must still be present: an empty one raises EIGESError.
  for (int64_t i = 0; i < Count; ++i) Required(What);
}

// ---------------------------------------------------------------------------

namespace {

// Pads the data to 64 columns, so that owner, letter and sequence number land in their fixed
// places, then advances PNext and empties the buffer for the next line.
void FlushParameterLine(TStringList& Lines, std::string& Line, int32_t& PNext, int32_t DE) {
  if (Line.size() < kParameterColumns) Line.append(kParameterColumns - Line.size(), ' ');
  char owner[16];
  std::snprintf(owner, sizeof owner, "%08u", static_cast<unsigned>(DE));
  Lines.Add(Line + owner + "P" + Sequence7(PNext));
  ++PNext;
  Line.clear();
}

}  // namespace

void IGESAddParameter(TStringList& Lines, std::string& Line, int32_t& PNext, const std::string& Text, int32_t DE) {
  if (Text.size() + 1 > kParameterColumns)
    throw EIGESError("IGES export error: a parameter is longer than a parameter line");
  // A parameter is not split across lines. With 60 characters buffered, "1234" and its comma would
  // make 65, so the line is flushed first.
  if (Line.size() + Text.size() + 1 > kParameterColumns) FlushParameterLine(Lines, Line, PNext, DE);
  Line += Text;
  Line += ',';
}

std::string IGESIntText(int64_t Value) { return std::to_string(Value); }

std::string IGESRealText(double Value, int32_t Decimals) {
  // Raised before formatting, so that no text for infinity or NaN reaches the file.
  if (!std::isfinite(Value)) throw EIGESError("IGES export error: a value is not a finite number");
  return FormatFixed(Value, Decimals);
}

void IGESAddIntParameter(TStringList& Lines, std::string& Line, int32_t& PNext, int64_t Value, int32_t DE) {
  IGESAddParameter(Lines, Line, PNext, IGESIntText(Value), DE);
}

void IGESAddRealParameter(TStringList& Lines, std::string& Line, int32_t& PNext, double Value, int32_t Decimals,
                          int32_t DE) {
  IGESAddParameter(Lines, Line, PNext, IGESRealText(Value, Decimals), DE);
}

void IGESEndParameters(TStringList& Lines, std::string& Line, int32_t& PNext, int32_t DE) {
  // The last comma becomes the record's closing semicolon, which keeps the line within its 64
  // columns.
  if (!Line.empty() && Line.back() == ',')
    Line.back() = ';';
  else
    Line += ';';
  FlushParameterLine(Lines, Line, PNext, DE);
}

// Each line has nine fields of 8 columns, then D and a 7-digit number. The second holds the count
// of parameter lines as PNext - P0, so P0 = 10 and PNext = 13 give 3; the parameters must
// therefore be written beforehand.
void IGESInsertDirectoryEntry(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t EntityType, int32_t P0,
                              int32_t PNext, int32_t Form, bool Dependent) {
  const int32_t d0 = DNext;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%8u%8u%8u%8u%8u%8u%8u%8u%sD%07u", static_cast<unsigned>(EntityType),
                static_cast<unsigned>(P0), 0u, 1u, 0u, 0u, 0u, 0u, Dependent ? "00010000" : "00000000",
                static_cast<unsigned>(d0));
  Lines.Insert(DInsert++, buf);
  std::snprintf(buf, sizeof buf, "%8u%8u%8u%8u%8u%8u%8u        %8uD%07u", static_cast<unsigned>(EntityType), 0u, 7u,
                static_cast<unsigned>(PNext - P0), static_cast<unsigned>(Form), 0u, 0u, 1u,
                static_cast<unsigned>(d0 + 1));
  Lines.Insert(DInsert++, buf);
  // An entry takes two sequence numbers, one for each of its lines.
  DNext += 2;
}

int32_t IGESWriteEntity(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent,
                        int32_t EntityType, int32_t Form, const TIGESParameterWriter& Parameters) {
  const int32_t p0 = PNext;
  // Taken before any output because every parameter line carries it. Parameters must not write
  // another entity through the same counters: DNext would move on, and the directory entry would
  // no longer match d0. Entities it refers to have to be written before this call.
  const int32_t d0 = DNext;
  std::string line;
  IGESAddIntParameter(Lines, line, PNext, EntityType, d0);
  Parameters([&](const std::string& Text) { IGESAddParameter(Lines, line, PNext, Text, d0); });
  IGESEndParameters(Lines, line, PNext, d0);
  IGESInsertDirectoryEntry(Lines, DInsert, DNext, EntityType, p0, PNext, Form, Dependent);
  return d0;
}
