// The hole operations of the three forms: the Hole Close operation on a
// 20 mm sphere with five holes (admesh, Open3D, numpy's area share, CGAL's
// faired patches), its short-hole corner closing, its click and boundary
// limits; the close-holes modes with the orientation walk (Open3D); the
// extend-holes preview counts and its cleaned output (admesh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "editing/BallPickingUnit.h"
#include "editing/OCloseHolesOperationUnit.h"
#include "editing/OExtendHolesOperationUnit.h"
#include "editing/OSplineCloseOperationUnit.h"
#include "editing/OperationFixtures.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "support/AdmeshReport.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

constexpr float kHoleCloseOperationsRadius = 10.0f;

// The five holes' centres on the sphere, smallest hole first.
std::vector<TVector3f> HoleCentres() {
  // The fixture's points are scaled out to the radius-10 sphere, so an entry serves both as the
  // centre of a cut and as the target of a ray.
  std::vector<TVector3f> c = holefix::SpherePoints(5);
  for (TVector3f& p : c) p = VectorScale3f(p, kHoleCloseOperationsRadius);
  return c;
}

// The 20 mm sphere with five holes of radius 2.5, 3.1, ... 4.9.
void FiveHoleSphere(TSysModel& m) { holefix::MakeHoledSphere(m, 5, 0.6f); }

// The vertex-facet links are rebuilt on each call because the mesh may have changed since the last
// one. The search also leaves the loops it found in m.Boundaries, so callers that read
// Boundaries.First or walk the list have to call this first.
int Loops(TSysModel& m) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  return holefix::BoundaryCount(m);
}

// The count is thrown away here; the call is needed because it fills m.Boundaries. A mesh without
// a loop gives 0.
float LongestLoop(TSysModel& m) {
  Loops(m);
  float longest = 0;
  for (TSysEdgeVertexPtrList* l : m.Boundaries) longest = std::max(longest, BoundaryLoopLength(*l));
  return longest;
}

// A ray from far outside straight at a point of the sphere.
void RayAt(const TVector3f& p, TVector3f& origin, TVector3f& direction) {
  // The origin lies on the line from the sphere's centre through p, three times as far out: for a
  // point at radius 10 it sits at 30 and looks back at the centre. This holds only for models
  // centred on the coordinate origin and for p other than the origin.
  origin = VectorScale3f(p, 3.0f);
  direction = VectorNormalize3f(VectorScale3f(p, -1.0f));
}

// numpy's (A1 - A0) / A1 from the two meshes saved as binary STL.
double NumpyClosedShare(TSysModel& before, TSysModel& after) {
  TTempDir dir;
  before.SaveToSTLFile(dir.File("before.stl"), nullptr);
  after.SaveToSTLFile(dir.File("after.stl"), nullptr);
  const std::string script = dir.File("share.py");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Python opens the script. The script reads the facet count from bytes 80 to 84 and then records
  // of 50 bytes: 12 floats for the normal and the three corners make 48, and the attribute word
  // adds 2.
  std::ofstream(script) << "import sys, numpy as np\n"
                           "def area(f):\n"
                           "    d = np.fromfile(f, dtype=np.uint8)\n"
                           "    n = int(np.frombuffer(d[80:84].tobytes(), '<u4')[0])\n"
                           "    rec = np.frombuffer(d[84:84 + 50 * n].tobytes(), dtype=np.dtype([('n', '<f4', 3), "
                           "('v', '<f4', (3, 3)), ('a', '<u2')]))\n"
                           "    v = rec['v'].astype(np.float64)\n"
                           "    return 0.5 * np.linalg.norm(np.cross(v[:, 1] - v[:, 0], v[:, 2] - v[:, 0]), "
                           "axis=1).sum()\n"
                           "a0, a1 = area(sys.argv[1]), area(sys.argv[2])\n"
                           "print('%.9f' % ((a1 - a0) / a1))\n";
  std::istringstream answer(testsupport::RunCommand(std::string(testsupport::kSystemPython) + " '" + script + "' '" +
                                                    dir.File("before.stl") + "' '" + dir.File("after.stl") + "'"));
  // If the command prints nothing, the value stays at -1; if it prints text that is not a number,
  // the extraction sets it to 0. Either way the caller's lower bound on the share fails before the
  // comparison is made.
  double share = -1;
  answer >> share;
  return share;
}

