// The plane-cut feature and its automatic variant as tools: the cut through
// three balls, the cap, the plane's swap and offset, pinched openings, the
// retries, the rim plane found by itself, and the stream block with the
// balls.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "PlaneCutFixtures.h"
#include "editing/OPlaneCutAutoFeatureUnit.h"
#include "editing/OPlaneCutFeatureUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// The largest signed distance of a facet corner from the plane.
float Highest(TSysModel& m, const TVector3f& point, const TVector3f& normal) {
  float h = -1e30f;
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* v : f->Vertex) h = std::max(h, VectorDot3f(VectorSub3f(v->Position(), point), normal));
  return h;
}

float Lowest(TSysModel& m, const TVector3f& point, const TVector3f& normal) {
  return -Highest(m, point, VectorScale3f(normal, -1));
}

// Facets whose stored normal disagrees with their corners: the viewer and
// STL readers would light or turn them wrongly.
int StaleNormals(TSysModel& m) {
  int stale = 0;
  for (TSysFacet* f : m.Facets) {
    TVector3f n;
    CalcFacetNormalPrecise(f, n);
    if (VectorDot3f(n, f->Normal) < 0.99f) ++stale;
  }
  return stale;
}

// The sphere cut by the balls with the settings Setup gives.
template <class TSetup>
void CutSphere(TSysModel& input, TSysModel& output, TOPlaneCutFeature& f, TSetup setup) {
  planecutfix::MakeSphere(input);
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  planecutfix::AddTopBalls(f, input);
  setup(f);
  f.Rebuild();
}

// The number of boundary loops of M.
int OpenLoops(TSysModel& m) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.FindBoundaries();
  const int loops = m.Boundaries.Count;
  m.Boundaries.Clear();
  m.FreeVertexFacetLinks();
  return loops;
}

// The facets of M whose first corner lies on the side of x = 15 that Right
// says.
int FacetsRightOf15(TSysModel& m, bool right) {
  int n = 0;
  for (TSysFacet* f : m.Facets) n += (f->Vertex[0]->X > 15) == right;
  return n;
}

}  // namespace

TEST(PlaneCutFeature, RemovesTheSideTowardsTheViewerAndCapsIt) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close);
    TSysModel input, output;
    TOPlaneCutFeature f;
    CutSphere(input, output, f, [close](TOPlaneCutFeature& g) { g.CloseCut = close; });
    ASSERT_TRUE(f.GetRebuildSucceeded());
    // Balls counter-clockwise seen from above: the normal points up.
    EXPECT_NEAR(f.PlaneNormal.Z, 1, 1e-4);
    EXPECT_NEAR(f.PlanePoint.Z, std::sqrt(100.0f - 9.0f), 0.05);
    EXPECT_LE(Highest(output, f.PlanePoint, f.PlaneNormal), 1e-4);
    EXPECT_EQ(f.BallCount(), 3);
    output.BuildVertexFacetLinks(true);
    output.FindBoundaries();
    EXPECT_EQ(output.Boundaries.Count, close ? 0 : 1);
    output.Boundaries.Clear();
    if (!close) {
      EXPECT_LT(output.Facets.Count, input.Facets.Count);
      continue;
    }
    meshopsfix::ExpectAdmeshClosed(output);
    EXPECT_EQ(StaleNormals(output), 0);
    EXPECT_TRUE(meshopsfix::Open3dWatertight(output));
    const double theirs = planecutfix::CgalClipVolume(input, f.PlaneNormal, f.PlanePoint);
    if (theirs < 0) continue;
    EXPECT_NEAR(ModelVolume(&output), theirs, 0.01 * theirs);
  }
}

