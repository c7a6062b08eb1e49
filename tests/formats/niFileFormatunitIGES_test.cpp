// The IGES writer: the fixed-column layout of its sections, the parameter
// lines' columns, dependent entries, and the way back through the import and
// the model's own load and save dispatch.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "formats/niFileFormatunit.h"
#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/niSysObjectMiscUnit.h"
#include "formats/qeSysObjectMiscUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "formats/voIGESFileUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/StringList.h"
#include "support/TempDir.h"

namespace {

TSysObjectBSplineCurve* LongCurve(int32_t Count) {
  // Cubic with a clamped knot vector: four zeros, Count - 4 inner knots, four ones, which makes
  // Count + 4 in all. For Count = 12 the inner knots are 1/9 to 8/9 and there are 16 knots. Count
  // must be at least 4, or the knots no longer fit the points.
  auto* c = new TSysObjectBSplineCurve();
  std::vector<float> knots(4, 0.0f);
  for (int32_t i = 1; i < Count - 3; ++i) knots.push_back(float(i) / float(Count - 3));
  knots.insert(knots.end(), 4, 1.0f);
  std::vector<TVector3f> points;
  // Multiples of -0.1f have no short decimal form, so the exact comparison after reading back
  // fails if the writer drops digits.
  for (int32_t i = 0; i < Count; ++i) points.push_back({1000.125f * i, -0.1f * i, 3.3f});
  c->SetCurve(3, knots, points);
  // The range is narrower than the knots' 0 to 1, so a reader that took it from the knots would be
  // noticed.
  c->FirstParameter = 0.25f;
  c->LastParameter = 0.75f;
  return c;
}

TSysObjectPwlCurve* Pwl(std::initializer_list<TVector3f> Points) {
  auto* p = new TSysObjectPwlCurve();
  p->Points = Points;
  // PointCount is held apart from the vector and has to be set along with it.
  p->PointCount = static_cast<int32_t>(p->Points.size());
  return p;
}

// A B-spline curve, a composite of a line and a piecewise-linear curve, and a
// circular arc (which has no entity of its own in the file).
void FillCurves(TSysModel& M) {
  // The order matters: the test that reads the file back expects the B-spline first and the
  // composite as its Next.
  M.SysObjects->Add(LongCurve(12));
  auto* composite = new TSysObjectCompositeCurve();
  auto* line = new TSysObjectLine();
  line->StartPoint = {0, 0, 0};
  line->EndPoint = {1, 0, 0};
  composite->Curves->Add(line);
  composite->Curves->Add(new TSysObjectCircularArc());
  // Starts where the line ends, at (1, 0, 0). Its three points make two segments, which the
  // parameter checks further down count on.
  composite->Curves->Add(Pwl({{1, 0, 0}, {1, 1, 0}, {2, 1, 0.5f}}));
  M.SysObjects->Add(composite);
  M.SysObjects->Add(Pwl({{5, 5, 5}, {6, 6, 6}}));
}

TEST(IGESExport, SectionsColumnsAndCounts) {
  TTempDir dir;
  TSysModel m;
  FillCurves(m);
  // The umlaut and the lower-case letters are there for the header check, which expects "W_HLER
  // PART.IGS".
  const std::string name = dir.File("Wöhler part.igs");
  SaveModelToIGES(name, &m);
  TStringList lines;
  lines.LoadFromFile(name);
  std::map<char, int> counts;
  char previous = 'S';
  for (const auto& [l, unused] : lines) {
    // Has to stop the test on failure, because the fixed columns are indexed right after it.
    ASSERT_EQ(l.size(), 80u) << l;
    const char section = l[72];
    // Numbering restarts at 1 in each section; a letter not met before starts at 0 in the map, so
    // its first line must carry 1.
    EXPECT_EQ(IGESLineSequenceNumber(l), ++counts[section]) << l;
    // Positions in "SGDPT" stand for the section order: they may stay equal or grow, so a D line
    // after a P line fails with 2 against 3.
    EXPECT_LE(std::string("SGDPT").find(previous), std::string("SGDPT").find(section)) << "sections in order";
    previous = section;
    if (section == 'P') {
      const std::string owner = l.substr(64, 8);
      EXPECT_EQ(owner.find_first_not_of("0123456789"), std::string::npos) << l;
      // An entity takes two D lines, so the first of each pair has an odd number.
      EXPECT_EQ(std::stoi(owner) % 2, 1) << "the owner is a first D line";
      const std::string data = l.substr(0, 64);
      const size_t last = data.find_last_not_of(' ');
      // A line that ended in anything but a delimiter would have cut a parameter in two.
      EXPECT_TRUE(data[last] == ',' || data[last] == ';') << "parameters end within column 64: " << l;
    }
  }
  EXPECT_EQ(counts['S'], 1);
  // With one S line the G lines sit at indices 1 to 7, which the fixed indices below depend on.
  EXPECT_EQ(counts['G'], 7);
  // The curve, the composite with its line and polyline, the polyline.
  EXPECT_EQ(counts['D'], 2 * 5);
  // Five entities need at least one P line each, so only a count above 5 shows that parameters
  // were wrapped.
  EXPECT_GT(counts['P'], 5) << "the long curve takes several lines";
  EXPECT_EQ(lines[0].substr(0, 72), std::string("QUORIN IGES FILE") + std::string(56, ' '));
  // The count 68 covers the name's 15 characters and 53 blanks of padding; with "68H" before and
  // the comma after, that fills the 72 columns.
  EXPECT_EQ(lines[2].substr(0, 72), "68HW_HLER PART.IGS" + std::string(53, ' ') + ",");
  // Two empty parameters leave both delimiters at their defaults. They take 2 columns, "58H" 3 and
  // the text 58, which puts the next comma at index 63.
  EXPECT_EQ(lines[1].substr(0, 9), ",,58HIGES");
  EXPECT_EQ(lines[1][63], ',');
  EXPECT_EQ(lines[7].substr(0, 30), "    0.000010,,, 6HQUORIN,10,0;");
  char terminate[40];
  // Four groups of eight characters give 32; 40 blanks and the eight of "T0000001" complete the 80
  // columns.
  std::snprintf(terminate, sizeof terminate, "S%07dG%07dD%07dP%07d", 1, 7, counts['D'], counts['P']);
  EXPECT_EQ(lines[lines.Count() - 1], std::string(terminate) + std::string(40, ' ') + "T0000001");
  // Members are dependent entries written before the composite.
  int dependent = 0;
  // Only the first D line of a pair holds the status in columns 65 to 72; its digits 01 in third
  // and fourth place mark a dependent entity.
  for (const auto& [l, unused] : lines)
    if (l[72] == 'D' && IGESLineSequenceNumber(l) % 2 == 1) dependent += l.substr(64, 8) == "00010000";
  EXPECT_EQ(dependent, 2);
}

TEST(IGESExport, ReadsBackThroughTheModelsDispatch) {
  TTempDir dir;
  TSysModel m;
  FillCurves(m);
  const std::string name = dir.File("curves.igs");
  m.SaveToFile(name, nullptr);
  // The same file goes through both entry points, the model's own LoadFromFile and then
  // LoadModelFromFile, with the same result expected.
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    TSysModel back;
    if (way == 0)
      back.LoadFromFile(name, nullptr, 0, 100, /*Repair=*/false);
    else
      ASSERT_TRUE(LoadModelFromFile(&back, name, false, false, false, nullptr));
    // The composite's members must not turn up as objects of their own, which would make it five.
    ASSERT_EQ(back.SysObjects->ObjectCount, 3);
    auto* curve = dynamic_cast<TSysObjectBSplineCurve*>(back.SysObjects->FirstObject);
    auto* original = dynamic_cast<TSysObjectBSplineCurve*>(m.SysObjects->FirstObject);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->Knots, original->Knots);
    ASSERT_EQ(curve->ControlPoints.size(), original->ControlPoints.size());
    for (size_t i = 0; i < curve->ControlPoints.size(); ++i) {
      EXPECT_EQ(curve->ControlPoints[i].X, original->ControlPoints[i].X);
      EXPECT_EQ(curve->ControlPoints[i].Y, original->ControlPoints[i].Y);
    }
    EXPECT_EQ(curve->FirstParameter, 0.25f) << "the range keeps its digits";
    EXPECT_EQ(curve->LastParameter, 0.75f);
    auto* composite = dynamic_cast<TSysObjectCompositeCurve*>(curve->Next);
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->Curves->ObjectCount, 2) << "the arc wrote no entity";
    // The line spans one unit of parameter and the polyline one for each of its two segments, 3
    // together.
    EXPECT_FLOAT_EQ(composite->EndParameter(), 3.0f);
    TVector3f p{};
    // 2.5 is halfway along the polyline's second segment, from (1, 1, 0) to (2, 1, 0.5), hence X
    // 1.5 and Z 0.25.
    composite->Evaluate(p, 2.5f);
    EXPECT_FLOAT_EQ(p.X, 1.5f);
    EXPECT_FLOAT_EQ(p.Z, 0.25f);
  }
}

