// TMatrix's own files: a text form and a binary form, both listing the
// elements row by row behind a header whose first line carries the magic word.

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "foundation/math/lyMatrixUnit.h"
#include "platform/ByteIO.h"
#include "platform/DateText.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"

namespace {

constexpr std::string_view kMagicWord = "TMatrixMagic";
constexpr std::string_view kBinaryHeader = "% TMatrixMagic 1.0 Binary ";

// Lines end with CR LF, CR or LF; the last terminator opens no further line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// Words are runs of characters up to the next space, leading spaces skipped.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) break;
    size_t end = line.find(' ', i);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// Blanks and control characters at both ends go.
std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string ElementText(double value) {
  std::string text = FormatGeneral(value, 15);
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

[[noreturn]] void Malformed(const std::string& fileName, const std::string& reason) {
  throw EReadError("Matrix file \"" + fileName + "\" is malformed: " + reason);
}

int32_t ParseCount(std::string_view word, const std::string& fileName, const char* what) {
  std::optional<int64_t> v = word.empty() ? std::nullopt : ParseInt(word);
  if (!v || *v < 0 || *v > INT32_MAX) Malformed(fileName, std::string("bad ") + what + " count");
  return static_cast<int32_t>(*v);
}

}  // namespace

bool TMatrix::SaveToFile(const std::string& fileName, bool ascii) const {
  TSafeFileStream file(fileName);
  TByteWriter out(file);
  if (ascii) {
    std::string text;
    text += "% TMatrixMagic 1.0 Ascii\r\n";
    text += "% TMatrix.Save\r\n";
    text += "%   X(" + IntToStr(rows_) + "," + IntToStr(cols_) + ")\r\n";
    text += "%   File:" + fileName + "\r\n";
    text += "%   Date:" + CurrentShortDate() + "\r\n";
    for (int32_t r = 0; r < rows_; ++r) {
      for (int32_t c = 0; c < cols_; ++c) {
        text += ElementText(GetValue(r, c));
        text.push_back(' ');
      }
      text += "\r\n";
    }
    out.WriteString(text);
  } else {
    out.WriteString(kBinaryHeader);
    out.WriteString(IntToStr(rows_) + " " + IntToStr(cols_) + " \r");
    for (int32_t r = 0; r < rows_; ++r)
      for (int32_t c = 0; c < cols_; ++c) out.WriteF64(GetValue(r, c));
  }
  out.Flush();
  file.Commit();
  return true;
}

bool TMatrix::LoadFromFile(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return false;
  std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  size_t firstEnd = all.find_first_of("\r\n");
  std::string_view first = all.substr(0, firstEnd == std::string_view::npos ? all.size() : firstEnd);
  // The first character (normally '%') is never examined.
  std::vector<std::string_view> words = SplitWords(first.empty() ? first : first.substr(1));
  if (words.empty() || words[0] != kMagicWord) return false;

  TMatrix loaded;
  if (words.size() >= 3 && words[2] == "Binary") {
    if (firstEnd == std::string_view::npos || all[firstEnd] != '\r') Malformed(fileName, "header line is not ended");
    int32_t rows = ParseCount(words.size() > 3 ? words[3] : std::string_view(), fileName, "row");
    int32_t cols = ParseCount(words.size() > 4 ? words[4] : std::string_view(), fileName, "column");
    TByteReader in(std::span<const uint8_t>(bytes).subspan(firstEnd + 1));
    uint64_t count = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    // A zero dimension holds no element, but the other one still becomes
    // rows or columns that every later use walks: 2^31 empty rows saved as
    // text took 200 MB. No file of ours is smaller than either dimension.
    if (static_cast<uint64_t>(std::max(rows, cols)) > bytes.size())
      Malformed(fileName, "its " + IntToStr(rows) + " x " + IntToStr(cols) + " elements are more than the file holds");
    if (in.Remaining() / 8 < count)
      Malformed(fileName, "it ends before its " + IntToStr(rows) + " x " + IntToStr(cols) + " elements");
    loaded = TMatrix(rows, cols);
    // By element, not by row: a header of 2^31 rows of no column holds
    // nothing to read and must not take 2^31 steps to say so.
    for (uint64_t i = 0; i < count; ++i)
      loaded.SetValue(static_cast<int32_t>(i / static_cast<uint64_t>(cols)),
                      static_cast<int32_t>(i % static_cast<uint64_t>(cols)), in.ReadF64());
  } else {
    std::vector<std::string_view> lines = SplitLines(all);
    // The first line carried the magic word, so it is a header line whatever
    // its first character.
    size_t firstData = 1;
    while (firstData < lines.size() && !lines[firstData].empty() && lines[firstData][0] == '%') ++firstData;
    // Blank lines after the last row are no rows: editors and scripts often
    // leave one, and it must not add a row of zeros.
    size_t endData = lines.size();
    while (endData > firstData && Trim(lines[endData - 1]).empty()) --endData;
    int32_t rows = 0, cols = 0;
    if (endData > firstData) {
      if (endData - firstData > static_cast<size_t>(INT32_MAX)) Malformed(fileName, "too many rows");
      rows = static_cast<int32_t>(endData - firstData);
      std::vector<std::string_view> fields = SplitWords(Trim(lines[firstData]));
      cols = static_cast<int32_t>(std::max<size_t>(1, fields.size()));
    }
    // Every element a file of ours holds takes at least two characters; a
    // size beyond the file's length comes from a damaged file, and reserving
    // it could exhaust the memory.
    if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) > bytes.size())
      Malformed(fileName, "its rows are much shorter than its first row");
    loaded = TMatrix(rows, cols);
    for (int32_t r = 0; r < rows; ++r) {
      std::vector<std::string_view> fields = SplitWords(Trim(lines[firstData + static_cast<size_t>(r)]));
      for (int32_t c = 0; c < cols && static_cast<size_t>(c) < fields.size(); ++c) {
        std::optional<double> v = ParseFloat(fields[static_cast<size_t>(c)]);
        if (!v)
          Malformed(fileName, "field " + IntToStr(c + 1) + " of row " + IntToStr(r + 1) + " (\"" +
                                  TextExcerpt(fields[static_cast<size_t>(c)]) + "\") is not a number");
        loaded.SetValue(r, c, *v);
      }
    }
  }
  Exchange(loaded);
  return true;
}
