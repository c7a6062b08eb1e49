/*
 * Runs the vent component on small fixture models and checks the settings messages, path points,
 * section frames, cut planes, outlines and output models it produces. A TVentRun owns the vent
 * item, input model, spline, outline lists and output, with a component that refers to them
 * through raw pointers. A test changes those inputs, calls PrepareMessage, Build, BuildMessage or
 * Execute, and then reads the results from the run or its component. Whoever replaces the vent,
 * model or spline must therefore point the component at the new one before the next call. State
 * carries over between calls on one run, notably the start and end outlines, and several tests
 * depend on that.
 */
#include "hearing/features/qeVentComponentB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "geometry/qeSysObjectAnnotationUnit.h"
#include "hearing/features/VentFixtures.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Gauge.h"
#include "support/TempDir.h"

namespace {

using namespace ventfix;

// Copies the matrices out by value, so a snapshot taken after one Build can still be compared once
// a later Build has changed the component's section list.
std::vector<TMatrix4x4f> Matrices(const TqeSplineModelList& List) {
  std::vector<TMatrix4x4f> out;
  for (int32_t i = 0; i < List.Count(); ++i) out.push_back(List.GetItem(i)->GetMatrix());
  return out;
}

// Compares bit patterns rather than float values: 0.0f and -0.0f count as different, and NaNs with
// the same bits as equal. The size test comes first so that memcmp cannot read past the shorter
// vector, and the empty test keeps a null data() away from it.
bool SameBits(const std::vector<TMatrix4x4f>& A, const std::vector<TMatrix4x4f>& B) {
  return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(TMatrix4x4f)) == 0);
}

