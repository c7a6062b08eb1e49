// Point files of the vertex list: PTA (binary, eight versions, with the
// scanner's per-point data), PTS and SCP (a point a line), ASC (free text)
// and TBS (binary after a five-line text header).

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/files/PTARecords.h"
#include "model/files/SysModelFiles.h"
#include "platform/ByteIO.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

namespace {

// "nan", "inf" and "infinity" in any case, signed or not: words that name a
// number no point may have, not slips to be read as 0 or passed over.
bool IsNonFiniteWord(std::string_view word) {
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  std::string lower(word);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "nan" || lower == "inf" || lower == "infinity";
}

// Takes back the vertices a reader appended when it fails.
class TAppendGuard {
 public:
  explicit TAppendGuard(TSysVertexList& list) : list_(list), count_(list.Count) {}
  ~TAppendGuard() {
    if (done_) return;
    while (list_.Count > count_) list_.Delete(list_.LastVertex());
  }
  void Done() { done_ = true; }

 private:
  TSysVertexList& list_;
  int32_t count_;
  bool done_ = false;
};

// Progress of the PTA reader and writer.
class TPTAProgress {
 public:
  TPTAProgress(TGauge* gauge, int32_t from, int32_t to, int64_t count)
      : gauge_(gauge), from_(from), to_(to), count_(count) {
    step_ = to > from ? std::max<int64_t>(1, RoundHalfEven(double(count) / double(to - from))) : 1;
  }
  void Done(int64_t i) {
    if (gauge_ && i % step_ == 0)
      gauge_->SetProgress(
          static_cast<int32_t>(RoundHalfEven(double(to_ - from_) * double(i) / double(count_) + from_)));
  }

 private:
  TGauge* gauge_;
  int32_t from_, to_;
  int64_t count_, step_;
};

// Progress of the text writers, on a scale of their own.
class TWriteProgress {
 public:
  TWriteProgress(TGauge* gauge, int32_t count) : gauge_(gauge), count_(count), step_(std::max(1, count / 33)) {}
  void Done(int32_t i) {
    if (gauge_ && i % step_ == 0) gauge_->SetProgress(static_cast<int32_t>(RoundHalfEven(double(i) / count_ * 101.0)));
  }

