// The conversion itself, apart from the component, so that the reader of
// outside G-code can be run on bare bytes.

#include "production/voGtoDMCConversionUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

// The controller takes 32-bit positions and speeds; a number whose ticks do
// not fit is refused as unreadable rather than wrapped.
constexpr double kGtoDMCLimit = 2147483647.0;
// Stands for an axis position not yet given. It never enters an emitted number: differences
// against last_ are used only once allKnown_ is set, and by then absolute moves have replaced it
// on all three axes.
constexpr double kGtoDMCUnknown = 1e20;

// Halves to even; saturated so that no out-of-range value reaches an integer.
int64_t GtoDMCRound(double v) {
  // Only NaN differs from itself. std::clamp would let it through, and casting it to an integer is
  // undefined.
  if (!(v == v)) return 0;
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The bounds lie below 2^53, so they
  // are exact doubles and fit int64_t.
  const double r = std::nearbyint(std::clamp(v, -9.0e15, 9.0e15));
  return static_cast<int64_t>(r);
}

std::string GtoDMCText(int64_t v) { return std::to_string(v); }

std::string GtoDMCTriple(int64_t v) {
  const std::string t = GtoDMCText(v);
  return t + ", " + t + ", " + t;
}

// A tab is not a blank: before a command it is read as an unknown command, and inside an argument
// it makes the number unreadable.
bool IsGtoDMCBlank(uint8_t c) { return c == ' ' || c == '\r' || c == '\n'; }

// Codes 7, 8 and 10 end the reading through Stop; 9 and 11 are only recorded through Fail and the
// reading goes on. A later code replaces an earlier one, 5 included.
enum TGtoDMCCode : int32_t {
  kGtoDMCNone = 0,
  kGtoDMCOverwritten = 5,
  kGtoDMCUnknownCommand = 7,
  kGtoDMCIntegerExpected = 8,
  kGtoDMCUnknownG = 9,
  kGtoDMCFloatExpected = 10,
  kGtoDMCUnknownM = 11,
};

// One run of the conversion: its state exists only while the run lasts.
class TGtoDMCConversion {
 public:
  // Keeps a reference and a view, not copies, so the settings and the input bytes must outlive the
  // object.
  TGtoDMCConversion(const TGtoDMCSettings& Settings, std::span<const uint8_t> Input) : s_(Settings), in_(Input) {}

  std::string Out;
  int32_t Code = kGtoDMCNone;
  std::string Detail;  // the unknown command's character
  int32_t LineNumber = -1;
  // Needed beside LineNumber, because "N-1" is a readable line number equal to the start value.
  bool LineRead = false;

  void Header() {
    Line("REM Quorin GtoDMC file conversion 1.1");
    VectorSetup();
  }

  // Axis words only collect targets; a move is written when another command follows, when an axis
  // repeats, or at the end. "X1 Y2 X3" thus gives two moves, the first with X and Y together, the
  // second with X alone.
  void Run() {
    for (;;) {
      const int c = ReadCommand();
      if (c < 0) break;
      // The move goes out before the command is carried out, so a speed given after the positions
      // lands behind their move in the program.
      if (c != 'X' && c != 'Y' && c != 'Z' && AnyPending()) {
        Flush();
        flushed_ = true;
      }
      if (!Command(static_cast<uint8_t>(c))) break;
    }
    // Also reached after a failure, so axis words read before the bad one still become a move.
    if (AnyPending()) Flush();
  }

 private:
  const TGtoDMCSettings& s_;
  std::span<const uint8_t> in_;
  size_t pos_ = 0;

  // Controller axes 0, 1, 2 = X, Y, Z.
  double last_[3] = {kGtoDMCUnknown, kGtoDMCUnknown, kGtoDMCUnknown};
  bool known_[3] = {false, false, false};
  bool allKnown_ = false;
  double target_[3] = {0, 0, 0};
  bool pending_[3] = {false, false, false};
  // -1 while no vector run is open, otherwise the index of its latest LI segment, counted from 0.
  int32_t segments_ = -1;
  // Once set by Flush it stays set for the rest of the run.
  bool relative_ = false;
  bool incision_ = false;
  // Tells the N command whether the text before it already ended with CR LF. It starts true
  // because the header ends its own lines.
  bool flushed_ = true;

  void Line(const std::string& text) { Out += text + "\r\n"; }

