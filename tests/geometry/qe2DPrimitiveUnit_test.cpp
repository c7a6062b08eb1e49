// The polyline-list file: what we write passes xmllint and reads back with
// its closed flag and band width; files made by Python's xml.etree are read
// with the name rules; bad files are refused without losing what is saved.

#include "geometry/qe2DPrimitiveUnit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a Python script that writes the file named by sys.argv[1].
void MakeWithPython(const TTempDir& dir, const std::string& file, const std::string& script) {
  const std::string scriptFile = dir.File("make.py");
  std::ofstream(scriptFile) << script;
  // The exit status is not looked at; the file's presence is the proof that the script ran. The
  // ASSERT below leaves only this helper, and the calling test goes on.
  testsupport::RunCommand(std::string(testsupport::kSystemPython) + " '" + scriptFile + "' '" + file + "'");
  ASSERT_TRUE(std::ifstream(file).good()) << "python wrote no file";
}

TEST(PolylineFile, WritesWellFormedFilesThatKeepFlagAndWidth) {
  TTempDir dir;
  const std::string file = dir.File("profiles.xml");
  T2DPrimitivePolyLine p;
  for (TVector2f v : {TVector2f{1.5f, -2}, {3, 0}, {0, 4}}) p.AddPoint2D(v);
  p.SetClosed(/*Value=*/true);
  p.SetLineWidth(1.5f);
  p.UpdateCompleteness(/*Allow=*/true);
  p.SaveToFile(file);
  T2DPrimitivePolyLine open;
  open.SetLineWidth(0.1f);
  open.AddPoint2D({2, 2});
  // Saving to an existing file adds a polyline after those already there, so p becomes index 0 and
  // this one index 1.
  open.SaveToFile(file);

  const std::string text = ReadText(file);
  EXPECT_EQ(text.find("<?xml"), std::string::npos);
  // Coordinates are written with three decimals, so anything finer than a thousandth does not
  // survive a save.
  EXPECT_NE(text.find("x=\"1.500\" y=\"-2.000\" z=\"0.000\""), std::string::npos) << text;
  EXPECT_NE(text.find("<Primitives2D ver=\"1.0\">"), std::string::npos) << text;
  if (testsupport::HaveTool("xmllint")) {
    // The echo runs only when xmllint exits with 0, which turns its status into text that can be
    // compared.
    EXPECT_EQ(testsupport::RunCommand("xmllint --noout '" + file + "' && echo good"), "good\n");
    // One list holding both polylines, both with an empty name.
    EXPECT_EQ(testsupport::RunCommand("xmllint --xpath 'count(/Primitives2D/polylinelist)' '" + file + "'"), "1\n");
    EXPECT_EQ(testsupport::RunCommand("xmllint --xpath 'count(//polyline[name=\"\"])' '" + file + "'"), "2\n");
  }

  T2DPrimitivePolyLine back;
  back.LoadFromFile(file, 0);
  ASSERT_EQ(back.PointCount(), 3);
  EXPECT_TRUE(back.GetClosed());
  EXPECT_FLOAT_EQ(back.GetLineWidth(), 1.5f);
  // p was finished before it was saved, but loading does not bring that state back; only the
  // closed flag, the width and the points return.
  EXPECT_FALSE(back.IsComplete());
  EXPECT_FLOAT_EQ(back.GetPoint2D(0).Y, -2);
  back.LoadFromFile(file, 1);
  EXPECT_EQ(back.PointCount(), 1);
  EXPECT_FALSE(back.GetClosed());
  EXPECT_FLOAT_EQ(back.GetLineWidth(), 0.1f);
  // An index past the end raises nothing and leaves the polyline empty, without the points of the
  // load before.
  back.LoadFromFile(file, 2);
  EXPECT_EQ(back.PointCount(), 0) << "no such polyline";
}

