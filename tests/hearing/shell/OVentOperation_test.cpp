// The vent operation on a thick-walled cup (wall 1.5 mm) with its outer
// solid as the reference: the channel kinds checked by admesh and Open3D,
// a table of the rebuild's refusals, fallbacks and warnings, the contour
// names, and the point-list helpers on hand-made lists.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hearing/features/VentFixtures.h"
#include "hearing/shell/OVentFixtures.h"
#include "hearing/shell/OVentOperationUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/SupportFixtures.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

// Settings that keep a channel of 0.8 mm inside the 1.5 mm wall.
TOVentSettings OVentCupSettings(TOVentKind kind) {
  TOVentSettings s;
  s.Kind = kind;
  s.InnerDiameter = 0.8f;
  s.InnerDiameterText = "1.6";
  s.InnerOffset = -0.75f;
  s.OuterOffset = -0.75f;
  s.OuterDiameter = 2.0f;
  s.FilletStart = false;
  s.FilletEnd = false;
  return s;
}

struct TOVentCupRun {
  std::unique_ptr<TSysModel> Cup = oventfix::Cup();
  std::unique_ptr<TSysModel> Reference = oventfix::CupReference();
  TRecordingMessageSink Sink;
  TOVentOperation Op;
  TSysModel Output;
  std::string Failure;
  TTempDir Folder;

  explicit TOVentCupRun(const TOVentSettings& settings, const std::vector<float>& heights = {6, 10, 14, 18}) {
    Op.ReferenceModel = Reference.get();
    Op.Settings = settings;
    Op.ProgramFolder = Folder.Path();
    oventfix::WriteContours(Folder.File(TOVentOperation::kContourFile));
    oventfix::AddWallMarkers(Op, heights);
  }
  void Run() {
    TScopedMessageSink scoped(Sink);
    Output.Assign(*Cup);
    try {
      Op.Run(*Cup, Output);
    } catch (const Exception& e) {
      Failure = e.what();
      // The rebuild frame puts the input back.
      Output.Assign(*Cup);
    }
  }
  bool Said(const std::string& text) const {
    for (const TMessageRequest& r : Sink.Requests())
      if (r.Text.find(text) != std::string::npos) return true;
    return false;
  }
};

