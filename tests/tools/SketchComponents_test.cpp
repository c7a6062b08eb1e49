// Sketches extruded into solids, sections of meshes as sketches (beside
// CGAL's Polygon_mesh_slicer) and chains of surface points lifted off the
// surface.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "meshops/HoleFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/MessageSink.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/SolidChecks.h"
#include "tools/TubeFixtures.h"
#include "tools/ecSketchFromPlaneIntersectionComponentA.h"
#include "tools/qeOffsetPointFromSurfaceComponentA.h"
#include "tools/qeSketchExtrudeComponentA.h"

namespace {

// A sketch in the x-y plane holding a closed square of side 4.
void AddSquareSketch(TSysModel& m) {
  // The sketch is created with plain new and handed to the model's list, and nothing here deletes
  // it.
  auto* s = new TSysSketch();
  s->AxisU = {1, 0, 0};
  s->AxisV = {0, 1, 0};
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  // The corners run counter-clockwise and the first one is not repeated at the end; the closed
  // flag set below supplies the fourth side.
  for (const TVector2f p : {TVector2f{-2, -2}, TVector2f{2, -2}, TVector2f{2, 2}, TVector2f{-2, 2}})
    line->AddPoint2D(p);
  line->SetLineWidth(0);
  line->SetClosed(true);
  line->UpdateCompleteness(true);
  s->SketchPrimitives->Add(std::move(line));
  m.Sketches->Add(s);
}

// An open cylinder of radius 3 about the z axis from z = 0 to 10.
void MakeOpenCylinder(TSysModel& m) {
  // 21 rings over a height of 10 lie 0.5 apart, so a cut at z = 5.25 passes midway between the
  // rings at 5 and 5.5 and meets no vertex.
  const int n = 32, rings = 21;
  std::vector<std::vector<TSysVertex*>> v(rings);
  for (int r = 0; r < rings; ++r)
    for (int i = 0; i < n; ++i) {
      // The half step turns the vertices off the axes. Those next to the y axis stand at 84.375
      // degrees, x = 0.294, and their neighbours at 73.125 degrees, x = 0.871, so a cut at x = 0.3
      // also runs between vertices.
      const double a = 2 * std::numbers::pi * (i + 0.5) / n;
      v[r].push_back(m.AddVertex({float(3 * std::cos(a)), float(3 * std::sin(a)), float(10.0 * r / (rings - 1))}));
    }
  for (int r = 0; r + 1 < rings; ++r)
    for (int i = 0; i < n; ++i) {
      // The last column joins the first, which closes the wall around the axis; no facets cap the
      // rings at z = 0 and z = 10, so two rims stay open.
      const int j = (i + 1) % n;
      // Both triangles go around the axis first and then up, so they face outward, and they share
      // the diagonal from [r][i] to [r + 1][j].
      m.AddFacet(v[r][i], v[r][j], v[r + 1][j]);
      m.AddFacet(v[r][i], v[r + 1][j], v[r + 1][i]);
    }
  m.RecalcNormals(nullptr, true, true);
}

// The polylines of the model's last sketch in world coordinates, with their
// closed flags.
struct TSection {
  // The two lists run in parallel: Closed[i] belongs to Lines[i].
  std::vector<std::vector<TVector3f>> Lines;
  std::vector<bool> Closed;
};

// Cuts M by the plane through Q with the unit normal N. The component adds its sketch to M itself,
// so repeated calls on one model pile up sketches.
TSection Section(TSysModel& m, const TVector3f& q, const TVector3f& n, const TVector3f& x) {
  TecSketchFromPlaneIntersectionComponentA c;
  c.OModel = &m;
  c.SetPlanePoint(q);
  c.SetPlaneNormal(n);
  c.SetXAxis(x);
  const int32_t before = m.Sketches->SketchCount;
  EXPECT_EQ(c.Execute(), 0) << c.MessageText;
  TSection s;
  // Without this check a cut that adds no sketch would read back the one left by an earlier call;
  // the caller gets an empty section instead.
  if (m.Sketches->SketchCount == before) return s;
  // For x = (1, 0, 0) and n = (0, 0, 1) this is (0, -1, 0), so the second axis points towards -y.
  // A zero x gives no usable second axis, and the coordinates returned then mean nothing; only the
  // number of lines does.
  const TVector3f y = VectorNormalize3f(VectorCross3f(x, n));
  for (const T2DPrimitive* p : *m.Sketches->LastSketch->SketchPrimitives) {
    const auto* l = dynamic_cast<const T2DPrimitivePolyLine*>(p);
    EXPECT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->GetLineWidth(), 0.3f);
    std::vector<TVector3f> w;
    // Sketch coordinates become world ones as q + x * X + y * Y + n * Z. With q = (0, 0, 5.25) and
    // the first axis along x, the sketch point (3, 0, 0) becomes (3, 0, 5.25).
    for (const TVector3f& a : l->Points())
      w.push_back(VectorAdd3f(
          q, VectorAdd3f(VectorAdd3f(VectorScale3f(x, a.X), VectorScale3f(y, a.Y)), VectorScale3f(n, a.Z))));
    s.Lines.push_back(w);
    s.Closed.push_back(l->GetClosed());
  }
  return s;
}

