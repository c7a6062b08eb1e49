// The sketch editors and the small operations without their windows: the
// paint-sketch state (thickness rule, sketch navigation, the mouse, polyline
// files checked with xmllint and ezdxf), the plane of the plane-intersection
// sketch against CGAL's slicer and shapely's area, the extrusion checked
// with admesh, and the folder conversion of compressed models.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editing/OPaintSketchOperationUnit.h"
#include "editing/OPlaneSketchOperationUnit.h"
#include "editing/OSmallOperationsUnit.h"
#include "editing/OperationFixtures.h"
#include "formats/wyCompressionComponentA.h"
#include "geometry/GeometryFixtures.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/MessageSink.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/SolidChecks.h"
#include "tools/qeSketchExtrudeComponentA.h"

namespace {

// Drives the editing operations as a window would, through rays, button states and settings, and
// reads the outcome from the model and the operation. The paint tests share one path: a sketch
// point becomes a world ray, a press feeds it to the operation, and a fixture keeps the model and
// its editing session together. The plane and extrusion tests instead run a whole operation on a
// small generated model and measure what comes out. Outside tools give second opinions; xmllint,
// the slicer and the admesh facet count are left out when missing, while the DXF test is skipped
// if its script fails.
constexpr const char* kPython = "/usr/bin/python3";

// A ray that meets the default sketch (the plane x = 0, sketch x along world
// z and sketch y along world y) at sketch point (X, Y).
struct TSketchOperationsRay {
  TVector3f Origin, Direction;
};
// The ray starts at world x = 50 and runs along -x, so it crosses the plane x = 0 with y and z
// unchanged. Sketch point (10, -10) therefore becomes the origin (50, -10, 10): the sketch's x
// goes into world z.
TSketchOperationsRay SketchRay(float x, float y) { return {{50, y, x}, {-1, 0, 0}}; }

// Returns only what MouseDown returns. The changed flag and the cursor are dropped, so a test that
// needs the cursor calls MouseDown itself.
bool Press(TOPaintSketchOperation& op, float x, float y) {
  const TSketchOperationsRay r = SketchRay(x, y);
  bool changed = false;
  int32_t cursor = -1;
  return op.MouseDown(mbLeft, TShiftState{ssLeft}, r.Origin, r.Direction, changed, cursor);
}

// A model with one default sketch, being edited.
struct TPaintFixture {
  // The sketch has to exist before editing begins, because the session works on a current sketch
  // of the model it was given.
  TPaintFixture() {
    TOPaintSketchOperation::EnsureSketch(model);
    op.SetModel(&model);
    op.BeginEditing();
  }
  // An open polyline through the points, finished by a second click on the
  // last one.
  T2DPrimitivePolyLine* Draw(const std::vector<TVector2f>& points) {
    // StartPrimitive takes ownership and the returned pointer only observes. The cast holds
    // because the primitive handed in is a polyline. Points must not be empty, since the closing
    // click uses its last element.
    auto* line = static_cast<T2DPrimitivePolyLine*>(op.StartPrimitive(std::make_unique<T2DPrimitivePolyLine>()));
    for (const TVector2f& p : points) EXPECT_TRUE(Press(op, p.X, p.Y));
    // The status still asks for points after the last one is placed: an open polyline has no fixed
    // count, so only the repeated click completes it.
    EXPECT_EQ(op.StatusText(), "Set a number of control points.");
    EXPECT_TRUE(Press(op, points.back().X, points.back().Y));
    EXPECT_TRUE(line->IsComplete());
    return line;
  }
  // Declared before the operation, which keeps a pointer to it. Members are destroyed in reverse
  // order, so the model outlives the operation.
  TSysModel model;
  TOPaintSketchOperation op;
};

// Returns the points by value, so a list taken from one loaded polyline stays as it was when
// another is loaded.
std::vector<TVector3f> Points(const T2DPrimitivePolyLine& line) { return line.Points(); }

}  // namespace