TEST(PolylineFile, SavingLeavesAPolylineAsFinishedAsItWas) {
  // A finished polyline that came back unfinished took the next click on
  // the sketch as a further point.
  struct TCase {
    const char* Name;
    int32_t Mode;
    bool Closed;
    int Points;
  };
  const TCase cases[] = {{"free, open", 0, false, 2},
                         {"free, closed", 0, true, 3},
                         {"straight line", 1, false, 2},
                         {"single point", 2, false, 1},
                         {"free, one point so far", 0, false, 1}};
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    T2DPrimitivePolyLine p;
    p.SetMode(c.Mode);
    // The points (0,0), (1,1), (2,4) are distinct and not in one line, so no case depends on
    // repeated or collinear points.
    for (int i = 0; i < c.Points; ++i) p.AddPoint2D({static_cast<float>(i), static_cast<float>(i * i)});
    p.SetClosed(c.Closed);
    p.UpdateCompleteness(/*Allow=*/true);
    const bool finished = p.IsComplete();
    // Only the last case stays unfinished: one point in free mode. In mode 2 a single point is
    // enough.
    EXPECT_EQ(finished, c.Points > 1 || c.Mode == 2);
    p.SaveToFile(dir.File(std::string(c.Name) + ".xml"));
    EXPECT_EQ(p.IsComplete(), finished);
    // AddPoint2D tells whether it took the point. A finished polyline refuses it and keeps its
    // count; the unfinished one goes from 1 to 2.
    EXPECT_EQ(p.AddPoint2D({7, 7}), !finished);
    EXPECT_EQ(p.PointCount(), c.Points + (finished ? 0 : 1));
  }
}

TEST(PolylineFile, ReadsPythonFilesByNameAndIndex) {
  TTempDir dir;
  const std::string file = dir.File("python.xml");
  MakeWithPython(dir, file, R"(
import sys
import xml.etree.ElementTree as ET
root = ET.Element('Whatever', ver='2.0')
plist = ET.SubElement(root, 'polylinelist')
def polyline(name, closed, width, points):
    p = ET.SubElement(plist, 'polyline')
    if name is not None:
        ET.SubElement(p, 'name').text = name
    if closed is not None:
        ET.SubElement(p, 'closed').text = closed
    if width is not None:
        ET.SubElement(p, 'linewidth').text = width
    pl = ET.SubElement(p, 'pointlist')
    for x, y, z in points:
        ET.SubElement(pl, 'point', x=x, y=y, z=z)
polyline('Inner Vent', 'true', '0,5', [('1', '2', '3'), ('30', '0', '0'), ('-4.25', '1', '0')])
polyline(None, 'TRUE', None, [('0', '0', '0')])
polyline('vent', '-1', '0', [('5', '5', '0')])
polyline('other', 'FALSE', '-2', [('1', '1', '0'), ('2', '2', '0')])
ET.ElementTree(root).write(sys.argv[1], encoding='utf-8', xml_declaration=True)
)");
  Tqe2DPrimitivePolylineFile f;
  // Reading accepts any root name and version, though saving into a file with another root is
  // refused. The loaded file stays in f and serves all the reads below.
  ASSERT_TRUE(f.LoadFromFile(file));
  T2DPrimitivePolyLine* p = nullptr;
  f.ReadPolyline(p, 0);
  ASSERT_NE(p, nullptr) << "a polyline is made for a null one";
  // The polyline made by the call belongs to the caller. p goes on as a plain pointer to it and is
  // refilled by each later read.
  std::unique_ptr<T2DPrimitivePolyLine> owned(p);
  EXPECT_TRUE(p->GetClosed()) << "TRUE in any case";
  EXPECT_FLOAT_EQ(p->GetLineWidth(), 0.5f) << "a comma separator";
  // Of the three points the middle one is dropped and the rest close up, so index 1 is the point
  // at -4.25.
  ASSERT_EQ(p->PointCount(), 2) << "x = 30 lies outside the 50 x 50 area";
  // The file says z = 3, but the points are kept flat.
  EXPECT_FLOAT_EQ(p->GetPoint(0).Z, 0);
  EXPECT_FLOAT_EQ(p->GetPoint2D(1).X, -4.25f);

  f.ReadPolyline(p, 1);
  EXPECT_TRUE(p->GetClosed());
  EXPECT_FLOAT_EQ(p->GetLineWidth(), 0) << "missing width";

  // Case is ignored, and a stored name also matches when it is the wanted one with "inner " before
  // it. So 'Inner Vent' at index 0 and 'vent' at index 2 both fit, and the single point (5, 5)
  // shows that index 2 was taken.
  f.ReadPolylineByName(p, "VENT");
  ASSERT_EQ(p->PointCount(), 1) << "the later of 'Inner Vent' and 'vent' wins";
  EXPECT_FLOAT_EQ(p->GetPoint2D(0).X, 5);
  EXPECT_FALSE(p->GetClosed()) << "the old writer's -1";
  f.ReadPolylineByName(p, "other");
  // The file's -2 is replaced by 0.25, whereas a missing width reads as 0.
  EXPECT_FLOAT_EQ(p->GetLineWidth(), 0.25f) << "a negative width";
  // An unknown name empties the polyline and raises nothing.
  f.ReadPolylineByName(p, "nothing");
  EXPECT_EQ(p->PointCount(), 0);
  EXPECT_FALSE(p->IsComplete());

  // Only the name rules of the first polyline: "inner " and the name itself.
  f.ReadPolylineByName(p, "inner vent");
  EXPECT_EQ(p->PointCount(), 2);

  T2DPrimitivePolyLine byIndex;
  byIndex.LoadFromFile(file, 3);
  EXPECT_EQ(byIndex.PointCount(), 2);
  byIndex.LoadFromFileByName(file, "vent");
  EXPECT_EQ(byIndex.PointCount(), 1);
}

