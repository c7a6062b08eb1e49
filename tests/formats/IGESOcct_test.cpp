// IGES files checked against OCCT's data exchange (tests/formats/tools/
// occt_iges): OCCT reads the files we write with the same entity counts and
// points, and the files OCCT writes import into our objects with its points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/niSysObjectMiscUnit.h"
#include "formats/qeSysObjectMiscUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "formats/voIGESFileUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/StringList.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using testsupport::RunCommand;

// Holds what the tool printed about one file. A line missing from its output leaves a zero or an
// empty list here, which the count checks in the tests then catch.
struct TOcctRead {
  std::map<int, int> Types;
  int Roots = 0, Faces = 0, Edges = 0;
  // Per face: (u, v, x, y, z); per edge: (t, x, y, z).
  std::vector<std::vector<std::vector<double>>> FacePoints, EdgePoints;
  std::vector<std::vector<double>> Vertices;
};

// Runs the tool in read mode and parses its output by line: a key word, then numbers. UV is a flat
// list of u, v pairs passed on as further arguments. The path stands between single quotes in a
// shell command, so it must not contain one itself.
TOcctRead OcctRead(const std::string& File, const std::vector<double>& UV = {}) {
  std::string command = std::string(testsupport::ToolPath("occt_iges")) + " read '" + File + "'";
  // std::to_string writes six decimals, so a sample parameter finer than 1e-6 would reach the tool
  // rounded.
  for (double v : UV) command += " " + std::to_string(v);
  std::istringstream out(RunCommand(command));
  TOcctRead r;
  for (std::string line; std::getline(out, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    std::vector<double> v;
    // Reading ends at the first word that is no number. The exact size checks below then drop a
    // line that came out too short or too long. "type 126 2" gives v = {126, 2} and so Types[126]
    // = 2.
    for (double x; in >> x;) v.push_back(x);
    if (key == "type" && v.size() == 2) r.Types[int(v[0])] = int(v[1]);
    if (key == "roots" && v.size() == 1) r.Roots = int(v[0]);
    if (key == "faces" && v.size() == 1) r.Faces = int(v[0]);
    if (key == "edges" && v.size() == 1) r.Edges = int(v[0]);
    // The first number is the face index, the other five are the point. Index 1 arriving first
    // grows the list to two faces, the first still empty; the max keeps a later, lower index from
    // shrinking the list.
    if (key == "S" && v.size() == 6) {
      r.FacePoints.resize(std::max<size_t>(r.FacePoints.size(), size_t(v[0]) + 1));
      r.FacePoints[size_t(v[0])].push_back({v.begin() + 1, v.end()});
    }
    if (key == "C" && v.size() == 5) {
      r.EdgePoints.resize(std::max<size_t>(r.EdgePoints.size(), size_t(v[0]) + 1));
      r.EdgePoints[size_t(v[0])].push_back({v.begin() + 1, v.end()});
    }
    if (key == "vertex" && v.size() == 3) r.Vertices.push_back(v);
  }
  return r;
}

// Returns void because ASSERT_NE needs that. A failure leaves only this helper, so callers wrap it
// in ASSERT_NO_FATAL_FAILURE to stop as well.
void OcctWrite(const std::string& File, const std::string& Shapes) {
  // The helper gets back only text, so the shell appends the tool's exit status to it as rc=N.
  const std::string written = RunCommand(std::string(testsupport::ToolPath("occt_iges")) + " write '" + File + "' '" +
                                         Shapes + "'; echo rc=$?");
  ASSERT_NE(written.find("rc=0"), std::string::npos) << written;
}

// Demands both a zero result and silence: the scoped sink records what the import reports while it
// runs, so a warning on an otherwise successful import fails the test too.
void ImportWithoutMessages(const std::string& File, TSysModel& M) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  std::string message;
  ASSERT_EQ(LoadModelFromIGES(File, &M, nullptr, &message), 0) << message;
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

// The entity types of a file we wrote, counted from its directory.
std::map<int, int> OurTypes(const std::string& File) {
  TStringList lines;
  lines.LoadFromFile(File);
  std::map<int, int> types;
  for (const auto& [l, unused] : lines)
    if (l.size() >= 80 && l[72] == 'D' && IGESLineSequenceNumber(l) % 2 == 1) ++types[std::stoi(l.substr(0, 8))];
  return types;
}

// Projects P onto the line through A and B and clamps the foot to the segment. With A = (0,0,0), B
// = (2,0,0), P = (3,1,0) the dot product is 6 and len, the squared length, is 4; t = 1.5 becomes 1
// and the distance is that to B, about 1.414. When A equals B, t stays 0 and the distance to A
// results, without a division by zero.
double SegmentDistance(const TVector3f& A, const TVector3f& B, const std::vector<double>& P) {
  const double ab[3] = {double(B.X) - A.X, double(B.Y) - A.Y, double(B.Z) - A.Z};
  const double ap[3] = {P[0] - A.X, P[1] - A.Y, P[2] - A.Z};
  const double len = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
  const double t = len > 0 ? std::clamp((ab[0] * ap[0] + ab[1] * ap[1] + ab[2] * ap[2]) / len, 0.0, 1.0) : 0.0;
  return std::hypot(ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]);
}