// In pixels the value is rounded to a whole number and held between 1 and 10: 25.7 shows as 10,
// and 0.3 rounds to 0 but shows as 1. In the other metric 25.7 passes unchanged, with two decimals
// and a step of 0.1.
TEST(PaintSketch, ThicknessRuleOfEachMetric) {
  struct Row {
    double value;
    bool pixels;
    double shown, max, step;
    int decimals;
  } rows[] = {{25.7, true, 10, 10, 1, 0},
              {0.3, true, 1, 10, 1, 0},
              {2.5, true, 2, 10, 1, 0},  // halves to even
              {3.5, true, 4, 10, 1, 0},
              {25.7, false, 25.7, 100000, 0.1, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    const TThicknessEditRange t = ThicknessForMetric(r.value, r.pixels);
    EXPECT_DOUBLE_EQ(t.Value, r.shown);
    EXPECT_DOUBLE_EQ(t.Max, r.max);
    EXPECT_DOUBLE_EQ(t.Step, r.step);
    EXPECT_EQ(t.Decimals, r.decimals);
  }
}

TEST(PaintSketch, OneDefaultSketchAndWrappingNavigation) {
  TSysModel model;
  TOPaintSketchOperation::EnsureSketch(model);
  // The second call must find the sketch made by the first and add nothing.
  TOPaintSketchOperation::EnsureSketch(model);
  ASSERT_EQ(model.Sketches->SketchCount, 1) << "a model with a sketch gets none";
  const TSysSketch* first = model.Sketches->FirstSketch;
  EXPECT_EQ(first->GetWidth(), 50);
  EXPECT_EQ(first->GetHeight(), 50);
  EXPECT_EQ(first->BorderWidth, 1);
  EXPECT_EQ(first->BorderColor, 0);
  EXPECT_TRUE(first->ShowGrid);
  EXPECT_EQ(first->GetGridSpacing(), 0.5f);

  TOPaintSketchOperation op;
  op.SetModel(&model);
  // Deleting is tried both before and after editing begins; the count of 1 below covers both
  // calls.
  op.DeleteCurrentSketch();
  op.BeginEditing();
  op.DeleteCurrentSketch();
  EXPECT_EQ(op.SketchCount(), 1) << "the only sketch stays";
  op.NewSketch();
  op.NewSketch();
  ASSERT_EQ(op.SketchCount(), 3);
  EXPECT_EQ(op.SketchIndex(), 0) << "a new sketch does not become current";
  EXPECT_FALSE(op.SketchAt(2)->SketchVisible);
  // Writes one digit per sketch in list order, so "100" means that of three sketches only the
  // first is shown. While editing, just the current sketch is visible.
  const auto visible = [&] {
    std::string v;
    for (int32_t i = 0; i < op.SketchCount(); ++i) v += op.SketchAt(i)->SketchVisible ? '1' : '0';
    return v;
  };
  EXPECT_EQ(visible(), "100");
  op.StepSketch(-1);
  EXPECT_EQ(op.SketchIndex(), 2) << "Down from 0 wraps to the last";
  EXPECT_EQ(visible(), "001");
  op.StepSketch(+1);
  EXPECT_EQ(op.SketchIndex(), 0) << "Up from the last wraps to 0";

  // Deleting the last of three makes index 1 current; deleting the first
  // keeps index 0, now the former second.
  op.StepSketch(-1);
  // Sketches are compared by address here. This one is never the sketch deleted, so the pointer
  // stays valid through both deletions.
  TSysSketch* second = op.SketchAt(1);
  op.DeleteCurrentSketch();
  EXPECT_EQ(op.SketchIndex(), 1);
  EXPECT_EQ(op.CurrentSketch, second);
  // The list is now first, second, new, with index 1 current. One step up reaches the new sketch
  // at 2, and the next wraps to the first at 0, which is then deleted.
  op.NewSketch();
  op.StepSketch(+1);
  ASSERT_EQ(op.SketchIndex(), 2);
  op.StepSketch(+1);
  op.DeleteCurrentSketch();
  EXPECT_EQ(op.SketchIndex(), 0);
  EXPECT_EQ(op.CurrentSketch, second);
  EXPECT_TRUE(second->SketchVisible);
  op.EndEditing();
  // Ending the session shows every sketch again, including the one that was hidden while it was
  // not current.
  EXPECT_EQ(visible(), "11");
}

TEST(PaintSketch, ClicksDrawAPolylineAndAPressPicksOrDragsIt) {
  TPaintFixture f;
  T2DPrimitivePolyLine* line = f.Draw({{-10, -10}, {10, -10}, {10, 10}});
  EXPECT_EQ(f.op.StatusText(), "Edit primitives.");
  ASSERT_EQ(line->PointCount(), 3);
  EXPECT_FLOAT_EQ(line->GetPoint(1).X, 10);
  EXPECT_FLOAT_EQ(line->GetPoint(1).Y, -10);

  // A press away from it picks nothing; a press on a control point picks
  // it; a press on its band starts a move of the whole polyline, which asks
  // for the translate cursor.
  EXPECT_TRUE(Press(f.op, -20, 20));
  EXPECT_EQ(f.op.CurrentPrimitive, nullptr);
  EXPECT_EQ(f.op.StatusText(), "");
  EXPECT_TRUE(Press(f.op, 10, -10));
  EXPECT_EQ(f.op.CurrentPrimitive, line);
  EXPECT_EQ(line->SelectedPoint, 1);
  // The button is released before the next press, so that the press on the band begins a new
  // action and does not continue this one.
  EXPECT_TRUE(f.op.MouseUp(mbLeft, {}, SketchRay(10, -10).Origin, SketchRay(10, -10).Direction));
  const TSketchOperationsRay r = SketchRay(0, -10);
  bool changed = false;
  // Starts at -1 so that the 12 checked below can only have been written by MouseDown.
  int32_t cursor = -1;
  f.op.MouseDown(mbLeft, TShiftState{ssLeft}, r.Origin, r.Direction, changed, cursor);
  EXPECT_EQ(cursor, 12);
  // The drag runs from (0, -10) to (2, -8), a shift of (2, 2). Point 0 was not the one grabbed,
  // yet it moves from (-10, -10) to (-8, -8), which shows that the whole polyline moves.
  const TSketchOperationsRay to = SketchRay(2, -8);
  EXPECT_TRUE(f.op.MouseMove(TShiftState{ssLeft}, to.Origin, to.Direction));
  EXPECT_NEAR(line->GetPoint(0).X, -8, 1e-4);
  EXPECT_NEAR(line->GetPoint(0).Y, -8, 1e-4);
  EXPECT_TRUE(f.op.MouseUp(mbLeft, {}, to.Origin, to.Direction));

  // Only the left button draws; an incomplete ellipse refusing a press
  // keeps its place.
  f.op.StartPrimitive(std::make_unique<T2DPrimitiveElipse>());
  EXPECT_EQ(f.op.StatusText(), "Set two control points.");
  EXPECT_FALSE(f.op.MouseDown(mbRight, {}, r.Origin, r.Direction, changed, cursor));
}

TEST(PaintSketch, ApplyingSettingsAndTheLineModeRefusal) {
  TPaintFixture f;
  T2DPrimitivePolyLine* line = f.Draw({{0, 0}, {5, 0}, {5, 5}});
  TPaintPrimitiveSettings s;
  s.OutlineOnly = true;
  // Two widths are set apart from each other: this one becomes the drawing width of the outline,
  // while PolylineWidth becomes the polyline's own line width.
  s.LineThickness = 3;
  s.Pixels = true;
  s.Colour = 0x0000FF;
  s.PolylineWidth = 0.5f;
  // Style 1 needs exactly two points and the polyline has three. That setting alone is refused;
  // the others in the same call still take effect.
  s.EditStyle = 1;
  s.Closed = true;
  f.op.ApplySettings(s);
  EXPECT_TRUE(line->GetOutlineOnly());
  EXPECT_TRUE(line->GetThinLine());
  EXPECT_FLOAT_EQ(line->GetDrawLineWidth(), 3);
  EXPECT_EQ(line->Colour, 0x0000FF);
  EXPECT_FLOAT_EQ(line->GetLineWidth(), 0.5f);
  EXPECT_TRUE(line->GetClosed());
  EXPECT_EQ(f.op.CurrentEditStyle(), 0) << "three points refuse the two-point line";
  EXPECT_EQ(f.op.CurrentSettings().Colour, 0x0000FF);
}

TEST(PaintSketch, SaveScalesTheSketchAndTheFileAndRefusesAnEllipse) {
  TTempDir dir;
  TPaintFixture f;
  T2DPrimitivePolyLine* line = f.Draw({{1, 2}, {3, -4}, {-5, 6}});
  const std::string file = dir.File("lines.xml");
  EXPECT_EQ(f.op.SavePolyline("Polyline", file, 1), TPaintSaveResult::psSaved);
  // The type name is matched without regard to case, and saving to an existing file adds to it.
  // The factor 2 also changes the polyline in the sketch, so its third point goes from (-5, 6) to
  // (-10, 12).
  EXPECT_EQ(f.op.SavePolyline("POLYLINE", file, 2), TPaintSaveResult::psSaved);
  EXPECT_FLOAT_EQ(line->GetPoint(2).X, -10) << "the sketch's polyline is scaled too";
  if (testsupport::HaveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0) << "xmllint refuses the file";
  }

  // Both polylines are in the file, the second doubled.
  std::string error;
  // The arguments after the file are the polyline's index in it and a scale. A successful load
  // makes the new polyline the current primitive, which is where the points are read from.
  ASSERT_TRUE(f.op.LoadPolyline(file, 0, 1, error)) << error;
  const std::vector<TVector3f> once = Points(*static_cast<T2DPrimitivePolyLine*>(f.op.CurrentPrimitive));
  ASSERT_TRUE(f.op.LoadPolyline(file, 1, 1, error)) << error;
  const std::vector<TVector3f> twice = Points(*static_cast<T2DPrimitivePolyLine*>(f.op.CurrentPrimitive));
  ASSERT_EQ(once.size(), 3u);
  ASSERT_EQ(twice.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(twice[i].X, 2 * once[i].X);
    EXPECT_FLOAT_EQ(twice[i].Y, 2 * once[i].Y);
  }
  EXPECT_FLOAT_EQ(once[1].Y, -4);
  // The second polyline was stored with y = 12 at its last point, and the scale of 0.5 brings it
  // back to 6.
  ASSERT_TRUE(f.op.LoadPolyline(file, 1, 0.5f, error));
  EXPECT_FLOAT_EQ(Points(*static_cast<T2DPrimitivePolyLine*>(f.op.CurrentPrimitive))[2].Y, 6) << "scaled on load";

  // An ellipse is not written, nor is anything for another type.
  f.op.StartPrimitive(std::make_unique<T2DPrimitiveElipse>());
  const std::string none = dir.File("none.xml");
  // The two refusals differ: the right type name with an ellipse current reports that it is not a
  // polyline, while another type name reports that there was nothing to save. Neither may create
  // the file.
  EXPECT_EQ(f.op.SavePolyline("Polyline", none, 2), TPaintSaveResult::psNotAPolyline);
  EXPECT_EQ(f.op.SavePolyline("Spline", none, 1), TPaintSaveResult::psNothing);
  EXPECT_FALSE(std::filesystem::exists(none));
  EXPECT_FALSE(f.op.LoadPolyline(dir.File("missing.xml"), 0, 1, error));
  EXPECT_FALSE(error.empty());
}

