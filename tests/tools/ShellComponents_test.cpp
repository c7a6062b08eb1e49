// The two wall shell components on closed outer surfaces: the setters'
// bounds, walls of both shapes with and without inner smoothing and tip
// cut, the per-vertex offsets, the shell of the output's own surface, both
// signs of the older component's offset, its offset-only form, its post
// steps and its ear-mould tip.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "meshops/kuOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "tools/ShellFixtures.h"
#include "tools/voShellComponentA.h"
#include "tools/wyShellComponentA.h"

namespace {

using kuOffsetComponentA::TOffsetVertexData;

TEST(ShellComponent, OffsetAndReduceFactorKeepALowerBound) {
  TvoShellComponentA c;
  c.SetOffset(0.001f);
  c.SetReduceFactor(0.001f);
  EXPECT_FLOAT_EQ(c.GetOffset(), 0.005f);
  EXPECT_FLOAT_EQ(c.GetReduceFactor(), 0.005f);
  c.SetOffset(0.6f);
  EXPECT_FLOAT_EQ(c.GetOffset(), 0.6f);
}

struct TWallCase {
  const char* Name;
  bool EarLike;
  bool SmoothInside;
  bool Cut;
  int Levels = 4;
};

TEST(ShellComponent, BuildsAClosedWallOfEvenThickness) {
  const TWallCase cases[] = {{"ellipsoid", false, true, false},
                             {"ellipsoid unsmoothed", false, false, false},
                             {"ear-like", true, true, false},
                             {"ear-like unsmoothed", true, false, false},
                             {"ear-like with tip cut", true, true, true},
                             {"ear-like, four times finer", true, true, false, 5}};
  for (const TWallCase& t : cases) {
    TSysModel outer, shell;
    t.EarLike ? shellfix::MakeEarLike(outer, t.Levels) : shellfix::MakeEllipsoid(outer, t.Levels);
    TvoShellComponentA c;
    c.IModel = &outer;
    c.OModel = &shell;
    c.SetOffset(0.6f);
    c.SmoothInside = t.SmoothInside;
    // The tip cut keeps the part below the plane (towards -normal) of the
    // inner surface; the plane crosses it near its top.
    if (t.Cut) {
      c.CutPlaneNormal = {0, 0, 1};
      c.CutPlanePoint = {0, 0, 6};
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(c.Execute(), 0) << t.Name << ": " << c.MessageText;
    EXPECT_EQ(c.MessageText, "Shelling successfully completed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty(std::string(t.Name) + " seconds", std::to_string(seconds));
    // The inner smoothing ends in a subdivision step, which pulls convex
    // parts inward by about 3/16 of the squared side over the curvature
    // radius: on the coarse shapes (sides of 1.5 mm after the halving) the
    // wall comes out up to a quarter thicker there, on the finer one it
    // keeps within a tenth.
    const bool coarse = t.SmoothInside && t.Levels < 5;
    shellfix::ExpectWall(shell, outer, 0.6f, t.Name, /*uneven=*/t.Cut, coarse ? 0.25f : 0.1f);
  }
}

TEST(ShellComponent, EachVertexUsesItsOwnOffsetRecordAndTheRecordsAreFreed) {
  TSysModel outer, shell;
  shellfix::MakeEllipsoid(outer);
  // Thick on the +x half, thin on the other; the records are the run's.
  for (TSysVertex* v : outer.Vertices) {
    auto* r = new TOffsetVertexData();
    r->Vertex = v;
    r->Value = v->X > 0 ? -1.2f : -0.6f;
    v->LinkTarget = static_cast<TObject*>(r);
  }
  TvoShellComponentA c;
  c.IModel = &outer;
  c.OModel = &shell;
  c.SetOffset(0.3f);  // ignored when the vertices carry records
  c.SmoothInside = false;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  for (const TSysVertex* v : outer.Vertices) ASSERT_EQ(v->LinkTarget, nullptr);
  shellfix::ExpectWall(shell, outer, 0, "two thicknesses", /*uneven=*/true);
  offsetfix::TSurfaceDistance distance(outer);
  const int innerFacets = shell.Facets.Count - outer.Facets.Count;
  std::vector<float> thick, thin;
  int i = 0;
  for (const TSysFacet* f : shell.Facets) {
    if (i++ >= innerFacets) break;
    const TSysVertex* v = f->Vertex[0];
    // Away from the seam at x = 0, where the wall steps from one to the other.
    if (std::fabs(v->X) < 3) continue;
    (v->X > 0 ? thick : thin).push_back(std::fabs(distance(v->Position())));
  }
  std::sort(thick.begin(), thick.end());
  std::sort(thin.begin(), thin.end());
  EXPECT_GE(shellfix::FractionWithin(thick, 1.08f, 1.32f), 0.95);
  EXPECT_GE(shellfix::FractionWithin(thin, 0.54f, 0.66f), 0.95);
}

TEST(ShellComponent, WithoutInputTheOutputsOwnSurfaceIsShelled) {
  TSysModel outer, shell;
  shellfix::MakeEllipsoid(outer);
  shell.Assign(outer);
  TvoShellComponentA c;
  c.IModel = nullptr;
  c.OModel = &shell;
  c.SetOffset(0.6f);
  c.SmoothInside = false;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  shellfix::ExpectWall(shell, outer, 0.6f, "the output's surface");
}

TEST(ShellComponent, AShortCutNormalCutsNothingAndTheTriangulationTriesThreeDirections) {
  TSysModel outer;
  shellfix::MakeEllipsoid(outer);
  auto run = [&](TVector3f normal, float reduceFactor, TSysModel& shell) {
    TvoShellComponentA c;
    c.IModel = &outer;
    c.OModel = &shell;
    c.SetOffset(0.6f);
    c.SetReduceFactor(reduceFactor);
    c.SmoothInside = false;
    c.CutPlaneNormal = normal;
    c.CutPlanePoint = {0, 0, 3};
    EXPECT_EQ(c.Execute(), 0) << c.MessageText;
    return c.TriangulationAttempts;
  };
  TSysModel plain, short09, cut;
  EXPECT_EQ(run({0, 0, 0}, 1, plain), 1);
  run({0, 0, 0.9f}, 1, short09);
  run({0, 0, 0.95f}, 1, cut);
  EXPECT_EQ(short09.Facets.Count, plain.Facets.Count);
  EXPECT_EQ(short09.Vertices.Count, plain.Vertices.Count);
  EXPECT_NE(cut.Facets.Count, plain.Facets.Count);
  // Points ten sides apart are too far for any facet: every direction is
  // tried, then the run goes on without an inner surface.
  TSysModel sparse;
  EXPECT_EQ(run({0, 0, 0}, 0.01f, sparse), 3);
  EXPECT_EQ(sparse.Facets.Count, outer.Facets.Count);
}

TEST(WallShellComponent, TheInsideSurfaceFacesInwardForBothSignsAndOffsetOnlyKeepsTheNewOne) {
  TSysModel outer;
  shellfix::MakeEllipsoid(outer);
  for (const float offset : {-0.8f, 0.8f}) {
    SCOPED_TRACE(offset);
    TSysModel shell;
    TwyShellComponentA c;
    c.IModel = &outer;
    c.OModel = &shell;
    c.Offset = offset;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(c.MessageText, "Shelling successfully completed");
    const int added = shell.Facets.Count - outer.Facets.Count;
    const double made = shellfix::PartVolume(shell, 0, added);
    const double input = shellfix::PartVolume(shell, added, outer.Facets.Count);
    if (offset < 0) {
      EXPECT_LT(made, 0);
      EXPECT_GT(input, -made);
    } else {
      EXPECT_GT(made, -input);
      EXPECT_LT(input, 0);
    }
    solidfix::ExpectClosedSolid(shell, 2, "wall");
  }
  TSysModel only;
  TwyShellComponentA c;
  c.IModel = &outer;
  c.OModel = &only;
  c.Offset = 0.8f;
  c.OffsetOnly = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  solidfix::ExpectClosedSolid(only, 1, "offset only");
  EXPECT_GT(solidfix::Volume(only), solidfix::Volume(outer));

  TwyShellComponentA missing;
  missing.OModel = &only;
  EXPECT_EQ(missing.Execute(), -1);
  EXPECT_EQ(missing.MessageText, "Error: IModel=NIL");
}

// The older component's new surface alone (OffsetOnly), 0.8 mm inside
// Outer, with Setup's post steps.
template <typename F>
void OffsetSurface(TSysModel& outer, TSysModel& out, F setup) {
  TwyShellComponentA c;
  c.IModel = &outer;
  c.OModel = &out;
  c.Offset = -0.8f;
  c.OffsetOnly = true;
  setup(c);
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
}

double MeanQuality(const TSysModel& m) {
  double sum = 0;
  for (const TSysFacet* f : m.Facets) sum += FacetQuality(f);
  return sum / m.Facets.Count;
}

int PoorFacets(const TSysModel& m) {
  int n = 0;
  for (const TSysFacet* f : m.Facets) n += FacetQuality(f) < 0.3f;
  return n;
}

TEST(WallShellComponent, PostCloseHolesClosesSmallHolesAndClearsItsLoopsAndSelection) {
  // Square openings that leave a hole of four and of five corners in the
  // re-triangulated surface.
  for (const float half : {2.2f, 2.5f}) {
    SCOPED_TRACE(half);
    TSysModel outer;
    shellfix::MakeEllipsoid(outer);
    outer.BuildVertexFacetLinks(/*UsePool=*/true);
    for (TSysFacet* f : outer.Facets)
      for (const TSysVertex* v : f->Vertex)
        if (v->Y > 0 && std::max(std::fabs(v->X), std::fabs(v->Z)) < half) {
          outer.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
          break;
        }
    TSysModel open, closed;
    OffsetSurface(outer, open, [](TwyShellComponentA&) {});
    OffsetSurface(outer, closed, [](TwyShellComponentA& c) { c.PostCloseHoles = true; });
    EXPECT_EQ(closed.Boundaries.Count, 0);
    for (const TSysFacet* f : closed.Facets) ASSERT_EQ(f->Flags & vfSelected, 0);
    EXPECT_GT(closed.Facets.Count, open.Facets.Count);
    open.BuildVertexFacetLinks(/*UsePool=*/true);
    open.FindBoundaries();
    EXPECT_EQ(open.Boundaries.Count, 1);
    solidfix::ExpectClosedSolid(closed, 1, "closed");
  }
}

TEST(WallShellComponent, PostDecimateStaysWithinItsAccuracyAndPostSmoothEvensTheFacets) {
  TSysModel outer, plain;
  shellfix::MakeEllipsoid(outer);
  OffsetSurface(outer, plain, [](TwyShellComponentA&) {});
  offsetfix::TSurfaceDistance fromPlain(plain);
  int previous = plain.Facets.Count;
  for (const float accuracy : {0.01f, 0.05f}) {
    SCOPED_TRACE(accuracy);
    TSysModel s;
    OffsetSurface(outer, s, [&](TwyShellComponentA& c) {
      c.PostDecimate = true;
      c.PostDecimateAccuracy = accuracy;
    });
    EXPECT_LT(s.Facets.Count, previous);
    previous = s.Facets.Count;
    float farthest = 0;
    for (const TSysVertex* v : s.Vertices) farthest = std::max(farthest, std::fabs(fromPlain(v->Position())));
    EXPECT_LE(farthest, accuracy);
    if (accuracy > 0.01f) solidfix::ExpectClosedSolid(s, 1, "decimated");
  }
  double quality = MeanQuality(plain);
  for (const int iterations : {1, 3}) {
    SCOPED_TRACE(iterations);
    TSysModel s;
    OffsetSurface(outer, s, [&](TwyShellComponentA& c) {
      c.PostSmooth = true;
      c.PostSmoothIterations = iterations;
    });
    // A plain umbrella step pulls the convex surface inward, so only the
    // facets' shape is checked.
    EXPECT_EQ(s.Facets.Count, plain.Facets.Count);
    EXPECT_GT(MeanQuality(s), quality);
    quality = MeanQuality(s);
    if (iterations > 1) solidfix::ExpectClosedSolid(s, 1, "smoothed");
  }
}

TEST(WallShellComponent, TheEarMouldTipIsCleanedAndSmoothedAndAFailedClosingFailsTheRun) {
  TSysModel outer;
  shellfix::MakeEllipsoid(outer);
  auto run = [&](float planeZ, bool earMould, TSysModel& shell) {
    TwyShellComponentA c;
    c.IModel = &outer;
    c.OModel = &shell;
    c.Offset = -0.8f;
    c.HAEarMould = earMould;
    c.CutPlaneNormal = {0, 0, 1};
    c.CutPlanePoint = {0, 0, planeZ};
    const int32_t result = c.Execute();
    return std::make_pair(result, c.MessageText);
  };
  // The plane crosses the inner surface (its top lies at about 6.2).
  TSysModel flat, mould;
  EXPECT_EQ(run(5.5f, false, flat).first, 0);
  EXPECT_EQ(run(5.5f, true, mould).first, 0);
  solidfix::ExpectClosedSolid(flat, 2, "flat tip");
  solidfix::ExpectClosedSolid(mould, 2, "ear-mould tip");
  EXPECT_GT(PoorFacets(flat), 0) << "the flat closing leaves narrow facets along the cut";
  EXPECT_EQ(PoorFacets(mould), 0);
  EXPECT_GT(MeanQuality(mould), MeanQuality(flat));

  // A plane above the whole surface leaves no opening to close: ignored
  // without the ear-mould treatment, an error with it, and the output is
  // the input surface again.
  TSysModel ignored, failed;
  EXPECT_EQ(run(50, false, ignored).first, 0);
  solidfix::ExpectClosedSolid(ignored, 2, "nothing cut");
  const auto [result, message] = run(50, true, failed);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(message, "can not rebuild TkuClosePlanarHoleComponentA");
  EXPECT_EQ(failed.Facets.Count, outer.Facets.Count);
  EXPECT_DOUBLE_EQ(solidfix::Volume(failed), solidfix::Volume(outer));
}

}  // namespace