 private:
  TGauge* gauge_;
  int32_t count_, step_;
};

// The calibration record in the layout of a version (2 to 8).
void ReadCalibration(TByteReader& r, int32_t version, TSysVertex* v) {
  TCalibData d;
  d.CalibInt1 = r.ReadI32();
  d.CalibInt2 = r.ReadI32();
  d.CalibByte1 = r.ReadU8();
  d.AuxVector.X = r.ReadF32();
  d.AuxVector.Y = r.ReadF32();
  if (version == 8) {
    d.AuxVector.Z = r.ReadF32();
    d.AuxByte = r.ReadU8();
  }
  d.CalibIndex = r.ReadI32();
  d.CalibValue = r.ReadF32();
  if (version >= 3 && version <= 7) d.AuxVector.Z = r.ReadF32();
  d.CalibPosition = version >= 5 ? ReadVector3f(r) : v->Position();
  if (version >= 6) {
    d.CalibWord = r.ReadI16();
    d.CalibByte2 = r.ReadU8();
    d.CalibByte3 = r.ReadU8();
  } else {
    d.CalibWord = 0;
    d.CalibByte2 = 0;
    d.CalibByte3 = 0;
  }
  v->SetCalibData(d.CalibInt1, d.CalibInt2, d.CalibWord, d.CalibByte1, d.CalibByte2, d.CalibByte3, d.AuxVector,
                  d.AuxByte, d.CalibIndex, d.CalibValue, d.CalibPosition);
}

// The extended scan record in the layout of a version (4 to 8).
void ReadExtendedScan(TByteReader& r, int32_t version, TSysVertex* v) {
  float value = r.ReadF32();
  TVector3f direction = VectorNormalize3f(ReadVector3f(r));
  TVector3f aux = ReadVector3f(r);
  uint8_t auxByte = 0, auxByte2 = 0;
  int16_t word1 = 0, word2 = 0;
  if (version >= 7) {
    if (version == 8) auxByte = r.ReadU8();
    word1 = r.ReadI16();
    word2 = r.ReadI16();
    auxByte2 = r.ReadU8();
  }
  v->SetExtendedScanData(direction, aux, auxByte, auxByte2, word1, word2, value);
}

[[noreturn]] void RaiseUnsupportedPTAVersion() {
  // Shown once, as an error; the silent cancel then ends the load without a
  // second message.
  MessageDlgWide(kPTAUnsupported, TMsgDlgType::mtError, mbOK);
  throw EAbort(kPTAUnsupported);
}

bool IsBlankOrControl(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }
// In PTS and SCP lines a tab belongs to its token.
bool IsLineSeparator(char c) { return c == 0 || c == '\n' || c == '\r' || c == ' '; }

void WriteText(const std::string& FileName, const std::string& text) {
  WriteWholeFile(FileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A point whose coordinate is no finite number would poison every bound and
// search built over the list: the file is refused, as the mesh files are.
TVector3f CheckedPoint(const char* format, int64_t index, const TVector3f& p) {
  if (!FinitePoint(p)) RaiseNonFinitePoint(format, index);
  return p;
}

// Where a text file went wrong, so that the user can find the line:
// "<Format> file "<name>", line <n>".
std::string TextPlace(const char* format, const std::string& fileName, int64_t line) {
  return std::string(format) + " file \"" + fileName + "\", line " + std::to_string(line);
}

[[noreturn]] void RaiseNonFiniteTextPoint(const char* format, const std::string& fileName, int64_t line,
                                          int64_t index) {
  throw EReadError(TextPlace(format, fileName, line) + ": point " + std::to_string(index) +
                   " has a coordinate that is not a finite number");
}

// The platform's conversion error, with the place it comes from.
[[noreturn]] void RaiseBadNumber(std::string_view word, const char* kind, const std::string& place) {
  throw EConvertError("'" + TextExcerpt(word) + "' is not a valid " + kind + " value (" + place + ")");
}

std::string PointLine(const TSysVertex* v, int decimals) {
  return FormatFixed(v->X, decimals) + ' ' + FormatFixed(v->Y, decimals) + ' ' + FormatFixed(v->Z, decimals);
}

// PTS and SCP files: an optional header line "POINTS <count> float", then
// X, Y, Z (and for SCP the integer tag) separated by blanks.
void LoadPointLines(TSysVertexList& list, const std::string& FileName, bool tagged, TGauge* Gauge, int32_t ProgressFrom,
                    int32_t ProgressTo) {
  std::vector<uint8_t> bytes = ReadWholeFile(FileName);
  std::vector<std::string_view> lines;
  const char* text = reinterpret_cast<const char*>(bytes.data());
  for (size_t start = 0; start < bytes.size();) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    lines.emplace_back(text + start, end - start);
    start = end + 1;
  }
  int64_t count = static_cast<int64_t>(lines.size());
  size_t first = 0;
  if (!lines.empty() && lines[0].find("float") != std::string_view::npos) {
    // The count stands between the first word and "float".
    std::string header(lines[0].substr(std::min<size_t>(7, lines[0].size())));
    size_t at = header.find("float");
    if (at != std::string::npos && at >= 1) header.erase(at - 1, 10);
    std::optional<int64_t> announced = ParseInt(header);
    if (!announced) RaiseBadNumber(header, "integer", TextPlace(tagged ? "SCP" : "PTS", FileName, 1));
    count = *announced;
    first = 1;
  }
  const int64_t step = std::max<int64_t>(1, count / 33);
  const size_t perPoint = tagged ? 4 : 3;
  const char* format = tagged ? "SCP" : "PTS";
  int64_t points = 0;
  // What the lenient reading passed over, told once the file is read: the
  // first place of each and how often it happened.
  struct TSlip {
    int64_t Count = 0;
    int64_t Line = 0;
    std::string Text;
    void Note(size_t line, std::string_view text) {
      if (Count++ == 0) {
        Line = static_cast<int64_t>(line) + 1;
        Text = TextExcerpt(text);
      }
    }
  } textPoints, badNumbers;
  for (size_t l = first; l < lines.size() && points < count; ++l) {
    std::string_view line = lines[l];
    float xyz[3] = {0, 0, 0};
    size_t token = 0;
    size_t numbers = 0;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && IsLineSeparator(line[i])) ++i;
      size_t start = i;
      while (i < line.size() && !IsLineSeparator(line[i])) ++i;
      if (i == start) break;
      std::string_view word = line.substr(start, i - start);
      if (token < 3) {
        // Lenient: a malformed coordinate counts as 0 and reading goes on. A
        // number too large to hold is no such slip and is refused below.
        std::optional<double> value = ParseFloat(word);
        const bool number = value || IsRealText(word) || IsNonFiniteWord(word);
        xyz[token] = value ? static_cast<float>(*value) : number ? std::numeric_limits<float>::infinity() : 0.0f;
        if (number) ++numbers;
        ++token;
        if (token < perPoint) continue;
      }
      int32_t tag = 0;
      if (tagged) {
        std::optional<int64_t> value = ParseInt(word);
        if (!value || *value < INT32_MIN || *value > INT32_MAX)
          RaiseBadNumber(word, "integer", TextPlace("SCP", FileName, static_cast<int64_t>(l) + 1));
        tag = static_cast<int32_t>(*value);
      }
      token = 0;
      const size_t numeric = std::exchange(numbers, 0);
      // Words without a number among them are text (a caption, a column
      // head), not a point at the origin.
      if (numeric == 0) {
        textPoints.Note(l, line);
        continue;
      }
      if (numeric < 3) badNumbers.Note(l, line);
      const TVector3f p{xyz[0], xyz[1], xyz[2]};
      if (!FinitePoint(p)) RaiseNonFiniteTextPoint(format, FileName, static_cast<int64_t>(l) + 1, points);
      list.AddXYZ(tag, p.X, p.Y, p.Z);
      if (++points % step == 0 && Gauge)
        Gauge->SetProgress(static_cast<int32_t>(
            RoundHalfEven(double(points) / double(count) * (ProgressTo - ProgressFrom) + ProgressFrom)));
    }
  }
  std::string warning;
  const auto more = [](int64_t count, const char* what) {
    return count > 1 ? " (" + std::to_string(count) + " " + what + " in all)" : std::string();
  };
  if (textPoints.Count > 0)
    warning += TextPlace(format, FileName, textPoints.Line) + ": '" + textPoints.Text +
               "' holds no number and gave no point" + more(textPoints.Count, "such points") + ".\n";
  if (badNumbers.Count > 0)
    warning += TextPlace(format, FileName, badNumbers.Line) + ": '" + badNumbers.Text +
               "' holds a coordinate that is not a number, taken as 0" + more(badNumbers.Count, "such points") + ".\n";
  if (first == 1 && points < count)
    warning += TextPlace(format, FileName, 1) + ": the header announces " + std::to_string(count) +
               " points, the file holds " + std::to_string(points) + ".\n";
  if (!warning.empty()) {
    warning.pop_back();
    ShowWarning(warning);
  }
}

}  // namespace