// The facets with exactly one open side, as admesh counts them.
long AdmeshOpenFacets(const std::string& report) {
  // The weights turn a count of facets into a count of open sides: a facet with two open sides
  // adds 2, one with three adds 3. A closed loop has as many sides as vertices, so for a mesh with
  // a single hole the sum can be compared with the loop's Count.
  return testsupport::AdmeshFigure(report, "Facets with 1 disconnected edge", false) +
         2 * testsupport::AdmeshFigure(report, "Facets with 2 disconnected edges", false) +
         3 * testsupport::AdmeshFigure(report, "Facets with 3 disconnected edges", false);
}

// Collects the operation's messages in the order they arrive. The handler from Sink holds a
// pointer to this object, so the object must stay where it is for as long as the operation may
// still call the handler.
struct TMessages {
  std::vector<std::string> Texts;
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& t) { Texts.push_back(t); };
  }
};

}  // namespace

TEST(HoleClose, AllButTheLargestAreClosedAndTheAddedShareIsNumpys) {
  TSysModel input, output;
  FiveHoleSphere(input);
  // The longest rim is measured on the input so that the one loop left in the output can be
  // identified by its length, not just counted.
  const float largest = LongestLoop(input);
  TOSplineCloseOperation op;
  TMessages messages;
  op.OnMessage = messages.Sink();
  std::vector<int32_t> progress;
  const TSplineCloseStatistics stats = op.Close(output, input, nullptr, [&](int32_t p) { progress.push_back(p); });
  EXPECT_EQ(stats.Boundaries, 5);
  EXPECT_EQ(stats.Selected, 4);
  EXPECT_EQ(stats.Short, 0);
  EXPECT_TRUE(messages.Texts.empty());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);

  // This also fills output.Boundaries, which the next check and the admesh comparison read. The
  // assertion stops the test on any other count, so First is not read from an empty list.
  ASSERT_EQ(Loops(output), 1) << "one hole is left";
  EXPECT_NEAR(BoundaryLoopLength(*output.Boundaries.First), largest, 1e-3f) << "and it is the largest";
  EXPECT_GT(output.Vertices.Count, input.Vertices.Count) << "the grid closer adds vertices";
  const std::string report = meshopsfix::AdmeshReport(output);
  // An empty report means there is nothing from admesh to compare with, so these checks are passed
  // over and the test goes on.
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of parts", false), 1) << report;
    EXPECT_EQ(AdmeshOpenFacets(report), output.Boundaries.First->Count) << "admesh: one open loop\n" << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Degenerate facets", true), 0) << report;
  }
  meshopsfix::ExpectOpen3dManifold(output, "the closed sphere");

  // The operation's own figure is compared with areas computed outside the program from the saved
  // meshes, as (after - before) / after. The lower bound of 0.05 makes sure that a real amount of
  // area was added, so two zeros cannot agree by accident.
  const double share = NumpyClosedShare(input, output);
  ASSERT_GT(share, 0.05);
  EXPECT_NEAR(op.PercentageClosed, share, 1e-5);
}

TEST(HoleClose, PatchesLieOnCgalsFairedPatches) {
  const std::string tool = holefix::CgalHoles();
  if (tool.empty()) GTEST_SKIP() << "cgal_holes is not built";
  TSysModel input, output;
  FiveHoleSphere(input);
  TOSplineCloseOperation op;
  // With the largest hole included, all five are closed and each contributes patch vertices to the
  // comparison.
  op.Settings.SkipLargest = false;
  op.Close(output, input, nullptr, nullptr);
  ASSERT_EQ(Loops(output), 0);
  // Our patch vertices: those of the output that the input does not have.
  std::set<std::tuple<float, float, float>> old;
  // The lookup below compares coordinates exactly, without a tolerance. An input vertex that the
  // closer had shifted even slightly would therefore be counted as added.
  for (TSysVertex* v : input.Vertices) old.insert({v->X, v->Y, v->Z});
  TTempDir dir;
  holefix::WriteOff(input, dir.File("holed.off"));
  int32_t added = 0;
  {
    // The inner block closes the file before the tool is started; without it, the last points
    // could still be in the stream's buffer.
    std::ofstream points(dir.File("points.txt"));
    // Nine significant digits are enough for a float to be read back as the same value.
    points.precision(9);
    for (TSysVertex* v : output.Vertices)
      if (!old.count({v->X, v->Y, v->Z})) {
        points << v->X << ' ' << v->Y << ' ' << v->Z << '\n';
        ++added;
      }
  }
  ASSERT_GT(added, 100);
  std::istringstream answer(testsupport::RunCommand("'" + tool + "' patch-distance '" + dir.File("holed.off") + "' '" +
                                                    dir.File("points.txt") + "'"));
  long total = 0, over = 0;
  double mean = -1, largest = -1;
  answer >> total >> over >> mean >> largest;
  // The tool must have read every point that was written. If it prints nothing, total stays 0 and
  // fails here, because added is already known to exceed 100.
  ASSERT_EQ(total, added);
  // The closer also refines a few rings around each hole: those vertices
  // lie beside the holes, on the old surface.
  ASSERT_GT(over, added / 4);
  std::printf("mean distance of our %ld patch vertices to CGAL's faired patches: %.4f mm (largest %.4f mm)\n", over,
              mean, largest);
  RecordProperty("MeanDistanceToCgalPatch", std::to_string(mean));
  EXPECT_LT(mean, 0.5);
}