// Each row breaks one setting of an otherwise valid run and expects the exact message of the check
// that catches it. Rows that should pass expect an empty message.
TEST(VentComponent, PrepareAndSettingsChecksInOrder) {
  TTempDir dir;
  const std::string profiles = dir.File("profiles.xml");
  // The collection checks look for the profile file on disk, so one has to exist. The temporary
  // stream closes at the end of this statement, which flushes the file before the rows run.
  std::ofstream(profiles) << "<Primitives2D/>";
  struct TRow {
    const char* Name;
    std::function<void(TVentRun&)> Setup;
    // Chooses a solid or a hollow model. Some checks are reached on just one of the two, so the
    // value belongs to the case.
    bool Solid;
    std::string Message;
  };
  // Assigning r.Vent destroys the standard item the component still points to, so the pointer is
  // set again straight afterwards.
  auto collection = [&](TVentRun& r) {
    r.Vent = CollectionItem(profiles);
    r.Component.Vent = r.Vent.get();
  };
  // The cast is unchecked and holds only once collection(r) has replaced the standard item, which
  // is why the rows call that first.
  auto data = [](TVentRun& r) { return static_cast<TCollectionVentData*>(r.Vent->VentData.get()); };
  const std::vector<TRow> rows = {
      {"no item", [](TVentRun& r) { r.Component.Vent = nullptr; }, true, "vent type not specified"},
      {"empty reference", [](TVentRun& r) { r.Component.ReferenceModel = r.Output.get(); }, true,
       "empty refence model"},
      {"unknown data class", [](TVentRun& r) { r.Vent->VentData = std::make_unique<TVentData>(); }, true,
       "invalid vent type"},
      {"standard distance 0", [](TVentRun& r) { r.Vent->DistToSurface = 0; }, true,
       "invalid vent settings (distance to surface = 0)"},
      {"trench distance 0 passes",
       [](TVentRun& r) {
         r.Vent = Item<TTrenchVentData>();
         // The zero distance refused for a standard vent in the row before is accepted for a
         // trench.
         r.Vent->DistToSurface = 0;
         r.Component.Vent = r.Vent.get();
       },
       true, ""},
      {"half on a solid",
       [](TVentRun& r) {
         r.Vent = HalfItem();
         r.Component.Vent = r.Vent.get();
       },
       true, "invalid configuration"},
      {"sound bore on a hollow model", [](TVentRun& r) { r.Vent->SoundBore = true; }, false, "invalid configuration"},
      {"wall thickness on a hollow model", [](TVentRun& r) { r.Vent->VentWallThickness = 0; }, false,
       "invalid vent settings (vent wall thickness = 0)"},
      {"smoothness", [](TVentRun& r) { r.Component.SmoothnessFactor = 0; }, true,
       "invalid vent settings (smoothness factor = 0)"},
      {"standard diameter", [](TVentRun& r) { static_cast<TStandardVentData*>(r.Vent->VentData.get())->Diameter = 0; },
       true, "invalid standard vent settings (diameter = 0)"},
      {"half start fillet",
       [](TVentRun& r) {
         r.Vent = HalfItem();
         r.Component.Vent = r.Vent.get();
         // This row uses a hollow model because a half vent on a solid already stops at "invalid
         // configuration", and the fillet check would not be reached.
         r.Component.ApplyStartFillet = true;
       },
       false, "invalid half vent settings (start fillet applied)"},
      {"collection passes", collection, true, ""},
      {"collection file undefined",
       [&](TVentRun& r) {
         collection(r);
         data(r)->ProfilesFile.clear();
       },
       true, "invalid collection vent settings (profile file undefined)"},
      {"collection file missing",
       [&](TVentRun& r) {
         collection(r);
         data(r)->ProfilesFile = "X";
       },
       true, "invalid collection vent settings (profile file Xdoes not exist)"},
      {"collection no profiles",
       [&](TVentRun& r) {
         collection(r);
         data(r)->ClearProfiles();
       },
       true, "invalid collection vent settings (profiles are undefined)"},
      {"collection first not at 0",
       [&](TVentRun& r) {
         collection(r);
         // The position is 5 from the start, so the stretch from 0 to 5 would have no profile.
         data(r)->GetProfile(0)->Position = 5;
       },
       true, "invalid collection vent settings (the first profile is not located at position 0)"},
      {"collection from end at 100 passes",
       [&](TVentRun& r) {
         collection(r);
         data(r)->GetProfile(0)->ProfilePositionType = vppt_PercentageFromEnd;
         // 100 percent measured from the end is the start of the vent, the same place as 0 percent
         // from the start, so the first profile is where it has to be.
         data(r)->GetProfile(0)->Position = 100;
       },
       true, ""},
      {"collection from end at 0",
       [&](TVentRun& r) {
         collection(r);
         data(r)->GetProfile(0)->ProfilePositionType = vppt_PercentageFromEnd;
         // The number is 0, but counted from the end it means the far end. The check has to
         // convert the position by its type before comparing it.
         data(r)->GetProfile(0)->Position = 0;
       },
       true, "invalid collection vent settings (the first profile is not located at position 0)"},
      {"collection undefined type",
       [&](TVentRun& r) {
         collection(r);
         // Profile numbers in the messages count from 0, so GetProfile(1) is reported as profile
         // 1.
         data(r)->GetProfile(1)->ProfilePositionType = vppt_Undefined;
       },
       true, "invalid collection vent settings (profile type is undefined for profile 1)"},
      {"collection out of order",
       [&](TVentRun& r) {
         collection(r);
         // The item already holds profiles 0 and 1, so this one becomes profile 2. It is refused
         // because 50 percent lies before profile 1.
         data(r)->AddProfile(Profile(vppt_PercentageFromStart, 50, 1.0f));
       },
       true, "invalid collection vent settings (profile 2 is located prior to the previous profile)"},
      {"collection empty coordinates",
       [&](TVentRun& r) {
         collection(r);
         data(r)->GetProfile(1)->ClearPoints();
       },
       true, "the specified vent type contains empty coordinate lists"},
      {"IROS area",
       [](TVentRun& r) {
         // A plain IROS item starts with area 0, which is what this row needs; tests that want a
         // usable one call IROSItem instead.
         r.Vent = Item<TIROSVentData>();
         r.Component.Vent = r.Vent.get();
       },
       true, "invalid IROS vent settings (area = 0)"},
  };
  for (const TRow& row : rows) {
    // A new run for every row keeps one row's changes from reaching the next.
    TVentRun run(Item<TStandardVentData>(), row.Solid);
    row.Setup(run);
    EXPECT_EQ(run.PrepareMessage(), row.Message) << row.Name;
  }
}