// Every point of ours lies on one of CGAL's polylines of the same cut.
void ExpectOnCgalSlices(TSysModel& m, const TSection& ours, const TVector3f& q, const TVector3f& n) {
  const char* tool = testsupport::ToolPath("cgal_slice");
  // Where the tool is not available the comparison is skipped without a message, so a passing test
  // does not prove that it ran.
  if (!tool || !*tool) return;
  TTempDir dir;
  const std::string off = dir.File("mesh.off");
  holefix::WriteOff(m, off);
  std::ostringstream cmd;
  // Nine significant digits carry a float through text without loss.
  cmd.precision(9);
  // The plane goes over as the factors of ax + by + cz + d = 0, hence d = -n.q: for the cut at z =
  // 5.25 that is 0 0 1 -5.25.
  cmd << tool << " '" << off << "' " << n.X << ' ' << n.Y << ' ' << n.Z << ' ' << -VectorDot3f(n, q);
  std::istringstream out(testsupport::RunCommand(cmd.str()));
  std::vector<std::vector<TVector3f>> theirs;
  size_t count = 0;
  // Each polyline comes as its number of points followed by their coordinates; the loop ends when
  // no further number can be read.
  while (out >> count) {
    std::vector<TVector3f> l(count);
    for (TVector3f& p : l) out >> p.X >> p.Y >> p.Z;
    theirs.push_back(l);
  }
  EXPECT_EQ(theirs.size(), ours.Lines.size());
  for (const auto& line : ours.Lines)
    for (const TVector3f& p : line) {
      // The distance is taken to segments, not to points, because the two programs may place their
      // points differently along the same line. With no segment to compare, the start value stays
      // and the check fails.
      double nearest = 1e9;
      for (const auto& t : theirs)
        for (size_t i = 0; i + 1 < t.size(); ++i)
          nearest = std::min(nearest, tubefix::DistanceToSegment(p, t[i], t[i + 1]));
      EXPECT_LT(nearest, 1e-5) << p.X << ' ' << p.Y << ' ' << p.Z;
    }
}

}  // namespace