TEST(HoleClose, ShortHolesGoToTheCornerCloser) {
  TSysModel input, output;
  holefix::MakeRoundSphere(input, 4, kHoleCloseOperationsRadius);
  input.BuildVertexFacetLinks(/*UsePool=*/true);
  const std::vector<TVector3f> c = HoleCentres();
  // The fan around one vertex: a rim of about 4 mm.
  const TVector3f centre = input.Vertices.First->Position();
  holefix::CutHole(input, centre, 0.01f);
  // The second hole, on the opposite side, is much larger and is the one skipped as the largest.
  // That leaves the small fan as the only selected hole, so Selected and Short are both 1 and one
  // loop stays open.
  holefix::CutHole(input, VectorScale3f(centre, -1), 4.0f);
  ASSERT_EQ(Loops(input), 2);
  TOSplineCloseOperation op;
  const TSplineCloseStatistics stats = op.Close(output, input, nullptr, nullptr);
  EXPECT_EQ(stats.Selected, 1);
  EXPECT_EQ(stats.Short, 1);
  EXPECT_EQ(Loops(output), 1);
  EXPECT_EQ(output.Vertices.Count, input.Vertices.Count) << "corners are cut: no vertex is added";
  EXPECT_EQ(holefix::CountBadFacets(output), 0);
}

TEST(HoleClose, WhatLeavesTheMeshAsItWas) {
  struct TCase {
    const char* What;
    int Holes;
    int32_t Mode;
  };
  for (const TCase& k : {TCase{"a watertight sphere", 0, 0}, TCase{"one hole, skipped as the largest", 1, 0},
                         TCase{"mode 3 without a rectangle", 5, 3}, TCase{"mode 1 without a ray", 5, 1}}) {
    SCOPED_TRACE(k.What);
    TSysModel input, output;
    holefix::MakeRoundSphere(input, 3, kHoleCloseOperationsRadius);
    input.BuildVertexFacetLinks(/*UsePool=*/true);
    const std::vector<TVector3f> c = HoleCentres();
    for (int i = 0; i < k.Holes; ++i) holefix::CutHole(input, c[i], 2.5f);
    TOSplineCloseOperation op;
    op.Settings.Mode = k.Mode;
    // A mode that lacks its ray or rectangle may refuse here, and then Close is not called. Only
    // modes 1 and 3 may refuse; a refusal in mode 0 fails the test. A case that does pass this
    // point must leave the facet count unchanged.
    if (!op.CanRebuild()) {
      EXPECT_TRUE(k.Mode == 1 || k.Mode == 3);
      continue;
    }
    const TSplineCloseStatistics stats = op.Close(output, input, nullptr, nullptr);
    EXPECT_EQ(stats.Boundaries, k.Holes);
    EXPECT_EQ(output.Facets.Count, input.Facets.Count);
    EXPECT_EQ(op.PercentageClosed, 0.0f);
  }
}