void RaiseNonFinitePoint(const char* Format, int64_t PointIndex) {
  throw EReadError(std::string(Format) + " file: point " + std::to_string(PointIndex) +
                   " has a coordinate that is not a finite number");
}

// ---------------------------------------------------------------------------
// Dispatch

void TSysVertexList::LoadFromFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom,
                                  int32_t ProgressTo) {
  if (Gauge) Gauge->SetProgress(ProgressFrom);
  Clear();
  const std::string name = NativePath(FileName);
  if (FileExists(name)) {
    const std::string ext = ExtractFileExtUpper(FileName);
    if (ext == "SCP" || ext == "PTS") {
      TAppendGuard guard(*this);
      LoadPointLines(*this, name, ext == "SCP", Gauge, ProgressFrom, ProgressTo);
      guard.Done();
    } else if (ext == "PTA") {
      LoadFromPTA(name, Gauge, ProgressFrom, ProgressTo);
    } else if (ext == "ASC") {
      LoadFromASC(name, Gauge, ProgressFrom, ProgressTo);
    } else if (ext == "TBS") {
      LoadFromTBS(name);
    }
  }
  if (Gauge) Gauge->SetProgress(ProgressTo);
}

void TSysVertexList::SaveToFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  if (Gauge) Gauge->SetProgress(ProgressFrom);
  const std::string name = NativePath(FileName);
  const std::string ext = ExtractFileExtUpper(FileName);
  if (ext == "PTS") {
    SaveToPTS(name, Gauge);
  } else if (ext == "SCP") {
    SaveToSCP(name, Gauge);
  } else if (ext == "PTA") {
    SaveToPTA(name, Gauge, ProgressFrom, ProgressTo);
  } else if (ext == "ASC") {
    SaveToASC(name, Gauge);
  } else if (ext == "TBS") {
    SaveToTBS(name);
  } else {
    throw Exception("Unknown file format \"." + ext + "\"");
  }
  if (Gauge) Gauge->SetProgress(ProgressTo);
}