  // Written at the start and again after an incision, which leaves linear mode and sets other
  // speeds and accelerations.
  void VectorSetup() {
    Line("CS");
    Line("LM XYZ");
    Line("VS " + GtoDMCText(s_.VectorSpeed));
    Line("VA " + GtoDMCText(s_.VectorAccel));
    Line("VD " + GtoDMCText(s_.VectorAccel));
    Line("SP  25000, 25000, 25000");
    Line("AC  5000, 50000, 50000");
    Line("DC  5000, 50000, 50000");
  }

  void Fail(int32_t code) { Code = code; }
  bool Stop(int32_t code) {
    Code = code;
    return false;
  }

  bool AnyPending() const { return pending_[0] || pending_[1] || pending_[2]; }

  void SkipBlanks() {
    while (pos_ < in_.size() && IsGtoDMCBlank(in_[pos_])) ++pos_;
  }

  // The next command letter; -1 at the end of the file.
  int ReadCommand() {
    SkipBlanks();
    if (pos_ >= in_.size()) return -1;
    // The byte is unsigned, so 0xFF comes back as 255 and cannot be taken for the -1 of the end.
    return in_[pos_++];
  }

  // Line breaks count as blanks, so a number may stand on the line after its letter. The argument
  // runs to the next blank: "X1Y2" yields "1Y2", which then fails as a number.
  std::string_view ReadArgument() {
    SkipBlanks();
    const size_t start = pos_;
    while (pos_ < in_.size() && !IsGtoDMCBlank(in_[pos_])) ++pos_;
    return {reinterpret_cast<const char*>(in_.data()) + start, pos_ - start};
  }

  // Capitalises ASCII letters so that comments match in either case. Blanks are kept, so "(
  // INCISION START)" is not recognised. The line end stays unread for SkipBlanks.
  std::string RestOfLine() {
    const size_t start = pos_;
    while (pos_ < in_.size() && in_[pos_] != '\r' && in_[pos_] != '\n') ++pos_;
    std::string text(reinterpret_cast<const char*>(in_.data()) + start, pos_ - start);
    for (char& ch : text)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
  }

  static std::string_view WithoutPlus(std::string_view t) {
    // std::from_chars refuses a leading plus. Just one is dropped, and only before something other
    // than a sign, so "++5" and "+-5" still fail.
    if (t.size() > 1 && t[0] == '+' && t[1] != '-' && t[1] != '+') t.remove_prefix(1);
    return t;
  }

  std::optional<int32_t> ReadInteger() {
    const std::string_view t = WithoutPlus(ReadArgument());
    int32_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole argument must be used up: "01" gives 1, while "1.5" stops at the point and is
    // refused, as is a value beyond 32 bits.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
  }