// Pins the path sampling in plane control mode. PWLCount 2 yields one control plane and 67 path
// points, 0 yields no control plane and 51 points, so a change to the sampling density shows up
// here.
TEST(VentComponent, PlaneControlPathPointCounts) {
  for (const auto& [pwl, controls, points] : std::vector<std::tuple<int, int, int>>{{2, 1, 67}, {0, 0, 51}}) {
    TVentRun run(Item<TStandardVentData>(), true);
    run.Vent->PWLCount = pwl;
    // The counts hold for the plane path only, so the test stops here if the component would
    // follow the surface instead.
    ASSERT_TRUE(run.Component.PlaneControlMode());
    run.Build();
    EXPECT_EQ(run.Controls.Count(), controls) << pwl;
    EXPECT_EQ(run.Component.PathPoints->Count(), points) << pwl;
    // The vent spline keeps just its two ends; the control in between goes to Controls and
    // PlanePoints, which have to agree in number.
    EXPECT_EQ(run.Spline->PointCount, 2);
    EXPECT_EQ(run.PlanePoints.PointCount, controls);
    if (controls == 1) {
      // Half-way between start and end.
      const TVector3f mid =
          VectorScale3f(VectorAdd3f(run.Spline->FirstPoint->Position(), run.Spline->LastPoint->Position()), 0.5f);
      EXPECT_LT(VectorDistance3f(run.Controls.Get(0)->GetPosition(), mid), 1e-4f);
    }
  }
}

// FollowSurface takes the component out of plane control mode: the path is laid on the model's
// surface and the sections are placed below it.
TEST(VentComponent, SurfacePathLiesOnTheShellAndSectionsInside) {
  TVentRun run(Item<TStandardVentData>(), true);
  run.Vent->FollowSurface = true;
  ASSERT_FALSE(run.Component.PlaneControlMode());
  run.Build();
  ASSERT_GT(run.Component.PathPoints->Count(), 10);
  std::vector<TVector3f> path;
  for (int32_t i = 0; i < run.Component.PathPoints->Count(); ++i)
    path.push_back(run.Component.PathPoints->Get(i)->Position());
  const std::vector<double> onShell = Open3dDistances(*run.Model, path);
  ASSERT_EQ(onShell.size(), path.size());
  for (size_t i = 0; i < path.size(); ++i) EXPECT_LT(std::fabs(onShell[i]), 1e-3) << i;
  EXPECT_FLOAT_EQ(run.Spline->GetSplineParameter(), 0.5f);
  const TqeSplineModelList& s = *run.Component.Sections;
  ASSERT_GT(s.Count(), 10);
  // The channel between the caps and end guides.
  std::vector<TVector3f> origins;
  // Five sections are left out at either end, because caps and guides lie near or beyond the
  // surface and would fail the depth test.
  for (int32_t i = 5; i < s.Count() - 5; ++i) origins.push_back(s.GetItem(i)->GetPosition());
  const std::vector<double> depth = Open3dDistances(*run.Model, origins);
  ASSERT_EQ(depth.size(), origins.size());
  for (size_t i = 0; i < origins.size(); ++i) {
    // Negative means inside the body. The next check adds that the section is also deep enough,
    // with a tenth of DistToSurface allowed as slack.
    EXPECT_LT(SignedDistance(*run.Model, origins[i]), 0) << i;
    EXPECT_GT(depth[i], 0.9 * run.Vent->DistToSurface) << i;
  }
  // Every control point knows its nearest section.
  for (TSysVertex* v : run.Spline->Points()) {
    // An assertion that stops the test, since the next line dereferences the info.
    ASSERT_NE(VentSplineCPInfoOf(v), nullptr);
    EXPECT_GE(VentSplineCPInfoOf(v)->SectionIndex, 0);
  }
}