TEST(PlaneCutFeature, SwapAndOffsetMoveThePlane) {
  struct TCase {
    bool swap;
    float offset;
  };
  const float top = std::sqrt(100.0f - 9.0f);
  for (const TCase c : {TCase{false, -2}, TCase{true, -2}, TCase{true, 0}}) {
    SCOPED_TRACE(std::to_string(c.swap) + " " + std::to_string(c.offset));
    TSysModel input, output;
    TOPlaneCutFeature f;
    CutSphere(input, output, f, [&c](TOPlaneCutFeature& g) {
      g.SwapCutDirection = c.swap;
      g.SetOffset(c.offset);
    });
    ASSERT_TRUE(f.GetRebuildSucceeded());
    // The offset moves along the unswapped normal either way.
    EXPECT_NEAR(f.PlanePoint.Z, top + c.offset, 0.05);
    EXPECT_NEAR(f.PlaneNormal.Z, c.swap ? -1 : 1, 1e-3);
    const TVector3f unswapped = c.swap ? VectorScale3f(f.PlaneNormal, -1) : f.PlaneNormal;
    if (c.swap)
      EXPECT_GE(Lowest(output, f.PlanePoint, unswapped), -1e-4);
    else
      EXPECT_LE(Highest(output, f.PlanePoint, unswapped), 1e-4);
  }
}

TEST(PlaneCutFeature, MissedBallsAreKeptAndFewerThanThreeHitsCutNothing) {
  TSysModel input, output;
  TOPlaneCutFeature f;
  CutSphere(input, output, f, [](TOPlaneCutFeature&) {});
  ASSERT_TRUE(f.GetRebuildSucceeded());
  const int cut = output.Facets.Count;
  ASSERT_LT(cut, input.Facets.Count);
  const auto hits = [&f] {
    int n = 0;
    for (int i = 0; i < f.BallCount(); ++i) n += f.Ball(i)->Found;
    return n;
  };
  // Upstream the model moves away from one ray: that ball misses, nothing is
  // cut, but the ball stays.
  TSysModel moved;
  moved.Assign(input);
  for (TSysVertex* v : moved.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {-9.0f, 0, 0}));
  f.SetInputModel(&moved);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  ASSERT_EQ(f.BallCount(), 3);
  EXPECT_EQ(hits(), 2);
  EXPECT_EQ(output.Facets.Count, moved.Facets.Count);
  // Saved while one ball misses, the block still holds all three.
  TMemoryStream stream;
  f.SaveToStream(stream);
  stream.SetPosition(0);
  TOPlaneCutFeature loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  ASSERT_EQ(loaded.BallCount(), 3);
  // Back again: the missed ball hits once more and the cut is the first one,
  // both in the feature and in its reloaded copy.
  f.SetInputModel(&input);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(hits(), 3);
  EXPECT_EQ(output.Facets.Count, cut);
  TSysModel again;
  loaded.SetInputModel(&input);
  loaded.SetOutputModel(&again);
  loaded.Rebuild();
  ASSERT_TRUE(loaded.GetRebuildSucceeded());
  EXPECT_EQ(again.Facets.Count, cut);
  // With only two balls nothing is cut.
  f.DeleteBall(2);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
}

TEST(PlaneCutFeature, ClosingFailuresAreReportedWithTheirText) {
  struct TCase {
    bool large;
    float maxEdge;
    const char* text;
  };
  for (const TCase c : {TCase{true, -1, "The max edge length to close the plane cut is not positive."},
                        TCase{true, 0, "The max edge length to close the plane cut is not positive."}}) {
    SCOPED_TRACE(c.text);
    TSysModel input, output;
    TOPlaneCutFeature f;
    TRecordingMessageSink sink;
    TScopedMessageSink scoped{sink};
    CutSphere(input, output, f, [&c](TOPlaneCutFeature& g) {
      g.CloseCut = true;
      g.CloseCutLarge = c.large;
      g.MaxEdgeLengthLargeCut = c.maxEdge;
    });
    EXPECT_FALSE(f.GetRebuildSucceeded());
    EXPECT_EQ(sink.LastText(), std::string("Unable to plane cut model: ") + c.text);
  }
  // No cut (two balls) with Close cut: no opening to close.
  TSysModel input, output;
  TOPlaneCutFeature f;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  CutSphere(input, output, f, [](TOPlaneCutFeature& g) {
    g.CloseCut = true;
    g.DeleteBall(0);
  });
  EXPECT_FALSE(f.GetRebuildSucceeded());
  EXPECT_EQ(sink.LastText(), "Unable to plane cut model: Cannot close the plane cut.");
}