// The distance from P to the polyline of a curve sampled finely enough that
// the chords of these test curves stay within 1e-7 of them.
double CurveDistance(const TSysObjectParametricCurve& C, const std::vector<double>& P) {
  std::vector<TVector3f> pts;
  // A polyline's own points are its exact shape, so they are taken without sampling.
  if (auto* pwl = dynamic_cast<const TSysObjectPwlCurve*>(&C)) {
    pts = pwl->Points;
  } else {
    // One chord is exact for a line; other curves get 20000.
    const int n = dynamic_cast<const TSysObjectLine*>(&C) ? 1 : 20000;
    for (int i = 0; i <= n; ++i) {
      TVector3f q{};
      // i / n runs from 0 to 1 with both included, so the curve's two ends are sampled.
      C.Evaluate(q, C.StartParameter() + (C.EndParameter() - C.StartParameter()) * float(i) / float(n));
      pts.push_back(q);
    }
  }
  // With fewer than two points no segment exists and 1e30 is returned, which fails any tolerance
  // instead of passing unnoticed.
  double best = 1e30;
  for (size_t i = 0; i + 1 < pts.size(); ++i) best = std::min(best, SegmentDistance(pts[i], pts[i + 1], P));
  return best;
}

TEST(IGESWithOcct, OcctReadsOurCurvesWithTheSameCountsAndPoints) {
  TTempDir dir;
  TSysModel m;
  auto* bs = new TSysObjectBSplineCurve();
  // Degree 3 with five control points needs 5 + 3 + 1 = 9 knots. The single inner knot at 0.5
  // makes two spans.
  bs->SetCurve(3, {0, 0, 0, 0, 0.5f, 1, 1, 1, 1}, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {6, 1, 2}});
  m.SysObjects->Add(bs);
  auto* pwl = new TSysObjectPwlCurve();
  pwl->Points = {{10, 0, 0}, {11, 1, 0}, {12, 0, 0.5f}};
  pwl->PointCount = 3;
  m.SysObjects->Add(pwl);
  auto* composite = new TSysObjectCompositeCurve();
  auto* line = new TSysObjectLine();
  line->StartPoint = {20, 0, 0};
  line->EndPoint = {21, 0, 0};
  composite->Curves->Add(line);
  composite->Curves->Add(pwl->Clone());
  // The clone gets points of its own, starting at (21, 0, 0) where the line ends, so that the
  // composite is joined. There are three again, matching the PointCount given to the source curve.
  static_cast<TSysObjectPwlCurve*>(composite->Curves->LastObject)->Points = {{21, 0, 0}, {21, 1, 0}, {22, 1, 0}};
  m.SysObjects->Add(composite);
  const std::string file = dir.File("curves.igs");
  SaveModelToIGES(file, &m);

  const TOcctRead r = OcctRead(file);
  EXPECT_EQ(r.Types, OurTypes(file));
  // The two 106 entities are the free polyline and the one inside the composite; the composite
  // itself is the 102, its line the 110 and the spline the 126.
  EXPECT_EQ(r.Types, (std::map<int, int>{{102, 1}, {106, 2}, {110, 1}, {126, 1}}));
  // Only the three objects added to the model are roots; the composite's two members are reached
  // through it.
  EXPECT_EQ(r.Roots, 3);
  // Without an edge the loop below would check nothing and pass.
  ASSERT_FALSE(r.EdgePoints.empty());
  const std::vector<const TSysObjectParametricCurve*> ours = {
      bs, pwl, static_cast<TSysObjectParametricCurve*>(composite->Curves->FirstObject),
      static_cast<TSysObjectParametricCurve*>(composite->Curves->LastObject)};
  // An edge is not tied to a certain curve: each of its points has to lie on one of ours. p[0] is
  // the parameter t, so the coordinates start at p[1].
  for (const auto& edge : r.EdgePoints)
    for (const auto& p : edge) {
      double best = 1e30;
      for (const auto* c : ours) best = std::min(best, CurveDistance(*c, {p[1], p[2], p[3]}));
      EXPECT_LT(best, 1e-6) << p[1] << " " << p[2] << " " << p[3];
    }
  // The B-spline keeps its parameters: OCCT's points at t are ours at t.
  bool matched = false;
  // Takes the third sample of an edge, so every edge needs at least three. The spline is evaluated
  // at that sample's t; one edge must agree there and also run from exactly 0 to 1, which rules
  // out a rescaled parameter.
  for (const auto& edge : r.EdgePoints) {
    TVector3f q{};
    bs->Evaluate(q, float(edge[2][0]));
    matched |= std::hypot(q.X - edge[2][1], q.Y - edge[2][2], q.Z - edge[2][3]) < 1e-6 && edge.front()[0] == 0.0 &&
               edge.back()[0] == 1.0;
  }
  EXPECT_TRUE(matched);
}