void TSysModel::SavePointFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  Vertices.SaveToFile(FileName, Gauge, ProgressFrom, ProgressTo);
}

// ---------------------------------------------------------------------------
// PTA

void TSysVertexList::LoadFromPTA(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  std::vector<uint8_t> bytes = ReadWholeFile(FileName);
  TByteReader r(bytes);
  const TPTAHead head = ReadPTAHead(r);
  const int32_t version = head.Version, count = head.Count;
  if (!IsKnownPTAVersion(version)) RaiseUnsupportedPTAVersion();
  if (version == 0) return;
  if (count < 0) throw EReadError("PTA file \"" + FileName + "\" announces " + std::to_string(count) + " points");
  r.RequireItems(static_cast<uint64_t>(count), PTAMinimumRecordSize(version));

  TAppendGuard guard(*this);
  TPTAProgress progress(Gauge, ProgressFrom, ProgressTo, count);
  for (int32_t i = 0; i < count; ++i) {
    TVector3f p = CheckedPoint("PTA", i, ReadVector3f(r));
    TSysVertex* v = AddXYZ(0, p.X, p.Y, p.Z);
    if (version == 1) {
      float value = r.ReadF32();
      v->SetScanData(VectorNormalize3f(ReadVector3f(r)), value);
    } else {
      uint8_t kind = r.ReadU8();
      [[maybe_unused]] const uint64_t payloadStart = r.Position();
      if (kind == vdkScanData) {
        float value = r.ReadF32();
        v->SetScanData(VectorNormalize3f(ReadVector3f(r)), value);
      } else if (kind == vdkCalibData) {
        ReadCalibration(r, version, v);
      } else if (kind == vdkExtendedScanData && version >= 4) {
        ReadExtendedScan(r, version, v);
      }
      // The scan-data readers skip records by the shared layout table.
      assert(r.Position() - payloadStart == PTAPayloadSize(version, kind));
    }
    progress.Done(i + 1);
  }
  guard.Done();
}

void TSysVertexList::SaveToPTA(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  if (Count == 0) throw Exception("Try to save empty point list");
  TSafeFileStream file(FileName);
  TByteWriter w(file);
  w.WriteI32(kPTAWrittenVersion);
  w.WriteI32(Count);
  TPTAProgress progress(Gauge, ProgressFrom, ProgressTo, Count);
  int32_t i = 0;
  for (TSysVertex* v : *this) {
    WriteVector3f(w, v->Position());
    uint8_t kind = v->Data ? v->Data->Kind() : 0;
    w.WriteU8(kind);
    if (auto* ext = dynamic_cast<const TExtendedScanData*>(v->Data.Get()); ext && kind == vdkExtendedScanData) {
      w.WriteF32(ext->ScanQuality);
      WriteVector3f(w, ext->ScanDirection);
      WriteVector3f(w, ext->AuxVector);
      w.WriteU8(ext->AuxByte);
      w.WriteI16(ext->AuxWord1);
      w.WriteI16(ext->AuxWord2);
      w.WriteU8(ext->AuxByte2);
    } else if (auto* scan = dynamic_cast<const TScanData*>(v->Data.Get()); scan && kind == vdkScanData) {
      w.WriteF32(scan->ScanQuality);
      WriteVector3f(w, scan->ScanDirection);
    } else if (auto* calib = dynamic_cast<const TCalibData*>(v->Data.Get()); calib && kind == vdkCalibData) {
      w.WriteI32(calib->CalibInt1);
      w.WriteI32(calib->CalibInt2);
      w.WriteU8(calib->CalibByte1);
      WriteVector3f(w, calib->AuxVector);
      w.WriteU8(calib->AuxByte);
      w.WriteI32(calib->CalibIndex);
      w.WriteF32(calib->CalibValue);
      WriteVector3f(w, calib->CalibPosition);
      w.WriteI16(calib->CalibWord);
      w.WriteU8(calib->CalibByte2);
      w.WriteU8(calib->CalibByte3);
    }
    progress.Done(++i);
  }
  w.Flush();
  file.Commit();
}

// ---------------------------------------------------------------------------
// ASC and TBS