TEST(PlaneCutFeature, LocalCutsOnlyThePieceUnderTheFirstBallAndDontRebuildCopies) {
  // Two spheres side by side, the balls over the one at the origin.
  struct TCase {
    bool local, dontRebuild;
  };
  for (const TCase c : {TCase{false, false}, TCase{true, false}, TCase{true, true}}) {
    SCOPED_TRACE(std::to_string(c.local) + " " + std::to_string(c.dontRebuild));
    TSysModel input, second, output;
    planecutfix::MakeSphere(input);
    planecutfix::MakeSphere(second);
    const int32_t one = input.Facets.Count;
    for (TSysVertex* v : second.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {30, 0, 0}));
    input.AppendModel(second, /*SelectedOnly=*/false);
    TOPlaneCutFeature f;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    planecutfix::AddTopBalls(f, input);
    f.Local = c.local;
    f.DontRebuild = c.dontRebuild;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    if (c.dontRebuild) {
      EXPECT_EQ(output.Facets.Count, input.Facets.Count);
      continue;
    }
    EXPECT_NEAR(f.PlaneNormal.Z, 1, 1e-3);
    // Around the first ball the cut is the same either way.
    TSysModel left;
    left.Assign(output);
    for (TSysFacet* facet : left.Facets) facet->Flags = (facet->Flags & ~1u) | (facet->Vertex[0]->X < 15 ? 1u : 0u);
    TSysModel kept;
    kept.AssignSelected(left, 0, /*ClearVertexMarks=*/true);
    EXPECT_LE(Highest(kept, f.PlanePoint, f.PlaneNormal), 1e-3);
    EXPECT_LT(FacetsRightOf15(output, false), one);
    // The other sphere is cut only by the whole plane.
    if (c.local)
      EXPECT_EQ(FacetsRightOf15(output, true), one);
    else
      EXPECT_EQ(FacetsRightOf15(output, true), FacetsRightOf15(output, false));
  }
}

TEST(PlaneCutFeature, SelectionIsKeptWhenAsked) {
  TSysModel input, output;
  planecutfix::MakeSphere(input);
  // The lower half selected; the cut and the cap work far above it.
  int selected = 0;
  for (TSysFacet* facet : input.Facets)
    if (facet->Vertex[0]->Z < 0) facet->Flags |= 1, ++selected;
  TOPlaneCutFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  planecutfix::AddTopBalls(f, input);
  f.CloseCut = true;
  f.RestoreSelectedFacets = true;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  int kept = 0;
  for (TSysFacet* facet : output.Facets)
    if (facet->Flags & 1) {
      ++kept;
      EXPECT_LT(facet->Vertex[0]->Z, 0);
    }
  EXPECT_EQ(kept, selected);
}

TEST(PlaneCutFeature, APinchedOpeningIsCappedAsOnePatch) {
  // The cup's rim with a flap of two facets lying in the rim plane and
  // touching it at one vertex.
  TSysModel cup;
  planecutfix::MakeCup(cup);
  TSysVertex* rim = nullptr;
  for (TSysVertex* v : cup.Vertices)
    if (std::fabs(v->Z - 10) < 1e-4f && v->X > 4.99f) rim = v;
  ASSERT_NE(rim, nullptr);
  TSysVertex* a = cup.AddVertex({6.0f, -0.5f, 10});
  TSysVertex* b = cup.AddVertex({6.5f, 0, 10});
  TSysVertex* c = cup.AddVertex({6.0f, 0.5f, 10});
  cup.AddFacet(rim, a, b);
  cup.AddFacet(rim, b, c);
  const int facets = cup.Facets.Count;
  TOPlaneCutFeature::RemovePinchedLoops(cup);
  EXPECT_EQ(cup.Facets.Count, facets - 2);
  EXPECT_FALSE(cup.LinksBuilt);
  cup.BuildVertexFacetLinks(true);
  cup.FindBoundaries();
  EXPECT_EQ(cup.Boundaries.Count, 1);
  cup.Boundaries.Clear();
  // Capped in the rim plane, the opening is one flat patch over the rim's
  // 48-gon and the cup is closed.
  TOPlaneCutFeature f;
  f.PlanePoint = {0, 0, 10};
  f.PlaneNormal = {0, 0, 1};
  f.CloseCutOpening(cup);
  double area = 0;
  for (TSysFacet* facet : cup.Facets) {
    const TSysVertex* p0 = facet->Vertex[0];
    const TSysVertex* p1 = facet->Vertex[1];
    const TSysVertex* p2 = facet->Vertex[2];
    if (std::fabs(p0->Z - 10) > 1e-4f || std::fabs(p1->Z - 10) > 1e-4f || std::fabs(p2->Z - 10) > 1e-4f) continue;
    const double ux = p1->X - p0->X, uy = p1->Y - p0->Y, vx = p2->X - p0->X, vy = p2->Y - p0->Y;
    area += 0.5 * std::fabs(ux * vy - uy * vx);
  }
  const double polygon = 0.5 * 48 * 25 * std::sin(2 * 3.14159265358979 / 48);
  EXPECT_NEAR(area, polygon, 1e-3 * polygon);
  cup.BuildVertexFacetLinks(true);
  cup.FindBoundaries();
  EXPECT_EQ(cup.Boundaries.Count, 0);
  cup.Boundaries.Clear();
}