TEST(VentComponent, CutPlanesLieInsideTheLeadInSections) {
  TVentRun run(Item<TStandardVentData>(), true);
  run.Vent->FollowSurface = true;
  run.Build();
  const TqeSplineModelList& s = *run.Component.Sections;
  const TqeSplineModelItem* first = s.GetItem(0);
  const TqeSplineModelItem* last = s.GetItem(s.Count() - 1);
  const TVector3f start = VectorSub3f(run.Component.StartCutPoint, first->GetPosition());
  EXPECT_NEAR(VectorDot3f(start, first->GetZAxis()), 0.2f, 1e-5f);
  // The offset's length equals its part along Z, so the cut point has no sideways shift from the
  // section's origin.
  EXPECT_NEAR(VectorLength3f(start), 0.2f, 1e-5f);
  const TVector3f end = VectorSub3f(run.Component.EndCutPoint, last->GetPosition());
  EXPECT_NEAR(VectorDot3f(end, last->GetZAxis()), -0.18f, 1e-5f);
  // Both cut normals point out of the channel: against Z at the start and along Z at the end.
  EXPECT_NEAR(VectorDot3f(run.Component.StartCutNormal, first->GetZAxis()), -1.0f, 1e-5f);
  EXPECT_NEAR(VectorDot3f(run.Component.EndCutNormal, last->GetZAxis()), 1.0f, 1e-5f);
}

TEST(VentComponent, TrenchCapsAddHalfSizeSectionsOutside) {
  TVentRun run(Item<TTrenchVentData>(2.0f), true);
  run.Build();
  const TqeSplineModelList& s = *run.Component.Sections;
  ASSERT_GE(s.Count(), 4);
  // The end guides sit on both sides of the first channel section (index 2).
  const TqeSplineModelItem* outer = s.GetItem(0);
  const TqeSplineModelItem* first = s.GetItem(2);
  const TVector3f z = first->GetZAxis();
  // Distances are measured along the Z axis of section 2, negative being outward. The outer
  // section sits at -1.1 and the cut point at -1.0, so the cut passes 0.1 inside the outermost
  // section.
  EXPECT_NEAR(VectorDot3f(VectorSub3f(outer->GetPosition(), first->GetPosition()), z), -1.1f, 1e-4f);
  EXPECT_NEAR(outer->MaxRadius, 0.5f * first->MaxRadius, 1e-4f);
  EXPECT_NEAR(VectorDot3f(VectorSub3f(run.Component.StartCutPoint, first->GetPosition()), z), -1.0f, 1e-4f);
  // Trench vents get no 3-D outlines.
  EXPECT_EQ(run.Start3D.SplineCount, 0);
}

TEST(VentComponent, StartFrameAlongWorldZIsNotDegenerate) {
  TVentRun run(Item<TStandardVentData>(), true);
  // Start and end on one vertical: the plane axis from world Z collapses.
  run.Spline->Clear();
  // These points are placeholders outside the body; the two ray hits below replace them with
  // points on its surface.
  run.Spline->AddPoint({0, 0, -20});
  run.Spline->AddPoint({0, 0, 20});
  TSysFacet* f = nullptr;
  TVector3f q{};
  // Shoots a ray up from below and later one down from above, both at x = y = 0, so the two hits
  // share one vertical line. The length of 40 covers the whole span from -20 to 20.
  run.Model->Facets.GetSearchCube()->IntersectLine({0, 0, -20}, {0, 0, 1}, 0, 40, f, q);
  ASSERT_NE(f, nullptr);
  run.Spline->FirstPoint->SetPosition(q);
  run.Model->Facets.GetSearchCube()->IntersectLine({0, 0, 20}, {0, 0, -1}, 0, 40, f, q);
  run.Spline->LastPoint->SetPosition(q);
  // Gives one control plane, so that Controls.Get(0) exists further down.
  run.Vent->PWLCount = 2;
  run.Build();
  const TqeSplineModelList& s = *run.Component.Sections;
  ASSERT_GE(s.Count(), 3);
  for (int32_t i = 0; i < s.Count(); ++i) {
    const TqeSplineModelItem* it = s.GetItem(i);
    // A collapsed axis would have length zero or hold NaN, and either fails this comparison. The
    // perpendicularity check then rules out an arbitrary substitute axis.
    EXPECT_NEAR(VectorLength3f(it->GetXAxis()), 1.0f, 1e-4f) << i;
    EXPECT_NEAR(VectorDot3f(it->GetXAxis(), it->GetZAxis()), 0.0f, 1e-4f) << i;
  }
  const TVector3f u = run.Controls.Get(0)->GetNormal();
  EXPECT_FALSE(std::isnan(u.X));
}