TEST(IGESWithOcct, FilesOcctWritesImportWithItsPoints) {
  TTempDir dir;
  const std::string shapes = dir.File("shapes.txt"), file = dir.File("occt.igs");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the tool opens it. The arc has centre (1, 1, 1), normal (0, 0.6, 0.8), radius 2 and angles 0.5
  // to 2.5; the bcurve has degree 2, seven knots and four poles, as 4 + 2 + 1 = 7.
  std::ofstream(shapes) << "point 1 2 3\n"
                           "line 0 0 0 4 5 6\n"
                           "arc 1 1 1 0 0.6 0.8 2 0.5 2.5\n"
                           "bcurve 2 7 0 0 0 0.4 1 1 1 4 0 0 0 1 3 0 2 -1 1 4 0 0\n";
  ASSERT_NO_FATAL_FAILURE(OcctWrite(file, shapes));
  const TOcctRead r = OcctRead(file);
  // Shows that the written file is readable at all before our import is judged by it.
  ASSERT_GT(r.Edges, 0) << "OCCT reads its own file";

  TSysModel m;
  ASSERT_NO_FATAL_FAILURE(ImportWithoutMessages(file, m));

  std::vector<TSysObjectPoint*> points;
  std::vector<TSysObjectLine*> lines;
  std::vector<TSysObjectCircularArc*> arcs;
  std::vector<TSysObjectBSplineCurve*> curves;
  for (TSysObject* o : *m.SysObjects) {
    if (auto* p = dynamic_cast<TSysObjectPoint*>(o)) points.push_back(p);
    if (auto* l = dynamic_cast<TSysObjectLine*>(o)) lines.push_back(l);
    if (auto* a = dynamic_cast<TSysObjectCircularArc*>(o)) arcs.push_back(a);
    if (auto* c = dynamic_cast<TSysObjectBSplineCurve*>(o)) curves.push_back(c);
  }
  // The size checks are ASSERTs because element 0 is used right after them.
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0]->Position.Z, 3.0f, 1e-6);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0]->EndPoint.Y, 5.0f, 1e-6);
  ASSERT_EQ(arcs.size(), 1u);
  ASSERT_EQ(curves.size(), 1u);

  // Every OCCT edge point lies on one of our curves; the arc's polyline
  // points lie on OCCT's circle (its plane tilted, so a matrix entity
  // placed it).
  const std::vector<const TSysObjectParametricCurve*> ours = {lines[0], curves[0]};
  // An edge counts as the arc when all its points are 2 away from (1, 1, 1) and in the plane
  // through it with unit normal (0, 0.6, 0.8). Such an edge is skipped, since the list above holds
  // only the line and the spline.
  for (const auto& edge : r.EdgePoints) {
    bool onArc = true;
    for (const auto& p : edge) {
      const double dx = p[1] - 1, dy = p[2] - 1, dz = p[3] - 1;
      onArc = onArc && std::fabs(std::hypot(dx, dy, dz) - 2) < 1e-6 && std::fabs(0.6 * dy + 0.8 * dz) < 1e-6;
    }
    if (onArc) continue;
    for (const auto& p : edge) {
      double best = 1e30;
      for (const auto* c : ours) best = std::min(best, CurveDistance(*c, {p[1], p[2], p[3]}));
      EXPECT_LT(best, 1e-6) << p[1] << " " << p[2] << " " << p[3];
    }
  }
  // The converse check for the arc: our points against the known circle, with a wider tolerance
  // than for the other curves.
  const std::vector<TVector3f> arc = arcs[0]->Polyline();
  for (const TVector3f& q : arc) {
    const double dx = q.X - 1.0, dy = q.Y - 1.0, dz = q.Z - 1.0;
    EXPECT_NEAR(std::hypot(dx, dy, dz), 2.0, 1e-5);
    EXPECT_NEAR(0.6 * dy + 0.8 * dz, 0.0, 1e-5);
  }
  // Only the sweep is compared, 2.5 - 0.5 = 2; the start angle on its own is not checked.
  EXPECT_NEAR(arcs[0]->EndAngle - arcs[0]->StartAngle, 2.0, 1e-5);
}

