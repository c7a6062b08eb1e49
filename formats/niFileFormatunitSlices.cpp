// Slice point files (SEC and ASL) and the band of triangles between
// consecutive slices.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "formats/niFileFormatunitNumbers.h"
#include "foundation/util/StringUtils.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"

namespace {

// The file's lines, ended by CR LF, LF or CR.
class TTextLines {
 public:
  // The whole file stays in memory. Lines from Next are views into these bytes: they survive later
  // calls of Next, but not this object.
  explicit TTextLines(const std::string& FileName) : bytes_(ReadWholeFile(FileName)) {}

  // False at the end of the file.
  bool Next(std::string_view& Line) {
    // An end at the very end of the file adds no line: "a\n" gives "a" and then false, while
    // "a\n\n" gives "a", an empty line and then false.
    if (pos_ >= bytes_.size()) return false;
    const size_t start = pos_;
    while (pos_ < bytes_.size() && bytes_[pos_] != '\r' && bytes_[pos_] != '\n') ++pos_;
    Line = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + start, pos_ - start);
    if (pos_ < bytes_.size() && bytes_[pos_] == '\r') {
      ++pos_;
      if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    } else if (pos_ < bytes_.size()) {
      ++pos_;
    }
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Strips control characters too, where IsBlank knows only space and tab.
std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return Text;
}

// The 32-bit range is what lets the callers calculate freely in 64 bits: LoadSEC adds three such
// values and LoadASL multiplies two.
int64_t IntegerOf(std::string_view Text) {
  const std::optional<int64_t> v = ParseInt(Text);
  if (!v || *v < INT32_MIN || *v > INT32_MAX)
    throw EConvertError("'" + TextExcerpt(Text) + "' is not a valid integer value");
  return *v;
}

// Cuts the first blank-separated number off Line.
float ParseSECNumber(std::string_view& Line) {
  while (!Line.empty() && IsBlank(Line.front())) Line.remove_prefix(1);
  size_t end = 0;
  while (end < Line.size() && !IsBlank(Line[end])) ++end;
  const std::string_view token = Line.substr(0, end);
  // Line moves on past the token, so repeated calls walk along it: "1 2 3" leaves " 2 3" after the
  // first.
  Line.remove_prefix(end);
  const long double v = StrToFloatCommaAsDot(token);
  const float f = static_cast<float>(v);
  // A number too large for a single turns into an infinity in the cast and is refused here.
  if (!std::isfinite(f)) throw EConvertError("'" + TextExcerpt(token) + "' is not a valid floating point value");
  return f;
}

// The last three blank-separated tokens of the line.
void ParseASLPoint(std::string_view Line, TVector3f& P) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < Line.size()) {
    while (i < Line.size() && IsBlank(Line[i])) ++i;
    const size_t start = i;
    while (i < Line.size() && !IsBlank(Line[i])) ++i;
    if (i > start) tokens.push_back(Line.substr(start, i - start));
  }
  if (tokens.size() < 3) throw EConvertError("'" + TextExcerpt(Line) + "' is not a valid ASL point");
  for (int a = 0; a < 3; ++a) {
    // Counted from the end: "7 1.5 2 3" gives 1.5, 2 and 3, and the 7 is passed over without being
    // parsed.
    const std::string_view token = tokens[tokens.size() - 3 + a];
    const std::optional<float> v = ParseSingle(token);
    if (!v) throw EConvertError("'" + TextExcerpt(token) + "' is not a valid floating point value");
    P[a] = *v;
  }
}

// Two or more slices of three or more points make a band.
bool IsSliceGrid(int64_t Slices, int64_t Points) { return Slices >= 2 && Points >= 3; }

}  // namespace