TEST(VentComponent, InitialOutlinesAreClosedSixPointSplinesOnTheShell) {
  TVentRun run(Item<TStandardVentData>(), true);
  run.Vent->FollowSurface = true;
  run.Build();
  for (TSysSplineList* list : {&run.Start3D, &run.End3D}) {
    ASSERT_EQ(list->SplineCount, 1);
    TSysSpline* s = list->FirstSpline;
    EXPECT_TRUE(s->GetClosed());
    EXPECT_EQ(s->PointCount, 6);
    // The first point is a surface hit; the others lie on the hits' chords,
    // whose sag on this body stays below 5e-3.
    EXPECT_LT(std::fabs(SignedDistance(*run.Model, s->FirstPoint->Position())), 1e-3f);
    for (TSysVertex* v : s->Points()) EXPECT_LT(std::fabs(SignedDistance(*run.Model, v->Position())), 1e-2f);
  }
  // A second pass keeps what the user may have edited.
  TSysSpline* kept = run.Start3D.FirstSpline;
  // The comparison is by pointer, so replacing the outline with an equal new one would fail as
  // well. Code that wants fresh outlines has to clear the lists before building.
  run.Build();
  EXPECT_EQ(run.Start3D.FirstSpline, kept);
  EXPECT_EQ(run.Start3D.SplineCount, 1);
}

// Two points enclose no area, so the outline cannot serve as an opening profile even with
// ApplyStartSplines set. The sections must then match, bit for bit, those of a run without any
// outline.
TEST(VentComponent, ThreeDStartWithTwoPointsBuildsTheCapAsWithout) {
  TVentRun plain(Item<TStandardVentData>(), true);
  plain.Vent->FollowSurface = true;
  plain.Build();
  TVentRun fitted(Item<TStandardVentData>(), true);
  fitted.Vent->FollowSurface = true;
  auto* two = new TSysSpline();
  two->AddPoint({0, 0, 0});
  two->AddPoint({1, 0, 0});
  fitted.Start3D.Add(two);
  fitted.Component.ApplyStartSplines = true;
  fitted.Build();
  EXPECT_TRUE(SameBits(Matrices(*plain.Component.Sections), Matrices(*fitted.Component.Sections)));
}

// The section outlines must grow steadily from the first profile to the larger second one.
// Neighbours may shrink by 1e-3 for rounding, and the last area must exceed one and a half times
// the first, so a constant profile fails too.
TEST(VentComponent, CollectionSectionAreasBlendFromFirstToSecondProfile) {
  TTempDir dir;
  const std::string profiles = dir.File("profiles.xml");
  std::ofstream(profiles) << "<Primitives2D/>";
  TVentRun run(CollectionItem(profiles), true);
  run.Vent->FollowSurface = true;
  run.Build();
  const TqeSplineModelList& s = *run.Component.Sections;
  std::vector<std::vector<TVector3f>> outlines;
  // Leaves out the end sections, whose outlines are not part of the blend.
  for (int32_t i = 5; i < s.Count() - 6; ++i) {
    outlines.emplace_back();
    for (TSysVertex* v : s.GetItem(i)->Splines->FirstSpline->Points()) outlines.back().push_back(v->Position());
  }
  const std::vector<double> areas = NumpyAreas(outlines);
  // Also guards front() and back() below, which are undefined on an empty vector.
  ASSERT_GT(areas.size(), 4u);
  for (size_t i = 1; i < areas.size(); ++i) EXPECT_GE(areas[i], areas[i - 1] - 1e-3) << i;
  EXPECT_GT(areas.back(), areas.front() * 1.5);
}

