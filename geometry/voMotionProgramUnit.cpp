// Motion-program path reader and corner rating.

#include "geometry/voMotionProgramUnit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

// Turns the text lines of a controller program into a chain of 3D points and later rates the bends
// between them. ReadMotionProgram splits the file with ProgramLines, lets ReadAxes update a
// running axis triple line by line and maps that triple through AxisPoint to a vertex. Each
// vertex's Data points to an analyser that remembers the line index. AnalyseMotionProgram runs
// afterwards on that path: it reads the file again, finds each line by its index and stores the
// rating in the analyser, so the file must not change in between.
constexpr double kRotaryCounts = 85750;

// A line ends at CR, LF or the pair CR LF, which counts once: "PA1", CR LF, LF, "LI2" gives three
// lines, the middle one empty. Empty lines stay in the list because analysers refer to lines by
// index.
std::vector<std::string> ProgramLines(const std::string& fileName) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(fileName);
  } catch (const EFOpenError& e) {
    throw EInOutError(e.what());
  }
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool IsNumberChar(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// Up to three numbers after the code, fields separated by "," (spaces
// around them skipped); an empty field leaves its axis alone.
void ReadAxes(const std::string& line, bool present[3], double value[3]) {
  // Skips the two-letter code. An entry of value is written only when its present flag is set, so
  // the caller must test the flag first.
  size_t p = 2;
  present[0] = present[1] = present[2] = false;
  for (int k = 0; k < 3; ++k) {
    while (p < line.size() && line[p] == ' ') ++p;
    const size_t start = p;
    while (p < line.size() && IsNumberChar(line[p])) ++p;
    if (p > start) {
      present[k] = true;
      value[k] = StrToFloatAnySeparator(std::string_view(line).substr(start, p - start));
    }
    while (p < line.size() && line[p] == ' ') ++p;
    // Only a comma leads on to the next field: " 5,,-20" sets the first and third axis, while " 5
    // 7" sets the first alone.
    if (p >= line.size() || line[p] != ',') break;
    ++p;
  }
}

TVector3f AxisPoint(double a, double r, double c) {
  // Round, then the remainder in [0, 85750); fmod keeps huge counts defined.
  double counts = std::fmod(std::nearbyint(c), kRotaryCounts);
  // fmod keeps the sign of its argument, so -250 counts first stay -250 and become 85500 here.
  if (counts < 0) counts += kRotaryCounts;
  const double theta = 2 * M_PI * counts / kRotaryCounts;
  const double radius = r / 1000;
  const double x = -radius * std::cos(theta);
  // The circle equation gives only the size of y; the half of the turn decides its sign below.
  // fabs absorbs a slightly negative difference from rounding. With r = 10000, count 0 gives (-10,
  // 0) and count 42875 gives (10, 0).
  double y = std::sqrt(std::fabs(radius * radius - x * x));
  if (theta > M_PI) y = -y;
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(-a / 1000)};
}

}  // namespace

std::unique_ptr<TMotionProgramPath> ReadMotionProgram(const std::string& FileName) {
  auto path = std::make_unique<TMotionProgramPath>();
  if (!FileExists(FileName)) return path;
  const std::vector<std::string> lines = ProgramLines(FileName);
  auto slice = std::make_unique<TvoSlice>();
  double axis[3] = {0, 0, 0};
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 2) continue;
    const std::string code = line.substr(0, 2);
    const bool absolute = code == "PA";
    if (!absolute && code != "PR" && code != "LI") continue;
    bool present[3];
    double value[3];
    ReadAxes(line, present, value);
    // The axis triple carries over from line to line: after "PA 1000,5000,0", the line "PR ,250"
    // changes only the radius, to 5250.
    for (int k = 0; k < 3; ++k)
      if (present[k]) axis[k] = absolute ? value[k] : axis[k] + value[k];
    auto* v = new TvoSliceVertex(AxisPoint(axis[0], axis[1], axis[2]));
    slice->Append(v);
    path->Analysers.push_back(std::make_unique<TvoDMCAnalyser>(static_cast<int32_t>(i)));
    // The vector holds pointers, so its growth moves those and not the analysers, and Data stays
    // valid as long as the path keeps them.
    v->Data = path->Analysers.back().get();
  }
  path->Slices.push_back(std::move(slice));
  return path;
}

void AnalyseMotionProgram(const std::string& FileName, TMotionProgramPath& Path) {
  const std::vector<std::string> lines = ProgramLines(FileName);
  for (const auto& slice : Path.Slices) {
    if (slice->Count <= 2) continue;
    for (TvoSliceVertex* v : *slice) {
      auto* analyser = dynamic_cast<TvoDMCAnalyser*>(v->Data);
      if (analyser == nullptr || analyser->LineIndex < 0 || static_cast<size_t>(analyser->LineIndex) >= lines.size())
        continue;
      const std::string& line = lines[static_cast<size_t>(analyser->LineIndex)];
      if (line.size() < 2 || std::toupper(static_cast<unsigned char>(line[0])) != 'L' ||
          std::toupper(static_cast<unsigned char>(line[1])) != 'I')
        continue;
      const TvoSliceVertex* p = v->Prev != nullptr ? v->Prev : (slice->Closed ? slice->Last : nullptr);
      const TvoSliceVertex* n = v->Next != nullptr ? v->Next : (slice->Closed ? slice->First : nullptr);
      if (p == nullptr || n == nullptr) continue;
      const TVector3d u = VectorSub3d(Vector3fTo3d(v->Position), Vector3fTo3d(p->Position));
      const TVector3d w = VectorSub3d(Vector3fTo3d(n->Position), Vector3fTo3d(v->Position));
      const double lu = VectorLength3d(u), lw = VectorLength3d(w);
      if (lu * lu <= 1e-4 || lw * lw <= 1e-4) continue;
      // Rounding can push the quotient just past 1, where acos would return NaN; hence the clamp.
      const double t = std::fabs(std::acos(std::clamp(VectorDot3d(u, w) / (lu * lw), -1.0, 1.0)));
      // A right-angled corner between two segments of length 10 gives 1.5708 * 625000000 / 20 / 2,
      // about 24.5 million.
      if (t > 1e-4) analyser->CornerValue = static_cast<float>(t * 625000000 / (lu + lw) / 2);
    }
  }
}