void TSysVertexList::LoadFromASC(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  std::vector<uint8_t> bytes = ReadWholeFile(FileName);
  // Byte 26 ends the text like the end of the file.
  const size_t size = std::find(bytes.begin(), bytes.end(), uint8_t(26)) - bytes.begin();
  TAppendGuard guard(*this);
  bool skipping = false;
  int coordinate = 0;
  float xyz[3] = {0, 0, 0};
  int64_t lineOf[3] = {1, 1, 1};  // a point's coordinates may stand on several lines
  int64_t points = 0;
  int64_t line = 1;
  std::string token;
  for (size_t i = 0; i < size;) {
    while (i < size && IsBlankOrControl(bytes[i])) line += bytes[i++] == '\n';
    if (i == size) break;
    token.clear();
    while (i < size && !IsBlankOrControl(bytes[i])) {
      char ch = static_cast<char>(bytes[i++]);
      token.push_back(ch == ',' ? '.' : ch);
    }
    if (token == "[000000]") {
      skipping = true;
      continue;
    }
    const char c = token[0];
    const bool nonFinite = IsNonFiniteWord(token);
    if (!nonFinite && !(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) {
      // A word: numbers count again from X, after the rest of its line.
      skipping = false;
      coordinate = 0;
      while (i < size && bytes[i] != '\n' && bytes[i] != '\r') ++i;
      continue;
    }
    if (skipping) continue;
    std::optional<double> value = nonFinite ? std::numeric_limits<double>::infinity() : ParseFloat(token);
    if (!value) RaiseBadNumber(token, "floating point", TextPlace("ASC", FileName, line));
    lineOf[coordinate] = line;
    xyz[coordinate++] = static_cast<float>(*value);
    if (coordinate < 3) continue;
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(xyz[k])) RaiseNonFiniteTextPoint("ASC", FileName, lineOf[k], points);
    AddXYZ(0, xyz[0], xyz[1], xyz[2]);
    coordinate = 0;
    if (++points % 1000 == 0 && Gauge)
      Gauge->SetProgress(static_cast<int32_t>(
          RoundHalfEven(double(i) / double(bytes.size()) * (ProgressTo - ProgressFrom) + ProgressFrom)));
  }
  guard.Done();
}

void TSysVertexList::LoadFromTBS(const std::string& FileName) {
  std::vector<uint8_t> bytes = ReadWholeFile(FileName);
  size_t at = 0;
  for (int lines = 0; lines < 5 && at < bytes.size(); ++at)
    if (bytes[at] == '\n') ++lines;
  TByteReader r(std::span<const uint8_t>(bytes).subspan(at));
  TAppendGuard guard(*this);
  // A last record shorter than twelve bytes is no point.
  for (int64_t i = 0; r.Remaining() >= 12; ++i) Add(CheckedPoint("TBS", i, ReadVector3f(r)));
  guard.Done();
}

void TSysVertexList::SaveToTBS(const std::string& FileName) {
  TSafeFileStream file(FileName);
  TByteWriter w(file);
  w.WriteString("TBS point file\r\nPOINTS " + IntToStr(Count) + "\r\nX Y Z single\r\n\r\n\r\n");
  for (TSysVertex* v : *this) WriteVector3f(w, v->Position());
  w.Flush();
  file.Commit();
}

// ---------------------------------------------------------------------------
// Text writers

void TSysVertexList::SaveToPTS(const std::string& FileName, TGauge* Gauge) {
  std::string text = "POINTS " + IntToStr(Count) + " float\r\n";
  TWriteProgress progress(Gauge, Count);
  int32_t i = 0;
  for (TSysVertex* v : *this) {
    text += PointLine(v, 3) + "\r\n";
    progress.Done(++i);
  }
  WriteText(FileName, text);
}

void TSysVertexList::SaveToSCP(const std::string& FileName, TGauge* Gauge) {
  std::string text = "POINTS " + IntToStr(Count) + " float\r\n";
  TWriteProgress progress(Gauge, Count);
  int32_t i = 0;
  for (TSysVertex* v : *this) {
    text += PointLine(v, 3) + ' ' + IntToStr(v->Tag) + "\r\n";
    progress.Done(++i);
  }
  WriteText(FileName, text);
}

void TSysVertexList::SaveToASCStream(TStream& Stream, TGauge* Gauge) {
  TByteWriter w(Stream);
  TWriteProgress progress(Gauge, Count);
  int32_t i = 0;
  for (TSysVertex* v : *this) {
    w.WriteString(PointLine(v, 5) + "\r\n");
    progress.Done(++i);
  }
  w.Flush();
}

void TSysVertexList::SaveToASC(const std::string& FileName, TGauge* Gauge) {
  TSafeFileStream file(FileName);
  SaveToASCStream(file, Gauge);
  file.Commit();
}