TEST(VentComponent, RunsAreDeterministicAndKeepNoStateBetweenKinds) {
  TVentRun a(Item<TStandardVentData>(), true);
  a.Vent->FollowSurface = true;
  a.Build();
  const auto first = Matrices(*a.Component.Sections);
  // Build keeps outlines that are already there, so they are cleared to let the second pass start
  // from the same empty lists as the first.
  a.Start3D.Clear();
  a.End3D.Clear();
  a.Build();
  EXPECT_TRUE(SameBits(first, Matrices(*a.Component.Sections)));

  // A component that built a hollow vent first.
  TVentRun b(Item<TStandardVentData>(), false, HollowShell());
  b.Vent->FollowSurface = true;
  // Whether the hollow build succeeds does not matter here; what counts is the state it leaves in
  // the component.
  try {
    b.Build();
  } catch (const std::exception&) {
  }
  b.Component.SolidModel = true;
  // Order matters: the new spline is made on the new model, and the component's reference, input
  // and spline pointers are then moved to the replacements before the next Build.
  b.Model = Impression();
  b.Spline = VentSpline(*b.Model);
  b.Component.ReferenceModel = b.Model.get();
  b.Component.IModel = b.Model.get();
  b.Component.VentSpline = b.Spline.get();
  b.Start3D.Clear();
  b.End3D.Clear();
  b.Build();
  EXPECT_TRUE(SameBits(first, Matrices(*b.Component.Sections)));
}

TEST(VentComponent, ExecuteLeavesACopyWhenNothingOrNothingYetIsBuilt) {
  // One control point: an exact copy, answer 0.
  TVentRun one(Item<TStandardVentData>(), true);
  while (one.Spline->PointCount > 1) one.Spline->DeleteVertex(one.Spline->LastPoint);
  EXPECT_EQ(one.Component.Execute(), 0);
  EXPECT_EQ(one.Output->Facets.Count, one.Model->Facets.Count);
  EXPECT_EQ(one.Output->Vertices.Count, one.Model->Vertices.Count);
  // Walks both facet lists in step and compares the three coordinates of every corner bitwise, so
  // facet order, corner order and positions must all agree.
  auto f = one.Model->Facets.begin();
  bool same = true;
  for (TSysFacet* g : one.Output->Facets) {
    for (int k = 0; k < 3; ++k)
      same = same && std::memcmp(&g->Vertex[k]->X, &(*f)->Vertex[k]->X, 3 * sizeof(float)) == 0;
    ++f;
  }
  EXPECT_TRUE(same);

  // A tube vent that follows the surface has no path to build on.
  TVentRun tube(Item<TTubeVentData>(), false);
  // A failed run answers -1 and explains itself in MessageText, yet the output still holds as many
  // facets as the input and Done stays false.
  EXPECT_EQ(tube.Component.Execute(), -1);
  EXPECT_EQ(tube.Component.MessageText, "a tube vent needs plane controls");
  EXPECT_EQ(tube.Output->Facets.Count, tube.Model->Facets.Count);
  EXPECT_FALSE(tube.Component.Done);
}

TEST(VentComponent, VentInAThinWallCannotBePlaced) {
  TVentRun run(Item<TStandardVentData>(), true);
  run.Vent->FollowSurface = true;
  run.Vent->DistToSurface = 9;  // deeper than the body is thick
  EXPECT_EQ(run.BuildMessage(), "not possible to place the vent inside the impression");
}

}  // namespace

