// DXF files: what the writer puts down, what the reader accepts and refuses,
// and both checked against ezdxf.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using testsupport::RunCommand;

// Takes the bytes unchanged, so that expectations can spell out each CR LF pair and single
// Windows-1252 bytes.
std::string FileFormatunitDXFFileText(const std::string& name) {
  const std::vector<uint8_t> bytes = ReadWholeFile(name);
  return std::string(bytes.begin(), bytes.end());
}

// The temporary stream closes at the end of the statement, so the text is on disk before a reader
// opens the file. Binary mode keeps the line ends that a test chose.
void WriteText(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// The list receives the heap-allocated spline and no test deletes it. Use the returned pointer
// only while the list is alive.
TSysSpline* AddSpline(TSysSplineList& list, std::initializer_list<TVector3f> points, bool closed) {
  auto* s = new TSysSpline;
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  list.Add(s);
  return s;
}

using TPoints = std::vector<std::array<float, 3>>;

// Copies coordinates into plain arrays, so whole splines compare by value with ==. The comparison
// is exact, without tolerance, so expected values must be ones that a float and the file's
// decimals both keep.
TPoints Points(const TSysSpline* s) {
  TPoints out;
  for (const TSysVertex* v : s->Points()) out.push_back({v->X, v->Y, v->Z});
  return out;
}

// Copies the pointers in list order to allow access by index; the splines stay with the list.
std::vector<TSysSpline*> AllSplines(const TSysSplineList& list) {
  std::vector<TSysSpline*> out;
  for (TSysSpline* s : list) out.push_back(s);
  return out;
}

// 20 points clockwise from straight above the centre, closed.
void ExpectCircle(const TSysSpline* s, double cx, double cy, double r) {
  const TPoints p = Points(s);
  ASSERT_EQ(p.size(), 20u);
  EXPECT_TRUE(s->GetClosed());
  for (size_t i = 0; i < p.size(); ++i) {
    // Dividing by 20 leaves the start point unrepeated at the end; the closed flag supplies the
    // last side. Sine goes with X and cosine with Y: point 0 is (cx, cy + r), and point 5, at 90
    // degrees, is (cx + r, cy).
    const double a = static_cast<double>(i) / 20 * 2 * M_PI;
    EXPECT_NEAR(p[i][0], cx + r * std::sin(a), 1e-5) << i;
    EXPECT_NEAR(p[i][1], cy + r * std::cos(a), 1e-5) << i;
  }
}

// 20 points counter-clockwise from Start to End degrees, open.
void ExpectArc(const TSysSpline* s, double r, double start, double end) {
  const TPoints p = Points(s);
  ASSERT_EQ(p.size(), 20u);
  EXPECT_FALSE(s->GetClosed());
  for (size_t i = 0; i < p.size(); ++i) {
    // Dividing by 19 puts the first and last of the 20 points exactly on the two angles. End must
    // be greater than Start for a counter-clockwise run: an arc from 350 to 10 degrees is passed
    // as 350 and 370, in steps of 20/19 degrees.
    const double a = (start + (end - start) * static_cast<double>(i) / 19) * M_PI / 180;
    EXPECT_NEAR(p[i][0], r * std::cos(a), 1e-4) << i;
    EXPECT_NEAR(p[i][1], r * std::sin(a), 1e-4) << i;
  }
}

// Groups from "code value" lines, each line a group, ended by Eol.
std::string Groups(const std::string& lines, const std::string& eol = "\r\n") {
  std::istringstream in(lines);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // The search for the separating blank starts after leading blanks, so padding stays in the
    // code line: "  0 LINE" gives "  0" and "LINE". Later blanks belong to the value, and a line
    // with no separator gets an empty value line.
    const size_t blank = line.find(' ', line.find_first_not_of(' '));
    out += line.substr(0, blank) + eol + (blank == std::string::npos ? "" : line.substr(blank + 1)) + eol;
  }
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement is never itself searched again.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// A drawing with the required sections around Entities.
std::string Drawing(const std::string& entities, const std::string& between = "") {
  // Between goes directly after the header section, which is where a test puts a CLASSES section.
  // Both arguments have to be in the form "code value", and each of their lines must end with a
  // newline, or it would merge with the line that follows.
  return Groups("0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1009\n9 $EXTMIN\n10 0.0\n20 0.0\n0 ENDSEC\n" + between +
                "0 SECTION\n2 TABLES\n0 TABLE\n2 LAYER\n70 1\n0 ENDTAB\n0 ENDSEC\n"
                "0 SECTION\n2 BLOCKS\n0 ENDSEC\n0 SECTION\n2 ENTITIES\n" +
                entities + "0 ENDSEC\n0 EOF\n");
}

// The fixture gives each test its own directory and captures messages. The order of the members
// matters: scoped_ refers to sink_, so sink_ has to be built before it and destroyed after it.
class DXFFiles : public ::testing::Test {
 protected:
  // Reads Text as a file; the message shown, if any, goes to Message.
  bool Read(const std::string& text, TSysSplineList& list) {
    WriteText(dir_.File("in.dxf"), text);
    // Without clearing, a read that shows no message would leave the text of an earlier read to be
    // checked.
    sink_.Clear();
    return LoadDXF(dir_.File("in.dxf"), &list, nullptr, 0, 100);
  }
  TTempDir dir_;
  TRecordingMessageSink sink_;
  TScopedMessageSink scoped_{sink_};
};

TEST_F(DXFFiles, AnEmptyListWritesACompleteFileWithTheStartExtents) {
  TSysSplineList list;
  SaveSplineListToDXF(dir_.File("empty.dxf"), &list);
  const std::string text = FileFormatunitDXFFileText(dir_.File("empty.dxf"));
  // Searching backwards from position 0 can match at the start only, so this tests a prefix.
  EXPECT_EQ(text.rfind("0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1009\r\n9\r\n$INSBASE\r\n10\r\n", 0),
            0u);
  // With no points to narrow them, the extents stay inverted: the minimum is greater than the
  // maximum.
  EXPECT_NE(text.find("9\r\n$EXTMIN\r\n10\r\n9995.0000\r\n20\r\n9995.0000\r\n30\r\n0.0\r\n"
                      "9\r\n$EXTMAX\r\n10\r\n-9995.0000\r\n20\r\n-9995.0000\r\n30\r\n0.0\r\n"),
            std::string::npos);
  // An empty value still takes up its line. If that line were left out, codes and values would
  // swap places for the rest of the file.
  EXPECT_NE(text.find("9\r\n$DIMBLK\r\n1\r\n\r\n9\r\n$DIMASO\r\n"), std::string::npos);
  EXPECT_NE(text.find("9\r\n$DWGCODEPAGE\r\n3\r\niso8859-1\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nTABLES\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("0\r\nLTYPE\r\n2\r\nCONTINUOUS\r\n70\r\n64\r\n3\r\nSolid line\r\n72\r\n65\r\n"),
            std::string::npos);
  const std::string tail =
      "0\r\nTABLE\r\n2\r\nDIMSTYLE\r\n70\r\n0\r\n0\r\nENDTAB\r\n0\r\nENDSEC\r\n"
      "0\r\nSECTION\r\n2\r\nBLOCKS\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
  // Guards the subtraction below: for a text shorter than the tail, the unsigned difference would
  // wrap round to a huge start position and substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // Group codes are written without padding, although the reader accepts padded ones.
  EXPECT_EQ(text.find("  0"), std::string::npos);
}

TEST_F(DXFFiles, SplinesBecomePolylinesIn3DAndFlatWithExtentsFromThePoints) {
  TSysSplineList list;
  // The extents expected below are those of the points widened by 5 on each side: X from 0 to 10
  // becomes -5 to 15, and Y from 0 to 5 becomes -5 to 10.
  AddSpline(list, {{0, 0, 1}, {10, 5, 2}}, /*closed=*/true);
  const std::string polyline3D =
      "0\r\nPOLYLINE\r\n8\r\n0\r\n6\r\nCONTINUOUS\r\n66\r\n1\r\n70\r\n1\r\n40\r\n1\r\n41\r\n1\r\n"
      "0\r\nVERTEX\r\n10\r\n0.0000\r\n20\r\n0.0000\r\n30\r\n1.0000\r\n42\r\n0\r\n70\r\n0\r\n"
      "0\r\nVERTEX\r\n10\r\n10.0000\r\n20\r\n5.0000\r\n30\r\n2.0000\r\n42\r\n0\r\n70\r\n0\r\n0\r\nSEQEND\r\n";
  std::string flat = polyline3D;
  // Group 42 follows the Z value directly, so searching for both together finds Z and not an equal
  // X or Y. The six characters replaced are the number alone; the flat writer puts "0.0" there,
  // without the four decimals of a real coordinate.
  flat.replace(flat.find("1.0000\r\n42"), 6, "0.0");
  flat.replace(flat.find("2.0000\r\n42"), 6, "0.0");
  SaveSplineListToDXF(dir_.File("a.dxf"), &list);
  SaveSplineListToDXF2D(dir_.File("b.dxf"), &list, nullptr);
  for (const auto& [name, entity] : {std::pair{"a.dxf", polyline3D}, std::pair{"b.dxf", flat}}) {
    SCOPED_TRACE(name);
    const std::string text = FileFormatunitDXFFileText(dir_.File(name));
    // The match runs from the section name to the end of the file, so any additional entity would
    // fail it.
    EXPECT_NE(text.find("2\r\nENTITIES\r\n" + entity + "0\r\nENDSEC\r\n0\r\nEOF\r\n"), std::string::npos);
    EXPECT_NE(text.find("$EXTMIN\r\n10\r\n-5.0000\r\n20\r\n-5.0000\r\n"), std::string::npos);
    EXPECT_NE(text.find("$EXTMAX\r\n10\r\n15.0000\r\n20\r\n10.0000\r\n"), std::string::npos);
  }
  // A drawing beyond the bounds routine's start values keeps its extents.
  AddSpline(list, {{-20000, 30000.25f, 0}}, /*closed=*/false);
  SaveSplineListToDXF(dir_.File("c.dxf"), &list);
  const std::string wide = FileFormatunitDXFFileText(dir_.File("c.dxf"));
  // The extents cover both splines. The new point sets minimum X to -20000 - 5 and maximum Y to
  // 30000.25 + 5, while the first spline still gives -5 and 15.
  EXPECT_NE(wide.find("$EXTMIN\r\n10\r\n-20005.0000\r\n20\r\n-5.0000\r\n"), std::string::npos);
  EXPECT_NE(wide.find("$EXTMAX\r\n10\r\n15.0000\r\n20\r\n30005.2500\r\n"), std::string::npos);
}

TEST_F(DXFFiles, LabelsFollowTheirPolylinesAsOneLineOfWindows1252) {
  TSysSplineList list;
  AddSpline(list, {{1, 2, 3}}, /*closed=*/false);
  AddSpline(list, {}, /*closed=*/false);
  // Labels pair with splines by position, so the empty spline needs one too. The first text tries
  // each conversion: a two-byte letter becomes E4, the euro sign 80, a character that Windows-1252
  // lacks becomes a question mark, and CR LF as well as a lone LF become one blank. A line break
  // left in would split the value and upset the groups after it.
  const std::vector<TDXFLabel> labels = {{{0.1f, 12.5f, 3}, "Z\xC3\xA4hne\r\n\xE2\x82\xAC 5\n\xE2\x9C\x93"},
                                         {{-1, 0, 0}, "two"}};
  SaveSplineListToDXF2D(dir_.File("l.dxf"), &list, &labels);
  const std::string text = FileFormatunitDXFFileText(dir_.File("l.dxf"));
  // Label positions are not rounded to four decimals as vertices are: 0.1f appears with 15
  // significant digits, which shows the float's real value.
  EXPECT_NE(text.find("0\r\nSEQEND\r\n0\r\nTEXT\r\n10\r\n0.100000001490116\r\n20\r\n12.5\r\n30\r\n3\r\n40\r\n10\r\n"
                      "1\r\nZ\xE4hne \x80 5 ?\r\n0\r\nPOLYLINE\r\n"),
            std::string::npos);
  // The empty spline: its POLYLINE and SEQEND with nothing between.
  EXPECT_NE(
      text.find("41\r\n1\r\n0\r\nSEQEND\r\n0\r\nTEXT\r\n10\r\n-1\r\n20\r\n0\r\n30\r\n0\r\n40\r\n10\r\n1\r\ntwo\r\n"
                "0\r\nENDSEC\r\n"),
      std::string::npos);
  // One label short: refused before anything is written.
  const std::vector<TDXFLabel> shortList(1);
  EXPECT_THROW(SaveSplineListToDXF2D(dir_.File("short.dxf"), &list, &shortList), EListError);
  EXPECT_FALSE(std::ifstream(dir_.File("short.dxf")).good());
}

TEST_F(DXFFiles, WrittenFilesReadBackAsStraightPolylines) {
  TSysSplineList list;
  TSysSpline* curve = AddSpline(list, {{0, 0, 1}, {10, 5, 2}, {3.25f, -4, 7}}, /*closed=*/true);
  // The type is set to 0 so that the 3 found after reading must come from the reader: the file
  // does not carry the curve type.
  curve->SetSplineType(0);
  AddSpline(list, {{1, 1, 1}, {2, 2, 2}}, /*closed=*/false);
  SaveSplineListToDXF2D(dir_.File("w.dxf"), &list, nullptr);
  TSysSplineList flat;
  ASSERT_TRUE(LoadDXF(dir_.File("w.dxf"), &flat, nullptr, 0, 100));
  ASSERT_EQ(flat.SplineCount, 2);
  EXPECT_EQ(Points(flat.FirstSpline), (TPoints{{0, 0, 0}, {10, 5, 0}, {3.25f, -4, 0}}));
  // Overwrites the flat file of the same name, so the second read gets the Z values that the first
  // one lacked.
  SaveSplineListToDXF(dir_.File("w.dxf"), &list);
  TSysSplineList back;
  TGauge gauge;
  ASSERT_TRUE(LoadDXF(dir_.File("w.dxf"), &back, &gauge, 10, 40));
  // The last two arguments of LoadDXF are the gauge's range for this read, here 10 to 40, and a
  // finished read must stand at its end.
  EXPECT_EQ(gauge.GetProgress(), 40);
  ASSERT_EQ(back.SplineCount, 2);
  EXPECT_TRUE(back.FirstSpline->GetClosed());
  EXPECT_FALSE(back.LastSpline->GetClosed());
  for (TSysSpline* s : back) EXPECT_EQ(s->GetSplineType(), 3);
  // Exact equality holds because 3.25 and the whole numbers pass through four decimals unchanged.
  EXPECT_EQ(Points(back.FirstSpline), Points(curve));
  EXPECT_EQ(Points(back.LastSpline), (TPoints{{1, 1, 1}, {2, 2, 2}}));
  EXPECT_EQ(sink_.Count(), 0u);
}

TEST_F(DXFFiles, ReadsTheFiveEntitiesAndSkipsTheRest) {
  TSysSplineList list;
  // Six splines come out: LINE, POINT, CIRCLE, ARC, POLYLINE and the last ARC. The text, the
  // insert with its attribute and SEQEND, and the LWPOLYLINE are passed over. Within entities that
  // are read, layer, comment, extended data and the bracketed 102 groups must be ignored without
  // an error.
  const std::string entities =
      "  0 LINE\n  8 0\n370 25\n999 a comment\n 10 1\n 20 2\n 30 3\n 11 4\n 21 5\n"
      "0 POINT\n10 7\n50 15\n1001 APP\n1040 2.5\n"
      "0 TEXT\n10 1\n20 1\n1 hello\n0 INSERT\n2 BLOCK\n10 0\n0 ATTRIB\n1 x\n0 SEQEND\n"
      "0 LWPOLYLINE\n90 2\n10 0\n20 0\n10 1\n20 1\n"
      "0 CIRCLE\n102 {ACAD_XDICTIONARY\n360 1F\n102 }\n10 0\n20 0\n30 0\n40 1\n"
      "0 ARC\n10 0\n20 0\n40 2\n50 350\n51 10\n"
      "0 POLYLINE\n66 1\n70 1\n0 VERTEX\n10 1\n20 2\n30 3\n0 VERTEX\n20 9\n0 VERTEX\n10 -1\n30 -3\n0 SEQEND\n"
      "0 ARC\n10 0\n20 0\n40 1\n50 3e38\n51 0\n";
  ASSERT_TRUE(Read(Drawing(entities), list)) << sink_.LastText();
  ASSERT_EQ(list.SplineCount, 6);
  std::vector<TSysSpline*> s = AllSplines(list);
  // The LINE has no group 31, so its end lies at Z 0 and does not take the start's 3. The POINT
  // below gets 0 for its missing Y and Z in the same way.
  EXPECT_EQ(Points(s[0]), (TPoints{{1, 2, 3}, {4, 5, 0}}));
  EXPECT_EQ(Points(s[1]), (TPoints{{7, 0, 0}}));
  ExpectCircle(s[2], 0, 0, 1);
  // The arc runs through 0 degrees: its end becomes 370.
  ExpectArc(s[3], 2, 350, 370);
  // Vertex coordinates left out carry over from the vertex before.
  EXPECT_TRUE(s[4]->GetClosed());
  EXPECT_EQ(s[4]->GetSplineType(), 3);
  EXPECT_EQ(Points(s[4]), (TPoints{{1, 2, 3}, {1, 9, 3}, {-1, 9, -3}}));
  // A start angle near the single's limit ends at once.
  EXPECT_EQ(Points(s[5]).size(), 20u);

  // The same with a CLASSES section, LF line ends and LF CR line ends.
  const std::string classes = "0 SECTION\n2 CLASSES\n0 CLASS\n1 ACDBDICTIONARYWDFLT\n0 ENDSEC\n";
  // Groups writes CR LF here, so the other line ends are made by replacing it. Each text goes into
  // a new list, so the six splines counted are its own.
  for (const std::string& text : {Drawing(entities, classes), Replaced(Drawing(entities, classes), "\r\n", "\n"),
                                  Replaced(Drawing(entities), "\r\n", "\n\r")}) {
    TSysSplineList again;
    ASSERT_TRUE(Read(text, again)) << sink_.LastText();
    EXPECT_EQ(again.SplineCount, 6);
  }
}

TEST_F(DXFFiles, RefusedFilesShowTheReasonAndLeaveNoSpline) {
  // Placed before the faulty entity in most cases, so that a valid spline precedes the error. A
  // list that is still empty afterwards shows that a refusal discards the whole drawing and not
  // just the bad entity.
  const std::string goodLine = "0 LINE\n10 1\n11 2\n";
  // Each case breaks one rule and names the exact reason. Some limits are narrow: 1e39 exceeds the
  // largest single, about 3.4e38, while a centre and a radius of 3e38 each fit but add up to 6e38.
  // A blank after a group code is refused, although blanks before it are accepted. The case
  // without ENDSEC is cut off just before the last one.
  const struct {
    std::string Text;
    const char* Reason;
  } cases[] = {
      {Groups("0 SECTION\n2 ENTITIES\n0 ENDSEC\n0 EOF\n"), "Header section missing HEADER token"},
      {Groups("9 $ACADVER\n1 AC1009\n"), "Header section missing SECTION token"},
      {Groups("0 SECTION\n2 HEADER\n1 AC1009\n0 ENDSEC\n"), "Wrong group code (1) in header section"},
      {Groups("0 SECTION\n2 HEADER\n0 ENDSEC\n0 SECTION\n2 BLOCKS\n"), "Tables section missing TABLES token"},
      {Drawing(goodLine + "0 LINE\n40 1\n"), "Wrong group code (40) in LINE entity"},
      {Drawing(goodLine + "0 ARC\n10 0\n40 1\n50 0\n51 90\n41 1\n"), "Wrong group code (41) in ARC entity"},
      {Drawing(goodLine + "0 POINT\n11 1\n"), "Wrong group code (11) in POINT entity"},
      {Drawing(goodLine + "0 POLYLINE\n66 1\n0 VERTEX\n11 1\n0 SEQEND\n"), "Wrong group code (11) in Vertex entity"},
      {Drawing(goodLine + "0 POLYLINE\n66 1\n0 SEQEND\n11 1\n"), "Wrong group code (11) in SEQEND entity"},
      {Drawing(goodLine + "0 POLYLINE\n70 1\n0 VERTEX\n0 SEQEND\n"), "No polyline vertices"},
      {Drawing(goodLine + "0 POLYLINE\n66 1\n0 VERTEX\n0 LINE\n"), "Missing SEQEND token"},
      {Drawing(goodLine + "0 CIRCLE\n10 1\n"), "Invalid circle radius"},
      {Drawing(goodLine + "0 ARC\n40 1\n51 1\n"), "Invalid arc start angle"},
      {Drawing(goodLine + "0 ARC\n40 1\n50 1\n"), "Invalid arc end angle"},
      {Drawing(goodLine + "0 ARC\n40 -1\n50 1\n51 2\n"), "Invalid arc radius"},
      // Each number fits a single, the points on the curve do not.
      {Drawing(goodLine + "0 CIRCLE\n10 3e38\n40 3e38\n"), "Circle beyond the range of coordinates"},
      {Drawing(goodLine + "0 ARC\n20 -3e38\n40 3e38\n50 0\n51 270\n"), "Arc beyond the range of coordinates"},
      {Drawing(goodLine + "0 LINE\n10 1,5\n"), "Wrong floating point value for group code 10"},
      {Drawing(goodLine + "0 LINE\n10 1e39\n"), "Wrong floating point value for group code 10"},
      {Drawing(goodLine + "0 POLYLINE\n66 x\n"), "Wrong integer value for group code 66"},
      {Groups("0 SECTION\n2 HEADER\n") + "0 \r\nENDSEC\r\n", "Wrong group code"},
      {Drawing("1 LINE\n"), "Wrong group code (1) in entities section"},
      {Drawing(goodLine).substr(0, Drawing(goodLine).rfind("0\r\nENDSEC")), "Entities section missing ENDSEC token"},
      // A mesh of faces is passed over whole: that is no empty drawing.
      {Drawing("0 3DFACE\n10 0\n20 0\n30 0\n0 3DFACE\n10 1\n0 TEXT\n1 x\n"),
       "nothing was read: the file holds no LINE, POINT, CIRCLE, ARC or POLYLINE entity; skipped 2 3DFACE, 1 TEXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason);
    TSysSplineList list;
    EXPECT_FALSE(Read(c.Text, list));
    EXPECT_EQ(list.SplineCount, 0);
    // The message must hold the full reason, so that the user learns which group or section
    // stopped the read.
    EXPECT_EQ(sink_.LastText(), std::string("Unable to read DXF file (") + c.Reason + ")");
  }
  TSysSplineList list;
  // Separates two results without splines: a drawing with no entities succeeds, while one whose
  // entities were all skipped is refused, as the last case above shows.
  EXPECT_TRUE(Read(Drawing(""), list)) << "a drawing without entities is an empty one";
  EXPECT_FALSE(LoadDXF(dir_.File("missing.dxf"), &list, nullptr, 0, 100));
  // Only the start of the message is checked, which leaves the wording of the reason for a missing
  // file open.
  EXPECT_EQ(sink_.LastText().rfind("Unable to read DXF file (", 0), 0u);
}

TEST_F(DXFFiles, TheModelLoadsAndSavesItsSplinesAndRaisesOnARefusedFile) {
  TSysModel m;
  AddSpline(*m.Splines, {{1, 2, 3}, {4, 5, 6}}, /*closed=*/false);
  // The upper-case extension checks that the format is chosen without regard to case.
  m.SaveToFile(dir_.File("m.DXF"), nullptr);
  TSysModel back;
  // This vertex has to be gone after loading, which shows that a load replaces the model's content
  // and does not add to it.
  back.AddVertex({9, 9, 9});
  back.LoadFromFile(dir_.File("m.DXF"), nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(back.Vertices.Count, 0);
  ASSERT_EQ(back.Splines->SplineCount, 1);
  EXPECT_EQ(Points(back.Splines->FirstSpline), (TPoints{{1, 2, 3}, {4, 5, 6}}));

  WriteText(dir_.File("bad.dxf"), Groups("0 SECTION\n2 ENTITIES\n"));
  // LoadDXF reports a refusal by returning false and showing a message, whereas the model raises
  // EAbort with the same text. An exception of any other type is not caught here and fails the
  // test.
  try {
    back.LoadFromFile(dir_.File("bad.dxf"), nullptr, 0, 100, /*Repair=*/false);
    ADD_FAILURE() << "a refused drawing loaded";
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message(), "Unable to read DXF file (Header section missing HEADER token)");
  }
  // The spline from the successful load before is gone too: a refused file leaves the model
  // without splines, not with its former ones.
  EXPECT_EQ(back.Splines->SplineCount, 0);
  // This function turns the exception into a return value: false for the refused file, true for
  // the good one.
  EXPECT_FALSE(LoadModelFromFile(&back, dir_.File("bad.dxf"), false, false, false, nullptr));
  EXPECT_TRUE(LoadModelFromFile(&back, dir_.File("m.DXF"), false, false, false, nullptr));
  EXPECT_EQ(back.Splines->SplineCount, 1);
}

// ezdxf (Debian's python3-ezdxf) on what we write and we on what it writes.
class DXFInterop : public DXFFiles {
 protected:
  // Returns what the script prints, which the tests compare as a whole. Each call overwrites
  // check.py, and the argument goes between single quotes, so it must not contain one itself.
  std::string Python(const std::string& script, const std::string& arg) {
    WriteText(dir_.File("check.py"), script);
    return RunCommand("/usr/bin/python3 '" + dir_.File("check.py") + "' '" + arg + "'");
  }
  // Only a successful import prints the 1, so a missing interpreter or module makes the tests skip
  // and not fail.
  bool HaveEzdxf() { return RunCommand("/usr/bin/python3 -c 'import ezdxf; print(1)'") == "1\n"; }
};

TEST_F(DXFInterop, EzdxfAuditsOurFilesCleanAndSeesThePolylinesTextsAndExtents) {
  if (!HaveEzdxf()) GTEST_SKIP() << "Debian's python3-ezdxf not installed";
  TSysSplineList list;
  AddSpline(list, {{0, 0, 1}, {10, 5, 2}, {-3, 4, 0.5f}}, /*closed=*/true);
  // The points span X from -3 to 20000 and Y from -2 to 5 over both splines. With the margin of 5
  // this gives the extents -8, -7 and 20005, 10 that the script prints.
  AddSpline(list, {{1.5f, -2, 0}, {20000, 3, 0}}, /*closed=*/false);
  const std::vector<TDXFLabel> labels = {{{1, 2, 0}, "first"}, {{3.5f, 4, 0}, "second\nline"}};
  SaveSplineListToDXF(dir_.File("ours3d.dxf"), &list);
  SaveSplineListToDXF2D(dir_.File("ours2d.dxf"), &list, &labels);
  // Entities are printed in the order of the file, so the comparison also checks that each text
  // follows its polyline. Zero fixes means that ezdxf had nothing to repair while reading.
  const std::string script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "a = doc.audit()\n"
      "print('errors', len(a.errors), 'fixes', len(a.fixes))\n"
      "print('extmin', *tuple(doc.header['$EXTMIN'])[:2], 'extmax', *tuple(doc.header['$EXTMAX'])[:2])\n"
      "for e in doc.modelspace():\n"
      "  if e.dxftype() == 'POLYLINE':\n"
      "    print('POLYLINE', int(e.is_closed), *[c for v in e.vertices for c in v.dxf.location])\n"
      "  else:\n"
      "    print(e.dxftype(), *e.dxf.insert, e.dxf.text)\n";
  EXPECT_EQ(Python(script, dir_.File("ours3d.dxf")),
            "errors 0 fixes 0\n"
            "extmin -8.0 -7.0 extmax 20005.0 10.0\n"
            "POLYLINE 1 0.0 0.0 1.0 10.0 5.0 2.0 -3.0 4.0 0.5\n"
            "POLYLINE 0 1.5 -2.0 0.0 20000.0 3.0 0.0\n");
  // A second reader, consulted only where it is installed. It has to count 3 + 2 vertices.
  if (testsupport::HaveTool("assimp")) {
    const std::string info = RunCommand("assimp info '" + dir_.File("ours3d.dxf") + "'");
    EXPECT_EQ(testsupport::NumberAfter(info, "\nVertices:"), 5) << info;
  }
  // The flat file has the same extents, since they cover X and Y only, but each Z is 0. The line
  // break in the second label arrives as a blank.
  EXPECT_EQ(Python(script, dir_.File("ours2d.dxf")),
            "errors 0 fixes 0\n"
            "extmin -8.0 -7.0 extmax 20005.0 10.0\n"
            "POLYLINE 1 0.0 0.0 0.0 10.0 5.0 0.0 -3.0 4.0 0.0\n"
            "TEXT 1.0 2.0 0.0 first\n"
            "POLYLINE 0 1.5 -2.0 0.0 20000.0 3.0 0.0\n"
            "TEXT 3.5 4.0 0.0 second line\n");
}

TEST_F(DXFInterop, WeReadWhatEzdxfWritesInRelease12And2000) {
  if (!HaveEzdxf()) GTEST_SKIP() << "Debian's python3-ezdxf not installed";
  // The block's line belongs to no spline: BLOCKS is passed over and the reference to MARK is not
  // expanded, or there would be more than six. The LWPOLYLINE is added for R2000 only, as R12 has
  // no such entity, and since it is skipped both versions give the same list.
  const std::string script =
      "import sys, ezdxf\n"
      "for version in ('R12', 'R2000'):\n"
      "  doc = ezdxf.new(version)\n"
      "  blk = doc.blocks.new('MARK')\n"
      "  blk.add_line((0, 0), (1, 1))\n"
      "  m = doc.modelspace()\n"
      "  m.add_line((1, 2, 3), (4, 5, 6))\n"
      "  m.add_point((7, 8, 9))\n"
      "  m.add_circle((10, 20), 2)\n"
      "  m.add_arc((0, 0), 3, 350, 10)\n"
      "  m.add_polyline3d([(1, 2, 3), (4, 5, 6), (7, 8, 9.5)], close=True)\n"
      "  m.add_polyline2d([(0, 0), (1, 0), (1, 1)])\n"
      "  m.add_text('label')\n"
      "  m.add_blockref('MARK', (5, 5))\n"
      "  if version != 'R12': m.add_lwpolyline([(0, 0), (2, 2)])\n"
      "  doc.saveas(sys.argv[1] + '/ezdxf_' + version + '.dxf')\n"
      "print('ok')\n";
  // The script prints "ok" last, so this also ensures that both drawings were saved before they
  // are read.
  ASSERT_EQ(Python(script, dir_.Path().string()), "ok\n");
  for (const char* version : {"R12", "R2000"}) {
    SCOPED_TRACE(version);
    TSysSplineList list;
    ASSERT_TRUE(LoadDXF(dir_.File(std::string("ezdxf_") + version + ".dxf"), &list, nullptr, 0, 100))
        << sink_.LastText();
    ASSERT_EQ(list.SplineCount, 6);
    std::vector<TSysSpline*> s = AllSplines(list);
    EXPECT_EQ(Points(s[0]), (TPoints{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(Points(s[1]), (TPoints{{7, 8, 9}}));
    ExpectCircle(s[2], 10, 20, 2);
    // The arc was stored as 350 to 10 degrees, and its points must pass through 0 and not run back
    // the long way.
    ExpectArc(s[3], 3, 350, 370);
    EXPECT_TRUE(s[4]->GetClosed());
    EXPECT_EQ(Points(s[4]), (TPoints{{1, 2, 3}, {4, 5, 6}, {7, 8, 9.5f}}));
    EXPECT_FALSE(s[5]->GetClosed());
    // The 2D polyline was given without heights, so its points lie at Z 0.
    EXPECT_EQ(Points(s[5]), (TPoints{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
  }
}

}  // namespace