TEST(HoleClose, ClickedHolesAreChosenOnceAndTheArraysNeverOverflow) {
  TSysModel input, output;
  FiveHoleSphere(input);
  const std::vector<TVector3f> c = HoleCentres();
  TOSplineCloseOperation op;
  TMessages messages;
  op.OnMessage = messages.Sink();
  op.Settings.Mode = 2;
  TVector3f o, d;
  RayAt(c[1], o, d);
  EXPECT_TRUE(op.AddRay(o, d));
  // AddRay does not look for duplicates: it accepts the second click as well. The two rays are
  // reduced to one in ShowBoundaryStatistics, which is why PointCount is checked after that call.
  EXPECT_TRUE(op.AddRay(o, d));
  TSplineCloseStatistics stats = op.ShowBoundaryStatistics(output, input);
  EXPECT_EQ(stats.Selected, 1) << "the same hole twice is chosen once";
  EXPECT_EQ(op.PointCount, 1);
  RayAt(c[3], o, d);
  op.AddRay(o, d);
  stats = op.ShowBoundaryStatistics(output, input);
  EXPECT_EQ(stats.Selected, 2);
  // Mode 2 closes exactly the two clicked holes.
  op.Close(output, input, nullptr, nullptr);
  EXPECT_EQ(Loops(output), 3);

  // Mode 1 keeps one ray.
  op.Settings.Mode = 1;
  // Two rays are stored from mode 2 at this point. Adding one in mode 1 replaces them, so the
  // count falls to 1 instead of rising to 3.
  op.AddRay(o, d);
  EXPECT_EQ(op.PointCount, 1);

  // The 20002nd click is refused, once with a message.
  op.Settings.Mode = 2;
  op.ClearPoints();
  // The same ray is added over and over, and each one counts: the limit applies to stored rays,
  // not to distinct holes. No statistics call may come in between, since it would merge the
  // duplicates and the limit would not be reached.
  for (int i = 0; i < kHoleCloseMaxPoints; ++i) ASSERT_TRUE(op.AddRay(o, d));
  EXPECT_FALSE(op.AddRay(o, d));
  EXPECT_FALSE(op.AddRay(o, d));
  EXPECT_EQ(op.PointCount, kHoleCloseMaxPoints);
  ASSERT_EQ(messages.Texts.size(), 2u) << "each refused click says so";
  EXPECT_EQ(messages.Texts[0], kHoleCloseTooManyPoints);
}

TEST(HoleClose, MoreBoundariesThanTheArraysHoldAreLeftOutWithAMessage) {
  // 20002 lone facets: as many loops.
  TSysModel input, output;
  for (int i = 0; i < kHoleCloseMaxPoints + 1; ++i) {
    // Facets stand in rows of 200 at a spacing of 2 with legs of 1, so neighbours do not touch;
    // facet 201, for instance, starts at (2, 2). Each facet gets three vertices of its own and so
    // forms a loop by itself.
    const float x = static_cast<float>(i % 200) * 2, y = static_cast<float>(i / 200) * 2;
    input.AddFacet(input.AddVertex({x, y, 0}), input.AddVertex({x + 1, y, 0}), input.AddVertex({x, y + 1, 0}));
  }
  TOSplineCloseOperation op;
  TMessages messages;
  op.OnMessage = messages.Sink();
  // Skipping the largest would take one loop out of limit + 1, the rest would fit exactly, and the
  // overflow would not be exercised.
  op.Settings.SkipLargest = false;
  const TSplineCloseStatistics stats = op.ShowBoundaryStatistics(output, input);
  EXPECT_EQ(stats.Boundaries, kHoleCloseMaxPoints + 1);
  EXPECT_EQ(stats.Selected, kHoleCloseMaxPoints);
  ASSERT_EQ(messages.Texts.size(), 1u);
  EXPECT_EQ(messages.Texts[0], kHoleCloseTooManyPoints);
}

// The share is (after - before) / after, so 3 and 4 give 1 / 4 = 0.25. An area of 0 after closing
// would divide by zero and is answered with 0 instead. The empty meshes take the same case through
// Close itself.
TEST(HoleClose, AnOutputWithoutAreaClosedNothing) {
  EXPECT_EQ(TOSplineCloseOperation::ClosedShare(0, 0), 0.0f);
  EXPECT_EQ(TOSplineCloseOperation::ClosedShare(5, 0), 0.0f);
  EXPECT_FLOAT_EQ(TOSplineCloseOperation::ClosedShare(3, 4), 0.25f);
  TSysModel input, output;
  TOSplineCloseOperation op;
  op.Close(output, input, nullptr, nullptr);
  EXPECT_EQ(op.PercentageClosed, 0.0f);
}

