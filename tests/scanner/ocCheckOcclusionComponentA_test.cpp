/*
 * Runs the occlusion check on a synthetic step scan in which hidden points are planted, and
 * compares the surviving vertices with what the fixture knows to be visible. Each case builds its
 * own scan through TOcclusionRun, sets options on the component, calls Execute and reads the
 * result from the output model. Without a separate input model the check edits the scan in place,
 * so counts and vertex addresses needed for comparison are taken before Execute. A return of 0
 * means success; -1 comes with a reason in MessageText.
 */
#include "meshops/ocCheckOcclusionComponentA.h"

#include <gtest/gtest.h>

#include <set>

#include "OcclusionFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/TriangulateFixtures.h"

namespace {

// Member order matters: Scan is built by filling Model, so Model must be declared before it. Check
// holds plain pointers to both and, being declared last, is destroyed first.
struct TOcclusionRun {
  TSysModel Model;
  occfix::TStepScan Scan;
  TocCheckOcclusionComponentA Check;
  TOcclusionRun() : Scan(occfix::MakeStepScan(Model)) {
    Check.OModel = &Model;
    Check.Calibration = Scan.Calibration.get();
  }
};

// Collects addresses, so that a vertex the check may have deleted can be looked up without
// dereferencing it.
std::set<const TSysVertex*> VertexSet(TSysModel& m) {
  std::set<const TSysVertex*> s;
  for (TSysVertex* v : m.Vertices) s.insert(v);
  return s;
}

TEST(OcclusionCheck, StepScanLosesEveryPlantedPointAndKeepsTheVisibleOnes) {
  for (const int32_t good : {2, 4}) {
    SCOPED_TRACE(good);
    TOcclusionRun r;
    ASSERT_GT(r.Scan.Cameras[1].X, 30);  // the second position looks from the floor's side
    // Guards against an empty pass: with nothing planted, the loop over the survivors below would
    // find no fault.
    ASSERT_GT(r.Scan.Planted.size(), 1000u);
    std::set<const TSysVertex*> planted(r.Scan.Planted.begin(), r.Scan.Planted.end());
    // Both rounds start from the same kind of scan, so its input mesh is verified once.
    if (good == 2) meshopsfix::ExpectOpen3dManifold(r.Model, "input step");
    r.Check.NumOfGoodVeInFa = good;
    r.Check.OcclusionCheckKeepFacets = true;
    ASSERT_EQ(r.Check.Execute(), 0) << r.Check.MessageText;
    int32_t kept = 0;
    for (TSysVertex* v : r.Model.Vertices) {
      EXPECT_EQ(planted.count(v), 0u);
      EXPECT_EQ(static_cast<TExtendedScanData*>(v->Data.Get())->ScanQuality, kOcclusionCheckedQuality);
      ++kept;
    }
    // Up to one percent of the visible points may be lost, whichever corner count is required.
    EXPECT_GE(kept, 0.99 * r.Scan.Visible);
    EXPECT_EQ(trifix::Topology(r.Model).Overfull, 0);
    meshopsfix::ExpectOpen3dManifold(r.Model, "checked step");
    // Four verified corners never exist: nothing goes in the passes, which
    // end when the count stops changing, and all goes at the end.
    if (good == 4) {
      EXPECT_EQ(r.Check.PassCount(), 2);
    }
  }
}

TEST(OcclusionCheck, CheckedPointsAreNotTestedAgain) {
  TOcclusionRun r;
  r.Check.OcclusionCheckKeepFacets = true;
  ASSERT_EQ(r.Check.Execute(), 0) << r.Check.MessageText;
  // Two points inside the plateau: one already checked, one new.
  TSysVertex* checked = occfix::AddPoint(r.Model, {-10, 3, 5}, r.Scan.Positions[0], 0, 600, kOcclusionCheckedQuality);
  TSysVertex* fresh = occfix::AddPoint(r.Model, {-11, 3, 5}, r.Scan.Positions[0], 0, 600, 0);
  r.Model.FreeVertexFacetLinks();
  const int32_t before = r.Model.Vertices.Count;
  ASSERT_EQ(r.Check.Execute(), 0) << r.Check.MessageText;
  const auto after = VertexSet(r.Model);
  // The count before includes both added points, so a drop of one, with the checked point present
  // and the fresh one gone, means no other vertex was lost.
  EXPECT_EQ(r.Model.Vertices.Count, before - 1);
  EXPECT_EQ(after.count(checked), 1u);
  EXPECT_EQ(after.count(fresh), 0u);
}

TEST(OcclusionCheck, ResultIsAPointCloudUnlessFacetsAreKept) {
  TOcclusionRun r;
  TSysModel out;
  // With separate models the result goes to out, and OcclusionCheckKeepFacets is left at its
  // default.
  r.Check.IModel = &r.Model;
  r.Check.OModel = &out;
  ASSERT_EQ(r.Check.Execute(), 0) << r.Check.MessageText;
  EXPECT_TRUE(out.IsPointCloud());
  EXPECT_GT(r.Model.Facets.Count, 0);  // the input stays as it was
}

TEST(OcclusionCheck, DebugRunDrawsTheSightLinesOfOneScanLine) {
  // No passes; the 71st line of the first position is the wall, which its
  // camera cannot see: each of its points is blocked from itself.
  TOcclusionRun r;
  r.Check.DebugIterations = 0;
  r.Check.DebugSteps = 70;
  r.Check.OcclusionCheckKeepFacets = true;
  const int32_t before = r.Model.Vertices.Count;
  ASSERT_EQ(r.Check.Execute(), 0) << r.Check.MessageText;
  ASSERT_EQ(r.Check.Candidates().size(), 61u);
  // Each of the 61 candidates adds a sight line of 100 points, 6100 new vertices in all.
  EXPECT_EQ(r.Model.Vertices.Count, before + 61 * 100);
  int32_t yellow = 0, line = 0;
  for (TSysVertex* v : r.Model.Vertices) {
    // Drawn points carry no extended scan data, so the cast tells them from scanned ones.
    if (auto* d = dynamic_cast<TExtendedScanData*>(v->Data.Get())) {
      // With no passes run, no scanned point may be marked as checked.
      EXPECT_EQ(d->ScanQuality, 0);
      if (d->GetScanLine() == 70 && d->GetSubscan() == 0) line += v->VertexColor == 0x8000;
    } else {
      yellow += v->VertexColor == 0xFFFF00;
    }
  }
  EXPECT_EQ(yellow, 61 * 100);
  EXPECT_EQ(line, 61);
}

TEST(OcclusionCheck, FailuresAnswerTheirText) {
  // Both limits are themselves refused.
  for (const float w : {0.0f, 5.0f}) {
    TOcclusionRun r;
    r.Check.LaserHalfWidth = w;
    EXPECT_EQ(r.Check.Execute(), -1);
    EXPECT_EQ(r.Check.MessageText, "Invalid laser half-width (must be strictly between 0 and 5)");
  }
  {
    TOcclusionRun r;
    TSysModel cloud;
    // This point has plain scan data, not the extended kind the check needs.
    cloud.AddVertex({0, 0, 0})->SetScanData({0, 0, 1}, 0);
    r.Check.OModel = &cloud;
    EXPECT_EQ(r.Check.Execute(), -1);
    EXPECT_EQ(r.Check.MessageText, "Failed to triangulate points. No extended scan data assigned to points.");
  }
  {
    // A point seen by camera 1, which the calibration lacks.
    TOcclusionRun r;
    occfix::AddPoint(r.Model, {-10, 3, 5}, r.Scan.Positions[0], 0, 600, 0, 2);
    EXPECT_EQ(r.Check.Execute(), -1);
    EXPECT_EQ(r.Check.MessageText, "Camera 1 of the calibration is not valid");
  }
  {
    // No calibration is assigned here either, yet the output model is what gets reported.
    TocCheckOcclusionComponentA check;
    EXPECT_EQ(check.Execute(), -1);
    EXPECT_EQ(check.MessageText, "output model is nil");
  }
}

}  // namespace
