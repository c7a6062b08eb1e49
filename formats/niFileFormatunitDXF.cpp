// DXF files of release 12: spline lists written as polylines, and the line
// work of a drawing read back into splines.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "formats/niFileFormatunitNumbers.h"
#include "foundation/util/StreamUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/files/SysModelFiles.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"

namespace {

// ---------------------------------------------------------------------------
// Writing

// The header variables in the order written: a name, then code=value pairs
// (an empty value after "=" is an empty line). The extents, the only values
// that depend on the data, are written apart.
constexpr const char* kHeaderVariables[] = {
    "$ACADVER 1=AC1009",
    "$INSBASE 10=0.0 20=0.0 30=0.0",
    "$EXTMIN",
    "$EXTMAX",
    "$LIMMIN 10=0.0 20=0.0",
    "$LIMMAX 10=12.0 20=9.0",
    "$ORTHOMODE 70=1",
    "$REGENMODE 70=1",
    "$FILLMODE 70=1",
    "$QTEXTMODE 70=0",
    "$MIRRTEXT 70=0",
    "$DRAGMODE 70=2",
    "$LTSCALE 40=1.0",
    "$OSMODE 70=0",
    "$ATTMODE 70=1",
    "$TEXTSIZE 40=0.75",
    "$TRACEWID 40=0.05",
    "$TEXTSTYLE 7=ROMANS",
    "$CLAYER 8=0",
    "$CELTYPE 6=BYLAYER",
    "$CECOLOR 62=256",
    "$DIMSCALE 40=1.0",
    "$DIMASZ 40=1.0",
    "$DIMEXO 40=0.333",
    "$DIMDLI 40=0.333",
    "$DIMRND 40=0.0",
    "$DIMDLE 40=0.0",
    "$DIMEXE 40=0.333",
    "$DIMTP 40=0.0",
    "$DIMTM 40=0.0",
    "$DIMTXT 40=1.0",
    "$DIMCEN 40=0.333",
    "$DIMTSZ 40=0.0",
    "$DIMTOL 70=0",
    "$DIMLIM 70=0",
    "$DIMTIH 70=1",
    "$DIMTOH 70=1",
    "$DIMSE1 70=0",
    "$DIMSE2 70=0",
    "$DIMTAD 70=0",
    "$DIMZIN 70=0",
    "$DIMBLK 1=",
    "$DIMASO 70=0",
    "$DIMSHO 70=1",
    "$DIMPOST 1=",
    "$DIMAPOST 1=",
    "$DIMALT 70=0",
    "$DIMALTD 70=2",
    "$DIMALTF 40=25.4",
    "$DIMLFAC 40=1.0",
    "$DIMTOFL 70=0",
    "$DIMTVP 40=0.0",
    "$DIMTIX 70=0",
    "$DIMSOXD 70=0",
    "$DIMSAH 70=0",
    "$DIMBLK1 1=",
    "$DIMBLK2 1=",
    "$DIMSTYLE 2=*UNNAMED",
    "$DIMCLRD 70=0",
    "$DIMCLRE 70=0",
    "$DIMCLRT 70=0",
    "$DIMTFAC 40=1.0",
    "$DIMGAP 40=0.333",
    "$LUNITS 70=2",
    "$LUPREC 70=4",
    "$SKETCHINC 40=0.1",
    "$FILLETRAD 40=0.0",
    "$AUNITS 70=0",
    "$AUPREC 70=4",
    "$MENU 1=acad",
    "$ELEVATION 40=0.0",
    "$PELEVATION 40=0.0",
    "$THICKNESS 40=0.0",
    "$LIMCHECK 70=0",
    "$BLIPMODE 70=0",
    "$CHAMFERA 40=0.0",
    "$CHAMFERB 40=0.0",
    "$SKPOLY 70=0",
    "$TDCREATE 40=2450659.444235879",
    "$TDUPDATE 40=2451131.663222106",
    "$TDINDWG 40=0.0978604167",
    "$TDUSRTIMER 40=0.0978604167",
    "$USRTIMER 70=1",
    "$ANGBASE 50=0.0",
    "$ANGDIR 70=0",
    "$PDMODE 70=0",
    "$PDSIZE 40=0.0",
    "$PLINEWID 40=0.0",
    "$COORDS 70=1",
    "$SPLFRAME 70=0",
    "$SPLINETYPE 70=6",
    "$SPLINESEGS 70=8",
    "$ATTDIA 70=0",
    "$ATTREQ 70=1",
    "$HANDLING 70=0",
    "$HANDSEED 5=0",
    "$SURFTAB1 70=6",
    "$SURFTAB2 70=6",
    "$SURFTYPE 70=6",
    "$SURFU 70=6",
    "$SURFV 70=6",
    "$UCSNAME 2=",
    "$UCSORG 10=0.0 20=0.0 30=0.0",
    "$UCSXDIR 10=1.0 20=0.0 30=0.0",
    "$UCSYDIR 10=0.0 20=1.0 30=0.0",
    "$PUCSNAME 2=",
    "$PUCSORG 10=0.0 20=0.0 30=0.0",
    "$PUCSXDIR 10=1.0 20=0.0 30=0.0",
    "$PUCSYDIR 10=0.0 20=1.0 30=0.0",
    "$USERI1 70=0",
    "$USERI2 70=0",
    "$USERI3 70=0",
    "$USERI4 70=0",
    "$USERI5 70=0",
    "$USERR1 40=0.0",
    "$USERR2 40=0.0",
    "$USERR3 40=0.0",
    "$USERR4 40=0.0",
    "$USERR5 40=0.0",
    "$WORLDVIEW 70=1",
    "$SHADEDGE 70=3",
    "$SHADEDIF 70=70",
    "$TILEMODE 70=1",
    "$MAXACTVP 70=16",
    "$PINSBASE 10=0.0 20=0.0 30=0.0",
    "$PLIMCHECK 70=0",
    "$PEXTMIN 10=1.000000E+20 20=1.000000E+20 30=1.000000E+20",
    "$PEXTMAX 10=-1.000000E+20 20=-1.000000E+20 30=-1.000000E+20",
    "$PLIMMIN 10=0.0 20=0.0",
    "$PLIMMAX 10=12.0 20=9.0",
    "$UNITMODE 70=0",
    "$VISRETAIN 70=0",
    "$PLINEGEN 70=0",
    "$PSLTSCALE 70=1",
    "$TREEDEPTH 70=3020",
    "$DWGCODEPAGE 3=iso8859-1",
};

// The TABLES section as code=value pairs.
constexpr const char* kTables =
    "0=SECTION 2=TABLES "
    "0=TABLE 2=VPORT 70=2 0=VPORT 2=*ACTIVE 70=0 10=0.0 20=0.0 11=1.0 21=1.0 12=255.824043 22=86.446689 13=0.0 "
    "23=0.0 14=1.0 24=1.0 15=0.0 25=0.0 16=0.0 26=0.0 36=1.0 17=0.0 27=0.0 37=0.0 40=154.958161 41=1.658281 "
    "42=50.0 43=0.0 44=0.0 50=0.0 51=0.0 71=0 72=10000 73=1 74=1 75=0 76=0 77=0 78=0 0=ENDTAB "
    "0=TABLE 2=LTYPE 70=1 0=LTYPE 2=CONTINUOUS 70=64 3=Solid@line 72=65 73=0 40=0.0 0=ENDTAB "
    "0=TABLE 2=LAYER 70=1 0=LAYER 2=0 70=64 62=7 6=CONTINUOUS 0=ENDTAB "
    "0=TABLE 2=STYLE 70=0 0=ENDTAB 0=TABLE 2=VIEW 70=0 0=ENDTAB 0=TABLE 2=UCS 70=0 0=ENDTAB "
    "0=TABLE 2=APPID 70=0 0=ENDTAB 0=TABLE 2=DIMSTYLE 70=0 0=ENDTAB "
    "0=ENDSEC";

// Builds the whole file in memory as one string of groups. WriteDXF fills it from top to bottom
// and hands Text() to the file only at the end.
class TDXFWriter {
 public:
  // A group is two lines, so an empty value still gets its own line: dropping it would make the
  // next code read as this group's value.
  void Group(std::string_view Code, std::string_view Value) {
    out_ += Code;
    out_ += "\r\n";
    out_ += Value;
    out_ += "\r\n";
  }
  // Blank-separated code=value pairs; "@" in a value stands for a blank.
  void Pairs(std::string_view Text) {
    while (!Text.empty()) {
      // The last pair has no blank after it: find gives npos, which min turns into the length, and
      // the second min below keeps remove_prefix from running past the end.
      const size_t end = std::min(Text.find(' '), Text.size());
      const std::string_view pair = Text.substr(0, end);
      Text.remove_prefix(std::min(end + 1, Text.size()));
      // Empty pairs come from leading or doubled blanks. WriteDXF relies on this, as it passes the
      // rest of a header entry with the blank that follows the name.
      if (pair.empty()) continue;
      const size_t eq = pair.find('=');
      // The split is at the first "=", so "1=" gives code 1 with an empty value. Each pair must
      // hold a "=": without one, npos + 1 wraps to 0 and the whole pair would become both code and
      // value.
      std::string value(pair.substr(eq + 1));
      // Done after the split, because a real blank would have ended the pair: "3=Solid@line" is
      // written as code 3 with the value "Solid line".
      std::replace(value.begin(), value.end(), '@', ' ');
      Group(pair.substr(0, eq), value);
    }
  }
  const std::string& Text() const { return out_; }