TEST(IGESExport, TriangleModelsAreRefusedAndEmptyModelsGiveNoEntities) {
  TTempDir dir;
  TSysModel triangles;
  meshfix::MakeTetrahedron(triangles);
  // The inner handler checks the text and throws again, because EXPECT_THROW has to see the
  // exception itself.
  EXPECT_THROW(
      {
        try {
          SaveModelToIGES(dir.File("t.igs"), &triangles);
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "Cannot save triangle model to IGES file");
          throw;
        }
      },
      Exception);
  EXPECT_FALSE(std::filesystem::exists(dir.File("t.igs")));
  TSysModel empty;
  SaveModelToIGES(dir.File("e.igs"), &empty);
  TStringList lines;
  lines.LoadFromFile(dir.File("e.igs"));
  // One S line, seven G lines and the T line.
  ASSERT_EQ(lines.Count(), 9);
  EXPECT_EQ(lines[8].substr(0, 32), "S0000001G0000007D0000000P0000000");
  TSysModel back;
  // An object put in beforehand shows whether the failed load cleared the model.
  back.SysObjects->Add(new TSysObjectPoint());
  // Read back, it gives nothing and says so, leaving the model as it was.
  EXPECT_THROW(back.LoadFromFile(dir.File("e.igs"), nullptr, 0, 100, /*Repair=*/false), Exception);
  EXPECT_EQ(back.SysObjects->ObjectCount, 1);
}

}  // namespace