// The channel is drilled: one closed solid with one more handle, and the
// tube's centre line clear of the surface.
TEST(OVentOperation, ChannelKindsDrillOneOpenChannelThroughTheWall) {
  struct TCase {
    const char* Name;
    TOVentKind Kind;
    float InnerOffset;
    float ContourFactor;
  };
  // The half vent's line runs below the wall so that its start opens into
  // the cup; the contour sections are scaled into the wall.
  const TCase cases[] = {{"inner", TOVentKind::vkInner, -0.75f, 1},
                         {"half inner", TOVentKind::vkHalfInner, -1.6f, 1},
                         {"contour", TOVentKind::vkContour, -0.75f, 0.45f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOVentSettings s = OVentCupSettings(c.Kind);
    s.InnerOffset = c.InnerOffset;
    s.ContourFactor = c.ContourFactor;
    s.HalfVentFixedLength = 6;
    TOVentCupRun run(s);
    run.Run();
    ASSERT_EQ(run.Failure, "");
    EXPECT_EQ(run.Op.Settings.Kind, c.Kind) << "no fallback";
    EXPECT_EQ(oventfix::EulerCharacteristic(run.Output), oventfix::EulerCharacteristic(*run.Cup) - 2);
    meshopsfix::ExpectAdmeshClosed(run.Output);
    meshopsfix::ExpectOpen3dManifold(run.Output, c.Name);
    // The swept centre line between the first and the last control point
    // (the markers at heights 6 and 18; the half vent's last 6 mm).
    std::vector<TVector3f> samples;
    const float from = c.Kind == TOVentKind::vkHalfInner ? 12.5f : 6.5f;
    for (const TVector3f& p : run.Op.InnerTubeSamples())
      if (p.Z > from && p.Z < 17.5f) samples.push_back(p);
    ASSERT_GE(samples.size(), 4u);
    const float radius = c.Kind == TOVentKind::vkContour ? 0.8f * c.ContourFactor : 0.4f;
    const std::vector<double> d = ventfix::Open3dDistances(run.Output, samples);
    for (size_t i = 0; i < d.size(); ++i) EXPECT_GE(d[i], 0.7 * radius) << "sample " << i << " at z " << samples[i].Z;
  }
}

TEST(OVentOperation, OuterVentCutsAGrooveWithoutAHandle) {
  TOVentSettings s = OVentCupSettings(TOVentKind::vkOuter);
  // The groove's rim material stays within the groove.
  s.OuterDiameter = 0.6f;
  s.FilletStart = s.FilletEnd = true;
  TOVentCupRun run(s);
  run.Run();
  ASSERT_EQ(run.Failure, "");
  EXPECT_EQ(oventfix::EulerCharacteristic(run.Output), oventfix::EulerCharacteristic(*run.Cup));
  EXPECT_LT(supportfix::SignedVolume(run.Output), supportfix::SignedVolume(*run.Cup) - 1.0);
  meshopsfix::ExpectAdmeshClosed(run.Output);
}

// What the rebuild refuses or reports; the output is the input on every
// refusal.
TEST(OVentOperation, RebuildCases) {
  struct TCase {
    const char* Name;
    TOVentKind Kind;
    std::vector<float> Heights;
    float InnerDiameter;
    float InnerOffset;
    float OuterOffset;
    float HalfLength;
    std::string ContourID;
    std::string Failure;
    std::string Message;
    bool Unchanged;
  };
  const TCase cases[] = {
      {"one marker", TOVentKind::vkInner, {10}, 0.8f, -0.75f, -0.75f, 8, "", "", "", true},
      {"no inner diameter", TOVentKind::vkInner, {6, 10, 14, 18}, 0, -0.75f, -0.75f, 8, "", "", "", true},
      // Below the wall the tube opens the cup's inside too: three openings.
      {"three openings",
       TOVentKind::vkInner,
       {6, 10, 14, 18},
       0.8f,
       -1.6f,
       -0.75f,
       8,
       "",
       TOVentOperation::kWrongEndpoints,
       "",
       true},
      // A half vent that starts inside the wall opens only at its end.
      {"one opening",
       TOVentKind::vkHalfInner,
       {6, 10, 14, 18},
       0.8f,
       -0.75f,
       -0.75f,
       6,
       "",
       TOVentOperation::kWrongEndpoints,
       "",
       true},
      {"missing contour",
       TOVentKind::vkContour,
       {6, 10, 14, 18},
       0.8f,
       -0.75f,
       -0.75f,
       8,
       "Nowhere",
       "",
       "The requested vent Inner Nowhere does not exist in the xml document (circular vent is applied).",
       false},
      {"gap",
       TOVentKind::vkInner,
       {6, 10, 14, 18},
       0.8f,
       -0.75f,
       2.5f,
       8,
       "",
       "",
       "Warning : There is a gab between vent and surface with distance : ",
       false},
      {"short half vent",
       TOVentKind::vkHalfInner,
       {6, 10, 14, 18},
       0.8f,
       -1.6f,
       -0.75f,
       40,
       "",
       "",
       "Warning : Length of ventilation channel is only ",
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOVentSettings s = OVentCupSettings(c.Kind);
    s.InnerDiameter = c.InnerDiameter;
    s.InnerOffset = c.InnerOffset;
    s.OuterOffset = c.OuterOffset;
    s.HalfVentFixedLength = c.HalfLength;
    s.ContourID = c.ContourID;
    TOVentCupRun run(s, c.Heights);
    run.Run();
    if (!c.Failure.empty()) {
      EXPECT_EQ(run.Failure, c.Failure);
    }
    if (!c.Message.empty()) {
      EXPECT_TRUE(run.Said(c.Message)) << run.Sink.LastText();
    }
    if (c.Unchanged) {
      EXPECT_EQ(run.Output.Facets.Count, run.Cup->Facets.Count);
      EXPECT_EQ(run.Output.Vertices.Count, run.Cup->Vertices.Count);
      EXPECT_NEAR(supportfix::SignedVolume(run.Output), supportfix::SignedVolume(*run.Cup), 1e-3);
    }
    if (c.ContourID == "Nowhere") {
      EXPECT_EQ(run.Op.Settings.Kind, TOVentKind::vkInner);
    }
  }
}

// The outer and the half vent are never rounded, whatever the boxes say;
// the inner vent is.
TEST(OVentOperation, FilletsOnlyForInnerAndContourKinds) {
  struct TCase {
    TOVentKind Kind;
    float InnerOffset;
    bool Filleted;
  };
  for (const TCase& c : {TCase{TOVentKind::vkOuter, -0.75f, false}, TCase{TOVentKind::vkHalfInner, -1.6f, false},
                         TCase{TOVentKind::vkInner, -0.75f, true}}) {
    SCOPED_TRACE(int(c.Kind));
    TOVentSettings plain = OVentCupSettings(c.Kind);
    plain.InnerOffset = c.InnerOffset;
    plain.HalfVentFixedLength = 6;
    TOVentSettings rounded = plain;
    rounded.FilletStart = rounded.FilletEnd = true;
    TOVentCupRun a(plain), b(rounded);
    a.Run();
    b.Run();
    ASSERT_EQ(a.Failure, "");
    ASSERT_EQ(b.Failure, "");
    const bool same = a.Output.Facets.Count == b.Output.Facets.Count &&
                      std::fabs(supportfix::SignedVolume(a.Output) - supportfix::SignedVolume(b.Output)) < 1e-4;
    EXPECT_EQ(!same, c.Filleted);
  }
}

// The top transform's plane (its y axis turned onto z, at height 12) cuts
// the cup into a closed preview.
TEST(OVentOperation, TopCutPreviewIsClosed) {
  auto cup = oventfix::Cup();
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[1] = {0, 0, -1, 0};
  m[2] = {0, 1, 0, 12};
  TSysModel preview;
  ASSERT_TRUE(MakeVentTopCutPreview(*cup, m, preview));
  EXPECT_LT(preview.Facets.Count, cup->Facets.Count);
  EXPECT_EQ(oventfix::EulerCharacteristic(preview), 2);
  meshopsfix::ExpectAdmeshClosed(preview);
  float lowest = 1e9f, highest = -1e9f;
  for (TSysVertex* v : preview.Vertices) {
    lowest = std::min(lowest, v->Z);
    highest = std::max(highest, v->Z);
  }
  EXPECT_NEAR(highest - lowest, 12, 0.01) << "one half of the cup";
  EXPECT_FALSE(MakeVentTopCutPreview(*cup, TMatrix4x4f{}, preview)) << "no plane";
}

// "Don't build vent" in debug mode: the output is the input with the
// chosen tubes beside it, nothing drilled.
TEST(OVentOperation, DebugModeShowsTheTubesInsteadOfDrilling) {
  TOVentSettings s = OVentCupSettings(TOVentKind::vkInner);
  s.Debug = s.DontBuildVent = s.DebugInputModel = s.DebugInnerCylinder = true;
  TOVentCupRun run(s);
  run.Run();
  ASSERT_EQ(run.Failure, "");
  ASSERT_NE(run.Op.DebugModel(), nullptr);
  EXPECT_GT(run.Op.DebugModel()->Facets.Count, 0);
  EXPECT_EQ(run.Output.Facets.Count, run.Cup->Facets.Count + run.Op.DebugModel()->Facets.Count);
}

// Extra control points: the path resampled on the surface at the spacing,
// from the first marker to the last.
TEST(OVentOperation, ExtraControlPointsFollowTheSpacing) {
  TOVentSettings s = OVentCupSettings(TOVentKind::vkInner);
  s.AddExtraControlPoints = true;
  s.LengthBetweenControlPoints = 2.0f;
  TOVentCupRun run(s, {6, 18});
  run.Op.BuildSplineFromMarkers();
  ASSERT_EQ(run.Op.VentSpline().PointCount, 2);
  run.Op.AddExtraControlPoints();
  TSysSpline& spline = run.Op.VentSpline();
  EXPECT_GE(spline.PointCount, 6);
  EXPECT_NEAR(spline.FirstPoint->Z, 6, 0.05);
  EXPECT_NEAR(spline.LastPoint->Z, 18, 0.05);
  TSysVertex* previous = nullptr;
  for (TSysVertex* p : spline.Points()) {
    if (previous) {
      EXPECT_LE(VectorDistance3f(previous->Position(), p->Position()), 2.0f + 0.05f);
    }
    previous = p;
  }
  // The markers follow the edited path before the next replay.
  run.Op.BuildSplineFromMarkers();
  EXPECT_EQ(run.Op.MarkerCount(), spline.PointCount);
}

TEST(OVentOperation, ContourNamesAndLookup) {
  EXPECT_EQ(VentContourName(true, "", "Elliptical", true, "1.6"), "Inner Elliptical rotate D1.6");
  EXPECT_EQ(VentContourName(false, "", "Elliptical", true, "1.6"), "Outer Elliptical rotate D1.6");
  EXPECT_EQ(VentContourName(true, "", "D shape", false, "1,6"), "Inner D shape D1,6");
  EXPECT_EQ(VentContourName(false, "X7", "D shape", true, "1.6"), "Outer rotate X7");
  TOVentCupRun run(OVentCupSettings(TOVentKind::vkContour));
  run.Op.Settings.ContourFactor = 2;
  TqeCreateSplineCylinderComponentA tube;
  // A decimal comma is read as a point.
  ASSERT_TRUE(run.Op.LoadContour("Inner D shape D1,6", tube));
  ASSERT_TRUE(tube.Contour);
  EXPECT_NEAR(tube.Contour->Points()[0].Y, -1.6f, 1e-4) << "scaled by the contour factor";
  EXPECT_FALSE(run.Op.LoadContour("Inner Elliptical D1.6", tube));
  run.Op.ProgramFolder = run.Folder.File("none");
  EXPECT_FALSE(run.Op.LoadContour("Inner D shape D1.6", tube)) << "no contour file";
}

TEST(OVentOperation, StraightenEndsByHand) {
  // Point 0 lies 1 from point 1 off the line 2 -> 1; it moves onto that
  // line beyond point 1 at the same distance (factor 1) or 0.75 of it.
  std::vector<TVector3f> p = {{1, 1, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 2, 0}};
  std::vector<TVector3f> q = p;
  StraightenEnds(q, 1.0f);
  EXPECT_NEAR(q[0].X, 0, 1e-6);
  EXPECT_NEAR(q[0].Y, 0, 1e-6);
  // The last lies 2 from the second-last, off the line 3 -> 4.
  EXPECT_NEAR(q[5].X, 6, 1e-6);
  EXPECT_NEAR(q[5].Y, 0, 1e-6);
  for (size_t i = 1; i < 5; ++i) EXPECT_EQ(q[i].X, p[i].X);
  q = p;
  StraightenEnds(q, 0.75f);
  EXPECT_NEAR(q[0].X, 0.25f, 1e-6);
  EXPECT_NEAR(q[5].X, 5.5f, 1e-6);
  std::vector<TVector3f> two = {{0, 1, 0}, {0, 0, 0}};
  StraightenEnds(two, 1.0f);
  EXPECT_EQ(two[0].Y, 1.0f) << "fewer than three points stay";
}

TEST(OVentOperation, TakeHalfVentPointsByHand) {
  // Points on the x axis at 0, 2, 4, ... 20: from the end, the sum starts
  // at -5.2 (with the extra), the target is 6 + 0.5: 20 -> 18 gives -3.2,
  // ... 12 -> 10 gives 4.8, 10 -> 8 reaches 6.8 >= 6.5: the point at 1.7
  // from 10, x = 8.3.
  std::vector<TVector3f> line;
  for (int i = 0; i <= 10; ++i) line.push_back({float(2 * i), 0, 0});
  std::vector<TVector3f> tube = {{-1, 0, 0}};
  const float length = TakeHalfVentPoints(line, /*extra=*/true, 6, tube);
  EXPECT_NEAR(length, 6.8f, 1e-5);
  ASSERT_EQ(tube.size(), 1u + 7u) << "appended behind what was there";
  EXPECT_EQ(tube[0].X, -1);
  EXPECT_NEAR(tube[1].X, 8.3f, 1e-5);
  EXPECT_EQ(tube[2].X, 10);
  EXPECT_EQ(tube.back().X, 20);
  // Without the extra: -5.0, target 6: 10 -> 8 reaches 7.0, the point at
  // 1.0 from 10.
  tube.clear();
  EXPECT_NEAR(TakeHalfVentPoints(line, false, 6, tube), 7.0f, 1e-5);
  EXPECT_NEAR(tube.front().X, 9.0f, 1e-5);
  // Too short a line: every point, the sum at the first one (20 - 5).
  tube.clear();
  EXPECT_NEAR(TakeHalfVentPoints(line, false, 30, tube), 15.0f, 1e-5);
  EXPECT_EQ(tube.size(), line.size());
}

}  // namespace