namespace {

TEST(VentComponent, HollowVentInAWallThinnerThanTheDepthCannotBePlaced) {
  // The channel (radius 1.05) kept 0.7 below both faces needs more than the
  // shell's 1.0.
  TVentRun run(Item<TStandardVentData>(), false, HollowShell());
  // With those figures the channel needs 2 x 1.05 + 2 x 0.7 = 3.5 of wall, far more than the 1.0
  // there is.
  EXPECT_EQ(run.BuildMessage(), "not possible to place the vent inside the impression");
}

TEST(VentComponent, ResampleSplinePutsRedPointsOnTheSurface) {
  TVentRun run(Item<TStandardVentData>(), true);
  // Remembered because resampling must leave the spline parameter as it was; the last line
  // compares the two.
  const float step = run.Spline->GetSplineParameter();
  run.Component.ResampleSpline(5);
  // About 18 long: a point every 5 and the end.
  EXPECT_GE(run.Spline->PointCount, 4);
  EXPECT_LE(run.Spline->PointCount, 7);
  for (TSysVertex* v : run.Spline->Points()) {
    EXPECT_EQ(v->VertexColor, 0xFF0000u);
    EXPECT_LT(std::fabs(SignedDistance(*run.Model, v->Position())), 1e-3f);
  }
  EXPECT_FLOAT_EQ(run.Spline->GetSplineParameter(), step);
}

TEST(VentComponent, BuildVentModelNeedsAnInputAndLeavesTheOutputACopy) {
  TVentRun run(Item<TStandardVentData>(), true);
  TSysModel* model = nullptr;
  run.Component.IModel = nullptr;
  // Without an input model the call answers false and leaves the caller's pointer null.
  EXPECT_FALSE(run.Component.BuildVentModel(model, nullptr, false, false));
  EXPECT_EQ(model, nullptr);
  run.Component.IModel = run.Model.get();
  // The built vent comes back through the reference argument and the caller deletes it. The output
  // keeps the input's facet count, because the vent has not been cut into it.
  EXPECT_TRUE(run.Component.BuildVent(model, nullptr));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(run.Output->Facets.Count, run.Model->Facets.Count);
  delete model;
  // A failing check answers False.
  run.Vent->DistToSurface = 0;
  // Reset after the delete above, so the final delete is valid whether or not the failing call
  // sets the pointer; deleting null does nothing.
  model = nullptr;
  EXPECT_FALSE(run.Component.BuildVentModel(model, nullptr, true, true));
  delete model;
}

}  // namespace

namespace {

TEST(VentComponent, StartOutlineFittingTakesTheOutlineAsTheOpeningProfile) {
  TVentRun run(Item<TStandardVentData>(), true);
  run.Vent->FollowSurface = true;
  run.Build();
  ASSERT_EQ(run.Start3D.SplineCount, 1);
  // Set only after the first Build, which creates the six-point outline that the second Build then
  // fits the opening to.
  run.Component.ApplyStartSplines = true;
  run.Build();
  // Section 2 is the opening (section 0 its extension, 1 the end guide
  // towards it): its profile is the outline laid on the surface.
  std::unique_ptr<TSysSplineList> opening = run.Component.Sections->GetItem(2)->GetWorldSplines();
  ASSERT_NE(opening, nullptr);
  // More points than the outline's own six show that the curve was sampled for the profile, not
  // copied point by point.
  ASSERT_GT(opening->FirstSpline->PointCount, 6);
  for (TSysVertex* v : opening->FirstSpline->Points())
    EXPECT_LT(std::fabs(SignedDistance(*run.Model, v->Position())), 1e-2f);
}

TEST(VentComponent, TubeWallSectionsStayInStepWithTheChannel) {
  TVentRun run(Item<TTubeVentData>(1.0f), true);
  run.Vent->PWLCount = 0;
  run.Vent->VentWallThickness = 0.3f;
  run.Build();
  // Plane controls are required for a tube, so Build raises the count of 0 to 2 in the vent item
  // itself.
  EXPECT_EQ(run.Vent->PWLCount, 2);
  const TqeSplineModelList& s = *run.Component.Sections;
  const TqeSplineModelList& w = *run.Component.OuterSections;
  // The loop uses one index for both lists, so a wall section must exist for each channel section.
  ASSERT_EQ(w.Count(), s.Count());
  for (int32_t i = 0; i < s.Count(); ++i) {
    EXPECT_LT(VectorDistance3f(w.GetItem(i)->GetPosition(), s.GetItem(i)->GetPosition()), 2.5f * 2 + 1e-3f) << i;
    ASSERT_NE(w.GetItem(i)->Splines, nullptr);
  }
  // Away from the ends the wall is the channel grown by 1.15 x thickness.
  const TqeSplineModelItem* mid = w.GetItem(w.Count() / 2);
  const TqeSplineModelItem* chan = s.GetItem(s.Count() / 2);
  // Exact equality is intended: at mid-length the wall section must carry the very same value as
  // the channel section.
  EXPECT_EQ(mid->GetMatrix()[0][3], chan->GetMatrix()[0][3]);
  // 1.15 x 0.3 = 0.345, the expected growth in radius.
  EXPECT_NEAR(mid->MaxRadius - chan->MaxRadius, 0.345f, 0.05f);
}

}  // namespace