TEST(HoleClose, WithoutAHandlerModeFourTakesEveryVertexAndSaysSo) {
  TSysModel input, output;
  FiveHoleSphere(input);
  TOSplineCloseOperation op;
  TMessages messages;
  op.OnMessage = messages.Sink();
  // Mode 4 relies on a selection handler, and none is set here. All five holes then count as
  // chosen, less the largest, which gives 4, and a single message tells the user.
  op.Settings.Mode = 4;
  const TSplineCloseStatistics stats = op.ShowBoundaryStatistics(output, input);
  EXPECT_EQ(stats.Selected, 4);
  ASSERT_EQ(messages.Texts.size(), 1u);
  EXPECT_EQ(messages.Texts[0], kHoleCloseNoSelection);
}

TEST(HoleClose, CurvatureMethodClosesAllButEachPartsLongest) {
  for (const bool islands : {false, true}) {
    SCOPED_TRACE(islands ? "each part by itself" : "the whole model");
    // Two holed spheres side by side, three and two holes.
    TSysModel input, second, output;
    holefix::MakeHoledSphere(input, 3, 0.5f);
    holefix::MakeHoledSphere(second, 2, 0.5f);
    // The shift of 30 along X leaves a gap of 10 between two spheres of radius 10, so the appended
    // sphere stays a separate part.
    for (TSysVertex* v : second.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {30, 0, 0}));
    input.AppendModel(second, /*SelectedOnly=*/false);
    ASSERT_EQ(Loops(input), 5);
    TOSplineCloseOperation op;
    op.Settings.Method = 1;
    op.Settings.ConsiderIslands = islands;
    op.Close(output, input, nullptr, nullptr);
    // Of the 3 + 2 loops, one longest loop stays open when the model is taken as a whole. With
    // islands considered, each of the two parts keeps its own longest loop.
    EXPECT_EQ(Loops(output), islands ? 2 : 1);
    EXPECT_EQ(holefix::CountBadFacets(output), 0);
  }
}

// ---- Close holes