TEST(SketchExtrude, ASquareBecomesAClosedPrismInLayers) {
  TSysModel m;
  AddSquareSketch(m);
  TqeSketchExtrudeComponentA c;
  c.OModel = &m;
  c.ExtrudeLayers = 2;
  c.ExtrudeHeight = 4;
  c.CloseExtrudeBottom = cmPlanar;
  c.CloseExtrudeTop = cmPlanar;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  std::set<float> layers;
  // Only vertices above the square's corners count, so points elsewhere on the prism cannot add a
  // layer.
  for (TSysVertex* v : m.Vertices)
    if (std::fabs(std::fabs(v->X) - 2) < 1e-5f && std::fabs(std::fabs(v->Y) - 2) < 1e-5f) layers.insert(v->Z);
  EXPECT_EQ(layers, (std::set<float>{0, 2, 4}));
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  EXPECT_EQ(m.Boundaries.Count, 0);
  m.Boundaries.Clear();
  meshopsfix::ExpectAdmeshClosed(m);
  // 4 x 4 x 4 = 64, within a thousandth; the absolute value accepts either winding.
  EXPECT_NEAR(std::fabs(solidfix::Volume(m)), 64, 0.064);
}

TEST(SketchExtrude, SelectionLeavesTheModelAndNoModelIsRefused) {
  TSysModel m;
  AddSquareSketch(m);
  TqeSketchExtrudeComponentA c;
  c.OModel = &m;
  c.Selection = true;
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_EQ(m.Facets.Count, 0);
  EXPECT_EQ(m.Vertices.Count, 0);
  TqeSketchExtrudeComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "OModel = nil");
  TecSketchFromPlaneIntersectionComponentA section;
  EXPECT_EQ(section.Execute(), -1);
  EXPECT_EQ(section.MessageText, "OModel = nil");
}

TEST(SketchSection, ASphereCutThroughItsCentreGivesOneClosedCircle) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 3);
  for (TSysVertex* v : sphere.Vertices) v->SetPosition(VectorScale3f(v->Position(), 5));
  // At this height the true circle's radius is sqrt(25 - 0.0001), about 4.99999, so the bounds
  // below can be stated against 5.
  const TVector3f q{0, 0, 0.01f}, n{0, 0, 1};
  const TSection s = Section(sphere, q, n, {1, 0, 0});
  ASSERT_EQ(s.Lines.size(), 1u);
  EXPECT_TRUE(s.Closed[0]);
  EXPECT_GT(s.Lines[0].size(), 40u);
  // Points on the facets' sides lie inside the sphere by at most a side's
  // chord error (sides near 0.8 on radius 5).
  for (const TVector3f& p : s.Lines[0]) {
    EXPECT_NEAR(p.Z, 0.01f, 1e-5);
    const double r = std::hypot(p.X, p.Y);
    EXPECT_LE(r, 5 + 1e-4);
    // The bound comes to 5 - 0.08 - 0.02 = 4.9.
    EXPECT_GT(r, 5 - 0.8 * 0.8 / 8 / 5 * 5 - 0.02);
  }
  for (TSysVertex* v : sphere.Vertices) EXPECT_EQ(v->Flags & 0x40u, 0u);
  ExpectOnCgalSlices(sphere, s, q, n);
  // The sketch lies in the plane with the given first axis, one and a half
  // times the section's size.
  const TSysSketch* sketch = sphere.Sketches->LastSketch;
  EXPECT_NEAR(sketch->AxisU.X, 1, 1e-6);
  // The sign is left open because x cross n points towards -y here.
  EXPECT_NEAR(std::fabs(sketch->AxisV.Y), 1, 1e-6);
  EXPECT_NEAR(sketch->PlaneOrigin.Z, 0.01f, 1e-6);
  // 1.5 times the diameter of 10; the tolerance leaves room for the faceted circle being slightly
  // narrower.
  EXPECT_NEAR(sketch->GetWidth(), 15, 0.1);
  EXPECT_NEAR(sketch->GetHeight(), 15, 0.1);
  // Without a usable first axis the sketch still gets a frame in the plane.
  const TSection t = Section(sphere, q, n, {0, 0, 0});
  EXPECT_EQ(t.Lines.size(), 1u);
  EXPECT_EQ(sphere.Sketches->SketchCount, 2);
  // Any direction within the plane will do, so only its right angle to the normal is checked.
  EXPECT_NEAR(VectorDot3f(sphere.Sketches->LastSketch->AxisU, n), 0, 1e-6);
}