  // Only plain decimal numbers: no "inf" or "nan", nothing the controller's
  // 32-bit values cannot hold after Scale.
  std::optional<double> ReadFloat(double Scale) {
    const std::string_view t = WithoutPlus(ReadArgument());
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // Scale serves the range check only; the value is returned unscaled. At 1000 ticks per unit
    // 2147483 passes, while 2147484 makes 2147484000 ticks and is refused.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v) ||
        std::fabs(v * Scale) > kGtoDMCLimit)
      return std::nullopt;
    return v;
  }

  // False when the reading stops.
  bool Command(uint8_t c) {
    switch (c) {
      case '(': {
        // The opening parenthesis is already consumed but the closing one is not, which is why the
        // compared texts end in ")".
        const std::string comment = RestOfLine();
        if (comment == "INCISION START)") {
          incision_ = true;
          // False because LE and AMS follow here in any case, whether or not a vector run was
          // open.
          CloseRun(false);
          Line("LE");
          Line("AMS");
          Line("SP " + GtoDMCTriple(GtoDMCRound(s_.MaxSpeed)));
          Line("AC 256000, 256000, 256000");
          Line("DC 256000, 256000, 256000");
        } else if (comment == "INCISION END)" && s_.VectorMotion) {
          incision_ = false;
          Line("AMS");
          VectorSetup();
        }
        flushed_ = true;
        return true;
      }
      case 'N': {
        const std::optional<int32_t> n = ReadInteger();
        if (!n) return Stop(kGtoDMCIntegerExpected);
        LineNumber = *n;
        LineRead = true;
        // Ends the line that F, S or G words of the previous block left open.
        if (!flushed_) Out += "\r\n";
        flushed_ = false;
        return true;
      }
      case 'F': {
        const std::optional<double> f = ReadFloat(1);
        if (!f) return Stop(kGtoDMCFloatExpected);
        const std::string v = GtoDMCText(GtoDMCRound(*f));
        Out += "SP " + v + "," + v + "," + v + " ";
        return true;
      }
      case 'S': {
        const std::optional<double> f = ReadFloat(1);
        if (!f) return Stop(kGtoDMCFloatExpected);
        // The three commas leave the first three axes alone and address the fourth.
        Out += "SP ,,," + GtoDMCText(GtoDMCRound(*f)) + " ";
        return true;
      }
      case 'G': {
        const std::optional<int32_t> g = ReadInteger();
        if (!g) return Stop(kGtoDMCIntegerExpected);
        if (*g == 1)
          Out += "LM XYZ ";
        else
          Fail(kGtoDMCUnknownG);
        flushed_ = false;
        return true;
      }
      case 'M': {
        const std::optional<int32_t> m = ReadInteger();
        if (!m) return Stop(kGtoDMCIntegerExpected);
        // M2 is accepted without output and does not end the reading.
        if (*m != 2) Fail(kGtoDMCUnknownM);
        flushed_ = false;
        return true;
      }
      case 'X':
      case 'Y':
      case 'Z': {
        // G-code radius X -> controller Y, angle Y -> Z, height Z -> X.
        const int axis = c == 'X' ? 1 : c == 'Y' ? 2 : 0;
        // Ticks per G-code unit. With the default settings X10 becomes -10000 on controller Y, Y90
        // becomes 225300 / 360 * 90 = 56325 on Z, and Z5 becomes -5000 on X.
        const double scale = axis == 1   ? double(s_.YAxisSign) * s_.TicksYAxis
                             : axis == 2 ? double(s_.TicksPerRotation) / 360
                                         : -double(s_.TicksXAxis);
        const std::optional<double> v = ReadFloat(scale);
        if (!v) return Stop(kGtoDMCFloatExpected);
        // A repeated axis begins a new move, so the collected one must go out before its target is
        // overwritten.
        if (pending_[axis]) {
          Flush();
          flushed_ = true;
        }
        target_[axis] = scale * *v;
        pending_[axis] = true;
        return true;
      }
      default:
        // Printable characters are shown as they are, others by number, a tab as "#9". Lower-case
        // command letters end up here too.
        Detail = c >= 0x21 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "#" + std::to_string(c);
        return Stop(kGtoDMCUnknownCommand);
    }
  }

  // A vector run that closes before its third segment never got the "BGS"
  // that starts it, and its segments would be skipped: it gets it now.
  void CloseRun(bool Texts) {
    if (segments_ < 0) return;
    if (segments_ < 2) Line("BGS");
    if (Texts) {
      Line("LE");
      Line("AMS");
    }
    segments_ = -1;
  }

  // last_ holds the whole ticks already commanded, so rounding remainders carry over instead of
  // adding up: from 0, targets 0.4, 0.8 and 1.2 give steps 0, 1 and 0.
  int64_t Delta(int a) const { return GtoDMCRound(target_[a] - last_[a]); }

  void Flush() {
    const bool* p = pending_;
    // A move may be dropped as unchanged only when all positions are known; before that even a
    // move to 0 must be written to establish the axis.
    bool unchanged = allKnown_;
    for (int a = 0; a < 3 && unchanged; ++a)
      if (p[a] && Delta(a) != 0) unchanged = false;
    if (!unchanged) {
      // A vector segment needs both X and Y words, known positions to take differences from, and
      // no incision in progress. Other moves go point to point.
      if (p[1] && p[2] && allKnown_ && !incision_)
        Vector();
      else
        PointToPoint();
    }
    const bool all = p[0] && p[1] && p[2];
    for (int a = 0; a < 3; ++a)
      if (p[a]) known_[a] = true;
    allKnown_ = known_[0] && known_[1] && known_[2];
    // Switched on after the move is written, so the first move naming all three axes is still
    // absolute.
    if (!relative_ && s_.RelativeMoves && all) relative_ = true;
    pending_[0] = pending_[1] = pending_[2] = false;
  }

  void Vector() {
    const int64_t dx = Delta(0), dy = Delta(1), dz = Delta(2);
    if (pending_[0])
      Line("LI " + GtoDMCText(dx) + ", " + GtoDMCText(dy) + ", " + GtoDMCText(dz));
    else
      Line("LI , " + GtoDMCText(dy) + ", " + GtoDMCText(dz));
    const int64_t d[3] = {dx, dy, dz};
    for (int a = 0; a < 3; ++a)
      if (pending_[a]) last_[a] += double(d[a]);
    // True for the third segment, counted from 0 before the increment below: the motion starts
    // once three segments are queued.
    if (segments_ == 1) Line("BGS");
    ++segments_;
  }

  void PointToPoint() {
    if (segments_ >= 0) CloseRun(true);
    const bool* p = pending_;
    const bool yz = p[1] || p[2];
    const double maxSpeed = s_.MaxSpeed;
    std::string speed = "SP ";
    // The longest axis gets MaxSpeed and the others a share by distance, so that they arrive
    // together. With limits 100 and 25000, distances 10000 and 2000 give 25000 and 5000; a
    // distance of 20 would give 50 and is raised to 100.
    if (allKnown_ && !relative_) {
      double longest = 0;
      for (int a = 0; a < 3; ++a)
        if (p[a]) longest = std::max(longest, std::fabs(target_[a] - last_[a]));
      const double k = longest > 0 ? maxSpeed / longest : 0;
      auto axisSpeed = [&](int a) {
        const double v = longest > 0 ? std::fabs(target_[a] - last_[a]) * k : maxSpeed;
        return GtoDMCText(GtoDMCRound(std::min(maxSpeed, std::max(double(s_.MinSpeed), v))));
      };
      if (p[0]) speed += axisSpeed(0);
      // Commas hold the places of axes that do not move: Z alone gives "SP , , 25000".
      if (yz) speed += ", ";
      if (p[1]) speed += axisSpeed(1);
      if (p[2]) speed += ", " + axisSpeed(2);
    } else {
      speed += GtoDMCTriple(GtoDMCRound(maxSpeed));
    }
    Line(speed);
    std::string position;
    // A move that includes controller X is written as absolute even in relative mode.
    if (relative_ && allKnown_ && !p[0]) {
      position = "PR ";
      if (yz) position += ", ";
      for (int a = 1; a < 3; ++a) {
        if (!p[a]) continue;
        const int64_t d = Delta(a);
        position += (a == 2 ? ", " : "") + GtoDMCText(d);
        last_[a] += double(d);
      }
    } else {
      position = "PA ";
      for (int a = 0; a < 3; ++a) {
        if (a == 1 && yz) position += ", ";
        if (!p[a]) continue;
        const int64_t r = GtoDMCRound(target_[a]);
        position += (a == 2 ? ", " : "") + GtoDMCText(r);
        // Keeps the rounded value, the position the controller was really sent to, as the base of
        // the next difference.
        last_[a] = double(r);
      }
    }
    Line(position);
    std::string begin = "BG ";
    for (int a = 0; a < 3; ++a)
      if (p[a]) begin += static_cast<char>('X' + a);
    Line(begin);
    // Makes the program wait for the end of the motion, so the next move does not start during
    // this one.
    Line("AM");
  }
};