namespace {

// Open3D's orientability and the signed volume of the mesh.
bool Open3dOrientable(TSysModel& m, double& volume) {
  volume = 0;
  // Without Open3D the answer is true and the volume stays 0. Callers that compare only the signs
  // of two volumes still pass, but a check for a strictly negative volume has to ask HaveOpen3d
  // first.
  if (!meshopsfix::HaveOpen3d()) return true;
  TTempDir dir;
  const std::string obj = dir.File("mesh.obj"), script = dir.File("check.py");
  meshopsfix::WriteObj(m, obj);
  // The volume is the sum of a . (b x c) / 6 over the facets. Its sign shows which way a closed
  // mesh faces: positive when the facets run counterclockwise seen from outside, negative when all
  // are turned inwards.
  std::ofstream(script) << "import sys, numpy as np, open3d\n"
                           "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
                           "v = np.asarray(m.vertices); t = np.asarray(m.triangles)\n"
                           "vol = np.einsum('ij,ij->i', v[t[:, 0]], np.cross(v[t[:, 1]], v[t[:, 2]])).sum() / 6\n"
                           "print(int(m.is_orientable()), '%.6f' % vol)\n";
  std::istringstream answer(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"));
  // If the script prints nothing, this stays -1, which is returned as not orientable and not
  // mistaken for a pass.
  int orientable = -1;
  answer >> orientable >> volume;
  return orientable == 1;
}

}  // namespace

TEST(CloseHoles, AngleModeCountsAndClosesEveryHole) {
  TSysModel input, output;
  // Scan-sized holes: a few facets each.
  holefix::MakeRoundSphere(input, 4, kHoleCloseOperationsRadius);
  input.BuildVertexFacetLinks(/*UsePool=*/true);
  const std::vector<TVector3f> c = HoleCentres();
  for (int i = 0; i < 5; ++i) holefix::CutHole(input, c[i], 0.6f + 0.25f * i);
  TOCloseHolesOperation op;
  ASSERT_EQ(op.Settings.Mode, 1);
  // RefreshMode comes before Run: it returns the number of loops and prepares the output that Run
  // then works on.
  EXPECT_EQ(op.RefreshMode(input, output), 5);
  op.Run(output, &input, nullptr, /*hidden=*/true);
  EXPECT_EQ(Loops(output), 0);
  meshopsfix::ExpectClosedEverywhere(output);

  // A closed model: no loop, nothing added.
  TSysModel closed, result;
  holefix::MakeRoundSphere(closed, 2, kHoleCloseOperationsRadius);
  EXPECT_EQ(op.RefreshMode(closed, result), 0);
  op.Run(result, &closed, nullptr, true);
  EXPECT_EQ(result.Facets.Count, closed.Facets.Count);
}

// What a user reads when the angle closer leaves holes open: how many and
// what to try, never the name of a class.
TEST(CloseHoles, HolesLeftOpenSayWhatToTry) {
  TSysModel input, output;
  holefix::MakeRoundSphere(input, 4, kHoleCloseOperationsRadius);
  input.BuildVertexFacetLinks(/*UsePool=*/true);
  holefix::CutHole(input, {0, 0, kHoleCloseOperationsRadius}, 0.4f * kHoleCloseOperationsRadius);
  TOCloseHolesOperation op;
  op.Settings.LinkToOthers = false;
  // The limit is set high so that the hole is not passed over for its size; what keeps it open is
  // that links to other loops are switched off.
  op.Settings.MaxBoundarySize = 1000;
  op.RefreshMode(input, output);
  try {
    op.Run(output, &input, nullptr, /*hidden=*/true);
    // Run has to throw here. Returning normally would mean that the hole was closed or that its
    // failure went unreported.
    ADD_FAILURE() << "a smooth round hole has no ear without bridges";
  } catch (const Exception& e) {
    const std::string text = e.Message();
    EXPECT_EQ(text.find("Component"), std::string::npos) << text;
    EXPECT_NE(text.find("1 loop left open ("), std::string::npos) << text;
    EXPECT_NE(text.find("try \"Close all (best split)\""), std::string::npos) << text;
  }
}

TEST(CloseHoles, ClickedHolesAndThreeClickedVertices) {
  TSysModel input, output;
  FiveHoleSphere(input);
  const std::vector<TVector3f> c = HoleCentres();
  TOCloseHolesOperation op;
  op.Settings.Mode = 2;
  op.RefreshMode(input, output);
  // No click: nothing closed.
  op.Run(output, &input, nullptr, /*hidden=*/false);
  EXPECT_EQ(Loops(output), 5);
  // One hole clicked, another clicked and unclicked (Ctrl).
  op.RefreshMode(input, output);
  TVector3f o, d;
  RayAt(c[0], o, d);
  op.Click(output, o, d, false);
  RayAt(c[2], o, d);
  op.Click(output, o, d, false);
  op.Click(output, o, d, /*unselect=*/true);
  // The Ctrl click is recorded as an entry of its own and does not erase the click it undoes.
  // Deleting the last two entries removes the click on the third hole together with its undoing
  // and leaves the first hole's click, so the replay closes one hole of five.
  EXPECT_EQ(op.voSelectionComponentA1.Count, 3);
  op.voSelectionComponentA1.DeleteLast();
  op.voSelectionComponentA1.DeleteLast();
  // From the tree, the clicks are replayed on a fresh copy.
  output.Assign(input);
  op.Run(output, &input, nullptr, /*hidden=*/true);
  EXPECT_EQ(Loops(output), 4);

  // Mode 3 with two vertices clicked adds no facet and clears the marks.
  op.Settings.Mode = 3;
  op.voSelectionComponentA1.ClearSelections();
  TSysModel flat, flatOut;
  opfix::Grid(flat, 3);
  op.RefreshMode(flat, flatOut);
  op.Click(flatOut, {0, 0, 5}, {0, 0, -1}, false);
  op.Click(flatOut, {1, 0, 5}, {0, 0, -1}, false);
  const int32_t facets = flatOut.Facets.Count;
  op.Run(flatOut, &flat, nullptr, false);
  EXPECT_EQ(flatOut.Facets.Count, facets);
  // The selection marks must not outlast Run, even though two vertices are too few to make a
  // facet.
  for (TSysVertex* v : flatOut.Vertices) EXPECT_EQ(v->Flags & vfSelected, 0u);
}

TEST(CloseHoles, FlipsAndTheOrientationWalkRestoreAConsistentSphere) {
  TSysModel input, output;
  holefix::MakeRoundSphere(input, 3, kHoleCloseOperationsRadius);
  double volume = 0;
  ASSERT_TRUE(Open3dOrientable(input, volume));
  // The sign of the untouched sphere's volume is kept as the reference, so the later check does
  // not depend on which way the fixture builds its facets.
  const double outward = volume;
  TOCloseHolesOperation op;
  op.Settings.Mode = 4;
  op.RefreshMode(input, output);
  TVector3f o, d, hit;
  RayAt({0, 0, kHoleCloseOperationsRadius}, o, d);
  TSysFacet* flipped = nullptr;
  // The facet is looked up with the same ray just before the click, so flipped points at the one
  // that the click will turn. It is used again below to find its neighbour.
  ASSERT_TRUE(FirstFacetOnRay(output, o, d, flipped, hit));
  ASSERT_TRUE(op.Click(output, o, d, false));
  std::string report = meshopsfix::AdmeshReport(output);
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Facets reversed", true), 1) << "one facet turned\n" << report;
  }
  // A ray past the model changes nothing.
  EXPECT_FALSE(op.Click(output, {100, 100, 100}, {0, 0, 1}, false));