// Two openings the cap used to fail on: the cut of a model that is inside
// out (its facets wound inwards, as a file whose normals point inwards is
// read), and a rim with a near twin where the plane passed a hair below a
// vertex. Both are capped and the model is closed.
TEST(PlaneCutFeature, AnInsideOutModelAndNearTwinRimVerticesAreCapped) {
  {
    SCOPED_TRACE("inside out");
    TSysModel input, output;
    TOPlaneCutFeature f;
    CutSphere(input, output, f, [&input](TOPlaneCutFeature& g) {
      input.FlipNormals();
      g.CloseCut = true;
    });
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_EQ(OpenLoops(output), 0);
    meshopsfix::ExpectAdmeshClosed(output);
    EXPECT_EQ(StaleNormals(output), 0);
    // Still inside out, as the input was.
    EXPECT_LT(ModelVolume(&output), 0);
  }
  for (const float twin : {5e-6f, 1e-6f}) {
    SCOPED_TRACE(twin);
    TSysModel input, output;
    TOPlaneCutFeature f;
    CutSphere(input, output, f, [](TOPlaneCutFeature&) {});
    ASSERT_TRUE(f.GetRebuildSucceeded());
    // The plane goes down to a hair below the input vertex nearest above it.
    float above = 1e30f;
    for (TSysVertex* v : input.Vertices) {
      const float d = VectorDot3f(VectorSub3f(v->Position(), f.PlanePoint), f.PlaneNormal);
      if (d > 0) above = std::min(above, d);
    }
    f.Offset = above - twin;
    f.CloseCut = true;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_EQ(OpenLoops(output), 0);
    meshopsfix::ExpectAdmeshClosed(output);
    EXPECT_EQ(StaleNormals(output), 0);
  }
}

TEST(PlaneCutFeature, StreamBlockKeepsTheBallsAndReadsTheOlderBlock) {
  TSysModel input, output;
  TOPlaneCutFeature f;
  CutSphere(input, output, f, [](TOPlaneCutFeature& g) {
    g.CloseCut = true;
    g.SetOffset(-1.5f);
    g.SwapCutDirection = true;
  });
  TMemoryStream stream;
  f.SaveToStream(stream);
  stream.SetPosition(0);
  TOPlaneCutFeature g;
  g.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_TRUE(g.CloseCut);
  EXPECT_FLOAT_EQ(g.Offset, -1.5f);
  EXPECT_TRUE(g.SwapCutDirection);
  ASSERT_EQ(g.BallCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(g.Ball(i)->Point.X, f.Ball(i)->Point.X);
    EXPECT_FLOAT_EQ(g.Ball(i)->Direction.Z, -1);
  }
  // Loaded into a fresh output it cuts the same.
  TSysModel again;
  g.SetInputModel(&input);
  g.SetOutputModel(&again);
  g.Rebuild();
  EXPECT_EQ(again.Facets.Count, output.Facets.Count);
  // Version 1: the property block alone.
  TMemoryStream older;
  f.SaveProperties(older);
  older.SetPosition(0);
  TOPlaneCutFeature h;
  h.LoadFromStream(older);
  EXPECT_TRUE(h.CloseCut);
  EXPECT_EQ(h.BallCount(), 0);
}