namespace {

// A bilinear patch over X0 .. X0 + 1 by 0 .. 1 whose U runs along x, or
// against it when Mirrored.
TSysObjectBSplineSurface* Plane(float X0, bool Mirrored) {
  auto* s = new TSysObjectBSplineSurface();
  s->DegreeU = s->DegreeV = 1;
  s->CountU = s->CountV = 2;
  s->KnotsU = s->KnotsV = {0, 0, 1, 1};
  // U varies fastest: the inner loop walks x within a row of constant y. Mirrored reverses x
  // alone, which turns the normal from +z to -z.
  for (float y : {0.0f, 1.0f})
    for (float x : {0.0f, 1.0f}) s->ControlPoints.push_back({X0 + (Mirrored ? 1 - x : x), y, 0});
  s->FirstU = s->FirstV = 0;
  s->LastU = s->LastV = 1;
  return s;
}

TEST(IGESExport, BSplineSurfacesRoundTripAndAreOrientedOnImport) {
  TTempDir dir;
  TSysModel m;
  m.SysObjects->Add(Plane(0, /*Mirrored=*/false));
  const std::string one = dir.File("one.igs");
  SaveModelToIGES(one, &m);
  TStringList lines;
  lines.LoadFromFile(one);
  // Eight S and G lines come first, so indices 8 and 9 are the D pair of the single surface.
  ASSERT_EQ(lines[9].substr(72), "D0000002");
  // What is left after 1 S, 7 G, 2 D and 1 T line.
  const int pLines = lines.Count() - 11;
  char terminate[40];
  std::snprintf(terminate, sizeof terminate, "S%07dG%07dD%07dP%07d", 1, 7, 2, pLines);
  EXPECT_EQ(lines[lines.Count() - 1].substr(0, 32), terminate);

  // The second patch runs the shared edge x = 1 the same way as the first:
  // the import flips it so that both normals point to the same side.
  m.SysObjects->Add(Plane(1, /*Mirrored=*/true));
  const std::string two = dir.File("two.igs");
  SaveModelToIGES(two, &m);
  TSysModel back;
  back.LoadFromFile(two, nullptr, 0, 100, /*Repair=*/false);
  ASSERT_EQ(back.SysObjects->ObjectCount, 2);
  auto* a = dynamic_cast<TSysObjectBSplineSurface*>(back.SysObjects->FirstObject);
  auto* b = dynamic_cast<TSysObjectBSplineSurface*>(back.SysObjects->LastObject);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->KnotsU, (std::vector<float>{0, 0, 1, 1}));
  // The last control point is still the corner (1, 1), so the first patch was not reversed along
  // U.
  EXPECT_EQ(a->ControlPoints[3].X, 1.0f);
  TVector3f p{}, na{}, nb{};
  a->EvaluateWithNormal(p, na, 0.5f, 0.5f);
  b->EvaluateWithNormal(p, nb, 0.5f, 0.5f);
  // The product is positive only when both normals point the same way, whichever side that is.
  EXPECT_GT(na.Z * nb.Z, 0.0f) << "normals " << na.Z << " and " << nb.Z;
}

}  // namespace

namespace {

TEST(IGESExport, ACurveOnASurfaceIsWrittenOnlyWithItsSurface) {
  TTempDir dir;
  TSysModel m;
  m.SysObjects->Add(new TSysObjectCurveOnParametricSurface());
  try {
    SaveModelToIGES(dir.File("c.igs"), &m);
    // FAIL returns from the test rather than throwing, so the handler below sees only the writer's
    // exception.
    FAIL() << "written";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "IGES export error: Unable to save CurveOnParametericSurface without surface reference");
  }
  // The refusal must not leave a partly written file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("c.igs")));
}

}  // namespace