TEST(PolylineFile, RefusesBadFilesAndKeepsWhatIsSaved) {
  TTempDir dir;
  T2DPrimitivePolyLine p;
  p.AddPoint2D({1, 1});
  const std::string missing = dir.File("missing.xml");
  try {
    p.LoadFromFile(missing, 0);
    FAIL() << "a missing file must raise";
  } catch (const Exception& e) {
    // The message ends in a space, which is part of the comparison.
    EXPECT_EQ(e.Message(), "The file " + missing + " does not exist ");
  }

  // Not well-formed: loading raises, and saving leaves the file as it was
  // instead of writing over it.
  const std::string broken = dir.File("broken.xml");
  std::ofstream(broken) << "<Primitives2D><polylinelist><polyline>";
  EXPECT_THROW(p.LoadFromFile(broken, 0), EReadError);
  // Saving has to read the existing file before it can add to it, so the error comes before
  // anything is written.
  EXPECT_THROW(p.SaveToFile(broken), EReadError);
  EXPECT_EQ(ReadText(broken), "<Primitives2D><polylinelist><polyline>");

  // Another root: a second root element would break the file.
  const std::string other = dir.File("other.xml");
  std::ofstream(other) << "<Settings a=\"1\"/>";
  EXPECT_THROW(p.SaveToFile(other), EWriteError);
  EXPECT_EQ(ReadText(other), "<Settings a=\"1\"/>");

  // A coordinate that is no number raises and keeps the points read so far.
  const std::string bad = dir.File("bad.xml");
  std::ofstream(bad) << "<Primitives2D><polylinelist><polyline><pointlist><point x=\"1\" y=\"2\" z=\"0\"/>"
                        "<point x=\"\" y=\"2\" z=\"0\"/><point x=\"3\" y=\"3\" z=\"0\"/></pointlist></polyline>"
                        "</polylinelist></Primitives2D>";
  // The first point is read, the empty x of the second raises, and the third is never reached.
  EXPECT_THROW(p.LoadFromFile(bad, 0), EConvertError);
  EXPECT_EQ(p.PointCount(), 1);

  const std::string huge = dir.File("huge.xml");
  std::ofstream(huge) << "<Primitives2D><polylinelist><polyline><linewidth>1e300</linewidth>"
                         "</polyline><polyline><pointlist><point x=\"1e300\" y=\"0\" z=\"0\"/>"
                         "<point x=\"1\" y=\"-1e39\" z=\"0\"/><point x=\"1\" y=\"1\" z=\"0\"/></pointlist>"
                         "</polyline></polylinelist></Primitives2D>";
  // A single ends near 3.4e38, so 1e300 does not fit. A width like that raises, while a coordinate
  // like that only loses its point.
  EXPECT_THROW(p.LoadFromFile(huge, 0), EConvertError) << "no single holds that width";
  // The bad width belongs to polyline 0 and does not get in the way of reading polyline 1 from the
  // same file.
  p.LoadFromFile(huge, 1);
  EXPECT_EQ(p.PointCount(), 1) << "points beyond a single's range are outside the area";
}

}  // namespace