TEST(SketchSection, AnOpenCylinderGivesARingAcrossAndTwoLinesAlong) {
  TSysModel tube;
  MakeOpenCylinder(tube);
  {
    const TVector3f q{0, 0, 5.25f}, n{0, 0, 1};
    const TSection s = Section(tube, q, n, {1, 0, 0});
    ASSERT_EQ(s.Lines.size(), 1u);
    EXPECT_TRUE(s.Closed[0]);
    ExpectOnCgalSlices(tube, s, q, n);
  }
  {
    const TVector3f q{0.3f, 0, 0}, n{1, 0, 0};
    const TSection s = Section(tube, q, n, {0, 1, 0});
    ASSERT_EQ(s.Lines.size(), 2u);
    EXPECT_FALSE(s.Closed[0]);
    EXPECT_FALSE(s.Closed[1]);
    // Each line must run from rim to rim, the full height of 10; either end may come first.
    for (const auto& l : s.Lines) {
      EXPECT_NEAR(std::fabs(l.front().Z - l.back().Z), 10, 1e-4);
    }
    ExpectOnCgalSlices(tube, s, q, n);
  }
  // A normal shorter than 0.5 makes no sketch.
  const int32_t before = tube.Sketches->SketchCount;
  TecSketchFromPlaneIntersectionComponentA c;
  c.OModel = &tube;
  c.SetPlanePoint({0, 0, 5.25f});
  c.SetPlaneNormal({0, 0, 0.4f});
  c.SetXAxis({1, 0, 0});
  // The run still reports success, so a caller can tell that nothing was cut only from the
  // unchanged number of sketches.
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_EQ(tube.Sketches->SketchCount, before);
}

TEST(SurfacePointOffset, TheEndsKeptStayAndTheChainIsLengthened) {
  // A flat square facing +z; ten points along x on it.
  TSysModel plate;
  TSysVertex* a = plate.AddVertex({-1, -1, 0});
  TSysVertex* b = plate.AddVertex({11, -1, 0});
  TSysVertex* c = plate.AddVertex({11, 1, 0});
  TSysVertex* d = plate.AddVertex({-1, 1, 0});
  TSysFacet* f1 = plate.AddFacet(a, b, c);
  TSysFacet* f2 = plate.AddFacet(a, c, d);
  plate.RecalcNormals(nullptr, true, true);
  std::vector<TSurfacePoint> in;
  // The points zigzag by 0.1 about the x axis. Both facets face +z, so one expected normal serves
  // for all of them.
  for (int i = 0; i < 10; ++i) in.emplace_back(TVector3f{float(i), 0.1f * (i % 2 ? 1 : -1), 0}, i % 2 ? f2 : f1);
  std::vector<TSurfacePoint*> input, output;
  // The pointers are taken only once the vector is full, since growing it would move the points
  // they refer to.
  for (TSurfacePoint& p : in) input.push_back(&p);
  struct TCase {
    float start, end;
  };
  for (const TCase k : {TCase{0, 0}, TCase{1.5f, 2}}) {
    SCOPED_TRACE(k.start);
    TqeOffsetPointFromSurfaceComponentA o;
    o.IModel = &plate;
    o.InputPoints = &input;
    o.OutputPoints = &output;
    o.StartPointsNotOffset = 2;
    o.EndPointsNotOffset = 1;
    o.Offset = 1;
    o.StartPointExtendLength = k.start;
    o.EndPointExtendLength = k.end;
    ASSERT_EQ(o.Execute(), 0) << o.MessageText;
    if (k.start == 0) {
      ASSERT_EQ(output.size(), 10u);
      for (int i = 0; i < 10; ++i) {
        // Two points at the start and one at the end keep z = 0; points 2 to 8 rise to 1.
        const bool kept = i < 2 || i == 9;
        EXPECT_FLOAT_EQ(output[i]->Position.Z, kept ? 0 : 1) << i;
        EXPECT_FLOAT_EQ(output[i]->Position.X, float(i));
        EXPECT_FLOAT_EQ(output[i]->Normal.Z, 1);
      }
    } else {
      // P0 pushed out before itself, P0, P1 ... P8, the last point twice,
      // the second pushed on beyond the end.
      ASSERT_EQ(output.size(), 12u);
      const auto at = [&](int i) { return output[i]->Position; };
      EXPECT_FLOAT_EQ(at(1).X, 0);
      EXPECT_FLOAT_EQ(at(9).X, 8);
      EXPECT_FLOAT_EQ(at(10).X, 9);
      EXPECT_EQ(output[10]->Facet, nullptr);
      EXPECT_EQ(output[11]->Facet, nullptr);
      // The first point went back along the first step, the last on along
      // the last step, each by its length.
      const TVector3f back = VectorSub3f(at(0), at(1)), first = VectorSub3f(at(1), at(2));
      EXPECT_NEAR(VectorLength3f(back), 1.5f, 1e-4);
      EXPECT_NEAR(VectorDot3f(VectorNormalize3f(back), VectorNormalize3f(first)), 1, 1e-5);
      // The last step falls from the lifted P8 to the kept P9, so the added point continues
      // downward, below the plate.
      const TVector3f on = VectorSub3f(at(11), at(10)), last = VectorSub3f(at(10), at(9));
      EXPECT_NEAR(VectorLength3f(on), 2, 1e-4);
      EXPECT_NEAR(VectorDot3f(VectorNormalize3f(on), VectorNormalize3f(last)), 1, 1e-5);
    }
    // The output points are separate objects that the caller must delete, and the list has to be
    // empty again before the next case counts it.
    for (TSurfacePoint* p : output) delete p;
    output.clear();
  }
}