TEST(PaintSketch, ADXFPolylineLoadsWithoutThePointsOutsideTheSketch) {
  TTempDir dir;
  const std::string file = dir.File("outline.dxf");
  const std::string script =
      "import sys, ezdxf\n"
      "doc = ezdxf.new('R2000')\n"
      "doc.modelspace().add_polyline2d([(0, 0), (10, 0), (10, 0), (40, 0), (10, 10), (-5, 20)])\n"
      "doc.saveas(sys.argv[1])\n";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before the interpreter opens it.
  std::ofstream(dir.File("make.py")) << script;
  if (std::system((std::string(kPython) + " '" + dir.File("make.py") + "' '" + file + "'").c_str()) != 0)
    GTEST_SKIP() << "Debian's python3-ezdxf is missing";
  TPaintFixture f;
  std::string error;
  ASSERT_TRUE(f.op.LoadPolyline(file, 0, 1, error)) << error;
  const auto* line = dynamic_cast<const T2DPrimitivePolyLine*>(f.op.CurrentPrimitive);
  ASSERT_NE(line, nullptr);
  const std::vector<TVector3f> p = line->Points();
  // Six vertices go in. The second (10, 0) repeats its neighbour and (40, 0) lies outside the
  // default sketch of 50 by 50, which leaves four in their original order.
  ASSERT_EQ(p.size(), 4u) << "the repeated point and (40, 0) are not taken";
  const float expected[4][2] = {{0, 0}, {10, 0}, {10, 10}, {-5, 20}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(p[i].X, expected[i][0]);
    EXPECT_FLOAT_EQ(p[i].Y, expected[i][1]);
  }
  // Declared before the scoped sink that refers to it, so it is still alive when that one is
  // destroyed.
  TRecordingMessageSink messages;
  TScopedMessageSink scoped(messages);
  std::ofstream(dir.File("bad.dxf")) << "not a drawing";
  EXPECT_FALSE(f.op.LoadPolyline(dir.File("bad.dxf"), 0, 1, error));
  EXPECT_EQ(f.op.CurrentPrimitive, line) << "nothing was added";
}