void TriangulateSliceGrid(TSysModel* Model, int32_t S, int32_t P) {
  // The vertices must lie slice after slice, P to each, in the same order around. Only their
  // number is checked, in 64 bits so that the product cannot overflow.
  if (static_cast<int64_t>(S) * P != Model->Vertices.Count)
    throw EInvalidOperation("Wrong number of vertices for slice triangulation");
  if (IsSliceGrid(S, P)) {
    std::vector<TSysVertex*> v;
    v.reserve(static_cast<size_t>(Model->Vertices.Count));
    for (TSysVertex* x : Model->Vertices) v.push_back(x);
    auto at = [&](int32_t slice, int32_t j) { return v[static_cast<size_t>(slice) * P + j]; };
    for (int32_t i = 0; i + 1 < S; ++i)
      for (int32_t j = 0; j < P; ++j) {
        // The last point joins the first, so each slice is a closed ring: with P = 4, j = 3 gives
        // j1 = 0.
        const int32_t j1 = (j + 1) % P;
        // The two triangles of a cell share the diagonal from (i, j) to (i + 1, j1) and run along
        // it in opposite directions, which keeps their facing the same; change the corner order in
        // both or in neither. Three slices of four points give 2 * 4 * 2 = 16 facets, and the
        // first and last slice stay open.
        Model->AddFacet(at(i + 1, j1), at(i, j1), at(i, j));
        Model->AddFacet(at(i, j), at(i + 1, j), at(i + 1, j1));
      }
  }
  Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void LoadSEC(const std::string& FileName, TSysModel* Model) {
  Model->Clear();
  TTextLines lines(FileName);
  std::string_view line;
  int64_t slices = 0;
  for (int n = 1; n <= 20; ++n) {
    if (!lines.Next(line)) line = std::string_view();
    if (n >= 3 && n <= 5) slices += IntegerOf(line);
  }
  // The first empty line ends the points. A line of blanks is not empty and still goes to the
  // parser.
  while (lines.Next(line) && !line.empty()) {
    TVector3f p;
    for (int a = 0; a < 3; ++a) p[a] = ParseSECNumber(line);
    // A normal may follow; it is read and not kept.
    for (int a = 0; a < 3 && !Trimmed(line).empty(); ++a) ParseSECNumber(line);
    Model->Vertices.Add(p);
  }
  const int64_t count = Model->Vertices.Count;
  // 60 points in 15 slices give 4 to a slice. The test for slices > 0 comes first to keep the
  // remainder from dividing by zero. Points that do not divide evenly stay in the model without
  // facets.
  if (slices > 0 && count % slices == 0 && IsSliceGrid(slices, count / slices))
    TriangulateSliceGrid(Model, static_cast<int32_t>(slices), static_cast<int32_t>(count / slices));
}

void LoadASL(const std::string& FileName, TSysModel* Model) {
  Model->Clear();
  TTextLines lines(FileName);
  std::string_view line;
  std::optional<int64_t> dim, num;
  while (lines.Next(line) && !line.empty()) {
    if (UpperCaseAscii(Trimmed(line)) == "BODY") break;
    // The last "=" divides key from value, and lines without one are skipped.
    const size_t eq = line.rfind('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = UpperCaseAscii(Trimmed(line.substr(0, eq)));
    const std::string_view value = Trimmed(line.substr(eq + 1));
    if (key == "DIMSLICE")
      dim = IntegerOf(value);
    else if (key == "NUMSLICES")
      num = IntegerOf(value);
  }
  if (!dim || !num) throw EReadError("Invalid ASL file header");
  // A zero or negative size announces no points, so the file loads as an empty model.
  const int64_t expected = *dim > 0 && *num > 0 ? *dim * *num : 0;
  // Slices are runs of equal X.
  int64_t first = 0, run = 0, slices = 0;
  // The header fixes only how many points are read; the grid comes from the runs. X values 0 0 0 1
  // 1 1 give first = 3 and slices = 2. Runs of 3 and 2 clear regular, and the points stay without
  // facets.
  bool regular = true;
  float lastX = 0;
  for (int64_t k = 0; k < expected; ++k) {
    if (!lines.Next(line))
      throw EReadError(Format("ASL file: %d point lines of the %d its header announces", {k, expected}));
    TVector3f p;
    ParseASLPoint(line, p);
    Model->Vertices.Add(p);
    // The test for k == 0 opens the first slice even when its X equals the starting lastX of 0.
    if (k == 0 || p.X != lastX) {
      if (slices == 1)
        first = run;
      else if (slices > 1 && run != first)
        regular = false;
      ++slices;
      run = 0;
    }
    ++run;
    lastX = p.X;
  }
  // No change of X closes the last run, so it is compared here.
  if (slices == 1)
    first = run;
  else if (slices > 1 && run != first)
    regular = false;
  if (regular && IsSliceGrid(slices, first))
    TriangulateSliceGrid(Model, static_cast<int32_t>(slices), static_cast<int32_t>(first));
}