 private:
  std::string out_;
};

std::string Fixed4(float Value) { return FormatFixed(Value, 4); }

// The stored form of a label: one line of Windows-1252 text.
std::string LabelBytes(const std::string& Text) {
  // A raw line break inside a label would end the value line early and shift every later code and
  // value by one. Each break becomes one blank, CR LF counting as a single break, so "a\r\nb"
  // gives "a b".
  std::string line;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' || Text[i] == '\n') {
      if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += Text[i];
    }
  }
  // When the conversion gives no result the label becomes an empty value; the export goes on and
  // its group stays complete.
  return Utf8ToCp1252(NarrowToCodePage(line)).value_or(std::string());
}

// Null Splines still gives a complete drawing, with an empty ENTITIES section. Labels go by
// position, the first label to the first spline; surplus labels are ignored, while too few stop
// the export before anything is built.
void WriteDXF(const std::string& FileName, const TSysSplineList* Splines, bool Flat,
              const std::vector<TDXFLabel>* Labels) {
  // With three splines and two labels the message names index 2, the first one missing.
  if (Labels && Splines && static_cast<size_t>(Splines->SplineCount) > Labels->size())
    throw EListError(Format("List index out of bounds (%d)", {static_cast<int64_t>(Labels->size())}));

  // The extents of the points themselves: drawings beyond the start values
  // of the bounds routine must not be cut.
  float lo[3] = {10000, 10000, 10000}, hi[3] = {-10000, -10000, -10000};
  // False until the first point has replaced the start values. If there is no point at all they
  // stay, and $EXTMIN is written as 9995 and $EXTMAX as -9995, a minimum above the maximum.
  bool any = false;
  if (Splines)
    for (const TSysSpline* s : *Splines)
      for (const TSysVertex* v : s->Points()) {
        const float p[3] = {v->X, v->Y, v->Z};
        for (int a = 0; a < 3; ++a) {
          lo[a] = any ? std::min(lo[a], p[a]) : p[a];
          hi[a] = any ? std::max(hi[a], p[a]) : p[a];
        }
        // Set only after all three axes, so that the first point replaces X, Y and Z alike instead
        // of being compared with the start values.
        any = true;
      }

  TDXFWriter w;
  w.Pairs("0=SECTION 2=HEADER");
  for (const char* variable : kHeaderVariables) {
    const std::string_view text(variable);
    // $EXTMIN and $EXTMAX have no blank, so for them the name is the whole entry.
    const size_t blank = std::min(text.find(' '), text.size());
    w.Group("9", text.substr(0, blank));
    if (text == "$EXTMIN" || text == "$EXTMAX") {
      const bool min = text == "$EXTMIN";
      // The bounds get a margin of 5 on each side: points from 0 to 100 in X give -5.0000 and
      // 105.0000.
      w.Group("10", Fixed4(min ? lo[0] - 5 : hi[0] + 5));
      w.Group("20", Fixed4(min ? lo[1] - 5 : hi[1] + 5));
      w.Group("30", "0.0");
    } else {
      w.Pairs(text.substr(blank));
    }
  }
  w.Pairs("0=ENDSEC");
  w.Pairs(kTables);
  w.Pairs("0=SECTION 2=BLOCKS 0=ENDSEC");
  w.Pairs("0=SECTION 2=ENTITIES");
  size_t index = 0;
  if (Splines)
    for (const TSysSpline* s : *Splines) {
      // 66=1 announces that vertices follow; ReadPolylineEntity refuses a polyline without it.
      w.Pairs("0=POLYLINE 8=0 6=CONTINUOUS 66=1");
      // ReadPolylineEntity takes the lowest bit of this group back as the closed state, so a
      // closed spline needs no repeated first point.
      w.Group("70", s->GetClosed() ? "1" : "0");
      w.Pairs("40=1 41=1");
      for (const TSysVertex* v : s->Points()) {
        w.Group("0", "VERTEX");
        w.Group("10", Fixed4(v->X));
        w.Group("20", Fixed4(v->Y));
        w.Group("30", Flat ? std::string("0.0") : Fixed4(v->Z));
        w.Pairs("42=0 70=0");
      }
      // Ends the vertex list. It has to stand directly after the last vertex and before the label,
      // since the reader expects it as soon as the vertices stop.
      w.Group("0", "SEQEND");
      if (Labels) {
        const TDXFLabel& label = (*Labels)[index];
        // The label is an entity of its own after the polyline. TDXFReader knows no TEXT and only
        // counts it as skipped, so labels do not come back on loading.
        w.Group("0", "TEXT");
        w.Group("10", FormatGeneral(label.Position.X, 15));
        w.Group("20", FormatGeneral(label.Position.Y, 15));
        w.Group("30", FormatGeneral(label.Position.Z, 15));
        w.Group("40", "10");
        w.Group("1", LabelBytes(label.Text));
      }
      ++index;
    }
  w.Pairs("0=ENDSEC 0=EOF");
  const std::string& text = w.Text();
  // The span only looks into the writer's string, so w must live until this call returns. As this
  // is the first access to the file, an error raised while the text was being built leaves the
  // target untouched.
  WriteWholeFile(FileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// ---------------------------------------------------------------------------
// Reading

// One group: the code and the value its range keeps.
struct TDXFToken {
  // Stays -1 when no code line was read, which is how the end of the data shows. The reading loops
  // stop on any code below 0.
  int32_t Code = -1;
  std::string Text;
  float Float = 0;
  int32_t Int = 0;

  // Only text groups can match a non-empty AText: for codes 10 to 79 the value goes to Float or
  // Int and Text stays empty.
  bool Is(int32_t ACode, std::string_view AText) const { return Code == ACode && Text == AText; }
};

// A code line: leading blanks, an optional sign and digits, nothing after.
bool ParseGroupCode(std::string_view Line, int32_t& Code) {
  while (!Line.empty() && Line.front() == ' ') Line.remove_prefix(1);
  // from_chars takes a minus sign but no plus sign, so the plus is removed by hand.
  if (!Line.empty() && Line.front() == '+') Line.remove_prefix(1);
  const auto r = std::from_chars(Line.data(), Line.data() + Line.size(), Code);
  // The whole line must be used up: "  10" gives 10, while "10x", a trailing blank or a number too
  // large for 32 bits is refused.
  return r.ec == std::errc() && r.ptr == Line.data() + Line.size() && !Line.empty();
}

// Groups that current writers add to entities and that carry nothing for
// the line work: line weight, true colour, colour name, transparency,
// extended data.
bool IsAddedByNewerWriters(int32_t Code) {
  return Code == 370 || Code == 420 || Code == 430 || Code == 440 || (Code >= 1000 && Code <= 1071);
}

bool IsIn(int32_t Code, std::initializer_list<int32_t> Codes) {
  return std::find(Codes.begin(), Codes.end(), Code) != Codes.end();
}

// What LINE, CIRCLE, ARC and SEQEND skip.
bool IsCommonSkipped(int32_t Code) {
  return IsIn(Code, {5, 6, 8, 38, 39, 48, 60, 62, 67, 100, 102, 210, 220, 230, 330}) || IsAddedByNewerWriters(Code);
}

bool IsPolylineSkipped(int32_t Code) {
  // The polyline's own 10, 20 and 30 are passed over because the points come from its VERTEX
  // entities alone. Codes 40 and 41 must stay accepted, as WriteDXF puts both into each polyline.
  return IsIn(Code, {5, 6, 8, 10, 20, 30, 48, 60, 62, 67, 100, 102, 210, 220, 230, 330}) ||
         (Code >= 38 && Code <= 41) || (Code >= 71 && Code <= 75) || IsAddedByNewerWriters(Code);
}

bool IsVertexSkipped(int32_t Code) {
  // Codes 42 and 70 must stay accepted here: WriteDXF writes both into each vertex, and its own
  // files would otherwise be refused.
  return IsIn(Code, {5, 6, 8, 48, 50, 60, 62, 67, 100, 102, 210, 220, 230, 330}) || (Code >= 38 && Code <= 42) ||
         (Code >= 70 && Code <= 74) || IsAddedByNewerWriters(Code);
}

constexpr float kPi = 3.14159265358979f;

// Reads with one group and one character of lookahead: tok_ is the group not yet dealt with, ch_
// the character not yet used. An entity method starts with tok_ on its 0 group and leaves it on
// the first group after the entity. Splines go into the caller's list as they are met, so an
// exception leaves those read so far; LoadDXF clears them.
class TDXFReader {
 public:
  TDXFReader(std::vector<uint8_t> Bytes, TSysSplineList& Splines) : stream_(std::move(Bytes)), splines_(Splines) {}

  void Read() {
    // ReadLine looks at ch_ before it reads, so the first character must be there before the first
    // Next.
    ReadStreamChar(stream_, ch_);
    Next();
    ReadHeader();
    ReadClasses();
    SkipSection("TABLES", "Tables");
    SkipSection("BLOCKS", "Blocks");
    ReadEntities();
    // The sections up to ENTITIES must come in this order, only CLASSES being optional. What
    // follows ENTITIES is not examined: a further section or a missing EOF raises no error.
    if (tok_.Is(0, "EOF")) Next();
  }

 private:
  // Characters up to the line end, which is consumed as CR, LF, CR LF or
  // LF CR; the end marker ends a line as well.
  void ReadLine(std::string& Line) {
    Line.clear();
    while (ch_ != '\r' && ch_ != '\n' && ch_ != kStreamEnd) {
      Line += ch_;
      ReadStreamChar(stream_, ch_);
    }
    // The end marker is not consumed, so each further call gives an empty line again. This is what
    // lets ReadDXFToken report the end as often as it is asked.
    if (ch_ == kStreamEnd) return;
    const char first = ch_;
    ReadStreamChar(stream_, ch_);
    // Only two different characters make one line end. LF LF is two, so an empty value line, as
    // after "$DIMBLK", survives.
    if ((first == '\r' && ch_ == '\n') || (first == '\n' && ch_ == '\r')) ReadStreamChar(stream_, ch_);
  }

  void ReadDXFToken() {
    tok_ = TDXFToken();
    ReadLine(line_);
    // An empty line where a code is due leaves Code at -1, just like the end of the data. Inside a
    // section this leads to the error about the missing ENDSEC.
    if (line_.empty()) return;
    if (!ParseGroupCode(line_, tok_.Code)) throw EReadError("Wrong group code");
    ReadLine(line_);
    // Only codes 10 to 79 must hold numbers. Others, such as 210 or 1040, are kept as unparsed
    // text, so a malformed number there does not stop the reading.
    if (tok_.Code >= 10 && tok_.Code <= 59) {
      // Kept as a single: a value beyond its range is as wrong as no number.
      const std::optional<float> v = ParseSingle(line_);
      if (!v) throw EReadError(Format("Wrong floating point value for group code %d", {tok_.Code}));
      tok_.Float = *v;
    } else if (tok_.Code >= 60 && tok_.Code <= 79) {
      const std::optional<int64_t> v = ParseInt(line_);
      if (!v || *v < INT32_MIN || *v > INT32_MAX)
        throw EReadError(Format("Wrong integer value for group code %d", {tok_.Code}));
      tok_.Int = static_cast<int32_t>(*v);
    } else {
      tok_.Text = line_;
    }
  }

  // The next group; comments are no data wherever they stand.
  void Next() {
    do ReadDXFToken();
    while (tok_.Code == 999);
  }

  bool AtEndSec() const { return tok_.Is(0, "ENDSEC"); }

  void ExpectSectionStart(const char* Name, const char* What) {
    if (!tok_.Is(0, "SECTION")) throw EReadError(std::string(What) + " section missing SECTION token");
    Next();
    // tok_ is left on the section's name; the caller has to step past it.
    if (!tok_.Is(2, Name)) throw EReadError(std::string(What) + " section missing " + Name + " token");
  }

  void ReadHeader() {
    ExpectSectionStart("HEADER", "Header");
    Next();
    while (!AtEndSec() && tok_.Code >= 0) {
      if (tok_.Code != 9) throw EReadError(Format("Wrong group code (%d) in header section", {tok_.Code}));
      // Passes the variable's name and then its values up to the next 9 or 0 group: after $INSBASE
      // the groups 10, 20 and 30 go by. The values themselves are not used.
      Next();
      while (tok_.Code > 0 && tok_.Code != 9) Next();
    }
    if (!AtEndSec()) throw EReadError("Header section missing ENDSEC token");
    Next();
  }

  void SkipToEndSec(const char* What) {
    while (!AtEndSec() && tok_.Code >= 0) Next();
    // The loop also stops at the end of the data, so the token has to be tested again to tell the
    // two cases apart.
    if (!AtEndSec()) throw EReadError(std::string(What) + " section missing ENDSEC token");
    Next();
  }

  // Optional: when the next section is another, the read goes back so that
  // the same pair opens it.
  void ReadClasses() {
    if (!tok_.Is(0, "SECTION")) throw EReadError("Classes section missing SECTION token");
    // The character in ch_ has already been taken from the stream, so the position alone does not
    // describe the state. Position, ch_ and tok_ must be saved and restored together, or the
    // reading would resume one character off.
    const int64_t position = stream_.GetPosition();
    const char ch = ch_;
    const TDXFToken section = tok_;
    Next();
    if (!tok_.Is(2, "CLASSES")) {
      stream_.SetPosition(position);
      ch_ = ch;
      // Puts the 0 SECTION group back, which SkipSection demands as the start of TABLES.
      tok_ = section;
      return;
    }
    SkipToEndSec("Classes");
  }

  void SkipSection(const char* Name, const char* What) {
    ExpectSectionStart(Name, What);
    SkipToEndSec(What);
  }

  void ReadEntities() {
    ExpectSectionStart("ENTITIES", "Entities");
    Next();
    while (!AtEndSec() && tok_.Code >= 0) {
      // Each branch below ends on a code of 0 or less, so a positive code can only turn up here
      // directly after the section's name.
      if (tok_.Code != 0) throw EReadError(Format("Wrong group code (%d) in entities section", {tok_.Code}));
      if (tok_.Text == "LINE")
        ReadLineEntity();
      else if (tok_.Text == "POINT")
        ReadPointEntity();
      else if (tok_.Text == "CIRCLE")
        ReadCircleEntity();
      else if (tok_.Text == "ARC")
        ReadArcEntity();
      else if (tok_.Text == "POLYLINE")
        ReadPolylineEntity();
      else {
        // Counted before Next replaces the token. The groups of an unknown entity are then passed
        // without a check, whereas an unexpected code in a known entity is an error.
        Skip(tok_.Text);
        do Next();
        while (tok_.Code > 0);
      }
    }
    if (!AtEndSec()) throw EReadError("Entities section missing ENDSEC token");
    Next();
  }

  // The groups of one entity after its 0 group: Use takes what it knows,
  // Skipped says what is passed over, anything else is refused. An
  // application's group in braces is passed over whole.
  template <class Use, class Skipped>
  void ReadGroups(const char* Entity, Use&& UseGroup, Skipped&& IsSkipped) {
    // Steps off the 0 group that named the entity; the loop then ends on the 0 group of the next
    // one, or at the end of the data.
    Next();
    while (tok_.Code > 0) {
      if (tok_.Code == 102 && !tok_.Text.empty() && tok_.Text.front() == '{') {
        do Next();
        while (tok_.Code > 0 && !tok_.Is(102, "}"));
      } else if (!UseGroup(tok_) && !IsSkipped(tok_.Code)) {
        throw EReadError(Format("Wrong group code (%d) in %s entity", {tok_.Code, Entity}));
      }
      // An unclosed brace group can have stopped on a 0 group. That group opens the next entity
      // and must not be consumed here.
      if (tok_.Code > 0) Next();
    }
  }

  void ExpectEntity(const char* Name) {
    if (!tok_.Is(0, Name)) throw EReadError(std::string("Missing ") + Name + " token");
  }

  // Groups 10, 20 and 30 (plus Offset) into P.
  static bool UsePoint(const TDXFToken& T, TVector3f& P, int32_t Offset = 0) {
    // With Offset 1 the codes are 11, 21 and 31, the second point of a LINE. Coordinates whose
    // group is missing keep the value P had before.
    if (T.Code == 10 + Offset)
      P.X = T.Float;
    else if (T.Code == 20 + Offset)
      P.Y = T.Float;
    else if (T.Code == 30 + Offset)
      P.Z = T.Float;
    else
      return false;
    return true;
  }

  // Ownership passes to the list here. Until then the unique_ptr frees the spline if a later check
  // throws.
  void Append(std::unique_ptr<TSysSpline> Spline) { splines_.Add(Spline.release()); }

  void Skip(const std::string& Entity) {
    // A linear search over a vector instead of a map, because SkippedText reports the names in the
    // order they were first met.
    for (auto& [name, count] : skipped_)
      if (name == Entity) {
        ++count;
        return;
      }
    skipped_.emplace_back(Entity, 1);
  }

 public:
  // The entities passed over, in the order first met: "288 3DFACE, 2 TEXT".
  std::string SkippedText() const {
    std::string text;
    for (const auto& [name, count] : skipped_) text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    return text;
  }

 private:
  void ReadLineEntity() {
    ExpectEntity("LINE");
    // Both points start at zero, so a flat drawing without groups 30 and 31 gives a line at Z 0.
    TVector3f a{}, b{};
    ReadGroups(
        "LINE", [&](const TDXFToken& t) { return UsePoint(t, a) || UsePoint(t, b, 1); }, IsCommonSkipped);
    auto s = std::make_unique<TSysSpline>();
    s->AddPoint(a);
    s->AddPoint(b);
    Append(std::move(s));
  }

  void ReadPointEntity() {
    ExpectEntity("POINT");
    TVector3f p{};
    ReadGroups(
        "POINT", [&](const TDXFToken& t) { return UsePoint(t, p); },
        [](int32_t c) { return c == 50 || IsCommonSkipped(c); });
    auto s = std::make_unique<TSysSpline>();
    s->AddPoint(p);
    Append(std::move(s));
  }

  // Centre and radius; the radius stays -1 when its group is missing.
  bool UseCentreRadius(const TDXFToken& T, TVector3f& C, float& R) {
    if (T.Code == 40) {
      R = T.Float;
      return true;
    }
    return UsePoint(T, C);
  }

  void ReadCircleEntity() {
    ExpectEntity("CIRCLE");
    TVector3f c{};
    float r = -1;
    ReadGroups(
        "CIRCLE", [&](const TDXFToken& t) { return UseCentreRadius(t, c, r); }, IsCommonSkipped);
    // Written as a negation so that NaN is refused along with the -1 of a missing radius. A radius
    // of 0 passes and gives twenty equal points.
    if (!(r >= 0)) throw EReadError("Invalid circle radius");
    auto s = std::make_unique<TSysSpline>();
    s->SetClosed(/*Value=*/true);
    // From straight above the centre, clockwise.
    for (int i = 0; i < 20; ++i) {
      // Divided by 20, so the last point lies at 342 degrees and the closed spline supplies the
      // final side. Sine goes to X and cosine to Y: i = 5 gives a quarter turn and the point right
      // of the centre.
      const float a = static_cast<float>(i) / 20.0f * 2.0f * kPi;
      // A centre and a radius that each fit can still put a point beyond
      // the range of a single.
      const TVector3f p{c.X + r * std::sin(a), c.Y + r * std::cos(a), c.Z};
      if (!FinitePoint(p)) throw EReadError("Circle beyond the range of coordinates");
      s->AddPoint(p);
    }
    Append(std::move(s));
  }

  void ReadArcEntity() {
    ExpectEntity("ARC");
    TVector3f c{};
    // -10000 marks an angle whose group is missing. The checks below compare with -9999, so a
    // given angle under that limit is refused too.
    float r = -1, start = -10000, end = -10000;
    ReadGroups(
        "ARC",
        [&](const TDXFToken& t) {
          if (t.Code == 50)
            start = t.Float;
          else if (t.Code == 51)
            end = t.Float;
          else
            return UseCentreRadius(t, c, r);
          return true;
        },
        IsCommonSkipped);
    if (!(r >= 0)) throw EReadError("Invalid arc radius");
    if (!(start >= -9999)) throw EReadError("Invalid arc start angle");
    if (!(end >= -9999)) throw EReadError("Invalid arc end angle");
    // Whole turns up to the start at once, so that a huge start angle takes
    // no loop of its size.
    if (end < start) {
      // A start of 350 and an end of 10 give ceil(340 / 360) = 1 turn, so the end becomes 370 and
      // the arc sweeps 20 degrees across zero.
      const double turns = std::ceil((static_cast<double>(start) - end) / 360.0);
      end = static_cast<float>(end + 360.0 * turns);
      // For very large angles, rounding to a single can leave the end just below the start again;
      // the arc then shrinks to its start point instead of running backwards.
      if (end < start) end = start;
    }
    auto s = std::make_unique<TSysSpline>();
    for (int i = 0; i < 20; ++i) {
      // Divided by 19, not 20, so that i = 0 falls on the start and i = 19 on the end: from 0 to
      // 190 degrees the points are 10 degrees apart.
      const float a = (start + (end - start) * static_cast<float>(i) / 19.0f) / 360.0f * 2.0f * kPi;
      const TVector3f p{c.X + r * std::cos(a), c.Y + r * std::sin(a), c.Z};
      if (!FinitePoint(p)) throw EReadError("Arc beyond the range of coordinates");
      s->AddPoint(p);
    }
    Append(std::move(s));
  }

  void ReadPolylineEntity() {
    ExpectEntity("POLYLINE");
    int32_t follow = 0, flags = 0;
    ReadGroups(
        "POLYLINE",
        [&](const TDXFToken& t) {
          if (t.Code == 66)
            follow = t.Int;
          else if (t.Code == 70)
            flags = t.Int;
          else
            return false;
          return true;
        },
        IsPolylineSkipped);
    if (follow != 1) throw EReadError("No polyline vertices");
    auto s = std::make_unique<TSysSpline>();
    // Only the lowest bit counts: flags of 9 give a closed spline, flags of 8 an open one.
    s->SetClosed((flags & 1) != 0);
    s->SetSplineType(3);
    // A coordinate that a vertex leaves out keeps the previous vertex's.
    TVector3f p{};
    while (tok_.Is(0, "VERTEX")) {
      ExpectEntity("VERTEX");
      ReadGroups(
          "Vertex", [&](const TDXFToken& t) { return UsePoint(t, p); }, IsVertexSkipped);
      s->AddPoint(p);
    }
    // A polyline without vertices is added as an empty spline. The missing SEQEND is found only
    // after this, and the exception then leaves the removal to LoadDXF.
    Append(std::move(s));
    ExpectEntity("SEQEND");
    ReadGroups(
        "SEQEND", [](const TDXFToken&) { return false; }, IsCommonSkipped);
  }

  TMemoryStream stream_;
  // The caller's list, which must outlive the reader.
  TSysSplineList& splines_;
  std::vector<std::pair<std::string, int32_t>> skipped_;
  char ch_ = kStreamEnd;
  TDXFToken tok_;
  // One buffer for both lines of a group: the code must be parsed before the value line overwrites
  // it.
  std::string line_;
};

}  // namespace

void SaveSplineListToDXF(const std::string& FileName, const TSysSplineList* Splines) {
  WriteDXF(FileName, Splines, /*Flat=*/false, nullptr);
}

void SaveSplineListToDXF2D(const std::string& FileName, const TSysSplineList* Splines,
                           const std::vector<TDXFLabel>* Labels) {
  WriteDXF(FileName, Splines, /*Flat=*/true, Labels);
}

// On failure the list is empty, the message is shown and also stored in ErrorText if given; on
// success ErrorText is not touched. A drawing without any entities succeeds with an empty list.
bool LoadDXF(const std::string& FileName, TSysSplineList* Splines, TGauge* Gauge, int32_t ProgressFrom,
             int32_t ProgressTo, std::string* ErrorText) {
  Splines->Clear();
  if (Gauge) Gauge->SetProgress(ProgressFrom);
  bool ok = true;
  try {
    // The file is read inside the try, so a file that cannot be opened is reported in the same way
    // as one with wrong contents.
    TDXFReader reader(ReadWholeFile(FileName), *Splines);
    reader.Read();
    // A drawing of nothing but entities this reader passes over is no
    // empty drawing: the user learns what was there.
    if (Splines->SplineCount == 0 && !reader.SkippedText().empty())
      throw EReadError("nothing was read: the file holds no LINE, POINT, CIRCLE, ARC or POLYLINE entity; skipped " +
                       reader.SkippedText());
  } catch (const Exception& e) {
    // Drops the splines read before the error, so that the caller never gets half a drawing.
    Splines->Clear();
    const std::string text = Format("Unable to read DXF file (%s)", {e.Message()});
    if (ErrorText) *ErrorText = text;
    ShowMessageWide(text);
    ok = false;
  }
  // Reached after a reported failure as well, so the gauge does not stay at ProgressFrom.
  if (Gauge) Gauge->SetProgress(ProgressTo);
  return ok;
}