// ---- The plane of the plane-intersection sketch

TEST(PlaneSketch, ThePlaneOfThreePointsAndOfTheSweep) {
  // P1 - P2 is (-3, 0, 0) and P1 - P3 is (0, -3, 0); their cross product (0, 0, 9) gives the
  // normal +z. The plane's point is the centroid (1, 1, 0) moved along the normal by scroll - 50,
  // so 0 gives z = -50 and 100 gives z = 50. The x axis follows P1 - P2.
  const TVector3f p1{0, 0, 0}, p2{3, 0, 0}, p3{0, 3, 0};
  struct Row {
    int scroll;
    float z;
  } rows[] = {{50, 0}, {0, -50}, {100, 50}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.scroll);
    const TSketchPlane plane = ThreePointPlane(p1, p2, p3, r.scroll);
    EXPECT_NEAR(plane.Normal.Z, 1, 1e-6) << "(P1 - P2) x (P1 - P3)";
    EXPECT_NEAR(plane.Point.X, 1, 1e-5);
    EXPECT_NEAR(plane.Point.Y, 1, 1e-5);
    EXPECT_NEAR(plane.Point.Z, r.z, 1e-5);
    EXPECT_NEAR(plane.XAxis.X, -1, 1e-6);
  }
  // The differences are parallel, so the cross product is zero and the normal keeps length 0.
  // Callers can recognise the degenerate case by that.
  const TSketchPlane line = ThreePointPlane(p1, p2, {6, 0, 0}, 50);
  EXPECT_EQ(VectorLength3f(line.Normal), 0) << "points on one line span no plane";

  TSysModel box;
  geomfix::MakeBox(box, {-2, 0, 0}, {8, 1, 1});
  // The scroll is a percentage of the model's extent in x: for -2 to 8, 30 gives -2 + 0.3 * 10 =
  // 1.
  EXPECT_FLOAT_EQ(SweptXPlane(box, 0).Point.X, -2);
  EXPECT_FLOAT_EQ(SweptXPlane(box, 100).Point.X, 8);
  EXPECT_FLOAT_EQ(SweptXPlane(box, 30).Point.X, 1);
  EXPECT_FLOAT_EQ(SweptXPlane(box, 30).XAxis.Z, 1);
}