  // Mode 5 on a neighbour of the turned facet turns it back.
  op.Settings.Mode = 5;
  // The neighbour search goes through the vertex-facet links, so they are brought up to date
  // first.
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  auto across = FindNeighbourFacet(flipped, flipped->Vertex[0], flipped->Vertex[1]);
  ASSERT_TRUE(across && across->Facet);
  const TSysFacet* target = across->Facet;
  const TVector3f centroid =
      VectorScale3f(VectorAdd3f(VectorAdd3f(target->Vertex[0]->Position(), target->Vertex[1]->Position()),
                                target->Vertex[2]->Position()),
                    1.0f / 3);
  // The ray runs through the neighbour's centroid towards the sphere's centre, well away from the
  // facet's sides. The assertions below confirm that it hits the neighbour and not the turned
  // facet; a hit on the turned one would orient the whole sphere the other way.
  RayAt(centroid, o, d);
  TSysFacet* neighbour = nullptr;
  ASSERT_TRUE(FirstFacetOnRay(output, o, d, neighbour, hit));
  ASSERT_EQ(neighbour, target);
  ASSERT_NE(neighbour, flipped);
  ASSERT_TRUE(op.Click(output, o, d, false));
  EXPECT_TRUE(Open3dOrientable(output, volume));
  EXPECT_EQ(volume > 0, outward > 0) << "as the input: " << volume << " against " << outward;
  meshopsfix::ExpectAdmeshClosed(output);
  report = meshopsfix::AdmeshReport(output);
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Facets reversed", true), 0) << report;
  }

  // Changing the mode discards the flips.
  op.Settings.Mode = 4;
  op.Click(output, o, d, false);
  op.RefreshMode(input, output);
  report = meshopsfix::AdmeshReport(output);
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Facets reversed", true), 0) << report;
  }
}

TEST(CloseHoles, ClickingTheTurnedFacetTurnsTheRestOfItsPart) {
  TSysModel m;
  holefix::MakeRoundSphere(m, 3, kHoleCloseOperationsRadius);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysFacet* first = m.Facets.First;
  TOCloseHolesOperation::FlipFacet(*first);
  // The start facet sets the direction and is not turned itself. As it is the one facet facing the
  // wrong way, all the others are turned to match it, which gives Count - 1 and a sphere facing
  // inwards.
  EXPECT_EQ(TOCloseHolesOperation::OrientConnected(m, *first), m.Facets.Count - 1);
  double volume = 0;
  EXPECT_TRUE(Open3dOrientable(m, volume));
  if (meshopsfix::HaveOpen3d()) {
    EXPECT_LT(volume, 0) << "now inward";
  }
  // The walk must leave no marks behind, or a later walk over the same facets could take them as
  // already visited.
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & wfMark40, 0u);
}

TEST(CloseHoles, TheWalkTakesAPartOfThreeHundredThousandFacets) {
  TSysModel m;
  meshfix::MakeSphere(m, 7);
  ASSERT_GT(m.Facets.Count, 300000);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TOCloseHolesOperation::FlipFacet(*m.Facets.First);
  // The count shows that the walk reached the whole part. At this size, a walk that called itself
  // once per facet could exhaust the call stack.
  EXPECT_EQ(TOCloseHolesOperation::OrientConnected(m, *m.Facets.First), m.Facets.Count - 1);
}

// ---- Extend holes