// ---- Automatic plane cut

TEST(PlaneCutAutoFeature, FindsTheRimAndPlacesThreeBallsAround) {
  TSysModel cup, output;
  planecutfix::MakeCup(cup);
  TOPlaneCutAutoFeature f;
  f.SetInputModel(&cup);
  f.SetOutputModel(&output);
  f.CloseCut = true;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_NEAR(f.GetAutoPlaneNormal().Z, 1, 1e-3);
  EXPECT_NEAR(f.AutoPlanePoint.Z, 9.5, 0.01);
  ASSERT_EQ(f.BallCount(), 3);
  // At 120 degrees to each other about the normal.
  for (int i = 0; i < 3; ++i) {
    const TVector3f p = f.Ball(i)->HitPoint, q = f.Ball((i + 1) % 3)->HitPoint;
    const float angle = std::acos(VectorDot3f(VectorNormalize3f({p.X, p.Y, 0}), VectorNormalize3f({q.X, q.Y, 0})));
    EXPECT_NEAR(angle, 2.0943952f, 1e-3);
    EXPECT_NEAR(p.Z, 9.5, 0.01);
  }
  EXPECT_LE(Highest(output, {0, 0, 9.5f}, {0, 0, 1}), 1e-3);
  meshopsfix::ExpectAdmeshClosed(output);
}

TEST(PlaneCutAutoFeature, MaxAutoOffsetLimitsTheMoveFromTheFittedPlane) {
  struct TCase {
    float maxOffset;
    float expectedZ;
  };
  // The rim's notch lies 3 below the fitted plane at 10.
  for (const TCase c : {TCase{-1, 10 - 3 - 0.5f}, TCase{1, 9}}) {
    SCOPED_TRACE(c.maxOffset);
    TSysModel cup, output;
    planecutfix::MakeCup(cup, 10, 3);
    TOPlaneCutAutoFeature f;
    f.SetInputModel(&cup);
    f.SetOutputModel(&output);
    f.MaxAutoOffset = c.maxOffset;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_NEAR(f.AutoPlanePoint.Z, c.expectedZ, 0.01);
    EXPECT_LE(Highest(output, {0, 0, c.expectedZ}, {0, 0, 1}), 1e-3);
  }
}

TEST(PlaneCutAutoFeature, RetriesDeeperUntilTheOpeningCloses) {
  // A hole round nearly all the wall between 9.13 and 9.78 leaves the cuts
  // at 9.5 and 9.25 almost no rim in their plane.
  TSysModel cup, output;
  planecutfix::MakeCup(cup, 10, 0, 47, 48, {9.1f, 9.8f, 45});
  TOPlaneCutAutoFeature f;
  f.SetInputModel(&cup);
  f.SetOutputModel(&output);
  f.CloseCut = true;
  f.RepeatTryClose = true;
  f.ErrorMsg = "Could not close the plane cut.";
  f.CloseFailed = true;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_FLOAT_EQ(f.AutoPlaceOffset, 1.0f);
  // An earlier failure is not reported again.
  EXPECT_FALSE(f.CloseFailed);
  EXPECT_EQ(f.ErrorMsg, "");
  EXPECT_LE(Highest(output, {0, 0, 9}, {0, 0, 1}), 1e-3);
  meshopsfix::ExpectAdmeshClosed(output);
}