// The section at the middle of the sweep encloses the area that shapely
// finds in CGAL's slice of the same model at that x.
TEST(PlaneSketch, TheSweptSectionEnclosesCgalsAreaAndCollinearPointsMakeNone) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 48, 25, 12.0f);
  TSysModel output;
  TOPlaneSketchOperation op;
  TPlaneSketchSettings s;
  s.XYPlane = true;
  s.Scroll = 50;
  s.DrawGrid = true;
  op.Run(&ball, output, s);
  ASSERT_EQ(output.Sketches->SketchCount, 1);
  EXPECT_EQ(output.Facets.Count, ball.Facets.Count) << "the output is a copy of the input";
  const TSysSketch* sketch = output.Sketches->FirstSketch;
  EXPECT_TRUE(sketch->ShowGrid);
  double ours = 0;
  // The sign of an area depends on the winding of the outline, so absolute values are summed. The
  // script below adds up polygon areas in the same way.
  for (const T2DPrimitive* p : *sketch->SketchPrimitives) ours += std::fabs(p->Area());
  EXPECT_GT(ours, 100);
  // The slicer must cut at the same x as the operation, so the position is taken from the function
  // that places the swept plane.
  const float x = SweptXPlane(ball, 50).Point.X;

  // A second run replaces the sketch rather than adding one.
  op.Run(&ball, output, s);
  EXPECT_EQ(output.Sketches->SketchCount, 1);

  const char* tool = testsupport::ToolPath("cgal_slice");
  if (tool && *tool) {
    TTempDir dir;
    holefix::WriteOff(ball, dir.File("ball.off"));
    std::ostringstream cmd;
    cmd.precision(9);
    // The four numbers are the coefficients of a plane a*x + b*y + c*z + d = 0, so 1 0 0 with -x
    // describes the points at that x. Nine significant digits are enough to carry a float exactly
    // through text.
    cmd << tool << " '" << dir.File("ball.off") << "' 1 0 0 " << -x << " > '" << dir.File("slice.txt") << "'";
    ASSERT_EQ(std::system(cmd.str().c_str()), 0);
    // The first token of each slice line is skipped and the rest is read as x, y, z triples. Since
    // x is constant over the cut, z and y serve as plane coordinates. Lines with fewer than three
    // points enclose nothing and are left out.
    const std::string area =
        "import sys\nfrom shapely.geometry import Polygon\n"
        "total = 0\n"
        "for line in open(sys.argv[1]):\n"
        "    v = [float(t) for t in line.split()[1:]]\n"
        "    pts = [(v[i + 2], v[i + 1]) for i in range(0, len(v), 3)]\n"
        "    if len(pts) >= 3: total += Polygon(pts).area\n"
        "print(total)\n";
    std::ofstream(dir.File("area.py")) << area;
    const std::string out = testsupport::RunCommand(std::string(kPython) + " '" + dir.File("area.py") + "' '" +
                                                    dir.File("slice.txt") + "'");
    // Text that holds no number turns into 0, so a failed script stops at the next check, which
    // prints its output.
    const double theirs = std::atof(out.c_str());
    ASSERT_GT(theirs, 0) << out;
    EXPECT_NEAR(ours, theirs, 0.01 * theirs);
  }

  // Three points on one line: no sketch; fewer than three: none either, the
  // output only a copy of the input.
  TSysModel again;
  // The default settings take the plane from the three control points, not from the sweep.
  TPlaneSketchSettings three;
  op.ControlPoints[0] = {0, 0, 0};
  op.ControlPoints[1] = {1, 1, 1};
  op.ControlPoints[2] = {2, 2, 2};
  op.Run(&ball, again, three);
  EXPECT_EQ(again.Sketches->SketchCount, 0);
  EXPECT_EQ(again.Facets.Count, ball.Facets.Count);
}