namespace {

// A flat 20 x 20 grid with four holes: a triangle (3 rim vertices), a cell
// and a half (5), a whole vertex fan (6) and one cell (4).
void HoledGrid(TSysModel& m) {
  const std::vector<TSysVertex*> v = opfix::Grid(m, 20);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // The order of the three corners does not matter, but they must belong to one facet, otherwise
  // the result is null. The grid's diagonals run from (i, j) to (i + 1, j + 1), and the triples
  // below follow them.
  const auto facetOf = [&](TSysVertex* a, TSysVertex* b, TSysVertex* c) -> TSysFacet* {
    for (TSysFacet* f : m.Facets)
      if (f->HasVertex(a) && f->HasVertex(b) && f->HasVertex(c)) return f;
    return nullptr;
  };
  // Twenty cells make 21 vertices per row, so at(4, 3) is entry 3 * 21 + 4 = 67.
  const auto at = [&](int i, int j) { return v[j * 21 + i]; };
  m.DeleteFacet(facetOf(at(3, 3), at(4, 3), at(4, 4)), false);
  // These three facets share sides and leave one hole with the rim (10,3), (11,3), (12,4), (11,4),
  // (10,4): five vertices, exactly the limit used in the preview test.
  m.DeleteFacet(facetOf(at(10, 3), at(11, 3), at(11, 4)), false);
  m.DeleteFacet(facetOf(at(10, 3), at(11, 4), at(10, 4)), false);
  m.DeleteFacet(facetOf(at(11, 3), at(12, 4), at(11, 4)), false);
  holefix::CutHole(m, at(15, 15)->Position(), 0.01f);
  m.DeleteFacet(facetOf(at(4, 14), at(5, 14), at(5, 15)), false);
  m.DeleteFacet(facetOf(at(4, 14), at(5, 15), at(4, 15)), false);
}

}  // namespace

TEST(ExtendHoles, TheFacetLimitTakesLoopsUpToItsVertexCount) {
  TSysModel input, output;
  HoledGrid(input);
  TOExtendHolesOperation op;
  op.Settings.Threshold = 0;
  // The limit is inclusive: rims of 3, 4 and 5 vertices are taken, while the fan with 6 and the
  // grid's outer rim with 80 are not.
  op.Settings.MinBoundaryFacets = 5;
  const TExtendHolesPreview preview = op.ShowBoundaryThresholds(output, input);
  EXPECT_EQ(preview.Boundaries, 5) << "four holes and the grid's rim";
  EXPECT_EQ(preview.Selected, 3) << "the triangle, the cell and the 5-vertex hole, not the fan";
  std::vector<int32_t> chosen;
  for (TSysEdgeVertexPtrList* l : output.Boundaries)
    if (l->Highlighted) chosen.push_back(l->Count);
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(chosen, (std::vector<int32_t>{3, 4, 5}));

  // By length: only loops not longer than the limit.
  op.Settings.Threshold = 1;
  // The triangle measures 1 + 1 + 1.41 = 3.41 and the cell exactly 4, which still counts. The
  // 5-vertex hole has four sides of 1 and one diagonal, 5.41 in all, and is left out.
  op.Settings.MinBoundaryLength = 4.0f;
  EXPECT_EQ(op.ShowBoundaryThresholds(output, input).Selected, 2) << "the triangle (3.41) and the cell (4)";
}

TEST(ExtendHoles, TheWidenedMeshIsCleanedAndAPointCloudFails) {
  TSysModel input, output;
  HoledGrid(input);
  TOExtendHolesOperation op;
  op.Settings.Threshold = 0;
  // A flat grid is not curved anywhere: the check would widen nothing.
  op.Settings.CurvatureCheck = false;
  output.Assign(input);
  // Run widens the holes in the model it is given, so the input was copied into output first.
  op.Run(output, "model is a point cloud", "cannot rebuild");
  Loops(output);
  for (TSysEdgeVertexPtrList* l : output.Boundaries) EXPECT_GT(l->Count, 5) << "every small hole was widened";
  const std::string report = meshopsfix::AdmeshReport(output);
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Degenerate facets", true), 0) << report;
  }
  meshopsfix::ExpectOpen3dManifold(output, "the widened grid");

  TSysModel cloud;
  // One vertex and no facet make the model a point cloud. Run then throws the first of the two
  // texts passed to it, unchanged.
  cloud.AddVertex({0, 0, 0});
  try {
    op.Run(cloud, "model is a point cloud", "cannot rebuild");
    ADD_FAILURE() << "a point cloud must fail";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "model is a point cloud");
  }
}