namespace {

TEST(VentComponent, AttachedObjectsFollowAReplacedOutput) {
  TVentRun run(Item<TStandardVentData>(), true);
  run.Model->SysObjects = std::make_unique<TSysObjectList>();
  run.Model->SysObjects->Add(new TSysObjectSysModel());
  run.Model->SysObjects->Add(new TSysObjectAnnotationPoint());
  run.Model->SysObjects->Add(new TSysObjectSysModel());
  // The output as a replaced model would be: a fresh mesh, no objects.
  run.Component.CopyAttachedObjects();
  ASSERT_NE(run.Output->SysObjects, nullptr);
  // The annotation, then one model object to even the count.
  ASSERT_EQ(run.Output->SysObjects->ObjectCount, 2);
  EXPECT_NE(dynamic_cast<TSysObjectAnnotationPoint*>(run.Output->SysObjects->FirstObject), nullptr);
  EXPECT_NE(dynamic_cast<TSysObjectSysModel*>(run.Output->SysObjects->FirstObject->Next), nullptr);
  // A run that did not replace the output keeps the copy's objects only.
  EXPECT_EQ(run.Component.Execute(), 0);
  // Three is the input's own count. Had the run added to the two objects already there, the result
  // would be five.
  EXPECT_EQ(run.Output->SysObjects->ObjectCount, 3);
}

}  // namespace

namespace {

// Records every position the gauge is set to.
class TRecordingGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    Positions.push_back(value);
    // Forwards to the base class, so the gauge still behaves normally while it is recorded.
    TGauge::SetProgress(value);
  }
  std::vector<int32_t> Positions;
};

TEST(VentComponent, ExecuteReportsItsStepsThroughTheGauge) {
  TVentRun run(Item<TStandardVentData>(), true);
  TRecordingGauge gauge;
  run.Component.ProgressGauge = &gauge;
  run.Component.ProgressStart = 0;
  run.Component.ProgressEnd = 200;
  ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
  // Prepare, sections, models, channel, wall base, wall, half cut; with no
  // fillet and no wall the boolean goes on from 30: the clipped channel,
  // the colouring, the result; then the end.
  EXPECT_EQ(gauge.Positions, (std::vector<int32_t>{0, 10, 40, 50, 60, 70, 80, 90, 180, 190, 200, 200}));
  // The work state is released after the run.
  EXPECT_EQ(run.Component.PathPoints->Count(), 0);
  EXPECT_EQ(run.Component.PathSpline->PointCount, 0);
}

}  // namespace

namespace {

// Half vents are absent because a solid model refuses them as an invalid configuration.
TEST(VentComponent, EveryKindBuildsItsSectionsOnASolid) {
  TTempDir dir;
  const std::string profiles = dir.File("profiles.xml");
  std::ofstream(profiles) << "<Primitives2D/>";
  std::vector<std::pair<const char*, std::unique_ptr<TVentItem>>> kinds;
  kinds.emplace_back("standard", Item<TStandardVentData>());
  kinds.emplace_back("trench", Item<TTrenchVentData>());
  // Uses the prepared item, since a plain IROS item has area 0 and would be refused.
  kinds.emplace_back("IROS", IROSItem());
  kinds.emplace_back("collection", CollectionItem(profiles));
  kinds.emplace_back("tube", Item<TTubeVentData>(1.0f));
  for (auto& [name, item] : kinds) {
    TVentRun run(std::move(item), true);
    // BuildMessage returns the error text, so an empty string means the build went through.
    EXPECT_EQ(run.BuildMessage(), "") << name;
    ASSERT_NE(run.Component.Sections, nullptr) << name;
    EXPECT_GE(run.Component.Sections->Count(), 4) << name;
    for (int32_t i = 0; i < run.Component.Sections->Count(); ++i)
      EXPECT_NE(run.Component.Sections->GetItem(i)->Splines, nullptr) << name << " " << i;
  }
}

}  // namespace