TEST(PlaneSketch, PressesPlaceThreePointsThenGrabAndDragThem) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 32, 17, 10.0f);
  TOPlaneSketchOperation op;
  const TVector3f down{0, 0, -1};
  EXPECT_FALSE(op.Press(ball, {40, 40, 50}, down)) << "a press beside the model places nothing";
  EXPECT_EQ(op.PlacedCount(), 0);
  // Each ray falls straight down onto the ball, so the placed point keeps the ray's x and y and
  // gets its z from the surface. After the third, a press only grabs.
  for (const TVector3f& o : {TVector3f{0.3f, 0.2f, 50}, TVector3f{4.1f, 0.2f, 50}, TVector3f{0.3f, 4.1f, 50}})
    ASSERT_TRUE(op.Press(ball, o, down));
  ASSERT_EQ(op.PlacedCount(), 3);
  EXPECT_GT(op.ControlPoints[0].Z, 9) << "on the top of the ball";
  EXPECT_NEAR(op.ControlPoints[1].X, 4.1, 1e-4);

  // Far from every point nothing is grabbed; near the second it is.
  EXPECT_FALSE(op.Press(ball, {2.1f, 2.1f, 50}, down));
  EXPECT_EQ(op.DraggedPoint, -1);
  // The press lands 0.3 beside the second point at x = 4.1. The offset kept is the point minus the
  // hit, 4.1 - 4.4 = -0.3, so the drag to 6.3 puts the point at 6 without a jump.
  ASSERT_TRUE(op.Press(ball, {4.4f, 0.2f, 50}, down));
  EXPECT_EQ(op.DraggedPoint, 1);
  EXPECT_NEAR(op.DragOffset.X, -0.3, 1e-3);
  ASSERT_TRUE(op.Drag(ball, {6.3f, 0.2f, 50}, down));
  EXPECT_NEAR(op.ControlPoints[1].X, 6, 1e-3) << "the offset of the grab is kept";
  const TVector3f kept = op.ControlPoints[1];
  // This ray misses the ball, so there is no new surface position and the point keeps its last
  // one. The drag itself goes on until Release.
  op.Drag(ball, {60, 0, 50}, down);
  EXPECT_EQ(op.ControlPoints[1].X, kept.X) << "off the model the point stays";
  op.Release();
  EXPECT_FALSE(op.Drag(ball, {0, 0, 50}, down));
  op.ForgetPoints();
  EXPECT_EQ(op.PlacedCount(), 0);
}