TEST(PlaneCutAutoFeature, WhenEveryTryFailsTheOutputIsTheOpenCutOrTheInput) {
  // The cup is cut at every try, and every cap is refused (no positive
  // longest edge). A closed sphere has no opening to place balls at, so no
  // try cuts at all: there is no cut to keep.
  struct TCase {
    bool cup, cutIfCloseFails;
  };
  for (const TCase c : {TCase{true, true}, TCase{true, false}, TCase{false, true}, TCase{false, false}}) {
    SCOPED_TRACE(std::to_string(c.cup) + " " + std::to_string(c.cutIfCloseFails));
    TSysModel input, output;
    if (c.cup)
      planecutfix::MakeCup(input);
    else
      planecutfix::MakeSphere(input, 3);
    TOPlaneCutAutoFeature f;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.CloseCut = true;
    f.RepeatTryClose = true;
    f.CutIfCloseFails = c.cutIfCloseFails;
    f.CloseCutLarge = true;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_TRUE(f.CloseFailed);
    EXPECT_EQ(f.ErrorMsg, "Could not close the plane cut.");
    EXPECT_FLOAT_EQ(f.AutoPlaceOffset, 1.5f);
    if (c.cup && c.cutIfCloseFails) {
      // The last try's cut, left open.
      EXPECT_NEAR(f.AutoPlanePoint.Z, 8.5, 0.01);
      EXPECT_LE(Highest(output, f.AutoPlanePoint, {0, 0, 1}), 1e-3);
      EXPECT_GE(OpenLoops(output), 1);
    } else {
      EXPECT_EQ(output.Facets.Count, input.Facets.Count);
      EXPECT_EQ(output.Vertices.Count, input.Vertices.Count);
    }
  }
}

TEST(PlaneCutAutoFeature, DeleteSubModelsKeepsTheLargestPieceOfAnOpenCut) {
  // Beside the cup, far below its rim, lies a small open cup that the cut
  // does not reach: with the cut left open, two loops remain.
  struct TCase {
    bool second, deleteSubModels;
  };
  TSysModel alone, aloneCut;
  planecutfix::MakeCup(alone);
  TOPlaneCutAutoFeature reference;
  reference.SetInputModel(&alone);
  reference.SetOutputModel(&aloneCut);
  reference.Rebuild();
  ASSERT_TRUE(reference.GetRebuildSucceeded());
  ASSERT_LT(aloneCut.Facets.Count, alone.Facets.Count);
  for (const TCase c : {TCase{true, true}, TCase{true, false}, TCase{false, true}}) {
    SCOPED_TRACE(std::to_string(c.second) + " " + std::to_string(c.deleteSubModels));
    TSysModel input, small, output;
    planecutfix::MakeCup(input);
    int32_t smallFacets = 0;
    if (c.second) {
      planecutfix::MakeCup(small, 4, 0, 5, 12);
      for (TSysVertex* v : small.Vertices)
        v->SetPosition(VectorAdd3f(VectorScale3f(v->Position(), 0.5f), {30, 0, -50}));
      smallFacets = small.Facets.Count;
      input.AppendModel(small, /*SelectedOnly=*/false);
    }
    TOPlaneCutAutoFeature f;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.DeleteSubModels = c.deleteSubModels;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_NEAR(f.AutoPlanePoint.Z, 9.5, 0.01);
    const bool dropsTheSmallCup = c.second && c.deleteSubModels;
    EXPECT_EQ(output.Facets.Count, aloneCut.Facets.Count + (dropsTheSmallCup ? 0 : smallFacets));
    EXPECT_EQ(OpenLoops(output), c.second && !dropsTheSmallCup ? 2 : 1);
  }
}

TEST(PlaneCutAutoFeature, WithoutAnOpeningNothingIsPlacedOrCut) {
  TSysModel sphere, output;
  planecutfix::MakeSphere(sphere, 3);
  TOPlaneCutAutoFeature f;
  f.SetInputModel(&sphere);
  f.SetOutputModel(&output);
  EXPECT_FALSE(f.FindAutoPlane());
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(f.BallCount(), 0);
  EXPECT_EQ(output.Facets.Count, sphere.Facets.Count);
}

TEST(PlaneCutAutoFeature, AsAToolWithoutADocument) {
  TSysModel cup, output;
  planecutfix::MakeCup(cup);
  TOPlaneCutAutoFeature f;
  f.SetInputModel(&cup);
  f.SetOutputModel(&output);
  f.CloseCut = true;
  f.SetAutoPlaceOffset(0.001f);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_NEAR(f.GetAutoPlaneNormal().Z, 1, 1e-3);
  meshopsfix::ExpectAdmeshClosed(output);
  // Pass-through copies.
  f.PassThrough = true;
  f.Rebuild();
  EXPECT_EQ(output.Facets.Count, cup.Facets.Count);
}