// A bicubic patch over 0 .. 1 in both directions, raised by Lift.
TSysObjectBSplineSurface* Patch(float Lift) {
  auto* s = new TSysObjectBSplineSurface();
  // The counts have to fit together: 5 + 3 + 1 = 9 knots in U and, with degree 2, 4 + 2 + 1 = 7 in
  // V.
  s->DegreeU = 3;
  s->DegreeV = 2;
  s->CountU = 5;
  s->CountV = 4;
  s->KnotsU = {0, 0, 0, 0, 0.4f, 1, 1, 1, 1};
  s->KnotsV = {0, 0, 0, 0.5f, 1, 1, 1};
  // U runs fastest, so control point (i, j) lands at index j * 5 + i: (2, 1) is number 7, at x =
  // 5, y = 3.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i)
      s->ControlPoints.push_back({2.5f * i, 3.0f * j, Lift + std::sin(1.3f * i) * std::cos(0.9f * j)});
  s->FirstU = s->FirstV = 0;
  s->LastU = s->LastV = 1;
  return s;
}

// A closed polygon in the parameter plane as a curve on a surface.
TSysObjectCurveOnParametricSurface* Loop(std::vector<TVector3f> Corners) {
  // Works on its own copy of the corners, which must not be empty because front() is read.
  Corners.push_back(Corners.front());
  auto* curve = new TSysObjectBSplineCurve();
  // A degree 1 curve needs two knots more than points. Four corners become five points with the
  // closing one, and the knots 0, 0, 0.25, 0.5, 0.75, 1, 1.
  std::vector<float> knots = {0};
  for (size_t i = 0; i < Corners.size(); ++i) knots.push_back(float(i) / float(Corners.size() - 1));
  knots.push_back(1);
  curve->SetCurve(1, knots, Corners);
  auto* on = new TSysObjectCurveOnParametricSurface();
  on->ParameterCurve.reset(curve);
  return on;
}

// Five u, v pairs in a row. (0.5, 0.5) lies in the hole of the trimmed test surfaces and (0, 1)
// outside their outer loop, yet a point is expected for each pair: the whole base surface is
// sampled, not just the trimmed part.
const std::vector<double> kSampleUV = {0.1, 0.2, 0.5, 0.5, 0.9, 0.7, 0.3, 0.95, 0.0, 1.0};

// The largest distance between OCCT's points of a face and the surface's.
double FaceDistance(const std::vector<std::vector<double>>& Points, const TSysObjectBSplineSurface& S) {
  double worst = 0;
  for (const auto& p : Points) {
    // Each point is compared with ours at the same u and v, so a surface of the right shape with
    // another parametrisation fails as well.
    TVector3f q{};
    S.Evaluate(q, float(p[0]), float(p[1]));
    worst = std::max(worst, std::hypot(q.X - p[2], q.Y - p[3], q.Z - p[4]));
  }
  return worst;
}