// ---- Extrusion and the folder conversion

TEST(SmallOperations, ATenMillimetreSquareExtrudesIntoAClosedSolidOnce) {
  // Builds a closed square of side 10 in the world xy plane. The line is closed and its
  // completeness updated before it is moved into the sketch, because the local pointer is empty
  // afterwards.
  const auto squareModel = [](TSysModel& m) {
    auto* s = new TSysSketch();
    s->AxisU = {1, 0, 0};
    s->AxisV = {0, 1, 0};
    auto line = std::make_unique<T2DPrimitivePolyLine>();
    for (const TVector2f p : {TVector2f{-5, -5}, TVector2f{5, -5}, TVector2f{5, 5}, TVector2f{-5, 5}})
      line->AddPoint2D(p);
    line->SetLineWidth(0);
    line->SetClosed(true);
    line->UpdateCompleteness(true);
    s->SketchPrimitives->Add(std::move(line));
    m.Sketches->Add(s);
  };
  TSysModel m;
  squareModel(m);
  TqeSketchExtrudeComponentA c;
  TExtrudeSketchSettings s;
  ASSERT_TRUE(ExtrudeSketches(c, m, s));
  EXPECT_EQ(m.Sketches->SketchCount, 0) << "the sketch list is emptied";
  meshopsfix::ExpectAdmeshClosed(m);
  // The square covers 100 and the default settings give a depth of 1, hence a volume of 100. The
  // sign depends on the facets' orientation, so only the size is compared.
  EXPECT_NEAR(std::fabs(solidfix::Volume(m)), 100, 1.0);
  const int32_t facets = m.Facets.Count;
  EXPECT_FALSE(ExtrudeSketches(c, m, s)) << "nothing left to extrude";
  EXPECT_EQ(m.Facets.Count, facets);

  // Kept sketches extrude again into the same model; open ends stay open.
  TSysModel k;
  squareModel(k);
  // The settings object is reused, so only the changed fields differ from the first run. With the
  // sketch kept, the second call finds it again and appends the same number of facets.
  s.ClearSketchListOnExit = false;
  s.CloseBottom = s.CloseTop = false;
  ASSERT_TRUE(ExtrudeSketches(c, k, s));
  const int32_t once = k.Facets.Count;
  ASSERT_TRUE(ExtrudeSketches(c, k, s));
  EXPECT_EQ(k.Facets.Count, 2 * once);
  EXPECT_EQ(k.Sketches->SketchCount, 1);
}

