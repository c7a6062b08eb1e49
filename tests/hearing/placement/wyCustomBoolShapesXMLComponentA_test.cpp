// The custom bool-shapes component on a round shell: the text geometry's
// mirror and turn-over, placement from the pick slots, embossed and engraved
// ID-tag lines, repeatable boolean retries, the constant-height engraving's
// floor, and a sequence ID that names nothing.

#include "hearing/placement/wyCustomBoolShapesXMLComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"
#include "hearing/placement/BoolShapesFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using namespace boolshapes_test;

using TPoints = std::vector<std::array<float, 3>>;

// Sorts by X, then Y, then Z, so that two meshes compare equal whatever their vertex order. Facets
// play no part in the comparison.
TPoints SortedPoints(const TSysModel& m) {
  TPoints p;
  for (TSysVertex* v : m.Vertices) p.push_back({v->X, v->Y, v->Z});
  std::sort(p.begin(), p.end());
  return p;
}

// Compares by index, so both lists must be sorted alike. The size check comes first because the
// loop uses the size of a for both lists. A failed ASSERT leaves this helper, not the calling
// test.
void ExpectSamePoints(const TPoints& a, const TPoints& b, float tolerance) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(a[i][k], b[i][k], tolerance) << "point " << i;
}

// Admesh's volume of a closed mesh; NaN without admesh.
double Volume(TSysModel& m) { return testsupport::AdmeshNumber(meshopsfix::AdmeshReport(m), "Volume"); }

// A materials file, two models and a component wired to them, with messages recorded. The order of
// the members matters: the component holds pointers to members declared above it, and scoped is
// built from sink, so it must follow sink and is destroyed before it.
struct TShellRun {
  TProgramFolder folder;
  THearingInstrumentMaterialsFile materials;
  TSysModel input, output;
  TwyCustomBoolShapesXMLComponentA component;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};

  TShellRun() {
    MakeRoundShell(input);
    component.IModel = &input;
    component.OModel = &output;
    component.SetMaterialsFile(&materials);
  }
  // A pick straight down onto the top of the shell.
  void PickTop(int slot) {
    // The ray starts above the shell and runs down the Y axis, slightly off centre. The picked
    // point at y = 10 fits a shell of radius 10 about the origin.
    TBoolShapeSelection& s = component.Selections[static_cast<size_t>(slot)];
    s.RayOrigin = {0.3f, 30, 0.2f};
    s.RayDirection = {0, -1, 0};
    s.PickedPoint = {0.3f, 10, 0.2f};
    s.RightDirection = {1, 0, 0};
  }
  // The shape must already be in the materials file under this ID, since the component runs at
  // once. Call it once per run, because each call adds another sequence "S".
  int32_t RunOnly(const std::string& shape) {
    materials.GetCustomShapes()->AddSequence(Sequence("S", {shape}));
    component.SequenceID = "S";
    return component.Execute();
  }
};