TEST(SurfacePointOffset, RefusalsAreShownAndAnswered) {
  TRecordingMessageSink sink;
  TScopedMessageSink installed(sink);
  std::vector<TSurfacePoint*> input, output;
  TqeOffsetPointFromSurfaceComponentA o;
  o.InputPoints = &input;
  o.OutputPoints = &output;
  EXPECT_EQ(o.Execute(), -1);
  EXPECT_EQ(o.MessageText, "The IModel must never be NIL");
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  o.IModel = &m;
  o.EndPointExtendLength = -1;
  EXPECT_EQ(o.Execute(), -1);
  EXPECT_EQ(o.MessageText, "Extend length needs to be zero or positive");
  // Each refused run has shown exactly one message, besides leaving it in MessageText.
  EXPECT_EQ(sink.Count(), 2u);
  EXPECT_EQ(sink.LastText(), "Extend length needs to be zero or positive");
  // The negative length is still set, so the component goes on refusing.
  EXPECT_FALSE(o.CanExecute());
}

TEST(SketchExtrude, AFailureInsideIsAnsweredWithItsText) {
  // A closed outline of no area: the flat closing cannot fill it.
  TSysModel m;
  auto* s = new TSysSketch();
  s->AxisU = {1, 0, 0};
  s->AxisV = {0, 1, 0};
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  // All four points lie on the x axis, so the outline is complete and closed but encloses nothing.
  for (const TVector2f p : {TVector2f{0, 0}, TVector2f{1, 0}, TVector2f{2, 0}, TVector2f{3, 0}}) line->AddPoint2D(p);
  line->SetLineWidth(0);
  line->SetClosed(true);
  line->UpdateCompleteness(true);
  s->SketchPrimitives->Add(std::move(line));
  m.Sketches->Add(s);
  TqeSketchExtrudeComponentA c;
  c.OModel = &m;
  c.CloseExtrudeBottom = cmPlanar;
  // The failure in the closing step reaches the caller as a result and a text, not as an
  // exception.
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Failed to close planar hole.");
}