// Keeps everything up to and including the last backslash, slash or colon. A bare drive prefix
// therefore counts as a folder, and a name without a separator gives an empty string.
TEST(SmallOperations, TheFolderOfAFileName) {
  struct Row {
    const char* name;
    const char* folder;
  } rows[] = {{"c:\\scans\\ear.z3", "c:\\scans\\"}, {"/tmp/a/b.stl", "/tmp/a/"}, {"c:ear.z3", "c:"}, {"ear.z3", ""}};
  for (const Row& r : rows) EXPECT_EQ(FolderOfFileName(r.name), r.folder) << r.name;
}

// Every .z3 of the folder becomes an STL that admesh reads; a damaged one is
// named and passed over, and the output holds the last good model.
TEST(SmallOperations, AFolderOfCompressedModelsBecomesSTLFilesPastABadOne) {
  TTempDir dir;
  TSysModel small, large;
  opfix::MakeScanSphere(small, 12, 7);
  opfix::MakeScanSphere(large, 24, 13);
  TwyCompressionComponentA writer;
  writer.SaveToFile(&small, dir.File("a.z3"));
  // The capital extension checks that names are matched without regard to case; the result is
  // still written as c.stl. The two models differ in facet count, so the output shows which one
  // was converted last.
  writer.SaveToFile(&large, dir.File("c.Z3"));
  std::ofstream(dir.File("b.z3")) << "damaged";
  std::ofstream(dir.File("notes.txt")) << "not a model";
  TRecordingMessageSink messages;
  TScopedMessageSink scoped(messages);
  TSysModel output;
  std::vector<TConversionFailure> failures;
  // The return value counts converted files only: a and c succeed, b goes into the failures, and
  // the text file is in neither.
  EXPECT_EQ(ConvertFolderToSTL(dir.File(""), output, nullptr, failures), 2);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].File, "b.z3");
  EXPECT_FALSE(failures[0].Reason.empty());
  EXPECT_EQ(output.Facets.Count, large.Facets.Count) << "the last converted model";
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.stl")));
  for (const auto& [name, facets] : {std::pair{"a.stl", small.Facets.Count}, std::pair{"c.stl", large.Facets.Count}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(dir.File(name)));
    // Without admesh only the existence of the STL files is checked; with it, the facet count read
    // back must equal that of the model saved.
    if (!testsupport::HaveTool("admesh")) continue;
    const std::string report = testsupport::RunCommand("admesh '" + dir.File(name) + "' 2>&1");
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of facets", false), facets) << report;
  }

  // A folder without such files leaves the output as it was.
  TTempDir empty;
  EXPECT_EQ(ConvertFolderToSTL(empty.File(""), output, nullptr, failures), 0);
  EXPECT_EQ(output.Facets.Count, large.Facets.Count);
}