std::string GtoDMCMessageOf(int32_t code, bool lineRead, int32_t lineNumber, const std::string& detail,
                            const std::string& dmcName) {
  std::string tail;
  switch (code) {
    case kGtoDMCOverwritten:
      return "specified dmc-code file " + dmcName + " overwritten";
    case kGtoDMCUnknownCommand:
      tail = "unknown command " + detail;
      break;
    case kGtoDMCIntegerExpected:
      tail = "integer expected";
      break;
    case kGtoDMCUnknownG:
      tail = "unknown preparatory function";
      break;
    case kGtoDMCFloatExpected:
      tail = "float expected";
      break;
    case kGtoDMCUnknownM:
      tail = "unknown miscellaneous function";
      break;
    default:
      return std::string();
  }
  if (!lineRead) return "error reading g-code file: " + tail;
  return "error reading g-code file (line " + std::to_string(lineNumber) + "): " + tail;
}

}  // namespace

TGtoDMCResult ConvertGCodeToDMC(const TGtoDMCSettings& Settings, std::span<const uint8_t> GCode, bool Overwritten) {
  TGtoDMCConversion run(Settings, GCode);
  // Set before the run, so that a reading failure replaces the overwrite note.
  if (Overwritten) run.Code = kGtoDMCOverwritten;
  run.Header();
  run.Run();
  TGtoDMCResult r;
  r.Program = std::move(run.Out);
  r.Code = run.Code;
  r.Result = run.Code == kGtoDMCNone ? 0 : run.Code == kGtoDMCOverwritten ? 1 : -1;
  r.LineRead = run.LineRead;
  r.LineNumber = run.LineNumber;
  r.Detail = run.Detail;
  return r;
}

std::string GtoDMCMessage(const TGtoDMCResult& Result, const std::string& DMCFileName) {
  return GtoDMCMessageOf(Result.Code, Result.LineRead, Result.LineNumber, Result.Detail, DMCFileName);
}