TEST(CustomBoolShapes, TextGeometryMirrorsAndTurnsOver) {
  TProgramFolder folder;
  if (!folder.HasFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TwyCustomBoolShapesXMLComponentA component;
  auto plain = Text("R7");
  TSysModel base;
  ASSERT_TRUE(component.BuildTextGeometry(*plain, base));
  // The unflagged text serves as the reference from which the expected points of both cases are
  // computed.
  TPoints basePoints = SortedPoints(base);

  struct TCase {
    const char* what;
    bool mirror, upsideDown;
  };
  for (const TCase& c : {TCase{"mirror", true, false}, TCase{"upside down", false, true}}) {
    SCOPED_TRACE(c.what);
    auto text = Text("R7");
    text->Mirror = c.mirror;
    text->UpsideDown = c.upsideDown;
    // The turned text is expected at Depth - y and -z, a half turn about the X axis followed by a
    // shift of Depth along Y: a point at y = 2 lands at -0.5. The mirrored text just changes the
    // sign of x.
    text->Depth = 1.5f;
    TSysModel built;
    ASSERT_TRUE(component.BuildTextGeometry(*text, built));
    TPoints expected;
    for (const auto& p : basePoints)
      expected.push_back(c.mirror ? std::array<float, 3>{-p[0], p[1], p[2]}
                                  : std::array<float, 3>{p[0], text->Depth - p[1], -p[2]});
    // Changing signs reverses the order of the points, so they are sorted again before the
    // comparison by index.
    std::sort(expected.begin(), expected.end());
    ExpectSamePoints(SortedPoints(built), expected, c.mirror ? 1e-5f : 1e-4f);
  }
  // The extrusion lies along Y, the letters across X and Z.
  float x0, x1, y0, y1, z0, z1;
  base.GetBounds(x0, x1, y0, y1, z0, z1);
  EXPECT_NEAR(y1 - y0, 5.0f, 1e-3f);
  EXPECT_GT(x1 - x0, 1.0f);
}

TEST(CustomBoolShapes, FontOutsideTheFontsFolderOrMissingBuildsNothing) {
  TProgramFolder folder;
  TwyCustomBoolShapesXMLComponentA component;
  TSysModel m;
  // These names must fail with or without the font installed, so the check for the font waits
  // until after the loop. The second ends in DejaVuSans.ttf.x, which does not name the font even
  // once its folders are dropped.
  for (const char* font : {"missing.ttf", "..\\..\\etc\\DejaVuSans.ttf.x", ""}) {
    auto text = Text("A");
    text->FontType = font;
    EXPECT_FALSE(component.BuildTextGeometry(*text, m)) << font;
    EXPECT_EQ(m.Facets.Count, 0);
  }
  // Only the name counts: a path with folders still finds the font in the
  // program's Fonts folder.
  if (!folder.HasFont()) return;
  auto text = Text("A");
  text->FontType = "..\\..\\somewhere\\DejaVuSans.ttf";
  EXPECT_TRUE(component.BuildTextGeometry(*text, m));
}

// Slots run from 0 to 20 and a number outside is moved to the nearer end, so 25 gives 20 and -3
// gives 0. The prefix must match exactly, with its # and in capitals, and a number must follow.
TEST(CustomBoolShapes, SelectionVariables) {
  struct TCase {
    const char* variable;
    bool valid;
    int32_t slot;
  } cases[] = {{"#SELECTION_0", true, 0},  {"#SELECTION_7", true, 7},  {"#SELECTION_25", true, 20},
               {"#SELECTION_-3", true, 0}, {"#SELECTION_x", false, 0}, {"SELECTION_3", false, 0},
               {"#selection_3", false, 0}};
  for (const TCase& c : cases) {
    // No case expects -1, so a call that returns true without setting the slot is noticed.
    int32_t slot = -1;
    EXPECT_EQ(TwyCustomBoolShapesXMLComponentA::SelectionSlotOf(c.variable, slot), c.valid) << c.variable;
    if (c.valid) {
      EXPECT_EQ(slot, c.slot) << c.variable;
    }
  }
}

TEST(CustomBoolShapes, MacrosExpandInOrderIgnoringCase) {
  TProgramFolder folder;
  TwyCustomBoolShapesXMLComponentA component;
  component.FacePlateDir = "/fp/";
  component.ShellTag = "T-12";
  // Nothing is inserted between the expanded parts: both slashes around fp come from FacePlateDir
  // itself.
  EXPECT_EQ(component.ExpandMacros("#start_dir#Faceplate_Dir#SHELL_TAG.stl"), GetApplicationDir() + "/fp/T-12.stl");
}

TEST(CustomBoolShapes, PlacementStepsOnTheShell) {
  // A clear slot places nothing and says nothing; slot 25 is slot 20; an
  // embossed text adds volume, an engraved one takes it away; no sequence
  // leaves a copy.
  struct TCase {
    const char* what;
    const char* variable;
    int pickSlot;  // -1: none
    float height;
    bool constHeight;
    int volumeSign;  // 0 unchanged
  } cases[] = {{"clear slot", "#SELECTION_3", -1, 0.3f, true, 0},
               {"slot 25 is slot 20, embossed", "#SELECTION_25", 20, 0.3f, true, +1},
               {"engraved", "#SELECTION_2", 2, -0.3f, false, -1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh run for each case, so that no pick, sequence or message carries over.
    TShellRun run;
    if (!run.folder.HasFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
    run.materials.GetCustomShapes()->AddShape(PlacedShape("T", Text("H"), c.variable, c.height, c.constHeight));
    if (c.pickSlot >= 0) run.PickTop(c.pickSlot);
    ASSERT_EQ(run.RunOnly("T"), 0);
    EXPECT_EQ(run.sink.Count(), 0u) << run.sink.LastText();
    if (c.volumeSign == 0) {
      // Tolerance 0: the output must have exactly the input's points, not just a similar shape.
      ExpectSamePoints(SortedPoints(run.output), SortedPoints(run.input), 0);
      continue;
    }
    meshopsfix::ExpectAdmeshClosed(run.output);
    const double before = Volume(run.input), after = Volume(run.output);
    // Without admesh both volumes are NaN, and every comparison with NaN is false, which would
    // fail the volume checks below.
    if (std::isnan(before)) continue;
    // Both lines compare two truth values. For an embossed text the first must be true and the
    // second false, for an engraved one the reverse. The margin of 0.05 keeps rounding from
    // counting as a change.
    EXPECT_EQ(after > before + 0.05, c.volumeSign > 0) << before << " -> " << after;
    EXPECT_EQ(after < before - 0.05, c.volumeSign < 0) << before << " -> " << after;
  }

  TShellRun none;
  none.materials.GetCustomShapes()->AddShape(PlacedShape("T", Text("H"), "#SELECTION_0", 0.3f, false));
  none.PickTop(0);
  none.materials.GetCustomShapes()->AddSequence(Sequence("S", {"T"}));
  // Shape, pick and sequence "S" are all ready, so the unknown ID alone keeps the shell unchanged,
  // and Execute still returns 0.
  none.component.SequenceID = "not there";
  ASSERT_EQ(none.component.Execute(), 0);
  ExpectSamePoints(SortedPoints(none.output), SortedPoints(none.input), 0);
}

TEST(CustomBoolShapes, BadPlacementVariableAndFailedTextReport) {
  TShellRun run;
  run.materials.GetCustomShapes()->AddShape(PlacedShape("Bad", Text("H"), "SLOT_1", 0.3f, false));
  auto missing = Text("H");
  missing->FontType = "missing.ttf";
  run.materials.GetCustomShapes()->AddShape(PlacedShape("NoFont", std::move(missing), "#SELECTION_0", 0.3f, false));
  // Without this pick the second shape would be passed over silently as a clear slot, and its font
  // would never be missed.
  run.PickTop(0);
  run.materials.GetCustomShapes()->AddSequence(Sequence("S", {"Bad", "NoFont"}));
  run.component.SequenceID = "S";
  ASSERT_EQ(run.component.Execute(), 0);
  const auto requests = run.sink.Requests();
  // Two messages from one sequence show that a failed shape does not stop the shapes after it.
  // Execute returns 0 all the same.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Text, "Syntax error in selection pos variable: SLOT_1");
  EXPECT_EQ(requests[1].Text, "Could not create cavity, try again!");
  ExpectSamePoints(SortedPoints(run.output), SortedPoints(run.input), 0);
}

TEST(CustomBoolShapes, IDTagCarriesEmbossedAndEngravedLines) {
  TShellRun run;
  if (!run.folder.HasFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TSysModel box;
  // 5 x 3 x 1, a volume of 15, which the first recorded boolean must start from.
  MakeBox(box, {-2.5f, -1.5f, -0.5f}, {2.5f, 1.5f, 0.5f});
  box.SaveToSTLFile(run.folder.File("tag.stl"), nullptr);
  auto tag = std::make_unique<TstIDTagData>();
  tag->TagFile = "#START_DIR\\tag.stl";
  tag->PlacementType = idtpt_OffsetFromPlaneCut;
  // The sign of the height chooses the boolean: a positive one joins the text to the tag, a
  // negative one cuts it out.
  const float heights[2] = {0.3f, -0.2f};
  for (int i = 0; i < 2; ++i) {
    auto line = std::make_unique<TIDTagTextItem>();
    line->Text = i == 0 ? "12" : "#SHELL_TAG";
    line->FontType = "DejaVuSans.ttf";
    line->FontSize = 2.0f;
    line->Subdivisions = 2;
    line->TextHeight = heights[i];
    // z = 0.5 is the top face of the box, and y = 0.7 and -0.7 put the two lines one above the
    // other on it.
    line->TextOrigin = {0, i == 0 ? 0.7f : -0.7f, 0.5f};
    tag->AddText(std::move(line));
  }
  auto shape = std::make_unique<TShapeItem>();
  shape->ID = "Tag";
  shape->ShapeData = std::move(tag);
  run.materials.GetCustomShapes()->AddShape(std::move(shape));
  run.component.ShellTag = "34";
  run.component.PlaneCutPoint = {0, 9.6f, 0};

  // The text booleans on the tag, seen through the cavity seam.
  struct TCall {
    TCavityMethod method;
    double before, after;
  };
  std::vector<TCall> calls;
  run.component.CavityRun = [&](TSysModel& a, TSysModel& b, TCavityMethod method, TSysModel& result) {
    // The work goes to a second component that has no CavityRun of its own, so the real boolean is
    // carried out while the call is being recorded.
    TwyCustomBoolShapesXMLComponentA plain;
    const int32_t r = plain.BooleanOnce(a, b, method, result);
    // The two text lines come first, so later calls, such as joining the tag to the shell, are
    // carried out but not recorded.
    if (calls.size() < 2) calls.push_back({method, Volume(a), r >= 0 ? Volume(result) : 0});
    return r;
  };
  run.materials.GetCustomShapes()->AddSequence(Sequence("S", {"Tag"}));
  ASSERT_EQ(run.component.RunBuild(*run.materials.GetCustomShapes()->FindSequence("S"), 0), 0)
      << run.component.MessageText;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, cmOR);
  EXPECT_EQ(calls[1].method, cmSUB);
  if (std::isnan(calls[0].before)) GTEST_SKIP() << "admesh is missing";
  EXPECT_NEAR(calls[0].before, 15.0, 1e-3);
  EXPECT_GT(calls[0].after, calls[0].before + 0.02) << "the first line is embossed";
  EXPECT_LT(calls[1].after, calls[1].before - 0.02) << "the second line is engraved";
  // The second line is cut from the result of the first, so both end up on the same tag.
  EXPECT_NEAR(calls[1].before, calls[0].after, 1e-3);
  // The part of the tag outside the shell is joined to it.
  meshopsfix::ExpectAdmeshClosed(run.output);
  EXPECT_GT(Volume(run.output), Volume(run.input) + 1.0);
}

TEST(CustomBoolShapes, ConstantHeightEngravingFollowsTheSurface) {
  TShellRun run;
  if (!run.folder.HasFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  if (!meshopsfix::HaveOpen3d()) GTEST_SKIP() << "python3-open3d is missing";
  run.materials.GetCustomShapes()->AddShape(PlacedShape("T", Text("H"), "#SELECTION_0", -0.2f, true));
  run.PickTop(0);
  ASSERT_EQ(run.RunOnly("T"), 0);
  EXPECT_EQ(run.sink.Count(), 0u) << run.sink.LastText();
  meshopsfix::ExpectAdmeshClosed(run.output);
  // Open3D's signed distance of every output vertex from the original
  // surface: the floor's vertices lie 0.2 inside, nothing lies deeper.
  TTempDir dir;
  meshopsfix::WriteObj(run.input, dir.File("shell.obj"));
  meshopsfix::WriteObj(run.output, dir.File("engraved.obj"));
  // The script multiplies by the opposite of the sign found at the centre, so that inside is
  // negative whichever sign the library gives it. If the centre reads +10, a vertex 0.2 inside
  // reads +0.2 and becomes -0.2. Vertices less than 0.05 deep count as surface and are left out of
  // the floor figures.
  std::ofstream(dir.File("depth.py")) << "import sys, numpy, open3d\n"
                                         "shell = open3d.t.io.read_triangle_mesh(sys.argv[1])\n"
                                         "out = open3d.io.read_triangle_mesh(sys.argv[2])\n"
                                         "scene = open3d.t.geometry.RaycastingScene()\n"
                                         "scene.add_triangles(shell)\n"
                                         "p = open3d.core.Tensor(numpy.asarray(out.vertices, dtype=numpy.float32))\n"
                                         "d = scene.compute_signed_distance(p).numpy()\n"
                                         "centre = open3d.core.Tensor([[0, 0, 0]], dtype=open3d.core.float32)\n"
                                         "d = d * -numpy.sign(scene.compute_signed_distance(centre).numpy()[0])\n"
                                         "inside = d[d < -0.05]\n"
                                         "print(len(inside), inside.min(), inside.max(), d.max())\n";
  std::istringstream figures(testsupport::RunCommand("/usr/bin/python3 '" + dir.File("depth.py") + "' '" +
                                                     dir.File("shell.obj") + "' '" + dir.File("engraved.obj") + "' "));
  int floor = 0;
  double deepest = 0, shallowest = 0, outside = 0;
  // The order must match the script's print. If no vertex lies deeper than 0.05, the minimum of an
  // empty array raises an error, no figures are printed, and this check fails.
  ASSERT_TRUE(figures >> floor >> deepest >> shallowest >> outside) << figures.str();
  EXPECT_LT(outside, 1e-3) << "nothing stands out of the shell";
  EXPECT_GT(floor, 8);
  // The deepest and the shallowest floor vertex must both lie at 0.2. A flat floor under the
  // curved surface would spread the two apart.
  EXPECT_NEAR(deepest, -0.2, 0.02);
  EXPECT_NEAR(shallowest, -0.2, 0.02);
}

TEST(CustomBoolShapes, BooleanRetriesMoveTheOperandByRepeatableSteps) {
  auto run = [](std::vector<TVector3f>& seen) {
    TwyCustomBoolShapesXMLComponentA component;
    int calls = 0;
    component.CavityRun = [&](TSysModel& a, TSysModel& b, TCavityMethod method, TSysModel& result) {
      // The first vertex of operand a stands for its position at each attempt, so seen gets one
      // entry per call.
      seen.push_back(a.Vertices.First->Position());
      // Attempts one and two report failure, and the third is carried out by a component without
      // the hook.
      if (++calls <= 2) return -1;
      TwyCustomBoolShapesXMLComponentA plain;
      return plain.BooleanOnce(a, b, method, result);
    };
    TSysModel a, b, result;
    MakeBox(a, {0, 0, 0}, {2, 2, 2});
    MakeBox(b, {1, 1, 1}, {3, 3, 3});
    EXPECT_GE(component.BooleanWithRetries(a, b, cmOR, result), 0);
    EXPECT_EQ(calls, 3);
    return SortedPoints(result);
  };
  std::vector<TVector3f> seen1, seen2;
  // Two separate components with equal input must make the same moves, so the steps may not depend
  // on chance or on an earlier run.
  const TPoints r1 = run(seen1), r2 = run(seen2);
  ASSERT_EQ(seen1.size(), 3u);
  // Each step is 0.01 long, measured from the previous position. The check after the loop makes
  // sure the second step does not lead back to the start.
  for (int i = 1; i < 3; ++i) EXPECT_NEAR(VectorDistance3f(seen1[i], seen1[i - 1]), 0.01f, 1e-6f);
  EXPECT_GT(VectorDistance3f(seen1[2], seen1[0]), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VectorDistance3f(seen1[i], seen2[i]), 0);
  ExpectSamePoints(r1, r2, 0);
}

TEST(CustomBoolShapes, LockedToThePlaneCutHangsBelowIt) {
  // A model file placed by a pick on the side of the shell, locked to the
  // plane cut y = 8: its top (largest local Z) lies DistToPlaneCut below the
  // plane, where the surface is met along the normal's part in the plane.
  TShellRun run;
  TSysModel box;
  // Local Z runs from -1 to 0, so the peg is 1 high. With its top 1.4 below the plane y = 8 it
  // spans y = 6.6 down to 5.6, the two heights checked at the end.
  MakeBox(box, {-0.5f, 0, -1}, {0.5f, 2, 0});
  box.SaveToSTLFile(run.folder.File("peg.stl"), nullptr);
  auto file = std::make_unique<TgtFileData>();
  file->FileName = run.folder.File("peg.stl");
  auto shape = PlacedShape("Peg", std::move(file), "#SELECTION_1", 0.3f, false);
  auto lock = std::make_unique<TotLockToPlaneCutData>();
  lock->DistToPlaneCut = 1.4f;
  lock->BoolHeight = 0.3f;
  lock->BoolConstHeight = false;
  auto* onShell = dynamic_cast<TstGeometryOnShellData*>(shape->ShapeData.get());
  // Puts the lock into the placement data as its orientation. The cast to a reference throws if
  // the placement data is of another type, so the test cannot go on without the lock.
  dynamic_cast<TptUserPlacementData&>(*onShell->PlacementData).OrientationData = std::move(lock);
  run.materials.GetCustomShapes()->AddShape(std::move(shape));
  run.component.PlaneCutPoint = {0, 8, 0};
  TBoolShapeSelection& s = run.component.Selections[1];
  // Ray origin, ray direction, picked point and right direction. At y = 5 a sphere of radius 10
  // has x = sqrt(100 - 25), about 8.66.
  s = {{30, 5, 0}, {-1, 0, 0}, {8.66f, 5, 0}, {0, 0, -1}};
  ASSERT_EQ(run.RunOnly("Peg"), 0);
  EXPECT_EQ(run.sink.Count(), 0u) << run.sink.LastText();
  float lowest = 1e9f, highest = -1e9f;
  int outside = 0;
  for (TSysVertex* v : run.output.Vertices)
    if (VectorLength3f(v->Position()) > 10.05f) {
      // The shell's own vertices lie about 10 from the origin, so those beyond 10.05 belong to the
      // peg, and they alone set its highest and lowest point.
      ++outside;
      lowest = std::min(lowest, v->Y);
      highest = std::max(highest, v->Y);
    }
  // With no such vertex, lowest and highest would still hold their starting values and the checks
  // below would mean nothing.
  ASSERT_GT(outside, 0) << "the peg stands out of the shell";
  EXPECT_NEAR(highest, 8 - 1.4f, 0.02f);
  EXPECT_NEAR(lowest, 8 - 2.4f, 0.02f);
  meshopsfix::ExpectAdmeshClosed(run.output);
}

}  // namespace