TEST(IGESWithOcct, OcctReadsOurSurfacesWithTheSameCountsAndPoints) {
  TTempDir dir;
  TSysModel m;
  auto* plain = Patch(0);
  m.SysObjects->Add(plain);
  auto* trimmed = new TSysObjectTrimmedSurface();
  // The heights of a patch vary by at most 1 around its lift, so a lift of 10 keeps the two
  // surfaces from being mistaken for each other.
  auto* base = Patch(10);
  trimmed->BaseSurface.reset(base);
  // The outer loop runs counter-clockwise in the parameter plane, the hole clockwise.
  trimmed->OuterBoundary.reset(Loop({{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.1f, 0.9f, 0}}));
  trimmed->InnerBoundaries->Add(Loop({{0.4f, 0.4f, 0}, {0.4f, 0.6f, 0}, {0.6f, 0.6f, 0}, {0.6f, 0.4f, 0}}));
  m.SysObjects->Add(trimmed);
  const std::string file = dir.File("surfaces.igs");
  SaveModelToIGES(file, &m);

  const TOcctRead r = OcctRead(file, kSampleUV);
  EXPECT_EQ(r.Types, OurTypes(file));
  // Each of the two loops accounts for one 142 and one 126; the 144 ties them to the second 128.
  EXPECT_EQ(r.Types, (std::map<int, int>{{126, 2}, {128, 2}, {142, 2}, {144, 1}}));
  EXPECT_EQ(r.Roots, 2);
  ASSERT_EQ(r.Faces, 2);
  ASSERT_EQ(r.FacePoints.size(), 2u);
  for (const auto& face : r.FacePoints) {
    // Checked first because FaceDistance gives 0, a perfect match, for a face without points.
    ASSERT_EQ(face.size(), kSampleUV.size() / 2);
    EXPECT_LT(std::min(FaceDistance(face, *plain), FaceDistance(face, *base)), 1e-6);
  }
  // Exactly one face may match the plain patch. Together with the check above, the other one must
  // then be the trimmed base, whichever order the faces come in.
  EXPECT_NE(FaceDistance(r.FacePoints[0], *plain) < 1e-6, FaceDistance(r.FacePoints[1], *plain) < 1e-6);
}

TEST(IGESWithOcct, SurfacesOcctWritesImportWithItsPoints) {
  TTempDir dir;
  const std::string shapes = dir.File("shapes.txt"), file = dir.File("occt.igs");
  // Two surfaces apart: ones sharing an edge would be oriented (one of them
  // mirrored) by the import.
  auto surface = [](double Dy) {
    // The same degrees, knots and grid as Patch, with the knot counts 9 and 7 before each knot
    // list and the pole counts 5 and 4 at the end.
    std::string text = "3 2 9 0 0 0 0 0.4 1 1 1 1 7 0 0 0 0.5 1 1 1 5 4";
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 5; ++i)
        text += " " + std::to_string(2.5 * i) + " " + std::to_string(3.0 * j + Dy) + " " +
                std::to_string(std::sin(1.3 * i) * std::cos(0.9 * j));
    return text;
  };
  // Y covers 0 to 9 on the first surface and 20 to 29 on the second, which keeps them apart. After
  // the trimmed surface come two loops of four corners each, the outer one and the hole.
  std::ofstream(shapes) << "bsurface " << surface(0) << "\n"
                        << "trimmed " << surface(20)
                        << " 2 4 0.1 0.1 0.9 0.1 0.9 0.9 0.1 0.9 4 0.4 0.4 0.4 0.6 0.6 0.6 0.6 0.4\n";
  ASSERT_NO_FATAL_FAILURE(OcctWrite(file, shapes));
  const TOcctRead r = OcctRead(file, kSampleUV);
  ASSERT_EQ(r.FacePoints.size(), 2u);

  TSysModel m;
  ASSERT_NO_FATAL_FAILURE(ImportWithoutMessages(file, m));
  std::vector<const TSysObjectBSplineSurface*> surfaces;
  std::vector<const TSysObjectTrimmedSurface*> trimmed;
  // Surfaces are gathered both as free objects and as the base of a trimmed surface, so the test
  // accepts the untrimmed one in either form.
  for (TSysObject* o : *m.SysObjects) {
    if (auto* s = dynamic_cast<TSysObjectBSplineSurface*>(o)) surfaces.push_back(s);
    if (auto* t = dynamic_cast<TSysObjectTrimmedSurface*>(o)) {
      trimmed.push_back(t);
      if (auto* s = dynamic_cast<const TSysObjectBSplineSurface*>(t->BaseSurface.get())) surfaces.push_back(s);
    }
  }
  ASSERT_EQ(surfaces.size(), 2u);
  ASSERT_FALSE(trimmed.empty());
  int holes = 0;
  for (const auto* t : trimmed) {
    EXPECT_TRUE(dynamic_cast<const TSysObjectCurveOnParametricSurface*>(t->OuterBoundary.get()));
    holes += t->InnerBoundaries->ObjectCount;
  }
  // The holes are summed over all trimmed surfaces: one in total.
  EXPECT_EQ(holes, 1);
  // The order of the tool's faces need not be ours, so each is measured against both surfaces and
  // the nearer one counts.
  for (size_t k = 0; k < 2; ++k)
    EXPECT_LT(std::min(FaceDistance(r.FacePoints[k], *surfaces[0]), FaceDistance(r.FacePoints[k], *surfaces[1])), 1e-6);
}

}  // namespace
